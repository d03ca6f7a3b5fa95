#pragma once
// Small helpers the standard controls share: the style to read values from,
// the control sounds and stopping a repeat timer.

#include <functional>

#include "engine/string/String.h"

class RepeatTimer;
class Style;
class WWindow;

namespace controls {

/// The window's style, or a style of built-in defaults when it has none.
Style& styleOf(const WWindow& window);
/// Plays a control sound once (no owner, not looping, effects volume); an
/// empty name plays nothing.
void playSound(const String& name);
/// Tells the observer of every control sound played (tests); empty to stop.
void setSoundObserverForTests(std::function<void(const String&)> observer);
/// Takes every entry of the timer out of the time manager's list and leaves
/// it idle: period 0, not repeating, due 0.
void stopTimer(RepeatTimer& timer);
/// Stops the timer, then arms it again from now.
void restartTimer(RepeatTimer& timer, unsigned periodMs, bool repeating);

}  // namespace controls

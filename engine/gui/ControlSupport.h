#pragma once
// Small helpers the standard controls share: the style to read values from,
// the control sounds, stopping a repeat timer, and the button, key, result
// and commit codes they read and give.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/string/String.h"

class Font;
class RepeatTimer;
class Style;
class WWindow;

namespace controls {

/// The left mouse button's number in button events.
inline constexpr std::uint8_t kLeftButton = 1;
/// The engine's key code of Escape.
inline constexpr std::uint8_t kEscapeKey = 11;
/// The result a cancelled dialog, menu or list item closes with.
inline constexpr std::int32_t kCancelResult = 16;
/// The commit keys of an edit box's text change: a click elsewhere, Enter.
inline constexpr std::int32_t kClickCommit = 0;
inline constexpr std::int32_t kEnterCommit = 1;
/// The click of a text entry of a list or pull-down.
inline constexpr const char* kTextClickSound = "sound/game/BUTN_Text.wav";

/// The smallest screen the program lays out.
inline constexpr std::int32_t kSmallestScreenWidth = 800;
inline constexpr std::int32_t kSmallestScreenHeight = 600;
/// A screen, not a box: the window covers its root or is at least as big as
/// the smallest screen (laid out for it, centred in a larger one).
bool isScreen(const WWindow& window);
/// The box a field belongs to: the innermost window around it that runs
/// modally, when that is a box (a question, a file dialog, the host's box)
/// and not a screen; else null.
WWindow* boxAround(WWindow& field);
/// The box's edit fields a person can type into, in the order Tab visits them.
std::vector<WWindow*> fieldsOf(WWindow& box);
/// Starts editing the field after (or before) the given one in its box; false
/// when the box has no other field.
bool editNextField(WWindow& field, bool backwards);
/// Presses the box's default button when the box has more than one field
/// and is still open; answers whether it did.
bool pressDefaultButton(WWindow& box);
/// Whether an Escape just now only dropped text typed into one of the
/// screen's fields: a screen that leaves on Escape then stays. Clears the
/// fields' marks.
bool escapeDroppedTypedText(WWindow& screen);

/// The window's style, or a style of built-in defaults when it has none.
Style& styleOf(const WWindow& window);
/// The text as far as it fits the width in the font, ended with "..." where
/// it would run past it (a name far longer than its row); without a font, as it is.
String fittedText(Font* font, const String& text, std::int32_t width);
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

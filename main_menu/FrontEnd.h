#pragma once
// The front end's run: the menu manager with the title menu and the screens
// behind it, until the program quits; and the game launches the screens
// share, which come back through returnFromGame.

#include <cstdint>
#include <functional>

#include "engine/string/String.h"

class WWindow;
class WWindowManager;

/// Whether the title menu waits for Exit or Escape instead of quitting after
/// its frames: with a real window, outside CI.
bool frontEndStaysOpen(WWindowManager* windowManager);

/// Runs the front end on the window manager; returns when the program is to end.
void runFrontEnd(WWindowManager* windowManager);

/// Replaces the front end's run (tests drive the application through it);
/// an empty function restores it. A runner may restore it and then call
/// runFrontEnd itself.
void setFrontEndForTests(std::function<void(WWindowManager*)> runner);

/// While set, the front end stays open as in a window a person watches, also
/// headless (tests that act on its screens end the run themselves).
void keepFrontEndOpenForTests(bool keep);

/// How many frames the title menu runs before it quits, headless or under CI.
inline constexpr std::int32_t kFrontEndFrames = 30;

/// Asks the application that owns the window's manager to quit: every modal loop ends.
void quitApplicationOf(WWindow* window);

/// Plays the mission from the front end (the title menu's start check) and
/// then opens the screen that follows through returnFromGame; false when the
/// mission could not be started (the box telling why is up).
bool startMissionFromMenu(const String& path);

/// Starts the saved game: a plain mission save through the client's mission
/// start, a campaign save (until the campaign loads) with the error
/// "campaign_failedload"; then returnFromGame with parent and the two return
/// flags. False when the save could not be started.
bool loadSavedGame(WWindow* parent, const String& path, bool fromSingle, bool fromTutorial);

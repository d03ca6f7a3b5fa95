#pragma once
// The front end's run: the title menu and the screens behind it, until the
// program is to end. The title menu is not built yet: the run shows an empty
// screen for a few frames and returns, or, in a real window, until the
// window is closed.

#include <cstdint>
#include <functional>

class WWindowManager;

/// Whether the empty front end waits for its window to be closed instead of
/// quitting after its frames: with a real window, outside CI.
bool frontEndStaysOpen(WWindowManager* windowManager);

/// Runs the front end on the window manager; returns when the program is to end.
void runFrontEnd(WWindowManager* windowManager);

/// Replaces the front end's run (tests drive the application through it);
/// an empty function restores it.
void setFrontEndForTests(std::function<void(WWindowManager*)> runner);

/// How many frames the empty front end runs before it returns.
inline constexpr std::int32_t kFrontEndFrames = 30;

#pragma once
// What -mission shows with a display: the mission runs through the client in
// the in-game main window, one tick per tick interval of real time. The view
// moves only when asked (keys, a trigger's focus); Escape asks whether to
// quit to the title menu. The ticks, the game clock and the state checksum
// are those of the headless run of the same length.

#include <cstdint>
#include <functional>

#include "main_menu/HeadlessMission.h"

class Client;
class Status;
class WWindow;

/// Plays the path as runHeadlessMission does, but shows it in the in-game
/// main window on the screen (the GUI root) while it runs, at the game's
/// pace; once the ticks are done the window closes, as the headless run
/// ends, back to where the run came from. With no ticks (0 or less) the game goes on until the
/// player ends it (a tutorial, a mission started without -ticks). The load reports to the status, which
/// loaded is called to take down once the mission runs (a wait screen holds
/// the window manager's ticks). onEnd is called once, when the ticks are
/// done, the World stops ticking or the view closes, whichever is first.
HeadlessMissionResult runWatchedMission(const String& path, std::int32_t ticks, WWindow* screen, Status* status,
                                        const std::function<void()>& loaded,
                                        const std::function<void(const HeadlessMissionResult&)>& onEnd);

/// Plays what play starts in the client (a mission, a campaign) as
/// runWatchedMission does: the ticks count in the first game window it opens,
/// and a later one (a campaign's next mission) runs at the game's pace. With
/// replayOf, the game is saved as the last replay, named so if that fails.
HeadlessMissionResult runWatchedGame(const std::function<void(Client&)>& play, const String& replayOf,
                                     std::int32_t ticks, WWindow* screen, Status* status,
                                     const std::function<void()>& loaded,
                                     const std::function<void(const HeadlessMissionResult&)>& onEnd);

/// Called before each tick of every watched run with the run's client (a
/// smoke test gives its orders through it); an empty function removes it.
void setWatchedFrameHookForTests(HeadlessFrameHook hook);

#pragma once
// What -mission shows with a display, until the in-game screens exist: the
// mission runs through the client as it does headless, one tick per tick
// interval of real time, while a map window over the whole screen follows
// the first living character, or the one a selection or a trigger made
// current. Escape ends the run. The ticks, the game clock
// and the state checksum are those of the headless run of the same length.

#include <cstdint>
#include <functional>

#include "main_menu/HeadlessMission.h"
#include "main_menu/WMissionView.h"

class Entity;
class Status;
class WWindow;

/// The mission view that drives the run: each frame it runs the tick that is
/// due, if any, and centres on the first living character.
class WWatchedMission : public WMissionView {
public:
    /// Runs what is due; false once the run is over (the view then only shows).
    using Step = std::function<bool()>;

    WWatchedMission(WWindow* parent, std::int32_t viewingPlayer, Step step);

    void tick() override;
    /// A human player's squad sees for it; a watcher without characters
    /// (computer sides fighting) sees everything, as a computer player's
    /// own characters are not in its sight.
    Player* sightPlayer() override;

private:
    /// The viewing player's current character while it lives, else the first living character.
    const Entity* followedCharacter();

    Step step_;
    bool running_ = true;
    /// The tick and view origin the map was last prepared for: an unchanged
    /// picture is not prepared again, so a finished or waiting run stays idle.
    std::int32_t preparedTick_ = -1;
    Vector3 preparedOrigin_;
};

/// The first character of the players' squads, in player order, that lives; null when none does.
Entity* firstLivingCharacter();

/// Plays the path as runHeadlessMission does, but shows it on the screen
/// while it runs, at the game's pace. The load reports to the status, which
/// loaded is called to take down once the mission runs (a wait screen holds
/// the window manager's ticks). onEnd is called once, when the ticks are
/// done, the World stops ticking or the view closes, whichever is first.
HeadlessMissionResult runWatchedMission(const String& path, std::int32_t ticks, WWindow* screen, Status* status,
                                        const std::function<void()>& loaded,
                                        const std::function<void(const HeadlessMissionResult&)>& onEnd);

/// Called before each tick of every watched run with the run's client (a
/// smoke test gives its orders through it); an empty function removes it.
void setWatchedFrameHookForTests(HeadlessFrameHook hook);

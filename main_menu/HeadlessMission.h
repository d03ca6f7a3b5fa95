#pragma once
// How the front end plays a mission or saved game until the in-game screens
// exist: loads it into the World, runs it headless for a number of ticks
// with a local server (or watched, in a window that stays open), prints the
// tick, the game clock and the World's state checksum, and returns.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/string/String.h"
#include "game/net/Recording.h"
#include "game/world/MissionTally.h"

class Client;
class Status;
class World;
class WWindow;
class WWindowManager;

struct HeadlessMissionResult {
    bool loaded = false;
    std::int32_t tick = 0;
    std::int64_t gameClock = 0;
    std::uint32_t checksum = 0;
    /// The read error's text when the load failed; for a game between
    /// machines, also the key of a session lost while it ran.
    String error;
    /// The mission the run played (a joiner's is the host's).
    String missionPath;
    /// The whole-state value of every checksum tick run, in order.
    struct ChecksumLine {
        std::int32_t tick = 0;
        std::int32_t value = 0;
        friend bool operator==(const ChecksumLine&, const ChecksumLine&) = default;
    };
    std::vector<ChecksumLine> checksumLines;
    /// A replay's state left the recorded one at a checksum tick.
    bool outOfSync = false;
    /// What the run recorded: its replay.
    Recording recording;
    /// The mission's "result" when the run stopped (see missionResult); 0 when unset.
    std::int32_t result = 0;
    /// How an End Mission trigger ended the run: "won", "failed", "dead", or empty.
    String outcome;
    /// What happened in the World while it ran (from its load).
    MissionTally tally;
    /// A termination request (SIGTERM, SIGHUP) ended the run; the program ends next.
    bool terminated = false;
};

/// The World variable "result" the mission's triggers set once it is
/// decided: 1 or 2 for the side that won, 3 at the time limit. 0 while it is
/// unset or holds anything else.
std::int32_t missionResult(const World& world);

/// ", side 1 won" or ", time limit" for a result; "" for 0.
String missionResultText(std::int32_t result);

/// What a run prints when it ends: "tick <n>, game clock <ms> ms, state
/// checksum <hex>", the result's text and, when End Mission ended it,
/// ", mission won|failed|dead".
String missionResultLine(const HeadlessMissionResult& result);

/// Called before each frame of a headless run with the run's client: a
/// script's orders go through it as a player's would.
using HeadlessFrameHook = std::function<void(Client&)>;

/// Plays the path as a mission started directly (Client::playMission with
/// its local server: setup strings, spawning, Ready, Start) and runs ticks
/// ticks in its game window, one per frame of a simulated clock, or until an
/// End Mission trigger closes the window. The World
/// is the current one, replaced by the run; the load reports to the status
/// when given.
/// With a window manager, its input is recorded ("-recordInput") or played
/// ("-playInput") tick by tick; with saveReplay the game is written to
/// "replays" as the client's last replay when the run ends.
HeadlessMissionResult runHeadlessMission(const String& path, std::int32_t ticks, Status* status = nullptr,
                                         WWindowManager* input = nullptr, bool saveReplay = false,
                                         const HeadlessFrameHook& beforeFrame = {});

/// Plays the recording as a replay (Client::playReplay) and runs its game
/// window until the World reaches ticks ticks from the mission's start or no
/// tick can run any more, one tick per frame of a simulated clock.
HeadlessMissionResult runHeadlessReplay(const Recording& recording, std::int32_t ticks, Status* status = nullptr,
                                        const HeadlessFrameHook& beforeFrame = {});

/// Plays the loaded campaign (Client::playCampaign) screenless: its mission,
/// the one it was saved in or the place under the party entered from its
/// world map, runs ticks ticks from where it stands, one per frame of a
/// simulated clock, or until it ends. Throws the load's XRuntime.
HeadlessMissionResult runHeadlessCampaign(std::int32_t ticks, const HeadlessFrameHook& beforeFrame = {});

/// Plays the loaded campaign of the saved game at path for -ticks ticks as
/// runHeadlessCampaign does and prints the result and tally lines as a
/// mission does, named by the save. Throws the load's XRuntime.
void playFrontEndCampaign(const String& path);

/// Plays the loaded campaign of the saved game at path in a window that
/// stays open, its first mission watched for -ticks ticks as a -mission run
/// is (runWatchedGame): then its game window closes, and the result and
/// tally lines are printed as playFrontEndCampaign prints them. Throws the
/// load's XRuntime.
void watchFrontEndCampaign(const String& path, WWindow* screen);

/// Plays a mission or saved game started from the front end for -ticks
/// ticks (or until its result) and prints the result and tally lines, the
/// load behind the wait screen over the whole window. In a window that stays
/// open the game is watched in a view on the screen (the GUI root, where it
/// replaces the current screen). Answers the failure's text, "" once played.
String playFrontEndMission(const String& path, WWindow* screen);

/// Called before each frame of every game the front end plays headless with
/// its client (a test acts in the game through it, as a trigger would); an
/// empty function removes it.
void setFrontEndFrameHookForTests(HeadlessFrameHook hook);

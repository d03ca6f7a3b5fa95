#include "main_menu/HeadlessMission.h"

#include <memory>
#include <utility>

#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/CommandLine.h"
#include "common/MissionOutcome.h"
#include "common/WQELStatus.h"
#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "engine/gui/WWindowManager.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/World.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/HeadlessFrames.h"
#include "main_menu/WatchedMission.h"

namespace {

using headlessframes::kFrameMs;
using headlessframes::kMaxIdleFrames;
using headlessframes::kMaxReadingFrames;
using headlessframes::waitsOnReader;

/// A screenless run keeps the scripted game window, whatever the front end registered.
class HeadlessGameWindowScope {
public:
    HeadlessGameWindowScope() : saved_(std::exchange(clientScreenFactories().gameWindow, {})) {}
    ~HeadlessGameWindowScope() { clientScreenFactories().gameWindow = std::move(saved_); }
    HeadlessGameWindowScope(const HeadlessGameWindowScope&) = delete;
    HeadlessGameWindowScope& operator=(const HeadlessGameWindowScope&) = delete;

private:
    std::function<InGameWindow*(Client&)> saved_;
};

/// Runs frames of the simulated clock until the World reaches the end tick
/// or stops ticking, noting every checksum tick.
void runTicks(Client& client, std::int64_t& now, std::int32_t end, HeadlessMissionResult& result,
              const HeadlessFrameHook& beforeFrame) {
    World& world = *theWorld;
    std::int32_t idle = 0;
    std::int32_t reading = 0;
    // An End Mission trigger closes the game window: that tick was the last.
    // A mission's "result" alone no longer ends the run, as the trigger that
    // sets it goes on to End Mission.
    const auto windowClosed = [&client] {
        const auto* main = dynamic_cast<const GameWindowRecord*>(client.gameMainWindow());
        return main != nullptr && main->closing;
    };
    while (world.tickCount < end && !client.isClosing() && !windowClosed()) {
        const std::int32_t before = world.tickCount;
        now += kFrameMs;
        if (beforeFrame) beforeFrame(client);
        client.tick();
        for (const ChecksumRecord& record : client.localChecksums) {
            if (!result.checksumLines.empty() && record.tick <= result.checksumLines.back().tick) continue;
            result.checksumLines.push_back({record.tick, Client::wholeStateValue(record)});
        }
        // A world that will not tick (paused, a handshake that never ends) ends
        // the run; one that waits for its player to close a pop-up waits longer,
        // as whoever reads it (a frame hook) may take its time.
        const bool stalled = world.tickCount == before;
        const bool readerWait = stalled && waitsOnReader(world);
        idle = stalled && !readerWait ? idle + 1 : 0;
        reading = readerWait ? reading + 1 : 0;
        if (idle > kMaxIdleFrames || reading > kMaxReadingFrames) break;
        if (headlessframes::endRequested()) {
            result.terminated = true;
            getLogStream()->printf("Mission: ended by a termination request at tick %d\n",
                                   static_cast<int>(world.tickCount));
            break;
        }
    }
    result.tick = world.tickCount;
    result.gameClock = world.gameClock;
    result.checksum = world.stateChecksum();
    result.outOfSync = client.outOfSyncReported;
    result.result = missionResult(world);
    if (windowClosed()) {
        const MissionOutcome& outcome = missionOutcome();
        result.outcome = outcome.won ? "won" : outcome.failed ? "failed" : outcome.dead ? "dead" : "";
    }
    result.tally = world.tally;
}

/// A screenless campaign enters the place under the party from its first
/// world map, so a game saved there goes on into its mission; a later world
/// map is left after its frames.
class HeadlessCampaignWindowScope {
public:
    HeadlessCampaignWindowScope() : saved_(std::exchange(clientScreenFactories().campaignWindow, {})) {
        clientScreenFactories().campaignWindow = [this](Client& client, Server* server) {
            const bool enter = !entered_;
            entered_ = true;
            return runCampaignWindow(client, server, kFrontEndFrames, enter);
        };
    }
    ~HeadlessCampaignWindowScope() { clientScreenFactories().campaignWindow = std::move(saved_); }
    HeadlessCampaignWindowScope(const HeadlessCampaignWindowScope&) = delete;
    HeadlessCampaignWindowScope& operator=(const HeadlessCampaignWindowScope&) = delete;

private:
    std::function<std::int32_t(Client&, Server*)> saved_;
    bool entered_ = false;
};

/// The stand-in game window runs the frames: the World's ticks from the
/// handshake (setup strings, Ready, Start) on, until the ticks are done. An
/// answer the run never used goes with the scope, thrown out of or not, so
/// it cannot reach a later game window.
class TickingGameWindow {
public:
    TickingGameWindow(Client& client, std::int64_t& now, std::int32_t ticks, HeadlessMissionResult& result,
                      const HeadlessFrameHook& beforeFrame) {
        StandInScreen::script("WGameMain", StandInScreen::kOk, [&client, &now, ticks, &result, &beforeFrame] {
            World& world = *theWorld;
            result.loaded = true;
            now = world.lastFrameTime;
            runTicks(client, now, world.tickCount + (ticks > 0 ? ticks : 0), result, beforeFrame);
        });
    }
    ~TickingGameWindow() { StandInScreen::dropScript("WGameMain"); }
    TickingGameWindow(const TickingGameWindow&) = delete;
    TickingGameWindow& operator=(const TickingGameWindow&) = delete;
};

HeadlessFrameHook& frontEndFrameHook() {
    static HeadlessFrameHook hook;
    return hook;
}

}  // namespace

void setFrontEndFrameHookForTests(HeadlessFrameHook hook) { frontEndFrameHook() = std::move(hook); }

std::int32_t missionResult(const World& world) {
    const String value = world.variables.get(String("result"));
    if (value == "1") return 1;
    if (value == "2") return 2;
    if (value == "3") return 3;
    return 0;
}

String missionResultText(std::int32_t result) {
    String text;
    if (result == 1 || result == 2) text.format(", side %d won", static_cast<int>(result));
    if (result == 3) text = ", time limit";
    return text;
}

String missionResultLine(const HeadlessMissionResult& result) {
    String line;
    line.format("tick %d, game clock %lld ms, state checksum %08X%s", static_cast<int>(result.tick),
                static_cast<long long>(result.gameClock), static_cast<unsigned>(result.checksum),
                missionResultText(result.result).c_str());
    if (!result.outcome.empty()) line += ", mission " + result.outcome;
    return line;
}

HeadlessMissionResult runHeadlessMission(const String& path, std::int32_t ticks, Status* status, WWindowManager* input,
                                         bool saveReplay, const HeadlessFrameHook& beforeFrame) {
    HeadlessMissionResult result;
    if (theWorld == nullptr) return result;
    const HeadlessGameWindowScope screenless;
    theWorld->playing = 1;
    // No end screen clears an earlier run's outcome here: the line tells this run's.
    missionOutcome().clear();
    Client client;
    client.singleStep = true;
    client.loadStatus = status;
    client.windowManager = input;
    // A simulated clock: the run is the same however fast the machine is.
    std::int64_t now = 0;
    client.clock = [&now] { return now; };
    {
        const TickingGameWindow window(client, now, ticks, result, beforeFrame);
        try {
            client.playMission(path);
        } catch (const XRuntime& error) {
            result.loaded = false;
            result.error = error.getMessage();
        }
    }
    if (!result.loaded && result.error.empty()) result.error = String("mission_connect");
    result.recording = client.recording;
    if (saveReplay && result.loaded && !client.saveLastReplay())
        getLogStream()->printf("Mission %s: the replay could not be saved\n", path.c_str());
    return result;
}

HeadlessMissionResult runHeadlessReplay(const Recording& recording, std::int32_t ticks, Status* status,
                                        const HeadlessFrameHook& beforeFrame) {
    HeadlessMissionResult result;
    if (theWorld == nullptr) return result;
    const HeadlessGameWindowScope screenless;
    theWorld->playing = 1;
    missionOutcome().clear();
    Client client;
    client.singleStep = true;
    client.loadStatus = status;
    // Entered as the recorded local game was; the file's mission path is still checked.
    client.localGame = true;
    std::int64_t now = 0;
    client.clock = [&now] { return now; };
    try {
        client.playReplay(recording);
    } catch (const XRuntime& error) {
        result.error = error.getMessage();
        return result;
    }
    result.loaded = true;
    StandInScreen::script("WGameMain", StandInScreen::kOk, [&] {
        now = theWorld->lastFrameTime;
        runTicks(client, now, ticks > 0 ? ticks : 0, result, beforeFrame);
    });
    try {
        // The window spawns the replay's squads, which a damaged recording may refuse.
        client.runGameWindow();
    } catch (const XRuntime& error) {
        result.loaded = false;
        result.error = error.getMessage();
    }
    StandInScreen::dropScript("WGameMain");
    result.recording = client.recording;
    return result;
}

HeadlessMissionResult runHeadlessCampaign(std::int32_t ticks, const HeadlessFrameHook& beforeFrame) {
    HeadlessMissionResult result;
    if (theWorld == nullptr) return result;
    const HeadlessGameWindowScope screenless;
    const HeadlessCampaignWindowScope worldMap;
    Client client;
    client.singleStep = true;
    std::int64_t now = 0;
    client.clock = [&now] { return now; };
    // One mission runs the ticks: a world map after it is left, and its game window cancelled.
    {
        const TickingGameWindow window(client, now, ticks, result, beforeFrame);
        client.playCampaign();
    }
    return result;
}

namespace {

/// What a campaign save's run prints when its mission's ticks are done, named by the save.
void printCampaignLines(const String& path, const HeadlessMissionResult& result) {
    if (!result.loaded) {
        getLogStream()->printf("Campaign %s: no mission ran\n", path.c_str());
        return;
    }
    getLogStream()->printf("Mission %s: %s\n", path.c_str(), missionResultLine(result).c_str());
    getLogStream()->printf("Mission %s: %s\n", path.c_str(), result.tally.text().c_str());
}

}  // namespace

void playFrontEndCampaign(const String& path) {
    printCampaignLines(path, runHeadlessCampaign(startState().headlessTicks, frontEndFrameHook()));
}

void watchFrontEndCampaign(const String& path, WWindow* screen) {
    String failure;
    bool printed = false;
    const HeadlessMissionResult result = runWatchedGame(
        [&failure](Client& client) {
            try {
                client.playCampaign();
            } catch (const XRuntime& error) {
                failure = error.getMessage();
            }
        },
        String(), startState().headlessTicks, screen, nullptr, {},
        [&path, &printed](const HeadlessMissionResult& ended) {
            printed = true;
            printCampaignLines(path, ended);
        });
    if (!failure.empty()) throw XRuntime(failure);
    if (!printed) printCampaignLines(path, result);
}

String playFrontEndMission(const String& path, WWindow* screen) {
    if (path.empty() || theWorld == nullptr) return String("mission_connect");
    const StartState& start = startState();
    WWindowManager* input = screen != nullptr ? screen->windowManager() : nullptr;
    // Over the whole window, not on the GUI root: the wait screen is no front-end screen.
    std::unique_ptr<WQELStatus> waitScreen;
    if (input != nullptr) waitScreen = std::make_unique<WQELStatus>(input->root());
    const auto printLine = [&path](const HeadlessMissionResult& result) {
        getLogStream()->printf("Mission %s: %s\n", path.c_str(), missionResultLine(result).c_str());
        getLogStream()->printf("Mission %s: %s\n", path.c_str(), result.tally.text().c_str());
    };
    HeadlessMissionResult result;
    if (input != nullptr && frontEndStaysOpen(input)) {
        // A player's game (a tutorial, the default mission) runs until the player ends it;
        // only an explicit -ticks ends it as it ends a headless run.
        result = runWatchedMission(
            path, start.headlessTicksGiven ? start.headlessTicks : 0, screen, waitScreen.get(),
            [&] { waitScreen.reset(); }, printLine);
        waitScreen.reset();
    } else {
        result = runHeadlessMission(path, start.headlessTicks, waitScreen.get(), input, true, frontEndFrameHook());
        waitScreen.reset();
        if (result.loaded) printLine(result);
    }
    if (result.loaded) return String();
    getLogStream()->printf("Mission %s: not loaded: %s\n", path.c_str(), result.error.c_str());
    return result.error;
}

#include "main_menu/WatchedMission.h"

#include <utility>

#include "common/MissionOutcome.h"
#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "engine/gui/WWindowManager.h"
#include "game/gui/screens/WGameMain.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"
#include "game/world/WorldRecreateHook.h"
#include "main_menu/HeadlessFrames.h"
#include "platform/os/Os.h"

namespace {

/// Game milliseconds of one tick; the headless run's frame.
constexpr std::int64_t kTickMs = 70;
using headlessframes::kMaxIdleFrames;
using headlessframes::waitsOnReader;
/// Real milliseconds behind after which the run stops catching up: a stalled
/// machine resumes at the game's pace instead of racing.
constexpr std::uint32_t kMostBehindMs = 4 * kTickMs;

HeadlessFrameHook& frameHook() {
    static HeadlessFrameHook hook;
    return hook;
}

}  // namespace

void setWatchedFrameHookForTests(HeadlessFrameHook hook) { frameHook() = std::move(hook); }

HeadlessMissionResult runWatchedGame(const std::function<void(Client&)>& play, const String& replayOf,
                                     std::int32_t ticks, WWindow* screen, Status* status,
                                     const std::function<void()>& loaded,
                                     const std::function<void(const HeadlessMissionResult&)>& onEnd) {
    HeadlessMissionResult result;
    if (theWorld == nullptr || screen == nullptr) return result;
    theWorld->playing = 1;
    // The line tells this run's outcome, not an earlier one's.
    missionOutcome().clear();
    Client client;
    client.singleStep = true;
    client.loadStatus = status;
    client.windowManager = screen->windowManager();
    // The game's clock moves a tick at a time, as in the headless run, so the
    // same ticks give the same state; real time only says when each is due.
    std::int64_t now = 0;
    client.clock = [&now] { return now; };
    bool ended = false;
    const auto collectChecksums = [&] {
        for (const ChecksumRecord& record : client.localChecksums) {
            if (!result.checksumLines.empty() && record.tick <= result.checksumLines.back().tick) continue;
            result.checksumLines.push_back({record.tick, Client::wholeStateValue(record)});
        }
    };
    // Set by an End Mission: the window closes itself and the run is over.
    bool windowClosed = false;
    const auto end = [&] {
        if (ended || theWorld == nullptr) return;
        ended = true;
        collectChecksums();
        result.tick = theWorld->tickCount;
        result.gameClock = theWorld->gameClock;
        result.checksum = theWorld->stateChecksum();
        result.outOfSync = client.outOfSyncReported;
        result.result = missionResult(*theWorld);
        result.tally = theWorld->tally;
        if (windowClosed) {
            const MissionOutcome& outcome = missionOutcome();
            result.outcome = outcome.won ? "won" : outcome.failed ? "failed" : outcome.dead ? "dead" : "";
        }
        if (onEnd) onEnd(result);
    };
    // A quit opens the title menu, which makes the World again while the game
    // window still runs: the line is taken from the game played before it goes.
    EventCallback builtWindow;
    std::function<void()>& replacing = beforeWorldRecreate();
    struct ReplacingRestore {
        std::function<void()>& hook;
        std::function<void()> previous;
        ~ReplacingRestore() { hook = std::move(previous); }
    } replacingRestore{replacing, replacing};
    replacing = [&] {
        if (result.loaded && !ended) {
            const EventHandler* main = builtWindow.target();
            windowClosed = main != nullptr && static_cast<const WWindow*>(main)->hasState(WWindow::kDeletePending);
            end();
        }
        if (replacingRestore.previous) replacingRestore.previous();
    };
    std::int32_t last = 0;
    std::uint32_t due = 0;
    std::int32_t idle = 0;
    std::int32_t tickAtLastStep = -1;
    // Makes the next tick due at the game's pace: true when one is. A
    // campaign's missions after the counted one run so, uncounted.
    const auto paced = [&]() -> bool {
        const std::uint32_t real = platform::tickCount();
        // Wrap-safe: a due time still ahead is a negative distance.
        const auto behind = static_cast<std::int32_t>(real - due);
        if (behind < 0) return false;
        due = static_cast<std::uint32_t>(behind) > kMostBehindMs ? real + kTickMs : due + kTickMs;
        now += kTickMs;
        return true;
    };
    // Runs at the start of each of the window's frames: its client tick then
    // runs the World's tick when this made one due, and none once the run is over.
    // The client steps one tick per call (single step), so it runs only in
    // the frames where a tick is due.
    const auto frame = [&]() -> bool {
        collectChecksums();
        if (ended) return false;
        const World& world = *theWorld;
        // Without a tick count the run goes on until the window or the client ends it.
        const bool ticksRun = ticks > 0 && world.tickCount >= last;
        if (ticksRun || client.isClosing() || idle > kMaxIdleFrames) {
            end();
            // Its ticks run, the run ends as the headless one does: a window
            // left open would stand still until the player gave up on it.
            auto* main = static_cast<WGameMain*>(builtWindow.target());
            if (ticksRun && main != nullptr && !main->hasState(WWindow::kDeletePending)) {
                getLogStream()->printf("Mission window: %d ticks run, the window closes\n", ticks);
                main->tryClose(16);
            }
            return false;
        }
        if (!paced()) return false;
        // A player reading a pop-up, or choosing in a window that holds the
        // World (an aimed shot's body location), may take as long as he likes.
        const bool playerWaits = waitsOnReader(world) || theWorld->holdsTicks();
        idle = world.tickCount == tickAtLastStep && !playerWaits ? idle + 1 : 0;
        tickAtLastStep = world.tickCount;
        if (frameHook()) frameHook()(client);
        return true;
    };
    // The front end's game window, or one on the screen when none is registered.
    // builtWindow watches the built window: it must go while the client it refers to lives.
    std::function<InGameWindow*(Client&)>& entry = clientScreenFactories().gameWindow;
    const std::function<InGameWindow*(Client&)> registered = entry;
    // The run's entry refers to this frame: it goes however the run ends.
    struct EntryRestore {
        std::function<InGameWindow*(Client&)>& entry;
        const std::function<InGameWindow*(Client&)>& registered;
        ~EntryRestore() { entry = registered; }
    } restore{entry, registered};
    entry = [&](Client& running) -> InGameWindow* {
        InGameWindow* built = registered ? registered(running) : new WGameMain(screen, running);
        auto* main = dynamic_cast<WGameMain*>(built);
        if (main == nullptr) return built;
        if (result.loaded) {
            now = theWorld->lastFrameTime;
            due = platform::tickCount();
            main->beforeFrame = paced;
            return built;
        }
        result.loaded = true;
        client.loadStatus = nullptr;
        if (loaded) loaded();
        now = theWorld->lastFrameTime;
        last = theWorld->tickCount + (ticks > 0 ? ticks : 0);
        due = platform::tickCount();
        main->beforeFrame = frame;
        builtWindow = EventCallback(main, nullptr);
        getLogStream()->printf("Mission window: arrow keys scroll, Ctrl+F4 lists the entities, Escape asks to quit\n");
        // The wait screen's cursor would stay until the mouse moves.
        if (WWindowManager* manager = screen->windowManager()) manager->requestCursor(main, nullptr, false);
        return built;
    };
    try {
        play(client);
    } catch (const XRuntime& error) {
        result.loaded = false;
        result.error = error.getMessage();
    }
    if (result.loaded) {
        // The window went before the run ended it: an End Mission (or the quit) closed it.
        const auto* main = static_cast<const WGameMain*>(builtWindow.target());
        windowClosed = !ended && main != nullptr && main->hasState(WWindow::kDeletePending);
        end();
    }
    if (!result.loaded && result.error.empty()) result.error = String("mission_connect");
    result.recording = client.recording;
    if (result.loaded && !replayOf.empty() && !client.saveLastReplay())
        getLogStream()->printf("Mission %s: the replay could not be saved\n", replayOf.c_str());
    if (auto* main = static_cast<WGameMain*>(builtWindow.target())) {
        if (!main->hasState(WWindow::kDeletePending)) main->close(16);
        // Closed, it has left the tree: the screen's manager deletes it.
        if (WWindowManager* manager = screen->windowManager()) manager->flushDeletes();
    }
    return result;
}

HeadlessMissionResult runWatchedMission(const String& path, std::int32_t ticks, WWindow* screen, Status* status,
                                        const std::function<void()>& loaded,
                                        const std::function<void(const HeadlessMissionResult&)>& onEnd) {
    return runWatchedGame([&path](Client& client) { client.playMission(path); }, path, ticks, screen, status, loaded,
                          onEnd);
}

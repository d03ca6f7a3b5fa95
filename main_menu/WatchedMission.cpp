#include "main_menu/WatchedMission.h"

#include <memory>
#include <utility>

#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "engine/gui/WWindowManager.h"
#include "game/entity/EntityLookup.h"
#include "game/net/Client.h"
#include "game/net/SessionScreens.h"
#include "game/world/World.h"
#include "main_menu/HeadlessFrames.h"
#include "platform/os/Os.h"

namespace {

/// Game milliseconds of one tick; the headless run's frame.
constexpr std::int64_t kTickMs = 70;
using headlessframes::kMaxIdleFrames;
/// Real milliseconds behind after which the run stops catching up: a stalled
/// machine resumes at the game's pace instead of racing.
constexpr std::uint32_t kMostBehindMs = 4 * kTickMs;

HeadlessFrameHook& frameHook() {
    static HeadlessFrameHook hook;
    return hook;
}

}  // namespace

void setWatchedFrameHookForTests(HeadlessFrameHook hook) { frameHook() = std::move(hook); }

WWatchedMission::WWatchedMission(WWindow* parent, std::int32_t viewingPlayer, Step step)
    : WMissionView(parent, viewingPlayer, true, 0), step_(std::move(step)) {}

void WWatchedMission::tick() {
    if (running_ && step_ && !step_()) running_ = false;
    // A glide (a trigger's Center View) runs its course before the view follows again.
    if (!isGliding()) {
        if (const Entity* followed = followedCharacter()) centreOn(followed->worldPosition());
    }
    if (theWorld == nullptr) return;
    const Vector3 origin = theWorld->map.projection().origin();
    if (!isGliding() && preparedTick_ == theWorld->tickCount && origin == preparedOrigin_) return;
    preparedTick_ = theWorld->tickCount;
    preparedOrigin_ = origin;
    WMissionView::tick();
}

Player* WWatchedMission::sightPlayer() {
    Player* player = getPlayer();
    return player != nullptr && player->isHuman() && !player->squad.empty() ? player : nullptr;
}

const Entity* WWatchedMission::followedCharacter() {
    if (Player* player = getPlayer()) {
        Entity* current = liveEntity(player->currentEntity);
        if (current != nullptr && current->isAlive()) return current;
    }
    return firstLivingCharacter();
}

Entity* firstLivingCharacter() {
    if (theWorld == nullptr) return nullptr;
    for (const Player& player : theWorld->players) {
        for (EntityHandle member : player.squad) {
            Entity* entity = liveEntity(member);
            if (entity != nullptr && entity->isAlive()) return entity;
        }
    }
    return nullptr;
}

HeadlessMissionResult runWatchedMission(const String& path, std::int32_t ticks, WWindow* screen, Status* status,
                                        const std::function<void()>& loaded,
                                        const std::function<void(const HeadlessMissionResult&)>& onEnd) {
    HeadlessMissionResult result;
    if (theWorld == nullptr || screen == nullptr) return result;
    theWorld->playing = 1;
    Client client;
    client.singleStep = true;
    client.loadStatus = status;
    client.windowManager = screen->windowManager();
    // The game's clock moves a tick at a time, as in the headless run, so the
    // same ticks give the same state; real time only says when each is due.
    std::int64_t now = 0;
    client.clock = [&now] { return now; };
    bool ended = false;
    const auto end = [&] {
        if (ended) return;
        ended = true;
        result.tick = theWorld->tickCount;
        result.gameClock = theWorld->gameClock;
        result.checksum = theWorld->stateChecksum();
        result.outOfSync = client.outOfSyncReported;
        result.result = missionResult(*theWorld);
        result.tally = theWorld->tally;
        if (onEnd) onEnd(result);
    };
    StandInScreen::script("WGameMain", StandInScreen::kOk, [&] {
        World& world = *theWorld;
        result.loaded = true;
        client.loadStatus = nullptr;
        if (loaded) loaded();
        now = world.lastFrameTime;
        const std::int32_t last = world.tickCount + (ticks > 0 ? ticks : 0);
        std::uint32_t due = platform::tickCount();
        std::int32_t idle = 0;
        // The view may outlive this run (a quit ends the loop before it
        // closes): past the run its step does nothing.
        const auto running = std::make_shared<bool>(true);
        const auto step = [&, running]() -> bool {
            if (!*running) return false;
            if (world.tickCount >= last || client.isClosing() || idle > kMaxIdleFrames || missionResult(world) != 0) {
                end();
                return false;
            }
            const std::uint32_t real = platform::tickCount();
            // Wrap-safe: a due time still ahead is a negative distance.
            const auto behind = static_cast<std::int32_t>(real - due);
            if (behind < 0) return true;
            due = static_cast<std::uint32_t>(behind) > kMostBehindMs ? real + kTickMs : due + kTickMs;
            const std::int32_t before = world.tickCount;
            now += kTickMs;
            if (frameHook()) frameHook()(client);
            client.tick();
            for (const ChecksumRecord& record : client.localChecksums) {
                if (!result.checksumLines.empty() && record.tick <= result.checksumLines.back().tick) continue;
                result.checksumLines.push_back({record.tick, Client::wholeStateValue(record)});
            }
            idle = world.tickCount == before ? idle + 1 : 0;
            return true;
        };
        Entity* first = firstLivingCharacter();
        const std::int32_t viewer = first != nullptr && first->playerIndex > 0 ? first->playerIndex : 1;
        getLogStream()->printf(
            "Mission view: follows the first living character (or the one made current), Escape quits\n");
        // The window manager deletes the view once it closes; nothing here touches it afterwards.
        auto* view = new WWatchedMission(screen, viewer, step);
        // The wait screen's cursor would stay until the mouse moves.
        if (WWindowManager* manager = screen->windowManager()) manager->requestCursor(view, nullptr, false);
        view->execute();
        *running = false;
        end();
    });
    try {
        client.playMission(path);
    } catch (const XRuntime& error) {
        result.loaded = false;
        result.error = error.getMessage();
    }
    StandInScreen::dropScript("WGameMain");
    if (!result.loaded && result.error.empty()) result.error = String("mission_connect");
    result.recording = client.recording;
    if (result.loaded && !client.saveLastReplay())
        getLogStream()->printf("Mission %s: the replay could not be saved\n", path.c_str());
    return result;
}

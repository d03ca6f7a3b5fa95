#include "main_menu/HeadlessMission.h"

#include <memory>

#include "common/CommandLine.h"
#include "common/WQELStatus.h"
#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "engine/gui/WWindowManager.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/world/World.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMissionView.h"

namespace {

/// The simulated milliseconds between two frames of the headless run.
constexpr std::int64_t kFrameMs = 70;

/// The human player's number (1 when none is human) and where its squad stands.
std::int32_t humanView(const World& world, Vector3& centre) {
    centre = world.map.getCameraPosition();
    for (const Player& player : world.players) {
        if (player.controlType != Player::Human) continue;
        for (EntityHandle member : player.squad) {
            const Entity* entity = world.lookup(member);
            if (entity != world.getNullEntity()) {
                centre = entity->worldPosition;
                break;
            }
        }
        return player.index;
    }
    return 1;
}

/// The loaded mission's map, shown as the world view will show it.
void showMission(WWindow* screen) {
    WWindowManager* manager = screen->windowManager();
    const bool staysOpen = frontEndStaysOpen(manager);
    Vector3 centre;
    const std::int32_t viewer = humanView(*theWorld, centre);
    auto* view = new WMissionView(screen, viewer, staysOpen, kFrontEndFrames);
    view->centreOn(centre);
    if (staysOpen) {
        getLogStream()->printf("Mission view: arrows or screen edges scroll, F5 lists entities, Escape quits\n");
    }
    view->execute();
    getLogStream()->printf("Mission view: done after %d frames\n", static_cast<int>(view->frames()));
}

}  // namespace

HeadlessMissionResult runHeadlessMission(World& world, const String& path, std::int32_t ticks, Status* status) {
    HeadlessMissionResult result;
    Client client;
    LocalServer server(client);
    client.started = true;
    client.singleStep = true;
    world.playing = 1;
    try {
        world.loadMission(path, true, status, &client);
    } catch (const XRuntime& error) {
        result.error = error.getMessage();
        return result;
    }
    result.loaded = true;
    world.initTimeOfDay();
    world.triggers.beforeFirstTick();
    const std::int32_t end = world.tickCount + (ticks > 0 ? ticks : 0);
    // A simulated clock: the run is the same however fast the machine is.
    std::int64_t now = world.lastFrameTime;
    client.clock = [&now] { return now; };
    while (world.tickCount < end) {
        const std::int32_t before = world.tickCount;
        now += kFrameMs;
        client.tick();
        // A world that will not tick (paused, not ready) ends the run.
        if (world.tickCount == before) break;
    }
    result.tick = world.tickCount;
    result.gameClock = world.gameClock;
    result.checksum = world.stateChecksum();
    return result;
}

bool runStartMission(WWindow* screen) {
    const StartState& start = startState();
    const String& path = !start.startSavePath.empty() ? start.startSavePath : start.startMissionPath;
    if (path.empty() || theWorld == nullptr) return false;
    std::unique_ptr<WQELStatus> waitScreen;
    if (screen != nullptr) waitScreen = std::make_unique<WQELStatus>(screen);
    const HeadlessMissionResult result = runHeadlessMission(*theWorld, path, start.headlessTicks, waitScreen.get());
    waitScreen.reset();
    if (!result.loaded) {
        getLogStream()->printf("Mission %s: not loaded: %s\n", path.c_str(), result.error.c_str());
        return true;
    }
    getLogStream()->printf("Mission %s: tick %d, game clock %lld ms, state checksum %08X\n", path.c_str(),
                           static_cast<int>(result.tick), static_cast<long long>(result.gameClock),
                           static_cast<unsigned>(result.checksum));
    if (screen != nullptr && screen->windowManager() != nullptr) showMission(screen);
    return true;
}

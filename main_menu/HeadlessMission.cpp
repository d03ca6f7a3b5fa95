#include "main_menu/HeadlessMission.h"

#include "common/CommandLine.h"
#include "engine/exception/Exception.h"
#include "engine/file/LogStream.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/world/World.h"

namespace {

/// The simulated milliseconds between two frames of the headless run.
constexpr std::int64_t kFrameMs = 70;

}  // namespace

HeadlessMissionResult runHeadlessMission(World& world, const String& path, std::int32_t ticks) {
    HeadlessMissionResult result;
    Client client;
    LocalServer server(client);
    client.started = true;
    client.singleStep = true;
    world.playing = 1;
    try {
        world.loadMission(path, true, nullptr, &client);
    } catch (const XRuntime& error) {
        result.error = error.getMessage();
        return result;
    }
    result.loaded = true;
    world.initTimeOfDay();
    world.triggers.beforeFirstTick();
    const std::int32_t end = world.tickCount + (ticks > 0 ? ticks : 0);
    std::int64_t now = world.lastFrameTime;
    while (world.tickCount < end) {
        const std::int32_t before = world.tickCount;
        now += kFrameMs;
        world.frame(now, client, &server);
        // A world that will not tick (paused, not ready) ends the run.
        if (world.tickCount == before) break;
    }
    result.tick = world.tickCount;
    result.gameClock = world.gameClock;
    result.checksum = world.stateChecksum();
    return result;
}

bool runStartMission() {
    const StartState& start = startState();
    const String& path = !start.startSavePath.empty() ? start.startSavePath : start.startMissionPath;
    if (path.empty() || theWorld == nullptr) return false;
    const HeadlessMissionResult result = runHeadlessMission(*theWorld, path, start.headlessTicks);
    if (!result.loaded) {
        getLogStream()->printf("Mission %s: not loaded: %s\n", path.c_str(), result.error.c_str());
        return true;
    }
    getLogStream()->printf("Mission %s: tick %d, game clock %lld ms, state checksum %08X\n", path.c_str(),
                           static_cast<int>(result.tick), static_cast<long long>(result.gameClock),
                           static_cast<unsigned>(result.checksum));
    return true;
}

// The cost of the lockstep layer: one headless tick of the starter data's
// demo mission run through the client's tick, the local server and the
// loopback transport (a frame sent, received, queued and executed per tick),
// as ratio_to_world over the same tick run on the World directly through a
// gate that always has its frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchRatio.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"
#include "game/world/World.h"
#include "script/TriggerManager.h"

namespace {

constexpr const char* kWork = "demo tick";

/// A gate that always has the next command frame and executes nothing.
class OpenGate : public Client {
public:
    bool isTickReady() override { return true; }
    bool executeFrame() override { return true; }
};

/// The demo mission in a fresh World; the previous one goes first.
World& loadDemo(Client& client) {
    // Kept to the end of the process: a World must not outlive the sound
    // manager in the static teardown.
    static auto* current = new std::unique_ptr<World>();
    static bool prepared = false;
    if (!prepared) {
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        prepared = true;
    }
    current->reset();
    *current = std::make_unique<World>();
    World& world = **current;
    theWorld = &world;
    world.reset();
    world.playing = 1;
    world.loadMission(String("missions/demo.mis"), true, nullptr, &client);
    world.initTimeOfDay();
    world.triggers.beforeFirstTick();
    return world;
}

void BM_DemoTick_World(benchmark::State& state) {
    OpenGate gate;
    gate.started = true;
    gate.singleStep = true;
    World& world = loadDemo(gate);
    std::int64_t now = world.lastFrameTime;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        now += 70;
        world.frame(now, gate, nullptr);
    }
    benchratio::recordReference(state, kWork, timer);
    state.counters["ticks"] = static_cast<double>(world.tickCount);
}

void BM_DemoTick_Lockstep(benchmark::State& state) {
    auto client = std::make_unique<Client>();
    auto server = std::make_unique<LocalServer>(*client);
    client->started = true;
    client->singleStep = true;
    World& world = loadDemo(*client);
    std::int64_t now = world.lastFrameTime;
    client->clock = [&now] { return now; };
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        now += 70;
        client->tick();
        // A replay's frames are not what is measured here.
        if (client->recording.frames.size() > 4096) client->recording.frames.clear();
    }
    benchratio::reportRatio(state, kWork, "ratio_to_world", timer);
    state.counters["ticks"] = static_cast<double>(world.tickCount);
    server.reset();
    client.reset();
}

}  // namespace

BENCHMARK(BM_DemoTick_World)->Repetitions(3);
BENCHMARK(BM_DemoTick_Lockstep)->Repetitions(3);

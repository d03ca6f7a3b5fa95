// A World tick with 200 computer-controlled characters whose brains are in
// combat (a think every 0.5 s), as a ratio to the same tick after the brains
// were removed: ratio_to_std is what the brains add to a tick.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchRatio.h"
#include "bench/OpenGate.h"
#include "engine/report/ErrorReporter.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/net/Client.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;

using benchgate::OpenGate;

constexpr int kBrains = 200;

struct Scene {
    explicit Scene(bool withBrains) {
        // The characters have no sprite: their sequence warnings would be most of the tick.
        ErrorReporter::warningReporter().setCallback(nullptr);
        theWorld = &world;
        world.reset();
        world.map.setReady(true);
        registerEntityClasses();
        Player& cpu = world.players[0];
        cpu.setControlType(Player::Computer);
        auto* controller = dynamic_cast<Controller*>(world.lookup(cpu.controller));
        for (int i = 0; i < kBrains; ++i) {
            Actor* actor = Actor::createRegistered();
            actor->playerIndex = 0;
            actor->status.hitPoints = 10;
            actor->status.actionPoints = 10.0f;
            auto* brain = dynamic_cast<BaseAI*>(world.lookup(actor->attached));
            if (brain == nullptr) continue;
            if (!withBrains) {
                actor->attached = EntityHandle();
                brain->attached = EntityHandle();
                brain->remove();
                continue;
            }
            if (controller != nullptr) controller->addUnit(actor->getHandle());
            brain->highestDesire = 0.9f;
            brains.push_back(brain->getHandle());
        }
        world.flushDeletedEntities();
    }
    ~Scene() {
        EntityHandleList all;
        world.collectAllEntities(all);
        for (EntityHandle& handle : all) handle.resolve()->remove();
        world.endMission();
        theWorld = nullptr;
    }
    void tick() {
        now += 70;
        world.frame(now, gate, nullptr);
        benchmark::ClobberMemory();
    }
    World world;
    OpenGate gate;
    EntityHandleList brains;
    std::int64_t now = 0;
};

void BM_BrainTick_Reference(benchmark::State& state) {
    Scene scene(false);
    PairTimer timer;
    for (auto _ : state) scene.tick();
    recordReference(state, "brains", timer);
    state.SetItemsProcessed(state.iterations());
}

void BM_BrainTick(benchmark::State& state) {
    Scene scene(true);
    PairTimer timer;
    for (auto _ : state) scene.tick();
    benchratio::reportRatio(state, "brains", "ratio_to_std", timer);
    state.SetItemsProcessed(state.iterations());
    // Brains that took a decision step: each must be thinking, not idle.
    double deciding = 0.0;
    for (EntityHandle handle : scene.brains) {
        auto* brain = dynamic_cast<BaseAI*>(scene.world.lookup(handle));
        if (brain != nullptr && brain->lastThink > 0.0f && brain->thinkRate == 0.5f) deciding += 1.0;
    }
    state.counters["brains_deciding"] = deciding;
}

BENCHMARK(BM_BrainTick_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrainTick)->Unit(benchmark::kMicrosecond);

}  // namespace

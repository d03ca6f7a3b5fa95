// A World tick with 200 computer-controlled characters whose brains are in
// combat (a think every 0.5 s) with hostile characters in view, as a ratio to
// the same tick after the brains were removed: ratio_to_std is what the
// brains add to a tick.
//
// One think pass of 100 such brains: every brain thinks once, with the world
// moved on by a think interval (0.5 s of ticks, untimed) between passes, as a
// ratio to one bare tick of the same scene without brains (ratio_to_tick).

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/OpenGate.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/report/ErrorReporter.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/net/Client.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;

using benchgate::OpenGate;

constexpr int kBrains = 200;
constexpr int kPassBrains = 100;
constexpr int kHostiles = 20;
constexpr int kWarmUpTicks = 60;
/// A combat think interval in 70 ms ticks.
constexpr int kTicksPerThink = 7;

/// A character without a sprite has no box: it is given a body's size and
/// entered in the map's cells, or its brain would stop short of every
/// decision (a character off the map does not act) and no one would see it.
void putOnMap(Actor& actor, const Vector3& at) {
    actor.placeAtPoint(at);
    actor.farCorner = actor.position + Integer3{2, 7, 2};
    actor.updateMapCells();
}

struct Scene {
    explicit Scene(bool withBrains, int brainCount = kBrains) {
        // The characters have no sprite: their sequence warnings would be most of the tick.
        ErrorReporter::warningReporter().setCallback(nullptr);
        // Without the AI table a brain has no demeanours and its think stops
        // short of the decision: the starter table is what a mission reads.
        if (gameData().demeanours.empty()) {
            Dictionary aiTable;
            if (aiTable.parse(starterAiTableText(), String("aitable"))) gameData().readAiTable(aiTable);
        }
        registerEntityClasses();
        // Player 0 is the neutral side, friend and foe of no one: the brains
        // play for player 1, their hostiles for player 2.
        if (world.players.size() < 3) world.players.resize(3);
        for (std::int32_t i = 0; i < 3; ++i) world.players[static_cast<std::size_t>(i)].index = i;
        world.players[1].info.team = 1;
        world.players[2].info.team = 2;
        world.setRelation(-10, 1, 2);
        world.setRelation(-10, 2, 1);
        Player& cpu = world.players[1];
        cpu.setControlType(Player::Computer);
        auto* controller = dynamic_cast<Controller*>(world.lookup(cpu.controller));
        // The hostiles stand in a row across the middle, the brains' characters
        // in rows either side of it, all within sight of a hostile.
        for (int i = 0; i < kHostiles; ++i) {
            Actor* foe = Actor::createRegistered();
            foe->playerIndex = 2;
            // Brains look for hostiles, and commanders pass on what they saw,
            // through the sides' squad lists.
            world.players[2].squad.push_back(foe->getHandle());
            foe->status.hitPoints = 10;
            putOnMap(*foe, Vector3(20.0f + 4.0f * static_cast<float>(i), 0.0f, 60.0f));
            if (Entity* foeBrain = world.lookup(foe->attached)) {
                foe->attached = EntityHandle();
                foeBrain->attached = EntityHandle();
                foeBrain->remove();
            }
        }
        for (int i = 0; i < brainCount; ++i) {
            Actor* actor = Actor::createRegistered();
            actor->playerIndex = 1;
            actor->status.hitPoints = 10;
            actor->status.actionPoints = 10.0f;
            // Perception sets how far a brain looks for hostiles: a sheet of
            // zeros (no race, so no racial values) would find none a step away.
            actor->sheet.current.stats[Stats::Perception] = 6;
            const float row = static_cast<float>(i / 40);
            const float side = (i / 40) % 2 == 0 ? -1.0f : 1.0f;
            putOnMap(*actor,
                     Vector3(2.0f + 2.0f * static_cast<float>(i % 40), 0.0f, 60.0f + side * (6.0f + 2.0f * row)));
            actor->orientation.setLookAlong(Vector3(0.0f, 0.0f, -side));
            world.players[1].squad.push_back(actor->getHandle());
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
        // The first looks around come a few seconds in: timing starts once the
        // brains have seen their hostiles and decide on what they saw.
        for (int i = 0; i < kWarmUpTicks; ++i) tick();
    }
    ~Scene() { scoped.endMission(); }
    void tick() {
        now += 70;
        world.frame(now, gate, nullptr);
        benchmark::ClobberMemory();
    }
    worldtest::ScopedWorld scoped{Box3(0, 0, 0, 512, 64, 512)};
    World& world = *scoped;
    OpenGate gate;
    EntityHandleList brains;
    std::int64_t now = 0;
};

/// Brains that took a decision step: each must be thinking in combat and
/// have chosen a demeanour, not stopped short of the choice.
void reportDeciding(benchmark::State& state, Scene& scene) {
    double deciding = 0.0;
    double seeing = 0.0;
    for (EntityHandle handle : scene.brains) {
        auto* brain = dynamic_cast<BaseAI*>(scene.world.lookup(handle));
        if (brain == nullptr) continue;
        if (brain->thinkRate == 0.5f && !brain->demeanours.empty() && !brain->currentDemeanour.empty()) deciding += 1.0;
        if (!brain->visList.empty()) seeing += 1.0;
    }
    state.counters["brains_deciding"] = deciding;
    state.counters["brains_seeing_hostiles"] = seeing;
    if (deciding == 0.0 || seeing == 0.0) state.SkipWithError("no brain decided with a hostile in view");
}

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
    reportDeciding(state, scene);
}

void BM_ThinkPass_Reference(benchmark::State& state) {
    Scene scene(false, kPassBrains);
    PairTimer timer;
    for (auto _ : state) scene.tick();
    recordReference(state, "think pass", timer);
}

void BM_ThinkPass(benchmark::State& state) {
    Scene scene(true, kPassBrains);
    std::vector<Entity*> brains;
    double passNanoseconds = 0.0;
    for (auto _ : state) {
        // The ticks between passes think no brain: the pass does.
        for (int i = 0; i < kTicksPerThink; ++i) {
            for (EntityHandle handle : scene.brains) {
                if (auto* brain = dynamic_cast<BaseAI*>(scene.world.lookup(handle))) brain->nextEngineThink = 0.0f;
            }
            scene.tick();
        }
        brains.clear();
        for (EntityHandle handle : scene.brains) {
            if (auto* brain = dynamic_cast<BaseAI*>(scene.world.lookup(handle))) brains.push_back(brain);
        }
        // Brains think inside a frame, where the sight cache counts a pair once per tick.
        scene.world.losCache.frameRunning = true;
        const auto start = std::chrono::steady_clock::now();
        for (Entity* brain : brains) brain->think();
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
        scene.world.losCache.frameRunning = false;
        benchmark::ClobberMemory();
        passNanoseconds += took.count();
        state.SetIterationTime(took.count() * 1e-9);
    }
    const double reference = benchratio::referenceNanoseconds("think pass");
    if (reference > 0.0 && state.iterations() > 0) {
        state.counters["ratio_to_tick"] = passNanoseconds / static_cast<double>(state.iterations()) / reference;
    }
    reportDeciding(state, scene);
}

BENCHMARK(BM_BrainTick_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrainTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThinkPass_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThinkPass)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// Ticks of the World against the number of live entities and the size of
// the entity table, with idle entities and with entities that think every
// tick. Each tick benchmark runs after its reference, a plain loop over as
// many slot pointers as the table has, calling the same schedule test on the
// live objects through one virtual call, and reports ratio_to_std: its time
// per tick over the reference's, in the same run. items_per_second is ticks
// per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/OpenGate.h"
#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;

using benchgate::OpenGate;

/// Thinks again on the next tick when asked to.
class Thinker : public Entity {
public:
    void think() override {
        ++thoughts;
        if (busy) nextEngineThink = static_cast<float>(theWorld->tickCount + 1) * theWorld->tickLength;
    }
    bool busy = false;
    std::int64_t thoughts = 0;
};

/// The reference's object: the same schedule test through one virtual call.
struct PlainObject {
    virtual ~PlainObject() = default;
    virtual void update(float now) {
        if (nextThink != 0.0f && !(nextThink > now)) {
            nextThink = 0.0f;
            think(now);
        }
    }
    virtual void think(float now) {
        ++thoughts;
        if (busy) nextThink = now + 0.07f;
    }
    float nextThink = 0.0f;
    bool busy = false;
    std::int64_t thoughts = 0;
};

/// A World with `live` entities in a table of at least `slots` slots.
struct Scene {
    Scene(std::int64_t live, std::int64_t slots, bool busy) {
        std::vector<Entity*> filler;
        for (std::int64_t i = 0; i < live; ++i) {
            auto* e = new Thinker();
            e->initDefaults();
            e->busy = busy;
            e->nextEngineThink = busy ? 0.0001f : 0.0f;
            world.registerEntity(e);
        }
        // Grown by registering and then freeing: the free slots stay in the table.
        while (static_cast<std::int64_t>(world.table().size()) < slots) {
            Entity* e = Entity::createRegistered();
            if (e == nullptr) break;
            filler.push_back(e);
        }
        for (Entity* e : filler) e->remove();
        world.flushDeletedEntities();
    }
    ~Scene() { scoped.endMission(); }
    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    OpenGate gate;
    std::int64_t now = 0;
};

std::string workName(const benchmark::State& state, bool busy) {
    return std::to_string(state.range(0)) + "/" + std::to_string(state.range(1)) + (busy ? "/busy" : "/idle");
}

void runReference(benchmark::State& state, bool busy) {
    const std::int64_t live = state.range(0);
    const std::int64_t slots = std::max(state.range(1), live + 1);
    // Like the table: slot pointers, free ones pointing at one stand-in that is skipped.
    std::vector<std::unique_ptr<PlainObject>> owned;
    PlainObject standIn;
    std::vector<PlainObject*> table(static_cast<std::size_t>(slots), &standIn);
    for (std::int64_t i = 1; i <= live; ++i) {
        owned.push_back(std::make_unique<PlainObject>());
        owned.back()->busy = busy;
        owned.back()->nextThink = busy ? 0.0001f : 0.0f;
        table[static_cast<std::size_t>(i)] = owned.back().get();
    }
    float now = 0.0001f;
    PairTimer timer;
    for (auto _ : state) {
        for (PlainObject* object : table) {
            if (object != &standIn) object->update(now);
        }
        now += 0.07f;
        benchmark::ClobberMemory();
    }
    recordReference(state, workName(state, busy), timer);
    state.SetItemsProcessed(state.iterations());
}

void runTicks(benchmark::State& state, bool busy) {
    Scene scene(state.range(0), state.range(1), busy);
    PairTimer timer;
    for (auto _ : state) {
        scene.now += 70;
        scene.world.frame(scene.now, scene.gate, nullptr);
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, workName(state, busy), "ratio_to_std", timer);
    state.SetItemsProcessed(state.iterations());
    state.counters["ticks"] = static_cast<double>(scene.world.tickCount);
}

void BM_Tick_Idle_Reference(benchmark::State& state) { runReference(state, false); }
void BM_Tick_Idle(benchmark::State& state) { runTicks(state, false); }
void BM_Tick_Thinking_Reference(benchmark::State& state) { runReference(state, true); }
void BM_Tick_Thinking(benchmark::State& state) { runTicks(state, true); }

// {live entities, table slots}: growing live counts in a table just big
// enough, then few live entities in a table grown large.
void tableSizes(benchmark::internal::Benchmark* b) {
    b->Args({100, 1000})->Args({1000, 1000})->Args({10000, 16000})->Args({1000, 64000});
}

BENCHMARK(BM_Tick_Idle_Reference)->Apply(tableSizes);
BENCHMARK(BM_Tick_Idle)->Apply(tableSizes);
BENCHMARK(BM_Tick_Thinking_Reference)->Apply(tableSizes);
BENCHMARK(BM_Tick_Thinking)->Apply(tableSizes);

}  // namespace

// One blast reaching 50 breakables set in a ring 8 units out: the sphere search, a line
// to each victim and its damage message. Its reference, run before it in
// the same run, is the 50 line searches alone, of the same lengths.
// ratio_to_ref is the blast's time over the reference's.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/BenchRatio.h"
#include "game/entity/EntityBlast.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/unusable/Breakable.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

constexpr int kVictims = 50;
const Vector3 kCentre(64.0f, 0.0f, 64.0f);

struct Ring {
    Ring() {
        for (int i = 0; i < kVictims; ++i) {
            Breakable* b = Breakable::createRegistered();
            // Hit points no blast of these can spend.
            b->status.hitPoints = 1000000000;
            const float angle = static_cast<float>(i) * 6.2831853f / kVictims;
            // Far enough apart that no victim stands in another's line.
            const float distance = 8.0f;
            b->setWorldPosition(kCentre + Vector3(std::cos(angle) * distance, 0.0f, std::sin(angle) * distance));
            b->farCorner = b->position + Integer3(2, 8, 2);
            b->updateMapCells();
            victims.push_back(b->getHandle());
        }
    }
    ~Ring() { scoped.endMission(); }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    std::vector<EntityHandle> victims;
};

void BM_Blast_Reference(benchmark::State& state) {
    Ring ring;
    PairTimer timer;
    for (auto _ : state) {
        std::int32_t clear = 0;
        for (const EntityHandle handle : ring.victims) {
            clear += blast::lineClear(kCentre, *ring.world.lookup(handle)) ? 1 : 0;
        }
        benchmark::DoNotOptimize(clear);
    }
    recordReference(state, "blast", timer);
    state.SetItemsProcessed(state.iterations() * kVictims);
}

void BM_Blast(benchmark::State& state) {
    Ring ring;
    std::int32_t reached = 0;
    PairTimer timer;
    for (auto _ : state) {
        blast::strike(kCentre, 9.0f, [&reached](CombatMessage& m, Entity& victim) {
            m.target = victim.getHandle();
            ++reached;
            return true;
        });
    }
    reportRatio(state, "blast", "ratio_to_ref", timer);
    if (state.iterations() > 0 && reached / static_cast<std::int32_t>(state.iterations()) != kVictims) {
        state.SkipWithError("the blast did not reach every victim");
    }
    state.SetItemsProcessed(state.iterations() * kVictims);
}

BENCHMARK(BM_Blast_Reference);
BENCHMARK(BM_Blast);

}  // namespace

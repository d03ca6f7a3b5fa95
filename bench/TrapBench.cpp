// The trigger's search over 1,000 armed trigger mines, none of which matches
// the frequency sent, so the whole list is walked once. Its reference, run
// before it in the same run, resolves the same 1,000 handles. ratio_to_ref
// is the search's time over the reference's.

#include <benchmark/benchmark.h>

#include "bench/BenchRatio.h"
#include "game/entity/collectable/Trap.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

constexpr int kMines = 1000;

struct MineField {
    MineField() {
        for (int i = 0; i < kMines; ++i) {
            Trap* mine = Trap::createRegistered();
            mine->itemType = String("Trigger Mine");
            mine->frequency = static_cast<float>(i % 50 + 1);
            mine->arm(EntityHandle(), EntityHandle(), true);
        }
    }
    ~MineField() { scoped.endMission(); }
    MineField(const MineField&) = delete;
    MineField& operator=(const MineField&) = delete;

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
};

void BM_TrapList_Reference(benchmark::State& state) {
    MineField field;
    PairTimer timer;
    for (auto _ : state) {
        std::int32_t armed = 0;
        for (const EntityHandle handle : field.world.armedTraps) {
            Entity* mine = field.world.lookup(handle);
            armed += mine != field.world.getNullEntity() ? 1 : 0;
        }
        benchmark::DoNotOptimize(armed);
    }
    recordReference(state, "traps", timer);
    state.SetItemsProcessed(state.iterations() * kMines);
}

void BM_TrapList(benchmark::State& state) {
    MineField field;
    if (field.world.armedTraps.size() != static_cast<std::size_t>(kMines)) state.SkipWithError("mines not armed");
    PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(field.world.checkTrapList(1000));
    reportRatio(state, "traps", "ratio_to_ref", timer);
    state.SetItemsProcessed(state.iterations() * kMines);
}

BENCHMARK(BM_TrapList_Reference);
BENCHMARK(BM_TrapList);

}  // namespace

// One hit chance between two units at growing distances over a map strewn
// with pillars beside the line. A hit chance runs the blocking search of the
// line of fire, the cover search, the light query and the four partial-cover
// lines; its reference, run before it in the same run, is one blocking
// search of the same segment. ratio_to_ref is the hit chance's time over the
// reference's; items_per_second is chances per second.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchRatio.h"
#include "bench/PillarScene.h"
#include "game/core/WeaponMode.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/Attack.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

using benchscene::kLineZ;

class Unit : public Entity {
public:
    bool isActor() override { return true; }
    bool isAlive() override { return true; }
};

class Gun : public Entity {
public:
    bool isWeapon() override { return true; }
    bool canFire() override { return true; }
    float getRange(EntityHandle) override { return 200.0f; }
    WeaponMode& getCurrentWeaponMode() override { return mode; }
    WeaponMode mode;
};

struct Scene : benchscene::PillarWorld {
    explicit Scene(float distance) {
        a = add(new Unit(), Vector3(8.0f, 0.0f, kLineZ * 0.25f));
        b = add(new Unit(), Vector3(8.0f + distance, 0.0f, kLineZ * 0.25f));
        gun = new Gun();
        gun->initDefaults();
        world.registerEntity(gun);
        gun->mode.enabled = 1;
    }
    Gun* gun = nullptr;
};

std::string work(const benchmark::State& state) { return "chance/" + std::to_string(state.range(0)); }

void BM_HitChance_Reference(benchmark::State& state) {
    Scene scene(static_cast<float>(state.range(0)));
    const Integer3 s(scene.b->position.x, 9, kLineZ);
    const Integer3 e(scene.a->position.x, 9, kLineZ);
    PairTimer timer;
    for (auto _ : state) {
        BlockSearch search;
        search.setSegment(Box3(s.x, s.y, s.z, e.x, e.y, e.z));
        scene.a->searchStamp = search.stamp;
        scene.b->searchStamp = search.stamp;
        scene.world.map.runSearch(search);
        benchmark::DoNotOptimize(search.done);
    }
    recordReference(state, work(state), timer);
    state.SetItemsProcessed(state.iterations());
}

void BM_HitChance(benchmark::State& state) {
    Scene scene(static_cast<float>(state.range(0)));
    const EntityHandle a = scene.a->getHandle();
    const EntityHandle b = scene.b->getHandle();
    const EntityHandle gun = scene.gun->getHandle();
    const Vector3 aim = scene.b->getPosition();
    HitChance r;
    PairTimer timer;
    for (auto _ : state) {
        r = computeHitChance(a, b, aim, gun, String());
        benchmark::DoNotOptimize(r);
    }
    reportRatio(state, work(state), "ratio_to_ref", timer);
    state.SetItemsProcessed(state.iterations());
    state.counters["chance"] = r.chance;
}

void distances(benchmark::internal::Benchmark* b) {
    for (int d : {1, 10, 50, 100}) b->Arg(d);
}

BENCHMARK(BM_HitChance_Reference)->Apply(distances);
BENCHMARK(BM_HitChance)->Apply(distances);

}  // namespace

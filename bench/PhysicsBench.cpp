// One sweep step of a falling body over a floor crowded with 40 entities:
// the swept-box search and the time of impact against everything it gathers.
// Its reference, run before it in the same run, is one ListCollision of the
// same box. ratio_to_ref is the sweep's time over the reference's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/map/MapSearch.h"
#include "game/entity/unusable/Breakable.h"
#include "game/entity/unusable/Physics.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

const Vector3 kStart(64.0f, 2.0f, 64.0f);
// In world units, of which one is four map units. The fall takes the body from y = 2.0 to 1.5, the
// height of the blocks' tops (6 map units).
const Vector3 kDisplacement(0.3f, -0.5f, 0.2f);

struct Scene {
    Scene() {
        // Eight columns 0.5 apart and five rows 0.8 apart: i = 13 is column 5 of row 1, at x =
        // 64.5, z = 62.8. The blocks are 2 map units (0.5) wide, so they touch along x and leave
        // gaps of 0.3 along z.
        for (int i = 0; i < 40; ++i) {
            Breakable* b = Breakable::createRegistered();
            b->setWorldPosition(
                Vector3(62.0f + static_cast<float>(i % 8) * 0.5f, 0.0f, 62.0f + static_cast<float>(i / 8) * 0.8f));
            b->farCorner = b->position + Integer3(2, 6, 2);
            // Comes after farCorner, so that the map cells are worked out from the finished box.
            b->updateMapCells();
        }
        body = Breakable::createRegistered();
        body->setWorldPosition(kStart);
        body->farCorner = body->position + Integer3(2, 8, 2);
        body->updateMapCells();
        physics = Physics::createRegistered();
        physics->setFlags(true, true, false, false, false, false);
        // The velocity that covers kDisplacement in one step of 0.07, the step BM_PhysicsSweep
        // passes to sweep: along y, -0.5 / 0.07 is about -7.14.
        physics->setMotion(kDisplacement * (1.0f / 0.07f), Vector3(), 0.0f, Vector3());
        physics->setAttached(body->getHandle());
    }
    ~Scene() { scoped.endMission(); }
    // A copy's world would still refer to the World of the scene it was copied from.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The swept box of the step in map units, as the sweep builds it.
    Box3 sweptBox() const {
        const Physics::WorldBox m = Physics::bodyBox(*body, kStart);
        // The lower and upper corners over the start and end of the step together. With y falling
        // by 0.5, the low side drops by 0.5 and the high side stays; x and z grow on the high side
        // instead.
        const Vector3 low(std::min(m.low.x, m.low.x + kDisplacement.x), std::min(m.low.y, m.low.y + kDisplacement.y),
                          std::min(m.low.z, m.low.z + kDisplacement.z));
        const Vector3 high(std::max(m.high.x, m.high.x + kDisplacement.x),
                           std::max(m.high.y, m.high.y + kDisplacement.y),
                           std::max(m.high.z, m.high.z + kDisplacement.z));
        // The cast cuts off the fraction, so the high side gets one more than the low side: an
        // edge at 64.3 is 257.2 map units, cut to 257, and becomes 256 as a low edge or 259 as a
        // high one.
        return Box3(static_cast<std::int32_t>(low.x * 4.0f) - 1, static_cast<std::int32_t>(low.y * 4.0f) - 1,
                    static_cast<std::int32_t>(low.z * 4.0f) - 1, static_cast<std::int32_t>(high.x * 4.0f) + 2,
                    static_cast<std::int32_t>(high.y * 4.0f) + 2, static_cast<std::int32_t>(high.z * 4.0f) + 2);
    }

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Breakable* body = nullptr;
    Physics* physics = nullptr;
};

void BM_PhysicsSweep_Reference(benchmark::State& state) {
    Scene scene;
    const Box3 box = scene.sweptBox();
    PairTimer timer;
    for (auto _ : state) {
        ListCollision search;
        search.setBox(box);
        // Marks the body as already seen by this search, to keep it out of its own results. Each
        // pass makes a new search, so the mark is set again every time.
        scene.body->searchStamp = search.stamp;
        scene.world.map.runSearch(search);
        benchmark::DoNotOptimize(search.results.data());
    }
    recordReference(state, "sweep", timer);
}

void BM_PhysicsSweep(benchmark::State& state) {
    Scene scene;
    const Physics::WorldBox moving = Physics::bodyBox(*scene.body, kStart);
    std::int32_t hits = 0;
    PairTimer timer;
    for (auto _ : state) {
        // Start, box and displacement are passed in unchanged, so each pass sweeps the same step.
        const Physics::Contact c = scene.physics->sweep(*scene.body, kStart, moving, kDisplacement, 0.07f);
        hits += c.hit ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    // The key must be the one the reference recorded under, and the reference must have run first.
    reportRatio(state, "sweep", "ratio_to_ref", timer);
}

BENCHMARK(BM_PhysicsSweep_Reference);
BENCHMARK(BM_PhysicsSweep);

}  // namespace

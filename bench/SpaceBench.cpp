// The World's spatial questions. Line of sight between two units at growing
// distances over a map strewn with pillars beside the line: a cache miss
// runs the blocking search over the map's cells, a cache hit only looks the
// pair up. The free-spot search in its worst case: no floor anywhere, so
// every candidate of every ring is tried at all six heights, for the 8 rings
// of most units and the 128 of hand-steered ones in a game window.
//
// Each runs after its reference in the same run and reports ratio_to_ref,
// its time per query over the reference's: for the miss, a brute-force clip
// of the same segment against every tile of the map; for the hit, a lookup
// of the same key in a map of the cache's kind; for the free spot, every
// candidate box tested against every tile of the area without the map's cells.
// items_per_second is queries per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/PillarScene.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/entity/Entity.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;
using benchratio::reportRatio;

using benchscene::kLineZ;

/// A unit one map unit wide and ten high; an actor without a brain.
class Unit : public Entity {
public:
    bool isActor() override { return true; }
};

/// The pillar World with a ceiling far above the free-spot area, and two units on the line.
struct Scene : benchscene::PillarWorld {
    explicit Scene(float distance) {
        // Ceiling tiles over the free-spot area: visited by every search, touched by none.
        for (std::int32_t x = 0; x < 272; x += 16) {
            for (std::int32_t z = 0; z < 272; z += 16) {
                spotTiles.push_back(maptest::placeTile(world.map, 2, {x + 512, 200, z + 512}, {x + 520, 204, z + 520}));
            }
        }
        a = add(new Unit(), Vector3(8.0f, 0.0f, kLineZ * 0.25f));
        b = add(new Unit(), Vector3(8.0f + distance, 0.0f, kLineZ * 0.25f));
    }
    /// The ceiling over the free-spot area.
    std::vector<MapObjectCore*> spotTiles;
};

std::string distanceWork(const benchmark::State& state, const char* kind) {
    return std::string(kind) + "/" + std::to_string(state.range(0));
}

// ---- Line of sight ----------------------------------------------------------------------

void BM_LosMiss_Reference(benchmark::State& state) {
    Scene scene(static_cast<float>(state.range(0)));
    const Integer3 s(scene.b->position.x, 9, kLineZ);
    const Integer3 e(scene.a->position.x, 9, kLineZ);
    PairTimer timer;
    for (auto _ : state) {
        bool blocked = false;
        for (MapObjectCore* tile : scene.pillars) {
            const Box3 box(tile->position.x, tile->position.y, tile->position.z, tile->farCorner.x, tile->farCorner.y,
                           tile->farCorner.z);
            blocked = blocked || !Segment3::clipToBox(Box3(s.x, s.y, s.z, e.x, e.y, e.z), box).isZero();
        }
        benchmark::DoNotOptimize(blocked);
    }
    recordReference(state, distanceWork(state, "miss"), timer);
    state.SetItemsProcessed(state.iterations());
}

void BM_LosMiss(benchmark::State& state) {
    Scene scene(static_cast<float>(state.range(0)));
    const EntityHandle a = scene.a->getHandle();
    const EntityHandle b = scene.b->getHandle();
    bool visible = false;
    PairTimer timer;
    for (auto _ : state) {
        scene.world.losCache.clear();
        visible = scene.world.checkLOS(a, b);
        benchmark::DoNotOptimize(visible);
    }
    reportRatio(state, distanceWork(state, "miss"), "ratio_to_ref", timer);
    state.SetItemsProcessed(state.iterations());
    state.counters["visible"] = visible ? 1.0 : 0.0;
}

void BM_LosHit_Reference(benchmark::State& state) {
    std::map<std::uint32_t, LosEntry> entries;
    for (std::uint32_t i = 0; i < 64; ++i) entries[(i << 16) | (i + 1)] = LosEntry{1, 1};
    const std::uint32_t key = (7u << 16) | 8u;
    PairTimer timer;
    for (auto _ : state) {
        auto found = entries.find(key);
        benchmark::DoNotOptimize(found->second.visible);
    }
    recordReference(state, distanceWork(state, "hit"), timer);
    state.SetItemsProcessed(state.iterations());
}

void BM_LosHit(benchmark::State& state) {
    Scene scene(static_cast<float>(state.range(0)));
    const EntityHandle a = scene.a->getHandle();
    const EntityHandle b = scene.b->getHandle();
    scene.world.checkLOS(a, b);
    PairTimer timer;
    for (auto _ : state) benchmark::DoNotOptimize(scene.world.checkLOS(a, b));
    reportRatio(state, distanceWork(state, "hit"), "ratio_to_ref", timer);
    state.SetItemsProcessed(state.iterations());
}

// World units between the eyes, up to the range of sight.
void distances(benchmark::internal::Benchmark* b) {
    for (int d : {1, 10, 25, 50, 100}) b->Arg(d);
}

BENCHMARK(BM_LosMiss_Reference)->Apply(distances);
BENCHMARK(BM_LosMiss)->Apply(distances);
BENCHMARK(BM_LosHit_Reference)->Apply(distances);
BENCHMARK(BM_LosHit)->Apply(distances);

// ---- Free spot, worst case -------------------------------------------------------------------

constexpr Integer3 kSpotCentre(648, 8, 648);

void BM_FreeSpotWorst_Reference(benchmark::State& state) {
    Scene scene(1.0f);
    const std::int32_t rings = static_cast<std::int32_t>(state.range(0));
    std::int64_t tests = 0;
    PairTimer timer;
    for (auto _ : state) {
        bool touched = false;
        for (std::int32_t r = 1; r <= rings; ++r) {
            // The ring's candidates, six heights, a body and a floor box each.
            const std::int32_t candidates = 4 * (r + 1);
            for (std::int32_t c = 0; c < candidates; ++c) {
                const std::int32_t x = kSpotCentre.x - r + (c % (r + 1)) * 2;
                const std::int32_t z = kSpotCentre.z - r + (c / (r + 1)) * 2;
                for (std::int32_t h = 0; h < 12; ++h) {
                    const Box3 body(x - 1, kSpotCentre.y - 3 + h / 2, z - 1, x, kSpotCentre.y + 1 + h / 2, z);
                    for (MapObjectCore* tile : scene.spotTiles) {
                        touched =
                            touched || body.overlaps(Box3(tile->position.x, tile->position.y, tile->position.z,
                                                          tile->farCorner.x, tile->farCorner.y, tile->farCorner.z));
                    }
                    ++tests;
                }
            }
        }
        benchmark::DoNotOptimize(touched);
    }
    recordReference(state, "spot/" + std::to_string(rings), timer);
    state.SetItemsProcessed(state.iterations());
    state.counters["box_tests"] = static_cast<double>(tests) / static_cast<double>(state.iterations());
}

void BM_FreeSpotWorst(benchmark::State& state) {
    Scene scene(1.0f);
    const std::int32_t rings = static_cast<std::int32_t>(state.range(0));
    // 128 rings are searched for a hand-steered unit while a game window exists.
    WorldHandler window;
    if (rings == 128) scene.world.handler = &window;
    const Vector3 request(kSpotCentre.x * 0.25f, kSpotCentre.y * 0.25f, kSpotCentre.z * 0.25f);
    bool found = false;
    PairTimer timer;
    for (auto _ : state) {
        Vector3 pos = request;
        found = scene.world.findFreeSpot(scene.a->getHandle(), pos);
        benchmark::DoNotOptimize(pos);
    }
    reportRatio(state, "spot/" + std::to_string(rings), "ratio_to_ref", timer);
    scene.world.handler = nullptr;
    state.SetItemsProcessed(state.iterations());
    state.counters["found"] = found ? 1.0 : 0.0;
}

BENCHMARK(BM_FreeSpotWorst_Reference)->Arg(8)->Arg(128)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeSpotWorst)->Arg(8)->Arg(128)->Unit(benchmark::kMicrosecond);

}  // namespace

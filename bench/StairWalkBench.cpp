// The world view's staircase walk over ten flights that touch each other,
// from the foot of the first to the top of the last, against one collision
// search of the first flight's box (the reference, measured just before it).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/BenchRatio.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "game/world/tests/UnitFixture.h"

namespace {

constexpr std::int32_t kFlights = 10;
const char* const kOneSearchWork = "one collision search of a flight";

struct StairScene {
    StairScene() : manager(nullptr, &style) {
        worldtest::makePlayers(world, 2);
        view = new WGameWorld(&manager, client, Rect(0, 0, 800, 472));
        const std::uint16_t stairId =
            world.map.addLoadedTile(String("stair"), maptest::makeTile(8, 8, 8, TileKind::Stair));
        // Each flight two tiles wide, the next one up overlapping its far half.
        for (std::int32_t i = 0; i < kFlights; ++i) {
            const std::int32_t x = 40 + i * 10;
            const std::int32_t y = i * 8;
            MapObjectCore* tile = maptest::placeTile(world.map, stairId, {x, y, 40}, {x + 8, y + 8, 48});
            maptest::placeTile(world.map, stairId, {x + 8, y, 40}, {x + 16, y + 8, 48});
            if (i == 0) first = tile;
        }
        climber = worldtest::TestUnit::create(Vector3(10.0f, 0.0f, 10.0f));
        worldtest::give(world, climber, 1);
    }

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Style style;
    WWindowManager manager;
    Client client;
    WGameWorld* view = nullptr;
    MapObjectCore* first = nullptr;
    worldtest::TestUnit* climber = nullptr;
};

StairScene& stairScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static StairScene* s = new StairScene();
    return *s;
}

void BM_OneCollisionSearchOfAFlight(benchmark::State& state) {
    StairScene& s = stairScene();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        ListCollision search;
        search.includeTrellis = 1;
        search.setBox(Box3(s.first->position.x, s.first->position.y, s.first->position.z, s.first->farCorner.x,
                           s.first->farCorner.y, s.first->farCorner.z));
        s.world.map.runSearch(search);
        benchmark::DoNotOptimize(search.results.data());
    }
    benchratio::recordReference(state, kOneSearchWork, timer);
}

void BM_StairWalkOverTenFlights(benchmark::State& state) {
    StairScene& s = stairScene();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        Vector3 point(11.0f, 1.0f, 11.0f);
        s.view->stairTarget(*s.first, s.climber->getHandle(), point);
        benchmark::DoNotOptimize(point);
    }
    benchratio::reportRatio(state, kOneSearchWork, "ratio_to_one_search", timer);
}

BENCHMARK(BM_OneCollisionSearchOfAFlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StairWalkOverTenFlights)->Unit(benchmark::kMicrosecond);

}  // namespace

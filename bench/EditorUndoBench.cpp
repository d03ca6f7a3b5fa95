// The level editor's Select All and its Undo over 50,000 placed tiles (100
// regions, one tile in ten selected before), against one pass that copies
// every tile record of the map into a vector. Both steps find the instances
// by unique id: the ratio stays flat only while that matching is linear.
// Reports ratio_to_copy: the time of one Select All plus Undo over the
// median of the reference's repetitions, in the same run.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BenchRatio.h"
#include "editor/TileOperations.h"
#include "engine/map/tests/MapGen.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/undo/UndoManager.h"
#include "game/world/World.h"

namespace {

using benchratio::PairTimer;

constexpr std::int32_t kTileCount = 50000;
constexpr std::int32_t kMapSide = 2560;

/// The World with its 50,000 tiles, made once.
World& benchWorld() {
    static World* world = [] {
        theWorld = new World();
        theWorld->reset();
        MapManager& map = theWorld->map;
        map.createGrid(Box3(0, 0, 0, kMapSide, 0, kMapSide));
        const std::uint16_t wall = map.addLoadedTile(String("tiles/wall.til"), maptest::makeTile(4, 8, 4));
        mapgen::Random random(11);
        for (std::int32_t i = 0; i < kTileCount; ++i) {
            const Integer3 at(random.below(kMapSide - 4), random.below(8) * 8, random.below(kMapSide - 4));
            map.placeTile(maptest::placementSource(wall, at), Integer3(), i % 10 == 0);
        }
        return theWorld;
    }();
    return *world;
}

void copyEveryTileRecord(benchmark::State& state) {
    MapManager& map = benchWorld().map;
    std::vector<MapObjectCore> copies;
    copies.reserve(kTileCount);
    PairTimer timer;
    for (auto _ : state) {
        copies.clear();
        map.forEachTile([&copies](MapObjectCore& tile) { copies.push_back(tile); });
        benchmark::DoNotOptimize(copies.data());
    }
    benchratio::recordReference(state, "copy", timer);
}

void selectAllThenUndo(benchmark::State& state) {
    benchWorld();
    // No byte limit: a step of 50,000 records passes the editor's budget and would be dropped unapplied-back.
    UndoManager undo(EventCallback(), -1, -1);
    PairTimer timer;
    for (auto _ : state) {
        undo.push(std::make_unique<OperationSelectTiles>());
        undo.undo();
    }
    benchratio::reportRatio(state, "copy", "ratio_to_copy", timer);
    state.counters["selected_after"] = benchWorld().map.countSelected();
}

BENCHMARK(copyEveryTileRecord)->Unit(benchmark::kMillisecond);
BENCHMARK(selectAllThenUndo)->Unit(benchmark::kMillisecond);

}  // namespace

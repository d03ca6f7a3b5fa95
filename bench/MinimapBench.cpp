// The minimap's two passes on a generated scene: painting the tiles of a map
// of 200 x 200 tiles (against resampling the work picture alone, the last
// step of the painting) and drawing the markers of 1,000 characters (against
// the nearby-entity query alone, which the pass starts with). Each reports
// its ratio to the reference measured just before it in this run. No marker
// pictures are loaded here, so the marker pass measures the finding and the
// colouring, not the copying of the dots.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/BenchRatio.h"
#include "engine/image/FilterManager.h"
#include "engine/image/Image32.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/Tile.h"
#include "game/gui/map/MinimapRenderer.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "game/world/tests/UnitFixture.h"

namespace {

constexpr std::int32_t kTilesPerSide = 200;
constexpr std::int32_t kTileSize = 8;
constexpr std::int32_t kCharacters = 1000;
constexpr std::int32_t kMinimapWidth = 212;
constexpr std::int32_t kMinimapHeight = 100;
const char* const kResampleWork = "minimap resample";
const char* const kQueryWork = "minimap query";

struct MinimapScene {
    MinimapScene() {
        FilterManager::create();
        const std::int32_t side = kTilesPerSide * kTileSize;
        world.map.createGrid(Box3(0, 0, 0, side, 0, side));
        const TileKind kinds[] = {TileKind::Wall, TileKind::Object, TileKind::Stair, TileKind::Roof};
        std::uint16_t ids[4];
        for (int k = 0; k < 4; ++k) {
            Ref<Tile> tile = makeRef<Tile>(TileSize{std::uint8_t{kTileSize}, 1, std::uint8_t{kTileSize}}, Point(18, 30),
                                           Point(40, 48), std::uint8_t{0});
            tile->kind = static_cast<std::uint8_t>(kinds[k]);
            ids[k] = world.map.addLoadedTile(String(("tiles/bench" + std::to_string(k) + ".til").c_str()), tile);
        }
        for (std::int32_t z = 0; z < kTilesPerSide; ++z) {
            for (std::int32_t x = 0; x < kTilesPerSide; ++x) {
                const std::uint16_t id = ids[(x + 3 * z) % 4];
                auto* tile = new MapObjectCore();
                tile->initTileInstance(id, world.map.getTile(id), Integer3(x * kTileSize, 0, z * kTileSize), 0, 0, 0);
                world.map.getRegionAt(tile->position.x, tile->position.z)->addTile(tile);
                world.map.linkTile(tile);
            }
        }
        worldtest::makePlayers(world, 3);
        const float middle = static_cast<float>(side) * 0.125f;
        for (std::int32_t i = 0; i < kCharacters; ++i) {
            // Spread round the middle so the frame holds most of them.
            const float dx = static_cast<float>(i % 40) * 2.0f - 40.0f;
            const float dz = static_cast<float>(i / 40) * 2.0f - 25.0f;
            worldtest::TestUnit* unit = worldtest::TestUnit::create(Vector3(middle + dx, 0.0f, middle + dz));
            worldtest::give(world, unit, 1 + i % 2);
        }
        renderer.setSize(kMinimapWidth, kMinimapHeight);
        renderer.setScale(0.09f);
        renderer.setCentre(Integer3(side / 2, 0, side / 2));
        renderer.draw(world.map, &world.players[1]);
    }

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    MinimapRenderer renderer;
};

MinimapScene& minimapScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static MinimapScene* s = new MinimapScene();
    return *s;
}

void BM_MinimapResampleAlone(benchmark::State& state) {
    minimapScene();
    Ref<Image32> work = makeRef<Image32>(Point(kMinimapWidth * 2, kMinimapHeight * 2));
    Ref<Image32> tiles = makeRef<Image32>(Point(kMinimapWidth, kMinimapHeight));
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        work->resample(*tiles, String("triangle"), 1.0f);
        benchmark::ClobberMemory();
    }
    benchratio::recordReference(state, kResampleWork, timer);
}

void BM_MinimapTilePainting(benchmark::State& state) {
    MinimapScene& s = minimapScene();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        s.renderer.paintTiles(s.world.map);
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, kResampleWork, "ratio_to_resample", timer);
}

void BM_MinimapQueryAlone(benchmark::State& state) {
    MinimapScene& s = minimapScene();
    const Box3& f = s.renderer.frame();
    const Vector3 middle(static_cast<float>(f.x0 + f.x1) * 0.125f, static_cast<float>(f.y0 + f.y1) * 0.125f,
                         static_cast<float>(f.z0 + f.z1) * 0.125f);
    const float radius = static_cast<float>(std::max(f.x1 - f.x0, f.z1 - f.z0)) * 0.125f;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        NearbyEntityQuery query(EntityHandle(), middle, radius, 1, 4);
        benchmark::DoNotOptimize(query.results.data());
    }
    benchratio::recordReference(state, kQueryWork, timer);
}

void BM_MinimapMarkerPass(benchmark::State& state) {
    MinimapScene& s = minimapScene();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        s.renderer.drawMarkers(&s.world.players[1]);
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, kQueryWork, "ratio_to_query", timer);
}

}  // namespace

BENCHMARK(BM_MinimapResampleAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapTilePainting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapQueryAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimapMarkerPass)->Unit(benchmark::kMicrosecond);

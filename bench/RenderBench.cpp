// The software renderer on a generated map: a full frame (pre-render and
// render into a picture) with 2,000 and 5,000 drawn tiles, and single tile
// copies, flat-lit and with corner colours. Each reports ratio_to_memcpy:
// its time per iteration over the median time of memcpy of the same bytes
// (the pixels the frame or the tile covers, 4 bytes each), measured by the
// reference benchmark registered just before it in the same run;
// pixels/s counts the tile pixels drawn.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/filemanager/FileManager.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapObjectDraw.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/tests/MapGen.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/status/Status.h"
#include "tests/support/TempDir.h"

namespace {

/// Every repetition of a reference, by work name; the twins divide by the median.
std::map<std::string, std::vector<double>>& referenceRuns() {
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

void reportMedianRatio(benchmark::State& state, const std::string& work, const benchratio::PairTimer& timer) {
    std::vector<double> runs = referenceRuns()[work];
    if (runs.empty()) return;
    std::sort(runs.begin(), runs.end());
    const std::size_t n = runs.size();
    const double median = n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2.0;
    if (median > 0.0) state.counters["ratio_to_memcpy"] = timer.nanosecondsPerIteration(state) / median;
}

/// A generated map with tile files, a software render and a picture covering every tile.
struct Scene {
    explicit Scene(std::int32_t tiles) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        MapDrawOptions::current().dynamicShadow = false;
        mapgen::Options options;
        options.regionsPerSide = 2;
        options.tiles = tiles;
        options.entities = 0;
        generated = mapgen::generate(options);
        MapManager& map = *generated.map;
        rendertest::writePatternTiles(folder.path(), map);
        render = makeRef<SoftwareRender>(nullptr, nullptr);
        map.setRender(render.get());
        render->prepare(nullptr);
        bool any = false;
        for (const auto& region : map.regions()) {
            for (const MapObjectCore* tile : region->tiles()) {
                const Rect& s = tile->screenRect;
                view = any ? Rect(std::min(view.left, s.left), std::min(view.top, s.top), std::max(view.right, s.right),
                                  std::max(view.bottom, s.bottom))
                           : s;
                any = true;
                tilePixels += s.width() * s.height();
            }
        }
        picture = std::make_unique<Image32>(
            Point(static_cast<std::int32_t>(view.width()), static_cast<std::int32_t>(view.height())));
    }

    std::int64_t frame() {
        render->setViewAtOrigin(view);
        generated.map->preRender(render.get(), nullptr, 1, nullptr, {}, status);
        DrawContext context(picture.get(), Rect(0, 0, picture->width(), picture->height()));
        render->setTarget(&context);
        render->beginTarget();
        generated.map->render(render.get(), status);
        render->endTarget();
        render->setTarget(nullptr);
        return static_cast<std::int64_t>(generated.map->renderState()->drawList.size());
    }

    testsupport::TempDir folder;
    mapgen::GeneratedMap generated;
    Ref<SoftwareRender> render;
    Rect view;
    std::int64_t tilePixels = 0;
    std::unique_ptr<Image32> picture;
    Status status;
};

Scene& scene(std::int32_t tiles) {
    // Kept to the end of the process: the managers they use are static too,
    // and are not destroyed in a known order.
    static auto* scenes = new std::map<std::int32_t, std::unique_ptr<Scene>>();
    std::unique_ptr<Scene>& s = (*scenes)[tiles];
    if (!s) s = std::make_unique<Scene>(tiles);
    return *s;
}

std::string frameWork(std::int64_t tiles) { return "frame" + std::to_string(tiles); }

void BM_FrameReference(benchmark::State& state) {
    const Scene& s = scene(static_cast<std::int32_t>(state.range(0)));
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s.tilePixels) * 4u, 7);
    referenceRuns()[frameWork(state.range(0))].push_back(benchratio::timeMemcpy(state, bytes));
}

void BM_Frame(benchmark::State& state) {
    Scene& s = scene(static_cast<std::int32_t>(state.range(0)));
    std::int64_t drawn = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) drawn = s.frame();
    reportMedianRatio(state, frameWork(state.range(0)), timer);
    state.counters["objects"] = static_cast<double>(drawn);
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(s.tilePixels), benchmark::Counter::kIsIterationInvariantRate);
}

/// One tile of the 2,000-tile scene drawn again and again into the picture.
struct TileDraw {
    TileDraw() : s(scene(2000)), context(s.picture.get(), Rect(0, 0, s.picture->width(), s.picture->height())) {
        s.render->setViewAtOrigin(Rect(0, 0, s.picture->width(), s.picture->height()));
        const Tile& tile = *s.generated.map->getTile(1);
        pixels = std::int64_t{tile.imageSize.x} * tile.imageSize.y;
        record.tileId = 1;
        record.screenX = 10;
        record.screenY = 10;
    }
    Scene& s;
    DrawContext context;
    TileDrawRecord record;
    std::int64_t pixels = 0;
};

void BM_TileReference(benchmark::State& state) {
    TileDraw draw;
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(draw.pixels) * 4u, 7);
    referenceRuns()["tile"].push_back(benchratio::timeMemcpy(state, bytes));
}

void BM_Tile(benchmark::State& state) {
    TileDraw draw;
    const ColorVector flat(0.8f, 0.8f, 0.8f);
    const ColorVector flatCorners[4] = {flat, flat, flat, flat};
    const ColorVector cornerLights[4] = {ColorVector(1.0f, 1.0f, 1.0f), ColorVector(0.5f, 0.5f, 0.5f),
                                         ColorVector(0.2f, 0.2f, 0.2f), ColorVector(0.7f, 0.6f, 0.5f)};
    draw.record.cornerLight = state.range(0) == 0 ? flatCorners : cornerLights;
    draw.record.topFace = state.range(0) == 2 ? 1 : 0;
    draw.s.render->setTarget(&draw.context);
    const benchratio::PairTimer timer;
    for (auto _ : state) draw.s.render->drawTile(draw.record);
    reportMedianRatio(state, "tile", timer);
    draw.s.render->setTarget(nullptr);
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(draw.pixels), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_FrameReference)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameReference)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileReference);
// 0: flat light, 1: corner colours, 2: four lit quadrants.
BENCHMARK(BM_Tile)->Arg(0)->Arg(1)->Arg(2);

// The software renderer on a generated map: a full frame (pre-render and
// render into a picture) with 2,000 and 5,000 drawn tiles, and single tile
// copies, flat-lit and with corner colours. Each reports ratio_to_memcpy:
// its time per iteration over the median time of memcpy of the same bytes
// (the pixels the frame or the tile covers, 4 bytes each), measured by the
// reference benchmark registered just before it in the same run;
// pixels/s counts the tile pixels drawn. The view frames draw one map in a
// 1024 x 768 view centred on its middle, by the software renderer into a
// picture and by the Direct3D renderer on a hardware display of that mode
// (the depth buffer cleared after each, as the display does between frames);
// the Direct3D one reports ratio_to_software, its time over the median of
// the software frame's in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/display/DisplayManager.h"
#include "engine/display/directx7/DD7Display.h"
#include "engine/event/EventManager.h"
#include "engine/filemanager/FileManager.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapObjectDraw.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/tests/MapGen.h"
#include "engine/render/DirectX7_Render/DirectX7Render.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/status/Status.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx3d/Gfx3d.h"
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

constexpr std::int32_t kViewWidth = 1024, kViewHeight = 768;

/// A generated map of 5,000 tiles seen in a display-sized view centred on its
/// middle, drawn by one renderer: software into a picture, Direct3D on the
/// back buffer of a hardware display.
struct ViewScene {
    explicit ViewScene(bool hardware) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        MapDrawOptions::current().dynamicShadow = false;
        mapgen::Options options;
        options.regionsPerSide = 2;
        options.tiles = 5000;
        options.entities = 0;
        generated = mapgen::generate(options);
        MapManager& map = *generated.map;
        rendertest::writePatternTiles(folder.path(), map);
        const float middle = static_cast<float>(generated.side()) * 0.25f * 0.5f;
        map.projection().setOrigin(Vector3(middle, 0.0f, middle));
        if (hardware) {
            openDisplay();
            if (!display) return;
            target = display->getScreenImage();
        } else {
            render = makeRef<SoftwareRender>(nullptr, nullptr);
            picture = std::make_unique<Image32>(Point(kViewWidth, kViewHeight));
            target = picture.get();
        }
        map.setRender(render.get());
        render->prepare(nullptr);
    }

    void openDisplay() {
        platform::gfx::resetForTests();
        platform::gfx3d::resetForTests();
        displayManager().resetForTests();
        eventManager().create();
        displayManager().setChoice({true, false, false, true});
        enumerateDD7Devices(displayManager());
        std::vector<DisplayDevice*> devices;
        displayManager().listDevices(devices);
        for (DisplayDevice* d : devices) {
            if (d->isHardware()) display = makeRef<DD7Display>(static_cast<DD7DisplayDevice*>(d));
        }
        if (!display || !display->setMode(kViewWidth, kViewHeight, 32) || !display->d3dDevice()) {
            display.reset();
            return;
        }
        render = Ref<Render>::adopt(device.createRender(display.get()));
        if (!render) display.reset();
    }

    std::int64_t frame() {
        MapManager& map = *generated.map;
        render->setViewCentred(Rect(0, 0, kViewWidth, kViewHeight));
        map.preRender(render.get(), nullptr, 1, nullptr, {}, status);
        DrawContext context(target, Rect(0, 0, kViewWidth, kViewHeight));
        render->setTarget(&context);
        render->beginTarget();
        map.render(render.get(), status);
        render->endTarget();
        render->setTarget(nullptr);
        if (display) {
            const platform::gfx::Rect all{0, 0, kViewWidth, kViewHeight};
            display->d3dDevice()->clear(1, &all, platform::gfx3d::kClearZBuffer, 0, 0.00001f, 0);
        }
        return static_cast<std::int64_t>(map.renderState()->drawList.size());
    }

    testsupport::TempDir folder;
    mapgen::GeneratedMap generated;
    DirectX7RenderDevice device;
    Ref<DD7Display> display;
    Ref<Render> render;
    std::unique_ptr<Image32> picture;
    Image* target = nullptr;
    Status status;
};

ViewScene& viewScene(bool hardware) {
    static auto* scenes = new std::map<bool, std::unique_ptr<ViewScene>>();
    std::unique_ptr<ViewScene>& s = (*scenes)[hardware];
    if (!s) s = std::make_unique<ViewScene>(hardware);
    return *s;
}

void BM_ViewFrameSoftware(benchmark::State& state) {
    ViewScene& s = viewScene(false);
    std::int64_t drawn = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) drawn = s.frame();
    referenceRuns()["viewframe"].push_back(timer.nanosecondsPerIteration(state));
    state.counters["objects"] = static_cast<double>(drawn);
}

void BM_ViewFrameDirect3D(benchmark::State& state) {
    ViewScene& s = viewScene(true);
    if (!s.display) {
        state.SkipWithError("no hardware display");
        return;
    }
    std::int64_t drawn = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) drawn = s.frame();
    std::vector<double> runs = referenceRuns()["viewframe"];
    if (!runs.empty()) {
        std::sort(runs.begin(), runs.end());
        const std::size_t n = runs.size();
        const double median = n % 2 == 1 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2.0;
        if (median > 0.0) state.counters["ratio_to_software"] = timer.nanosecondsPerIteration(state) / median;
    }
    state.counters["objects"] = static_cast<double>(drawn);
}

}  // namespace

BENCHMARK(BM_ViewFrameSoftware)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewFrameDirect3D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameReference)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameReference)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TileReference);
// 0: flat light, 1: corner colours, 2: four lit quadrants.
BENCHMARK(BM_Tile)->Arg(0)->Arg(1)->Arg(2);

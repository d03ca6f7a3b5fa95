// A frame of map drawing (pre-render plus render) on a generated map through
// a render that draws nothing, with a few thousand objects in view: a static
// camera, and a camera scrolling one world unit per frame. Each runs after
// its reference, a plain vector of the same objects culled against the view,
// sorted by depth and handed to the same null device, and reports
// ratio_to_vector: its time per frame over the median of the reference's
// repetitions, in the same run.
// objects/s counts the objects drawn per second; objects is their number in
// one frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/map/MapDrawPass.h"
#include "engine/map/MapObjectDraw.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/MapWorldServices.h"
#include "engine/map/tests/MapGen.h"
#include "engine/render/Render.h"
#include "engine/status/Status.h"

namespace {

constexpr std::int32_t kViewWidth = 1600;
constexpr std::int32_t kViewHeight = 1200;
/// A frame at 60 frames a second.
constexpr std::uint64_t kFrameMs = 16;

/// The device: accepts every call and draws nothing.
class NullRender : public Render {
public:
    NullRender() : Render(nullptr) {}
    bool needsFullRedraw() const override { return true; }
    void drawTile(const TileDrawRecord& record) override { benchmark::DoNotOptimize(&record); }
    void prepare(Status*) override {}
    float tileAlphaAt(std::uint16_t, const Point&) override { return 1.0f; }
    void drawSprite(SpriteDrawRecord& record) override { benchmark::DoNotOptimize(&record); }
    float spriteAlphaAt(const SpriteDrawRecord&, const Point&) override { return 1.0f; }
    void drawBox3D(MapObjectCore*, const MapProjection*, const ColorVector*, bool) override {}
    void drawString(DrawContext*, Style*, const String&, const Point&, const ColorVector*) override {}
    void drawSpriteTo(DrawContext*, SpriteDrawRecord&) override {}
    void purge() override {}
};

/// A clock that moves one frame per pre-render.
class FrameClock : public MapWorldServices {
public:
    std::uint64_t nowMilliseconds() const override { return now; }
    std::uint64_t now = 1000;
};

/// The generated map, its camera and the null device, made once.
struct Scene {
    Scene() {
        mapgen::Options options;
        options.regionsPerSide = 4;
        options.tiles = 60000;
        options.entities = 2000;
        generated = mapgen::generate(options);
        MapWorldServices::install(&clock);
        render = makeRef<NullRender>();
        render->setViewCentred(Rect(-kViewWidth / 2, -kViewHeight / 2, kViewWidth / 2, kViewHeight / 2));
        generated.map->setRender(render.get());
        generated.map->setViewRect(Rect(0, 0, 1, 1));
        centre = static_cast<float>(generated.side()) * 0.125f;  // world units
        lookAt(0.0f);

        for (const auto& region : generated.map->regions()) {
            for (MapObjectCore* tile : region->tiles()) all.push_back(tile);
        }
        for (const auto& e : generated.entities) {
            e->updateScreenExtents();
            all.push_back(e.get());
        }
    }
    ~Scene() { MapWorldServices::resetForTests(); }

    /// Puts the camera at the map's centre moved along x by the offset (world units).
    void lookAt(float offset) {
        MapManager& map = *generated.map;
        map.projection().setOrigin(Vector3(centre + offset, 0.0f, centre));
        map.setFocusPoint(Vector3(centre + offset, 0.0f, centre));
    }

    void frame() {
        clock.now += kFrameMs;
        generated.map->preRender(render.get(), nullptr, 1, nullptr, visibleSet, status);
        generated.map->render(render.get(), status);
        // The map's window takes the dirty region every frame; left to grow,
        // it would time a region no running program ever holds.
        generated.map->dirtyRects().clear();
    }

    /// Objects drawn by the last render pass.
    std::int64_t drawn() const { return static_cast<std::int64_t>(generated.map->renderState()->drawList.size()); }

    mapgen::GeneratedMap generated;
    FrameClock clock;
    Ref<NullRender> render;
    std::vector<EntityHandle> visibleSet;
    Status status;
    float centre = 0.0f;
    std::vector<MapObjectCore*> all;
};

Scene& scene() {
    static Scene s;
    return s;
}

/// The camera offset of frame i when scrolling: 64 world units out and back.
float scrollOffset(std::int64_t i) {
    const std::int64_t phase = i % 128;
    return static_cast<float>(phase < 64 ? phase : 128 - phase);
}

/// The reference frame: cull the objects against the view moved by the
/// projection's offset, sort the survivors by depth, hand each to the device.
std::int64_t plainFrame(const std::vector<MapObjectCore*>& objects, const MapProjection& projection, Render& render,
                        std::vector<MapObjectCore*>& drawList) {
    const Rect& view = render.view();
    const std::int32_t ox = projection.offsetX();
    const std::int32_t oy = projection.offsetY();
    drawList.clear();
    for (MapObjectCore* object : objects) {
        const Rect& r = object->screenRect;
        if (r.right + ox > view.left && r.left + ox < view.right && r.bottom + oy > view.top &&
            r.top + oy < view.bottom) {
            drawList.push_back(object);
        }
    }
    std::sort(drawList.begin(), drawList.end(),
              [](const MapObjectCore* a, const MapObjectCore* b) { return a->depthMax > b->depthMax; });
    TileDrawRecord record;
    for (const MapObjectCore* object : drawList) {
        record.tileId = object->tileId;
        record.screenX = object->screenRect.left + ox;
        record.screenY = object->screenRect.top + oy;
        render.drawTile(record);
    }
    return static_cast<std::int64_t>(drawList.size());
}

void reportObjects(benchmark::State& state, std::int64_t perFrame) {
    state.counters["objects"] = static_cast<double>(perFrame);
    state.counters["objects/s"] = benchmark::Counter(
        static_cast<double>(perFrame) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- Static camera ------------------------------------------------------------------

void BM_Reference_StaticVector(benchmark::State& state) {
    Scene& s = scene();
    s.lookAt(0.0f);
    // The objects the map would consider: those its visible-tile search finds.
    std::vector<MapObjectCore*> candidates;
    std::vector<MapObjectCore*> drawList;
    plainFrame(s.all, s.generated.map->projection(), *s.render, candidates);
    std::int64_t perFrame = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        perFrame = plainFrame(candidates, s.generated.map->projection(), *s.render, drawList);
        benchmark::DoNotOptimize(drawList.data());
    }
    benchratio::recordReference(state, "static", timer);
    reportObjects(state, perFrame);
}
BENCHMARK(BM_Reference_StaticVector)->Unit(benchmark::kMicrosecond);

void BM_MapDraw_Static(benchmark::State& state) {
    Scene& s = scene();
    s.lookAt(0.0f);
    s.frame();  // the first frame makes the records and casts the shadows
    const benchratio::PairTimer timer;
    for (auto _ : state) s.frame();
    benchratio::reportRatio(state, "static", "ratio_to_vector", timer);
    reportObjects(state, s.drawn());
}
BENCHMARK(BM_MapDraw_Static)->Unit(benchmark::kMicrosecond);

// ---- Scrolling camera ------------------------------------------------------------------

void BM_Reference_ScrollingVector(benchmark::State& state) {
    Scene& s = scene();
    std::vector<MapObjectCore*> drawList;
    std::int64_t i = 0;
    std::int64_t total = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        s.lookAt(scrollOffset(i++));
        total += plainFrame(s.all, s.generated.map->projection(), *s.render, drawList);
        benchmark::DoNotOptimize(drawList.data());
    }
    benchratio::recordReference(state, "scrolling", timer);
    reportObjects(state, i > 0 ? total / i : 0);
}
BENCHMARK(BM_Reference_ScrollingVector)->Unit(benchmark::kMicrosecond);

void BM_MapDraw_Scrolling(benchmark::State& state) {
    Scene& s = scene();
    std::int64_t i = 0;
    std::int64_t total = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        s.lookAt(scrollOffset(i++));
        s.frame();
        total += s.drawn();
    }
    benchratio::reportRatio(state, "scrolling", "ratio_to_vector", timer);
    reportObjects(state, i > 0 ? total / i : 0);
}
BENCHMARK(BM_MapDraw_Scrolling)->Unit(benchmark::kMicrosecond);

}  // namespace

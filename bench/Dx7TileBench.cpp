// The Direct3D tile path on the rasterising device: one 64 x 32 tile drawn
// whole (two strips) and one cut by the clip (fans). Each reports
// ratio_to_memcpy: its time per iteration over the median time of memcpy of
// the tile's pixels (4 bytes each), measured by the reference registered
// just before it in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/display/DisplayManager.h"
#include "engine/display/directx7/DD7Display.h"
#include "engine/display/directx7/DD7RenderList.h"
#include "engine/event/EventManager.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx3d/Gfx3d.h"

namespace {

using benchratio::PairTimer;

constexpr std::int32_t kTileWidth = 64, kTileHeight = 32;

/// A hardware DirectDraw 7 display with an open scene, made once.
struct Scene {
    Scene() {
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
        if (!display || !display->setMode(640, 480, 32) || !display->d3dDevice()) {
            display.reset();
            return;
        }
        display->d3dDevice()->beginScene();
        dd7draw::resetTileTemplate();
        const std::vector<std::uint32_t> pixels(kTileWidth * kTileHeight, 0xFF808080u);
        texture = display->buildTexture(pixels.data(), kTileWidth, kTileWidth, kTileHeight, textureBuild::kFullSize);
    }
    Ref<DD7Display> display;
    Ref<DD7Texture> texture;
};

Scene& scene() {
    static Scene s;
    return s;
}

void tileLoop(benchmark::State& state, Point at) {
    Scene& s = scene();
    if (!s.texture) {
        state.SkipWithError("no hardware display");
        return;
    }
    const ColorVector corners[4] = {ColorVector(1, 0.5f, 0.5f), ColorVector::white, ColorVector(0.5f, 0.5f, 1),
                                    ColorVector::white};
    const PairTimer timer;
    for (auto _ : state) {
        drawTileDirect(*s.display, s.texture.get(), at, ColorVector::white, 0.0f, corners, false, Rect(0, 0, 640, 480));
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, "tile", "ratio_to_memcpy", timer);
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kTileWidth * kTileHeight,
                                                    benchmark::Counter::kIsRate);
}

void BM_MemcpyTilePixels(benchmark::State& state) {
    const std::vector<std::uint8_t> source(kTileWidth * kTileHeight * 4, 0x5A);
    benchratio::recordReference("tile", benchratio::timeMemcpy(state, source), state.iterations());
}
BENCHMARK(BM_MemcpyTilePixels);

void BM_Dx7TileWhole(benchmark::State& state) { tileLoop(state, Point(100, 100)); }
BENCHMARK(BM_Dx7TileWhole);

void BM_Dx7TileClipped(benchmark::State& state) { tileLoop(state, Point(-20, 100)); }
BENCHMARK(BM_Dx7TileClipped);

}  // namespace

// A frame of the map window on a generated map with the software render, on
// the window display over memory surfaces: a scrolled frame (the view moves
// a little, the pixels are moved and the uncovered strips drawn) against a
// full redraw of the view and against memcpy of the view's pixels. Each
// reports its ratio to the references measured just before it in this run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/display/win32/Win32Display.h"
#include "engine/display/win32/Win32Window.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/style/Style.h"
#include "game/gui/map/WMapWindow.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "platform/gfx/Gfx.h"
#include "tests/support/TempDir.h"

namespace {

constexpr std::int32_t kViewWidth = 640;
constexpr std::int32_t kViewHeight = 480;
const char* const kFullRedrawWork = "full redraw";
const char* const kMemcpyWork = "view memcpy";

struct Scene {
    Scene() : manager(nullptr, &style) {
        platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::xrgb8888();
        platform::gfx::applyDesktop();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        MapDrawOptions::current().dynamicShadow = false;
        render = rendertest::patternMapRender(folder.path(), world.map, 4, 12000);
        display = makeRef<Win32Display>();
        display->setMode(800, 600, 32);
        manager.openDisplay(display.get());
        view = new WMapWindow(&manager, &viewer, Rect(80, 60, 80 + kViewWidth, 60 + kViewHeight));
        view->centreOn(centre);
        frame();
    }

    void frame() {
        manager.tick();
        manager.refresh();
    }

    testsupport::TempDir folder;
    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Style style;
    WWindowManager manager;
    Ref<SoftwareRender> render;
    Ref<Win32Display> display;
    FixedMapViewer viewer{1};
    WMapWindow* view = nullptr;
    Vector3 centre{128.0f, 0.0f, 128.0f};
};

Scene& scene() {
    // Kept to the end of the process: the managers it uses are static too.
    static Scene* s = new Scene();
    return *s;
}

void BM_ViewMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kViewWidth) * kViewHeight * 4u, 7);
    benchratio::recordReference(kMemcpyWork, benchratio::timeMemcpy(state, bytes), state.iterations());
}

void BM_FullRedraw(benchmark::State& state) {
    Scene& s = scene();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        s.view->invalidate();
        s.frame();
    }
    benchratio::recordReference(state, kFullRedrawWork, timer);
    benchratio::reportRatio(state, kMemcpyWork, "ratio_to_memcpy", timer);
}

void BM_ScrollFrame(benchmark::State& state) {
    Scene& s = scene();
    bool right = true;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // Two map units each way along x: a few pixels' move, back and forth.
        s.view->centreOn(s.centre + Vector3(right ? 2.0f : 0.0f, 0.0f, 0.0f));
        right = !right;
        s.frame();
    }
    benchratio::reportRatio(state, kFullRedrawWork, "ratio_to_full_redraw", timer);
    benchratio::reportRatio(state, kMemcpyWork, "ratio_to_memcpy", timer);
}

BENCHMARK(BM_ViewMemcpy);
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

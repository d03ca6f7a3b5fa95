// Building a saved game's header from a running mission: the 800 x 472 view
// rendered with the viewing team's sight, resampled to both thumbnails and
// encoded, on a generated map with the software render; against memcpy of
// the 800 x 472 rendering's pixels, measured just before it in the same run.
// ratio_to_memcpy is the build's time over the copy's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/display/win32/Win32Display.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/FilterManager.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/style/Style.h"
#include "game/gui/map/WMapWindow.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "platform/gfx/Gfx.h"
#include "tests/support/TempDir.h"

namespace {

const char* const kRenderingMemcpyWork = "rendering memcpy";

struct HeaderScene {
    HeaderScene() : manager(nullptr, &style) {
        platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::xrgb8888();
        platform::gfx::applyDesktop();
        FilterManager::create();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        render = rendertest::patternMapRender(folder.path(), world.map, 4, 12000);
        display = makeRef<Win32Display>();
        display->setMode(800, 600, 32);
        manager.openDisplay(display.get());
        view = new WMapWindow(&manager, &viewer, Rect(0, 0, 800, 472));
        view->centreOn(Vector3(128.0f, 0.0f, 128.0f));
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
};

HeaderScene& headerScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static HeaderScene* s = new HeaderScene();
    return *s;
}

void BM_RenderingMemcpy(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(std::size_t{800} * 472u * 4u, 7);
    benchratio::recordReference(kRenderingMemcpyWork, benchratio::timeMemcpy(state, bytes), state.iterations());
}

void BM_BuildFromWorld(benchmark::State& state) {
    HeaderScene& s = headerScene();
    SaveHeader header;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        header.buildFromWorld(s.view);
        benchmark::DoNotOptimize(header.thumbnail.get());
    }
    if (!header.thumbnail) state.SkipWithError("no thumbnail was made");
    benchratio::reportRatio(state, kRenderingMemcpyWork, "ratio_to_memcpy", timer);
}

BENCHMARK(BM_RenderingMemcpy);
BENCHMARK(BM_BuildFromWorld)->Unit(benchmark::kMillisecond);

}  // namespace

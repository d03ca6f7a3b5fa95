// A frame of the in-game world view on a generated map with the software
// render, on the window display over memory surfaces: 50 characters in view,
// first with no floating text (the reference), then with 200 floating lines
// over them (four stacked over each). The second reports its ratio to the
// first, measured just before it in this run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/BenchRatio.h"
#include "common/CommandLine.h"
#include "engine/display/win32/Win32Display.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "game/world/tests/UnitFixture.h"
#include "platform/gfx/Gfx.h"
#include "tests/support/TempDir.h"

namespace {

constexpr std::int32_t kEntities = 50;
constexpr std::int32_t kLinesEach = 4;
const char* const kNoTextsWork = "world view frame without texts";

struct WorldViewScene {
    WorldViewScene() : manager(nullptr, &style) {
        platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::xrgb8888();
        platform::gfx::applyDesktop();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        MapDrawOptions::current().dynamicShadow = false;
        render = rendertest::patternMapRender(folder.path(), world.map, 4, 12000);
        worldtest::makePlayers(world, 3);
        display = makeRef<Win32Display>();
        display->setMode(800, 600, 32);
        manager.openDisplay(display.get());
        view = new WGameWorld(&manager, client, Rect(0, 0, 800, 472));
        view->centreOn(centre);
        // A grid of characters around the middle of the view, all in it.
        for (std::int32_t i = 0; i < kEntities; ++i) {
            const Vector3 at =
                centre + Vector3(static_cast<float>(i % 10 - 5) * 1.5f, 0.0f, static_cast<float>(i / 10 - 2) * 1.5f);
            units[i] = worldtest::TestUnit::create(at);
            worldtest::give(world, units[i], 2);
        }
        world.lastFrameTime = 1000;
        frame();
    }

    void frame() {
        manager.tick();
        view->invalidate();
        manager.refresh();
    }
    /// Four warnings over every character; they outlast the run (the World clock stands).
    void addTexts() {
        startState().worldWarnings = true;
        for (std::int32_t line = 0; line < kLinesEach; ++line) {
            for (worldtest::TestUnit* unit : units)
                view->showWorldWarning(unit->getHandle(),
                                       String("Enemy spotted ") + String(std::to_string(line).c_str()), 0xFFFFD000u);
        }
        startState().worldWarnings = false;
    }

    testsupport::TempDir folder;
    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Style style;
    WWindowManager manager;
    Client client;
    Ref<SoftwareRender> render;
    Ref<Win32Display> display;
    WGameWorld* view = nullptr;
    worldtest::TestUnit* units[kEntities] = {};
    Vector3 centre{128.0f, 0.0f, 128.0f};
    bool texts = false;
};

WorldViewScene& worldViewScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static WorldViewScene* s = new WorldViewScene();
    return *s;
}

void BM_WorldViewFrameWithoutTexts(benchmark::State& state) {
    WorldViewScene& s = worldViewScene();
    const benchratio::PairTimer timer;
    for (auto _ : state) s.frame();
    benchratio::recordReference(state, kNoTextsWork, timer);
}

void BM_WorldViewFrameWith200Lines(benchmark::State& state) {
    WorldViewScene& s = worldViewScene();
    if (!s.texts) {
        s.addTexts();
        s.texts = true;
        s.frame();
    }
    state.counters["lines"] = static_cast<double>(kEntities * kLinesEach);
    const benchratio::PairTimer timer;
    for (auto _ : state) s.frame();
    benchratio::reportRatio(state, kNoTextsWork, "ratio_to_no_texts", timer);
}

BENCHMARK(BM_WorldViewFrameWithoutTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorldViewFrameWith200Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

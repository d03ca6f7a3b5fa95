// The level editor's map view drawn in Tile mode on a generated map with the
// software render: a draw with the placement preview, which reads the current
// tile's file at every draw, against the same draw without it.
// Reports ratio_to_plain_draw, in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/BenchRatio.h"
#include "editor/EditorState.h"
#include "editor/WEditorMap.h"
#include "engine/display/DrawContext.h"
#include "engine/display/win32/Win32Display.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/style/Style.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "platform/gfx/Gfx.h"
#include "tests/support/TempDir.h"

namespace {

using benchratio::PairTimer;

constexpr std::int32_t kEditorViewWidth = 566;
constexpr std::int32_t kEditorViewHeight = 544;

struct EditorViewScene {
    EditorViewScene() : manager(nullptr, &style), target(Point(kEditorViewWidth, kEditorViewHeight)) {
        platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::xrgb8888();
        platform::gfx::applyDesktop();
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        render = rendertest::patternMapRender(folder.path(), world.map, 4, 12000);
        display = makeRef<Win32Display>();
        display->setMode(800, 600, 32);
        manager.openDisplay(display.get());
        view = new WEditorMap(manager.root(), &viewer, Rect(200, 52, 200 + kEditorViewWidth, 52 + kEditorViewHeight),
                              EventCallback());
        view->centreOn(Vector3(128.0f, 32.0f, 128.0f));
        view->mode = WEditorMap::PlaceTiles;
        editorstate::tilePlacementSet[0] = 1;
        // The hovered cell: a one-cell box at the view's middle.
        view->onMouseMove(Point(kEditorViewWidth / 2, kEditorViewHeight / 2), 0);
    }

    void draw(bool preview) {
        ImageLock lock(target);
        DrawContext context(&target, Rect(0, 0, kEditorViewWidth, kEditorViewHeight));
        view->draw(context);
        if (preview) view->drawPlacementPreview(context);
    }

    testsupport::TempDir folder;
    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Style style;
    WWindowManager manager;
    Ref<SoftwareRender> render;
    Ref<Win32Display> display;
    FixedMapViewer viewer{0};
    WEditorMap* view = nullptr;
    Image32 target;
};

EditorViewScene& editorViewScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static EditorViewScene* s = new EditorViewScene();
    return *s;
}

void BM_EditorViewPlainDraw(benchmark::State& state) {
    EditorViewScene& s = editorViewScene();
    PairTimer timer;
    for (auto _ : state) s.draw(false);
    benchratio::recordReference(state, "plain draw", timer);
}

void BM_EditorViewDrawWithPreview(benchmark::State& state) {
    EditorViewScene& s = editorViewScene();
    PairTimer timer;
    for (auto _ : state) s.draw(true);
    benchratio::reportRatio(state, "plain draw", "ratio_to_plain_draw", timer);
}

BENCHMARK(BM_EditorViewPlainDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorViewDrawWithPreview)->Unit(benchmark::kMicrosecond);

}  // namespace

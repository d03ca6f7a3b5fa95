// The level editor's floor fill of a new 20 by 20-region level (727,609
// floor tiles from a set of two, one undo step) against placing the same
// list of tiles on the map directly. Each iteration starts from a fresh
// empty level, on both sides. Reports ratio_to_place_tiles, in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "editor/EditorState.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "engine/display/win32/Win32Display.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/style/Style.h"
#include "game/world/World.h"
#include "platform/gfx/Gfx.h"

namespace {

using benchratio::PairTimer;

constexpr std::int32_t kFillSide = 20 * 256;

struct FillScene {
    FillScene() : manager(nullptr, &style) {
        platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::xrgb8888();
        platform::gfx::applyDesktop();
        fileManager().resetForTests();
        theWorld = new World();
        theWorld->reset();
        display = makeRef<Win32Display>();
        display->setMode(800, 600, 32);
        manager.openDisplay(display.get());
        frame = new WEditorMain(manager.root(), [] {});
    }

    /// An empty 20 by 20-region level whose placement set holds two floor tiles.
    void freshLevel() {
        frame->resetForNewLevel(Box3(0, 0, 0, kFillSide, 0, kFillSide));
        MapManager& map = theWorld->map;
        editorstate::tilePlacementSet[0] = map.addLoadedTile(String("tiles/floor_a.til"), maptest::makeTile(6, 1, 6));
        editorstate::tilePlacementSet[1] = map.addLoadedTile(String("tiles/floor_b.til"), maptest::makeTile(6, 1, 6));
        editorstate::tilePlacementLast = 1;
        editorstate::tilePlacementCurrent = 0;
    }

    Style style;
    WWindowManager manager;
    Ref<Win32Display> display;
    WEditorMain* frame = nullptr;
    std::vector<MapObjectCore> filled;
};

FillScene& fillScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static FillScene* s = [] {
        auto* scene = new FillScene();
        scene->freshLevel();
        scene->frame->mapView()->fillWholeMap();
        theWorld->map.collectTiles(scene->filled);
        return scene;
    }();
    return *s;
}

void BM_EditorPlaceTilesOfAFill(benchmark::State& state) {
    FillScene& s = fillScene();
    PairTimer timer;
    for (auto _ : state) {
        s.freshLevel();
        theWorld->map.placeTiles(s.filled, Integer3(), true);
    }
    state.counters["tiles"] = static_cast<double>(s.filled.size());
    benchratio::recordReference(state, "place tiles", timer);
}

void BM_EditorFloorFill(benchmark::State& state) {
    FillScene& s = fillScene();
    PairTimer timer;
    for (auto _ : state) {
        s.freshLevel();
        s.frame->mapView()->fillWholeMap();
    }
    benchratio::reportRatio(state, "place tiles", "ratio_to_place_tiles", timer);
}

BENCHMARK(BM_EditorPlaceTilesOfAFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorFloorFill)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

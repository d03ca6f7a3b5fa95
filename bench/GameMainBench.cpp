// One frame of the in-game main window over the starter skirmish at 800 x 600
// with the software render, on the window display over memory surfaces:
// every child's tick (the view, the bar, the clock, the hidden message
// display) and the draw of the dirty region, the view redrawn as a running
// game redraws it. The references are the same frame of a bare map window
// over the same World, measured just before it in this run: over the whole
// screen as the front end showed missions before the main window
// (ratio_to_map_window), and at the main window's view size above the bar
// (ratio_to_view_sized_map_window, what the main window adds to its view).
// The game's own tick is left out: it is the World's cost, not the window's.
// Later screens re-run this as they replace the stand-ins. The game bar's
// own frame (its tick and the draw of what it made dirty) with six squad
// members on its tabs is measured against the same bare map window frame.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/BenchRatio.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/win32/Win32Display.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapEntity.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/style/Style.h"
#include "game/core/ActorStatus.h"
#include "game/core/GameData.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/map/WMapWindow.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "platform/gfx/Gfx.h"

namespace {

const char* const kMapWindowWork = "bare map window frame";
const char* const kViewSizedWork = "view-sized map window frame";

/// The skirmish's viewer owns no squad and sees everything, as the main
/// window's view lets it; the bare window must draw the same characters.
class WatchingMapWindow final : public WMapWindow {
public:
    using WMapWindow::WMapWindow;
    Player* sightPlayer() override { return nullptr; }
};

struct GameMainScene {
    GameMainScene() : manager(nullptr, &style) {
        platform::gfx::machine().desktopFormat = platform::gfx::PixelFormat::xrgb8888();
        platform::gfx::applyDesktop();
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().addStandardDevices();
        registerEntityClasses();
        gameData().load();
        MapDrawOptions::current().dynamicShadow = false;
        render = makeRef<SoftwareRender>(nullptr, nullptr);
        world.map.setRender(render.get());
        world.loadMission(String("missions/skirmish.mis"), true, nullptr, &client);
        // The placed fighters join their sides' squads, as at the game's start.
        world.spawnWorld();
        world.map.setRender(render.get());
        render->prepare(nullptr);
        display = makeRef<Win32Display>();
        display->setMode(800, 600, 32);
        manager.openDisplay(display.get());
        world.lastFrameTime = 1000;
        for (const Player& player : world.players) {
            for (EntityHandle member : player.squad) {
                Entity* entity = liveEntity(member);
                if (entity == nullptr || !entity->isAlive()) continue;
                ++characters;
                if (characters == 1) centre = entity->worldPosition();
            }
        }
    }

    /// A bare map window (the whole screen, or the main window's view above
    /// the bar); it replaces the last one and goes once the main window comes.
    void openMapWindow(const Rect& at) {
        delete mapWindow;
        mapWindow = new WatchingMapWindow(&manager, &viewer, at);
        mapWindow->centreOn(centre);
        mapWindow->invalidate();
        manager.refresh();
    }
    void openMainWindow() {
        if (mapWindow != nullptr) {
            delete mapWindow;
            mapWindow = nullptr;
        }
        main = new WGameMain(&manager, client);
        // The World's ticks are not the window's: the client's tick is skipped.
        main->beforeFrame = [] { return false; };
        main->worldView->centreOn(centre);
        main->invalidate();
        manager.refresh();
    }

    /// The viewer becomes the side with the most fighters, filled up to six
    /// from the other side, the first of them selected.
    void takeSquadOfSix() {
        constexpr std::uint32_t kViewerId = 4242;
        client.ownPlayer.networkId = kViewerId;
        std::size_t best = 1;
        for (std::size_t p = 1; p < world.players.size(); ++p) {
            if (world.players[p].squad.size() > world.players[best].squad.size()) best = p;
        }
        Player& side = world.players[best];
        side.info.networkId = kViewerId;
        for (Player& other : world.players) {
            if (&other == &side) continue;
            while (side.squad.size() < 6 && !other.squad.empty()) {
                const EntityHandle moved = other.getMemberHandle(0);
                other.removeMember(moved);
                if (Entity* entity = liveEntity(moved)) entity->playerIndex = side.index;
                side.squad.push_back(moved);
            }
        }
        squadMembers = static_cast<std::int32_t>(side.squad.size());
        if (Entity* first = liveEntity(side.getMemberHandle(0))) first->mapFlags |= MapEntity::kMarked;
        hurt = liveEntity(side.getMemberHandle(1));
    }

    void frame(WWindow* view) {
        manager.tick();
        view->invalidate();
        manager.refresh();
    }

    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    Style style;
    WWindowManager manager;
    Client client;
    Ref<SoftwareRender> render;
    Ref<Win32Display> display;
    FixedMapViewer viewer{1};
    WMapWindow* mapWindow = nullptr;
    WGameMain* main = nullptr;
    Vector3 centre;
    std::int32_t characters = 0;
    std::int32_t squadMembers = 0;
    /// A member whose hit points change every frame, so its tab redraws.
    Entity* hurt = nullptr;
};

GameMainScene& gameMainScene() {
    // Kept to the end of the process: the managers it uses are static too.
    static GameMainScene* s = new GameMainScene();
    return *s;
}

void runMapWindowFrames(benchmark::State& state, const Rect& at, const char* work) {
    GameMainScene& s = gameMainScene();
    if (s.mapWindow == nullptr || s.mapWindow->rect() != at) s.openMapWindow(at);
    state.counters["characters"] = static_cast<double>(s.characters);
    const benchratio::PairTimer timer;
    for (auto _ : state) s.frame(s.mapWindow);
    benchratio::recordReference(state, work, timer);
}

/// X1's front end: the map window over the whole screen.
void BM_BareMapWindowFrame(benchmark::State& state) { runMapWindowFrames(state, Rect(0, 0, 800, 600), kMapWindowWork); }

/// The map window alone at the main window's view size: the rest is the main window's own.
void BM_ViewSizedMapWindowFrame(benchmark::State& state) {
    runMapWindowFrames(state, Rect(0, 0, 800, 600 - 128), kViewSizedWork);
}

void BM_GameMainFrame(benchmark::State& state) {
    GameMainScene& s = gameMainScene();
    if (s.main == nullptr) s.openMainWindow();
    state.counters["characters"] = static_cast<double>(s.characters);
    const benchratio::PairTimer timer;
    for (auto _ : state) s.frame(s.main->worldView);
    benchratio::reportRatio(state, kMapWindowWork, "ratio_to_map_window", timer);
    benchratio::reportRatio(state, kViewSizedWork, "ratio_to_view_sized_map_window", timer);
}

/// The bar's tick and its dirty draw with six members on the tabs and one selected.
void BM_GameBarFrame(benchmark::State& state) {
    GameMainScene& s = gameMainScene();
    if (s.main == nullptr) s.openMainWindow();
    if (s.squadMembers == 0) s.takeSquadOfSix();
    WGameBar* bar = s.main->gameBar;
    state.counters["members"] = static_cast<double>(s.squadMembers);
    std::int32_t step = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        if (s.hurt != nullptr) s.hurt->getStatus().hitPoints += (++step & 1) != 0 ? -3 : 3;
        bar->tickAll();
        s.manager.refresh();
    }
    benchratio::reportRatio(state, kMapWindowWork, "ratio_to_map_window", timer);
}

BENCHMARK(BM_BareMapWindowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewSizedMapWindowFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameMainFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GameBarFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

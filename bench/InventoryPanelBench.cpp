// Rebuilding an inventory panel of 200 items (each row an item cell bound to
// its entity, filtered by category and count, then the weight line) as a
// ratio to handing 200 plain list rows to a list box of the same size, the
// list's own share of the work.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchRatio.h"
#include "engine/event/EventManager.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/usable/Inventory.h"
#include "game/gui/screens/WInventory.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

constexpr int kPanelItems = 200;
const char* const kPlainRowsWork = "200 plain list rows";

struct InventoryPanelScene {
    InventoryPanelScene() : manager(nullptr, &style) {
        manager.setSize(Point(800, 600));
        inventory = Inventory::createRegistered();
        for (int i = 0; i < kPanelItems; ++i) {
            Collectable* item = Collectable::createRegistered();
            inventory->items.edit().push_back(item->getHandle());
        }
        ++inventory->revision;
    }
    ~InventoryPanelScene() { scoped.endMission(); }

    Style style;
    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    WWindowManager manager;
    Inventory* inventory = nullptr;
};

void BM_PlainListRows(benchmark::State& state) {
    InventoryPanelScene scene;
    auto* list = new WListBox(&scene.manager, Rect(17, 31, 165, 402));
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        std::vector<WListItem*> rows;
        rows.reserve(kPanelItems);
        for (int i = 0; i < kPanelItems; ++i) rows.push_back(new WListItem(Point(67, 37), {}, {}));
        list->setItems(rows);
        scene.manager.flushDeletes();
        benchmark::DoNotOptimize(list->contentHeight());
    }
    benchratio::recordReference(state, kPlainRowsWork, timer);
}
BENCHMARK(BM_PlainListRows);

void BM_InventoryPanelRebuild(benchmark::State& state) {
    InventoryPanelScene scene;
    auto* panel = new WInvActor(&scene.manager, scene.inventory->getHandle(), Rect(0, 0, 180, 430), {}, {}, false);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        panel->refresh();
        scene.manager.flushDeletes();
        benchmark::DoNotOptimize(panel->list->contentHeight());
    }
    benchratio::reportRatio(state, kPlainRowsWork, "ratio_to_plain_rows", timer);
    if (panel->list->items().size() != static_cast<std::size_t>(kPanelItems)) state.SkipWithError("rows missing");
}
BENCHMARK(BM_InventoryPanelRebuild);

}  // namespace

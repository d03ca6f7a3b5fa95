// The loot window and the quartermaster screen as a user sees them on a
// private X server: a chest beside the first member of a tutorial mission,
// used by that member, opens the loot window at the right of the column over
// its picture with the chest's item pictured in its list; the quartermaster
// screen over the root window shows the stock's pictures and the portrait's
// points. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/map/MapEntity.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/usable/Container.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/WInventory.h"
#include "game/gui/screens/WLoot.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WQMScreen.h"
#include "game/world/World.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

// Right and bottom are one past the last pixel, so loops over the result run while x < right and y
// < bottom. A window at (400, 0) that is 50 wide and 20 high gives (400, 0, 450, 20).
Rect lootScreenRect(const WWindow* w) {
    const Point o = w->screenOrigin();
    return Rect(o.x, o.y, o.x + w->width(), o.y + w->height());
}

// The shot packs blue in the lowest byte, then green, then red, and Color takes its channels in
// that same order. 0x00F87600 becomes blue 0, green 0x76, red 0xF8. The top byte is dropped and
// alpha is fixed at 255.
Color lootShotColour(const screenprobe::FittedShot& shot, int x, int y) {
    const std::uint32_t p = shot.at(x, y);
    return Color(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p >> 16),
                 255);
}

// The channel that differs most decides, so one channel beyond the tolerance is enough to make two
// colours differ. Alpha is not compared.
bool lootNear(const Color& a, const Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <= screenprobe::kPictureTolerance;
}

/// Screen rectangles of the list's item cells.
std::vector<Rect> itemCells(WWindow* list) {
    std::vector<Rect> cells;
    // Windows still to be searched. The last one added is taken first, so the cells come out in no
    // useful order and callers may rely only on their number and places.
    std::vector<WWindow*> open{list};
    while (!open.empty()) {
        WWindow* w = open.back();
        open.pop_back();
        for (WWindow* child = w->firstChild(); child != nullptr; child = child->next()) {
            // Cells without an item are left out, which lets the size of the result stand for the
            // number of items shown.
            if (auto* cell = dynamic_cast<WIIBase*>(child); cell != nullptr && !cell->item.isNull())
                cells.push_back(lootScreenRect(cell));
            // Cells are searched too, so an item cell nested in another window is found at any
            // depth.
            open.push_back(child);
        }
    }
    return cells;
}

/// Pixels (every other one) of the cells that differ from the picture under them.
int pictured(const screenprobe::FittedShot& shot, const std::vector<Rect>& cells, const Point& origin,
             const screenprobe::PictureSample& background) {
    // The origin is where the picture's top left corner lies on the screen. With origin (400, 0),
    // screen pixel (410, 30) is compared with picture pixel (10, 30). A 10 by 10 cell gives 25
    // samples.
    int found = 0;
    for (const Rect& r : cells)
        for (int y = r.top; y < r.bottom; y += 2)
            for (int x = r.left; x < r.right; x += 2)
                found += lootNear(lootShotColour(shot, x, y), background.at(x - origin.x, y - origin.y)) ? 0 : 1;
    return found;
}

class LootWindowSmokeTest : public apptest::AppFixture {};

// The frame hook drives the windows by the world's tick and copies what it sees into the locals
// below. The checks follow once the mission has ended, so they must use these copies and not the
// windows.
TEST_F(LootWindowSmokeTest, aUsedChestOpensTheLootWindowAndTheQuartermasterShowsItsStockAndPoints) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // The selection has to come before the chest's tick, which asks for the first selected unit.
    // The two delays leave the new window some ticks to be drawn before its shot.
    constexpr std::int32_t kSelectTick = 10, kChestTick = 12, kShotDelay = 20, kQuartermasterDelay = 20;
    screenprobe::FittedShot lootShot, stockShot;
    Rect lootRect, stockRect, portraitRect;
    std::vector<Rect> lootCells, stockCells;
    // The points start at -1 and the expected points at -2, so values that were never filled in
    // cannot compare equal.
    std::int32_t openedAt = -1, quartermasterAt = -1, points = -1, expectedPoints = -2;
    EntityHandle chestHandle, shownTarget;
    WQMScreen* quartermaster = nullptr;
    std::atomic<bool> done{false};
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || done || main == nullptr || main->gameBar == nullptr) return;
        watchedrun::closeHint();
        Player* viewer = main->worldView->getPlayer();
        const std::int32_t tick = theWorld->tickCount;
        if (tick == kSelectTick && viewer != nullptr) {
            watchedrun::selectOnlyFirstMember(*viewer);
        }
        // The null handle keeps a further frame at the same tick from placing a second chest.
        if (tick == kChestTick && chestHandle.isNull()) {
            Entity* member = liveEntity(main->worldView->firstSelectedUnit());
            Container* chest = Container::createRegistered();
            Entity* rifle = liveEntity(createEntityFromFile(String("entities/items/weapons/rifle.ent"), -1));
            if (member == nullptr || chest == nullptr || rifle == nullptr) return;
            chest->maximumWeight = 1000;
            // Beside the member, with a box of its own as a placed chest has: reach needs one.
            const Vector3 at = member->worldPosition() + Vector3(0.5f, 0.0f, -0.5f);
            chest->setWorldPosition(at);
            // The map position counts quarter units: x = 10.5 becomes cell 42. The cast drops what
            // is left over.
            chest->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                                       static_cast<std::int32_t>(at.z * 4.0f));
            // Four by six by four cells, which is 1 by 1.5 by 1 world units.
            chest->farCorner = chest->position + Integer3(4, 6, 4);
            chest->updateMapCells();
            chest->addToInventory(rifle->getHandle(), 1, 0);
            chestHandle = chest->getHandle();
            // What clicking the chest does: the first selected member uses it.
            main->worldView->orderUse(chestHandle, 0);
        }
        // Taken once, on the first frame that has the loot window; the later shot is timed from
        // this tick.
        if (openedAt < 0 && main->loot != nullptr) {
            openedAt = tick;
            shownTarget = main->loot->target;
        }
        // A window first seen at tick 15 is shot at tick 35, provided that it is still open.
        if (openedAt >= 0 && tick == openedAt + kShotDelay && main->loot != nullptr) {
            lootShot.take();
            lootRect = lootScreenRect(main->loot);
            lootCells = itemCells(main->loot->panel);
            // The rectangle and cells above are read from the live loot window, so they have to be
            // taken before the view changes.
            main->openWindow(InGameWindow::kGameView);
            // The quartermaster over the root window, for a ready-made character.
            const EntityHandle who = loadCharacterFile(String("entities/mplayer/mp_hm04.chr"), 0);
            // Without the character no screen is made and done stays false, which the test reports
            // after the run.
            if (liveEntity(who) == nullptr) return;
            quartermaster = new WQMScreen(main->windowManager(), who);
            quartermasterAt = tick;
        }
        if (quartermaster != nullptr && tick == quartermasterAt + kQuartermasterDelay) {
            stockShot.take();
            stockRect = lootScreenRect(quartermaster);
            stockCells = itemCells(quartermaster->stockList->panel);
            portraitRect = lootScreenRect(quartermaster->equipPanel->portrait);
            points = quartermaster->equipPanel->portrait->points();
            // One tenth of the character's base value, without the fraction: 1234 gives 123. It is
            // read while the screen still exists, as the character's handle comes from it.
            expectedPoints = liveEntity(quartermaster->character)->getValueBase() / 10;
            // The hook made this screen and removes it itself. Clearing the pointer and setting
            // done keep later frames from touching it.
            delete quartermaster;
            quartermaster = nullptr;
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "campaigns/missions/tutorials/tut1.mis", "20000",
                            watchedrun::waitFor(done));

    ASSERT_GE(openedAt, 0) << "the chest's use opened no loot window";
    EXPECT_EQ(shownTarget, chestHandle);
    ASSERT_TRUE(done) << "the run did not reach the quartermaster";
    ASSERT_EQ(lootShot.width, screenprobe::kWidth);
    EXPECT_EQ(lootRect.left, 400) << "the right half of the column";
    EXPECT_EQ(lootRect.top, 0);
    const screenprobe::PictureSample background("gui/back/rloot.zar");
    ASSERT_TRUE(background.image);
    int frame = 0;
    // Samples 50 rows, y = 100 to 296, in the picture's column 399; at least 41 must match.
    for (int y = 100; y < 300; y += 4)
        frame += lootNear(lootShotColour(lootShot, lootRect.left + 399, y), background.at(399, y)) ? 1 : 0;
    EXPECT_GT(frame, 40) << "the picture's frame along the window's right edge";
    ASSERT_EQ(lootCells.size(), 1u) << "the chest's one item";
    EXPECT_GT(pictured(lootShot, lootCells, Point(lootRect.left, lootRect.top), background), 10)
        << "the item's picture in its row";

    ASSERT_EQ(stockShot.width, screenprobe::kWidth);
    EXPECT_EQ(stockRect.left, 0);
    const screenprobe::PictureSample equip("gui/back/equip.zar");
    ASSERT_TRUE(equip.image);
    EXPECT_GE(stockCells.size(), 10u) << "the starter stock";
    // The origin (0, 0) takes screen and picture coordinates as the same, since this screen starts
    // at the left edge.
    EXPECT_GT(pictured(stockShot, stockCells, Point(0, 0), equip), 200) << "the stock's pictures";
    EXPECT_EQ(points, expectedPoints);
    EXPECT_GT(pictured(stockShot, {portraitRect}, Point(0, 0), equip), 20) << "the portrait with its points";
}

}  // namespace

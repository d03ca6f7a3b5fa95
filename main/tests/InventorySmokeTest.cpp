// The item cells as a user sees them over the starter skirmish, on a private
// X server: a window on the main window with the inventory panel of the
// first fighter and the fighter's weapon hand holding the starter pistol, its gauge in
// the hand's column 134-135, the items' pictures and a count in the rows.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/display/DrawContext.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WInventory.h"
#include "game/net/Client.h"
#include "game/net/NetCommand.h"
#include "game/world/World.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// A black board under the panel and the hand, so what they draw stands out.
class ItemBoard : public WWindow {
public:
    using WWindow::WWindow;
    void draw(DrawContext& context) override {
        context.rect(Rect(0, 0, width(), height()), Color(0, 0, 0, 255), 1, nullptr);
    }
};

constexpr int kBoardLeft = 100, kBoardTop = 40;
constexpr int kHandLeft = 300, kHandTop = 20;

bool isBlack(std::uint32_t pixel) { return (pixel & 0xFFFFFFu) == 0; }

class InventorySmokeTest : public apptest::AppFixture {};

TEST_F(InventorySmokeTest, thePanelShowsPicturesAndACountAndTheHandItsGauge) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kOpenTick = 30, kShotTick = 45;
    screenprobe::FittedShot shot;
    std::atomic<bool> done{false};
    bool opened = false;
    std::int32_t rows = 0;
    setWatchedFrameHookForTests([&](Client& client) {
        if (theWorld == nullptr || done || WGameMain::current() == nullptr) return;
        if (theWorld->tickCount >= kOpenTick && !opened) {
            opened = true;
            EntityHandle fighter;
            for (const Player& player : theWorld->players)
                if (fighter.isNull()) fighter = firstLivingMember(player);
            // The watched skirmish's viewer commands no one: the scene hands the
            // computer side's first fighter the pistol from its pack.
            Entity* pack =
                liveEntity(fighter) != nullptr ? liveEntity(liveEntity(fighter)->getInventoryHandle()) : nullptr;
            if (pack != nullptr) {
                for (EntityHandle item : pack->getInventory(false)) {
                    Entity* entity = liveEntity(item);
                    if (entity != nullptr && entity->isWeapon() && entity->getMagazineCapacity() > 0 &&
                        liveEntity(fighter)->removeFromInventory(item, 1, 0).code == 0)
                        liveEntity(fighter)->equipItem(item, 0, 0);
                }
            }
            auto* board =
                new ItemBoard(WGameMain::current(), Rect(kBoardLeft, kBoardTop, kBoardLeft + 460, kBoardTop + 440));
            auto* panel = new WInvActor(board, fighter, Rect(0, 0, 180, 430), {}, {}, false);
            rows = static_cast<std::int32_t>(panel->list->items().size());
            auto* hand =
                new WIIHand(board, &client, Rect(kHandLeft - 20, kHandTop, kHandLeft + 120, kHandTop + 72), {}, {}, 0);
            hand->moveTo(Point(kHandLeft, kHandTop));
            hand->setSize(Point(140, 72));
            hand->setActor(fighter);
        }
        if (opened && theWorld->tickCount >= kShotTick) {
            shot.take();
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "missions/skirmish.mis", "20000", watchedrun::waitFor(done));

    ASSERT_TRUE(done) << "the run did not reach tick " << kShotTick;
    ASSERT_EQ(shot.width, screenprobe::kWidth);
    ASSERT_GE(rows, 3) << "the fighter's pack";

    // The gauge: lit rows in columns 134-135 of the hand, dark ones between them.
    const int handX = kBoardLeft + kHandLeft, handY = kBoardTop + kHandTop;
    // The screen shows the 800 x 600 game enlarged, so rows are counted where they land.
    int lit = 0;
    for (int y = 8; y <= 44; ++y)
        lit += isBlack(shot.at(handX + 134, handY + y)) && isBlack(shot.at(handX + 135, handY + y)) ? 0 : 1;
    EXPECT_GE(lit, 12) << "a loaded pistol lights its whole gauge";
    EXPECT_LE(lit, 30) << "every other row only";
    int beside = 0;
    for (int y = 8; y <= 44; ++y) beside += isBlack(shot.at(handX + 131, handY + y)) ? 0 : 1;
    EXPECT_EQ(beside, 0) << "only the gauge's column is lit there";

    // Each of the first rows shows its picture: ink in the cell's left part.
    const int listX = kBoardLeft + 17, listY = kBoardTop + 31;
    for (int row = 0; row < 3; ++row) {
        const int cellX = listX + (row % 2) * 67, cellY = listY + (row / 2) * 37;
        int ink = 0;
        for (int y = 2; y < 35; ++y)
            for (int x = 2; x < 30; ++x) ink += isBlack(shot.at(cellX + x, cellY + y)) ? 0 : 1;
        EXPECT_GT(ink, 20) << "row " << row << " shows no picture";
    }
    // The spare rounds' count: white text in some cell's count line (y 25 to 37).
    int countInk = 0;
    for (int row = 0; row < rows && row < 6; ++row) {
        const int cellX = listX + (row % 2) * 67, cellY = listY + (row / 2) * 37;
        for (int y = 25; y < 37; ++y)
            for (int x = 35; x < 67; ++x) {
                const std::uint32_t p = shot.at(cellX + x, cellY + y);
                countInk += ((p >> 16 & 0xFF) > 180 && (p >> 8 & 0xFF) > 180 && (p & 0xFF) > 180) ? 1 : 0;
            }
    }
    EXPECT_GT(countInk, 5) << "no count text";
}

}  // namespace

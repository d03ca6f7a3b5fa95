// An item dragged with the mouse from the game bar's hand onto a squad mate
// in the view, on a private X server with the generated skirmish: the mate
// under the pointer takes it (it is in the mate's pack), nothing lands on
// the ground. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>

#include "engine/render/Render.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIHand.h"
#include "game/world/World.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/SkirmishFolder.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// The display's 800 x 600 as full screen shows it on the server's 1024 x 768.
Point onServer(const Point& p) { return Point(p.x * 128 / 100, p.y * 128 / 100); }

/// Where the map draws an entity's feet, on the display.
Point displayPointOf(Entity& entity) {
    Render* render = theWorld->map.getRender();
    const Point centre = render != nullptr ? render->viewCentre() : Point();
    const Point p = theWorld->map.projection().worldToScreen(entity.worldPosition() + entity.drawingOffset);
    return Point(p.x + centre.x, p.y + centre.y);
}

/// The living members of player 1, the viewer's squad, in squad order.
std::vector<Entity*> viewersLivingMembers() {
    std::vector<Entity*> found;
    for (EntityHandle member : theWorld->players[1].squad) {
        Entity* entity = liveEntity(member);
        if (entity != nullptr && entity->isAlive()) found.push_back(entity);
    }
    return found;
}

bool carries(Entity& holder, EntityHandle item) {
    for (EntityHandle carried : holder.getInventory(false))
        if (carried == item) return true;
    return holder.getHandItem(0) == item || holder.getHandItem(1) == item;
}

class HandDragSmokeTest : public apptest::AppFixture {};

TEST_F(HandDragSmokeTest, anItemDraggedFromAHandOntoASquadMateEndsInTheMatesPack) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    const std::filesystem::path folder = drive.path() / "handdrag";
    ASSERT_TRUE(smokemission::writeSkirmish(folder));

    std::mutex lock;
    std::atomic<bool> ready{false}, overMate{false}, awayFirst{false}, given{false}, dropped{false}, done{false};
    std::atomic<int> handX{0}, handY{0}, mateX{0}, mateY{0};
    EntityHandle giver, mate, item;
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || main == nullptr || main->worldView == nullptr || done) return;
        if (theWorld->tickCount < 10 || theWorld->players.size() < 2) return;
        const std::lock_guard<std::mutex> guard(lock);
        if (giver.isNull()) {
            const std::vector<Entity*> squad = viewersLivingMembers();
            if (squad.size() < 2) return;
            Entity* own = squad[0];
            Entity* other = squad[1];
            for (EntityHandle hand : {own->getHandItem(0), own->getHandItem(1)})
                if (item.isNull() && liveEntity(hand) != nullptr) item = hand;
            if (item.isNull()) return;
            // The mate stands within reach, one member selected and the view on the mate.
            theWorld->placeEntityAt(other->ownHandle, own->worldPosition() + Vector3(2.0f, 0.0f, 0.0f));
            theWorld->players[1].clearSelection();
            own->mapFlags |= MapEntity::kMarked;
            main->worldView->centreOn(other->worldPosition() + Vector3(0.0f, 2.0f, 0.0f));
            giver = own->ownHandle;
            mate = other->ownHandle;
            return;
        }
        Entity* own = liveEntity(giver);
        Entity* other = liveEntity(mate);
        if (own == nullptr || other == nullptr) return;
        WIIHand* hand = main->gameBar->leftHand->item == item ? main->gameBar->leftHand : main->gameBar->rightHand;
        if (hand->item != item && !ready) return;
        const Point handAt = hand->screenOrigin();
        const Point handCentre = onServer(Point(handAt.x + hand->width() / 2, handAt.y + hand->height() / 2));
        handX = handCentre.x;
        handY = handCentre.y;
        const Point feet = onServer(displayPointOf(*other));
        mateX = feet.x;
        mateY = feet.y;
        ready = true;
        overMate = main->worldView->hoveredEntity == mate;
        given = carries(*other, item);
        Entity* carried = liveEntity(item);
        dropped = carried != nullptr && !carries(*own, item) && !given;
    });
    watchedrun::playMission(folder.string() + ";" + QEL_STARTER_DATA, "missions/skirmish.mis", "100000",
                            [&](const std::atomic<bool>&) {
                                for (int wait = 0; wait < 600 && !ready; ++wait) platform::sleepMs(100);
                                if (!ready) return;
                                // The pointer rests on open ground first, away from the mate...
                                platform::xtest::movePointer(mateX - 260, mateY - 160);
                                for (int wait = 0; wait < 20 && overMate; ++wait) platform::sleepMs(100);
                                platform::sleepMs(500);
                                awayFirst = !overMate;
                                // ...then the user takes the item from the hand...
                                platform::xtest::movePointer(handX, handY);
                                platform::sleepMs(300);
                                platform::xtest::setButton(1, true);
                                platform::sleepMs(200);
                                const int fromX = handX, fromY = handY;
                                for (int step = 1; step <= 10; ++step) {
                                    platform::xtest::movePointer(fromX + (mateX - fromX) * step / 10,
                                                                 fromY + (mateY - 20 - fromY) * step / 10);
                                    platform::sleepMs(60);
                                }
                                // ...feels over the figure until the mate is under the pointer...
                                for (int wait = 0; wait < 40 && !overMate; ++wait) {
                                    const int dy = -8 - (wait % 10) * 6;
                                    platform::xtest::movePointer(mateX, mateY + dy * 128 / 100);
                                    platform::sleepMs(200);
                                }
                                // ...and lets go there.
                                platform::xtest::setButton(1, false);
                                for (int wait = 0; wait < 100 && !given && !dropped; ++wait) platform::sleepMs(100);
                                platform::sleepMs(300);
                                done = true;
                            });

    EXPECT_TRUE(ready) << "the squad never had an item in hand";
    EXPECT_TRUE(awayFirst) << "the mate was under the pointer before the drag";
    EXPECT_TRUE(overMate) << "the mate was never under the dragged item";
    EXPECT_TRUE(given) << "the mate's pack does not hold the item";
    EXPECT_FALSE(dropped) << "the item landed on the ground";
}

}  // namespace

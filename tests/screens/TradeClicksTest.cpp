// A barter at the outpost as a person plays it, with the pointer and the
// buttons on the screen: a click on the trader walks a member to him and
// opens the talk window, Barter opens the trade screens and Done closes them.
// What comes after belongs to the game view again: a click on the ground
// walks, and no talk or trade screen opens for the trader who was left.
#include <gtest/gtest.h>

#include <string>

#include "common/WQELButton.h"
#include "engine/map/MapEntity.h"
#include "engine/render/Render.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WBarter.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/viewer/WKavdex.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "main_menu/WMainMenu.h"
#include "tests/screens/ScreenSweep.h"

namespace {

using guidrive::ScreenDriver;
using guidrive::ScriptWindow;
using sweep::ScreenSize;

WGameMain* gameMain() { return WGameMain::current(); }

/// The outpost's trader, or the null handle.
EntityHandle outpostTrader() {
    if (theWorld == nullptr) return EntityHandle();
    for (Player& player : theWorld->players)
        for (EntityHandle member : player.squad)
            if (Entity* entity = liveEntity(member); entity != nullptr && entity->getTagName() == "Trader")
                return entity->ownHandle;
    return EntityHandle();
}

/// The viewer's first member, or null.
Entity* leader() {
    WGameMain* main = gameMain();
    Player* viewer = main != nullptr && main->worldView != nullptr ? main->worldView->getPlayer() : nullptr;
    if (viewer == nullptr || viewer->squad.empty()) return nullptr;
    return liveEntity(viewer->squad.front());
}

/// Where a point of the World shows on the screen.
Point onScreen(const Vector3& position) {
    WGameWorld* view = gameMain()->worldView;
    Render* render = theWorld->map.getRender();
    const Point half = render != nullptr ? render->viewOffset() : Point();
    const Point inView = theWorld->map.projection().worldToScreen(position);
    const Point origin = view->screenOrigin();
    return Point(origin.x + inView.x + half.x, origin.y + inView.y + half.y);
}

/// The middle of the trader's body on the screen, where a person points at him.
Point traderOnScreen() { return onScreen(liveEntity(outpostTrader())->worldPosition() + Vector3(0.0f, 0.8f, 0.0f)); }

struct TradeRun {
    bool talked = false;
    bool bartered = false;
    bool closed = false;
    Vector3 leaderBefore;
    Point ground;
    int talkWindowsAfter = 0;
    int tradeScreensAfter = 0;
    float walked = 0.0f;
};

/// How the person clicks the ground after the trade screens closed.
struct Closing {
    const char* name;
    /// The pointer rests on the ground a few frames before the click; else it
    /// comes from the Done button and clicks as it arrives.
    bool restsFirst;
};

class TradeClicks : public sweep::SweepFixture, public testing::WithParamInterface<Closing> {};

TEST_P(TradeClicks, afterABarterClosedWithDoneTheNextClickOnTheGroundWalksAndOpensNothingOfTheTrader) {
    const Closing closing = GetParam();
    TradeRun run;
    const std::string failure = sweep::runProgram(
        ScreenSize{800, 600},
        [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager&) {
            script.waitFor(
                "the game", [] { return gameMain() != nullptr && leader() != nullptr; }, 2000);
            // The mission opens on its briefing: Start Mission closes it.
            script.waitFor(
                "the briefing", [] { return gameMain()->kavdex != nullptr; }, 600);
            script.settle(10);
            script.then([&driver] { driver.click("Start Mission"); });
            script.waitFor("the game view", [] { return gameMain()->kavdex == nullptr; });
            script.settle(10);
            // The squad selected with its key; the pointer rests on the trader until the view
            // shows him under it, then clicks him.
            script.then([&driver] { driver.pressKey('A'); });
            script.settle(5);
            script.then([&driver] { driver.moveTo(traderOnScreen()); });
            script.waitFor("the trader under the pointer",
                           [] { return gameMain()->worldView->hoveredEntity == outpostTrader(); });
            script.then([&driver] { driver.clickAt(traderOnScreen()); });
            script.waitFor(
                "the talk window", [] { return gameMain()->speech != nullptr; }, 1200);
            script.settle(10);
            script.then([&] {
                run.talked = true;
                run.bartered = driver.click("Barter");
            });
            script.waitFor("the trade screens", [] { return gameMain()->barterTable != nullptr; });
            script.settle(10);
            script.then([&driver] { driver.click(*gameMain()->barterTable->doneButton); });
            script.waitFor("the game view after the barter", [] {
                return gameMain()->barterTable == nullptr && gameMain()->squadEquip == nullptr &&
                       gameMain()->speech == nullptr;
            });
            script.settle(10);
            script.then([&] {
                run.closed = true;
                Entity* first = leader();
                run.leaderBefore = first->worldPosition();
                // Open ground beside the member, away from the trader.
                const Vector3 trader = liveEntity(outpostTrader())->worldPosition();
                Vector3 away = run.leaderBefore - trader;
                const float length = away.length();
                away = length > 0.0f ? away * (4.0f / length) : Vector3(4.0f, 0.0f, 0.0f);
                run.ground = onScreen(run.leaderBefore + away);
                if (closing.restsFirst) driver.moveTo(run.ground);
            });
            if (closing.restsFirst) script.settle(5);
            script.then([&] { driver.clickAt(run.ground); });
            for (int frame = 0; frame < 60; ++frame) {
                script.then([&] {
                    WGameMain* main = gameMain();
                    run.talkWindowsAfter += main->speech != nullptr ? 1 : 0;
                    run.tradeScreensAfter += main->barterTable != nullptr ? 1 : 0;
                });
            }
            script.then([&] { run.walked = (leader()->worldPosition() - run.leaderBefore).length(); });
        },
        {"-mission", "missions/outpost.mis"});
    EXPECT_EQ(failure, "") << "the script waited in vain";
    EXPECT_TRUE(run.talked);
    EXPECT_TRUE(run.bartered) << "the talk window's Barter took the click";
    EXPECT_TRUE(run.closed);
    EXPECT_EQ(run.talkWindowsAfter, 0) << "the trader's talk window opened again";
    EXPECT_EQ(run.tradeScreensAfter, 0) << "the trade screens opened again";
    EXPECT_GT(run.walked, 0.5f) << "the click on the ground walked";
}

INSTANTIATE_TEST_SUITE_P(Closings, TradeClicks,
                         testing::Values(Closing{"restingOnTheGround", true}, Closing{"clickingAsItArrives", false}),
                         [](const testing::TestParamInfo<Closing>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

/// Where the chosen character of a new campaign shows when the first mission opens.
struct OpeningView {
    int members = 0;
    int shownAboveTheBar = 0;
    std::string where;
};

class CampaignOpening : public sweep::SweepFixture, public testing::WithParamInterface<ScreenSize> {};

TEST_P(CampaignOpening, theFirstMissionOfANewCampaignOpensWithTheSquadInTheViewAboveTheBar) {
    OpeningView seen;
    const std::string failure = sweep::runProgram(GetParam(), [&](ScriptWindow& script, ScreenDriver& driver,
                                                                  WWindowManager& windows) {
        WWindow& root = windows;
        sweep::waitForTheTitleMenu(script, root);
        script.then([&driver] { driver.click("Single Player"); });
        script.waitFor("the single player menu", [&root] { return guidrive::findWindow<WMainMenu>(root) == nullptr; });
        script.settle(10);
        script.then([&driver] { driver.click("New Campaign"); });
        script.settle(30);
        script.then([&driver] { driver.click("Select"); });
        script.waitFor(
            "the first mission", [] { return gameMain() != nullptr && leader() != nullptr; }, 3000);
        script.settle(30);
        script.then([&] {
            WGameMain* main = gameMain();
            WGameWorld* view = main->worldView;
            Player* viewer = view->getPlayer();
            const int barTop = main->gameBar->screenOrigin().y;
            for (EntityHandle member : viewer->squad) {
                Entity* entity = liveEntity(member);
                if (entity == nullptr) continue;
                ++seen.members;
                const Point at = onScreen(entity->worldPosition());
                seen.where += "(" + std::to_string(at.x) + "," + std::to_string(at.y) + ") bar at " +
                              std::to_string(barTop) + "; ";
                if (at.x >= 0 && at.x < view->width() && at.y >= 0 && at.y < barTop - 20) ++seen.shownAboveTheBar;
            }
        });
    });
    EXPECT_EQ(failure, "") << "the script waited in vain";
    ASSERT_GT(seen.members, 0);
    EXPECT_EQ(seen.shownAboveTheBar, seen.members) << seen.where;
}

INSTANTIATE_TEST_SUITE_P(Sizes, CampaignOpening, sweep::bothSizes(), sweep::sizeTestName);

}  // namespace

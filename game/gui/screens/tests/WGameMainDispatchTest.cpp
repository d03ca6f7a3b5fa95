#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/WPlayerList.h"

namespace {

using gamemaintest::GameMainTest;
using Names = std::vector<std::string>;

TEST_F(GameMainTest, eachIdCreatesItsScreensInOrderAndPlacesThemOnTheColumn) {
    select(true);
    struct Case {
        std::int32_t id;
        Names screens;
    };
    const Case cases[] = {
        {1, {"WSquadEquip"}},
        {2, {"WGameMenu"}},
        {4, {"WSquadEquip", "WLoot"}},
        {5, {"WSquadEquip", "WSteal"}},
        {6, {"WSquadEquip", "WBarter", "WBarterTable"}},
        {7, {"WSquadEquip", "WBarter", "WBarterTable"}},
        {9, {"WOptionsWindow"}},
        {10, {"WTalVorn"}},
        {11, {"WKavdexScreen"}},
        {12, {"WSpeech"}},
        {13, {"WPauseWin"}},
    };
    for (const Case& c : cases) {
        main->openWindow(c.id);
        EXPECT_EQ(main->windowId, c.id);
        EXPECT_EQ(openScreens(), c.screens) << "id " << c.id;
    }
    main->openWindow(7);
    EXPECT_EQ(main->barter->arguments().mode, 1) << "gamble";
    EXPECT_EQ(main->barterTable->rect().left, 190);
    EXPECT_EQ(main->barterTable->rect().top, 180);
    EXPECT_EQ(main->squadEquip->rect().left, 0);
    EXPECT_EQ(main->squadEquip->arguments().unit, unit->getHandle());
    main->openWindow(0);
    EXPECT_TRUE(openScreens().empty());
    // The options window gives its pause back when it is deleted.
    manager.flushDeletes();
    EXPECT_EQ(world->pauseCount, 0) << "every pause given back";
}

TEST_F(GameMainTest, aWiderWindowMovesTheColumnAndCoveringTheViewHidesIt) {
    select(true);
    main->openWindow(4);
    EXPECT_FALSE(main->worldView->isVisible()) << "squad equipment and loot cover 800 x 472";
    manager.setSize(Point(1024, 768));
    main->onParentResized(Point(1024, 768));
    EXPECT_EQ(main->squadEquip->rect().left, 112);
    EXPECT_TRUE(main->worldView->isVisible());
    EXPECT_EQ(main->worldView->rect(), Rect(0, 0, 1024, 640));
    EXPECT_EQ(main->gameBar->rect(), Rect(0, 640, 1024, 768));
    manager.setSize(Point(800, 600));
    main->onParentResized(Point(800, 600));
    EXPECT_FALSE(main->worldView->isVisible());
    main->loot->close(16);
    manager.flushDeletes();
    main->arrangeGameWindows();
    EXPECT_TRUE(main->worldView->isVisible()) << "a closed screen uncovers the view";
}

TEST_F(GameMainTest, anIdThatNeedsAUnitWithoutOneEndsAtTheGameView) {
    for (const std::int32_t id : {1, 3, 4, 5}) {
        main->openWindow(id);
        EXPECT_EQ(main->windowId, 0) << id;
        EXPECT_TRUE(main->placements.empty()) << id;
    }
}

TEST_F(GameMainTest, toggleClosesTheCurrentIdAndOpenRebuildsIt) {
    main->openWindow(9);
    WWindow* first = main->options;
    main->openWindow(9);
    EXPECT_EQ(main->windowId, 9);
    EXPECT_NE(main->options, nullptr);
    EXPECT_TRUE(first->hasState(WWindow::kDeletePending)) << "rebuilt, not kept";
    main->toggleWindow(9);
    EXPECT_EQ(main->windowId, 0);
    EXPECT_EQ(main->options, nullptr);
}

TEST_F(GameMainTest, leavingTheLootWindowByAnyRouteQueuesOneCancelForTheUnit) {
    select(true);
    for (const std::int32_t next : {0, 6, 16, -1}) {
        main->openWindow(4);
        const std::size_t before = client.commandQueue().size();
        main->openWindow(next);
        ASSERT_EQ(client.commandQueue().size(), before + 1) << "to " << next;
        const NetCommand& sent = client.commandQueue().back();
        EXPECT_EQ(sent.opcode, 33);
        EXPECT_EQ(sent.actor, unit->getHandle().index);
    }
    main->openWindow(0);
    EXPECT_EQ(world->pauseCount, 0);
}

TEST_F(GameMainTest, pauseHoldsTheWorldUntilLeftAndTheQuitQuestionAnsweredNoResumes) {
    main->openWindow(13);
    EXPECT_EQ(world->paused, 1);
    main->openWindow(0);
    EXPECT_EQ(world->paused, 0);

    answer = 2;
    main->openWindow(15);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(pausedWhileAsked);
    EXPECT_EQ(main->windowId, 0);
    EXPECT_EQ(world->pauseCount, 0);
}

TEST_F(GameMainTest, closingIdsCloseEverythingAndCreateNothing) {
    select(true);
    for (const std::int32_t id : {16, -1}) {
        main->openWindow(6);
        main->openWindow(id);
        EXPECT_TRUE(main->placements.empty());
        EXPECT_EQ(main->squadEquip, nullptr);
        EXPECT_EQ(main->windowId, id);
    }
    EXPECT_EQ(world->pauseCount, 0);
}

TEST_F(GameMainTest, aWaitingPlayerListSurvivesWindowChangesUntilTheStart) {
    client.started = false;
    main->openWindow(14);
    WPlayerList* list = main->playerList;
    ASSERT_NE(list, nullptr);
    main->openWindow(9);
    EXPECT_EQ(main->playerList, list) << "kept open before the start";
    EXPECT_FALSE(list->hasState(WWindow::kDeletePending));
    client.started = true;
    main->showPlayerList(false);
    EXPECT_EQ(main->playerList, nullptr);
    manager.flushDeletes();
    main->openWindow(14);
    ASSERT_NE(main->playerList, nullptr);
    main->openWindow(0);
    EXPECT_TRUE(main->placements.empty()) << "an ordinary screen once started";
}

TEST_F(GameMainTest, theCharacterAndRecruitScreensComeFromTheFrontEndsFactories) {
    select(true);
    EntityHandle shownUnit;
    inGameScreenFactories().character = [&](WWindow* parent, EntityHandle of, std::int32_t mode) {
        shownUnit = of;
        EXPECT_EQ(mode, 2);
        return new WWindow(parent, Rect(0, 0, 100, 100));
    };
    main->openWindow(3);
    ASSERT_NE(main->character, nullptr);
    EXPECT_EQ(shownUnit, unit->getHandle());
    EXPECT_EQ(main->character->rect(), Rect(350, 186, 450, 286)) << "centred above the bar";
}

}  // namespace

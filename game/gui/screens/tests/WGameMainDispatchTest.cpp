/*
 * Drives the main game window through its numbered screens and checks what each change leaves
 * behind. Tests open an id with openWindow or toggleWindow, then read the window's screen fields,
 * its placements list and windowId, and the effects outside it: the world's pause count and the
 * client's command queue. Closed screens are only marked for deletion, so a test calls
 * flushDeletes on the manager when it needs them really gone. The character and recruit screens
 * come from replaceable factories, which the tests fill with plain windows. One test runs the same
 * id rules on a bare GameWindowRecord without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/gui/ControlSupport.h"
#include "engine/window/KeyEvent.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/viewer/GameWindowRecord.h"

namespace {

using gamemaintest::GameMainTest;
using Names = std::vector<std::string>;

// The ids are opened one after another without returning to the game view, so each exact
// comparison also proves that the previous id's screens were removed. Ids 3 and 8 need a factory
// and are covered by the placement test further down.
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
    // Ids 6 and 7 create the same three screens, so only the barter screen's mode tells them
    // apart. The table's placement offset is (190, 180), and with the column starting at 0 it
    // lands on exactly those coordinates.
    main->openWindow(7);
    EXPECT_EQ(main->barter->mode, 1) << "gamble";
    EXPECT_EQ(main->barterTable->rect().left, 190);
    EXPECT_EQ(main->barterTable->rect().top, 180);
    EXPECT_EQ(main->squadEquip->rect().left, 0);
    EXPECT_EQ(main->squadEquip->actor, unit->getHandle());
    main->openWindow(0);
    EXPECT_TRUE(openScreens().empty());
    // The options window gives its pause back when it is deleted.
    manager.flushDeletes();
    EXPECT_EQ(world->pauseCount, 0) << "every pause given back";
}

// The screens are laid out in a column 800 wide, centred in a wider window: (1024 - 800) / 2 =
// 112. The bar keeps its height of 128, so the view is 768 - 128 = 640 high in the large window
// and 600 - 128 = 472 in the small one. The view is hidden only while the open screens cover all
// of it.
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
    // Closing loot leaves squad equipment alone, which no longer covers the view. The deletion has
    // to be carried out before the windows are arranged again, because visibility is worked out
    // from the screens still there.
    main->loot->close(16);
    manager.flushDeletes();
    main->arrangeGameWindows();
    EXPECT_TRUE(main->worldView->isVisible()) << "a closed screen uncovers the view";
}

// An id that cannot be served does not stay current: windowId falls back to 0 and no half-built
// set of placements remains. This matters for 4 and 5, which would otherwise place two screens.
TEST_F(GameMainTest, anIdThatNeedsAUnitWithoutOneEndsAtTheGameView) {
    // Nobody selected and nobody in the squad: the character sheet has no first member to show either.
    world->players[1].removeMember(unit->getHandle());
    for (const std::int32_t id : {1, 3, 4, 5}) {
        main->openWindow(id);
        EXPECT_EQ(main->windowId, 0) << id;
        EXPECT_TRUE(main->placements.empty()) << id;
    }
}

// openWindow on the current id builds the screen anew, while toggleWindow on the current id closes
// it and returns to 0.
TEST_F(GameMainTest, toggleClosesTheCurrentIdAndOpenRebuildsIt) {
    main->openWindow(9);
    WWindow* first = main->options;
    main->openWindow(9);
    EXPECT_EQ(main->windowId, 9);
    EXPECT_NE(main->options, nullptr);
    // The old pointer may still be read here because deletion is deferred and flushDeletes has not
    // run yet.
    EXPECT_TRUE(first->hasState(WWindow::kDeletePending)) << "rebuilt, not kept";
    main->toggleWindow(9);
    EXPECT_EQ(main->windowId, 0);
    EXPECT_EQ(main->options, nullptr);
}

// The routes are the game view (0), another screen (6) and the two closing ids (16 and -1). Each
// must queue exactly one command with opcode 33, naming the unit by its handle's index.
TEST_F(GameMainTest, leavingTheLootWindowByAnyRouteQueuesOneCancelForTheUnit) {
    select(true);
    for (const std::int32_t next : {0, 6, 16, -1}) {
        main->openWindow(4);
        // Counted after the loot window is open, so that only commands queued by leaving it are
        // measured.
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

// Id 13 holds the pause for as long as it is current. Id 15 leaves no screen behind: it asks its
// question inside openWindow, with the world paused meanwhile, and on a no it ends at id 0 with
// the pause given back.
TEST_F(GameMainTest, pauseHoldsTheWorldUntilLeftAndTheQuitQuestionAnsweredNoResumes) {
    main->openWindow(13);
    EXPECT_EQ(world->paused, 1);
    main->openWindow(0);
    EXPECT_EQ(world->paused, 0);

    // The answer must be set first, because the question has already been asked and answered when
    // openWindow returns.
    answer = 2;
    main->openWindow(15);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(pausedWhileAsked);
    EXPECT_EQ(main->windowId, 0);
    EXPECT_EQ(world->pauseCount, 0);
}

// Id 6 is opened first so that there are three screens to close. Unlike an id that lacks its unit,
// 16 and -1 stay recorded in windowId instead of falling back to 0.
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

// Before the start the list is exempt from the closing that goes with every id change. Once the
// client has started, showPlayerList(false) removes it, and a list opened later is closed by the
// next id like other screens.
TEST_F(GameMainTest, aWaitingPlayerListSurvivesWindowChangesUntilTheStart) {
    client.started = false;
    main->openWindow(14);
    WPlayerList* list = main->playerList;
    ASSERT_NE(list, nullptr);
    main->openWindow(9);
    // Comparing the pointer shows that it is the same window, not a list rebuilt by the change to
    // id 9.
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

TEST_F(GameMainTest, theListHiddenAtANetworkGamesStartLeavesTheSquadSelectable) {
    // A joined game opens the waiting list before the start and the client
    // hides it when the start arrives; the player then selects as usual.
    client.started = false;
    main->openWindow(14);
    ASSERT_NE(main->playerList, nullptr);
    main->worldView->selectUnit(unit->getHandle(), true);
    EXPECT_EQ(unit->mapFlags & MapObject::kMarked, 0) << "nothing is selected over the list";
    client.started = true;
    // The current id is 14, which stands for the list itself, so hiding the list must also reset
    // the id to 0. If 14 stayed current, the selection below would go on being refused.
    main->showPlayerList(false);
    EXPECT_EQ(main->currentWindowId(), 0);
    main->worldView->selectUnit(unit->getHandle(), true);
    EXPECT_NE(unit->mapFlags & MapObject::kMarked, 0);

    // Hiding a list shown over another screen leaves that screen current.
    main->openWindow(9);
    main->showPlayerList(true);
    main->showPlayerList(false);
    EXPECT_EQ(main->currentWindowId(), 9);
}

// The hook is called with true when id 14 opens and with false for each explicit hide, while
// opening id 2 does not call it: hence true, false, false. The second hide leaves id 2 current
// because that id does not stand for the list.
TEST(GameWindowRecordTest, hidingTheListItsIdStandsForReturnsToTheGameView) {
    GameWindowRecord record;
    std::vector<bool> shown;
    record.playerListHook = [&shown](bool show) { shown.push_back(show); };
    record.openWindow(14);
    record.showPlayerList(false);
    EXPECT_EQ(record.currentWindowId(), 0);
    record.openWindow(2);
    record.showPlayerList(false);
    EXPECT_EQ(record.currentWindowId(), 2);
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false}));
}

TEST_F(GameMainTest, theCharacterAndRecruitScreensComeFromTheFrontEndsFactories) {
    select(true);
    EntityHandle shownUnit;
    // The factory keeps a reference to shownUnit, so it may be called only while this test body
    // runs.
    inGameScreenFactories().character = [&](WWindow* parent, EntityHandle of, std::int32_t mode) {
        shownUnit = of;
        EXPECT_EQ(mode, 2);
        return new WWindow(parent, Rect(0, 0, 100, 100));
    };
    main->openWindow(3);
    ASSERT_NE(main->character, nullptr);
    EXPECT_EQ(shownUnit, unit->getHandle());
    // A 100 x 100 screen in the 800 x 472 area above the bar starts at (800 - 100) / 2 = 350 and
    // (472 - 100) / 2 = 186.
    EXPECT_EQ(main->character->rect(), Rect(350, 186, 450, 286)) << "centred above the bar";
}

/// A character screen that keeps the keys it is given, taking them or not.
class KeyTakingScreen : public WWindow {
public:
    // The vector stays with the caller and must outlive the screen, since keys are written
    // straight into it.
    KeyTakingScreen(WWindow* parent, bool takes, std::vector<int>& seen)
        : WWindow(parent, Rect(0, 0, 100, 100)), takes_(takes), seen_(seen) {}
    bool onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t) override {
        seen_.push_back(key);
        return takes_;
    }

private:
    bool takes_;
    std::vector<int>& seen_;
};

// The screen sees the key first, and its return value decides what follows: true ends the matter
// and the screen stays, false lets the game close it. In both cases the main window reports the
// key as handled.
TEST_F(GameMainTest, theCharacterScreenIsOfferedReturnAndEscapeBeforeTheGameClosesIt) {
    select(true);
    const struct {
        const char* name;
        std::uint8_t key;
        bool takes;
        bool stillOpen;
    } cases[] = {{"return taken", 10, true, true},
                 {"escape taken", controls::kEscapeKey, true, true},
                 {"return left to the game", 10, false, false},
                 {"escape left to the game", controls::kEscapeKey, false, false}};
    for (const auto& c : cases) {
        std::vector<int> seen;
        // Installed anew in each round, because it refers to that round's case and its own seen
        // vector.
        inGameScreenFactories().character = [&](WWindow* parent, EntityHandle, std::int32_t) -> WWindow* {
            return new KeyTakingScreen(parent, c.takes, seen);
        };
        main->openWindow(3);
        ASSERT_NE(main->character, nullptr) << c.name;
        EXPECT_TRUE(main->onKeyPress(c.key, 0, 0)) << c.name;
        EXPECT_EQ(seen, std::vector<int>{c.key}) << c.name;
        EXPECT_EQ(main->currentWindowId() == 3, c.stillOpen) << c.name;
        // The screen holds a reference to seen, so it has to be deleted before the round ends and
        // the vector goes away.
        main->openWindow(0);
        manager.flushDeletes();
    }
}

// A screen that closes on its own does not pass through openWindow, so the main window's field
// must be cleared when the screen is deleted. A key pressed afterwards would otherwise be offered
// to a destroyed window.
TEST_F(GameMainTest, aScreenThatClosesItselfLeavesNoPointerAndTheKeysGoOnToTheGame) {
    select(true);
    std::vector<int> seen;
    inGameScreenFactories().character = [&](WWindow* parent, EntityHandle, std::int32_t) -> WWindow* {
        return new KeyTakingScreen(parent, true, seen);
    };
    for (const std::int32_t id : {3, 1}) {
        SCOPED_TRACE(id);
        main->openWindow(id);
        WWindow* screen = id == 3 ? main->character : main->squadEquip;
        ASSERT_NE(screen, nullptr);
        // Its own Done: the window goes without the game being asked.
        screen->close(4);
        manager.flushDeletes();
        EXPECT_EQ(id == 3 ? main->character : main->squadEquip, nullptr);
        EXPECT_TRUE(main->onKeyPress(10, 0, 0));
        EXPECT_TRUE(seen.empty()) << "no key reaches a gone screen";
        main->openWindow(0);
        manager.flushDeletes();
    }
}

/// A screen's placement as the dispatcher records it, and the field that names the screen.
struct PlacedScreen {
    std::int32_t dx, dy, hAnchor, vAnchor;
    // Null for a screen that the main window keeps no field for, as with id 2.
    const char* field;
};

/// The screen field of the main window by its name; null for an unknown name.
WWindow* screenField(const WGameMain& main, const std::string& name) {
    const std::pair<const char*, WWindow*> fields[] = {
        {"squadEquip", main.squadEquip},
        {"loot", main.loot},
        {"steal", main.steal},
        {"barter", main.barter},
        {"barterTable", main.barterTable},
        {"recruit", main.recruit},
        {"options", main.options},
        {"skillChooser", main.skillChooser},
        {"character", main.character},
        {"kavdex", main.kavdex},
        {"speech", main.speech},
        {"pauseWindow", main.pauseWindow},
        {"playerList", main.playerList},
    };
    for (const auto& [fieldName, window] : fields)
        if (name == fieldName) return window;
    // An unknown name gives the same answer as a closed screen, so the spellings in the tests'
    // tables must match the ones above.
    return nullptr;
}

// Checks the placements in order, then that the fields outside the id's own are null. Anchors 2
// and 2 are those of the character screen, which another test finds centred above the bar.
TEST_F(GameMainTest, eachIdRecordsItsPlacementsAndSetsOnlyItsOwnFields) {
    select(true);
    const auto frontEndScreen = [](WWindow* parent) { return new WWindow(parent, Rect(0, 0, 100, 100)); };
    inGameScreenFactories().character = [&](WWindow* parent, EntityHandle, std::int32_t) {
        return frontEndScreen(parent);
    };
    inGameScreenFactories().recruit = [&](WWindow* parent, Client&, WGameWorld*, EntityHandle) {
        return frontEndScreen(parent);
    };
    struct Case {
        std::int32_t id;
        std::vector<PlacedScreen> placed;
    };
    const Case cases[] = {
        {1, {{0, 0, 0, 2, "squadEquip"}}},
        {2, {{0, 0, 2, 2, nullptr}}},
        {3, {{0, 0, 2, 2, "character"}}},
        {4, {{0, 0, 0, 2, "squadEquip"}, {0, 0, 1, 2, "loot"}}},
        {5, {{0, 0, 0, 2, "squadEquip"}, {0, 0, 1, 2, "steal"}}},
        {6, {{0, 0, 0, 2, "squadEquip"}, {0, 0, 1, 2, "barter"}, {190, 180, 0, 654, "barterTable"}}},
        {7, {{0, 0, 0, 2, "squadEquip"}, {0, 0, 1, 2, "barter"}, {190, 180, 0, 654, "barterTable"}}},
        {8, {{0, 0, 2, 100, "recruit"}}},
        {9, {{0, 0, 2, 100, "options"}}},
        {10, {{0, 0, 1, 2, "skillChooser"}}},
        {11, {{0, 0, 2, 2, "kavdex"}}},
        {12, {{0, 0, 2, 1, "speech"}}},
        {13, {{0, 0, 2, 2, "pauseWindow"}}},
        {14, {{0, 0, 2, 2, "playerList"}}},
    };
    const char* const allFields[] = {"squadEquip", "loot",        "steal",        "barter",    "barterTable",
                                     "recruit",    "options",     "skillChooser", "character", "kavdex",
                                     "speech",     "pauseWindow", "playerList"};
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id));
        main->openWindow(c.id);
        // Stops the test on a wrong count, because the loop below indexes placements by the
        // expected size.
        ASSERT_EQ(main->placements.size(), c.placed.size());
        std::vector<std::string> named;
        for (std::size_t i = 0; i < c.placed.size(); ++i) {
            const WindowPlacement& entry = main->placements[i];
            const PlacedScreen& want = c.placed[i];
            EXPECT_EQ(entry.dx, want.dx);
            EXPECT_EQ(entry.dy, want.dy);
            EXPECT_EQ(entry.hAnchor, want.hAnchor);
            EXPECT_EQ(entry.vAnchor, want.vAnchor);
            EXPECT_FALSE(entry.keepOpen) << "the client has started";
            if (want.field == nullptr) continue;
            named.emplace_back(want.field);
            EXPECT_EQ(screenField(*main, want.field), entry.window) << want.field;
        }
        // Catches a pointer left over from the id before: after id 7, for example, barter and
        // barterTable must be null again once id 8 is open. For id 2 no name was collected, so all
        // the fields are checked.
        for (const char* field : allFields) {
            if (std::find(named.begin(), named.end(), field) != named.end()) continue;
            EXPECT_EQ(screenField(*main, field), nullptr) << field << " is not this id's";
        }
    }
    main->openWindow(0);
    manager.flushDeletes();
    EXPECT_EQ(main->playerList, nullptr) << "the started game's list goes with the change";
}

// The sequences repeat ids and jump between pausing and ordinary screens, such as 13 twice in a
// row or 15 followed by 15. A pause taken twice or given back twice would show in the count after
// the final return to 0.
TEST_F(GameMainTest, afterAnySequenceOfIdsNoPauseIsLeftAndLootIsCancelledOnEveryWayOut) {
    select(true);
    // Answers no to the quit question, both for id 15 and for the Escape route below, so the game
    // goes on.
    answer = 2;
    const std::vector<std::int32_t> sequences[] = {
        {13, 9, 13, 2, 15, 6, 13, 16},           {9, 2, 9, 13, 13, 0}, {13, -1},
        {2, 13, 15, 11, 12, 10, 13, 7, 4, 5, 1}, {15, 15, 13, 9},
    };
    for (const auto& sequence : sequences) {
        std::string trace;
        for (const std::int32_t id : sequence) {
            trace += std::to_string(id) + " ";
            main->openWindow(id);
        }
        SCOPED_TRACE(trace);
        main->openWindow(0);
        manager.flushDeletes();
        EXPECT_EQ(world->pauseCount, 0);
        EXPECT_EQ(world->paused, 0);
    }

    // The loot window left by toggling it, by Escape's quit question and by a
    // screen that closes itself for the game view: one cancel each.
    const std::function<void()> routes[] = {
        [&] { main->toggleWindow(4); },
        [&] {
            // Sent through the manager rather than to the main window, so the key takes the normal
            // way to its receiver.
            KeyPressEvent escape(0, 0, controls::kEscapeKey, 0);
            manager.evtKeyPress(&escape);
        },
        [&] { main->openWindow(InGameWindow::kGameView); },
    };
    for (const auto& leave : routes) {
        main->openWindow(4);
        const std::size_t before = client.commandQueue().size();
        leave();
        EXPECT_EQ(main->windowId, 0);
        ASSERT_EQ(client.commandQueue().size(), before + 1);
        EXPECT_EQ(client.commandQueue().back().opcode, 33);
        EXPECT_EQ(client.commandQueue().back().actor, unit->getHandle().index);
    }
}

// The receiver is chosen by squad order among the selected members. The second unit is made the
// player's current entity, yet with both selected the cancel still goes to the first.
TEST_F(GameMainTest, theLootCancelGoesToTheFirstSelectedUnitOfTheSquad) {
    worldtest::TestUnit* other = worldtest::TestUnit::create(Vector3(14.0f, 0.0f, 10.0f));
    worldtest::give(*world, other, 1);
    world->players[1].currentEntity = other->getHandle();
    struct Case {
        bool firstSelected, otherSelected;
        const worldtest::TestUnit* cancelled;
    };
    const Case cases[] = {{false, true, other}, {true, true, unit}, {true, false, unit}};
    for (const Case& c : cases) {
        select(c.firstSelected);
        other->mapFlags = c.otherSelected ? MapObject::kMarked : std::uint8_t{0};
        main->openWindow(4);
        // Without this check, a loot window that failed to open would let the last line read a
        // cancel queued in an earlier round.
        ASSERT_EQ(main->windowId, 4);
        main->openWindow(0);
        EXPECT_EQ(client.commandQueue().back().actor, c.cancelled->getHandle().index);
    }
}

}  // namespace

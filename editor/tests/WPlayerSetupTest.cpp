/*
 * Drives the player, team and controller setup dialogs as a user would and checks what reaches the
 * shared theWorld. A test prepares the world, opens a dialog on the manager's root window, works
 * its controls and then compares the world's data with what the controls show. Posted edits and
 * selections need a flush before they are checked. World data changed behind an open dialog needs
 * a refill or a refresh before the dialog shows it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ToolBarParam.h"
#include "editor/WPlayerSetup.h"
#include "editor/WTeamSetup.h"
#include "editor/tests/MissionDialogFixture.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "game/entity/Entity.h"
#include "game/gui/widgets/WToolBar.h"

namespace {

using dialogtest::text;

// On a relation cell, left lowers the value by one, right raises it by one and middle sets it back
// to 0.
constexpr std::uint8_t kLeftPress = 1;
constexpr std::uint8_t kRightPress = 2;
constexpr std::uint8_t kMiddlePress = 3;

class SidesSetupTest : public editortest::MissionDialogTest {
protected:
    static void flush() { flushEvents(); }
    // The entity outlives the dialog, so the test that makes one removes it and flushes the
    // deletions before it ends.
    static Entity* ownedItem(std::int32_t player) {
        Entity* item = entityClassAt(findEntityClassIndex(String("GenericItem")))->create(true);
        item->playerIndex = player;
        return item;
    }
    // The table is laid out in rows of nine, so relation(2, 5) reads slot 23 and relation(5, 2)
    // reads slot 47: the two directions are stored apart. Both arguments must lie in 0 to 8.
    static std::int8_t relation(std::int32_t a, std::int32_t b) {
        return theWorld->defaultRelations[static_cast<std::size_t>(9 * a + b)];
    }
    // Takes a target size, not a number to add: a world with two players gains two from
    // addPlayers(4), and one already that large is left as it is.
    static void addPlayers(std::int32_t upTo) {
        while (static_cast<std::int32_t>(theWorld->players.size()) < upTo) {
            Player player;
            player.name = String("extra");
            theWorld->addPlayer(player);
        }
    }
    // Opening again builds the new dialog first and then destroys the old one, which ends
    // references returned earlier.
    WPlayerSetup& openPlayers() {
        players = std::make_unique<WPlayerSetup>(manager.root(), Rect(100, 100, 500, 500));
        flush();
        return *players;
    }
    WTeamSetup& openTeams() {
        teams = std::make_unique<WTeamSetup>(manager.root(), Rect(100, 100, 500, 500));
        flush();
        return *teams;
    }
    // Needs openPlayers() first, since it reads through players. The flush lets the dialog take in
    // the selection before the next step relies on it.
    void selectPlayer(std::int32_t index) {
        players->playerList()->itemAt(index)->select();
        flush();
    }

    // Both pointers are empty until the matching open call. As members of the derived class, the
    // dialogs are destroyed before the base fixture's members.
    std::unique_ptr<WPlayerSetup> players;
    std::unique_ptr<WTeamSetup> teams;
};

// With players 0 to 3, removing 2 gives its entity to player 0, shifts the entity of 3 down to 2
// and leaves that of 1 alone. Entity indices must move together with the player list, or items
// would change owner when the gap closes.
TEST_F(SidesSetupTest, removeSparesTheFirstTwoPlayersAndHandsTheRemovedOnesEntitiesToTheScenery) {
    addPlayers(4);
    Entity* ofTwo = ownedItem(2);
    Entity* ofThree = ownedItem(3);
    Entity* ofOne = ownedItem(1);
    openPlayers();
    for (const std::int32_t fixed : {0, 1}) {
        selectPlayer(fixed);
        press(players.get(), "Remove");
        EXPECT_EQ(theWorld->players.size(), 4u) << fixed;
    }
    selectPlayer(2);
    press(players.get(), "Remove");
    ASSERT_EQ(theWorld->players.size(), 3u);
    EXPECT_EQ(ofTwo->playerIndex, 0);
    EXPECT_EQ(ofThree->playerIndex, 2);
    EXPECT_EQ(ofOne->playerIndex, 1);
    EXPECT_EQ(players->selectedPlayer(), 2) << "the new last player";
    for (std::size_t i = 0; i < theWorld->players.size(); ++i)
        EXPECT_EQ(theWorld->players[i].index, static_cast<std::int32_t>(i));

    // The name uses the count before adding, so three players give "Player 3", which matches the
    // new index.
    press(players.get(), "Add");
    ASSERT_EQ(theWorld->players.size(), 4u);
    EXPECT_EQ(theWorld->players[3].index, 3);
    EXPECT_EQ(text(theWorld->players[3].name), "Player 3");
    for (Entity* item : {ofTwo, ofThree, ofOne}) item->remove();
    theWorld->flushDeletedEntities();
}

// The starting world holds two players, so one Add makes three while the selection stays on player
// 0. The list text is the index and the name, followed by the control type in brackets for the
// human player; the added one has no such suffix.
TEST_F(SidesSetupTest, addNamesThePlayerAfterTheCountAndTheListShowsTheControlType) {
    openPlayers();
    press(players.get(), "Add");
    ASSERT_EQ(theWorld->players.size(), 3u);
    EXPECT_EQ(text(theWorld->players[2].name), "Player 2");
    EXPECT_EQ(players->selectedPlayer(), 0);
    auto* human = dynamic_cast<WStdItem*>(players->playerList()->itemAt(1));
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(text(human->itemText()), "1. Human (Human)");
    auto* added = dynamic_cast<WStdItem*>(players->playerList()->itemAt(2));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(text(added->itemText()), "2. Player 2");
}

TEST_F(SidesSetupTest, aTypedTeamIsLimitedToZeroToEightAndNamedFromTheTeams) {
    openPlayers();
    selectPlayer(1);
    struct Case {
        std::int32_t typed;
        std::int32_t stored;
    };
    for (const Case c : {Case{12, 8}, Case{-3, 0}, Case{4, 4}}) {
        // The new value reaches the dialog through the posted change event, which the flush
        // delivers. Typing 12 stores 8, and the box is rewritten to 8 as well, so it doesn't go on
        // showing a number the world doesn't hold.
        players->teamBox()->setValue(c.typed);
        players->teamBox()->postTextChanged();
        flush();
        EXPECT_EQ(theWorld->players[1].info.team, c.stored) << c.typed;
        EXPECT_EQ(players->teamBox()->getValue(), c.stored) << c.typed;
        EXPECT_EQ(players->teamNameText()->text(), theWorld->teams[static_cast<std::size_t>(c.stored)].name);
    }
    // A team past the World's nine, as a file may hold, names nothing.
    theWorld->players[1].info.team = 11;
    // The limit applies to typed input, so a team of 11 gets as far as the name lookup, which must
    // not index the teams with it.
    players->refill();
    EXPECT_EQ(text(players->teamNameText()->text()), "");
}

TEST_F(SidesSetupTest, setupAiShowsForAComputerPlayerAndItsRowsEditTheController) {
    addPlayers(3);
    openPlayers();
    selectPlayer(2);
    EXPECT_FALSE(players->setupAiButton()->isVisible());
    chooseEntry(players->typeList(), "Computer");
    EXPECT_EQ(theWorld->players[2].controlType, Player::Computer);
    EXPECT_TRUE(players->setupAiButton()->isVisible());
    EXPECT_EQ(text(players->typeList()->getSelectedText()), "Computer");
    // The closing step is queued before the click because the click opens a modal dialog that has
    // to be ended from within.
    then([this] { closeTop(DialogResult::kCancel); });
    click(players->setupAiButton());
    flush();
    EXPECT_EQ(shownTitles, std::vector<std::string>{"Controller Setup"});
    selectPlayer(1);
    EXPECT_FALSE(players->setupAiButton()->isVisible());

    // Choosing Computer has given the player a controller entity. The check compares with the
    // world's null entity, not with nullptr, because that is what stands for a missing entity
    // here.
    Entity* controller = theWorld->players[2].controller.resolve();
    ASSERT_NE(controller, theWorld->getNullEntity());
    WControllerSetup setup(manager.root(), Rect(100, 100, 400, 500), theWorld->players[2].controller);
    const std::vector<ToolBarParam>& rows = setup.propertyBar()->params();
    // The row is found by its label, so the test doesn't depend on the order of the properties; -1
    // means no such row.
    std::int32_t tagRow = -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (text(rows[i].label) == "Move Target Tag") tagRow = static_cast<std::int32_t>(i);
    ASSERT_GE(tagRow, 0);
    ToolBarParam changed = rows[static_cast<std::size_t>(tagRow)];
    changed.text = String("gate");
    ToolBarParamChangedEvent event(setup.propertyBar(), tagRow, changed);
    setup.onRowChanged(&event);
    EXPECT_EQ(text(controller->getMoveTargetTag()), "gate");

    // A handle whose entity is gone lists nothing and writes nothing.
    EntityHandle stale = theWorld->players[2].controller;
    controller->remove();
    theWorld->flushDeletedEntities();
    WControllerSetup gone(manager.root(), Rect(100, 100, 400, 500), stale);
    EXPECT_TRUE(gone.propertyBar()->params().empty());
    // The event reuses the old row number although the new bar has no rows. The null entity's tag
    // is checked afterwards to show that the write did not land there.
    ToolBarParamChangedEvent late(gone.propertyBar(), tagRow, changed);
    gone.onRowChanged(&late);
    EXPECT_EQ(text(theWorld->getNullEntity()->getMoveTargetTag()), "");
}

TEST_F(SidesSetupTest, cellsStepWithTheButtonsWithinPlusMinusTenAndATeamsOwnCellIgnoresPresses) {
    openTeams();
    WAlignmentControl* cell = teams->cell(2, 5);
    // Ten presses take a cell from 0 to -10, so the surplus ones must change nothing.
    for (int i = 0; i < 12; ++i) pressWith(cell, kLeftPress);
    EXPECT_EQ(cell->value(), -10);
    EXPECT_EQ(relation(2, 5), -10);
    EXPECT_EQ(cell->relationColour().r, 1.0f);
    // Twenty presses lead from -10 to 10, and the last five run into the upper limit.
    for (int i = 0; i < 25; ++i) pressWith(cell, kRightPress);
    EXPECT_EQ(cell->value(), 10);
    EXPECT_EQ(relation(2, 5), 10);
    pressWith(cell, kMiddlePress);
    EXPECT_EQ(cell->value(), 0);
    EXPECT_EQ(relation(2, 5), 0);

    // Slot 30 is team 3's relation to itself. It is written directly because the cell refuses
    // edits, and the refresh makes the cell pick up the 4.
    theWorld->defaultRelations[9 * 3 + 3] = 4;
    WAlignmentControl* own = teams->cell(3, 3);
    own->refresh();
    pressWith(own, kLeftPress);
    own->setValue(-7);
    EXPECT_EQ(own->value(), 4) << "the stored value shows";
    EXPECT_EQ(relation(3, 3), 4);
    const ColorVector black = own->relationColour();
    EXPECT_EQ(black.r + black.g + black.b, 0.0f);
}

TEST_F(SidesSetupTest, mutualFeelingMirrorsAChangeAndWithoutItTheTwoStayApart) {
    openTeams();
    for (const bool mutual : {false, true}) {
        // Both rounds start from zero. The cells are refreshed because the table was changed
        // behind them; four left presses then give -4 at (2, 5), and at (5, 2) only when the box
        // is ticked.
        theWorld->defaultRelations.fill(0);
        teams->mutualBox()->setChecked(mutual, false);
        for (WAlignmentControl* cell : {teams->cell(2, 5), teams->cell(5, 2)}) cell->refresh();
        for (int i = 0; i < 4; ++i) pressWith(teams->cell(2, 5), kLeftPress);
        EXPECT_EQ(relation(2, 5), -4) << mutual;
        EXPECT_EQ(relation(5, 2), mutual ? -4 : 0) << mutual;
        EXPECT_EQ(teams->cell(5, 2)->value(), mutual ? -4 : 0) << mutual;
    }
}

TEST_F(SidesSetupTest, anUntickedTeamDarkensItsRowAndColumnWhichStillTakeClicks) {
    openTeams();
    const ColorVector neutral = teams->cell(1, 2)->relationColour();
    EXPECT_EQ(neutral.g, 1.0f);
    click(teams->enabledBox(4));
    flush();
    EXPECT_EQ(theWorld->teams[4].mpEnabled, 0);
    for (std::int32_t other = 1; other <= 8; ++other) {
        if (other == 4) continue;
        for (WAlignmentControl* cell : {teams->cell(4, other), teams->cell(other, 4)}) {
            EXPECT_TRUE(cell->dimmed()) << other;
            // Dimming divides the colour by 1.5, so a green of 1.0 shows as about 0.667.
            EXPECT_FLOAT_EQ(cell->relationColour().g, 1.0f / 1.5f) << other;
        }
        // Picks a cell outside row and column 4 that isn't a team's own: (1, 2) for team 1 and
        // (other, 1) for the rest.
        EXPECT_FALSE(teams->cell(other, other == 1 ? 2 : 1)->dimmed()) << other;
    }
    pressWith(teams->cell(4, 6), kRightPress);
    EXPECT_EQ(relation(4, 6), 1);
}

TEST_F(SidesSetupTest, teamNamesTypedInTheBoxesReachTheTeams) {
    openTeams();
    teams->nameBox(3)->setText(String("Raiders"));
    teams->nameBox(3)->postTextChanged();
    flush();
    EXPECT_EQ(text(theWorld->teams[3].name), "Raiders");
}

}  // namespace

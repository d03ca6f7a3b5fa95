// The save and load screens from a running game: Ctrl+S opens the save screen
// with the new save's header built from the game view, Ctrl+L the load
// screen; neither opens in a network game. Quick save and quick load go
// through one fixed file.
#include <gtest/gtest.h>

#include "campaign/Campaign.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "engine/gui/ControlSupport.h"
#include "engine/image/FilterManager.h"
#include "engine/window/KeyEvent.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

// Both key codes are the ASCII values of the capital letters. The first test also passes the
// control characters that go with them: 19 for S, the 19th letter, and 12 for L, the 12th.
constexpr std::uint8_t kLetterS = 83;
constexpr std::uint8_t kLetterL = 76;
constexpr std::uint16_t kControl = 8;

// Gives each test a temporary drive as the file manager's search path, so quick saves are looked
// up there. The filter manager and the interface texts are global, so the fixture sets them up for
// each test and drops them afterwards. A test that fills another global, such as
// Language::gameTexts, theCampaign or the pending load path, has to restore it itself.
class GameMainSaveTest : public gamemaintest::GameMainTest {
protected:
    // The drive member is built before this body runs, so its path can already be used here.
    GameMainSaveTest() {
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        FilterManager::resetForTests();
        FilterManager::create();
        Language::interfaceTexts.insert(String("saveLoad_newDescription"), String("New Saved Game"));
    }
    ~GameMainSaveTest() override {
        Language::interfaceTexts.clear();
        FilterManager::resetForTests();
    }
    /// The screen over the game window.
    WSaveLoad* openScreen() const {
        // Looks only at direct children and returns the first match, so a test that opens a second
        // screen must get rid of the first one before it asks again.
        for (WWindow* child = main->firstChild(); child != nullptr; child = child->next())
            if (auto* screen = dynamic_cast<WSaveLoad*>(child)) return screen;
        return nullptr;
    }

    testsupport::TempDrive drive;
};

TEST_F(GameMainSaveTest, ctrlSOpensTheSaveScreenWithTheGamesOwnHeaderAndCtrlLTheLoadScreen) {
    EXPECT_TRUE(main->onKeyPress(kLetterS, 19, kControl));
    WSaveLoad* save = openScreen();
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->saveMode);
    ASSERT_FALSE(save->list->items().empty());
    // The reference points into the list item and dies with the screen, so it must not be used
    // after the delete below. The assertion above keeps itemAt(0) from reading an empty list.
    const SaveHeader& shown = static_cast<WSaveGameItem*>(save->list->itemAt(0))->header;
    EXPECT_STREQ(shown.description.c_str(), "New Saved Game") << "named only when built from a game view";
    EXPECT_EQ(save->saveContext, &client);
    // With the save screen still among the children, openScreen could return it instead of the
    // load screen, and the saveMode check below would then judge the wrong window.
    delete save;

    EXPECT_TRUE(main->onKeyPress(kLetterL, 12, kControl));
    WSaveLoad* load = openScreen();
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->saveMode);
}

// Calls the two open methods directly, without the keys, so the refusal has to come from the
// methods themselves.
TEST_F(GameMainSaveTest, neitherScreenOpensInANetworkGame) {
    world->multiplayer = 1;
    main->openSaveScreen();
    main->openLoadScreen();
    EXPECT_EQ(openScreen(), nullptr);
}

// Each row sets up one situation and states in its last field whether the save should run. A
// cooldown period other than 0 means the timer is armed.
TEST_F(GameMainSaveTest, quickSaveRunsOnlyOverTheGameWithALivingMemberAndNotTwiceAtOnce) {
    // The fixture's World cannot be written (its units are test entities), so
    // a run save shows as the cooldown armed again, the pause and the keys released.
    unit->actor = true;
    struct QuickSaveCase {
        const char* label;
        std::int32_t id;
        bool multiplayer;
        bool alive;
        bool cooling;
        bool saved;
    };
    // The cooling row relies on the cooldown that already runs when a test begins. Each pass ends
    // by stopping that timer, so this row stands first.
    for (const QuickSaveCase& c :
         std::vector<QuickSaveCase>{{"the cooldown after the window opened", 0, false, true, true, false},
                                    {"the loot screen", InGameWindow::kLoot, false, true, false, false},
                                    {"a network game", 0, true, true, false, false},
                                    {"no living member", 0, false, false, false, false},
                                    {"the game view", 0, false, true, false, true},
                                    {"the squad screen", InGameWindow::kSquadEquip, false, true, false, true},
                                    {"the skill chooser", InGameWindow::kSkillChooser, false, true, false, true}}) {
        SCOPED_TRACE(c.label);
        select(true);
        main->openWindow(c.id);
        world->multiplayer = c.multiplayer ? 1 : 0;
        unit->alive = c.alive;
        // Rows that are not about the cooldown stop it first, so a period other than 0 afterwards
        // can only come from the action.
        if (!c.cooling) controls::stopTimer(main->quickSaveCooldown);
        main->runKeyAction(String("quickSave"));
        // The loot screen row expects 0, since the timer was stopped and no save runs. The game
        // view row expects it armed by the save, and the first row expects it still running though
        // nothing was saved.
        EXPECT_EQ(main->quickSaveCooldown.period != 0, c.saved || c.cooling);
        EXPECT_FALSE(main->inputBlocked);
        EXPECT_EQ(world->paused, 0) << "the pause ends with the save";
        controls::stopTimer(main->quickSaveCooldown);
    }
    world->multiplayer = 0;
    unit->alive = true;
}

// A quick save has no screen of its own: when it cannot be written the
// player is told, as the save screen tells him.
TEST_F(GameMainSaveTest, aQuickSaveThatCannotBeWrittenSaysSo) {
    Language::interfaceTexts.insert(String("saveFile_fail"), String("The file could not be saved"));
    unit->actor = true;
    unit->alive = true;
    select(true);
    controls::stopTimer(main->quickSaveCooldown);
    // The capture must exist before the action runs, because the message is raised during it.
    testsupport::WarningCapture warnings;
    main->runKeyAction(String("quickSave"));
    // The cooldown is armed even though the write fails, which shows that the attempt got past the
    // refusals and the message comes from the write.
    EXPECT_NE(main->quickSaveCooldown.period, 0u) << "the save ran";
    EXPECT_TRUE(warnings.contains("The file could not be saved"));
    EXPECT_FALSE(main->inputBlocked);
    EXPECT_EQ(world->paused, 0);
    controls::stopTimer(main->quickSaveCooldown);
}

// Makes three attempts and lifts one obstacle at a time. The file's content is no real save, which
// does not matter here: quick load only records the path and closes the window.
TEST_F(GameMainSaveTest, quickLoadMakesTheQuickSaveThePendingLoadAndClosesTheGame) {
    drive.write("quicksave.sav", "a saved game");
    main->runKeyAction(String("quickLoad"));
    EXPECT_TRUE(frontEndState().pendingLoadPath.empty()) << "not while the cooldown runs";
    controls::stopTimer(main->quickSaveCooldown);
    world->multiplayer = 1;
    main->runKeyAction(String("quickLoad"));
    EXPECT_TRUE(frontEndState().pendingLoadPath.empty()) << "not in a network game";
    world->multiplayer = 0;
    main->runKeyAction(String("quickLoad"));
    EXPECT_STREQ(frontEndState().pendingLoadPath.c_str(), "/c:/quicksave.sav");
    EXPECT_TRUE(main->hasState(WWindow::kDeletePending)) << "closed for the front end to load";
    // This destroys the game window, so main is cleared to leave no dangling pointer for the
    // teardown. The pending path is global and would break later tests that expect it empty.
    manager.flushDeletes();
    main = nullptr;
    frontEndState().pendingLoadPath = String();
}

TEST_F(GameMainSaveTest, aQuickLoadWithoutTheFileSaysSoAndKeepsTheGame) {
    Language::gameTexts.insert(String("mission_noQuickSave"), String("There is no quick save"));
    // With the cooldown stopped and no network game, the missing file is the only reason left to
    // refuse.
    controls::stopTimer(main->quickSaveCooldown);
    testsupport::WarningCapture warnings;
    main->runKeyAction(String("quickLoad"));
    EXPECT_TRUE(warnings.contains("There is no quick save"));
    EXPECT_TRUE(frontEndState().pendingLoadPath.empty());
    EXPECT_FALSE(main->hasState(WWindow::kDeletePending));
    // The fixture's destructor clears only the interface texts, so this table is emptied here.
    Language::gameTexts.clear();
}

TEST_F(GameMainSaveTest, aSaveDuringATradeIsRefusedWithTheReason) {
    Language::interfaceTexts.insert(String("save_duringTrade"), String("Finish the trade first"));
    unit->actor = true;
    select(true);
    main->openWindow(InGameWindow::kBarter);
    ASSERT_NE(main->barterTable, nullptr);
    struct Case {
        const char* what;
        std::uint8_t key;
        std::uint16_t modifiers;
    } const cases[] = {{"Ctrl+S", kLetterS, kControl}, {"F6", 134, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A running cooldown would block the quick save by itself and hide whether the trade was
        // the reason.
        controls::stopTimer(main->quickSaveCooldown);
        testsupport::WarningCapture warnings;
        KeyPressEvent press(0, 0, c.key, c.modifiers);
        // The press goes in through the window manager, so the key's whole route to the action is
        // covered, unlike in the tests that call runKeyAction.
        manager.evtKeyPress(&press);
        flush();
        EXPECT_TRUE(warnings.contains("Finish the trade first"));
        EXPECT_EQ(openScreen(), nullptr);
        EXPECT_FALSE(drive.exists("quicksave.sav"));
        // The player reads the box and sends it away with Return.
        KeyPressEvent ok(0, 0, 10, 0);
        manager.evtKeyPress(&ok);
        flush();
        // The message box has to be gone before the next pass, whose key press is meant for the
        // game.
        manager.flushDeletes();
    }
}

TEST_F(GameMainSaveTest, toughGuyModeRefusesTheQuickSaveOutsideABunkerWithItsMessage) {
    Language::interfaceTexts.insert(String("toughguyError"), String("Not in tough-guy mode"));
    Campaign campaign;
    Campaign* previous = theCampaign;
    // The global points at a local object, so the previous pointer must be put back before the
    // test returns.
    theCampaign = &campaign;
    campaign.toughGuy = true;
    unit->actor = true;
    select(true);
    for (const bool bunker : {false, true}) {
        SCOPED_TRACE(bunker ? "in a bunker" : "in the field");
        world->isBunker = bunker ? 1 : 0;
        controls::stopTimer(main->quickSaveCooldown);
        testsupport::WarningCapture warnings;
        main->runKeyAction(String("quickSave"));
        // In the field (bunker false) the message appears, canSave is false and the timer stays at
        // 0. In a bunker all three turn round.
        EXPECT_EQ(warnings.contains("Not in tough-guy mode"), !bunker);
        EXPECT_EQ(main->canSave(), bunker);
        // A run save arms the cooldown again; a refused one leaves it stopped.
        EXPECT_EQ(main->quickSaveCooldown.period != 0, bunker);
    }
    world->isBunker = 0;
    theCampaign = previous;
}

TEST_F(GameMainSaveTest, aQuickLoadRightAfterAQuickSaveWaitsForTheCooldown) {
    // The file is put there by hand because the fixture's World cannot be written. The cooldown is
    // then the only thing that holds the first quick load back.
    drive.write("quicksave.sav", "a saved game");
    unit->actor = true;
    select(true);
    controls::stopTimer(main->quickSaveCooldown);
    main->runKeyAction(String("quickSave"));
    ASSERT_NE(main->quickSaveCooldown.period, 0u) << "the save ran";
    main->runKeyAction(String("quickLoad"));
    EXPECT_TRUE(frontEndState().pendingLoadPath.empty());
    EXPECT_FALSE(main->hasState(WWindow::kDeletePending));
    controls::stopTimer(main->quickSaveCooldown);
    main->runKeyAction(String("quickLoad"));
    EXPECT_STREQ(frontEndState().pendingLoadPath.c_str(), "/c:/quicksave.sav") << "later it loads";
    EXPECT_EQ(main->result(), 16);
    manager.flushDeletes();
    main = nullptr;
    frontEndState().pendingLoadPath = String();
}

// The bar's messages come from the World, from chat shown over the view and
// from what befalls a member: each takes a line of its own, whatever came
// before it (the World's save report left its line open to the next).
TEST_F(GameMainSaveTest, everyMessageOnTheBarTakesALineOfItsOwn) {
    // Empties the bar first, so that lines left from the setup do not count in the comparison.
    main->gameBar->messageList()->setText(String(), 0);
    world->postMessage(String("Game saved."), 0);
    main->onChatMessage(kOwnId, String("hello"), String("Hale: hello"), false);
    main->showEntityMessage(unit->getHandle(), String("Hale is hit."), 0, 0, 0);
    world->postMessage(String("Combat begins."), 0);

    // Four messages from three sources must give four entries in the order sent. Two that ran
    // together on one line would make the list shorter.
    const std::vector<std::string> lines = gamemaintest::barEntries(*main);
    EXPECT_EQ(lines, (std::vector<std::string>{"Game saved.", "Hale: hello", "Hale is hit.", "Combat begins."}));
}

TEST_F(GameMainSaveTest, nothingIsSavedWithoutAViewingPlayerOfTheSquad) {
    unit->actor = true;
    EXPECT_TRUE(main->canSave());
    // No squad belongs to network id 99, so canSave turns false although the unit is unchanged.
    // Putting kOwnId back makes the client the squad's player again.
    client.ownPlayer.networkId = 99;
    EXPECT_FALSE(main->canSave()) << "a viewer that is no squad's player";
    client.ownPlayer.networkId = kOwnId;
}

}  // namespace

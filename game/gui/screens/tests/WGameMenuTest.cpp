// The in-game menu over a running game: which of its buttons may be used, the
// pause it holds, the keys help, and saving and loading through the save and
// load screens on top of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/WQELButton.h"
#include "engine/gui/WButton.h"
#include "engine/image/FilterManager.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/WTutor.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "tests/support/MemoryNetwork.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

/// The host end of a session: counts who joins and leaves.
struct SessionHost : Network::Handler {
    // The transport is created on the hub the test passes in. The client's network is created on
    // the same hub, and that is how the two ends find each other.
    explicit SessionHost(testsupport::MemoryHub& hub) : transport(testsupport::MemoryNetwork::create(hub)) {}
    void playerJoined(NetworkPlayerId) override { ++joined; }
    void playerLeft(NetworkPlayerId) override { ++left; }
    void sessionLost() override {}
    void receiveMessage(const std::uint8_t*, std::uint32_t, NetworkPlayerId) override {}
    Ref<testsupport::MemoryNetwork> transport;
    // Both counts move only in the handler's callbacks, so a test polls the transport before it
    // reads them.
    int joined = 0;
    int left = 0;
};

// The answer to the load question that lets loading go on. The load test's table also has 16 and 0
// as answers, and both of them stop it before the load screen.
constexpr std::int32_t kMenuOkFlag = 4;
constexpr std::int32_t kMenuCancelFlag = 16;

class GameMenuTest : public gamemaintest::GameMainTest {
protected:
    // The question and the save or load screen are replaced by hooks that answer at once, so a
    // button press runs to its end inside the test. The search path points into the temporary
    // drive, which is where a test's own files are found.
    GameMenuTest() {
        fileManager().setSearchPath(String(drive.path().string().c_str()));
        FilterManager::resetForTests();
        FilterManager::create();
        unit->actor = true;
        // Counts the question and notes the pause while it is being asked; the state after the
        // press would not tell whether the game was held during it. The answer defaults to cancel,
        // so a test must opt in to get past it.
        WGameMenu::loadQuestion() = [this](WWindow*) {
            ++questions;
            pausedWhileAsked = world->paused != 0;
            return loadAnswer;
        };
        // One hook serves both screens, and saveMode tells which one was run. The order of the
        // entries in screens is the order in which the screens opened.
        WGameMain::saveLoadRun() = [this](WSaveLoad& screen) {
            screens.push_back(screen.saveMode ? "save" : "load");
            // A path is filled in on every run, even one that ends in a cancel. An empty
            // pendingLoadPath after a cancelled screen therefore shows that the result was
            // checked, not that there was no path to take.
            screen.path = String("/c:/user/save/chosen.sav");
            // The default of 0 closes the screen as cancelled, while the run itself still returns
            // the plain 0. Any other value is used for both.
            screen.close(screenResult == 0 ? WSaveLoad::kResultCancel : screenResult);
            return screenResult;
        };
    }
    // The hooks capture this fixture and theCampaign may point at its member, so all of them are
    // put back before the members go. The pending path is shared front-end state and would
    // otherwise reach the next test.
    ~GameMenuTest() override {
        WGameMenu::loadQuestion() = nullptr;
        WGameMain::saveLoadRun() = nullptr;
        theCampaign = previousCampaign;
        frontEndState().pendingLoadPath = String();
        FilterManager::resetForTests();
    }

    // Opens the menu by its id, as the game does, and then looks for it by type among the placed
    // windows. The result is null when no menu was placed, so callers assert on it before use.
    WGameMenu* openMenu() {
        main->openWindow(InGameWindow::kGameMenu);
        for (const WindowPlacement& entry : main->placements)
            if (auto* menu = dynamic_cast<WGameMenu*>(entry.window)) return menu;
        return nullptr;
    }
    // Calls the handler directly, with no hit test and no look at whether the button is enabled.
    // That lets a test reach the checks inside a handler whose button is greyed out.
    static void press(WQELButton* button, void (WGameMenu::*handler)(ButtonPressEvent*), WGameMenu& menu) {
        ButtonPressEvent event(button, Point());
        (menu.*handler)(&event);
    }

    testsupport::TempDrive drive;
    Campaign campaign;
    // Read while the members are initialised, before a test body can point theCampaign at the
    // campaign above.
    Campaign* previousCampaign = theCampaign;
    std::int32_t loadAnswer = kMenuCancelFlag;
    std::int32_t screenResult = 0;
    std::vector<std::string> screens;
};

// The flags are set before the menu is opened and the buttons are read right after, so each row
// checks what a newly opened menu decides. Tough guy mode outside a bunker shows the two rules
// apart: saving is refused while loading stays allowed.
TEST_F(GameMenuTest, saveFollowsWhetherTheGameMaySaveAndLoadIsRefusedInMultiplayer) {
    theCampaign = &campaign;
    struct ButtonCase {
        const char* label;
        bool multiplayer;
        bool toughGuy;
        bool bunker;
        bool alive;
        bool saveEnabled;
        bool loadEnabled;
    };
    for (const ButtonCase& c : std::vector<ButtonCase>{
             {"a plain game", false, false, false, true, true, true},
             {"multiplayer", true, false, false, true, false, false},
             {"tough guy outside a bunker", false, true, false, true, false, true},
             {"tough guy in a bunker", false, true, true, true, true, true},
             {"no living member", false, false, false, false, false, true},
         }) {
        SCOPED_TRACE(c.label);
        world->multiplayer = c.multiplayer ? 1 : 0;
        campaign.toughGuy = c.toughGuy;
        world->isBunker = c.bunker ? 1 : 0;
        unit->alive = c.alive;
        WGameMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->saveButton->isEnabled(), c.saveEnabled);
        EXPECT_EQ(menu->loadButton->isEnabled(), c.loadEnabled);
        EXPECT_TRUE(menu->keysHelpButton->isEnabled());
        // Leaving the menu and flushing the deletes gets rid of this row's menu, so the next row
        // opens a new one under its own flags.
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
    }
    // The last row leaves the unit dead, so the world is put back to a plain single-player state.
    world->multiplayer = 0;
    unit->alive = true;
}

// The save button is disabled in this state, as the table above shows, but the handler checks the
// rule again for itself. The test calls it directly to reach that second check.
TEST_F(GameMenuTest, savePressedInToughGuyModeOutsideABunkerShowsTheErrorAndOpensNoScreen) {
    Language::interfaceTexts.insert(String("toughguyError"), String("Not in this mode."));
    theCampaign = &campaign;
    campaign.toughGuy = true;
    WGameMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    // The capture starts after the menu is open, so it holds what the press reports and nothing
    // from building the menu.
    testsupport::WarningCapture warnings;
    press(menu->saveButton, &WGameMenu::onSaveGame, *menu);
    EXPECT_TRUE(warnings.contains("Not in this mode.")) << "the error box's message";
    EXPECT_TRUE(screens.empty());

    // The menu is the same one that was opened outside the bunker. The save screen now opens, so
    // the handler reads the world at the press and does not rely on what held when the menu was
    // built.
    world->isBunker = 1;
    press(menu->saveButton, &WGameMenu::onSaveGame, *menu);
    EXPECT_EQ(screens, std::vector<std::string>{"save"});
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameMenu) << "the save screen returns to the menu";
    // The texts are shared by the whole program, so the entry added above must not outlive the
    // test.
    Language::interfaceTexts.clear();
}

/// A root that shows one screen at a time, as the front end's does: a new
/// child closes the one it holds.
class OneScreenRoot : public WWindow {
public:
    explicit OneScreenRoot(WWindow* parent) : WWindow(parent, Rect(0, 0, 800, 600)) {}
    // The old child is closed before the new one is added. Whatever is opened with this root as
    // its parent therefore closes the game window, which is the mistake the next test would catch.
    void addChild(WWindow* child, bool atBottom) override {
        if (WWindow* old = firstChild()) old->close(16);
        WWindow::addChild(child, atBottom);
    }
};

TEST_F(GameMenuTest, savingOrAskingToQuitOnTheFrontEndsRootLeavesTheGameRunning) {
    // The game window is the front end's one screen; what it opens over itself
    // must not take its place, or a save would end the game it saved.
    delete main;
    auto* root = new OneScreenRoot(&manager);
    main = new WGameMain(root, client);
    std::vector<WWindow*> parents;
    // Replaces the fixture's hook in order to record the parent, which must be read before the
    // screen is closed.
    WGameMain::saveLoadRun() = [&parents](WSaveLoad& screen) {
        parents.push_back(screen.parent());
        screen.close(WSaveLoad::kResultOk);
        return WSaveLoad::kResultOk;
    };
    WGameMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->saveButton, &WGameMenu::onSaveGame, *menu);
    ASSERT_EQ(parents.size(), 1u);
    EXPECT_EQ(parents.front(), main) << "the save screen lies over the game";
    // Had the screen been a child of the root, adding it would have closed the game window, and
    // this state would be set.
    EXPECT_FALSE(main->hasState(WWindow::kDeletePending)) << "the game goes on after a save";
    WWindow* asked = nullptr;
    // The 2 stands for a no, so the game window must survive the question as well as the save.
    WGameMain::quitQuestion() = [&asked](WWindow* parent) {
        asked = parent;
        return 2;
    };
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->exitButton, &WGameMenu::onExit, *menu);
    EXPECT_EQ(asked, main) << "the question lies over the game";
    EXPECT_FALSE(main->hasState(WWindow::kDeletePending)) << "a no keeps the game";
    // Pending windows go first, while their parents still exist, then the game window, then the
    // root it lies in. The pointer is cleared so that the fixture is not left with a deleted
    // window.
    manager.flushDeletes();
    delete main;
    main = nullptr;
    delete root;
}

// The rows go through the two gates in order. A refused question must keep the load screen from
// opening, and a cancelled load screen must keep the mission; only a yes followed by a chosen save
// passes both.
TEST_F(GameMenuTest, loadAsksFirstAndOnlyAnAcceptedLoadScreenLeavesTheMission) {
    struct LoadCase {
        const char* label;
        std::int32_t answer;
        std::int32_t screenResult;
        std::vector<std::string> screens;
        bool leaves;
    };
    for (const LoadCase& c : std::vector<LoadCase>{
             {"the question cancelled", kMenuCancelFlag, 0, {}, false},
             {"the question closed otherwise", 0, 0, {}, false},
             {"the load screen cancelled", kMenuOkFlag, WSaveLoad::kResultCancel, {"load"}, false},
             {"a save chosen", kMenuOkFlag, WSaveLoad::kResultOk, {"load"}, true},
         }) {
        SCOPED_TRACE(c.label);
        screens.clear();
        questions = 0;
        loadAnswer = c.answer;
        screenResult = c.screenResult;
        WGameMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        press(menu->loadButton, &WGameMenu::onLoadGame, *menu);
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(pausedWhileAsked);
        EXPECT_EQ(screens, c.screens);
        EXPECT_EQ(main->hasState(WWindow::kDeletePending), c.leaves);
        // This row has to be the last one, because it gives up the game window that every other
        // row needs. The path and the result are checked while the window is only marked for
        // deletion; after the flush the pointer is no longer valid and is cleared.
        if (c.leaves) {
            EXPECT_STREQ(frontEndState().pendingLoadPath.c_str(), "/c:/user/save/chosen.sav");
            EXPECT_EQ(main->result(), 16);
            manager.flushDeletes();
            main = nullptr;
            break;
        }
        // The flush comes before the checks, so they see what is left once every window marked for
        // deletion is gone.
        manager.flushDeletes();
        EXPECT_TRUE(frontEndState().pendingLoadPath.empty());
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameMenu);
        EXPECT_FALSE(menu->hasState(WWindow::kDeletePending)) << "back on the menu";
        // The count is 1 after each refused row, although openMenu runs again with the menu
        // already up. Repeated opening does not pile up pauses.
        EXPECT_EQ(world->pauseCount, 1) << "still paused by the menu";
    }
}

TEST_F(GameMenuTest, eachOtherButtonOpensItsWindowAndTheMenuGivesItsPauseBack) {
    struct ButtonCase {
        const char* label;
        // Button and handler are kept as pointers to members, because each row opens a new menu
        // and applies them to that one.
        WQELButton* WGameMenu::*button;
        void (WGameMenu::*handler)(ButtonPressEvent*);
        std::int32_t id;
        std::int32_t quitQuestions;
    };
    answer = 2;  // the quit question (id 15) says no and leaves the game view
    for (const ButtonCase& c : std::vector<ButtonCase>{
             {"options", &WGameMenu::optionsButton, &WGameMenu::onOptions, InGameWindow::kOptions, 0},
             {"exit", &WGameMenu::exitButton, &WGameMenu::onExit, InGameWindow::kGameView, 1},
             {"done", &WGameMenu::doneButton, &WGameMenu::onDone, InGameWindow::kGameView, 0},
         }) {
        SCOPED_TRACE(c.label);
        // Every row starts from the bare game view with closed windows already deleted, so the
        // pause count read next is a true baseline for the menu's own pause.
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
        const std::int32_t pausesBefore = world->pauseCount;
        WGameMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(world->pauseCount, pausesBefore + 1);
        // The counter is shared with the load question's hook and carries over between rows, so it
        // is cleared just before the press.
        questions = 0;
        press(menu->*c.button, c.handler, *menu);
        EXPECT_EQ(main->currentWindowId(), c.id);
        EXPECT_EQ(questions, c.quitQuestions);
        EXPECT_TRUE(menu->hasState(WWindow::kDeletePending));
        // The options row still has its window open here. Going back to the game view closes it,
        // so the final count covers that window's pause as well as the menu's.
        main->openWindow(InGameWindow::kGameView);
        manager.flushDeletes();
        EXPECT_EQ(world->pauseCount, 0) << "no pause left behind";
    }
}

// The quit question, the pause window and queued movies hold the World while
// they run; a World reset meanwhile (a game loaded, the title menu's fresh
// one) is not given a pause back it never had, so it can still be paused.
TEST_F(GameMenuTest, aWorldResetWhileTheGameIsHeldGetsNoPauseBack) {
    // The reset happens inside the question, at the moment the game is held. If the reset left the
    // count at 0 and the pause were still given back, it would end at -1 instead of 0.
    WGameMain::quitQuestion() = [this](WWindow*) {
        world->reset();
        return 2;
    };
    main->openWindow(InGameWindow::kQuitConfirm);
    EXPECT_EQ(world->pauseCount, 0) << "after the quit question";

    main->openWindow(InGameWindow::kPause);
    EXPECT_EQ(world->pauseCount, 1);
    world->reset();
    main->openWindow(InGameWindow::kGameView);
    manager.flushDeletes();
    EXPECT_EQ(world->pauseCount, 0) << "after the pause window";
    // A count below 0 would swallow this pause, so it must take effect at once.
    world->setPaused(true);
    EXPECT_NE(world->paused, 0) << "the World still pauses";
    world->setPaused(false);
}

TEST_F(GameMenuTest, leavingANetworkGameThroughTheMenuEndsItsSessionForTheOthersAndOpensTheTitleMenu) {
    testsupport::MemoryHub hub{NetworkKind::DirectPlay};
    SessionHost host(hub);
    host.transport->init(String());
    host.transport->hostSession(String("game"), 4, String(), &host);
    client.attachNetwork(testsupport::MemoryNetwork::create(hub).get(), String());
    client.joinSession(String(), nullptr);
    // The host hears of the join when it polls, so without this call the count would still be 0.
    host.transport->poll();
    ASSERT_EQ(host.joined, 1);
    int titleMenus = 0;
    // The opener counts calls through a reference to a local variable, so it is taken out again
    // below before that variable goes.
    setTitleMenuOpener([&titleMenus] { ++titleMenus; });
    answer = 1;  // yes
    // The menu and its buttons as the player sees them, so a click finds the exit button.
    useStarterFile("gui/back/menu.zar");
    for (const char* face : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "up", "dn"})
        useStarterFile(std::string("gui/btn/big/") + face + ".zar");
    WGameMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    const Point origin = menu->exitButton->screenOrigin();
    // Unlike press, a click goes through the window tree, so it also proves that the button is
    // where the player sees it. The point lies 20 by 10 pixels inside its top left corner.
    click(Point(origin.x + 20, origin.y + 10));
    flush();
    setTitleMenuOpener(nullptr);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(titleMenus, 1);
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(client.isClosing()) << "the session loop ends: no lobby after the game";
    // The leave message, too, is seen only at a poll. One poll is enough, so the client told the
    // host as it left.
    host.transport->poll();
    EXPECT_EQ(host.left, 1) << "the others hear of it at once";
}

TEST_F(GameMenuTest, keysHelpReturnsToTheGameViewAndShowsTheHelpFileInTheTutor) {
    // Written under the temporary drive that the fixture made the search path, and before the
    // press, since the handler is what leads to the file being read.
    drive.write("locale/gui/help.txt", "F1: this page.");
    WGameMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    press(menu->keysHelpButton, &WGameMenu::onKeysHelp, *menu);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    EXPECT_TRUE(menu->hasState(WWindow::kDeletePending));
    ASSERT_NE(WTutor::openTutor(), nullptr);
    EXPECT_STREQ(WTutor::openTutor()->text().c_str(), "F1: this page.");
}

}  // namespace

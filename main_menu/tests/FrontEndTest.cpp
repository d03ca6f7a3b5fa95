/*
 * Drives the front end through googletest: the title menu, the editors and screens it opens, end
 * screens, credits rollers and the single-player menus, on displays that live in memory.
 * FrontEndTest hands the window manager a FrameLoop, so front-end code that enters the application
 * loop runs bounded frames on a clock the test moves, and a per-frame callback presses keys and
 * inspects windows at chosen frame numbers. FrontEndScreensTest adds a temporary drive C and a
 * menu manager, and later fixtures build on it. Much of the state is process-wide (start requests,
 * outcome flags, screen factories, texts, image devices), so fixtures and tests set it before
 * opening menus and put it back afterwards. Closed windows stay in the tree until flushDeletes,
 * which is why many checks flush first.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/CampaignWorldServices.h"
#include "campaign/editor/WCampaignMain.h"
#include "common/CommandLine.h"
#include "common/DiscLocator.h"
#include "common/FrontEndState.h"
#include "common/Language.h"
#include "common/MissionOutcome.h"
#include "common/Options.h"
#include "common/WGrapher.h"
#include "common/WLog.h"
#include "common/WPopupHelp.h"
#include "common/WQELButton.h"
#include "common/WQELMessageBox.h"
#include "common/WQELText.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/exception/Exception.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/log/MessageLog.h"
#include "engine/network/DPNetwork.h"
#include "engine/stream/BOStream.h"
#include "engine/style/Style.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/net/SessionScreens.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/MissionFile.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/NetworkGame.h"
#include "main_menu/WCreditsRoller.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/WSingleMain.h"
#include "main_menu/tests/GuideTables.h"
#include "main_menu/tests/RunWorld.h"
#include "main_menu/tests/TutorialSquad.h"
#include "platform/os/Os.h"
#include "sprite/WSpriteEditor.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"
#include "tile/WTileMain.h"

namespace {

/// The campaign services for one test, installed as the application installs them beside its record.
struct CampaignServicesScope {
    // The destructor uninstalls the services on any way out of a test, including the early return
    // of a failed ASSERT.
    CampaignServicesScope() { CampaignWorldServices::install(true); }
    ~CampaignServicesScope() { CampaignWorldServices::install(false); }
    // A copy's destructor would uninstall the services while the first scope still needs them, so
    // copying is ruled out.
    CampaignServicesScope(const CampaignServicesScope&) = delete;
    CampaignServicesScope& operator=(const CampaignServicesScope&) = delete;
};

/// A memory screen that says it is a window on a desktop.
class ShownDisplay : public HeadlessDisplay {
public:
    ShownDisplay() : HeadlessDisplay(false) {}
    // Outside CI this answer makes frontEndStaysOpen true, so the front end no longer ends by
    // itself after kFrontEndFrames. A test on this display has to end the run with a quit, an
    // Escape or the Exit row, or the loop goes on to its limit of 1000 frames.
    bool showsWindow() const override { return true; }
};

/// The application's frame loop, bounded; presses Escape or clicks on a chosen frame.
class FrameLoop : public ApplicationLoop {
public:
    // Runs frames until the caller's flag is cleared, quit() has been called or 1000 frames have
    // passed in this call. Modal windows and menus can enter it again from inside a frame. The
    // flag belongs to the one call, while quitting, tick and the frame counter are shared by all
    // calls.
    void loop(bool& running) override {
        running = true;
        // quitting is not cleared here: once set, a later call runs no frame at all until a test
        // resets it, as openMenus does.
        for (int frame = 0; running && !quitting && frame < 1000; ++frame) {
            // Windows closed during the last frame are deleted before timers, events and ticks of
            // this frame could reach them.
            manager->flushDeletes();
            // A frame of 20 ms on the test's clock: the menu's first tick comes in the next frame.
            tick += 20;
            // Timers run before the queue is flushed, so whatever they queue is delivered within
            // the same frame, before the windows tick and draw.
            timeManager().processEvents();
            eventManager()._flushEvents();
            manager->tick();
            manager->refresh();
            // The count rises before the hooks below, so the first frame is number 1 and a hook
            // set for frame 3 acts after the third frame has been ticked and drawn. It goes on
            // over several calls; tests that need numbers from 1 again set it to 0.
            ++frames;
            if (eachFrame) eachFrame(frames);
            // F12 goes first and the log window is looked for after each key, so a window found
            // after F12 cannot be the one F8 opened.
            if (frames == logKeyAt) {
                KeyPressEvent f12(0, 0, 140, 0);
                manager->evtKeyPress(&f12);
                openAfterF12 = dynamic_cast<WLog*>(logWindow()) != nullptr;
                KeyPressEvent f8(0, 0, 136, 0);
                manager->evtKeyPress(&f8);
                openLogWindow = dynamic_cast<WLog*>(logWindow()) != nullptr;
            }
            // The comparison is for equality, so the key is pressed in one frame, and the default
            // of -1 matches no frame.
            if (frames == escapeAt) {
                KeyPressEvent escape(0, 27, 0x0b, 0);
                manager->evtKeyPress(&escape);
            }
            // Press and release land on the same point in the same frame. The button's action
            // reaches its handler when the next frame flushes the events, so a click in frame 5
            // takes effect in frame 6.
            if (frames == clickAt) {
                MousePressEvent press(clickPoint.x, clickPoint.y, 1, 0, 0);
                MouseReleaseEvent release(clickPoint.x, clickPoint.y, 1, 0, 0);
                manager->evtMousePress(&press);
                manager->evtMouseRelease(&release);
            }
        }
        // The caller finds its flag cleared whichever of the three conditions ended the loop.
        running = false;
    }
    // This sets a flag and nothing more: the current frame finishes, hooks included, and the loop
    // stops at its next check.
    void quit() override { quitting = true; }
    // Filled in by the fixture's constructor, because the manager is built from this loop's
    // address and so comes into being after it.
    WWindowManager* manager = nullptr;
    bool quitting = false;
    // The clock in milliseconds that the fixture's tick source reads. Time stands still unless the
    // loop or a test adds to it, which keeps delays and scroll offsets exact.
    std::uint32_t tick = 5000;
    /// Called after every frame with its number.
    std::function<void(int)> eachFrame;
    int escapeAt = -1;
    int logKeyAt = -1;
    bool openLogWindow = false;
    bool openAfterF12 = false;
    int clickAt = -1;
    Point clickPoint;
    int frames = 0;
};

// A window manager on the bounded loop and the test's clock. The loop and the style are declared
// before the manager, which takes their addresses, so they are built before it and destroyed after
// it.
class FrontEndTest : public testing::Test {
protected:
    FrontEndTest() : manager(&loop, &style) {
        loop.manager = &manager;
        // The source reads the loop through this fixture, so the destructor has to remove it
        // before the members are gone. The clock and the time manager are reset after it is
        // installed, so that they start from the test's time.
        platform::setTickSource([this] { return loop.tick; });
        resetClockForTests();
        timeManager().resetForTests();
        // With CI set, frontEndStaysOpen answers false even for a shown display. The variable is
        // removed for the test, so that the runs behave the same on a build server and at a desk.
        ciBefore = std::getenv("CI") != nullptr;
        unsetenv("CI");
    }
    ~FrontEndTest() override {
        if (ciBefore) setenv("CI", "1", 1);
        // Waiting windows are deleted while the test's clock and loop are still in place; the
        // timers and the tick source go after them.
        manager.flushDeletes();
        timeManager().resetForTests();
        platform::setTickSource(nullptr);
        resetClockForTests();
    }

    // A failed ASSERT in a helper returns from the helper and not from the test, so the test body
    // goes on after the failure has been recorded.
    void open(Display* display) { ASSERT_TRUE(manager.openDisplay(display)); }

    FrameLoop loop;
    Style style;
    WWindowManager manager;
    bool ciBefore = false;
};

TEST_F(FrontEndTest, aMemoryScreenRunsItsFramesAndEnds) {
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    // A display that shows no window is not kept open, so the run has to end by itself. Nothing in
    // this test quits the loop, so the exact frame count below shows that the front end ended it.
    EXPECT_FALSE(frontEndStaysOpen(&manager));
    runFrontEnd(&manager);
    EXPECT_EQ(loop.frames, kFrontEndFrames);
}

TEST_F(FrontEndTest, theTitleMenuInstallsTheGameToolTipAndOpensTheLogOnF8Only) {
    // The log window is shared by the whole process. It is reset before the run, so that one left
    // by an earlier test cannot pass for the one F8 opens.
    resetMessageLogForTests();
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    loop.logKeyAt = 3;
    runFrontEnd(&manager);
    EXPECT_NE(dynamic_cast<WPopupHelp*>(manager.tooltipWindow()), nullptr);
    EXPECT_FALSE(loop.openAfterF12) << "F12 is no key of the title menu";
    EXPECT_TRUE(loop.openLogWindow);
    // The waiting windows are deleted first and the log is reset after them, which leaves no log
    // window for the next test.
    manager.flushDeletes();
    resetMessageLogForTests();
}

// F4 puts the sprite editor in the title menu's place, over the whole screen.
TEST_F(FrontEndTest, f4ReplacesTheTitleMenuWithTheSpriteEditor) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    // Both flags start with the value that fails the test, so a run that ends before frame 5
    // cannot pass.
    bool editorIsTheScreen = false;
    bool titleMenuLeft = true;
    loop.eachFrame = [&](int frame) {
        // The holder is looked up anew in each frame, since the front end sets guiRoot while it
        // runs. Until then the cast gives null and the frame is skipped.
        auto* holder = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (holder == nullptr) return;
        if (frame == 3) {
            KeyPressEvent f4(0, 0, WMainMenu::kSpriteEditorKey, 0);
            manager.evtKeyPress(&f4);
        }
        if (frame == 5) {
            // The replaced title menu remains a child until it is deleted. Without the flush the
            // walk below could still find it and report that it was left behind.
            manager.flushDeletes();
            editorIsTheScreen = dynamic_cast<WSpriteEditor*>(holder->screen()) != nullptr;
            titleMenuLeft = false;
            for (WWindow* child = holder->firstChild(); child != nullptr; child = child->next())
                if (dynamic_cast<WMainMenu*>(child) != nullptr) titleMenuLeft = true;
            // A shown display keeps the front end open, so the test ends the run itself once it
            // has looked.
            loop.quit();
        }
    };
    runFrontEnd(&manager);
    EXPECT_TRUE(editorIsTheScreen);
    EXPECT_FALSE(titleMenuLeft);
    manager.flushDeletes();
}

// The "Entity Editor" row puts the editor over the screen on the root; Quit
// brings a new title menu and leaves no editor under it.
TEST_F(FrontEndTest, theEntityEditorRowOpensTheEditorAndQuitLeavesOnlyTheTitleMenu) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    // Counts the editors that are direct children of the root, leaving out those already closed
    // but not yet deleted.
    const auto editorsOnRoot = [&] {
        int count = 0;
        for (WWindow* child = manager.root()->firstChild(); child != nullptr; child = child->next())
            count += dynamic_cast<WEntityEditor*>(child) != nullptr && !child->hasState(WWindow::kDeletePending);
        return count;
    };
    // The count after Quit starts at -1 and not at 0, so that a run that never reaches frame 8
    // fails instead of looking like success.
    int editorsOpen = 0, editorsAfterQuit = -1;
    bool titleMenuBack = false;
    loop.eachFrame = [&](int frame) {
        auto* holder = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        auto* menu = holder != nullptr ? dynamic_cast<WMainMenu*>(holder->screen()) : nullptr;
        // The row's handler is called directly, two frames before the check. If the menu or its
        // button is missing nothing is opened, and the test fails on the editor count instead of
        // crashing.
        if (frame == 3 && menu != nullptr && menu->entityEditorButton() != nullptr) menu->onEntityEditor(nullptr);
        if (frame == 5) {
            editorsOpen = editorsOnRoot();
            // The key goes straight to the editor's own handler, past the window manager's
            // routing. The modifier 0x08 is the bit that the key table of TitleMenuKeyTest uses
            // for its Ctrl row.
            for (WWindow* child = manager.root()->firstChild(); child != nullptr; child = child->next())
                if (auto* editor = dynamic_cast<WEntityEditor*>(child)) editor->onKeyPress('Q', 0, 0x08);
        }
        if (frame == 8) {
            // Quit comes in frame 5 and the look in frame 8, so the editor has had time to close
            // and the new title menu to take its place.
            manager.flushDeletes();
            editorsAfterQuit = editorsOnRoot();
            titleMenuBack = menu != nullptr;
            loop.quit();
        }
    };
    runFrontEnd(&manager);
    EXPECT_EQ(editorsOpen, 1);
    EXPECT_EQ(editorsAfterQuit, 0);
    EXPECT_TRUE(titleMenuBack);
    manager.flushDeletes();
}

// The "Campaign Editor" row puts the campaign editor in the title menu's
// place on a new empty campaign (the running one goes); Ctrl+Q on the clean
// editor brings a new title menu back.
TEST_F(FrontEndTest, theCampaignEditorRowOpensTheEditorOnANewCampaignAndCtrlQComesBack) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    // The global pointer is exchanged for a campaign of the test's own, so the record other tests
    // see is not touched.
    Campaign* const previous = std::exchange(theCampaign, new Campaign());
    // One mission makes the record non-empty, so that an empty record in frame 5 means it was
    // emptied during this run.
    CoreMission running;
    running.name = "running";
    theCampaign->coreMissions.push_back(running);
    bool editorShown = false, campaignDropped = false, titleMenuBack = false;
    loop.eachFrame = [&](int frame) {
        auto* holder = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        WWindow* screen = holder != nullptr ? holder->screen() : nullptr;
        if (frame == 5) {
            auto* editor = dynamic_cast<WCampaignMain*>(screen);
            editorShown = editor != nullptr;
            campaignDropped = theCampaign != nullptr && theCampaign->coreMissions.empty();
            // The editor's handler gets the key directly. The check three frames later then finds
            // a title menu as the holder's screen.
            if (editor != nullptr) editor->onKeyPress('Q', 0, WCampaignMain::kControlHeld);
        }
        if (frame == 8) {
            titleMenuBack = dynamic_cast<WMainMenu*>(screen) != nullptr;
            loop.quit();
        }
    };
    // A click on the Campaign Editor row, below the three big rows of the ways into a game.
    loop.clickAt = 3;
    // The y works out as 50 + 141 + 11 = 202. The row starts at 191, the value the row table
    // further down checks, so the click falls 11 pixels inside it. The menu is as large as the 800
    // x 600 display, so no centring offset is added.
    loop.clickPoint = Point(600, 50 + 3 * 47 + 11);
    runFrontEnd(&manager);
    EXPECT_TRUE(editorShown);
    EXPECT_TRUE(campaignDropped);
    EXPECT_TRUE(titleMenuBack);
    manager.flushDeletes();
    // Deletes whichever campaign the pointer holds by now, which need not be the object made at
    // the start, and puts the earlier one back in the same step.
    delete std::exchange(theCampaign, previous);
}

// The second row runs the client's editor mode: the editor the front end
// registered (here a counting stand-in put over it).
TEST_F(FrontEndTest, theLevelEditorRowRunsTheClientsEditorMode) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    int editorRuns = 0;
    bool registeredByTheFrontEnd = false;
    loop.eachFrame = [&](int frame) {
        // By frame 2 the front end has registered its editor. The test notes that first and then
        // puts its counter over it, in time for the click in frame 5.
        if (frame == 2) {
            registeredByTheFrontEnd = static_cast<bool>(clientScreenFactories().editorMain);
            // The counter is captured by reference, so this function must be gone from the
            // factories before the test returns. The reset after the run sees to that.
            clientScreenFactories().editorMain = [&editorRuns](Client&) {
                ++editorRuns;
                return 16;
            };
        }
        if (frame == 8) loop.quit();
    };
    // The click's y is 50 + 141 + 29 + 11 = 231, which is 11 pixels into the row that starts at
    // 220.
    loop.clickAt = 5;
    // The Level Editor row: below the three big rows of the ways into a game and Campaign Editor's smaller one.
    loop.clickPoint = Point(600, 50 + 3 * 47 + 29 + 11);
    runFrontEnd(&manager);
    clientScreenFactories() = ClientScreenFactories{};
    EXPECT_TRUE(registeredByTheFrontEnd);
    EXPECT_EQ(editorRuns, 1);
    // Events still queued when the loop stopped are dropped before the windows are deleted and the
    // next test begins.
    eventManager().resetForTests();
    manager.flushDeletes();
}

// A multiplayer game run from the menus picks its squad on the real screen;
// the factory goes with the front end, so the screenless runs after it keep
// their scripted stand-in.
TEST_F(FrontEndTest, theSquadSelectionScreenIsRegisteredWhileTheFrontEndRunsOnly) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    // The slot has to be empty beforehand, or finding it filled in frame 2 would not show that the
    // front end filled it.
    ASSERT_FALSE(clientScreenFactories().multiRecruit);
    bool registered = false;
    loop.eachFrame = [&](int frame) {
        if (frame == 2) registered = static_cast<bool>(clientScreenFactories().multiRecruit);
        if (frame == 4) loop.quit();
    };
    runFrontEnd(&manager);
    EXPECT_TRUE(registered);
    EXPECT_FALSE(clientScreenFactories().multiRecruit);
    eventManager().resetForTests();
    manager.flushDeletes();
}

// Ctrl+G puts the generator test window in the title menu's place; Escape
// there brings a new title menu and leaves no grapher behind.
TEST_F(FrontEndTest, ctrlGOpensTheGrapherOverTheScreenAndEscapeBringsTheTitleMenuBack) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    bool plainGIgnored = false;
    bool grapherIsTheScreen = false;
    bool grapherCoversTheRoot = false;
    bool menuIsBack = false;
    loop.eachFrame = [&](int frame) {
        auto* holder = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (holder == nullptr) return;
        // The plain letter goes first and its result is read before Ctrl+G is pressed, so a
        // changed screen at that moment would be the plain letter's doing.
        if (frame == 3) {
            KeyPressEvent plain(0, 'g', WMainMenu::kLetterG, 0);
            manager.evtKeyPress(&plain);
            plainGIgnored = dynamic_cast<WMainMenu*>(holder->screen()) != nullptr;
            KeyPressEvent ctrlG(0, 0, WMainMenu::kLetterG, WMainMenu::kControlHeld);
            manager.evtKeyPress(&ctrlG);
        }
        if (frame == 5) {
            manager.flushDeletes();
            auto* grapher = dynamic_cast<WGrapher*>(holder->screen());
            // The first child being also the last means that the holder has a single child: the
            // grapher has replaced the title menu and does not lie over it. The flush just before
            // makes this meaningful.
            grapherIsTheScreen = grapher != nullptr && holder->firstChild() == holder->lastChild();
            grapherCoversTheRoot =
                grapher != nullptr && grapher->rect() == Rect(0, 0, holder->width(), holder->height());
            // Escape in the title menu would end the program. Here the grapher has to take it, and
            // the run goes on to frame 7 with a new title menu.
            KeyPressEvent escape(0, 0, WMainMenu::kEscapeKey, 0);
            manager.evtKeyPress(&escape);
        }
        if (frame == 7) {
            manager.flushDeletes();
            menuIsBack =
                dynamic_cast<WMainMenu*>(holder->screen()) != nullptr && holder->firstChild() == holder->lastChild();
            loop.quit();
        }
    };
    runFrontEnd(&manager);
    EXPECT_TRUE(plainGIgnored);
    EXPECT_TRUE(grapherIsTheScreen);
    EXPECT_TRUE(grapherCoversTheRoot);
    EXPECT_TRUE(menuIsBack);
    manager.flushDeletes();
}

// Escape closes the log window F8 opened over the title menu; only the title
// menu's own Escape ends the program.
TEST_F(FrontEndTest, escapeClosesTheMessageLogAndOnlyThenLeavesTheTitleMenu) {
    resetMessageLogForTests();
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    bool logOpened = false;
    bool logClosed = false;
    // Starts as true so that the expectation below fails if frame 5 is never reached.
    bool quitWithTheLog = true;
    loop.eachFrame = [&](int frame) {
        const auto press = [this](std::uint8_t key) {
            KeyPressEvent event(0, 0, key, 0);
            manager.evtKeyPress(&event);
        };
        // The log is opened and sent Escape within one frame. Two frames later the log must be
        // gone while the loop has not been told to quit, and that is read before the second
        // Escape, which reaches the title menu.
        if (frame == 3) {
            press(WMainMenu::kLogKey);
            logOpened = dynamic_cast<WLog*>(logWindow()) != nullptr;
            press(WMainMenu::kEscapeKey);
        }
        if (frame == 5) {
            logClosed = logWindow() == nullptr;
            quitWithTheLog = loop.quitting;
            press(WMainMenu::kEscapeKey);
        }
    };
    runFrontEnd(&manager);
    EXPECT_TRUE(logOpened);
    EXPECT_TRUE(logClosed);
    EXPECT_FALSE(quitWithTheLog);
    EXPECT_EQ(loop.frames, 5) << "the title menu's own Escape ends the run";
    manager.flushDeletes();
    resetMessageLogForTests();
}

// A shown display must run past the point where a memory screen stops: Escape comes 20 frames
// after kFrontEndFrames, and the run has to last exactly that long. The same display with CI set,
// and a null manager, are not kept open.
TEST_F(FrontEndTest, aRealWindowStaysUntilEscapeOutsideCiOnly) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    EXPECT_FALSE(frontEndStaysOpen(nullptr));
    ASSERT_TRUE(frontEndStaysOpen(&manager));
    loop.escapeAt = kFrontEndFrames + 20;
    runFrontEnd(&manager);
    EXPECT_EQ(loop.frames, kFrontEndFrames + 20);

    setenv("CI", "1", 1);
    EXPECT_FALSE(frontEndStaysOpen(&manager));
    unsetenv("CI");
}

// A game hosted or joined from the command line draws no view of its own:
// the window says so, rather than staying black for the whole run.
TEST_F(FrontEndTest, aCommandLineNetworkGameSaysInTheWindowThatItRunsWithoutAView) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    resetStartStateForTests();
    // The part after the colon is not a port number, so the join fails and the test needs no
    // server.
    startState().joinAddress = String("nowhere:notaport");
    runFrontEnd(&manager);
    // The exit code is copied out before the reset clears it, and the reset comes before the
    // expectations, so that a failing one leaves no join request behind.
    const int exitCode = startState().exitCode;
    resetStartStateForTests();
    EXPECT_EQ(exitCode, 1) << "the join failed";
    EXPECT_EQ(loop.frames, 0) << "no title menu after the game";
    // The notice is searched among the manager's direct children, skipping texts that are not
    // visible. It is still there after the run, since nothing has flushed the deletes.
    const WText* notice = nullptr;
    for (WWindow* child = manager.firstChild(); child != nullptr; child = child->next())
        if (const auto* text = dynamic_cast<const WText*>(child); text != nullptr && text->isVisible()) notice = text;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), commandLineGameNotice());
    // The text has to lie within the 800 pixels of the display and have some height, which a label
    // that was created but left without a layout would not have.
    EXPECT_GE(notice->rect().left, 0);
    EXPECT_LE(notice->rect().right, 800);
    EXPECT_GT(notice->rect().height(), 0);
}

TEST_F(FrontEndTest, theExitButtonEndsAFrontEndThatStaysOpen) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    ASSERT_TRUE(frontEndStaysOpen(&manager));
    // The click's y adds up to 50 + 141 + 116 + 94 + 47 + 20 = 468, which is 20 pixels into the
    // Exit row that starts at 448.
    loop.clickAt = 5;
    // Three big rows from y 50, four smaller ones (23 + 6) of the editors and the converter, "Options" and
    // "Credits", then one empty row, then Exit.
    loop.clickPoint = Point(600, 50 + 3 * 47 + 4 * 29 + 2 * 47 + 47 + 20);
    runFrontEnd(&manager);
    // The click is made at the end of frame 5, its event is flushed early in frame 6, the button
    // quits the loop there, and frame 6 still finishes and is counted.
    EXPECT_EQ(loop.frames, 6) << "the press is delivered in the next frame";
    eventManager().resetForTests();
}

/// A screen that notes the close request it was handed.
class CloseNotingScreen : public WWindow {
public:
    using WWindow::WWindow;
    // Notes the request without closing, so the screen stays in place and the test can read the
    // result it was handed. The value -1 stands for not asked.
    void tryClose(std::int32_t result) override { asked = result; }
    std::int32_t asked = -1;
};

/// The front end's windows on a memory screen, with drive C in a fresh folder
/// and the start requests and outcome flags cleared around each test.
class FrontEndScreensTest : public FrontEndTest {
protected:
    FrontEndScreensTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        display = makeRef<HeadlessDisplay>(false);
        display->setMode(1024, 768, 0);
        open(display.get());
        // The file manager is emptied before it is set up again, so paths and open files of an
        // earlier test do not carry over.
        fileManager().resetForTests();
        fileManager().create();
        resetStartStateForTests();
        missionOutcome() = MissionOutcome();
        // Two short texts that tests look for in the captured warnings to tell which message was
        // shown. A test that needs the starter's full table replaces this dictionary.
        Language::interfaceTexts.parse(
            "quickSave_noFile = \"no quick save here\"\ndefaultMission_none = \"no default mission here\"\n",
            String("test"));
    }
    ~FrontEndScreensTest() override {
        // The menus go first, while the files, texts and start state they use are still there. The
        // base fixture's destructor then removes the clock and deletes what is left.
        closeMenus();
        resetStartStateForTests();
        missionOutcome() = MissionOutcome();
        frontEndState() = FrontEndState();
        Language::interfaceTexts = Dictionary();
        fileManager().resetForTests();
        // The opener installed in the constructor is exchanged back, so that dictionaries read by
        // other tests go through the one that was there before.
        Dictionary::setFileOpener(previousOpener_);
    }

    /// The menu manager over the whole screen, with its title menu.
    WMenuManager* openMenus() {
        // An earlier menu in the same test may have quit the loop. If the flag stayed set, the new
        // menu's run would end without a frame.
        loop.quitting = false;
        // The parent window owns the menu manager. It is released through close() and
        // flushDeletes() and not deleted by the test.
        menus = new WMenuManager(&manager);
        return menus;
    }
    // Gives null while another kind of screen is shown, so tests also use it to ask whether the
    // title menu is back. openMenus must have been called first.
    WMainMenu* titleMenu() const { return dynamic_cast<WMainMenu*>(menus->screen()); }
    /// Ticks the windows and timers for about this long, 50 ms a frame.
    void frames(std::uint32_t ms) {
        // The time is rounded up to whole frames: 120 ms runs three of them and moves the clock by
        // 150. Windows tick before the clock moves. Nothing is drawn and no window is deleted
        // here, so a test that depends on a first draw calls refresh() itself.
        for (std::uint32_t passed = 0; passed < ms; passed += 50) {
            manager.tick();
            loop.tick += 50;
            timeManager().processEvents();
            eventManager()._flushEvents();
        }
    }
    /// Closes the menus and the boxes a quit left open over them.
    void closeMenus() {
        for (WWindow* child = manager.firstChild(); child != nullptr;) {
            // The next sibling is read before the close, because closing may take the child out of
            // the list.
            WWindow* next = child->next();
            // Message boxes sit beside the menus on the root, so closing the menus alone would
            // leave a box that still holds the input.
            if (child == menus || dynamic_cast<WQELMessageBox*>(child) != nullptr) child->close(0);
            child = next;
        }
        menus = nullptr;
        // close() marks the windows and this deletes them, so the pointer kept in menus is cleared
        // before it could dangle.
        manager.flushDeletes();
    }
    /// Runs frames until the title menu quits (it does after its frames on a memory screen).
    void runFrames() { menus->execute(); }

    testsupport::TempDrive driveC;
    Ref<HeadlessDisplay> display;
    WMenuManager* menus = nullptr;

private:
    Dictionary::FileOpener previousOpener_;
};

TEST_F(FrontEndScreensTest, theMenuManagerCentresItsOneScreenAndClosesTheOldWithCancel) {
    struct Case {
        Point parent, screen, at;
    };
    // The screen is placed at half the difference of the sizes: (1024 - 800) / 2 = 112 and (768 -
    // 600) / 2 = 84. A screen larger than its parent gets a negative place, (800 - 900) / 2 = -50,
    // and hangs over evenly on both sides.
    for (const Case& c : {Case{{1024, 768}, {800, 600}, {112, 84}}, Case{{800, 600}, {900, 700}, {-50, -50}}}) {
        auto* top = new WWindow(&manager, Rect(0, 0, c.parent.x, c.parent.y));
        auto* menuManager = new WMenuManager(top);
        WWindow* first = menuManager->screen();
        ASSERT_NE(dynamic_cast<WMainMenu*>(first), nullptr) << "the first screen is a title menu";
        // Creating a window with the menu manager as its parent is what makes it the new screen;
        // no further call is needed.
        auto* next = new WWindow(menuManager, Rect(0, 0, c.screen.x, c.screen.y));
        // The old screen is closed but not yet deleted, so its result can still be read. It is 16,
        // the Cancel result.
        EXPECT_EQ(first->result(), 16);
        EXPECT_EQ(menuManager->screen(), next);
        EXPECT_EQ(next->next(), nullptr) << "the new screen is the only one";
        EXPECT_EQ(next->topLeft(), c.at);
        // Closing the parent takes the menu manager and its screen along; the flush clears them
        // before the next case builds its own.
        top->close(0);
        manager.flushDeletes();
    }
}

TEST_F(FrontEndScreensTest, theMenuManagerHandsEveryCloseRequestToItsScreenAsCancel) {
    openMenus();
    auto* screen = new CloseNotingScreen(menus, Rect(0, 0, 800, 600));
    // The request carries 4 but the screen is handed 16: the manager passes the request on and
    // replaces the result.
    menus->tryClose(4);
    EXPECT_EQ(screen->asked, 16);
    // The manager now has no open screen to ask, which it treats as a fatal error. FatalThrows
    // turns that report into an exception the test can catch.
    screen->close(0);
    testsupport::FatalThrows fatal;
    try {
        menus->tryClose(4);
        ADD_FAILURE() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("Menu did not exit correctly!!"), std::string::npos);
    }
}

TEST_F(FrontEndScreensTest, aTitleMenuLaidOutAtOnceRunsNoStartChecks) {
    // The flag has to be set before the menus are opened, because the title menu reads it early
    // enough to be laid out when openMenus returns.
    frontEndState().titleLaidOutAtOnce = true;
    startState().startMissionPath = "missions/none.mis";
    testsupport::WarningCapture warnings;
    openMenus();
    EXPECT_TRUE(titleMenu()->laidOut());
    runFrames();
    // The request is still there after the run, so the start checks did not consume it.
    EXPECT_STREQ(startState().startMissionPath.c_str(), "missions/none.mis");
    EXPECT_FALSE(warnings.contains("invalid mission"));
}

// All three start requests are given at once. The mission is tried and its warning shown, and the
// other two are cleared without being tried, so that none is left over for a later title menu.
TEST_F(FrontEndScreensTest, theFirstTickLaysOutOnceAndRunsTheStartChecks) {
    startState().startMissionPath = "missions/none.mis";
    startState().startSavePath = "/c:/game.sav";
    startState().autoloadQuickSave = true;
    testsupport::WarningCapture warnings;
    openMenus();
    // No frame has run yet. The layout waits for the first tick, which also runs the start checks.
    EXPECT_FALSE(titleMenu()->laidOut());
    runFrames();
    EXPECT_TRUE(warnings.contains("missions/none.mis is an invalid mission"));
    EXPECT_FALSE(warnings.contains("invalid save game")) << "a mission given wins over the save";
    EXPECT_FALSE(warnings.contains("no quick save here"));
    EXPECT_TRUE(startState().startMissionPath.empty());
    EXPECT_TRUE(startState().startSavePath.empty());
    EXPECT_FALSE(startState().autoloadQuickSave);
}

// In each case the request must be used up by the first try. The title menu that comes back after
// the failure would otherwise find it again and start the same game over and over.
TEST_F(FrontEndScreensTest, aGivenGameThatCannotStartIsTriedOnceAndTheRunEndsWithAFailure) {
    struct Case {
        const char* name;
        const char* mission;
        const char* save;
        const char* file;  // written on drive C when bytes is not null
        const char* bytes;
        const char* expected;  // the warning, when the file is missing
    };
    const Case cases[] = {
        {"a damaged mission", "/c:/bad.mis", "", "bad.mis", "not a mission", nullptr},
        {"a missing mission", "/c:/gone.mis", "", "", nullptr, "/c:/gone.mis is an invalid mission"},
        {"a damaged save", "", "/c:/bad.sav", "bad.sav", "not a save", nullptr},
        {"a missing save", "", "/c:/gone.sav", "", nullptr, "/c:/gone.sav is an invalid save game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows for a missing file have null bytes, so nothing is written and the path leads
        // nowhere.
        if (c.bytes != nullptr) driveC.write(c.file, c.bytes);
        startState().startMissionPath = c.mission;
        startState().startSavePath = c.save;
        // Set back to 0 for each case, so that the 1 expected below comes from this case's failure
        // and not from the one before.
        startState().exitCode = 0;
        testsupport::WarningCapture warnings;
        // A start tried again by the title menu that follows its failure would never end.
        openMenus();
        runFrames();
        if (c.expected != nullptr) {
            EXPECT_TRUE(warnings.contains(c.expected));
        }
        EXPECT_EQ(startState().exitCode, 1) << "a run without a window says it failed";
        EXPECT_TRUE(startState().startMissionPath.empty());
        EXPECT_TRUE(startState().startSavePath.empty());
        closeMenus();
    }
}

// A default mission that is named but missing still counts as the choice made: its own warning is
// shown and the quick save is not tried. The quick save has its turn when the file, or the key in
// it, is absent.
TEST_F(FrontEndScreensTest, theDefaultMissionWinsOverTheQuickSaveAndAMissingOneTriesNoQuickSave) {
    struct Case {
        const char* name;
        const char* defaultFile;  // null: no file
        const char* expected;
        bool quickSaveTried;
    };
    const Case cases[] = {
        {"a default mission named", "def_mission = missions/gone.mis\n", "missions/gone.mis is an invalid mission",
         false},
        {"no def_mission key", "other = 1\n", "no quick save here", true},
        {"no file", nullptr, "no quick save here", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous row is removed first. Removing a file that is not there is no
        // error for std::filesystem::remove.
        std::filesystem::remove(driveC.path() / "def_mission.txt");
        if (c.defaultFile != nullptr) driveC.write("def_mission.txt", c.defaultFile);
        // The requests are set again for each row, since the start checks use them up.
        startState().autoloadDefaultMission = true;
        startState().autoloadQuickSave = true;
        testsupport::WarningCapture warnings;
        openMenus();
        runFrames();
        EXPECT_TRUE(warnings.contains(c.expected));
        EXPECT_EQ(warnings.contains("no quick save here"), c.quickSaveTried);
        closeMenus();
    }
}

// One key press on the title menu and the messages it should lead to. In the rows below 0x40 is
// the Alt bit and 0x08 the Ctrl bit.
struct MenuKeyCase {
    const char* name;
    std::uint8_t key;
    std::uint16_t modifiers;
    bool quickLoads;
    // Defaults to false, so the rows that do not concern the default mission can leave it out.
    bool noDefaultMissionTold = false;
};

/// One title menu per key: a box a key opened holds the input until it closes.
class TitleMenuKeyTest : public FrontEndScreensTest, public testing::WithParamInterface<MenuKeyCase> {};

TEST_P(TitleMenuKeyTest, theKeysRunTheStartChecksWithoutASecondLayout) {
    const MenuKeyCase& c = GetParam();
    testsupport::WarningCapture warnings;
    openMenus();
    loop.eachFrame = [&](int frame) {
        // The key is pressed in frame 3, when the first tick has already laid the menu out, so a
        // second layout caused by the key would show in the picture count below.
        if (frame != 3) return;
        KeyPressEvent press(0, 0, c.key, c.modifiers);
        manager.evtKeyPress(&press);
    };
    runFrames();
    // The callback refers to locals of this test, so it is removed before they go out of scope.
    loop.eachFrame = nullptr;
    EXPECT_EQ(warnings.contains("no quick save here"), c.quickLoads);
    EXPECT_EQ(warnings.contains("no default mission here"), c.noDefaultMissionTold);
    if (c.noDefaultMissionTold) {
        EXPECT_TRUE(warnings.contains(driveC.path().string()))
            << "the box names the folder the player keeps def_mission.txt in";
    }
    // A layout adds the menu's picture as a child, so the number of WPicture children tells how
    // often the menu was laid out.
    std::int32_t pictures = 0;
    for (WWindow* child = titleMenu()->firstChild(); child != nullptr; child = child->next())
        pictures += dynamic_cast<WPicture*>(child) != nullptr ? 1 : 0;
    EXPECT_EQ(pictures, 1) << "laid out once";
}

// The letter L is tried with Alt, alone and with Ctrl, and quick loads with Alt alone. Case names
// become part of the test names, where googletest allows letters, digits and underscores, hence
// names such as AltL.
INSTANTIATE_TEST_SUITE_P(Keys, TitleMenuKeyTest,
                         testing::Values(MenuKeyCase{"F7", 135, 0, true}, MenuKeyCase{"AltL", 76, 0x40, true},
                                         MenuKeyCase{"L", 76, 0, false}, MenuKeyCase{"CtrlL", 76, 0x08, false},
                                         MenuKeyCase{"F12", 140, 0, false},
                                         MenuKeyCase{"F6WithoutADefaultMission", 134, 0, false, true}),
                         [](const testing::TestParamInfo<MenuKeyCase>& info) { return std::string(info.param.name); });

TEST_F(FrontEndScreensTest, theQuickSaveIsAPlainFileOnDriveC) {
    struct Case {
        const char* text;
        const char* path;
    };
    // A plain name gets the drive and the extension, so "quick" gives "/c:/quick.sav". An empty
    // name, or one with a slash such as "../up" or "a/b", falls back to quicksave.sav, which keeps
    // the file directly on drive C.
    for (const Case& c : {Case{"quick", "/c:/quick.sav"}, Case{"", "/c:/quicksave.sav"},
                          Case{"../up", "/c:/quicksave.sav"}, Case{"a/b", "/c:/quicksave.sav"}}) {
        // A fresh dictionary for each case keeps the name of the previous one from staying in
        // force.
        Language::gameTexts = Dictionary();
        Language::gameTexts.parse((std::string("mission_quickSaveFile = \"") + c.text + "\"\n").c_str(), String("t"));
        EXPECT_STREQ(quickSavePath().c_str(), c.path) << c.text;
    }
    // The fixture's destructor clears the interface texts but not the game texts, so this test
    // empties them itself.
    Language::gameTexts = Dictionary();
}

TEST_F(FrontEndScreensTest, aSaveNamedOnTheCommandLineIsLookedForWhereSavesAreWritten) {
    struct Case {
        const char* given;
        const char* path;
    };
    // A relative name is placed under "/c:/", with its folders kept. A path that starts with a
    // slash or names a drive is left as it was given, even when it names no drive, as "/a.sav".
    for (const Case& c : {Case{"quicksave.sav", "/c:/quicksave.sav"}, Case{"old/a.sav", "/c:/old/a.sav"},
                          Case{"/c:/quicksave.sav", "/c:/quicksave.sav"}, Case{"/d:/a.sav", "/d:/a.sav"},
                          Case{"d:/a.sav", "d:/a.sav"}, Case{"/a.sav", "/a.sav"}})
        EXPECT_STREQ(savedGamePathOf(String(c.given)).c_str(), c.path) << c.given;
    // The start check's warning names the file it looked for.
    startState().startSavePath = "gone.sav";
    testsupport::WarningCapture warnings;
    openMenus();
    runFrames();
    EXPECT_TRUE(warnings.contains("/c:/gone.sav is an invalid save game"));
    EXPECT_TRUE(startState().startSavePath.empty());
}

// The order of preference is death, failure, victory. Each case asks endScreenFor directly and
// also goes through returnFromGame, so the choice and the screen that is really opened are
// compared with the same row.
TEST_F(FrontEndScreensTest, theOutcomeFlagsChooseTheEndScreen) {
    struct Case {
        const char* name;
        MissionOutcome outcome;
        bool campaignRuns;
        const char* music;  // null: no end screen
        const char* picture;
    };
    // The four flags stand in the order the rows show: won, failed, dead, and one that picks the
    // man's picture over the woman's on the failure screen. That last flag changes nothing for
    // death or victory.
    const Case cases[] = {
        {"death beats all", {true, true, true, true}, false, "battle/MX_END_DTH.MP3", "gui/back/deathscreen.jpg"},
        {"failure beats victory, a man",
         {true, true, false, true},
         false,
         "battle/MX_END_INC.MP3",
         "gui/back/failscreenmale.jpg"},
        {"failure, a woman",
         {false, true, false, false},
         false,
         "battle/MX_END_INC.MP3",
         "gui/back/failscreenfemale.jpg"},
        {"victory", {true, false, false, true}, false, "battle/MX_END_VCT.MP3", "gui/back/winscreen.jpg"},
        {"victory in a campaign", {true, false, false, true}, true, nullptr, nullptr},
        {"nothing", {}, false, nullptr, nullptr},
    };
    Campaign campaign;
    // The global pointer refers to a local object during the test, so the earlier value has to be
    // put back before this function returns.
    Campaign* const previous = theCampaign;
    theCampaign = &campaign;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openMenus();
        // The title menu empties the campaign record: it runs from here on.
        campaign.coreMissions.assign(c.campaignRuns ? 1 : 0, CoreMission());
        missionOutcome() = c.outcome;
        String music, picture;
        // The choice is read before returnFromGame, because showing an end screen clears the
        // flags.
        EXPECT_EQ(endScreenFor(music, picture), c.music != nullptr);
        returnFromGame(menus, String(), false, false);
        auto* end = dynamic_cast<WEndScreen*>(menus->screen());
        if (c.music != nullptr) {
            EXPECT_STREQ(music.c_str(), c.music);
            EXPECT_STREQ(picture.c_str(), c.picture);
            EXPECT_NE(end, nullptr);
        } else {
            // With no end screen to show, returnFromGame goes straight to a new title menu.
            EXPECT_NE(titleMenu(), nullptr);
        }
        closeMenus();
    }
    theCampaign = previous;
}

TEST_F(FrontEndScreensTest, everyEndScreenClearsTheFlagsAndAVictoryInACampaignKeepsItsFlag) {
    Campaign campaign;
    Campaign* const previous = theCampaign;
    theCampaign = &campaign;
    openMenus();
    // Failed and dead are set together. Showing the end screen has to clear both, or the next
    // return to the menu would show another end screen.
    missionOutcome() = MissionOutcome{false, true, true, false};
    returnFromGame(menus, String(), false, false);
    EXPECT_FALSE(missionOutcome().any());
    // One core mission makes the campaign count as running. A victory then opens no end screen and
    // the flag stays set, as the last expectation checks.
    campaign.coreMissions.assign(1, CoreMission());
    missionOutcome().won = true;
    returnFromGame(menus, String(), false, false);
    EXPECT_NE(titleMenu(), nullptr) << "straight to the menu";
    EXPECT_TRUE(missionOutcome().won);
    theCampaign = previous;
}

TEST_F(FrontEndScreensTest, anEndScreenIgnoresEarlyInputAndClosesOnceAfterTheDelay) {
    openMenus();
    missionOutcome().dead = true;
    returnFromGame(menus, String(), false, false);
    auto* end = dynamic_cast<WEndScreen*>(menus->screen());
    ASSERT_NE(end, nullptr);
    // Moves the clock in a single step and runs the timers, without ticking the windows as
    // frames() does, so here the end screen can be closed by its timers and by keys alone.
    const auto runTimers = [&](std::uint32_t ms) {
        loop.tick += ms;
        timeManager().processEvents();
        eventManager()._flushEvents();
    };
    const auto press = [&] {
        KeyPressEvent key(0, 0, 30, 0);
        manager.evtKeyPress(&key);
        eventManager()._flushEvents();
    };
    manager.refresh();  // the first draw starts the input delay
    runTimers(100);
    // This key comes 100 ms after the first draw. The next 200 ms bring the total to 300, past the
    // delay of 250, and the screen is still there: the early key was dropped and not kept for
    // later.
    press();
    runTimers(200);
    EXPECT_EQ(menus->screen(), end) << "a key within 250 ms of the first draw is ignored";
    EXPECT_TRUE(end->inputEnabled());
    // Two presses follow each other, and the screen is still open after both: a press arranges the
    // close and a timer carries it out within the next 20 ms.
    press();
    press();
    EXPECT_EQ(menus->screen(), end);
    runTimers(20);
    WWindow* menu = menus->screen();
    EXPECT_NE(dynamic_cast<WMainMenu*>(menu), nullptr);
    // If the second press had arranged another close, the menu found above would be replaced now.
    // The pointer staying the same shows that it was not.
    runTimers(20);
    EXPECT_EQ(menus->screen(), menu) << "closed once";
}

/// The window of the class anywhere below the window, or null.
template <class Window>
Window* openBelow(WWindow* window) {
    // The window itself is tested first, then its children depth first, so the first match in that
    // order is returned. The starting window must not be null.
    if (auto* found = dynamic_cast<Window*>(window)) return found;
    for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
        if (Window* found = openBelow<Window>(child)) return found;
    }
    return nullptr;
}

/// The name of the first client screen a session opened, or "".
std::string firstShown() {
    // The list is kept for the whole process, so it is reset before each key. The first entry is
    // the one wanted, because a session may open further screens after it.
    return StandInScreen::shown().empty() ? std::string() : std::string(StandInScreen::shown()[0].c_str());
}

// Each key the guide's title-menu table lists, pressed through the window
// manager on the title menu, opens what the guide says it opens.
TEST_F(FrontEndScreensTest, eachKeyOfTheGuidesTitleMenuTableDoesWhatTheGuideSays) {
    // What a check may look at: the window tree, the warnings captured since this key's menu was
    // opened, and the loop, whose quitting flag tells that Escape ended the run.
    struct Seen {
        WWindow* root;
        const testsupport::WarningCapture& warnings;
        const FrameLoop& loop;
    };
    using Check = std::function<bool(const Seen&)>;
    // The map is keyed by the exact spelling of the guide's table, such as "<alt>L", so a row read
    // from the guide finds its check without any conversion.
    const std::map<std::string, Check> opens = {
        {"F1", [](const Seen& s) { return openBelow<WSingleMain>(s.root) != nullptr; }},
        // The client's screens are stand-ins here: the one a session opens first is named.
        {"F2", [](const Seen&) { return firstShown() == "WMultiSetup"; }},
        {"F3", [](const Seen& s) { return openBelow<WSaveLoad>(s.root) != nullptr; }},
        {"F4", [](const Seen& s) { return openBelow<WSpriteEditor>(s.root) != nullptr; }},
        {"F5", [](const Seen& s) { return openBelow<WTileMain>(s.root) != nullptr; }},
        // No def_mission.txt here: the key says there is no default mission.
        {"F6", [](const Seen& s) { return s.warnings.contains("no default mission here"); }},
        {"F7", [](const Seen& s) { return s.warnings.contains("no quick save here"); }},
        {"<alt>L", [](const Seen& s) { return s.warnings.contains("no quick save here"); }},
        {"F8", [](const Seen&) { return dynamic_cast<WLog*>(logWindow()) != nullptr; }},
        {"F10", [](const Seen&) { return firstShown() == "WGameSetup"; }},
        {"<ctrl>G", [](const Seen& s) { return openBelow<WGrapher>(s.root) != nullptr; }},
        {"escape", [](const Seen& s) { return s.loop.quitting; }},
    };
    const std::string guide = guidetables::readText(std::string(QEL_SOURCE_ROOT) + "/docs/playing.md");
    const auto rows = guidetables::rowsUnder(guide, guidetables::kTitleMenuHeading);
    // A heading that was renamed or a table that did not parse would give few rows or none, and
    // the loop below would then pass without testing anything.
    ASSERT_GE(rows.size(), opens.size()) << "the guide's title-menu table did not read";
    for (const auto& [key, unused] : rows) {
        SCOPED_TRACE(key);
        (void)unused;
        // Modifier prefixes are stripped from the name and gathered as bits: "<alt>L" becomes the
        // key name "L" with kAltHeld, and "F7" stays as it is with no modifier.
        std::uint16_t modifiers = 0;
        std::string name = key;
        for (const auto& [prefix, held] : {std::pair<std::string, std::uint16_t>{"<alt>", WMainMenu::kAltHeld},
                                           std::pair<std::string, std::uint16_t>{"<ctrl>", WMainMenu::kControlHeld}}) {
            // rfind with a start position of 0 can match at the very beginning only, so this asks
            // whether the name starts with the prefix.
            if (name.rfind(prefix, 0) == 0) {
                modifiers |= held;
                name = name.substr(prefix.size());
            }
        }
        // There is no function here from name to code, so the codes 1 to 255 are tried until one
        // has this name. Ending at 256 means that no key is called so, and the check below stops
        // the test.
        int code = 1;
        while (code < 256 && name != keyCodeName(static_cast<std::uint8_t>(code))) ++code;
        ASSERT_LT(code, 256) << "no key is named " << name;
        const auto check = opens.find(key);
        if (check == opens.end()) {
            // The intro movies play modally over the menu; the other tests of the intro cover them.
            if (key == "F9") continue;
            // A key added to the guide without a check here is reported, which keeps the table and
            // this test in step.
            ADD_FAILURE() << "the guide lists " << key << ", which this test does not know";
            continue;
        }
        StandInScreen::resetForTests();
        resetMessageLogForTests();
        testsupport::WarningCapture warnings;
        openMenus();
        // Frame numbers start again for each key, so the press in frame 3 and the look in frame 5
        // count from this key's own menu.
        loop.frames = 0;
        bool done = false;
        loop.eachFrame = [&](int frame) {
            if (frame == 3) {
                KeyPressEvent press(0, 0, static_cast<std::uint8_t>(code), modifiers);
                manager.evtKeyPress(&press);
            }
            // Screens and editors are looked for while they are still open, two frames after the
            // press, and only then is the run ended.
            if (frame == 5) {
                manager.flushDeletes();
                done = check->second(Seen{manager.root(), warnings, loop});
                loop.quit();
            }
        };
        runFrames();
        loop.eachFrame = nullptr;
        // The second look is for keys whose effect ends the run early. Escape quits in frame 3,
        // frame 5 is never reached and done stays false, but the quitting flag is still there to
        // be seen.
        EXPECT_TRUE(done || check->second(Seen{manager.root(), warnings, loop})) << "pressing " << key;
        closeMenus();
        // Whatever the key left on the root, such as the log window or an editor, is closed too,
        // so that the next key meets an empty root.
        for (WWindow* child = manager.firstChild(); child != nullptr;) {
            WWindow* next = child->next();
            child->close(0);
            child = next;
        }
        manager.flushDeletes();
        resetMessageLogForTests();
    }
}

// A player without sound sees the result too: the screen does not close at
// once because its music is not playing.
TEST_F(FrontEndScreensTest, withoutMusicAnEndScreenStaysAWhileThenClosesToATitleMenu) {
    // The fixture's memory display is replaced by one that says it shows a window, and the manager
    // is opened on it before the menus are built. On the first display the end screen would close
    // at once.
    display = makeRef<ShownDisplay>();
    display->setMode(1024, 768, 0);
    open(display.get());
    openMenus();
    missionOutcome().failed = true;
    returnFromGame(menus, String(), false, false);
    auto* end = dynamic_cast<WEndScreen*>(menus->screen());
    ASSERT_NE(end, nullptr);
    // The look comes 500 ms before the end of the silent showing time. The next 1000 ms go 500 ms
    // beyond it, when the screen must have closed by itself.
    frames(WEndScreen::kSilentShowMs - 500);
    EXPECT_EQ(menus->screen(), end) << "still shown";
    frames(1000);
    EXPECT_NE(titleMenu(), nullptr);
}

// Nobody watches a run without a window: its end screen goes at the next frames.
TEST_F(FrontEndScreensTest, withoutAWindowAnEndScreenClosesAtOnce) {
    openMenus();
    missionOutcome().failed = true;
    returnFromGame(menus, String(), false, false);
    ASSERT_NE(dynamic_cast<WEndScreen*>(menus->screen()), nullptr);
    // Four frames of 50 ms are enough here, with no key pressed.
    frames(200);
    EXPECT_NE(titleMenu(), nullptr);
}

// A front end kept open for whoever drives it, without a window, keeps its
// end screen until a press, as a watched one does.
TEST_F(FrontEndScreensTest, aFrontEndKeptOpenWithoutAWindowKeepsItsEndScreenUntilAPress) {
    struct KeptOpen {
        // The setting is switched back by the destructor even if an ASSERT below leaves the test
        // early, so later tests get their usual behaviour.
        KeptOpen() { keepFrontEndOpenForTests(true); }
        ~KeptOpen() { keepFrontEndOpenForTests(false); }
    } const keptOpen;
    openMenus();
    missionOutcome().failed = true;
    returnFromGame(menus, String(), false, false);
    auto* end = dynamic_cast<WEndScreen*>(menus->screen());
    ASSERT_NE(end, nullptr);
    manager.refresh();  // the first draw starts the input delay
    // One second is well past the time in which an unwatched end screen would have closed, and
    // past the input delay as well, so the key below is accepted.
    frames(1000);
    EXPECT_EQ(menus->screen(), end) << "still shown";
    KeyPressEvent key(0, 0, 30, 0);
    manager.evtKeyPress(&key);
    frames(200);
    EXPECT_NE(titleMenu(), nullptr);
}

// The pointer hidden over the picture is back on the menu that follows,
// also when the cursor is drawn by the program itself.
TEST_F(FrontEndScreensTest, theMenuAfterAnEndScreenShowsThePointerAgain) {
    manager.setCursorMode(String("software"));
    openMenus();
    missionOutcome().won = true;
    returnFromGame(menus, String(), false, false);
    ASSERT_NE(dynamic_cast<WEndScreen*>(menus->screen()), nullptr);
    // The pointer's state is read on both sides of the change, so the last expectation shows that
    // it was brought back and not that it had been visible throughout.
    EXPECT_FALSE(manager.cursorVisible()) << "hidden over the picture";
    frames(200);
    manager.flushDeletes();
    EXPECT_NE(titleMenu(), nullptr);
    EXPECT_TRUE(manager.cursorVisible());
}

TEST_F(FrontEndScreensTest, aMessageWithAPendingLoadStartsNoLoadAndShowsOverTheNewMenu) {
    openMenus();
    // A load is waiting when the game comes back with an error. The message takes precedence: no
    // load is tried, which would have warned of an invalid file, and the path is left as it was.
    frontEndState().pendingLoadPath = "/c:/later.sav";
    testsupport::WarningCapture warnings;
    // The box waits for input: the new menu's frames end the run.
    returnFromGame(menus, String("the game failed"), false, false);
    EXPECT_TRUE(warnings.contains("the game failed"));
    EXPECT_FALSE(warnings.contains("invalid"));
    EXPECT_STREQ(frontEndState().pendingLoadPath.c_str(), "/c:/later.sav");
    EXPECT_NE(titleMenu(), nullptr);
}

TEST_F(FrontEndScreensTest, aSaveWhoseHeaderCannotBeReadIsStartedAsAMissionAndItsErrorShown) {
    driveC.write("broken.sav", "not a saved game");
    openMenus();
    testsupport::WarningCapture warnings;
    // No header can be read from these bytes, so the file takes the way of a mission, fails there,
    // and the call returns with the error shown and a title menu in place.
    loadSavedGame(menus, String("/c:/broken.sav"), false, false);
    EXPECT_GT(warnings.count(), 0u) << "the client's error is shown in the box";
    EXPECT_NE(titleMenu(), nullptr);
}

// The campaign is written to a file, then saved as a game with a party position and clock, then
// cleared. Loading must bring the position and the clock back before the world map opens, and the
// campaign must be empty again after the map is left.
TEST_F(FrontEndScreensTest, aCampaignSaveRestartsItsCampaignOnTheWorldMapWhereItWasSaved) {
    Campaign campaign;
    Campaign* const previousCampaign = std::exchange(theCampaign, &campaign);
    const CampaignServicesScope services;
    const String previousCampaignPath = campaignFilePath;
    CoreMission depot;
    depot.name = "depot";
    campaign.coreMissions = {depot};
    // The grid is sized from these two numbers, so they are set before resizeGrid is called.
    campaign.gridWidth = campaign.gridHeight = 1;
    campaign.resizeGrid();
    // Writing a file into the folder makes sure that campaigns exists on drive C before the
    // campaign is saved there.
    driveC.write("campaigns/readme.txt", "campaign files");
    fileManager().makeFolder(String("/c:/$$current$$/"));
    // With drive C's folder as the search path, the relative name "campaigns/world.cam" leads to
    // the file that the next step writes.
    fileManager().setSearchPath(String(driveC.path().string().c_str()));
    ASSERT_TRUE(campaign.save(String("campaigns/world.cam"), nullptr, false));
    campaignFilePath = "campaigns/world.cam";
    // These values are set after the campaign file was written, so that finding them again proves
    // that they came from the saved game and not from the campaign file.
    campaign.partyX = 123.0f;
    campaign.partyY = 45.0f;
    campaign.gameClock = 987654321;
    SaveHeader header;
    header.campaignSave = 1;
    ASSERT_TRUE(campaign.saveGame(String("/c:/campaign.sav"), nullptr, header, nullptr, false));
    // The record is emptied, so the values seen by the window below must have been read by the
    // load.
    campaign.clear();

    float shownX = 0.0f;
    float shownY = 0.0f;
    std::int64_t shownClock = 0;
    int runs = 0;
    const ClientScreenFactories savedFactories = clientScreenFactories();
    // Takes the place of the world map and notes what the campaign holds at the moment it would
    // open. Afterwards would be too late, because leaving the map empties the campaign. The result
    // 16 leaves the map at once.
    clientScreenFactories().campaignWindow = [&](Client&, Server*) {
        ++runs;
        shownX = campaign.partyX;
        shownY = campaign.partyY;
        shownClock = campaign.gameClock;
        return std::int32_t{16};
    };
    openMenus();
    loadSavedGame(menus, String("/c:/campaign.sav"), false, false);
    // The window function refers to locals of this test, so the saved factories are put back as
    // soon as the load has returned.
    clientScreenFactories() = savedFactories;
    EXPECT_EQ(runs, 1);
    EXPECT_FLOAT_EQ(shownX, 123.0f);
    EXPECT_FLOAT_EQ(shownY, 45.0f);
    EXPECT_EQ(shownClock, 987654321);
    EXPECT_TRUE(campaign.isEmpty()) << "leaving the world map ends the campaign";
    EXPECT_NE(titleMenu(), nullptr);
    campaignFilePath = previousCampaignPath;
    theCampaign = previousCampaign;
}

// A campaign save with a mission inside is made, the mission's bytes are overwritten in place, and
// the load must end in one message box over a title menu. The message must name the file the
// player chose, by its path on the disk.
TEST_F(FrontEndScreensTest, aCampaignSaveWhoseMissionCannotBeReadShowsItsErrorOverTheTitleMenu) {
    const menutest::RunWorld world;
    Campaign campaign;
    Campaign* const previousCampaign = std::exchange(theCampaign, &campaign);
    const CampaignServicesScope services;
    const String previousCampaignPath = campaignFilePath;
    CoreMission depot;
    depot.name = "depot";
    campaign.coreMissions = {depot};
    campaign.gridWidth = campaign.gridHeight = 1;
    campaign.resizeGrid();
    driveC.write("campaigns/readme.txt", "campaign files");
    fileManager().makeFolder(String("/c:/$$current$$/"));
    fileManager().setSearchPath(String(driveC.path().string().c_str()));
    ASSERT_TRUE(campaign.save(String("campaigns/world.cam"), nullptr, false));
    campaignFilePath = "campaigns/world.cam";
    // Saved in a mission met on the way: its World goes into the save as "random.sav".
    campaign.missionKind = MissionKindRandomEncounter;
    campaign.currentMissionFile = "missions/met.mis";
    SaveHeader header;
    header.campaignSave = 1;
    ASSERT_TRUE(campaign.saveGame(String("/c:/campaign.sav"), nullptr, header, nullptr, false));
    campaign.clear();
    // The mission's bytes are damaged; the save around them stays whole and loads.
    std::string bytes = driveC.read("campaign.sav");
    // Reads four bytes as a number with the lowest byte first: the loop starts at the last byte
    // and shifts as it goes, so 0A 00 00 00 gives 10. The cast to an unsigned byte keeps values
    // from 0x80 up from spreading their sign into the result.
    const auto u32At = [&bytes](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    };
    bool damaged = false;
    // The name may occur in the file in other places than the entry itself, so each occurrence is
    // tried until one has a fitting length before it and a fitting size behind it.
    for (std::size_t at = bytes.find("random.sav"); at != std::string::npos && !damaged;
         at = bytes.find("random.sav", at + 1)) {
        // The stored name may have a folder in front of "random.sav", so the position where it
        // starts is unknown and has to be searched backwards from here.
        const std::size_t nameEnd = at + std::strlen("random.sav");
        // The entry's stored name is preceded by its length and followed by the size of its bytes.
        for (std::size_t start = at; start >= 4 && start + 64 > at && !damaged; --start) {
            // A start is right when the number before it equals the distance to the name's end.
            // For a bare "random.sav" that is 10, found four bytes before the name. The search
            // goes back at most 63 bytes and stops where no four bytes are left in front.
            if (u32At(start - 4) != nameEnd - start) continue;
            const std::uint32_t size = u32At(nameEnd);
            // A size of zero or one that runs past the end of the file shows that the length
            // matched by chance, and the search goes on.
            if (size == 0 || nameEnd + 4 + size > bytes.size()) continue;
            // The bytes are replaced by as many others, so the size fields and all that follows
            // stay where they were and the save around the mission can still be read.
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(nameEnd + 4), size, 'X');
            damaged = true;
        }
    }
    // If the entry was not found the save would load normally, and the expectations below would
    // fail for a reason that has nothing to do with them.
    ASSERT_TRUE(damaged) << "the mission's entry in the save";
    driveC.write("campaign.sav", bytes);
    // The reader's refusal as the player reads it, naming the file.
    driveC.write("locale/errors/game.txt", "mission_readHeader = \"<file> is no mission\"\n");
    // The locale folder is pointed at the error texts just written on drive C, so the message has
    // a wording that the test can look for.
    const String previousLocale = std::exchange(Language::localeFolder, String("locale"));

    openMenus();
    testsupport::WarningCapture warnings;
    EXPECT_NO_THROW(loadSavedGame(menus, String("/c:/campaign.sav"), false, false));
    // Put back right after the load, before any expectation is checked.
    Language::localeFolder = previousLocale;
    // The box logs its text, the mission reader's refusal.
    std::string boxLine;
    // The last matching line is kept. Other warnings logged during the load do not contain this
    // marker and are passed over.
    for (const std::string& line : warnings.lines())
        if (line.find("wmisc_gui") != std::string::npos) boxLine = line;
    EXPECT_NE(boxLine.find("is no mission"), std::string::npos) << "the error box's message: " << boxLine;
    EXPECT_NE(boxLine.find((driveC.path() / "campaign.sav").string() + " is no mission"), std::string::npos)
        << "it names the save the player chose, where it lies on the disk: " << boxLine;
    EXPECT_EQ(boxLine.find("/c:/"), std::string::npos) << "never the engine's drive path: " << boxLine;
    EXPECT_EQ(boxLine.find("$$"), std::string::npos) << "never the temporary copy: " << boxLine;
    // The box may be a child of the root or of the menu manager, so the children of both are
    // searched.
    bool boxShown = false;
    for (WWindow* child = manager.firstChild(); child != nullptr; child = child->next())
        boxShown = boxShown || dynamic_cast<WQELMessageBox*>(child) != nullptr;
    for (WWindow* child = menus->firstChild(); child != nullptr; child = child->next())
        boxShown = boxShown || dynamic_cast<WQELMessageBox*>(child) != nullptr;
    EXPECT_TRUE(boxShown);
    EXPECT_NE(titleMenu(), nullptr) << "back where the load came from";
    EXPECT_TRUE(campaign.isEmpty()) << "nothing of the failed campaign goes on";
    campaignFilePath = previousCampaignPath;
    theCampaign = previousCampaign;
}

// ---- The start of the front end ------------------------------------------------------

/// Counts the disc prompts and cancels each, as a player without the disc would.
class CancellingDiscPrompt : public DiscPrompt {
public:
    std::int32_t ask(WWindow*, std::int32_t, const String&) override {
        ++asked;
        return kCancel;
    }
    int asked = 0;
};

/// A small installation whose missions in "campaigns/mission_to_cd.txt" lie on
/// disc 1, with drive D: empty and every disc prompt cancelled; the intro's
/// played flag and the disc locator are put back afterwards.
struct DisclessSmallInstall {
    // The program's current folder becomes drive C for the lifetime of this object, and the
    // configuration is written before DiscLocator::load reads it. The prompt is set after the
    // load, so that this object's own prompt is the one in use.
    DisclessSmallInstall(testsupport::TempDrive& driveC, const char* missionsOnDisc) : current(driveC.path()) {
        fileManager().setSearchPath(String());
        driveC.write("cd.cfg", "cdPath = \"/d:/\"\ninstallType = \"small\"\n");
        driveC.write("campaigns/mission_to_cd.txt", missionsOnDisc);
        DiscLocator::load();
        DiscLocator::setPrompt(&prompt);
    }
    // The locator holds the address of the prompt member, so it is reset here, before the members
    // are destroyed.
    ~DisclessSmallInstall() {
        Options::instance().playedIntro = playedBefore;
        DiscLocator::resetForTests();
    }
    DisclessSmallInstall(const DisclessSmallInstall&) = delete;
    DisclessSmallInstall& operator=(const DisclessSmallInstall&) = delete;

    testsupport::CurrentFolderScope current;
    // Drive D exists but holds nothing, so the disc named by cdPath in the configuration is not
    // found there.
    testsupport::TempDrive emptyDrive{'D'};
    CancellingDiscPrompt prompt;
    // Read when the object is made, before the test changes the setting, and written back by the
    // destructor.
    const bool playedBefore = Options::instance().playedIntro;
};

TEST_F(FrontEndScreensTest, theDiscIsAskedForOnlyUntilTheIntroHasBeenPlayed) {
    // A small installation whose mission "A" lies on disc 1, which is not in its drive.
    DisclessSmallInstall install(driveC, "a = 1\n");
    CancellingDiscPrompt& prompt = install.prompt;
    // Before the intro has been played the disc is asked for once, the cancel ends the front end,
    // and no frame runs. Once it has been played no question is asked and the title menu runs its
    // usual frames.
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "intro played" : "intro not played");
        Options::instance().playedIntro = played;
        // Prompt and loop are used by both rounds, so their counts and the quitting flag are
        // cleared before each.
        prompt.asked = 0;
        loop.frames = 0;
        loop.quitting = false;
        runFrontEnd(&manager);
        EXPECT_EQ(prompt.asked, played ? 0 : 1);
        EXPECT_EQ(loop.frames, played ? kFrontEndFrames : 0) << "the title menu runs only past the disc check";
    }
}

// The prompt is cancelled in both rounds, yet the menu must end up laid out and the intro marked
// as played, so that a missing disc holds the player up once and not at each start.
TEST_F(FrontEndScreensTest, theIntroAsksForItsDiscOnlyUntilPlayedAndTheMenuIsLaidOutAfter) {
    DisclessSmallInstall install(driveC, "a = 1\n");
    CancellingDiscPrompt& prompt = install.prompt;
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "intro played" : "intro not played");
        Options::instance().playedIntro = played;
        // The first round leaves this flag set, as the check below shows. Without clearing it the
        // second menu would be laid out when it is made, and the ASSERT on laidOut would fail.
        frontEndState().titleLaidOutAtOnce = false;
        prompt.asked = 0;
        openMenus();
        WMainMenu* menu = titleMenu();
        ASSERT_FALSE(menu->laidOut());
        menu->playIntroAndLayout();
        EXPECT_EQ(prompt.asked, played ? 0 : 1);
        EXPECT_TRUE(menu->laidOut());
        EXPECT_TRUE(Options::instance().playedIntro);
        EXPECT_TRUE(frontEndState().titleLaidOutAtOnce);
        // Asked for by itself, the intro always asks for its disc; F9 asks for it.
        prompt.asked = 0;
        // Asking for the movie ignores the played flag, so the prompt appears in both rounds: once
        // for the direct call and once more for the key.
        menu->onIntroMovie();
        EXPECT_EQ(prompt.asked, 1);
        menu->onKeyPress(WMainMenu::kIntroKey, 0, 0);
        EXPECT_EQ(prompt.asked, 2);
        closeMenus();
    }
}

/// A transport of the lobby path: its query throws, or it says that a lobby
/// launched the program, whose join then fails.
class LobbyTransport : public DPNetwork {
public:
    explicit LobbyTransport(bool queryThrows) : DPNetwork(programApplicationId()), queryThrows_(queryThrows) {}
    // One class serves two tests: with queryThrows the failure comes from the question itself, and
    // without it the answer is yes and the failure comes later, from the join.
    bool isLobbyLaunched() const override {
        if (queryThrows_) throw XNetwork(String("net_lobbyQuery"));
        return true;
    }

private:
    bool queryThrows_;
};

// A lobby transport may fail when it is made or when it is asked. Either way the error must not
// escape, and the normal title menu runs its full number of frames.
TEST_F(FrontEndTest, aLobbyTransportThatThrowsShowsTheTitleMenu) {
    Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    // The first function does nothing but throw, so no return type can be deduced from it and it
    // is written out to fit the array's type.
    const std::function<Ref<Network>()> transports[] = {
        []() -> Ref<Network> { throw XNetwork(String("net_create")); },
        [] { return Ref<Network>::adopt(new LobbyTransport(true)); },
    };
    for (const auto& make : transports) {
        setLobbyTransportForTests(make);
        loop.frames = 0;
        loop.quitting = false;
        runFrontEnd(&manager);
        EXPECT_EQ(loop.frames, kFrontEndFrames);
    }
    // The replacement is removed, so that later tests get the usual transport.
    setLobbyTransportForTests(nullptr);
}

TEST_F(FrontEndTest, aFailedLobbyJoinShowsItsTextInTheErrorBoxBeforeTheFrontEndEnds) {
    Ref<ShownDisplay> display = makeRef<ShownDisplay>();
    ASSERT_TRUE(display->setMode(800, 600, 0));
    open(display.get());
    setLobbyTransportForTests([] { return Ref<Network>::adopt(new LobbyTransport(false)); });
    testsupport::WarningCapture warnings;
    bool boxShown = false, titleMenuShown = false;
    loop.eachFrame = [&](int frame) {
        // Gathered over all frames, because a title menu that showed for a short time and went
        // again would count as well.
        titleMenuShown = titleMenuShown || frontEndState().guiRoot != nullptr;
        if (frame != 3) return;
        for (WWindow* child = manager.firstChild(); child != nullptr; child = child->next()) {
            if (dynamic_cast<WQELMessageBox*>(child) == nullptr) continue;
            boxShown = true;
            // The run waits for this box. Closing it in frame 3 lets the front end finish, and so
            // the frame count is exactly 3.
            child->close(16);
            break;
        }
    };
    runFrontEnd(&manager);
    setLobbyTransportForTests(nullptr);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(warnings.contains("net_lobbyConnect")) << "the join's own error";
    EXPECT_FALSE(titleMenuShown) << "a lobby's game has no title menu";
    EXPECT_EQ(loop.frames, 3) << "the front end ends once the box is closed";
    manager.flushDeletes();
}

// ---- A game started from the title menu ----------------------------------------------

TEST_F(FrontEndScreensTest, aDeathInAMissionFromTheTitleMenuReturnsThroughTheDeathScreenToANewTitleMenu) {
    // The starter demo mission, with drive C first so that the run's replay lands there.
    fileManager().setSearchPath(String((driveC.path().string() + ";" + QEL_STARTER_DATA).c_str()));
    imageFormatManager().addStandardDevices();
    registerEntityClasses();
    const menutest::RunWorld run;
    startState().startMissionPath = "missions/demo.mis";
    // The mission is limited to a few ticks, so the run inside the menu's frames ends quickly.
    startState().headlessTicks = 5;
    // The mission ends on the death screen, as its End Mission action would have it.
    setFrontEndFrameHookForTests([](Client&) { missionOutcome().dead = true; });
    // The picture is held here so that the end screen's picture can later be compared with it by
    // address, without looking at pixels.
    const Ref<Image> deathPicture = imageFormatManager().getImage(String("gui/back/deathscreen.jpg"), false);
    ASSERT_TRUE(deathPicture);
    openMenus();
    std::vector<std::string> screens{"title menu"};
    bool deathPictureShown = false;
    // Called after each frame, also while the end screen is up, so the order of screens can be
    // written down as it happens.
    loop.eachFrame = [&](int) {
        WWindow* screen = menus->screen();
        std::string kind = dynamic_cast<WMainMenu*>(screen) != nullptr ? "title menu" : "other";
        if (auto* end = dynamic_cast<WEndScreen*>(screen)) {
            kind = "end screen";
            deathPictureShown = end->picture() == deathPicture.get();
        }
        // A kind is added when it differs from the last one, so many frames of the same screen
        // give a single entry and the list reads as a sequence of changes.
        if (kind != screens.back()) screens.push_back(kind);
    };
    runFrames();
    loop.eachFrame = nullptr;
    setFrontEndFrameHookForTests({});
    EXPECT_EQ(screens, (std::vector<std::string>{"title menu", "end screen", "title menu"}));
    EXPECT_TRUE(deathPictureShown);
    EXPECT_FALSE(missionOutcome().any());
    EXPECT_TRUE(startState().startMissionPath.empty());
    // The windows go before the image formats are reset, since the end screen's picture came from
    // there.
    closeMenus();
    imageFormatManager().resetForTests();
}

// ---- PNG To ZAR ----------------------------------------------------------------------

/// Pictures on drive C, converted by the title menu's PNG To ZAR.
class PngToZarTest : public FrontEndScreensTest {
protected:
    PngToZarTest() { imageFormatManager().addStandardDevices(); }
    ~PngToZarTest() override { imageFormatManager().resetForTests(); }

    /// A w x h colour PNG of stripes in four colours that depend on the seed
    /// (a ".zar" holds at most 256 colours, so these convert exactly).
    static std::string picture(int width, int height, int seed) {
        formatfixtures::PngSpec spec;
        spec.width = width;
        spec.height = height;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The sum picks one of four colours and steps every two pixels across and every
                // pixel down, which gives slanted stripes. For x 3, y 2 and seed 1 it is (1 + 2 +
                // 1) % 4 = 0. Channel values wrap at 8 bits: colour 3 in channel 2 with seed 1 is
                // 210 + 100 + 13 = 323, and 323 & 0xFF = 67.
                const int colour = (x / 2 + y + seed) % 4;
                for (int channel = 0; channel < 3; ++channel)
                    spec.samples.push_back(static_cast<std::uint16_t>((colour * 70 + channel * 50 + seed * 13) & 0xFF));
            }
        }
        return formatfixtures::encodePng(spec);
    }
    /// Whether the ".zar" holds the same picture as the PNG beside it.
    static bool convertedFrom(const char* zar, const char* png) {
        const Ref<Image> converted = imageFormatManager().loadImage(String(zar));
        const Ref<Image> source = imageFormatManager().loadImage(String(png));
        // A file that does not load or has another size counts as not converted, and the pixels
        // are not read in that case.
        if (!converted || !source || converted->size() != source->size()) return false;
        // Both images stay locked while their pixels are read, and the lock objects release them
        // on each return. Red, green and blue are compared, not the alpha.
        ImageLock lockConverted(*converted);
        ImageLock lockSource(*source);
        for (std::int32_t y = 0; y < source->height(); ++y) {
            for (std::int32_t x = 0; x < source->width(); ++x) {
                const Color a = converted->getPixel(Point(x, y)), b = source->getPixel(Point(x, y));
                if (a.r != b.r || a.g != b.g || a.b != b.b) return false;
            }
        }
        return true;
    }
    /// Converts the chosen file with the menu's two boxes set so.
    void convert(const char* chosen, bool directory, bool recurse) {
        openMenus();
        WMainMenu* menu = titleMenu();
        // Without a tick the menu is not laid out yet, so this is done by hand before its two
        // boxes are used.
        menu->layout();
        menu->convertDirectoryBox()->setChecked(directory, false);
        menu->recurseBox()->setChecked(recurse, false);
        // Starts where the file dialog would have handed over its choice, so the conversion runs
        // without a modal window.
        menu->convertChosen(String(chosen));
        closeMenus();
    }
};

// The chosen file is converted in all three cases. The first box adds the other pictures of its
// folder, and the second the folders below.
TEST_F(PngToZarTest, eachPngBecomesAZarBesideItAndAFolderIsWalkedOnlyWithRecurse) {
    struct Case {
        const char* name;
        bool directory, recurse;
        bool c, d;  // a/c.png and a/sub/d.png converted
    };
    const Case cases[] = {
        {"the chosen file", false, false, false, false},
        {"its folder", true, false, true, false},
        {"its folder and below", true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is cleared for each case, so that a ".zar" written by an earlier case cannot
        // be mistaken for this one's.
        std::filesystem::remove_all(driveC.path() / "a");
        driveC.write("a/b.png", picture(16, 8, 1));
        // These bytes are no picture, so the comparison below can succeed only if the file has
        // really been replaced.
        driveC.write("a/b.zar", "an old picture");
        driveC.write("a/c.png", picture(5, 7, 2));
        driveC.write("a/sub/d.png", picture(9, 3, 3));
        convert("/c:/a/b.png", c.directory, c.recurse);
        EXPECT_TRUE(convertedFrom("/c:/a/b.zar", "/c:/a/b.png")) << "b.zar replaced";
        EXPECT_EQ(driveC.exists("a/c.zar"), c.c);
        EXPECT_EQ(driveC.exists("a/sub/d.zar"), c.d);
        if (c.d) {
            EXPECT_TRUE(convertedFrom("/c:/a/sub/d.zar", "/c:/a/sub/d.png"));
        }
    }
}

TEST_F(PngToZarTest, aFolderConversionFollowsNoSymbolicLink) {
    driveC.write("outside/e.png", picture(4, 4, 4));
    driveC.write("outside/kept.zar", "not ours");
    driveC.write("a/b.png", picture(6, 6, 5));
    driveC.write("a/f.png", picture(6, 6, 6));
    const std::filesystem::path a = driveC.path() / "a";
    // Four kinds of links are laid out: a linked folder, a linked picture, and two targets of a
    // conversion that are links, one to a real file and one to a file that does not exist. The
    // converter must neither read through the first two nor write through the others.
    std::filesystem::create_directory_symlink(driveC.path() / "outside", a / "linked");
    std::filesystem::create_symlink(driveC.path() / "outside/e.png", a / "link.png");
    std::filesystem::create_symlink(driveC.path() / "outside/kept.zar", a / "f.zar");
    std::filesystem::create_symlink(driveC.path() / "outside/none.zar", a / "g.zar");
    driveC.write("a/g.png", picture(6, 6, 8));
    testsupport::WarningCapture warnings;
    convert("/c:/a/b.png", true, true);
    // The ordinary picture is still converted, so meeting links does not end the whole run.
    EXPECT_TRUE(convertedFrom("/c:/a/b.zar", "/c:/a/b.png"));
    EXPECT_FALSE(driveC.exists("a/link.zar")) << "a linked picture is not read";
    EXPECT_FALSE(driveC.exists("outside/e.zar")) << "a linked folder is not walked";
    EXPECT_EQ(driveC.read("outside/kept.zar"), "not ours") << "no write through a linked target";
    EXPECT_TRUE(std::filesystem::is_symlink(a / "f.zar"));
    EXPECT_FALSE(driveC.exists("outside/none.zar")) << "nor through a link that leads nowhere";
    EXPECT_TRUE(warnings.contains("Couldn't open ZAR file"));
}

TEST_F(PngToZarTest, aWriteThatFailsKeepsTheOldZarAndSaysSo) {
    driveC.write("a/b.png", picture(64, 64, 7));
    driveC.write("a/b.zar", "an old picture");
    testsupport::WarningCapture warnings;
    // Files may not grow past a few bytes: the new picture's bytes fail to land.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond the size limit returns an error to the program instead
    // of ending the process.
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // The soft limit alone is lowered. The hard limit stays as it was, so the process may raise
    // the soft one again without special rights.
    small.rlim_cur = 32;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The failed write's box is closed as soon as it shows.
    openMenus();
    // The box is modal and runs its own frames, so the callback is what closes it. The counter
    // shows that exactly one box appeared.
    int boxes = 0;
    loop.eachFrame = [this, &boxes](int) {
        if (auto* box = dynamic_cast<WMessageBox*>(manager.topModal())) {
            ++boxes;
            box->close(1);
        }
    };
    const bool goOn = convertPngToZar(titleMenu(), String("/c:/a/b.png"));
    loop.eachFrame = nullptr;
    // The limit is lifted before anything else is written or checked, since it applies to every
    // file of the process, and the signal handler follows after it.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(goOn) << "a folder conversion goes on";
    // The old file still has its content, so a failed write does not reach the place where the
    // previous conversion lies.
    EXPECT_EQ(driveC.read("a/b.zar"), "an old picture");
    EXPECT_TRUE(warnings.contains("Couldn't open ZAR file"));
    EXPECT_EQ(boxes, 1) << "the box says so";
    EXPECT_TRUE(warnings.contains("Failed write!"));
}

// ---- Credits and quotes rollers ------------------------------------------------------

/// The rollers' texts on drive C, laid out in a font of fixed size.
class RollerTest : public FrontEndScreensTest {
protected:
    RollerTest() {
        // The starter pictures behind drive C, which holds the texts.
        fileManager().setSearchPath(String((driveC.path().string() + ";" + QEL_STARTER_DATA).c_str()));
        imageFormatManager().addStandardDevices();
        // The style points at the fixture's own fonts, whose fixed sizes make line heights and
        // scroll offsets the same on each machine. The destructor clears both pointers before the
        // fonts are gone.
        style.font_large = &large;
        style.font_medium = &medium;
        // Two hundred lines: over 2000 pixels of text for a screen of 600.
        std::string lines;
        for (int i = 0; i < 200; ++i) lines += "a damn line\n";
        for (const char* file : {"locale/gui/credits.txt", "tables/quotes.txt", "gui/back/screenshot_captions.txt",
                                 "gui/back/render_captions.txt"})
            driveC.write(file, lines);
    }
    ~RollerTest() override {
        // Key states belong to the process. These four codes are the two Shift and two Ctrl keys
        // that the modifier test holds down, and they are released here even if that test stopped
        // halfway.
        for (const int code : {16, 17, 18, 19}) {
            std::uint16_t modifiers = 0;
            updateKeyState(code, 0, modifiers);
        }
        style.font_large = nullptr;
        style.font_medium = nullptr;
        manager.flushDeletes();
        imageFormatManager().resetForTests();
    }
    /// Advances the test's clock and ticks the roller once.
    static void tickAfter(FrameLoop& frames, WCreditsRoller* roller, std::uint32_t ms) {
        // The clock moves first and the tick reads it, so the roller sees exactly this much time
        // pass.
        frames.tick += ms;
        roller->tick();
    }

    controltest::FakeFont large, medium;
};

TEST_F(RollerTest, afterTenSecondsTheCreditsHaveScrolled300PixelsAndTheQuotes150) {
    openMenus();
    auto* credits =
        new WCreditsRoller(titleMenu(), String("gui/back/render1.jpg"), String("locale/gui/credits.txt"), false);
    auto* quotes = new WQuotesRoller(titleMenu());
    EXPECT_FALSE(credits->textList()->scrollBar()->isVisible());
    EXPECT_EQ(quotes->textList()->rect(), Rect(150, 0, quotes->width() - 150, quotes->height()));
    // Ten seconds give 300 pixels for the credits and 150 for the quotes, which makes 30 and 15
    // pixels a second. Both rollers are ticked once, so the offset must come from the elapsed time
    // and not from the number of ticks.
    loop.tick += 10000;
    credits->tick();
    quotes->tick();
    EXPECT_EQ(credits->textList()->scrollOffset(), 300);
    EXPECT_EQ(quotes->textList()->scrollOffset(), 150);
    EXPECT_FALSE(credits->hasState(WWindow::kDeletePending));
    EXPECT_FALSE(quotes->hasState(WWindow::kDeletePending));
    // Past the text's end both close.
    loop.tick += 120000;
    // Now 130 seconds have passed since the start. At 15 pixels a second that is 1950 pixels for
    // the slower quotes, enough for them to have run out as well.
    credits->tick();
    quotes->tick();
    EXPECT_TRUE(credits->hasState(WWindow::kDeletePending));
    EXPECT_TRUE(quotes->hasState(WWindow::kDeletePending));
}

/// The brightest channel of the image's pixels inside the rectangle.
int brightestIn(Image& image, const Rect& area) {
    // The rectangle is cut to the image, with right and bottom not included, so parts outside are
    // ignored and an area wholly outside gives 0. The image is locked here, so callers release
    // their own lock first.
    image.lock();
    int brightest = 0;
    for (std::int32_t y = std::max(area.top, 0); y < std::min(area.bottom, image.height()); ++y) {
        for (std::int32_t x = std::max(area.left, 0); x < std::min(area.right, image.width()); ++x) {
            const Color c = image.getPixel(Point(x, y));
            brightest = std::max({brightest, int(c.r), int(c.g), int(c.b)});
        }
    }
    image.unlock();
    return brightest;
}

TEST_F(RollerTest, theStarterTitleWordsLieClearOfItsBoxesAndTheCreditsRollCentredOverAPictureWithoutWords) {
    frontEndState().titleLaidOutAtOnce = true;
    openMenus();
    WPicture* title = nullptr;
    // The walk stops at the first picture among the children, which is the title's background.
    for (WWindow* child = titleMenu()->firstChild(); child != nullptr && title == nullptr; child = child->next())
        title = dynamic_cast<WPicture*>(child);
    ASSERT_TRUE(title != nullptr && title->image() != nullptr);
    // The words are drawn bright on a dark band; the boxes lie on the band.
    for (const WCheckBox* box : {titleMenu()->convertDirectoryBox(), titleMenu()->recurseBox()}) {
        // The box's rectangle is used directly as picture coordinates, which relies on the picture
        // starting at the menu's top left corner.
        const Rect r = box->rect();
        EXPECT_LT(brightestIn(*title->image(), r), 100) << "the title's words under the box at x " << r.left;
    }

    // The fixture wrote its own credits on drive C, which comes first in the search path. With
    // that file removed the starter's credits behind it are found.
    std::filesystem::remove(driveC.path() / "locale/gui/credits.txt");
    auto* credits =
        new WCreditsRoller(titleMenu(), String("gui/back/render1.jpg"), String("locale/gui/credits.txt"), false);
    ASSERT_NE(credits->image(), nullptr);
    // The text rolls over the whole picture: a band or words anywhere would lie under it.
    Image& picture = *credits->image();
    // Every tenth row is compared with its own leftmost pixel and may be at most 40 brighter
    // anywhere. A background that changes from top to bottom passes, while bright letters in a row
    // do not.
    for (std::int32_t y = 0; y < picture.height(); y += 10) {
        picture.lock();
        const Color left = picture.getPixel(Point(0, y));
        picture.unlock();
        const int shade = std::max({int(left.r), int(left.g), int(left.b)});
        EXPECT_LE(brightestIn(picture, Rect(0, y, picture.width(), y + 1)), shade + 40) << "row " << y;
    }
    const MarkupLayout& lines = credits->textList()->markup();
    EXPECT_GT(lines.maxRight(), 0) << "the starter credits are read";
    // The blank lines the roll opens with hold nothing to align.
    std::int32_t written = 0;
    // Lines without glyphs are left out, since an empty line has no offset to check. Any line with
    // text must start to the right of the list's edge.
    for (const MarkupLine& line : lines.lines()) {
        if (line.glyphCount == 0) continue;
        ++written;
        EXPECT_GT(line.alignOffset, 0) << "every line centred, none from the picture's left edge";
    }
    // If the text had loaded as blank lines, the loop would have skipped them all and passed, so a
    // minimum number of written lines is asked for.
    EXPECT_GT(written, 10);
}

TEST_F(RollerTest, aShortTextClosesOncePastTheStartAndAMissingOneAtTheFirstTick) {
    driveC.write("short.txt", "one line\n");
    openMenus();
    auto* shortText = new WCreditsRoller(titleMenu(), String("gui/back/render1.jpg"), String("short.txt"), false);
    auto* missing = new WCreditsRoller(titleMenu(), String("gui/back/render1.jpg"), String("none.txt"), false);
    // A file that cannot be found gives a list without lines, and the first tick closes it even
    // though no time has passed.
    missing->tick();
    EXPECT_TRUE(missing->hasState(WWindow::kDeletePending)) << "an empty list closes at once";
    // At the start a text of one line is already as far as it can scroll, but the roller closes
    // only after the clock has moved. It stays through this tick and goes with the one 20 ms
    // later.
    shortText->tick();
    EXPECT_FALSE(shortText->hasState(WWindow::kDeletePending)) << "still at the range start";
    tickAfter(loop, shortText, 20);
    EXPECT_TRUE(shortText->hasState(WWindow::kDeletePending));
}

TEST_F(RollerTest, theModifiersChooseTheRollerAndOnlyTheirOwnKeysLeaveItOpen) {
    struct Case {
        const char* name;
        std::vector<int> held;
        std::vector<std::string> shown;
        int keptOpenBy;  // a key that does not close the roller
    };
    // Codes 16 and 17 count as Shift, 18 and 19 as Ctrl. Shift brings the quotes, also with Ctrl
    // held, and Ctrl alone brings two caption rollers one after the other. A key that chose the
    // roller must not close it when it is pressed or let go.
    const Case cases[] = {
        {"none", {}, {"locale/gui/credits.txt"}, -1},
        {"shift", {16}, {"tables/quotes.txt"}, 16},
        {"shift and control", {17, 19}, {"tables/quotes.txt"}, 17},
        {"control", {18}, {"gui/back/screenshot_captions.txt", "gui/back/render_captions.txt"}, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openMenus();
        std::uint16_t modifiers = 0;
        // Sets the key as held and adds its bit to modifiers, which later goes into the events, so
        // the events agree with the key state the menu reads.
        for (const int code : c.held) updateKeyState(code, 1, modifiers);
        std::vector<std::string> shown;
        bool stayedOpen = true;
        loop.eachFrame = [&](int) {
            for (WWindow* child = titleMenu()->firstChild(); child != nullptr; child = child->next()) {
                auto* roller = dynamic_cast<WCreditsRoller*>(child);
                // A roller that was closed but not yet deleted is passed over, so each one enters
                // the list once.
                if (roller == nullptr || roller->hasState(WWindow::kDeletePending)) continue;
                shown.emplace_back(roller->textFile().c_str());
                if (c.keptOpenBy >= 0) {
                    // The key's own press and release are sent while the roller is open, and the
                    // queue is flushed so that a close caused by them would show at once.
                    KeyPressEvent own(0, 0, static_cast<std::uint8_t>(c.keptOpenBy), modifiers);
                    manager.evtKeyPress(&own);
                    KeyReleaseEvent release(0, 0, static_cast<std::uint8_t>(c.keptOpenBy), modifiers);
                    manager.evtKeyRelease(&release);
                    eventManager()._flushEvents();
                    stayedOpen = stayedOpen && !roller->hasState(WWindow::kDeletePending);
                }
                // Any other key closes the roller, and this also lets the run go on: with Ctrl
                // held the second roller opens after the first has closed.
                KeyPressEvent other(0, 'x', 88, 0);
                manager.evtKeyPress(&other);
                eventManager()._flushEvents();
                EXPECT_TRUE(roller->hasState(WWindow::kDeletePending)) << "any other key closes";
                break;
            }
        };
        // The call runs the rollers in frames of its own, in which the callback above does its
        // work, and returns when the last one is closed.
        titleMenu()->onCredits(nullptr);
        loop.eachFrame = nullptr;
        EXPECT_EQ(shown, std::vector<std::string>(c.shown.begin(), c.shown.end()));
        EXPECT_TRUE(stayedOpen);
        // The keys are let go before the next case, which would otherwise start with these
        // modifiers still held.
        for (const int code : c.held) updateKeyState(code, 0, modifiers);
        closeMenus();
    }
}

TEST_F(RollerTest, aClickClosesAndTheFilterChangesTheCaptionsOnly) {
    // The filter is handed over by address, so this dictionary has to live until
    // setFilter(nullptr) at the end.
    Dictionary words;
    words.insert(String("damn"), String("darn"));
    Language::setFilter(&words);
    const bool filterBefore = Options::instance().languageFilter;
    Options::instance().languageFilter = true;
    openMenus();
    // The last argument decides whether the language filter applies to the text: false here for
    // the credits, true for the captions below, with the same line in both files.
    auto* credits =
        new WCreditsRoller(titleMenu(), String("gui/back/render1.jpg"), String("locale/gui/credits.txt"), false);
    auto* captions = new WCreditsRoller(titleMenu(), String("gui/back/trainstation.jpg"),
                                        String("gui/back/screenshot_captions.txt"), true);
    const auto firstLine = [](WCreditsRoller* roller) {
        const String& text = roller->textList()->markup().lines().front().text;
        return std::string(text.c_str(), text.length());
    };
    EXPECT_EQ(firstLine(credits), "a damn line\n");
    EXPECT_EQ(firstLine(captions), "a darn line\n");
    EXPECT_TRUE(captions->onMousePress(Point(5, 5), 1, 0));
    EXPECT_TRUE(captions->hasState(WWindow::kDeletePending));
    // The setting takes effect on text read after the change, so a new roller is made to see it
    // switched off.
    Options::instance().languageFilter = false;
    auto* unfiltered = new WCreditsRoller(titleMenu(), String("gui/back/trainstation.jpg"),
                                          String("gui/back/screenshot_captions.txt"), true);
    EXPECT_EQ(firstLine(unfiltered), "a damn line\n") << "the setting off leaves the text";
    // The setting and the filter are both put back, since they belong to the process and not to
    // the fixture.
    Options::instance().languageFilter = filterBefore;
    Language::setFilter(nullptr);
}

TEST_F(FrontEndScreensTest, theWaysIntoAGameComeFirstAndEveryRowFitsAboveTheKeyLines) {
    frontEndState().titleLaidOutAtOnce = true;
    openMenus();
    WMainMenu* menu = titleMenu();
    ASSERT_NE(menu, nullptr);
    // The tops follow from the two steps: 50, 97 and 144 for the big rows, 191, 220, 249 and 278
    // for the smaller ones, then 307 and 354. Exit is two big steps further, at 354 + 94 = 448,
    // which leaves the empty row.
    struct Row {
        const char* name;
        WQELButton* button;
        std::int32_t top;
    };
    // Big rows step by 41 + 6, the editors' smaller rows by 23 + 6; one empty row above Exit.
    const Row rows[] = {
        {"Single Player", menu->singlePlayerButton(), 50}, {"Multiplayer", menu->multiplayerButton(), 97},
        {"Load Game", menu->loadGameButton(), 144},        {"Campaign Editor", menu->campaignEditorButton(), 191},
        {"Level Editor", menu->levelEditorButton(), 220},  {"Entity Editor", menu->entityEditorButton(), 249},
        {"PNG To ZAR", menu->pngToZarButton(), 278},       {"Options", menu->optionsButton(), 307},
        {"Credits", menu->creditsButton(), 354},           {"Exit", menu->exitButton(), 448}};
    ASSERT_NE(menu->keyLine(0), nullptr);
    // The first key line marks the lower limit for the buttons. No row may reach below its top,
    // whatever the number of rows.
    const std::int32_t keyLinesTop = menu->keyLine(0)->rect().top;
    std::int32_t previousBottom = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.button, nullptr);
        EXPECT_EQ(row.button->rect().top, row.top);
        EXPECT_GT(row.button->rect().top, previousBottom) << "rows do not overlap";
        EXPECT_LE(row.button->rect().right, WMainMenu::kWidth);
        EXPECT_LE(row.button->rect().bottom, keyLinesTop) << "the row stands above the key lines";
        previousBottom = row.button->rect().bottom;
    }
    // The two boxes belong to the converter's row: the first starts level with its button, and the
    // second must end no lower than the Options row.
    EXPECT_EQ(menu->convertDirectoryBox()->rect().top, menu->pngToZarButton()->rect().top);
    EXPECT_LE(menu->recurseBox()->rect().bottom, menu->optionsButton()->rect().bottom);
}

TEST_F(FrontEndScreensTest, theKeyLinesNameEveryKeyTheMenuTakes) {
    frontEndState().titleLaidOutAtOnce = true;
    // The two texts of the fixture are not enough here, so the starter's own table is read from
    // the data folder, and the test checks the lines a player really sees.
    Language::interfaceTexts = Dictionary();
    std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / "locale/gui/gui_text.txt", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Language::interfaceTexts.parse(table.c_str(), String("gui_text.txt")));
    openMenus();
    // Blanks are added after both lines, so a key name followed by a space is found even at a
    // line's end. That space also keeps "F1 " from matching inside "F10 ".
    const std::string shown =
        std::string(titleMenu()->keyLine(0)->text().c_str()) + "   " + titleMenu()->keyLine(1)->text().c_str() + "   ";
    // Every key onKeyPress acts on, by the name a player reads.
    for (const char* key :
         {"F1 ", "F2 ", "F3 ", "F4 ", "F5 ", "F6 ", "F7 ", "Alt+L ", "F8 ", "F9 ", "F10 ", "Ctrl+G ", "Esc "})
        EXPECT_NE(shown.find(key), std::string::npos) << key << " in: " << shown;
    Language::interfaceTexts = Dictionary();
}

TEST_F(FrontEndScreensTest, everyMenuLabelEndsWellInsideItsButtonInTheStarterFonts) {
    frontEndState().titleLaidOutAtOnce = true;
    fileManager().setSearchPath(String((driveC.path().string() + ";" + QEL_STARTER_DATA).c_str()));
    imageFormatManager().addStandardDevices();
    // The real starter fonts are loaded in place of fixed ones, because whether a label fits
    // depends on the widths of their letters.
    style.font_large = fontManager().getFont(String("font_large"), 0, String("gui/font/large.zar"));
    style.font_medium = fontManager().getFont(String("font_medium"), 0, String("gui/font/bold.zar"));
    ASSERT_NE(style.font_large, nullptr);
    ASSERT_NE(style.font_medium, nullptr);
    Language::interfaceTexts = Dictionary();
    std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / "locale/gui/gui_text.txt", std::ios::binary);
    const std::string table((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(Language::interfaceTexts.parse(table.c_str(), String("gui_text.txt")));
    openMenus();
    // The lamp at each face's left end: a label starts past it.
    const std::int32_t lampEnd[] = {47, 24};
    // A check that runs over several buttons. An ASSERT inside leaves this function and not the
    // test, so a missing button ends its own group and the next group is still checked.
    const auto check = [&](std::initializer_list<WQELButton*> buttons) {
        for (WQELButton* button : buttons) {
            ASSERT_NE(button, nullptr);
            const WQELText* caption = button->caption();
            SCOPED_TRACE(caption->text().c_str());
            ASSERT_GT(button->width(), 0) << "the starter face";
            // The text is measured in the font of its own label and compared with the button and
            // with the label: the whole text must end 14 pixels before the button's right edge and
            // be no wider than the label.
            const std::int32_t textWidth = caption->labelFont()->textSize(caption->text()).x;
            EXPECT_LE(caption->rect().left + textWidth, button->width() - 14)
                << "the text keeps a margin inside the button's right edge";
            EXPECT_LE(textWidth, caption->width()) << "the whole text lies in its label";
            EXPECT_GT(caption->rect().left, lampEnd[button->sizeKind()]) << "and starts past the lamp";
        }
    };
    WMainMenu* menu = titleMenu();
    check({menu->singlePlayerButton(), menu->multiplayerButton(), menu->loadGameButton(), menu->campaignEditorButton(),
           menu->levelEditorButton(), menu->entityEditorButton(), menu->pngToZarButton(), menu->optionsButton(),
           menu->creditsButton(), menu->exitButton()});
    // Making this window replaces the title menu as the screen, so the title menu's buttons were
    // checked before it.
    auto* single = new WSingleMain(menus);
    check({single->tutorialsButton(), single->newCampaignButton(), single->customCampaignButton(), single->loadButton(),
           single->backButton()});
    // The windows draw with these fonts, so they are closed before the style's pointers are
    // cleared and the font manager is emptied.
    closeMenus();
    Language::interfaceTexts = Dictionary();
    style.font_large = nullptr;
    style.font_medium = nullptr;
    fontManager().clear();
    imageFormatManager().resetForTests();
}

// ---- Single-player and tutorial menus ------------------------------------------------

/// The centre of a window in the window manager's coordinates.
Point centreOnScreen(WWindow* window) {
    // Starts at the middle of the window and adds the offset of each ancestor, leaving out the
    // topmost window, which has no parent. A 100 x 20 button at (30, 40) in a screen at (112, 84)
    // gives (50 + 30 + 112, 10 + 40 + 84) = (192, 134).
    Point at(window->width() / 2, window->height() / 2);
    for (WWindow* w = window; w != nullptr && w->parent() != nullptr; w = w->parent()) {
        at.x += w->rect().left;
        at.y += w->rect().top;
    }
    return at;
}

// Clicks and keys that take effect before the helper returns: events are flushed and closed
// windows deleted, so the next line of a test already sees the new screen.
class SingleMenusTest : public FrontEndScreensTest {
protected:
    // The button may be deleted by the time this returns, because its action can replace the
    // screen it stood on. Tests fetch the button anew from the current screen for the next click.
    void click(WWindow* button) {
        const Point at = centreOnScreen(button);
        MousePressEvent press(at.x, at.y, 1, 0, 0);
        MouseReleaseEvent release(at.x, at.y, 1, 0, 0);
        manager.evtMousePress(&press);
        manager.evtMouseRelease(&release);
        eventManager()._flushEvents();
        manager.flushDeletes();
    }
    void press(std::uint8_t key, std::uint16_t modifiers) {
        KeyPressEvent event(0, 0, key, modifiers);
        manager.evtKeyPress(&event);
        eventManager()._flushEvents();
        manager.flushDeletes();
    }
    // Gives null when the screen is of another class, so the same call serves to reach a screen
    // and to check which one is shown.
    template <typename Screen>
    Screen* screenAs() const {
        return dynamic_cast<Screen*>(menus->screen());
    }
    /// Error boxes sit on the root and, open, take every key: a test pressing on closes them first.
    void closeMessageBoxes() {
        for (WWindow* child = manager.firstChild(); child != nullptr;) {
            // As in closeMenus, the next sibling is read before the box is closed.
            WWindow* next = child->next();
            if (dynamic_cast<WQELMessageBox*>(child) != nullptr) child->close(0);
            child = next;
        }
        manager.flushDeletes();
    }
};

TEST_F(SingleMenusTest, backAndEscapeLeadFromTheTutorialsToTheSinglePlayerMenuToTheTitleMenu) {
    openMenus();
    // No frame is run in this test, so the menu is laid out by hand to have buttons to click.
    titleMenu()->layout();
    click(titleMenu()->singlePlayerButton());
    ASSERT_NE(screenAs<WSingleMain>(), nullptr) << "the Single Player button opens the single-player menu";
    click(screenAs<WSingleMain>()->backButton());
    ASSERT_NE(titleMenu(), nullptr);
    press(WMainMenu::kSinglePlayerKey, 0);
    auto* single = screenAs<WSingleMain>();
    ASSERT_NE(single, nullptr) << "F1 opens the single-player menu";
    // Two rounds from the single-player menu to the tutorials and back, the first with the Back
    // button and the second with Escape. The single-player menu is fetched again in each round, as
    // every return makes the previous pointer stale.
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "Back");
        click(screenAs<WSingleMain>()->tutorialsButton());
        auto* tutorials = screenAs<WTutMain>();
        ASSERT_NE(tutorials, nullptr);
        if (byKey) {
            press(WMainMenu::kEscapeKey, 0);
        } else {
            click(tutorials->backButton());
        }
        ASSERT_NE(screenAs<WSingleMain>(), nullptr);
    }
    press(WMainMenu::kEscapeKey, 0);
    ASSERT_NE(titleMenu(), nullptr);
    press(WMainMenu::kSinglePlayerKey, 0);
    click(screenAs<WSingleMain>()->backButton());
    EXPECT_NE(titleMenu(), nullptr);
}

TEST_F(SingleMenusTest, theSaveScreenOfF3AndOfTheLoadRowStartsTheChosenSaveAndItsGameReturnsToItsMenu) {
    // A save whose header reads but which holds no game: the screen lets it
    // go, and its failed game comes back at once to where it was started.
    {
        // A real header is written into memory and followed by text that is no game, so the save
        // screen can list the file while starting it has to fail.
        SaveHeader header;
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        header.write(out);
        // The length is passed along with the pointer, because header bytes may be zero and would
        // cut a plain C string short.
        driveC.write("broken.sav", std::string(file->text().c_str(), file->text().length()) + "no game follows");
    }
    struct Case {
        const char* name;
        bool fromSingle;
        bool byButton;
    };
    for (const Case& c : {Case{"title menu F3", false, false}, Case{"title menu Load Game", false, true},
                          Case{"single-player Load", true, true}}) {
        SCOPED_TRACE(c.name);
        openMenus();
        std::string chosen;
        loop.eachFrame = [&](int) {
            // The save screen is modal and runs frames of its own, where this callback meets it.
            // The empty check makes sure that the choice is made once.
            if (auto* screen = dynamic_cast<WSaveLoad*>(manager.topModal()); screen != nullptr && chosen.empty()) {
                // The load is triggered without picking a row first, so it takes the save the
                // screen has chosen by itself, and that is the one file on the drive.
                screen->onSaveOrLoad(nullptr);
                chosen = screen->path.c_str();
            }
        };
        if (c.fromSingle) {
            press(WMainMenu::kSinglePlayerKey, 0);
            ASSERT_NE(screenAs<WSingleMain>(), nullptr);
            click(screenAs<WSingleMain>()->loadButton());
        } else if (c.byButton) {
            titleMenu()->layout();
            click(titleMenu()->loadGameButton());
        } else {
            press(WMainMenu::kLoadGameKey, 0);
        }
        loop.eachFrame = nullptr;
        EXPECT_EQ(chosen, "/c:/broken.sav");
        // The failed game must come back to the menu it was started from: the single-player menu
        // for its own Load, the title menu for F3 and Load Game.
        if (c.fromSingle) {
            EXPECT_NE(screenAs<WSingleMain>(), nullptr);
        } else {
            EXPECT_NE(titleMenu(), nullptr);
        }
        closeMenus();
    }
}

TEST_F(SingleMenusTest, pngToZarsFileDialogOpensAndClosesWithoutAWarning) {
    openMenus();
    testsupport::WarningCapture warnings;
    // Counts the frames in which the dialog was found open. The first gets Escape, and any later
    // one a click on Cancel, so a dialog that ignores Escape still cannot hold up the test.
    int frames = 0;
    loop.eachFrame = [&](int) {
        auto* dialog = dynamic_cast<WFileDialog*>(manager.topModal());
        if (dialog == nullptr) return;
        // Escape as a person leaves it; its Cancel where Escape leaves it standing.
        if (frames++ == 0)
            press(WMainMenu::kEscapeKey, 0);
        else
            click(dialog->cancelButton());
    };
    titleMenu()->layout();
    // The click opens the modal dialog and returns after it has closed, so the callback above must
    // already be in place.
    click(titleMenu()->pngToZarButton());
    loop.eachFrame = nullptr;
    // Without this the two checks below would also pass if no dialog had opened at all.
    EXPECT_GT(frames, 0) << "the file dialog opened";
    EXPECT_EQ(dynamic_cast<WFileDialog*>(manager.topModal()), nullptr) << "and closed";
    EXPECT_TRUE(warnings.lines().empty()) << (warnings.lines().empty() ? std::string() : warnings.lines()[0]);
    closeMenus();
}

TEST_F(SingleMenusTest, theTutorialsDiscCheckAsksForTheMissionsBaseName) {
    // A small installation whose tutorial "tut2a" lies on disc 1, which is not in its drive.
    DisclessSmallInstall install(driveC, "tut2a = 1\n");
    CancellingDiscPrompt& prompt = install.prompt;
    openMenus();
    auto* tutorials = new WTutMain(menus);
    // Index 1 is the tutorial listed on the disc as "tut2a". The one prompt shows that the mission
    // was looked up by that name, without folder or extension, since nothing else in the list
    // would have matched.
    tutorials->playTutorial(1);
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_EQ(screenAs<WTutMain>(), tutorials) << "a cancelled prompt leaves the menu";
    DiscLocator::resetForTests();
}

TEST_F(SingleMenusTest, altLAndF7QuickLoadToTheTitleMenuOrSayThereIsNoQuickSave) {
    openMenus();
    // The title menu's two quick-load keys.
    const std::pair<std::uint8_t, std::uint16_t> keys[] = {{WMainMenu::kLetterL, WMainMenu::kAltHeld},
                                                           {WMainMenu::kQuickLoadKey, 0}};
    // Both keys are tried in both menus, first with no quick save on the drive and then with one
    // that cannot be played.
    for (const auto& [key, modifiers] : keys) {
        for (const bool tutorialMenu : {false, true}) {
            SCOPED_TRACE(std::string(tutorialMenu ? "tutorial menu" : "single-player menu") +
                         (key == WMainMenu::kQuickLoadKey ? ", F7" : ", Alt+L"));
            // The cast gives both branches of the choice a common pointer type. Making either menu
            // also replaces the screen left by the round before.
            WWindow* menu = tutorialMenu ? static_cast<WWindow*>(new WTutMain(menus)) : new WSingleMain(menus);
            testsupport::WarningCapture warnings;
            press(WMainMenu::kLetterL, 0);
            EXPECT_FALSE(warnings.contains("no quick save here")) << "L alone does nothing";
            press(key, modifiers);
            EXPECT_TRUE(warnings.contains("no quick save here"));
            // With no file to load the message is shown and the menu stays, and the pointer
            // comparison shows that it is the same menu and not a new one.
            EXPECT_EQ(menus->screen(), menu);
            closeMessageBoxes();
            // A quick save that is there but holds no game: its failure comes back over the title menu.
            driveC.write("quicksave.sav", "not a saved game");
            // Now there is a file, so the load is tried and fails. Such a failure ends at the
            // title menu and not at the menu where the key was pressed.
            press(key, modifiers);
            EXPECT_NE(titleMenu(), nullptr);
            closeMessageBoxes();
            // The file is removed, since the next round begins by expecting no quick save.
            std::filesystem::remove(driveC.path() / "quicksave.sav");
        }
    }
}

TEST_F(SingleMenusTest, altLPlaysAQuickSavedGameOnFromItsTickAndEndsAtTheTitleMenu) {
    // The starter demo mission, with drive C first so that the quick save and the replay land there.
    fileManager().setSearchPath(String((driveC.path().string() + ";" + QEL_STARTER_DATA).c_str()));
    imageFormatManager().addStandardDevices();
    registerEntityClasses();
    gameData().load();
    // The tick at which the first run is saved. That run goes on for 5 more ticks, so its end
    // differs from the saved moment, and the second run has to start at 12 and not at 17.
    constexpr std::int32_t kSavedAt = 12;
    bool saved = false;
    {
        // The first run has a world of its own, which is gone at the end of this block. The second
        // run can therefore get its state from the save file alone.
        const menutest::RunWorld run;
        const HeadlessMissionResult first =
            runHeadlessMission(String("missions/demo.mis"), kSavedAt + 5, nullptr, nullptr, false, [&](Client& client) {
                // The hook is called again and again, so the save is made at the one tick and not
                // repeated once it has worked.
                if (saved || theWorld->tickCount != kSavedAt) return;
                SaveHeader header;
                saved = theWorld->save(quickSavePath(), nullptr, &header, &client);
            });
        ASSERT_TRUE(first.loaded) << first.error.c_str();
    }
    ASSERT_TRUE(saved);
    ASSERT_TRUE(std::filesystem::exists(driveC.path() / "quicksave.sav"));

    const menutest::RunWorld run;
    // Leaves the loaded game room to run on past the saved tick before it is stopped.
    startState().headlessTicks = kSavedAt + 20;
    std::int32_t firstTick = -1, lastTick = -1;
    bool loadedAsSave = false;
    // The first call notes where the loaded game starts and whether it runs as a save. Later calls
    // go on updating the last tick, so the two numbers show that the game moved.
    setFrontEndFrameHookForTests([&](Client&) {
        if (firstTick < 0) {
            firstTick = theWorld->tickCount;
            loadedAsSave = saveGameMode;
        }
        lastTick = theWorld->tickCount;
    });
    openMenus();
    auto* single = new WSingleMain(menus);
    ASSERT_EQ(menus->screen(), single);
    testsupport::WarningCapture warnings;
    // The whole loaded game runs inside this call, which returns when the title menu is back.
    press(WMainMenu::kLetterL, WMainMenu::kAltHeld);
    // The hook refers to locals of this test and is removed before anything else could run a
    // mission.
    setFrontEndFrameHookForTests({});
    EXPECT_FALSE(warnings.contains("no quick save here"));
    EXPECT_TRUE(loadedAsSave) << "the quick save, not a fresh mission";
    EXPECT_EQ(firstTick, kSavedAt) << "the game goes on from the saved tick";
    EXPECT_GT(lastTick, firstTick) << "and runs";
    EXPECT_NE(titleMenu(), nullptr) << "its end brings back the title menu";
    EXPECT_TRUE(startState().startSavePath.empty());
    closeMenus();
    gameData().resetForTests();
    imageFormatManager().resetForTests();
}

TEST_F(SingleMenusTest, aGameEndingInDeathFromTheTutorialsShowsTheDeathScreenThenTheTutorialMenu) {
    openMenus();
    missionOutcome().dead = true;
    // The last argument asks for the tutorial menu afterwards and the one before it for the
    // single-player menu. The end screen comes in between and remembers where to go.
    returnFromGame(menus, String(), false, true);
    auto* end = screenAs<WEndScreen>();
    ASSERT_NE(end, nullptr);
    end->tryClose(0);
    manager.flushDeletes();
    EXPECT_NE(screenAs<WTutMain>(), nullptr);
    // Showing the death screen has cleared the outcome, so this second return finds nothing to
    // show and opens the menu directly.
    returnFromGame(menus, String(), true, false);
    EXPECT_NE(screenAs<WSingleMain>(), nullptr) << "no outcome: straight back to the menu";
}

TEST_F(SingleMenusTest, eachStarterTutorialWonByItsSquadShowsTheVictoryScreenThenANewTutorialMenu) {
    // The starter data, with drive C first so that the runs' replays land there.
    fileManager().setSearchPath(String((driveC.path().string() + ";" + QEL_STARTER_DATA).c_str()));
    imageFormatManager().addStandardDevices();
    registerEntityClasses();
    gameData().load();
    // Held for the whole test, so that the end screens' pictures can be compared with it by
    // address.
    const Ref<Image> victory = imageFormatManager().getImage(String("gui/back/winscreen.jpg"), false);
    ASSERT_TRUE(victory);
    // Long enough for the short fight: each order is one shot.
    startState().headlessTicks = 1500;
    // Each tutorial is played twice, with the squad's orders and without. The second run shows
    // that the victory is earned by the orders and does not come from the mission's start or from
    // time running out.
    for (std::int32_t index = 0; index < WTutMain::kTutorialCount; ++index) {
        // Without orders nobody reaches the goal: the trigger waits on it.
        for (const bool ordered : {true, false}) {
            SCOPED_TRACE(std::string(WTutMain::missionPath(index).c_str()) + (ordered ? ", ordered" : ", idle"));
            const menutest::RunWorld run;
            tutorialsquad::TutorialSquad squad(index);
            // The squad is passed by reference, since the hook would otherwise work on a copy and
            // the order count and door flag read below would stay as they began. The idle run gets
            // an empty hook.
            setFrontEndFrameHookForTests(ordered ? HeadlessFrameHook(std::ref(squad)) : HeadlessFrameHook());
            openMenus();
            (new WTutMain(menus))->playTutorial(index);
            // The squad lives for this round only, so the hook that refers to it is removed as
            // soon as the mission has returned.
            setFrontEndFrameHookForTests({});
            auto* end = screenAs<WEndScreen>();
            // A list with the tutorial's single objective. An ordered run must have it both given
            // and completed; an idle run has it given and the completed list empty.
            const std::vector<String> completed{String(tutorialgen::objectiveKey(index))};
            if (ordered) {
                EXPECT_GT(squad.orders, 0);
                if (index == 1) {
                    EXPECT_TRUE(squad.doorLockedAtFirst) << "the key had a lock to open";
                }
                EXPECT_EQ(theWorld->objectives, completed) << "the start trigger added the objective";
                EXPECT_EQ(theWorld->completedObjectives, completed);
                ASSERT_NE(end, nullptr);
                EXPECT_EQ(end->picture(), victory.get());
                end->tryClose(0);
                manager.flushDeletes();
                EXPECT_NE(screenAs<WTutMain>(), nullptr) << "then a new tutorial menu";
            } else {
                EXPECT_EQ(theWorld->objectives, completed);
                EXPECT_TRUE(theWorld->completedObjectives.empty());
                // An idle run may end without an end screen or with a different one; what it must
                // not show is the victory picture.
                EXPECT_TRUE(end == nullptr || end->picture() != victory.get());
            }
            closeMenus();
        }
    }
    gameData().resetForTests();
    imageFormatManager().resetForTests();
}

}  // namespace

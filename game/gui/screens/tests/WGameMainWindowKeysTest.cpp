// The game window's own keys and the actions that reach its parts: the
// client's switches, the developer's way out to the world map, Return and
// Escape on the character screen, the help page, the minimap and where the
// bindings come from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "common/Options.h"
#include "common/TriggerActionState.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WText.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundManager.h"
#include "engine/window/KeyState.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WTutor.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/world/CampaignServices.h"
#include "platform/sound/Sound.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

using gamemaintest::GameMainTest;

// Presses keys and runs named actions on the main window to find out who answers: the window's
// built-in handling or the binding. Several tests bind the key in question to "options", so the
// options screen afterwards means that the binding ran, and another screen means that the window
// took the key first. press() goes straight to the window, events through the manager also cover
// the way there, and runKeyAction() skips the bindings altogether. Files come from a temporary
// folder unless a test turns to the starter data. Options and the dictionary's file opener are
// global and are put back after use.
constexpr std::uint8_t kReturnCode = 10;
constexpr std::uint8_t kEscapeCode = 11;
// Its neighbour 24 is the left arrow; the binding cases at the end tell the two files apart by
// these codes.
constexpr std::uint8_t kRightArrow = 25;

/// Answers a running campaign and counts the ways out to its world map.
class WorldMapExitServices : public CampaignServices {
public:
    // Reads the field at each call, so a test can start or end the campaign while the object stays
    // installed.
    bool isRunning() const override { return running; }
    void exitToWorldMap() override { ++exits; }
    bool running = true;
    int exits = 0;
};

// Adds a file folder of its own to the game fixture, so that a test decides which help page and
// which key files exist.
class GameMainWindowKeysTest : public GameMainTest {
protected:
    GameMainWindowKeysTest() {
        // Developer mode, on from the start. The world-map exit needs it, and the row that turns
        // it off relies on the others having it.
        startState().cheatsEnabled = true;
        // The folder is a member and so exists before this body runs. It starts empty: a file that
        // a test has not written is missing.
        fileManager().setSearchPath(String(folder.path().string().c_str()));
        // Dictionaries are read through the file manager from here on, which makes the key files
        // obey the search path above. The former opener is kept for the destructor.
        previousOpener = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    }
    ~GameMainWindowKeysTest() override {
        Dictionary::setFileOpener(previousOpener);
        // A test's services object is a local that has ended by now, so the global pointer to it
        // is cleared.
        CampaignServices::install(nullptr);
        // The open tutor is found through a static call, so a page left open would still be there
        // for the next test. This runs before the base fixture is taken down.
        if (WTutor* tutor = WTutor::openTutor()) delete tutor;
    }
    // Hides the fixture's press() for the pointer, so in this class the name means keys. It passes
    // by the manager and also demands that the window reports the key as taken, which holds even
    // for a key without a binding.
    void press(std::uint8_t code, std::uint16_t modifiers = 0) { EXPECT_TRUE(main->onKeyPress(code, 0, modifiers)); }

    testsupport::TempDir folder;
    Dictionary::FileOpener previousOpener;
};

TEST_F(GameMainWindowKeysTest, controlMAndTSwitchTheClientsFlagsBeforeAnyBinding) {
    struct SwitchCase {
        const char* label;
        std::uint8_t key;
        // A pointer to the member lets one loop check both switches: the row names the flag and
        // client.*flag reads it.
        bool Client::*flag;
    };
    for (const SwitchCase& c : std::vector<SwitchCase>{{"Control+M", 77, &Client::developerToggle},
                                                       {"Control+T", 84, &Client::worldViewToggle}}) {
        SCOPED_TRACE(c.label);
        main->keyBindings.clear();
        // The binding sits on exactly the key and modifier about to be pressed. If the window
        // looked at its bindings first, the options screen would open and the last check of the
        // loop would fail.
        main->keyBindings.insert(bindingKeyString(c.key, keymod::kControl), String("options"));
        const bool before = client.*c.flag;
        press(c.key, keymod::kControl);
        EXPECT_NE(client.*c.flag, before);
        press(c.key, keymod::kControl);
        EXPECT_EQ(client.*c.flag, before) << "a second press switches it back";
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "the binding never ran";
    }
    // Without Control the letter is an ordinary key.
    main->keyBindings.insert(String("T"), String("options"));
    // 84 is the T of the table above. Without Control it matches the plain "T", so the binding
    // runs and the client's flag stays as it was.
    press(84);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kOptions);
    EXPECT_FALSE(client.worldViewToggle);
}

TEST_F(GameMainWindowKeysTest, controlZLeavesForTheWorldMapOnlyInARunningCampaignWithAViewer) {
    WorldMapExitServices services;
    CampaignServices::install(&services);
    struct ExitCase {
        const char* label;
        bool running;
        bool developer;
        bool multiplayer;
        int exits;
        std::int32_t windowAfter;  // options when the binding ran
    };
    // The first three rows each spoil one condition and keep the other two, so each condition is
    // shown to be needed by itself; the last row meets them all. A key that does not leave is not
    // swallowed but goes on to its binding.
    for (const ExitCase& c :
         std::vector<ExitCase>{{"no campaign: the binding runs", false, true, false, 0, InGameWindow::kOptions},
                               {"developer mode off: the binding runs", true, false, false, 0, InGameWindow::kOptions},
                               {"multiplayer: the binding runs", true, true, true, 0, InGameWindow::kOptions},
                               {"a campaign: out to the world map", true, true, false, 1, InGameWindow::kGameView}}) {
        SCOPED_TRACE(c.label);
        // The row before may have left the options open, so each row starts from the game view.
        // Otherwise the window found at the end could be an old one.
        main->openWindow(InGameWindow::kGameView);
        main->keyBindings.clear();
        main->keyBindings.insert(String("<ctrl>Z"), String("options"));
        services.running = c.running;
        // The counter starts again with each row, so the expected number is what this one press
        // did.
        services.exits = 0;
        startState().cheatsEnabled = c.developer;
        world->multiplayer = c.multiplayer ? 1 : 0;
        press(90, keymod::kControl);
        EXPECT_EQ(services.exits, c.exits);
        EXPECT_EQ(main->currentWindowId(), c.windowAfter);
    }
    world->multiplayer = 0;
    startState().cheatsEnabled = true;
}

TEST_F(GameMainWindowKeysTest, onTheCharacterScreenReturnIsDoneAndEscapeIsCancel) {
    select(true);
    std::vector<bool> finished;
    WWindow* finishedScreen = nullptr;
    // A bare window is enough for the screen here, because the test watches what the main window
    // calls and not what the screen shows.
    inGameScreenFactories().character = [](WWindow* parent, EntityHandle, std::int32_t) {
        return new WWindow(parent, Rect(0, 0, 100, 100));
    };
    // Keeps every answer in order, so the two presses can be compared as {true, false}: Return is
    // done, Escape is not.
    inGameScreenFactories().finishCharacter = [&](WWindow* screen, bool done) {
        finishedScreen = screen;
        finished.push_back(done);
    };
    main->keyBindings.clear();
    // Both keys are bound as well, so a press that got past the character screen's handling would
    // show up as the options screen.
    main->keyBindings.insert(String("return"), String("options"));
    main->keyBindings.insert(String("escape"), String("options"));
    main->openWindow(InGameWindow::kCharacter);
    ASSERT_NE(main->character, nullptr);
    press(kReturnCode);
    press(kEscapeCode);
    EXPECT_EQ(finished, (std::vector<bool>{true, false}));
    EXPECT_EQ(finishedScreen, main->character);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kCharacter) << "the screen itself decides when it goes";

    // Without a screen Escape only closes the id; over the game both run their bindings.
    main->character->close(16);
    // Leaves the window with the character id but no screen, the state in which Escape has nobody
    // to ask.
    main->character = nullptr;
    // The id goes back to the game view and nothing more happens: the binding would have opened
    // the options, and a call to the factory would have made the third answer.
    press(kEscapeCode);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    EXPECT_EQ(finished.size(), 2u);
    // The id is the game view again, so the same Return that was "done" before now runs its
    // binding.
    press(kReturnCode);
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kOptions);
}

TEST_F(GameMainWindowKeysTest, theCharacterKeyShowsTheSelectedMemberElseTheSquadsFirst) {
    // Given to player 1 after the fixture's unit, so it stands second in the squad. Choosing it
    // shows that the selection counts and not just the first place.
    worldtest::TestUnit* second = worldtest::TestUnit::create(Vector3(20.0f, 0.0f, 10.0f));
    worldtest::give(*world, second, 1);
    struct Case {
        const char* name;
        Entity* selected;  // null: nobody
        Entity* shown;
    };
    const Case cases[] = {{"nobody selected", nullptr, unit}, {"the second selected", second, second}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntityHandle shown;
        // Keeps the member the main window asks for, which is the whole result of the case.
        inGameScreenFactories().character = [&shown](WWindow* parent, EntityHandle member, std::int32_t) {
            shown = member;
            return new WWindow(parent, Rect(0, 0, 100, 100));
        };
        // Only the mark is cleared and the other flags stay. The cast is needed because ~ works on
        // an int and the flags are a byte.
        unit->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
        second->mapFlags &= static_cast<std::uint8_t>(~MapObject::kMarked);
        if (c.selected != nullptr) c.selected->mapFlags |= MapObject::kMarked;
        // The starter bindings' key for the sheet, as the keyboard sends it.
        KeyPressEvent sheetKey(0, 'z', 'Z', 0);
        // Sent through the manager, so the whole way from the key event to the screen is covered,
        // with the character and the key code as separate values.
        manager.evtKeyPress(&sheetKey);
        flush();
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kCharacter);
        EXPECT_EQ(shown, c.shown->getHandle());
        // Closes the sheet, so that the next case has to open it anew and asks the factory again.
        main->openWindow(InGameWindow::kGameView);
    }
}

// With nobody selected (a new campaign's start) every member button and key
// opens its screen for the squad's first member, selected as its tab would
// select it: the sheet (CHR, Z), the inventory (INV, I) and the skills (SKL, K).
/// The main window with the starter faces of the bar's buttons, so that they
/// take clicks where they are drawn.
class MemberButtonsTest : public GameMainTest {
protected:
    // The faces give the buttons their size. Without them a button has no area that a click could
    // hit, which the width check in the test guards against.
    MemberButtonsTest() : GameMainTest({"gui/btn/gbar_std_up.zar", "gui/btn/gbar_std_dn.zar"}) {}
};

TEST_F(MemberButtonsTest, withNobodySelectedEveryMemberButtonAndKeyOpensItsScreenForTheFirstMember) {
    inGameScreenFactories().character = [](WWindow* parent, EntityHandle, std::int32_t) {
        return new WWindow(parent, Rect(0, 0, 100, 100));
    };
    struct Case {
        const char* name;
        char key;  // 0: the bar's button
        // Names the button within the bar; null in the rows that use a key.
        WGameBarButton* WGameBar::*button;
        std::int32_t screen;
    };
    const Case cases[] = {
        {"Z", 'Z', nullptr, InGameWindow::kCharacter},
        {"CHR", 0, &WGameBar::characterButton, InGameWindow::kCharacter},
        {"I", 'I', nullptr, InGameWindow::kSquadEquip},
        {"INV", 0, &WGameBar::inventoryButton, InGameWindow::kSquadEquip},
        {"K", 'K', nullptr, InGameWindow::kSkillChooser},
        {"SKL", 0, &WGameBar::skillButton, InGameWindow::kSkillChooser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main->openWindow(InGameWindow::kGameView);
        // A case ends with the first member selected, so the selection is dropped before the next
        // one. Otherwise only the first row would start with nobody selected.
        select(false);
        if (c.key != 0) {
            // The event takes the lower-case character beside the key code: for 'Z' that is 90 -
            // 65 + 97 = 122, which is 'z'.
            KeyPressEvent key(0, static_cast<std::uint8_t>(c.key - 'A' + 'a'), static_cast<std::uint8_t>(c.key), 0);
            manager.evtKeyPress(&key);
        } else {
            WWindow* button = main->gameBar->*c.button;
            ASSERT_NE(button, nullptr);
            ASSERT_GT(button->width(), 0) << "the button's face was read";
            const Point origin = button->screenOrigin();
            // Clicks the middle of the button on the screen. A button at (100, 500) of 40 by 20
            // would be hit at (120, 510).
            click(Point(origin.x + button->width() / 2, origin.y + button->height() / 2));
        }
        flush();
        EXPECT_EQ(main->currentWindowId(), c.screen);
        EXPECT_EQ(main->worldView->firstSelectedUnit(), unit->getHandle()) << "the first member, selected";
    }
}

TEST_F(GameMainWindowKeysTest, helpShowsTheHelpFileInTheTutorOverTheGame) {
    // Takes in the warnings that the missing and the oversized file cause, for the check at the
    // end.
    testsupport::WarningCapture warnings;
    main->runKeyAction(String("help"));
    EXPECT_EQ(WTutor::openTutor(), nullptr) << "no file, no tutor";

    folder.write("locale/gui/help.txt", "Keys\n\nF12: this help.");
    // A screen is opened first, so that the return to the game view below is the work of the help
    // action.
    main->openWindow(InGameWindow::kOptions);
    // Set to closed beforehand. Had help counted as a trigger's text, the flag would now turn
    // false and hold the ticks of a live single-player game.
    textPopupClosed() = true;
    main->runKeyAction(String("help"));
    ASSERT_NE(WTutor::openTutor(), nullptr);
    EXPECT_STREQ(WTutor::openTutor()->text().c_str(), "Keys\n\nF12: this help.");
    EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView) << "the screens close first";
    EXPECT_TRUE(textPopupClosed()) << "help is no trigger's text: nothing waits on it";

    // A second help while the page is open shows it once: nothing waits behind it.
    WTutor* first = WTutor::openTutor();
    main->runKeyAction(String("help"));
    // The same page stays in place and none is queued, so closing it once is enough to get back to
    // the game.
    EXPECT_EQ(WTutor::openTutor(), first);
    EXPECT_EQ(WTutor::waitingCount(), 0u);
    manager.flushDeletes();

    // Anything past 256 KiB is no help page.
    delete WTutor::openTutor();
    // 256 * 1024 + 1 is 262145 bytes, one more than the limit, so this is the smallest file that
    // is refused.
    folder.write("locale/gui/help.txt", std::string(256 * 1024 + 1, 'x'));
    main->runKeyAction(String("help"));
    EXPECT_EQ(WTutor::openTutor(), nullptr);
    EXPECT_TRUE(warnings.contains("help.txt"));
}

TEST_F(GameMainWindowKeysTest, theMinimapKeysSwitchMapAndTextAndZoomWithinTheirBounds) {
    WGameBar& bar = *main->gameBar;
    // Which of the two shows at the start is read and not assumed. The checks hold either way,
    // because the map and the text exclude each other.
    const bool mapFirst = bar.minimapShown();
    EXPECT_EQ(bar.messageList()->isVisible(), !mapFirst);
    const bool setting = Options::instance().showMinimap;
    main->runKeyAction(String("toggleMinimap"));
    EXPECT_EQ(bar.minimapShown(), !mapFirst);
    EXPECT_EQ(bar.messageList()->isVisible(), mapFirst);
    main->runKeyAction(String("toggleMinimap"));
    EXPECT_EQ(bar.minimapShown(), mapFirst);
    EXPECT_EQ(bar.messageList()->isVisible(), !mapFirst);
    EXPECT_EQ(Options::instance().showMinimap, setting) << "the key leaves the setting";

    const float zoom = Options::instance().minimapZoom;
    struct ZoomCase {
        const char* action;
        float from;
        float to;
    };
    // A step multiplies or divides by 1.5: 0.2 becomes 0.3, and 0.3 goes back to 0.2. The bound is
    // tested before the step and the result is not cut, so 1.9 still goes to 2.85 while 2.0 stays.
    for (const ZoomCase& c : std::vector<ZoomCase>{{"zoomInMinimap", 0.2f, 0.3f},
                                                   {"zoomInMinimap", 1.9f, 2.85f},
                                                   {"zoomInMinimap", 2.0f, 2.0f},
                                                   {"zoomOutMinimap", 0.3f, 0.2f},
                                                   {"zoomOutMinimap", 0.09f, 0.09f}}) {
        SCOPED_TRACE(std::string(c.action) + " from " + std::to_string(c.from));
        bar.minimap->renderer.setScale(c.from);
        // A scale is not negative, so -1 still standing after the action proves that the setting
        // was not written.
        Options::instance().minimapZoom = -1.0f;
        main->runKeyAction(String(c.action));
        EXPECT_NEAR(bar.minimap->renderer.scale(), c.to, 1e-5f);
        if (c.from != c.to) {
            // Compared exactly, since the setting is a copy of the renderer's scale and not a
            // second calculation.
            EXPECT_EQ(Options::instance().minimapZoom, bar.minimap->renderer.scale()) << "the new scale is the setting";
        } else {
            EXPECT_EQ(Options::instance().minimapZoom, -1.0f) << "no step, no change";
        }
    }
    Options::instance().minimapZoom = zoom;
}

TEST_F(GameMainWindowKeysTest, theMapAndTextSwitchSoundsWhichItShows) {
    // The sounds are in the starter data, not in the temporary folder. The cache is emptied next,
    // so that they are read from there.
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    soundCache().clear();
    platform::headlessSound().reset();
    soundManager().setStartsForTests(true);
    ASSERT_TRUE(soundManager().init());
    // Two presses cover both directions. The expected file is chosen before the key is sent, while
    // the bar still shows what it is about to leave: with the map on show, the text log's sound is
    // due.
    for (int press = 0; press < 2; ++press) {
        // The sound of what the key switches to.
        const char* expected =
            main->gameBar->minimapShown() ? "sound/game/BUTN_TextLog.wav" : "sound/game/BUTN_InGameMap.wav";
        SCOPED_TRACE(expected);
        main->runKeyAction(String("toggleMinimap"));
        const Voice* voice = soundManager().findVoice(-1);
        ASSERT_NE(voice, nullptr);
        EXPECT_STREQ(voice->fileName.c_str(), expected);
        EXPECT_TRUE(voice->playing) << "the starter data has the sound";
    }
    // The sound manager outlives the test, so it is shut down and reset before others use it.
    soundManager().uninit();
    soundManager().resetForTests();
}

TEST_F(GameMainWindowKeysTest, theBindingsComeFromTheNamedFileElseKeysCfgElseNoKeyHasAnAction) {
    const String named = Options::instance().keyBindings;
    struct FileCase {
        const char* label;
        const char* namedFile;  // written under the options' name when not null
        const char* keysCfg;    // written as keys.cfg when not null
        std::uint8_t rightKey;  // the scroll key found for "scrollRight"
    };
    // The two files bind different arrows to the same action, so the code found tells which file
    // was read: 25 for the named file, 24 for keys.cfg, 0 when no key has the action.
    for (const FileCase& c : std::vector<FileCase>{
             {"the named file", "\"right\" = \"scrollRight\"\n", "\"left\" = \"scrollRight\"\n", kRightArrow},
             {"keys.cfg when the named file is missing", nullptr, "\"left\" = \"scrollRight\"\n", 24},
             {"neither: no key has an action", nullptr, nullptr, 0}}) {
        SCOPED_TRACE(c.label);
        // Both files go first, so a row sees just what it writes itself. Removing a file that is
        // not there is no error.
        std::filesystem::remove(folder.path() / "mine.cfg");
        std::filesystem::remove(folder.path() / "keys.cfg");
        if (c.namedFile != nullptr) folder.write("mine.cfg", c.namedFile);
        if (c.keysCfg != nullptr) folder.write("keys.cfg", c.keysCfg);
        // The name must be set before the bindings are loaded, as the loading goes by it.
        Options::instance().keyBindings = String("mine.cfg");
        main->loadKeyBindings();
        EXPECT_EQ(main->scrollKeys[3], c.rightKey);
        // The rest is for the row without files. It comes last, so the bindings of the rows before
        // have to be dropped by the loading itself for these checks to hold.
        if (c.rightKey != 0) continue;
        EXPECT_TRUE(main->keyBindings.empty());
        for (std::uint8_t slot = 0; slot < 4; ++slot) EXPECT_EQ(main->scrollKeys[slot], 0) << int(slot);
        // Both arrows that the earlier rows had bound are pressed; neither may scroll or open a
        // screen now.
        press(kRightArrow);
        press(24);
        EXPECT_FALSE(main->worldView->keyScrolling(3));
        EXPECT_EQ(main->currentWindowId(), InGameWindow::kGameView);
    }
    Options::instance().keyBindings = named;
}

}  // namespace

// The keys each screen and editor lists, pressed as a person presses them:
// through the window manager of the program itself, run headless on the
// starter data, with its own window tree (the front end running modally on
// the root, the entity editor beside it). Each key is checked by what it
// opens, and each window a person can open is left again with Escape.

#include <cxxabi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "campaign/editor/WCampaignMain.h"
#include "common/Options.h"
#include "common/WLog.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "editor/WEditorMain.h"
#include "editor/WPlayerSetup.h"
#include "engine/display/win32/Win32KeyTranslation.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WProfile.h"
#include "engine/gui/WPullDown.h"
#include "engine/window/KeyState.h"
#include "game/gui/options/WGameOptions.h"
#include "game/gui/options/WOptionsWindow.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/KeyBindings.h"
#include "game/gui/screens/WActorProfile.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameMenu.h"
#include "game/gui/screens/WTutor.h"
#include "game/gui/setup/WGameOptionsWindow.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/gui/setup/WHostBoxes.h"
#include "game/gui/widgets/WFolderBrowser.h"
#include "game/gui/widgets/WParamWindows.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/world/World.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/multi/WMultiSetup.h"
#include "platform/window/Window.h"
#include "script/editor/WTriggerMenu.h"
#include "sprite/WSpriteEditor.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/screens/ScreenSweep.h"
#include "tests/support/gui/LayoutCheck.h"
#include "tile/WTileMain.h"

namespace {

using guidrive::findWindow;
using guidrive::ScreenDriver;
using guidrive::screenOnTop;
using guidrive::ScriptWindow;
using sweep::ScreenSize;

constexpr ScreenSize kScreen{800, 600};

/// The virtual key a person presses for an engine key code.
std::uint8_t virtualKeyOf(std::uint8_t code) {
    if (code >= 129 && code <= 140) return static_cast<std::uint8_t>(platform::vk::kF1 + (code - 129));
    if (code == WMainMenu::kEscapeKey) return platform::vk::kEscape;
    return code;  // letters and digits are their own
}

/// The key pressed with the modifiers held, as a chord.
void pressWith(ScreenDriver& driver, std::uint8_t code, std::uint16_t modifiers) {
    const std::uint8_t key = virtualKeyOf(code);
    if ((modifiers & WMainMenu::kAltHeld) != 0) driver.keyDown(platform::vk::kMenu);
    if ((modifiers & WMainMenu::kControlHeld) != 0) driver.keyDown(platform::vk::kControl);
    driver.pressKey(key);
    if ((modifiers & WMainMenu::kControlHeld) != 0) driver.keyUp(platform::vk::kControl);
    if ((modifiers & WMainMenu::kAltHeld) != 0) driver.keyUp(platform::vk::kMenu);
}

/// A String as the test compares it.
std::string dialogText(const String& s) { return std::string(s.c_str(), s.length()); }

/// The title menu is the screen on top.
bool titleMenuOnTop(WWindow& root) { return dynamic_cast<WMainMenu*>(screenOnTop(root)) != nullptr; }

/// Leaves what a title-menu key opened, as a person leaves it.
using Leave = std::function<void(ScriptWindow& script, ScreenDriver& driver, WWindow& root)>;

void leaveByEscape(ScriptWindow& script, ScreenDriver& driver, WWindow&) {
    script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
}

void leaveByLeaveButton(ScriptWindow& script, ScreenDriver& driver, WWindow&) {
    script.then([&driver] { driver.click("Leave"); });
}

/// A click at the control's centre would reach it: nothing stands over it there.
bool reachable(WWindow& root, WWindow& control) {
    WWindow* at = root.deepestChildAt(guidrive::centreOnScreen(control));
    return at != nullptr && control.isSelfOrDescendant(at);
}

// ---- The title menu: every key of its own key table ----------------------------------

class TitleMenuKeys : public sweep::SweepFixture, public testing::WithParamInterface<std::size_t> {};

// Every window and screen a title-menu key opens is left by Escape, as its
// Cancel, Back or Quit: the editors and the lobby included.
TEST_P(TitleMenuKeys, eachKeyOpensItsWindowAndEscapeLeavesItForTheTitleMenu) {
    const WMainMenu::KeyAction action = WMainMenu::keyActions().at(GetParam());
    const Leave leave = Leave(leaveByEscape);
    const std::string name = keyCodeName(action.key);
    const std::string failure =
        sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            // A window opened over the menu inside it (the log) is the menu's topmost child.
            auto before = std::make_shared<WWindow*>(nullptr);
            const auto menuShowsOnly = [&root, before] {
                auto* menu = dynamic_cast<WMainMenu*>(screenOnTop(root));
                return menu != nullptr && menu->lastChild() == *before;
            };
            script.then([&driver, &root, action, before] {
                if (auto* menu = dynamic_cast<WMainMenu*>(screenOnTop(root))) *before = menu->lastChild();
                pressWith(driver, action.key, action.modifiers);
            });
            script.waitFor(name + " to open a window over the title menu",
                           [&root, menuShowsOnly] { return screenOnTop(root) != nullptr && !menuShowsOnly(); });
            script.settle(5);
            leave(script, driver, root);
            script.waitFor(
                "the title menu again after leaving " + name, [&root] { return titleMenuOnTop(root); }, 300);
            script.waitFor("nothing left open over the title menu after " + name, [&root] {
                auto* menu = dynamic_cast<WMainMenu*>(screenOnTop(root));
                return menu != nullptr && findWindow<WDialog>(*menu) == nullptr;
            });
        });
    EXPECT_EQ(failure, "") << name;
}

/// Escape quits the program from the title menu: every other key of its table opens something.
std::vector<std::size_t> keysThatOpen() {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < WMainMenu::keyActions().size(); ++i) {
        if (WMainMenu::keyActions()[i].key != WMainMenu::kEscapeKey) rows.push_back(i);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, TitleMenuKeys, testing::ValuesIn(keysThatOpen()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             const WMainMenu::KeyAction& a = WMainMenu::keyActions()[info.param];
                             std::string name = keyCodeName(a.key);
                             if ((a.modifiers & WMainMenu::kAltHeld) != 0) name = "Alt" + name;
                             if ((a.modifiers & WMainMenu::kControlHeld) != 0) name = "Ctrl" + name;
                             return name;
                         });

// ---- The entity editor, beside the running front end ---------------------------------

class EntityEditorKeys : public sweep::SweepFixture {};

// Ctrl+N (fresh and after a click in the editor), Escape on the type chooser,
// Ctrl+S and Ctrl+Q while a property box edits: each does what the File menu's
// item does.
TEST_F(EntityEditorKeys, theFileMenusKeysActInTheProgramAlsoWhileAPropertyBoxEdits) {
    const std::string failure = sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver,
                                                               WWindowManager& windows) {
        WWindow& root = windows;
        const auto chooserOpen = [&root] { return &guicheck::inputScope(root) != &root; };
        sweep::waitForTheTitleMenu(script, root);
        script.then([&driver] { driver.click("Entity Editor"); });
        script.waitFor("the entity editor", [&root] { return findWindow<WEntityEditor>(root) != nullptr; });
        script.settle(10);
        script.then([&driver] { driver.pressChord(platform::vk::kControl, 'N'); });
        script.waitFor("Ctrl+N to open the type chooser", chooserOpen);
        script.settle(3);
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("Escape to close the type chooser", [chooserOpen] { return !chooserOpen(); });
        // A click in the editor (its file list) first, as a person works in it.
        script.then([&driver, &root] {
            auto* editor = findWindow<WEntityEditor>(root);
            if (editor != nullptr) driver.clickAt(guidrive::centreOnScreen(*editor));
        });
        script.settle(3);
        script.then([&driver] { driver.pressChord(platform::vk::kControl, 'N'); });
        script.waitFor("Ctrl+N after a click to open the type chooser", chooserOpen);
        script.settle(3);
        script.then([&driver] { driver.click("Ok"); });
        script.waitFor("a new entity", [&root, chooserOpen] {
            auto* editor = findWindow<WEntityEditor>(root);
            return editor != nullptr && editor->currentEntity() != nullptr && !chooserOpen();
        });
        script.settle(5);
        // The first property box a click reaches: the strip scrolls, and rows below it are clipped.
        const auto propertyBox = [&root]() -> WEditBox* {
            auto* editor = findWindow<WEntityEditor>(root);
            WEditBox* found = nullptr;
            if (editor == nullptr) return nullptr;
            sweep::forEachWindow(*editor, [&](WWindow& w) {
                auto* box = dynamic_cast<WEditBox*>(&w);
                if (found == nullptr && box != nullptr && box->isVisible() &&
                    root.deepestChildAt(guidrive::centreOnScreen(*box)) == box)
                    found = box;
            });
            return found;
        };
        const auto editProperty = [&driver, propertyBox] {
            if (WEditBox* box = propertyBox()) driver.click(*box);
        };
        const auto propertyEdits = [propertyBox] {
            WEditBox* box = propertyBox();
            return box != nullptr && box->isEditing();
        };
        // The strip's groups open from their header buttons, as a person opens one to edit in it.
        script.waitFor("a group of the strip to open with a property box in it", [&driver, &root, propertyBox] {
            if (propertyBox() != nullptr) return true;
            auto* editor = findWindow<WEntityEditor>(root);
            auto* strip = editor != nullptr ? findWindow<WToolBar>(*editor) : nullptr;
            WButton* header = nullptr;
            if (strip != nullptr) {
                sweep::forEachWindow(*strip, [&](WWindow& w) {
                    auto* button = dynamic_cast<WButton*>(&w);
                    if (header == nullptr && button != nullptr && button->isVisible() &&
                        root.deepestChildAt(guidrive::centreOnScreen(*button)) == button)
                        header = button;
                });
            }
            if (header != nullptr) driver.click(*header);
            return false;
        });
        script.then(editProperty);
        script.waitFor("a property box to edit", propertyEdits);
        script.then([&driver] { driver.pressChord(platform::vk::kControl, 'S'); });
        script.waitFor("Ctrl+S in a property box to ask where to save",
                       [&root] { return findWindow<WFileDialog>(root) != nullptr; });
        script.settle(3);
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("Escape to close the save dialog", [&root] { return findWindow<WFileDialog>(root) == nullptr; });
        script.then(editProperty);
        script.waitFor("the property box to edit again", propertyEdits);
        script.then([&driver] { driver.pressChord(platform::vk::kControl, 'Q'); });
        // A question about unsaved changes is answered No, as leaving without saving.
        script.waitFor(
            "Ctrl+Q in a property box to leave the editor",
            [&driver, &root] {
                if (findWindow<WEntityEditor>(root) == nullptr) return true;
                if (guidrive::findControl(root, "No") != nullptr) driver.click("No");
                return false;
            },
            300);
        script.waitFor(
            "the title menu after the editor", [&root] { return titleMenuOnTop(root); }, 300);
    });
    EXPECT_EQ(failure, "");
}

// ---- Escape closes every window a person opens ---------------------------------------

class EscapeCloses : public sweep::SweepFixture {};

// Over the title menu: the profiler (Ctrl+Alt+P) and the log (F8) close on
// Escape and leave the menu standing; Escape reached the menu would quit.
TEST_F(EscapeCloses, theProfilerAndTheLogOverTheTitleMenu) {
    const std::string failure = sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver,
                                                               WWindowManager& windows) {
        WWindow& root = windows;
        sweep::waitForTheTitleMenu(script, root);
        script.then([&driver] {
            driver.keyDown(platform::vk::kControl);
            driver.keyDown(platform::vk::kMenu);
            driver.pressKey('P');
            driver.keyUp(platform::vk::kMenu);
            driver.keyUp(platform::vk::kControl);
        });
        script.waitFor("Ctrl+Alt+P to open the profiler", [&root] { return findWindow<WProfile>(root) != nullptr; });
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("Escape to close the profiler", [&root] { return findWindow<WProfile>(root) == nullptr; });
        script.then([&driver] { driver.pressKey(static_cast<std::uint8_t>(platform::vk::kF1 + 7)); });
        script.waitFor("F8 to open the log", [&root] { return findWindow<WLog>(root) != nullptr; });
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("Escape to close the log", [&root] { return findWindow<WLog>(root) == nullptr; });
        script.settle(5);
        script.waitFor("the title menu, still there", [&root] { return titleMenuOnTop(root); });
    });
    EXPECT_EQ(failure, "");
}

// Boxes whose text field takes the keys as they open, and a file dialog:
// Escape puts them away and the screen beneath stays.
TEST_F(EscapeCloses, theHostBoxAndThePngToZarFileDialog) {
    const std::string failure = sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver,
                                                               WWindowManager& windows) {
        WWindow& root = windows;
        sweep::waitForTheTitleMenu(script, root);
        script.then([&driver] { driver.click("PNG To ZAR"); });
        script.waitFor("the PNG To ZAR file dialog", [&root] { return findWindow<WFileDialog>(root) != nullptr; });
        script.settle(3);
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("Escape to close the file dialog", [&root] { return findWindow<WFileDialog>(root) == nullptr; });
        script.waitFor("the title menu after the file dialog", [&root] { return titleMenuOnTop(root); });
        script.then([&driver] { driver.click("Multiplayer"); });
        script.waitFor("the multiplayer screen", [&root] { return findWindow<WMultiSetup>(root) != nullptr; });
        script.settle(5);
        script.then([&driver, &root] {
            auto* setup = findWindow<WMultiSetup>(root);
            if (setup != nullptr) driver.click(*setup->hostButton);
        });
        script.waitFor("the host's box", [&root] { return findWindow<WCreateServerBox>(root) != nullptr; });
        script.settle(3);
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("Escape to close the host's box", [&root] {
            return findWindow<WCreateServerBox>(root) == nullptr && findWindow<WMultiSetup>(root) != nullptr;
        });
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor(
            "Escape on the multiplayer screen to go back", [&root] { return titleMenuOnTop(root); }, 300);
    });
    EXPECT_EQ(failure, "");
}

// In a game: the actor profile (Alt+A), and the save screen's name box
// (Ctrl+S, then Save). Escape closes each and leaves what lies beneath; no
// question whether to leave the game comes up, and no game is saved.
TEST_F(EscapeCloses, theActorProfileAndTheSaveNameBoxInAGame) {
    bool questionAsked = false;
    const auto noQuestion = [&questionAsked](WWindow& root) {
        if (findWindow<WQELMessageBox>(root) != nullptr) questionAsked = true;
    };
    const std::string failure = sweep::runOnTheSkirmish(
        kScreen, drive.path() / "skirmish", [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            script.settle(10);
            script.then([&driver] {
                driver.keyDown(platform::vk::kMenu);
                driver.pressKey('A');
                driver.keyUp(platform::vk::kMenu);
            });
            script.waitFor("Alt+A to open the actor profile",
                           [&root] { return findWindow<WActorProfile>(root) != nullptr; });
            script.settle(3);
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close the actor profile",
                           [&root] { return findWindow<WActorProfile>(root) == nullptr; });
            script.settle(10);
            script.then([&root, noQuestion] { noQuestion(root); });
            script.then([&driver] { driver.pressChord(platform::vk::kControl, 'S'); });
            script.waitFor("Ctrl+S to open the save screen",
                           [&root] { return findWindow<WSaveLoad>(root) != nullptr; });
            script.settle(5);
            script.then([&driver, &root] {
                auto* screen = findWindow<WSaveLoad>(root);
                if (screen != nullptr && screen->actionButton != nullptr) driver.click(*screen->actionButton);
            });
            script.waitFor("Save to ask for the saved game's name",
                           [&root] { return findWindow<WQELInputBox>(root) != nullptr; });
            script.settle(3);
            script.then([&driver] { driver.type("kept"); });
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close the name box and leave the save screen standing", [&root] {
                return findWindow<WQELInputBox>(root) == nullptr && findWindow<WSaveLoad>(root) != nullptr;
            });
            script.settle(5);
            script.then([&root, noQuestion] { noQuestion(root); });
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close the save screen",
                           [&root] { return findWindow<WSaveLoad>(root) == nullptr; });
            script.settle(10);
            script.then([&root, noQuestion] { noQuestion(root); });
            script.waitFor("the game, still there", [] { return WGameMain::current() != nullptr; });
        });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(questionAsked) << "Escape over a window asked whether to leave the game";
    bool saved = false;
    for (const auto& entry : std::filesystem::directory_iterator(drive.path()))
        saved = saved || entry.path().extension() == ".sav";
    EXPECT_FALSE(saved) << "a name box left by Escape saved the game";
}

// In a local game's lobby (F10): the host's Options window and the Session
// box close on Escape and the lobby stays; a name typed into the Session box
// before Escape is not taken.
TEST_F(EscapeCloses, theLobbysOptionsWindowAndSessionBox) {
    std::string nameShownAgain;
    const std::string failure =
        sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            const auto lobbyOnly = [&root] {
                auto* lobby = findWindow<WGameSetup>(root);
                return lobby != nullptr && &guicheck::inputScope(root) == lobby;
            };
            sweep::waitForTheTitleMenu(script, root);
            script.then([&driver] { driver.pressKey(static_cast<std::uint8_t>(platform::vk::kF1 + 9)); });
            script.waitFor("F10 to open the lobby", [&root] { return findWindow<WGameSetup>(root) != nullptr; });
            script.settle(10);
            script.then([&driver] { driver.click("Options"); });
            script.waitFor("Options to open the game's options",
                           [&root] { return findWindow<WGameOptionsWindow>(root) != nullptr; });
            script.settle(3);
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close the options and leave the lobby standing", [&root, lobbyOnly] {
                return findWindow<WGameOptionsWindow>(root) == nullptr && lobbyOnly();
            });
            script.settle(3);
            script.then([&driver] { driver.click("Session"); });
            script.waitFor("Session to open the session's box",
                           [&root] { return findWindow<WCreateServerBox>(root) != nullptr; });
            script.settle(3);
            script.then([&driver] { driver.type("renamed"); });
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close the session's box and leave the lobby standing",
                           [&root, lobbyOnly] { return findWindow<WCreateServerBox>(root) == nullptr && lobbyOnly(); });
            script.settle(3);
            script.then([&driver] { driver.click("Session"); });
            script.waitFor("Session to open the box again",
                           [&root] { return findWindow<WCreateServerBox>(root) != nullptr; });
            script.then([&root, &nameShownAgain] {
                auto* box = findWindow<WCreateServerBox>(root);
                if (box != nullptr && box->nameBox != nullptr)
                    nameShownAgain.assign(box->nameBox->text().c_str(), box->nameBox->text().length());
            });
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close the box again", [lobbyOnly] { return lobbyOnly(); });
            leaveByLeaveButton(script, driver, root);
            script.waitFor(
                "the title menu after the lobby", [&root] { return titleMenuOnTop(root); }, 300);
        });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(nameShownAgain.find("renamed"), std::string::npos)
        << "the session's name after Escape: " << nameShownAgain;
}

// ---- Escape in the editors and the lobby ---------------------------------------------

// The sprite editor's box "no animation selected" (Ctrl+Z with none) closes
// on Escape as its only button, the editor staying; the next Escape leaves
// the editor for the title menu.
TEST_F(EscapeCloses, theSpriteEditorsMessageBoxThenTheEditor) {
    const std::string failure = sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver,
                                                               WWindowManager& windows) {
        WWindow& root = windows;
        sweep::waitForTheTitleMenu(script, root);
        script.then([&driver] { driver.pressKey(virtualKeyOf(WMainMenu::kSpriteEditorKey)); });
        script.waitFor("F4 to open the sprite editor", [&root] { return findWindow<WSpriteEditor>(root) != nullptr; });
        script.settle(5);
        script.then([&driver] { driver.pressChord(platform::vk::kControl, 'Z'); });
        script.waitFor("Ctrl+Z with no animation to say one must be selected",
                       [&root] { return findWindow<WMessageBox>(root) != nullptr; });
        script.settle(3);
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("Escape to close the box and leave the editor standing", [&root] {
            return findWindow<WMessageBox>(root) == nullptr && findWindow<WSpriteEditor>(root) != nullptr;
        });
        script.settle(3);
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor(
            "Escape to leave the sprite editor for the title menu",
            [&root] { return findWindow<WSpriteEditor>(root) == nullptr && titleMenuOnTop(root); }, 300);
    });
    EXPECT_EQ(failure, "");
}

// In the lobby, Escape with a line typed in the chat drops only the line;
// with the line empty, Escape leaves as Leave does.
TEST_F(EscapeCloses, theLobbyDropsATypedChatLineThenLeaves) {
    std::string chatAfterEscape = "unread";
    const std::string failure =
        sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            script.then([&driver] { driver.pressKey(virtualKeyOf(WMainMenu::kLocalGameKey)); });
            script.waitFor("F10 to open the lobby", [&root] { return findWindow<WGameSetup>(root) != nullptr; });
            script.settle(10);
            script.then([&driver, &root] {
                if (auto* lobby = findWindow<WGameSetup>(root)) driver.click(*lobby->chatEdit);
            });
            script.waitFor("a click to start the chat line", [&root] {
                auto* lobby = findWindow<WGameSetup>(root);
                return lobby != nullptr && lobby->chatEdit->isEditing();
            });
            script.then([&driver] { driver.type("hello"); });
            script.settle(2);
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.settle(10);
            script.then([&root, &chatAfterEscape] {
                auto* lobby = findWindow<WGameSetup>(root);
                chatAfterEscape = lobby == nullptr ? "the lobby left" : dialogText(lobby->chatEdit->getText());
            });
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor(
                "Escape with an empty chat line to leave the lobby", [&root] { return titleMenuOnTop(root); }, 300);
        });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(chatAfterEscape, "") << "Escape on a typed chat line";
}

// ---- Questions stay on top -----------------------------------------------------------

// In a mission: Escape asks whether to leave; Ctrl+Alt+P then waits for the
// answer, the question's buttons staying where a click reaches them; No
// answered, the profiler opens; the game menu (F10) then comes up over the
// profiler with every button of it reachable.
TEST_F(EscapeCloses, theLeaveQuestionStaysOverTheProfilerAndTheGameMenuComesOverIt) {
    bool questionCovered = false;
    bool profilerOverQuestion = false;
    const std::string failure = sweep::runOnTheSkirmish(
        kScreen, drive.path() / "skirmish", [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            script.settle(10);
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to ask whether to leave the game",
                           [&root] { return findWindow<WQELMessageBox>(root) != nullptr; });
            script.settle(3);
            script.then([&driver] {
                driver.keyDown(platform::vk::kControl);
                driver.keyDown(platform::vk::kMenu);
                driver.pressKey('P');
                driver.keyUp(platform::vk::kMenu);
                driver.keyUp(platform::vk::kControl);
            });
            script.settle(5);
            script.then([&] {
                auto* question = findWindow<WQELMessageBox>(root);
                if (question == nullptr) return;
                profilerOverQuestion = findWindow<WProfile>(root) != nullptr;
                for (WQELButton* button : question->buttons())
                    questionCovered = questionCovered || !reachable(root, *button);
            });
            script.then([&driver, &root] {
                auto* question = findWindow<WQELMessageBox>(root);
                if (question != nullptr && question->buttons().size() == 2) driver.click(*question->buttons()[1]);
            });
            script.waitFor("No to answer the question and the profiler to open after it", [&root] {
                return findWindow<WQELMessageBox>(root) == nullptr && findWindow<WProfile>(root) != nullptr;
            });
            script.waitFor("the game, still there", [] { return WGameMain::current() != nullptr; });
            script.settle(5);
            script.then([&driver] { driver.pressKey(static_cast<std::uint8_t>(platform::vk::kF1 + 9)); });
            script.waitFor("F10 to open the game menu with every button reachable over the profiler", [&root] {
                auto* menu = findWindow<WGameMenu>(root);
                if (menu == nullptr || findWindow<WProfile>(root) == nullptr) return false;
                for (WQELButton* button : {menu->keysHelpButton, menu->saveButton, menu->loadButton,
                                           menu->optionsButton, menu->exitButton, menu->doneButton}) {
                    if (button != nullptr && button->isVisible() && !reachable(root, *button)) return false;
                }
                return true;
            });
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close the game menu", [&root] { return findWindow<WGameMenu>(root) == nullptr; });
        });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(questionCovered) << "a window covered the question's buttons";
    EXPECT_FALSE(profilerOverQuestion) << "the profiler opened while the question stood";
}

// ---- The options in a mission ------------------------------------------------------

// Ctrl+O, the difficulty knob turned to Hard with a click on its label,
// Escape: the change is undone as by Cancel, in the settings and on the knob
// opened again, and the World keeps its difficulty.
TEST_F(EscapeCloses, theOptionsInAMissionAreCancelledByEscape) {
    std::int32_t before = -1;
    std::int32_t worldBefore = -1;
    std::int32_t turned = -1;
    std::int32_t after = -1;
    std::int32_t knobAgain = -1;
    std::int32_t worldAfter = -1;
    const auto knob = [](WWindow& root) -> WRadioButton* {
        auto* page = findWindow<WGameOptions>(root);
        return page != nullptr ? page->difficultyKnob : nullptr;
    };
    const std::string failure = sweep::runOnTheSkirmish(
        kScreen, drive.path() / "skirmish", [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            script.settle(10);
            script.then([&] {
                before = Options::instance().gameSettings.difficulty;
                if (theWorld != nullptr) worldBefore = theWorld->gameSettings.difficulty;
            });
            script.then([&driver] { driver.pressChord(platform::vk::kControl, 'O'); });
            script.waitFor("Ctrl+O to open the options", [&root, knob] { return knob(root) != nullptr; });
            script.settle(5);
            script.then([&driver, &root, knob] {
                WRadioButton* dial = knob(root);
                const Point origin = dial->screenOrigin();
                const auto target = static_cast<std::int32_t>(dial->labels.size()) > 2 ? 2 : 0;
                for (std::int32_t y = 0; y < dial->height(); ++y) {
                    for (std::int32_t x = 0; x < dial->width(); ++x) {
                        if (WRadioButton::labelAt(Point(x, y), dial->labels.size()) == target) {
                            driver.clickAt(Point(origin.x + x, origin.y + y));
                            return;
                        }
                    }
                }
            });
            script.settle(3);
            script.then([&] { turned = Options::instance().gameSettings.difficulty; });
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close the options",
                           [&root] { return findWindow<WOptionsWindow>(root) == nullptr; });
            script.settle(10);
            script.then([&] {
                after = Options::instance().gameSettings.difficulty;
                if (theWorld != nullptr) worldAfter = theWorld->gameSettings.difficulty;
            });
            script.then([&driver] { driver.pressChord(platform::vk::kControl, 'O'); });
            script.waitFor("Ctrl+O to open the options again", [&root, knob] { return knob(root) != nullptr; });
            script.then([&root, &knobAgain, knob] { knobAgain = knob(root)->value; });
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor("Escape to close them again",
                           [&root] { return findWindow<WOptionsWindow>(root) == nullptr; });
        });
    EXPECT_EQ(failure, "");
    ASSERT_NE(turned, before) << "the click on the label turned no knob";
    EXPECT_EQ(after, before) << "Escape kept the changed difficulty";
    EXPECT_EQ(knobAgain, before) << "the knob opened again shows the change Escape was to undo";
    EXPECT_EQ(worldAfter, worldBefore);
}

// ---- Tab and Return in a box of several fields ---------------------------------------

// The host's box: a name typed, Tab to the password, the password typed,
// Return: the box answers OK with both, and the game is hosted (its lobby).
TEST_F(EscapeCloses, theHostBoxIsFilledThroughTabAndAnsweredByReturn) {
    std::string name;
    std::string password;
    const std::string failure =
        sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            const auto note = [&root, &name, &password] {
                if (auto* box = findWindow<WCreateServerBox>(root)) {
                    name = dialogText(box->nameBox->getText());
                    password = dialogText(box->passwordBox->getText());
                }
            };
            sweep::waitForTheTitleMenu(script, root);
            script.then([&driver] { driver.click("Multiplayer"); });
            script.waitFor("the multiplayer screen", [&root] { return findWindow<WMultiSetup>(root) != nullptr; });
            script.settle(5);
            script.then([&driver, &root] {
                if (auto* setup = findWindow<WMultiSetup>(root)) driver.click(*setup->hostButton);
            });
            script.waitFor("the host's box", [&root] { return findWindow<WCreateServerBox>(root) != nullptr; });
            script.settle(3);
            script.then([&driver] { driver.type("mine"); });
            script.then([&driver] { driver.pressKey(platform::vk::kTab); });
            script.then([&driver] { driver.type("secret"); });
            script.settle(2);
            script.then(note);
            script.then([&driver] { driver.pressKey(platform::vk::kReturn); });
            script.waitFor(
                "Return to answer the box and host the game",
                [&root] {
                    return findWindow<WCreateServerBox>(root) == nullptr && findWindow<WGameSetup>(root) != nullptr;
                },
                300);
            script.settle(5);
            script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
            script.waitFor(
                "Escape to leave the hosted lobby", [&root] { return findWindow<WGameSetup>(root) == nullptr; }, 300);
        });
    EXPECT_EQ(failure, "");
    EXPECT_EQ(name, "mine");
    EXPECT_EQ(password, "secret") << "the password's keys went elsewhere";
}

// ---- Every binding of keys.cfg in a mission ------------------------------------------

/// The virtual key (and whether it is an extended one) that gives the engine
/// key code, as the display's translation gives codes; false for none.
bool virtualKeyGiving(std::uint8_t code, std::uint8_t& virtualKey, bool& extended) {
    for (const bool ext : {false, true}) {
        for (int vk = 1; vk < 256; ++vk) {
            const TranslatedKey key =
                translateVirtualKey(static_cast<std::uint64_t>(vk), ext ? platform::wm::kKeyExtended : 0);
            if ((key.code & 0xFF) == code && code != 0) {
                virtualKey = static_cast<std::uint8_t>(vk);
                extended = ext;
                return true;
            }
        }
    }
    return false;
}

struct Binding {
    std::string keys;
    std::string action;
};

/// The starter keys.cfg's bindings, in the file's order.
std::vector<Binding> starterBindings() {
    std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / "keys.cfg");
    static const std::regex line(R"re(^\s*"([^"]+)"\s*=\s*"([^"]+)")re");
    std::vector<Binding> bindings;
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_search(text, m, line)) bindings.push_back({m[1], m[2]});
    }
    return bindings;
}

class KeysCfgBindings : public sweep::SweepFixture {};

// Each binding's key, with its held modifiers, pressed as a person presses it
// in a mission runs its action; what it opens is left again with Escape and
// the game goes on.
TEST_F(KeysCfgBindings, everyBindingRunsItsActionAndWhatItOpensIsLeftByEscape) {
    const std::vector<Binding> bindings = starterBindings();
    ASSERT_GT(bindings.size(), 40u) << "the starter keys.cfg was read";
    std::vector<std::string> heard;
    std::vector<std::string> unpressable;
    WGameMain::keyActionHeard() = [&heard](const String& action) {
        heard.emplace_back(action.c_str(), action.length());
    };
    const std::string failure = sweep::runOnTheSkirmish(
        kScreen, drive.path() / "skirmish", [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            script.settle(10);
            for (const Binding& binding : bindings) {
                std::string name = binding.keys;
                std::vector<std::uint8_t> held;
                for (const auto& [prefix, key] : {std::pair<std::string, std::uint8_t>{"<alt>", platform::vk::kMenu},
                                                  {"<ctrl>", platform::vk::kControl},
                                                  {"<shift>", platform::vk::kShift}}) {
                    if (name.rfind(prefix, 0) == 0) {
                        held.push_back(key);
                        name = name.substr(prefix.size());
                    }
                }
                std::uint8_t virtualKey = 0;
                bool extended = false;
                if (!virtualKeyGiving(keyCodeFromName(String(name.c_str())), virtualKey, extended)) {
                    unpressable.push_back(binding.keys);
                    continue;
                }
                auto before = std::make_shared<std::size_t>(0);
                script.then([&driver, &heard, before, held, virtualKey, extended] {
                    *before = heard.size();
                    for (std::uint8_t key : held) driver.keyDown(key);
                    driver.pressKey(virtualKey, 0, extended);
                    for (auto it = held.rbegin(); it != held.rend(); ++it) driver.keyUp(*it);
                });
                script.waitFor(binding.keys + " to run " + binding.action, [&heard, before, binding] {
                    for (std::size_t i = *before; i < heard.size(); ++i) {
                        if (heard[i] == binding.action) return true;
                    }
                    return false;
                });
                script.settle(5);
                // Escape until the game view stands with nothing over it.
                script.waitFor("Escape to leave what " + binding.keys + " opened", [&driver, &root] {
                    auto* game = WGameMain::current();
                    if (game == nullptr) return false;
                    const bool open = game->currentWindowId() != InGameWindow::kGameView ||
                                      findWindow<WQELMessageBox>(root) != nullptr ||
                                      findWindow<WDialog>(root) != nullptr || findWindow<WSaveLoad>(root) != nullptr ||
                                      WTutor::openTutor() != nullptr;
                    if (!open) return true;
                    driver.pressKey(platform::vk::kEscape);
                    return false;
                });
            }
        });
    WGameMain::keyActionHeard() = nullptr;
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(unpressable.empty()) << "no key types " << testing::PrintToString(unpressable);
}

// ---- Escape on every dialog class of the tree ----------------------------------------

namespace fs = std::filesystem;

/// The classes of the tree's sources outside tests deriving, directly or not,
/// from the named one.
std::set<std::string> classesDerivingFrom(const std::string& base) {
    static const std::regex declaration(R"(\n\s*class\s+(\w+)\s*(?:final\s*)?:\s*([^{;]*)\{)");
    static const std::regex baseName(R"((?:public|protected|private)\s+(?:virtual\s+)?(?:\w+::)*(\w+))");
    std::map<std::string, std::set<std::string>> bases;
    for (auto it = fs::recursive_directory_iterator(QEL_SOURCE_ROOT); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            if (name == "tests" || name == "build" || name == "bench" || name == "fuzz" || name == "data" ||
                name[0] == '.')
                it.disable_recursion_pending();
            continue;
        }
        if (it->path().extension() != ".h" && it->path().extension() != ".cpp") continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << "\n" << in.rdbuf();
        const std::string source = text.str();
        for (std::sregex_iterator m(source.begin(), source.end(), declaration), end; m != end; ++m) {
            const std::string list = (*m)[2];
            for (std::sregex_iterator b(list.begin(), list.end(), baseName); b != end; ++b)
                bases[(*m)[1]].insert((*b)[1]);
        }
    }
    std::set<std::string> derived{base};
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, of] : bases) {
            if (derived.count(name) != 0) continue;
            for (const std::string& b : of) {
                if (derived.count(b) != 0 && derived.insert(name).second) {
                    grew = true;
                    break;
                }
            }
        }
    }
    derived.erase(base);
    return derived;
}

/// The class of the window as its source names it.
std::string classNameOf(const WWindow& window) {
    int status = 0;
    const char* mangled = typeid(window).name();
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? demangled.get() : mangled;
}

/// A window of the named class stands in the tree.
bool classShown(WWindow& root, const std::string& name) {
    bool found = false;
    sweep::forEachWindow(root, [&](WWindow& w) { found = found || classNameOf(w) == name; });
    return found;
}

/// Where a person opens a dialog, and the keys or clicks that open it there.
struct DialogOpener {
    const char* name;
    bool inAMission;
    std::function<void(ScriptWindow&, ScreenDriver&, WWindow&)> open;
};

void pressCtrlAltP(ScriptWindow& script, ScreenDriver& driver) {
    script.then([&driver] {
        driver.keyDown(platform::vk::kControl);
        driver.keyDown(platform::vk::kMenu);
        driver.pressKey('P');
        driver.keyUp(platform::vk::kMenu);
        driver.keyUp(platform::vk::kControl);
    });
}

/// The function key n held with Control, in a mission.
void pressCtrlF(ScriptWindow& script, ScreenDriver& driver, int n) {
    script.then([&driver, n] {
        driver.keyDown(platform::vk::kControl);
        driver.pressKey(static_cast<std::uint8_t>(platform::vk::kF1 + n - 1));
        driver.keyUp(platform::vk::kControl);
    });
}

/// Clicks the control showing the text once it stands where a click reaches it.
void clickWhenShown(ScriptWindow& script, ScreenDriver& driver, const std::string& text) {
    script.waitFor("\"" + text + "\" to take a click", [&driver, text] { return driver.click(text); });
}

/// The level editor, opened by its row of the title menu.
void openTheLevelEditor(ScriptWindow& script, ScreenDriver& driver, WWindow& root) {
    clickWhenShown(script, driver, "Level Editor");
    script.waitFor("the level editor", [&root] { return findWindow<WEditorMain>(root) != nullptr; });
    script.settle(20);
}

/// An entry of one of the level editor's menus.
void levelEditorMenu(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& menu,
                     const std::string& entry) {
    openTheLevelEditor(script, driver, root);
    clickWhenShown(script, driver, menu);
    script.settle(3);
    clickWhenShown(script, driver, entry);
}

/// A mode of the level editor, from its mode bar, and a button of that mode's column.
void levelModeButton(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& mode,
                     const std::string& button) {
    openTheLevelEditor(script, driver, root);
    script.waitFor("the " + mode + " mode to take a click", [&driver, &root, mode] {
        auto* editorMain = findWindow<WEditorMain>(root);
        for (WWindow* child = editorMain != nullptr ? editorMain->firstChild() : nullptr; child != nullptr;
             child = child->next()) {
            if (dynamic_cast<WGroupBox*>(child) == nullptr) continue;
            if (WWindow* found = guidrive::findControl(*child, mode)) return driver.click(*found);
        }
        return false;
    });
    script.settle(5);
    clickWhenShown(script, driver, button);
}

/// The level editor's Level mode and a button of its column.
void levelColumn(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& button) {
    levelModeButton(script, driver, root, "Level", button);
}

/// The trigger list, a new trigger from it, and (deeper) a new condition of that trigger.
void newTrigger(ScriptWindow& script, ScreenDriver& driver, WWindow& root, int depth) {
    levelColumn(script, driver, root, "Triggers...");
    for (int level = 1; level <= depth; ++level) {
        const std::string name = level == 1 ? "WEditTriggerMenu" : "WEditTriggerPropertyMenu";
        script.settle(5);
        clickWhenShown(script, driver, "New...");
        script.waitFor(name, [&root, name] { return classShown(root, name); });
    }
}

/// Clicks the control, or turns the wheel on the strip's edge towards it, as a
/// person scrolls it into view; true once clicked.
bool clickScrolledInto(ScreenDriver& driver, WWindow& control, WWindow* strip) {
    if (driver.click(control)) return true;
    if (strip != nullptr)
        driver.turnWheel(sweep::stripEdge(*strip), control.screenOrigin().y < strip->screenOrigin().y ? 1 : -1);
    return false;
}

/// A new trigger's new condition, or from its Actions page a new action, of
/// the class picked from the dialog's class list, scrolled to as a person does.
void newPropertyOfClass(ScriptWindow& script, ScreenDriver& driver, WWindow& root, bool action,
                        const std::string& className) {
    newTrigger(script, driver, root, 1);
    if (action) {
        clickWhenShown(script, driver, "Actions");
        script.settle(3);
    }
    clickWhenShown(script, driver, "New...");
    script.waitFor("WEditTriggerPropertyMenu",
                   [&root] { return findWindow<WEditTriggerPropertyMenu>(root) != nullptr; });
    script.settle(5);
    script.waitFor("the class list to take a click", [&driver, &root] {
        auto* menu = findWindow<WEditTriggerPropertyMenu>(root);
        return menu != nullptr && driver.click(*menu->classList()->button());
    });
    script.settle(3);
    script.waitFor(
        "\"" + className + "\" in the class list",
        [&driver, &root, className] {
            auto* drop = findWindow<WPullDown>(root);
            if (drop == nullptr) return false;
            if (WWindow* row = guidrive::findControl(*drop, className); row != nullptr && driver.click(*row))
                return true;
            driver.turnWheel(guidrive::centreOnScreen(*drop), -1);
            return false;
        },
        200);
    script.settle(5);
}

/// The button of the property's row of the type ("change", "list...", "..."),
/// the row scrolled into view.
template <class Row>
void pressRowButton(ScriptWindow& script, ScreenDriver& driver, WWindow& root, std::function<WWindow*(Row&)> button) {
    script.waitFor(
        "the row's button to take a click",
        [&driver, &root, button] {
            auto* menu = findWindow<WEditTriggerPropertyMenu>(root);
            Row* row = menu != nullptr ? findWindow<Row>(*menu) : nullptr;
            return row != nullptr && clickScrolledInto(driver, *button(*row), findWindow<WToolBar>(*menu));
        },
        120);
}

/// A row of a parameter of a trigger property's class, its dialog opened by
/// the row's button.
template <class Row>
void parameterDialog(ScriptWindow& script, ScreenDriver& driver, WWindow& root, bool action,
                     const std::string& className) {
    newPropertyOfClass(script, driver, root, action, className);
    pressRowButton<Row>(script, driver, root, [](Row& row) -> WWindow* { return row.button(); });
}

/// The entity editor opened by its row of the title menu, then an entry of one of its menus.
void entityEditorMenu(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& menu,
                      const std::string& entry) {
    clickWhenShown(script, driver, "Entity Editor");
    script.waitFor("the entity editor", [&root] { return findWindow<WEntityEditor>(root) != nullptr; });
    script.settle(10);
    clickWhenShown(script, driver, menu);
    script.settle(3);
    clickWhenShown(script, driver, entry);
}

/// In the file dialog on top, the name typed into its name box and entered.
void enterInFileDialog(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& name) {
    script.waitFor("a file dialog", [&root] { return findWindow<WFileDialog>(root) != nullptr; });
    script.settle(3);
    script.waitFor("the file dialog's name box to take a click", [&driver, &root] {
        auto* dialog = findWindow<WFileDialog>(root);
        return dialog != nullptr && driver.click(*dialog->nameBox());
    });
    script.then([&driver, name] {
        driver.type(name);
        driver.pressKey(platform::vk::kReturn);
    });
}

/// Once the dialog of the class shows, each window of it lies wholly inside the
/// root: a dialog opened where its caller places it is moved in where that
/// would cut it.
void expectInsideTheRoot(ScriptWindow& script, WWindow& root, const std::string& name) {
    script.waitFor(name + " to open", [&root, name] { return classShown(root, name); });
    script.settle(2);
    script.then([&root, name] {
        const Point r = root.screenOrigin();
        sweep::forEachWindow(root, [&](WWindow& w) {
            if (classNameOf(w) != name) return;
            const Point at = w.screenOrigin();
            EXPECT_TRUE(at.x >= r.x && at.y >= r.y && at.x + w.width() <= r.x + root.width() &&
                        at.y + w.height() <= r.y + root.height())
                << name << " opens at (" << at.x << ", " << at.y << ") " << w.width() << " x " << w.height()
                << ", not wholly inside the root of " << root.width() << " x " << root.height();
        });
    });
}

std::vector<DialogOpener> dialogOpenersAsAPersonOpens() {
    return {
        {"WProfile", false, [](ScriptWindow& s, ScreenDriver& d, WWindow&) { pressCtrlAltP(s, d); }},
        {"WLog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow&) {
             s.then([&d] { d.pressKey(static_cast<std::uint8_t>(platform::vk::kF1 + 7)); });
         }},
        {"WFileDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow&) { s.then([&d] { d.click("PNG To ZAR"); }); }},
        {"WMessageBox", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& root) {
             s.then([&d] { d.pressKey(virtualKeyOf(WMainMenu::kSpriteEditorKey)); });
             s.waitFor("the sprite editor", [&root] { return findWindow<WSpriteEditor>(root) != nullptr; });
             s.settle(5);
             s.then([&d] { d.pressChord(platform::vk::kControl, 'Z'); });
         }},
        {"WTypeSelector", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& root) {
             s.then([&d] { d.click("Entity Editor"); });
             s.waitFor("the entity editor", [&root] { return findWindow<WEntityEditor>(root) != nullptr; });
             s.settle(10);
             s.then([&d] { d.pressChord(platform::vk::kControl, 'N'); });
         }},
        {"WActorProfile", true,
         [](ScriptWindow& s, ScreenDriver& d, WWindow&) {
             s.then([&d] {
                 d.keyDown(platform::vk::kMenu);
                 d.pressKey('A');
                 d.keyUp(platform::vk::kMenu);
             });
         }},
        {"WLiveTriggerMenu", true, [](ScriptWindow& s, ScreenDriver& d, WWindow&) { pressCtrlF(s, d, 2); }},
        {"WLiveVarMenu", true, [](ScriptWindow& s, ScreenDriver& d, WWindow&) { pressCtrlF(s, d, 3); }},
        {"WEntityList", true, [](ScriptWindow& s, ScreenDriver& d, WWindow&) { pressCtrlF(s, d, 4); }},
        {"WEditorResizeWorldWindow", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { levelEditorMenu(s, d, r, "Edit", "Resize Map"); }},
        {"WMinimapDlg", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { levelEditorMenu(s, d, r, "View", "Show Mini Map"); }},
        {"WUndoOptionsDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { levelEditorMenu(s, d, r, "Edit", "Undo Options ..."); }},
        {"WEditorNewWorldWindow", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { levelEditorMenu(s, d, r, "File", "New"); }},
        {"WPlayerSetup", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { levelColumn(s, d, r, "Player..."); }},
        {"WTeamSetup", false, [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { levelColumn(s, d, r, "Team..."); }},
        {"WSpeechSetup", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { levelColumn(s, d, r, "Speech..."); }},
        {"WTriggerMenu", false, [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { newTrigger(s, d, r, 0); }},
        {"WEditTriggerMenu", false, [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { newTrigger(s, d, r, 1); }},
        {"WEditTriggerPropertyMenu", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { newTrigger(s, d, r, 2); }},
        // A quantity of a player: its player, number, quantity and place rows.
        {"WPlayerSelectDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             parameterDialog<WPlayerSelectWindow>(s, d, r, false, "Quantity - Player");
         }},
        {"WQualifiedNumberDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             parameterDialog<WQualifiedNumberWindow>(s, d, r, false, "Quantity - Player");
         }},
        {"WQuantityTypeDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             parameterDialog<WQuantityTypeWindow>(s, d, r, false, "Quantity - Player");
         }},
        {"WLocationDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             parameterDialog<WLocationWindow>(s, d, r, false, "Quantity - Player");
         }},
        {"WUnitSelectDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             parameterDialog<WUnitSelectWindow>(s, d, r, false, "Quantity - Unit");
         }},
        {"WSetModifierDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             parameterDialog<WSetModifierWindow>(s, d, r, true, "Set Timer");
         }},
        // A sound's folder browser, from the Play Wav action's file row.
        {"WFolderBrowserDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             newPropertyOfClass(s, d, r, true, "Play Wav");
             pressRowButton<WBrowserWindow>(s, d, r,
                                            [](WBrowserWindow& row) -> WWindow* { return row.browseButton(); });
         }},
        // A computer player's AI, from the player setup.
        {"WControllerSetup", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             levelColumn(s, d, r, "Player...");
             s.waitFor("the player setup's type list to take a click", [&d, &r] {
                 auto* setup = findWindow<WPlayerSetup>(r);
                 return setup != nullptr && d.click(*setup->typeList()->button());
             });
             s.settle(3);
             clickWhenShown(s, d, "Computer");
             s.settle(3);
             clickWhenShown(s, d, "Setup AI...");
         }},
        // The map's background colour, from the swatch at the editor's top right.
        {"WColorDialog", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             openTheLevelEditor(s, d, r);
             s.waitFor("the background swatch to take a click", [&d, &r] {
                 auto* editorMain = findWindow<WEditorMain>(r);
                 return editorMain != nullptr && d.click(*editorMain->colorButton());
             });
         }},
        {"WInputBox", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) { levelModeButton(s, d, r, "Man Group", "New Group"); }},
        // The fields to print of an entity file picked for Print.
        {"WEntityBool", false,
         [](ScriptWindow& s, ScreenDriver& d, WWindow& r) {
             entityEditorMenu(s, d, r, "File", "Print ...");
             enterInFileDialog(s, d, r, "encounters/raider.ent");
         }},
    };
}

/// Each opener, and the dialog it opens checked to lie inside the root.
const std::vector<DialogOpener>& dialogOpeners() {
    static const std::vector<DialogOpener> openers = [] {
        std::vector<DialogOpener> all = dialogOpenersAsAPersonOpens();
        for (DialogOpener& opener : all) {
            opener.open = [open = opener.open, name = std::string(opener.name)](ScriptWindow& s, ScreenDriver& d,
                                                                                WWindow& r) {
                open(s, d, r);
                expectInsideTheRoot(s, r, name);
            };
        }
        return all;
    }();
    return openers;
}

/// Dialog classes this sweep does not open yet, with where a person opens them.
struct NotOpenedHere {
    const char* name;
    const char* where;
};
constexpr NotOpenedHere kDialogsNotOpenedHere[] = {
    {"WStatus", "progress of long work (the work runs inside one call, painted by the clock: Escape cancels it)"},
    {"WAnyKeyDialog",
     "tile tool, a folder imported one by one (the import writes beside the renders, in the data tree read here)"},
    {"WModeRangeDialog", "never itself: the base of WQualifiedNumberDialog and WSetModifierDialog, opened here"},
    {"WNameListDialog", "never itself: the base of WUnitSelectDialog and WLocationDialog, opened here"},
    {"WRandomDialog", "nowhere: no property of the tree has a random range row"},
};

// The dialog classes are read from the sources: each is opened below and
// left by Escape, or named with where a person opens it (printed on every
// run until this sweep opens it). A new dialog class named nowhere fails.
TEST(DialogClasses, everyDialogClassOfTheTreeIsOpenedHereOrNamedWithWhereItOpens) {
    const std::set<std::string> dialogs = classesDerivingFrom("WDialog");
    ASSERT_GT(dialogs.size(), 20u) << "the tree's dialog classes were found";
    std::set<std::string> named;
    for (const DialogOpener& opener : dialogOpeners()) named.insert(opener.name);
    std::string notOpened;
    for (const NotOpenedHere& entry : kDialogsNotOpenedHere) {
        named.insert(entry.name);
        notOpened += std::string("  ") + entry.name + " (" + entry.where + ")\n";
    }
    std::printf("Dialog classes Escape is not pressed on here yet:\n%s", notOpened.c_str());
    std::string unnamed;
    for (const std::string& name : dialogs)
        if (named.count(name) == 0) unnamed += "  " + name + "\n";
    EXPECT_EQ(unnamed, "") << "dialog classes neither opened here nor named";
    std::string stale;
    for (const std::string& name : named)
        if (dialogs.count(name) == 0) stale += "  " + name + "\n";
    EXPECT_EQ(stale, "") << "names of no dialog class of the tree";
}

// ---- The editors' own keys -----------------------------------------------------------

/// A key of an editor's key handler, with the modifiers it is read with and
/// the character it types (for the letters a handler reads as characters).
struct EditorChord {
    std::uint8_t key;
    bool control;
    bool alt;
    char typed = 0;
};

/// The chord as the engine names its key, with the virtual key pressed.
std::string chordName(const EditorChord& chord) {
    const auto code = static_cast<std::uint8_t>(translateVirtualKey(chord.key, 0).code & 0xFF);
    return std::string(chord.control ? "Ctrl+" : "") + (chord.alt ? "Alt+" : "") + keyCodeName(code) + " (" +
           std::to_string(chord.key) + ")";
}

void pressEditorChord(ScreenDriver& driver, const EditorChord& chord) {
    if (chord.alt) driver.keyDown(platform::vk::kMenu);
    if (chord.control) driver.keyDown(platform::vk::kControl);
    driver.pressKey(chord.key, chord.typed);
    if (chord.control) driver.keyUp(platform::vk::kControl);
    if (chord.alt) driver.keyUp(platform::vk::kMenu);
}

/// The level editor's key handler's keys: modes, height, scrolling, grid,
/// the edit and file commands, the tile and entity moves and its developer
/// letters. Ctrl+Q is pressed last, as leaving.
std::vector<EditorChord> levelEditorChords() {
    namespace vk = platform::vk;
    std::vector<EditorChord> chords;
    for (std::uint8_t f = vk::kF1; f < vk::kF1 + 9; ++f) chords.push_back({f, false, false});
    for (std::uint8_t k : {vk::kLeft, vk::kRight, vk::kUp, vk::kDown, vk::kPrior, vk::kNext, vk::kHome, vk::kEnd}) {
        chords.push_back({k, false, false});
        chords.push_back({k, true, false});
    }
    chords.push_back({vk::kDelete, true, false});
    for (char c = '0'; c <= '9'; ++c) chords.push_back({static_cast<std::uint8_t>(c), false, false});
    for (std::uint8_t n = vk::kNumpad0; n < vk::kNumpad0 + 10; ++n) chords.push_back({n, false, false});
    for (char c : {'A', 'C', 'U', 'V', 'X', 'N', 'O', 'S', 'Y', 'Z'})
        chords.push_back({static_cast<std::uint8_t>(c), true, false});
    chords.push_back({vk::kF1 + 3, true, false});
    chords.push_back({'Y', false, true});
    chords.push_back({'Z', false, true});
    for (char c : {'B', 'E', 'L', 'R', 'N'}) chords.push_back({static_cast<std::uint8_t>(c), false, false});
    return chords;
}

using Opener = std::function<void(ScriptWindow&, ScreenDriver&, WWindow&)>;
using Shown = std::function<bool(WWindow&)>;

/// An editor as a person meets it: how it is opened, what shows that it
/// stands, the keys of its handler, the key that leaves it and what stands
/// once it is left; then the way on to the title menu where that is not it.
struct EditorKeyTable {
    std::string name;
    Opener open;
    Shown stands;
    std::vector<EditorChord> chords;
    EditorChord leave;
    /// The chords that must open something (a box, a question, a dialog).
    std::set<std::string> mustOpen;
    std::string leftFor = "the title menu";
    Shown isLeftFor = [](WWindow& root) { return titleMenuOnTop(root); };
    Opener toTheTitleMenu = nullptr;
    /// What a person does in the editor before the keys (a file opened).
    Opener prepare = nullptr;
};

/// A dialog or question stands in the tree.
std::set<WWindow*> boxesShown(WWindow& root) {
    std::set<WWindow*> boxes;
    sweep::forEachWindow(root, [&](WWindow& w) {
        if (w.isVisible() && (dynamic_cast<WDialog*>(&w) != nullptr || dynamic_cast<WQELMessageBox*>(&w) != nullptr))
            boxes.insert(&w);
    });
    return boxes;
}

/// The editor's leaving key; a question about changes is seen for a few
/// frames, then answered No, and what stood before is in front again.
void leaveTheEditor(ScriptWindow& script, ScreenDriver& driver, WWindow& root, const std::string& name,
                    const Shown& stands, const EditorChord& chord, const std::string& leftFor,
                    const Shown& isLeftFor) {
    script.then([&driver, chord] { pressEditorChord(driver, chord); });
    auto asked = std::make_shared<int>(0);
    script.waitFor(
        chordName(chord) + " to leave the " + name + " for " + leftFor,
        [&root, &driver, asked, stands, isLeftFor] {
            if (!stands(root)) return isLeftFor(root);
            if (guidrive::findControl(root, "No") != nullptr && ++*asked > 3) driver.click("No");
            return false;
        },
        300);
}

/// Opens the editor from the title menu, presses every key of its table in
/// it and leaves it: the editor stays and answers the next key, and whatever
/// a key opens (a box, a question, a file dialog, a list) is left by Escape
/// as its Cancel. The chords that opened something are noted in opening.
std::string pressEveryKeyOf(const EditorKeyTable& editor, std::set<std::string>& opening) {
    return sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
        WWindow& root = windows;
        const Shown stands = editor.stands;
        sweep::waitForTheTitleMenu(script, root);
        editor.open(script, driver, root);
        script.waitFor("the " + editor.name, [&root, stands] { return stands(root); });
        script.settle(10);
        if (editor.prepare) {
            editor.prepare(script, driver, root);
            script.settle(5);
        }
        auto editorScope = std::make_shared<WWindow*>(nullptr);
        auto boxesBefore = std::make_shared<std::set<WWindow*>>();
        script.then([&root, editorScope, boxesBefore] {
            *editorScope = &guicheck::inputScope(root);
            *boxesBefore = boxesShown(root);
        });
        for (const EditorChord& chord : editor.chords) {
            const std::string name = chordName(chord);
            script.then([&driver, chord] { pressEditorChord(driver, chord); });
            script.settle(3);
            // One Escape, and another only if what is open still stands some
            // frames on: an Escape more would reach the editor, which leaves on it.
            auto sinceEscape = std::make_shared<int>(0);
            script.waitFor(
                "the " + editor.name + " to answer again after " + name,
                [&root, &driver, &opening, editorScope, boxesBefore, stands, name, sinceEscape] {
                    if (!stands(root)) return false;
                    if (&guicheck::inputScope(root) != *editorScope || boxesShown(root) != *boxesBefore) {
                        opening.insert(name);
                        if (*sinceEscape == 0 || *sinceEscape > 10) {
                            driver.pressKey(platform::vk::kEscape);
                            *sinceEscape = 0;
                        }
                        ++*sinceEscape;
                        return false;
                    }
                    return true;
                },
                120);
        }
        leaveTheEditor(script, driver, root, editor.name, stands, editor.leave, editor.leftFor, editor.isLeftFor);
        if (editor.toTheTitleMenu) editor.toTheTitleMenu(script, driver, root);
    });
}

/// The editor's must-open chords that opened nothing.
std::string openedNothing(const EditorKeyTable& editor, const std::set<std::string>& opening) {
    std::string missing;
    for (const std::string& name : editor.mustOpen)
        if (opening.count(name) == 0) missing += " " + name;
    return missing;
}

EditorChord ctrl(char c) { return {static_cast<std::uint8_t>(c), true, false}; }
EditorChord alt(char c) { return {static_cast<std::uint8_t>(c), false, true}; }
EditorChord plain(std::uint8_t key, char typed = 0) { return {key, false, false, typed}; }

/// A file opened as a person opens one: the editor's open key, the file's
/// name typed into its file dialog and Return.
Opener openByName(char key, const std::string& file, const Shown& opened) {
    return [key, file, opened](ScriptWindow& script, ScreenDriver& driver, WWindow& root) {
        script.then([&driver, key] { driver.pressChord(platform::vk::kControl, static_cast<std::uint8_t>(key)); });
        script.waitFor("Ctrl+" + std::string(1, key) + " to ask for a file",
                       [&root] { return findWindow<WFileDialog>(root) != nullptr; });
        script.settle(3);
        script.then([&driver, file] {
            driver.type(file);
            driver.pressKey(platform::vk::kReturn);
        });
        script.waitFor(file + " opened", [&root, opened] {
            return findWindow<WFileDialog>(root) == nullptr && boxesShown(root).empty() && opened(root);
        });
    };
}

EditorKeyTable levelEditorTable() {
    return {"level editor", openTheLevelEditor, [](WWindow& root) { return findWindow<WEditorMain>(root) != nullptr; },
            levelEditorChords(), ctrl('Q'),
            // Ctrl+O's file dialog and Ctrl+F4's entity list.
            {chordName(ctrl('O')), chordName({platform::vk::kF1 + 3, true, false})}};
}

class LevelEditorKeys : public sweep::SweepFixture {};

// Every key of the level editor's handler, pressed in the editor: whatever a
// key opens (a box, a question, a file dialog, the entity list) is left by
// Escape as its Cancel, and the editor stays and answers the next key. Ctrl+Q
// then leaves it for the title menu, a question about changes answered No.
TEST_F(LevelEditorKeys, everyKeyOfTheEditorActsAndWhatItOpensIsLeftByEscape) {
    const EditorKeyTable editor = levelEditorTable();
    std::set<std::string> opening;
    EXPECT_EQ(pressEveryKeyOf(editor, opening), "");
    EXPECT_EQ(openedNothing(editor, opening), "") << testing::PrintToString(opening);
}

/// The campaign editor's handler: the modes (F1 to F5), the scrolling
/// arrows, Ctrl with an arrow moving the selection, the file and undo
/// commands, the block undo with Alt.
std::vector<EditorChord> campaignEditorChords() {
    namespace vk = platform::vk;
    std::vector<EditorChord> chords;
    for (std::uint8_t f = vk::kF1; f < vk::kF1 + 6; ++f) chords.push_back(plain(f));
    for (std::uint8_t k : {vk::kLeft, vk::kRight, vk::kUp, vk::kDown}) {
        chords.push_back(plain(k));
        chords.push_back({k, true, false});
    }
    for (char c : {'N', 'O', 'S', 'Z', 'Y'}) chords.push_back(ctrl(c));
    for (char c : {'Z', 'Y'}) chords.push_back(alt(c));
    return chords;
}

/// The entity editor's handler: its developer letters (read as characters),
/// the list's arrows, the file and undo commands, the block undo with Alt.
std::vector<EditorChord> entityEditorChords() {
    namespace vk = platform::vk;
    std::vector<EditorChord> chords;
    for (char c : {'e', 'l', 'r'}) chords.push_back(plain(static_cast<std::uint8_t>(c - 'a' + 'A'), c));
    for (std::uint8_t k : {vk::kUp, vk::kDown}) chords.push_back(plain(k));
    for (char c : {'N', 'O', 'S', 'Z', 'Y'}) chords.push_back(ctrl(c));
    for (char c : {'Z', 'Y'}) chords.push_back(alt(c));
    return chords;
}

/// The sprite editor's handler: directions, entries and sequences on the
/// arrows and pages, Space and B to play and stop, the file and sequence
/// commands with Control and the animation repeat with Alt+R.
std::vector<EditorChord> spriteEditorChords() {
    namespace vk = platform::vk;
    std::vector<EditorChord> chords;
    for (std::uint8_t k : {vk::kLeft, vk::kRight, vk::kUp, vk::kDown, vk::kPrior, vk::kNext})
        chords.push_back(plain(k));
    chords.push_back(plain(vk::kSpace, ' '));
    chords.push_back(plain('B', 'b'));
    for (char c : {'S', 'O', 'A', 'Z', 'E', 'R', 'D'}) chords.push_back(ctrl(c));
    chords.push_back(alt('R'));
    return chords;
}

/// The trigger editor's dialogs read Return (their default button), Tab
/// (their fields) and Escape; a person at home in the level editor beneath
/// presses its keys there too, and none may reach the editor beneath.
std::vector<EditorChord> triggerEditorChords() {
    std::vector<EditorChord> chords = {plain(platform::vk::kReturn), plain(platform::vk::kTab)};
    for (const EditorChord& chord : levelEditorChords()) chords.push_back(chord);
    chords.push_back(ctrl('Q'));
    return chords;
}

/// The trigger list (depth 0), a new trigger (1) or a new condition of it
/// (2), left by Escape for the one before, then the level editor by Ctrl+Q.
EditorKeyTable triggerEditor(int depth) {
    static const char* const kDialogs[] = {"WTriggerMenu", "WEditTriggerMenu", "WEditTriggerPropertyMenu"};
    const std::string dialog = kDialogs[depth];
    const std::string before = depth == 0 ? "the level editor" : kDialogs[depth - 1];
    EditorKeyTable editor{"trigger editor's " + dialog,
                          [depth](ScriptWindow& s, ScreenDriver& d, WWindow& r) { newTrigger(s, d, r, depth); },
                          [dialog](WWindow& root) {
                              return classShown(root, dialog) && findWindow<WEditorMain>(root) != nullptr;
                          },
                          triggerEditorChords(),
                          plain(platform::vk::kEscape),
                          {}};
    editor.leftFor = before + " in front";
    editor.isLeftFor = [depth](WWindow& root) {
        if (depth == 0) return findWindow<WEditorMain>(root) != nullptr && boxesShown(root).empty();
        WWindow& scope = guicheck::inputScope(root);
        return classNameOf(scope) == kDialogs[depth - 1];
    };
    editor.toTheTitleMenu = [](ScriptWindow& script, ScreenDriver& driver, WWindow& root) {
        auto sinceEscape = std::make_shared<int>(0);
        script.waitFor("Escape to leave the trigger editor's other dialogs", [&driver, &root, sinceEscape] {
            if (boxesShown(root).empty()) return true;
            // Each dialog its Escape: one more would reach the level editor.
            if (*sinceEscape == 0 || *sinceEscape > 10) {
                driver.pressKey(platform::vk::kEscape);
                *sinceEscape = 0;
            }
            ++*sinceEscape;
            return false;
        });
        leaveTheEditor(
            script, driver, root, "level editor", [](WWindow& r) { return findWindow<WEditorMain>(r) != nullptr; },
            ctrl('Q'), "the title menu", [](WWindow& r) { return titleMenuOnTop(r); });
    };
    return editor;
}

const std::vector<EditorKeyTable>& editorKeyTables() {
    namespace vk = platform::vk;
    static const std::vector<EditorKeyTable> tables = [] {
        std::vector<EditorKeyTable> t;
        t.push_back({"campaign editor",
                     [](ScriptWindow& s, ScreenDriver& d, WWindow&) { clickWhenShown(s, d, "Campaign Editor"); },
                     [](WWindow& root) { return findWindow<WCampaignMain>(root) != nullptr; },
                     campaignEditorChords(),
                     ctrl('Q'),
                     {chordName(ctrl('O'))}});
        t.push_back({"entity editor",
                     [](ScriptWindow& s, ScreenDriver& d, WWindow&) { clickWhenShown(s, d, "Entity Editor"); },
                     [](WWindow& root) { return findWindow<WEntityEditor>(root) != nullptr; },
                     entityEditorChords(),
                     ctrl('Q'),
                     {chordName(ctrl('N')), chordName(ctrl('O'))}});
        t.push_back({"sprite editor",
                     [](ScriptWindow& s, ScreenDriver& d, WWindow&) {
                         s.then([&d] { d.pressKey(virtualKeyOf(WMainMenu::kSpriteEditorKey)); });
                     },
                     [](WWindow& root) { return findWindow<WSpriteEditor>(root) != nullptr; },
                     spriteEditorChords(),
                     plain(vk::kEscape),
                     {chordName(ctrl('O')), chordName(ctrl('A')), chordName(ctrl('Z'))}});
        t.push_back({"tile tool",
                     [](ScriptWindow& s, ScreenDriver& d, WWindow&) {
                         s.then([&d] { d.pressKey(virtualKeyOf(WMainMenu::kTileToolKey)); });
                     },
                     [](WWindow& root) { return findWindow<WTileMain>(root) != nullptr; },
                     {plain(vk::kUp), plain(vk::kDown), plain(vk::kUp)},
                     plain(vk::kEscape),
                     {}});
        // The same keys again over a file opened, where they have something to act on.
        const auto with = [&t](std::size_t i, const std::string& what, Opener prepare,
                               std::set<std::string> mustOpen) {
            EditorKeyTable table = t[i];
            table.name += " with " + what;
            table.prepare = std::move(prepare);
            table.mustOpen.insert(mustOpen.begin(), mustOpen.end());
            t.push_back(table);
        };
        with(0, "the starter campaign", openByName('O', "qel.cam", [](WWindow&) { return true; }),
             {chordName(ctrl('S'))});
        with(1, "a new entity",
             [](ScriptWindow& s, ScreenDriver& d, WWindow& root) {
                 s.then([&d] { d.pressChord(platform::vk::kControl, 'N'); });
                 s.waitFor("Ctrl+N to open the type chooser", [&root] { return !boxesShown(root).empty(); });
                 s.settle(3);
                 s.then([&d] { d.click("Ok"); });
                 s.waitFor("a new entity", [&root] {
                     auto* editor = findWindow<WEntityEditor>(root);
                     return editor != nullptr && editor->currentEntity() != nullptr && boxesShown(root).empty();
                 });
             },
             {chordName(ctrl('S'))});
        with(2, "a sprite",
             openByName('O', "skirmisher.spr",
                        [](WWindow& root) {
                            auto* editor = findWindow<WSpriteEditor>(root);
                            return editor != nullptr && editor->sprite()->getAnimationCount() > 0;
                        }),
             {chordName(ctrl('R'))});
        for (int depth = 0; depth < 3; ++depth) t.push_back(triggerEditor(depth));
        return t;
    }();
    return tables;
}

class EditorKeys : public sweep::SweepFixture, public testing::WithParamInterface<std::size_t> {};

// Every key of each editor's handler, pressed in the editor opened as a
// person opens it: the editor stays and answers the next key, what a key
// opens is left by Escape as its Cancel, and the editor's quit key (Ctrl+Q,
// or Escape where it has no other meaning) leaves it, a question about
// changes answered No.
TEST_P(EditorKeys, everyKeyOfTheEditorActsAndWhatItOpensIsLeftByEscape) {
    const EditorKeyTable& editor = editorKeyTables().at(GetParam());
    std::set<std::string> opening;
    EXPECT_EQ(pressEveryKeyOf(editor, opening), "") << editor.name;
    std::printf("Keys of the %s that opened a window:%s\n", editor.name.c_str(),
                testing::PrintToString(opening).c_str());
    EXPECT_EQ(openedNothing(editor, opening), "") << editor.name << ": " << testing::PrintToString(opening);
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorKeys, testing::Range<std::size_t>(0, editorKeyTables().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name;
                             bool wordStart = true;
                             for (char c : editorKeyTables()[info.param].name) {
                                 const auto u = static_cast<unsigned char>(c);
                                 if (std::isalnum(u) != 0)
                                     name += wordStart ? static_cast<char>(std::toupper(u)) : c;
                                 wordStart = c == ' ';
                             }
                             return name;
                         });

class DialogEscape : public sweep::SweepFixture, public testing::WithParamInterface<std::size_t> {};

// Opened as a person opens it, each dialog closes on Escape and what lies
// beneath stays: the title menu, the editor it opened from (and the dialogs
// under it), or the game, with no question asked.
TEST_P(DialogEscape, escapeClosesTheDialogAndLeavesWhatLiesBeneath) {
    const DialogOpener& opener = dialogOpeners().at(GetParam());
    const std::string name = opener.name;
    bool questionAsked = false;
    std::set<std::string> beneath;
    std::set<std::string> beneathAfter;
    const sweep::Script run = [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
        WWindow& root = windows;
        if (opener.inAMission)
            script.settle(10);
        else
            sweep::waitForTheTitleMenu(script, root);
        opener.open(script, driver, root);
        script.waitFor(name + " to open", [&root, name] { return classShown(root, name); });
        script.settle(3);
        // What lies beneath the dialog: the windows standing on the root beside
        // it and those holding it (the editor it opened from).
        script.then([&root, &beneath, name] {
            for (WWindow* w = root.firstChild(); w != nullptr; w = w->next()) {
                if (!w->isVisible() || classShown(*w, name)) continue;
                beneath.insert(classNameOf(*w));
                for (WWindow* c = w->firstChild(); c != nullptr; c = c->next())
                    if (c->isVisible()) beneath.insert(classNameOf(*c));
            }
            sweep::forEachWindow(root, [&](WWindow& w) {
                if (classNameOf(w) != name) return;
                for (WWindow* up = w.parent(); up != nullptr && up != &root; up = up->parent())
                    beneath.insert(classNameOf(*up));
            });
        });
        script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
        script.waitFor("Escape to close " + name, [&root, name] { return !classShown(root, name); });
        script.settle(5);
        script.then([&root, &questionAsked, &beneathAfter] {
            questionAsked = findWindow<WQELMessageBox>(root) != nullptr || findWindow<WMessageBox>(root) != nullptr;
            sweep::forEachWindow(root, [&](WWindow& w) {
                if (w.isVisible()) beneathAfter.insert(classNameOf(w));
            });
        });
        if (opener.inAMission)
            script.waitFor("the game, still there", [] { return WGameMain::current() != nullptr; });
        else
            script.waitFor("something still over the root", [&root] { return screenOnTop(root) != nullptr; });
    };
    const std::string failure = opener.inAMission ? sweep::runOnTheSkirmish(kScreen, drive.path() / "skirmish", run)
                                                  : sweep::runProgram(kScreen, run);
    EXPECT_EQ(failure, "") << name;
    EXPECT_FALSE(questionAsked) << "Escape on " << name << " reached the screen beneath";
    std::string gone;
    for (const std::string& window : beneath)
        if (beneathAfter.count(window) == 0) gone += " " + window;
    EXPECT_EQ(gone, "") << "Escape on " << name << " closed what lay beneath it too";
}

INSTANTIATE_TEST_SUITE_P(Openers, DialogEscape, testing::Range<std::size_t>(0, dialogOpeners().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             return std::string(dialogOpeners()[info.param].name);
                         });

// ---- Escape in the editors ----------------------------------------------------------

class EditorEscape : public sweep::SweepFixture, public testing::WithParamInterface<std::size_t> {};

/// The editors as they open, the level editor first, and the multiplayer
/// screen with its name field: each leaves on Escape.
const std::vector<EditorKeyTable>& editorsLeftByEscape() {
    static const std::vector<EditorKeyTable> editors = [] {
        std::vector<EditorKeyTable> e = {levelEditorTable()};
        for (const EditorKeyTable& table : editorKeyTables()) {
            // The entity editor's fields stand in a new entity's property rows.
            if (table.name.find("trigger") == std::string::npos &&
                (table.prepare == nullptr || table.name == "entity editor with a new entity"))
                e.push_back(table);
        }
        e.push_back({"multiplayer screen",
                     [](ScriptWindow& s, ScreenDriver& d, WWindow&) { clickWhenShown(s, d, "Multiplayer"); },
                     [](WWindow& root) { return findWindow<WMultiSetup>(root) != nullptr; },
                     {},
                     plain(platform::vk::kEscape),
                     {}});
        return e;
    }();
    return editors;
}

// Escape on an editor's File menu closes the menu and the editor stays; in
// its field Escape puts back the text typed and the editor stays; the next
// Escape leaves the editor as its quit key does, a question about changes
// answered No. An editor with no field in reach is left by the Escape after
// the menu's. The multiplayer screen's name field and Back the same.
TEST_P(EditorEscape, escapeInAFieldDropsTheTextTypedAndTheNextLeavesTheEditor) {
    const EditorKeyTable& editor = editorsLeftByEscape().at(GetParam());
    const Shown stands = editor.stands;
    const bool hasMenu = editor.name != "multiplayer screen";
    std::string before = "unread";
    std::string after = "unread";
    bool stoodAfterFieldEscape = false;
    bool stoodAfterMenuEscape = false;
    auto field = std::make_shared<WEditBox*>(nullptr);
    const std::string failure =
        sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver, WWindowManager& windows) {
            WWindow& root = windows;
            sweep::waitForTheTitleMenu(script, root);
            editor.open(script, driver, root);
            script.waitFor("the " + editor.name, [&root, stands] { return stands(root); });
            script.settle(10);
            if (editor.prepare) {
                editor.prepare(script, driver, root);
                script.settle(5);
            }
            if (hasMenu) {
                clickWhenShown(script, driver, "File");
                script.waitFor("the File menu", [&root] { return findWindow<WPullDown>(root) != nullptr; });
                script.settle(3);
                script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
                script.settle(5);
                script.then([&root, &stoodAfterMenuEscape, stands] {
                    stoodAfterMenuEscape = stands(root) && findWindow<WPullDown>(root) == nullptr;
                });
            }
            // The first field of the editor a click reaches; a group of a
            // property strip opened from its header first where none shows.
            auto looked = std::make_shared<int>(0);
            script.waitFor("a field of the " + editor.name + " or none", [&root, &driver, field, looked] {
                sweep::forEachWindow(root, [&](WWindow& w) {
                    auto* box = dynamic_cast<WEditBox*>(&w);
                    if (*field == nullptr && box != nullptr && box->isVisible() &&
                        root.deepestChildAt(guidrive::centreOnScreen(*box)) == box)
                        *field = box;
                });
                if (*field != nullptr || ++*looked > 30) return true;
                WToolBar* strip = findWindow<WToolBar>(root);
                WButton* header = nullptr;
                if (strip != nullptr && *looked % 5 == 1) {
                    sweep::forEachWindow(*strip, [&](WWindow& w) {
                        auto* button = dynamic_cast<WButton*>(&w);
                        if (header == nullptr && button != nullptr && button->isVisible() &&
                            root.deepestChildAt(guidrive::centreOnScreen(*button)) == button)
                            header = button;
                    });
                }
                if (header != nullptr) driver.click(*header);
                return false;
            });
            script.then([&driver, &before, field] {
                if (*field == nullptr) return;
                before = dialogText((*field)->getText());
                driver.click(**field);
            });
            script.settle(3);
            script.then([&driver, field] {
                if (*field == nullptr) return;
                driver.type("7");
                driver.pressKey(platform::vk::kEscape);
            });
            script.settle(5);
            script.then([&root, &after, &stoodAfterFieldEscape, stands, field] {
                if (*field == nullptr) return;
                stoodAfterFieldEscape = stands(root);
                if (stoodAfterFieldEscape) after = dialogText((*field)->getText());
            });
            leaveTheEditor(script, driver, root, editor.name, stands, plain(platform::vk::kEscape), "the title menu",
                           [](WWindow& r) { return titleMenuOnTop(r); });
        });
    EXPECT_EQ(failure, "") << editor.name;
    EXPECT_TRUE(stoodAfterMenuEscape || !hasMenu) << "Escape on the File menu of the " << editor.name;
    if (*field == nullptr) {
        std::printf("The %s shows no field in reach: the first Escape past its menu left it\n", editor.name.c_str());
        return;
    }
    EXPECT_TRUE(stoodAfterFieldEscape) << "Escape in a field of the " << editor.name << " left it";
    EXPECT_EQ(after, before) << "the text typed into the " << editor.name << "'s field";
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorEscape, testing::Range<std::size_t>(0, editorsLeftByEscape().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) {
                             std::string name;
                             bool wordStart = true;
                             for (char c : editorsLeftByEscape()[info.param].name) {
                                 const auto u = static_cast<unsigned char>(c);
                                 if (std::isalnum(u) != 0)
                                     name += wordStart ? static_cast<char>(std::toupper(u)) : c;
                                 wordStart = c == ' ';
                             }
                             return name;
                         });

}  // namespace

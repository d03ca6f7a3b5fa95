// The keys each screen and editor lists, pressed as a person presses them:
// through the window manager of the program itself, run headless on the
// starter data, with its own window tree (the front end running modally on
// the root, the entity editor beside it). Each key is checked by what it
// opens, and each window a person can open is left again with Escape.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/WLog.h"
#include "common/WQELButton.h"
#include "common/WQELControls.h"
#include "common/WQELMessageBox.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WProfile.h"
#include "engine/window/KeyState.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/gui/screens/WActorProfile.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/setup/WGameOptionsWindow.h"
#include "game/gui/setup/WGameSetup.h"
#include "game/gui/setup/WHostBoxes.h"
#include "game/gui/widgets/WToolBar.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/multi/WMultiSetup.h"
#include "platform/window/Window.h"
#include "sprite/entity_editor/WEntityEditor.h"
#include "tests/screens/ScreenSweep.h"
#include "tests/support/gui/LayoutCheck.h"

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

/// The title menu is the screen on top.
bool titleMenuOnTop(WWindow& root) { return dynamic_cast<WMainMenu*>(screenOnTop(root)) != nullptr; }

/// Leaves what a title-menu key opened, as a person leaves it.
using Leave = std::function<void(ScriptWindow& script, ScreenDriver& driver, WWindow& root)>;

void leaveByEscape(ScriptWindow& script, ScreenDriver& driver, WWindow&) {
    script.then([&driver] { driver.pressKey(platform::vk::kEscape); });
}

/// The lobby is left by its own button: Escape there is the chat line's.
void leaveByLeaveButton(ScriptWindow& script, ScreenDriver& driver, WWindow&) {
    script.then([&driver] { driver.click("Leave"); });
}

/// The editors without a key of their own to leave by quit through their File menu.
void leaveByFileQuit(ScriptWindow& script, ScreenDriver& driver, WWindow&) {
    script.then([&driver] { driver.click("File"); });
    script.settle(3);
    script.then([&driver] { driver.click("Quit"); });
}

// ---- The title menu: every key of its own key table ----------------------------------

class TitleMenuKeys : public sweep::SweepFixture, public testing::WithParamInterface<std::size_t> {};

TEST_P(TitleMenuKeys, eachKeyOpensItsWindowAndEscapeOrItsQuitLeavesItForTheTitleMenu) {
    const WMainMenu::KeyAction action = WMainMenu::keyActions().at(GetParam());
    // The sprite editor and the tile tool are left through their File menu, the lobby by its button; all else by
    // Escape.
    const bool fileQuit = action.key == WMainMenu::kSpriteEditorKey || action.key == WMainMenu::kTileToolKey;
    const bool lobby = action.key == WMainMenu::kLocalGameKey;
    const Leave leave = fileQuit ? Leave(leaveByFileQuit) : lobby ? Leave(leaveByLeaveButton) : Leave(leaveByEscape);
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
    const std::string failure = sweep::runOnTheSkirmish(kScreen, drive.path() / "skirmish", [&](ScriptWindow& script,
                                                                                                 ScreenDriver& driver,
                                                                                                 WWindowManager&
                                                                                                     windows) {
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
        script.waitFor("Ctrl+S to open the save screen", [&root] { return findWindow<WSaveLoad>(root) != nullptr; });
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
        script.waitFor("Escape to close the save screen", [&root] { return findWindow<WSaveLoad>(root) == nullptr; });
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
    const std::string failure = sweep::runProgram(kScreen, [&](ScriptWindow& script, ScreenDriver& driver,
                                                               WWindowManager& windows) {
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
        script.waitFor("Escape to close the session's box and leave the lobby standing", [&root, lobbyOnly] {
            return findWindow<WCreateServerBox>(root) == nullptr && lobbyOnly();
        });
        script.settle(3);
        script.then([&driver] { driver.click("Session"); });
        script.waitFor("Session to open the box again", [&root] { return findWindow<WCreateServerBox>(root) != nullptr; });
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

}  // namespace

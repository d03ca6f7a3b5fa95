// Keys as a person presses them, through the window manager, while the
// program's own screens run modally: a window standing above the running
// screen, an edit box holding the mouse, a dialog with a text field, the
// profiler over a screen and a question asked beneath it.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/display/HeadlessDisplay.h"
#include "engine/event/EventManager.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WProfile.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/object/Ref.h"
#include "engine/style/Style.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"

namespace keyrouting {

using dialogtest::text;

/// A window manager over a headless 640 x 480 screen whose loop runs one
/// scripted step a frame, in whichever loop is innermost.
using KeyRoutingFixture = dialogtest::DialogTest;

constexpr std::uint8_t kEscape = 11;
constexpr std::uint8_t kLetterS = 83;
constexpr std::uint8_t kLetterN = 78;
constexpr std::uint8_t kF8 = 136;

/// A screen that notes the keys that reach it and takes them all, as the
/// editors and the title menu do.
class WKeyScreen : public WWindow {
public:
    WKeyScreen(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}
    bool onKeyPress(std::uint8_t key, std::uint8_t, std::uint16_t modifiers) override {
        keys.push_back({key, modifiers});
        return true;
    }
    bool saw(std::uint8_t key, std::uint16_t modifiers = 0) const {
        for (const auto& [k, m] : keys) {
            if (k == key && m == modifiers) return true;
        }
        return false;
    }
    std::vector<std::pair<std::uint8_t, std::uint16_t>> keys;
};

/// A screen that leaves every key unused, as a plain screen run modally does.
class WQuietScreen : public WWindow {
public:
    WQuietScreen(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}
};

class KeyRoutingTest : public KeyRoutingFixture {
protected:
    void press(std::uint8_t code, std::uint16_t modifiers = 0, std::uint8_t character = 0) {
        KeyPressEvent down(0, character, code, modifiers);
        manager.evtKeyPress(&down);
        KeyReleaseEvent up(0, character, code, modifiers);
        manager.evtKeyRelease(&up);
    }
};

// The front end runs modally on the root; the entity editor opens on the root
// beside it. The editor's chords and function keys are its own, not the
// running screen's, fresh and after a click in it.
TEST_F(KeyRoutingTest, aWindowOpenedOnTheRootAboveTheRunningScreenTakesTheKeys) {
    auto* front = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
    WKeyScreen* editor = nullptr;
    then([&] { editor = new WKeyScreen(&manager, Rect(0, 0, 640, 480)); });
    then([&] { press(kLetterN, keymod::kControl); });
    then([&] { press(kF8); });
    then([&] { click(editor); });
    then([&] { press(kLetterS, keymod::kControl); });
    then([&] { front->close(1); });
    front->execute();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->saw(kLetterN, keymod::kControl));
    EXPECT_TRUE(editor->saw(kF8));
    EXPECT_TRUE(editor->saw(kLetterS, keymod::kControl));
    EXPECT_TRUE(front->keys.empty()) << "the screen beneath took the editor's keys";
}

// An edit box holds the mouse while it edits. Letters stay in it; a chord it
// has no use for (save) and a function key go on to the screen holding it.
TEST_F(KeyRoutingTest, anEditingBoxKeepsItsLettersAndLeavesChordsAndFunctionKeysToItsScreen) {
    auto* front = new WQuietScreen(&manager, Rect(0, 0, 640, 480));
    WKeyScreen* editor = nullptr;
    WEditBox* property = nullptr;
    then([&] {
        editor = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
        property = new WEditBox(editor, Rect(10, 10, 200, 30), String("armour"), EventCallback());
    });
    then([&] { click(property); });
    then([&] {
        EXPECT_TRUE(property->isEditing());
        press(kLetterS, keymod::kShift, 'S');
        press(kLetterS, keymod::kControl);
        press(kF8);
    });
    then([&] { front->close(1); });
    front->execute();
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(text(property->getText()), "S") << "the typed letter replaces the selected text";
    EXPECT_TRUE(editor->saw(kLetterS, keymod::kControl)) << "Ctrl+S never reached the editor";
    EXPECT_TRUE(editor->saw(kF8));
    EXPECT_FALSE(editor->saw(kLetterS, keymod::kShift)) << "a typed letter went past the box";
}

// A dialog whose text field takes the keys at once: Escape puts the text back
// and cancels the dialog, as its Cancel does, whatever kind of window it is.
TEST_F(KeyRoutingTest, escapeInADialogsTextFieldCancelsTheDialog) {
    struct Case {
        const char* name;
        bool typeFirst;
    };
    for (const Case& c : {Case{"fresh", false}, Case{"after typing", true}}) {
        SCOPED_TRACE(c.name);
        auto* screen = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
        auto* box = new WInputBox(screen, centredRect(screen, 150, 60), String("Save"), String("Name"), String("old"));
        if (c.typeFirst) then([&] { press(kLetterN, keymod::kShift, 'N'); });
        then([&] { press(kEscape); });
        then([&] { box->close(1); });  // only reached when Escape left the box open
        EXPECT_EQ(box->execute(), 16);
        EXPECT_FALSE(screen->saw(kEscape)) << "the screen beneath saw the dialog's Escape";
        manager.flushDeletes();
        delete screen;
        loop.script.clear();
    }
}

// Escape nothing takes cancels the running box: a box of pictures and
// buttons with no key handling of its own (the host box, a file dialog).
TEST_F(KeyRoutingTest, escapeCancelsARunningBoxThatHasNoKeyHandling) {
    auto* screen = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
    auto* box = new WQuietScreen(screen, Rect(100, 100, 400, 300));
    auto* ok = new WButton(box, Rect(10, 10, 90, 30), EventCallback(box, &WWindow::closeOk), "Ok");
    (void)ok;
    then([&] { press(kEscape); });
    then([&] { box->close(1); });
    EXPECT_EQ(box->execute(), 16);
    EXPECT_FALSE(screen->saw(kEscape));
}

// The profiler opens over a running screen (Ctrl+Alt+P): Escape closes it
// and the screen never sees that Escape; a question the screen asks later
// stands above the profiler, and its button takes the click where it shows.
TEST_F(KeyRoutingTest, escapeClosesTheProfilerAndAQuestionAskedUnderItStandsAboveIt) {
    auto* game = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
    std::int32_t answer = -1;
    then([&] { press(80, keymod::kControl | keymod::kAlt); });
    then([&] {
        EXPECT_NE(dynamic_cast<WProfile*>(manager.lastChild()), nullptr) << "Ctrl+Alt+P opened no profiler";
        press(kEscape);
    });
    then([&] {
        EXPECT_EQ(dynamic_cast<WProfile*>(manager.lastChild()), nullptr) << "Escape left the profiler open";
        EXPECT_FALSE(game->saw(kEscape)) << "the game took the profiler's Escape";
        press(80, keymod::kControl | keymod::kAlt);
    });
    then([&] {
        then([&] {
            // The question's "No" where it is drawn, clicked as a person clicks it.
            auto* question = dynamic_cast<WMessageBox*>(manager.lastChild()->lastChild());
            ASSERT_NE(question, nullptr) << "the question is not the topmost window";
            click(question->buttons().at(1));
        });
        answer = messageBox(game, String("Leave"), String("LEAVE THIS GAME?"), DialogResult::kYes | DialogResult::kNo);
        game->close(1);
    });
    game->execute();
    EXPECT_EQ(answer, DialogResult::kNo);
}

// The toolkit's boxes answer Escape as their Cancel, or as their only button;
// a question without Cancel closes unanswered. The screen beneath never sees it.
TEST_F(KeyRoutingTest, escapeAnswersEveryStandardBoxAsItsCancelOrItsOnlyButton) {
    struct Case {
        const char* name;
        std::function<std::int32_t(WWindow*)> ask;
        std::int32_t answer;
    };
    const std::vector<Case> cases = {
        {"save changes",
         [](WWindow* w) {
             return messageBox(w, String("Editor"), String("Save Changes?"),
                               DialogResult::kYes | DialogResult::kNo | DialogResult::kCancel);
         },
         DialogResult::kCancel},
        {"ok only", [](WWindow* w) { return messageBox(w, String("Done"), String("Saved"), DialogResult::kOk); },
         DialogResult::kOk},
        {"yes or no",
         [](WWindow* w) {
             return messageBox(w, String("Sure?"), String("Delete?"), DialogResult::kYes | DialogResult::kNo);
         },
         0},
        {"error",
         [](WWindow* w) {
             errorBox(w, String("You must have at least one animation selected"));
             return -2;
         },
         -2},
        {"input", [](WWindow* w) { return inputBox(w, String("Name"), String("kept")).compare(String("kept")); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
        bool stayed = false;
        then([&] { press(kEscape); });
        // Only reached when Escape left the box standing.
        then([&] {
            if (WWindow* box = screen->lastChild()) {
                stayed = true;
                box->close(0);
            }
        });
        EXPECT_EQ(c.ask(screen), c.answer);
        EXPECT_FALSE(stayed) << "Escape left the box standing";
        EXPECT_FALSE(screen->saw(kEscape)) << "the screen beneath saw the box's Escape";
        manager.flushDeletes();
        delete screen;
        loop.script.clear();
    }
}

// A dialog a person opens over a screen without running it (a tool window,
// the minimap, the log) takes Escape as its Cancel: it closes and the screen
// beneath never sees that Escape.
TEST_F(KeyRoutingTest, escapeClosesADialogStandingOverTheRunningScreen) {
    auto* game = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
    WWindow* bar = nullptr;
    then([&] {
        bar = new WButton(game, Rect(0, 0, 50, 20), EventCallback(), String("Bar"));
        new WDialog(game, Rect(100, 100, 300, 300), String("Mini Map"));
    });
    then([&] { press(kEscape); });
    then([&] {
        EXPECT_EQ(game->lastChild(), bar) << "Escape left the dialog open";
        EXPECT_FALSE(game->saw(kEscape)) << "the screen took the dialog's Escape";
        game->close(1);
    });
    game->execute();
}

// A question stands: Ctrl+Alt+P waits for its answer, and a window opened on
// the root meanwhile goes under the question's branch; answered, the profiler
// opens on top.
TEST_F(KeyRoutingTest, theProfilerAndAWindowOpenedWhileAQuestionStandsOpenUnderItOrAfterIt) {
    auto* game = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
    std::int32_t answer = -1;
    WWindow* opened = nullptr;
    then([&] {
        then([&] { press(80, keymod::kControl | keymod::kAlt); });
        then([&] {
            opened = new WKeyScreen(&manager, Rect(0, 0, 200, 100));
            EXPECT_EQ(manager.lastChild(), game) << "a window opened over the question";
            auto* question = dynamic_cast<WMessageBox*>(game->lastChild());
            ASSERT_NE(question, nullptr);
            click(question->buttons().at(1));
        });
        then([] {});
        then([&] {
            EXPECT_NE(dynamic_cast<WProfile*>(manager.lastChild()), nullptr) << "the profiler never came";
            game->close(1);
        });
        answer = messageBox(game, String("Leave"), String("LEAVE THIS GAME?"), DialogResult::kYes | DialogResult::kNo);
    });
    game->execute();
    EXPECT_EQ(answer, DialogResult::kNo) << "the click meant for No went elsewhere";
    ASSERT_NE(opened, nullptr);
}

/// A box of two fields with Ok (the default) and Cancel, as the host's box.
class WTwoFieldBox : public WWindow {
public:
    explicit WTwoFieldBox(WWindow* parent) : WWindow(parent, Rect(100, 100, 400, 300)) {
        name = new WEditBox(this, Rect(10, 10, 290, 30), String(), EventCallback());
        password = new WEditBox(this, Rect(10, 40, 290, 60), String(), EventCallback());
        auto* ok = new WButton(this, Rect(10, 170, 90, 190), EventCallback(this, &WWindow::closeOk), String("Ok"));
        ok->isDefault = true;
        new WButton(this, Rect(100, 170, 190, 190), EventCallback(this, &WWindow::closeCancel), String("Cancel"));
    }
    WEditBox* name;
    WEditBox* password;
};

// Tab moves from a box's field to the next (its text selected, so a letter
// replaces it), the letters typed then go there, and Return presses the
// box's default button; Shift+Tab goes back. Typed into from the first field
// as it opens, and after a Tab with none editing.
TEST_F(KeyRoutingTest, tabMovesBetweenABoxsFieldsAndReturnPressesItsDefaultButton) {
    constexpr std::uint8_t kTab = 9;
    for (const bool startByTab : {false, true}) {
        SCOPED_TRACE(startByTab ? "started by Tab" : "first field editing");
        auto* screen = new WKeyScreen(&manager, Rect(0, 0, 640, 480));
        auto* box = new WTwoFieldBox(screen);
        const auto type = [this](char c) { press(static_cast<std::uint8_t>(c - 32), 0, static_cast<std::uint8_t>(c)); };
        then([&] {
            if (startByTab)
                press(kTab);
            else
                box->name->startEditing();
        });
        then([&] { type('a'); });
        then([&] { press(kTab); });
        then([&] { type('p'); });
        then([&] { press(kTab, keymod::kShift); });
        then([&] {
            EXPECT_TRUE(box->name->isEditing()) << "Shift+Tab went not back to the name";
            press(kTab);
        });
        then([&] { type('w'); });
        then([&] { press(dialogtest::kEnter); });
        then([&] {
            if (box->parent() != nullptr) box->close(1);  // only when Return left it standing
        });
        EXPECT_EQ(box->execute(), 4) << "Return did not press Ok";
        EXPECT_EQ(text(box->name->getText()), "a");
        EXPECT_EQ(text(box->password->getText()), "w") << "the password's keys went elsewhere";
        EXPECT_FALSE(screen->saw(kTab)) << "a Tab went past the box";
        manager.flushDeletes();
        delete screen;
        loop.script.clear();
    }
}

}  // namespace keyrouting

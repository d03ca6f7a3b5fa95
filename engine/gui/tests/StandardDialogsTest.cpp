/*
 * Drives the modal dialogs and the progress and frame-rate windows through a hand-fed event loop.
 * A dialog call does not return until its dialog closes, so a test first queues steps with then();
 * the loop runs them in that order while the dialog is up, and the answer is checked after the
 * call. A step that leaves its dialog open needs another one queued behind it to close it. The
 * progress and rate windows have no such loop: those tests set a fake clock and count the frames
 * or paintings it allows.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WAnimation.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WStatus.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/report/ErrorReporter.h"
#include "engine/undo/UndoManager.h"
#include "tests/support/WarningCapture.h"

namespace {

/// The modal window the script step sees, as the dialog type.
template <typename T>
T* top(WWindowManager& manager) {
    // Null both when no modal window is up and when the one on top has another type, so the steps
    // that test for null cover the two cases at once.
    return dynamic_cast<T*>(manager.topModal());
}

/// Sees every key offered to it and takes none, as a label or a picture in a dialog.
class KeyWatcher : public WWindow {
public:
    using WWindow::WWindow;
    // Counts presses only; a key release goes by uncounted. Returning false leaves the key unused,
    // so the manager has to decide whether it may travel on to other windows.
    bool onKeyPress(std::uint8_t, std::uint8_t, std::uint16_t) override {
        ++keys;
        return false;
    }
    int keys = 0;
};

class StandardDialogsTest : public dialogtest::DialogTest {
public:
    WMessageBox* box() { return top<WMessageBox>(manager); }
};

// Flags 19 are 1 + 2 + 16, which give Yes, No and Cancel from the lowest bit up. The box is 300 x
// 100 and centred on 640 x 480: left is (640 - 300) / 2 = 170, top is (480 - 100) / 2 = 190.
TEST_F(StandardDialogsTest, messageBoxLaysOutOneButtonPerFlagInFlagOrder) {
    std::vector<std::string> labels;
    std::vector<Rect> rects;
    Rect boxRect;
    then([&] {
        // A failed ASSERT inside a lambda returns from this step only. The test itself goes on
        // after the dialog call.
        ASSERT_NE(box(), nullptr);
        boxRect = box()->rect();
        for (WButton* b : box()->buttons()) {
            labels.push_back(dialogtest::text(b->label()));
            rects.push_back(b->rect());
        }
        EXPECT_EQ(box()->hotKeys(), (std::vector<std::uint8_t>{'Y', 'N', 'C'}));
        // Closing with 0 stands for no button, and messageBox hands it back as 0. The layout is
        // copied out beforehand because the box is out of reach once the call returns.
        box()->close(0);
    });
    EXPECT_EQ(messageBox(manager.root(), "Save?", "Changed", 19), 0);
    EXPECT_EQ(boxRect, Rect(170, 190, 470, 290));
    EXPECT_EQ(labels, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    // gap = (300 - 285) / 4 = 3
    EXPECT_EQ(rects, (std::vector<Rect>{Rect(3, 76, 98, 96), Rect(101, 76, 196, 96), Rect(199, 76, 294, 96)}));
}

TEST_F(StandardDialogsTest, messageBoxAnswersTheFlagOfTheButtonOrHotKey) {
    struct Case {
        const char* name;
        std::int32_t flags;
        std::function<void(StandardDialogsTest&)> answer;
        std::int32_t expected;
    };
    // The answer is the flag of the button and not its position: the third button of flags 19
    // answers 16. Close answers to L rather than to its first letter, and closing the display
    // answers 0 with or without buttons.
    const Case cases[] = {
        {"click No", 3, [](StandardDialogsTest& t) { t.click(t.box()->buttons()[1]); }, 2},
        {"key y", 3, [](StandardDialogsTest& t) { t.key('Y', 'y'); }, 1},
        {"key Y", 3, [](StandardDialogsTest& t) { t.key('Y', 'Y'); }, 1},
        {"cancel of three", 19, [](StandardDialogsTest& t) { t.click(t.box()->buttons()[2]); }, 16},
        {"hot key l of Close", 32 | 4, [](StandardDialogsTest& t) { t.key('L', 'l'); }, 32},
        {"display close", 3, [](StandardDialogsTest& t) { t.closeDisplay(); }, 0},
        {"display close, no buttons", 0, [](StandardDialogsTest& t) { t.closeDisplay(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing c by reference works here since the step runs inside the messageBox call
        // below, in the same round of the loop.
        then([&] {
            ASSERT_NE(box(), nullptr);
            c.answer(*this);
        });
        EXPECT_EQ(messageBox(manager.root(), "Question", "Are you sure?", c.flags), c.expected);
        // An unused step would stay queued and run in the next case's dialog, so the script must
        // be empty before going on.
        EXPECT_TRUE(loop.script.empty());
        manager.flushDeletes();
    }
}

TEST_F(StandardDialogsTest, otherKeysNeitherCloseTheBoxNorReachTheWindowsBelow) {
    struct Case {
        std::uint8_t code;
        std::uint8_t character;
    };
    const Case keys[] = {{'X', 'x'}, {dialogtest::kShift, 0}, {24, 0}, {'Y', 'y'}};
    // Built directly from labels, the box has no hot keys. Even Y, which would answer a messageBox
    // with a Yes button, has to leave this one open.
    auto* labelled =
        new WMessageBox(manager.root(), Rect(0, 0, 300, 100), "Plain", "No hot keys", {String("Yes"), String("No")});
    for (const Case& k : keys) {
        // The steps run only in execute(), after this loop has ended, so each takes its own copy
        // of k.
        then([&, k] {
            EXPECT_EQ(manager.topModal(), labelled);
            key(k.code, k.character);
        });
    }
    then([&] { labelled->close(7); });
    EXPECT_EQ(labelled->execute(), 7);
    // Returning true claims a key the box has no use for, and that is what keeps it from the
    // windows below. The box can still be called here because execute() closes it without freeing
    // it at once.
    for (const Case& k : keys) EXPECT_TRUE(labelled->onKeyPress(k.code, k.character, 0));
}

TEST_F(StandardDialogsTest, returnAnswersABoxWithOneButtonOnlyAndNeverAQuestion) {
    // Both key codes have to close the error box, whose single Ok button leaves no doubt about the
    // answer. If one did not, errorBox would not return, as no further step is queued.
    for (const std::uint8_t enter : {dialogtest::kEnter, std::uint8_t{155}}) {
        then([&] { key(enter); });
        errorBox(manager.root(), "Failed read!");
        EXPECT_EQ(manager.topModal(), nullptr) << "Return closed the error box";
    }
    auto* question =
        new WMessageBox(manager.root(), Rect(0, 0, 300, 100), "Question", "Save?", {String("Yes"), String("No")});
    // With two buttons Return must choose neither. The step closes the box itself, and the unusual
    // result 7 proves that this close, not the key, ended execute().
    then([&] {
        key(dialogtest::kEnter);
        EXPECT_EQ(manager.topModal(), question) << "a question stays";
        question->close(7);
    });
    EXPECT_EQ(question->execute(), 7);
}

// Twelve buttons of 95 need 1140 pixels in a box of 300, so the gap formula would turn negative:
// (300 - 1140) / 13. The gap is held at 0 instead, which puts the first button at 0 and the last
// at 1045 to 1140.
TEST_F(StandardDialogsTest, twelveButtonsRunPastTheRightEdgeWithoutGaps) {
    std::vector<Rect> rects;
    then([&] {
        for (WButton* b : box()->buttons()) rects.push_back(b->rect());
        // close() takes the button's number counted from 1, and messageBox turns it into that
        // button's flag: the twelfth bit of 4095 is 2048.
        box()->close(12);
    });
    EXPECT_EQ(messageBox(manager.root(), "All", "Every button", 4095), 2048);
    ASSERT_EQ(rects.size(), 12u);
    EXPECT_EQ(rects.front().left, 0);
    EXPECT_EQ(rects.back(), Rect(11 * 95, 76, 12 * 95, 96));
}

TEST_F(StandardDialogsTest, errorBoxLogsBeforeItShowsTheMessage) {
    testsupport::WarningCapture warnings;
    std::vector<std::string> seenWhenShown;
    std::vector<std::string> labels;
    then([&] {
        // Copied while the box is open. Read after errorBox returns, the lines could not tell
        // whether the warning came before or after the box was shown.
        seenWhenShown = warnings.lines();
        ASSERT_NE(box(), nullptr);
        EXPECT_EQ(dialogtest::text(box()->text()), "Error");
        for (WButton* b : box()->buttons()) labels.push_back(dialogtest::text(b->label()));
        key('O', 'o');
    });
    errorBox(manager.root(), "disk full");
    EXPECT_EQ(seenWhenShown, (std::vector<std::string>{"gui/wstd_dialogs(194): warning: disk full\n"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"Ok"}));
}

TEST_F(StandardDialogsTest, inputBoxesAnswerTheEntryHoweverTheyClose) {
    // Enter commits and closes, like the Ok button.
    then([&] {
        auto* input = top<WInputBox>(manager);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->rect(), Rect(220, 190, 420, 290));
        EXPECT_LE(input->promptText()->rect().bottom, input->entryBox()->rect().top) << "the prompt covers no entry";
        key('A', 'a');  // editing started on entry: typing replaces the selection
        key('B', 'b');
        key(dialogtest::kEnter);
    });
    EXPECT_EQ(dialogtest::text(inputBox(manager.root(), "Name?", "old")), "ab");

    // The entry holds the mouse while editing: the click on Ok that commits also closes.
    then([&] {
        key('Z', 'z');
        click(top<WInputBox>(manager)->okButton());
    });
    // This step runs only if the click above failed to close the box. On success it is left in the
    // queue, which is why the script is cleared below before the next part.
    then([&] { ADD_FAILURE() << "the first click on Ok left the box open"; });
    EXPECT_EQ(dialogtest::text(inputBox(manager.root(), "Name?", "kept")), "z");
    loop.script.clear();

    // A click elsewhere outside the entry only commits.
    then([&] {
        WInputBox* input = top<WInputBox>(manager);
        // A point near the lower left corner of the box, away from the entry. The click ends the
        // editing but the box stays, so the next step still finds it on top.
        click(input, Point(3, input->height() - 10));
    });
    then([&] {
        WInputBox* input = top<WInputBox>(manager);
        ASSERT_NE(input, nullptr);
        EXPECT_FALSE(input->entryBox()->isEditing());
        click(input->okButton());
    });
    EXPECT_EQ(dialogtest::text(inputBox(manager.root(), "Name?", "kept")), "kept");

    // Closing the display is no cancel for an input box: the call answers what the entry holds,
    // here the untouched 5.
    then([&] { closeDisplay(); });
    EXPECT_EQ(inputIntBox(manager.root(), "Count?", 5), 5);

    // The first digit replaces the selected 5, so the entry reads 42 and not 542.
    then([&] {
        key('4', '4');
        key('2', '2');
        key(dialogtest::kEnter);
    });
    EXPECT_EQ(inputIntBox(manager.root(), "Count?", 5), 42);
}

// The window beneath has the focus and would take the keys if the focus alone decided. Its count
// of 0 covers a key the dialog uses, Y, and one that merely closes the any-key box.
TEST_F(StandardDialogsTest, aRunningDialogTakesItsKeysBeforeTheFocusedWindowBeneath) {
    auto* beneath = new dialogtest::KeyEater(manager.root(), Rect(0, 0, 640, 480));
    beneath->focus();
    then([&] { key('Y', 'y'); });
    EXPECT_EQ(messageBox(manager.root(), "Save", "Save changes?", 3), 1) << "its hot key answered";
    then([&] { key('Q', 'q'); });
    EXPECT_EQ(anyKeyBox(manager.root(), "Paused"), 16);
    EXPECT_EQ(beneath->keys, 0);
}

TEST_F(StandardDialogsTest, keysARunningDialogLeavesUnusedReachNoWindowOutsideIt) {
    constexpr std::uint8_t kF9 = 0x89;
    constexpr std::uint16_t kControlAlt = 0x08 | 0x40;
    struct Case {
        const char* name;
        bool hangsFromTheScreen;  // as an editor's dialogs hang from its frame
    };
    for (const Case c : {Case{"on the root", false}, Case{"on the focused screen", true}}) {
        SCOPED_TRACE(c.name);
        auto* screen = new dialogtest::KeyEater(manager.root(), Rect(0, 0, 640, 480));
        auto* toolbar = new dialogtest::KeyEater(manager.root(), Rect(0, 0, 640, 20));
        screen->focus();
        // Hung from the screen, the dialog has the focused window as its parent, so an unused key
        // could reach it by two ways: through the focus and up the chain of parents. On the root
        // only the first way exists.
        auto* dialog = new WDialog(c.hangsFromTheScreen ? static_cast<WWindow*>(screen) : manager.root(),
                                   Rect(100, 100, 400, 300), String("Open"));
        auto* field = new KeyWatcher(dialog, Rect(10, 20, 200, 40));
        bool outlinesWhileOpen = false;
        then([&] {
            key('Z', 'z');
            key(kF9);
            KeyReleaseEvent release(0, 0, kF9, 0);
            manager.evtKeyRelease(&release);
            // The manager's own keys stay global.
            KeyPressEvent outlines(0, 0, 'B', kControlAlt);
            manager.evtKeyPress(&outlines);
            outlinesWhileOpen = manager.showWindowOutlines;
            dialog->close(16);
        });
        dialog->execute();
        // The three are Z, F9 and Ctrl+Alt+B. The release of F9 is not among them, because the
        // watcher counts presses.
        EXPECT_EQ(field->keys, 3) << "the dialog's own windows are offered them, Ctrl+Alt+B too";
        EXPECT_EQ(screen->keys, 0);
        EXPECT_EQ(toolbar->keys, 0);
        EXPECT_TRUE(outlinesWhileOpen);
        // Removes the closed dialog while the screen, its parent in the second case, still exists.
        // Only then does the next key show that the focus works again.
        manager.flushDeletes();
        key('Z', 'z');
        EXPECT_EQ(screen->keys, 1) << "closed, the dialog no longer holds the keys";
        // Put back so that the second round can find the outlines on only through its own key
        // press.
        manager.showWindowOutlines = false;
        delete screen;
        delete toolbar;
    }
}

// A modifier pressed alone, with no character, counts as a key too. The box is 300 x 120 and
// centred: (480 - 120) / 2 gives the top of 180.
TEST_F(StandardDialogsTest, anyKeyBoxAnswersCancelAfterAnyKey) {
    for (const std::uint8_t code : {std::uint8_t{'Q'}, dialogtest::kShift}) {
        Rect rect;
        then([&] {
            rect = manager.topModal()->rect();
            key(code, code == 'Q' ? 'q' : 0);
        });
        EXPECT_EQ(anyKeyBox(manager.root(), "Paused"), 16);
        EXPECT_EQ(rect, Rect(170, 180, 470, 300));
    }
}

// The dialog counts 1000 bytes to a kilobyte, not 1024: 1000000 shows as 1000. A typed -7 is
// raised to -1, the lowest value the field keeps.
TEST_F(StandardDialogsTest, undoOptionsShowKilobytesAndRaiseLowValuesToNoLimit) {
    UndoManager undo(EventCallback(), 1000000, 20);
    auto* dialog = new WUndoOptionsDialog(manager.root(), undo);
    EXPECT_EQ(dialog->byteLimitBox()->getValue(), 1000);
    EXPECT_EQ(dialogtest::text(dialog->byteLimitBox()->text()), "1000");
    EXPECT_EQ(dialog->levelLimitBox()->getValue(), 20);
    then([&] {
        dialog->byteLimitBox()->startEditing();
        key('-', '-');
        key('7', '7');
        // Tab commits and goes on to the next field; Return would press Ok.
        key(9);
    });
    then([&] {
        EXPECT_EQ(dialog->byteLimitBox()->getValue(), -1);
        EXPECT_EQ(dialogtest::text(dialog->byteLimitBox()->text()), "-1");
        // Cancel leaves the manager alone.
        click(dialog->cancelButton());
    });
    // Cancel and Ok both answer 16, as the second half shows, so the result cannot tell them
    // apart. Only the limits in the undo manager show whether the values were applied.
    EXPECT_EQ(dialog->execute(), 16);
    EXPECT_EQ(undo.byteLimit(), 1000000);
    manager.flushDeletes();

    dialog = new WUndoOptionsDialog(manager.root(), undo);
    dialog->byteLimitBox()->setValue(-1);
    dialog->levelLimitBox()->setValue(5);
    then([&] { click(dialog->okButton()); });
    EXPECT_EQ(dialog->execute(), 16);
    // The -1 is multiplied like any other value, so no limit arrives in the undo manager as -1000.
    // The level count is passed on unscaled.
    EXPECT_EQ(undo.byteLimit(), -1000);
    EXPECT_EQ(undo.levelLimit(), 5);
}

TEST_F(StandardDialogsTest, progressWindowShowsCountsAndClampedPercentages) {
    auto* status = new WStatus(manager.root());
    EXPECT_EQ(status->rect(), Rect(220, 190, 420, 290));
    const WText* shown = status->messageText();
    struct Case {
        float fraction;
        const char* text;
    };
    // NaN is false in every ordered comparison and can slip through a plain clamp, so it has its
    // own case and must read as 0%.
    for (const Case& c : {Case{1.5f, "100%"}, Case{-0.2f, "0%"}, Case{std::numeric_limits<float>::quiet_NaN(), "0%"},
                          Case{0.25f, "25%"}}) {
        status->setFraction(c.fraction);
        EXPECT_EQ(dialogtest::text(shown->text()), c.text);
    }
    // The width at 25% is kept as the measure for 3 of 12, the same share. The bar is emptied in
    // between, so an equal width can only come from setProgress().
    const std::int32_t quarter = status->progressBar()->fillWidth();
    EXPECT_GT(quarter, 0);
    status->setFraction(0.0f);
    status->setProgress(3, 12);
    EXPECT_EQ(dialogtest::text(shown->text()), "3 / 12");
    EXPECT_EQ(status->progressBar()->fillWidth(), quarter);
    // No total: an empty bar, not a division by zero.
    status->setProgress(0, 0);
    EXPECT_EQ(dialogtest::text(shown->text()), "0 / 0");
    EXPECT_EQ(status->progressBar()->fillWidth(), 0);
    status->setText("Loading");
    EXPECT_EQ(dialogtest::text(status->titleText()->text()), "Loading");
    delete status;
    // Deleting the window takes it off the root at once, with no flushDeletes() needed.
    EXPECT_EQ(manager.root()->firstChild(), nullptr);
}

TEST_F(StandardDialogsTest, aFrameTheWorkPumpsIsPaintedWithTheProgressWindowAsItThenStands) {
    std::int64_t now = 1000;
    auto* status = new WStatus(manager.root());
    status->setClockForTests([&] { return now; });
    // What a test sees of the frames painted inside the work: no step of a loop runs between them.
    std::vector<std::string> painted;
    // Reads the text at the moment of painting. Seeing "2 / 5" in the first frame proves that the
    // new count is set before the frame is pumped, not after it.
    manager.framePainted = [&] { painted.push_back(dialogtest::text(status->messageText()->text())); };
    now = 1001;
    status->setProgress(2, 5);
    status->setProgress(3, 5);  // within the period: no frame
    now = 1101;
    status->setProgress(4, 5);
    EXPECT_EQ(painted, (std::vector<std::string>{"2 / 5", "4 / 5"}));
    // The callback refers to status, so it has to go before the window is deleted.
    manager.framePainted = nullptr;
    delete status;
}

TEST_F(StandardDialogsTest, progressWindowPumpsOneFramePerPeriodAndCatchesUp) {
    std::int64_t now = 1000;
    auto* status = new WStatus(manager.root());
    status->setClockForTests([&] { return now; });
    status->setFraction(0.1f);
    EXPECT_EQ(loop.singleFrames, 0);  // not strictly later
    now = 1001;
    status->setFraction(0.2f);
    EXPECT_EQ(loop.singleFrames, 1);
    // The next time is the old one plus 100, not the current time plus 100: 1000 becomes 1100
    // although the frame came at 1001.
    EXPECT_EQ(status->nextPumpTime(), 1100);
    status->setFraction(0.3f);
    EXPECT_EQ(loop.singleFrames, 1);
    // After a long pause consecutive calls pump until the time has caught up.
    now = 1350;
    // At 1350 the first three calls pump and move the time from 1100 to 1200, 1300 and 1400. The
    // last two find 1350 below 1400 and pump nothing, which makes 1 + 3 = 4 frames.
    for (int i = 0; i < 5; ++i) status->setProgress(i, 5);
    EXPECT_EQ(loop.singleFrames, 4);
    EXPECT_EQ(status->nextPumpTime(), 1400);

    // The pumped frames deliver the Cancel button's press; the window stays open.
    EXPECT_FALSE(status->isCancelled());
    // The click alone is not enough: the press waits until setFraction() at 1500, later than 1400,
    // pumps a frame.
    click(status->cancelButton());
    now = 1500;
    status->setFraction(0.5f);
    EXPECT_TRUE(status->isCancelled());
    // Cancel only sets a mark for the working code to ask about. The window still belongs to that
    // code, which deletes it here.
    EXPECT_FALSE(status->hasState(WWindow::kDeletePending));
    delete status;
}

/// An FPS box that counts its paintings.
class CountedFpsBox : public WFPSBox {
public:
    using WFPSBox::WFPSBox;
    // Counts and then paints as usual, so the box under test behaves like a plain one.
    void draw(DrawContext& context) override {
        ++paintings;
        WFPSBox::draw(context);
    }
    int paintings = 0;
};

TEST_F(StandardDialogsTest, fpsBoxSitsInTheCornerNeverFlashesAndRepaintsOnlyWhenTheRateChanges) {
    std::int64_t now = 1000;
    manager.setClockForTests([&] { return now; });
    // The name hides the fixture's box() for the rest of this test. The window is 55 x 20 and
    // touches the right and bottom edges of the 640 x 480 screen.
    auto* box = new CountedFpsBox(manager.root());
    EXPECT_EQ(box->rect(), Rect(585, 460, 640, 480));
    // The tick lets the box take in the time before the refresh paints what has become dirty.
    const auto frame = [&] {
        manager.tick();
        manager.refresh();
    };
    frame();
    // The first painting may take more than one pass, so later counts are compared with this
    // number and not with 1.
    const int first = box->paintings;
    EXPECT_GE(first, 1);
    // Within the same second the rate holds: nothing is painted again.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(box->paintings, first);
    EXPECT_TRUE(manager.dirtyRegion().empty());
    // A new second brings a new rate: the box is painted once more.
    now += 1000;
    // The second frame at the same time shows that the new rate costs one painting and not one per
    // frame.
    frame();
    frame();
    EXPECT_EQ(box->paintings, first + 1);
    frame();
    EXPECT_EQ(box->paintings, first + 1);
    box->flash();
    delete box;
}

}  // namespace

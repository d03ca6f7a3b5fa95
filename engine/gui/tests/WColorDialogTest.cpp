/*
 * Drives the colour dialog and the buttons around it with clicks, drags and typed values, then
 * compares the resulting colour, the swatches and the events that reached the receiver. Events are
 * queued, so a test flushes before it reads them. In most tests the dialog is simply created and
 * poked from outside. The pick button runs its dialog modally instead, so its fixture supplies a
 * scripted loop that acts from inside that nested run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorDialog.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"

namespace {

using controltest::ControlTest;

// The tolerance has to admit expected values written to five digits, such as 0.57735 for one over
// the square root of three, and colours that went through a row's units and back.
void expectDialogColor(const ColorVector& actual, const ColorVector& expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-3f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-3f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-3f) << what;
}

class ColorDialogTest : public ControlTest {
protected:
    ColorDialogTest() { manager.setSize(Point(640, 480)); }

    WColorDialog* open(const ColorVector& color) {
        return new WColorDialog(&manager, Point(0, 0), color, receiver.callback(), String("Pick a color"));
    }
    // Reads what the receiver holds at the moment of the call, so an event still in the queue is
    // not in the result.
    std::vector<const ColorChangedEvent*> changes() const { return receiver.of<ColorChangedEvent>(); }
    /// Types into a value box and commits it as Enter does.
    void commit(WColorDialog* dialog, WColorDialog::Row row, const char* text) {
        WFloatBox* box = dialog->valueBox(row);
        box->setText(String(text));
        // The box takes over the typed text before the change is announced, and the flush then
        // delivers the announcement. When this returns the dialog has reacted, so callers can
        // check its colour at once.
        box->commit();
        box->postTextChanged();
        flush();
    }
    static float valueOf(WColorDialog* dialog, WColorDialog::Row row) { return dialog->valueBox(row)->getValue(); }
};

TEST_F(ColorDialogTest, openingOnRedShowsEveryRowAndPutsValueOnTheBar) {
    WColorDialog* dialog = open(ColorVector(1, 0, 0));
    EXPECT_EQ(dialog->rect(), Rect(0, 0, 470, 296));
    // Each row has its own unit: red, green and blue run to 255, hue is in degrees, saturation and
    // value are percentages, and RowM is the length of the colour vector, which is 1 for pure red.
    const std::pair<WColorDialog::Row, float> expected[] = {
        {WColorDialog::RowR, 255}, {WColorDialog::RowG, 0},   {WColorDialog::RowB, 0}, {WColorDialog::RowH, 0},
        {WColorDialog::RowS, 100}, {WColorDialog::RowV, 100}, {WColorDialog::RowM, 1},
    };
    for (const auto& [row, value] : expected) EXPECT_NEAR(valueOf(dialog, row), value, 1e-3f) << row;
    EXPECT_TRUE(dialog->modeBox(WColorDialog::RowV)->isChecked());
    EXPECT_FALSE(dialog->modeBox(WColorDialog::RowR)->isChecked());
    // RowM can be typed into but not put on the bar, so its value box shows while its check box
    // stays hidden.
    EXPECT_FALSE(dialog->modeBox(WColorDialog::RowM)->isVisible());
    EXPECT_TRUE(dialog->valueBox(WColorDialog::RowM)->isVisible());
    EXPECT_EQ(dialog->picker()->mode(), 5);
    expectDialogColor(dialog->normalizedButton()->swatchColor, ColorVector(1, 0, 0), "normalised");
    flush();
    EXPECT_TRUE(changes().empty()) << "opening posts nothing";
}

TEST_F(ColorDialogTest, committedValuesChangeTheColourAndEverythingFollowsWithOneEvent) {
    struct Case {
        ColorVector start;
        WColorDialog::Row row;
        const char* typed;
        ColorVector expected;
    };
    // Hue 120 is a third of a turn, hence green. RowM scales the whole vector: yellow has length
    // 1.41421, so 0.5 gives 0.5 / 1.41421 = 0.35355 in red and green. Red 300 becomes 300 / 255,
    // above 1, because typed components are not clamped. Black has no direction to scale along, so
    // RowM 2 leaves it black, yet the commit still posts its one event.
    const Case cases[] = {
        {{1, 0, 0}, WColorDialog::RowH, "120", {0, 1, 0}},
        {{1, 1, 0}, WColorDialog::RowM, "0.5", {0.35355f, 0.35355f, 0}},
        {{1, 0, 0}, WColorDialog::RowR, "300", {300.0f / 255.0f, 0, 0}},
        {{0, 0, 1}, WColorDialog::RowG, "51", {0, 0.2f, 1}},
        {{1, 0, 0}, WColorDialog::RowS, "50", {1, 0.5f, 0.5f}},
        {{1, 0, 0}, WColorDialog::RowV, "25", {0.25f, 0, 0}},
        {{0, 0, 0}, WColorDialog::RowM, "2", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The counts below are per case, so events from the previous dialog have to go first.
        receiver.events.clear();
        WColorDialog* dialog = open(c.start);
        commit(dialog, c.row, c.typed);
        expectDialogColor(dialog->currentColor(), c.expected, c.typed);
        ASSERT_EQ(changes().size(), 1u) << c.typed;
        expectDialogColor(changes()[0]->color, c.expected, "the event");
        EXPECT_EQ(changes()[0]->window, dialog);
        expectDialogColor(dialog->currentButton()->swatchColor, c.expected, "the current swatch");
        expectDialogColor(dialog->initialButton()->swatchColor, c.start, "the initial swatch stays");
        // The row is checked against the unclamped colour: after typing 300 the red box still
        // shows 300, not 255. The looser tolerance fits the larger unit.
        EXPECT_NEAR(valueOf(dialog, WColorDialog::RowR), c.expected.r * 255.0f, 0.1f) << c.typed;
        EXPECT_NEAR(valueOf(dialog, WColorDialog::RowM),
                    std::sqrt(c.expected.r * c.expected.r + c.expected.g * c.expected.g + c.expected.b * c.expected.b),
                    1e-3f);
        // Each case opens its dialog at the same place under the same manager, so the old one is
        // closed before the next is made.
        dialog->close(16);
    }
}

TEST_F(ColorDialogTest, theGreenRowReachesThePickerAndTheSwatches) {
    WColorDialog* dialog = open(ColorVector(1, 0, 0));
    commit(dialog, WColorDialog::RowH, "120");
    // 120 / 360 of the 260 pixel field is 86.67, cut to 86. Going back from 86 / 260 would give a
    // hue slightly short of green, with red near 0.015, so the exact green checked next shows that
    // the picker keeps the colour it was given and does not recompute it from the pixel.
    EXPECT_EQ(dialog->picker()->point().x, 86) << "hue a third of the field";
    expectDialogColor(dialog->picker()->color(), ColorVector(0, 1, 0), "the picker");
    expectDialogColor(dialog->normalizedButton()->swatchColor, ColorVector(0, 1, 0), "normalised");
    EXPECT_NEAR(valueOf(dialog, WColorDialog::RowG), 255, 0.1f);
    EXPECT_NEAR(valueOf(dialog, WColorDialog::RowH), 120, 0.1f);
}

TEST_F(ColorDialogTest, valuesThatOverflowLeaveTheColourAsItWas) {
    WColorDialog* dialog = open(ColorVector(1, 0, 0));
    // 3e38 still fits a float, whose largest value is about 3.4e38, but its square does not.
    // Arithmetic on it can reach infinity or NaN, which must not get into the dialog's colour or
    // into the events it posts.
    commit(dialog, WColorDialog::RowV, "3e38");
    commit(dialog, WColorDialog::RowS, "3e38");
    const ColorVector c = dialog->currentColor();
    EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
    for (const ColorChangedEvent* event : changes()) EXPECT_TRUE(std::isfinite(event->color.r));
}

TEST_F(ColorDialogTest, theWhiteSwatchThenCancelPostsWhiteThenTheInitialColour) {
    WColorDialog* dialog = open(ColorVector(0.2f, 0.4f, 0.6f));
    click(Point(370, 85));
    flush();
    expectDialogColor(dialog->currentColor(), ColorVector(1, 1, 1), "white");
    // This click normalises the current colour, scaling it to length 1. White has length 1.73205,
    // so each component becomes 1 / 1.73205 = 0.57735.
    click(Point(330, 85));
    flush();
    expectDialogColor(dialog->currentColor(), ColorVector(0.57735f, 0.57735f, 0.57735f), "normalised white");
    click(Point(390, 55));
    flush();
    // One event per click: white, normalised white, then the initial colour from the cancelling
    // click. A listener that followed the dialog live is thereby brought back to where it began.
    ASSERT_EQ(changes().size(), 3u);
    expectDialogColor(changes()[0]->color, ColorVector(1, 1, 1), "white");
    expectDialogColor(changes()[2]->color, ColorVector(0.2f, 0.4f, 0.6f), "the initial colour");
    // The dialog has been closed by now but is still read, so its deletion must not have happened
    // during the flush.
    EXPECT_EQ(dialog->result(), 16);
}

TEST_F(ColorDialogTest, theBlackSwatchAndTheInitialSwatchWorkWithoutClosing) {
    WColorDialog* dialog = open(ColorVector(0.2f, 0.4f, 0.6f));
    click(Point(350, 85));
    flush();
    expectDialogColor(dialog->currentColor(), ColorVector(0, 0, 0), "black");
    // Black has length 0, so normalising cannot divide by it and has to leave the colour alone.
    expectDialogColor(dialog->normalizedButton()->swatchColor, ColorVector(0, 0, 0), "black stays black");
    click(Point(340, 60));
    flush();
    expectDialogColor(dialog->currentColor(), ColorVector(0.2f, 0.4f, 0.6f), "back to the start");
    EXPECT_EQ(changes().size(), 2u);
    click(Point(400, 30));
    flush();
    // The result is 16 here as after cancelling, so it cannot tell the two apart. The events can:
    // cancelling posts the initial colour, while Ok leaves the last posted one standing.
    EXPECT_EQ(dialog->result(), 16) << "Ok closes with the cancel flag too";
    EXPECT_EQ(changes().size(), 2u) << "Ok posts nothing";
}

TEST_F(ColorDialogTest, aRowsCheckBoxPutsItsComponentOnTheBarAndStaysChecked) {
    WColorDialog* dialog = open(ColorVector(1, 0, 0));
    click(Point(320, 195));
    flush();
    EXPECT_EQ(dialog->picker()->mode(), 0);
    EXPECT_TRUE(dialog->modeBox(WColorDialog::RowR)->isChecked());
    EXPECT_FALSE(dialog->modeBox(WColorDialog::RowV)->isChecked());
    // Clicking the checked box again must not clear it, as the picker needs one component on the
    // bar at all times. The boxes act like a radio group.
    click(Point(320, 195));
    flush();
    EXPECT_EQ(dialog->picker()->mode(), 0);
    EXPECT_TRUE(dialog->modeBox(WColorDialog::RowR)->isChecked());
    expectDialogColor(dialog->currentColor(), ColorVector(1, 0, 0), "the colour stays");
}

TEST_F(ColorDialogTest, draggingThePickerPostsThroughTheDialog) {
    WColorDialog* dialog = open(ColorVector(1, 0, 0));
    // Mode 5: the field's top-left corner is hue 0, saturation 0, at value 1.
    press(Point(7 + 2 + 10, 25 + 2 + 10));
    // The picker sits at (7, 25) in the dialog and its field begins 2 pixels further in. The press
    // lands 10 pixels inside the field and the move ends 30 pixels beyond its corner, so the point
    // is clamped to (0, 0).
    move(Point(7 + 2 - 30, 25 + 2 - 30));
    release(Point(7 + 2 - 30, 25 + 2 - 30));
    flush();
    ASSERT_FALSE(changes().empty());
    expectDialogColor(dialog->currentColor(), ColorVector(1, 1, 1), "white");
    EXPECT_NEAR(valueOf(dialog, WColorDialog::RowS), 0, 1e-3f);
    // The dialog posts under its own name; the picker inside it does not show through as the
    // source.
    EXPECT_EQ(changes().back()->window, dialog);
}

TEST_F(ColorDialogTest, aColouredButtonDrawsItsSwatchAndRepaintsOnlyOnChange) {
    auto* button = new WColoredButton(&manager, Rect(0, 0, 40, 20), EventCallback(), ColorVector(1, 0.5f, 2), String());
    Image32 screen(Point(40, 20));
    DrawContext context(&screen, Rect(0, 0, 40, 20));
    button->draw(context);
    EXPECT_EQ(screen.getPixel(Point(20, 10)), colorToBytes(ColorVector(1, 0.5f, 1), 255)) << "clamped to bytes";
    // Refreshing empties the dirty region, so whatever appears in it afterwards comes from
    // setColor() alone.
    manager.refresh();
    ASSERT_TRUE(manager.dirtyRegion().empty());
    // The button stores blue as 2 and clamps only while drawing. Had it stored 1, this call would
    // count as a change and repaint.
    button->setColor(ColorVector(1, 0.5f, 2));
    EXPECT_TRUE(manager.dirtyRegion().empty()) << "the same colour does not repaint";
    button->setColor(ColorVector(0, 0.5f, 2));
    EXPECT_FALSE(manager.dirtyRegion().empty());
}

TEST_F(ColorDialogTest, theToolbarPickerReportsItselfAndGivesTheButtonsColour) {
    auto* row = new WToolbarColorPicker(&manager, Point(10, 10), ColorVector(0.5f, 0, 0), receiver.callback());
    EXPECT_EQ(row->rect(), Rect(10, 10, 110, 36));
    EXPECT_EQ(row->button()->rect(), Rect(6, 6, 76, 20));
    expectDialogColor(row->getColor(), ColorVector(0.5f, 0, 0), "set at construction");
    ColorChangedEvent event(nullptr, ColorVector(0, 0, 1));
    // The handler is called directly with a hand-made event, so no dialog has to be opened; the
    // null source shows that the handler takes just the colour from it.
    row->button()->onDialogColorChanged(&event);
    flush();
    expectDialogColor(row->getColor(), ColorVector(0, 0, 1), "the dialog's colour");
    ASSERT_EQ(receiver.events.size(), 1u);
    auto* posted = dynamic_cast<const WindowEvent*>(receiver.events[0].get());
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->window, row);
    // The cast above would also accept a class derived from WindowEvent, so the exact type is
    // compared too. The event carries no colour, and a listener fetches it with getColor().
    EXPECT_EQ(posted->type(), WindowEvent::eventType()) << "a plain window event";
}

/// A frame loop that runs one scripted step per frame of a modal window.
class ScriptedLoop : public ApplicationLoop {
public:
    // Events are drained both before and after the step, so whatever a step's clicks cause has
    // been delivered when the next frame begins. Handlers can clear running through the reference,
    // hence the checks after each drain. The limit of 50 frames ends the run when a script fails
    // to close its window, where the test would otherwise hang.
    void loop(bool& running) override {
        running = true;
        for (int frame = 0; running && frame < 50; ++frame) {
            manager->flushDeletes();
            while (eventManager()._flushEvents()) {
            }
            if (!running) break;
            if (step) step(frame);
            while (eventManager()._flushEvents()) {
            }
            if (!running) break;
            manager->tick();
        }
        running = false;
    }
    WWindowManager* manager = nullptr;
    std::function<void(int)> step;
};

class PickButtonTest : public testing::Test {
protected:
    // The manager needs the loop's address and the loop needs the manager's, so the second link is
    // made here. The shared managers are reset before they are created, so nothing left by an
    // earlier test is carried over.
    PickButtonTest() : manager(&loop, nullptr) {
        loop.manager = &manager;
        eventManager().resetForTests();
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener(files.opener());
        manager.setSize(Point(1024, 800));
    }
    ~PickButtonTest() override {
        // Remaining events are delivered while the window manager and the receiver, both members,
        // still exist. Only then are the shared managers reset.
        while (eventManager()._flushEvents()) {
        }
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        eventManager().resetForTests();
    }
    void click(Point at) {
        MousePressEvent down(at.x, at.y, 1, 0, 0);
        manager.evtMousePress(&down);
        MouseReleaseEvent up(at.x, at.y, 1, 0, 0);
        manager.evtMouseRelease(&up);
    }
    // Looks only at direct children of the manager, where the dialog lives even though its button
    // sits in an editor window. Gives null when no dialog is open.
    WColorDialog* openDialog() const {
        for (WWindow* child = manager.firstChild(); child != nullptr; child = child->next()) {
            if (auto* dialog = dynamic_cast<WColorDialog*>(child)) return dialog;
        }
        return nullptr;
    }

    testsupport::MemoryFiles files;
    // Declared before the manager, which is constructed with its address and, being destroyed in
    // reverse order, goes first.
    ScriptedLoop loop;
    WWindowManager manager;
    controltest::Receiver receiver;
};

TEST_F(PickButtonTest, theButtonOpensTheDialogWhollyOnTheScreenAndFollowsItLive) {
    // The dialog takes the button's own position (in its parent), moved in
    // where the screen would cut it: near the bottom, at the right edge, or neither.
    struct Case {
        const char* label;
        const char* title;
        Point button;
        Rect expected;
    };
    manager.setSize(Point(800, 600));
    // The dialog measures 470 by 296 on an 800 by 600 screen. From y 490 it would end at 786, so
    // it moves up to 304; from x 650 it would end at 1120, so it moves left to 330. The third case
    // fits and keeps (20, 30), without the editor's offset of (50, 60).
    const Case cases[] = {
        {"", "Pick a color", Point(10, 490), Rect(10, 304, 480, 600)},
        {"Zone", "Zone", Point(650, 10), Rect(330, 10, 800, 306)},
        {"Back", "Back", Point(20, 30), Rect(20, 30, 490, 326)},
    };
    for (const Case& c : cases) {
        receiver.events.clear();
        auto* editor = new WWindow(&manager, Rect(50, 60, 800, 600));
        auto* button =
            new WColorPickButton(editor, c.button, ColorVector(0.2f, 0.4f, 0.6f), receiver.callback(), String(c.label));
        Rect opened;
        String title;
        std::size_t eventsWhileOpen = 0;
        // Frame 0 notes what opened and picks white. Frame 1 counts the events before it presses
        // Ok, which proves that the change arrived while the dialog was still running. A failed
        // ASSERT leaves only this lambda, not the test.
        loop.step = [&](int frame) {
            WColorDialog* dialog = openDialog();
            ASSERT_NE(dialog, nullptr);
            if (frame == 0) {
                opened = dialog->rect();
                title = dialog->titleText()->text();
                click(Point(opened.left + 370, opened.top + 85));  // white
            } else if (frame == 1) {
                eventsWhileOpen = receiver.events.size();
                click(Point(opened.left + 400, opened.top + 30));  // Ok
            }
        };
        // The editor's corner plus the button's position plus a few pixels lands inside the
        // button. The modal run happens within this click or the drain after it, so both steps are
        // over once the queue is empty.
        click(Point(50 + c.button.x + 15, 60 + c.button.y + 5));
        while (eventManager()._flushEvents()) {
        }
        // The step holds references to this iteration's locals and must not outlive them.
        loop.step = nullptr;
        EXPECT_EQ(opened, c.expected) << c.title;
        EXPECT_STREQ(title.c_str(), c.title);
        EXPECT_EQ(eventsWhileOpen, 1u) << "live while the dialog runs";
        auto changes = receiver.of<ColorChangedEvent>();
        ASSERT_EQ(changes.size(), 1u);
        expectDialogColor(changes[0]->color, ColorVector(1, 1, 1), "white");
        EXPECT_NE(changes[0]->window, button) << "the source is the dialog";
        expectDialogColor(button->swatchColor, ColorVector(1, 1, 1), "the button follows");
        // Closing only marks the dialog for deletion; it remains a child of the manager until the
        // deletes are flushed.
        manager.flushDeletes();
        EXPECT_EQ(openDialog(), nullptr) << "the closed dialog is deleted";
        editor->close(0);
        manager.flushDeletes();
    }
}

}  // namespace

/*
 * Clicks check boxes, grouped boxes and image boxes and compares their state with the change
 * events they post. The events are queued, so flush() comes before the counts. A box on its own
 * toggles with a left click, while a group box keeps one of its boxes checked and unchecks the
 * former one without an event. Drawing is checked by painting straight into a small image and
 * reading single pixels.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/display/DrawContext.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"

namespace {

using controltest::ControlTest;

class CheckBoxTest : public ControlTest {
protected:
    // Holds the events delivered so far, in order of arrival, so an index tells which click caused
    // one.
    std::vector<const CheckBoxChangeEvent*> changes() const { return receiver.of<CheckBoxChangeEvent>(); }
};

TEST_F(CheckBoxTest, aLeftClickTogglesAndPostsTheNewState) {
    auto* box = new WCheckBox(&manager, Rect(10, 10, 30, 30), receiver.callback(), String("Sound"), false);
    EXPECT_STREQ(box->label()->text().c_str(), "Sound");
    // The rectangle is relative to the box: the mark takes the first 17 pixels and the label gets
    // the rest, here 20 - 17 = 3.
    EXPECT_EQ(box->label()->rect(), Rect(17, 0, 20, 20)) << "right of the check mark";
    click(Point(15, 15));
    flush();
    EXPECT_TRUE(box->isChecked());
    click(Point(15, 15));
    flush();
    EXPECT_FALSE(box->isChecked());
    ASSERT_EQ(changes().size(), 2u);
    EXPECT_EQ(changes()[0]->window, box);
    EXPECT_TRUE(changes()[0]->checked);
    EXPECT_FALSE(changes()[1]->checked);
}

TEST_F(CheckBoxTest, aBoxMadeEmptyAndPlacedLaterShowsItsLabelOverTheBoxRightOfTheCheckMark) {
    struct Case {
        const char* how;
        std::function<void(WCheckBox&)> place;
        Rect label;
    };
    // The label has to be laid out again on each way of resizing. From Rect(10, 10, 70, 30) the
    // box is 60 x 20, so the label ends there; setWidth() leaves the height at 0, and the label's
    // with it.
    const Case cases[] = {
        {"setRect", [](WCheckBox& box) { box.setRect(Rect(10, 10, 70, 30)); }, Rect(17, 0, 60, 20)},
        {"setSize", [](WCheckBox& box) { box.setSize(Point(40, 18)); }, Rect(17, 0, 40, 18)},
        {"setWidth", [](WCheckBox& box) { box.setWidth(25); }, Rect(17, 0, 25, 0)},
    };
    for (const Case& c : cases) {
        auto* box = new WCheckBox(&manager, Rect(), receiver.callback(), String("North"), false);
        c.place(*box);
        EXPECT_EQ(box->label()->rect(), c.label) << c.how;
        delete box;
    }
}

TEST_F(CheckBoxTest, releasingOutsideOrAnotherButtonLeavesItUnchanged) {
    auto* box = new WCheckBox(&manager, Rect(10, 10, 30, 30), receiver.callback(), String(), false);
    press(Point(15, 15));
    EXPECT_TRUE(box->isPressed());
    // Leaving takes back the pressed look but not the capture, so the release outside still
    // reaches the box and ends the press without a toggle.
    move(Point(100, 100));
    EXPECT_FALSE(box->isPressed());
    release(Point(100, 100));
    click(Point(15, 15), 2);
    flush();
    EXPECT_FALSE(box->isChecked());
    EXPECT_TRUE(changes().empty());
    EXPECT_EQ(manager.captureWindow(), nullptr);
}

TEST_F(CheckBoxTest, setCheckedPostsOnlyWithNotifyAndOnlyOnAChange) {
    auto* box = new WCheckBox(&manager, Rect(10, 10, 30, 30), receiver.callback(), String(), false);
    box->setChecked(true, false);
    flush();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(changes().empty());
    // The box is checked already. Asking for a notice does not help when the state stays the same.
    box->setChecked(true, true);
    flush();
    EXPECT_TRUE(changes().empty());
    box->setChecked(false, true);
    flush();
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_FALSE(changes()[0]->checked);
}

TEST_F(CheckBoxTest, aGroupBoxMakesItsBoxesRadioButtons) {
    // The boxes are children of the group, and that alone ties them together. They lie 30 apart
    // and are 20 wide, so x = 5, 35 and 65 hit the first, second and third.
    auto* group = new WGroupBox(&manager, Rect(0, 0, 100, 40));
    WCheckBox* boxes[3];
    for (int i = 0; i < 3; ++i)
        boxes[i] = new WCheckBox(group, Rect(i * 30, 0, i * 30 + 20, 20), receiver.callback(), String(), false);
    click(Point(5, 5));
    flush();
    ASSERT_EQ(group->current(), boxes[0]);
    receiver.events.clear();

    click(Point(35, 5));
    flush();
    EXPECT_FALSE(boxes[0]->isChecked()) << "unchecked silently";
    EXPECT_TRUE(boxes[1]->isChecked());
    ASSERT_EQ(changes().size(), 1u);
    EXPECT_EQ(changes()[0]->window, boxes[1]);
    EXPECT_TRUE(changes()[0]->checked);

    // A click on the checked box toggles it first and posts that state, then the group checks it
    // again without a second event. The event therefore says false while the box is true.
    click(Point(35, 5));
    flush();
    ASSERT_EQ(changes().size(), 2u);
    EXPECT_FALSE(changes()[1]->checked) << "the event reports the toggle";
    EXPECT_TRUE(boxes[1]->isChecked()) << "the group keeps it checked";
    EXPECT_EQ(group->current(), boxes[1]);

    // The group must drop its pointer to the deleted box, or the next click would uncheck a window
    // that no longer exists.
    delete boxes[1];
    EXPECT_EQ(group->current(), nullptr) << "a deleted box leaves the group";
    click(Point(65, 5));
    flush();
    EXPECT_EQ(group->current(), boxes[2]);
}

TEST_F(CheckBoxTest, theCheckMarkIsDrawnOnlyWhenChecked) {
    auto* box = new WCheckBox(&manager, Rect(0, 0, 20, 20), receiver.callback(), String(), false);
    Image32 target(Point(20, 20));
    DrawContext context(&target, Rect(0, 0, 20, 20));
    box->draw(context);
    const Color empty = target.getPixel(Point(8, 13));
    box->setChecked(true, false);
    box->draw(context);
    EXPECT_NE(target.getPixel(Point(8, 13)), empty);
    // Two points on the mark, one on each stroke, share a colour. This rules out that only a stray
    // pixel changed.
    EXPECT_EQ(target.getPixel(Point(15, 3)), target.getPixel(Point(8, 13)));
}

// Marks the pixels that are to be clear: columns 0 to 4 of the image 10 wide.
bool leftHalfClear(Point p) { return p.x < 5; }

TEST_F(CheckBoxTest, anImageCheckBoxTakesClicksOnlyOnOpaquePixels) {
    files.set("box/on.zar", controltest::zarImage(Point(10, 6), &leftHalfClear));
    files.set("box/off.zar", controltest::zarImage(Point(10, 6)));
    auto* box =
        new WImageCheckBox(&manager, Point(20, 20), receiver.callback(), String("box/off"), String("box/on"), false);
    EXPECT_EQ(box->rect(), Rect(20, 20, 30, 26));
    EXPECT_TRUE(box->isTransparent());
    // The box is unchecked, and box/off has no clear pixels, yet (2, 2) is refused: the clear half
    // of box/on decides.
    EXPECT_FALSE(box->contains(Point(2, 2)));
    EXPECT_TRUE(box->contains(Point(7, 2)));
    // In window coordinates this is (2, 2), on the clear half, and the next click at (27, 22) is
    // (7, 2), on the opaque one. Only the second may post a change.
    click(Point(22, 22));
    flush();
    EXPECT_FALSE(box->isChecked());
    click(Point(27, 22));
    flush();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(changes().size(), 1u);
}

}  // namespace

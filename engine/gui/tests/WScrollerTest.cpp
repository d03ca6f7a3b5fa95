/*
 * Checks the arithmetic that ties a scroller's range, page and position to its knob, and how
 * scroll bars and sliders turn the pointer into values. A scroller keeps its position between the
 * minimum and the maximum less a page, and posts an event when a set position differs from the old
 * one. The scroll bar puts an arrow button at each end of such a scroller and steps it. Image
 * files come from the fixture's file store, which is filled before a bar is built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/gui/WButton.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/style/Style.h"

namespace {

using controltest::ControlTest;

class ScrollerTest : public ControlTest {
protected:
    /// A 10 x 100 track at (0, 0): range 100, page 10 by default.
    WScroller* makeScroller() { return new WScroller(&manager, Rect(0, 0, 10, 100), receiver.callback()); }
    // Reads the positions stored in the events and not the scroller's present one, so a test sees
    // each step in the order it was posted.
    std::vector<std::int32_t> positions() const {
        std::vector<std::int32_t> out;
        for (const ScrollEvent* e : receiver.of<ScrollEvent>()) out.push_back(e->position);
        return out;
    }
};

// With a range of 100 and a page of 10 the last position is 90, so 95 becomes 90, and setting 90
// again is no change. Once the maximum is 50 the limit drops to 40, which is what 45 is cut to.
TEST_F(ScrollerTest, thePositionStaysWithinTheRangeLessAPage) {
    WScroller* scroller = makeScroller();
    scroller->setPosition(95);
    flush();
    EXPECT_EQ(scroller->position(), 90);
    EXPECT_EQ(positions(), (std::vector<std::int32_t>{90}));
    scroller->setPosition(90);
    scroller->setPosition(-5);
    flush();
    EXPECT_EQ(positions(), (std::vector<std::int32_t>{90, 0})) << "an unchanged position posts nothing";
    scroller->setMaximum(50);
    scroller->setPosition(45);
    flush();
    EXPECT_EQ(scroller->position(), 40);
}

TEST_F(ScrollerTest, contentThatFitsFillsTheTrackAndEveryPositionIsTheMinimum) {
    WScroller* scroller = makeScroller();
    // A range of 8 is less than the page of 10, so the limit would be negative; the position has
    // to settle on the minimum instead.
    scroller->setMaximum(8);
    EXPECT_TRUE(scroller->allFits());
    EXPECT_EQ(scroller->knobTop(), 0);
    EXPECT_EQ(scroller->knobHeight(), 100);
    scroller->setPosition(3);
    EXPECT_EQ(scroller->position(), 0);
    scroller->setMaximum(0);
    scroller->setPosition(3);
    EXPECT_EQ(scroller->position(), 0) << "an empty range";
}

TEST_F(ScrollerTest, theKnobShowsTheVisibleFractionButIsNeverShorterThan20) {
    struct Case {
        std::int32_t maximum, page, position, knobHeight, knobTop;
    };
    // The knob's height is the track's 100 pixels times page over range, so a page of 50 gives 50,
    // while a page of 10 would give 10 and is raised to 20. Its top is the remaining travel times
    // position over the last position: for the last case 80 * 45 / 90 = 40.
    const Case cases[] = {
        {100, 50, 0, 50, 0}, {100, 50, 50, 50, 50}, {100, 10, 0, 20, 0}, {100, 10, 90, 20, 80}, {100, 10, 45, 20, 40},
    };
    for (const Case& c : cases) {
        WScroller* scroller = makeScroller();
        scroller->setMaximum(c.maximum);
        scroller->setPageSize(c.page);
        // The position is set last because it is clamped against the maximum and the page size in
        // force at that moment.
        scroller->setPosition(c.position);
        EXPECT_EQ(scroller->knobHeight(), c.knobHeight) << c.page << " " << c.position;
        EXPECT_EQ(scroller->knobTop(), c.knobTop) << c.page << " " << c.position;
        delete scroller;
    }
}

// A page of 10 less a line of 3 moves by 7. From 88 that would reach 95 and is cut to 90, and a
// click above the knob goes back to 83. With a line of 50 the difference is negative, so the step
// becomes 1.
TEST_F(ScrollerTest, aClickOnTheTrackMovesAPageLessALine) {
    WScroller* scroller = makeScroller();
    scroller->setLineStep(3);
    click(Point(5, 90));  // below the knob
    EXPECT_EQ(scroller->position(), 7);
    click(Point(5, 90));
    EXPECT_EQ(scroller->position(), 14);
    scroller->setPosition(88);
    // At position 88 the knob covers about y 78 to 98, so the earlier click at 90 would now land
    // on it; 99 is still on the track below.
    click(Point(5, 99));
    EXPECT_EQ(scroller->position(), 90) << "never past the end";
    click(Point(5, 0));  // above the knob
    EXPECT_EQ(scroller->position(), 83);
    scroller->setLineStep(50);
    click(Point(5, 0));
    EXPECT_EQ(scroller->position(), 82) << "a page less a line is at least 1";
    EXPECT_EQ(manager.captureWindow(), nullptr);
}

TEST_F(ScrollerTest, draggingTheKnobFollowsThePointerAndPostsAsItGoes) {
    WScroller* scroller = makeScroller();
    press(Point(5, 5));  // on the knob (0..20)
    EXPECT_TRUE(scroller->isDragging());
    // The knob was grabbed 5 pixels below its top and keeps that distance, so the pointer at 45
    // puts the top at 40. Half of the travel is half of the 90 positions, hence 45.
    move(Point(5, 45));  // knob top 40 of a travel of 80
    EXPECT_EQ(scroller->knobTop(), 40);
    EXPECT_EQ(scroller->position(), 45);
    move(Point(5, 500));
    EXPECT_EQ(scroller->position(), 90);
    release(Point(5, 500));
    flush();
    EXPECT_FALSE(scroller->isDragging());
    // The release posts 90 a second time although nothing moved, so an owner can't take each event
    // for a change of position.
    EXPECT_EQ(positions(), (std::vector<std::int32_t>{45, 90, 90})) << "the drag ends with one more event";
}

// The track is 15 pixels and the knob at least 20, so there is no travel to convert pointer
// movement into positions. Dragging must neither divide by that travel nor leave the minimum of 5.
// The second half reaches the same state through a range of 2 that fits the page.
TEST_F(ScrollerTest, draggingAKnobThatFillsTheTrackKeepsTheMinimum) {
    auto* scroller = new WScroller(&manager, Rect(0, 0, 10, 15), receiver.callback());  // shorter than the knob
    scroller->setMinimum(5);
    press(Point(5, 2));
    move(Point(5, 12));
    release(Point(5, 12));
    EXPECT_EQ(scroller->position(), 5);
    scroller->setMaximum(7);  // everything fits: the knob is the track
    press(Point(5, 2));
    move(Point(5, 12));
    EXPECT_EQ(scroller->position(), 5);
    release(Point(5, 12));
}

class ScrollBarTest : public ControlTest {
protected:
    ScrollBarTest() {
        // The images must be in the store before a test creates its bar. Their 11 x 11 size
        // matches the arrow rectangles expected below.
        files.set("gui/btn/scrollu_up.zar", controltest::zarImage(Point(11, 11)));
        files.set("gui/btn/scrollu_dn.zar", controltest::zarImage(Point(11, 11)));
        files.set("gui/btn/scrolld_up.zar", controltest::zarImage(Point(11, 11)));
        files.set("gui/btn/scrolld_dn.zar", controltest::zarImage(Point(11, 11)));
    }
};

TEST_F(ScrollBarTest, theArrowsSitAtTheEndsAndStepByALineOfLessThanAPage) {
    auto* bar = new WScrollBar(&manager, Rect(0, 0, 11, 100), receiver.callback());
    EXPECT_EQ(bar->upButton()->rect(), Rect(0, 0, 11, 11));
    EXPECT_EQ(bar->downButton()->rect(), Rect(0, 89, 11, 100));
    EXPECT_EQ(bar->scroller()->rect(), Rect(0, 11, 11, 89));
    EXPECT_EQ(bar->scroller()->color(), Style().color_consoleGreen);
    bar->scroller()->setLineStep(10);
    bar->scroller()->setPageSize(5);
    click(Point(5, 95));
    flush();
    // A line of 10 would skip content with a page of 5, so an arrow steps by the page less one, 4,
    // and some of the old view stays visible.
    EXPECT_EQ(bar->scroller()->position(), 4);
    click(Point(5, 95));
    click(Point(5, 5));
    flush();
    // The second click down goes to 8 and the click up returns to 4, so both arrows use the same
    // shortened step.
    EXPECT_EQ(bar->scroller()->position(), 4);

    // Resizing keeps the arrows' size and moves the lower one to 60 - 11 = 49; the track takes
    // what is left between them.
    bar->setSize(Point(11, 60));
    EXPECT_EQ(bar->downButton()->rect(), Rect(0, 49, 11, 60));
    EXPECT_EQ(bar->scroller()->rect(), Rect(0, 11, 11, 49));
}

// Uses the plain fixture, so the arrows come from the real data directory and not from the images
// that ScrollBarTest makes up.
TEST_F(ControlTest, theStarterDataHoldsTheScrollBarArrows) {
    for (const char* name : {"scrollu_up", "scrollu_dn", "scrolld_up", "scrolld_dn"}) {
        const std::string path = std::string("gui/btn/") + name + ".zar";
        // Binary mode keeps the bytes unchanged on platforms that translate line ends. A file that
        // can't be opened gives an empty string here and no error.
        std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / path, std::ios::binary);
        files.set(path, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    auto* bar = new WScrollBar(&manager, Rect(0, 0, 11, 100), receiver.callback());
    for (WImageButton* arrow : {bar->upButton(), bar->downButton()}) {
        ASSERT_NE(arrow->upImage(), nullptr);
        ASSERT_NE(arrow->downImage(), nullptr);
        EXPECT_EQ(arrow->rect().right - arrow->rect().left, 11);
        EXPECT_EQ(arrow->rect().bottom - arrow->rect().top, 11);
    }
}

// While the scroller holds the mouse a click would not reach the arrow, so the handler is called
// directly. The same event is ignored first and moves by one line after the release, which shows
// that the capture made the difference.
TEST_F(ScrollBarTest, theArrowsAreIgnoredWhileTheScrollerHoldsTheMouse) {
    auto* bar = new WScrollBar(&manager, Rect(0, 0, 11, 100), receiver.callback());
    bar->scroller()->captureMouse();
    ButtonPressEvent event(bar->downButton(), Point(0, 0));
    bar->onDownArrow(&event);
    EXPECT_EQ(bar->scroller()->position(), 0);
    bar->scroller()->releaseMouse();
    bar->onDownArrow(&event);
    EXPECT_EQ(bar->scroller()->position(), 1);
}

class SliderTest : public ControlTest {};

TEST_F(SliderTest, thePointerSetsTheValueWithinTheRange) {
    // The starting value of 250 is above the range of 100 and is clamped. The control is 4 pixels
    // longer than its range, and the value is the pointer's x less 2: x = 52 gives 50, while 1 and
    // 150 are clamped to 0 and 100.
    auto* slider = new WSlider(&manager, Point(0, 0), 100, 250, receiver.callback(), false);
    EXPECT_EQ(slider->rect(), Rect(0, 0, 104, 16));
    EXPECT_EQ(slider->value(), 100) << "setValue clamps";
    press(Point(1, 5));
    EXPECT_EQ(slider->value(), 0);
    move(Point(150, 5));
    EXPECT_EQ(slider->value(), 100);
    move(Point(52, 5));
    release(Point(52, 5));
    // After the release the pointer no longer sets the value, so this move posts nothing. The
    // release itself adds no event either, unlike a scroller's.
    move(Point(70, 5));
    flush();
    const auto events = receiver.of<SliderChangedEvent>();
    ASSERT_EQ(events.size(), 3u);
    const std::int32_t values[] = {0, 100, 50};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]->value, values[i]);
        EXPECT_EQ(events[i]->range, 100);
        EXPECT_FLOAT_EQ(events[i]->fraction, static_cast<float>(values[i]) / 100.0f);
    }
    auto* vertical = new WSlider(&manager, Point(200, 0), 50, 10, receiver.callback(), true);
    EXPECT_EQ(vertical->rect(), Rect(200, 0, 216, 54));
    // A range of 0 would make the fraction a division by zero; the event reports 0 instead.
    EXPECT_EQ(SliderChangedEvent(vertical, 3, 0).fraction, 0.0f);
}

}  // namespace

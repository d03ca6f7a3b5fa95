/*
 * Checks text labels and the scrolling text list against a fake font that records what is drawn. A
 * list stays pinned to its end as text is appended in mode 1, until the user scrolls away;
 * scrolling back to the end pins it again. The list and its scroll bar keep each other in step
 * through events, so tests flush before they compare the two. The last part renders a real pane
 * and reads the visible lines back from its pixels, which covers the way from a click to the
 * picture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/display/DrawContext.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "engine/window/MouseEvent.h"

namespace {

using controltest::FakeFont;

// A line is a glyph's height plus one pixel of space. The expected views in TextPaneTest are
// written out for four lines in 50 pixels, which holds for a line of 11 or 12 pixels; a change to
// the fake font's height can break them.
constexpr std::int32_t kLine = FakeFont::kHeight + 1;
/// The whole lines a 50-pixel pane shows.
constexpr std::int32_t kLinesShown = 50 / kLine;

class TextTest : public controltest::ControlTest {
protected:
    /// A 111 x 50 list: 100 pixels of text beside the 11-pixel bar.
    WTextList* makeList() { return new WTextList(&manager, Rect(0, 0, 111, 50), &font); }
    // Each line is a separate append, as a growing log would do it, and the events are delivered
    // once at the end.
    void appendLines(WTextList* list, int count, int mode) {
        for (int i = 0; i < count; ++i) list->append(String("line\n"), mode);
        flush();
    }
    /// The pen heights of what the list draws.
    std::vector<std::int32_t> drawnRows(WTextList* list) {
        // Drops what earlier drawing left in the font, so the rows belong to this call alone.
        font.drawn.clear();
        Image32 target(Point(200, 200));
        DrawContext context(&target, Rect(0, 0, 200, 200));
        list->draw(context);
        std::vector<std::int32_t> rows;
        for (const FakeFont::Drawn& d : font.drawn) {
            // One line can be drawn in several pieces at the same height, for example after a
            // colour change, and these count as a single row.
            if (rows.empty() || rows.back() != d.pen.y) rows.push_back(d.pen.y);
        }
        return rows;
    }

    FakeFont font;
};

TEST_F(TextTest, aLabelLetsTheMouseThroughToTheButtonUnderIt) {
    auto* button = new WButton(&manager, Rect(0, 0, 50, 20), receiver.callback(), String("b"));
    // The label is created after the button and covers it exactly. As contains() is false for it,
    // the click has to find the button beneath.
    auto* label = new WText(&manager, Rect(0, 0, 50, 20), String("over"), Style::kLeft);
    EXPECT_FALSE(label->contains(Point(5, 5)));
    EXPECT_TRUE(label->isTransparent());
    click(Point(5, 5));
    flush();
    EXPECT_EQ(receiver.of<ButtonPressEvent>().size(), 1u);
    EXPECT_EQ(receiver.of<ButtonPressEvent>()[0]->source, button);
}

TEST_F(TextTest, aLabelRepaintsWhenItsTextChanges) {
    auto* label = new WText(&manager, Rect(0, 0, 50, 20), String("a"), &font, Style::kLeft);
    // Empties the dirty region first; otherwise the repaint asked for by the label's creation
    // would hide whether setText() added anything.
    manager.refresh();
    // Setting the same text again must cost no repaint, so the region stays empty.
    label->setText(String("a"));
    EXPECT_TRUE(manager.dirtyRegion().empty());
    label->setText(String("b"));
    EXPECT_FALSE(manager.dirtyRegion().empty());
    Image32 target(Point(50, 20));
    DrawContext context(&target, Rect(0, 0, 50, 20));
    label->draw(context);
    EXPECT_EQ(font.text(), "b");
}

// In this mode offsets are whole multiples of a line. With four lines shown, ten lines can scroll
// by six. A wheel notch covers 30 pixels, in which two whole lines fit, so the view goes back to
// line four and is no longer pinned.
TEST_F(TextTest, aPinnedListFollowsAppendsUntilTheUserScrollsUp) {
    WTextList* list = makeList();
    EXPECT_EQ(list->markup().width(), 100);
    appendLines(list, 10, 1);
    EXPECT_EQ(list->scrollLimit(), (10 - kLinesShown) * kLine);
    EXPECT_EQ(list->scrollOffset(), list->scrollLimit()) << "the last line is in view";
    EXPECT_TRUE(list->isPinnedToEnd());
    EXPECT_TRUE(list->scrollBar()->isVisible());

    MouseWheelEvent wheel(5, 5, 1.0f, 0, 0);
    manager.evtMouseWheel(&wheel);
    flush();
    EXPECT_EQ(list->scrollOffset(), (10 - kLinesShown - 2) * kLine) << "a notch moves the whole lines in 30 pixels";
    EXPECT_FALSE(list->isPinnedToEnd());
    const std::int32_t held = list->scrollOffset();
    appendLines(list, 3, 1);
    EXPECT_EQ(list->scrollOffset(), held) << "an unpinned view stays";

    // A value far past the end is clamped to the limit, now (13 - 4) lines. Reaching the limit is
    // what pins the view, so the next append moves it along again.
    list->setScrollOffset(1000);
    flush();
    EXPECT_TRUE(list->isPinnedToEnd()) << "scrolling to the end pins it again";
    EXPECT_EQ(list->scrollOffset(), (13 - kLinesShown) * kLine);
    appendLines(list, 1, 1);
    EXPECT_EQ(list->scrollOffset(), (14 - kLinesShown) * kLine);
}

// With a limit of 0 the view is at its start and its end at once. The wheel is accepted but must
// not unpin the list, or the text appended later would run out of view.
TEST_F(TextTest, theWheelOverTextThatFitsLeavesTheListPinned) {
    WTextList* list = makeList();
    list->setText(String("short"), 1);
    ASSERT_EQ(list->scrollLimit(), 0);
    EXPECT_TRUE(list->onMouseWheel(Point(5, 5), 1.0f, 0));
    EXPECT_TRUE(list->isPinnedToEnd());
    EXPECT_EQ(list->scrollOffset(), 0);
    appendLines(list, 10, 1);
    EXPECT_EQ(list->scrollOffset(), list->scrollLimit()) << "it still follows what is appended";
}

TEST_F(TextTest, mode2AppendsWithoutMovingTheViewAndTellsWhetherTheLastLineIsOpen) {
    WTextList* list = makeList();
    EXPECT_FALSE(list->setText(String("first\n"), 1));
    // Mode 2 adds to the text instead of replacing it. The return value says whether the last line
    // still lacks its line feed, in which case the next append continues it, as the joined "second
    // half" shows.
    EXPECT_TRUE(list->setText(String("second "), WTextList::kAppendInPlace)) << "no line feed: still open";
    EXPECT_TRUE(list->setText(String("half"), WTextList::kAppendInPlace));
    ASSERT_EQ(list->markup().lines().size(), 2u);
    EXPECT_STREQ(list->markup().lines()[1].text.c_str(), "second half");

    // Pinned at the end and scrolled up: mode 2 moves neither view.
    appendLines(list, 10, 1);
    const std::int32_t atEnd = list->scrollOffset();
    // If the list had not scrolled, an unchanged offset would prove nothing about mode 2.
    ASSERT_GT(atEnd, 0);
    EXPECT_FALSE(list->setText(String("more\nlines\n"), WTextList::kAppendInPlace));
    EXPECT_EQ(list->scrollOffset(), atEnd);
    // One line from the top is away from the end, so this also unpins the list for the second half
    // of the check.
    list->setScrollOffset(kLine);
    list->setText(String("x\n"), WTextList::kAppendInPlace);
    EXPECT_EQ(list->scrollOffset(), kLine);
    EXPECT_FALSE(list->isPinnedToEnd());
}

TEST_F(TextTest, theScrollBarsEventsMoveTheViewByTheLinesItCounts) {
    WTextList* list = makeList();
    appendLines(list, 10, 1);
    // The bar counts lines here, so its position 5 stands for an offset of five line heights; the
    // list does the conversion when the event arrives.
    list->scrollBar()->scroller()->setPosition(5);
    flush();
    EXPECT_EQ(list->scrollOffset(), 5 * kLine);
    EXPECT_FALSE(list->isPinnedToEnd());
    EXPECT_EQ(list->scrollBar()->scroller()->lineStep(), 1);
    EXPECT_EQ(list->scrollBar()->scroller()->pageSize(), kLinesShown);
    EXPECT_EQ(list->scrollBar()->scroller()->maximum(), 10);

    // A pane that glides counts pixels.
    list->setWholeLines(false);
    list->scrollBar()->scroller()->setPosition(5);
    flush();
    EXPECT_EQ(list->scrollOffset(), 5);
    // The limit is now the exact overhang of the text. With whole lines it was (10 - kLinesShown)
    // * kLine, which is at least as much because the pane's leftover pixels aren't used.
    EXPECT_EQ(list->scrollLimit(), 10 * kLine - 50);
    EXPECT_EQ(list->scrollBar()->scroller()->lineStep(), WTextList::kLineStep);
    EXPECT_EQ(list->scrollBar()->scroller()->pageSize(), 50);
    EXPECT_EQ(list->scrollBar()->scroller()->maximum(), 10 * kLine);
}

TEST_F(TextTest, setTextWithMode0ShowsTheFirstLine) {
    WTextList* list = makeList();
    // Scrolls to the end first, so that the default mode used next has an offset to reset.
    list->setText(String("a\nb\nc\nd\ne\nf\ng\n"), 1);
    flush();
    EXPECT_EQ(list->scrollOffset(), (7 - kLinesShown) * kLine);
    list->setText(String("a\nb\nc\nd\ne\nf\ng\n"));
    flush();
    EXPECT_EQ(list->scrollOffset(), 0);
    EXPECT_FALSE(list->isPinnedToEnd());
    EXPECT_EQ(drawnRows(list).front(), 1);
}

TEST_F(TextTest, shortTextIsCentredVerticallyAndTheScrollBarHides) {
    WTextList* list = makeList();
    list->setText(String("only"), 0);
    flush();
    EXPECT_FALSE(list->scrollBar()->isVisible());
    // The free space is split evenly above and below the single line; the extra 1 is the gap
    // between a line's top and its pen height, as the uncentred row at 1 shows.
    EXPECT_EQ(drawnRows(list), (std::vector<std::int32_t>{(50 - kLine) / 2 + 1}));
    list->setVerticalCentre(false);
    EXPECT_EQ(drawnRows(list), (std::vector<std::int32_t>{1}));
    // This is a plain field, so the test appends text before it expects the bar to appear.
    list->scrollBar()->scroller()->showWhenFitting = true;
    list->append(String("!"), 1);
    EXPECT_TRUE(list->scrollBar()->isVisible());
}

TEST_F(TextTest, resizingKeepsTheOldWrappingAndWrapsNewTextAtTheNewWidth) {
    WTextList* list = makeList();
    // The line is wrapped while the pane is 100 wide. After the resize 51 - 11 = 40 pixels are
    // left for text, where each of the three words needs its own line: one old line and three new
    // ones make four.
    list->setText(String("aaaa bbbb cccc\n"), 1);  // 14 glyphs: 80 pixels, fits in 100
    ASSERT_EQ(list->markup().lines().size(), 1u);
    list->setSize(Point(51, 50));
    EXPECT_EQ(list->scrollBar()->rect().left, 40);
    EXPECT_EQ(list->markup().width(), 40);
    EXPECT_EQ(list->markup().lines().size(), 1u) << "not wrapped again";
    list->append(String("aaaa bbbb cccc\n"), 1);
    EXPECT_EQ(list->markup().lines().size(), 4u);
}

// Both letters stand on one line but are drawn separately, each in the colour in force when it was
// appended. The later colour doesn't reach back to x.
TEST_F(TextTest, aColourSetAtALineStartBecomesTheDefault) {
    WTextList* list = makeList();
    list->setColor(ColorVector(1.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(list->scrollBar()->color(), ColorVector(1.0f, 0.0f, 0.0f));
    list->append(String("x"), 1);
    list->setColor(ColorVector(0.0f, 0.0f, 1.0f), false);
    list->append(String("y"), 1);
    drawnRows(list);
    ASSERT_EQ(font.drawn.size(), 2u);
    EXPECT_EQ(font.drawn[0].colour, ColorVector(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(font.drawn[1].colour, ColorVector(0.0f, 0.0f, 1.0f));
    // After both calls the default is the second colour, given here in bytes, where 1.0 is 255.
    EXPECT_EQ(list->markup().defaultColour(), Color(0, 0, 255, 255));
}

/// A font that inks each glyph's whole box, so the rows a line fills are what a person sees of it.
class InkFont : public FakeFont {
public:
    std::int32_t drawText(Image* target, const Point& pen, const String& text, const Rect* clip) override {
        // The base class still records the text and works out the right edge, which is also the
        // edge of the inked box.
        const std::int32_t right = FakeFont::drawText(target, pen, text, clip);
        // Without a target there is nothing to ink, but the text is still recorded and measured.
        // The clip is passed on so that a line cut by the pane's edge shows fewer rows, which
        // shown() relies on.
        if (target != nullptr)
            target->rect(Rect(pen.x, pen.y, right, pen.y + kHeight), Color(255, 255, 255, 255), true, clip);
        return right;
    }
};

/// A 111 x 50 pane with its arrows, over lines each as many letters long as its number plus one.
class TextPaneTest : public controltest::ControlTest {
protected:
    TextPaneTest() {
        // The arrow images are stored before the pane is created, because its scroll bar needs
        // them for buttons that can be clicked.
        for (const char* arrow : {"scrollu_up", "scrollu_dn", "scrolld_up", "scrolld_dn"})
            files.set(std::string("gui/btn/") + arrow + ".zar", controltest::zarImage(Point(11, 11)));
        pane = new WTextList(&manager, Rect(0, 0, 111, 50), &ink);
        std::string text;
        for (int line = 0; line < 10; ++line) text += std::string(static_cast<std::size_t>(line + 1), 'x') + "\n";
        pane->setText(String(text.c_str()), 0);
        flush();
    }
    /// The lines the pane shows, read from its pixels top to bottom; a line
    /// cut by the pane's edge is followed by the rows it shows.
    std::string shown() {
        Image32 screen(Point(111, 50));
        DrawContext context(&screen, Rect(0, 0, 111, 50));
        pane->draw(context);
        std::string lines;
        // A run is a stretch of pixel rows with the same line number; -1 stands for rows without
        // ink.
        std::int32_t run = -1, rows = 0;
        const auto endRun = [&] {
            if (run < 0) return;
            lines += (lines.empty() ? "" : " ") + std::to_string(run);
            // A line seen in full has as many rows as a glyph is high. Anything else is reported,
            // so a cut line makes the comparison with the expected text fail.
            if (rows != FakeFont::kHeight) lines += "(" + std::to_string(rows) + " rows)";
        };
        for (std::int32_t y = 0; y < 50; ++y) {
            std::int32_t inked = 0;
            // Counts over the 100 columns of text and leaves out the scroll bar, whose pixels
            // would spoil the number.
            for (std::int32_t x = 0; x < 100; ++x) inked += screen.getPixel(Point(x, y)).r == 255 ? 1 : 0;
            // Three letters of ink give 3 - 1 = 2, the line's number, and a row without ink gives
            // -1. The one-pixel gap between lines ends each run.
            const std::int32_t line = inked / FakeFont::kWidth - 1;
            if (line != run) {
                endRun();
                run = line;
                rows = 0;
            }
            ++rows;
        }
        // A line that reaches the bottom row isn't followed by a change, so the last run has to be
        // ended here.
        endRun();
        return lines;
    }
    Point centreOf(const WWindow& window) const {
        const Point origin = window.screenOrigin();
        return Point(origin.x + window.width() / 2, origin.y + window.height() / 2);
    }

    InkFont ink;
    WTextList* pane = nullptr;
};

TEST_F(TextPaneTest, thePaneScrollsByWholeLinesAndShowsOnlyWholeLines) {
    WScrollBar& bar = *pane->scrollBar();
    // Returns a step to be run later; the button's centre is looked up at the time of the click.
    const auto arrow = [this](WWindow* button) { return [this, button] { click(centreOf(*button)); }; };
    const auto belowTheKnob = [this, &bar] {
        const WScroller& track = *bar.scroller();
        const Point origin = track.screenOrigin();
        // Halfway between the knob's foot and the track's. The track is 50 - 22 = 28 high and the
        // knob 20, so at the third step the click lands at about y = 25.
        click(Point(origin.x + track.width() / 2,
                    origin.y + (track.knobTop() + track.knobHeight() + track.height()) / 2));
    };
    const auto knobToTheFoot = [this, &bar] {
        const WScroller& track = *bar.scroller();
        const Point origin = track.screenOrigin();
        press(Point(origin.x + 5, origin.y + track.knobTop() + 2));
        // Drags 20 pixels past the track's foot, which must end at the last position and not
        // beyond it.
        move(Point(origin.x + 5, origin.y + track.height() + 20));
        release(Point(origin.x + 5, origin.y + track.height() + 20));
    };
    const auto wheelUp = [this] {
        MouseWheelEvent wheel(5, 5, 1.0f, 0, 0);
        manager.evtMouseWheel(&wheel);
    };
    // The steps build on each other, so each expected view starts from the one before and their
    // order matters. An arrow moves one line, a click on the track a page of four less one, from 2
    // to 5, and the wheel two lines. At the end a further click on the arrow changes nothing.
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* shown;
    } const steps[] = {
        {"the start", [] {}, "0 1 2 3"},
        {"the down arrow", arrow(bar.downButton()), "1 2 3 4"},
        {"the down arrow again", arrow(bar.downButton()), "2 3 4 5"},
        {"the track below the knob", belowTheKnob, "5 6 7 8"},
        {"the down arrow to the end", arrow(bar.downButton()), "6 7 8 9"},
        {"the down arrow at the end", arrow(bar.downButton()), "6 7 8 9"},
        {"the up arrow", arrow(bar.upButton()), "5 6 7 8"},
        {"a notch of the wheel up", wheelUp, "3 4 5 6"},
        {"the knob dragged to the foot", knobToTheFoot, "6 7 8 9"},
    };
    for (const Step& step : steps) {
        step.act();
        // The bar's event has to reach the pane before the picture is taken, or shown() would
        // still give the previous view.
        flush();
        EXPECT_EQ(shown(), step.shown) << step.what;
    }
    // The last step dragged the knob to the foot, and this counts as scrolling to the end just as
    // setScrollOffset() does.
    EXPECT_TRUE(pane->isPinnedToEnd()) << "the end shows the last line whole";
}

}  // namespace

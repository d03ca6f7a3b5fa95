#include <gtest/gtest.h>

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

constexpr std::int32_t kLine = FakeFont::kHeight + 1;

class TextTest : public controltest::ControlTest {
protected:
    /// A 111 x 50 list: 100 pixels of text beside the 11-pixel bar.
    WTextList* makeList() { return new WTextList(&manager, Rect(0, 0, 111, 50), &font); }
    void appendLines(WTextList* list, int count, int mode) {
        for (int i = 0; i < count; ++i) list->append(String("line\n"), mode);
        flush();
    }
    /// The pen heights of what the list draws.
    std::vector<std::int32_t> drawnRows(WTextList* list) {
        font.drawn.clear();
        Image32 target(Point(200, 200));
        DrawContext context(&target, Rect(0, 0, 200, 200));
        list->draw(context);
        std::vector<std::int32_t> rows;
        for (const FakeFont::Drawn& d : font.drawn) {
            if (rows.empty() || rows.back() != d.pen.y) rows.push_back(d.pen.y);
        }
        return rows;
    }

    FakeFont font;
};

TEST_F(TextTest, aLabelLetsTheMouseThroughToTheButtonUnderIt) {
    auto* button = new WButton(&manager, Rect(0, 0, 50, 20), receiver.callback(), String("b"));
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
    manager.refresh();
    label->setText(String("a"));
    EXPECT_TRUE(manager.dirtyRegion().empty());
    label->setText(String("b"));
    EXPECT_FALSE(manager.dirtyRegion().empty());
    Image32 target(Point(50, 20));
    DrawContext context(&target, Rect(0, 0, 50, 20));
    label->draw(context);
    EXPECT_EQ(font.text(), "b");
}

TEST_F(TextTest, aPinnedListFollowsAppendsUntilTheUserScrollsUp) {
    WTextList* list = makeList();
    EXPECT_EQ(list->markup().width(), 100);
    appendLines(list, 10, 1);
    EXPECT_EQ(list->scrollLimit(), 10 * kLine - 50);
    EXPECT_EQ(list->scrollOffset(), list->scrollLimit()) << "the last line is in view";
    EXPECT_TRUE(list->isPinnedToEnd());
    EXPECT_TRUE(list->scrollBar()->isVisible());

    MouseWheelEvent wheel(5, 5, 1.0f, 0, 0);
    manager.evtMouseWheel(&wheel);
    flush();
    EXPECT_EQ(list->scrollOffset(), 10 * kLine - 50 - 30);
    EXPECT_FALSE(list->isPinnedToEnd());
    const std::int32_t held = list->scrollOffset();
    appendLines(list, 3, 1);
    EXPECT_EQ(list->scrollOffset(), held) << "an unpinned view stays";

    list->setScrollOffset(1000);
    flush();
    EXPECT_TRUE(list->isPinnedToEnd()) << "scrolling to the end pins it again";
    EXPECT_EQ(list->scrollOffset(), 13 * kLine - 50);
    appendLines(list, 1, 1);
    EXPECT_EQ(list->scrollOffset(), 14 * kLine - 50);
}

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
    EXPECT_TRUE(list->setText(String("second "), WTextList::kAppendInPlace)) << "no line feed: still open";
    EXPECT_TRUE(list->setText(String("half"), WTextList::kAppendInPlace));
    ASSERT_EQ(list->markup().lines().size(), 2u);
    EXPECT_STREQ(list->markup().lines()[1].text.c_str(), "second half");

    // Pinned at the end and scrolled up: mode 2 moves neither view.
    appendLines(list, 10, 1);
    const std::int32_t atEnd = list->scrollOffset();
    ASSERT_GT(atEnd, 0);
    EXPECT_FALSE(list->setText(String("more\nlines\n"), WTextList::kAppendInPlace));
    EXPECT_EQ(list->scrollOffset(), atEnd);
    list->setScrollOffset(10);
    list->setText(String("x\n"), WTextList::kAppendInPlace);
    EXPECT_EQ(list->scrollOffset(), 10);
    EXPECT_FALSE(list->isPinnedToEnd());
}

TEST_F(TextTest, theScrollBarsEventsMoveTheView) {
    WTextList* list = makeList();
    appendLines(list, 10, 1);
    list->scrollBar()->scroller()->setPosition(5);
    flush();
    EXPECT_EQ(list->scrollOffset(), 5);
    EXPECT_FALSE(list->isPinnedToEnd());
    EXPECT_EQ(list->scrollBar()->scroller()->lineStep(), 10);
    EXPECT_EQ(list->scrollBar()->scroller()->pageSize(), 50);
    EXPECT_EQ(list->scrollBar()->scroller()->maximum(), 10 * kLine);
}

TEST_F(TextTest, setTextWithMode0ShowsTheFirstLine) {
    WTextList* list = makeList();
    list->setText(String("a\nb\nc\nd\ne\nf\ng\n"), 1);
    flush();
    EXPECT_EQ(list->scrollOffset(), 7 * kLine - 50);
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
    EXPECT_EQ(drawnRows(list), (std::vector<std::int32_t>{(50 - kLine) / 2 + 1}));
    list->setVerticalCentre(false);
    EXPECT_EQ(drawnRows(list), (std::vector<std::int32_t>{1}));
    list->scrollBar()->scroller()->showWhenFitting = true;
    list->append(String("!"), 1);
    EXPECT_TRUE(list->scrollBar()->isVisible());
}

TEST_F(TextTest, resizingKeepsTheOldWrappingAndWrapsNewTextAtTheNewWidth) {
    WTextList* list = makeList();
    list->setText(String("aaaa bbbb cccc\n"), 1);  // 14 glyphs: 80 pixels, fits in 100
    ASSERT_EQ(list->markup().lines().size(), 1u);
    list->setSize(Point(51, 50));
    EXPECT_EQ(list->scrollBar()->rect().left, 40);
    EXPECT_EQ(list->markup().width(), 40);
    EXPECT_EQ(list->markup().lines().size(), 1u) << "not wrapped again";
    list->append(String("aaaa bbbb cccc\n"), 1);
    EXPECT_EQ(list->markup().lines().size(), 4u);
}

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
    EXPECT_EQ(list->markup().defaultColour(), Color(0, 0, 255, 255));
}

}  // namespace

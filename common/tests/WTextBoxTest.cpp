/*
 * Checks how a text box scrolls: when its bar appears, whether the view follows new lines, and
 * where text is cut off. The first two tests fill the fixture's box, counting from its own line
 * height so that they hold for other font sizes. The last builds a second box under a style whose
 * font records the clip rectangles.
 */
#include <gtest/gtest.h>

#include "common/WTextBox.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"

namespace {

class TextBoxTest : public controltest::ControlTest {
protected:
    TextBoxTest() { box = new WTextBox(&manager, Rect(0, 0, 200, 100)); }
    ~TextBoxTest() override { delete box; }

    /// Lines until the content (count x line height + 6) first exceeds the height.
    std::int32_t linesThatFit() const { return (box->height() - 6) / box->lineHeight(); }

    WTextBox* box = nullptr;
};

TEST_F(TextBoxTest, theBarAppearsWithTheFirstLineThatDoesNotFitAndStays) {
    EXPECT_FALSE(box->scrollBar()->isVisible()) << "a new box";
    EXPECT_EQ(box->scrollBar()->rect(), Rect(184, 2, 198, 98));
    // With a line height of 12, say, (100 - 6) / 12 gives 7 lines: 7 * 12 + 6 = 90 fits, and the
    // eighth makes 102.
    for (std::int32_t i = 0; i < linesThatFit(); ++i) box->addLine(String("fits"));
    EXPECT_FALSE(box->scrollBar()->isVisible()) << linesThatFit() << " lines fit";
    box->addLine(String("one more"));
    EXPECT_TRUE(box->scrollBar()->isVisible());
    EXPECT_EQ(box->scroller()->maximum(), (linesThatFit() + 1) * box->lineHeight() + 6);
    box->addLine(String("and another"));
    EXPECT_TRUE(box->scrollBar()->isVisible());
}

TEST_F(TextBoxTest, aViewAtTheEndFollowsNewLinesAndOneScrolledUpStays) {
    for (std::int32_t i = 0; i < linesThatFit() + 4; ++i) box->addLine(String("line"));
    WScroller* scroller = box->scroller();
    // The view's last position is the maximum less one page, with the page capped at the scroll
    // range.
    const auto end = [&] { return scroller->maximum() - std::min(scroller->pageSize(), scroller->range()); };
    EXPECT_EQ(scroller->position(), end()) << "at the end";
    box->addLine(String("new"));
    EXPECT_EQ(scroller->position(), end()) << "it follows";

    scroller->setPosition(box->lineHeight());
    flush();
    box->addLine(String("newer"));
    EXPECT_EQ(scroller->position(), box->lineHeight()) << "the user's view stays";
    EXPECT_LT(scroller->position(), end());
}

/// Keeps the clip rectangle of every text drawn with it.
class ClipKeepingFont : public controltest::FakeFont {
public:
    // Records the clip, then draws as the base does. A null clip is kept as a default Rect, so
    // every call leaves an entry.
    std::int32_t drawText(Image* image, const Point& pen, const String& text, const Rect* clip) override {
        clips.push_back(clip != nullptr ? *clip : Rect());
        return FakeFont::drawText(image, pen, text, clip);
    }
    std::vector<Rect> clips;
};

TEST_F(TextBoxTest, linesAreClippedAtTheBarsEdgeWhetherTheBarShowsOrNot) {
    // The style owns its fonts.
    Style style;
    auto* font = new ClipKeepingFont();
    style.font_console = font;
    manager.setStyle(&style);
    auto* framed = new WTextBox(&manager, Rect(0, 0, 200, 100));
    const String wide("a line far wider than the box, running under its scroll bar and beyond");
    Image32 target(Point(200, 100));
    const auto drawnClips = [&] {
        font->clips.clear();
        ImageLock lock(target);
        DrawContext context(&target, Rect(0, 0, 200, 100));
        framed->draw(context);
        return font->clips;
    };
    framed->addLine(wide);
    // Hidden has to come first: lines are only added, so once the bar shows, the while loop could
    // not get back to hidden and would not end.
    for (const bool barShown : {false, true}) {
        SCOPED_TRACE(barShown ? "bar shown" : "bar hidden");
        while (framed->scrollBar()->isVisible() != barShown) framed->addLine(wide);
        const std::vector<Rect> clips = drawnClips();
        // Without this check, the loop below would pass on an empty list.
        EXPECT_FALSE(clips.empty());
        for (const Rect& clip : clips) EXPECT_EQ(clip.right, 200 - WTextBox::kBarWidth);
    }
    // The box goes and the manager drops the style while the local style still lives.
    delete framed;
    manager.setStyle(nullptr);
}

}  // namespace

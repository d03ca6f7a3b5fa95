/*
 * Checks what a tool tip shows, how it sizes and places itself, and when it is visible. The tests
 * of text and size drive the tip directly: they clear its text, move it, set the new text and read
 * back the laid-out markup. The placement tests hand the tip to the window manager instead, move
 * the pointer, advance frameTimeMs and call tick. They then compare the tip's rectangle with the
 * screen and with the controls on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WPopupHelp.h"
#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"

namespace {

/// A tool tip attached to the 300 x 300 root, its text laid out in the recording font.
class PopupHelpTest : public widgettest::WidgetTest {
protected:
    // The language tables are static, so they are reset here and in the destructor; an entry one
    // test inserts would otherwise be found by the next.
    PopupHelpTest() : tip(new WPopupHelp(style.get())) {
        Language::resetForTests();
        manager.addChild(tip, false);
    }
    ~PopupHelpTest() override { Language::resetForTests(); }

    /// What the window manager does after the pointer rested at the point.
    void restAt(Point at, const char* help) {
        tip->setText(String(""));  // the pointer moved
        tip->moveTo(at);
        tip->setText(String(help));
    }
    std::string shownText() const {
        std::string text;
        // Lines are joined without a separator, so a wrapped text reads back as one string.
        for (const MarkupLine& line : tip->textList()->markup().lines()) text += line.text.c_str();
        return text;
    }

    WPopupHelp* tip;
};

TEST_F(PopupHelpTest, aHelpKeyShowsTheTablesTextAndOtherTextsShowAsWritten) {
    EXPECT_FALSE(tip->isVisible());
    Language::helpTexts.insert(String("help_exit"), String("Leave the <file>"));
    restAt(Point(10, 10), "help_exit");
    EXPECT_TRUE(tip->isVisible());
    // The tip puts <Jc> in front and doubles each "<" of the text, so the layout draws the
    // character instead of reading a tag.
    EXPECT_EQ(shownText(), "<Jc>Leave the <<file>") << "a placeholder shows as written";
    restAt(Point(10, 10), "Press <Cr> here");
    EXPECT_EQ(shownText(), "<Jc>Press <<Cr> here");
}

TEST_F(PopupHelpTest, theBoxFitsTheTextBelowThePointerAndInsideTheParent) {
    restAt(Point(10, 10), "hello");
    const MarkupLayout& layout = tip->textList()->markup();
    // The list is laid out 300 wide, so the text may start well inside it. Measuring from the
    // smallest line offset to the largest right edge leaves that empty lead out of the box.
    const std::int32_t textWidth = layout.maxRight() - layout.minAlignOffset();
    // The top is the pointer's 10 plus 32. The box adds 3 on the left and right of the text and 2
    // above and below it.
    EXPECT_EQ(tip->rect(), Rect(10, 42, 10 + textWidth + 6, 42 + layout.height() + 4));
    // The list is shifted left by the empty lead so that the text starts 3 inside the box. With a
    // lead of 130 the list would stand at -127.
    EXPECT_EQ(tip->textList()->topLeft(), Point(3 - layout.minAlignOffset(), 2));
    EXPECT_EQ(tip->textList()->width(), 300);

    restAt(Point(295, 10), "hello");
    EXPECT_EQ(tip->rect().right, 300) << "near the right edge it touches the parent's edge";
    restAt(Point(100, 290), "hello");
    // 290 + 32 is already past the parent's bottom at 300, so the box ends at the pointer's own
    // height and starts 20 to its right, at 120.
    EXPECT_EQ(tip->rect().bottom, 290) << "near the bottom it stands above the pointer";
    EXPECT_EQ(tip->rect().left, 120);
}

TEST_F(PopupHelpTest, aTallTextIsCutAndAnEmptyTextHidesKeepingThePlace) {
    std::string tall;
    for (int i = 0; i < 80; ++i) tall += "line\n";
    restAt(Point(0, 0), tall.c_str());
    // The list stops at 450 however many of the 80 lines are left over, and the margins of 2 above
    // and below give 454.
    EXPECT_EQ(tip->height(), 454);
    EXPECT_EQ(tip->textList()->height(), 450);
    const Rect before = tip->rect();
    tip->setText(String(""));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->rect(), before);
    tip->show();
    EXPECT_FALSE(tip->isVisible()) << "only a text shows it";
}

TEST_F(PopupHelpTest, theWindowManagerShowsItOverAWindowWithHelp) {
    controltest::ManualTicks ticks;
    // The fixture made the tip a child of the manager. It is detached first, so that the parent
    // check below proves the manager attached it when it showed it.
    manager.removeChild(tip);
    manager.setTooltipWindow(tip);
    auto* target = new WWindow(&manager, Rect(50, 50, 150, 100));
    target->helpText = "Some help";
    move(Point(60, 60));
    manager.frameTimeMs = 100000;
    manager.tick();
    EXPECT_EQ(tip->parent(), &manager);
    EXPECT_TRUE(tip->isVisible());
    // The pointer's 60 plus 32 gives 92, which is still inside the window ending at 100, so the
    // tip starts 4 below that edge.
    EXPECT_EQ(tip->topLeft().y, 104) << "32 below the pointer would lie on the window: it stands below it";
}

// The pointer rests on a control at the screen's edges (a column of buttons
// in the bottom-right corner as on the game bar, a tall panel, a wide strip):
// the tool tip stays inside the screen and off the control it describes.
TEST_F(PopupHelpTest, theToolTipStaysInsideTheScreenAndOffTheControlItDescribes) {
    controltest::ManualTicks ticks;
    manager.removeChild(tip);
    manager.setTooltipWindow(tip);
    struct Control {
        const char* name;
        Rect place;
        Point pointer;
    } const controls[] = {
        {"lowest button of the right column", Rect(260, 280, 300, 300), Point(295, 282)},
        {"a button above it", Rect(260, 236, 300, 256), Point(280, 254)},
        {"top of the right column", Rect(260, 0, 300, 20), Point(298, 2)},
        {"a tall panel on the left", Rect(0, 60, 40, 300), Point(5, 100)},
        {"a strip across the bottom", Rect(0, 270, 300, 300), Point(150, 285)},
        {"a strip across the top", Rect(0, 0, 250, 30), Point(120, 10)},
    };
    // The time only grows across the cases: the first control ticks at 1000 and 1010, the second
    // at 2010. Starting again from zero would let the time run backwards for the manager.
    std::uint32_t clock = 0;
    for (const Control& c : controls) {
        auto* control = new WWindow(&manager, c.place);
        control->helpText = "Opens the character sheet of the member";
        move(c.pointer);
        manager.frameTimeMs = (clock += 1000);
        manager.tick();
        ASSERT_TRUE(tip->isVisible()) << c.name;
        const Rect box = tip->rect();
        EXPECT_GE(box.left, 0) << c.name;
        EXPECT_GE(box.top, 0) << c.name;
        EXPECT_LE(box.right, manager.width()) << c.name;
        EXPECT_LE(box.bottom, manager.height()) << c.name;
        // An empty intersection means that the two rectangles share no pixel.
        EXPECT_TRUE(box.intersected(c.place).isEmpty()) << c.name << ": the box lies on its control";
        // Each control goes before the next is made, so a tip is tested against one control at a
        // time.
        delete control;
        move(Point(c.pointer.x, c.pointer.y - 1));
        manager.frameTimeMs = (clock += 10);
        manager.tick();
    }
}

// The game bar's corner: a column of buttons on the right and END TURN over
// its top. Whichever the pointer rests on, its tip covers none of the others
// (END TURN's once lay on SKL, KAV's on CHR) while there is room elsewhere.
TEST_F(PopupHelpTest, aToolTipCoversNoOtherControlWhereItCanStandElsewhere) {
    controltest::ManualTicks ticks;
    manager.removeChild(tip);
    manager.setTooltipWindow(tip);
    struct Control {
        const char* name;
        Rect place;
    } const controls[] = {
        {"END TURN", Rect(190, 176, 300, 196)}, {"SKL", Rect(254, 200, 300, 218)}, {"INV", Rect(254, 220, 300, 238)},
        {"CHR", Rect(254, 240, 300, 258)},      {"KAV", Rect(254, 260, 300, 278)}, {"MNU", Rect(254, 280, 300, 298)},
    };
    // All six buttons exist at once here, so every tip has the other five to keep clear of as
    // well.
    std::vector<WWindow*> windows;
    for (const Control& c : controls) {
        windows.push_back(new WWindow(&manager, c.place));
        windows.back()->helpText = String("Opens the ") + c.name + " screen of the member";
    }
    std::uint32_t clock = 0;
    for (const Control& rested : controls) {
        // Six in from the right edge and four below the top lies inside each button; for END TURN
        // that is (294, 180).
        const Point pointer(rested.place.right - 6, rested.place.top + 4);
        move(pointer);
        manager.frameTimeMs = (clock += 1000);
        manager.tick();
        ASSERT_TRUE(tip->isVisible()) << rested.name;
        const Rect box = tip->rect();
        EXPECT_GE(box.top, 0) << rested.name;
        EXPECT_LE(box.right, manager.width()) << rested.name;
        for (const Control& other : controls) {
            // The list includes the rested button itself, so its own tip must stay off it too.
            EXPECT_TRUE(box.intersected(other.place).isEmpty())
                << rested.name << "'s tip lies on " << other.name << " at " << box.left << "," << box.top;
        }
        // The pointer moves by one pixel and time by 10 ms before the next button, so that each
        // one begins with a new rest.
        move(Point(pointer.x - 1, pointer.y));
        manager.frameTimeMs = (clock += 10);
        manager.tick();
    }
    for (WWindow* window : windows) delete window;
}

// The turn panel in the screen's bottom-right corner: the "YOUR TURN:" label
// over END TURN and END COMBAT. Neither button's tip lies on the label, which
// has no help of its own, nor on the other button.
TEST_F(PopupHelpTest, aToolTipCoversNoLabelShownBesideItsControl) {
    controltest::ManualTicks ticks;
    manager.removeChild(tip);
    manager.setTooltipWindow(tip);
    const Rect panel(180, 255, 300, 300);
    // The label gets no helpText, so it can only count as something shown. It covers (191, 260) to
    // (292, 271), and the buttons start just below it at 276.
    auto* label = new WText(&manager, Rect(panel.left + 11, panel.top + 5, panel.left + 112, panel.top + 16),
                            String("YOUR TURN:"), 0);
    struct Control {
        const char* name;
        Rect place;
    } const controls[] = {
        {"END TURN", Rect(panel.left + 39, panel.top + 21, panel.left + 76, panel.top + 43)},
        {"END COMBAT", Rect(panel.left + 78, panel.top + 21, panel.left + 115, panel.top + 43)},
    };
    std::vector<WWindow*> windows;
    for (const Control& c : controls) {
        windows.push_back(new WWindow(&manager, c.place));
        windows.back()->helpText = String(c.name) + " of the squad";
    }
    std::uint32_t clock = 0;
    for (const Control& rested : controls) {
        // For END TURN this is (223, 280). A tip 32 lower would start at 312, below the screen's
        // 300, and the place right above the button belongs to the label.
        const Point pointer(rested.place.left + 4, rested.place.top + 4);
        move(pointer);
        manager.frameTimeMs = (clock += 1000);
        manager.tick();
        ASSERT_TRUE(tip->isVisible()) << rested.name;
        const Rect box = tip->rect();
        EXPECT_TRUE(box.intersected(label->rect()).isEmpty())
            << rested.name << "'s tip lies on the label at " << box.left << "," << box.top;
        for (const Control& other : controls)
            EXPECT_TRUE(box.intersected(other.place).isEmpty()) << rested.name << "'s tip lies on " << other.name;
        move(Point(pointer.x + 1, pointer.y));
        manager.frameTimeMs = (clock += 10);
        manager.tick();
    }
    for (WWindow* window : windows) delete window;
    delete label;
}

TEST_F(PopupHelpTest, aMarkupHelpTextKeepsItsTagsAndItsQuotedParts) {
    // This entry would replace the text "Pistol" if a markup help text were looked up like a plain
    // one; the last part of the test relies on it.
    Language::helpTexts.insert(String("Pistol"), String("not this"));
    restAt(Point(10, 10), markupHelpText(String("Jo<<Cr> <Cw>x2<C->")).c_str());
    EXPECT_EQ(shownText(), "<Jc>Jo<<Cr> <Cw>x2<C->") << "neither quoted again nor looked up";
    Image32 target(Point(300, 40));
    DrawContext context(&target, Rect(0, 0, 300, 40));
    // Whatever was drawn earlier is dropped, so the recorded glyphs come from this one draw of the
    // list.
    console->drawn.clear();
    tip->textList()->draw(context);
    EXPECT_EQ(console->text(), "Jo<Cr> x2") << "the glyphs: the name as typed, the count without its tags";
    restAt(Point(10, 10), markupHelpText(String("Pistol")).c_str());
    EXPECT_EQ(shownText(), "<Jc>Pistol");
    restAt(Point(10, 10), "");
    EXPECT_FALSE(tip->isVisible());
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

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
    EXPECT_EQ(shownText(), "<Jc>Leave the <<file>") << "a placeholder shows as written";
    restAt(Point(10, 10), "Press <Cr> here");
    EXPECT_EQ(shownText(), "<Jc>Press <<Cr> here");
}

TEST_F(PopupHelpTest, theBoxFitsTheTextBelowThePointerAndInsideTheParent) {
    restAt(Point(10, 10), "hello");
    const MarkupLayout& layout = tip->textList()->markup();
    const std::int32_t textWidth = layout.maxRight() - layout.minAlignOffset();
    EXPECT_EQ(tip->rect(), Rect(10, 42, 10 + textWidth + 6, 42 + layout.height() + 4));
    EXPECT_EQ(tip->textList()->topLeft(), Point(3 - layout.minAlignOffset(), 2));
    EXPECT_EQ(tip->textList()->width(), 300);

    restAt(Point(295, 10), "hello");
    EXPECT_EQ(tip->rect().right, 300) << "near the right edge it touches the parent's edge";
    restAt(Point(100, 290), "hello");
    EXPECT_EQ(tip->rect().bottom, 290) << "near the bottom it stands above the pointer";
    EXPECT_EQ(tip->rect().left, 120);
}

TEST_F(PopupHelpTest, aTallTextIsCutAndAnEmptyTextHidesKeepingThePlace) {
    std::string tall;
    for (int i = 0; i < 80; ++i) tall += "line\n";
    restAt(Point(0, 0), tall.c_str());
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
    manager.removeChild(tip);
    manager.setTooltipWindow(tip);
    auto* target = new WWindow(&manager, Rect(50, 50, 150, 100));
    target->helpText = "Some help";
    move(Point(60, 60));
    manager.frameTimeMs = 100000;
    manager.tick();
    EXPECT_EQ(tip->parent(), &manager);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->topLeft().y, 92);
}

TEST_F(PopupHelpTest, aMarkupHelpTextKeepsItsTagsAndItsQuotedParts) {
    Language::helpTexts.insert(String("Pistol"), String("not this"));
    restAt(Point(10, 10), markupHelpText(String("Jo<<Cr> <Cw>x2<C->")).c_str());
    EXPECT_EQ(shownText(), "<Jc>Jo<<Cr> <Cw>x2<C->") << "neither quoted again nor looked up";
    Image32 target(Point(300, 40));
    DrawContext context(&target, Rect(0, 0, 300, 40));
    console->drawn.clear();
    tip->textList()->draw(context);
    EXPECT_EQ(console->text(), "Jo<Cr> x2") << "the glyphs: the name as typed, the count without its tags";
    restAt(Point(10, 10), markupHelpText(String("Pistol")).c_str());
    EXPECT_EQ(shownText(), "<Jc>Pistol");
    restAt(Point(10, 10), "");
    EXPECT_FALSE(tip->isVisible());
}

}  // namespace

// The layout check over small window trees: a tidy screen passes, and each
// kind of fault planted in it (a window off the screen, a button under a
// sibling or under an opaque strip, a label of empty size, a text longer than
// its box, a label under a button's lamp or out of a frame in a background
// picture, a frame of a background picture or a text cut by a panel drawn
// later, two texts over each other, a tick over its label, a dialog on a tool
// window, a list row's text out of its row or its frame, in sight or scrolled
// out of it, a text past a scrolling pane's side, a pull-down choice wider
// than its box, the second line of a label on its face's lamp) fails it with
// the window's path and the rule. Judged from the picture the tree paints, a
// text across a frame its background draws without declaring it, and a text
// that does not stand out from its ground, fail too; letters wrapped in their
// own outline read on any ground, and a line drawn a letter at a time is no
// frame across its own letters.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/event/EventManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/object/Ref.h"
#include "engine/style/Style.h"
#include "tests/support/gui/LayoutCheck.h"

namespace {

using controltest::FakeFont;
using guicheck::checkLayout;
using guicheck::describe;

/// A button whose face picture holds a lamp at its left end: its label's room
/// is the plate right of the lamp, and its label is a caption child.
class WLampButton : public WButton {
public:
    WLampButton(WWindow* parent, const Rect& rect, const char* label)
        : WButton(parent, rect, EventCallback(), String()) {
        caption = new WText(this, Rect(kLampRight + 2, 0, width(), height()), String(label), Style::kLeft);
    }
    std::vector<Rect> drawnFrames() const override { return {Rect(kLampRight, 2, width() - 2, height() - 2)}; }
    static constexpr std::int32_t kLampRight = 24;
    WText* caption;
};

/// A button whose face holds a lamp at its left end and whose label breaks
/// into two lines, each centred in its half of the face.
class WTwoLineButton : public WButton {
public:
    WTwoLineButton(WWindow* parent, const Rect& rect, const char* label, const char* secondLine)
        : WButton(parent, rect, EventCallback(), String(label)), secondLine_(secondLine) {}
    std::vector<Rect> drawnFrames() const override { return {Rect(kLampRight, 2, width() - 2, height() - 2)}; }
    void draw(DrawContext& context) override {
        Style& look = controls::styleOf(*this);
        const std::int32_t half = height() / 2;
        look.drawText(context, labelFont(), color(), Rect(0, 0, width(), half), label(), Style::kCentred, false);
        look.drawText(context, labelFont(), color(), Rect(0, half, width(), height()), secondLine_, Style::kCentred,
                      false);
    }
    static constexpr std::int32_t kLampRight = 14;

private:
    String secondLine_;
};

/// A list row drawing its text a second time the given offset away: a shadow under it, or a second text.
class WShadowedRow : public WListItem {
public:
    WShadowedRow(const Point& size, const char* text, int offset)
        : WListItem(size, EventCallback(), EventCallback()), offset_(offset) {
        setText(String(text));
    }
    void draw(DrawContext& context) override {
        Style& look = controls::styleOf(*this);
        look.drawText(context, nullptr, look.color_windowText, Rect(2 + offset_, offset_, width(), height()), text(),
                      Style::kLeft, false);
        look.drawText(context, nullptr, look.color_windowText, Rect(2, 0, width(), height()), text(), Style::kLeft,
                      false);
    }

private:
    int offset_;
};

/// A list row that draws its text as it stands, however long.
class WPlainRow : public WListItem {
public:
    WPlainRow(const Point& size, const char* text) : WListItem(size, EventCallback(), EventCallback()) {
        setText(String(text));
    }
    void draw(DrawContext& context) override {
        Style& look = controls::styleOf(*this);
        look.drawText(context, nullptr, look.color_windowText, Rect(2, 0, width(), height()), text(), Style::kLeft,
                      false);
    }
};

/// A panel whose background picture draws boxes for texts.
class WBoxedPicture : public WWindow {
public:
    WBoxedPicture(WWindow* parent, const Rect& rect, std::vector<Rect> boxes)
        : WWindow(parent, rect), boxes_(std::move(boxes)) {}
    std::vector<Rect> drawnFrames() const override { return boxes_; }

private:
    std::vector<Rect> boxes_;
};

constexpr Color kWhite = Color(255, 255, 255, 255);
constexpr Color kSand = Color(120, 200, 230, 255);
constexpr Color kDarkBlue = Color(96, 0, 0, 255);

/// A panel whose picture is a plain ground with a portrait on its left: the
/// portrait's edges are a frame the panel draws and declares nowhere.
class WPortraitPanel : public WWindow {
public:
    WPortraitPanel(WWindow* parent, const Rect& rect, Color ground, Color portrait)
        : WWindow(parent, rect), ground_(ground), portrait_(portrait) {}
    void draw(DrawContext& context) override {
        context.rect(Rect(0, 0, width(), height()), ground_, 1, nullptr);
        context.rect(kPortrait, portrait_, 1, nullptr);
    }
    static constexpr Rect kPortrait = Rect(10, 10, 90, 110);

private:
    Color ground_;
    Color portrait_;
};

/// A label drawing its text over a copy of itself one pixel down and right, in another colour.
class WShadowedText : public WText {
public:
    WShadowedText(WWindow* parent, const Rect& rect, const char* text, ColorVector shadow)
        : WText(parent, rect, String(text), Style::kLeft), shadow_(shadow) {}
    void draw(DrawContext& context) override {
        Style& look = controls::styleOf(*this);
        look.drawText(context, nullptr, shadow_, Rect(1, 1, width(), height()), text(), Style::kLeft, false);
        look.drawText(context, nullptr, color(), Rect(0, 0, width(), height()), text(), Style::kLeft, false);
    }

private:
    ColorVector shadow_;
};

/// A label whose letters are pixels of its colour, each one wrapped in a
/// dark outline when asked, as an outline font draws them.
class WStrokedText : public WText {
public:
    WStrokedText(WWindow* parent, const Rect& rect, const char* text, bool outlined)
        : WText(parent, rect, String(text), Style::kLeft), outlined_(outlined) {}
    void draw(DrawContext& context) override {
        const Color ink = Style::toColor(color());
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(text().length()); ++i) {
            const std::int32_t x = FakeFont::kWidth * i + 2;
            if (outlined_) context.rect(Rect(x - 1, 0, x + 2, FakeFont::kHeight), Color(0, 0, 0, 255), 1, nullptr);
            context.rect(Rect(x, 1, x + 1, FakeFont::kHeight - 1), ink, 1, nullptr);
        }
        controls::styleOf(*this).drawText(context, nullptr, color(), Rect(0, 0, width(), height()), text(),
                                          Style::kLeft, false);
    }

private:
    bool outlined_;
};

/// A white panel whose picture draws a black line down it.
class WRuledPanel : public WWindow {
public:
    WRuledPanel(WWindow* parent, const Rect& rect, std::int32_t lineX) : WWindow(parent, rect), lineX_(lineX) {}
    void draw(DrawContext& context) override {
        context.rect(Rect(0, 0, width(), height()), Color(255, 255, 255, 255), 1, nullptr);
        context.rect(Rect(lineX_, 0, lineX_ + 1, height()), Color(0, 0, 0, 255), 1, nullptr);
    }

private:
    std::int32_t lineX_;
};

/// A label drawn a letter at a time, as a large font's line is, each
/// letter's top a bar that meets the next letter's.
class WLetterByLetter : public WText {
public:
    WLetterByLetter(WWindow* parent, const Rect& rect, const char* text)
        : WText(parent, rect, String(text), Style::kLeft) {
        setColor(ColorVector(0, 0, 0));
    }
    void draw(DrawContext& context) override {
        Style& look = controls::styleOf(*this);
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(text().length()); ++i) {
            const Rect cell(FakeFont::kWidth * i, 0, FakeFont::kWidth * (i + 1), FakeFont::kHeight);
            context.rect(Rect(cell.left, 2, cell.right, 4), Color(0, 0, 0, 255), 1, nullptr);
            look.drawText(context, nullptr, color(), cell, String(std::string(1, text()[i]).c_str()), Style::kLeft,
                          false);
        }
    }
};

class LayoutCheckTest : public testing::Test {
protected:
    LayoutCheckTest() : style(makeRef<Style>()), font(makeRef<FakeFont>()), manager(nullptr, withFont()) {
        eventManager().resetForTests();
        manager.setSize(Point(800, 600));
        // A screen as the front end lays one out: a panel, a row of buttons,
        // a check box, a list of more rows than it shows, a caption.
        screen = new WWindow(manager.root(), Rect(0, 0, 800, 600));
        panel = new WWindow(screen, Rect(100, 100, 500, 400));
        ok = new WButton(panel, Rect(20, 250, 120, 280), EventCallback(), String("Save"));
        cancel = new WButton(panel, Rect(140, 250, 240, 280), EventCallback(), String("Cancel"));
        box = new WCheckBox(panel, Rect(20, 200, 200, 220), EventCallback(), String("Show hints"), false);
        list = new WListBox(panel, Rect(20, 20, 380, 120));
        fillList(list, -1, "");
        caption = new WText(panel, Rect(20, 150, 380, 170), String("Choose a slot"), Style::kLeft);
    }
    ~LayoutCheckTest() override {
        screen->close(0);
        eventManager().resetForTests();
    }

    Style* withFont() {
        font->retain();  // the style's own reference
        style->font_normal = font.get();
        return style.get();
    }

    std::string faults() { return describe(checkLayout(manager)); }

    /// The faults judged with the picture the tree paints.
    std::string faultsInThePicture() {
        const guicheck::Picture picture = guicheck::paintedPicture(manager);
        guicheck::LayoutCheckOptions options;
        options.picture = &picture;
        return describe(checkLayout(manager, options));
    }

    /// In place of the screen: a light panel with a light portrait at (530, 110) to (610, 210).
    WPortraitPanel* portraitScreen() {
        screen->hide();
        auto* page = new WWindow(manager.root(), Rect(0, 0, 800, 600));
        return new WPortraitPanel(page, Rect(520, 100, 780, 300), kWhite, kSand);
    }

public:
    /// Twelve fitting rows, one of them (unless the index is -1) a plain row with the text given.
    static void fillList(WListBox* into, int longRow, const char* text) {
        std::vector<WListItem*> rows;
        for (int i = 0; i < 12; ++i)
            rows.push_back(i == longRow ? static_cast<WListItem*>(new WPlainRow(Point(340, 20), text))
                                        : new WStdItem(Point(340, 20), nullptr, String("Row"), EventCallback(),
                                                       EventCallback(), true, Style::kLeft, false));
        into->setItems(rows);
    }

    Ref<Style> style;
    Ref<FakeFont> font;
    WWindowManager manager;
    WWindow* screen;
    WWindow* panel;
    WButton* ok;
    WButton* cancel;
    WCheckBox* box;
    WListBox* list;
    WText* caption;
};

TEST_F(LayoutCheckTest, aTidyScreenWithAScrolledListPasses) {
    ASSERT_TRUE(list->canScroll()) << "the list holds rows below its foot";
    EXPECT_EQ(faults(), "");
}

TEST_F(LayoutCheckTest, judgingTheRowsOutOfSightLeavesTheListAsItWas) {
    list->setScrollOffset(40);
    const auto places = [this] {
        std::string text;
        for (const WListItem* row : list->items()) {
            const Rect& r = row->rect();
            text += (row->parent() == list ? "in " : "out ") + std::to_string(r.left) + "," + std::to_string(r.top) +
                    "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + "; ";
        }
        return text;
    };
    const std::string before = places();
    ASSERT_EQ(faults(), "");
    EXPECT_EQ(places(), before);
    EXPECT_EQ(list->getScrollOffset(), 40);
}

TEST_F(LayoutCheckTest, aRowsTextOverItsOwnShadowPassesButNotOverItsOwnCopyFurtherOff) {
    list->setItems({new WShadowedRow(Point(340, 20), "Attack", 1)});
    EXPECT_EQ(faults(), "");
    list->setItems({new WShadowedRow(Point(340, 20), "Flee", 4)});
    EXPECT_NE(faults().find("text \"Flee\""), std::string::npos) << faults();
}

TEST_F(LayoutCheckTest, aLabelOfTwoLinesEachInsideItsFacePasses) {
    new WTwoLineButton(panel, Rect(260, 200, 330, 240), "End", "Combat");
    EXPECT_EQ(faults(), "");
}

struct PlantedFault {
    const char* what;
    std::function<void(LayoutCheckTest&)> plant;
    const char* path;
    const char* rule;
};

class PlantedFaultTest : public LayoutCheckTest, public testing::WithParamInterface<PlantedFault> {};

TEST_P(PlantedFaultTest, failsNamingTheWindowAndTheRule) {
    GetParam().plant(*this);
    const std::string found = faults();
    EXPECT_NE(found.find(GetParam().path), std::string::npos) << found;
    EXPECT_NE(found.find(GetParam().rule), std::string::npos) << found;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PlantedFaultTest,
    testing::Values(
        PlantedFault{"screenAboveTheScreen", [](LayoutCheckTest& t) { t.screen->moveTo(Point(0, -40)); },
                     "/WWindow:", "partly outside the screen"},
        PlantedFault{"panelWhollyOffItsScreen", [](LayoutCheckTest& t) { t.panel->moveTo(Point(820, 100)); },
                     "/WWindow/WWindow:", "wholly outside its parent"},
        PlantedFault{"buttonPastItsPanel", [](LayoutCheckTest& t) { t.cancel->moveTo(Point(340, 250)); },
                     "/WWindow/WWindow/WButton \"Cancel\":", "partly outside its parent"},
        PlantedFault{"buttonUnderASibling",
                     [](LayoutCheckTest& t) {
                         // A picture laid on the row after it takes the clicks.
                         new WWindow(t.panel, Rect(10, 240, 130, 290));
                     },
                     "/WWindow/WWindow/WButton \"Save\":", "covered where it takes clicks"},
        PlantedFault{"buttonMovedUnderItsNeighbour", [](LayoutCheckTest& t) { t.ok->moveTo(Point(130, 250)); },
                     "WButton \"Save\":", "by /WWindow/WWindow/WButton \"Cancel\""},
        PlantedFault{"checkBoxLabelOfEmptySize", [](LayoutCheckTest& t) { t.box->label()->setSize(Point(0, 0)); },
                     "/WCheckBox/WText \"Show hints\":", "has an empty size"},
        PlantedFault{"buttonTextLongerThanItsBox",
                     [](LayoutCheckTest& t) { t.cancel->setText(String("Cancel and go back")); },
                     "WButton \"Cancel and go back\":", "is 102 wide in a box 98 wide"},
        PlantedFault{"buttonShowingItsKeyMark", [](LayoutCheckTest& t) { t.cancel->setText(String("~Cancel")); },
                     "WButton \"~Cancel\":", "shows its key mark \"~\""},
        PlantedFault{"captionLowerThanItsText", [](LayoutCheckTest& t) { t.caption->setSize(Point(360, 8)); },
                     "WText \"Choose a slot\":", "is 10 high in a box 8 high"},
        PlantedFault{"wrappedTextTallerThanItsBox",
                     [](LayoutCheckTest& t) {
                         t.caption->setTextFlags(Style::kWrappedLeft);
                         t.caption->setText(String("Choose a slot to save the game in, or type a new name"));
                         t.caption->setSize(Point(120, 20));
                     },
                     "WText \"Choose a slot to save the game", "high in a box 20 high"},
        PlantedFault{"labelUnderALamp",
                     [](LayoutCheckTest& t) {
                         auto* face = new WLampButton(t.panel, Rect(260, 250, 380, 280), "Briefings");
                         // Moved left to make room, it now starts on the lamp.
                         face->caption->moveTo(Point(10, 0));
                     },
                     "WLampButton \"Briefings\"/WText \"Briefings\":", "runs out of the frame"},
        PlantedFault{"textOutOfAFrameInABackgroundPicture",
                     [](LayoutCheckTest& t) {
                         // The list was widened; the box its picture draws was not.
                         auto* picture = new WBoxedPicture(t.screen, Rect(520, 100, 780, 300), {Rect(10, 10, 100, 30)});
                         new WText(picture, Rect(10, 10, 250, 30), String("As the mission says"), Style::kLeft);
                     },
                     "WText \"As the mission says\":", "runs out of the frame (530, 110, 620, 130)"},
        PlantedFault{"frameOfABackgroundPictureCutByATable",
                     [](LayoutCheckTest& t) {
                         auto* sheet = new WBoxedPicture(t.screen, Rect(520, 100, 780, 300), {Rect(10, 10, 200, 150)});
                         // The offer table laid over the sheet's lower right: the frame's rest sticks out.
                         new WWindow(t.screen, Rect(600, 200, 790, 320));
                         (void)sheet;
                     },
                     "WBoxedPicture:", "the frame (530, 110, 720, 250) its picture draws is cut by /WWindow/WWindow"},
        PlantedFault{"twoFramesOfOnePictureCrossing",
                     [](LayoutCheckTest& t) {
                         // A box drawn up over the foot of the list's frame above it.
                         new WBoxedPicture(t.screen, Rect(520, 100, 780, 300),
                                           {Rect(10, 10, 250, 150), Rect(10, 140, 250, 190)});
                     },
                     "WBoxedPicture:",
                     "the frame (530, 240, 770, 290) its picture draws crosses the frame (530, 110, 770, 250)"},
        PlantedFault{"twoTextsOverEachOther",
                     [](LayoutCheckTest& t) {
                         new WText(t.panel, Rect(40, 150, 380, 170), String("Current attributes"), Style::kLeft);
                     },
                     "WText \"Current attributes\":", "is drawn over text \"Choose a slot\""},
        PlantedFault{"textCutByAPanelDrawnLater",
                     [](LayoutCheckTest& t) {
                         // A table laid over the right end of the caption.
                         new WWindow(t.screen, Rect(160, 240, 400, 280));
                     },
                     "WText \"Choose a slot\":", "is cut by /WWindow/WWindow, drawn over part of it"},
        PlantedFault{"tickOverItsLabel", [](LayoutCheckTest& t) { t.box->setSize(Point(64, 20)); },
                     "/WCheckBox:", "its tick (125, 303, 136, 315) is drawn over its label \"Show hints\""},
        PlantedFault{"dialogOnATallToolWindowAtTheLargerSize",
                     [](LayoutCheckTest& t) {
                         t.manager.setSize(Point(1024, 768));
                         auto* tool = new WWindow(t.manager.root(), Rect(824, 0, 1024, 716));
                         auto* dialog = new WDialog(tool, Rect(0, 0, 200, 150), String("Load"));
                         dialog->setModalFlag();
                     },
                     "/WWindow/WDialog \"Load\":", "modal dialog hangs from /WWindow, not the root or a screen"},
        PlantedFault{"buttonUnderAnOpaqueStrip",
                     [](LayoutCheckTest& t) {
                         // The strip draws over the button but lets the clicks through.
                         auto* strip = new WWindow(t.screen, Rect(110, 340, 240, 390));
                         strip->setAttribute(WWindow::kMouseTransparent, true);
                     },
                     "WButton \"Save\":", "hidden whole under an opaque window while its panel /WWindow/WWindow shows"},
        PlantedFault{"listRowLongerThanItsRow",
                     [](LayoutCheckTest& t) {
                         t.fillList(t.list, 1, "Every soldier of the squad waits at the north gate for a signal");
                     },
                     "/WListBox/(anonymous namespace)::WPlainRow \"Every soldier",
                     "drawn at (2, 5, 356, 15) runs out of its row 340 x 20"},
        PlantedFault{"listRowOutOfSightLongerThanItsRow",
                     [](LayoutCheckTest& t) {
                         // The last row shows only when the list is scrolled to its foot.
                         t.fillList(t.list, 11, "Every soldier of the squad waits at the north gate for a signal");
                     },
                     "WPlainRow \"Every soldier of the squad waits\" (scrolled out of sight)",
                     "runs out of its row 340 x 20"},
        PlantedFault{"listRowOutOfAFrameInABackgroundPicture",
                     [](LayoutCheckTest& t) {
                         // The list was widened; the box its picture draws was not.
                         auto* picture = new WBoxedPicture(t.screen, Rect(520, 100, 780, 300), {Rect(10, 10, 100, 90)});
                         auto* options = new WListBox(picture, Rect(10, 10, 250, 90));
                         options->setItems({new WStdItem(Point(0, 20), nullptr, String("As the mission says"),
                                                         EventCallback(), EventCallback(), true, Style::kLeft, false)});
                     },
                     "WStdItem \"As the mission says\":",
                     "drawn at (532, 115, 640, 125) runs out of the frame (530, 110, 620, 190)"},
        PlantedFault{"pullDownChoiceWiderThanItsBox",
                     [](LayoutCheckTest& t) {
                         auto* choice = new WPullDownList(t.panel, Rect(260, 150, 380, 170), EventCallback());
                         choice->setEntries({String("Easy"), String("As the mission says")});
                     },
                     "/WPullDownList:", "choice \"As the mission says\" is 108 wide, shown in a box 95 wide"},
        PlantedFault{
            "secondLineOfALabelOnTheLamp",
            [](LayoutCheckTest& t) { new WTwoLineButton(t.panel, Rect(260, 200, 330, 240), "End", "Combat now"); },
            "WTwoLineButton \"End\":", "text \"Combat now\" drawn at (366, 325, 424, 335) runs out of the frame"},
        PlantedFault{"dialogOnAToolWindow",
                     [](LayoutCheckTest& t) {
                         auto* tool = new WWindow(t.manager.root(), Rect(600, 0, 800, 200));
                         auto* dialog = new WDialog(tool, Rect(0, 0, 200, 150), String("Open"));
                         dialog->setModalFlag();
                     },
                     "/WWindow/WDialog \"Open\":", "modal dialog hangs from /WWindow, not the root or a screen"}),
    [](const testing::TestParamInfo<PlantedFault>& info) { return std::string(info.param.what); });

TEST_F(LayoutCheckTest, aModalDialogOnTheRootCoversTheScreenBelowWithoutAFault) {
    auto* dialog = new WDialog(manager.root(), Rect(200, 200, 600, 400), String("Sure?"));
    dialog->setModalFlag();
    new WButton(dialog, Rect(150, 150, 250, 180), EventCallback(), String("Yes"));
    EXPECT_EQ(faults(), "");
    // Its own buttons are checked: one under a later sibling is a fault.
    new WWindow(dialog, Rect(140, 140, 260, 190));
    EXPECT_NE(faults().find("WButton \"Yes\": covered"), std::string::npos) << faults();
}

TEST_F(LayoutCheckTest, aPageOverTheScreenHidesItsButtonsWithoutAFaultButLosesNoClickWhereTheyShow) {
    // A page laid over the panel from elsewhere in the tree hides the Save button whole, with its panel.
    auto* page = new WWindow(screen, Rect(90, 90, 510, 410));
    EXPECT_EQ(faults(), "");
    // Transparent, it lets the button show but still takes its clicks.
    page->setAttribute(WWindow::kTransparent, true);
    EXPECT_NE(faults().find("WButton \"Save\": covered"), std::string::npos) << faults();
}

TEST_F(LayoutCheckTest, aModelessDialogThePlayerDragsAsideMayLieOverTheScreen) {
    new WDialog(manager.root(), Rect(100, 320, 400, 420), String("Log"));
    EXPECT_EQ(faults(), "");
}

TEST_F(LayoutCheckTest, aMenuDroppedOverTheScreenCoversItWithoutAFaultWhileItsOwnEntriesAreChecked) {
    // A menu dropped from the panel's top lies over the Save button until a click closes it.
    auto* menu = new WPullDown(panel, Rect(10, 230, 200, 250));
    menu->addEntry(new WPullDownItem(Point(0, 18), nullptr, String("Open"), EventCallback(), EventCallback(), false));
    menu->addEntry(
        new WPullDownItem(Point(0, 18), nullptr, String("Save As"), EventCallback(), EventCallback(), false));
    ASSERT_GT(menu->height(), 20) << "the menu reaches over the button row";
    EXPECT_EQ(faults(), "");
    // The rule still holds for a window that only looks like a menu.
    new WWindow(panel, Rect(10, 240, 130, 290));
    EXPECT_NE(faults().find("WButton \"Save\": covered"), std::string::npos) << faults();
}

TEST_F(LayoutCheckTest, aPickerHoldingTheMouseUntilTheNextPressMayLieOverButtons) {
    // A small picker opened by a right click lies over the Save button; the next press closes it.
    auto* picker = new WWindow(panel, Rect(10, 240, 130, 290));
    picker->captureMouseKeepHover();
    EXPECT_EQ(faults(), "");
    // Once it lets the mouse go, it is a window over the button like any other.
    picker->releaseMouse();
    EXPECT_NE(faults().find("WButton \"Save\": covered"), std::string::npos) << faults();
}

TEST_F(LayoutCheckTest, aButtonScrolledOutOfAPaneThatScrollsItIsNotHidden) {
    // A strip of rows taller than its pane, the last row's button below the pane's foot.
    auto* pane = new WWindow(panel, Rect(260, 150, 380, 240));
    auto* rows = new WWindow(pane, Rect(0, 0, 120, 200));
    new WButton(rows, Rect(10, 150, 110, 170), EventCallback(), String("Browse"));
    guicheck::LayoutCheckOptions scrolling;
    scrolling.scrollsChildren = [pane](const WWindow& window) { return &window == pane; };
    EXPECT_EQ(describe(checkLayout(manager, scrolling)), "");
    // A pane that does not scroll hides the button for good.
    EXPECT_NE(faults().find("WButton \"Browse\": hidden whole"), std::string::npos) << faults();
}

TEST_F(LayoutCheckTest, aTextInAPaneThatScrollsLiesAcrossInThePaneInSightOrOutOfIt) {
    auto* pane = new WWindow(panel, Rect(260, 150, 380, 240));
    auto* rows = new WWindow(pane, Rect(0, 0, 200, 200));
    new WText(rows, Rect(10, 10, 110, 30), String("Fits"), Style::kLeft);
    guicheck::LayoutCheckOptions scrolling;
    scrolling.scrollsChildren = [pane](const WWindow& window) { return &window == pane; };
    EXPECT_EQ(describe(checkLayout(manager, scrolling)), "");
    // Below the pane's foot, a row widened past the pane's right edge.
    new WText(rows, Rect(30, 150, 190, 170), String("As the mission says"), Style::kLeft);
    const std::string found = describe(checkLayout(manager, scrolling));
    EXPECT_NE(found.find("WText \"As the mission says\": text \"As the mission says\" drawn at (390, 405, 498, 415) "
                         "runs past the frame of /WWindow/WWindow/WWindow, 360 to 480 across"),
              std::string::npos)
        << found;
}

TEST_F(LayoutCheckTest, aWindowHoldingTheInputWhileWorkRunsMayCoverItsParentsButtons) {
    // A wait screen over the panel while work runs inside one call: the buttons wait for it.
    auto* wait = new WWindow(panel, Rect(0, 0, 400, 300));
    guicheck::LayoutCheckOptions holding;
    holding.holdsTheInput = [wait](const WWindow& window) { return &window == wait; };
    EXPECT_EQ(describe(checkLayout(manager, holding)), "");
    // Any other window laid over them is a fault.
    EXPECT_NE(faults().find("WButton \"Save\": covered"), std::string::npos) << faults();
}

TEST_F(LayoutCheckTest, aDisabledOrHiddenButtonMayLieUnderASibling) {
    new WWindow(panel, Rect(10, 240, 250, 290));
    ok->setEnabled(false);
    cancel->hide();
    EXPECT_EQ(faults(), "");
}

struct PictureCase {
    const char* what;
    /// Puts a text on the portrait panel.
    std::function<void(WPortraitPanel&)> plant;
    /// The rule broken, or empty when the picture shows the text clearly.
    const char* rule;
};

class PictureCaseTest : public LayoutCheckTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(PictureCaseTest, judgesTheTextFromThePixelsUnderIt) {
    GetParam().plant(*portraitScreen());
    const std::string found = faultsInThePicture();
    if (std::string(GetParam().rule).empty()) {
        EXPECT_EQ(found, "");
    } else {
        EXPECT_NE(found.find(GetParam().rule), std::string::npos) << found;
        EXPECT_EQ(found.find("\n"), found.size() - 1) << "one fault: " << found;
    }
}

/// A dark label of the portrait panel, placed in it.
WText* label(WWindow& panel, const Rect& place, const char* text, ColorVector colour = ColorVector(0, 0, 0)) {
    auto* made = new WText(&panel, place, String(text), Style::kLeft);
    made->setColor(colour);
    return made;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PictureCaseTest,
    testing::Values(
        PictureCase{"darkTextsOnThePortraitAndBesideIt",
                    [](WPortraitPanel& panel) {
                        label(panel, Rect(12, 50, 88, 60), "AVERAGE");
                        label(panel, Rect(100, 50, 250, 60), "70/70");
                    },
                    ""},
        PictureCase{"textAcrossThePortraitsSide",
                    [](WPortraitPanel& panel) { label(panel, Rect(60, 50, 160, 60), "AVERAGE"); },
                    "WText \"AVERAGE\": text \"AVERAGE\" at (580, 150, 622, 160) is crossed by an edge the picture "
                    "behind it draws, down at x 610"},
        PictureCase{"textAcrossThePortraitsFoot",
                    [](WPortraitPanel& panel) { label(panel, Rect(20, 104, 120, 114), "70/70"); },
                    "WText \"70/70\": text \"70/70\" at (540, 204, 570, 214) is crossed by an edge the picture "
                    "behind it draws, across at y 210"},
        PictureCase{"shadowedTextAcrossThePortraitsSide",
                    [](WPortraitPanel& panel) {
                        auto* text = new WShadowedText(&panel, Rect(60, 50, 160, 60), "AVERAGE", ColorVector(1, 1, 1));
                        text->setColor(ColorVector(0, 0, 0));
                    },
                    ""},
        PictureCase{"textHalfUnderADialogLaidOverIt",
                    [](WPortraitPanel& panel) {
                        label(panel, Rect(20, 120, 160, 130), "AVERAGE");
                        auto* dialog =
                            new WPortraitPanel(panel.parent(), Rect(560, 212, 720, 290), kDarkBlue, kDarkBlue);
                        dialog->setModalFlag();
                    },
                    ""},
        PictureCase{"textOnTheEdgeItEndsAt",
                    [](WPortraitPanel& panel) { label(panel, Rect(48, 50, 148, 60), "AVERAGE"); }, ""},
        PictureCase{"darkRedOnDarkBlue",
                    [](WPortraitPanel& panel) {
                        auto* well = new WPortraitPanel(&panel, Rect(100, 120, 250, 190), kDarkBlue, kDarkBlue);
                        label(*well, Rect(4, 4, 140, 14), "Frame 12 ms", ColorVector(0.5f, 0.0f, 0.0f));
                    },
                    "WText \"Frame 12 ms\": text \"Frame 12 ms\" at (624, 224, 686, 234) in #800000 stands out "
                    "from the pixels under it by 1."},
        PictureCase{"textInItsGroundsOwnColour",
                    [](WPortraitPanel& panel) { label(panel, Rect(100, 50, 250, 60), "Hidden", ColorVector(1, 1, 1)); },
                    "stands out from the pixels under it by 1.00, less than 3"},
        PictureCase{"lightTextOnLightGroundOverADarkShadow",
                    [](WPortraitPanel& panel) {
                        auto* text =
                            new WShadowedText(&panel, Rect(100, 50, 250, 60), "Shadowed", ColorVector(0, 0, 0));
                        text->setColor(ColorVector(1, 1, 0.9f));
                    },
                    ""},
        PictureCase{"lettersDrawnOneByOneWhoseTopsMeet",
                    [](WPortraitPanel& panel) { new WLetterByLetter(&panel, Rect(100, 50, 250, 60), "TACTICS"); }, ""},
        PictureCase{"lettersDrawnOneByOneAcrossThePortraitsSide",
                    [](WPortraitPanel& panel) { new WLetterByLetter(&panel, Rect(57, 50, 200, 60), "TACTICS"); },
                    "WLetterByLetter \"TACTICS\": text \"C\" at (607, 150, 613, 160) is crossed by an edge the "
                    "picture behind it draws, down at x 610"},
        PictureCase{"lettersRightUnderTheSideOfADialogLaidOverThePanel",
                    [](WPortraitPanel& panel) {
                        auto* text = new WStrokedText(&panel, Rect(100, 120, 250, 130), "Under", false);
                        text->setColor(ColorVector(0, 0, 0));
                        // The dialog's left side runs down onto the second letter's stroke.
                        auto* dialog =
                            new WPortraitPanel(panel.parent(), Rect(628, 150, 720, 220), kDarkBlue, kDarkBlue);
                        dialog->setModalFlag();
                    },
                    ""},
        PictureCase{"strokedLettersAcrossThePortraitsSide",
                    [](WPortraitPanel& panel) {
                        auto* text = new WStrokedText(&panel, Rect(80, 50, 200, 60), "Across", false);
                        text->setColor(ColorVector(0, 0, 0));
                    },
                    "WStrokedText \"Across\": text \"Across\" at (600, 150, 636, 160) is crossed by an edge the "
                    "picture behind it draws, down at x 610"},
        PictureCase{"aLineInTheLettersOwnColourDownAcrossThem",
                    [](WPortraitPanel& panel) {
                        auto* ruled = new WRuledPanel(&panel, Rect(100, 40, 250, 70), 17);
                        auto* text = new WStrokedText(ruled, Rect(0, 10, 150, 20), "Across", false);
                        text->setColor(ColorVector(0, 0, 0));
                    },
                    "WStrokedText \"Across\": text \"Across\" at (620, 150, 656, 160) is crossed by an edge the "
                    "picture behind it draws, down at x 637"},
        PictureCase{"paleLettersInADarkOutlineOnAWhiteGround",
                    [](WPortraitPanel& panel) {
                        auto* text = new WStrokedText(&panel, Rect(100, 50, 250, 60), "Outlined", true);
                        text->setColor(ColorVector(1, 1, 0.6f));
                    },
                    ""},
        PictureCase{"paleLettersWithoutAnOutlineOnAWhiteGround",
                    [](WPortraitPanel& panel) {
                        auto* text = new WStrokedText(&panel, Rect(100, 50, 250, 60), "Bare", false);
                        text->setColor(ColorVector(1, 1, 0.6f));
                    },
                    "WStrokedText \"Bare\": text \"Bare\" at (620, 150, 644, 160) in #FFFF99 stands out from the "
                    "pixels under it by 1."}),
    [](const testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.what); });

TEST_F(LayoutCheckTest, aContrastIsTheLighterOverTheDarkerWithGlare) {
    EXPECT_DOUBLE_EQ(guicheck::contrastRatio(0x000000, 0xFFFFFF), 21.0);
    EXPECT_DOUBLE_EQ(guicheck::contrastRatio(0x336699, 0x336699), 1.0);
    EXPECT_NEAR(guicheck::contrastRatio(0x777777, 0xFFFFFF), 4.48, 0.01);
}

}  // namespace

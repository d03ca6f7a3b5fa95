// The game's drop lists: the colour chooser and the text list open the
// picture panel below themselves and fill it with their own rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/WColorItem.h"
#include "common/WImagePullDown.h"
#include "common/WPullDownColorList.h"
#include "common/WSegmentColorPicker.h"
#include "common/colours/PlayerColours.h"
#include "common/tests/WidgetFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WText.h"
#include "engine/gui/WindowEvent.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"

namespace {

using controltest::ControlTest;
using controltest::FakeFont;
using widgettest::solidZar;

const std::string kTextClick = "sound/game/BUTN_Text.wav";
const std::string kPullDownClick = "sound/game/BUTN_PullDown.wav";
const Color kPanelColour(10, 20, 30, 255);

/// Draws a window and its children, each at its place, onto the target.
void drawTree(WWindow& window, DrawContext& context) {
    // The window goes first and its children over it in list order. Each child gets a context
    // shifted to its own corner, so its drawing starts from (0, 0) wherever it lies.
    window.draw(context);
    for (WWindow* child = window.firstChild(); child != nullptr; child = child->next()) {
        const auto at = context.createOffset(child->topLeft());
        drawTree(*child, *at);
    }
}

// Common ground for the drop list tests: sound names go to a log, the panel gets a picture, and
// helpers build the colour list and pick out its events.
class GamePullDownTest : public ControlTest {
protected:
    GamePullDownTest() {
        // The observer captures this, so the destructor has to clear it before the fixture goes
        // away.
        controls::setSoundObserverForTests([this](const String& name) { sounds.emplace_back(name.c_str()); });
        // The same 140 x 300 as the panel, so the picture covers it completely.
        files.set("gui/misc/drop_down.zar", solidZar(Point(140, 300), kPanelColour));
    }
    ~GamePullDownTest() override { controls::setSoundObserverForTests(nullptr); }

    /// The sixteen player colours.
    static std::vector<ColourEntry> playerColourTable() {
        std::vector<ColourEntry> colours;
        for (std::int32_t i = 0; i < 16; ++i) colours.push_back(playerColours(i));
        return colours;
    }
    /// A colour list at (20, 20), 40 x 14, with the player colours.
    WPullDownColorList* makeColourList() {
        auto* list = new WPullDownColorList(&manager, Rect(20, 20, 60, 34), receiver.callback());
        list->setColors(playerColourTable());
        return list;
    }
    // The receiver's callback is handed to every list built here, so events are sorted out by the
    // window they name.
    std::vector<const WindowEvent*> listEvents(const WWindow* list) const {
        std::vector<const WindowEvent*> found;
        for (const WindowEvent* e : receiver.of<WindowEvent>())
            if (e->window == list) found.push_back(e);
        return found;
    }

    std::vector<std::string> sounds;
};

TEST_F(GamePullDownTest, sixteenColoursOpenTheFullPanelWithTenPixelRowsFromTen) {
    WPullDownColorList* list = makeColourList();
    click(Point(25, 25));
    WImagePullDown* panel = list->dropList();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(sounds, std::vector<std::string>{kPullDownClick});
    EXPECT_EQ(panel->parent(), &manager) << "beside the list, so it covers the list's neighbours";
    // The list ends at y 34, so the panel starts at 38; 20 + 140 and 38 + 300 give the far corner.
    EXPECT_EQ(panel->rect(), Rect(20, 38, 160, 338)) << "4 below the list, 140 x 300 whatever the rows";
    ASSERT_NE(panel->background(), nullptr);
    std::int32_t index = 0;
    for (WWindow* child = panel->firstChild(); child != nullptr; child = child->next(), ++index) {
        auto* row = dynamic_cast<WColorItem*>(child);
        ASSERT_NE(row, nullptr);
        // Row 3 takes y 40 to 49, and row 15 ends at 170, well inside the panel. The cast above
        // also shows that the panel has no children other than colour rows.
        EXPECT_EQ(row->rect(), Rect(4, 10 + 10 * index, 136, 20 + 10 * index)) << index;
        EXPECT_EQ(row->index, index);
        EXPECT_TRUE(row->inset);
        EXPECT_EQ(row->color, playerColours(index).color);
    }
    EXPECT_EQ(index, 16);

    // The panel's picture under the rows; each colour x 14..126, y 2..8 of its row.
    Image32 target(Point(140, 300));
    DrawContext context(&target, Rect(0, 0, 140, 300));
    drawTree(*panel, context);
    const auto colourOf = [](std::int32_t i) { return colorToBytes(playerColours(i).color, 255); };
    EXPECT_EQ(target.getPixel(Point(2, 2)), kPanelColour);
    // First, middle and last row. For row 7 the top is 80, so its colour fills x 14 to 125 and y
    // 82 to 87; the pixels just outside, at x 13 and 126 and at y 81 and 88, still show the panel.
    for (const std::int32_t i : {0, 7, 15}) {
        const std::int32_t top = 10 + 10 * i;
        EXPECT_EQ(target.getPixel(Point(14, top + 2)), colourOf(i)) << i;
        EXPECT_EQ(target.getPixel(Point(125, top + 7)), colourOf(i)) << i;
        EXPECT_EQ(target.getPixel(Point(13, top + 4)), kPanelColour) << i;
        EXPECT_EQ(target.getPixel(Point(126, top + 4)), kPanelColour) << i;
        EXPECT_EQ(target.getPixel(Point(60, top + 1)), kPanelColour) << i;
        EXPECT_EQ(target.getPixel(Point(60, top + 8)), kPanelColour) << i;
    }
    // Under the mouse the colour grows to x 12..128 and the row's full height.
    move(Point(20 + 60, 38 + 10 + 10 * 3 + 5));
    // The mouse is at (80, 83), which is (60, 45) in the panel and so in row 3, at y 40 to 49.
    // This drawing goes over the first one; the panel's picture covers the old rows before the new
    // ones are drawn.
    drawTree(*panel, context);
    EXPECT_EQ(target.getPixel(Point(12, 40)), colourOf(3));
    EXPECT_EQ(target.getPixel(Point(127, 49)), colourOf(3));
    EXPECT_EQ(target.getPixel(Point(11, 45)), kPanelColour);
    EXPECT_EQ(target.getPixel(Point(128, 45)), kPanelColour);
    EXPECT_EQ(target.getPixel(Point(12, 52)), kPanelColour) << "the next row is not hovered";

    // Counts the panels among the manager's children, since a panel is added beside the list and
    // not in it.
    const auto panels = [&] {
        std::int32_t count = 0;
        for (WWindow* child = manager.firstChild(); child != nullptr; child = child->next())
            if (dynamic_cast<WImagePullDown*>(child) != nullptr) ++count;
        return count;
    };
    // A press that reaches the open list (the panel holds the mouse, so a
    // real click there first closes the panel) opens no second one.
    list->onMousePress(Point(5, 5), 1, 0);
    flush();
    // Both the count and the pointer are checked, since a panel that was closed and opened anew
    // would also give a count of one.
    EXPECT_EQ(panels(), 1);
    EXPECT_EQ(list->dropList(), panel);
    // Inside the list but above the panel, which starts at y 38, so for the panel this is a click
    // outside.
    click(Point(25, 25));
    flush();
    EXPECT_EQ(panels(), 0) << "the click outside the panel closed it";
    EXPECT_EQ(list->dropList(), nullptr);
}

TEST_F(GamePullDownTest, choosingAColourSelectsItClicksPostsOnceAndCloses) {
    WPullDownColorList* list = makeColourList();
    click(Point(25, 25));
    WImagePullDown* panel = list->dropList();
    ASSERT_NE(panel, nullptr);
    sounds.clear();
    // Row 5, counting from 0: the point is y 103 on screen and 65 in the panel, within the row's
    // 60 to 69.
    const Point fifth(20 + 60, 38 + 10 + 10 * 5 + 5);
    move(fifth);
    press(fifth);
    flush();
    EXPECT_TRUE(sounds.empty()) << "the press does nothing";
    EXPECT_EQ(list->getSelected(), 0);
    release(fifth);
    flush();
    EXPECT_EQ(list->getSelected(), 5);
    EXPECT_EQ(sounds, std::vector<std::string>{kTextClick});
    ASSERT_EQ(listEvents(list).size(), 1u);
    // The list lets go of the panel at once, while the panel itself is only marked for deletion.
    // Its state and result can therefore be read until flushDeletes runs below; after that the
    // pointer must not be used.
    EXPECT_EQ(list->dropList(), nullptr);
    EXPECT_TRUE(panel->hasState(WWindow::kDeletePending));
    EXPECT_EQ(panel->result(), 16);
    manager.flushDeletes();

    // Setting by code posts nothing, and an index outside is ignored.
    for (const std::int32_t index : {-1, 16, 9}) list->setSelected(index);
    flush();
    EXPECT_EQ(list->getSelected(), 9);
    EXPECT_EQ(listEvents(list).size(), 1u);
    // New colours start again at the first, even where 9 would still fit.
    list->setColors(playerColourTable());
    EXPECT_EQ(list->getSelected(), 0);
}

TEST_F(GamePullDownTest, aClickOutsideClosesThePanelAndTheListOpensAgain) {
    WPullDownColorList* list = makeColourList();
    click(Point(25, 25));
    ASSERT_NE(list->dropList(), nullptr);
    // Right of the panel, which ends at x 160, and above it. The press alone closes the panel; no
    // release is sent.
    press(Point(250, 10));
    flush();
    EXPECT_EQ(list->dropList(), nullptr);
    EXPECT_TRUE(listEvents(list).empty());
    manager.flushDeletes();
    click(Point(25, 25));
    EXPECT_NE(list->dropList(), nullptr);
}

TEST_F(GamePullDownTest, aDisabledColourListPlaysNothingAndOpensNothing) {
    WPullDownColorList* list = makeColourList();
    list->enabled = false;
    click(Point(25, 25));
    flush();
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(list->dropList(), nullptr);
    EXPECT_EQ(manager.lastChild(), list);
}

TEST_F(GamePullDownTest, theSwatchIsDrawnInTheSelectedColourThroughItsPalette) {
    // Set before the list is built, since the swatch is checked right after construction. White
    // scaled by a colour gives that colour, so the pixel can be compared with the player colour
    // itself, give or take 1 for rounding.
    files.set("gui/misc/multiplayer_color.zar", solidZar(Point(8, 6), Color(255, 255, 255, 255)));
    WPullDownColorList* list = makeColourList();
    ASSERT_NE(list->swatch(), nullptr);
    ASSERT_NE(list->swatch()->palette(), nullptr) << "the colour scale acts on a palette";
    Image32 target(Point(10, 10));
    DrawContext context(&target, Rect(0, 0, 10, 10));
    list->setSelected(2);
    list->draw(context);
    const Color red = colorToBytes(playerColours(2).color, 255);
    const Color got = target.getPixel(Point(3, 3));
    EXPECT_NEAR(got.r, red.r, 1);
    EXPECT_NEAR(got.g, red.g, 1);
    EXPECT_NEAR(got.b, red.b, 1);

    Image32 empty(Point(10, 10));
    DrawContext emptyContext(&empty, Rect(0, 0, 10, 10));
    list->setColors({});
    list->draw(emptyContext);
    EXPECT_EQ(empty.getPixel(Point(3, 3)), Color(0, 0, 0, 0)) << "no colours: nothing drawn";
}

TEST_F(GamePullDownTest, withoutPicturesThePanelHasNoBackgroundAndTheListNoSwatch) {
    // The fixture added the panel picture; the swatch's picture is not added in this test, so both
    // are absent.
    files.remove("gui/misc/drop_down.zar");
    WPullDownColorList* list = makeColourList();
    EXPECT_EQ(list->swatch(), nullptr);
    Image32 target(Point(40, 14));
    DrawContext context(&target, Rect(0, 0, 40, 14));
    list->draw(context);
    EXPECT_EQ(target.getPixel(Point(5, 5)), Color(0, 0, 0, 0));
    click(Point(25, 25));
    ASSERT_NE(list->dropList(), nullptr);
    EXPECT_EQ(list->dropList()->background(), nullptr);
    Image32 panelTarget(Point(140, 300));
    DrawContext panelContext(&panelTarget, Rect(0, 0, 140, 300));
    drawTree(*list->dropList(), panelContext);
    EXPECT_EQ(panelTarget.getPixel(Point(2, 2)), Color(0, 0, 0, 0)) << "no frame or fill of its own";
    // (20, 14) lies in row 0, whose colour covers x 14 to 125 and y 12 to 17.
    EXPECT_EQ(panelTarget.getPixel(Point(20, 14)), colorToBytes(playerColours(0).color, 255)) << "the rows still draw";
}

TEST_F(GamePullDownTest, thePickersSwatchesShrinkUnlessHoveredAndAReleaseChoosesOne) {
    auto* picker = new WSegmentColorPicker(&manager, Point(0, 0), TintEntry(), receiver.callback(), 3);
    auto* black = dynamic_cast<WColorItem*>(picker->presetList()->items()[7]);
    ASSERT_NE(black, nullptr);
    // Unlike the drop list's rows, this swatch has inset off: it fills its full 8 x 8 when hovered
    // and loses 2 pixels on each side otherwise.
    EXPECT_FALSE(black->inset);
    EXPECT_EQ(black->swatchRect(), Rect(2, 2, 6, 6)) << "8 x 8 less 2 on every side";
    const Point centre(black->screenOrigin().x + 4, black->screenOrigin().y + 4);
    move(centre);
    EXPECT_EQ(black->swatchRect(), Rect(0, 0, 8, 8));
    click(centre);
    flush();
    EXPECT_EQ(picker->button()->swatchColor, ColorVector(0, 0, 0)) << "one click chooses";
    EXPECT_EQ(picker->presetList()->parent(), picker) << "a list box is not a drop list: nothing closes";
    EXPECT_FALSE(picker->hasState(WWindow::kDeletePending));
}

class GameTextListTest : public GamePullDownTest {
protected:
    // The lists take their colours from the manager's style, so it is set before a test builds
    // one. The plain font pointer lets tests read back the texts drawn.
    GameTextListTest() : style(makeRef<Style>()) {
        style->font_normal = font = new FakeFont();
        style->color_consoleGreen = ColorVector(0.0f, 1.0f, 0.0f);
        style->color_consoleSelect = ColorVector(1.0f, 1.0f, 0.0f);
        manager.setStyle(style.get());
    }
    // Deletes the windows while the style is still alive, since members go only after this body.
    // The loop ends because each deleted child leaves the manager's list.
    ~GameTextListTest() override {
        while (WWindow* child = manager.firstChild()) delete child;
    }

    Ref<Style> style;
    FakeFont* font;
};

TEST_F(GameTextListTest, theTextListOpensSixteenPixelRowsInConsoleColoursAndPostsTheChoice) {
    auto* list = new WQELPullDownList(&manager, Rect(20, 20, 140, 40), receiver.callback());
    list->setEntries({String("low"), String("medium"), String("high")});
    list->open();
    auto* panel = dynamic_cast<WImagePullDown*>(list->dropWindow());
    ASSERT_NE(panel, nullptr);
    // The panel is 140 wide like its picture, not 120 like the list; its top is 40 + 4.
    EXPECT_EQ(panel->rect(), Rect(20, 44, 160, 344));
    std::vector<WQELPullDownItem*> rows;
    for (WWindow* child = panel->firstChild(); child != nullptr; child = child->next())
        rows.push_back(dynamic_cast<WQELPullDownItem*>(child));
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_NE(rows[i], nullptr);
        const auto top = static_cast<std::int32_t>(10 + 16 * i);
        EXPECT_EQ(rows[i]->rect(), Rect(4, top, 136, top + 16)) << i;
        EXPECT_EQ(rows[i]->icon(), nullptr);
    }

    Image32 target(Point(140, 300));
    DrawContext context(&target, Rect(0, 0, 140, 300));
    // (70, 75) on screen is y 31 in the panel, inside row 1's 26 to 41.
    const Point second(20 + 50, 44 + 10 + 16 + 5);
    move(second);
    // Forgets texts drawn earlier, so that the strings below hold this one drawing.
    font->drawn.clear();
    drawTree(*panel, context);
    // Texts are joined per colour in the order drawn. Exactly "lowhigh" means that both other rows
    // were drawn once, in order, and that neither took the highlight.
    std::string green;
    std::string selected;
    for (const FakeFont::Drawn& d : font->drawn) {
        if (d.colour == style->color_consoleGreen) green += d.text;
        if (d.colour == style->color_consoleSelect) selected += d.text;
    }
    EXPECT_EQ(green, "lowhigh");
    EXPECT_EQ(selected, "medium") << "the row under the mouse";
    EXPECT_EQ(target.getPixel(Point(2, 2)), kPanelColour);

    sounds.clear();
    click(second);
    flush();
    EXPECT_STREQ(list->getSelectedText().c_str(), "medium");
    EXPECT_EQ(list->dropWindow(), nullptr);
    EXPECT_EQ(sounds, std::vector<std::string>{kTextClick});
    EXPECT_EQ(listEvents(list).size(), 1u);
    EXPECT_TRUE(panel->hasState(WWindow::kDeletePending));

    manager.flushDeletes();
    list->open();
    ASSERT_NE(list->dropWindow(), nullptr);
    WPullDown* again = list->dropWindow();
    list->open();
    EXPECT_EQ(list->dropWindow(), again) << "nothing while the panel is open";
}

TEST_F(GameTextListTest, theTextListHasNoArrowOpensOnAPressAnywhereAndShowsTheParentThroughItsBox) {
    auto* list = new WQELPullDownList(&manager, Rect(20, 20, 140, 40), receiver.callback());
    list->setEntries({String("low"), String("high")});
    EXPECT_EQ(list->button(), nullptr);
    for (WWindow* child = list->firstChild(); child != nullptr; child = child->next())
        EXPECT_EQ(child, list->label()) << "the shown text is the only child";
    EXPECT_EQ(list->label()->color(), style->color_consoleGreen);
    EXPECT_TRUE(list->isTransparent());

    // The press lands where the toolkit's arrow would be.
    click(Point(130, 30));
    EXPECT_EQ(sounds, std::vector<std::string>{kPullDownClick});
    EXPECT_NE(dynamic_cast<WImagePullDown*>(list->dropWindow()), nullptr);

    Image32 target(Point(120, 20));
    // Plays the parent's picture already drawn under the list, so the test can see how much of it
    // shows through.
    target.rect(Rect(0, 0, 120, 20), Color(200, 100, 50, 255), true, nullptr);
    DrawContext context(&target, Rect(0, 0, 120, 20));
    list->draw(context);
    // The first value given to Color is the blue one: (200, 100, 50) reads as b 200, g 100, r 50,
    // and halving gives 100, 50 and 25.
    const Color seen = target.getPixel(Point(110, 10));
    EXPECT_NEAR(seen.b, 100, 1) << "half of the parent's picture";
    EXPECT_NEAR(seen.g, 50, 1);
    EXPECT_NEAR(seen.r, 25, 1);

    // The last argument turns the list's own background off; the pixel then keeps its exact value,
    // so no tolerance is needed.
    auto* bare = new WQELPullDownList(&manager, Rect(20, 60, 140, 80), receiver.callback(), false);
    Image32 plain(Point(120, 20));
    plain.rect(Rect(0, 0, 120, 20), Color(200, 100, 50, 255), true, nullptr);
    DrawContext plainContext(&plain, Rect(0, 0, 120, 20));
    bare->draw(plainContext);
    EXPECT_EQ(plain.getPixel(Point(110, 10)), Color(200, 100, 50, 255)) << "no background, no box";
}

}  // namespace

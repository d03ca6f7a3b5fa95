/*
 * Checks the slider that picks the editing height, scrolls and zooms its window of levels and
 * hides single levels of the map. A drag is played as key state plus mouse calls, because the
 * button and the space key together decide what it does: left selects, left with space scrolls,
 * right flips visibility, right with space zooms. Levels follow from the first visible one,
 * base(), and a row number: base 110 and row 5 give 115. Changes of the level reach a listener
 * through queued events, so counts are read after a flush.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/WEditorMain.h"
#include "editor/WHeightSlider.h"
#include "editor/tests/EditorFixture.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/window/KeyState.h"
#include "engine/window/MouseEvent.h"

namespace {

using editortest::EditorTest;

/// Counts the slider's notifications.
class SliderListener : public EventHandler {
public:
    void onChange(WindowEvent* event) {
        (void)event;
        ++notifications;
    }
    int notifications = 0;
};

/// A 30 x 810 slider: with 80 rows a row is 10 pixels, row i's tick at 800 - 10 i.
class HeightSliderTest : public EditorTest {
protected:
    // The flush delivers the notification sent on creation, so each test begins with a count of
    // one.
    HeightSliderTest()
        : slider(new WHeightSlider(holder, Rect(0, 0, 30, 810), EventCallback(&listener, &SliderListener::onChange))) {
        flushEvents();
        theWorld->map.createGrid(WEditorMain::emptyLevelBounds());
    }
    ~HeightSliderTest() override { resetKeyStateForTests(); }

    static void hold(std::uint8_t code, bool down) {
        std::uint16_t modifiers = 0;
        updateKeyState(code, down ? 1 : 0, modifiers);
    }
    /// Presses at the row's tick, moves through the rows, releases at the last.
    void drag(std::uint8_t button, std::int32_t fromY, std::int32_t toY, bool space) {
        // Button number and key code must name the same button, since the slider is given both the
        // event and the key state.
        const std::uint8_t buttonKey = button == 1 ? WHeightSlider::kLeftButtonKey : WHeightSlider::kRightButtonKey;
        hold(WHeightSlider::kSpaceKey, space);
        hold(buttonKey, true);
        slider->onMousePress(Point(10, fromY), button, 0);
        // Half a row per move, so a drag meets each row more than once. The distance has to be a
        // multiple of 5, or the loop below would step over its end.
        const std::int32_t step = toY > fromY ? 5 : -5;
        for (std::int32_t y = fromY; y != toY; y += step) slider->onMouseMove(Point(10, y + step), 0);
        // The key goes up before the release event is handled, and space is let go after it.
        hold(buttonKey, false);
        slider->onMouseRelease(Point(10, toY), button, 0);
        hold(WHeightSlider::kSpaceKey, false);
        flushEvents();
    }
    static std::int32_t rowY(std::int32_t row) { return 800 - 10 * row; }
    // Asks the map about each of the 256 levels, so a flip outside the visible rows would show up
    // too.
    std::vector<std::int32_t> hiddenLevels() const {
        std::vector<std::int32_t> hidden;
        for (std::int32_t level = 0; level < 256; ++level)
            if (theWorld->map.getLevelVisibility(level) == 0) hidden.push_back(level);
        return hidden;
    }

    // Declared ahead of the slider, whose constructor is handed a callback to it.
    SliderListener listener;
    WHeightSlider* slider;
};

TEST_F(HeightSliderTest, theChosenLevelsNumberAndTheHiddenMarksLieOnPlainPlates) {
    controltest::FakeFont font;
    // Lends the fake font to the style for this test, so that texts and pen positions are
    // recorded.
    const controltest::LentFont lent(style->font_normal, font);
    // Level 128's row lies on the edge of two bands; 100 is below zero and
    // drawn in red; the level above 140 is hidden, so 140's row carries its mark.
    theWorld->map.setLevelVisibility(141, 0);
    for (const std::int32_t level : {128, 140, 100}) {
        SCOPED_TRACE(level);
        slider->setLevel(level);
        Image32 picture(Point(slider->width(), slider->height()));
        DrawContext context(&picture, Rect(0, 0, slider->width(), slider->height()));
        // Forgets the labels of the previous level, leaving those of this one drawing.
        font.drawn.clear();
        slider->draw(context);
        ASSERT_FALSE(font.drawn.empty());
        for (const controltest::FakeFont::Drawn& label : font.drawn) {
            SCOPED_TRACE(label.text);
            // The area a label covers: its pen position plus the fixed glyph width times the
            // number of characters.
            const Rect box(label.pen.x, label.pen.y,
                           label.pen.x + controltest::FakeFont::kWidth * static_cast<std::int32_t>(label.text.size()),
                           label.pen.y + controltest::FakeFont::kHeight);
            // The corner pixel stands for the plate's colour; each other pixel under the label
            // must equal it, so a line or band edge crossing the text is counted.
            const Color ground = picture.getPixel(Point(box.left, box.top));
            EXPECT_NE(ground, Color(0, 0, 0, 255)) << "not on a row line";
            std::int32_t others = 0;
            for (std::int32_t y = box.top; y < box.bottom; ++y)
                for (std::int32_t x = box.left; x < box.right; ++x) others += picture.getPixel(Point(x, y)) != ground;
            EXPECT_EQ(others, 0) << "no line or band edge under the text at " << box.left << ", " << box.top;
        }
    }
    theWorld->map.setLevelVisibility(141, 1);
}

TEST_F(HeightSliderTest, startsAtLevel128AfterOneNotificationAndSetLevelStaysInTheWindow) {
    EXPECT_EQ(slider->getLevel(), 128);
    EXPECT_EQ(listener.notifications, 1);
    struct Case {
        std::int32_t asked, level;
    };
    // 80 rows from base 110 end at 110 + 79 = 189, so 300 is cut to 189 and 0 is raised to 110,
    // while 150 fits.
    for (const Case c : {Case{300, 189}, Case{0, 110}, Case{150, 150}}) {
        slider->setLevel(c.asked);
        EXPECT_EQ(slider->getLevel(), c.level) << c.asked;
        EXPECT_EQ(slider->base(), 110) << "the visible window never moves";
    }
    flushEvents();
    // The one from creation plus one for each of the three changes.
    EXPECT_EQ(listener.notifications, 4);
}

TEST_F(HeightSliderTest, theWheelMovesTheLevelByItsAmountWithinTheWindow) {
    slider->onMouseWheel(Point(10, 10), 3.0f, 0);
    EXPECT_EQ(slider->getLevel(), 131);
    // 131 - 100 would be 31, which lies under the window and is held at its lowest level.
    slider->onMouseWheel(Point(10, 10), -100.0f, 0);
    EXPECT_EQ(slider->getLevel(), 110);
}

TEST_F(HeightSliderTest, aLeftClickSelectsTheRowAndAScrollDragStopsAtZero) {
    drag(1, rowY(5), rowY(5), false);
    EXPECT_EQ(slider->getLevel(), 115);
    const int before = listener.notifications;
    // Dragging upwards with space lowers the visible levels, never below 0.
    drag(1, 800, 0, true);
    EXPECT_EQ(slider->base(), 30);
    drag(1, 800, 0, true);
    drag(1, 800, 0, true);
    EXPECT_EQ(slider->base(), 0);
    // The level is base plus row, 0 + 5.
    EXPECT_EQ(slider->getLevel(), 5) << "the selected row moves with the window";
    EXPECT_EQ(listener.notifications, before) << "scrolling sends nothing";
}

TEST_F(HeightSliderTest, zoomingKeepsBetweenFifteenRowsAndAThirdOfTheHeight) {
    // Right button with space: upwards means fewer rows, downwards more.
    drag(2, 400, 0, true);
    EXPECT_EQ(slider->count(), WHeightSlider::kMinRows);
    drag(2, 0, 800, true);
    drag(2, 0, 800, true);
    EXPECT_EQ(slider->count(), 810 / 3);
    // The same button without space flips levels, so the zoom must keep out of that path.
    EXPECT_TRUE(hiddenLevels().empty()) << "a zoom flips nothing";
}

TEST_F(HeightSliderTest, aSlowZoomDragAddsUpItsPixels) {
    drag(2, 400, 0, true);
    ASSERT_EQ(slider->count(), WHeightSlider::kMinRows);
    // One pixel at a time through the window manager, as a slow hand moves the mouse.
    hold(WHeightSlider::kSpaceKey, true);
    hold(WHeightSlider::kRightButtonKey, true);
    MouseMoveEvent start(10, 100, 0, 0);
    // Brings the pointer to the starting place before the press, as the manager sees it with a
    // real mouse.
    manager.evtMouseMove(&start);
    MousePressEvent press(10, 100, 2, 0, 0);
    manager.evtMousePress(&press);
    // At 15 rows one pixel adds just 0.3 of a row. Were each result rounded to whole rows, the
    // count would stay at 15 for ever, so the fractions have to be carried along.
    for (std::int32_t y = 101; y <= 300; ++y) {
        MouseMoveEvent move(10, y, 0, 0);
        manager.evtMouseMove(&move);
    }
    hold(WHeightSlider::kRightButtonKey, false);
    MouseReleaseEvent release(10, 300, 2, 0, 0);
    manager.evtMouseRelease(&release);
    hold(WHeightSlider::kSpaceKey, false);
    flushEvents();
    // 200 steps of 2 % each: about 15 x 1.02^200, held to a third of the height.
    EXPECT_EQ(slider->count(), 810 / 3);

    drag(2, 400, 0, true);
    ASSERT_EQ(slider->count(), WHeightSlider::kMinRows);
    hold(WHeightSlider::kSpaceKey, true);
    hold(WHeightSlider::kRightButtonKey, true);
    manager.evtMouseMove(&start);
    manager.evtMousePress(&press);
    // Ten moves, few enough to stay clear of the upper limit and so to check the rate itself.
    for (std::int32_t y = 101; y <= 110; ++y) {
        MouseMoveEvent move(10, y, 0, 0);
        manager.evtMouseMove(&move);
    }
    hold(WHeightSlider::kRightButtonKey, false);
    MouseReleaseEvent shortRelease(10, 110, 2, 0, 0);
    manager.evtMouseRelease(&shortRelease);
    hold(WHeightSlider::kSpaceKey, false);
    flushEvents();
    EXPECT_EQ(slider->count(), 18) << "15 x 1.02^10 is 18.3";
}

TEST_F(HeightSliderTest, aRightClickFlipsOneLevelAndARightDragFlipsEachLevelOnce) {
    // A drag that ends where it starts is a click; row 10 is level 110 + 10 = 120.
    drag(2, rowY(10), rowY(10), false);
    EXPECT_EQ(hiddenLevels(), std::vector<std::int32_t>{120});
    drag(2, rowY(10), rowY(10), false);
    EXPECT_TRUE(hiddenLevels().empty()) << "flipped back";

    // Two moves fall on each row here, and a level must still flip a single time.
    drag(2, rowY(20), rowY(24), false);
    EXPECT_EQ(hiddenLevels(), (std::vector<std::int32_t>{130, 131, 132, 133, 134}));
    drag(2, rowY(24), rowY(20), false);
    EXPECT_TRUE(hiddenLevels().empty()) << "a drag downwards flips the same five";
    EXPECT_TRUE(theWorld->map.listsChanged());
}

TEST_F(HeightSliderTest, heightBandColoursAreTheTriplesScaledToUnitLength) {
    struct Case {
        std::int32_t level;
        float r, g, b;
    };
    // The pairs 62 and 63, and 205 and 206, lie on either side of a band edge. A level below zero
    // takes the lowest band's colour, so -5 equals 62. The squares add up to one: 0.3269² +
    // 0.3269² + 0.8867² is about 1.
    for (const Case c : {Case{62, 0.3269f, 0.3269f, 0.8867f}, Case{63, 0.3269f, 0.8867f, 0.3269f},
                         Case{128, 0.2908f, 0.7889f, 0.5414f}, Case{205, 0.6277f, 0.6277f, 0.4603f},
                         Case{206, 0.5508f, 0.6271f, 0.5508f}, Case{-5, 0.3269f, 0.3269f, 0.8867f}}) {
        const ColorVector colour = heightBandColor(c.level);
        EXPECT_NEAR(colour.r, c.r, 5e-5f) << c.level;
        EXPECT_NEAR(colour.g, c.g, 5e-5f) << c.level;
        EXPECT_NEAR(colour.b, c.b, 5e-5f) << c.level;
    }
}

TEST_F(HeightSliderTest, theFramesHooksGiveTheMapTheBandColours) {
    // The fixture's own slider goes before the frame brings up one of its own.
    delete slider;
    openFrame();
    const ColorVector hooked = MapEditorHooks::current().heightBandColor(128);
    EXPECT_EQ(hooked.g, heightBandColor(128).g);
    EXPECT_EQ(frame->heightNotifications(), 1);
    EXPECT_EQ(frame->heightSlider()->getLevel(), 128);
}

}  // namespace

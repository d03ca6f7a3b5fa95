/*
 * Checks the conversions between hue, saturation, value, bytes and bar positions as plain
 * functions, then the picker control that builds on them. The picker's mode puts one colour
 * component on the vertical bar and the other two on a square field, both measured from 0 to 260.
 * Tests set colours from code or drag with the mouse, then compare positions, colour, posted
 * events and drawn pixels. Only drags post events; changes made from code stay silent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"
#include "engine/time/Clock.h"
#include "engine/time/TimeManager.h"
#include "platform/os/Os.h"

namespace {

using controltest::ControlTest;
using controltest::ManualTicks;

// One pixel of the field is worth 1 / 260, about 0.0038, so this tolerance still tells
// neighbouring positions apart.
void expectPickerColor(const ColorVector& actual, const ColorVector& expected, const char* what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4f) << what;
}

TEST(ColorConversionTest, hsvToRgbCoversEverySectorAndTheOddHues) {
    struct Case {
        float h, s, v;
        ColorVector expected;
        const char* what;
    };
    // Hue is given in turns and split into six sectors. For 0.95 the product with 6 is 5.7, the
    // last sector at 0.7: with saturation 0.5 green is at the floor of 0.5 and blue has fallen to
    // 1 - 0.5 * 0.7 = 0.65. Hues of 1 or more are not wrapped but treated as 0, so 3.5 gives red
    // where wrapping would give cyan. Just below 1 the blue has faded to almost nothing, which is
    // red again within the tolerance.
    const Case cases[] = {
        {0.0f, 1.0f, 1.0f, {1, 0, 0}, "red"},
        {1.0f / 3.0f, 1.0f, 1.0f, {0, 1, 0}, "a third turn is green"},
        {2.0f / 3.0f, 1.0f, 1.0f, {0, 0, 1}, "two thirds are blue"},
        {1.0f / 6.0f, 1.0f, 1.0f, {1, 1, 0}, "yellow"},
        {0.5f, 1.0f, 0.5f, {0, 0.5f, 0.5f}, "dark cyan"},
        {5.0f / 6.0f, 1.0f, 1.0f, {1, 0, 1}, "magenta"},
        {0.95f, 0.5f, 1.0f, {1, 0.5f, 0.65f}, "the last sector"},
        {1.0f, 1.0f, 1.0f, {1, 0, 0}, "a whole turn counts as 0"},
        {0.99999994f, 1.0f, 1.0f, {1, 0, 0}, "the float just below a turn is red"},
        {0.9999999f, 1.0f, 1.0f, {1, 0, 0}, "and the one below it"},
        {3.5f, 1.0f, 1.0f, {1, 0, 0}, "more than a turn counts as 0 too"},
        {-0.1f, 1.0f, 1.0f, {0, 0, 0}, "a negative hue is black"},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f, {0, 0, 0}, "no hue at all is black"},
        {0.3f, 0.0f, 0.25f, {0.25f, 0.25f, 0.25f}, "no saturation is grey"},
    };
    for (const Case& c : cases) expectPickerColor(hsvToRgb(c.h, c.s, c.v), c.expected, c.what);
}

TEST(ColorConversionTest, rgbToHsvGivesTurnsAndZeroForGreys) {
    struct Case {
        ColorVector c;
        float h, s, v;
    };
    // With red largest the hue comes from (green - blue) / range / 6. For (1, 0, 0.5) that is
    // -1/12, and a turn is added to give 11/12. For (2, 1, 0) it is 1/12, with value 2, so value
    // is not limited to 1. Greys have no range to divide by and report hue 0 and saturation 0.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f}, 0, 0, 0.5f}, {{0, 0, 0}, 0, 0, 0},
        {{0, 0, 1}, 2.0f / 3.0f, 1, 1},   {{1, 0, 0}, 0, 1, 1},
        {{0, 1, 0}, 1.0f / 3.0f, 1, 1},   {{1, 0, 0.5f}, 11.0f / 12.0f, 1, 1},
        {{2, 1, 0}, 1.0f / 12.0f, 1, 2},
    };
    for (const Case& c : cases) {
        // Starting from -1, which no case expects, makes an output that was never written show up
        // as a failure.
        float h = -1, s = -1, v = -1;
        rgbToHsv(c.c, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f) << c.c.r << "," << c.c.g << "," << c.c.b;
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        expectPickerColor(hsvToRgb(h, s, v), c.c, "the round trip");
    }
}

TEST(ColorConversionTest, theExtendedBarRunsToTwoAndAHalfOverItsTopQuarter) {
    EXPECT_FLOAT_EQ(barValueFromPosition(true, 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(barValueFromPosition(true, 0.25f), 1.0f);
    EXPECT_FLOAT_EQ(barValueFromPosition(true, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(barValueFromPosition(false, 0.25f), 0.75f);
    // The samples cover the stretch below 1, the joint at 1 and the stretch above it, as the two
    // stretches have different scales: three quarters of the bar hold 0 to 1, the top quarter
    // holds 1 to 2.5.
    for (float v : {0.0f, 0.3f, 1.0f, 1.6f, 2.5f}) {
        EXPECT_NEAR(barValueFromPosition(true, barPositionFromValue(true, v)), v, 1e-5f) << v;
    }
    EXPECT_FLOAT_EQ(barPositionFromValue(false, 0.2f), 0.8f);
}

TEST(ColorConversionTest, bytesAreTruncatedAndClamped) {
    // 0.5 * 255 is 127.5 and becomes 127; below, 0.999 * 255 is 254.7 and becomes 254. Rounding
    // would give 128 and 255. Values outside 0 to 1 go to the nearer end, NaN goes to 255, and
    // alpha is passed through as given.
    EXPECT_EQ(colorToBytes(ColorVector(1.5f, -0.2f, 0.5f), 7), Color(127, 0, 255, 7));
    EXPECT_EQ(colorToBytes(ColorVector(std::numeric_limits<float>::quiet_NaN(), 0.999f, 1.0f), 255),
              Color(255, 254, 0, 255));
}

class ColorPickerTest : public ControlTest {
protected:
    std::vector<const ColorChangedEvent*> changes() const { return receiver.of<ColorChangedEvent>(); }

    ManualTicks ticks;
};

TEST_F(ColorPickerTest, setColorPlacesThePositionsAndSetModeRearrangesThemKeepingTheColour) {
    auto* picker = new WColorPicker(&manager, Point(0, 0), ColorVector(1, 0, 0), receiver.callback(), 5, false, true);
    EXPECT_EQ(picker->rect(), Rect(0, 0, 295, 264));
    // Mode 5 has hue across, saturation down and value on the bar. The bar runs from its highest
    // value at the top, so value 1 is position 0.
    EXPECT_EQ(picker->point(), Point(0, 260)) << "hue 0, saturation 1";
    EXPECT_EQ(picker->barPos(), 0) << "value 1 at the top";
    picker->setMode(2);
    EXPECT_EQ(picker->point(), Point(260, 0)) << "red 1, green 0";
    EXPECT_EQ(picker->barPos(), 260) << "blue 0 at the bottom";
    expectPickerColor(picker->color(), ColorVector(1, 0, 0), "unchanged");
    picker->setColor(ColorVector(0, 1.0f / 3.0f, 0));
    picker->setMode(0);
    // A third of 260 is 86.67, cut to 86. Changing the mode moves only the positions and keeps the
    // exact colour; computeColor() is what replaces it with the coarser 86 / 260 that the pixel
    // stands for.
    EXPECT_EQ(picker->point(), Point(86, 0));
    picker->computeColor();
    expectPickerColor(picker->color(), ColorVector(0, 86.0f / 260.0f, 0), "what the positions can express");
    // In mode 0 red is on the bar, green across and blue down. NaN red lands at the top of the
    // bar, 1e30 is held at 260 and -4 at 0.
    picker->setColor(ColorVector(std::numeric_limits<float>::quiet_NaN(), 1e30f, -4));
    EXPECT_EQ(picker->point(), Point(260, 0)) << "wild components stay on the field";
    EXPECT_EQ(picker->barPos(), 0);
    flush();
    EXPECT_TRUE(changes().empty()) << "set from code posts nothing";
}

TEST_F(ColorPickerTest, aDragPostsPerMoveAndOnReleaseAndKeepsThePointOnTheField) {
    auto* picker = new WColorPicker(&manager, Point(0, 0), ColorVector(0, 0, 0), receiver.callback(), 2, false, true);
    press(Point(2 + 130, 2 + 65));
    flush();
    EXPECT_TRUE(changes().empty()) << "nothing on the press";
    EXPECT_EQ(picker->dragMode(), 1);
    // Positions leave out the 2 pixel frame, so a press at (132, 67) is (130, 65). The press
    // already moves the point although it posts nothing.
    EXPECT_EQ(picker->point(), Point(130, 65));
    EXPECT_EQ(timeManager().repeatEntryCount(), 1u) << "the repaint timer runs";
    move(Point(290, -40));
    flush();
    EXPECT_EQ(picker->point(), Point(260, 0)) << "clamped on the edge";
    ASSERT_EQ(changes().size(), 1u);
    expectPickerColor(changes()[0]->color, ColorVector(1, 0, 0), "blue stays at the bar's bottom");
    EXPECT_EQ(changes()[0]->window, picker);
    release(Point(290, -40));
    flush();
    EXPECT_EQ(changes().size(), 2u) << "one more on the release";
    EXPECT_EQ(picker->dragMode(), 0);
    // The timer entry lasts exactly as long as the drag, so the release has to remove it.
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);

    // x 280 lies in the bar, so this drag moves the bar position and leaves the point alone. The
    // move and the release post one event each, which brings the total to four.
    press(Point(280, 2 + 65));
    move(Point(280, 400));
    release(Point(280, 400));
    flush();
    EXPECT_EQ(picker->barPos(), 260);
    ASSERT_EQ(changes().size(), 4u);
    expectPickerColor(changes()[3]->color, ColorVector(1, 0, 0), "the bar's bottom is blue 0");
}

TEST_F(ColorPickerTest, otherButtonsAndMovesWithoutADragDoNothing) {
    auto* picker =
        new WColorPicker(&manager, Point(0, 0), ColorVector(0.2f, 0.4f, 0.6f), receiver.callback(), 5, false, true);
    const Point before = picker->point();
    click(Point(50, 50), 2);
    // A false return says that the move was not used, as no drag is under way.
    EXPECT_FALSE(picker->onMouseMove(Point(60, 60), 0));
    flush();
    EXPECT_EQ(picker->point(), before);
    EXPECT_EQ(picker->dragMode(), 0);
    EXPECT_TRUE(changes().empty());
}

TEST_F(ColorPickerTest, theFieldIsPaintedFromTheModeTableAndTheMarkersFallBackToShapes) {
    // With no parent the picker can live on the stack and be drawn directly. Its red and green of
    // 0 put the point in the top-left corner, away from the field pixels sampled below.
    WColorPicker picker(nullptr, Point(0, 0), ColorVector(0, 0, 0.5f), EventCallback(), 2, false, true);
    ASSERT_EQ(picker.pickerImage(), nullptr);
    Image32 screen(Point(295, 264));
    DrawContext context(&screen, Rect(0, 0, 295, 264));
    picker.draw(context);
    // Mode 2: red across, green down, the bar's blue 130 / 260 from the top.
    EXPECT_EQ(screen.getPixel(Point(2 + 130, 2 + 200)), colorToBytes(ColorVector(0.5f, 200.0f / 260.0f, 0.5f), 255));
    EXPECT_EQ(screen.getPixel(Point(2 + 259, 2 + 100)),
              colorToBytes(ColorVector(259.0f / 260.0f, 100.0f / 260.0f, 0.5f), 255));
    // The bar keeps red and green and runs blue from 1 at the top to 0.
    EXPECT_EQ(screen.getPixel(Point(280, 2 + 0)), colorToBytes(ColorVector(0, 0, 1), 255));
    // 195 of 260 rows down leaves 1 - 0.75 = 0.25 of blue.
    EXPECT_EQ(screen.getPixel(Point(280, 2 + 195)), colorToBytes(ColorVector(0, 0, 0.25f), 255));
    // The notch's lines one row above and below the bar row, in the inverse colour.
    EXPECT_NE(screen.getPixel(Point(283, 2 + 130 - 1)), screen.getPixel(Point(283, 2 + 130)));
}

TEST_F(ColorPickerTest, theMarkerImagesAreCentredOnThePointAndBesideTheBar) {
    // The images have to be in place before the picker is constructed, since it has them as soon
    // as it exists.
    files.set("picker.zar", controltest::zarImage(Point(9, 9)));
    files.set("notch.zar", controltest::zarImage(Point(6, 5)));
    struct Recording : DrawContext {
        explicit Recording(Image* target) : DrawContext(target, Rect(0, 0, 295, 264)) {}
        // Notes the width and place and draws nothing, so the markers can be checked without
        // looking at pixels.
        void drawImage(Image* image, Point at, const Rect*, const Rect*) override {
            drawn.push_back({image->width(), at});
        }
        std::vector<std::pair<std::int32_t, Point>> drawn;
    };
    WColorPicker picker(nullptr, Point(0, 0), ColorVector(0.5f, 0.25f, 1), EventCallback(), 2, false, true);
    ASSERT_NE(picker.pickerImage(), nullptr);
    Image32 screen(Point(295, 264));
    Recording context(&screen);
    picker.draw(context);
    ASSERT_EQ(context.drawn.size(), 2u);
    // Half of 9 is cut to 4, which puts the ring's centre pixel right on the point at (130, 65).
    // The notch is 6 wide and ends where the bar begins, at x 273; half its height of 5 is 2,
    // which centres it on row 0.
    EXPECT_EQ(context.drawn[0].second, Point(2 + 130 - 4, 2 + 65 - 4));
    EXPECT_EQ(context.drawn[1].second, Point(273 - 6, 2 + 0 - 2));

    WColorPicker barless(nullptr, Point(0, 0), ColorVector(0.5f, 0.25f, 1), EventCallback(), 2, false, false);
    Recording plain(&screen);
    barless.draw(plain);
    EXPECT_EQ(plain.drawn.size(), 1u) << "no bar, no notch";
}

TEST_F(ColorPickerTest, theStarterDataHoldsBothMarkers) {
    for (const char* name : {"picker.zar", "notch.zar"}) {
        std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / name, std::ios::binary);
        // The real files are copied into the memory files under their bare names. A file that
        // cannot be read leaves empty content there, and the image checks below then fail.
        files.set(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    WColorPicker picker(nullptr, Point(0, 0), ColorVector(1, 1, 1), EventCallback(), 5, false, true);
    ASSERT_NE(picker.pickerImage(), nullptr);
    ASSERT_NE(picker.notchImage(), nullptr);
    // Odd sizes matter because the markers are placed by half their size, cut to a whole number;
    // only an odd one has a middle pixel to land on the position.
    EXPECT_EQ(picker.pickerImage()->width() % 2, 1) << "a ring with a centre pixel";
    EXPECT_EQ(picker.notchImage()->height() % 2, 1);
}

}  // namespace

// The generator test window: its plots, its buttons and its region test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/FrontEndState.h"
#include "common/WGrapher.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/image/Image32.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"
#include "platform/os/Os.h"
#include "tests/support/TempDir.h"

namespace {

using controltest::ControlTest;

// At the starting scale of 200 pixels per unit this width spans t from -2 to 2, and the height
// reaches 1.5 above the axis. The expected rows and columns below depend on these sizes.
constexpr std::int32_t kGrapherWidth = 800;
constexpr std::int32_t kGrapherHeight = 600;
constexpr std::int32_t kCentreY = kGrapherHeight / 2;

// Pixels are stored row by row, so (x, y) sits at y * width + x. The tests index their snapshots
// by that formula, and the loop order must stay in step with it.
std::vector<Color> pixelsOf(const Image32& image) {
    std::vector<Color> pixels;
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x) pixels.push_back(image.getPixel(Point(x, y)));
    return pixels;
}

// Moves each channel the given share of its way to 1. With 0.75, a channel at 0 becomes 0.75 and
// one at 1 stays, so yellow (1, 1, 0) turns into (1, 1, 0.75).
Color lightened(float r, float g, float b, float amount) {
    return colorToBytes(ColorVector(r + (1 - r) * amount, g + (1 - g) * amount, b + (1 - b) * amount), 255);
}

// The Gaussian reserve and the cycle source outlive a single window, so the fixture resets them to
// keep one test's state out of the next. Its search path is a fresh temporary folder, so a grapher
// finds a test.txt only if the test wrote one before building it.
class GrapherTest : public ControlTest {
protected:
    GrapherTest() {
        WGrapher::resetGaussianForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
    }
    ~GrapherTest() override {
        WGrapher::resetGaussianForTests();
        platform::setCycleSource(nullptr);
    }

    // The fixed clock makes the shuffle of the test rectangles repeatable: two graphers built with
    // the same value get the same order.
    WGrapher* makeGrapher(std::int64_t now = 1234567) {
        return new WGrapher(&manager, Rect(0, 0, kGrapherWidth, kGrapherHeight), [now] { return now; });
    }
    void clickButton(const WButton* button) {
        click(Point(button->rect().left + 3, button->rect().top + 3));
        flush();
    }
    // The screen image is thrown away. What the tests read is the grapher's own canvas, where the
    // points of successive frames add up.
    void drawFrames(WGrapher& grapher, int frames) {
        Image32 screen(Point(kGrapherWidth, kGrapherHeight));
        DrawContext context(&screen, Rect(0, 0, kGrapherWidth, kGrapherHeight));
        for (int i = 0; i < frames; ++i) grapher.draw(context);
    }
    // Builds the release by hand so that it can carry modifier bits, such as the 0x40 that the
    // drag test uses for Alt.
    void releaseWith(Point at, std::uint16_t modifiers) {
        MouseReleaseEvent event(at.x, at.y, 1, modifiers, 0);
        manager.evtMouseRelease(&event);
    }
    void key(std::uint8_t code) {
        KeyPressEvent event(0, 0, code, 0);
        manager.evtKeyPress(&event);
    }

    testsupport::TempDir folder;
};

TEST_F(GrapherTest, theSquareOfTDrawsTheParabolaThatFitsTheWindow) {
    WGrapher* grapher = makeGrapher();
    // Each click advances one distribution, and six lead from "None" to the square.
    for (int i = 0; i < 6; ++i) clickButton(grapher->distributionButton());
    EXPECT_STREQ(grapher->distributionButton()->label().c_str(), "Sqr(T) = T x T");
    EXPECT_STREQ(grapher->generatorButton()->label().c_str(), "None");
    EXPECT_STREQ(grapher->plotModeButton()->label().c_str(), "x = t; y = f(t)");
    EXPECT_FLOAT_EQ(grapher->tStart(), -2.0f);
    EXPECT_FLOAT_EQ(grapher->tEnd(), 2.0f);
    // Taken after the last click and before the first frame, so the snapshot holds the bare axes.
    // A pixel that differs from it later was plotted.
    const std::vector<Color> axes = pixelsOf(*grapher->canvas());
    drawFrames(*grapher, 1);
    const Image32& canvas = *grapher->canvas();
    std::set<std::int32_t> columns;
    std::size_t changed = 0;
    // Column x holds the t that truncate to it: within one pixel of t = (x - 400) / 200.
    const auto rowOf = [](double t) { return kCentreY - 200.0 * t * t; };
    for (std::int32_t y = 0; y < kGrapherHeight; ++y) {
        for (std::int32_t x = 0; x < kGrapherWidth; ++x) {
            if (canvas.getPixel(Point(x, y)) == axes[static_cast<std::size_t>(y * kGrapherWidth + x)]) continue;
            ++changed;
            // The curve is not monotonic, so the bounds are the smaller and larger row of the two
            // ends, with a row of slack. For x = 600, t runs from 0.995 to 1.005 and the rows from
            // about 102 to 98, so y may lie between 97 and 102.
            const double a = rowOf((x - 401) / 200.0);
            const double b = rowOf((x - 399) / 200.0);
            EXPECT_GE(y, std::min(a, b) - 1.0) << x;
            EXPECT_LE(y, std::max(a, b) + 1.0) << x;
            columns.insert(x);
        }
    }
    // y = t x t fits up to 1.5 above the axis: |t| up to 1.22, columns 156 to 644.
    EXPECT_GT(changed, 400u);
    // Columns 156 to 644 make 489, so a few may stay empty without failing the test.
    EXPECT_GE(columns.size(), 480u);
    EXPECT_LE(*columns.begin(), 157);
    EXPECT_GE(*columns.rbegin(), 643);
    EXPECT_GE(*columns.begin(), 154);
    EXPECT_LE(*columns.rbegin(), 645);
    // The colours by |y - 0.5| x 2: yellow at y = 0, cyan at 0.5, green and red just under 1,
    // white above 1, all 75 % toward white.
    const auto near = [&](std::int32_t x, std::int32_t y, const Color& colour) {
        // Looks two rows up and down, because truncating t and y can shift a point slightly from
        // the computed row.
        for (std::int32_t dy = -2; dy <= 2; ++dy)
            if (canvas.getPixel(Point(x, y + dy)) == colour) return true;
        return false;
    };
    EXPECT_TRUE(near(400, kCentreY, lightened(1, 1, 0, 0.75f)));
    // Column 598 is t = 0.99, so y is about 0.98 and |y - 0.5| x 2 is 0.96: green. Column 585
    // below gives y of about 0.856 and 0.71, which is red.
    EXPECT_TRUE(near(598, kCentreY - 197, lightened(0, 1, 0, 0.75f)));
    EXPECT_TRUE(near(585, kCentreY - 172, lightened(1, 0, 0, 0.75f)));
    EXPECT_TRUE(near(400 + static_cast<std::int32_t>(200 * std::sqrt(0.5)), kCentreY - 100, lightened(0, 1, 1, 0.75f)));
    // Column 628 is t = 1.14 and y is about 1.3, which gives 1.6: past 1, so white.
    EXPECT_TRUE(near(628, kCentreY - 260, lightened(1, 1, 1, 0.75f)));
}

TEST_F(GrapherTest, aRandomGeneratorFillsTheUnitBandInColoursByDistanceFromTheMiddle) {
    for (const std::int32_t generator : {1, 2}) {
        WGrapher* grapher = makeGrapher();
        for (std::int32_t i = 0; i < generator; ++i) clickButton(grapher->generatorButton());
        const std::vector<Color> axes = pixelsOf(*grapher->canvas());
        // Random points leave gaps, so many frames are drawn to put enough points in each checked
        // row.
        drawFrames(*grapher, 40);
        const Image32& canvas = *grapher->canvas();
        // Row k above the axis holds y in [k/200, (k+1)/200).
        struct Band {
            std::int32_t k;
            Color colour;
        };
        // The colour follows from the row: k = 100 is y = 0.5, distance 0, cyan; k = 180 is y =
        // 0.9, giving 0.8, red; k = 195 is y = 0.975, giving 0.95, green.
        const Band bands[] = {{0, lightened(1, 1, 0, 0.75f)},
                              {100, lightened(0, 1, 1, 0.75f)},
                              {180, lightened(1, 0, 0, 0.75f)},
                              {195, lightened(0, 1, 0, 0.75f)}};
        for (const Band& band : bands) {
            std::int32_t plotted = 0;
            const std::int32_t y = kCentreY - band.k;
            for (std::int32_t x = 0; x < kGrapherWidth; ++x) {
                if (canvas.getPixel(Point(x, y)) == axes[static_cast<std::size_t>(y * kGrapherWidth + x)]) continue;
                EXPECT_EQ(canvas.getPixel(Point(x, y)), band.colour) << generator << " " << band.k << " " << x;
                ++plotted;
            }
            EXPECT_GT(plotted, 20) << generator << " " << band.k;
        }
        // Samples lie in [0, 1), so the row just past y = 1 and the one just below the axis must
        // keep their axis pixels, as must two rows far from the band.
        for (const std::int32_t y : {kCentreY - 201, kCentreY + 1, 10, 590}) {
            for (std::int32_t x = 0; x < kGrapherWidth; x += 7)
                EXPECT_EQ(canvas.getPixel(Point(x, y)), axes[static_cast<std::size_t>(y * kGrapherWidth + x)])
                    << generator << " nothing outside the band at " << x << ", " << y;
        }
        // The window is closed and flushed before the next round builds another on the same
        // rectangle.
        grapher->close(0);
        manager.flushDeletes();
    }
}

TEST_F(GrapherTest, theGeneratorsDrawTheirOwnSequencesFromTheSeedsOfAReplot) {
    WGrapher* grapher = makeGrapher();
    EXPECT_FLOAT_EQ(grapher->sampleGenerator(0.25f), 0.25f) << "None is the parameter";
    clickButton(grapher->generatorButton());
    std::uint32_t seed = 0;
    for (int i = 0; i < 3; ++i) {
        // The first generator must match this recurrence exactly. The unsigned product wraps
        // modulo 2^32, and bits 16 to 30 are the draw: the first seed is 2531011, which gives 38
        // and a sample of about 0.00116.
        seed = seed * 214013u + 2531011u;
        EXPECT_FLOAT_EQ(grapher->sampleGenerator(0.0f), static_cast<float>((seed >> 16) & 0x7fff) * 3.0518e-5f) << i;
    }
    clickButton(grapher->generatorButton());
    // The second generator must follow a Random32 seeded with 0, each 32-bit draw divided by 2^32
    // to land in [0, 1).
    Random32 reference(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(grapher->sampleGenerator(0.0f), static_cast<float>(reference.draw() * (1.0 / 4294967296.0)));
    clickButton(grapher->generatorButton());
    EXPECT_STREQ(grapher->generatorButton()->label().c_str(), "Clock");
    // A fixed cycle count makes the clock generator predictable: the last four decimal digits,
    // 4321, become 0.4321. The fixture's destructor removes this source again.
    platform::setCycleSource([] { return std::uint64_t{987654321}; });
    EXPECT_FLOAT_EQ(grapher->sampleGenerator(0.0f), 4321 * 0.0001f);
    clickButton(grapher->generatorButton());
    EXPECT_STREQ(grapher->generatorButton()->label().c_str(), "None") << "wraps after Clock";
}

TEST_F(GrapherTest, theModeButtonsWrapAndTwoReplotsDrawTheSamePoints) {
    WGrapher* grapher = makeGrapher();
    for (int i = 1; i <= 11; ++i) {
        clickButton(grapher->distributionButton());
        // The eleventh click gives 11 % 11 = 0, so the caption must be back at the first one.
        EXPECT_STREQ(grapher->distributionButton()->label().c_str(), WGrapher::distributionCaption(i % 11)) << i;
    }
    EXPECT_EQ(grapher->distribution(), 0);
    EXPECT_STREQ(grapher->distributionButton()->label().c_str(), "None");
    for (int i = 1; i <= 3; ++i) clickButton(grapher->plotModeButton());
    EXPECT_EQ(grapher->plotMode(), 0);

    clickButton(grapher->generatorButton());
    for (int i = 0; i < 3; ++i) clickButton(grapher->distributionButton());
    clickButton(grapher->plotModeButton());
    EXPECT_STREQ(grapher->plotModeButton()->label().c_str(), "x = f(t); y = f(t)");
    drawFrames(*grapher, 3);
    const std::vector<Color> first = pixelsOf(*grapher->canvas());
    grapher->replot();
    const std::vector<Color> cleared = pixelsOf(*grapher->canvas());
    // Without this check the last comparison could pass on a replot that cleared nothing. The
    // canvas must lose its points first and then get the same ones back, which needs the generator
    // to restart from its seed.
    EXPECT_NE(first, cleared);
    drawFrames(*grapher, 3);
    EXPECT_EQ(pixelsOf(*grapher->canvas()), first);
}

TEST_F(GrapherTest, zoomScalesBothAxesAndReplots) {
    WGrapher* grapher = makeGrapher();
    EXPECT_FLOAT_EQ(grapher->xScale(), 200.0f);
    EXPECT_FLOAT_EQ(grapher->yScale(), -200.0f);
    drawFrames(*grapher, 1);
    clickButton(grapher->zoomInButton());
    // Zooming in multiplies both scales by 1.5. The y scale is negative because rows grow downward
    // while y grows upward.
    EXPECT_EQ(grapher->xScale(), 300.0f);
    EXPECT_EQ(grapher->yScale(), -300.0f);
    EXPECT_EQ(grapher->t(), grapher->tStart()) << "a replot starts again at the left edge";
    // The left edge is half the width over the new scale: 400 / 300, so t starts at about -1.333
    // instead of -2.
    EXPECT_FLOAT_EQ(grapher->tStart(), -400.0f / 300.0f);
    clickButton(grapher->zoomOutButton());
    // The factor is the rounded float 0.6666667 and the comparison is exact, so a division by 1.5
    // in its place could fail here.
    EXPECT_EQ(grapher->xScale(), 300.0f * 0.6666667f);
    EXPECT_EQ(grapher->yScale(), -300.0f * 0.6666667f);
}

TEST_F(GrapherTest, passesAcrossTheWindowStartATenthOfAStepFurtherRight) {
    WGrapher* grapher = makeGrapher();
    const float left = grapher->tStart();
    const float step = grapher->tStep();
    // One step is one pixel at scale 200. A pass over the 4 units in view therefore takes about
    // 800 samples, and a frame of 1000 is enough to finish it.
    EXPECT_FLOAT_EQ(step, 0.005f);
    drawFrames(*grapher, 1);
    EXPECT_FLOAT_EQ(grapher->tStart(), left + step * 0.1f) << "1000 samples passed the right edge";
    // The frame leaves t exactly on the shifted start, so the next pass has not yet begun.
    EXPECT_EQ(grapher->t(), grapher->tStart());
    drawFrames(*grapher, 20);
    EXPECT_GE(grapher->tStart(), left);
    // A tenth of a step for each of 21 frames would add up to 2.1 steps, so the start has to fall
    // back towards the edge. The extra 0.15 leaves room for rounding.
    EXPECT_LE(grapher->tStart(), left + step * 1.15f) << "never more than a step from the edge";
}

TEST_F(GrapherTest, aDragAddsItsGridRectangleAndWithAltSubtractsIt) {
    WGrapher* grapher = makeGrapher();
    press(Point(13, 121));
    move(Point(50, 150));
    releaseWith(Point(50, 150), 0);
    // Both corners round down to multiples of 8: 13 and 121 become 8 and 120, 50 and 150 become 48
    // and 144.
    ASSERT_EQ(grapher->region().rects(), std::vector<Rect>{Rect(8, 120, 48, 144)});
    press(Point(13, 121));
    // No move comes before this release, so the rectangle's far corner is taken from the release
    // itself.
    releaseWith(Point(50, 150), 0x40);
    EXPECT_TRUE(grapher->region().empty());
    // Right to left works the same; a click that moves nothing adds nothing.
    press(Point(50, 150));
    releaseWith(Point(13, 121), 0);
    EXPECT_EQ(grapher->region().rects(), std::vector<Rect>{Rect(8, 120, 48, 144)});
    press(Point(300, 300));
    // 300, 302 and 303 all round down to 296, so the rectangle has no area although the mouse did
    // move a little.
    releaseWith(Point(302, 303), 0);
    EXPECT_EQ(grapher->region().count(), 1u);
    press(Point(300, 300), 3);
    release(Point(400, 400), 3);
    EXPECT_EQ(grapher->region().count(), 1u) << "other buttons do nothing";
}

TEST_F(GrapherTest, theDragFromTheIssueAddsEightSixteenFortyEightFortyEight) {
    WGrapher* grapher = new WGrapher(&manager, Rect(0, 0, 300, 300), [] { return std::int64_t{5}; });
    // The buttons cover the top left: the drag reaches the window through its buttons' gaps.
    grapher->generatorButton()->close(0);
    grapher->distributionButton()->close(0);
    grapher->plotModeButton()->close(0);
    // The closed buttons must be gone before the press at (13, 21), or one of them could take it
    // instead of the window.
    manager.flushDeletes();
    press(Point(13, 21));
    releaseWith(Point(50, 50), 0);
    EXPECT_EQ(grapher->region().rects(), std::vector<Rect>{Rect(8, 16, 48, 48)});
}

TEST_F(GrapherTest, spaceAddsTheTestRectanglesMovedOffTheWindowInTurnAndWraps) {
    {
        WGrapher* none = makeGrapher();
        key(WGrapher::kSpaceKey);
        EXPECT_TRUE(none->region().empty()) << "without test.txt";
        EXPECT_TRUE(none->testRects().empty());
        none->close(0);
        manager.flushDeletes();
    }
    // Written before the grapher is built, since its rectangles are checked before a key is
    // pressed. The text mixes line ends, spacing and two entries on one line to exercise the
    // reader.
    folder.write("test.txt",
                 "Rect(1000, 1000, 1010, 1010)\r\nRect(2000,2000,2010,2010) Rect( 3000 , 3000, 3005, 3005 )\n");
    WGrapher* grapher = makeGrapher();
    ASSERT_EQ(grapher->testRects().size(), 3u);
    // A set, because the order is shuffled. Each rectangle is moved 1000 left and up: (3000, 3000,
    // 3005, 3005) becomes (2000, 2000, 2005, 2005).
    const std::set<std::tuple<int, int, int, int>> expected{
        {0, 0, 10, 10}, {1000, 1000, 1010, 1010}, {2000, 2000, 2005, 2005}};
    std::vector<Rect> added;
    for (int i = 0; i < 3; ++i) {
        key(WGrapher::kSpaceKey);
        const Rect& r = grapher->testRects()[static_cast<std::size_t>(i)];
        added.emplace_back(r.left - 1000, r.top - 1000, r.right - 1000, r.bottom - 1000);
    }
    std::set<std::tuple<int, int, int, int>> got;
    for (const Rect& r : grapher->region()) got.emplace(r.left, r.top, r.right, r.bottom);
    EXPECT_EQ(got, expected);
    // The index rests one past the last rectangle and wraps only on the next key press, which uses
    // entry 0 and leaves 1.
    EXPECT_EQ(grapher->nextTestRect(), 3);
    key(WGrapher::kSpaceKey);
    EXPECT_EQ(grapher->nextTestRect(), 1) << "wrapped to the first";
    EXPECT_EQ(grapher->region().count(), 3u) << "the first again adds nothing new";
    key('A');
    EXPECT_EQ(grapher->nextTestRect(), 1) << "other keys are ignored";

    // The same calendar shuffles the same way.
    WGrapher* again = makeGrapher();
    EXPECT_EQ(again->testRects(), grapher->testRects());
}

TEST_F(GrapherTest, theGaussiansFifthRejectedPairGivesZeroAndKeepsNoReserve) {
    WGrapher* grapher = makeGrapher();
    for (int i = 0; i < 5; ++i) clickButton(grapher->distributionButton());
    EXPECT_STREQ(grapher->distributionButton()->label().c_str(), "Gaussian");
    // With "None" both draws are t: at 0.5 both are 0 and every pair is rejected.
    EXPECT_EQ(grapher->sampleDistribution(0.5f), 0.0f);
    // At 0.5 each draw maps to 2 x 0.5 - 1 = 0, so the sum of squares is 0 and its logarithm is
    // unusable. The fallback zero must not leave a second value behind.
    EXPECT_FALSE(WGrapher::gaussianReserved());
    // Both draws are 0.6, so both halves of the pair are a = 0.2 and s = 0.08, and the value is
    // about 1.59. The reserved second value is equal to the first.
    const float a = 2 * 0.6f - 1;
    const float s = 2 * a * a;
    const float value = std::sqrt(-2 * std::log(s) / s) * a;
    EXPECT_FLOAT_EQ(grapher->sampleDistribution(0.6f), value);
    EXPECT_TRUE(WGrapher::gaussianReserved());
    // The reserve is every grapher's: another window takes it.
    WGrapher* other = makeGrapher();
    for (int i = 0; i < 5; ++i) clickButton(other->distributionButton());
    // A fresh pair at 0.9 would have a = 0.8 and s = 1.28, outside the unit circle, so this value
    // can only be the reserve. Taking it empties the reserve again.
    EXPECT_FLOAT_EQ(other->sampleDistribution(0.9f), value);
    EXPECT_FALSE(WGrapher::gaussianReserved());
}

TEST_F(GrapherTest, pointsAtInfinityOrBeyondThePixelRangeAreSkipped) {
    WGrapher* grapher = makeGrapher();
    const std::vector<Color> before = pixelsOf(*grapher->canvas());
    for (int i = 0; i < 2; ++i) clickButton(grapher->distributionButton());
    // Converting an infinite or out-of-range float to an integer is undefined in C++, so such a
    // point has to be dropped before it becomes a pixel position.
    EXPECT_TRUE(std::isinf(grapher->sampleDistribution(0.0f))) << "-ln 0";
    grapher->plotSample(0.0f);
    // Ten more clicks from distribution 2 make 12, which wraps past the 11 entries to 1.
    for (int i = 0; i < 10; ++i) clickButton(grapher->distributionButton());
    EXPECT_EQ(grapher->distribution(), 1) << "Cauchy";
    grapher->plotSample(1.0f);  // tan just short of pi/2: far past the int range
    EXPECT_EQ(pixelsOf(*grapher->canvas()), before);
}

TEST_F(GrapherTest, closingItOpensTheTitleMenuAndAResizeMakesANewCanvas) {
    int menus = 0;
    // The opener holds a reference to the local counter, so it must be cleared before this test
    // returns.
    setTitleMenuOpener([&] { ++menus; });
    WGrapher* grapher = makeGrapher();
    grapher->setSize(Point(400, 200));
    EXPECT_EQ(grapher->canvas()->size(), Point(400, 200));
    // Half of the new width over the unchanged scale: 200 / 200, so the left edge moves to -1.
    EXPECT_FLOAT_EQ(grapher->tStart(), -1.0f);
    key(11);  // Escape
    EXPECT_EQ(menus, 1);
    // The window is only marked for deletion, so the pointer can still be read here. After a flush
    // of the deletes it could not.
    EXPECT_TRUE(grapher->hasState(WWindow::kDeletePending));
    EXPECT_EQ(grapher->parent(), nullptr) << "removed, not left under the menu";
    setTitleMenuOpener(nullptr);
}

// A malformed entry ends the reading but keeps the rectangles before it. The word is
// case-sensitive, a comma between entries counts as malformed, and a number outside the 32-bit
// range is rejected rather than wrapped: 2147483647 passes and 2147483648 stops.
TEST(GrapherTestRectsTest, valuesAreReadUntilTheFirstMalformedOneOrTheLimit) {
    struct Case {
        const char* text;
        // The largest number of rectangles to return: with 2, the third well-formed entry is left
        // out.
        std::size_t limit;
        std::vector<Rect> expected;
    };
    const Case cases[] = {
        {"", 10, {}},
        {"Rect(1,2,3,4)", 10, {Rect(1, 2, 3, 4)}},
        {"  Rect ( -1 , +2 ,3,4 )\r\n\tRect(5,6,7,8)\n", 10, {Rect(-1, 2, 3, 4), Rect(5, 6, 7, 8)}},
        {"Rect(1,2,3,4) rect(5,6,7,8) Rect(9,9,9,9)", 10, {Rect(1, 2, 3, 4)}},
        {"Rect(1,2,3,4) Rect(5,6,7) Rect(9,9,9,9)", 10, {Rect(1, 2, 3, 4)}},
        {"Rect(1,2,3,4) Rect(5,6,7,8", 10, {Rect(1, 2, 3, 4)}},
        {"Rect(1,2,3,4), Rect(5,6,7,8)", 10, {Rect(1, 2, 3, 4)}},
        {"Rect(2147483647,-2147483648,0,0) Rect(2147483648,0,0,0)", 10, {Rect(2147483647, -2147483648, 0, 0)}},
        {"Rect(1,2,3,4) Rect(99999999999999999999,0,0,0)", 10, {Rect(1, 2, 3, 4)}},
        {"Rect(1,2,3,4) Rect(5,6,7,8) Rect(9,9,9,9)", 2, {Rect(1, 2, 3, 4), Rect(5, 6, 7, 8)}},
        {"Rect(-,2,3,4)", 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(readGrapherTestRects(c.text, c.limit), c.expected) << c.text;
}

}  // namespace

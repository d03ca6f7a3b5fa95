/*
 * Draws lines, rectangles, ellipses and text into images of a few pixels and compares the outcome
 * with pixel sets written out as rows of '.' and '#'. Most tests start from a fresh, zeroed
 * Image32, draw a shape and read it back through picture. Segment clipping is also tested by
 * itself, on coordinates, because the line tests with far-off ends depend on it. Image24 stands
 * for the generic kinds that report slow rectangles as warnings, LockProbeImage counts or refuses
 * locks, and a fake font records what drawText passes on.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/font/Font.h"
#include "engine/image/Drawing.h"
#include "engine/image/Image.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/tests/DrawingPicture.h"
#include "engine/image/tests/ImageGen.h"
#include "engine/string/String.h"
#include "tests/support/WarningCapture.h"

using drawtest::blank;
using drawtest::kNone;
using drawtest::Picture;
using drawtest::picture;
using imagegen::pixel;
using testsupport::WarningCapture;

namespace {

/// Draws each character as a 2 x 3 glyph image, 3 pixels apart, with the
/// glyph's copyTo as real fonts do; remembers what it was handed.
class FakeFont : public Font {
public:
    FakeFont() : glyph_(Point(2, 3)) { imagegen::fill(glyph_, Color::green); }

    // Copies the text, since the caller's String may be a temporary, but keeps image and clip as
    // bare pointers that are good only for comparing addresses later. The pen moves 3 pixels for a
    // glyph 2 wide, leaving one empty column: "ab" from x = 1 puts glyphs at 1 and 4 and returns
    // 7.
    std::int32_t drawText(Image* image, const Point& pen, const String& text, const Rect* clip) override {
        ++calls;
        lastImage = image;
        lastPosition = pen;
        lastText = text.c_str();
        lastClip = clip;
        Point position = pen;
        for (std::uint32_t i = 0; i < text.length(); ++i) {
            glyph_.copyTo(*image, position, nullptr, clip);
            position.x += 3;
        }
        return position.x;
    }

    // The rest of a font, which drawing text does not use.
    void* getExtra() const override { return nullptr; }
    std::int32_t getHeight() const override { return 3; }
    Point charSize(char) const override { return Point(3, 3); }
    // Uses the same advance of 3 per character as drawText, so measured and drawn widths agree.
    Point textSize(const String& text) const override { return Point(3 * static_cast<std::int32_t>(text.length()), 3); }
    std::int32_t drawChar(Image*, const Point& pen, char, const Rect*) override { return pen.x + 3; }
    void setColour(const ColorVector&) override {}
    ColorVector getColour() const override { return ColorVector::white; }
    const String& getName() const override { return name_; }
    const String& getPath() const override { return name_; }

    int calls = 0;
    Image* lastImage = nullptr;
    Point lastPosition;
    std::string lastText;
    const Rect* lastClip = nullptr;

private:
    Image32 glyph_;
    String name_ = "fake";
};

}  // namespace

// --- lines -----------------------------------------------------------------------

TEST(DrawingLineTest, pixelSetsInBothDirections) {
    struct Case {
        const char* name;
        Point a;
        Point b;
        Picture want;
    };
    // A sloped line walks its longer axis and moves the other by delta / (steps + 1), cutting off
    // the fraction. From (0, 0) to (3, 3) that is 3/4, so y is 0, 0.75, 1.5, 2.25 and lands on
    // rows 0, 0, 1, 2. In the steep case 2/6 is itself rounded down, so after three steps x is
    // still just below 2 and the fourth pixel stays in column 1.
    const std::vector<Case> cases = {
        {"one point", {5, 5}, {5, 5}, {"......", "......", "......", "......", "......", ".....#"}},
        {"horizontal leaves out the larger x",
         {2, 3},
         {5, 3},
         {"......", "......", "......", "..###.", "......", "......"}},
        {"vertical leaves out the larger y",
         {1, 4},
         {1, 1},
         {"......", ".#....", ".#....", ".#....", "......", "......"}},
        {"diagonal carries 0.75 per step",
         {0, 0},
         {3, 3},
         {"##....", "..#...", "...#..", "......", "......", "......"}},
        {"rising diagonal", {0, 3}, {3, 0}, {"...#..", "..#...", ".#....", "#.....", "......", "......"}},
        {"steep line walks y", {1, 0}, {3, 5}, {".#....", ".#....", ".#....", ".#....", "..#...", "..#..."}},
    };
    for (const Case& c : cases) {
        // Swapping the ends must give the same pixels, so which end is left out depends on the
        // coordinates and not on the order of the arguments.
        for (const bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? " reversed" : ""));
            Image32 image(Point(6, 6));
            image.line(reversed ? c.b : c.a, reversed ? c.a : c.b, Color::red, nullptr);
            EXPECT_EQ(picture(image, kNone), c.want);
        }
    }
}

TEST(DrawingLineTest, lastMinorPixelLiesWithinOneStepOfTheEnd) {
    Image32 image(Point(12, 3));
    // The step is 2/11, about 0.18: x = 5 gives 0.91 and stays on row 0, x = 6 gives 1.09 and
    // moves to row 1, and x = 10 gives 1.82, so row 2 is never reached although the line ends
    // there.
    image.line(Point(0, 0), Point(10, 2), Color::red, nullptr);
    EXPECT_EQ(picture(image, kNone), (Picture{"######......", "......#####.", "............"}));
}

TEST(DrawingLineTest, linesAreAlwaysOpaque) {
    const Color clear(10, 20, 30, 0);
    Image32 image(Point(6, 6));
    image.line(Point(0, 0), Point(3, 3), clear, nullptr);
    image.line(Point(0, 5), Point(4, 5), clear, nullptr);
    image.line(Point(5, 0), Point(5, 0), clear, nullptr);
    const Color opaque(10, 20, 30, 255);
    // One pixel each from the sloped line, the horizontal one and the single point. Column 3 is
    // the last that the horizontal line draws, as it leaves out its end at 4.
    EXPECT_EQ(pixel(image, 2, 1), opaque);
    EXPECT_EQ(pixel(image, 3, 5), opaque);
    EXPECT_EQ(pixel(image, 5, 0), opaque);
}

TEST(DrawingLineTest, clipsToTheClipRectangle) {
    Image32 image(Point(8, 6));
    // The right and bottom edges are exclusive, so columns 1 to 6 and rows 1 to 4 may be drawn.
    const Rect clip(1, 1, 7, 5);
    image.line(Point(-3, 7), Point(9, -2), Color::red, &clip);
    EXPECT_EQ(picture(image, kNone), (Picture{"........", "......#.", "....##..", "..##....", ".#......", "........"}));

    Image32 untouched(Point(8, 6));
    // A null rectangle as clip lets nothing through, whereas a null pointer means no clip but the
    // image itself. The third line below has no clip and draws nothing because it stays above row
    // 0 all the way.
    const Rect nullClip;
    untouched.line(Point(0, 0), Point(7, 5), Color::red, &nullClip);
    untouched.line(Point(0, 2), Point(7, 2), Color::red, &nullClip);
    untouched.line(Point(-9, -1), Point(20, -6), Color::red, nullptr);
    EXPECT_EQ(picture(untouched, kNone), blank(8, 6));
}

TEST(DrawingLineTest, hugeCoordinatesDrawOnlyTheVisiblePart) {
    Image32 image(Point(5, 5));
    // The segment is cut to the image before it is stepped, leaving (0, 0) to (4, 4). The step is
    // then 4/5, so y is 0, 0.8, 1.6, 2.4, 3.2 and the first two pixels share row 0.
    image.line(Point(INT_MIN, INT_MIN), Point(INT_MAX, INT_MAX), Color::red, nullptr);
    EXPECT_EQ(picture(image, kNone), (Picture{"##...", "..#..", "...#.", "....#", "....."}));

    // Straight lines and points at the very end of the range stay clear of overflow.
    Image32 edge(Point(5, 5));
    edge.line(Point(INT_MAX, INT_MAX), Point(INT_MAX, INT_MAX), Color::red, nullptr);
    edge.line(Point(INT_MAX, INT_MIN), Point(INT_MAX, INT_MAX), Color::red, nullptr);
    // All five columns are filled here, because the end that is left out lies at INT_MAX, far
    // outside the image.
    edge.line(Point(INT_MIN, 2), Point(INT_MAX, 2), Color::red, nullptr);
    EXPECT_EQ(picture(edge, kNone), (Picture{".....", ".....", "#####", ".....", "....."}));
}

// A horizontal line on a generic kind is drawn as a rectangle and so brings that path's warning,
// while a sloped one sets its pixels itself and stays silent.
TEST(DrawingLineTest, onlyStraightLinesOfGenericKindsReportTheSlowRect) {
    WarningCapture warnings;
    Image24 generic(Point(6, 6));
    generic.line(Point(0, 0), Point(5, 4), Color::red, nullptr);
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(pixel(generic, 5, 3), Color::red);
    generic.line(Point(0, 5), Point(4, 5), Color::red, nullptr);
    // Stops the test on a wrong count, as the next check reads the first line of the list.
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "image/image-primitive(455): warning: Performance issue: unoptimized rect()\n");

    Image32 fast(Point(6, 6));
    fast.line(Point(0, 5), Point(4, 5), Color::red, nullptr);
    // The capture counts from the start of the test, so a count still at 1 means that Image32
    // added no warning.
    EXPECT_EQ(warnings.count(), 1u);
}

TEST(DrawingLineTest, failedLockDrawsNothing) {
    imagegen::LockProbeImage image(Point(6, 6));
    image.allowLock = false;
    image.line(Point(0, 0), Point(5, 3), Color::red, nullptr);
    image.ellipse(Rect(0, 0, 6, 6), Color::red, true, nullptr);
    // A refused lock must not be followed by an unlock: the count stays at zero and no unlock is
    // recorded.
    EXPECT_EQ(image.lockCount(), 0);
    EXPECT_EQ(image.unlocks, 0);
    // Locking is allowed again before the pixels are read, so the picture shows what was drawn and
    // not the effect of a refused lock.
    image.allowLock = true;
    EXPECT_EQ(picture(image, kNone), blank(6, 6));
}

// --- segment clipping ---------------------------------------------------------------

TEST(ClipSegmentTest, clipsToThePixelsOfTheBounds) {
    // bounds has exclusive right and bottom edges, while want names the end pixels themselves, so
    // bounds up to 8 give ends up to 7. An empty want is the null segment, the answer when nothing
    // is left.
    struct Case {
        const char* name;
        Segment segment;
        Rect bounds;
        Segment want;
    };
    // Cut ends are rounded to the nearest pixel: from (10, 2) to (-4, 6), x = 7 gives y = 2.86, so
    // 3, and x = 0 gives 4.86, so 5. In the grazing case x = 1 gives y = -4.97, which would round
    // to row -5 outside the bounds, so the end is held at -4. The map-sized cases need products
    // wider than 32 bits, and reversing the segment only swaps the ends.
    const std::vector<Case> cases = {
        {"level through both sides", {-10, 5, 10, 5}, {0, 0, 8, 8}, {0, 5, 7, 5}},
        {"wholly left", {-5, -5, -1, 20}, {0, 0, 8, 8}, {}},
        {"wholly right", {8, 0, 12, 9}, {0, 0, 8, 8}, {}},
        {"wholly above", {-3, -1, 20, -9}, {0, 0, 8, 8}, {}},
        {"wholly below", {-3, 8, 20, 30}, {0, 0, 8, 8}, {}},
        {"inside is unchanged", {1, 2, 6, 5}, {0, 0, 8, 8}, {1, 2, 6, 5}},
        {"through top and bottom", {2, -6, 5, 12}, {0, 0, 8, 8}, {3, 0, 4, 7}},
        {"through right and left", {10, 2, -4, 6}, {0, 0, 8, 8}, {7, 3, 0, 5}},
        {"past a corner", {-5, 3, 3, -5}, {0, 0, 8, 8}, {}},
        {"grazing a corner keeps the ends inside", {-30, -4, 2, -5}, {1, -4, 10, 2}, {1, -4, 1, -4}},
        {"empty bounds", {-10, 5, 10, 5}, {5, 0, 5, 8}, {}},
        {"null bounds", {-10, -5, 10, 5}, {}, {}},
        {"full range", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 5, 5}, {0, 0, 4, 4}},
        {"full range falling", {INT_MAX, INT_MIN, INT_MIN, INT_MAX}, {-7, -7, 9, 9}, {6, -7, -7, 6}},
        {"map-sized",
         {-3000000, 1000, 5000000, -2000000},
         {-300000, -800000, 300000, 0},
         {-300000, -674337, 202399, -800000}},
        {"map-sized reversed",
         {5000000, -2000000, -3000000, 1000},
         {-300000, -800000, 300000, 0},
         {202399, -800000, -300000, -674337}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Segment got = clipSegment(c.segment, c.bounds);
        EXPECT_EQ(got, c.want) << got.x0 << ", " << got.y0 << ", " << got.x1 << ", " << got.y1;
    }
}

TEST(ClipSegmentTest, answerIsNullOrInsideTheBounds) {
    imagegen::Lcg random(77);
    // Short spans put many ends in or near the bounds, while the last one, 2^32, covers every
    // 32-bit value and so tests the arithmetic at its limits.
    const std::int64_t spans[] = {12, 40, 100000, std::int64_t{1} << 32};
    int clipped = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::int64_t span = spans[i % 4];
        const auto coordinate = [&]() {
            // Two draws are combined in 64 bits. Taking the remainder by span and subtracting half
            // of it centres the range on zero: a span of 12 gives -6 to 5.
            const std::uint64_t r = (std::uint64_t{random.next()} << 24) ^ random.next();
            return static_cast<std::int32_t>(static_cast<std::int64_t>(r % static_cast<std::uint64_t>(span)) -
                                             span / 2);
        };
        const std::int32_t left = static_cast<std::int32_t>(random.next() % 11) - 5;
        const std::int32_t top = static_cast<std::int32_t>(random.next() % 11) - 5;
        // Width and height are 1 to 9, so the bounds are never empty and a null answer can only
        // mean that the segment missed them.
        const Rect bounds(left, top, left + 1 + static_cast<std::int32_t>(random.next() % 9),
                          top + 1 + static_cast<std::int32_t>(random.next() % 9));
        const Segment s(coordinate(), coordinate(), coordinate(), coordinate());
        const Segment got = clipSegment(s, bounds);
        if (got.isNull()) continue;
        ++clipped;
        ASSERT_TRUE(bounds.contains(Point(got.x0, got.y0)) && bounds.contains(Point(got.x1, got.y1)))
            << s.x0 << ", " << s.y0 << ", " << s.x1 << ", " << s.y1 << " -> " << got.x0 << ", " << got.y0 << ", "
            << got.x1 << ", " << got.y1;
    }
    // Null answers are skipped above, so without this a clipSegment that always returned null
    // would pass.
    EXPECT_GT(clipped, 1000);
}

// --- rectangles through the generic path ----------------------------------------------

TEST(DrawingRectTest, genericKindDrawsOutlinesAndClippedFills) {
    WarningCapture warnings;
    Image24 box(Point(6, 5));
    box.rect(Rect(0, 0, 4, 3), Color::green, false, nullptr);
    // Untouched pixels of a 24-bit image are compared with Color::black here, not with kNone as
    // for Image32. The rectangle's far edges are exclusive: right 4 and bottom 3 draw columns 0 to
    // 3 and rows 0 to 2.
    EXPECT_EQ(picture(box, Color::black), (Picture{"####..", "#..#..", "####..", "......", "......"}));

    Image24 filled(Point(6, 5));
    // Exactly one pixel, (2, 2), so a clip edge that is off by one in any direction shows in the
    // picture.
    const Rect clip(2, 2, 3, 3);
    filled.rect(Rect(0, 0, 6, 5), Color::green, true, &clip);
    EXPECT_EQ(picture(filled, Color::black), (Picture{"......", "......", "..#...", "......", "......"}));
    EXPECT_TRUE(warnings.contains("Performance issue: unoptimized rect()"));
}

// --- ellipses and rounded rectangles ---------------------------------------------------

TEST(DrawingEllipseTest, pixelSets) {
    struct Case {
        const char* name;
        Rect r;
        bool inscribed;  // the first form, radii from the rectangle
        // Used only by the form that takes radii; inscribed cases leave it empty.
        Point radii;
        bool filled;
        bool noEdges;
        Picture want;
    };
    // Straight sides and filled spans are lines, so they leave out their larger end. In the
    // rounded rectangle the top side lacks column 6 and the upright sides lack row 4, and the
    // filled rows beside the arcs end one pixel early. The band between the arcs is filled as a
    // rectangle and keeps its full width. Radii of 100 on a 7 x 5 rectangle give the same picture
    // as the inscribed ellipse.
    const std::vector<Case> cases = {
        {"one pixel", {0, 0, 1, 1}, true, {}, false, false, {"#..", "...", "..."}},
        {"one pixel filled", {0, 0, 1, 1}, true, {}, true, false, {"#..", "...", "..."}},
        {"odd ellipse",
         {0, 0, 7, 5},
         true,
         {},
         false,
         false,
         {".#####...", "#.....#..", "#.....#..", "#.....#..", ".#####...", ".........", "........."}},
        {"odd ellipse filled",
         {0, 0, 7, 5},
         true,
         {},
         true,
         false,
         {".####....", "######...", "#######..", "######...", ".####....", ".........", "........."}},
        {"even circle",
         {0, 0, 8, 8},
         true,
         {},
         false,
         false,
         {"...##....", ".##..##..", ".#....#..", "#......#.", "#......#.", ".#....#..", ".##..##..", "...##....",
          "........."}},
        {"rounded rectangle",
         {1, 1, 9, 7},
         false,
         {2, 2},
         false,
         false,
         {"..........", "..####.#..", ".#......#.", ".#......#.", "..........", ".#......#.", "..####.#..",
          ".........."}},
        {"rounded rectangle without edges",
         {1, 1, 9, 7},
         false,
         {2, 2},
         false,
         true,
         {"..........", "..#....#..", ".#......#.", "..........", "..........", ".#......#.", "..#....#..",
          ".........."}},
        {"rounded rectangle filled",
         {1, 1, 9, 7},
         false,
         {2, 2},
         true,
         false,
         {"..........", "..#####...", ".#######..", ".########.", ".########.", ".#######..", "..#####...",
          ".........."}},
        {"radii beyond half the size are clamped",
         {0, 0, 7, 5},
         false,
         {100, 100},
         false,
         false,
         {".#####...", "#.....#..", "#.....#..", "#.....#..", ".#####...", ".........", "........."}},
        {"negative radii give square corners",
         {0, 0, 5, 5},
         false,
         {-4, -4},
         false,
         false,
         {"#####....", "#...#....", "#...#....", "#...#....", "####.....", ".........", "........."}},
        {"empty rectangle", {3, 3, 3, 6}, true, {}, true, false, {"...", "...", "..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected picture sets the image size, so each case needs at least one row and rows
        // of equal length.
        Image32 image(Point(static_cast<std::int32_t>(c.want[0].size()), static_cast<std::int32_t>(c.want.size())));
        if (c.inscribed)
            image.ellipse(c.r, Color::blue, c.filled, nullptr);
        else
            image.ellipse(c.r, c.radii, Color::blue, c.filled, nullptr, c.noEdges);
        EXPECT_EQ(picture(image, kNone), c.want);
    }
}

TEST(DrawingEllipseTest, translucentArcsKeepAlphaWhileLinesAreOpaqueAndTheBandBlends) {
    // An alpha below 255 tells the three ways of writing a pixel apart: arcs store the colour as
    // it is, lines force it opaque, and the middle band blends it.
    const Color glass(0, 0, 200, 100);
    Image32 outline(Point(10, 8));
    outline.ellipse(Rect(1, 1, 9, 7), Point(2, 2), glass, false, nullptr, false);
    EXPECT_EQ(pixel(outline, 2, 1), glass);                  // arc
    EXPECT_EQ(pixel(outline, 3, 1), Color(0, 0, 200, 255));  // top side, a line

    Image32 filled(Point(10, 8));
    filled.ellipse(Rect(1, 1, 9, 7), Point(2, 2), glass, true, nullptr, false);
    EXPECT_EQ(pixel(filled, 3, 1), Color(0, 0, 200, 255));               // span, a line
    // Over the zeroed background the blue comes to 200 * 100 / 256, cut down to 78, and the result
    // is opaque.
    EXPECT_EQ(pixel(filled, 4, 3), Color(0, 0, (200 * 100) >> 8, 255));  // middle band, blended
}

TEST(DrawingEllipseTest, clipRectangleKeepsExactlyThePixelsInsideIt) {
    // The shape starts at x = -2 and ends beyond the image, so the image's own edges cut it in the
    // unclipped drawing too.
    const Rect r(-2, 1, 11, 12);
    const Rect clip(0, 0, 6, 5);
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "filled" : "outline");
        Image32 whole(Point(10, 10));
        whole.ellipse(r, Point(4, 3), Color::red, filled, nullptr, false);
        Image32 clipped(Point(10, 10));
        clipped.ellipse(r, Point(4, 3), Color::red, filled, &clip, false);
        // The expected picture is the unclipped drawing with all pixels outside the clip erased,
        // so clipping may neither shift nor drop a pixel inside it.
        Picture want = picture(whole, kNone);
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 10; ++x)
                if (!clip.contains(Point(x, y))) want[y][x] = '.';
        EXPECT_EQ(picture(clipped, kNone), want);
        // Makes sure that the clip leaves something to compare; two blank pictures would prove
        // nothing.
        EXPECT_NE(want, blank(10, 10));
    }
}

TEST(DrawingEllipseTest, hugeRadiiAreTracedInRangeOrRefused) {
    // Radius 2^18: the top of the circle crosses the image as one flat row.
    const std::int32_t radius = 1 << 18;
    Image32 image(Point(8, 3));
    // The centre is at x = 4, so the columns lie at most 4 from it, where a circle of radius
    // 262144 has dropped by about 16 / 524288 of a pixel. All eight therefore stay on row 0.
    image.ellipse(Rect(4 - radius, 0, 4 + radius, 2 * radius), Color::red, false, nullptr);
    EXPECT_EQ(picture(image, kNone), (Picture{"########", "........", "........"}));

    Image32 refused(Point(8, 3));
    // Both radii are one more than in the circle above, which is enough for the whole shape to be
    // refused.
    refused.ellipse(Rect(3 - radius, 0, 5 + radius, 2 * radius + 2), Color::red, false, nullptr);
    refused.ellipse(Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Color::red, true, nullptr);
    EXPECT_EQ(picture(refused, kNone), blank(8, 3));

    // Small corners on a huge rectangle still draw its sides.
    Image32 sides(Point(4, 4));
    // The limit applies to the radii, not to the rectangle: corners of 3 are accepted at any size.
    // Only the top side, on row 1, crosses the image, as the other sides and the corners lie far
    // outside.
    sides.ellipse(Rect(INT_MIN, 1, INT_MAX, INT_MAX), Point(3, 3), Color::red, false, nullptr, false);
    EXPECT_EQ(picture(sides, kNone), (Picture{"....", "####", "....", "...."}));
}

TEST(DrawingEllipseTest, locksOnceAroundAllItsParts) {
    imagegen::LockProbeImage image(Point(10, 8));
    // Filled and with radii, the shape is made of spans and a middle band, and a lock taken for
    // each part would raise the count above 1.
    image.ellipse(Rect(1, 1, 9, 7), Point(2, 2), Color::red, true, nullptr, false);
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.unlocks, 1);
    EXPECT_EQ(image.lockCount(), 0);
}

// --- text ----------------------------------------------------------------------------

TEST(DrawingTextTest, handsTheStringAndClipToTheFont) {
    FakeFont font;
    Image32 image(Point(8, 4));
    const Rect clip(0, 0, 4, 2);
    Image& result = image.drawText(Point(1, 1), font, String("ab"), &clip);
    // drawText returns the image it was called on, not a copy, so calls can be chained.
    EXPECT_EQ(&result, &image);
    EXPECT_EQ(font.calls, 1);
    EXPECT_EQ(font.lastImage, &image);
    EXPECT_EQ(font.lastPosition, Point(1, 1));
    EXPECT_EQ(font.lastText, "ab");
    EXPECT_EQ(font.lastClip, &clip);
    // The clip ends before column 4 and row 2, so the first glyph keeps only its top row and the
    // second, starting at column 4, vanishes.
    EXPECT_EQ(picture(image, kNone), (Picture{"........", ".##.....", "........", "........"}));

    Image32 unclipped(Point(8, 4));
    unclipped.drawText(Point(1, 1), font, String("ab"), nullptr);
    // A null clip reaches the font as null; it is not replaced by the image's rectangle.
    EXPECT_EQ(font.lastClip, nullptr);
    EXPECT_EQ(picture(unclipped, kNone), (Picture{"........", ".##.##..", ".##.##..", ".##.##.."}));
}

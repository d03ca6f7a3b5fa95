/*
 * Checks fillPolygon against hand-drawn pictures, against a separate edge stepper on random convex
 * polygons, and on unusual images and input. Pictures are rows of text, so a result, a blank image
 * and the stepper's output can be compared directly. The rules under test are that clockwise
 * polygons are filled and reversed ones are not, that the lowest row is left out, and that drawing
 * stays inside the clip. The stepper follows two chains of edges from the top vertex, and the
 * random test feeds it the same polygon and usable area as the library call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Drawing.h"
#include "engine/image/Image.h"
#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/tests/DrawingPicture.h"
#include "engine/image/tests/ImageGen.h"
#include "engine/profile/Profile.h"

using drawtest::blank;
using drawtest::kNone;
using drawtest::Picture;
using drawtest::picture;
using imagegen::pixel;

namespace {

// Takes the vertices by value, so the caller's list keeps its order while the copy changes its
// winding.
std::vector<Point> reversed(std::vector<Point> vertices) {
    std::reverse(vertices.begin(), vertices.end());
    return vertices;
}

/// The fill as an edge stepper with an error term, row by row from the top
/// vertex, written out independently of the library to check it against.
Picture referenceFill(std::int32_t width, std::int32_t height, const std::vector<Point>& v, const Rect& u) {
    Picture out = blank(width, height);
    const int n = static_cast<int>(v.size());
    int top = -1, bottom = -1;
    // These start values are limits as well. A vertex at y 32767 or more cannot become the top and
    // one at -32768 or less cannot become the bottom, so a polygon wholly beyond either limit
    // leaves an index at -1 and draws nothing.
    std::int32_t topY = 32767, bottomY = -32768;
    for (int i = 0; i < n; ++i) {
        if (v[i].y < topY) topY = v[i].y, top = i;
        if (v[i].y > bottomY) bottomY = v[i].y, bottom = i;
    }
    if (n < 3 || top < 0 || bottom < 0 || topY >= bottomY) return out;
    // The current edge of one chain. dir is the step through the vertex list and x the boundary
    // column of the current row. Each row adds xstep, plus one more xdir whenever the summed rest
    // pushes error above zero. rows counts the rows left before the edge hands over at vertex end.
    struct Edge {
        int dir, end;
        std::int64_t x, xstep, xdir, error, rest, h, rows;
    };
    // Loads the edge that leaves vertex s, skipping level edges because they cover no rows. It
    // returns false when the chain has reached the bottom vertex or turns upwards, which ends the
    // fill.
    const auto setUp = [&](Edge& e, int s) {
        int next = 0;
        for (;;) {
            if (s == bottom) return false;
            // Adding n keeps the index from going negative when the left chain steps back from
            // vertex 0.
            next = (s + e.dir + n) % n;
            if (v[next].y != v[s].y) break;
            s = next;
        }
        if (v[next].y < v[s].y) return false;
        std::int64_t h = std::int64_t{v[next].y} - v[s].y, w = std::int64_t{v[next].x} - v[s].x;
        // An edge going right starts one column further, since the right boundary is exclusive.
        // From (0, 0) to (4, 4) the boundary is 1, 2, 3, 4, so the first row of the triangle still
        // gets one pixel.
        if (w > 0) {
            e.x = v[s].x + 1, e.xstep = w / h, e.xdir = 1;
        } else {
            w = -w;
            e.x = v[s].x, e.xstep = -(w / h), e.xdir = -1;
        }
        // Starting at 1 - h makes the extra column come only once the rests add up to a full h.
        // From (3, 0) to (7, 6), h is 6, rest is 4 and error starts at -5, and the boundary runs
        // 4, 4, 5, 6, 6, 7.
        e.rest = w % h, e.error = 1 - h, e.h = h, e.rows = h, e.end = next;
        return true;
    };
    // Moves a chain down one row. At the end of an edge, x is taken afresh from the next edge's
    // first vertex instead of being stepped, so no rounding carries over.
    const auto advance = [&](Edge& e) {
        if (--e.rows == 0) return setUp(e, e.end);
        e.x += e.xstep;
        e.error += e.rest;
        if (e.error > 0) e.x += e.xdir, e.error -= e.h;
        return true;
    };
    Edge left{}, right{};
    left.dir = -1;
    right.dir = 1;
    if (!setUp(left, top) || !setUp(right, top)) return out;
    // Stepping begins at the top vertex even when that lies above the usable area, because x and
    // error in the first visible row depend on all the rows before it.
    for (std::int64_t y = topY; y < u.bottom; ++y) {
        if (y >= u.top) {
            // The span includes the left boundary and excludes the right one. With the winding
            // reversed the left boundary is not below the right one, so the loop body does not
            // run.
            for (std::int64_t x = std::max<std::int64_t>(left.x, u.left); x < std::min<std::int64_t>(right.x, u.right);
                 ++x)
                out[y][x] = '#';
        }
        // An edge of h rows covers its upper vertex's row but not its lower one's, so the fill
        // stops before the bottom row.
        if (!advance(left) || !advance(right)) break;
    }
    return out;
}

/// A convex polygon, clockwise on the screen, around random points.
std::vector<Point> randomConvexPolygon(imagegen::Lcg& random, std::int32_t from, std::int32_t span) {
    std::vector<Point> points;
    // Between 3 and 10 points, with coordinates from from up to from + span - 1. The hull may keep
    // fewer of them.
    const int count = 3 + static_cast<int>(random.next() % 8);
    for (int i = 0; i < count; ++i)
        points.emplace_back(from + static_cast<std::int32_t>(random.next() % span),
                            from + static_cast<std::int32_t>(random.next() % span));
    std::sort(points.begin(), points.end(), [](Point a, Point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    // Duplicates are adjacent only because the points were sorted first, and the hull walk below
    // relies on that same order.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    if (points.size() < 3) return points;
    // Map-sized coordinates differ by up to 59999, whose products exceed 32 bits, so the
    // differences are widened before multiplying.
    const auto cross = [](Point o, Point a, Point b) {
        return (std::int64_t{a.x} - o.x) * (std::int64_t{b.y} - o.y) -
               (std::int64_t{a.y} - o.y) * (std::int64_t{b.x} - o.x);
    };
    // Monotone chain: turning left with y up is turning clockwise with y down.
    std::vector<Point> hull(2 * points.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    // The way back must not remove points of the first chain, so lower keeps its last point in
    // place. Points on a straight line are dropped by the <= test in both passes.
    for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    // The walk ends on the point it started from, so the repeated last point is cut off. Points
    // all on one line leave two vertices, which the fill must treat as nothing to draw.
    hull.resize(k - 1);
    return hull;
}

/// Reads the pixels back as a 32-bit image without pixel rows of its own would.
using RowlessImage = imagegen::VectorImage;

}  // namespace

TEST(PolygonFillTest, fillsClockwisePolygonsAndNothingTheOtherWayRound) {
    struct Case {
        const char* name;
        std::vector<Point> vertices;
        // Keeps two cases apart: false passes a null pointer, meaning no clip, while true with an
        // empty rectangle is a clip that lets nothing through.
        bool hasClip;
        Rect clip;
        Picture want;
    };
    const std::vector<Case> cases = {
        {"triangle", {{0, 0}, {4, 4}, {0, 4}}, false, {}, {"#.....", "##....", "###...", "####..", "......", "......"}},
        {"square leaves out the bottom row",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
         false,
         {},
         {"####..", "####..", "####..", "####..", "......", "......"}},
        {"diamond",
         {{2, 0}, {4, 2}, {2, 4}, {0, 2}},
         false,
         {},
         {"..#...", ".###..", ".###..", "..#...", "......", "......"}},
        {"sloped quad",
         {{1, 0}, {6, 1}, {5, 5}, {0, 3}},
         false,
         {},
         {".#......", ".#####..", ".#####..", ".#####..", "...###..", "........", "........"}},
        {"sloped quad clipped",
         {{1, 0}, {6, 1}, {5, 5}, {0, 3}},
         true,
         {2, 1, 5, 4},
         {"........", "..###...", "..###...", "..###...", "........", "........", "........"}},
        {"overhanging the image",
         {{-3, -2}, {9, 1}, {2, 9}},
         false,
         {},
         {"######..", "########", "########", "########", "#######.", ".#####..", ".####...", "..##...."}},
        {"flat bottom",
         {{3, 0}, {7, 6}, {0, 6}},
         false,
         {},
         {"...#....", "...#....", "..###...", "..####..", ".#####..", ".######.", "........", "........"}},
        {"null clip", {{0, 0}, {4, 4}, {0, 4}}, true, {}, {"......", "......", "......", "......", "......", "......"}},
    };
    for (const Case& c : cases) {
        // The expected picture also sets the image size, so its rows must all have the same
        // length.
        const std::int32_t w = static_cast<std::int32_t>(c.want[0].size());
        const std::int32_t h = static_cast<std::int32_t>(c.want.size());
        {
            SCOPED_TRACE(c.name);
            Image32 image(Point(w, h));
            fillPolygon(image, c.vertices, Color::red, c.hasClip ? &c.clip : nullptr);
            EXPECT_EQ(picture(image, kNone), c.want);
        }
        {
            SCOPED_TRACE(std::string(c.name) + " counter-clockwise");
            Image32 image(Point(w, h));
            fillPolygon(image, reversed(c.vertices), Color::red, c.hasClip ? &c.clip : nullptr);
            EXPECT_EQ(picture(image, kNone), blank(w, h));
        }
    }
}

TEST(PolygonFillTest, matchesTheEdgeStepperOnRandomConvexPolygons) {
    // A fixed seed repeats the same number sequence on each run, so a reported polygon number can
    // be found again.
    imagegen::Lcg random(2024);
    struct Scale {
        std::int32_t from, span;
    };
    // Small polygons in and around the image, and map-sized ones whose edges
    // cross it after tens of thousands of rows.
    const Scale scales[] = {{-6, 36}, {-4, 12}, {-30000, 60000}};
    int drawn = 0;
    for (int i = 0; i < 300; ++i) {
        // Scale follows i % 3 and clipping i % 2, so each of the six combinations gets 50 of the
        // 300 polygons.
        const Scale& scale = scales[i % 3];
        const std::vector<Point> polygon = randomConvexPolygon(random, scale.from, scale.span);
        const bool clipped = i % 2 == 1;
        // Left and top lie in 0 to 7, right and bottom in 12 to 23, so the clip is not empty. Its
        // bottom can pass the 20 image rows, which is why the reference uses usableArea.
        const Rect clip(static_cast<std::int32_t>(random.next() % 8), static_cast<std::int32_t>(random.next() % 8),
                        12 + static_cast<std::int32_t>(random.next() % 12),
                        12 + static_cast<std::int32_t>(random.next() % 12));
        Image32 image(Point(24, 20));
        fillPolygon(image, polygon, Color::red, clipped ? &clip : nullptr);
        const Picture want = referenceFill(24, 20, polygon, clipped ? image.usableArea(&clip) : image.bounds());
        const Picture got = picture(image, kNone);
        ASSERT_EQ(got, want) << "polygon " << i;
        // Counts the pictures that are not blank, because two blank ones also match and would
        // prove little.
        drawn += got != blank(24, 20);
    }
    EXPECT_GT(drawn, 100);
}

TEST(PolygonFillTest, fillsOnly16And32BitImagesWithThePixelWord) {
    const std::vector<Point> triangle = {{0, 0}, {4, 4}, {0, 4}};
    const Color translucent(10, 20, 30, 40);

    Image32 image32(Point(5, 5));
    fillPolygon(image32, triangle, translucent, nullptr);
    EXPECT_EQ(pixel(image32, 0, 3), translucent);  // stored as given, not blended

    Image16 image16(PixelFormat::rgb565(), Point(5, 5));
    fillPolygon(image16, triangle, Color::red, nullptr);
    // Pure red in 5-6-5 is 31 << 11 = 0xF800, stored low byte first. Bytes 6 and 7 belong to pixel
    // 3, the last one filled in row 3.
    EXPECT_EQ(image16.row(3)[6], 0x00);
    EXPECT_EQ(image16.row(3)[7], 0xF8);
    EXPECT_EQ(pixel(image16, 3, 2), Color::black);

    // A 32-bit image with masks of its own gets the colour through them.
    Image32Masked masked(PixelFormat(32, 0x0000FF, 0x00FF00, 0xFF0000), Point(5, 5));
    fillPolygon(masked, triangle, Color::red, nullptr);
    EXPECT_EQ(pixel(masked, 1, 2), Color::red);

    RowlessImage rowless(Point(5, 5));
    fillPolygon(rowless, triangle, Color::red, nullptr);
    EXPECT_EQ(picture(rowless, kNone), (Picture{"#....", "##...", "###..", "####.", "....."}));

    Image24 image24(Point(5, 5));
    Image8Gray gray(Point(5, 5));
    Image8Pal paletted(Point(5, 5));
    for (Image* other : std::vector<Image*>{&image24, &gray, &paletted}) {
        // Taken before the call, so the check does not depend on what an untouched image of each
        // format looks like.
        const Picture before = picture(*other, Color::red);
        fillPolygon(*other, triangle, Color::red, nullptr);
        EXPECT_EQ(picture(*other, Color::red), before);
    }
}

TEST(PolygonFillTest, degenerateInputDrawsNothing) {
    struct Case {
        const char* name;
        std::vector<Point> vertices;
    };
    const std::vector<Case> cases = {
        {"no vertices", {}},
        {"two vertices", {{0, 0}, {4, 4}}},
        {"level", {{0, 2}, {3, 2}, {5, 2}}},
        {"nothing above the top limit", {{0, 32767}, {4, 32771}, {0, 32771}}},
        {"nothing below the bottom limit", {{0, -32772}, {4, -32768}, {0, -32768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image32 image(Point(6, 6));
        fillPolygon(image, c.vertices, Color::red, nullptr);
        EXPECT_EQ(picture(image, kNone), blank(6, 6));
    }

    // The same triangle just inside the top limit is drawn.
    Image32 tall(Point(5, 32772));
    // Top row 32766 is just below the start value of 32767, so the triangle counts. Its fourth
    // row, 32769, is filled up to column 3.
    fillPolygon(tall, std::vector<Point>{{0, 32766}, {4, 32770}, {0, 32770}}, Color::red, nullptr);
    EXPECT_EQ(pixel(tall, 0, 32766), Color::red);
    EXPECT_EQ(pixel(tall, 3, 32769), Color::red);
    Image32 limit(Point(5, 32772));
    fillPolygon(limit, std::vector<Point>{{0, 32767}, {4, 32771}, {0, 32771}}, Color::red, nullptr);
    // Row 32770 exists in this image and would be filled up to column 3, so a blank pixel here
    // comes from the limit and not from the image's edge.
    EXPECT_EQ(pixel(limit, 3, 32770), kNone);

    Image32 empty(Point(0, 0));
    // Nothing can be compared in an image without pixels; the call only has to return.
    fillPolygon(empty, std::vector<Point>{{0, 0}, {4, 4}, {0, 4}}, Color::red, nullptr);

    imagegen::LockProbeImage refused(Point(6, 6));
    refused.allowLock = false;
    fillPolygon(refused, std::vector<Point>{{0, 0}, {4, 4}, {0, 4}}, Color::red, nullptr);
    // A refused lock must leave no lock counted and, as the picture below shows, no pixel changed.
    EXPECT_EQ(refused.lockCount(), 0);
    refused.allowLock = true;
    EXPECT_EQ(picture(refused, kNone), blank(6, 6));
}

TEST(PolygonFillTest, polygonThatIsNotConvexStaysInsideTheClip) {
    // An arrow head: the right chain climbs back up before reaching the bottom.
    const std::vector<Point> arrow = {{0, 0}, {8, 6}, {4, 3}, {6, 12}, {-5, 7}};
    const Rect clip(1, 1, 7, 9);
    Image32 image(Point(10, 14));
    // The shape itself is not promised for such input, only that no pixel outside the clip
    // changes.
    fillPolygon(image, arrow, Color::red, &clip);
    const Picture got = picture(image, kNone);
    for (std::int32_t y = 0; y < 14; ++y)
        for (std::int32_t x = 0; x < 10; ++x)
            if (!clip.contains(Point(x, y))) {
                EXPECT_EQ(got[y][x], '.') << x << ", " << y;
            }
    // Something must have been drawn, or the clip check above would pass on an untouched image.
    EXPECT_NE(got, blank(10, 14));
}

TEST(PolygonFillTest, isTimedUnderDrawPolygon) {
    Profiler::resetForTests();
    Profiler::enable();
    Image32 image(Point(6, 6));
    fillPolygon(image, std::vector<Point>{{0, 0}, {4, 4}, {0, 4}}, Color::red, nullptr);
    Profiler::disable();
    // The fill must have ended its own timing by the time it returns.
    EXPECT_EQ(Profiler::runningCount(), 0u);
    std::vector<Profile*> profiles;
    Profiler::sortedProfiles(profiles);
    // Compares the name by content, so renaming the profile entry in the library breaks this test.
    const bool found = std::any_of(profiles.begin(), profiles.end(),
                                   [](Profile* p) { return std::string(p->name().c_str()) == "DrawPolygon"; });
    EXPECT_TRUE(found);
    // Comes after the last use of the collected profile pointers and leaves no timings behind for
    // other tests.
    Profiler::resetForTests();
}

/*
 * Checks how a DrawContext maps, clips and tiles onto small in-memory images. A context point plus
 * the origin is the target pixel, and the clip region is kept in context coordinates. The tests
 * compare clips and bounds as numbers, record the copies that tile requests, or read pixels back.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/image/Image32.h"

namespace {

static_assert(std::has_virtual_destructor_v<DrawContext>, "derived contexts are deleted through the base");

Region regionOf(const Rect& r) {
    Region region;
    region.addRect(r);
    return region;
}

TEST(DrawContextTest, createOffsetMovesTheClipAgainstTheOrigin) {
    Image32 image(Point(8, 8));
    const DrawContext context(&image, regionOf(Rect(0, 0, 100, 100)), Point(5, 5));
    const std::unique_ptr<DrawContext> child = context.createOffset(Point(10, 20));
    EXPECT_EQ(child->origin(), Point(15, 25));
    // The clip shifts by the negative offset, so it covers the same target pixels: the left edge
    // was 0 + 5, and is now -10 + 15.
    EXPECT_EQ(child->clipRegion().rects(), (std::vector<Rect>{Rect(-10, -20, 90, 80)}));
    EXPECT_EQ(child->target(), &image);
    // The bounds are the 8 by 8 target seen from the child: 0 - 15 = -15 to 8 - 15 = -7 across,
    // whatever the clip is.
    EXPECT_EQ(child->getBounds(), Rect(-15, -25, -7, -17));
}

/// Records the copies tile makes instead of drawing them.
class RecordingContext : public DrawContext {
public:
    using DrawContext::DrawContext;
    struct Copy {
        Point at;
        Rect clip;
        friend bool operator==(const Copy&, const Copy&) = default;
    };
    void drawImage(Image*, Point at, const Rect* sourceRect, const Rect* clip) override {
        EXPECT_EQ(sourceRect, nullptr);
        // Stores the clip by value, since the pointer need not outlive the call; a null clip is
        // recorded as an empty Rect.
        copies.push_back({at, clip != nullptr ? *clip : Rect()});
    }
    std::vector<Copy> copies;
};

TEST(DrawContextTest, tilingAnchorsThePatternToTheTarget) {
    Image32 target(Point(100, 100));
    Image32 source(Point(32, 32));
    RecordingContext context(&target, regionOf(Rect(0, 0, 100, 100)), Point(0, 0));
    // The area starts at 10, yet the tiles start at 0 and 32, and each copy gets the whole area as
    // its clip. Starting at the area's corner would make the pattern shift with the area.
    const Rect area(10, 10, 50, 50);
    context.tile(&source, area);
    EXPECT_EQ(context.copies, (std::vector<RecordingContext::Copy>{
                                  {Point(0, 0), area}, {Point(32, 0), area}, {Point(0, 32), area}, {Point(32, 32), area}}));

    // With an origin the columns start at -origin + k * width, not at the context's 0.
    RecordingContext shifted(&target, regionOf(Rect(0, 0, 100, 100)), Point(40, 0));
    shifted.tile(&source, Rect(0, 0, 10, 10));
    ASSERT_FALSE(shifted.copies.empty());
    // -40 + 32 = -8. The column before it would span -40 to -8 and miss the area.
    EXPECT_EQ(shifted.copies.front().at, Point(-8, 0));
}

TEST(DrawContextTest, tiledPixelsFollowTheSourcePattern) {
    Image32 target(Point(64, 64));
    Image32 source(Point(32, 32));
    for (int y = 0; y < 32; ++y) {
        // Red and green hold the pixel's own coordinates, so a colour read back tells which source
        // pixel it came from.
        for (int x = 0; x < 32; ++x) source.setPixel(Point(x, y), Color(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255));
    }
    DrawContext context(&target, regionOf(Rect(0, 0, 64, 64)), Point(0, 0));
    context.tile(&source, Rect(10, 10, 50, 50));
    EXPECT_EQ(context.getPixel(Point(10, 10)), Color(10, 10, 7, 255));
    // 40 - 32 = 8 and 45 - 32 = 13: a pixel of the second tile in both directions.
    EXPECT_EQ(context.getPixel(Point(40, 45)), Color(8, 13, 7, 255));
    EXPECT_EQ(context.getPixel(Point(9, 10)), Color(0, 0, 0, 0));   // outside the area: untouched
    EXPECT_EQ(context.getPixel(Point(50, 20)), Color(0, 0, 0, 0));
}

TEST(DrawContextTest, primitivesStayInsideTheClipRegion) {
    Image32 target(Point(20, 20));
    Region clip;
    clip.addRect(Rect(0, 0, 5, 5));
    clip.addRect(Rect(10, 10, 15, 15));
    DrawContext context(&target, clip, Point(2, 3));
    // Larger than both clip rects, so the region alone decides what turns white.
    context.rect(Rect(-10, -10, 30, 30), Color::white, 1, nullptr);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // Undoes the origin: target pixel (2, 3) is context point (0, 0), so the first clip
            // rect covers columns 2 to 6 and rows 3 to 7 of the target.
            const Point p(x - 2, y - 3);
            const bool inside = Rect(0, 0, 5, 5).contains(p) || Rect(10, 10, 15, 15).contains(p);
            // Compares both ways, so a pixel missing inside the clip fails just like one painted
            // outside it.
            EXPECT_EQ(target.getPixel(Point(x, y)) == Color::white, inside) << x << "," << y;
        }
    }
}

TEST(DrawContextTest, anEmptyRegionDrawsNothingAndReadsBlack) {
    Image32 target(Point(8, 8));
    DrawContext context(&target, Region(), Point(0, 0));
    context.rect(Rect(0, 0, 8, 8), Color::white, 1, nullptr);
    context.setPixel(Point(1, 1), Color::white, nullptr);
    EXPECT_EQ(context.getPixel(Point(1, 1)), Color::black);
    // Reads the image directly, because getPixel on this context answers black whatever the target
    // holds.
    EXPECT_EQ(target.getPixel(Point(1, 1)), Color(0, 0, 0, 0));

    DrawContext open(&target, regionOf(Rect(0, 0, 8, 8)), Point(0, 0));
    // A pointer to an empty rect blocks all drawing, whereas nullptr adds no limit beyond the
    // region.
    const Rect none;
    open.rect(Rect(0, 0, 8, 8), Color::white, 1, &none);
    open.line(Point(0, 0), Point(7, 7), Color::white, &none);
    EXPECT_EQ(target.getPixel(Point(3, 3)), Color(0, 0, 0, 0));
    // The same context draws once the empty clip is gone, so the blank pixel before was due to
    // that clip.
    open.setPixel(Point(3, 3), Color::white, nullptr);
    EXPECT_EQ(open.getPixel(Point(3, 3)), Color::white);
}

}  // namespace

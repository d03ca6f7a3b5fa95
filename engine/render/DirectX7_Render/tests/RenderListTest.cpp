// The render list and the direct tile path on the rasterising device.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/font/DD7Font.h"
#include "engine/image/Image32.h"
#include "engine/render/DirectX7_Render/DirectX7Render.h"
#include "engine/render/DirectX7_Render/tests/HardwareDisplay.h"
#include "tests/support/WarningCapture.h"

namespace {

using dx7test::HardwareDisplayTest;
namespace g3 = platform::gfx3d;

// One line of the device's trace. Primitive type 5 is Direct3D's triangle strip, 324 is 0x144, the
// vertex format of transformed position, diffuse colour and one texture coordinate set, and the
// last 5 counts the vertices.
const std::string kStrip5 = "drawPrimitive 5 324 5";

// Full light at the four corners, for the tests in which corner lighting plays no part.
ColorVector corners[4] = {ColorVector::white, ColorVector::white, ColorVector::white, ColorVector::white};

TEST_F(HardwareDisplayTest, aTileInsideTheClipIsTwoFiveVertexStripsAndOneAcrossTheEdgeIsCutIntoFans) {
    Ref<DD7Texture> texture = solidTexture(32, 16, 0xFF808080u);
    ASSERT_TRUE(texture);
    display->d3dDevice()->setTracing(true);
    drawTileDirect(*display, texture.get(), Point(100, 100), ColorVector::white, 0.0f, corners, false,
                   Rect(0, 0, 640, 480));
    EXPECT_EQ(draws(), (std::vector<std::string>{kStrip5, kStrip5}));
    EXPECT_EQ(dd7draw::lastDrawKind(), kDrawTile);

    display->d3dDevice()->clearTrace();
    // The tile now spans x from -10 to 22 and so crosses the clip's left side at 0.
    drawTileDirect(*display, texture.get(), Point(-10, 100), ColorVector::white, 0.0f, corners, false,
                   Rect(0, 0, 640, 480));
    const std::vector<std::string> cut = draws();
    ASSERT_FALSE(cut.empty());
    // rfind from position 0 works as a starts-with check. Type 6 is a triangle fan; the counts
    // after the prefix stay open because they depend on how the clip cuts the tile.
    for (const std::string& line : cut) EXPECT_EQ(line.rfind("drawIndexedPrimitive 6 324", 0), 0u) << line;

    // No texture: nothing at all.
    display->d3dDevice()->clearTrace();
    drawTileDirect(*display, nullptr, Point(100, 100), ColorVector::white, 0.0f, corners, false, Rect(0, 0, 640, 480));
    EXPECT_TRUE(draws().empty());
}

TEST_F(HardwareDisplayTest, fadingTileVerticesTakeTheirAlphaFromTheDistanceToTheDrawOffset) {
    // 80 x 90 at full size: the right half's top middle vertex on the draw
    // offset, its top right corner 40 pixels away, its bottom middle 90.
    Ref<DD7Texture> texture = solidTexture(80, 90, 0xFFFFFFFFu);
    ASSERT_TRUE(texture);
    // Vertices sit half a pixel up and left of the tile's position, so the tile at (200, 100)
    // starts at (199.5, 99.5), and half its width of 80 leads to the middle vertex. The offset
    // must be set before the draw, which works the alphas out from it.
    const float xc = 199.5f + 40.0f, y0 = 99.5f;
    display->setDrawOffset(xc, y0);
    drawTileDirect(*display, texture.get(), Point(200, 100), ColorVector::white, 0.0f, corners, true,
                   Rect(0, 0, 640, 480));
    // After the call the template still holds the right half of the tile, in strip order: top
    // right corner, top, right, bottom, bottom right corner. Five such vertices make three
    // triangles.
    const std::array<TexturedVertex, 5>& right = dd7draw::tileTemplate();
    EXPECT_FLOAT_EQ(right[1].x, xc);
    // The alpha is the top byte of the colour, hence the shift. It grows with the distance: 0 at
    // the offset itself, 51 at 40 pixels and the full 255 at 90.
    EXPECT_EQ(right[1].colour >> 24, 0u);
    EXPECT_EQ(right[0].colour >> 24, 51u);
    EXPECT_EQ(right[3].colour >> 24, 255u);
}

TEST_F(HardwareDisplayTest, theTilePathLightsEachCornerAndAveragesTheOuterVertices) {
    Ref<DD7Texture> texture = solidTexture(32, 16, 0xFFFFFFFFu);
    // The first three lights reach the top, right and bottom vertices of the right half. The white
    // fourth enters none of the colours expected below.
    const ColorVector lit[4] = {ColorVector(1, 0, 0), ColorVector(0, 1, 0), ColorVector(0, 0, 1), ColorVector(1, 1, 1)};
    // Half strength towards (0.5, 0.5, 0.5): every channel times 0.75.
    drawTileDirect(*display, texture.get(), Point(10, 10), ColorVector(0.5f, 0.5f, 0.5f), 0.5f, lit, false,
                   Rect(0, 0, 640, 480));
    const std::array<TexturedVertex, 5>& right = dd7draw::tileTemplate();
    // 255 * 0.75 is 191.25, cut to 191 or 0xBF. The averaged vertices get half of that in two
    // channels, 95.5 cut to 95 or 0x5F.
    EXPECT_EQ(right[1].colour, 0xFFBF0000u);  // top
    EXPECT_EQ(right[2].colour, 0xFF00BF00u);  // right
    EXPECT_EQ(right[3].colour, 0xFF0000BFu);  // bottom
    EXPECT_EQ(right[0].colour, 0xFF5F5F00u);  // avg(top, right)
    EXPECT_EQ(right[4].colour, 0xFF005F5Fu);  // avg(bottom, right)
    EXPECT_FLOAT_EQ(right[4].u, texture->usedU());
}

TEST_F(HardwareDisplayTest, clippingAnEdgeParallelToTheSideUsesHalfWay) {
    // The x values of a and b lie about four millionths either side of the clip's left side at 10.
    // The crossing is therefore half way along the edge: y 5, v 0.5, and colour channels of 127
    // from 0 and 255.
    const TexturedVertex a{9.999996f, 0.0f, 0.01f, 100.0f, 0xFF000000u, 0, 0};
    const TexturedVertex b{10.000004f, 10.0f, 0.01f, 100.0f, 0xFFFFFFFFu, 0, 1};
    const TexturedVertex c{20.0f, 0.0f, 0.01f, 100.0f, 0xFF000000u, 1, 0};
    const std::vector<TexturedVertex> piece = clipTriangle(a, b, c, Rect(10, -100, 100, 100));
    ASSERT_GE(piece.size(), 3u);
    // The checks inside the loop run only for a matching vertex, so without this flag a piece that
    // lacks the half-way point would pass.
    bool halfWay = false;
    for (const TexturedVertex& v : piece) {
        if (v.x == 10.0f && v.y == 5.0f) {
            halfWay = true;
            EXPECT_FLOAT_EQ(v.v, 0.5f);
            EXPECT_EQ(v.colour, 0xFF7F7F7Fu);
            // A cut vertex must keep rhw as the reciprocal of its own z, as the corners have it: 1
            // / 0.01 is 100.
            EXPECT_FLOAT_EQ(v.rhw, 1.0f / v.z);
        }
    }
    EXPECT_TRUE(halfWay);
    // Wholly outside: nothing.
    EXPECT_TRUE(clipTriangle(a, b, c, Rect(30, 0, 40, 10)).empty());
}

TEST(ClipTriangleTest, cornersInsideComeBackAsTheyAreAndNoneOutsideIsKept) {
    // Each pass against a side keeps the corners inside it in order and adds
    // none while none is outside: a triangle inside every side (its edges
    // included) comes back as it is. Any other keeps no corner outside.
    std::uint32_t seed = 1357;
    // A linear congruential generator with a fixed seed, so that a failing round can be repeated.
    // The low bits of such a generator have short periods, and the shift drops the lowest eight
    // before callers take small remainders.
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const Rect clip(10, 20, 110, 90);
    // Half the values fall on a side or one float step from it, where a wrong comparison would
    // show. The others spread from 20 below the low side over 139.9 units, for x from -10 to
    // 129.9, which covers both sides and some room beyond them.
    const auto coordinate = [&](std::int32_t low, std::int32_t high) {
        switch (next() % 4) {
            case 0:
                return static_cast<float>(next() % 2 == 0 ? low : high);  // on the side
            case 1:
                return std::nextafter(static_cast<float>(next() % 2 == 0 ? low : high),
                                      next() % 2 == 0 ? -1e9f : 1e9f);  // just either side of it
            default:
                return static_cast<float>(low - 20) + static_cast<float>(next() % 1400) / 10.0f;
        }
    };
    int inside = 0;
    for (int round = 0; round < 3000; ++round) {
        // Hides the white corner lights of the same name declared at the top.
        TexturedVertex corners[3];
        for (TexturedVertex& v : corners) {
            v = TexturedVertex{coordinate(clip.left, clip.right),
                               coordinate(clip.top, clip.bottom),
                               0.01f + static_cast<float>(next() % 100) / 100.0f,
                               1.0f,
                               next() | 0xFF000000u,
                               static_cast<float>(next() % 100) / 100.0f,
                               static_cast<float>(next() % 100) / 100.0f};
            // z is at least 0.01, so the division is always defined.
            v.rhw = 1.0f / v.z;
        }
        // All four sides count as inside, the right and bottom ones too. A half-open test here
        // would send triangles with a corner on those sides down the wrong branch below.
        const auto within = [&](const TexturedVertex& v) {
            return v.x >= float(clip.left) && v.x <= float(clip.right) && v.y >= float(clip.top) &&
                   v.y <= float(clip.bottom);
        };
        const std::vector<TexturedVertex> clipped = clipTriangle(corners[0], corners[1], corners[2], clip);
        if (std::all_of(std::begin(corners), std::end(corners), within)) {
            ++inside;
            ASSERT_EQ(clipped.size(), 3u) << round;
            for (int i = 0; i < 3; ++i) {
                // Comparing bytes instead of values with a tolerance catches a corner that was
                // recomputed and came back nearly equal.
                EXPECT_EQ(std::memcmp(&clipped[i], &corners[i], sizeof(TexturedVertex)), 0) << round << " " << i;
            }
            continue;
        }
        for (const TexturedVertex& v : clipped) {
            for (const TexturedVertex& c : corners) {
                if (!within(c)) {
                    // No vertex of the result may be a byte for byte copy of a corner that lies
                    // outside.
                    EXPECT_NE(std::memcmp(&v, &c, sizeof(TexturedVertex)), 0) << round;
                }
            }
        }
    }
    // Guards against a change to the generator that leaves the first branch, with its exact
    // comparison, hardly used.
    EXPECT_GT(inside, 100);
}

// Adds a small font to the display, made from a strip drawn in memory, so glyph sizes and
// positions are known exactly.
class StringItemTest : public HardwareDisplayTest {
protected:
    // The base set-up has to run first, because the font is created on its display.
    void SetUp() override {
        HardwareDisplayTest::SetUp();
        // Three glyphs 10 pixels wide, markers in the first row at 9 and 19.
        Ref<Image32> strip = makeRef<Image32>(Point(30, 12));
        {
            // The inner block ends the lock's lifetime before the font is created from the strip.
            ImageLock lock(*strip);
            for (std::int32_t y = 0; y < 12; ++y) {
                for (std::int32_t x = 0; x < 30; ++x) {
                    const bool marker = y == 0 && (x == 9 || x == 19);
                    strip->setPixel(Point(x, y), Color::fromWord(marker ? 0xFFFF00FFu : 0xFFFFFFFFu));
                }
            }
        }
        font = Ref<DD7Font>::adopt(DD7Font::create(display.get(), strip.get()));
        ASSERT_TRUE(font);
    }
    Ref<DD7Font> font;
};

TEST_F(StringItemTest, theFontTextureHoldsOneRectanglePerGlyphWithoutTheMarkerRow) {
    ASSERT_EQ(font->glyphRects().size(), 3u);
    const GlyphRect& first = font->glyphRects()[0];
    EXPECT_EQ(first.x0, 1.0f);
    EXPECT_EQ(first.y0, 1.0f);
    // The glyph keeps its 10 columns, marker column included, from 1 to 11. The strip's 12 rows
    // lose the marker row and leave 11, from 1 to 12. The next glyph starts at 12, one texel
    // further on.
    EXPECT_EQ(first.x1, 11.0f);
    EXPECT_EQ(first.y1, 12.0f);
    EXPECT_EQ(font->glyphRects()[1].x0, 12.0f);
}

TEST_F(StringItemTest, longStringsStopAt5450CharactersAndUnknownCodesAdvanceEight) {
    // At 10 pixels a glyph, 5450 characters reach 54500 pixels, far inside this clip, so a lower
    // vertex count could not come from clipping.
    const Rect wide(-1000000, -1000, 1000000, 1000);
    RenderItemString longText(font.get(), Point(0, 0), 0xFFFFFFFFu, String(std::string(6000, '!').c_str()), wide);
    // Six vertices a glyph, two separate triangles.
    EXPECT_EQ(longText.buildVertices().size(), 5450u * 6u);

    // 200 does not fit a signed char, and a braced initialiser refuses the narrowing without the
    // cast.
    const char text[] = {'!', static_cast<char>(200), '!', 0};
    RenderItemString skip(font.get(), Point(0, 0), 0xFFFFFFFFu, String(text), wide);
    const std::vector<TexturedVertex> v = skip.buildVertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[0].x, -0.5f);
    // The code without a glyph adds no vertices but still moves the pen: -0.5 + 10 + 8 = 17.5.
    // Index 6 is the first vertex of the second drawn glyph.
    EXPECT_FLOAT_EQ(v[6].x, 17.5f);
    EXPECT_FLOAT_EQ(v[0].z, 0.0001f);

    // Above the clip, or glyphs wholly left of it: nothing.
    EXPECT_TRUE(
        RenderItemString(font.get(), Point(0, -50), 0, String("!"), Rect(0, 0, 100, 100)).buildVertices().empty());
    // The single glyph covers x from -30 to -20, left of the clip's side at 0.
    EXPECT_TRUE(
        RenderItemString(font.get(), Point(-30, 0), 0, String("!"), Rect(0, 0, 100, 100)).buildVertices().empty());
}

TEST_F(StringItemTest, stringsWaitForTheFlushAndDrawAsOneTriangleList) {
    display->d3dDevice()->setTracing(true);
    display->renderList().queue(
        std::make_unique<RenderItemString>(font.get(), Point(5, 5), 0xFFFFFFFFu, String("!!"), Rect(0, 0, 640, 480)));
    // Queueing issues no draw call; the string reaches the device in the flush, which answers true
    // when it drew. Two glyphs of six vertices give the 12 in the trace, and type 4 is a triangle
    // list.
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(display->renderList().flush(display.get()));
    EXPECT_EQ(draws(), (std::vector<std::string>{"drawPrimitive 4 324 12"}));
    EXPECT_EQ(dd7draw::lastDrawKind(), kDrawString);
    EXPECT_EQ(display->renderList().queuedCount(), 0u);
}

TEST_F(HardwareDisplayTest, anEmptyFlushOnThePrimaryDrawsNothingAndASecondaryDrawsTheArrow) {
    ASSERT_TRUE(device->isPrimary);
    display->d3dDevice()->setTracing(true);
    EXPECT_FALSE(display->renderList().flush(display.get()));
    EXPECT_TRUE(draws().empty());
    device->isPrimary = false;
    EXPECT_TRUE(display->renderList().flush(display.get()));
    // The arrow is one triangle. Its format 68 is 324 without the 256 of the texture coordinate
    // set, so it is drawn untextured.
    EXPECT_EQ(draws(), (std::vector<std::string>{"drawIndexedPrimitive 6 68 3 3"}));
    device->isPrimary = true;
}

TEST_F(HardwareDisplayTest, beginRegionClearsColourAndDepthAndForgetsTheLastKind) {
    // Starts from a kind other than none, so that the reset by beginRegion can be seen.
    dd7draw::lastDrawKind() = kDrawString;
    display->d3dDevice()->setTracing(true);
    Region region;
    region.addRect(Rect(10, 10, 50, 50));
    display->renderList().beginRegion(display.get(), region);
    EXPECT_EQ(dd7draw::lastDrawKind(), kDrawNone);
    const std::vector<std::string>& trace = display->d3dDevice()->trace();
    // One rectangle, flags 3 for the colour target (1) and the depth buffer (2) together, and
    // opaque black.
    EXPECT_NE(std::find(trace.begin(), trace.end(), "clear 1 3 FF000000"), trace.end());
    EXPECT_EQ(display->d3dDevice()->renderState(g3::kRsZFunc), g3::kCmpLess);
    EXPECT_EQ(display->d3dDevice()->renderState(g3::kRsZWriteEnable), 0u);
}

TEST_F(HardwareDisplayTest, aSpriteLayerOutsideTheClipDrawsNothing) {
    Ref<DD7Texture> texture = solidTexture(16, 16, 0xFFFFFFFFu);
    std::array<SpriteLayerDraw, 4> layers{};
    layers[0] = SpriteLayerDraw{Point(0, 0), texture.get()};
    // Placed 500 to the right of the item at x 10, this layer starts at 510, past the clip's right
    // side at 100. The two layers left at their defaults have no texture to draw.
    layers[1] = SpriteLayerDraw{Point(500, 0), texture.get()};
    display->d3dDevice()->setTracing(true);
    display->renderList().addDrawn(
        *display, std::make_unique<RenderItemSprite>(Point(10, 10), Ref<Object>(), layers, nullptr, 1.0f, false,
                                                     ColorVector::white, Rect(0, 0, 100, 100)));
    std::size_t colourQuads = 0;
    // Counts exact matches of a textured strip of four vertices, so a draw of another shape does
    // not disturb the result.
    for (const std::string& line : draws()) colourQuads += line == "drawPrimitive 5 324 4" ? 1 : 0;
    EXPECT_EQ(colourQuads, 1u);
    EXPECT_EQ(dd7draw::lastDrawKind(), kDrawSprite);
    // addDrawn draws at once, as the trace shows before any flush, and the item stays counted
    // until the flush drops it.
    EXPECT_EQ(display->renderList().drawnCount(), 1u);
    display->renderList().flush(display.get());
    EXPECT_EQ(display->renderList().drawnCount(), 0u);
}

TEST_F(HardwareDisplayTest, anIdleFlushLeavesTheClearDepthBufferAlone) {
    DirectX7RenderDevice renderDevice;
    Ref<DirectX7Render> render =
        Ref<DirectX7Render>::adopt(static_cast<DirectX7Render*>(renderDevice.createRender(display.get())));
    ASSERT_TRUE(render);
    display->d3dDevice()->setTracing(true);
    // Counts clears of the depth buffer alone, flag 2. A combined colour and depth clear has flags
    // 3 and is left out.
    const auto depthClears = [&] {
        const std::vector<std::string>& trace = display->d3dDevice()->trace();
        return std::count_if(trace.begin(), trace.end(),
                             [](const std::string& line) { return line.rfind("clear 1 2 ", 0) == 0; });
    };
    Region painted;
    painted.addRect(Rect(0, 0, 10, 10));
    display->flush(painted, nullptr);
    EXPECT_EQ(depthClears(), 1) << "the next scene starts on a clear depth buffer";
    display->flush(Region(), nullptr);
    display->flush(Region(), nullptr);
    EXPECT_EQ(depthClears(), 1) << "nothing drew: it is still clear";
    display->flush(painted, nullptr);
    EXPECT_EQ(depthClears(), 2);
}

}  // namespace

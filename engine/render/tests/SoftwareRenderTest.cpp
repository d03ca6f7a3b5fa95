/*
 * Checks what the software render asks of its drawing target: the copies, lines and polygons, and
 * the shading in force for each. A recording context notes each request and then passes it on to
 * the normal drawing code. The fixture writes small tile files into a temporary folder that the
 * file manager searches, adds the tiles to a map and attaches the render to that map when a test
 * asks for it. The tests then draw one record at a time and compare the notes with values worked
 * out by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/Font.h"
#include "engine/image/Image32.h"
#include "engine/image/ZarDrawState.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectDraw.h"
#include "engine/render/RenderOptions.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/status/Status.h"
#include "engine/style/Style.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

/// Notes every copy with the draw state and palette shading it was made
/// with, and every line and polygon, then draws as a plain context does.
class RecordingContext : public DrawContext {
public:
    // A snapshot of one drawImage call. The shading lives in shared ZarDrawState fields and in the
    // image's palette, both of which can change after the call, so the values are copied and not
    // referred to.
    struct Copy {
        Point at;
        // True when no source rectangle was given, in which case source keeps its default and
        // means nothing.
        bool whole = true;
        Rect source;
        bool shaded = false;
        Color corners[4];
        std::uint8_t opacity = 0;
        bool alphaTest = false;
        std::uint8_t threshold = 0;
        bool checker = false;
        bool phase = false;
        ColorVector scale;
        ColorVector blend;
        float blendAmount = 0.0f;
        float tintStrength = 0.0f;
    };
    struct Stroke {
        bool polygon = false;
        std::size_t points = 0;
        Color color;
    };

    explicit RecordingContext(Image* target) : DrawContext(target, Rect(0, 0, 400, 300)) {}

    void drawImage(Image* source, Point at, const Rect* sourceRect, const Rect* clip) override {
        Copy c;
        c.at = at;
        c.whole = sourceRect == nullptr;
        if (sourceRect != nullptr) c.source = *sourceRect;
        // Read before anything is drawn and while the call is running, because the render resets
        // this state once its tile is done.
        c.shaded = ZarDrawState::shaded;
        for (int i = 0; i < 4; ++i) c.corners[i] = ZarDrawState::shadeCorners[i];
        c.opacity = ZarDrawState::opacity;
        c.alphaTest = ZarDrawState::alphaTest;
        c.threshold = ZarDrawState::alphaThreshold;
        c.checker = ZarDrawState::checker;
        c.phase = ZarDrawState::checkerPhase;
        // An image without a palette leaves the colour fields at their defaults.
        if (Palette* p = source->palette()) {
            c.scale = p->colorScale();
            c.blend = p->blendColor();
            c.blendAmount = p->blendAmount();
            c.tintStrength = p->tintStrength();
        }
        copies.push_back(c);
        DrawContext::drawImage(source, at, sourceRect, clip);
    }
    void line(Point from, Point to, Color color, const Rect* clip) override {
        strokes.push_back(Stroke{false, 2, color});
        DrawContext::line(from, to, color, clip);
    }
    void polygon(const std::vector<Point>& points, Color color, const Rect* clip) override {
        strokes.push_back(Stroke{true, points.size(), color});
        DrawContext::polygon(points, color, clip);
    }

    std::vector<Copy> copies;
    std::vector<Stroke> strokes;
};

// Holds a map, a 400 by 300 picture and a render that draws into the recording context. The map
// starts without the render, so a test has to call attach() before tiles can be drawn.
class SoftwareRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        RenderOptions::resetForTests();
        resetZarDrawStateForTests();
        render = makeRef<SoftwareRender>(nullptr, nullptr);
        render->setViewAtOrigin(Rect(-100, -50, 300, 250));  // view offset (100, 50)
        render->setTarget(&context);
    }
    void TearDown() override {
        // The map and the render drop their links to each other's surroundings first, then the
        // shared file manager and options are reset so that settings changed in one test do not
        // reach the next.
        map.setRender(nullptr);
        render->setTarget(nullptr);
        fileManager().resetForTests();
        RenderOptions::resetForTests();
    }

    /// A tile of the given image width and height, written to its file and added to the map.
    std::uint16_t addTile(std::int32_t width, std::int32_t height, TileFrameOffset offset = {}) {
        // The tile count grows with each added tile, which gives each file its own name.
        const std::string name = "tiles/t" + std::to_string(map.getTileCount()) + ".til";
        Ref<Tile> tile = makeRef<Tile>(TileSize{6, 1, 6}, Point(0, 0), Point(width, height), std::uint8_t{0});
        // The file must exist before the render first needs the tile, since the pixels are read
        // from there and not from the Tile object.
        rendertest::writeFile(folder.path(), name,
                              rendertest::tileFileBytes(*tile, {rendertest::patternImage(width, height, 1)}, {offset}));
        return map.addLoadedTile(String(name.c_str()), tile);
    }
    void attach() { map.setRender(render.get()); }

    // The record keeps the pointer to the four corner lights and does not copy them, so the
    // caller's array has to outlive the draw call.
    TileDrawRecord tileRecord(std::uint16_t id, const ColorVector* corners) {
        TileDrawRecord r;
        r.tileId = id;
        r.screenX = 10;
        r.screenY = 20;
        r.cornerLight = corners;
        return r;
    }

    testsupport::TempDir folder;
    MapManager map;
    Image32 image{Point(400, 300)};
    RecordingContext context{&image};
    // Declared last and so destroyed first, while the context and the map still exist.
    Ref<SoftwareRender> render;
};

TEST_F(SoftwareRenderTest, withoutAMapNothingIsDrawnAndNothingWarns) {
    testsupport::WarningCapture warnings;
    const ColorVector white[4] = {ColorVector::white, ColorVector::white, ColorVector::white, ColorVector::white};
    // attach() has not been called, so the render has no map to find tile 1 in; this call and the
    // ones below must return quietly.
    render->drawTile(tileRecord(1, white));
    SpriteDrawRecord sprite;
    sprite.spriteId = 1;
    render->drawSprite(sprite);
    render->drawSpriteTo(&context, sprite);
    render->prepare(nullptr);
    EXPECT_EQ(render->tileAlphaAt(1, Point()), 0.0f);
    EXPECT_EQ(render->spriteAlphaAt(sprite, Point()), 0.0f);
    EXPECT_TRUE(context.copies.empty());
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(render->tileCache(), nullptr);
}

TEST_F(SoftwareRenderTest, tileAlphaAnswersCoverageAndWarnsForAMissingTile) {
    const std::uint16_t id = addTile(12, 8);
    attach();
    testsupport::WarningCapture warnings;
    EXPECT_EQ(render->tileAlphaAt(id, Point(5, 5)), 1.0f);
    EXPECT_EQ(render->tileAlphaAt(id, Point(0, 5)), 0.0f) << "the clear left column";
    // A point beyond the 12 pixel width counts as clear and is no error, so the warning count
    // stays at 0.
    EXPECT_EQ(render->tileAlphaAt(id, Point(50, 5)), 0.0f);
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(render->tileAlphaAt(0, Point(5, 5)), 0.0f);
    // Valid ids end one below the tile count. This id and id 0 above have no tile, and each gives
    // one warning, which makes 2.
    EXPECT_EQ(render->tileAlphaAt(static_cast<std::uint16_t>(map.getTileCount()), Point(5, 5)), 0.0f);
    EXPECT_EQ(warnings.count(), 2u);
    EXPECT_TRUE(warnings.contains("Missing tile data"));
}

TEST_F(SoftwareRenderTest, aFlatLitTileIsOneCopyWithTheLightAsColourScale) {
    const std::uint16_t id = addTile(12, 8, TileFrameOffset{3, 4});
    attach();
    const ColorVector grey(0.5f, 0.25f, 1.5f);
    const ColorVector corners[4] = {grey, grey, grey, grey};
    TileDrawRecord r = tileRecord(id, corners);
    r.tintColor = ColorVector(1.0f, 0.0f, 0.0f);
    r.tintAlpha = 0.25f;
    r.ghost = 1;
    render->drawTile(r);
    ASSERT_EQ(context.copies.size(), 1u);
    const auto& c = context.copies[0];
    // The record's position, the frame offset and the view offset add up to (113, 74).
    EXPECT_EQ(c.at, Point(10 + 3 + 100, 20 + 4 + 50));
    EXPECT_TRUE(c.whole);
    EXPECT_FALSE(c.shaded);
    // With equal corners the light goes into the palette's colour scale as it is; the 1.5 is not
    // cut down to 1.
    EXPECT_EQ(c.scale, grey);
    EXPECT_EQ(c.blend, ColorVector(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(c.blendAmount, 0.25f);
    EXPECT_TRUE(c.checker) << "ghost tiles fade";
    EXPECT_TRUE(c.phase);
    EXPECT_FALSE(c.alphaTest);
    // The state is shared by later draws, so a checker pattern left on would also thin out the
    // tiles that follow.
    EXPECT_FALSE(ZarDrawState::checker) << "the draw state is reset afterwards";
}

TEST_F(SoftwareRenderTest, hardEdgesAndTheSettingsChooseTheAlphaThresholdAndFlatShading) {
    const std::uint16_t id = addTile(12, 8);
    attach();
    const ColorVector corners[4] = {ColorVector(1.0f, 1.0f, 1.0f), ColorVector(0.5f, 0.5f, 0.5f),
                                    ColorVector(0.0f, 0.0f, 0.0f), ColorVector(0.5f, 0.5f, 0.5f)};
    TileDrawRecord r = tileRecord(id, corners);
    // With the options at their defaults, the record's own flag is enough to switch the alpha test
    // on.
    r.noAlpha = 1;
    render->drawTile(r);
    RenderOptions::current().smoothShade = false;
    // Switching this option off gives the alpha test to a tile that did not ask for it, as the
    // second copy shows.
    RenderOptions::current().aaTiles = false;
    r.noAlpha = 0;
    render->drawTile(r);
    ASSERT_EQ(context.copies.size(), 2u);
    EXPECT_TRUE(context.copies[0].alphaTest);
    EXPECT_EQ(context.copies[0].threshold, 128);
    EXPECT_TRUE(context.copies[0].shaded) << "unequal corners with smooth shading";
    EXPECT_TRUE(context.copies[1].alphaTest);
    EXPECT_FALSE(context.copies[1].shaded);
    // Without smooth shading the four corners are averaged into one light: (1 + 0.5 + 0 + 0.5) / 4
    // = 0.5.
    EXPECT_EQ(context.copies[1].scale, ColorVector(0.5f, 0.5f, 0.5f));
}

TEST_F(SoftwareRenderTest, unequalCornersGiveCornerColoursAndSplitShadingFourQuadrants) {
    const std::uint16_t id = addTile(65, 9);
    attach();
    const ColorVector corners[4] = {ColorVector(1.5f, 1.5f, 1.5f), ColorVector(-0.2f, 0.0f, 0.0f),
                                    ColorVector(0.2f, 0.4f, 0.6f), ColorVector(1.0f, 0.0f, 1.0f)};
    TileDrawRecord r = tileRecord(id, corners);
    render->drawTile(r);
    ASSERT_EQ(context.copies.size(), 1u);
    const auto& one = context.copies[0];
    EXPECT_TRUE(one.shaded);
    EXPECT_EQ(one.scale, ColorVector::white) << "no colour scale with corner colours";
    // Light above 1 is capped once it becomes a corner colour, so 1.5 gives 255.
    EXPECT_EQ(one.corners[0], Color(255, 255, 255, 255));
    EXPECT_EQ(one.corners[1], Color(0, 0, 0, 255)) << "negative light gives 0";
    // Color lists blue first, so light (0.2, 0.4, 0.6) becomes blue 153, green 102 and red 51.
    EXPECT_EQ(one.corners[2], Color(153, 102, 51, 255));
    EXPECT_EQ(one.corners[3], Color(255, 0, 255, 255));

    context.copies.clear();
    // A top face is a diamond whose corners lie at the middle of the image's sides, so its lights
    // cannot be used directly as those of the image's corners; the render draws four quadrants
    // instead.
    r.topFace = 1;
    render->drawTile(r);
    ASSERT_EQ(context.copies.size(), 4u);
    const Point p(110, 70);
    // The quadrants run clockwise from the top left. 65 and 9 are halved to 32 and 4, and the
    // right and bottom quadrants take the odd column and row, so no pixel is skipped or drawn
    // twice.
    const Rect sources[4] = {Rect(0, 0, 32, 4), Rect(32, 0, 65, 4), Rect(32, 4, 65, 9), Rect(0, 4, 32, 9)};
    const Point at[4] = {p, Point(p.x + 32, p.y), Point(p.x + 32, p.y + 4), Point(p.x, p.y + 4)};
    for (int q = 0; q < 4; ++q) {
        EXPECT_FALSE(context.copies[q].whole);
        EXPECT_EQ(context.copies[q].source, sources[q]) << q;
        EXPECT_EQ(context.copies[q].at, at[q]) << q;
    }
    // The centre takes the average light; the image corners the mean of the two diamond corners beside them.
    const Color m = context.copies[0].corners[2];
    // The average uses the lights before they are capped: red (1.5 - 0.2 + 0.2 + 1) / 4 = 0.625
    // gives 159, green 0.475 gives 121 and blue 0.775 gives 197. Capping first would make red 140.
    EXPECT_EQ(m, Color(197, 121, 159, 255));
    // Corners also run clockwise from the top left, so corner 2 of the first quadrant and corner 3
    // of the second are the same point. Equal colours there keep a seam from showing.
    EXPECT_EQ(context.copies[1].corners[3], m);
    // Light 0 is the top of the diamond and light 3 the left. Their mean is (1.25, 0.75, 1.25),
    // which is capped to 255 in red and blue and gives 191 in green.
    EXPECT_EQ(context.copies[0].corners[0], Color(255, 191, 255, 255)) << "between the left and top corners";
    EXPECT_EQ(context.copies[0].corners[1], Color(255, 255, 255, 255)) << "the top corner";
    EXPECT_EQ(context.copies[1].corners[0], Color(255, 255, 255, 255));
}

TEST_F(SoftwareRenderTest, prepareLoadsEveryTileAndReportsProgressOncePerEntry) {
    addTile(4, 4);
    addTile(4, 4);
    attach();
    // Keeps each report in order, so the test can check the sequence and not just the last value.
    class Progress : public Status {
    public:
        void setProgress(std::int32_t done, std::int32_t total) override { calls.emplace_back(done, total); }
        std::vector<std::pair<std::int32_t, std::int32_t>> calls;
    } progress;
    render->prepare(&progress);
    // Two added tiles give a total of 3 because entry 0 is counted and reported as well. The
    // reported number is the entry's index, so the last report is 2 of 3.
    EXPECT_EQ(progress.calls, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_TRUE(render->tileCache()->isCached(1));
    EXPECT_TRUE(render->tileCache()->isCached(2));
}

TEST_F(SoftwareRenderTest, boxesDrawHiddenEdgesOrFacesThenTheVisibleEdges) {
    attach();
    MapObjectCore object;
    object.position = Integer3(0, 0, 0);
    object.farCorner = Integer3(6, 4, 6);
    const ColorVector red(1.0f, 0.0f, 0.0f);
    render->drawBox3D(&object, &map.projection(), &red, false);
    // A box has twelve edges. The three that meet at the hidden corner come first, dimmed and half
    // transparent, so that the nine visible ones are drawn over them.
    ASSERT_EQ(context.strokes.size(), 12u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(context.strokes[i].color, Color(0, 0, 114, 128)) << i;
    for (int i = 3; i < 12; ++i) EXPECT_EQ(context.strokes[i].color, Color(0, 0, 255, 255)) << i;

    context.strokes.clear();
    render->drawBox3D(&object, &map.projection(), &red, true);
    // In the filled form three faces of four points take the place of the hidden edges, and the
    // nine visible edges follow, so the count is 12 again.
    ASSERT_EQ(context.strokes.size(), 12u);
    // The three faces get different shades of the same colour: 229, 178 and 127 are 0.9, 0.7 and
    // 0.5 of 255, truncated.
    const std::uint8_t faceRed[3] = {229, 178, 127};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(context.strokes[i].polygon);
        EXPECT_EQ(context.strokes[i].points, 4u);
        EXPECT_EQ(context.strokes[i].color, Color(0, 0, faceRed[i], 255)) << i;
    }
    for (int i = 3; i < 12; ++i) EXPECT_FALSE(context.strokes[i].polygon);
}

/// Notes the colour it is given and the texts it draws, and where.
class NotingFont : public Font {
public:
    void* getExtra() const override { return nullptr; }
    std::int32_t getHeight() const override { return 8; }
    Point charSize(char) const override { return Point(6, 8); }
    Point textSize(const String& text) const override { return Point(6 * text.length(), 8); }
    std::int32_t drawChar(Image*, const Point& pen, char, const Rect*) override { return pen.x + 6; }
    std::int32_t drawText(Image*, const Point& pen, const String& text, const Rect*) override {
        // Stores the colour in force at this call, so a later setColour does not change what was
        // noted for earlier texts.
        drawn.push_back({pen, text, colour});
        return pen.x + 6 * text.length();
    }
    void setColour(const ColorVector& c) override { colour = c; }
    ColorVector getColour() const override { return colour; }
    const String& getName() const override { return name; }
    const String& getPath() const override { return name; }

    struct Drawn {
        Point at;
        String text;
        ColorVector colour;
    };
    std::vector<Drawn> drawn;
    ColorVector colour = ColorVector::white;
    String name{"noting"};
};

TEST_F(SoftwareRenderTest, stringsUseTheStylesOutlineConsoleFontInTheGivenColourAtOnce) {
    Style style;
    auto* font = new NotingFont;  // the style holds this reference
    // The raw pointer above stays usable for the checks because the style lives until the end of
    // the test.
    style.font_consoleOutline = font;
    const ColorVector green(0.0f, 1.0f, 0.0f);

    render->drawString(&context, &style, String("hello"), Point(12, 34), &green);
    render->drawString(&context, &style, String("plain"), Point(1, 2), nullptr);

    ASSERT_EQ(font->drawn.size(), 2u);
    EXPECT_EQ(font->drawn[0].text, String("hello"));
    EXPECT_EQ(font->drawn[0].at, Point(12, 34));
    EXPECT_EQ(font->drawn[0].colour, green);
    // A null colour means white; the green set for the first text must not carry over to the
    // second.
    EXPECT_EQ(font->drawn[1].colour, ColorVector::white);

    Style withoutFonts;
    render->drawString(&context, &withoutFonts, String("none"), Point(0, 0), &green);
    render->drawString(&context, nullptr, String("none"), Point(0, 0), &green);
    // A style without the font and a missing style both draw nothing, so the count is still 2.
    EXPECT_EQ(font->drawn.size(), 2u);
}

}  // namespace

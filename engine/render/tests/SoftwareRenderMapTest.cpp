// A generated map drawn by the software renderer, pixel for pixel against a
// reference written from the rules directly: tiles in the map's drawing
// order, each opaque pixel of a tile's frame lit by the tile's flat corner
// light (byte / 255 times the light, times 255, truncated), at the tile's
// screen position plus its frame offset plus the view offset.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/tests/MapGen.h"
#include "engine/render/RenderOptions.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/status/Status.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"

namespace {

// Lights one channel the way the reference rule states it. The float steps stay in this order
// because truncation turns a tiny rounding difference into a whole step, and the test compares
// exactly. For example, byte 201 at light 0.5 comes to about 100.5 and gives 100.
std::uint8_t litByte(std::uint8_t byte, float light) {
    float c = static_cast<float>(byte) * 0.003921569f;
    c = c * light;
    const float v = c * 255.0f;
    // Written as a negated comparison so that NaN also gives 0. Together with the upper bound
    // below it keeps the cast in range, since converting an out-of-range float to a byte is
    // undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<std::uint8_t>(v);
}

// Builds a small generated map and writes a picture file for each of its tiles. The same frames
// and offsets are kept in memory, so a test can work out the expected pixels without asking the
// renderer.
class SoftwareRenderMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
        RenderOptions::resetForTests();
        MapDrawOptions::current().dynamicShadow = false;
        mapgen::Options options;
        options.regionsPerSide = 1;
        options.tiles = 80;
        options.entities = 0;
        generated = mapgen::generate(options);
        MapManager& map = *generated.map;
        // Every tile gets a frame of its own pattern; odd ids are moved inside their picture.
        for (std::uint16_t id = 1; id < map.getTileCount(); ++id) {
            const Tile& tile = *map.getTile(id);
            frames[id] = rendertest::patternImage(tile.imageSize.x, tile.imageSize.y, id);
            offsets[id] = id % 2 == 1 ? TileFrameOffset{2, 3} : TileFrameOffset{};
            rendertest::writeFile(folder.path(), map.getTileFileName(id).c_str(),
                                  rendertest::tileFileBytes(tile, {frames[id]}, {offsets[id]}));
        }
        // The ambient colour differs in each channel, so swapped channels would show up in the
        // comparison. With the light colour at zero, the tests can expect the same light at all
        // four corners of a tile.
        map.setAmbientColor(ColorVector(0.75f, 0.5f, 0.25f));
        map.setLightColor(ColorVector(0.0f, 0.0f, 0.0f));
        render = makeRef<SoftwareRender>(nullptr, nullptr);
        map.setRender(render.get());
        render->prepare(nullptr);
    }
    void TearDown() override {
        // Detaches the render while both it and the map still exist, before the fixture's members
        // are destroyed.
        generated.map->setRender(nullptr);
        MapDrawOptions::resetForTests();
        fileManager().resetForTests();
    }

    /// The union of the tiles' screen rectangles.
    Rect pictureRect() const {
        Rect r;
        // Marks whether a tile has been seen. Without it the default rectangle would take part in
        // the union and could stretch the result beyond the tiles.
        bool any = false;
        for (const auto& region : generated.map->regions()) {
            for (const MapObjectCore* tile : region->tiles()) {
                const Rect& s = tile->screenRect;
                r = any ? Rect(std::min(r.left, s.left), std::min(r.top, s.top), std::max(r.right, s.right),
                               std::max(r.bottom, s.bottom))
                        : s;
                any = true;
            }
        }
        return r;
    }

    /// One frame as the map window draws it.
    void drawFrame(Image32& picture, const Rect& view) {
        // The order matters: the view has to be set before preRender, which collects the objects
        // to draw, and render then draws them into the target between beginTarget and endTarget.
        render->setViewAtOrigin(view);
        generated.map->preRender(render.get(), nullptr, 1, nullptr, {}, status);
        DrawContext context(&picture, Rect(0, 0, picture.width(), picture.height()));
        render->setTarget(&context);
        render->beginTarget();
        generated.map->render(render.get(), status);
        render->endTarget();
        // The context is a local variable, so the render must let go of it before this method
        // returns.
        render->setTarget(nullptr);
    }

    // Declared first and so destroyed last, after the render and the map that use the files in it.
    testsupport::TempDir folder;
    mapgen::GeneratedMap generated;
    std::map<std::uint16_t, Ref<ImageZAR>> frames;
    std::map<std::uint16_t, TileFrameOffset> offsets;
    Ref<SoftwareRender> render;
    Status status;
};

TEST_F(SoftwareRenderMapTest, aGeneratedMapIsDrawnPixelForPixelAsTheReferenceSays) {
    const Rect view = pictureRect();
    Image32 picture(Point(static_cast<std::int32_t>(view.width()), static_cast<std::int32_t>(view.height())));
    drawFrame(picture, view);

    Image32 expected(picture.size());
    const std::vector<MapObjectCore*>& order = generated.map->renderState()->drawList;
    // Guards against an empty draw list, with which two blank pictures would match and the test
    // would prove nothing.
    ASSERT_GT(order.size(), 40u);
    for (const MapObjectCore* object : order) {
        ASSERT_TRUE(object->isTileInstance());
        const MapRenderRecord* record = renderRecordOf(*object);
        ASSERT_NE(record, nullptr);
        const ColorVector light = record->cornerLight[0];
        // Equal corners and, below, a zero tint are what the simple reference formula depends on;
        // if either stopped holding, the pixel comparison would fail for the wrong reason.
        for (const ColorVector& corner : record->cornerLight) ASSERT_EQ(corner, light) << "a flat-lit map";
        ASSERT_EQ(record->tintAlpha, 0.0f);
        ImageZAR& frame = *frames[object->tileId];
        const TileFrameOffset offset = offsets[object->tileId];
        // Subtracting the view's top-left is the same as adding the view offset. A tile at left
        // 130 in a view starting at 100, with a frame offset of 2, begins at column 32.
        const Point at(object->screenRect.left + offset.x - view.left, object->screenRect.top + offset.y - view.top);
        for (std::int32_t y = 0; y < frame.height(); ++y) {
            for (std::int32_t x = 0; x < frame.width(); ++x) {
                const Color c = frame.getPixel(Point(x, y));
                // Clear pixels leave the earlier tiles visible, while opaque ones overwrite them.
                // Following the draw list therefore gives the right overlap without any blending,
                // as the next check rules out partial alpha.
                if (c.a == 0) continue;
                ASSERT_EQ(c.a, 255);
                const Point p(at.x + x, at.y + y);
                // The picture covers the tiles' screen rectangles without their frame offsets, so
                // a frame moved by (2, 3) can reach past the right or bottom edge.
                if (p.x < 0 || p.y < 0 || p.x >= expected.width() || p.y >= expected.height()) continue;
                // Color takes its channels in the order blue, green, red, alpha.
                expected.setPixel(p, Color(litByte(c.b, light.b), litByte(c.g, light.g), litByte(c.r, light.r), 255));
            }
        }
    }
    std::int64_t lit = 0;
    for (std::int32_t y = 0; y < picture.height(); ++y) {
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            const Color want = expected.getPixel(Point(x, y));
            const Color got = picture.getPixel(Point(x, y));
            // Counts the pixels that the reference covered. The comparisons below look at colour
            // alone and would also pass on two black pictures.
            if (want.a != 0) ++lit;
            ASSERT_EQ(got.r, want.r) << x << "," << y;
            ASSERT_EQ(got.g, want.g) << x << "," << y;
            ASSERT_EQ(got.b, want.b) << x << "," << y;
        }
    }
    EXPECT_GT(lit, 40 * 1000) << "the tiles are on the picture";
}

TEST_F(SoftwareRenderMapTest, wholeMapPicturesAndThumbnailsAreNoLongerBlack) {
    testsupport::TempDrive drive;
    // The thumbnail ends at the view's centre: put that at the bottom-right of a tile.
    const MapObjectCore* tile = generated.map->regions().front()->tiles().front();
    const Rect& s = tile->screenRect;
    // The view is 200 by 150 around the tile's bottom-right corner, so the 100 by 75 thumbnail
    // shows its upper-left quarter, where the tile lies.
    render->setViewCentred(Rect(s.right - 100, s.bottom - 75, s.right + 100, s.bottom + 75));
    const Ref<Image32> thumbnail = generated.map->renderThumbnail(Point(100, 75), nullptr, {});
    ASSERT_TRUE(thumbnail);
    EXPECT_GT(rendertest::brightPixels(*thumbnail), 1000) << "at least the tile's picture";

    generated.map->renderWholeMap(String("/c:/level.map"), nullptr, status);
    // The picture takes the map's name without its extension, followed by a four-digit number.
    ASSERT_TRUE(drive.exists("level - 0000.jpg"));
    Ref<Image> written = rendertest::readJpeg(String("/c:/level - 0000.jpg"));
    ASSERT_TRUE(written);
    EXPECT_GT(rendertest::brightPixels(*written), 40 * 1000);
}

TEST_F(SoftwareRenderMapTest, aTileIsPickedWhereItsImageIsOpaqueAndNotWhereItIsClear) {
    MapManager& map = *generated.map;
    render->setViewAtOrigin(pictureRect());
    map.preRender(render.get(), nullptr, 1, nullptr, {}, status);
    // The last object in the draw list is drawn on top, so no other tile can hide it from the
    // pick.
    const MapObjectCore* top = map.renderState()->drawList.back();
    const Rect& s = top->screenRect;
    const TileFrameOffset offset = offsets[top->tileId];
    // Shrinks the view rectangle to a single pixel, runs preRender again and looks for the top
    // tile among the drawn objects. Other objects may be found there too; they do not affect the
    // answer.
    auto picked = [&](Point p) {
        map.setViewRect(Rect(p.x, p.y, p.x + 1, p.y + 1));
        map.preRender(render.get(), nullptr, 2, nullptr, {}, status);
        for (std::int32_t i = 0; i < map.getDrawnObjectCount(); ++i) {
            if (map.getDrawnObject(i) == top) return true;
        }
        return false;
    };
    // The frame is moved by its offset inside the picture; picking reads the frame from its own top-left.
    EXPECT_TRUE(picked(Point(s.left + 6, s.top + 6)));
    // patternImage clears column 0 at every height, whereas (6, 6) above lies outside both the
    // clear column and the clear corner.
    EXPECT_FALSE(picked(Point(s.left, s.top + 6))) << "the clear first column";
    (void)offset;
}

}  // namespace

// The Direct3D renderer over a hardware DirectDraw 7 display on the
// rasterising device, with tiles written to a temporary folder.

#include <gtest/gtest.h>

#include <string>

#include "engine/display/HeadlessDisplay.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image32.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectDraw.h"
#include "engine/render/DirectX7_Render/DirectX7Render.h"
#include "engine/render/DirectX7_Render/tests/HardwareDisplay.h"
#include "engine/render/RenderManager.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/stream/BOStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

/// The interface font: three glyphs (codes 32 to 34) 6, 6 and 8 pixels wide, 7 high.
String fontZarBytes() {
    // The top row marks the last column of a glyph with a differently coloured pixel: marks at 5
    // and 11 split the 20 columns into 0 to 5, 6 to 11 and 12 to 19, hence widths 6, 6 and 8.
    Image32 image(Point(20, 7));
    {
        // The lock covers only the pixel writes and is gone before the image is packed.
        ImageLock lock(image);
        for (std::int32_t y = 0; y < 7; ++y) {
            for (std::int32_t x = 0; x < 20; ++x) {
                const bool marker = y == 0 && (x == 5 || x == 11);
                image.setPixel(Point(x, y), marker ? Color(255, 0, 255, 255) : Color(255, 255, 255, 255));
            }
        }
    }
    ImageZAR zar(image, false);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The stream is destroyed before the text is read, so anything it finishes in its
        // destructor is included.
        BOStream out(true, file.get());
        zar.write(out);
    }
    return file->text();
}

// Adds a data folder, a map and a Direct3D render to the display made by the base fixture. Tests
// register tiles with addTile, attach the render to the map with setRender, and then draw. The map
// is left unattached in SetUp, so tests that need no tiles can skip that step.
class DirectX7RenderTest : public dx7test::HardwareDisplayTest {
protected:
    // The order matters: the base creates the display that createRender takes, and the font opener
    // has to be installed before the render is made, because the render has its interface font
    // from the start.
    void SetUp() override {
        HardwareDisplayTest::SetUp();
        openData(String(folder.path().c_str()));
        // Serves the one font path from memory and answers null for every other path. Each call
        // returns a new file object.
        imageFormatManager().setFileOpener([](const String& path, std::int32_t) -> File* {
            if (std::string(path.c_str()) != "gui/font/qel_ui_black.png") return nullptr;
            return new StringFile(fontZarBytes());
        });
        DirectX7RenderDevice* dx7 = new DirectX7RenderDevice;
        renderDevice = Ref<DirectX7RenderDevice>::adopt(dx7);
        // The cast relies on this device creating a DirectX7Render; a null result passes through
        // it and is caught by the assertion below.
        render = Ref<DirectX7Render>::adopt(static_cast<DirectX7Render*>(renderDevice->createRender(display.get())));
        ASSERT_TRUE(render);
        render->setViewAtOrigin(Rect(0, 0, 640, 480));
    }
    // The map lets go of the render first, then the fixture does, and only then does the base
    // release the display the render was created over.
    void TearDown() override {
        map.setRender(nullptr);
        render.reset();
        HardwareDisplayTest::TearDown();
    }

    // Writes a tile file and registers its descriptor under the same name, relative to the search
    // path, so the frames can be loaded from disk when needed. The name uses the current tile
    // count, which keeps successive tiles apart. Frame i gets pattern i and offset (i, 0), so with
    // 3 frames the offsets 0, 1 and 2 identify them.
    std::uint16_t addTile(std::int32_t width, std::int32_t height, std::size_t frames) {
        const std::string name = "tiles/t" + std::to_string(map.getTileCount()) + ".til";
        Ref<Tile> tile = makeRef<Tile>(TileSize{6, 1, 6}, Point(0, 0), Point(width, height), std::uint8_t{0});
        std::vector<Ref<ImageZAR>> images;
        std::vector<TileFrameOffset> offsets;
        for (std::size_t i = 0; i < frames; ++i) {
            images.push_back(rendertest::patternImage(width, height, static_cast<std::uint32_t>(i)));
            offsets.push_back(TileFrameOffset{static_cast<std::int32_t>(i), 0});
        }
        rendertest::writeFile(folder.path(), name, rendertest::tileFileBytes(*tile, images, offsets));
        return map.addLoadedTile(String(name.c_str()), tile);
    }

    // Declared first and so destroyed last, which keeps the folder in place while the map and
    // render are torn down.
    testsupport::TempDir folder;
    MapManager map;
    Ref<DirectX7RenderDevice> renderDevice;
    Ref<DirectX7Render> render;
};

TEST_F(DirectX7RenderTest, theRenderAttachesToTheDisplayAndItsDrawContextsCarryIt) {
    EXPECT_TRUE(display->isRendering3D());
    EXPECT_EQ(display->render(), render.get());
    ASSERT_NE(render->font(), nullptr);
    EXPECT_EQ(render->font()->glyphRects().size(), 3u);
    Region clip;
    clip.addRect(Rect(0, 0, 100, 100));
    std::unique_ptr<DrawContext> context = display->createDrawContext(display->getScreenImage(), clip, Point(5, 6));
    auto* dx7 = dynamic_cast<DX7DrawContext*>(context.get());
    ASSERT_NE(dx7, nullptr);
    EXPECT_EQ(dx7->render(), render.get());
    std::unique_ptr<DrawContext> moved = dx7->createOffset(Point(10, 20));
    ASSERT_NE(dynamic_cast<DX7DrawContext*>(moved.get()), nullptr);
    // Offsets add to the existing origin: (5, 6) plus (10, 20) gives (15, 26).
    EXPECT_EQ(moved->origin(), Point(15, 26));
    EXPECT_EQ(dynamic_cast<DX7DrawContext*>(dx7->clone().get())->render(), render.get());
}

TEST_F(DirectX7RenderTest, aFlushShowsTheViewFromTheBackBufferAndThePaintedRestFromTheSoftwareSurface) {
    // The two surfaces must differ, or the second fill below would overwrite the first and the
    // colours would prove nothing.
    ASSERT_NE(display->softwareSurface(), display->back());
    // The view reaches past the back buffer: only its part on the buffer is copied.
    render->setViewAtOrigin(Rect(600, 440, 700, 500));
    Region drawn;
    drawn.addRect(Rect(0, 0, 640, 480));
    display->setDrawRegion(Point(0, 0), drawn);
    constexpr std::uint32_t kBack = 0x00112233u, kSoftware = 0x00445566u;
    display->back()->blt(nullptr, nullptr, nullptr, platform::gfx::kBltColorFill | platform::gfx::kBltWait, kBack);
    display->softwareSurface()->blt(nullptr, nullptr, nullptr, platform::gfx::kBltColorFill | platform::gfx::kBltWait,
                                    kSoftware);
    Region painted;
    painted.addRect(Rect(0, 0, 640, 100));
    display->flush(painted, nullptr);
    // The view from 600 to 700 by 440 to 500 is cut to the 640 by 480 buffer, leaving columns 600
    // to 639 and rows 440 to 479. Both extreme corners are sampled, and the mask ignores the top
    // byte of the pixel.
    EXPECT_EQ(platform::gfx::screenPixel(600, 440) & 0xFFFFFF, kBack);
    EXPECT_EQ(platform::gfx::screenPixel(639, 479) & 0xFFFFFF, kBack);
    EXPECT_EQ(platform::gfx::screenPixel(10, 10) & 0xFFFFFF, kSoftware);
    EXPECT_EQ(platform::gfx::screenPixel(639, 99) & 0xFFFFFF, kSoftware);
    // Row 100 is the first below the painted region, whose bottom edge is exclusive. Both source
    // surfaces were filled with other colours, so 0 shows that neither was copied here.
    EXPECT_EQ(platform::gfx::screenPixel(10, 100) & 0xFFFFFF, 0u) << "neither painted nor in the view";
}

TEST_F(DirectX7RenderTest, anUncachedAnimatedTileDrawsItsFrameAndPoolsAllFrames) {
    const std::uint16_t id = addTile(16, 8, 3);
    map.setRender(render.get());
    ASSERT_NE(render->tileCache(), nullptr);
    TileDrawRecord record;
    record.tileId = id;
    record.animationStep = 4;
    // Tracing has to be on before the draw, since draws() reads the device's trace.
    display->d3dDevice()->setTracing(true);
    render->drawTile(record);
    const TextureArray* array = render->tileCache()->findArray(id);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->textures.size(), 3u);
    // Drawing one frame must have loaded all three, each in the slot of its own index and with the
    // offset addTile gave it.
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(array->textures[i]);
        EXPECT_EQ(array->textures[i]->frameIndex, static_cast<std::int32_t>(i));
        EXPECT_EQ(array->textures[i]->offsetX, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(draws().size(), 2u);
    // Frame 4 of 3 is frame 1, placed by its offset (1, 0) plus the view's half size.
    EXPECT_FLOAT_EQ(dd7draw::tileTemplate()[0].x, 1.0f + 320.0f - 0.5f + 16.0f);
}

TEST_F(DirectX7RenderTest, tilesWithoutDataDrawNothingAndPickingWarnsForThem) {
    map.setRender(render.get());
    testsupport::WarningCapture warnings;
    TileDrawRecord record;
    display->d3dDevice()->setTracing(true);
    render->drawTile(record);
    EXPECT_TRUE(draws().empty());
    // Checked before tileAlphaAt, which adds a warning of its own: drawing a missing tile is
    // silent, while picking it warns and answers 0.
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(render->tileAlphaAt(0, Point(1, 1)), 0.0f);
    EXPECT_TRUE(warnings.contains("Missing tile data"));
}

// No tile is drawn here, so the textures found can only come from prepare. Looking up frame 1 of
// the first tile shows that it goes beyond the first frame.
TEST_F(DirectX7RenderTest, prepareBuildsEveryFrameOfEveryTile) {
    const std::uint16_t a = addTile(8, 8, 2), b = addTile(8, 8, 1);
    map.setRender(render.get());
    render->prepare(nullptr);
    EXPECT_NE(render->tileCache()->findTexture(a, 1), nullptr);
    EXPECT_NE(render->tileCache()->findTexture(b, 0), nullptr);
    EXPECT_EQ(render->tileAlphaAt(a, Point(4, 4)), 1.0f);
}

TEST_F(DirectX7RenderTest, aFullRedrawIsNeededExactlyWithoutAZBuffer) {
    EXPECT_TRUE(display->zBuffer());
    EXPECT_FALSE(render->needsFullRedraw());
    // The flag alone leaves the existing Z buffer in place; it takes effect when the buffers are
    // rebuilt.
    display->renderStates().zBufferSurfaces = false;
    ASSERT_TRUE(display->rebuildBuffers());
    EXPECT_FALSE(display->zBuffer());
    EXPECT_TRUE(render->needsFullRedraw());
}

TEST_F(DirectX7RenderTest, stringsUseTheInterfaceFontAndAreDrawnOnTopAtTheFlush) {
    Region clip;
    clip.addRect(Rect(0, 0, 640, 480));
    DrawContext context(display->getScreenImage(), clip, Point(3, 4));
    display->d3dDevice()->setTracing(true);
    const ColorVector red(1.0f, 0.0f, 0.0f);
    // A null font selects the interface font. The string uses codes 33 and 32, both within the
    // font's three glyphs.
    render->drawString(&context, nullptr, String("! "), Point(10, 10), &red);
    EXPECT_TRUE(draws().empty());
    ASSERT_EQ(display->renderList().queuedCount(), 1u);
    const auto* item = dynamic_cast<const RenderItemString*>(display->renderList().queued()[0].get());
    ASSERT_NE(item, nullptr);
    const std::vector<TexturedVertex> v = item->buildVertices();
    // Two glyphs take six vertices each, two triangles apiece, so the space gets a quad as well.
    ASSERT_EQ(v.size(), 12u);
    // The context's origin (3, 4) plus the position (10, 10), less half a pixel, gives (12.5,
    // 13.5).
    EXPECT_FLOAT_EQ(v[0].x, 12.5f);
    EXPECT_FLOAT_EQ(v[0].y, 13.5f);
    EXPECT_EQ(v[0].colour, 0xFFFF0000u);
    // After a tile, the flush draws the text last, nearest to the viewer.
    const std::uint16_t id = addTile(16, 8, 1);
    map.setRender(render.get());
    TileDrawRecord record;
    record.tileId = id;
    render->drawTile(record);
    ASSERT_TRUE(display->renderList().flush(display.get()));
    // The last draw carries 12 vertices, matching the two glyphs of the string, although the
    // string was queued before the tile was drawn.
    EXPECT_EQ(draws().back(), "drawPrimitive 4 324 12");
    EXPECT_LT(v[0].z, dd7draw::tileTemplate()[0].z);
}

TEST_F(DirectX7RenderTest, fontsAndTilesSurviveTheLossOfTheSurfaces) {
    const std::uint16_t id = addTile(16, 8, 1);
    map.setRender(render.get());
    TileDrawRecord record;
    record.tileId = id;
    render->drawTile(record);
    ASSERT_NE(render->tileCache()->findTexture(id, 0), nullptr);
    // Holding the old surface keeps it alive through the rebuild, so a new one cannot reuse its
    // address and make the comparison below fail by chance.
    const std::shared_ptr<platform::gfx::Surface> before = render->font()->texture()->surface;
    ASSERT_TRUE(display->rebuildBuffers());
    // The font is usable again straight after the rebuild, with no draw in between, unlike the
    // tile textures.
    ASSERT_NE(render->font()->texture(), nullptr);
    ASSERT_TRUE(render->font()->texture()->surface);
    EXPECT_NE(render->font()->texture()->surface, before);
    // Tile textures went with the old device and are built again by the next draw.
    EXPECT_EQ(render->tileCache()->findTexture(id, 0), nullptr);
    render->drawTile(record);
    EXPECT_NE(render->tileCache()->findTexture(id, 0), nullptr);
}

TEST(DirectX7RenderDeviceTest, theDefaultRunStaysOnTheSoftwareRenderAndHardwareAsksForThisOne) {
    // The render manager is shared by the whole process, so it is reset on entry and on exit. The
    // init function is set before create so that the device is there to be listed.
    renderManager().resetForTests();
    RenderManager::setDirectX7RenderInit(directX7RenderInit);
    ASSERT_TRUE(renderManager().create());
    std::vector<RenderDevice*> devices;
    renderManager().listDevices(devices);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]->getName(), String("DirectX7_Render"));
    EXPECT_TRUE(devices[0]->isHardware());
    // No DirectDraw 7 display: no render from this device.
    EXPECT_EQ(devices[0]->createRender(nullptr), nullptr);
    // Clearing the hook keeps this device out of any manager created by a later test.
    RenderManager::setDirectX7RenderInit(nullptr);
    renderManager().resetForTests();
}

TEST_F(DirectX7RenderTest, theDeviceWarnsWhyItGivesNoRender) {
    RenderDevice* hardware = renderDevice.get();
    {
        // Each case has its own capture, so a warning from one cannot satisfy the check of the
        // other.
        testsupport::WarningCapture warnings;
        Ref<HeadlessDisplay> other = makeRef<HeadlessDisplay>(true);
        EXPECT_EQ(hardware->createRender(other.get()), nullptr);
        EXPECT_TRUE(warnings.contains("Cannot create DX7 renderer with non dd7Display"));
    }
    {
        testsupport::WarningCapture warnings;
        // The flag belongs to the device behind the fixture's display, so it is turned off for
        // this one call and restored at once. The display is of the right type here, which leaves
        // the hardware check as the reason for refusal.
        device->hardware = false;
        EXPECT_EQ(hardware->createRender(display.get()), nullptr);
        device->hardware = true;
        EXPECT_TRUE(warnings.contains("Cannot create hardware renderer with non hardware display"));
    }
}

}  // namespace

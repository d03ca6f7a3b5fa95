// One generated map drawn by the software renderer and by the Direct3D
// renderer. The two paths differ in these places only, and the comparison
// allows for exactly them:
//  - the software renderer leaves the screen outside the tiles as it was,
//    the Direct3D draw region is cleared to opaque black first (alpha aside,
//    both are black here);
//  - the Direct3D path lights per corner through vertex colours, the
//    software path by shading the palette; with the flat white light of this
//    map both leave the tile colours as they are.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/image/Image32.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/tests/MapGen.h"
#include "engine/render/DirectX7_Render/DirectX7Render.h"
#include "engine/render/DirectX7_Render/tests/HardwareDisplay.h"
#include "engine/render/RenderOptions.h"
#include "engine/render/software/SoftwareRender.h"
#include "engine/render/tests/RenderTestFiles.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/status/Status.h"
#include "engine/stream/BOStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"

namespace {

constexpr std::int32_t kWidth = 640, kHeight = 480;

/// An opaque tile picture of one colour picked by the id.
Ref<ImageZAR> solidImage(std::int32_t width, std::int32_t height, std::uint16_t id) {
    Image32 source(Point(width, height));
    const Color colour(static_cast<std::uint8_t>(40 + id * 37 % 200), static_cast<std::uint8_t>(60 + id * 53 % 180),
                       static_cast<std::uint8_t>(80 + id * 71 % 160), 255);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) source.setPixel(Point(x, y), colour);
    }
    return makeRef<ImageZAR>(source, false);
}

class RendererComparisonTest : public dx7test::HardwareDisplayTest {
protected:
    void SetUp() override {
        HardwareDisplayTest::SetUp();
        fileManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(folder.path().c_str()));
        RenderOptions::resetForTests();
        MapDrawOptions::current().dynamicShadow = false;
        mapgen::Options options;
        options.regionsPerSide = 1;
        options.tiles = 80;
        options.entities = 0;
        generated = mapgen::generate(options);
        MapManager& map = *generated.map;
        for (std::uint16_t id = 1; id < map.getTileCount(); ++id) {
            const Tile& tile = *map.getTile(id);
            rendertest::writeFile(folder.path(), map.getTileFileName(id).c_str(),
                                  rendertest::tileFileBytes(tile, {solidImage(tile.imageSize.x, tile.imageSize.y, id)},
                                                            {TileFrameOffset{}}));
        }
        // The middle of the map at the middle of the view (a world unit is four map units).
        const float middle = static_cast<float>(generated.side()) * 0.25f * 0.5f;
        map.projection().setOrigin(Vector3(middle, 0.0f, middle));
        map.setAmbientColor(ColorVector(1.0f, 1.0f, 1.0f));
        map.setLightColor(ColorVector(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override {
        generated.map->setRender(nullptr);
        MapDrawOptions::resetForTests();
        RenderOptions::resetForTests();
        fileManager().resetForTests();
        HardwareDisplayTest::TearDown();
    }

    /// One frame as the map window draws it: the view centred on the map's middle.
    void drawFrame(Render& render, Image* target) {
        MapManager& map = *generated.map;
        map.setRender(&render);
        render.setViewCentred(Rect(0, 0, kWidth, kHeight));
        map.preRender(&render, nullptr, 1, nullptr, {}, status);
        DrawContext context(target, Rect(0, 0, kWidth, kHeight));
        render.setTarget(&context);
        render.beginTarget();
        map.render(&render, status);
        render.endTarget();
        render.setTarget(nullptr);
    }

    /// Expects the hardware back buffer within `tolerance` steps per channel of the
    /// software picture, reporting the first differing pixels; `lit` counts the
    /// pixels the software picture lights.
    void expectBackBufferNear(Image32& expected, int tolerance, std::int64_t& lit) {
        platform::gfx::LockedArea area;
        ASSERT_FALSE(platform::gfx::failed(display->back()->lock(nullptr, platform::gfx::kLockWait, area)));
        std::int64_t differing = 0;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const Color want = expected.getPixel(Point(x, y));
                const std::uint8_t* got =
                    area.bits + static_cast<std::size_t>(y) * area.pitch + static_cast<std::size_t>(x) * 4;
                const int difference = std::max(
                    {std::abs(int(want.b) - got[0]), std::abs(int(want.g) - got[1]), std::abs(int(want.r) - got[2])});
                lit += (want.word() & 0xFFFFFFu) != 0 ? 1 : 0;
                if (difference > tolerance && ++differing <= 5)
                    ADD_FAILURE() << x << "," << y << " differs by " << difference << std::hex << " " << want.word()
                                  << " " << int(got[2]) << "," << int(got[1]) << "," << int(got[0]);
            }
        }
        display->back()->unlock();
        EXPECT_EQ(differing, 0);
    }

    /// A Direct3D render of the device over the test display.
    Ref<DirectX7Render> hardwareRender(DirectX7RenderDevice& device) {
        return Ref<DirectX7Render>::adopt(static_cast<DirectX7Render*>(device.createRender(display.get())));
    }

    /// The same drawing by each renderer, the hardware one on the back buffer
    /// (its render list flushed first when asked), expected to agree within
    /// `tolerance` steps per channel.
    void expectFramesAgree(int tolerance, std::int64_t& lit, const std::function<void(Render&, Image*)>& draw,
                           bool flushRenderList = false) {
        Ref<SoftwareRender> software = makeRef<SoftwareRender>(nullptr, nullptr);
        Image32 expected(Point(kWidth, kHeight));
        draw(*software, &expected);
        DirectX7RenderDevice device;
        Ref<DirectX7Render> hardware = hardwareRender(device);
        ASSERT_TRUE(hardware);
        draw(*hardware, display->getScreenImage());
        if (flushRenderList) display->renderList().flush(display.get());
        display->endScene();
        expectBackBufferNear(expected, tolerance, lit);
    }
    /// One map frame (see drawFrame) drawn by each renderer.
    void expectFramesAgree(int tolerance, std::int64_t& lit) {
        expectFramesAgree(tolerance, lit, [this](Render& render, Image* target) { drawFrame(render, target); });
    }

    testsupport::TempDir folder;
    mapgen::GeneratedMap generated;
    Status status;
};

TEST_F(RendererComparisonTest, bothRenderersDrawTheSameMapPixelForPixel) {
    std::int64_t lit = 0;
    expectFramesAgree(0, lit);
    EXPECT_GT(lit, 20000) << "the map lies in the view";
}

TEST_F(RendererComparisonTest, bothRenderersOutlineAnObjectsBoxInTheSamePlace) {
    MapManager& map = *generated.map;
    // The tile nearest the map's middle, which the view centres on.
    MapObjectCore* object = nullptr;
    std::int64_t nearest = INT64_MAX;
    for (const auto& region : map.regions()) {
        for (MapObjectCore* tile : region->tiles()) {
            const Point at = map.projection().worldToScreenInt(tile->position);
            const std::int64_t x = at.x, y = at.y;
            if (x * x + y * y < nearest) nearest = x * x + y * y, object = tile;
        }
    }
    ASSERT_NE(object, nullptr);
    // A box with height, so that every corner shows.
    object->farCorner.y = object->position.y + 40;
    const ColorVector white(1.0f, 1.0f, 1.0f);
    auto outline = [&](Render& render, Image* target) {
        map.setRender(&render);
        render.setViewCentred(Rect(0, 0, kWidth, kHeight));
        map.preRender(&render, nullptr, 1, nullptr, {}, status);
        DrawContext context(target, Rect(0, 0, kWidth, kHeight));
        render.setTarget(&context);
        render.beginTarget();
        render.drawBox3D(object, &map.projection(), &white, false);
        render.endTarget();
        render.setTarget(nullptr);
    };
    /// The rectangle around every lit pixel.
    auto litArea = [](auto pixel) {
        Rect area(kWidth, kHeight, 0, 0);
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                if (pixel(x, y) == 0) continue;
                area = Rect(std::min(area.left, x), std::min(area.top, y), std::max(area.right, x + 1),
                            std::max(area.bottom, y + 1));
            }
        }
        return area;
    };

    Ref<SoftwareRender> software = makeRef<SoftwareRender>(nullptr, nullptr);
    Image32 expected(Point(kWidth, kHeight));
    outline(*software, &expected);
    const Rect want =
        litArea([&](std::int32_t x, std::int32_t y) { return expected.getPixel(Point(x, y)).word() & 0xFFFFFFu; });
    ASSERT_FALSE(want.isEmpty());

    DirectX7RenderDevice device;
    Ref<DirectX7Render> hardware = hardwareRender(device);
    ASSERT_TRUE(hardware);
    outline(*hardware, display->getScreenImage());
    display->endScene();
    platform::gfx::LockedArea area;
    ASSERT_FALSE(platform::gfx::failed(display->back()->lock(nullptr, platform::gfx::kLockWait, area)));
    const Rect got = litArea([&](std::int32_t x, std::int32_t y) {
        const std::uint8_t* p = area.bits + static_cast<std::size_t>(y) * area.pitch + static_cast<std::size_t>(x) * 4;
        return static_cast<std::uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
    });
    display->back()->unlock();
    // Lines end on their last pixel in one and short of it in the other.
    EXPECT_NEAR(got.left, want.left, 1);
    EXPECT_NEAR(got.top, want.top, 1);
    EXPECT_NEAR(got.right, want.right, 1);
    EXPECT_NEAR(got.bottom, want.bottom, 1);
}

TEST_F(RendererComparisonTest, picturesOfTheMapAreDrawnWhileTheDirect3DRenderShowsIt) {
    testsupport::TempDrive drive;
    DirectX7RenderDevice device;
    Ref<DirectX7Render> hardware = hardwareRender(device);
    ASSERT_TRUE(hardware);
    MapManager& map = *generated.map;
    map.setRender(hardware.get());
    map.projection().setOrigin(Vector3(0.0f, 0.0f, 0.0f));
    // The thumbnail ends at the view's centre: put that at the bottom-right of a tile.
    const MapObjectCore* tile = map.regions().front()->tiles().front();
    const Rect& s = tile->screenRect;
    const Rect view(s.right - 100, s.bottom - 75, s.right + 100, s.bottom + 75);
    hardware->setViewCentred(view);
    const Ref<Image32> thumbnail = map.renderThumbnail(Point(100, 75), nullptr, {});
    ASSERT_TRUE(thumbnail);
    EXPECT_GT(rendertest::brightPixels(*thumbnail), 1000) << "at least the tile's picture";
    EXPECT_EQ(hardware->view(), view) << "the game's view stays";

    map.renderWholeMap(String("/c:/level.map"), nullptr, status);
    ASSERT_TRUE(drive.exists("level - 0000.jpg"));
    Ref<Image> written = rendertest::readJpeg(String("/c:/level - 0000.jpg"));
    ASSERT_TRUE(written);
    EXPECT_GT(rendertest::brightPixels(*written), 40 * 1000);
}

TEST_F(RendererComparisonTest, underSunLightBothRenderersAgreeWithinOneStep) {
    MapManager& map = *generated.map;
    map.setLightColor(ColorVector(0.9f, 0.7f, 0.5f));
    map.setAmbientColor(ColorVector(0.3f, 0.3f, 0.3f));
    map.setLightDirection(Vector3(1.0f, -1.0f, 0.5f));
    // Vertex colours and shaded palettes round apart by a step at most.
    std::int64_t lit = 0;
    expectFramesAgree(1, lit);
    EXPECT_GT(lit, 20000) << "the map lies in the view";
}

TEST_F(RendererComparisonTest, bothRenderersDrawASpriteInTheSamePlace) {
    // One sprite frame of one part, a pattern with clear pixels.
    Ref<Sprite> sprite = makeRef<Sprite>();
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("stand"));
    animation->resize(1, 1);
    SpriteCell& cell = *animation->cell(0, 0);
    cell.extents = Rect(-16, -48, 16, 0);
    cell.parts[0].image = rendertest::patternImage(32, 48, 2);
    // The file keeps one palette per part, the animation's.
    animation->palette(0).replaceColors(cell.parts[0].image->palette()->colors());
    sprite->addAnimation(animation.get());
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    sprite->write(out);
    ASSERT_TRUE(out.good());
    rendertest::writeFile(folder.path(), "sprites/stand.spr", std::string(file->text().c_str(), file->text().length()));
    MapManager& map = *generated.map;
    const std::uint16_t id = map.getSpriteId(String("sprites/stand.spr"));
    ASSERT_NE(id, 0);

    // The render manager's start-up lights sprites without lights of their own white.
    Render::setDefaultCornerLights(ColorVector::white);
    auto drawSprite = [&](Render& render, Image* target) {
        map.setRender(&render);
        render.setViewCentred(Rect(0, 0, kWidth, kHeight));
        DrawContext context(target, Rect(0, 0, kWidth, kHeight));
        render.setTarget(&context);
        render.beginTarget();
        SpriteDrawRecord record;
        record.spriteId = id;
        record.x = 20;
        record.y = 30;
        record.lightColour = ColorVector(1.0f, 1.0f, 1.0f);
        render.drawSprite(record);
        render.endTarget();
        render.setTarget(nullptr);
    };
    // The sprite's texture rounds a channel by up to two steps.
    std::int64_t lit = 0;
    expectFramesAgree(2, lit, drawSprite, true);
    EXPECT_GT(lit, 1000) << "the sprite is on the picture";
}

}  // namespace

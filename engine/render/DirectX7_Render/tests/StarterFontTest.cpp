// The starter data's interface font, as the Direct3D renderer loads it: the
// image comes through the image format manager and the display packs one
// glyph per printable character into the font texture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/font/DD7Font.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/render/DirectX7_Render/DirectX7Render.h"
#include "engine/render/DirectX7_Render/tests/HardwareDisplay.h"
#include "engine/render/RenderManager.h"
#include "tests/support/WarningCapture.h"

namespace {

constexpr const char* kFontImage = "gui/font/qel_ui_black.png";
constexpr char kFirst = ' ', kLast = '~';

class StarterFontTest : public dx7test::HardwareDisplayTest {
protected:
    void SetUp() override {
        HardwareDisplayTest::SetUp();
        openData(String(QEL_STARTER_DATA));
    }

    /// A glyph's pixels in the texture's source image, row by row, as '#'
    /// (white ink), 'o' (black outline), ' ' (clear) and '?' (anything else).
    static std::string glyphPixels(const DD7Font& font, std::size_t index) {
        Image& source = *font.texture()->sourceImage;
        const GlyphRect& rect = font.glyphRects()[index];
        std::string cells;
        ImageLock lock(source);
        for (auto y = static_cast<std::int32_t>(rect.y0); y < static_cast<std::int32_t>(rect.y1); ++y) {
            for (auto x = static_cast<std::int32_t>(rect.x0); x < static_cast<std::int32_t>(rect.x1); ++x) {
                const Color c = source.getPixel(Point(x, y));
                if (c.a == 0) {
                    cells += ' ';
                } else if (c == Color(255, 255, 255, 255)) {
                    cells += '#';
                } else if (c == Color(0, 0, 0, 255)) {
                    cells += 'o';
                } else {
                    cells += '?';
                }
            }
            cells += '\n';
        }
        return cells;
    }
};

TEST_F(StarterFontTest, theFontImageGivesOneOutlinedGlyphPerPrintableCharacter) {
    testsupport::WarningCapture warnings;
    Ref<Image> image = imageFormatManager().getImage(String(kFontImage), true);
    ASSERT_TRUE(image);
    Ref<DD7Font> font = Ref<DD7Font>::adopt(DD7Font::create(display.get(), image.get()));
    ASSERT_TRUE(font);
    ASSERT_NE(font->texture(), nullptr);
    ASSERT_TRUE(font->texture()->sourceImage);
    const std::size_t count = static_cast<std::size_t>(kLast - kFirst + 1);
    ASSERT_EQ(font->glyphRects().size(), count);

    std::set<std::string> shapes;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = static_cast<char>(kFirst + static_cast<int>(i));
        const GlyphRect& rect = font->glyphRects()[i];
        // Small but readable: an advance of a few pixels, the image's height without the marker row.
        EXPECT_GE(rect.x1 - rect.x0, 4.0f) << c;
        EXPECT_LE(rect.x1 - rect.x0, 12.0f) << c;
        EXPECT_EQ(rect.y1 - rect.y0, static_cast<float>(image->height() - 1)) << c;
        const std::string pixels = glyphPixels(*font, i);
        EXPECT_EQ(pixels.find('?'), std::string::npos) << c << ":\n" << pixels;
        if (c == ' ') {
            EXPECT_EQ(pixels.find_first_not_of(" \n"), std::string::npos) << pixels;
            continue;
        }
        // Ink that shows on any ground, tinted by the text colour; the outline keeps it apart from the map.
        EXPECT_NE(pixels.find('#'), std::string::npos) << c << ":\n" << pixels;
        EXPECT_NE(pixels.find('o'), std::string::npos) << c << ":\n" << pixels;
        // No two characters look alike: lower-case letters have their own glyphs.
        EXPECT_TRUE(shapes.insert(pixels).second) << c << " repeats another glyph:\n" << pixels;
    }
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(StarterFontTest, theRendererLoadsItAtConstruction) {
    Ref<DirectX7RenderDevice> device = Ref<DirectX7RenderDevice>::adopt(new DirectX7RenderDevice);
    Ref<DirectX7Render> render =
        Ref<DirectX7Render>::adopt(static_cast<DirectX7Render*>(device->createRender(display.get())));
    ASSERT_TRUE(render);
    ASSERT_NE(render->font(), nullptr);
    EXPECT_EQ(render->font()->glyphRects().size(), static_cast<std::size_t>(kLast - kFirst + 1));
}

TEST_F(StarterFontTest, textDrawnByTheRendererShowsTintedInkInsideItsOutline) {
    Ref<DirectX7RenderDevice> device = Ref<DirectX7RenderDevice>::adopt(new DirectX7RenderDevice);
    Ref<DirectX7Render> render =
        Ref<DirectX7Render>::adopt(static_cast<DirectX7Render*>(device->createRender(display.get())));
    ASSERT_TRUE(render);
    ASSERT_NE(render->font(), nullptr);
    namespace gfx = platform::gfx;
    constexpr std::int32_t kGround = 0x808080, kLeft = 10, kTop = 10;
    const auto pixelAt = [](const gfx::LockedArea& area, std::int32_t x, std::int32_t y) {
        return area.bits + static_cast<std::size_t>(y) * area.pitch + static_cast<std::size_t>(x) * 4;
    };
    gfx::LockedArea area;
    ASSERT_FALSE(gfx::failed(display->back()->lock(nullptr, gfx::kLockWait, area)));
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 60; ++x) {
            std::uint8_t* p = pixelAt(area, x, y);
            p[0] = p[1] = p[2] = kGround & 0xFF;
        }
    }
    display->back()->unlock();

    Region clip;
    clip.addRect(Rect(0, 0, 640, 480));
    DrawContext context(display->getScreenImage(), clip, Point(0, 0));
    const ColorVector red(1.0f, 0.0f, 0.0f);
    render->drawString(&context, nullptr, String("Ag"), Point(kLeft, kTop), &red);
    ASSERT_TRUE(display->renderList().flush(display.get()));
    display->endScene();

    // What should show: the two glyphs side by side, ink in the text colour,
    // the outline black, the ground through the clear pixels.
    const std::string a = glyphPixels(*render->font(), 'A' - kFirst), g = glyphPixels(*render->font(), 'g' - kFirst);
    std::string expected;
    for (std::size_t rowA = 0, rowG = 0; rowA < a.size() && rowG < g.size();
         rowA = a.find('\n', rowA) + 1, rowG = g.find('\n', rowG) + 1) {
        expected += a.substr(rowA, a.find('\n', rowA) - rowA) + g.substr(rowG, g.find('\n', rowG) - rowG) + '\n';
    }
    const auto width = static_cast<std::int32_t>(expected.find('\n'));
    const auto height = static_cast<std::int32_t>(expected.size()) / (width + 1);
    // The glyph quads start half a pixel up and left of the pen, where the
    // device's whole-pixel sampling puts each texel on its own pixel.
    // Filtering may move a channel by a step or two.
    const auto near = [](const std::uint8_t* p, std::uint32_t want) {
        for (int channel = 0; channel < 3; ++channel) {
            const int wanted = static_cast<int>(want >> (8 * channel) & 0xFF);
            if (std::abs(static_cast<int>(p[channel]) - wanted) > 3) return false;
        }
        return true;
    };
    ASSERT_FALSE(gfx::failed(display->back()->lock(nullptr, gfx::kLockWait, area)));
    std::string drawn;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = pixelAt(area, kLeft + x, kTop + y);
            drawn += near(p, kGround) ? ' ' : near(p, 0xFF0000u) ? '#' : near(p, 0) ? 'o' : '?';
        }
        drawn += '\n';
    }
    display->back()->unlock();
    EXPECT_EQ(drawn, expected);
}

}  // namespace

// The starter data's interface font, as the Direct3D renderer loads it: the
// image comes through the image format manager and the display packs one
// glyph per printable character into the font texture.

#include <gtest/gtest.h>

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
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        imageFormatManager().create();
    }
    void TearDown() override {
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
        HardwareDisplayTest::TearDown();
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

}  // namespace

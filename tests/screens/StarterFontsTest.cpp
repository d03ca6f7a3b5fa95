// Every font of the starter style, read as the game reads it and drawn at the
// style's own spacing: the letters of a text stand a clear column apart, the
// widest ones too, so a name or a list of games never runs into a comb.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/Font.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image32.h"
#include "engine/object/Ref.h"
#include "engine/style/DefaultStyle.h"

// Named apart: the sweep's files are built as one unit.
namespace starterfonts {
namespace {

class StarterFonts : public ::testing::Test {
protected:
    void SetUp() override {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fileManager().create();
        imageFormatManager().create();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        previous = Dictionary::setFileOpener(
            [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        fontManager().clear();
        style = makeRef<DefaultStyle>();
    }
    void TearDown() override {
        style = nullptr;
        Dictionary::setFileOpener(std::move(previous));
        fontManager().clear();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }
    Dictionary::FileOpener previous;
    Ref<DefaultStyle> style;
};

/// The runs of columns holding a lit pixel, as a reader tells letters apart.
std::int32_t inkedRuns(Image32& picture) {
    ImageLock lock(picture);
    std::int32_t runs = 0;
    bool inRun = false;
    for (std::int32_t x = 0; x < picture.width(); ++x) {
        bool inked = false;
        for (std::int32_t y = 0; y < picture.height() && !inked; ++y) {
            const Color c = picture.getPixel(Point(x, y));
            inked = c.a > 0 && c.r + c.g + c.b > 3 * 96;
        }
        if (inked && !inRun) ++runs;
        inRun = inked;
    }
    return runs;
}

TEST_F(StarterFonts, everyFontKeepsAClearColumnBetweenLetters) {
    const struct {
        const char* key;
        Font* DefaultStyle::*font;
    } fonts[] = {
        {"font_normal", &DefaultStyle::font_normal},
        {"font_console", &DefaultStyle::font_console},
        {"font_consoleOutline", &DefaultStyle::font_consoleOutline},
        {"font_consoleLarge", &DefaultStyle::font_consoleLarge},
        {"font_tallThin", &DefaultStyle::font_tallThin},
        {"font_large", &DefaultStyle::font_large},
        {"font_medium", &DefaultStyle::font_medium},
        {"font_lite", &DefaultStyle::font_lite},
    };
    // The widest letters side by side, a long member name, and a game's name in a list.
    for (const char* text : {"WWWMMM", "HUMMEL WAMWORTH", "NEW GAME 4#"}) {
        for (const auto& entry : fonts) {
            SCOPED_TRACE(std::string(entry.key) + " drawing " + text);
            Font* font = style.get()->*entry.font;
            ASSERT_NE(font, nullptr);
            const String shown(text);
            const Point size = font->textSize(shown);
            Image32 picture(Point(size.x + 8, size.y + 8));
            {
                ImageLock lock(picture);
                for (std::int32_t y = 0; y < picture.height(); ++y) {
                    for (std::int32_t x = 0; x < picture.width(); ++x)
                        picture.setPixel(Point(x, y), Color(0, 0, 0, 255));
                }
            }
            font->setColour(ColorVector(1.0f, 1.0f, 1.0f));
            font->drawText(&picture, Point(4, 4), shown, nullptr);
            std::int32_t letters = 0;
            for (const char c : std::string(text)) letters += c != ' ' ? 1 : 0;
            EXPECT_EQ(inkedRuns(picture), letters) << "each letter its own run of inked columns";
        }
    }
}

TEST_F(StarterFonts, theLightFontKeepsTheNormalFontsWidths) {
    // Texts laid out in the light font keep the room they were given.
    for (const char* text : {"WWWMMM", "COMBAT", "END TURN", "HUMMEL WAMWORTH"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(style->font_lite->textSize(String(text)).x + static_cast<std::int32_t>(std::string(text).size()),
                  style->font_normal->textSize(String(text)).x);
    }
}

}  // namespace
}  // namespace starterfonts

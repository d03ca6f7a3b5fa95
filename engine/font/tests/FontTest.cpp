/*
 * Checks how AntiFont cuts a strip image into glyphs and draws them, and how fontManager() loads,
 * shares and drops fonts. The AntiFont tests build their strips in memory, so they need no
 * manager. The FontManagerTest cases go through the process-wide managers instead: the fixture
 * resets them, creates them in order and plants a file opener that serves one ZAR image from
 * memory. Each such test therefore starts with no fonts and leaves none behind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/AntiFont.h"
#include "engine/font/FontManager.h"
#include "engine/font/tests/FontStrips.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/stream/BOStream.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/WarningCapture.h"

using fontstrips::glyphStrip;
using fontstrips::Strip;

namespace {

// The default spacing of 0 makes charSize report the plain column width of a glyph; any other
// spacing is added to the advance.
Ref<AntiFont> fontOf(const Strip& s, std::int32_t spacing = 0) {
    return AntiFont::create(String("f"), String("f.zar"), spacing, *s.colours, *s.alpha, 0);
}

// A marker column still belongs to the glyph it ends, so the next glyph starts at marker + 1: 9
// gives 10 and 19 gives 20. The strip width closes the last glyph, which makes the widths 10, 10
// and 20. Glyph 0 is the space, code 32.
TEST(AntiFontTest, markersAt9And19OnA40PixelStripGiveThreeGlyphs) {
    const Strip s = fontstrips::strip(40, 6, {9, 19});
    EXPECT_EQ(AntiFont::columnBoundaries(*s.colours, fontstrips::kMarker), (std::vector<std::int32_t>{0, 10, 20, 40}));
    Ref<AntiFont> font = fontOf(s);
    ASSERT_EQ(font->glyphCount(), 3u);
    EXPECT_EQ(font->charSize(' '), Point(10, 6));
    EXPECT_EQ(font->charSize('!'), Point(10, 6));
    EXPECT_EQ(font->charSize('"'), Point(20, 6));
    // '#' is code 35, so its index is 3, one past the last of the three glyphs.
    EXPECT_EQ(font->charSize('#'), Point(0, 0));
    EXPECT_STREQ(font->getName().c_str(), "f");
    EXPECT_STREQ(font->getPath().c_str(), "f.zar");
    EXPECT_EQ(font->getHeight(), 6);
}

TEST(AntiFontTest, boundaryEdgeCases) {
    struct Case {
        // The boundaries are the glyph starts followed by the strip width. A marker in column 9 of
        // 10 gives the boundary 10, which must not appear a second time as the end.
        std::int32_t width;
        std::vector<std::int32_t> markers;
        std::vector<std::int32_t> boundaries;
    };
    const Case cases[] = {
        {10, {}, {0, 10}},            // no marker: one glyph of the whole strip
        {10, {0}, {0, 10}},           // column 0 is never a marker
        {10, {9}, {0, 10}},           // a marker in the last column ends the strip
        {10, {3, 4}, {0, 4, 5, 10}},  // neighbouring markers: a one-column glyph
    };
    for (const Case& c : cases) {
        const Strip s = fontstrips::strip(c.width, 3, c.markers);
        EXPECT_EQ(AntiFont::columnBoundaries(*s.colours, fontstrips::kMarker), c.boundaries);
    }
}

// A failed create still answers a font object, so callers can measure and draw with it without a
// null check.
TEST(AntiFontTest, imagesThatDoNotFitGiveAFailedFontWithoutGlyphs) {
    const Strip s = fontstrips::strip(20, 4, {9});
    Ref<Image8Gray> smallAlpha = makeRef<Image8Gray>(Point(19, 4));
    Image32 deep(Point(20, 4));
    Ref<Image8Pal> noPalette = makeRef<Image8Pal>(Point(20, 4));
    // The cases in turn: an alpha image one column narrower than the colours, 32-bit colours, a
    // 32-bit alpha image, and paletted colours that have no palette.
    for (Ref<AntiFont> font : {AntiFont::create(String("a"), String("p"), 0, *s.colours, *smallAlpha, 0),
                               AntiFont::create(String("b"), String("p"), 0, deep, *s.alpha, 0),
                               AntiFont::create(String("c"), String("p"), 0, *s.colours, deep, 0),
                               AntiFont::create(String("d"), String("p"), 0, *noPalette, *s.alpha, 0)}) {
        EXPECT_STREQ(font->getName().c_str(), "failed");
        EXPECT_STREQ(font->getPath().c_str(), "failed");
        EXPECT_EQ(font->glyphCount(), 0u);
        EXPECT_EQ(font->textSize(String("abc")), Point(0, 0));
        // With no glyph to draw, the null target does no harm and the pen comes back at its own x,
        // 7.
        EXPECT_EQ(font->drawChar(nullptr, Point(7, 0), 'a', nullptr), 7);
    }
}

/// Glyphs for the codes 32 .. 90 ('Z'): 'B' is 5 wide, every other 2 wide.
Strip upperCaseStrip() {
    std::vector<std::int32_t> widths;
    // The odd width of 'B' lets the test tell its glyph from all the others by size alone.
    for (int code = 32; code <= 90; ++code) widths.push_back(code == 'B' ? 5 : 2);
    return glyphStrip(widths, 4);
}

TEST(AntiFontTest, aLetterWithoutItsOwnGlyphDrawsTheOtherCase) {
    Ref<AntiFont> font = fontOf(upperCaseStrip());
    // 90 - 32 + 1 = 59. 'b' is code 98, index 66, so it lies past the strip and has to fall back
    // to 'B'.
    ASSERT_EQ(font->glyphCount(), 59u);
    EXPECT_EQ(font->glyphFor('b'), font->glyphFor('B'));
    EXPECT_EQ(font->charSize('b'), Point(5, 4));
    Image32 lower(Point(8, 4));
    Image32 upper(Point(8, 4));
    // The pen starts at 1 and moves on by the 5 columns of 'B', giving 6.
    EXPECT_EQ(font->drawText(&lower, Point(1, 0), String("b"), nullptr), 6);
    EXPECT_EQ(font->drawText(&upper, Point(1, 0), String("B"), nullptr), 6);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(lower.getPixel(Point(x, y)), upper.getPixel(Point(x, y)));
    }
    // Neither case of '{' exists, nor any code past the glyphs.
    EXPECT_EQ(font->drawChar(&lower, Point(3, 0), '{', nullptr), 3);
    // Where char is signed this value is negative, so the lookup must not use it as an index
    // without converting it.
    EXPECT_EQ(font->drawChar(&lower, Point(3, 0), static_cast<char>(200), nullptr), 3);
}

// The '!' glyph is the second one, strip columns 4 to 9. Its advance is 6 - 2 = 4, so two of them
// end at 8 although the ink of the second reaches column 9.
TEST(AntiFontTest, drawsTheGlyphTintedByTheColourAndAdvancesWithSpacing) {
    Ref<AntiFont> font = fontOf(glyphStrip({4, 6}, 3), -2);
    font->setColour(ColorVector(1.0f, 0.0f, 0.0f));
    Image32 target(Point(12, 3));
    // Two '!' glyphs of width 6 overlap by the spacing: pens at 0 and 4.
    EXPECT_EQ(font->drawText(&target, Point(0, 0), String("!!"), nullptr), 8);
    EXPECT_EQ(font->textSize(String("!!")), Point(8, 3));
    // Ink where x % 3 == 0 of the glyph's own strip columns 4..9, rows 1 and 2.
    std::vector<std::int32_t> inkColumns;
    for (std::int32_t x = 0; x < 12; ++x) {
        // Color takes blue first and red third, so this is the opaque red set through setColour.
        if (target.getPixel(Point(x, 1)) == Color(0, 0, 255, 255)) inkColumns.push_back(x);
    }
    // Glyph columns 4..9 hold ink at 6 and 9, i.e. at 2 and 5 of the glyph; drawn at 0 and 4.
    EXPECT_EQ(inkColumns, (std::vector<std::int32_t>{2, 5, 6, 9}));
    EXPECT_EQ(target.getPixel(Point(2, 0)), Color());  // the clear top row stays clear
    // The clip keeps columns 0 to 3: the ink at 2 is drawn, the ink at 5 is cut off.
    const Rect clip(0, 0, 4, 3);
    Image32 clipped(Point(12, 3));
    font->drawText(&clipped, Point(0, 0), String("!!"), &clip);
    EXPECT_EQ(clipped.getPixel(Point(2, 1)), Color(0, 0, 255, 255));
    EXPECT_EQ(clipped.getPixel(Point(5, 1)), Color());
}

/// The image format manager over ZAR files held in memory; counts the opens.
class FontManagerTest : public testing::Test {
protected:
    // The managers outlive each test, so whatever an earlier test left is dropped first. The file
    // manager has to be created before the image format manager, whose onCreate reports a fatal
    // error without it.
    FontManagerTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        fontManager().clear();
        fileManager().create();
        imageFormatManager().create();
        imageFormatManager().setFileOpener([this](const String& path, std::int32_t) -> File* {
            // Counts every attempt, also those answered with null, so an unchanged count proves
            // that no file was even tried.
            ++opens;
            const std::string name(path.c_str(), path.length());
            if (name != "gui/font/strip.zar") return nullptr;
            return new StringFile(zarBytes());
        });
    }
    // The opener holds a pointer to this fixture; resetForTests drops it before the fixture is
    // gone.
    ~FontManagerTest() override {
        fontManager().clear();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    // Encodes a 20 x 5 strip with markers in the top row at columns 5 and 11, which gives glyphs
    // of 6, 6 and 8 columns.
    static String zarBytes() {
        Image32 image(Point(20, 5));
        {
            ImageLock lock(image);
            for (std::int32_t y = 0; y < 5; ++y) {
                for (std::int32_t x = 0; x < 20; ++x) {
                    const bool marker = y == 0 && (x == 5 || x == 11);
                    const bool ink = y > 0 && x % 2 == 0;
                    image.setPixel(Point(x, y), marker ? Color(255, 0, 255, 255)
                                                : ink  ? Color(255, 255, 255, 255)
                                                       : Color(255, 255, 255, 0));
                }
            }
        }
        ImageZAR zar(image, false);
        Ref<StringFile> file = makeRef<StringFile>();
        {
            BOStream out(true, file.get());
            zar.write(out);
        }
        return file->text();
    }

    int opens = 0;
};

TEST_F(FontManagerTest, theSameNameGivesTheSameFontWithoutReadingTheImageAgain) {
    testsupport::WarningCapture warnings;
    AntiFont* first = fontManager().getFont(String("font_normal"), -1, String("gui/font/strip.zar"));
    ASSERT_NE(first, nullptr);
    // The count is remembered rather than fixed, so the test does not depend on how many opens one
    // load takes.
    const int opensAfterFirst = opens;
    EXPECT_GT(opensAfterFirst, 0);
    EXPECT_EQ(first->glyphCount(), 3u);
    // The spacing of -1 is part of the reported width.
    EXPECT_EQ(first->charSize(' ').x, 6 - 1);
    EXPECT_EQ(first->charSize('"').x, 8 - 1);
    // The spacing and path differ on purpose: the name alone must pick the existing font.
    EXPECT_EQ(fontManager().getFont(String("font_normal"), 0, String("other")), first);
    EXPECT_EQ(opens, opensAfterFirst);
    EXPECT_EQ(fontManager().findFont(String("font_normal")), first);
    EXPECT_EQ(fontManager().findFont(String("font_other")), nullptr);

    // This second reference is what keeps the font alive once the manager lets go of it.
    Ref<AntiFont> held = Ref<AntiFont>::share(first);
    fontManager().removeFont(String("font_normal"));
    EXPECT_EQ(fontManager().findFont(String("font_normal")), nullptr);
    EXPECT_EQ(held->glyphCount(), 3u);  // still alive for its other holder
}

TEST_F(FontManagerTest, aFontWithoutItsImageIsFatal) {
    // Turns the fatal report into an exception, so getFont leaves by a throw and the failure line
    // below it is reached only when nothing was reported.
    testsupport::FatalThrows fatal;
    testsupport::WarningCapture warnings;
    try {
        fontManager().getFont(String("font_large"), 0, String("gui/font/missing.zar"));
        ADD_FAILURE() << "no fatal report";
    } catch (const testsupport::FatalError& error) {
        EXPECT_NE(error.line().find("**fatal error**: failed creation of font: font_large"), std::string::npos)
            << error.line();
        EXPECT_NE(error.line().find("font/font_manager"), std::string::npos);
    }
    // The failed font must not stay listed, or a later request for the name would find it.
    EXPECT_TRUE(fontManager().fonts().empty());
}

}  // namespace

/*
 * Checks how the default style is built from a style file: colours, timing values, fonts and
 * cursors, and what remains when keys are absent or do not parse. The fixture resets the global
 * managers and serves files from an in-memory map, so a test fills the map first and constructs
 * the style afterwards. Fonts made on the way land in the shared font manager, where the tests
 * compare them with the style's fields. A last test, built only with the starter data, loads the
 * real files and inspects their glyphs pixel by pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "engine/display/Cursor.h"
#include "engine/display/DrawContext.h"
#include "engine/file/RamFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/font/AntiFont.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/style/DefaultStyle.h"
#include "engine/style/StyleManager.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/GuiFiles.h"
#include "tests/support/WarningCapture.h"

namespace {

constexpr const char* kFontKeys[] = {"font_normal",   "font_console", "font_consoleOutline", "font_consoleLarge",
                                     "font_tallThin", "font_large",   "font_medium",         "font_lite"};

/// Files served from memory to the style file reader and the image format manager.
class DefaultStyleTest : public testing::Test {
protected:
    // The managers are global, so each is emptied before use; otherwise fonts or styles from an
    // earlier test would change the counts and lookups made here. The two resource files are in
    // the map before any style can ask for them.
    DefaultStyleTest() {
        fileManager().resetForTests();
        imageFormatManager().resetForTests();
        styleManager().resetForTests();
        fontManager().clear();
        fileManager().create();
        imageFormatManager().create();
        files["fonts/strip.zar"] = testsupport::fontStripZar(5, 4, 6);
        files["cursors/c.zar"] = testsupport::cursorZar();
        // Only reads of paths present in the map succeed; another mode or an unknown path gives
        // null, which is how a test stands for a missing file. The lambda captures the fixture, so
        // it must not stay installed after the fixture is gone.
        const auto open = [this](const String& path, std::int32_t mode) -> File* {
            const auto found = files.find(std::string(path.c_str(), path.length()));
            if (mode != Dictionary::kModeRead || found == files.end()) return nullptr;
            auto* file = new RamFile();  // over the map's bytes, which outlive it
            file->openReadOnly(found->second.data(), static_cast<std::int32_t>(found->second.size()));
            return file;
        };
        previousOpener_ = Dictionary::setFileOpener(open);
        imageFormatManager().setFileOpener(open);
    }
    // The previous opener goes back first, since the installed one refers to this fixture. The map
    // is a member and is destroyed only after this body, so its bytes are still there while the
    // managers are emptied.
    ~DefaultStyleTest() override {
        Dictionary::setFileOpener(previousOpener_);
        styleManager().resetForTests();
        fontManager().clear();
        imageFormatManager().resetForTests();
        fileManager().resetForTests();
    }

    /// The eight fonts made beforehand under their keys, so a style file
    /// need not name them.
    void makeFonts() {
        // Each key becomes the name of a font over the same strip, with spacing 0. The style
        // constructor can then find all eight by name although the style file is empty.
        for (const char* key : kFontKeys) fontManager().getFont(String(key), 0, String("fonts/strip.zar"));
    }

    std::map<std::string, std::string> files;
    testsupport::WarningCapture warnings;

private:
    Dictionary::FileOpener previousOpener_;
};

// The file exists but is empty, so every value must come from the built-in defaults. The fonts
// have to be made first, because a style that cannot get them reports a fatal error.
TEST_F(DefaultStyleTest, aStyleFileWithoutKeysGivesTheTablesDefaults) {
    makeFonts();
    files["gui/def_style.cfg"] = "";
    Ref<DefaultStyle> style = makeRef<DefaultStyle>();
    // A plain Style reads no file, so it supplies the reference values; the literal checks below
    // also pin some of them independently. The loop over member pointers covers all sixteen colour
    // fields, and a colour added to Style has to be added there too.
    const Style defaults;
    EXPECT_EQ(style->color_textTBD, ColorVector(1, 0, 0));
    EXPECT_EQ(style->color_buttonYellow, ColorVector(196 / 255.0f, 160 / 255.0f, 40 / 255.0f));
    EXPECT_EQ(style->color_panelLight, ColorVector(128 / 255.0f, 128 / 255.0f, 128 / 255.0f));
    EXPECT_EQ(style->color_windowText, ColorVector(196 / 255.0f, 196 / 255.0f, 196 / 255.0f));
    EXPECT_EQ(style->color_consoleSelect, ColorVector(252 / 255.0f, 252 / 255.0f, 124 / 255.0f));
    for (ColorVector Style::*field :
         {&Style::color_textTBD, &Style::color_buttonYellow, &Style::color_buttonText, &Style::color_panelLight,
          &Style::color_panelFace, &Style::color_panelShadow, &Style::color_panelDkShadow, &Style::color_titlebarFill,
          &Style::color_titlebarText, &Style::color_windowFill, &Style::color_windowText, &Style::color_selectionFill,
          &Style::color_selectionText, &Style::color_qelText, &Style::color_consoleGreen,
          &Style::color_consoleSelect}) {
        EXPECT_EQ((*style).*field, defaults.*field);
    }
    EXPECT_EQ(style->misc_wallpaperTint, 0.7f);
    EXPECT_EQ(style->misc_blinkRate, 0.5f);
    EXPECT_EQ(style->misc_repeatRate, 0.1f);
    EXPECT_EQ(style->misc_actionDelay, 0.4f);
    EXPECT_EQ(style->cursor_normal, nullptr);
    EXPECT_EQ(style->cursor_caret, nullptr);
    EXPECT_EQ(style->cursor_wait, nullptr);
    EXPECT_EQ(style->wallpaper, nullptr);
    EXPECT_EQ(style->font_normal, fontManager().findFont(String("font_normal")));
    EXPECT_EQ(style->font_lite, fontManager().findFont(String("font_lite")));
    EXPECT_EQ(style->findFont(String("font_large")), style->font_large);
    EXPECT_STREQ(style->styleName().c_str(), "defaultStyle");
    // The style holds a reference of its own to each font.
    EXPECT_EQ(style->font_normal->refCount(), 2);
}

// Color takes components from 0 to 255 and ColorVector takes fractions, so 255 and 1 both give
// full green. The value blue is neither form and leaves the window fill at its default black, just
// as fast leaves the repeat rate at 0.1. A quoted value is parsed like a bare one.
TEST_F(DefaultStyleTest, theTwoColourFormsAgreeAndAValueThatDoesNotParseKeepsTheDefault) {
    makeFonts();
    files["gui/def_style.cfg"] =
        "color_textTBD = {Color(0, 255, 0)}\r\n"
        "color_panelFace = {ColorVector(0, 1, 0)}\r\n"
        "color_windowFill = blue\r\n"
        "color_titlebarText = \"ColorVector(0.25, 0.5, 0.75)\"\r\n"
        "misc_blinkRate = 0.25\r\n"
        "misc_repeatRate = fast\r\n";
    Ref<DefaultStyle> style = makeRef<DefaultStyle>();
    EXPECT_EQ(style->color_textTBD, ColorVector(0, 1, 0));
    EXPECT_EQ(style->color_textTBD, style->color_panelFace);
    EXPECT_EQ(style->color_windowFill, ColorVector::black);
    EXPECT_EQ(style->color_titlebarText, ColorVector(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(style->misc_blinkRate, 0.25f);
    EXPECT_EQ(style->misc_repeatRate, 0.1f);
}

TEST_F(DefaultStyleTest, fontsAreMadeUnderTheirKeysWithTheTablesSpacing) {
    files["gui/def_style.cfg"] = testsupport::styleFileText("fonts/strip.zar", "cursors/c.zar");
    Ref<DefaultStyle> style = makeRef<DefaultStyle>();
    // makeFonts was not called here, so these eight fonts were all made by the style's
    // constructor, one for each font key.
    ASSERT_EQ(fontManager().fonts().size(), 8u);
    // The cast is unchecked and relies on the font manager having made an AntiFont. The expected
    // spacings, 0, -2 and -1, come from the style's own table and differ by key although all the
    // fonts share one strip.
    const auto spacing = [](Font* font) { return static_cast<AntiFont*>(font)->spacing(); };
    EXPECT_EQ(spacing(style->font_normal), 0);
    EXPECT_EQ(spacing(style->font_consoleOutline), -2);
    EXPECT_EQ(spacing(style->font_lite), -1);
    EXPECT_STREQ(style->font_medium->getName().c_str(), "font_medium");
    EXPECT_STREQ(style->font_medium->getPath().c_str(), "fonts/strip.zar");
    ASSERT_NE(style->cursor_normal, nullptr);
    // The hot spot is taken from the cursor text in the style file, while the size below is that
    // of the image it names.
    EXPECT_EQ(style->cursor_normal->hotSpot(), Point(1, 2));
    EXPECT_EQ(style->cursor_normal->colour(), Color::black);
    EXPECT_EQ(style->cursor_normal->image()->size(), Point(4, 4));
}

TEST_F(DefaultStyleTest, cursorTexts) {
    struct Case {
        const char* text;
        bool made;
        Point hotSpot;
    };
    // The name holds a space, so it can be given only in quotes: a bare word would end at the
    // space.
    files["cursors/with space.zar"] = testsupport::cursorZar();
    // The accepted texts show that white space between the parts is ignored and that coordinates
    // may be negative. Most rejected ones break a single rule: an image that cannot be opened, a
    // Point with one coordinate, no comma between the arguments, a lower-case keyword, or a
    // missing closing bracket.
    const Case cases[] = {
        {"Cursor(\"cursors/c.zar\", Point(3, 4))", true, Point(3, 4)},
        {"  Cursor ( cursors/c.zar ,Point( -1 ,7 ) ) ", true, Point(-1, 7)},
        {"Cursor(\"cursors/with space.zar\", Point(0, 0))", true, Point(0, 0)},
        // A bare word ends only at white space: the comma belongs to the name.
        {"Cursor(cursors/c.zar, Point(3, 4))", false, Point()},
        {"Cursor(\"cursors/missing.zar\", Point(0, 0))", false, Point()},
        {"Cursor(\"cursors/c.zar\", Point(0))", false, Point()},
        {"Cursor(cursors/c.zar Point(0, 0))", false, Point()},
        {"cursor(\"cursors/c.zar\", Point(0, 0))", false, Point()},
        {"Cursor(\"cursors/c.zar\", Point(1, 2)", false, Point()},
        {"", false, Point()},
    };
    for (const Case& c : cases) {
        Cursor* cursor = DefaultStyle::parseCursor(String(c.text));
        EXPECT_EQ(cursor != nullptr, c.made) << c.text;
        // A rejected text yields null, so there is nothing to compare or release. A parsed cursor
        // belongs to the caller, who must release it.
        if (cursor == nullptr) continue;
        EXPECT_EQ(cursor->hotSpot(), c.hotSpot) << c.text;
        cursor->release();
    }
}

TEST_F(DefaultStyleTest, aMissingFontIsFatalAndTheStyleManagerMakesTheDefaultStyle) {
    {
        // Turns the fatal report into an exception the test can catch. The inner block ends that
        // before the second half, which expects no fatal report.
        testsupport::FatalThrows fatal;
        EXPECT_THROW(makeRef<DefaultStyle>(), testsupport::FatalError);  // no file, no fonts
    }
    fontManager().clear();
    files["gui/def_style.cfg"] = testsupport::styleFileText("fonts/strip.zar", "cursors/c.zar");
    // The style manager was only reset by the fixture, never created, so this call must create it
    // as well as add the style.
    ASSERT_TRUE(styleManager().createDefaultStyle());
    EXPECT_TRUE(styleManager().isCreated());
    Style* style = styleManager().findStyle(String("defaultStyle"));
    ASSERT_NE(style, nullptr);
    // The empty name selects the first style in the list, which is the same object because only
    // one was added.
    EXPECT_EQ(style, styleManager().findStyle(String()));
    EXPECT_EQ(style->refCount(), 1);  // the manager's reference only
}

#ifdef QEL_STARTER_DATA
/// The starter data tree's style, as the run command loads it.
TEST(StarterStyleTest, theStarterDataMakesTheDefaultStyleWithEveryFontAndCursor) {
    // Lasts for the whole test, so a resource missing from the data tree ends it with an
    // exception.
    testsupport::FatalThrows fatal;
    fileManager().resetForTests();
    imageFormatManager().resetForTests();
    fontManager().clear();
    fileManager().create();
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    imageFormatManager().create();
    // The style file reader now goes through the real file manager and its search path instead of
    // a map. The opener it replaces is kept and put back at the end.
    const Dictionary::FileOpener previous =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    {
        // The block releases the style, and with it the style's font and cursor references, before
        // the managers are emptied below.
        Ref<DefaultStyle> style = makeRef<DefaultStyle>();
        for (Font* font :
             {style->font_normal, style->font_console, style->font_consoleOutline, style->font_consoleLarge,
              style->font_tallThin, style->font_large, style->font_medium, style->font_lite}) {
            ASSERT_NE(font, nullptr);
            // Every printable character from ' ' to '~': the save screens' invalid-name box shows "\\/:*?<>|".
            EXPECT_EQ(static_cast<AntiFont*>(font)->glyphCount(), 95u) << font->getName().c_str();
            for (const char c : {'\\', '/', ':', '*', '?', '<', '>', '|', '{', '}', '~', '`'}) {
                ImageZAR* glyph = static_cast<AntiFont*>(font)->glyphFor(c);
                ASSERT_NE(glyph, nullptr) << font->getName().c_str() << " " << c;
                // Counts pixels that are not fully transparent. The scan starts at row 1 because
                // row 0 holds only the marker that separates glyphs, so a blank glyph gives 0.
                int ink = 0;
                for (int y = 1; y < glyph->height(); ++y)
                    for (int x = 0; x < glyph->width(); ++x) ink += glyph->getPixel(Point(x, y)).a != 0 ? 1 : 0;
                EXPECT_GT(ink, 0) << font->getName().c_str() << " " << c;
            }
            EXPECT_EQ(font->charSize('q'), font->charSize('Q')) << "letters are capitals";
        }
        for (Cursor* cursor : {style->cursor_normal, style->cursor_caret, style->cursor_wait}) {
            EXPECT_NE(cursor, nullptr);
        }
        EXPECT_EQ(style->font_normal->charSize('A'), Point(6, 10));
        EXPECT_EQ(style->font_large->charSize('a'), Point(11, 17));
        // Text draws ink and nothing of the markers.
        Image32 target(Point(80, 12));
        DrawContext context(&target, Rect(0, 0, 80, 12));
        // The null font selects font_normal. Its characters are 10 high in a rectangle of 12, so
        // the line's top is (12 - 10) / 2 = 1; that row is the marker row, which is why ink first
        // shows on row 2.
        style->drawText(context, nullptr, ColorVector(1, 1, 1), Rect(0, 0, 80, 12), String("HI"), 0, false);
        EXPECT_EQ(target.getPixel(Point(0, 2)), Color(255, 255, 255, 255));  // 'H' top-left ink at (0, 1 + 1)
        EXPECT_EQ(target.getPixel(Point(5, 1)), Color()) << "the first glyph's marker";
        EXPECT_EQ(target.getPixel(Point(4, 1)), Color());
        // The first row of every glyph of every font holds only its marker: clear.
        for (Font* font : {style->font_normal, style->font_consoleOutline, style->font_large, style->font_tallThin,
                           style->font_medium}) {
            auto* cut = static_cast<AntiFont*>(font);
            // With 95 glyphs the index runs from 0 to 94, and adding it to the space, 32, covers
            // characters 32 to 126.
            for (int i = 0; i < static_cast<int>(cut->glyphCount()); ++i) {
                ImageZAR* glyph = cut->glyphFor(static_cast<char>(' ' + i));
                if (glyph == nullptr) continue;
                for (int x = 0; x < glyph->width(); ++x) {
                    EXPECT_EQ(glyph->getPixel(Point(x, 0)).a, 0) << font->getName().c_str() << " glyph " << i;
                }
            }
            // The plain paletted copy and alpha plane cut the strip into the same glyphs.
            Ref<Image> strip = imageFormatManager().getImage(font->getPath(), true);
            ASSERT_TRUE(strip);
            Ref<Image8Pal> paletted = strip->createPaletted(true);
            Ref<Image8Gray> alpha = strip->createAlpha();
            ASSERT_TRUE(paletted && alpha);
            Ref<AntiFont> plain = AntiFont::create(String("plain"), font->getPath(), 0, *paletted, *alpha, 0);
            // The counts have to agree before the widths are compared: a marker read differently
            // in the two forms of the strip would shift every later glyph.
            ASSERT_EQ(plain->glyphCount(), cut->glyphCount()) << font->getName().c_str();
            // The last increment takes c from 126 to 127, which still fits a signed char, so the
            // loop ends.
            for (char c = ' '; c <= '~'; ++c) {
                ASSERT_NE(plain->glyphFor(c), nullptr) << font->getName().c_str() << " " << c;
                EXPECT_EQ(plain->glyphFor(c)->width(), cut->glyphFor(c)->width()) << font->getName().c_str() << c;
            }
        }
    }
    // The style is gone by now, so clearing the font manager drops the fonts' remaining references
    // from this test. The managers are left empty for whichever test runs next.
    Dictionary::setFileOpener(previous);
    fontManager().clear();
    imageFormatManager().resetForTests();
    fileManager().resetForTests();
}
#endif

}  // namespace

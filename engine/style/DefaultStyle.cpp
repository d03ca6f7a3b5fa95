/*
 * Builds a style by overwriting the base class defaults with what one configuration file holds.
 * Three tables tie file keys to Style members through member pointers, and loadColours and
 * loadFonts walk them, so another colour, number or font needs a table row rather than new code.
 * The constructor reads the file once, then takes colours, wallpaper, cursors and fonts from the
 * same dictionary. Wallpaper, cursors and fonts end up as raw pointers with a reference each,
 * which the Style destructor releases.
 */
#include "engine/style/DefaultStyle.h"

#include "engine/dictionary/Dictionary.h"
#include "engine/display/Cursor.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"
#include "engine/report/ErrorReporter.h"

namespace {

struct ColourKey {
    const char* key;
    ColorVector Style::*field;
};

/// The colour keys in the order the file is read.
constexpr ColourKey kColourKeys[] = {
    {"color_textTBD", &Style::color_textTBD},
    {"color_buttonYellow", &Style::color_buttonYellow},
    {"color_buttonText", &Style::color_buttonText},
    {"color_panelLight", &Style::color_panelLight},
    {"color_panelFace", &Style::color_panelFace},
    {"color_panelShadow", &Style::color_panelShadow},
    {"color_panelDkShadow", &Style::color_panelDkShadow},
    {"color_titlebarFill", &Style::color_titlebarFill},
    {"color_titlebarText", &Style::color_titlebarText},
    {"color_windowFill", &Style::color_windowFill},
    {"color_windowText", &Style::color_windowText},
    {"color_selectionFill", &Style::color_selectionFill},
    {"color_selectionText", &Style::color_selectionText},
    {"color_qelText", &Style::color_qelText},
    {"color_consoleGreen", &Style::color_consoleGreen},
    {"color_consoleSelect", &Style::color_consoleSelect},
};

struct FloatKey {
    const char* key;
    float Style::*field;
};

constexpr FloatKey kFloatKeys[] = {
    {"misc_wallpaperTint", &Style::misc_wallpaperTint},
    {"misc_blinkRate", &Style::misc_blinkRate},
    {"misc_repeatRate", &Style::misc_repeatRate},
    {"misc_actionDelay", &Style::misc_actionDelay},
};

struct FontKey {
    const char* key;
    Font* Style::*field;
    std::int32_t spacing;
};

constexpr FontKey kFontKeys[] = {
    {"font_normal", &Style::font_normal, 0},
    {"font_console", &Style::font_console, 0},
    {"font_consoleOutline", &Style::font_consoleOutline, -2},
    {"font_consoleLarge", &Style::font_consoleLarge, 0},
    {"font_tallThin", &Style::font_tallThin, 0},
    {"font_large", &Style::font_large, 0},
    {"font_medium", &Style::font_medium, 0},
    {"font_lite", &Style::font_lite, -1},
};

}  // namespace

DefaultStyle::DefaultStyle() {
    Dictionary file;
    // A missing file leaves every key missing; the fonts cannot be made then.
    if (!file.Load(String(kStyleFile)))
        reportWarning("style/default_style", __LINE__, "The style file %s could not be read", kStyleFile);
    loadColours(file);
    const String wallpaperName = file.Find(String("misc_wallpaper"));
    // detach hands over the reference held by the Ref, so the image outlives it and the base
    // destructor has to release it. With no image the wallpaper is not set, and Style::piece then
    // draws plain colours.
    if (Ref<Image> image = imageFormatManager().getImage(wallpaperName, true)) wallpaper = image.detach();
    cursor_normal = parseCursor(file.Find(String("cursor_normal")));
    cursor_caret = parseCursor(file.Find(String("cursor_caret")));
    cursor_wait = parseCursor(file.Find(String("cursor_wait")));
    loadFonts(file);
}

void DefaultStyle::loadColours(const Dictionary& file) {
    for (const ColourKey& entry : kColourKeys) {
        // The default is copied first, because the same member is also the place the result is
        // written to.
        const ColorVector fallback = this->*entry.field;
        file.readColorVector(String(entry.key), this->*entry.field, fallback);
    }
    for (const FloatKey& entry : kFloatKeys) {
        const float fallback = this->*entry.field;
        file.readFloat(String(entry.key), this->*entry.field, fallback);
    }
}

void DefaultStyle::loadFonts(const Dictionary& file) {
    for (const FontKey& entry : kFontKeys) {
        // The key serves twice: as the name the font is requested under and as the file entry
        // whose value goes with the request.
        Font* font = fontManager().getFont(String(entry.key), entry.spacing, file.Find(String(entry.key)));
        // The style holds a reference of its own.
        if (font != nullptr) font->retain();
        // A null font is stored as it is; Style::drawText then falls back to font_normal.
        this->*entry.field = font;
    }
}

Cursor* DefaultStyle::parseCursor(const String& text) { return Cursor::fromString(text).detach(); }

#include "engine/style/DefaultStyle.h"

#include <cctype>
#include <string>

#include "engine/dictionary/Dictionary.h"
#include "engine/display/Cursor.h"
#include "engine/font/FontManager.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/image/Image.h"

namespace {

/// A small reader over the cursor's text form.
class CursorText {
public:
    explicit CursorText(const String& text) : text_(text.c_str(), text.length()) {}

    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) ++at_;
    }
    bool expect(const char* token) {
        skipSpace();
        const std::string wanted(token);
        if (text_.compare(at_, wanted.size(), wanted) != 0) return false;
        at_ += wanted.size();
        return true;
    }
    /// A text in double quotes, or a word up to white space (a comma is part
    /// of a word: names that end before one are written in quotes).
    bool name(std::string& out) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == '"') {
            const std::size_t end = text_.find('"', at_ + 1);
            if (end == std::string::npos) return false;
            out = text_.substr(at_ + 1, end - at_ - 1);
            at_ = end + 1;
            return true;
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) == 0) ++at_;
        out = text_.substr(start, at_ - start);
        return !out.empty();
    }
    bool integer(std::int32_t& out) {
        skipSpace();
        const std::size_t start = at_;
        if (at_ < text_.size() && (text_[at_] == '-' || text_[at_] == '+')) ++at_;
        std::int64_t value = 0;
        std::size_t digits = 0;
        while (at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])) != 0) {
            if (value < 100000000) value = value * 10 + (text_[at_] - '0');
            ++at_;
            ++digits;
        }
        if (digits == 0) return false;
        out = static_cast<std::int32_t>(text_[start] == '-' ? -value : value);
        return true;
    }

private:
    std::string text_;
    std::size_t at_ = 0;
};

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
    file.Load(String(kStyleFile));  // a missing file leaves every key missing
    loadColours(file);
    const String wallpaperName = file.Find(String("misc_wallpaper"));
    if (Ref<Image> image = imageFormatManager().getImage(wallpaperName, true)) wallpaper = image.detach();
    cursor_normal = parseCursor(file.Find(String("cursor_normal")));
    cursor_caret = parseCursor(file.Find(String("cursor_caret")));
    cursor_wait = parseCursor(file.Find(String("cursor_wait")));
    loadFonts(file);
}

void DefaultStyle::loadColours(const Dictionary& file) {
    for (const ColourKey& entry : kColourKeys) {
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
        Font* font = fontManager().getFont(String(entry.key), entry.spacing, file.Find(String(entry.key)));
        // The style holds a reference of its own.
        if (font != nullptr) font->retain();
        this->*entry.field = font;
    }
}

Cursor* DefaultStyle::parseCursor(const String& text) {
    CursorText in(text);
    std::string imageName;
    Point hotSpot;
    if (!in.expect("Cursor") || !in.expect("(") || !in.name(imageName) || !in.expect(",") || !in.expect("Point") ||
        !in.expect("(") || !in.integer(hotSpot.x) || !in.expect(",") || !in.integer(hotSpot.y) || !in.expect(")") ||
        !in.expect(")")) {
        return nullptr;
    }
    Ref<Image> image = imageFormatManager().getImage(String(imageName.c_str()), true);
    if (!image) return nullptr;
    return new Cursor(image.get(), Color::black, hotSpot);
}

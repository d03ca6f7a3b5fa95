/*
 * Draws panel frames, buttons and text from one set of colours, and releases the wallpaper, fonts
 * and cursors when the style ends. Most frame functions only choose colours and pass them to
 * frame, which cuts the border into one-pixel strips and draws them through piece. When there is a
 * wallpaper, piece tints its palette and tiles it; otherwise it draws the plain colour. The tint
 * stays in the palette between calls, so the shading is reset before a new shape. Text goes out on
 * one line or, for the wrapped layouts, as pieces packed into lines.
 */
#include "engine/style/Style.h"

#include <string>
#include <vector>

#include "engine/display/Cursor.h"
#include "engine/display/DrawContext.h"
#include "engine/font/Font.h"
#include "engine/font/FontManager.h"
#include "engine/image/Image.h"
#include "engine/image/Palette.h"

namespace {

ColorVector grey(int level) {
    const float v = static_cast<float>(level) / 255.0f;
    return ColorVector(v, v, v);
}

ColorVector bytes(int r, int g, int b) {
    return ColorVector(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f);
}

// Truncates and does not round: 0.5 gives 127.5 and so 127. Both ends are cut off first, because
// converting a float outside the range of the target type is undefined.
std::uint8_t toByte(float component) {
    const float scaled = component * 255.0f;
    if (!(scaled > 0.0f)) return 0;  // negative or not a number
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint8_t>(scaled);
}

// Takes the pointer by reference so that the member itself is cleared and cannot be released
// twice.
void releaseFont(Font*& font) {
    if (font != nullptr) font->release();
    font = nullptr;
}

}  // namespace

Style::Style()
    : misc_blinkRate(0.5f),
      misc_actionDelay(0.4f),
      misc_repeatRate(0.1f),
      color_textTBD(1.0f, 0.0f, 0.0f),
      color_buttonYellow(bytes(196, 160, 40)),
      color_qelText(bytes(230, 200, 75)),
      color_consoleGreen(bytes(60, 248, 0)),
      color_consoleSelect(bytes(252, 252, 124)),
      color_panelLight(grey(128)),
      color_panelFace(grey(64)),
      color_panelShadow(grey(32)),
      color_panelDkShadow(ColorVector::black),
      color_buttonText(bytes(60, 248, 0)),
      color_titlebarFill(0.0f, 1.0f, 0.0f),
      color_titlebarText(ColorVector::black),
      color_windowFill(ColorVector::black),
      color_windowText(grey(196)),
      color_selectionFill(0.0f, 1.0f, 0.0f),
      color_selectionText(ColorVector::black),
      misc_wallpaperTint(0.7f) {}

// Each non-null pointer must carry a reference owned by the style, so a class that fills these
// members has to take one for each.
Style::~Style() {
    if (wallpaper != nullptr) wallpaper->release();
    for (Font** font : {&font_normal, &font_console, &font_consoleOutline, &font_consoleLarge, &font_lite, &font_medium,
                        &font_large, &font_tallThin}) {
        releaseFont(*font);
    }
    for (Cursor* cursor : {cursor_normal, cursor_caret, cursor_wait}) {
        if (cursor != nullptr) cursor->release();
    }
}

Color Style::toColor(const ColorVector& colour) {
    // The components are passed in the order blue, green, red, the reverse of the ColorVector
    // order used above.
    return Color(toByte(colour.b), toByte(colour.g), toByte(colour.r), 255);
}

Font* Style::findFont(const String& name) { return fontManager().findFont(name); }

// ---- Pieces ----------------------------------------------------------------------------

void Style::setWallpaperTint(const ColorVector& colour) {
    if (wallpaper != nullptr && wallpaper->palette() != nullptr) {
        wallpaper->palette()->setBlendColor(colour, misc_wallpaperTint);
    }
}

void Style::resetWallpaperShading() {
    if (wallpaper != nullptr && wallpaper->palette() != nullptr) wallpaper->palette()->resetShading();
}

void Style::piece(DrawContext& context, const Rect& rect, const ColorVector& colour) {
    if (wallpaper != nullptr) {
        setWallpaperTint(colour);
        context.tile(wallpaper, rect);
    } else {
        context.rect(rect, toColor(colour), 1, nullptr);
    }
}

// A null colour pointer leaves out that pair of edges. The strips do not overlap: for a rect from
// 0,0 to 10,10 the outer top-left pair covers x 0 for y 0 to 8 and y 0 for x 1 to 8, while the
// outer bottom-right pair takes x 9 for y 0 to 9 and y 9 for x 0 to 8, and with them the other
// three corners.
void Style::frame(DrawContext& context, const Rect& r, bool fill, const Rect& interior, const ColorVector& fillColour,
                  const ColorVector* outerTopLeft, const ColorVector* innerTopLeft, const ColorVector* outerBottomRight,
                  const ColorVector* innerBottomRight) {
    const std::int32_t L = r.left;
    const std::int32_t T = r.top;
    const std::int32_t R = r.right;
    const std::int32_t B = r.bottom;
    resetWallpaperShading();
    if (fill) piece(context, interior, fillColour);
    if (outerTopLeft != nullptr) {
        piece(context, Rect(L, T, L + 1, B - 1), *outerTopLeft);
        piece(context, Rect(L + 1, T, R - 1, T + 1), *outerTopLeft);
    }
    if (innerTopLeft != nullptr) {
        piece(context, Rect(L + 1, T + 1, L + 2, B - 2), *innerTopLeft);
        piece(context, Rect(L + 2, T + 1, R - 2, T + 2), *innerTopLeft);
    }
    if (outerBottomRight != nullptr) {
        piece(context, Rect(R - 1, T, R, B), *outerBottomRight);
        piece(context, Rect(L, B - 1, R - 1, B), *outerBottomRight);
    }
    if (innerBottomRight != nullptr) {
        piece(context, Rect(R - 2, T + 1, R - 1, B - 1), *innerBottomRight);
        piece(context, Rect(L + 1, B - 2, R - 2, B - 1), *innerBottomRight);
    }
}

// ---- Frames and faces ---------------------------------------------------------------------

void Style::drawSunkenFrame(DrawContext& context, const Rect& r, bool fill) {
    // With the default colours, dark edges at the top left and lighter ones at the bottom right
    // make the area look pressed in; the raised frame turns this around.
    frame(context, r, fill, Rect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2), color_windowFill,
          &color_panelShadow, &color_panelDkShadow, &color_panelLight, &color_panelFace);
}

void Style::drawGrooveFrame(DrawContext& context, const Rect& r, bool fill) {
    frame(context, r, fill, Rect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2), color_panelFace, &color_panelShadow,
          &color_panelLight, &color_panelLight, &color_panelShadow);
}

void Style::drawRaisedFrame(DrawContext& context, const Rect& r, bool fill) {
    frame(context, r, fill, Rect(r.left + 2, r.top + 2, r.right - 2, r.bottom - 2), color_panelFace, &color_panelFace,
          &color_panelLight, &color_panelDkShadow, &color_panelShadow);
}

void Style::drawButtonUp(DrawContext& context, const Rect& r, bool fill) {
    // No inner top-left edge is drawn, so the interior starts one pixel in on those sides and two
    // on the others.
    frame(context, r, fill, Rect(r.left + 1, r.top + 1, r.right - 2, r.bottom - 2), color_panelFace, &color_panelLight,
          nullptr, &color_panelDkShadow, &color_panelShadow);
}

void Style::drawButtonDown(DrawContext& context, const Rect& r, bool fill) {
    resetWallpaperShading();
    if (fill) piece(context, Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), color_panelFace);
    if (wallpaper == nullptr) {
        context.rect(r, toColor(color_panelDkShadow), 0, nullptr);
        return;
    }
    // The outline as four one-pixel edges of the wallpaper.
    piece(context, Rect(r.left, r.top, r.right, r.top + 1), color_panelDkShadow);
    piece(context, Rect(r.left, r.bottom - 1, r.right, r.bottom), color_panelDkShadow);
    piece(context, Rect(r.left, r.top + 1, r.left + 1, r.bottom - 1), color_panelDkShadow);
    piece(context, Rect(r.right - 1, r.top + 1, r.right, r.bottom - 1), color_panelDkShadow);
}

void Style::fillRect(DrawContext& context, const Rect& r, const ColorVector& colour, bool fill) {
    resetWallpaperShading();
    if (fill) piece(context, r, colour);
}

// ---- Text -------------------------------------------------------------------------------

void Style::drawText(DrawContext& context, Font* font, const ColorVector& colour, const Rect& r, const String& text,
                     int layout, bool underline) {
    if (font == nullptr) font = font_normal;
    if (font == nullptr) return;
    // The colour is stored in the font object, so it has to be set again for each text that uses
    // the same font.
    font->setColour(colour);
    if (layout >= kWrappedLeft && layout <= kWrappedCentred) {
        drawWrapped(context, *font, r, text, layout);
        return;
    }
    const std::int32_t width = r.right - r.left;
    const std::int32_t textWidth = font->textSize(text).x;
    // In a rect 100 wide, a text 30 wide moves 70 to the right when right-aligned and 35 when
    // centred; any other layout reaching this point stays at the left edge.
    std::int32_t x = r.left;
    if (layout == kRight) x += width - textWidth;
    if (layout == kCentred) x += (width - textWidth) / 2;
    const std::int32_t height = font->getHeight();
    const std::int32_t y = r.top + (r.bottom - r.top - height) / 2;
    context.drawText(Point(x, y), font, text, nullptr);
    if (underline) context.line(Point(x, y + height), Point(x + textWidth, y + height), toColor(colour), nullptr);
}

// Words are split at spaces, and a run of spaces yields no piece of its own; spaceAfter alone
// tells the caller where a space goes. "gui/fonts/a", when too wide, becomes "gui/", "fonts/" and
// "a", of which only the last has spaceAfter set. A word that is too wide but has no slash stays
// whole.
std::vector<Style::WrapPiece> Style::wrapPieces(const Font& font, const String& text, std::int32_t available) {
    std::vector<WrapPiece> pieces;
    const char* characters = text.c_str();
    const std::size_t length = text.length();
    std::size_t at = 0;
    while (at < length) {
        while (at < length && characters[at] == ' ') ++at;
        if (at >= length) break;
        const std::size_t wordStart = pieces.size();
        std::string word;
        std::int32_t wordWidth = 0;
        while (at < length && characters[at] != ' ') {
            word.push_back(characters[at]);
            wordWidth += font.charSize(characters[at]).x;
            ++at;
        }
        if (wordWidth <= available || word.find('/') == std::string::npos) {
            pieces.push_back({word, wordWidth, true});
            continue;
        }
        // A path wider than the line breaks after its slashes.
        std::string piece;
        std::int32_t pieceWidth = 0;
        for (const char c : word) {
            piece.push_back(c);
            pieceWidth += font.charSize(c).x;
            if (c == '/') {
                pieces.push_back({piece, pieceWidth, false});
                piece.clear();
                pieceWidth = 0;
            }
        }
        if (!piece.empty()) pieces.push_back({piece, pieceWidth, true});
        // When the word ends in a slash nothing is left over, and the last slash piece must be
        // marked as the word's end instead.
        if (pieces.size() > wordStart) pieces.back().spaceAfter = true;
    }
    return pieces;
}

void Style::drawWrapped(DrawContext& context, Font& font, const Rect& r, const String& text, int layout) {
    const std::int32_t available = r.right - r.left;
    const std::int32_t space = font.charSize(' ').x;
    // The step to the next line is the font height plus a quarter of it: a height of 12 gives 12 +
    // 3 = 15.
    const std::int32_t advance = font.getHeight() + font.getHeight() / 4;
    std::int32_t y = r.top;
    std::string line;
    std::int32_t lineWidth = 0;
    const auto drawLine = [&] {
        std::int32_t x = r.left;
        if (layout == kWrappedRight) x += available - lineWidth;
        if (layout == kWrappedCentred) x += (available - lineWidth) / 2;
        context.drawText(Point(x, y), &font, String(line.c_str()), nullptr);
    };
    for (const WrapPiece& piece : wrapPieces(font, text, available)) {
        // The line width includes the space after the last word. With 100 available, a word of 60
        // and a space of 5 leave 35, so a piece of 40 starts a new line.
        if (lineWidth + piece.width > available) {
            drawLine();
            line.clear();
            lineWidth = 0;
            y += advance;
        }
        line += piece.text;
        lineWidth += piece.width;
        if (piece.spaceAfter) {
            line += ' ';
            lineWidth += space;
        }
    }
    // The loop draws a line only when the next piece does not fit, so the last one is still
    // pending here.
    drawLine();
}

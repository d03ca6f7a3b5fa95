/*
 * Cuts a strip image into per-character glyphs, then measures and draws text with them. Creation
 * does all its work in cut, which finds glyph columns from the first pixel row and copies colours
 * and alpha into one ImageZAR per slot. Measuring and drawing both look characters up through
 * glyphFor and advance by glyph width plus spacing, so the width textSize gives equals the
 * distance drawText moves the pen.
 */
#include "engine/font/AntiFont.h"

#include <algorithm>
#include <cstring>

#include "engine/image/Image.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"

namespace {

/// The last palette index (of at most the first 256) that is magenta; 0 when none is.
std::uint8_t markerIndex(const Palette& palette) {
    const std::vector<Color>& colors = palette.colors();
    const std::size_t count = std::min<std::size_t>(colors.size(), 256);
    std::uint8_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Color c = colors[i];
        if (c.b == 255 && c.g == 0 && c.r == 255) found = static_cast<std::uint8_t>(i);
    }
    return found;
}

bool isEightBit(const Image& image) { return image.format().bitsPerPixel == 8; }

}  // namespace

Ref<AntiFont> AntiFont::create(const String& name, const String& path, std::int32_t spacing, Image& paletted,
                               Image& alpha, std::int32_t flags) {
    Ref<AntiFont> font = Ref<AntiFont>::adopt(new AntiFont(spacing));
    font->cut(name, path, paletted, alpha, flags);
    return font;
}

// The image must already be locked, since row 0 is read directly. A marker column stays the last
// column of the glyph on its left: width 10 with markers at 3 and 9 gives 0, 4, 10, so the glyphs
// cover columns 0-3 and 4-9.
std::vector<std::int32_t> AntiFont::columnBoundaries(const Image& paletted, std::uint8_t marker) {
    std::vector<std::int32_t> boundaries{0};
    const std::uint8_t* row = paletted.height() > 0 ? paletted.row(0) : nullptr;
    for (std::int32_t x = 1; row != nullptr && x < paletted.width(); ++x) {
        if (row[x] == marker) boundaries.push_back(x + 1);
    }
    if (boundaries.back() != paletted.width()) boundaries.push_back(paletted.width());
    return boundaries;
}

void AntiFont::cut(const String& name, const String& path, Image& paletted, Image& alpha, std::int32_t flags) {
    Palette* palette = paletted.palette();
    // Both planes must be 8-bit and equal in size because the copy below takes one byte per pixel
    // from the same offsets in each. Returning here leaves the name "failed", the height 0 and the
    // glyph list empty.
    if (!isEightBit(alpha) || !isEightBit(paletted) || alpha.size() != paletted.size() || palette == nullptr ||
        palette->colors().empty()) {
        return;
    }
    ImageLock lockColours(paletted);
    ImageLock lockAlpha(alpha);
    if (!lockColours || !lockAlpha) return;

    const std::vector<std::int32_t> boundaries = columnBoundaries(paletted, markerIndex(*palette));
    name_ = name;
    path_ = path;
    height_ = paletted.height();
    glyphs_.resize(boundaries.size() - 1);
    std::vector<Color> colours = palette->colors();
    if (colours.size() > 256) colours.resize(256);
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const std::int32_t x0 = boundaries[i];
        const std::int32_t x1 = boundaries[i + 1];
        if (x0 >= x1) continue;
        const Point size(x1 - x0, height_);
        Ref<Image8Pal> glyphColours = makeRef<Image8Pal>(size);
        Ref<Image8Gray> glyphAlpha = makeRef<Image8Gray>(size);
        Ref<Palette> glyphPalette = makeRef<Palette>();
        glyphPalette->replaceColors(colours);
        glyphColours->setPalette(glyphPalette);
        {
            ImageLock lockGlyph(*glyphColours);
            ImageLock lockGlyphAlpha(*glyphAlpha);
            // Skipping leaves this slot null rather than removing it, so later glyphs keep their
            // character codes.
            if (!lockGlyph || !lockGlyphAlpha) continue;
            const auto bytes = static_cast<std::size_t>(size.x);
            for (std::int32_t y = 0; y < height_; ++y) {
                std::memcpy(glyphColours->row(y), paletted.row(y) + x0, bytes);
                std::memcpy(glyphAlpha->row(y), alpha.row(y) + x0, bytes);
            }
        }
        // Built after the inner block, when the glyph images' locks have been released.
        glyphs_[i] = makeRef<ImageZAR>(*glyphColours, *glyphAlpha, flags != 0);
    }
}

ImageZAR* AntiFont::glyphAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= glyphs_.size()) return nullptr;
    return glyphs_[static_cast<std::size_t>(index)].get();
}

ImageZAR* AntiFont::glyphFor(char c) const {
    // Through unsigned char, codes above 127 stay positive instead of turning into negative
    // indices.
    const int code = static_cast<unsigned char>(c);
    if (ImageZAR* glyph = glyphAt(code - 32)) return glyph;
    // With no glyph for 'a' (97, slot 65), this tries slot 97 - 97 + 65 - 32 = 33, which is 'A'.
    if (code >= 'a' && code <= 'z') return glyphAt(code - 'a' + 'A' - 32);
    if (code >= 'A' && code <= 'Z') return glyphAt(code - 'A' + 'a' - 32);
    return nullptr;
}

Point AntiFont::charSize(char c) const {
    const ImageZAR* glyph = glyphFor(c);
    if (glyph == nullptr) return Point(0, 0);
    return Point(glyph->width() + spacing_, glyph->height());
}

// Characters without a glyph add no width, and even an empty text has the full line height.
Point AntiFont::textSize(const String& text) const {
    std::int32_t x = 0;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        if (const ImageZAR* glyph = glyphFor(text.c_str()[i])) x += glyph->width() + spacing_;
    }
    return Point(x, height_);
}

std::int32_t AntiFont::drawChar(Image* target, const Point& pen, char c, const Rect* clip) {
    ImageZAR* glyph = glyphFor(c);
    if (glyph == nullptr) return pen.x;
    // A null target draws nothing but still advances the pen.
    if (target != nullptr) {
        // setColour only stores the colour, so the glyph's palette must be scaled before each
        // copy.
        if (Palette* palette = glyph->palette()) palette->setColorScale(colour_);
        const Rect whole(0, 0, glyph->width(), glyph->height());
        glyph->copyTo(*target, pen, &whole, clip);
    }
    return pen.x + glyph->width() + spacing_;
}

std::int32_t AntiFont::drawText(Image* target, const Point& pen, const String& text, const Rect* clip) {
    std::int32_t x = pen.x;
    for (std::uint32_t i = 0; i < text.length(); ++i) x = drawChar(target, Point(x, pen.y), text.c_str()[i], clip);
    return x;
}

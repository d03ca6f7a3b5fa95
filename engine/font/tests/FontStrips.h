#pragma once
// Font strips made by the tests: 8-bit paletted glyph rows with magenta
// markers in the first row, and their alpha planes.

#include <cstdint>
#include <vector>

#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"

namespace fontstrips {

/// Palette indices of a strip.
enum : std::uint8_t { kBackground = 0, kInk = 1, kMarker = 2 };

struct Strip {
    Ref<Image8Pal> colours;
    Ref<Image8Gray> alpha;
};

/// A strip of the given height with markers at the columns; every pixel
/// below row 0 is ink at x % 3 == 0 and background elsewhere, the alpha 255
/// on ink and 0 elsewhere (markers opaque).
inline Strip strip(std::int32_t width, std::int32_t height, const std::vector<std::int32_t>& markers) {
    Strip s{makeRef<Image8Pal>(Point(width, height)), makeRef<Image8Gray>(Point(width, height))};
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors({Color(0, 0, 0, 255), Color(255, 255, 255, 255), Color(255, 0, 255, 255)});
    s.colours->setPalette(palette);
    ImageLock lockColours(*s.colours);
    ImageLock lockAlpha(*s.alpha);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const bool ink = y > 0 && x % 3 == 0;
            s.colours->row(y)[x] = ink ? kInk : kBackground;
            s.alpha->row(y)[x] = ink ? 255 : 0;
        }
    }
    for (std::int32_t x : markers) {
        s.colours->row(0)[x] = kMarker;
        s.alpha->row(0)[x] = 255;
    }
    return s;
}

/// A strip of glyphs of the given widths, each ending in its marker column.
inline Strip glyphStrip(const std::vector<std::int32_t>& widths, std::int32_t height) {
    std::vector<std::int32_t> markers;
    std::int32_t x = 0;
    for (std::int32_t w : widths) {
        x += w;
        markers.push_back(x - 1);
    }
    return strip(x, height, markers);
}

}  // namespace fontstrips

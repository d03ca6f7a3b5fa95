#pragma once
// The colour canvas the interface art generators draw on, in integer steps
// only so that every machine writes the same bytes, and its ZAR file.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/generators/gui/Glyphs.h"
#include "engine/file/StringFile.h"
#include "engine/image/Color.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace starter {

inline Color rgb(int r, int g, int b, int a = 255) {
    return Color(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r),
                 static_cast<std::uint8_t>(a));
}

/// A picture being drawn: colours with alpha, row by row; points outside are ignored.
class ColourCanvas {
public:
    ColourCanvas(int width, int height, Color background = Color())
        : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), background) {}

    int width() const { return width_; }
    int height() const { return height_; }
    Color get(int x, int y) const { return pixels_[static_cast<std::size_t>(y * width_ + x)]; }
    void set(int x, int y, Color c) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y * width_ + x)] = c;
    }
    void fill(int left, int top, int right, int bottom, Color c) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) set(x, y, c);
    }
    /// A one-pixel border: light along the top and left, shadow along the bottom and right.
    void frame(Color light, Color shadow) {
        fill(0, 0, width_, 1, light);
        fill(0, 0, 1, height_, light);
        fill(0, height_ - 1, width_, height_, shadow);
        fill(width_ - 1, 0, width_, height_, shadow);
    }
    void disc(int cx, int cy, int radius, Color c) {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius) set(x, y, c);
    }
    /// A glyph of the starter font, each ink pixel a scale x scale block.
    void glyph(char code, int left, int top, int scale, Color ink) {
        for (const Glyph& g : kGlyphs) {
            if (g.code != code) continue;
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (g.rows[row][col] == '#')
                        fill(left + col * scale, top + row * scale, left + (col + 1) * scale, top + (row + 1) * scale,
                             ink);
                }
            }
        }
    }
    /// The ellipse of the half axes around the centre.
    void ellipse(int cx, int cy, int rx, int ry, Color c) {
        for (int y = -ry; y <= ry; ++y)
            for (int x = -rx; x <= rx; ++x)
                if (x * x * ry * ry + y * y * rx * rx <= rx * rx * ry * ry) set(cx + x, cy + y, c);
    }
    /// A line of the thickness from one point to the other.
    void stroke(int x0, int y0, int x1, int y1, int thickness, Color c) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
            const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
            fill(x - thickness / 2, y - thickness / 2, x + (thickness + 1) / 2, y + (thickness + 1) / 2, c);
        }
    }
    /// Clear pixels beside an opaque one take the edge colour.
    void outline(Color edge) {
        const std::vector<Color> before = pixels_;
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (before[static_cast<std::size_t>(y * width_ + x)].a != 0) continue;
                bool beside = false;
                for (int dy = -1; dy <= 1 && !beside; ++dy)
                    for (int dx = -1; dx <= 1 && !beside; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        beside = nx >= 0 && ny >= 0 && nx < width_ && ny < height_ &&
                                 before[static_cast<std::size_t>(ny * width_ + nx)].a == 255;
                    }
                if (beside) set(x, y, edge);
            }
        }
    }

private:
    int width_;
    int height_;
    std::vector<Color> pixels_;
};

/// The green console look of the in-game screens' plates.
namespace console {

inline const Color kPlate = rgb(26, 30, 22);
inline const Color kPlateLine = rgb(32, 37, 27);
inline const Color kEdge = rgb(200, 230, 120);
inline const Color kWell = rgb(8, 10, 6);
inline const Color kWellEdge = rgb(90, 100, 70);

/// A dark well with a one-pixel rim.
inline void well(ColourCanvas& c, int left, int top, int right, int bottom) {
    c.fill(left, top, right, bottom, kWellEdge);
    c.fill(left + 1, top + 1, right - 1, bottom - 1, kWell);
}

/// A plate with a light two-pixel frame and faint scan lines.
inline ColourCanvas plate(int width, int height) {
    ColourCanvas c(width, height, kPlate);
    for (int y = 4; y < height - 2; y += 5) c.fill(2, y, width - 2, y + 1, kPlateLine);
    c.fill(0, 0, width, 2, kEdge);
    c.fill(0, height - 2, width, height, kEdge);
    c.fill(0, 0, 2, height, kEdge);
    c.fill(width - 2, 0, width, height, kEdge);
    return c;
}

}  // namespace console

/// The canvas as a ZAR file: a palette of the colours it uses (at most 256;
/// empty bytes past that), an alpha plane beside it.
inline std::string zarBytes(const ColourCanvas& canvas) {
    std::vector<Color> colours;
    Ref<Image8Pal> indices = makeRef<Image8Pal>(Point(canvas.width(), canvas.height()));
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(canvas.width(), canvas.height()));
    {
        ImageLock lockIndices(*indices);
        ImageLock lockAlpha(*alpha);
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                Color c = canvas.get(x, y);
                alpha->row(y)[x] = c.a;
                c.a = 255;
                if (alpha->row(y)[x] == 0) c = rgb(0, 0, 0);
                auto found = std::find(colours.begin(), colours.end(), c);
                if (found == colours.end()) {
                    if (colours.size() == 256) return {};
                    colours.push_back(c);
                    found = colours.end() - 1;
                }
                indices->row(y)[x] = static_cast<std::uint8_t>(found - colours.begin());
            }
        }
    }
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors(colours);
    indices->setPalette(palette);
    ImageZAR zar(*indices, *alpha, false);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

}  // namespace starter

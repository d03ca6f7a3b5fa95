#pragma once
// The indexed canvas the interface art generators draw on (index 0 is the
// clear pixel) and its ZAR file on a fixed palette.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/image/Color.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"

namespace starter {

/// An indexed picture; clear where nothing was painted, points outside ignored.
class InkCanvas {
public:
    InkCanvas(int width, int height) : width_(width), height_(height), ink_(static_cast<std::size_t>(width * height)) {}

    int width() const { return width_; }
    int height() const { return height_; }
    void set(int x, int y, std::uint8_t ink) {
        if (x >= 0 && y >= 0 && x < width_ && y < height_) ink_[static_cast<std::size_t>(y * width_ + x)] = ink;
    }
    std::uint8_t get(int x, int y) const { return ink_[static_cast<std::size_t>(y * width_ + x)]; }
    void fill(int left, int top, int right, int bottom, std::uint8_t ink) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) set(x, y, ink);
    }
    /// The border of the rectangle, thickness pixels wide inside it.
    void frame(int left, int top, int right, int bottom, int thickness, std::uint8_t ink) {
        fill(left, top, right, top + thickness, ink);
        fill(left, bottom - thickness, right, bottom, ink);
        fill(left, top, left + thickness, bottom, ink);
        fill(right - thickness, top, right, bottom, ink);
    }
    /// Paints where the test holds for the offset of the pixel's centre from the picture's centre.
    void paintWhere(const std::function<bool(float, float)>& inside, std::uint8_t ink) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(width_) / 2.0f;
                const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(height_) / 2.0f;
                if (inside(dx, dy)) set(x, y, ink);
            }
        }
    }
    /// Paints every pixel whose centre lies within radius of the picture's centre.
    void disc(float radius, std::uint8_t ink) {
        paintWhere([&](float dx, float dy) { return dx * dx + dy * dy <= radius * radius; }, ink);
    }
    /// Paints the pixels whose centre lies within width of the segment (x0, y0)-(x1, y1).
    void stroke(float x0, float y0, float x1, float y1, float width, std::uint8_t ink) {
        const float cx = static_cast<float>(width_) / 2.0f;
        const float cy = static_cast<float>(height_) / 2.0f;
        paintWhere(
            [&](float dx, float dy) {
                const float px = dx + cx - x0;
                const float py = dy + cy - y0;
                const float sx = x1 - x0;
                const float sy = y1 - y0;
                const float lengthSquared = sx * sx + sy * sy;
                float t = lengthSquared > 0.0f ? (px * sx + py * sy) / lengthSquared : 0.0f;
                t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
                const float ex = px - sx * t;
                const float ey = py - sy * t;
                return ex * ex + ey * ey <= width * width;
            },
            ink);
    }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> ink_;
};

/// The canvas as a ZAR file on the palette, with its alpha plane (index 0 clear).
inline std::string zarBytes(const InkCanvas& canvas, const std::vector<Color>& colours) {
    Ref<Palette> palette = makeRef<Palette>();
    palette->replaceColors(colours);
    Ref<Image8Pal> indices = makeRef<Image8Pal>(Point(canvas.width(), canvas.height()));
    indices->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(canvas.width(), canvas.height()));
    {
        ImageLock lockIndices(*indices);
        ImageLock lockAlpha(*alpha);
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x) {
                indices->row(y)[x] = canvas.get(x, y);
                alpha->row(y)[x] = canvas.get(x, y) == 0 ? 0 : 255;
            }
        }
    }
    ImageZAR zar(*indices, *alpha, false);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        zar.write(out);
    }
    return std::string(file->text().c_str(), file->text().length());
}

}  // namespace starter

#pragma once
// Drawing helpers shared by the starter art generators: an indexed canvas
// with coverage, palettes and a fixed hash for speckles.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"

namespace skirmishart {

inline constexpr float kTwoPi = 6.28318530718f;

// ---- Drawing -------------------------------------------------------------------------------

/// An indexed picture with a coverage mask; index 0 is never painted.
class Canvas {
public:
    Canvas(std::int32_t width, std::int32_t height)
        : width_(width),
          height_(height),
          index_(static_cast<std::size_t>(width * height), 0),
          alpha_(static_cast<std::size_t>(width * height), 0) {}

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

    void set(std::int32_t x, std::int32_t y, std::uint8_t colour) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        const auto at = static_cast<std::size_t>(y * width_ + x);
        index_[at] = colour;
        alpha_[at] = 255;
    }

    /// A filled disc.
    void disc(float cx, float cy, float radius, std::uint8_t colour) {
        const auto x0 = static_cast<std::int32_t>(std::floor(cx - radius));
        const auto y0 = static_cast<std::int32_t>(std::floor(cy - radius));
        const auto x1 = static_cast<std::int32_t>(std::ceil(cx + radius));
        const auto y1 = static_cast<std::int32_t>(std::ceil(cy + radius));
        for (std::int32_t y = y0; y <= y1; ++y) {
            for (std::int32_t x = x0; x <= x1; ++x) {
                const float dx = static_cast<float>(x) + 0.5f - cx;
                const float dy = static_cast<float>(y) + 0.5f - cy;
                if (dx * dx + dy * dy <= radius * radius) set(x, y, colour);
            }
        }
    }

    /// A line as wide as twice the radius, round at both ends.
    void stroke(float x0, float y0, float x1, float y1, float radius, std::uint8_t colour) {
        const float length = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
        const int steps = std::max(1, static_cast<int>(length * 2.0f));
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, colour);
        }
    }

    /// The picture enlarged by a whole factor, each pixel a square, in the
    /// middle of a canvas of the size.
    Canvas enlarged(std::int32_t factor, std::int32_t width, std::int32_t height) const {
        Canvas big(width, height);
        const std::int32_t left = (width - width_ * factor) / 2;
        const std::int32_t top = (height - height_ * factor) / 2;
        for (std::int32_t y = 0; y < height_ * factor; ++y) {
            for (std::int32_t x = 0; x < width_ * factor; ++x) {
                const auto at = static_cast<std::size_t>(y / factor * width_ + x / factor);
                if (alpha_[at] != 0) big.set(left + x, top + y, index_[at]);
            }
        }
        return big;
    }

    /// The picture as a ZAR image on the palette.
    Ref<ImageZAR> image(const Ref<Palette>& palette) const {
        Ref<Image8Pal> colour = makeRef<Image8Pal>(Point(width_, height_));
        colour->setPalette(palette);
        Ref<Image8Gray> alpha = makeRef<Image8Gray>(Point(width_, height_));
        {
            ImageLock colourLock(*colour);
            ImageLock alphaLock(*alpha);
            for (std::int32_t y = 0; y < height_; ++y) {
                const auto row = static_cast<std::size_t>(y * width_);
                std::memcpy(colour->row(y), &index_[row], static_cast<std::size_t>(width_));
                std::memcpy(alpha->row(y), &alpha_[row], static_cast<std::size_t>(width_));
            }
        }
        Ref<ImageZAR> zar = makeRef<ImageZAR>(*colour, *alpha, false);
        zar->setPalette(palette);
        return zar;
    }

private:
    std::int32_t width_;
    std::int32_t height_;
    std::vector<std::uint8_t> index_;
    std::vector<std::uint8_t> alpha_;
};

/// A palette entry from red, green and blue (the engine's colours store blue first).
constexpr Color rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return Color(blue, green, red, 255); }

inline Ref<Palette> paletteOf(std::initializer_list<Color> colours) {
    Ref<Palette> palette = makeRef<Palette>();
    for (const Color& c : colours) palette->colors().push_back(c);
    return palette;
}

/// A small fixed hash: the same speckle on every machine.
inline std::uint32_t hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^ seed;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

}  // namespace skirmishart

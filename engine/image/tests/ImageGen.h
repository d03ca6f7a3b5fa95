#pragma once
// Small image and palette generators for the image tests.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/Image32.h"
#include "engine/image/Palette.h"

namespace imagegen {

/// A 32-bit kind with no pixel rows: only its two pixel operations, over a vector.
class VectorImage : public Image {
public:
    explicit VectorImage(Point size)
        : Image(PixelFormat(32), size), store_(static_cast<std::size_t>(size.x) * size.y) {}
    Color getPixel(Point p) const override { return store_[static_cast<std::size_t>(p.y) * width_ + p.x]; }
    void setPixel(Point p, Color c) override { store_[static_cast<std::size_t>(p.y) * width_ + p.x] = c; }
    bool lock() override { return true; }

private:
    std::vector<Color> store_;
};

/// A deterministic colour for each position, all channels and alpha varied.
inline Color patternColor(std::int32_t x, std::int32_t y) {
    return Color(static_cast<std::uint8_t>(x * 37 + y * 11), static_cast<std::uint8_t>(x * 5 + y * 71),
                 static_cast<std::uint8_t>(x * 113 + y * 3), static_cast<std::uint8_t>(x * 17 + y * 29 + 1));
}

/// Sets every pixel of the image to patternColor (locked for the work).
inline void fillPattern(Image& image) {
    ImageLock lock(image);
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x) image.setPixel(Point(x, y), patternColor(x, y));
}

inline void fill(Image& image, Color c) {
    ImageLock lock(image);
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x) image.setPixel(Point(x, y), c);
}

inline Color pixel(Image& image, std::int32_t x, std::int32_t y) { return image.getPixelClipped(Point(x, y), nullptr); }

/// A linear congruential generator, so fixtures repeat exactly.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next()); }

private:
    std::uint32_t state_;
};

/// A palette of count random opaque colours.
inline Ref<Palette> randomPalette(std::size_t count, std::uint32_t seed) {
    Ref<Palette> palette = makeRef<Palette>();
    Lcg random(seed);
    for (std::size_t i = 0; i < count; ++i)
        palette->colors().push_back(Color(random.byte(), random.byte(), random.byte(), 255));
    return palette;
}

/// Sets every pixel byte of the image from the generator, row by row (locked for the work).
inline void fillRandom(Image& image, Lcg& random) {
    ImageLock lock(image);
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * (image.format().bitsPerPixel / 8);
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::size_t i = 0; i < rowBytes; ++i) image.row(y)[i] = random.byte();
}

/// The pixel bytes of every row, without the rows' padding.
inline std::vector<std::uint8_t> rowBytesOf(const Image& image) {
    std::vector<std::uint8_t> out;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * (image.format().bitsPerPixel / 8);
    for (std::int32_t y = 0; y < image.height(); ++y) out.insert(out.end(), image.row(y), image.row(y) + rowBytes);
    return out;
}

inline Ref<Palette> paletteOf(std::vector<Color> colors) {
    Ref<Palette> palette = makeRef<Palette>();
    palette->colors() = std::move(colors);
    return palette;
}

/// A 32-bit image whose lock can be refused, counting lock and unlock calls.
class LockProbeImage : public Image32 {
public:
    explicit LockProbeImage(Point size) : Image32(size) {}

    bool lock() override {
        ++locks;
        return allowLock;
    }
    void unlock() override { ++unlocks; }

    bool allowLock = true;
    int locks = 0;
    int unlocks = 0;
};

}  // namespace imagegen

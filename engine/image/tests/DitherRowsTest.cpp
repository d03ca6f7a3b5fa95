// The raw-byte dithering of 24-bit and 32-bit pictures into paletted images
// against the per-pixel path (taken for any other kind, here subclasses that
// change nothing): the same random copies must give the same indices.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/image/tests/ImageGen.h"

using imagegen::Lcg;

namespace {

// The same pixels through getPixel and setPixel, one virtual call at a time.
class PerPixel24 : public Image24 {
public:
    using Image24::Image24;
};
class PerPixel32 : public Image32 {
public:
    using Image32::Image32;
};
// The target is subclassed as well as the source, so neither side of the slow copy has the exact
// type that the raw path asks for.
class PerPixelPaletted : public Image8Pal {
public:
    using Image8Pal::Image8Pal;
};

// shades must lie in 1 to 256: zero would divide by zero, and more than 256 would make the step 0.
// With 4 shades the step is 64 and the bytes are 0, 64, 128 or 192; with 200 the step is 1 and
// they run from 0 to 199.
template <class Kind>
void fillRandomShades(Kind& image, Lcg& random, std::uint32_t shades) {
    ImageLock lock(image);
    const std::int32_t bytes = image.format().bitsPerPixel / 8;
    // Few shades give long flat areas, many give noise; both steer the errors.
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t i = 0; i < image.width() * bytes; ++i)
            image.row(y)[i] = static_cast<std::uint8_t>(random.next() % shades * (256 / shades));
}

/// The same bytes into a picture of the same kind and size.
template <class Raw, class PerPixel>
void copyPixels(Raw& raw, PerPixel& perPixel) {
    // Both locks are held until the function returns, so they cover the whole use of the row
    // pointers.
    ImageLock a(raw);
    ImageLock b(perPixel);
    // Only the pixel bytes of a row are copied, each row from its own start, so the two images
    // need not have the same stride.
    const std::int32_t rowBytes = raw.width() * (raw.format().bitsPerPixel / 8);
    for (std::int32_t y = 0; y < raw.height(); ++y) std::copy(raw.row(y), raw.row(y) + rowBytes, perPixel.row(y));
}

// One palette in five has 0 to 2 colours, to reach the empty and nearly empty cases; the others
// have 1 to 256. Colours may repeat, so both paths must also settle ties between equal entries
// alike.
Ref<Palette> randomPalette(Lcg& random) {
    Ref<Palette> palette = makeRef<Palette>();
    const std::uint32_t count = random.next() % 5 == 0 ? random.next() % 3 : 1 + random.next() % 256;
    for (std::uint32_t i = 0; i < count; ++i)
        palette->colors().push_back(Color(random.byte(), random.byte(), random.byte(), 255));
    return palette;
}

// Rows are joined without any padding, so pixel (x, y) sits at y * width + x and two results
// compare as plain vectors.
std::vector<std::uint8_t> indicesOf(const Image8Pal& image) {
    std::vector<std::uint8_t> out;
    for (std::int32_t y = 0; y < image.height(); ++y) out.insert(out.end(), image.row(y), image.row(y) + image.width());
    return out;
}

// The rectangle starts inside the image and is at least one pixel wide and high, but may run past
// the far edges. For a width of 10, left is 0 to 9 and right is left + 1 to left + 10, so 19 at
// most.
Rect randomRectFromImage(Lcg& random, std::int32_t width, std::int32_t height) {
    const std::int32_t left = static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(width));
    const std::int32_t top = static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(height));
    return Rect(left, top, left + 1 + static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(width)),
                top + 1 + static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(height)));
}

template <class Raw, class PerPixel>
void compareOnRandomCopies(std::uint32_t seed) {
    Lcg random(seed);
    for (int round = 0; round < 150; ++round) {
        const Point size(1 + static_cast<std::int32_t>(random.next() % 70),
                         1 + static_cast<std::int32_t>(random.next() % 20));
        Raw raw(size);
        fillRandomShades(raw, random, 1 + random.next() % 256);
        PerPixel perPixel(size);
        copyPixels(raw, perPixel);
        const Ref<Palette> palette = randomPalette(random);
        const Point targetSize(1 + static_cast<std::int32_t>(random.next() % 80),
                               1 + static_cast<std::int32_t>(random.next() % 24));
        Image8Pal fast(targetSize);
        PerPixelPaletted slow(targetSize);
        fast.setPalette(palette->copyColors(false));
        slow.setPalette(palette->copyColors(false));
        // Runs from -6 to 13 across and from -3 to 6 down, so some copies begin left of or above
        // the target and others lie wholly outside a small one.
        const Point at(static_cast<std::int32_t>(random.next() % 20) - 6,
                       static_cast<std::int32_t>(random.next() % 10) - 3);
        const Rect source = randomRectFromImage(random, size.x, size.y);
        const Rect clip = randomRectFromImage(random, targetSize.x, targetSize.y);
        const bool withSource = random.next() % 2 == 0;
        const bool withClip = random.next() % 2 == 0;

        raw.copyDithered(fast, at, withSource ? &source : nullptr, withClip ? &clip : nullptr);
        perPixel.copyDithered(slow, at, withSource ? &source : nullptr, withClip ? &clip : nullptr);
        // A failure leaves only this function, so the caller still goes on to the next pair of
        // kinds. The dithering carries errors from pixel to pixel, so one early difference can
        // change many later indices.
        ASSERT_EQ(indicesOf(fast), indicesOf(slow))
            << "round " << round << ", " << palette->size() << " colours, " << size.x << "x" << size.y;
    }
}

}  // namespace

TEST(DitherRowsTest, rawRowsMatchThePerPixelPathOnRandomCopies) {
    // The seeds are fixed, so a failing round comes back with the same pictures on the next run.
    compareOnRandomCopies<Image24, PerPixel24>(24);
    compareOnRandomCopies<Image32, PerPixel32>(32);
}

TEST(DitherRowsTest, wholeConversionMatchesThePerPixelPath) {
    // createPaletted chooses the palette from the picture, then dithers.
    Lcg random(7);
    for (int round = 0; round < 20; ++round) {
        const Point size(1 + static_cast<std::int32_t>(random.next() % 60),
                         1 + static_cast<std::int32_t>(random.next() % 60));
        Image24 raw(size);
        fillRandomShades(raw, random, 1 + random.next() % 256);
        PerPixel24 perPixel(size);
        copyPixels(raw, perPixel);
        const Ref<Image8Pal> fast = raw.createPaletted(true);
        const Ref<Image8Pal> slow = perPixel.createPaletted(true);
        ASSERT_TRUE(fast && slow);
        // Palettes are compared before indices, because equal indices mean equal colours only when
        // the palettes agree.
        ASSERT_EQ(fast->palette()->colors(), slow->palette()->colors()) << "round " << round;
        ASSERT_EQ(indicesOf(*fast), indicesOf(*slow)) << "round " << round;
    }
}

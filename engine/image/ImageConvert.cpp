// The generic conversions of any image kind into grey, alpha, 32-bit,
// resized, cropped and paletted images.

#include <algorithm>
#include <limits>

#include "engine/image/Image.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/image/Quantize.h"
#include "engine/report/ErrorReporter.h"

namespace {

/// Truncates toward zero into the int32 range; NaN gives 0.
std::int32_t truncateToInt(float v) {
    // NaN is the one value that differs from itself. It and the range limits are handled first
    // because casting a float that does not fit the integer type is undefined behaviour.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2 to the power 31, so it and anything above it answer
    // the integer maximum.
    if (v >= 2147483520.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

}  // namespace

// When the source cannot be locked the answer is still an image, with all levels 0; createAlpha
// answers null in that case.
Ref<Image8Gray> Image::createGrayscale() {
    reportWarning("image/image", 131, "Performance issue: unoptimized createGrayscale()");
    Ref<Image8Gray> gray = ifAllocated(makeRef<Image8Gray>(size()));
    if (!gray) return gray;
    ImageLock sourceLock(*this);
    if (!sourceLock) return gray;  // content left as allocated
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* out = gray->row(y);
        for (std::int32_t x = 0; x < width_; ++x) out[x] = Image8Gray::grayLevel(getPixel(Point(x, y)));
    }
    return gray;
}

// Goes through the virtual getPixel, so a kind that stores no alpha, such as Image24, gives a
// plane filled with 255.
Ref<Image8Gray> Image::createAlpha() {
    reportWarning("image/image", 167, "Performance issue: unoptimized createAlpha()");
    Ref<Image8Gray> alpha = ifAllocated(makeRef<Image8Gray>(size()));
    if (!alpha) return alpha;
    ImageLock sourceLock(*this);
    if (!sourceLock) return Ref<Image8Gray>();
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* out = alpha->row(y);
        for (std::int32_t x = 0; x < width_; ++x) out[x] = getPixel(Point(x, y)).a;
    }
    return alpha;
}

Ref<Image32> Image::createRemoveAlphaBlack(Image& alphaImage) {
    reportWarning("image/image", 201, "Performance issue: unoptimized createRemoveAlphaBlack()");
    // Refused before anything is allocated or locked. The 8-bit depth matters because the loop
    // below uses the alpha rows as one byte per pixel.
    if (alphaImage.width() != width_ || alphaImage.height() != height_ || alphaImage.format().bitsPerPixel != 8) {
        return Ref<Image32>();
    }
    Ref<Image32> result = ifAllocated(makeRef<Image32>(size()));
    if (!result) return result;
    ImageLock sourceLock(*this);
    if (!sourceLock) return Ref<Image32>();
    ImageLock alphaLock(alphaImage);
    if (!alphaLock) return Ref<Image32>();
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* alphaRow = alphaImage.row(y);
        for (std::int32_t x = 0; x < width_; ++x) {
            const Point p(x, y);
            // The alpha element itself is passed, not a local copy, because unpremultiply may
            // raise it; that is how the caller's alpha image changes.
            Color straight = getPixel(p).unpremultiply(alphaRow[x]);
            // An alpha byte of 255 hands the colour back with its own alpha.
            straight.a = 255;
            result->setPixel(p, straight);
        }
    }
    return result;
}

// Fractions are cut off: width 101 with factor 0.5 gives 50. The call to the other overload is
// virtual, so a kind with a faster resize uses it here too.
Ref<Image> Image::createResized(float xFactor, float yFactor) {
    return createResized(Point(truncateToInt(static_cast<float>(width_) * xFactor),
                               truncateToInt(static_cast<float>(height_) * yFactor)));
}

Ref<Image> Image::createResized(Point newSize) {
    reportWarning("image/image", 262, "Performance issue: badly unoptimized createResized()");
    Ref<Image32> resized = ifAllocated(makeRef<Image32>(newSize));
    if (!resized) return Ref<Image>();
    // An empty source has nothing to sample: the new image stays transparent black.
    if (width_ == 0 || height_ == 0 || resized->width() == 0 || resized->height() == 0) return resized;
    ImageLock sourceLock(*this);
    if (!sourceLock) return Ref<Image>();
    // The ratios map target pixels back to source pixels: from 10 columns to 4 the ratio is 2.5,
    // and columns 0, 2, 5 and 7 are sampled. The clamps below keep a rounded-up product inside the
    // source.
    const float rx = static_cast<float>(width_) / static_cast<float>(resized->width());
    const float ry = static_cast<float>(height_) / static_cast<float>(resized->height());
    for (std::int32_t y = 0; y < resized->height(); ++y) {
        const std::int32_t sy = std::min(truncateToInt(static_cast<float>(y) * ry), height_ - 1);
        for (std::int32_t x = 0; x < resized->width(); ++x) {
            const std::int32_t sx = std::min(truncateToInt(static_cast<float>(x) * rx), width_ - 1);
            resized->setPixel(Point(x, y), getPixel(Point(sx, sy)));
        }
    }
    return resized;
}

// Kinds whose getPixel answers alpha 255 throughout yield the whole image for any threshold below
// 255.
Rect Image::findOptimalCropRect(std::uint8_t threshold) {
    reportWarning("image/image", 337, "Performance issue: unoptimized findOptimalCropRect()");
    return cropRectAbove(threshold, [this](std::int32_t x, std::int32_t y) { return getPixel(Point(x, y)).a; });
}

// The fallback answers an Image32 whatever the source's format is, so a kind that must keep its
// own layout has to override this.
Ref<Image> Image::createCompatible(Point newSize) {
    reportWarning("image/image", 296, "Performance issue: default createCompatible()");
    return ifAllocated(makeRef<Image32>(newSize));
}

// The palette's entries are replaced even when no colour was chosen, so a caller that gets 0 must
// not expect its old colours. The quantizer stays in scope until the end because chosen is only a
// reference.
int Image::generatePalette(int colorCount, Palette& palette) {
    Quantizer quantizer;
    const Palette& chosen = quantizer.generatePalette(*this, colorCount);
    palette.replaceColors(chosen.colors());
    palette.resetShading();
    // A caller inside a lookup bracket keeps it, over a fresh table for the
    // new entries; otherwise no table is left behind.
    const std::int32_t lookupUsers = palette.lookupUsers();
    // The number of users was read beforehand because these calls change it. With two users, two
    // endings drop the old table and two beginnings build one from the new colours, which leaves
    // the caller's own endLookup calls balanced.
    for (std::int32_t i = 0; i < lookupUsers; ++i) palette.endLookup();
    for (std::int32_t i = 0; i < lookupUsers; ++i) palette.beginLookup();
    return static_cast<int>(chosen.size());
}

// Works on a copy of the palette, so the caller's palette is not modified and the new image does
// not depend on it.
Ref<Image8Pal> Image::createImage8Pal(const Palette& palette, bool dither) {
    Ref<Image8Pal> paletted = ifAllocated(makeRef<Image8Pal>(size()));
    if (!paletted) return paletted;
    Ref<Palette> copy = palette.copyColors(true);
    // Must come before the copy: Image8Pal's setPixel looks up the attached palette and would
    // store grey levels without one.
    paletted->setPalette(copy);
    // The bracket spans the whole copy, so the pixel lookups can share one table; it is closed
    // again before the image is handed out.
    copy->beginLookup();
    if (dither) {
        copyDithered(*paletted, Point(0, 0), nullptr, nullptr);
    } else {
        copyTo(*paletted, Point(0, 0), nullptr, nullptr);
    }
    copy->endLookup();
    return paletted;
}

Ref<Image8Pal> Image::createPaletted(bool dither) {
    Ref<Palette> palette = makeRef<Palette>();
    // 256 is the most entries a one-byte index can address. The palette made here is temporary,
    // since createImage8Pal attaches its own copy.
    if (generatePalette(256, *palette) <= 0) return Ref<Image8Pal>();
    return createImage8Pal(*palette, dither);
}

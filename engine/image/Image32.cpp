/*
 * Implements 32-bit pixels at two levels: the masked kind passes each word through its format's
 * masks, and the kind derived from it treats the word as a Color directly. Both reach memory
 * through wordAt and setWordAt, which check neither bounds nor lock. Filled rectangles, resizing
 * and alpha extraction take the lock themselves and then walk the rows. Copies choose between a
 * byte copy, a row conversion and the generic path by the destination's format and exact type.
 */
#include "engine/image/Image32.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <typeinfo>

#include "engine/image/ChannelMath.h"
#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageRowConvert.h"
#include "engine/report/ErrorReporter.h"

// The code below mixes whole-word access with single bytes, such as alpha at offset 3. The two
// agree only on a little-endian host, where the word 0xFF102030 lies in memory as 30 20 10 FF.
static_assert(std::endian::native == std::endian::little, "pixel words are read as little-endian memory");

namespace {

PixelFormat withDepth32(const PixelFormat& format) {
    PixelFormat f(format);
    f.bitsPerPixel = 32;
    return f;
}

}  // namespace

// --- Image32Masked -----------------------------------------------------------

Image32Masked::Image32Masked(const PixelFormat& format, Point size, PixelStart start)
    : Image(withDepth32(format), size) {
    allocatePixels(0, start);
}

Image32Masked::Image32Masked(const PixelFormat& format, Point size, std::uint8_t* externalPixels)
    : Image(withDepth32(format), size) {
    usePixels(externalPixels);
}

// Rows are byte pointers, so memcpy reads the word without alignment or aliasing trouble. The
// point must lie inside the image and the lock must be held.
std::uint32_t Image32Masked::wordAt(Point p) const {
    std::uint32_t word;
    std::memcpy(&word, row(p.y) + static_cast<std::ptrdiff_t>(p.x) * 4, 4);
    return word;
}

void Image32Masked::setWordAt(Point p, std::uint32_t word) {
    std::memcpy(row(p.y) + static_cast<std::ptrdiff_t>(p.x) * 4, &word, 4);
}

Color Image32Masked::getPixel(Point p) const { return format_.decodeMasked(wordAt(p)); }

void Image32Masked::setPixel(Point p, Color c) {
    if (holds(p)) setWordAt(p, format_.encodeMasked(c));
}

Ref<Image> Image32Masked::createCompatible(Point newSize) {
    return ifAllocated(makeRef<Image32Masked>(format_, newSize));
}

// --- Image32 -----------------------------------------------------------------

Image32::Image32(Point size, PixelStart start) : Image32Masked(PixelFormat::standard32(), size, start) {}

Image32::Image32(Point size, std::uint8_t* externalPixels)
    : Image32Masked(PixelFormat::standard32(), size, externalPixels) {}

// The word already is a Color in this format, so no masks are applied and alpha comes through as
// stored.
Color Image32::getPixel(Point p) const { return Color::fromWord(wordAt(p)); }

void Image32::setPixel(Point p, Color c) {
    if (holds(p)) setWordAt(p, c.word());
}

Ref<Image> Image32::createCompatible(Point newSize) { return ifAllocated(makeRef<Image32>(newSize)); }

Image& Image32::rect(const Rect& r, Color c, bool filled, const Rect* clip) {
    if (!filled) return Image::rect(r, c, false, clip);
    const Rect area = fillArea(r, clip);
    if (area.isEmpty()) return *this;
    ImageLock lock(*this);
    if (!lock) return *this;
    const std::size_t count = static_cast<std::size_t>(area.right - area.left);
    // An opaque colour replaces the old pixels, so one word is prepared and nothing is read back.
    if (c.a == 255) {
        const std::uint32_t word = c.word();
        for (std::int32_t y = area.top; y < area.bottom; ++y) {
            std::uint8_t* out = row(y) + static_cast<std::ptrdiff_t>(area.left) * 4;
            for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, &word, 4);
        }
        return *this;
    }
    // Blending ignores the alpha already stored and writes 255, so a translucent fill leaves
    // opaque pixels behind.
    const unsigned a = c.a;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::uint8_t* out = row(y) + static_cast<std::ptrdiff_t>(area.left) * 4;
        for (std::size_t i = 0; i < count; ++i, out += 4) {
            out[0] = channelmath::blendChannel(c.b, out[0], a);
            out[1] = channelmath::blendChannel(c.g, out[1], a);
            out[2] = channelmath::blendChannel(c.r, out[2], a);
            out[3] = 255;
        }
    }
    return *this;
}

// The new plane is written through row() without a lock of its own: ifAllocated has established
// that it has memory, and no one else holds it yet.
Ref<Image8Gray> Image32::createAlpha() {
    Ref<Image8Gray> alpha = ifAllocated(makeRef<Image8Gray>(size()));
    if (!alpha) return alpha;
    ImageLock lock(*this);
    if (!lock) return Ref<Image8Gray>();
    for (std::int32_t y = 0; y < height_; ++y) {
        const std::uint8_t* in = row(y);
        std::uint8_t* out = alpha->row(y);
        for (std::int32_t x = 0; x < width_; ++x) out[x] = in[static_cast<std::ptrdiff_t>(x) * 4 + 3];
    }
    return alpha;
}

Ref<Image> Image32::createResized(Point newSize) {
    Ref<Image32> resized = ifAllocated(makeRef<Image32>(newSize));
    if (!resized) return Ref<Image>();
    // Leaves before the ratios are formed: a target size of 0 would divide by zero, and an empty
    // source would clamp the sample index to -1. The answered image is still zeroed.
    if (width_ == 0 || height_ == 0 || resized->width() == 0 || resized->height() == 0) return resized;
    ImageLock lock(*this);
    if (!lock) return Ref<Image>();
    // Source steps per target pixel, truncated when used: from 5 columns to 2 the ratio is 2.5, so
    // columns 0 and 2 are taken.
    const float rx = static_cast<float>(width_) / static_cast<float>(resized->width());
    const float ry = static_cast<float>(height_) / static_cast<float>(resized->height());
    for (std::int32_t y = 0; y < resized->height(); ++y) {
        // Float steps can land on the edge for huge sizes; stay inside.
        const std::int32_t sy = std::min(static_cast<std::int32_t>(static_cast<float>(y) * ry), height_ - 1);
        const std::uint8_t* in = row(sy);
        std::uint8_t* out = resized->row(y);
        for (std::int32_t x = 0; x < resized->width(); ++x) {
            const std::int32_t sx = std::min(static_cast<std::int32_t>(static_cast<float>(x) * rx), width_ - 1);
            std::memcpy(out + static_cast<std::ptrdiff_t>(x) * 4, in + static_cast<std::ptrdiff_t>(sx) * 4, 4);
        }
    }
    return resized;
}

// Reads the alpha byte straight from the row; cropRectAbove holds the lock while it calls the
// lambda.
Rect Image32::findOptimalCropRect(std::uint8_t threshold) {
    return cropRectAbove(
        threshold, [this](std::int32_t x, std::int32_t y) { return row(y)[static_cast<std::ptrdiff_t>(x) * 4 + 3]; });
}

void Image32::copyTo(Image& destination, Point at, const Rect* source, const Rect* clip) {
    if (!destination.format().isStandard32()) {
        // The kinds whose getPixel and setPixel the row conversions stand for.
        const PixelFormat& format = destination.format();
        RowConverter convert = nullptr;
        // Exact types are compared because a derived kind may override getPixel or setPixel, and a
        // row conversion would bypass that override. Such kinds, and 16-bit masks other than the
        // two pairs below, leave convert null and take the generic copy.
        if (typeid(*this) == typeid(Image32) && typeid(destination) == typeid(Image16)) {
            if (format.redMask == 0xF800 && format.greenMask == 0x07E0 && format.blueMask == 0x001F) {
                convert = convertRow32To565;
            } else if (format.redMask == 0x7C00 && format.greenMask == 0x03E0 && format.blueMask == 0x001F) {
                convert = convertRow32To555;
            }
        } else if (typeid(*this) == typeid(Image32) && typeid(destination) == typeid(Image24)) {
            convert = convertRow32To24;
        }
        if (convert != nullptr) {
            // The depth gives the destination's bytes per pixel: 16 bits make 2, 24 bits make 3.
            copyConvertedRows(destination, at, source, clip, 4, format.bitsPerPixel / 8, convert);
        } else {
            Image::copyTo(destination, at, source, clip);
        }
        return;
    }
    // Both sides use the same word layout here, so the rows go over as bytes, alpha included.
    copyRows(destination, at, source, clip, 4);
}

void Image32::replaceAlpha(Image& gray) {
    reportWarning("image/image_32", 199, "Performance issue: incredibly slow version of replaceAlpha()");
    if (gray.width() != width_ || gray.height() != height_) {
        reportWarning("image/image_32", 203, "cannot replace alpha, grayscale is wrong size");
        return;
    }
    for (std::int32_t y = 0; y < height_; ++y) {
        for (std::int32_t x = 0; x < width_; ++x) {
            const Point p(x, y);
            Color c = getPixelClipped(p, nullptr);
            // A grey pixel reads with equal red, green and blue, so red serves as its level. The
            // colour channels stay as they were; they are not multiplied by the new alpha.
            c.a = gray.getPixelClipped(p, nullptr).r;
            setPixelClipped(p, c, nullptr);
        }
    }
}

// Allocation and locking come before the first write, so a null answer means this image is
// unchanged.
Ref<Image8Gray> Image32::extractAlpha() {
    Ref<Image8Gray> plane = ifAllocated(makeRef<Image8Gray>(size()));
    if (!plane) return plane;
    ImageLock lock(*this);
    if (!lock) return Ref<Image8Gray>();
    for (std::int32_t y = 0; y < height_; ++y) {
        std::uint8_t* planeRow = plane->row(y);
        for (std::int32_t x = 0; x < width_; ++x) {
            const Point p(x, y);
            const Color c = getPixel(p);
            std::uint8_t a = c.a;
            // Snapping comes first so that unpremultiply works with the snapped alpha: 240 becomes
            // 255, 20 becomes 0 and 128 stays.
            if (a >= 230) {
                a = 255;
            } else if (a <= 25) {
                a = 0;
            }
            Color straight = c.unpremultiply(a);
            // With the alpha snapped to 255 the colour comes back carrying its old alpha, say 240,
            // so opacity has to be set here.
            straight.a = 255;
            // Stored after the unpremultiply call, which may raise a; storing it earlier would
            // lose that change.
            planeRow[x] = a;
            setPixel(p, straight);
        }
    }
    return plane;
}

// The generic copies between any two image kinds, through getPixel and setPixel.

#include <algorithm>
#include <cstring>
#include <limits>
#include <typeinfo>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/report/ErrorReporter.h"

namespace {

/// The copy warning is reported at most this many times per run.
constexpr int kCopyWarningLimit = 15;
int copyWarnings = 0;

/// Damps large diffusion errors: below 16 unchanged, then half steps up to 32.
int limitError(int e) {
    const int magnitude = e < 0 ? -e : e;
    int limited = magnitude;
    if (magnitude >= 48) {
        limited = 32;
    } else if (magnitude >= 16) {
        limited = 16 + (magnitude - 16) / 2;
    }
    return e < 0 ? -limited : limited;
}

void warnGenericCopy(const Rect& s) {
    if (copyWarnings < kCopyWarningLimit) {
        reportWarning("image/image-draw", 107, "Performance issue: unoptimized copyTo(%d x %d) %d",
                      static_cast<int>(s.width()), static_cast<int>(s.height()), copyWarnings);
        ++copyWarnings;
    }
}

}  // namespace

void Image::resetCopyWarningsForTests() { copyWarnings = 0; }

void Image::copyTo(Image& destination, Point at, const Rect* source, const Rect* clip) {
    const CopyRects rects = clipCopyRects(destination, at, source, clip);
    if (rects.source.isEmpty() || rects.destination.isEmpty()) return;
    const Rect& s = rects.source;
    const Rect& d = rects.destination;
    warnGenericCopy(s);
    ImageLock sourceLock(*this);
    if (!sourceLock) return;
    ImageLock destinationLock(destination);
    if (!destinationLock) return;
    for (std::int32_t y = 0; y < s.bottom - s.top; ++y) {
        for (std::int32_t x = 0; x < s.right - s.left; ++x) {
            destination.setPixel(Point(d.left + x, d.top + y), getPixel(Point(s.left + x, s.top + y)));
        }
    }
}

void Image::copyRows(Image& destination, Point at, const Rect* source, const Rect* clip, std::int32_t bytesPerPixel) {
    const CopyRects rects = clipCopyRects(destination, at, source, clip);
    if (rects.source.isEmpty() || rects.destination.isEmpty()) return;
    ImageLock sourceLock(*this);
    if (!sourceLock) return;
    ImageLock destinationLock(destination);
    if (!destinationLock) return;
    if (destination.pixels() == nullptr) {
        // A kind without pixel rows of its own takes the pixel-by-pixel path.
        Image::copyTo(destination, at, source, clip);
        return;
    }
    const Rect& s = rects.source;
    const Rect& d = rects.destination;
    const std::size_t bytes = static_cast<std::size_t>(s.right - s.left) * static_cast<std::size_t>(bytesPerPixel);
    for (std::int32_t y = 0; y < s.bottom - s.top; ++y) {
        std::memmove(destination.row(d.top + y) + static_cast<std::ptrdiff_t>(d.left) * bytesPerPixel,
                     row(s.top + y) + static_cast<std::ptrdiff_t>(s.left) * bytesPerPixel, bytes);
    }
}

void Image::copyConvertedRows(Image& destination, Point at, const Rect* source, const Rect* clip,
                              std::int32_t sourceBytes, std::int32_t destinationBytes, RowConverter convert) {
    const CopyRects rects = clipCopyRects(destination, at, source, clip);
    if (rects.source.isEmpty() || rects.destination.isEmpty()) return;
    ImageLock sourceLock(*this);
    if (!sourceLock) {
        warnGenericCopy(rects.source);
        return;
    }
    ImageLock destinationLock(destination);
    if (!destinationLock || destination.pixels() == nullptr || pixels() == nullptr) {
        Image::copyTo(destination, at, source, clip);
        return;
    }
    // The conversion stores what the generic copy would, warning included.
    warnGenericCopy(rects.source);
    const Rect& s = rects.source;
    const Rect& d = rects.destination;
    for (std::int32_t y = 0; y < s.bottom - s.top; ++y) {
        convert(row(s.top + y) + static_cast<std::ptrdiff_t>(s.left) * sourceBytes,
                destination.row(d.top + y) + static_cast<std::ptrdiff_t>(d.left) * destinationBytes, s.width());
    }
}

namespace {

// Floyd-Steinberg in serpentine order with errors in sixteenths. The error
// row has one entry per column plus one before the first and one after the
// last; walking a row, the entry behind the current column receives the
// finished sum of what this row leaves for it. read(x, y) answers the source
// colour at the column and row inside the copied rectangle; put(x, y, c)
// stores c there in the destination and answers the colour it holds then.
template <class Read, class Put>
void ditherRows(std::int32_t width, std::int32_t height, Read&& read, Put&& put) {
    std::vector<int> errors((static_cast<std::size_t>(width) + 2) * 3, 0);
    bool leftToRight = true;
    for (std::int32_t y = 0; y < height; ++y) {
        const int step = leftToRight ? 1 : -1;
        std::ptrdiff_t behind = leftToRight ? 0 : width + 1;
        int carried[3] = {0, 0, 0};
        int pending[3] = {0, 0, 0};
        int below[3] = {0, 0, 0};
        for (std::int32_t i = 0; i < width; ++i) {
            const std::int32_t x = leftToRight ? i : width - 1 - i;
            const Color in = read(x, y);
            const int channels[3] = {in.r, in.g, in.b};
            int value[3];
            for (int ch = 0; ch < 3; ++ch) {
                const int fromAbove = errors[static_cast<std::size_t>((behind + step) * 3 + ch)];
                carried[ch] = limitError((carried[ch] + fromAbove + 8) >> 4);
                value[ch] = std::clamp(channels[ch] + carried[ch], 0, 255);
            }
            const Color stored = put(x, y,
                                     Color(static_cast<std::uint8_t>(value[2]), static_cast<std::uint8_t>(value[1]),
                                           static_cast<std::uint8_t>(value[0]), 255));
            const int held[3] = {stored.r, stored.g, stored.b};
            for (int ch = 0; ch < 3; ++ch) {
                const int err = value[ch] - held[ch];
                errors[static_cast<std::size_t>(behind * 3 + ch)] = pending[ch] + err * 3;
                pending[ch] = below[ch] + err * 5;
                below[ch] = err;
                carried[ch] = err * 7;
            }
            behind += step;
        }
        for (int ch = 0; ch < 3; ++ch) errors[static_cast<std::size_t>(behind * 3 + ch)] = pending[ch];
        leftToRight = !leftToRight;
    }
}

/// The common conversion, a 24-bit or standard 32-bit picture into a
/// paletted image, read and written as raw bytes: the same steps as
/// getPixel and setPixel of those kinds, without a virtual call per pixel.
template <class Read>
void ditherIntoPaletted(std::int32_t width, std::int32_t height, Read&& read, Image8Pal& destination, const Rect& d) {
    Palette& palette = *destination.palette();
    const std::vector<Color>& colors = palette.colors();
    const std::vector<std::uint16_t>& lookup = palette.lookupTable();
    ditherRows(width, height, read, [&](std::int32_t x, std::int32_t y, Color c) {
        // A filled cell answers at once; findColor fills the others.
        const std::uint16_t cell = lookup.empty() ? 0 : lookup[Palette::colorKey(c)];
        int index = cell != 0 ? cell - 1 : palette.findColor(c);
        if (index > 255) index = palette.nearestColor(c, 256);
        const auto v = static_cast<std::uint8_t>(index);
        destination.row(d.top + y)[d.left + x] = v;
        return v < colors.size() ? colors[v] : Color(v, v, v, 255);
    });
}

}  // namespace

void Image::copyDithered(Image& destination, Point at, const Rect* source, const Rect* clip) {
    const CopyRects rects = clipCopyRects(destination, at, source, clip);
    if (rects.source.isEmpty() || rects.destination.isEmpty()) return;
    const Rect& s = rects.source;
    const Rect& d = rects.destination;
    ImageLock sourceLock(*this);
    if (!sourceLock) return;
    ImageLock destinationLock(destination);
    if (!destinationLock) return;

    Palette* palette = destination.palette();
    if (palette != nullptr) palette->beginLookup();

    const std::int32_t width = s.right - s.left;
    const std::int32_t height = s.bottom - s.top;
    // Exact kinds only: a subclass may answer other pixels than its bytes.
    const bool rawSource =
        (typeid(*this) == typeid(Image24) || typeid(*this) == typeid(Image32)) && pixels() != nullptr;
    const bool rawDestination =
        typeid(destination) == typeid(Image8Pal) && palette != nullptr && destination.pixels() != nullptr;
    if (rawSource && rawDestination) {
        auto& paletted = static_cast<Image8Pal&>(destination);
        if (format().bitsPerPixel == 24) {
            ditherIntoPaletted(
                width, height,
                [&](std::int32_t x, std::int32_t y) {
                    const std::uint8_t* in = row(s.top + y) + static_cast<std::ptrdiff_t>(s.left + x) * 3;
                    return Color(in[0], in[1], in[2], 255);
                },
                paletted, d);
        } else {
            ditherIntoPaletted(
                width, height,
                [&](std::int32_t x, std::int32_t y) {
                    const std::uint8_t* in = row(s.top + y) + static_cast<std::ptrdiff_t>(s.left + x) * 4;
                    return Color(in[0], in[1], in[2], in[3]);
                },
                paletted, d);
        }
    } else {
        ditherRows(
            width, height, [&](std::int32_t x, std::int32_t y) { return getPixel(Point(s.left + x, s.top + y)); },
            [&](std::int32_t x, std::int32_t y, Color c) {
                const Point target(d.left + x, d.top + y);
                destination.setPixel(target, c);
                return destination.getPixel(target);
            });
    }

    if (palette != nullptr) palette->endLookup();
}

Ref<Image> Image::clone() {
    Ref<Image> copy = createCompatible(size());
    if (!copy) return copy;
    copyTo(*copy, Point(0, 0), nullptr, nullptr);
    return copy;
}

Ref<Image> Image::createCropped(const Rect& r) {
    if (r.isEmpty() || r.width() > std::numeric_limits<std::int32_t>::max() ||
        r.height() > std::numeric_limits<std::int32_t>::max()) {
        return Ref<Image>();
    }
    Ref<Image> cropped =
        createCompatible(Point(static_cast<std::int32_t>(r.width()), static_cast<std::int32_t>(r.height())));
    if (!cropped) return cropped;
    copyTo(*cropped, Point(0, 0), &r, nullptr);
    return cropped;
}

/*
 * Handles what images share whatever their pixel format: size, pixel buffer, lock count and
 * clipping. Pixel access follows one order: clip first, then take an ImageLock, then touch the
 * pixels. Pixel accesses nest, and only the outermost begin and end reach lock() and unlock().
 */
#include "engine/image/Image.h"

#include <algorithm>
#include <limits>
#include <new>

#include "engine/image/Palette.h"
#include "engine/math/Saturate.h"

namespace {

/// A rectangle in 64-bit values, so that moving one by a point cannot overflow.
struct WideRect {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;

    bool isNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Rectangles that do not meet give an inverted result, not a null one: 0..10 and 20..30 give
    // 20..10. Users of the result have to test for empty.
    WideRect intersected(const WideRect& o) const {
        if (isNull() || o.isNull()) return WideRect();
        return WideRect{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                        std::min(bottom, o.bottom)};
    }
};

WideRect widen(const Rect& r) { return WideRect{r.left, r.top, r.right, r.bottom}; }

// Saturating keeps the order of the edges, so an empty rectangle lying outside the 32-bit range
// stays empty.
Rect narrow(const WideRect& r) {
    return Rect(saturateToInt32(r.left), saturateToInt32(r.top), saturateToInt32(r.right), saturateToInt32(r.bottom));
}

}  // namespace

Image::Image(const PixelFormat& format, Point size)
    : width_(std::max(size.x, 0)), height_(std::max(size.y, 0)), format_(format) {
    pitch_ = static_cast<std::ptrdiff_t>(format_.bitsPerPixel / 8) * width_;
}

Image::~Image() = default;

String Image::className() const { return String("Image"); }

bool Image::allocatePixels(std::size_t extraBytes, PixelStart start) {
    std::size_t rowBytes = static_cast<std::size_t>(pitch_);
    std::size_t total = 0;
    // A refusal here leaves an earlier buffer in place, whereas a failed allocation further down
    // has already replaced it with null.
    if (__builtin_mul_overflow(rowBytes, static_cast<std::size_t>(height_), &total) ||
        __builtin_add_overflow(total, extraBytes, &total) || total > kMaxPixelBytes) {
        return false;
    }
    // An image without area still gets one byte, so pixels_ is not null and lock() succeeds.
    const std::size_t bytes = total == 0 ? 1 : total;
    if (start == PixelStart::zeroed) {
        ownedPixels_.reset(new (std::nothrow) std::uint8_t[bytes]());
    } else {
        ownedPixels_.reset(new (std::nothrow) std::uint8_t[bytes]);
    }
    pixels_ = ownedPixels_.get();
    return pixels_ != nullptr;
}

void Image::setPalette(Ref<Palette> palette) { palette_ = std::move(palette); }

// --- lock counting -----------------------------------------------------------

bool Image::beginPixelAccess() {
    // Only the step from 0 to 1 locks. A failure puts the count back to 0, so the next caller
    // tries the lock again.
    if (lockCount_++ == 0 && !lock()) {
        lockCount_ = 0;
        return false;
    }
    return true;
}

void Image::endPixelAccess() {
    if (lockCount_ <= 0) return;
    if (--lockCount_ == 0) unlock();
}

bool Image::lock() { return pixels_ != nullptr; }

void Image::unlock() {}

// --- rectangles --------------------------------------------------------------

Rect Image::usableArea(const Rect* clip) const {
    const Rect own = bounds();
    return clip != nullptr ? own.intersected(*clip) : own;
}

Image::CopyRects Image::clipCopyRects(const Image& destination, Point at, const Rect* source, const Rect* clip) const {
    WideRect s = widen(source != nullptr ? *source : bounds());
    const std::int64_t originLeft = s.left;
    const std::int64_t originTop = s.top;
    s = s.intersected(widen(bounds()));

    WideRect d;
    // Where the source lost part of its left or top edge, the destination moves by the same
    // amount, so the remaining pixels land where they would have.
    d.left = at.x + s.left - originLeft;
    d.top = at.y + s.top - originTop;
    d.right = d.left + (s.right - s.left);
    d.bottom = d.top + (s.bottom - s.top);
    d = d.intersected(widen(destination.bounds()));
    if (clip != nullptr && !d.isNull()) d = d.intersected(widen(*clip));

    // Carries the destination's clipping back to the source. A whole 10x10 image copied to (-3, 2)
    // of an 8x8 one leaves the destination 0, 2, 7, 8 and so the source 3, 0, 10, 6.
    s.left = originLeft + d.left - at.x;
    s.top = originTop + d.top - at.y;
    s.right = s.left + (d.right - d.left);
    s.bottom = s.top + (d.bottom - d.top);
    return CopyRects{narrow(s), narrow(d)};
}

// --- clipped single pixels ---------------------------------------------------

Color Image::getPixelClipped(Point p, const Rect* clip) {
    // Tested before locking, so getPixel is reached only for points inside the image. A point
    // outside and a failed lock both answer the default Color.
    if (!usableArea(clip).contains(p)) return Color();
    ImageLock lock(*this);
    if (!lock) return Color();
    return getPixel(p);
}

void Image::setPixelClipped(Point p, Color c, const Rect* clip) {
    if (!usableArea(clip).contains(p)) return;
    ImageLock lock(*this);
    if (lock) setPixel(p, c);
}

// Leaves the pixels as they are; GDIImage32 overrides this with a real move.
Image& Image::scroll(Point, const Rect*, const Rect*) { return *this; }

/*
 * Wraps pixel memory owned by the display in the ordinary image classes and adds a move within one
 * image that copes with rows overlapping. The destructors let go of the memory through
 * usePixels(nullptr).
 */
#include "engine/image/GDIImage.h"

#include <cstring>

GDIImage16::GDIImage16(const PixelFormat& format, Point size, std::uint8_t* displayPixels, std::ptrdiff_t pitch)
    : Image16(format, size, displayPixels) {
    // Replaces the pitch worked out from the width: a 16-bit row of 3 pixels takes 6 bytes, but a
    // bitmap pads it to 8.
    if (pitch > 0) pitch_ = pitch;
}

GDIImage16::~GDIImage16() { usePixels(nullptr); }

String GDIImage16::className() const { return String("GDIImage16"); }

GDIImage32::GDIImage32(Point size, std::uint8_t* displayPixels, std::ptrdiff_t pitch) : Image32(size, displayPixels) {
    if (pitch > 0) pitch_ = pitch;
}

GDIImage32::~GDIImage32() { usePixels(nullptr); }

String GDIImage32::className() const { return String("GDIImage32"); }

Image& GDIImage32::scroll(Point destination, const Rect* source, const Rect* clip) {
    const CopyRects rects = clipCopyRects(*this, destination, source, clip);
    if (rects.source.isEmpty() || rects.destination.isEmpty()) return *this;
    ImageLock lock(*this);
    if (!lock) return *this;
    const Rect& s = rects.source;
    const Rect& d = rects.destination;
    if (d.top <= s.top) {
        // Rows copied top to bottom never overwrite a row still to be read.
        copyTo(*this, Point(d.left, d.top), &s, nullptr);
        return *this;
    }
    const std::size_t bytes = static_cast<std::size_t>(s.right - s.left) * 4;
    // Moving down starts at the last row: shifting rows 0..9 down by 2 writes row 11 first,
    // whereas starting with row 0 would overwrite row 2 before it is read.
    for (std::int32_t y = s.bottom - s.top - 1; y >= 0; --y) {
        std::memmove(row(d.top + y) + static_cast<std::ptrdiff_t>(d.left) * 4,
                     row(s.top + y) + static_cast<std::ptrdiff_t>(s.left) * 4, bytes);
    }
    return *this;
}

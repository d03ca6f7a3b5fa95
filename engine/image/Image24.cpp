#include "engine/image/Image24.h"

Image24::Image24(Point size, PixelStart start) : Image(PixelFormat::rgb24(), size) {
    // One spare byte after the last pixel, kept 0.
    if (allocatePixels(1, start)) pixels_[static_cast<std::ptrdiff_t>(height_) * pitch_] = 0;
}

Color Image24::getPixel(Point p) const {
    // Three bytes only: the last pixel of the image is never read past.
    const std::uint8_t* in = row(p.y) + static_cast<std::ptrdiff_t>(p.x) * 3;
    return Color(in[0], in[1], in[2], 255);
}

void Image24::setPixel(Point p, Color c) {
    if (!holds(p)) return;
    std::uint8_t* out = row(p.y) + static_cast<std::ptrdiff_t>(p.x) * 3;
    out[0] = c.b;
    out[1] = c.g;
    out[2] = c.r;
}

Ref<Image> Image24::createCompatible(Point newSize) { return ifAllocated(makeRef<Image24>(newSize)); }

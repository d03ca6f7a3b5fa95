#pragma once
// 16-bit images: one little-endian word per pixel, channels through the
// format's masks (565 or 555, as the display chooses).

#include "engine/image/Image.h"

class Image16 : public Image {
public:
    /// Owns width * height * 2 bytes; the format's depth is taken as 16.
    Image16(const PixelFormat& format, Point size);

    Color getPixel(Point p) const override;
    void setPixel(Point p, Color c) override;
    Image& rect(const Rect& r, Color c, bool filled, const Rect* clip) override;
    Ref<Image> createCompatible(Point size) override;

protected:
    /// Over memory the caller owns (or none yet, for images that map it in lock()).
    Image16(const PixelFormat& format, Point size, std::uint8_t* externalPixels);
};

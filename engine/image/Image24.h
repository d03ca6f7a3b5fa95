#pragma once
// 24-bit images: three bytes blue, green, red per pixel, no alpha.

#include "engine/image/Image.h"

class Image24 : public Image {
public:
    /// Owns width * height * 3 + 1 bytes; the extra last byte is 0.
    explicit Image24(Point size, PixelStart start = PixelStart::zeroed);

    Color getPixel(Point p) const override;
    void setPixel(Point p, Color c) override;
    Ref<Image> createCompatible(Point size) override;
};

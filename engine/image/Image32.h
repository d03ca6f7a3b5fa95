#pragma once
// 32-bit images: Image32Masked decodes its words through any channel masks;
// Image32, the working format of the whole system, holds one Color per pixel
// (masks 0xFF0000, 0x00FF00, 0x0000FF) and has fast paths for the operations
// used most.

#include "engine/image/Image.h"

class Image8Gray;

class Image32Masked : public Image {
public:
    /// Owns width * height * 4 bytes; the format's depth is taken as 32.
    Image32Masked(const PixelFormat& format, Point size, PixelStart start = PixelStart::zeroed);

    Color getPixel(Point p) const override;
    void setPixel(Point p, Color c) override;
    Ref<Image> createCompatible(Point size) override;

protected:
    /// Over memory the caller owns (or none yet, for images that map it in lock()).
    Image32Masked(const PixelFormat& format, Point size, std::uint8_t* externalPixels);

    std::uint32_t wordAt(Point p) const;
    void setWordAt(Point p, std::uint32_t word);
};

class Image32 : public Image32Masked {
public:
    explicit Image32(Point size, PixelStart start = PixelStart::zeroed);

    Color getPixel(Point p) const override;
    void setPixel(Point p, Color c) override;

    using Image::createResized;
    Image& rect(const Rect& r, Color c, bool filled, const Rect* clip) override;
    Ref<Image8Gray> createAlpha() override;
    Ref<Image> createResized(Point size) override;
    Rect findOptimalCropRect(std::uint8_t threshold) override;
    Ref<Image> createCompatible(Point size) override;
    void copyTo(Image& destination, Point at, const Rect* source, const Rect* clip) override;

    /// Every alpha byte becomes the grey level of the same pixel of the grey
    /// image; a grey image of another size is refused with a warning.
    virtual void replaceAlpha(Image& gray);
    /// Splits the image in place into an opaque colour image and the answered
    /// alpha plane (alpha >= 230 counts as 255, <= 25 as 0).
    virtual Ref<Image8Gray> extractAlpha();

    /// Fills the destination with this image resampled through a named
    /// filter; false when it cannot (the destination is then unchanged).
    bool resample(Image32& destination, const String& filterName, float blurFactor);

protected:
    Image32(Point size, std::uint8_t* externalPixels);
};

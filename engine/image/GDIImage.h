#pragma once
// Images over the pixel memory of the GDI display's section. The display owns
// the memory and keeps the images in step with it; the images never free it.

#include "engine/image/Image16.h"
#include "engine/image/Image32.h"

class GDIImage16 : public Image16 {
public:
    /// A pitch of 0 takes two bytes per pixel; a bitmap's padded rows give their own.
    GDIImage16(const PixelFormat& format, Point size, std::uint8_t* displayPixels, std::ptrdiff_t pitch = 0);
    ~GDIImage16() override;

    String className() const override;
    /// Points the image at new display memory (after the section is rebuilt).
    void setDisplayPixels(std::uint8_t* displayPixels) { usePixels(displayPixels); }
};

class GDIImage32 : public Image32 {
public:
    GDIImage32(Point size, std::uint8_t* displayPixels, std::ptrdiff_t pitch = 0);
    ~GDIImage32() override;

    String className() const override;
    /// Moves a region within the image; overlapping moves stay intact.
    Image& scroll(Point destination, const Rect* source, const Rect* clip) override;
    void setDisplayPixels(std::uint8_t* displayPixels) { usePixels(displayPixels); }
};

#pragma once
// 8-bit images: Image8Gray holds grey levels or alpha planes, Image8Pal
// holds indices into its palette.

#include <vector>

#include "engine/image/Image.h"

class Image8Gray : public Image {
public:
    explicit Image8Gray(Point size, PixelStart start = PixelStart::zeroed);

    Color getPixel(Point p) const override;
    /// Stores the colour's grey level (183 g + 54 r + 19 b) >> 8.
    void setPixel(Point p, Color c) override;
    Rect findOptimalCropRect(std::uint8_t threshold) override;
    Ref<Image> createCompatible(Point size) override;
    void copyTo(Image& destination, Point at, const Rect* source, const Rect* clip) override;

    /// Shares this alpha plane in place among layer planes of the same size:
    /// per pixel the last layer holding 255 keeps it; a partial alpha goes to
    /// the first layer that is not 0. A missing or wrongly sized layer is fatal.
    void splitAlphaLayers(const std::vector<Image8Gray*>& layers);

    /// The grey level of a colour, as this kind stores it.
    static std::uint8_t grayLevel(Color c) {
        return static_cast<std::uint8_t>((183u * c.g + 54u * c.r + 19u * c.b) >> 8);
    }
};

class Image8Pal : public Image {
public:
    /// No palette yet: the creator attaches one with setPalette().
    explicit Image8Pal(Point size, PixelStart start = PixelStart::zeroed);

    /// The palette colour of the stored index; an index the palette lacks
    /// (or no palette) reads as the grey level it would have been stored as.
    Color getPixel(Point p) const override;
    /// Stores the palette's nearest colour (the grey level without a palette).
    void setPixel(Point p, Color c) override;
    /// Same kind with a 256-entry copy of this image's palette colours.
    Ref<Image> createCompatible(Point size) override;
};

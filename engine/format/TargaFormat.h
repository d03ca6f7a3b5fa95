#pragma once
// Uncompressed (type 2) and run-length-encoded (type 10) true-colour TGA
// files of 24 or 32 bits. writeTgaImage writes any image as an uncompressed
// TGA file.

#include <cstdint>

#include "engine/format/ImageFormatDevice.h"

class BOStream;

class TargaFormat : public ImageFormatDevice {
public:
    /// A new device with one reference.
    static Ref<TargaFormat> create();

    String className() const override;
    /// No colour map, image type 2 or 10, 24 or 32 bits per pixel.
    bool matchesHeader(const std::uint8_t* header) const override;
    std::uint32_t headerSize() const override { return 17; }
    /// An Image32 (alpha 255 for 24-bit files), or null.
    Ref<Image> read(BIStream& in) override;
    String extension() const override;
};

/// Writes the image bottom row first, as blue, green, red and, with alpha,
/// the alpha byte. Answers the bytes written; 0 when the image cannot be
/// locked or described or the stream fails.
std::int32_t writeTgaImage(Image& image, BOStream& out, bool withAlpha);

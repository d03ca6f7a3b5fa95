#pragma once
// Windows bitmap files: uncompressed and RLE8 8-bit paletted and uncompressed
// 24-bit bitmaps, with a Windows info header (40 bytes or longer) or an OS/2
// core header. writeBmpImage writes any image as an uncompressed bitmap.

#include <cstdint>

#include "engine/format/ImageFormatDevice.h"

class BOStream;

class BmpFormat : public ImageFormatDevice {
public:
    /// A new device with one reference.
    static Ref<BmpFormat> create();

    String className() const override;
    /// "BM".
    bool matchesHeader(const std::uint8_t* header) const override;
    std::uint32_t headerSize() const override { return 2; }
    /// An Image8Pal with a 256-entry palette, or an Image24; null for an
    /// unsupported or damaged file.
    Ref<Image> read(BIStream& in) override;
    String extension() const override;
};

/// Writes an 8-bit paletted image as an 8-bit bitmap and every other image
/// as a 24-bit one. Answers the bytes written; 0 when the image cannot be
/// locked or the stream fails.
std::int32_t writeBmpImage(Image& image, BOStream& out);

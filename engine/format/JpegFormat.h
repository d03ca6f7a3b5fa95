#pragma once
// JFIF JPEG files through libjpeg: JpegFormat reads three-component files
// into an Image24; writeJpegImage writes any image as a baseline JPEG.

#include <cstdint>

#include "engine/format/ImageFormatDevice.h"

class BOStream;
class Status;

class JpegFormat : public ImageFormatDevice {
public:
    /// A new device with one reference.
    static Ref<JpegFormat> create();

    String className() const override;
    /// Start of image, an APP0 marker and "JFIF" at bytes 6-9.
    bool matchesHeader(const std::uint8_t* header) const override;
    std::uint32_t headerSize() const override { return 10; }
    /// An Image24, or null: for greyscale files, damaged files and any read
    /// during which libjpeg warned (corrupt data it skipped, a premature end).
    /// The reader may consume bytes after the end of the JPEG data.
    Ref<Image> read(BIStream& in) override;
    String extension() const override;
};

/// Writes the image as a baseline JPEG of the quality (0-100), reporting each
/// row written to the status when one is given. Answers the bytes written; 0
/// when the image cannot be locked or encoded or the stream fails.
std::int32_t writeJpegImage(Image& image, BOStream& out, int quality, Status* status);

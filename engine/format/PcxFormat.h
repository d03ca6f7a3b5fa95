#pragma once
// 8-bit run-length-encoded PCX files with the 256-colour palette at the end.
// writePcxImage writes an 8-bit paletted image in the same form.

#include <cstdint>

#include "engine/format/ImageFormatDevice.h"

class BOStream;

class PcxFormat : public ImageFormatDevice {
public:
    /// A new device with one reference.
    static Ref<PcxFormat> create();

    String className() const override;
    /// Manufacturer 10, encoding 1, 8 bits per pixel.
    bool matchesHeader(const std::uint8_t* header) const override;
    std::uint32_t headerSize() const override { return 4; }
    /// An Image8Pal with the file's 256-colour palette, or null.
    Ref<Image> read(BIStream& in) override;
    String extension() const override;
};

/// Decodes one encoded line of lineBytes bytes (at least pixelCount), writing
/// its first pixelCount bytes step bytes apart from rowStart; the rest of the
/// line (its padding) and any run beyond the line's end are dropped. False
/// when the stream fails.
bool pcxReadRow(BIStream& in, std::uint8_t* rowStart, std::int32_t step, std::int32_t pixelCount,
                std::int32_t lineBytes);

/// Writes an 8-bit image with a palette; any other image gets the warning
/// "cannot save non 8bit pcx files" and 0. Lines of an odd width carry a
/// pad byte 0, so bytes per line is even. Answers the bytes written.
std::int32_t writePcxImage(Image& image, BOStream& out);

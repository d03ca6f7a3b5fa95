/*
 * Decodes run-length-encoded 8-bit PCX data into an Image8Pal and encodes such images back to a
 * stream. Reading follows the file's order: the 128-byte header gives the size and line length,
 * pcxReadRow decodes one line at a time into the locked image, and the palette behind the rows
 * comes last. Writing mirrors this, with encodeRow filling two vectors that are reused from row to
 * row. A failure answers null or 0 and can leave the stream partly consumed or partly written.
 */
#include "engine/format/PcxFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/format/ReaderLimits.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

constexpr const char* kPcxSource = "format/format-pcx";

constexpr std::size_t kPcxHeaderBytes = 128;
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::size_t kPaletteBytes = 768;
constexpr std::int32_t kLongestRun = 63;

// Low byte first: the bytes 0x40, 0x01 give 0x0140, which is 320. The caller guarantees that
// offset + 1 lies inside the buffer.
std::uint16_t u16At(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

Ref<PcxFormat> PcxFormat::create() { return makeRef<PcxFormat>(); }

String PcxFormat::className() const { return String("PcxFormat"); }

String PcxFormat::extension() const { return String("pcx"); }

// Byte 1 is not compared, so files that differ only there are accepted alike. Four readable bytes
// are enough.
bool PcxFormat::matchesHeader(const std::uint8_t* header) const {
    return header[0] == 10 && header[2] == 1 && header[3] == 8;
}

// A byte below 192 is a pixel itself; from 192 up its low six bits are a repeat count for the byte
// that follows. With lineBytes 6 and pixelCount 5, the input 196 7 9 0 gives 7 7 7 7 9, and the
// last 0 is padding. The count 192 & 63 is 0, which stores nothing and moves on to the next byte.
bool pcxReadRow(BIStream& in, std::uint8_t* rowStart, std::int32_t step, std::int32_t pixelCount,
                std::int32_t lineBytes) {
    std::int32_t count = 0;
    while (count < lineBytes) {
        std::uint8_t b = 0;
        in.readByte(b);
        if (in.failed()) return false;
        std::int32_t n = 1;
        if (b >= 192) {
            n = b & 63;
            in.readByte(b);
            if (in.failed()) return false;
        }
        // Storing is clipped to pixelCount while count advances by the whole run, so an overlong
        // run cannot write past the row and the loop still ends. Once count has passed pixelCount,
        // the range is empty.
        const std::int32_t end = std::min(count + n, pixelCount);
        for (std::int32_t i = count; i < end; ++i) rowStart[static_cast<std::ptrdiff_t>(i) * step] = b;
        count += n;
    }
    return true;
}

Ref<Image> PcxFormat::read(BIStream& in) {
    std::uint8_t header[kPcxHeaderBytes];
    in.read(header, kPcxHeaderBytes);
    if (in.failed()) return nullptr;
    // The corners are inclusive, hence the + 1. The cast keeps the result in 16 bits: corners 0
    // and 65535 give 65536, which becomes 0, and reversed corners wrap to a positive number. The
    // size check below judges the result.
    const std::int32_t width = static_cast<std::uint16_t>(u16At(header, 8) - u16At(header, 4) + 1);
    const std::int32_t height = static_cast<std::uint16_t>(u16At(header, 10) - u16At(header, 6) + 1);
    const std::uint8_t planes = header[65];
    // A line holds bytesPerLine encoded bytes; the ones past the width pad it
    // to an even count. A header that claims less than the width is ignored.
    const std::int32_t lineBytes = std::max<std::int32_t>(u16At(header, 66), width);
    if (header[2] != 1 || header[3] != 8) return nullptr;
    if (!formatlimits::sizeAllowed(width, height)) return nullptr;
    // Every line takes at least one byte per 63 pixels, and the palette follows.
    const std::int64_t leastBytes = std::int64_t{height} * ((lineBytes + kLongestRun - 1) / kLongestRun) + 1 +
                                    static_cast<std::int64_t>(kPaletteBytes);
    // Refuses a truncated file before the image is allocated. For 10 lines of 100 bytes, each line
    // needs at least (100 + 62) / 63 = 2 bytes, so 20 + 1 + 768 = 789 bytes must remain.
    if (formatlimits::bytesLeft(in) < leastBytes) return nullptr;

    auto image = makeRef<Image8Pal>(Point(width, height));
    if (image->pixels() == nullptr) return nullptr;
    // The file's colours come after its pixels, so the image carries 256 default entries until the
    // real palette replaces them below.
    auto firstPalette = makeRef<Palette>();
    firstPalette->colors().resize(256);
    image->setPalette(firstPalette);
    {
        ImageLock lock(*image);
        if (!lock) return nullptr;
        for (std::int32_t y = 0; y < height; ++y) {
            if (!pcxReadRow(in, image->row(y), 1, width, lineBytes)) return nullptr;
        }
    }
    std::uint8_t marker = 0;
    in.readByte(marker);
    if (in.failed()) return nullptr;
    // A file of several planes is read as one plane; its palette (if any)
    // is not where one plane's rows end, so it is refused here even when
    // that byte happens to be 12.
    if (marker != kPaletteMarker || planes > 1) {
        reportWarning(kPcxSource, __LINE__, "pcxFormat::read() - palette confirm was not 12");
        return nullptr;
    }
    std::uint8_t entries[kPaletteBytes];
    in.read(entries, kPaletteBytes);
    if (in.failed()) return nullptr;
    auto palette = makeRef<Palette>();
    palette->colors().resize(256);
    for (std::size_t i = 0; i < 256; ++i) {
        // The file stores red, green, blue, while Color takes blue first; the fixed 255 makes each
        // entry opaque.
        palette->colors()[i] = Color(entries[3 * i + 2], entries[3 * i + 1], entries[3 * i], 255);
    }
    image->setPalette(palette);
    return image;
}

namespace {

/// A line's byte count: the width rounded up to even, as the format requires.
std::int32_t evenLineBytes(std::int32_t width) { return width + (width & 1); }

void writeHeader(BOStream& out, std::int32_t width, std::int32_t height) {
    std::uint8_t header[kPcxHeaderBytes] = {};
    auto put16 = [&header](std::size_t offset, std::uint32_t value) {
        header[offset] = static_cast<std::uint8_t>(value);
        header[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    // The minimum corner stays 0 from the zeroed array, so the maximum is the size less one: width
    // 3 is stored as 2, and read() gets 2 - 0 + 1 = 3 back.
    put16(8, static_cast<std::uint32_t>(width - 1));
    put16(10, static_cast<std::uint32_t>(height - 1));
    put16(12, 320);
    put16(14, 240);
    header[65] = 1;
    put16(66, static_cast<std::uint32_t>(evenLineBytes(width)));
    out.write(header, kPcxHeaderBytes);
}

/// Encodes one line: the row's pixels and, for an odd width, a pad byte 0.
void encodeRow(const std::uint8_t* pixels, std::int32_t width, std::vector<std::uint8_t>& line,
               std::vector<std::uint8_t>& encoded) {
    // The pad byte joins the line before encoding, so it can become part of a run: three pixels of
    // 0 become four bytes and encode as 196 0. Runs never cross into the next line.
    line.assign(pixels, pixels + width);
    line.resize(static_cast<std::size_t>(evenLineBytes(width)), 0);
    const auto lineBytes = static_cast<std::int32_t>(line.size());
    encoded.clear();
    std::int32_t x = 0;
    while (x < lineBytes) {
        const std::uint8_t value = line[static_cast<std::size_t>(x)];
        std::int32_t run = 1;
        while (run < kLongestRun && x + run < lineBytes && line[static_cast<std::size_t>(x + run)] == value) ++run;
        if (run >= 2) {
            encoded.push_back(static_cast<std::uint8_t>(192 + run));
            encoded.push_back(value);
        } else if (value >= 192) {
            encoded.push_back(193);
            encoded.push_back(value);
        } else {
            encoded.push_back(value);
        }
        x += run;
    }
}

}  // namespace

std::int32_t writePcxImage(Image& image, BOStream& out) {
    if (image.format().bitsPerPixel != 8 || image.palette() == nullptr) {
        reportWarning(kPcxSource, __LINE__, "cannot save non 8bit pcx files");
        return 0;
    }
    // The header's 16-bit fields cannot describe an empty or larger image
    // (a line of width 65535 would need 65536 bytes).
    if (image.width() < 1 || image.height() < 1 || image.width() > 65534 || image.height() > 65535) return 0;
    const std::int32_t before = out.tell();
    ImageLock lock(image);
    if (!lock || before < 0 || image.pixels() == nullptr) return 0;
    writeHeader(out, image.width(), image.height());
    std::vector<std::uint8_t> line;
    std::vector<std::uint8_t> encoded;
    for (std::int32_t y = 0; y < image.height(); ++y) {
        encodeRow(image.row(y), image.width(), line, encoded);
        out.write(encoded.data(), static_cast<std::int32_t>(encoded.size()));
    }
    out.writeByte(kPaletteMarker);
    // Zeroed first, so a palette with fewer than 256 colours is filled up with black, and one with
    // more is cut at 256.
    std::uint8_t entries[kPaletteBytes] = {};
    const std::vector<Color>& colors = image.palette()->colors();
    for (std::size_t i = 0; i < std::min<std::size_t>(colors.size(), 256); ++i) {
        entries[3 * i] = colors[i].r;
        entries[3 * i + 1] = colors[i].g;
        entries[3 * i + 2] = colors[i].b;
    }
    out.write(entries, kPaletteBytes);
    const std::int32_t after = out.tell();
    // The row and palette writes are not checked one by one; the stream's state is tested here,
    // after the last of them.
    if (out.failed() || after < before) return 0;
    return after - before;
}

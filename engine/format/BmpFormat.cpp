/*
 * Reads bitmaps into paletted or 24-bit images and writes images back as uncompressed bitmaps.
 * BmpFormat::read notes where the stream stands, has readHeaders fill a BmpHeader and then goes to
 * read8Bit or read24Bit by the bit depth. Offsets in the file count from that noted start, so a
 * bitmap may sit inside a longer stream, and palette and pixels are each reached by their own
 * seek. On the way out, writeBmpImage picks the depth and the two writers share one header
 * routine. Unsupported or short input ends in a null image, never in a partly filled one.
 */
#include "engine/format/BmpFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/format/ReaderLimits.h"
#include "engine/image/Image24.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

constexpr const char* kBmpSource = "format/format-bmp";

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kMaxPaletteEntries = 256;

/// What the reader takes from the file and info (or core) headers.
struct BmpHeader {
    std::uint32_t pixelOffset = 0;
    std::uint32_t headerSize = 0;
    // Wider than the 32-bit file fields, so that negating a height of -2147483648 and multiplying
    // out row sizes cannot overflow.
    std::int64_t width = 0;
    /// Negative: rows stored top-down.
    std::int64_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = kRgb;
    // Never 0 once readHeaders has succeeded with an unset field: the reader puts 256 there.
    std::uint32_t colorsUsed = 0;
    bool coreHeader = false;
};

// Rounds a row up to a multiple of 4 bytes, as bitmap rows are stored. For 5 pixels of 3 bytes: 15
// + 3 = 18, 18 / 4 = 4, so 16 bytes.
std::int64_t rowBytes(std::int64_t width, int bytesPerPixel) { return (width * bytesPerPixel + 3) / 4 * 4; }

/// Reads the file header and the info or core header; false (with the
/// warnings of the format) when the file cannot be read.
bool readHeaders(BIStream& in, BmpHeader& header) {
    std::uint8_t signature[2];
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    in.read(signature, 2).readUInt(fileSize).readUShort(reserved1).readUShort(reserved2).readUInt(header.pixelOffset);
    if (in.failed()) {
        reportWarning(kBmpSource, __LINE__, "Cannot read bmp header");
        return false;
    }
    in.readUInt(header.headerSize);
    if (in.failed()) {
        reportWarning(kBmpSource, __LINE__, "Cannot read bmp info header");
        return false;
    }
    // The core header has unsigned 16-bit sizes, so its rows are never top-down, and it has no
    // colour count or compression field. A full palette of 256 is assumed, which readPalette then
    // cuts to the room before the pixels.
    if (header.headerSize == kCoreHeaderSize) {
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        in.readUShort(width).readUShort(height).readUShort(header.planes).readUShort(header.bitsPerPixel);
        if (in.failed()) {
            reportWarning(kBmpSource, __LINE__, "Cannot read core os2 bmp header");
            return false;
        }
        header.width = width;
        header.height = height;
        header.compression = kRgb;
        header.colorsUsed = kMaxPaletteEntries;
        header.coreHeader = true;
        return true;
    }
    // Longer headers pass. Their extra bytes need no skipping here, because palette and pixels are
    // found by seeking and not by reading on.
    if (header.headerSize < kInfoHeaderSize) return false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // This size, the two resolutions and the important colours are read but not used; a file that
    // ends within them still counts as cut off.
    std::uint32_t imageSize = 0;
    std::int32_t xPixelsPerMetre = 0;
    std::int32_t yPixelsPerMetre = 0;
    std::uint32_t colorsImportant = 0;
    in.readInt(width).readInt(height).readUShort(header.planes).readUShort(header.bitsPerPixel);
    in.readUInt(header.compression).readUInt(imageSize).readInt(xPixelsPerMetre).readInt(yPixelsPerMetre);
    in.readUInt(header.colorsUsed).readUInt(colorsImportant);
    if (in.failed()) {
        reportWarning(kBmpSource, __LINE__, "Cannot read bmp info header");
        return false;
    }
    header.width = width;
    header.height = height;
    if (header.colorsUsed == 0) header.colorsUsed = kMaxPaletteEntries;
    return true;
}

/// The palette follows the whole info header, however long it is. Entries
/// beyond 256 cannot be indexed and are not read, nor are entries the pixel
/// data would overlap (writers that leave colours used at 0 and store fewer).
Ref<Palette> readPalette(BIStream& in, std::int32_t start, const BmpHeader& header) {
    const std::uint64_t paletteOffset = std::uint64_t{kFileHeaderSize} + header.headerSize;
    // Compared before the cast and the addition, so that a huge header size cannot wrap into a
    // valid-looking position.
    if (paletteOffset > static_cast<std::uint64_t>(INT32_MAX - start)) return nullptr;
    if (in.seek(start + static_cast<std::int32_t>(paletteOffset)) < 0) return nullptr;
    // Core header palettes store three bytes per colour, info header palettes add a fourth, which
    // is ignored.
    const std::uint32_t entryBytes = header.coreHeader ? 3 : 4;
    std::uint64_t count = std::min(header.colorsUsed, kMaxPaletteEntries);
    // With a 40-byte header the palette starts at 54; pixels at 118 leave 64 bytes, so 16 entries
    // of 4 bytes are read even if the header claims 256. A pixel offset at or before the palette
    // gives no such limit.
    if (header.pixelOffset > paletteOffset) count = std::min(count, (header.pixelOffset - paletteOffset) / entryBytes);
    std::vector<std::uint8_t> entries(count * entryBytes);
    in.read(entries.data(), static_cast<std::uint32_t>(entries.size()));
    if (in.failed()) return nullptr;
    auto palette = makeRef<Palette>();
    // The palette has 256 entries whatever the file holds, so every possible pixel byte is a valid
    // index.
    palette->colors().resize(kMaxPaletteEntries);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries.data() + i * entryBytes;
        // The file stores blue, green, red, the same order Color takes. Alpha is always set to
        // opaque.
        palette->colors()[i] = Color(entry[0], entry[1], entry[2], 255);
    }
    return palette;
}

/// Reads uncompressed rows (bottom-up unless the height was negative). The
/// file must hold every row before any memory is spent on the image.
bool readBmpRows(BIStream& in, Image& image, std::int32_t pixelStart, int bytesPerPixel, bool topDown) {
    const std::int64_t width = image.width();
    const std::int64_t height = image.height();
    const std::int64_t stride = rowBytes(width, bytesPerPixel);
    const std::int64_t lineBytes = width * bytesPerPixel;
    // For 5 x 2 pixels of 3 bytes the stride is 16, so 16 * 1 + 15 = 31 bytes must be left.
    if (in.seek(pixelStart) < 0) return false;
    // The last row's padding may be missing.
    if (formatlimits::bytesLeft(in) < stride * (height - 1) + lineBytes) return false;
    ImageLock lock(image);
    if (!lock) return false;
    for (std::int64_t r = 0; r < height; ++r) {
        // Padding is skipped before each row but the first, not after each row, so the stream is
        // never moved past the last row's pixels.
        if (r > 0 && stride > lineBytes) in.seekRelative(static_cast<std::int32_t>(stride - lineBytes));
        // For a height of 4, the first stored row goes to y = 3 when bottom-up and to y = 0 when
        // top-down.
        const auto y = static_cast<std::int32_t>(topDown ? r : height - 1 - r);
        in.read(image.row(y), static_cast<std::uint32_t>(lineBytes));
        if (in.failed()) return false;
    }
    return true;
}

/// Decodes RLE8 data, clipping every write to the image. Ends well at the
/// end-of-bitmap code or once the cursor has left the top of the image;
/// false when the data ends before either.
bool decodeRle8(BIStream& in, Image& image) {
    const std::int64_t width = image.width();
    std::int64_t x = 0;
    std::int64_t y = image.height() - 1;
    ImageLock lock(image);
    if (!lock) return false;
    // An uncoded run has at most 255 bytes, so it fits whatever its count byte says.
    std::uint8_t literal[256];
    for (;;) {
        std::uint8_t n = 0;
        std::uint8_t v = 0;
        in.readByte(n).readByte(v);
        if (in.failed()) return false;
        // A run of n pixels of value v. With width 10 and x = 8, a run of 5 writes 2 pixels and x
        // stops at 10. Runs do not wrap to the next row; only the escape codes move y.
        if (n > 0) {
            if (x < width)
                std::memset(image.row(static_cast<std::int32_t>(y)) + x, v, std::min<std::int64_t>(n, width - x));
            x = std::min(x + n, width);
            continue;
        }
        // A count of 0 makes the second byte an escape code: 0 ends the row, 1 ends the bitmap, 2
        // moves the cursor, and 3 or more is the length of an uncoded run.
        if (v == 0) {
            x = 0;
            --y;
        } else if (v == 1) {
            return true;
        } else if (v == 2) {
            std::uint8_t dx = 0;
            std::uint8_t dy = 0;
            in.readByte(dx).readByte(dy);
            if (in.failed()) return false;
            // The move is relative to the cursor. Rows go bottom-up, so a step of dy lowers y.
            x = std::min(x + dx, width);
            y -= dy;
        } else {
            in.read(literal, v);
            // Uncoded runs are padded to an even length: 3 pixels take 4 bytes.
            if (v & 1) in.seekRelative(1);
            if (in.failed()) return false;
            if (x < width)
                std::memcpy(image.row(static_cast<std::int32_t>(y)) + x, literal, std::min<std::int64_t>(v, width - x));
            x = std::min(x + v, width);
        }
        // Checked after every escape code, before y is used again, because row() must not be asked
        // for a negative row.
        if (y < 0) return true;
    }
}

Ref<Image> read8Bit(BIStream& in, std::int32_t start, const BmpHeader& header) {
    const bool topDown = header.height < 0;
    const std::int64_t height = topDown ? -header.height : header.height;
    // The size is judged before the image is made and before the casts to 32 bits below.
    if (!formatlimits::sizeAllowed(header.width, height)) return nullptr;
    // RLE8 rows are bottom-up by definition.
    if (header.compression != kRgb && (header.compression != kRle8 || topDown)) return nullptr;
    Ref<Palette> palette = readPalette(in, start, header);
    if (!palette) return nullptr;
    auto image = makeRef<Image8Pal>(Point(static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(height)));
    if (image->pixels() == nullptr) return nullptr;
    image->setPalette(palette);
    // The sum cannot overflow: read has already compared the offset with INT32_MAX - start.
    const std::int32_t pixelStart = start + static_cast<std::int32_t>(header.pixelOffset);
    if (header.compression == kRgb) {
        if (!readBmpRows(in, *image, pixelStart, 1, topDown)) return nullptr;
        return image;
    }
    if (in.seek(pixelStart) < 0 || !decodeRle8(in, *image)) return nullptr;
    return image;
}

// A palette in a 24-bit file is passed over, since the rows are found through pixelOffset.
Ref<Image> read24Bit(BIStream& in, std::int32_t start, const BmpHeader& header) {
    const bool topDown = header.height < 0;
    const std::int64_t height = topDown ? -header.height : header.height;
    if (!formatlimits::sizeAllowed(header.width, height)) return nullptr;
    // Compressed 24-bit data (JPEG or PNG inside a bitmap) is not pixel rows.
    if (header.compression != kRgb) return nullptr;
    auto image = makeRef<Image24>(Point(static_cast<std::int32_t>(header.width), static_cast<std::int32_t>(height)));
    if (image->pixels() == nullptr) return nullptr;
    if (!readBmpRows(in, *image, start + static_cast<std::int32_t>(header.pixelOffset), 3, topDown)) return nullptr;
    return image;
}

}  // namespace

Ref<BmpFormat> BmpFormat::create() { return makeRef<BmpFormat>(); }

String BmpFormat::className() const { return String("BmpFormat"); }

String BmpFormat::extension() const { return String("bmp"); }

// Looks at two bytes without a length check; callers must supply at least headerSize() of them.
bool BmpFormat::matchesHeader(const std::uint8_t* header) const { return header[0] == 'B' && header[1] == 'M'; }

Ref<Image> BmpFormat::read(BIStream& in) {
    const std::int32_t start = in.tell();
    if (start < 0) {
        reportWarning(kBmpSource, __LINE__, "Cannot read bmp header");
        return nullptr;
    }
    BmpHeader header;
    if (!readHeaders(in, header)) return nullptr;
    // Guards the sum of start and pixelOffset in both readers, so it has to come before either is
    // called.
    if (header.pixelOffset > static_cast<std::uint32_t>(INT32_MAX - start)) return nullptr;
    if (header.planes != 1) return nullptr;
    if (header.bitsPerPixel == 8) return read8Bit(in, start, header);
    if (header.bitsPerPixel == 24) return read24Bit(in, start, header);
    return nullptr;
}

namespace {

void writeFileAndInfoHeaders(BOStream& out, std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel,
                             std::uint32_t pixelBytes, std::uint32_t colors) {
    // 54 is the 14-byte file header plus the 40-byte info header. With 256 colours the pixels
    // start at 54 + 1024 = 1078; with none, at 54.
    const std::uint32_t pixelOffset = 54 + 4 * colors;
    out.writeByte('B').writeByte('M').writeUInt(pixelBytes + pixelOffset).writeUShort(0).writeUShort(0);
    out.writeUInt(pixelOffset);
    // The height is written positive, which declares bottom-up rows; both writers must therefore
    // send the last row first.
    out.writeUInt(kInfoHeaderSize).writeInt(width).writeInt(height).writeUShort(1).writeUShort(bitsPerPixel);
    out.writeUInt(kRgb).writeUInt(0).writeInt(2800).writeInt(2100).writeUInt(colors).writeUInt(colors);
}

// Needs a locked image with a palette that is not empty; writeBmpImage checks both.
void write8Bit(Image& image, BOStream& out) {
    const std::vector<Color>& colors = image.palette()->colors();
    const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(colors.size(), kMaxPaletteEntries));
    const auto stride = static_cast<std::uint32_t>(rowBytes(image.width(), 1));
    writeFileAndInfoHeaders(out, image.width(), image.height(), 8, stride * static_cast<std::uint32_t>(image.height()),
                            count);
    for (std::uint32_t i = 0; i < count; ++i)
        out.writeByte(colors[i].b).writeByte(colors[i].g).writeByte(colors[i].r).writeByte(0);
    // The buffer is a whole stride long and only its first width bytes are overwritten, so the
    // padding stays 0 in each row.
    std::vector<std::uint8_t> line(stride, 0);
    for (std::int32_t y = image.height() - 1; y >= 0; --y) {
        std::memcpy(line.data(), image.row(y), static_cast<std::size_t>(image.width()));
        out.write(line.data(), static_cast<std::int32_t>(stride));
    }
}

void write24Bit(Image& image, BOStream& out) {
    const auto stride = static_cast<std::uint32_t>(rowBytes(image.width(), 3));
    writeFileAndInfoHeaders(out, image.width(), image.height(), 24, stride * static_cast<std::uint32_t>(image.height()),
                            0);
    std::vector<std::uint8_t> line(stride, 0);
    for (std::int32_t y = image.height() - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            // getPixel answers a Color whatever the pixel format, so any image can be written this
            // way; its alpha is dropped.
            const Color c = image.getPixel(Point(x, y));
            line[3 * static_cast<std::size_t>(x)] = c.b;
            line[3 * static_cast<std::size_t>(x) + 1] = c.g;
            line[3 * static_cast<std::size_t>(x) + 2] = c.r;
        }
        out.write(line.data(), static_cast<std::int32_t>(stride));
    }
}

}  // namespace

std::int32_t writeBmpImage(Image& image, BOStream& out) {
    const std::int32_t before = out.tell();
    // Held until the function returns, as the writers read the pixels row by row.
    ImageLock lock(image);
    if (!lock || before < 0) return 0;
    // An 8-bit image without a usable palette is written as 24-bit, since its bytes would have no
    // colours to index.
    const bool paletted = image.format().bitsPerPixel == 8 && image.palette() != nullptr &&
                          !image.palette()->colors().empty() && image.pixels() != nullptr;
    if (paletted) {
        write8Bit(image, out);
    } else {
        write24Bit(image, out);
    }
    const std::int32_t after = out.tell();
    // Write errors are looked at once, here, so a failed stream may already hold part of a bitmap
    // although the answer is 0.
    if (out.failed() || after < before) return 0;
    return after - before;
}

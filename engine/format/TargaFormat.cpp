/*
 * Reads 24-bit and 32-bit true-colour TGA data into an Image32 and writes images out uncompressed.
 * The reader checks the header, the declared size and the bytes left before it creates the image,
 * then locks it and hands a PixelCursor to readPlain or readPackets. Both feed pixels in file
 * order, and the cursor alone decides where each one lands and when the image is full. The writer
 * shares just the header layout and the type constant with the reader.
 */
#include "engine/format/TargaFormat.h"

#include <algorithm>
#include <vector>

#include "engine/format/ReaderLimits.h"
#include "engine/image/Image32.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

constexpr std::size_t kTgaHeaderBytes = 18;
constexpr std::uint8_t kTrueColor = 2;
constexpr std::uint8_t kTrueColorRle = 10;
constexpr std::uint8_t kRightToLeft = 0x10;
constexpr std::uint8_t kTopToBottom = 0x20;

/// Places pixels in file order: file rows run up or down the image, columns
/// left or right, as the descriptor says. Pixels past the image are dropped.
class PixelCursor {
public:
    // Width and height must be above 0, or the wrap to the next row in put would never happen;
    // read makes sure of it through sizeAllowed.
    PixelCursor(Image& image, std::uint8_t descriptor)
        : image_(image),
          width_(image.width()),
          height_(image.height()),
          rightToLeft_((descriptor & kRightToLeft) != 0),
          topToBottom_((descriptor & kTopToBottom) != 0) {}

    bool full() const { return fileRow_ >= height_; }

    void put(const std::uint8_t* bgra) {
        if (full()) return;
        // In an image 3 rows high, file row 0 lands in row 2 unless the descriptor says top to
        // bottom.
        const std::int32_t y = topToBottom_ ? fileRow_ : height_ - 1 - fileRow_;
        const std::int32_t x = rightToLeft_ ? width_ - 1 - column_ : column_;
        std::uint8_t* out = image_.row(y) + 4 * static_cast<std::ptrdiff_t>(x);
        out[0] = bgra[0];
        out[1] = bgra[1];
        out[2] = bgra[2];
        out[3] = bgra[3];
        if (++column_ == width_) {
            column_ = 0;
            ++fileRow_;
        }
    }

private:
    Image& image_;
    std::int32_t width_;
    std::int32_t height_;
    bool rightToLeft_;
    bool topToBottom_;
    std::int32_t fileRow_ = 0;
    std::int32_t column_ = 0;
};

/// One file pixel as blue, green, red, alpha; false when the stream fails.
bool readPixel(BIStream& in, int bytesPerPixel, std::uint8_t* bgra) {
    // Set before the read, so a 3-byte pixel keeps alpha 255 while a 4-byte one overwrites it.
    bgra[3] = 255;
    in.read(bgra, static_cast<std::uint32_t>(bytesPerPixel));
    return !in.failed();
}

bool readPlain(BIStream& in, int bytesPerPixel, PixelCursor& cursor, std::int32_t width) {
    std::vector<std::uint8_t> line(static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel));
    // For 24-bit files copy_n fills the first three bytes, so the alpha stays 255 for every pixel.
    std::uint8_t bgra[4] = {0, 0, 0, 255};
    while (!cursor.full()) {
        // One read takes a whole file row, and its width pixels move the cursor on by exactly one
        // row, so the loop ends after the last one.
        in.read(line.data(), static_cast<std::uint32_t>(line.size()));
        if (in.failed()) return false;
        for (std::int32_t x = 0; x < width; ++x) {
            std::copy_n(line.data() + static_cast<std::ptrdiff_t>(x) * bytesPerPixel, bytesPerPixel, bgra);
            cursor.put(bgra);
        }
    }
    return true;
}

/// Packets run on across row ends, as many writers produce them; a packet
/// reaching past the last pixel is cut there.
bool readPackets(BIStream& in, int bytesPerPixel, PixelCursor& cursor) {
    std::uint8_t bgra[4];
    while (!cursor.full()) {
        std::uint8_t packet = 0;
        in.readByte(packet);
        if (in.failed()) return false;
        // The low seven bits hold the count less one: 0x82 is a run of 3 equal pixels, 0x02 is 3
        // pixels stored one by one.
        const int count = (packet & 127) + 1;
        if (packet & 128) {
            if (!readPixel(in, bytesPerPixel, bgra)) return false;
            for (int i = 0; i < count; ++i) cursor.put(bgra);
        } else {
            for (int i = 0; i < count; ++i) {
                if (!readPixel(in, bytesPerPixel, bgra)) return false;
                cursor.put(bgra);
            }
        }
    }
    return true;
}

}  // namespace

Ref<TargaFormat> TargaFormat::create() { return makeRef<TargaFormat>(); }

String TargaFormat::className() const { return String("TargaFormat"); }

String TargaFormat::extension() const { return String("tga"); }

bool TargaFormat::matchesHeader(const std::uint8_t* header) const {
    // Byte 16 is the last one looked at, so 17 bytes are enough for this check.
    return header[1] == 0 && (header[2] == kTrueColor || header[2] == kTrueColorRle) &&
           (header[16] == 32 || header[16] == 24);
}

Ref<Image> TargaFormat::read(BIStream& in) {
    std::uint8_t header[kTgaHeaderBytes];
    in.read(header, kTgaHeaderBytes);
    if (in.failed() || !matchesHeader(header)) return nullptr;
    // The sides are stored low byte first: 0x2C, 0x01 gives 300.
    const std::int32_t width = header[12] | header[13] << 8;
    const std::int32_t height = header[14] | header[15] << 8;
    const int bytesPerPixel = header[16] / 8;
    const bool runLength = header[2] == kTrueColorRle;
    if (!formatlimits::sizeAllowed(width, height)) return nullptr;
    // Byte 0 is the length of an optional block between header and pixels, which is skipped.
    if (header[0] > 0) in.seekRelative(header[0]);
    // The least the pixel data can take: every pixel, or one packet of 128.
    const std::int64_t pixels = std::int64_t{width} * height;
    // For 130 run-length pixels of 24 bits that is 2 packets of 4 bytes, 8 in all.
    const std::int64_t leastBytes = runLength ? (pixels + 127) / 128 * (1 + bytesPerPixel) : pixels * bytesPerPixel;
    // An unknown length of -1 is refused here too, since leastBytes is at least 1. The check comes
    // before the image is created, so a short file cannot cause a large allocation.
    if (formatlimits::bytesLeft(in) < leastBytes) return nullptr;

    auto image = makeRef<Image32>(Point(width, height));
    if (image->pixels() == nullptr) return nullptr;
    ImageLock lock(*image);
    if (!lock) return nullptr;
    PixelCursor cursor(*image, header[17]);
    const bool complete =
        runLength ? readPackets(in, bytesPerPixel, cursor) : readPlain(in, bytesPerPixel, cursor, width);
    if (!complete) return nullptr;
    return image;
}

std::int32_t writeTgaImage(Image& image, BOStream& out, bool withAlpha) {
    // The header has 16 bits for each side.
    if (image.width() > 65535 || image.height() > 65535) return 0;
    const std::int32_t before = out.tell();
    ImageLock lock(image);
    if (!lock || before < 0) return 0;
    std::uint8_t header[kTgaHeaderBytes] = {};
    header[2] = kTrueColor;
    header[12] = static_cast<std::uint8_t>(image.width());
    header[13] = static_cast<std::uint8_t>(image.width() >> 8);
    header[14] = static_cast<std::uint8_t>(image.height());
    header[15] = static_cast<std::uint8_t>(image.height() >> 8);
    header[16] = withAlpha ? 32 : 24;
    out.write(header, kTgaHeaderBytes);
    const std::size_t bytesPerPixel = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(image.width()) * bytesPerPixel);
    // The descriptor byte stays 0, which means bottom row first and left to right, so the rows go
    // out from the last to the first.
    for (std::int32_t y = image.height() - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < image.width(); ++x) {
            const Color c = image.getPixel(Point(x, y));
            std::uint8_t* pixel = line.data() + static_cast<std::size_t>(x) * bytesPerPixel;
            pixel[0] = c.b;
            pixel[1] = c.g;
            pixel[2] = c.r;
            if (withAlpha) pixel[3] = c.a;
        }
        out.write(line.data(), static_cast<std::int32_t>(line.size()));
    }
    const std::int32_t after = out.tell();
    if (out.failed() || after < before) return 0;
    return after - before;
}

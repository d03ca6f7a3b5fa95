// Writes seed inputs for fuzz_bmp into the folder given: bitmaps from the
// writer (8-bit and 24-bit, odd widths), hand-made RLE8, core-header and
// long-header files, and truncated copies.
#include <string>

#include "engine/format/BmpFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "fuzz/SeedWriter.h"
#include "tests/support/ByteBuilder.h"

using formatfixtures::writeWith;
using seedwriter::writeSeed;
using testsupport::ByteBuilder;

namespace {

std::string written(Image& image) {
    return writeWith([&](BOStream& out) { return writeBmpImage(image, out); }).bytes;
}

std::string paletted(int width, int height) {
    auto image = makeRef<Image8Pal>(Point(width, height));
    auto palette = makeRef<Palette>();
    for (int i = 0; i < 16; ++i) palette->colors().push_back(Color(static_cast<std::uint8_t>(i * 16), 0, 255, 255));
    image->setPalette(palette);
    for (int y = 0; y < height; ++y) {
        // The remainder keeps each index within the 16 colours added above.
        for (int x = 0; x < width; ++x) image->row(y)[x] = static_cast<std::uint8_t>((x + y) % 16);
    }
    return written(*image);
}

std::string trueColour(int width, int height) {
    auto image = makeRef<Image24>(Point(width, height));
    for (int y = 0; y < height; ++y) {
        // A row holds three bytes per pixel, hence width * 3; the cast wraps values above 255,
        // which wide images reach.
        for (int x = 0; x < width * 3; ++x) image->row(y)[x] = static_cast<std::uint8_t>(x * 5 + y);
    }
    return written(*image);
}

/// An 8-bit file with the given header size and pixel bytes after 16 colours.
std::string withHeader(std::uint32_t headerSize, std::uint32_t compression, std::int32_t width, std::int32_t height,
                       const std::string& pixels) {
    // The 12-byte header has no field for a colour count, so its palette is the full 256 entries
    // of three bytes, 768 in all. Longer headers state 16 colours below and carry 16 entries of
    // four bytes, 64 in all.
    const std::uint32_t paletteBytes = headerSize == 12 ? 3 * 256 : 4 * 16;
    // 14 is the size of the file header. A 40-byte header puts the pixels at 14 + 40 + 64 = 118,
    // the 12-byte one at 14 + 12 + 768 = 794.
    const std::uint32_t offset = 14 + headerSize + paletteBytes;
    ByteBuilder b;
    b.raw("BM").u32(offset + static_cast<std::uint32_t>(pixels.size())).u32(0).u32(offset);
    if (headerSize == 12) {
        b.u32(12).u16(static_cast<std::uint16_t>(width)).u16(static_cast<std::uint16_t>(height)).u16(1).u16(8);
    } else {
        b.u32(headerSize)
            .i32(width)
            .i32(height)
            .u16(1)
            .u16(8)
            .u32(compression)
            .u32(0)
            .u32(0)
            .u32(0)
            .u32(headerSize == 12 ? 0 : 16);
        // This field completes the first 40 header bytes and the fill supplies the rest: none for
        // 40, 84 for 124. The subtraction is unsigned, so a size other than 12 must be at least 40
        // or it wraps to a huge count.
        b.u32(0).fill(headerSize - 40, 0);
    }
    b.fill(paletteBytes, 0x40).raw(pixels);
    return b.str();
}

bool writeAll(const std::string& folder) {
    bool ok = true;
    // Rows are padded to four bytes, and these widths meet every case: 24-bit rows of 3, 6, 9, 12
    // and 15 bytes need 1, 2, 3, 0 and 1 bytes of padding.
    for (int width = 1; width <= 5; ++width) {
        // writeSeed stands left of && so that it still runs after an earlier failure; one failed
        // file does not stop the others from being written.
        ok = writeSeed(folder, "pal_w" + std::to_string(width), paletted(width, 3)) && ok;
        ok = writeSeed(folder, "rgb_w" + std::to_string(width), trueColour(width, 3)) && ok;
    }
    // The length is given because the data contains zero bytes; without it the string would end
    // before the first one, after two bytes.
    const std::string rle("\x03\x07\x00\x00\x02\x05\x00\x02\x01\x01\x00\x03\x01\x02\x03\x00\x00\x01", 18);
    ok = writeSeed(folder, "rle8", withHeader(40, 1, 4, 3, rle)) && ok;
    ok = writeSeed(folder, "core", withHeader(12, 0, 4, 2, std::string(8, '\x02'))) && ok;
    ok = writeSeed(folder, "v5_header", withHeader(124, 0, 4, 2, std::string(8, '\x03'))) && ok;
    // A negative height marks rows stored from the top down; the file still holds two rows of four
    // bytes, which need no padding.
    ok = writeSeed(folder, "top_down", withHeader(40, 0, 4, -2, std::string(8, '\x04'))) && ok;
    const std::string large = trueColour(40, 30);
    ok = writeSeed(folder, "truncated", large.substr(0, large.size() / 2)) && ok;
    ok = writeSeed(folder, "header_only", large.substr(0, 30)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

/*
 * Checks the bitmap reader and writer on files built in memory. For the reader, bmpFile turns a
 * BmpLayout into file bytes, readBmp decodes them, and the tests compare the pixels, palettes or
 * warnings that result. Writer tests collect the output through writeWith and compare its bytes or
 * read them back. A test sets the layout fields it is about and leaves the others at their
 * defaults, a 1 x 1 image of 24 bits. Image rows count from the top but files start at the bottom,
 * so the first file row belongs in the last image row unless the height is negative.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format/BmpFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using formatfixtures::byteAt;
using formatfixtures::le16At;
using formatfixtures::le32At;
using formatfixtures::readWith;
using formatfixtures::writeWith;
using testsupport::ByteBuilder;
using testsupport::WarningCapture;

namespace {

/// The fields of a bitmap the tests vary; the offsets follow from them.
struct BmpLayout {
    // 12 makes bmpFile write the short core header. Any other value gets the 40-byte layout, with
    // filler after it when the value is above 40.
    std::uint32_t headerSize = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t planes = 1;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    /// Palette entries as the file stores them (3 or 4 bytes each).
    std::vector<std::uint8_t> palette;
    // Padded rows, or RLE8 codes when compression is 1. Nothing ties their number to width and
    // height, which lets a test leave rows out.
    std::vector<std::uint8_t> pixels;
};

std::string bmpFile(const BmpLayout& layout) {
    // With a 40-byte header and 16 entries of 4 bytes the pixels start at 14 + 40 + 64 = 118.
    const auto offset = static_cast<std::uint32_t>(14 + layout.headerSize + layout.palette.size());
    ByteBuilder b;
    b.raw("BM").u32(offset + static_cast<std::uint32_t>(layout.pixels.size())).u16(0).u16(0).u32(offset);
    if (layout.headerSize == 12) {
        // This header stores its sides in 16 bits and ends after the bit count, so compression and
        // colorsUsed have no effect on such a file.
        b.u32(12).u16(static_cast<std::uint16_t>(layout.width)).u16(static_cast<std::uint16_t>(layout.height));
        b.u16(layout.planes).u16(layout.bitsPerPixel);
    } else {
        b.u32(layout.headerSize).i32(layout.width).i32(layout.height).u16(layout.planes).u16(layout.bitsPerPixel);
        // The 0 after the compression is the image size, and the two 2835s are the resolution in
        // pixels per metre. A declared header size of 20 still gets all 40 bytes; just the size
        // field and the offset follow the smaller number.
        b.u32(layout.compression).u32(0).i32(2835).i32(2835).u32(layout.colorsUsed).u32(0);
        // Masks, colour space and the rest of the longer headers: not read.
        if (layout.headerSize > 40) b.fill(layout.headerSize - 40, 0xEE);
    }
    b.bytes(layout.palette).bytes(layout.pixels);
    return b.str();
}

/// Palette entries i -> (blue 10 + i, green 20 + i, red 30 + i).
std::vector<std::uint8_t> paletteEntries(int count, int bytesPerEntry) {
    std::vector<std::uint8_t> entries;
    for (int i = 0; i < count; ++i) {
        entries.push_back(static_cast<std::uint8_t>(10 + i));
        entries.push_back(static_cast<std::uint8_t>(20 + i));
        // Sums above 255 wrap in the cast: red reaches 30 + 226 = 256 at entry 226 and becomes 0.
        // The expected colours are built with the same casts, so they wrap alike.
        entries.push_back(static_cast<std::uint8_t>(30 + i));
        // The fourth byte is neither 0 nor 255, so a reader that took it for alpha would fail the
        // comparisons with alpha 255.
        if (bytesPerEntry == 4) entries.push_back(0x77);
    }
    return entries;
}

Ref<Image> readBmp(const std::string& bytes) {
    BmpFormat format;
    return readWith(format, bytes);
}

// Copies the pixel bytes of one row, with y counted from the top. bytesPerPixel has to fit the
// image's class: 1 for paletted images, 3 for Image24.
std::vector<std::uint8_t> rowBytes(const Image& image, std::int32_t y, std::size_t bytesPerPixel) {
    const std::uint8_t* row = image.row(y);
    return std::vector<std::uint8_t>(row, row + static_cast<std::size_t>(image.width()) * bytesPerPixel);
}

}  // namespace

TEST(BmpFormatTest, answersItsNameExtensionAndHeader) {
    BmpFormat format;
    EXPECT_EQ(format.className(), "BmpFormat");
    EXPECT_EQ(format.extension(), "bmp");
    EXPECT_EQ(format.headerSize(), 2u);
    EXPECT_TRUE(format.matchesHeader(reinterpret_cast<const std::uint8_t*>("BM")));
    EXPECT_FALSE(format.matchesHeader(reinterpret_cast<const std::uint8_t*>("MB")));
}

// These widths bring up every padding length. At 24 bits the rows take 3, 6, 9, 12 and 15 bytes
// and need 1, 2, 3, 0 and 1 bytes of padding.
TEST(BmpFormatTest, readsRowsBottomUpAcrossRowPaddingForWidthsOneToFive) {
    for (std::int32_t width = 1; width <= 5; ++width) {
        for (std::uint16_t bits : {std::uint16_t{8}, std::uint16_t{24}}) {
            SCOPED_TRACE("width " + std::to_string(width) + " bits " + std::to_string(bits));
            const std::size_t bytesPerPixel = bits / 8u;
            const std::size_t line = static_cast<std::size_t>(width) * bytesPerPixel;
            // Rounds up to a multiple of 4: a line of 9 bytes gives 12 / 4 * 4 = 12.
            const std::size_t stride = (line + 3) / 4 * 4;
            BmpLayout layout;
            layout.width = width;
            layout.height = 2;
            layout.bitsPerPixel = bits;
            if (bits == 8) layout.palette = paletteEntries(256, 4);
            // File row 0 (the bottom image row) holds 1, 2, 3...; row 1 holds 101...
            // The padding bytes are 0xAA, which must never reach the image.
            for (int fileRow = 0; fileRow < 2; ++fileRow) {
                for (std::size_t i = 0; i < stride; ++i) {
                    // The largest pixel byte is 100 + 1 + 14 = 115, below 0xAA (170), so padding
                    // that slipped into a row could not pass for pixel data.
                    layout.pixels.push_back(i < line ? static_cast<std::uint8_t>(fileRow * 100 + 1 + i) : 0xAA);
                }
            }
            Ref<Image> image = readBmp(bmpFile(layout));
            // ASSERT leaves the test on failure, so a null image is not dereferenced below; EXPECT
            // would carry on.
            ASSERT_TRUE(image);
            ASSERT_EQ(image->size(), Point(width, 2));
            std::vector<std::uint8_t> bottom(layout.pixels.begin(), layout.pixels.begin() + static_cast<long>(line));
            std::vector<std::uint8_t> top(layout.pixels.begin() + static_cast<long>(stride),
                                          layout.pixels.begin() + static_cast<long>(stride + line));
            EXPECT_EQ(rowBytes(*image, 1, bytesPerPixel), bottom);
            EXPECT_EQ(rowBytes(*image, 0, bytesPerPixel), top);
        }
    }
}

// A row is 3 pixel bytes and 1 padding byte, so two full rows would be 8 bytes. The file holds 7
// and must still be read, because no pixel is missing. The expected colours list blue, green, red
// and alpha, the order of the bytes in the file.
TEST(BmpFormatTest, readsA24BitFileWhoseLastRowLacksItsPadding) {
    BmpLayout layout;
    layout.width = 1;
    layout.height = 2;
    layout.pixels = {1, 2, 3, 0, 4, 5, 6};
    Ref<Image> image = readBmp(bmpFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixel(Point(0, 0)), Color(4, 5, 6, 255));
    EXPECT_EQ(image->getPixel(Point(0, 1)), Color(1, 2, 3, 255));
}

// A negative height turns the row order round: the first file row is now the top image row. The
// image itself reports the height without the sign.
TEST(BmpFormatTest, readsTopDownRowsOfANegativeHeight) {
    BmpLayout layout;
    layout.width = 1;
    layout.height = -2;
    layout.pixels = {1, 2, 3, 0, 4, 5, 6, 0};
    Ref<Image> image = readBmp(bmpFile(layout));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), Point(1, 2));
    EXPECT_EQ(image->getPixel(Point(0, 0)), Color(1, 2, 3, 255));
    EXPECT_EQ(image->getPixel(Point(0, 1)), Color(4, 5, 6, 255));
}

TEST(BmpFormatTest, eightBitPalettesHave256EntriesWhateverTheFileDeclares) {
    struct Case {
        const char* name;
        std::uint32_t headerSize;
        std::uint32_t colorsUsed;
        int entriesInFile;
        int bytesPerEntry;
        // How many entries are compared with the file's; the content of the others, up to 256, is
        // not checked.
        int expectedFileColors;
    };
    // In the third case colorsUsed 0 stands for 256 colours, but the pixels start at 14 + 40 + 16
    // * 4 = 118, which leaves room for 16 entries. Taking 256 entries would need 1024 bytes and
    // run through the pixels and past the end of the file.
    const Case cases[] = {
        {"16 colours", 40, 16, 16, 4, 16},
        {"colours used 0 means 256", 40, 0, 256, 4, 256},
        {"colours used 0, 16 entries before the pixels", 40, 0, 16, 4, 16},
        {"os2 core header, 3-byte entries", 12, 0, 256, 3, 256},
        {"108-byte header", 108, 4, 4, 4, 4},
        {"124-byte header", 124, 4, 4, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.headerSize = c.headerSize;
        layout.width = 2;
        layout.height = 1;
        layout.bitsPerPixel = 8;
        layout.colorsUsed = c.colorsUsed;
        layout.palette = paletteEntries(c.entriesInFile, c.bytesPerEntry);
        // One row with the indices 1 and 3 and two padding bytes. Both indices are inside the
        // smallest palette used here, which has 4 entries.
        layout.pixels = {1, 3, 0, 0};
        Ref<Image> image = readBmp(bmpFile(layout));
        ASSERT_TRUE(image);
        ASSERT_NE(dynamic_cast<Image8Pal*>(image.get()), nullptr);
        ASSERT_NE(image->palette(), nullptr);
        const std::vector<Color>& colors = image->palette()->colors();
        ASSERT_EQ(colors.size(), 256u);
        for (int i = 0; i < c.expectedFileColors; ++i) {
            ASSERT_EQ(colors[static_cast<std::size_t>(i)],
                      Color(static_cast<std::uint8_t>(10 + i), static_cast<std::uint8_t>(20 + i),
                            static_cast<std::uint8_t>(30 + i), 255))
                << "entry " << i;
        }
        EXPECT_EQ(image->row(0)[0], 1);
        EXPECT_EQ(image->row(0)[1], 3);
    }
}

// The pixels start at 14 + 108 = 122 or 14 + 124 = 138. A reader that went on right after the
// first 40 header bytes would pick up the 0xEE filler instead of 7, 8, 9.
TEST(BmpFormatTest, readsA24BitFileWithALongInfoHeader) {
    for (std::uint32_t headerSize : {108u, 124u}) {
        BmpLayout layout;
        layout.headerSize = headerSize;
        layout.pixels = {7, 8, 9, 0};
        Ref<Image> image = readBmp(bmpFile(layout));
        ASSERT_TRUE(image) << headerSize;
        EXPECT_EQ(image->getPixel(Point(0, 0)), Color(7, 8, 9, 255));
    }
}

TEST(BmpFormatTest, decodesRle8RunsEndOfLineAndEndOfBitmap) {
    BmpLayout layout;
    layout.width = 4;
    layout.height = 2;
    layout.bitsPerPixel = 8;
    layout.compression = 1;
    layout.palette = paletteEntries(8, 4);
    layout.colorsUsed = 8;
    // The codes come in pairs: 3, 7 is three pixels of 7; 0, 0 ends the line; 2, 5 is two pixels
    // of 5; 0, 1 ends the bitmap. Pixels that no code reaches are expected to be 0.
    layout.pixels = {3, 7, 0, 0, 2, 5, 0, 1};
    Ref<Image> image = readBmp(bmpFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(rowBytes(*image, 1, 1), (std::vector<std::uint8_t>{7, 7, 7, 0}));
    EXPECT_EQ(rowBytes(*image, 0, 1), (std::vector<std::uint8_t>{5, 5, 0, 0}));
}

TEST(BmpFormatTest, decodesRle8DeltasAndOddAbsoluteRuns) {
    BmpLayout layout;
    layout.width = 5;
    layout.height = 3;
    layout.bitsPerPixel = 8;
    layout.compression = 1;
    layout.palette = paletteEntries(16, 4);
    layout.colorsUsed = 16;
    // Delta (1, 1): to x 1 of the middle row; absolute 3 bytes plus a pad byte;
    // end of line; one run in the top row; end of bitmap.
    layout.pixels = {0, 2, 1, 1, 0, 3, 4, 5, 6, 0xFF, 0, 0, 1, 9, 0, 1};
    Ref<Image> image = readBmp(bmpFile(layout));
    ASSERT_TRUE(image);
    // The delta leaves the bottom row before anything is drawn, so it stays 0. In the next row the
    // 0xFF must be skipped as padding; read as data, it would shift all the codes after it.
    EXPECT_EQ(rowBytes(*image, 2, 1), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
    EXPECT_EQ(rowBytes(*image, 1, 1), (std::vector<std::uint8_t>{0, 4, 5, 6, 0}));
    EXPECT_EQ(rowBytes(*image, 0, 1), (std::vector<std::uint8_t>{9, 0, 0, 0, 0}));
}

// Pixels that fall outside the 2 x 2 image are dropped without refusing the file, and codes that
// lead back inside must still draw.
TEST(BmpFormatTest, clipsRle8DataThatLeavesTheImage) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> bottom;
        std::vector<std::uint8_t> top;
    };
    // In the absolute run 0, 3, 1, 2, 9, 0 the 9 lies outside the image, yet it and the pad byte
    // must be consumed, or the following 0, 0 would not be read as an end of line. The last two
    // cases have no end-of-bitmap code: their position is already above the top row, and the image
    // is still expected.
    const Case cases[] = {
        {"a run past the right edge", {255, 3, 0, 0, 1, 4, 0, 1}, {3, 3}, {4, 0}},
        {"an absolute run past the right edge", {0, 3, 1, 2, 9, 0, 0, 0, 1, 4, 0, 1}, {1, 2}, {4, 0}},
        {"a delta past the right edge", {0, 2, 200, 0, 1, 6, 0, 0, 1, 4, 0, 1}, {0, 0}, {4, 0}},
        {"end of lines above the top row", {1, 1, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 1, 9}, {1, 0}, {2, 0}},
        {"a delta above the top row", {1, 1, 0, 2, 0, 200, 1, 9}, {1, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.width = 2;
        layout.height = 2;
        layout.bitsPerPixel = 8;
        layout.compression = 1;
        layout.palette = paletteEntries(16, 4);
        layout.colorsUsed = 16;
        layout.pixels = c.data;
        Ref<Image> image = readBmp(bmpFile(layout));
        ASSERT_TRUE(image);
        EXPECT_EQ(rowBytes(*image, 1, 1), c.bottom);
        EXPECT_EQ(rowBytes(*image, 0, 1), c.top);
    }
}

TEST(BmpFormatTest, refusesRle8DataThatEndsBeforeTheEndOfTheBitmap) {
    BmpLayout layout;
    layout.width = 4;
    layout.height = 2;
    layout.bitsPerPixel = 8;
    layout.compression = 1;
    layout.palette = paletteEntries(8, 4);
    // The data stops between the count 2 and its value, with the top row still to be filled.
    // Unlike the cases above that end beyond the top row, this must give null.
    layout.pixels = {3, 7, 0, 0, 2};
    EXPECT_FALSE(readBmp(bmpFile(layout)));
}

TEST(BmpFormatTest, warnsWhenAHeaderIsShort) {
    BmpLayout info;
    info.pixels = {1, 2, 3, 0};
    const std::string infoFile = bmpFile(info);
    BmpLayout core;
    core.headerSize = 12;
    const std::string coreFile = bmpFile(core);
    struct Case {
        std::string bytes;
        const char* warning;
    };
    // The cuts fall 3 bytes into the 14-byte file header, right at the start of the info header,
    // 40 - 14 = 26 bytes into it, and 20 - 14 = 6 bytes into the 12-byte core header.
    const Case cases[] = {
        {"BM\x10", "Cannot read bmp header"},
        {infoFile.substr(0, 14), "Cannot read bmp info header"},
        {infoFile.substr(0, 40), "Cannot read bmp info header"},
        {coreFile.substr(0, 20), "Cannot read core os2 bmp header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warning);
        // A new capture for each case keeps the expected count of 1 to a single read.
        WarningCapture warnings;
        EXPECT_FALSE(readBmp(c.bytes));
        EXPECT_EQ(warnings.count(), 1u);
        EXPECT_TRUE(warnings.contains(c.warning));
        EXPECT_TRUE(warnings.contains("format/format-bmp"));
    }
}

TEST(BmpFormatTest, refusesUnsupportedAndDamagedFilesWithoutAMessage) {
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer. Each one changes just
        // the fields its case needs, on top of the layout set up in the loop.
        void (*change)(BmpLayout&);
    };
    const Case cases[] = {
        {"header size 20", [](BmpLayout& l) { l.headerSize = 20; }},
        {"4 bits per pixel", [](BmpLayout& l) { l.bitsPerPixel = 4; }},
        {"32 bits per pixel", [](BmpLayout& l) { l.bitsPerPixel = 32; }},
        {"two planes", [](BmpLayout& l) { l.planes = 2; }},
        {"8-bit compression 2",
         [](BmpLayout& l) {
             l.bitsPerPixel = 8;
             l.compression = 2;
         }},
        {"24-bit compression 4", [](BmpLayout& l) { l.compression = 4; }},
        {"width 0", [](BmpLayout& l) { l.width = 0; }},
        {"negative width", [](BmpLayout& l) { l.width = -3; }},
        {"height 0", [](BmpLayout& l) { l.height = 0; }},
        {"huge sides",
         [](BmpLayout& l) {
             // At 3 bytes a pixel these sides ask for 10,800,000,000 bytes, more than 32 bits can
             // hold, so the refusal must not rest on a 32-bit product.
             l.width = 60000;
             l.height = 60000;
         }},
        {"rows missing", [](BmpLayout& l) { l.height = 3; }},
        {"top-down RLE8",
         [](BmpLayout& l) {
             // Read as RLE8, the shared bytes 1, 2, 3, 0, 0, 1 are two runs and an end of bitmap,
             // so the codes are well formed and the negative height is what has to be refused.
             l.bitsPerPixel = 8;
             l.compression = 1;
             l.height = -1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpLayout layout;
        layout.width = 1;
        layout.height = 1;
        layout.palette = paletteEntries(4, 4);
        layout.colorsUsed = 4;
        // Enough for one 24-bit row of 4 bytes. Three rows, as the case with missing rows
        // declares, need at least 4 + 4 + 3 = 11.
        layout.pixels = {1, 2, 3, 0, 0, 1};
        c.change(layout);
        WarningCapture warnings;
        EXPECT_FALSE(readBmp(bmpFile(layout)));
        // These refusals have to be silent, unlike the short headers in the test before.
        EXPECT_EQ(warnings.count(), 0u);
    }
}

TEST(BmpFormatTest, writesAPalettedImageAsAn8BitBitmapByteForByte) {
    auto image = makeRef<Image8Pal>(Point(3, 2));
    auto palette = makeRef<Palette>();
    palette->colors() = {Color(1, 2, 3, 255), Color(4, 5, 6, 9)};
    image->setPalette(palette);
    const std::uint8_t indices[2][3] = {{0, 1, 0}, {1, 1, 0}};
    for (int y = 0; y < 2; ++y) std::copy(indices[y], indices[y] + 3, image->row(y));
    const auto written = writeWith([&](BOStream& out) { return writeBmpImage(*image, out); });
    ByteBuilder expected;
    // The file size is 8 bytes of rows, 8 of palette and 54 of headers, 70 in all, and the pixels
    // start at 62.
    expected.raw("BM").u32(4 * 2 + 8 + 54).u16(0).u16(0).u32(8 + 54);
    expected.u32(40).i32(3).i32(2).u16(1).u16(8).u32(0).u32(0).i32(2800).i32(2100).u32(2).u32(2);
    // Just the two colours the palette has are written, not 256. The alpha 9 of the second is
    // lost: the fourth byte of an entry is 0.
    expected.u8(1).u8(2).u8(3).u8(0).u8(4).u8(5).u8(6).u8(0);
    // Image row 1 comes first, and each row of 3 indices gets one zero byte to reach 4.
    expected.u8(1).u8(1).u8(0).u8(0).u8(0).u8(1).u8(0).u8(0);
    EXPECT_EQ(written.bytes, expected.str());
    EXPECT_EQ(written.answer, static_cast<std::int32_t>(expected.size()));
}

TEST(BmpFormatTest, writesA24BitBitmapByteForByte) {
    // 3 x 2 pixels: rows of 9 pixel bytes and 3 padding bytes, bottom row first.
    auto image = makeRef<Image32>(Point(3, 2));
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            const auto v = static_cast<std::uint8_t>(100 * y + 10 * x);
            // The three colour bytes differ by one, so a swapped channel shows up. The alpha 7 has
            // no place in a 24-bit file.
            image->setPixel(Point(x, y),
                            Color(v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2), 7));
        }
    }
    const auto written = writeWith([&](BOStream& out) { return writeBmpImage(*image, out); });
    const std::string& f = written.bytes;
    ASSERT_EQ(f.size(), 54u + 2u * 12u);
    EXPECT_EQ(written.answer, static_cast<std::int32_t>(f.size()));
    EXPECT_EQ(f.substr(0, 2), "BM");
    EXPECT_EQ(le32At(f, 2), 78u);   // file size
    EXPECT_EQ(le32At(f, 6), 0u);    // two reserved words
    EXPECT_EQ(le32At(f, 10), 54u);  // pixel offset
    EXPECT_EQ(le32At(f, 14), 40u);  // info header size
    EXPECT_EQ(le32At(f, 18), 3u);   // width
    EXPECT_EQ(le32At(f, 22), 2u);   // height: positive, rows bottom-up
    EXPECT_EQ(le16At(f, 26), 1u);   // planes
    EXPECT_EQ(le16At(f, 28), 24u);  // bits per pixel
    EXPECT_EQ(le32At(f, 30), 0u);   // no compression
    EXPECT_EQ(le32At(f, 34), 0u);   // image size
    EXPECT_EQ(le32At(f, 38), 2800u);
    EXPECT_EQ(le32At(f, 42), 2100u);
    EXPECT_EQ(le32At(f, 46), 0u);  // colours used
    EXPECT_EQ(le32At(f, 50), 0u);  // colours important
    // First stored row: image row 1 (values 100, 110, 120), blue first.
    EXPECT_EQ(byteAt(f, 54), 100u);
    EXPECT_EQ(byteAt(f, 55), 101u);
    EXPECT_EQ(byteAt(f, 56), 102u);
    // The third pixel of the row starts at 54 + 2 * 3 = 60.
    EXPECT_EQ(byteAt(f, 60), 120u);
    for (std::size_t i : {63u, 64u, 65u, 75u, 76u, 77u}) EXPECT_EQ(byteAt(f, i), 0u) << i;  // padding
    // Second stored row: image row 0 (values 0, 10, 20).
    EXPECT_EQ(byteAt(f, 66), 0u);
    EXPECT_EQ(byteAt(f, 69), 10u);
    // Red of the last pixel in image row 0: offset 66 + 8 and value 20 + 2.
    EXPECT_EQ(byteAt(f, 74), 22u);
}

TEST(BmpFormatTest, writtenImagesReadBackToTheSamePixels) {
    for (std::int32_t width = 1; width <= 5; ++width) {
        SCOPED_TRACE(width);
        auto image = makeRef<Image32>(Point(width, 3));
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                // The alpha has to be 255 here: the file does not store it and the reader answers
                // 255, so another value would not survive the round trip.
                image->setPixel(Point(x, y), Color(static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 70),
                                                   static_cast<std::uint8_t>(x + y), 255));
            }
        }
        const auto written = writeWith([&](BOStream& out) { return writeBmpImage(*image, out); });
        EXPECT_EQ(written.answer, static_cast<std::int32_t>(written.bytes.size()));
        // For width 2 a row of 6 bytes grows to 8, which makes 54 + 3 * 8 = 78.
        EXPECT_EQ(written.bytes.size(), 54u + 3u * ((static_cast<std::size_t>(width) * 3 + 3) / 4 * 4));
        Ref<Image> back = readBmp(written.bytes);
        ASSERT_TRUE(back);
        ASSERT_NE(dynamic_cast<Image24*>(back.get()), nullptr);
        ASSERT_EQ(back->size(), image->size());
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < width; ++x)
                EXPECT_EQ(back->getPixel(Point(x, y)), image->getPixel(Point(x, y)));
        }
    }
}

// With no palette to store, the writer falls back to 24 bits, and each grey value comes back as
// equal blue, green and red.
TEST(BmpFormatTest, writesAGreyImageWithoutPaletteAs24Bit) {
    auto image = makeRef<Image8Gray>(Point(2, 1));
    image->row(0)[0] = 10;
    image->row(0)[1] = 200;
    const auto written = writeWith([&](BOStream& out) { return writeBmpImage(*image, out); });
    Ref<Image> back = readBmp(written.bytes);
    ASSERT_TRUE(back);
    ASSERT_NE(dynamic_cast<Image24*>(back.get()), nullptr);
    EXPECT_EQ(back->getPixel(Point(0, 0)), Color(10, 10, 10, 255));
    EXPECT_EQ(back->getPixel(Point(1, 0)), Color(200, 200, 200, 255));
}

TEST(BmpFormatTest, writtenPalettedImageReadsBackWithItsPalette) {
    auto image = makeRef<Image8Pal>(Point(5, 2));
    auto palette = makeRef<Palette>();
    for (int i = 0; i < 5; ++i) palette->colors().push_back(Color(static_cast<std::uint8_t>(i * 50), 1, 2, 255));
    image->setPalette(palette);
    for (int x = 0; x < 5; ++x) {
        image->row(0)[x] = static_cast<std::uint8_t>(x);
        // The second row counts down, so rows written or read in the wrong order would not match.
        image->row(1)[x] = static_cast<std::uint8_t>(4 - x);
    }
    const auto written = writeWith([&](BOStream& out) { return writeBmpImage(*image, out); });
    Ref<Image> back = readBmp(written.bytes);
    ASSERT_TRUE(back);
    ASSERT_NE(dynamic_cast<Image8Pal*>(back.get()), nullptr);
    for (int y = 0; y < 2; ++y) EXPECT_EQ(rowBytes(*back, y, 1), rowBytes(*image, y, 1));
    // Entry 4 is the last one written (4 * 50 = 200), so a palette cut short would show here.
    EXPECT_EQ(back->palette()->colors()[4], Color(200, 1, 2, 255));
}

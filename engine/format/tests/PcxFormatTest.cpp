/*
 * Checks the PCX reader and writer against files held in memory. Reader tests describe a file in a
 * PcxLayout, let pcxFile turn it into bytes and decode these with readPcx. The run-length bytes
 * are given just as they stand in the file, so broken and unusual encodings can be tested too.
 * Writer tests pass an image to writePcxImage, catch the output through writeWith, and compare it
 * byte by byte, read it back or check that nothing was written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format/PcxFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using formatfixtures::byteAt;
using formatfixtures::le16At;
using formatfixtures::readWith;
using formatfixtures::writeWith;
using testsupport::ByteBuilder;
using testsupport::WarningCapture;

namespace {

// Both corners are inclusive, so the width is xmax - xmin + 1 and the defaults describe one pixel.
// Nothing ties rows, bytesPerLine and the corners together: a test that changes one has to keep
// the others in step, unless the mismatch is its subject.
struct PcxLayout {
    std::uint16_t xmin = 0;
    std::uint16_t ymin = 0;
    std::uint16_t xmax = 0;
    std::uint16_t ymax = 0;
    std::uint8_t planes = 1;
    std::uint16_t bytesPerLine = 0;
    std::vector<std::uint8_t> rows;
    std::uint8_t marker = 12;
    /// Palette entries written (768 bytes in a whole file).
    std::size_t paletteBytes = 768;
};

std::string pcxFile(const PcxLayout& layout) {
    ByteBuilder b;
    b.u8(10).u8(5).u8(1).u8(8).u16(layout.xmin).u16(layout.ymin).u16(layout.xmax).u16(layout.ymax);
    // The header must come to 128 bytes: 12 are written above, and 4 + 48 + 1 + 1 + 2 + 2 + 58 =
    // 116 follow here, which puts planes at offset 65 and bytesPerLine at 66.
    b.u16(320).u16(240).fill(48, 0).u8(0).u8(layout.planes).u16(layout.bytesPerLine).u16(1).fill(58, 0);
    b.bytes(layout.rows).u8(layout.marker);
    // Entry i is red i, green 255 - i, blue i / 2.
    for (std::size_t i = 0; i < layout.paletteBytes / 3; ++i) {
        // Entry 200 is stored as 200, 55, 100. A paletteBytes of 300 stops after 100 entries.
        b.u8(static_cast<std::uint8_t>(i)).u8(static_cast<std::uint8_t>(255 - i)).u8(static_cast<std::uint8_t>(i / 2));
    }
    return b.str();
}

Ref<Image> readPcx(const std::string& bytes) {
    PcxFormat format;
    return readWith(format, bytes);
}

// Takes width() bytes, so it suits images of one byte per pixel and leaves out any padding.
std::vector<std::uint8_t> rowOf(const Image& image, std::int32_t y) {
    return std::vector<std::uint8_t>(image.row(y), image.row(y) + image.width());
}

}  // namespace

TEST(PcxFormatTest, answersItsNameExtensionAndHeader) {
    PcxFormat format;
    EXPECT_EQ(format.className(), "PcxFormat");
    EXPECT_EQ(format.extension(), "pcx");
    EXPECT_EQ(format.headerSize(), 4u);
    const std::uint8_t good[4] = {10, 5, 1, 8};
    const std::uint8_t rawEncoding[4] = {10, 5, 0, 8};
    const std::uint8_t fourBits[4] = {10, 5, 1, 4};
    EXPECT_TRUE(format.matchesHeader(good));
    EXPECT_FALSE(format.matchesHeader(rawEncoding));
    EXPECT_FALSE(format.matchesHeader(fourBits));
}

// A byte with its two top bits set starts a run: the low six bits are the count and the next byte
// is the value, so 0xC3 7 gives 7, 7, 7. A pixel value from 192 up would look like such a byte and
// has to be wrapped in a run of one, as in 0xC1 200.
TEST(PcxFormatTest, decodesRunsLiteralsAndEscapedBytesWithThePalette) {
    PcxLayout layout;
    layout.xmin = 10;
    layout.xmax = 13;
    layout.ymin = 5;
    layout.ymax = 6;
    layout.bytesPerLine = 4;
    // Row 0: a run of three 7s, a literal 9. Row 1: an escaped 200, a run of
    // three 193s (a run byte as the value).
    layout.rows = {0xC3, 7, 9, 0xC1, 200, 0xC3, 193};
    Ref<Image> image = readPcx(pcxFile(layout));
    ASSERT_TRUE(image);
    ASSERT_NE(dynamic_cast<Image8Pal*>(image.get()), nullptr);
    ASSERT_EQ(image->size(), Point(4, 2));
    EXPECT_EQ(rowOf(*image, 0), (std::vector<std::uint8_t>{7, 7, 7, 9}));
    EXPECT_EQ(rowOf(*image, 1), (std::vector<std::uint8_t>{200, 193, 193, 193}));
    ASSERT_EQ(image->palette()->size(), 256u);
    EXPECT_EQ(image->palette()->colors()[0], Color(0, 255, 0, 255));
    EXPECT_EQ(image->palette()->colors()[200], Color(100, 55, 200, 255));
}

TEST(PcxFormatTest, readsTheEncodedPaddingOfOddWidthLines) {
    PcxLayout layout;
    layout.xmax = 2;
    layout.ymax = 1;
    layout.bytesPerLine = 4;
    // Each line is four bytes: three pixels and a pad byte, the pad inside a run.
    layout.rows = {1, 2, 0xC2, 3, 4, 5, 6, 0};
    Ref<Image> image = readPcx(pcxFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(rowOf(*image, 0), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(rowOf(*image, 1), (std::vector<std::uint8_t>{4, 5, 6}));
}

TEST(PcxFormatTest, dropsTheRestOfARunThatPassesTheLineEnd) {
    PcxLayout layout;
    layout.xmax = 2;
    layout.ymax = 1;
    layout.bytesPerLine = 3;
    layout.rows = {1, 0xFF, 2, 3, 4, 5};
    Ref<Image> image = readPcx(pcxFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(rowOf(*image, 0), (std::vector<std::uint8_t>{1, 2, 2}));
    EXPECT_EQ(rowOf(*image, 1), (std::vector<std::uint8_t>{3, 4, 5}));
}

// 0xC0 has a count of 0, yet its value byte 9 is still consumed; otherwise 9 would become the
// first pixel.
TEST(PcxFormatTest, aZeroLengthRunWritesNothing) {
    PcxLayout layout;
    layout.xmax = 1;
    layout.bytesPerLine = 2;
    layout.rows = {0xC0, 9, 1, 2};
    Ref<Image> image = readPcx(pcxFile(layout));
    ASSERT_TRUE(image);
    EXPECT_EQ(rowOf(*image, 0), (std::vector<std::uint8_t>{1, 2}));
}

TEST(PcxFormatTest, warnsWhenThePaletteMarkerIsNot12) {
    PcxLayout layout;
    layout.rows = {5};
    layout.marker = 10;
    WarningCapture warnings;
    EXPECT_FALSE(readPcx(pcxFile(layout)));
    EXPECT_EQ(warnings.count(), 1u);
    // The capture is searched for this text, so the wording, with the small p of pcxFormat, has to
    // change here and in the reader together.
    EXPECT_TRUE(warnings.contains("pcxFormat::read() - palette confirm was not 12"));
    EXPECT_TRUE(warnings.contains("format/format-pcx"));
}

TEST(PcxFormatTest, aFileOfSeveralPlanesIsReadAsOnePlaneAndRefusedWithTheWarning) {
    struct Case {
        const char* name;
        std::uint8_t planes;
        std::vector<std::uint8_t> rows;
    };
    const Case cases[] = {
        // 2 x 1 pixels in three planes (red, green, blue lines): read as one
        // plane, the green line stands where the palette marker should be.
        {"24-bit", 3, {1, 2, 3, 4, 5, 6}},
        // Even when that byte happens to be 12 the palette is not there.
        {"24-bit, green line starting with 12", 3, {1, 2, 12, 4, 5, 6}},
        {"two planes", 2, {1, 2, 12, 4}},
    };
    // The reader takes 1, 2 as the whole row. In the first case it then meets 3, which is no
    // marker. In the others it meets 12 with more than 768 bytes behind it, so the marker alone
    // would pass and the plane count has to decide.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcxLayout layout;
        layout.xmax = 1;
        layout.bytesPerLine = 2;
        layout.planes = c.planes;
        layout.rows = c.rows;
        layout.marker = 7;  // with no palette, what follows is anything
        WarningCapture warnings;
        EXPECT_FALSE(readPcx(pcxFile(layout)));
        EXPECT_EQ(warnings.count(), 1u);
        EXPECT_TRUE(warnings.contains("pcxFormat::read() - palette confirm was not 12"));
    }
}

TEST(PcxFormatTest, refusesDamagedAndUnsupportedFilesWithoutAMessage) {
    struct Case {
        const char* name;
        void (*change)(PcxLayout&);
    };
    const Case cases[] = {
        {"short palette", [](PcxLayout& l) { l.paletteBytes = 300; }},
        {"rows cut short",
         [](PcxLayout& l) {
             l.rows = {0xC1};
             l.paletteBytes = 0;
             l.marker = 0xC1;
         }},
        {"width 0 (xmax one below xmin)",
         [](PcxLayout& l) {
             // The width becomes 4 - 5 + 1 = 0.
             l.xmin = 5;
             l.xmax = 4;
         }},
        {"width 65535", [](PcxLayout& l) { l.xmax = 65534; }},
        {"more lines than bytes", [](PcxLayout& l) { l.ymax = 10000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcxLayout layout;
        // Set before change runs, so a case can replace the rows. Unlike a wrong marker, these
        // files must be refused in silence. A ymax of 10000, for example, asks for 10001 lines
        // from a file of 128 + 1 + 1 + 768 = 898 bytes.
        layout.rows = {5};
        c.change(layout);
        WarningCapture warnings;
        EXPECT_FALSE(readPcx(pcxFile(layout)));
        EXPECT_EQ(warnings.count(), 0u);
    }
    // 100 bytes end inside the 128-byte header.
    EXPECT_FALSE(readPcx(pcxFile(PcxLayout()).substr(0, 100)));
}

TEST(PcxFormatTest, writtenImagesReadBackWithTheirPalette) {
    // 1, 3 and 131 are odd and need a pad byte. 70 and 131 are longer than the 63 a run can hold,
    // so row 1 has to split into 63 + 7 and 63 + 63 + 5.
    for (std::int32_t width : {1, 2, 3, 70, 131}) {
        SCOPED_TRACE(width);
        auto image = makeRef<Image8Pal>(Point(width, 3));
        auto palette = makeRef<Palette>();
        for (int i = 0; i < 256; ++i) {
            palette->colors().push_back(Color(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i ^ 0x55),
                                              static_cast<std::uint8_t>(255 - i), 255));
        }
        image->setPalette(palette);
        for (std::int32_t x = 0; x < width; ++x) {
            image->row(0)[x] = static_cast<std::uint8_t>(x * 13);  // literals, many of them >= 192
            image->row(1)[x] = 250;                                // one long run of an escaped value
            image->row(2)[x] = static_cast<std::uint8_t>(x / 2);   // runs of two
        }
        const auto written = writeWith([&](BOStream& out) { return writePcxImage(*image, out); });
        EXPECT_EQ(written.answer, static_cast<std::int32_t>(written.bytes.size()));
        ASSERT_GE(written.bytes.size(), 128u + 769u);
        // The marker and 256 * 3 = 768 palette bytes close the file, so the marker sits 769 from
        // the end.
        EXPECT_EQ(written.bytes[written.bytes.size() - 769], 12);
        Ref<Image> back = readPcx(written.bytes);
        ASSERT_TRUE(back);
        for (std::int32_t y = 0; y < 3; ++y) EXPECT_EQ(rowOf(*back, y), rowOf(*image, y));
        EXPECT_EQ(back->palette()->colors(), palette->colors());
    }
}

TEST(PcxFormatTest, writesTheHeaderRowsAndPaletteByteForByte) {
    // 3 x 2 pixels: an odd width, so every line carries one pad byte.
    auto image = makeRef<Image8Pal>(Point(3, 2));
    auto palette = makeRef<Palette>();
    for (int i = 0; i < 256; ++i) {
        palette->colors().push_back(Color(static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 2),
                                          static_cast<std::uint8_t>(i), 255));
    }
    image->setPalette(palette);
    const std::uint8_t indices[2][3] = {{1, 200, 200}, {7, 7, 7}};
    for (int y = 0; y < 2; ++y) std::copy(indices[y], indices[y] + 3, image->row(y));
    const auto written = writeWith([&](BOStream& out) { return writePcxImage(*image, out); });
    const std::string& f = written.bytes;
    ASSERT_EQ(f.size(), 128u + 4u + 3u + 1u + 768u);
    EXPECT_EQ(written.answer, static_cast<std::int32_t>(f.size()));
    EXPECT_EQ(byteAt(f, 0), 10u);    // manufacturer
    EXPECT_EQ(byteAt(f, 1), 5u);     // version
    EXPECT_EQ(byteAt(f, 2), 1u);     // run-length encoding
    EXPECT_EQ(byteAt(f, 3), 8u);     // bits per pixel
    EXPECT_EQ(le16At(f, 4), 0u);     // xmin
    EXPECT_EQ(le16At(f, 6), 0u);     // ymin
    EXPECT_EQ(le16At(f, 8), 2u);     // xmax
    EXPECT_EQ(le16At(f, 10), 1u);    // ymax
    EXPECT_EQ(le16At(f, 12), 320u);  // horizontal resolution
    EXPECT_EQ(le16At(f, 14), 240u);  // vertical resolution
    EXPECT_EQ(byteAt(f, 65), 1u);    // planes
    EXPECT_EQ(le16At(f, 66), 4u);    // bytes per line: even
    // Samples of the bytes the writer leaves at zero around the fields checked above. Offset 68 is
    // 1 in the files pcxFile makes, so the two headers differ there.
    for (std::size_t i : {16u, 40u, 63u, 64u, 68u, 69u, 100u, 127u}) EXPECT_EQ(byteAt(f, i), 0u) << i;
    // Line 0: 1, a run of two 200s, the pad 0. Line 1: a run of three 7s, the pad.
    EXPECT_EQ(f.substr(128, 7), std::string("\x01\xC2\xC8\x00\xC3\x07\x00", 7));
    EXPECT_EQ(byteAt(f, 135), 12u);
    // Palette entries as red, green, blue.
    for (std::size_t i : {0u, 1u, 200u, 255u}) {
        SCOPED_TRACE(i);
        // Color takes blue first, so red is i. Entry 200 starts at 136 + 600 = 736 and holds 200,
        // 400 & 255 = 144 and 55.
        EXPECT_EQ(byteAt(f, 136 + 3 * i), i);
        EXPECT_EQ(byteAt(f, 137 + 3 * i), (i * 2) & 255);
        EXPECT_EQ(byteAt(f, 138 + 3 * i), 255 - i);
    }
}

TEST(PcxFormatTest, writesRunsOfAtMost63) {
    auto image = makeRef<Image8Pal>(Point(64, 1));
    // This palette has no entries, yet the file must still carry all 768 palette bytes.
    image->setPalette(makeRef<Palette>());
    std::fill(image->row(0), image->row(0) + 64, 5);
    const auto written = writeWith([&](BOStream& out) { return writePcxImage(*image, out); });
    ASSERT_EQ(written.bytes.size(), 128u + 3u + 769u);
    // 64 equal pixels need a run of 63, 0xC0 | 63 = 0xFF, and one more; that last 5 is below 192
    // and can stand as a literal.
    EXPECT_EQ(written.bytes.substr(128, 3), std::string("\xFF\x05\x05", 3));
}

TEST(PcxFormatTest, refusesToWriteImagesWithoutAPalette) {
    auto image = makeRef<Image24>(Point(2, 2));
    WarningCapture warnings;
    const auto written = writeWith([&](BOStream& out) { return writePcxImage(*image, out); });
    EXPECT_EQ(written.answer, 0);
    // Not even a header may come out, so the refusal has to come before the first write.
    EXPECT_TRUE(written.bytes.empty());
    EXPECT_TRUE(warnings.contains("cannot save non 8bit pcx files"));
}

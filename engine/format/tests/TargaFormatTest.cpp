/*
 * Checks the TGA reader and writer on files held in memory. tgaHeader starts a file, pixel24
 * appends pixels to it, readTga decodes the bytes and color24 gives the colour expected back; a
 * refused file shows as a null image. The writer tests catch what writeTgaImage puts out and
 * either compare its bytes or feed it to the reader again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format/TargaFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "tests/support/ByteBuilder.h"

using formatfixtures::byteAt;
using formatfixtures::le16At;
using formatfixtures::readWith;
using formatfixtures::writeWith;
using testsupport::ByteBuilder;

namespace {

// Builds the 18 header bytes: ID length, colour map type and image type, nine zero bytes for the
// colour map and the origin, then width, height, bits and descriptor. TGA stores its 16-bit
// numbers low byte first.
ByteBuilder tgaHeader(std::uint8_t imageType, std::uint16_t width, std::uint16_t height, std::uint8_t bits,
                      std::uint8_t descriptor, std::uint8_t idLength = 0, std::uint8_t colorMapType = 0) {
    ByteBuilder b;
    b.u8(idLength).u8(colorMapType).u8(imageType).u16(0).u16(0).u8(0).u16(0).u16(0).u16(width).u16(height);
    b.u8(bits).u8(descriptor);
    return b;
}

Ref<Image> readTga(const std::string& bytes) {
    TargaFormat format;
    return readWith(format, bytes);
}

/// A 24-bit pixel whose blue byte is the value, green value + 1, red value + 2.
void pixel24(ByteBuilder& b, std::uint8_t v) {
    b.u8(v).u8(static_cast<std::uint8_t>(v + 1)).u8(static_cast<std::uint8_t>(v + 2));
}

// The counterpart of pixel24, to be changed together with it: Color takes blue, green, red, alpha,
// the order of the bytes in the file. Alpha is 255 because a 24-bit pixel has none.
Color color24(std::uint8_t v) {
    return Color(v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2), 255);
}

}  // namespace

TEST(TargaFormatTest, answersItsNameExtensionAndHeader) {
    TargaFormat format;
    EXPECT_EQ(format.className(), "TargaFormat");
    EXPECT_EQ(format.extension(), "tga");
    // One less than the 18 bytes tgaHeader builds: offsets 0 to 16 end with the bits byte and
    // leave out the descriptor.
    EXPECT_EQ(format.headerSize(), 17u);
    EXPECT_TRUE(format.matchesHeader(tgaHeader(2, 1, 1, 24, 0).data().data()));
    EXPECT_TRUE(format.matchesHeader(tgaHeader(10, 1, 1, 32, 0).data().data()));
    EXPECT_FALSE(format.matchesHeader(tgaHeader(1, 1, 1, 24, 0, 0, 1).data().data()));
    EXPECT_FALSE(format.matchesHeader(tgaHeader(2, 1, 1, 16, 0).data().data()));
}

// Bit 0x20 puts the first file row at the top and bit 0x10 starts each row at the right. With 0x10
// on a 2 x 2 image, the file pixels 10, 20 and 30 land on (1, 1), (0, 1) and (1, 0).
TEST(TargaFormatTest, placesTheFirstFilePixelByTheDescriptorBits) {
    struct Case {
        std::uint8_t descriptor;
        Point firstPixel;
    };
    const Case cases[] = {
        {0x00, Point(0, 1)},  // bottom-up, left to right
        {0x20, Point(0, 0)},  // top-down
        {0x10, Point(1, 1)},  // right to left
        {0x30, Point(1, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.descriptor));
        ByteBuilder b = tgaHeader(2, 2, 2, 24, c.descriptor);
        for (std::uint8_t v : {10, 20, 30, 40}) pixel24(b, v);
        Ref<Image> image = readTga(b.str());
        ASSERT_TRUE(image);
        ASSERT_NE(dynamic_cast<Image32*>(image.get()), nullptr);
        ASSERT_TRUE(image->format().isStandard32());
        EXPECT_EQ(image->getPixel(c.firstPixel), color24(10));
        // The second file pixel is the next one along the same file row.
        const Point second(c.firstPixel.x == 0 ? 1 : 0, c.firstPixel.y);
        EXPECT_EQ(image->getPixel(second), color24(20));
        // The third starts the other image row.
        EXPECT_EQ(image->getPixel(Point(c.firstPixel.x, 1 - c.firstPixel.y)), color24(30));
    }
}

TEST(TargaFormatTest, keeps32BitAlphaAndSkipsTheImageId) {
    // The 3 announces an ID field of three bytes, which "abc" fills. A reader that did not skip it
    // would take 'a' (97) for the blue byte instead of 1.
    ByteBuilder b = tgaHeader(2, 1, 1, 32, 0x28, 3);
    b.raw("abc").u8(1).u8(2).u8(3).u8(77);
    Ref<Image> image = readTga(b.str());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixel(Point(0, 0)), Color(1, 2, 3, 77));
}

TEST(TargaFormatTest, decodesRunAndRawPacketsAcrossRowEnds) {
    // In a packet byte the high bit marks a run and the low seven bits hold the count less one, so
    // 0x82 repeats one pixel three times. The packets' 3 + 2 + 1 pixels fill the 3 x 2 image
    // exactly.
    ByteBuilder b = tgaHeader(10, 3, 2, 24, 0x20);
    // A run of three (0x82), then raw packets of two and one.
    b.u8(0x82);
    pixel24(b, 10);
    b.u8(0x01);
    pixel24(b, 20);
    pixel24(b, 30);
    b.u8(0x00);
    pixel24(b, 40);
    Ref<Image> image = readTga(b.str());
    ASSERT_TRUE(image);
    for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(image->getPixel(Point(x, 0)), color24(10));
    EXPECT_EQ(image->getPixel(Point(0, 1)), color24(20));
    EXPECT_EQ(image->getPixel(Point(1, 1)), color24(30));
    EXPECT_EQ(image->getPixel(Point(2, 1)), color24(40));
}

TEST(TargaFormatTest, aRunPacketCrossingARowContinuesOnTheNextRow) {
    // Descriptor 0 stores the bottom row first, so the run fills (0, 1) and (1, 1) and its third
    // pixel goes to (0, 0). 0x80 is a run of one for the pixel left over.
    ByteBuilder b = tgaHeader(10, 2, 2, 32, 0);
    b.u8(0x82).u8(1).u8(2).u8(3).u8(4);  // three pixels: the bottom row and one more
    b.u8(0x80).u8(5).u8(6).u8(7).u8(8);
    Ref<Image> image = readTga(b.str());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixel(Point(0, 1)), Color(1, 2, 3, 4));
    EXPECT_EQ(image->getPixel(Point(1, 1)), Color(1, 2, 3, 4));
    EXPECT_EQ(image->getPixel(Point(0, 0)), Color(1, 2, 3, 4));
    EXPECT_EQ(image->getPixel(Point(1, 0)), Color(5, 6, 7, 8));
}

TEST(TargaFormatTest, cutsAPacketThatRunsPastTheLastPixel) {
    ByteBuilder b = tgaHeader(10, 2, 1, 24, 0);
    // A run of 128 (0x7F + 1) for an image of two pixels: the surplus must be dropped and the file
    // still accepted.
    b.u8(0xFF);
    pixel24(b, 9);
    Ref<Image> image = readTga(b.str());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getPixel(Point(1, 0)), color24(9));
}

TEST(TargaFormatTest, refusesUnsupportedAndShortFiles) {
    auto plain = [](std::uint16_t w, std::uint16_t h, std::size_t pixelBytes) {
        ByteBuilder b = tgaHeader(2, w, h, 24, 0);
        b.fill(pixelBytes, 1);
        return b.str();
    };
    ByteBuilder rle = tgaHeader(10, 4, 1, 24, 0);
    rle.u8(0x03);
    pixel24(rle, 1);
    pixel24(rle, 2);
    ByteBuilder colorMapped = tgaHeader(1, 1, 1, 8, 0, 0, 1);
    // Room for 256 palette entries of three bytes and one index byte, so the file is not turned
    // down merely for being short.
    colorMapped.fill(3 * 256 + 1, 0);
    ByteBuilder sixteenBits = tgaHeader(2, 1, 1, 16, 0);
    sixteenBits.u16(0x7FFF);
    // The sizes behind the cases: 2 x 2 pixels of 3 bytes need 12 and get 11; 65535 x 65535 x 3 is
    // about 12.9 billion, more than 32 bits hold; 1000 x 1000 needs 3,000,000 bytes and gets 30.
    const std::pair<const char*, std::string> cases[] = {
        {"colour-mapped", colorMapped.str()},
        {"16 bits", sixteenBits.str()},
        {"short header", plain(1, 1, 3).substr(0, 17)},
        {"pixels cut short", plain(2, 2, 11)},
        {"raw packet cut short", rle.str()},
        {"width 0", plain(0, 5, 30)},
        {"huge sides", plain(65535, 65535, 30)},
        {"more pixels than bytes", plain(1000, 1000, 30)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(readTga(bytes)) << name;
}

TEST(TargaFormatTest, writtenImagesReadBackWithAndWithoutAlpha) {
    auto image = makeRef<Image32>(Point(3, 2));
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 3; ++x) {
            image->setPixel(Point(x, y),
                            Color(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                  static_cast<std::uint8_t>(x * y + 9), static_cast<std::uint8_t>(50 + x)));
        }
    }
    for (bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha);
        const auto written = writeWith([&](BOStream& out) { return writeTgaImage(*image, out, withAlpha); });
        EXPECT_EQ(written.answer, static_cast<std::int32_t>(written.bytes.size()));
        EXPECT_EQ(written.bytes.size(), 18u + 6u * (withAlpha ? 4u : 3u));
        EXPECT_EQ(static_cast<std::uint8_t>(written.bytes[17]), 0);
        Ref<Image> back = readTga(written.bytes);
        ASSERT_TRUE(back);
        for (std::int32_t y = 0; y < 2; ++y) {
            for (std::int32_t x = 0; x < 3; ++x) {
                Color expected = image->getPixel(Point(x, y));
                // Without alpha the file has no place for 50 + x, so the reader is expected to
                // fill in 255.
                if (!withAlpha) expected.a = 255;
                EXPECT_EQ(back->getPixel(Point(x, y)), expected);
            }
        }
    }
}

TEST(TargaFormatTest, writesTheHeaderAndBottomUpPixelsByteForByte) {
    auto image = makeRef<Image32>(Point(2, 3));
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 2; ++x) {
            // The channels take v to v + 3 and the pixels' values lie at least 4 apart, so no
            // value occurs twice and each pixel byte in the file tells its pixel and channel.
            const auto v = static_cast<std::uint8_t>(16 * y + 4 * x);
            image->setPixel(Point(x, y), Color(v, static_cast<std::uint8_t>(v + 1), static_cast<std::uint8_t>(v + 2),
                                               static_cast<std::uint8_t>(v + 3)));
        }
    }
    for (bool withAlpha : {false, true}) {
        SCOPED_TRACE(withAlpha);
        const std::size_t bytesPerPixel = withAlpha ? 4 : 3;
        const auto written = writeWith([&](BOStream& out) { return writeTgaImage(*image, out, withAlpha); });
        const std::string& f = written.bytes;
        ASSERT_EQ(f.size(), 18u + 6u * bytesPerPixel);
        EXPECT_EQ(byteAt(f, 0), 0u);  // no image ID
        EXPECT_EQ(byteAt(f, 1), 0u);  // no colour map
        EXPECT_EQ(byteAt(f, 2), 2u);  // uncompressed true colour
        for (std::size_t i = 3; i < 12; ++i) EXPECT_EQ(byteAt(f, i), 0u) << i;
        EXPECT_EQ(le16At(f, 12), 2u);  // width
        EXPECT_EQ(le16At(f, 14), 3u);  // height
        EXPECT_EQ(byteAt(f, 16), withAlpha ? 32u : 24u);
        EXPECT_EQ(byteAt(f, 17), 0u);  // bottom-up, left to right
        // The first file pixel is the bottom-left one (x 0, y 2: value 32),
        // the last the top-right one (x 1, y 0: value 4).
        const std::size_t last = 18 + 5 * bytesPerPixel;
        EXPECT_EQ(byteAt(f, 18), 32u);  // blue
        EXPECT_EQ(byteAt(f, 19), 33u);  // green
        EXPECT_EQ(byteAt(f, 20), 34u);  // red
        // Five pixels come before the last one, so it starts at 18 + 5 * 3 = 33, or at 38 with
        // alpha.
        EXPECT_EQ(byteAt(f, last), 4u);
        EXPECT_EQ(byteAt(f, last + 2), 6u);
        if (withAlpha) {
            EXPECT_EQ(byteAt(f, 21), 35u);
            EXPECT_EQ(byteAt(f, last + 3), 7u);
        } else {
            EXPECT_EQ(byteAt(f, 21), 36u);  // the next pixel follows at once
        }
    }
}

TEST(TargaFormatTest, writesAnyImageKindThroughItsColours) {
    auto image = makeRef<Image8Gray>(Point(1, 1));
    // The single byte 90 must reach the file as blue, green and red alike.
    image->row(0)[0] = 90;
    const auto written = writeWith([&](BOStream& out) { return writeTgaImage(*image, out, false); });
    Ref<Image> back = readTga(written.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getPixel(Point(0, 0)), Color(90, 90, 90, 255));
}

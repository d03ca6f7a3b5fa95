/*
 * Checks the PNG reader over colour types, bit depths, interlacing and damaged input. patternPng
 * makes a PngSpec with raw samples and encodePng turns it into a file; the expected pixels are
 * worked out from the same samples, without the reader's help. read() must keep alpha inside one
 * image, while readAll() must give it back as a second grey image, so files with alpha have a
 * different expectation for each. Pixels are compared through pixelBytes, so that row padding
 * plays no part.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/format/PngFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"

using formatfixtures::encodePng;
using formatfixtures::patternPng;
using formatfixtures::PngSpec;

namespace {

std::vector<Ref<Image>> readAllPng(const std::string& bytes) {
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    PngFormat format;
    std::vector<Ref<Image>> images{Ref<Image>()};  // readAll must empty it first
    const int count = format.readAll(in, images);
    // EXPECT and not ASSERT, since GoogleTest's fatal checks need a function that returns void.
    // The count must match the vector as it was left, so the null Ref put in above may not linger.
    EXPECT_EQ(count, static_cast<int>(images.size()));
    return images;
}

Ref<Image> readPng(const std::string& bytes) {
    PngFormat format;
    return formatfixtures::readWith(format, bytes);
}

/// Every pixel's bytes, row by row, without any padding.
std::vector<std::uint8_t> pixelBytes(const Image& image) {
    std::vector<std::uint8_t> bytes;
    // Counts only real pixel bytes: 5 pixels of an Image24 give 15, whatever the row's full length
    // in memory.
    const std::size_t line = static_cast<std::size_t>(image.width()) * image.format().bytesPerPixel();
    for (std::int32_t y = 0; y < image.height(); ++y) bytes.insert(bytes.end(), image.row(y), image.row(y) + line);
    return bytes;
}

/// What libpng's transformations must make of one sample: the high byte of
/// 16-bit samples, small samples unscaled.
std::uint8_t decoded(const PngSpec& spec, int x, int y, int channel) {
    const int channels = formatfixtures::pngChannels(spec.colorType);
    // Samples are interleaved by channel: in an RGB file 13 wide, x = 2, y = 1, channel 2 is at
    // (13 + 2) * 3 + 2 = 47.
    const std::uint16_t sample = spec.samples[(static_cast<std::size_t>(y) * static_cast<std::size_t>(spec.width) +
                                               static_cast<std::size_t>(x)) *
                                                  static_cast<std::size_t>(channels) +
                                              static_cast<std::size_t>(channel)];
    // A 16-bit 0x1234 becomes 0x12 without rounding, and a 4-bit grey 9 stays 9 instead of being
    // stretched to 153.
    return static_cast<std::uint8_t>(spec.bitDepth == 16 ? sample >> 8 : sample);
}

/// The bytes read() must produce for the description.
std::vector<std::uint8_t> expectedKeptAlpha(const PngSpec& spec) {
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            // PNG stores red first and the images store blue first, so colour channels are taken
            // as 2, 1, 0. Grey and palette files keep one byte per pixel, which for a palette is
            // the index and not the colour.
            switch (spec.colorType) {
                case PNG_COLOR_TYPE_GRAY:
                case PNG_COLOR_TYPE_PALETTE:
                    bytes.push_back(decoded(spec, x, y, 0));
                    break;
                case PNG_COLOR_TYPE_RGB:
                    bytes.insert(bytes.end(), {decoded(spec, x, y, 2), decoded(spec, x, y, 1), decoded(spec, x, y, 0)});
                    break;
                case PNG_COLOR_TYPE_GRAY_ALPHA: {
                    // Grey is repeated for blue, green and red to fill a 32-bit pixel: grey 80
                    // with alpha 20 gives 80, 80, 80, 20.
                    const std::uint8_t grey = decoded(spec, x, y, 0);
                    bytes.insert(bytes.end(), {grey, grey, grey, decoded(spec, x, y, 1)});
                    break;
                }
                default:
                    bytes.insert(bytes.end(), {decoded(spec, x, y, 2), decoded(spec, x, y, 1), decoded(spec, x, y, 0),
                                               decoded(spec, x, y, 3)});
            }
        }
    }
    return bytes;
}

struct DepthCase {
    int colorType;
    int bitDepth;
};

// These 15 pairs are all that the PNG standard allows: a palette has no depth 16, and RGB and the
// alpha types start at 8.
const DepthCase kEveryDepth[] = {
    {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},      {PNG_COLOR_TYPE_GRAY, 4},
    {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},     {PNG_COLOR_TYPE_RGB, 8},
    {PNG_COLOR_TYPE_RGB, 16},        {PNG_COLOR_TYPE_PALETTE, 1},   {PNG_COLOR_TYPE_PALETTE, 2},
    {PNG_COLOR_TYPE_PALETTE, 4},     {PNG_COLOR_TYPE_PALETTE, 8},   {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

}  // namespace

TEST(PngFormatTest, answersItsNameExtensionAndSignature) {
    PngFormat format;
    EXPECT_EQ(format.className(), "PngFormat");
    EXPECT_EQ(format.extension(), "png");
    EXPECT_EQ(format.headerSize(), 8u);
    const std::uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    // Differs from the signature in the last byte alone, so a check of fewer than eight bytes
    // would not be enough.
    const std::uint8_t damaged[8] = {137, 80, 78, 71, 13, 10, 26, 0};
    EXPECT_TRUE(format.matchesHeader(signature));
    EXPECT_FALSE(format.matchesHeader(damaged));
}

TEST(PngFormatTest, readDecodesEveryColourTypeAtEveryBitDepthPlainAndInterlaced) {
    for (const DepthCase& c : kEveryDepth) {
        // Declared outside the inner loop because the plain pass, which runs first, fills it for
        // the interlaced pass to compare with.
        std::vector<std::uint8_t> plainBytes;
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE("colour type " + std::to_string(c.colorType) + " depth " + std::to_string(c.bitDepth) +
                         (interlaced ? " interlaced" : ""));
            // Neither side is a multiple of 8: a 1-bit row takes two bytes with three bits unused,
            // and the interlaced passes end in partial blocks.
            const PngSpec spec = patternPng(13, 11, c.colorType, c.bitDepth, interlaced);
            const std::string file = encodePng(spec);
            ASSERT_FALSE(file.empty());
            Ref<Image> image = readPng(file);
            ASSERT_TRUE(image);
            ASSERT_EQ(image->size(), Point(13, 11));
            switch (c.colorType) {
                case PNG_COLOR_TYPE_GRAY:
                    EXPECT_NE(dynamic_cast<Image8Gray*>(image.get()), nullptr);
                    break;
                case PNG_COLOR_TYPE_RGB:
                    EXPECT_NE(dynamic_cast<Image24*>(image.get()), nullptr);
                    break;
                case PNG_COLOR_TYPE_PALETTE:
                    EXPECT_NE(dynamic_cast<Image8Pal*>(image.get()), nullptr);
                    break;
                default:
                    EXPECT_NE(dynamic_cast<Image32*>(image.get()), nullptr);
                    EXPECT_TRUE(image->format().isStandard32());
            }
            const std::vector<std::uint8_t> bytes = pixelBytes(*image);
            EXPECT_EQ(bytes, expectedKeptAlpha(spec));
            if (interlaced) {
                EXPECT_EQ(bytes, plainBytes);
            } else {
                plainBytes = bytes;
            }
        }
    }
}

TEST(PngFormatTest, palettedFilesGet256OpaqueEntriesAndIgnoreTransparency) {
    PngSpec spec = patternPng(4, 4, PNG_COLOR_TYPE_PALETTE, 4, false);
    // Makes the 16 entries fully transparent. The colours must still come out with alpha 255, and
    // the list is filled to 256 entries though a 4-bit index reaches only 16.
    spec.paletteAlpha.assign(16, 0);
    Ref<Image> image = readPng(encodePng(spec));
    ASSERT_TRUE(image);
    ASSERT_NE(image->palette(), nullptr);
    const std::vector<Color>& colors = image->palette()->colors();
    ASSERT_EQ(colors.size(), 256u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(colors[i], Color(spec.palette[i].blue, spec.palette[i].green, spec.palette[i].red, 255)) << i;
    }
}

TEST(PngFormatTest, readAllSplitsAlphaIntoASecondGreyImage) {
    for (const DepthCase& c : kEveryDepth) {
        SCOPED_TRACE("colour type " + std::to_string(c.colorType) + " depth " + std::to_string(c.bitDepth));
        // Depth 8 files are interlaced and the others are not, which covers both kinds without
        // another loop.
        const PngSpec spec = patternPng(5, 3, c.colorType, c.bitDepth, c.bitDepth == 8);
        const std::vector<Ref<Image>> images = readAllPng(encodePng(spec));
        const bool hasAlpha = c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA || c.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
        if (!hasAlpha) {
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(pixelBytes(*images[0]), expectedKeptAlpha(spec));
            continue;
        }
        ASSERT_EQ(images.size(), 2u);
        // A grey file with alpha stays one byte per pixel here, while read() turns it into 32-bit
        // pixels. Alpha is channel 3 for RGB and channel 1 for grey. The 5 x 3 pixels of an RGB
        // file give 45 colour bytes and 15 alpha bytes.
        const bool colour = c.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
        if (colour) {
            EXPECT_NE(dynamic_cast<Image24*>(images[0].get()), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<Image8Gray*>(images[0].get()), nullptr);
        }
        EXPECT_NE(dynamic_cast<Image8Gray*>(images[1].get()), nullptr);
        std::vector<std::uint8_t> expectedColour;
        std::vector<std::uint8_t> expectedAlpha;
        for (int y = 0; y < spec.height; ++y) {
            for (int x = 0; x < spec.width; ++x) {
                if (colour) {
                    expectedColour.insert(expectedColour.end(),
                                          {decoded(spec, x, y, 2), decoded(spec, x, y, 1), decoded(spec, x, y, 0)});
                    expectedAlpha.push_back(decoded(spec, x, y, 3));
                } else {
                    expectedColour.push_back(decoded(spec, x, y, 0));
                    expectedAlpha.push_back(decoded(spec, x, y, 1));
                }
            }
        }
        EXPECT_EQ(pixelBytes(*images[0]), expectedColour);
        EXPECT_EQ(pixelBytes(*images[1]), expectedAlpha);
    }
}

TEST(PngFormatTest, damagedFilesFailCleanly) {
    const std::string file = encodePng(patternPng(40, 30, PNG_COLOR_TYPE_RGB, 8, false));
    ASSERT_GT(file.size(), 100u);
    std::string badCrc = file;
    badCrc[file.size() / 2] = static_cast<char>(badCrc[file.size() / 2] ^ 0x40);
    std::string badHeader = file;
    // Offset 16 is the top byte of the width, after 8 signature bytes and the 4-byte length and
    // type of the header chunk: 40 becomes 0x7F000028.
    badHeader[16] = 0x7F;  // width far beyond what libpng accepts
    const std::pair<const char*, std::string> cases[] = {
        {"empty", std::string()},
        {"signature only", file.substr(0, 8)},
        {"cut in the header", file.substr(0, 20)},
        {"cut in the image data", file.substr(0, file.size() / 2)},
        {"end chunk missing", file.substr(0, file.size() - 12)},
        {"damaged image data", badCrc},
        {"damaged header", badHeader},
        {"not a PNG", std::string(200, 'x')},
    };
    // The end chunk takes the last 12 bytes: length, type and checksum, with no data. Without it
    // the pixels are still whole, and the file must be refused all the same, by read() and by
    // readAll().
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readPng(bytes));
        EXPECT_TRUE(readAllPng(bytes).empty());
    }
}

TEST(PngFormatTest, refusesSidesBeyondTheLimit) {
    PngSpec spec = patternPng(20000, 1, PNG_COLOR_TYPE_GRAY, 1, false);
    // A 1-bit row of 20000 pixels is just 2500 bytes, and libpng accepts that width by default, so
    // the refusal has to come from the reader's own limit.
    const std::string file = encodePng(spec);
    ASSERT_FALSE(file.empty());
    EXPECT_FALSE(readPng(file));
}

TEST(PngFormatTest, readsFromTheStreamsPosition) {
    const std::string file = std::string("prefix") + encodePng(patternPng(3, 2, PNG_COLOR_TYPE_RGB, 8, false));
    auto ram = makeRef<RamFile>();
    ram->openReadOnly(file.data(), static_cast<std::int32_t>(file.size()));
    BIStream in(true, ram.get());
    // Skips the six bytes of prefix. The signature is then not at the start of the stream, and the
    // reader must work from the current position.
    in.seek(6);
    PngFormat format;
    Ref<Image> image = format.read(in);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Point(3, 2));
}

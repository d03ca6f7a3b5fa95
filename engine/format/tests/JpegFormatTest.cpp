/*
 * Checks the JPEG reader and writer against files held in memory. Reader tests make their input
 * with the encodeJpeg fixture and do not depend on writeJpegImage; writer tests catch the bytes
 * and the answer through writeWith and mostly decode those bytes again with readJpeg. Tests about
 * the stream itself build a BIStream over a RamFile by hand, because they choose the start
 * position or look at the stream after the read. JPEG is lossy, so pixels are compared within a
 * tolerance, except where libjpeg's own decode supplies the exact bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/format/JpegFormat.h"
#include "engine/format/tests/FormatFixtures.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/status/Status.h"

using formatfixtures::encodeJpeg;
using formatfixtures::gradientRgb;
using formatfixtures::readWith;
using formatfixtures::writeWith;

namespace {

Ref<Image> readJpeg(const std::string& bytes) {
    JpegFormat format;
    return readWith(format, bytes);
}

/// The largest difference of one channel between two images of one size.
int largestDifference(Image& a, Image& b) {
    int largest = 0;
    // Only a's size bounds the loops, so the sizes must be known to be equal before the call.
    // Alpha is left out because JPEG has no such channel.
    for (std::int32_t y = 0; y < a.height(); ++y) {
        for (std::int32_t x = 0; x < a.width(); ++x) {
            const Color ca = a.getPixel(Point(x, y));
            const Color cb = b.getPixel(Point(x, y));
            largest = std::max({largest, std::abs(ca.r - cb.r), std::abs(ca.g - cb.g), std::abs(ca.b - cb.b)});
        }
    }
    return largest;
}

class ProgressRecorder : public Status {
public:
    void setProgress(std::int32_t done, std::int32_t total) override { calls.emplace_back(done, total); }
    std::vector<std::pair<std::int32_t, std::int32_t>> calls;
};

}  // namespace

TEST(JpegFormatTest, answersItsNameExtensionAndHeader) {
    JpegFormat format;
    EXPECT_EQ(format.className(), "JpegFormat");
    EXPECT_EQ(format.extension(), "jpeg");
    EXPECT_EQ(format.headerSize(), 10u);
    const std::string jfif = encodeJpeg(gradientRgb(8, 8), 8, 8, 3);
    // matchesHeader gets a bare pointer and no length, so the ten bytes it may look at must be
    // there.
    ASSERT_GE(jfif.size(), 10u);
    EXPECT_TRUE(format.matchesHeader(reinterpret_cast<const std::uint8_t*>(jfif.data())));
    // Byte 3 is the second byte of the first segment's marker and bytes 6 to 9 hold its tag.
    // Changing both gives the start of an Exif file, which this reader does not claim.
    std::string exif = jfif;
    exif[3] = static_cast<char>(0xE1);
    exif.replace(6, 4, "Exif");
    EXPECT_FALSE(format.matchesHeader(reinterpret_cast<const std::uint8_t*>(exif.data())));
}

TEST(JpegFormatTest, readsAColourFileIntoAnImage24InBlueGreenRedOrder) {
    // Flat colour blocks survive compression almost unchanged.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {200, 40, 10});
    Ref<Image> image = readJpeg(encodeJpeg(pixels, 16, 16, 3, 95));
    ASSERT_TRUE(image);
    ASSERT_NE(dynamic_cast<Image24*>(image.get()), nullptr);
    ASSERT_EQ(image->size(), Point(16, 16));
    const std::uint8_t* first = image->row(0);
    EXPECT_NEAR(first[0], 10, 4);   // blue
    EXPECT_NEAR(first[1], 40, 4);   // green
    EXPECT_NEAR(first[2], 200, 4);  // red
}

TEST(JpegFormatTest, refusesGreyscaleTruncatedAndDamagedFiles) {
    const std::string colour = encodeJpeg(formatfixtures::noiseRgb(64, 48), 64, 48, 3);
    const std::string grey = encodeJpeg(std::vector<std::uint8_t>(16 * 16, 99), 16, 16, 1);
    // The size floor puts the three-quarter mark at byte 1500 or later, past the header tables, so
    // the cut and the damage below hit compressed data.
    ASSERT_GT(colour.size(), 2000u);
    ASSERT_FALSE(grey.empty());
    std::string damaged = colour;
    // A frame marker inside the entropy-coded data.
    damaged[colour.size() * 3 / 4] = static_cast<char>(0xFF);
    // Inside compressed data 0xFF stands for a data byte only when 0x00 follows, so this pair
    // interrupts the scan.
    damaged[colour.size() * 3 / 4 + 1] = static_cast<char>(0xC0);
    const std::pair<const char*, std::string> cases[] = {
        {"greyscale", grey},
        {"truncated in the entropy-coded data", colour.substr(0, colour.size() * 3 / 4)},
        {"truncated in the header", colour.substr(0, 30)},
        {"damaged entropy-coded data", damaged},
        {"empty", std::string()},
        {"not a JPEG", std::string(100, 'j')},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(readJpeg(bytes)) << name;
    // The reader stays usable after each failure.
    EXPECT_TRUE(readJpeg(colour));
}

TEST(JpegFormatTest, writtenImagesReadBackCloseToTheOriginal) {
    auto image = makeRef<Image32>(Point(40, 24));
    const std::vector<std::uint8_t> rgb = gradientRgb(40, 24);
    for (std::int32_t y = 0; y < 24; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            // The fixture's bytes are packed red, green, blue: the pixel x = 2, y = 1 starts at
            // (40 + 2) * 3 = 126. Color takes blue first, hence the reversed indices in the next
            // line.
            const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * 40 + static_cast<std::size_t>(x)) * 3;
            image->setPixel(Point(x, y), Color(p[2], p[1], p[0], 255));
        }
    }
    const auto written = writeWith([&](BOStream& out) { return writeJpegImage(*image, out, 95, nullptr); });
    EXPECT_EQ(written.answer, static_cast<std::int32_t>(written.bytes.size()));
    Ref<Image> back = readJpeg(written.bytes);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), image->size());
    // Going through getPixel lets images of different pixel layouts be compared. The bound of 12
    // leaves room for the loss at quality 95.
    EXPECT_LE(largestDifference(*back, *image), 12);
}

TEST(JpegFormatTest, aOneByOneImageAtQuality80ReadsBack) {
    auto image = makeRef<Image24>(Point(1, 1));
    image->setPixel(Point(0, 0), Color(30, 60, 90, 255));
    const auto written = writeWith([&](BOStream& out) { return writeJpegImage(*image, out, 80, nullptr); });
    ASSERT_GT(written.answer, 0);
    Ref<Image> back = readJpeg(written.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), Point(1, 1));
    EXPECT_NE(dynamic_cast<Image24*>(back.get()), nullptr);
}

TEST(JpegFormatTest, reportsProgressOncePerRow) {
    // The pixels are left unset because only the row count matters: 600 rows give 600 calls, and
    // done starts at 1, not 0.
    auto image = makeRef<Image24>(Point(3, 600));
    ProgressRecorder status;
    const auto written = writeWith([&](BOStream& out) { return writeJpegImage(*image, out, 80, &status); });
    EXPECT_GT(written.answer, 0);
    ASSERT_EQ(status.calls.size(), 600u);
    EXPECT_EQ(status.calls.front(), std::make_pair(1, 600));
    EXPECT_EQ(status.calls.back(), std::make_pair(600, 600));
}

TEST(JpegFormatTest, largeOutputCrossesTheOutputBuffer) {
    auto image = makeRef<Image32>(Point(256, 128));
    for (std::int32_t y = 0; y < 128; ++y) {
        for (std::int32_t x = 0; x < 256; ++x) {
            // The products bind before the xor: x = 3, y = 2 gives blue 21 ^ 26 = 15, green 6 and
            // red 9. Larger values wrap at 256, which makes a busy pattern that compresses badly.
            image->setPixel(Point(x, y),
                            Color(static_cast<std::uint8_t>(x * 7 ^ y * 13), static_cast<std::uint8_t>(x * y),
                                  static_cast<std::uint8_t>(x + y * 3), 255));
        }
    }
    const auto written = writeWith([&](BOStream& out) { return writeJpegImage(*image, out, 100, nullptr); });
    ASSERT_GT(written.bytes.size(), 3u * 10240u);
    EXPECT_EQ(written.answer, static_cast<std::int32_t>(written.bytes.size()));
    Ref<Image> back = readJpeg(written.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->size(), image->size());
}

TEST(JpegFormatTest, streamReadsEqualLibjpegsOwnDecodeFromMemory) {
    // Files larger than the reader's input buffer, with marker segments that
    // must be skipped across several buffer fills: the pixels must be exactly
    // what libjpeg decodes from the whole file in memory.
    const int width = 613;
    const int height = 389;
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        std::string file = encodeJpeg(formatfixtures::noiseRgb(width, height), width, height, 3, 97, progressive);
        ASSERT_GT(file.size(), 3u * 64u * 1024u);
        // Two comment segments of 65533 bytes after the JFIF segment.
        const std::size_t afterJfif =
            4 + ((static_cast<std::uint8_t>(file[4]) << 8) | static_cast<std::uint8_t>(file[5]));
        std::string comments;
        for (int i = 0; i < 2; ++i) {
            // 0xFF 0xFE marks a comment segment, and its length 0xFFFF = 65535 counts its own two
            // bytes, which leaves 65533 for the payload.
            comments += std::string("\xFF\xFE\xFF\xFF", 4);
            // Since 7 is odd, k * 7 cut to a byte runs through every value, 0xFF included. The
            // payload holds bytes that look like marker starts and has to be skipped by its
            // length.
            for (int k = 0; k < 65533; ++k) comments += static_cast<char>(k * 7);
        }
        // The insertion point is 2 bytes of start marker, 2 of segment marker and the segment's
        // length, which counts itself: a length of 16 gives offset 20. The tables and the scan
        // then lie behind 2 * 65537 = 131074 more bytes.
        file.insert(afterJfif, comments);
        const std::vector<std::uint8_t> expected = formatfixtures::decodeJpegBgr(file);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(width) * height * 3);
        Ref<Image> image = readJpeg(file);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->size(), Point(width, height));
        for (std::int32_t y = 0; y < height; ++y) {
            ASSERT_EQ(0, std::memcmp(image->row(y), expected.data() + static_cast<std::size_t>(y) * width * 3,
                                     static_cast<std::size_t>(width) * 3))
                << "row " << y;
        }
        // The spare byte after the last pixel stays 0 even though the
        // pixels were not cleared first.
        EXPECT_EQ(image->row(height - 1)[width * 3], 0);
    }
}

TEST(JpegFormatTest, writingAnEmptyImageOrToAFailedStreamAnswers0) {
    auto empty = makeRef<Image24>(Point(0, 0));
    EXPECT_EQ(writeWith([&](BOStream& out) { return writeJpegImage(*empty, out, 80, nullptr); }).answer, 0);
    auto image = makeRef<Image24>(Point(8, 8));
    const auto failed = writeWith([&](BOStream& out) {
        // The stream has failed before the writer touches it, so the 0 comes from the stream's
        // state and not from the image, which has a usable size.
        out.setState(Stream::kFail);
        return writeJpegImage(*image, out, 80, nullptr);
    });
    EXPECT_EQ(failed.answer, 0);
}

TEST(JpegFormatTest, readsFromTheStreamsPosition) {
    const std::string file = std::string("lead") + encodeJpeg(gradientRgb(9, 7), 9, 7, 3);
    auto ram = makeRef<RamFile>();
    ram->openReadOnly(file.data(), static_cast<std::int32_t>(file.size()));
    BIStream in(true, ram.get());
    in.seek(4);
    JpegFormat format;
    Ref<Image> image = format.read(in);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Point(9, 7));
}

TEST(JpegFormatTest, leavesTheStreamJustPastTheImageWhateverFollowsIt) {
    const std::string small = encodeJpeg(gradientRgb(9, 7), 9, 7, 3);
    // Larger than the block the reader reads ahead.
    const std::string large = encodeJpeg(formatfixtures::noiseRgb(300, 200), 300, 200, 3, 97, false);
    ASSERT_GT(large.size(), 64u * 1024u);
    const struct {
        const char* name;
        const std::string* image;
        std::string after;
    } cases[] = {
        {"small, then a record", &small, std::string("\x05\0\0\0fog!!", 9)},    {"small, at the end", &small, ""},
        {"large, then a record", &large, std::string("\x05\0\0\0fog!!", 9)},    {"large, at the end", &large, ""},
        {"large, then more than a block", &large, std::string(70 * 1024, 'x')},
    };
    // The reader fetches input in blocks and may pass the end of the image. The cases check that
    // the position ends up one past the image's last byte, whether a short record, nothing or more
    // than a block follows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "lead" + *c.image + c.after;
        auto ram = makeRef<RamFile>();
        ram->openReadOnly(file.data(), static_cast<std::int32_t>(file.size()));
        BIStream in(true, ram.get());
        in.seek(4);
        JpegFormat format;
        ASSERT_TRUE(format.read(in));
        // Reading ahead can run into the end of the stream; that must not leave a failure behind
        // when the image itself was complete.
        EXPECT_TRUE(in.good()) << "the image ended before the stream did";
        EXPECT_EQ(in.tell(), static_cast<std::int32_t>(4 + c.image->size()));
        // The nine-byte records are four bytes giving the length 5, then the text. Reading one
        // shows that the stream really goes on from there, beyond what tell() reports.
        if (c.after.size() == 9) {
            String rest;
            in.readString(rest);
            EXPECT_STREQ(rest.c_str(), "fog!!");
            EXPECT_FALSE(in.failed());
        }
    }
}

TEST(JpegFormatTest, aCutImageStillLeavesTheStreamFailed) {
    const std::string file = encodeJpeg(formatfixtures::noiseRgb(40, 30), 40, 30, 3, 90, false);
    const std::string cut = file.substr(0, file.size() * 2 / 3);
    auto ram = makeRef<RamFile>();
    ram->openReadOnly(cut.data(), static_cast<std::int32_t>(cut.size()));
    BIStream in(true, ram.get());
    JpegFormat format;
    // Here the data runs out inside the image, so the failure has to stay on the stream as well as
    // showing in the null result.
    EXPECT_FALSE(format.read(in));
    EXPECT_TRUE(in.failed());
}

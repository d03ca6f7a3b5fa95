/*
 * Pins down how pixel formats pack and unpack colours, how colours and colour vectors are
 * computed, and how both are read and written. Mostly table-driven: a loop names the case where
 * the values alone would not tell it, runs one operation and compares the result with a literal.
 * Stream tests work in memory, write first and then read back the same bytes or text, and also
 * feed short or malformed input to see that the reader reports failure. Colours are built blue,
 * green, red, alpha, whereas colour vectors and their text form go red, green, blue, so literals
 * of the two kinds read in opposite order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/image/Color.h"
#include "engine/image/ColorText.h"
#include "engine/image/PixelFormat.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/TIStream.h"
#include "engine/stream/TOStream.h"

namespace {

// Compares channel by channel with a tolerance, because sums such as 1.6 + 0.2 are not exact in
// float. A failure is reported at these lines and not at the caller's, so callers looping over a
// table set a SCOPED_TRACE first.
void expectVector(const ColorVector& actual, float r, float g, float b) {
    EXPECT_NEAR(actual.r, r, 1e-6f);
    EXPECT_NEAR(actual.g, g, 1e-6f);
    EXPECT_NEAR(actual.b, b, 1e-6f);
}

}  // namespace

// --- pixel formats -------------------------------------------------------------

TEST(PixelFormatTest, setMasksDerivesShiftsAndLosses) {
    // A shift is the position of the mask's lowest set bit, and a loss is 8 minus the length of
    // the unbroken run of ones from there, but at least 0. For 0xF900 the run is bit 8 alone, as
    // bits 9 and 10 are clear: shift 8, loss 7. One zero mask makes all three stored masks, shifts
    // and losses 0, so storedMasks is listed apart from masks.
    struct Case {
        const char* name;
        std::uint32_t masks[3];
        std::uint32_t storedMasks[3];
        std::uint8_t shifts[3];
        std::uint8_t losses[3];
    };
    const std::vector<Case> cases = {
        {"565", {0xF800, 0x07E0, 0x001F}, {0xF800, 0x07E0, 0x001F}, {11, 5, 0}, {3, 2, 3}},
        {"555", {0x7C00, 0x03E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}, {10, 5, 0}, {3, 3, 3}},
        {"888", {0xFF0000, 0xFF00, 0xFF}, {0xFF0000, 0xFF00, 0xFF}, {16, 8, 0}, {0, 0, 0}},
        {"zero green mask", {0xF800, 0, 0x1F}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // Bits above the first gap after the run do not count.
        {"gapped", {0xF900, 0x07E0, 0x001F}, {0xF900, 0x07E0, 0x001F}, {8, 5, 0}, {7, 2, 3}},
        // A run reaching bit 31 loses nothing.
        {"top bit", {0x80000000, 0xFF00, 0xFF}, {0x80000000, 0xFF00, 0xFF}, {31, 8, 0}, {0, 0, 0}},
        // A run wider than 8 bits loses nothing (not a negative loss).
        {"wide", {0x3FF00000, 0x000FFC00, 0x000003FF}, {0x3FF00000, 0x000FFC00, 0x000003FF}, {20, 10, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PixelFormat f;
        // The depth stays 16 even for masks that reach past bit 15; the expected shifts and losses
        // follow from the masks alone.
        f.bitsPerPixel = 16;
        f.setMasks(c.masks[0], c.masks[1], c.masks[2]);
        EXPECT_EQ(f.redMask, c.storedMasks[0]);
        EXPECT_EQ(f.greenMask, c.storedMasks[1]);
        EXPECT_EQ(f.blueMask, c.storedMasks[2]);
        EXPECT_EQ(f.redShift, c.shifts[0]);
        EXPECT_EQ(f.greenShift, c.shifts[1]);
        EXPECT_EQ(f.blueShift, c.shifts[2]);
        EXPECT_EQ(f.redLoss, c.losses[0]);
        EXPECT_EQ(f.greenLoss, c.losses[1]);
        EXPECT_EQ(f.blueLoss, c.losses[2]);
    }
}

TEST(PixelFormatTest, sixteenBitConversionsKeepTheHighBits) {
    const PixelFormat f565 = PixelFormat::rgb565();
    EXPECT_EQ(f565.colorToPixel(Color::white), 0xFFFFu);
    // Decoding shifts the field back up and leaves the lost low bits 0, without repeating high
    // bits into them: 31 << 3 is 248 and 63 << 2 is 252, so white does not come back as 255.
    EXPECT_EQ(f565.pixelToColor(0xFFFF), Color(248, 252, 248, 255));
    EXPECT_EQ(f565.colorToPixel(Color::red), 0xF800u);
    EXPECT_EQ(PixelFormat::rgb555().colorToPixel(Color::green), 0x03E0u);
    // Bits outside the masks are ignored when decoding.
    EXPECT_EQ(PixelFormat::rgb555().pixelToColor(0x8000), Color(0, 0, 0, 255));
}

TEST(PixelFormatTest, sixteenBitRoundTripClearsOnlyTheLostBits) {
    for (const PixelFormat& f : {PixelFormat::rgb565(), PixelFormat::rgb555()}) {
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<std::uint8_t>(v);
            // The three channels vary differently (v * 7 wraps at 256), so swapped channels would
            // show. Alpha 99 has no field in these formats and must come back as 255.
            const Color c(b, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 7), 99);
            const Color back = f.pixelToColor(f.colorToPixel(c));
            // Encoding truncates and does not round: with a loss of 3 the mask is 0xF8, so a blue
            // of 13 comes back as 8.
            EXPECT_EQ(back.b, c.b & (0xFF << f.blueLoss) & 0xFF);
            EXPECT_EQ(back.g, c.g & (0xFF << f.greenLoss) & 0xFF);
            EXPECT_EQ(back.r, c.r & (0xFF << f.redLoss) & 0xFF);
            EXPECT_EQ(back.a, 255);
        }
    }
}

TEST(PixelFormatTest, otherDepthsConvertByWord) {
    const Color c(1, 2, 3, 4);
    // At 32 bits the pixel is the colour's own word, alpha on top. At 24 bits the top byte is
    // dropped when encoding and replaced by 255 when decoding, while the 8-bit grey format passes
    // the word through unchanged.
    EXPECT_EQ(PixelFormat::standard32().colorToPixel(c), 0x04030201u);
    EXPECT_EQ(PixelFormat::standard32().pixelToColor(0x04030201u), c);
    EXPECT_EQ(PixelFormat::rgb24().colorToPixel(c), 0x00030201u);
    EXPECT_EQ(PixelFormat::rgb24().pixelToColor(0x04030201u), Color(1, 2, 3, 255));
    EXPECT_EQ(PixelFormat::gray8().colorToPixel(c), 0x04030201u);
}

TEST(PixelFormatTest, depthConstructorGivesStandardMasksOnlyAt32Bits) {
    EXPECT_TRUE(PixelFormat(32).isStandard32());
    const PixelFormat f16(16);
    EXPECT_EQ(f16.bitsPerPixel, 16);
    EXPECT_EQ(f16.redMask, 0u);
    EXPECT_TRUE(PixelFormat(32).name.empty());
    EXPECT_EQ(PixelFormat().memorySize(), 152u);
}

TEST(PixelFormatTest, streamFormRoundTripsAndRefusesATruncatedForm) {
    // The file writes into this caller-owned buffer, which is why the bytes can be checked here
    // and reopened below. It is larger than the form, and the second open is limited to the 20
    // bytes used: 4 for the length, 3 for the name, 1 for the depth and 12 for the masks.
    std::vector<std::uint8_t> buffer(64, 0xEE);
    Ref<RamFile> file = makeRef<RamFile>();
    ASSERT_TRUE(file->open(buffer.data(), static_cast<std::int32_t>(buffer.size())));
    PixelFormat written(16, 0x7C00, 0x03E0, 0x001F, String("zar"));
    {
        BOStream out(true, file.get());
        written.write(out);
        ASSERT_TRUE(out.good());
    }
    // Name "zar": length 3 then bytes, depth byte, three u32 masks.
    const std::vector<std::uint8_t> expected = {3, 0, 0,    0,    'z', 'a', 'r',  16, 0x00, 0x7C,
                                                0, 0, 0xE0, 0x03, 0,   0,   0x1F, 0,  0,    0};
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 20), expected);

    Ref<RamFile> in = makeRef<RamFile>();
    ASSERT_TRUE(in->openReadOnly(buffer.data(), 20));
    BIStream reader(true, in.get());
    PixelFormat read;
    read.read(reader);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(read.name, "zar");
    EXPECT_EQ(read.bitsPerPixel, 16);
    // Shifts and losses are not in the stream, so reading has to derive them again from the masks.
    EXPECT_EQ(read.redShift, 10);
    EXPECT_EQ(read.redLoss, 3);

    Ref<RamFile> cut = makeRef<RamFile>();
    // Fourteen bytes end halfway through the green mask, after a complete red mask of 0x7C00. The
    // target starts with 0xF800, so storing red before the whole form has been read would be
    // noticed.
    ASSERT_TRUE(cut->openReadOnly(buffer.data(), 14));
    BIStream cutReader(true, cut.get());
    PixelFormat untouched = PixelFormat::rgb565();
    untouched.read(cutReader);
    EXPECT_TRUE(cutReader.failed());
    EXPECT_EQ(untouched.redMask, 0xF800u);
}

// --- colours -------------------------------------------------------------------

TEST(ColorTest, layoutAndNamedColours) {
    static_assert(sizeof(Color) == 4);
    // The first constructor argument, blue, is the lowest byte of the word and alpha the highest.
    EXPECT_EQ(Color(0x11, 0x22, 0x33, 0x44).word(), 0x44332211u);
    EXPECT_EQ(Color::fromWord(0x44332211u), Color(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(Color::gray, Color(127, 127, 127, 255));
    EXPECT_EQ(Color::red, Color(0, 0, 255, 255));
    EXPECT_EQ(Color::blue, Color(255, 0, 0, 255));
    EXPECT_EQ(Color::yellow, Color(0, 255, 255, 255));
    EXPECT_EQ(ColorVector::white, ColorVector(1, 1, 1));
    EXPECT_EQ(ColorVector::magenta, ColorVector(1, 0, 1));
}

// Each channel becomes channel * 256 / alpha, capped at 255: with alpha 128, 64 gives 128 and 128
// gives 256, stored as 255. Alpha 0 is handled before the raise to the largest channel, otherwise
// (1, 2, 3) would end with alpha 3.
TEST(ColorTest, unpremultiplyTable) {
    struct Case {
        Color in;
        std::uint8_t alpha;
        Color out;
        std::uint8_t alphaAfter;
    };
    const std::vector<Case> cases = {
        {Color(64, 64, 128, 7), 128, Color(128, 128, 255, 255), 128},
        // An alpha below the largest channel is raised to it.
        {Color(64, 64, 128, 7), 100, Color(128, 128, 255, 255), 128},
        // Opaque: unchanged, its own alpha byte included.
        {Color(1, 2, 3, 9), 255, Color(1, 2, 3, 9), 255},
        {Color(1, 2, 3, 9), 0, Color::black, 0},
        // Times 256: a channel equal to alpha saturates.
        {Color(10, 20, 40, 0), 40, Color(64, 128, 255, 255), 40},
    };
    for (const Case& c : cases) {
        // The call may change its argument, so it gets a copy that can be checked afterwards.
        std::uint8_t alpha = c.alpha;
        EXPECT_EQ(c.in.unpremultiply(alpha), c.out);
        EXPECT_EQ(alpha, c.alphaAfter);
    }
}

// Excess above 1 or below 0 moves to the other channels: red 1.6 gives up 0.6, so 0.2 and 0.2 each
// gain 0.3. In (1.2, -0.2, 0.5) the two excesses cancel and blue keeps 0.5. The channel sum
// survives in every row but (2, 2, 2), where no channel has room.
TEST(ColorVectorTest, normalizedTable) {
    struct Case {
        ColorVector in;
        ColorVector out;
    };
    const std::vector<Case> cases = {
        {{0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f}}, {{2, 2, 2}, {1, 1, 1}},
        {{1.6f, 0.2f, 0.2f}, {1, 0.5f, 0.5f}},    {{-0.5f, 0.5f, 0.5f}, {0, 0.25f, 0.25f}},
        {{1.2f, -0.2f, 0.5f}, {1, 0, 0.5f}},      {{-1, -1, 3}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.r << ", " << c.in.g << ", " << c.in.b);
        expectVector(c.in.normalized(), c.out.r, c.out.g, c.out.b);
    }
}

// A positive amount of 1 doubles the channels, while negative amounts divide by 1 - amount: -1
// halves and -3 quarters. Results above 1 are then shared out as in normalized(): (0.8, 0.1, 0.1)
// doubles to (1.6, 0.2, 0.2) and ends as (1, 0.5, 0.5).
TEST(ColorVectorTest, brightenedTable) {
    struct Case {
        ColorVector in;
        float amount;
        ColorVector out;
    };
    const std::vector<Case> cases = {
        {{1, 0.5f, 0}, -1, {0.5f, 0.25f, 0}},
        {{0.25f, 0.5f, 0}, 1, {0.5f, 1, 0}},
        {{0.3f, 0.2f, 0.1f}, 0, {0.3f, 0.2f, 0.1f}},
        // Doubling pushes red over: its excess is shared.
        {{0.8f, 0.1f, 0.1f}, 1, {1, 0.5f, 0.5f}},
        {{0.8f, 0.4f, 0.2f}, -3, {0.2f, 0.1f, 0.05f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        expectVector(c.in.brightened(c.amount), c.out.r, c.out.g, c.out.b);
    }
}

// --- text form -----------------------------------------------------------------

TEST(ColorVectorTextTest, acceptedForms) {
    struct Case {
        const char* text;
        ColorVector value;
    };
    const std::vector<Case> cases = {
        {"ColorVector(0.5,1,0)", {0.5f, 1, 0}},
        {"ColorVector( 0.5 , 1 , 0 )", {0.5f, 1, 0}},
        {"ColorVector(\t0.5,\n1,  0)", {0.5f, 1, 0}},
        {"Color(255,128,0)", {1, 0.50196f, 0}},
        {"Color( 255 , 128 , 0 )", {1, 0.50196f, 0}},
        // No range check on the integer form.
        {"Color(510, 0, -255)", {2, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TIStringStream in{String(c.text)};
        // Starts at values no case expects, so a channel the reader left unset would fail.
        ColorVector value(9, 9, 9);
        readColorVector(in, value);
        EXPECT_FALSE(in.failed());
        // The integer form divides by 255, and 128 / 255 is written above to five decimals only,
        // hence the wider tolerance.
        EXPECT_NEAR(value.r, c.value.r, 1e-5f);
        EXPECT_NEAR(value.g, c.value.g, 1e-5f);
        EXPECT_NEAR(value.b, c.value.b, 1e-5f);
    }
}

TEST(ColorVectorTextTest, refusedForms) {
    const std::vector<const char*> cases = {
        "Color (255, 128, 0)",      // blank before the bracket joins the keyword
        " ColorVector(0.5, 1, 0)",  // blank in front of the keyword
        "colorvector(0.5, 1, 0)",   // case matters
        "color(1, 2, 3)",
        "ColorVector(0.5; 1, 0)",  // wrong separator
        "ColorVector(0.5, 1, 0",   // no closing bracket
        "Color(1, 2)",
        "Colour(1, 2, 3)",
        "ColorVectorX(1, 2, 3)",  // the keyword stops at 11 characters
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        TIStringStream in{String(text)};
        ColorVector value;
        readColorVector(in, value);
        EXPECT_TRUE(in.failed());
    }
}

// An unknown keyword is consumed, but the bracket after it is not, and the target keeps its
// values. The failed state is cleared before the next character is read to show where the reader
// stopped.
TEST(ColorVectorTextTest, unknownKeywordLeavesTheTargetAndTheBracket) {
    TIStringStream in{String("Shade(1, 2, 3)")};
    ColorVector value(0.25f, 0.5f, 0.75f);
    readColorVector(in, value);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(value, ColorVector(0.25f, 0.5f, 0.75f));
    in.clearState();
    EXPECT_EQ(in.get(), '(');
}

TEST(ColorVectorTextTest, writtenFormReadsBack) {
    TOStringStream out;
    writeColorVector(out, ColorVector(0.5f, 1.0f, 0.25f));
    EXPECT_STREQ(out.text().c_str(), "ColorVector( 0.5, 1, 0.25 )");
    TIStringStream in(out.text());
    ColorVector value;
    readColorVector(in, value);
    EXPECT_FALSE(in.failed());
    // Exact comparison works here because 0.5, 1 and 0.25 have exact binary and short decimal
    // forms.
    EXPECT_EQ(value, ColorVector(0.5f, 1.0f, 0.25f));
}

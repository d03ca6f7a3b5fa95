/*
 * Runs the Quantizer over small hand-made pictures and compares its palette, boxes, counts and
 * warnings with results worked out by hand. Up to the wanted number of distinct colours, the
 * entries are the pixels' own colours in order of first appearance. Past that number overflowed()
 * turns true, and a median cut over histogram cells supplies weighted means of cell centres
 * instead. Tests about warnings set up a WarningCapture before the run so that it catches what the
 * run writes. The later tests feed in other pixel formats, several images at once and an image
 * that refuses its lock.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/image/Quantize.h"
#include "engine/image/tests/ImageGen.h"
#include "tests/support/WarningCapture.h"

using testsupport::WarningCapture;

namespace {

/// A one-row Image32 holding the colours in order.
Ref<Image32> rowImage(const std::vector<Color>& colors) {
    Ref<Image32> image = makeRef<Image32>(Point(static_cast<std::int32_t>(colors.size()), 1));
    ImageLock lock(*image);
    for (std::size_t i = 0; i < colors.size(); ++i) image->setPixel(Point(static_cast<std::int32_t>(i), 0), colors[i]);
    return image;
}

// Alpha is 0 here, while an entry made from a pixel gets 255, so an unused entry cannot pass for a
// black that was found in the picture.
constexpr Color kOpaqueZero(0, 0, 0, 0);

// Four colours in four corners of the 6-6-5-bit key space (blue, green, red, alpha).
constexpr Color kCornerA(0, 0, 0, 255);      // cell r0 g0 b0
// 255 >> 2 = 63 is the last of the 64 red cells. In kCornerD, 255 >> 3 = 31 is the last of the 32
// blue ones.
constexpr Color kCornerB(0, 0, 255, 255);    // cell r63 g0 b0
constexpr Color kCornerC(0, 255, 0, 255);    // cell r0 g63 b0
constexpr Color kCornerD(255, 255, 0, 255);  // cell r0 g63 b31
// Their cell centres: red r6 * 4 + 2, green g6 * 4 + 2, blue b5 * 8 + 4.
constexpr Color kCentreA(4, 2, 2, 255);
// Red is 63 * 4 + 2 = 254. A channel at 0 still gives 2, or 4 for blue, because the entry is the
// middle of the cell and not the pixel's own value.
constexpr Color kCentreB(4, 2, 254, 255);
constexpr Color kCentreC(4, 254, 2, 255);
constexpr Color kCentreD(252, 254, 2, 255);

}  // namespace

// --- distinct colours ---------------------------------------------------------------

TEST(QuantizerTest, fewColoursComeInOrderOfFirstAppearanceThenZeros) {
    // Rows top to bottom, pixels left to right: a column-first scan would meet blue second.
    Image32 image(Point(2, 2));
    {
        ImageLock lock(image);
        image.setPixel(Point(0, 0), Color(0, 0, 200, 7));  // alpha is ignored
        image.setPixel(Point(1, 0), Color(0, 150, 0, 255));
        image.setPixel(Point(0, 1), Color(100, 0, 0, 0));
        // Same colour as pixel (0, 0) with another alpha: it must not count as a fourth distinct
        // colour.
        image.setPixel(Point(1, 1), Color(0, 0, 200, 255));
    }
    Quantizer quantizer;
    WarningCapture warnings;
    const Palette& palette = quantizer.generatePalette(image, 256);
    EXPECT_EQ(warnings.count(), 0u);
    ASSERT_EQ(palette.size(), 256u);
    EXPECT_EQ(palette.colors()[0], Color(0, 0, 200, 255));
    EXPECT_EQ(palette.colors()[1], Color(0, 150, 0, 255));
    EXPECT_EQ(palette.colors()[2], Color(100, 0, 0, 255));
    for (std::size_t i = 3; i < 256; ++i) ASSERT_EQ(palette.colors()[i], kOpaqueZero) << i;
    EXPECT_FALSE(quantizer.overflowed());
    EXPECT_EQ(quantizer.distinctCount(), 3);
    // Three colours fit into 256 entries, so no median cut runs and no box is made.
    EXPECT_TRUE(quantizer.boxes().empty());
}

// Blue 0 and blue 1 both land in blue cell 0. Two colours fit into four entries, so the exact
// values must come out and not the shared cell centre (4, 2, 2).
TEST(QuantizerTest, coloursSharingAHistogramCellStayDistinct) {
    // (0, 0, 0) and (0, 0, 1) share a key; both are kept as they are.
    Ref<Image32> image = rowImage({Color(0, 0, 0, 255), Color(1, 0, 0, 255), Color(0, 0, 0, 255)});
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(*image, 4);
    ASSERT_EQ(palette.size(), 4u);
    EXPECT_EQ(palette.colors()[0], Color(0, 0, 0, 255));
    EXPECT_EQ(palette.colors()[1], Color(1, 0, 0, 255));
    EXPECT_EQ(palette.colors()[2], kOpaqueZero);
}

// The size of the palette follows the wanted count after limiting, not the two colours found: 1000
// gives 256 entries, and -5 gives none.
TEST(QuantizerTest, wantedCountIsLimitedTo256AndNegativeToNothing) {
    Ref<Image32> image = rowImage({Color::red, Color::blue});
    Quantizer quantizer;
    EXPECT_EQ(quantizer.generatePalette(*image, 1000).size(), 256u);
    EXPECT_EQ(quantizer.generatePalette(*image, -5).size(), 0u);
    EXPECT_EQ(quantizer.generatePalette(*image, 0).size(), 0u);
}

TEST(QuantizerTest, anEmptyImageGivesAPaletteOfZeros) {
    Image32 image(Point(0, 0));
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(image, 16);
    ASSERT_EQ(palette.size(), 16u);
    for (const Color& c : palette.colors()) EXPECT_EQ(c, kOpaqueZero);
}

TEST(QuantizerTest, aQuantizerCanRunAgainWithoutCarryingState) {
    Quantizer quantizer;
    Ref<Image32> many = rowImage({kCornerA, kCornerB, kCornerC, kCornerD});
    // Four distinct colours into two entries overflow and leave boxes and counts behind. The
    // second run, with one colour, must start from nothing.
    quantizer.generatePalette(*many, 2);
    ASSERT_TRUE(quantizer.overflowed());
    Ref<Image32> few = rowImage({Color::green});
    const Palette& palette = quantizer.generatePalette(*few, 2);
    EXPECT_FALSE(quantizer.overflowed());
    EXPECT_EQ(palette.colors()[0], Color::green);
    EXPECT_EQ(palette.colors()[1], kOpaqueZero);
}

// --- median cut ----------------------------------------------------------------------

TEST(QuantizerTest, twoColoursIntoOneGiveTheirWeightedCellCentreMean) {
    // Three red pixels and one blue: (3 * 254 + 2 + 2) / 4 = 191 red, and so on.
    Ref<Image32> image = rowImage({Color::red, Color::red, Color::blue, Color::red});
    // Blue works out as (3 * 4 + 252 + 2) / 4 = 66, where the added 2 is half the pixel count and
    // rounds the mean. Green is 2 in both cells.
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(*image, 1);
    EXPECT_TRUE(quantizer.overflowed());
    // With one entry wanted, the second distinct colour causes the overflow and is not counted
    // itself.
    EXPECT_EQ(quantizer.distinctCount(), 1);
    ASSERT_EQ(palette.size(), 1u);
    EXPECT_EQ(palette.colors()[0], Color(66, 2, 191, 255));
    ASSERT_EQ(quantizer.boxes().size(), 1u);
    const QuantBox& box = quantizer.boxes()[0];
    EXPECT_EQ(box.redMin, 0);
    EXPECT_EQ(box.redMax, 63);
    EXPECT_EQ(box.greenMin, 0);
    EXPECT_EQ(box.greenMax, 0);
    EXPECT_EQ(box.blueMin, 0);
    EXPECT_EQ(box.blueMax, 31);
    // The volume is the sum of the squared weighted sides: 63 red cells weigh 7560, which is 120
    // each, and 31 blue cells weigh 2728, which is 88 each. The green side is 0 and adds nothing.
    EXPECT_EQ(box.volume, 7560 * 7560 + 2728 * 2728);
    // Counts occupied cells, not pixels: four pixels lie in two cells.
    EXPECT_EQ(box.colorCount, 2);
}

TEST(QuantizerTest, medianCutSplitsTheLongestWeightedAxisIntoBoxesInCreationOrder) {
    // A B C D D D into 3: the whole box splits on green (A B | C D), then the
    // box of larger volume (A B, red) splits: boxes A, C+D, B.
    Ref<Image32> image = rowImage({kCornerA, kCornerB, kCornerC, kCornerD, kCornerD, kCornerD});
    // A split leaves the lower half in the old box's place and appends the upper half at the end.
    // That is why B, split off last, comes after C+D.
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(*image, 3);
    ASSERT_EQ(palette.size(), 3u);
    EXPECT_EQ(palette.colors()[0], kCentreA);
    // One C and three D: blue (4 + 3 * 252 + 2) / 4 = 190.
    EXPECT_EQ(palette.colors()[1], Color(190, 254, 2, 255));
    EXPECT_EQ(palette.colors()[2], kCentreB);

    const std::vector<QuantBox>& boxes = quantizer.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].colorCount, 1);
    // A box of one cell has no side to split along, so its volume is 0.
    EXPECT_EQ(boxes[0].volume, 0);
    EXPECT_EQ(boxes[1].colorCount, 2);
    EXPECT_EQ(boxes[1].volume, 2728 * 2728);
    EXPECT_EQ(boxes[1].redMax, 0);
    EXPECT_EQ(boxes[1].greenMin, 63);
    EXPECT_EQ(boxes[2].colorCount, 1);
    // The bounds shrink to the occupied cells: B's box begins at red 63, not just past A's cell.
    EXPECT_EQ(boxes[2].redMin, 63);
}

TEST(QuantizerTest, equalColourCountsSplitTheEarlierBox) {
    // Into 4: at two boxes both hold two cells; the earlier (A B) must split
    // first, so the order is A, C, B, D rather than A, C, D, B.
    Ref<Image32> image = rowImage({kCornerA, kCornerB, kCornerC, kCornerD, Color(0, 0, 1, 255)});
    // The fifth colour has red 1, and 1 >> 2 = 0 puts it into A's cell. It lifts the count past 4,
    // without which no median cut would run, and leaves A's centre as it is.
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(*image, 4);
    ASSERT_EQ(palette.size(), 4u);
    ASSERT_EQ(quantizer.boxes().size(), 4u);
    EXPECT_EQ(palette.colors()[0], kCentreA);
    EXPECT_EQ(palette.colors()[1], kCentreC);
    EXPECT_EQ(palette.colors()[2], kCentreB);
    EXPECT_EQ(palette.colors()[3], kCentreD);
}

TEST(QuantizerTest, splittingStopsWhenEveryBoxIsOneCell) {
    // Five distinct colours but only three cells: no more than three boxes.
    Ref<Image32> image = rowImage({kCornerA, Color(1, 0, 0, 255), kCornerB, Color(0, 0, 254, 255), kCornerC});
    // Blue 1 shares A's cell and red 254 shares B's, as 254 >> 2 = 63. Five colours overflow the
    // four entries, yet only three boxes can be made, so the last entry stays zero.
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(*image, 4);
    ASSERT_TRUE(quantizer.overflowed());
    EXPECT_EQ(quantizer.boxes().size(), 3u);
    ASSERT_EQ(palette.size(), 4u);
    EXPECT_EQ(palette.colors()[3], kOpaqueZero);
}

// Steps of 15 in blue are wider than a cell's 8 levels, so the 17 colours fill 17 cells. Sixteen
// boxes then hold one cell each, except for one that holds two, and the entries must still differ
// from each other.
TEST(QuantizerTest, seventeenColoursIntoSixteenRunMedianCut) {
    std::vector<Color> colors;
    for (int i = 0; i < 17; ++i) colors.push_back(Color(static_cast<std::uint8_t>(i * 15), 0, 0, 255));
    Ref<Image32> image = rowImage(colors);
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(*image, 16);
    EXPECT_TRUE(quantizer.overflowed());
    ASSERT_EQ(palette.size(), 16u);
    ASSERT_EQ(quantizer.boxes().size(), 16u);
    std::set<std::uint32_t> distinct;
    for (const Color& c : palette.colors()) {
        EXPECT_EQ(c.a, 255);
        distinct.insert(c.word());
    }
    EXPECT_EQ(distinct.size(), 16u);
}

// --- sources ---------------------------------------------------------------------------

TEST(QuantizerTest, directRowsOf24BitImagesAreReadWithoutWarning) {
    Image24 image(Point(2, 1));
    {
        ImageLock lock(image);
        image.setPixel(Point(0, 0), Color(1, 2, 3, 255));
        image.setPixel(Point(1, 0), Color(4, 5, 6, 255));
    }
    WarningCapture warnings;
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(image, 2);
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(palette.colors()[0], Color(1, 2, 3, 255));
    EXPECT_EQ(palette.colors()[1], Color(4, 5, 6, 255));
}

TEST(QuantizerTest, otherKindsAreReadPixelByPixelWithOneWarningPerRun) {
    Image16 image(PixelFormat::rgb565(), Point(3, 2));
    imagegen::fill(image, Color::white);
    WarningCapture warnings;
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(image, 8);
    // Six pixels are read one by one, but the run warns once.
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "image/quantize(733): warning: Performance issue: unoptimized generatePalette()\n");
    EXPECT_EQ(palette.colors()[0], Color(248, 252, 248, 255));  // the decoded 565 white
    EXPECT_EQ(palette.colors()[1], kOpaqueZero);

    // After clearing, the next run of the same quantizer must warn again: the limit is one warning
    // per run, not one per quantizer.
    warnings.clear();
    Image8Pal paletted(Point(2, 1));
    Ref<Palette> source = makeRef<Palette>();
    source->colors() = {Color(9, 8, 7, 0), Color(1, 2, 3, 255)};
    paletted.setPalette(source);
    {
        ImageLock lock(paletted);
        paletted.row(0)[0] = 1;
        paletted.row(0)[1] = 0;
    }
    const Palette& fromIndices = quantizer.generatePalette(paletted, 2);
    EXPECT_EQ(warnings.count(), 1u);
    // Pixel order decides, not the source palette's order: index 1 is met first. The source's
    // alpha of 0 turns into 255.
    EXPECT_EQ(fromIndices.colors()[0], Color(1, 2, 3, 255));
    EXPECT_EQ(fromIndices.colors()[1], Color(9, 8, 7, 255));
}

TEST(QuantizerTest, maskedImagesOfOtherMasksTakeTheGenericPath) {
    // Red sits in the low byte here, the reverse of the standard layout. Reading the bytes
    // directly would swap the channels and give (30, 20, 10).
    Image32Masked image(PixelFormat(32, 0x0000FF, 0x00FF00, 0xFF0000), Point(1, 1));
    imagegen::fill(image, Color(10, 20, 30, 255));
    WarningCapture warnings;
    Quantizer quantizer;
    EXPECT_EQ(quantizer.generatePalette(image, 1).colors()[0], Color(10, 20, 30, 255));
    EXPECT_EQ(warnings.count(), 1u);
}

TEST(QuantizerTest, severalImagesShareOneHistogramAndSkipNullEntries) {
    Ref<Image32> first = rowImage({Color::red, Color::green});
    Ref<Image32> second = rowImage({Color::green, Color::blue});
    WarningCapture warnings;
    Quantizer quantizer;
    // The null entry is passed over, and green, present in both images, takes one entry only.
    const Palette& palette = quantizer.generatePaletteForImages({first.get(), nullptr, second.get()}, 4);
    EXPECT_EQ(warnings.count(), 0u);
    ASSERT_EQ(palette.size(), 4u);
    EXPECT_EQ(palette.colors()[0], Color::red);
    EXPECT_EQ(palette.colors()[1], Color::green);
    EXPECT_EQ(palette.colors()[2], Color::blue);
    EXPECT_EQ(palette.colors()[3], kOpaqueZero);

    // Into one colour: red, green twice, blue, weighted together.
    const Palette& merged = quantizer.generatePaletteForImages({first.get(), second.get()}, 1);
    ASSERT_EQ(merged.size(), 1u);
    // Blue (4 + 2 * 4 + 252 + 2) / 4 = 66, green (2 + 2 * 254 + 2 + 2) / 4 = 128, red (254 + 2 * 2
    // + 2 + 2) / 4 = 65.
    EXPECT_EQ(merged.colors()[0], Color(66, 128, 65, 255));
}

TEST(QuantizerTest, severalImagesWarnWithTheImageNumberEvenFor24Bits) {
    Ref<Image32> first = rowImage({Color::red});
    Image24 second(Point(1, 1));
    Image8Gray third(Point(1, 1));
    WarningCapture warnings;
    Quantizer quantizer;
    quantizer.generatePaletteForImages({first.get(), &second, &third}, 4);
    ASSERT_EQ(warnings.count(), 2u);
    // The number is the position in the list counted from 0, so the second image is number 1.
    EXPECT_EQ(warnings.lines()[0],
              "image/quantize(771): warning: Performance issue: unoptimized generatePalette(), image no: 1\n");
    EXPECT_TRUE(warnings.contains("image no: 2"));
}

TEST(QuantizerTest, anImageThatCannotBeLockedCountsNothing) {
    imagegen::LockProbeImage image(Point(2, 2));
    // The red goes in before the lock is refused. Had the pixels been read all the same, entry 0
    // would be red.
    imagegen::fill(image, Color::red);
    image.allowLock = false;
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(image, 2);
    EXPECT_EQ(palette.colors()[0], kOpaqueZero);
    EXPECT_EQ(image.lockCount(), 0);
}

TEST(QuantizerTest, manyColoursStayCloseToTheirPaletteEntries) {
    // A smooth 64 x 64 gradient of 4096 colours into 256: every pixel finds an
    // entry within a box's half extent per channel.
    Image32 image(Point(64, 64));
    {
        ImageLock lock(image);
        for (std::int32_t y = 0; y < 64; ++y)
            for (std::int32_t x = 0; x < 64; ++x)
                image.setPixel(Point(x, y), Color(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 4),
                                                  static_cast<std::uint8_t>((x + y) * 2), 255));
    }
    // 4096 distinct colours overflow 256 entries, so the entries are box means and not pixel
    // colours. The largest channel value is 63 * 4 = 252, so no cast wraps.
    Quantizer quantizer;
    const Palette& palette = quantizer.generatePalette(image, 256);
    ASSERT_EQ(quantizer.boxes().size(), 256u);
    int worst = 0;
    for (std::int32_t y = 0; y < 64; ++y) {
        for (std::int32_t x = 0; x < 64; ++x) {
            const Color c = imagegen::pixel(image, x, y);
            const Color e = palette.colors()[static_cast<std::size_t>(palette.nearestColor(c))];
            // Channels are promoted to int before subtracting, so a negative difference reaches
            // std::abs intact.
            worst = std::max({worst, std::abs(c.r - e.r), std::abs(c.g - e.g), std::abs(c.b - e.b)});
        }
    }
    EXPECT_LE(worst, 24);
}

// Palette choice and paletted copies of images through the quantizer.

#include <gtest/gtest.h>

#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/image/tests/ImageGen.h"
#include "tests/support/WarningCapture.h"

using imagegen::pixel;
using testsupport::WarningCapture;

namespace {

/// An opaque colour per position, from a set of 48 colours that lie in
/// different cells of the colour key, so the palette lookup tells them apart.
Color spacedColor(std::int32_t x, std::int32_t y) {
    // The index runs from 0 to 47 and is split into separate parts for red, green and blue, so no
    // two indexes share a colour. Position (1, 0) gives index 7, hence red 3 * 80 = 240, green 1 *
    // 80 = 80 and blue 0. Coordinates must not be negative, or the remainder could be negative
    // too.
    const int i = (x * 7 + y * 3) % 48;
    return Color(static_cast<std::uint8_t>((i % 4) * 80), static_cast<std::uint8_t>((i / 4 % 4) * 80),
                 static_cast<std::uint8_t>((i / 16) * 100), 255);
}

// Each colour has alpha 255, so a 24-bit image can hold the picture as exactly as a 32-bit one.
template <typename ImageKind>
Ref<ImageKind> spacedImage(Point size) {
    Ref<ImageKind> image = makeRef<ImageKind>(size);
    // The lock covers all the writes. Being declared after the reference, it is released before
    // the local reference goes away.
    ImageLock lock(*image);
    for (std::int32_t y = 0; y < size.y; ++y)
        for (std::int32_t x = 0; x < size.x; ++x) image->setPixel(Point(x, y), spacedColor(x, y));
    return image;
}

}  // namespace

TEST(PalettizeTest, generatePaletteReplacesTheColoursAndTheShading) {
    Ref<Image32> image = spacedImage<Image32>(Point(3, 1));
    Ref<Palette> palette = makeRef<Palette>();
    palette->setGrayRamp();
    palette->setTint(ColorVector::red, 0.5f, 1.0f);
    palette->setColorScale(ColorVector(0.5f, 0.5f, 0.5f));
    // Three pixels supply only three colours for the eight requested entries. The result is still
    // 8, and the entry after the last colour is expected to be transparent black.
    EXPECT_EQ(image->generatePalette(8, *palette), 8);
    ASSERT_EQ(palette->size(), 8u);
    EXPECT_EQ(palette->colors()[0], spacedColor(0, 0));
    EXPECT_EQ(palette->colors()[1], spacedColor(1, 0));
    EXPECT_EQ(palette->colors()[2], spacedColor(2, 0));
    EXPECT_EQ(palette->colors()[3], Color(0, 0, 0, 0));
    EXPECT_EQ(palette->tintStrength(), 0.0f);
    EXPECT_EQ(palette->colorScale(), ColorVector::white);
    EXPECT_TRUE(palette->lookupTable().empty());

    // A request above 256 is expected to be cut to 256, the number of entries an 8-bit index can
    // reach.
    EXPECT_EQ(image->generatePalette(1000, *palette), 256);
    EXPECT_EQ(palette->size(), 256u);
}

TEST(PalettizeTest, generatePaletteInsideALookupBracketKeepsItOverAFreshTable) {
    Ref<Image32> image = spacedImage<Image32>(Point(4, 4));
    Ref<Palette> palette = makeRef<Palette>();
    // With a single entry, index 0 is the only answer a lookup can give, even for black.
    palette->colors() = {Color::white};
    palette->beginLookup();
    EXPECT_EQ(palette->findColor(Color::black), 0);  // fills a cell for the old entries
    image->generatePalette(16, *palette);
    EXPECT_EQ(palette->lookupUsers(), 1);
    const std::vector<std::uint16_t>& table = palette->lookupTable();
    ASSERT_EQ(table.size(), Palette::kLookupSize);
    // Cells filled for the white palette must not outlive it, because a stale one would map a
    // colour to an index picked among the old entries.
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](std::uint16_t v) { return v == 0; }));
    palette->endLookup();
}

TEST(PalettizeTest, fewColoursSurviveAPalettedRoundTripWithAndWithoutDither) {
    // The 117 pixels use at most 48 colours, far below the 256 entries, so each colour can have an
    // exact entry and dithering has no error to spread.
    const Point size(13, 9);
    Ref<Image32> image = spacedImage<Image32>(size);
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither ? "dithered" : "plain");
        Image::resetCopyWarningsForTests();
        WarningCapture warnings;
        Ref<Image8Pal> paletted = image->createPaletted(dither);
        ASSERT_TRUE(paletted);
        EXPECT_FALSE(warnings.contains("findColor"));  // the lookup table served every pixel
        ASSERT_NE(paletted->palette(), nullptr);
        EXPECT_EQ(paletted->palette()->size(), 256u);
        // Whatever lookup bracket the conversion opens on the new palette must be closed again by
        // the time the image is returned.
        EXPECT_EQ(paletted->palette()->lookupUsers(), 0);
        EXPECT_EQ(paletted->size(), size);
        for (std::int32_t y = 0; y < size.y; ++y)
            for (std::int32_t x = 0; x < size.x; ++x)
                ASSERT_EQ(pixel(*paletted, x, y), spacedColor(x, y)) << x << "," << y;
    }
    Image::resetCopyWarningsForTests();
}

TEST(PalettizeTest, a24BitImageRoundTripsAndLosesNothing) {
    Ref<Image24> image = spacedImage<Image24>(Point(8, 8));
    WarningCapture warnings;
    Ref<Image8Pal> paletted = image->createPaletted(false);
    ASSERT_TRUE(paletted);
    // A 24-bit source must not raise the generatePalette warning that a paletted source is
    // expected to raise in the next test.
    EXPECT_FALSE(warnings.contains("generatePalette"));
    // Back to true colour: the paletted copy reproduces the source.
    Ref<Image> back = paletted->createResized(Point(8, 8));
    ASSERT_TRUE(back);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) ASSERT_EQ(pixel(*back, x, y), spacedColor(x, y));
    Image::resetCopyWarningsForTests();
}

TEST(PalettizeTest, aPalettedImageIsPalettizedAgainThroughItsPixels) {
    WarningCapture warnings;
    Ref<Image32> image = spacedImage<Image32>(Point(6, 6));
    Ref<Image8Pal> once = image->createPaletted(false);
    ASSERT_TRUE(once);
    // Drops whatever the first conversion reported, so the warning checked below has to come from
    // the second one.
    warnings.clear();
    Ref<Image8Pal> twice = once->createPaletted(false);
    ASSERT_TRUE(twice);
    EXPECT_TRUE(warnings.contains("image/quantize(733): warning: Performance issue: unoptimized generatePalette()"));
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 6; ++x) ASSERT_EQ(pixel(*twice, x, y), spacedColor(x, y));
    Image::resetCopyWarningsForTests();
}

TEST(PalettizeTest, manyColoursAreApproximatedByTheChosenPalette) {
    WarningCapture warnings;
    Image32 image(Point(32, 32));
    imagegen::fillPattern(image);  // 1024 colours spread over the whole cube
    Ref<Image8Pal> paletted = image.createPaletted(true);
    ASSERT_TRUE(paletted);
    EXPECT_EQ(paletted->palette()->size(), 256u);
    // Every stored index names one of the chosen colours.
    ImageLock lock(*paletted);
    // A filler entry would be transparent black, so alpha 255 at each position shows that no index
    // points at one.
    for (std::int32_t y = 0; y < 32; ++y)
        for (std::int32_t x = 0; x < 32; ++x) ASSERT_EQ(paletted->getPixel(Point(x, y)).a, 255);
    Image::resetCopyWarningsForTests();
}

TEST(PalettizeTest, anEmptyImageGivesAnEmptyPalettedImage) {
    WarningCapture warnings;
    Image32 image(Point(0, 0));
    // Without pixels there are no colours to choose, yet the result must still carry a full
    // palette of 256 entries.
    Ref<Image8Pal> paletted = image.createPaletted(false);
    ASSERT_TRUE(paletted);
    EXPECT_EQ(paletted->size(), Point(0, 0));
    EXPECT_EQ(paletted->palette()->size(), 256u);
}

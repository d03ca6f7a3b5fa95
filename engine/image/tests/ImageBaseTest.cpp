/*
 * Exercises what images of different pixel layouts share: clipping, counted locks, copying,
 * dithering and conversion. Operations bracket their pixel access with a lock, and a probe image
 * counts those locks or refuses them to show that each failure path leaves the counter balanced.
 * Slow generic routines announce themselves with a performance warning, so captured warnings
 * reveal which path an operation took. The copy warnings share one static counter, and tests that
 * depend on it reset it before they start and after they finish. Expected pixels come from a fixed
 * pattern, a uniform fill or values written by hand.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/image/Image.h"
#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/image/tests/ImageGen.h"
#include "tests/support/WarningCapture.h"

using imagegen::pixel;
using testsupport::WarningCapture;

namespace {

/// The least a kind must supply: its two pixel operations.
using MinimalImage = imagegen::VectorImage;

}  // namespace

// --- rectangles and clipping -----------------------------------------------------

TEST(RectTest, nullAndEmptyRules) {
    // Rectangles hold left, top, right and bottom, with right and bottom exclusive. Zero width
    // makes a rectangle empty but not null, as 5, 5, 5, 9 shows. An intersection takes the larger
    // left and top and the smaller right and bottom, here max(0, 2), max(0, -3), min(10, 20) and
    // min(10, 4). A null operand always gives a null result here.
    EXPECT_TRUE(Rect().isNull());
    EXPECT_TRUE(Rect().isEmpty());
    EXPECT_FALSE(Rect(5, 5, 5, 9).isNull());
    EXPECT_TRUE(Rect(5, 5, 5, 9).isEmpty());
    EXPECT_EQ(Rect(0, 0, 10, 10).intersected(Rect(2, -3, 20, 4)), Rect(2, 0, 10, 4));
    EXPECT_TRUE(Rect(0, 0, 10, 10).intersected(Rect()).isNull());
    EXPECT_TRUE(Rect().intersected(Rect(-5, -5, 5, 5)).isNull());
}

TEST(ImageClipTest, clipCopyRectsTable) {
    // The two flags separate a missing rectangle from a null one. Without a source rectangle the
    // whole image is copied and without a clip the whole destination is open, whereas a null
    // rectangle in either place leaves nothing to copy.
    struct Case {
        const char* name;
        Point at;
        bool hasSource;
        Rect source;
        bool hasClip;
        Rect clip;
        Rect wantSource;
        Rect wantDestination;
        bool empty;
    };
    // At (-3, -3) the first three columns and rows fall off, so source 3..10 lands on 0..7. A
    // source rectangle starting at -2 keeps its origin: image pixel 0 lies two steps inside it and
    // therefore lands on 2, giving 2..6. The rows with INT_MIN and INT_MAX have positions or
    // widths that do not fit in a 32-bit int when added or subtracted naively.
    const std::vector<Case> cases = {
        {"up-left overhang", {-3, -3}, false, {}, false, {}, {3, 3, 10, 10}, {0, 0, 7, 7}, false},
        {"down-right overhang", {8, 8}, false, {}, false, {}, {0, 0, 2, 2}, {8, 8, 10, 10}, false},
        {"beside", {10, 0}, false, {}, false, {}, {}, {}, true},
        {"source part", {0, 0}, true, {2, 2, 6, 6}, false, {}, {2, 2, 6, 6}, {0, 0, 4, 4}, false},
        {"null source", {0, 0}, true, {0, 0, 0, 0}, false, {}, {}, {}, true},
        {"source outside keeps its origin", {0, 0}, true, {-2, -2, 4, 4}, false, {}, {0, 0, 4, 4}, {2, 2, 6, 6}, false},
        {"clipped", {0, 0}, false, {}, true, {1, 2, 5, 6}, {1, 2, 5, 6}, {1, 2, 5, 6}, false},
        {"null clip leaves nothing", {0, 0}, false, {}, true, {0, 0, 0, 0}, {}, {}, true},
        {"far away", {INT_MAX, INT_MIN}, false, {}, false, {}, {}, {}, true},
        {"huge source", {0, 0}, true, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, false, {}, {0, 0, 0, 0}, {}, true},
    };
    Image32 source(Point(10, 10));
    Image32 destination(Point(10, 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image::CopyRects r =
            source.clipCopyRects(destination, c.at, c.hasSource ? &c.source : nullptr, c.hasClip ? &c.clip : nullptr);
        // One empty rectangle is enough to mean no copy. The expected rectangles of such rows are
        // not compared, because the coordinates left in an empty result carry no meaning.
        if (c.empty) {
            EXPECT_TRUE(r.source.isEmpty() || r.destination.isEmpty());
            continue;
        }
        EXPECT_EQ(r.source, c.wantSource);
        EXPECT_EQ(r.destination, c.wantDestination);
    }
}

TEST(ImageClipTest, getPixelClippedAnswersZeroOutside) {
    Image32 image(Point(4, 3));
    imagegen::fill(image, Color(1, 2, 3, 4));
    const Rect nullClip;
    const Rect clip(1, 1, 2, 2);
    // With a size of 4 x 3, x = 4 and y = 3 are the first coordinates outside. The clip 1, 1, 2, 2
    // admits the single pixel (1, 1).
    EXPECT_EQ(image.getPixelClipped(Point(-1, 0), nullptr), Color());
    EXPECT_EQ(image.getPixelClipped(Point(4, 0), nullptr), Color());
    EXPECT_EQ(image.getPixelClipped(Point(0, 3), nullptr), Color());
    EXPECT_EQ(image.getPixelClipped(Point(0, 0), &nullClip), Color());
    EXPECT_EQ(image.getPixelClipped(Point(0, 0), &clip), Color());
    EXPECT_EQ(image.getPixelClipped(Point(1, 1), &clip), Color(1, 2, 3, 4));
    EXPECT_EQ(image.getPixelClipped(Point(3, 2), nullptr), Color(1, 2, 3, 4));

    // One write lies outside the clip and the other outside the image. Both have to be dropped
    // without touching the buffer.
    image.setPixelClipped(Point(0, 0), Color::white, &clip);
    image.setPixelClipped(Point(4, 0), Color::white, nullptr);
    EXPECT_EQ(pixel(image, 0, 0), Color(1, 2, 3, 4));
}

// --- lock counting ---------------------------------------------------------------

TEST(ImageLockTest, nestedBracketsLockAndUnlockOnce) {
    // The probe counts real lock and unlock calls, while lockCount() gives the current nesting.
    // Calls made inside the outer bracket raise and lower the nesting but must not lock again;
    // only the outermost bracket reaches the probe.
    imagegen::LockProbeImage image(Point(4, 4));
    {
        ImageLock outer(image);
        ASSERT_TRUE(outer);
        EXPECT_EQ(image.lockCount(), 1);
        image.getPixelClipped(Point(1, 1), nullptr);
        image.setPixelClipped(Point(1, 1), Color::white, nullptr);
        image.rect(Rect(0, 0, 2, 2), Color::red, true, nullptr);
        EXPECT_EQ(image.lockCount(), 1);
    }
    EXPECT_EQ(image.lockCount(), 0);
    EXPECT_EQ(image.locks, 1);
    EXPECT_EQ(image.unlocks, 1);
    // With no bracket around it, the call takes and releases a lock of its own, so both totals go
    // up by one.
    image.getPixelClipped(Point(1, 1), nullptr);
    EXPECT_EQ(image.locks, 2);
    EXPECT_EQ(image.unlocks, 2);
}

TEST(ImageLockTest, failedLockGivesUpAndLeavesTheCounterAtZero) {
    imagegen::LockProbeImage image(Point(10, 8));
    // The fill needs a working lock, so it comes before locking is refused. It also raises the
    // counters, which is why they are zeroed afterwards.
    imagegen::fill(image, Color(9, 9, 9, 200));
    image.allowLock = false;
    image.locks = image.unlocks = 0;

    EXPECT_EQ(image.getPixelClipped(Point(1, 1), nullptr), Color());
    EXPECT_EQ(image.lockCount(), 0);
    // This is the starting state of the search, not a usable rectangle: left and top begin at the
    // last pixel (9, 7) and right and bottom at 1. A caller can tell that nothing was found from
    // left being greater than right.
    EXPECT_EQ(image.findOptimalCropRect(0), Rect(9, 7, 1, 1));
    EXPECT_FALSE(image.createAlpha());
    EXPECT_FALSE(image.extractAlpha());
    image.rect(Rect(0, 0, 10, 8), Color::red, true, nullptr);
    EXPECT_EQ(image.lockCount(), 0);
    // The probe also counts refused attempts. A refused lock must not be followed by an unlock, or
    // the nesting would fall below zero.
    EXPECT_GT(image.locks, 0);
    EXPECT_EQ(image.unlocks, 0);

    image.allowLock = true;
    // The old colour is still there, so the refused rect() drew nothing.
    EXPECT_EQ(pixel(image, 0, 0), Color(9, 9, 9, 200));
}

// By the time the destination refuses, the source is already locked, so both operations must
// release it on their early exit. Two calls give two locks and two unlocks on the source, and two
// attempts with no unlock on the destination.
TEST(ImageLockTest, copyReleasesTheSourceWhenTheDestinationLockFails) {
    imagegen::LockProbeImage source(Point(4, 4));
    imagegen::LockProbeImage destination(Point(4, 4));
    destination.allowLock = false;
    source.copyTo(destination, Point(0, 0), nullptr, nullptr);
    source.copyDithered(destination, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(source.locks, 2);
    EXPECT_EQ(source.unlocks, 2);
    EXPECT_EQ(source.lockCount(), 0);
    EXPECT_EQ(destination.locks, 2);
    EXPECT_EQ(destination.unlocks, 0);
    EXPECT_EQ(destination.lockCount(), 0);
}

TEST(ImageLockTest, imageTooLargeForMemoryIsRefusedCleanly) {
    // 32768 * 32768 pixels of 4 bytes make 2^32 bytes, a product that wraps to 0 in 32-bit
    // arithmetic. The image keeps its nominal size but has no buffer, so every access has to go
    // through a lock that fails.
    Image32 huge(Point(1 << 15, 1 << 15));
    EXPECT_EQ(huge.pixels(), nullptr);
    EXPECT_EQ(huge.width(), 1 << 15);
    EXPECT_FALSE(huge.beginPixelAccess());
    EXPECT_EQ(huge.getPixelClipped(Point(0, 0), nullptr), Color());
    huge.rect(Rect(0, 0, 4, 4), Color::red, true, nullptr);
    Image32 small(Point(2, 2));
    // Creating functions answer a null reference for such a size, so callers must test the result
    // before using it.
    EXPECT_FALSE(small.createCompatible(Point(1 << 15, 1 << 15)));
    EXPECT_FALSE(small.createResized(Point(1 << 15, 1 << 15)));
}

// Each dimension is clamped by itself: -4 becomes 0 while the height stays 3. A width of 0 also
// gives a pitch of 0, and no coordinate is inside.
TEST(ImageLockTest, negativeSizesMakeAnEmptyImage) {
    Image32 image(Point(-4, 3));
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(image.pitch(), 0);
    EXPECT_EQ(image.getPixelClipped(Point(0, 0), nullptr), Color());
}

// --- generic copy ----------------------------------------------------------------

TEST(ImageCopyTest, genericCopyWarnsFifteenTimesPerRun) {
    // The warning counter is static and outlives each image, so copies made by earlier tests would
    // otherwise use up part of the fifteen.
    Image::resetCopyWarningsForTests();
    WarningCapture warnings;
    Image24 source(Point(10, 10));
    Image24 destination(Point(10, 10));
    source.copyTo(destination, Point(10, 0), nullptr, nullptr);  // nothing to copy: no warning
    EXPECT_EQ(warnings.count(), 0u);
    // Two copies more than the limit show that the warnings stop. The number at the end of the
    // message counts from 0, so the fifteenth says 14.
    for (int i = 0; i < 17; ++i) source.copyTo(destination, Point(0, 0), nullptr, nullptr);
    ASSERT_EQ(warnings.count(), 15u);
    EXPECT_EQ(warnings.lines()[0],
              "image/image-draw(107): warning: Performance issue: unoptimized copyTo(10 x 10) 0\n");
    EXPECT_TRUE(warnings.lines()[14].find("copyTo(10 x 10) 14") != std::string::npos);
    Image::resetCopyWarningsForTests();
}

TEST(ImageCopyTest, genericCopyMovesTheClippedRectangle) {
    Image::resetCopyWarningsForTests();
    WarningCapture warnings;
    Image24 source(Point(10, 10));
    imagegen::fillPattern(source);
    Image24 destination(Point(10, 10));
    imagegen::fill(destination, Color(7, 7, 7, 255));
    const Rect part(2, 2, 6, 6);
    source.copyTo(destination, Point(0, 0), &part, nullptr);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            // The 4 x 4 part starts at (2, 2) in the source and lands at (0, 0), so destination
            // (3, 3) shows source (5, 5). Everything beyond must keep the fill colour, which would
            // expose a copy that runs past the rectangle.
            const Color want = x < 4 && y < 4 ? pixel(source, x + 2, y + 2) : Color(7, 7, 7, 255);
            EXPECT_EQ(pixel(destination, x, y), want) << x << "," << y;
        }
    }
    Image::resetCopyWarningsForTests();
}

TEST(ImageCopyTest, genericCopyCarriesAlphaWithoutBlending) {
    Image::resetCopyWarningsForTests();
    WarningCapture warnings;
    // The minimal kind offers only pixel access, so this copy goes pixel by pixel. Blending would
    // mix the pattern with what the destination holds; an exact match, alpha included, shows plain
    // replacement.
    MinimalImage source(Point(3, 3));
    imagegen::fillPattern(source);
    Image32 destination(Point(3, 3));
    source.copyTo(destination, Point(0, 0), nullptr, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(destination, x, y), imagegen::patternColor(x, y));
    Image::resetCopyWarningsForTests();
}

// A true-colour destination can store each colour exactly, so no error arises to spread and the
// colours come through unchanged. Only the alpha differs, as dithering writes opaque pixels.
TEST(ImageCopyTest, ditherIntoTrueColourKeepsColoursAndMakesThemOpaque) {
    Image32 source(Point(7, 5));
    imagegen::fillPattern(source);
    Image32 destination(Point(7, 5));
    source.copyDithered(destination, Point(0, 0), nullptr, nullptr);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            Color want = imagegen::patternColor(x, y);
            want.a = 255;
            EXPECT_EQ(pixel(destination, x, y), want);
        }
    }
}

TEST(ImageCopyTest, ditherOfMidGreyIntoBlackAndWhiteMakesAPattern) {
    Image32 source(Point(16, 16));
    imagegen::fill(source, Color(128, 128, 128, 255));
    Image8Pal destination(Point(16, 16));
    Ref<Palette> palette = makeRef<Palette>();
    // Index 0 is black and index 1 is white, so the row bytes can be compared with 0 and 1
    // directly and added up to count the white pixels.
    palette->colors() = {Color::black, Color::white};
    destination.setPalette(palette);
    WarningCapture warnings;
    source.copyDithered(destination, Point(0, 0), nullptr, nullptr);
    // Searching a palette without its lookup table raises a warning. The copy must switch the
    // table on and release it again, which the user count of 0 confirms.
    EXPECT_EQ(warnings.count(), 0u);  // the lookup table is on for the copy
    EXPECT_EQ(palette->lookupUsers(), 0);

    // First row, left to right: 128 rounds up to white, then the errors alternate it.
    const std::uint8_t* first = destination.row(0);
    // 128 is 127 away from white and 128 from black, so white wins and leaves an error of -127.
    // That darkens the next pixel to black, whose positive error brightens the one after it.
    for (int x = 0; x < 16; ++x) EXPECT_EQ(first[x], x % 2 == 0 ? 1 : 0) << x;
    int whites = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) whites += destination.row(y)[x];
    // Mid grey should turn about half of the 256 pixels white. The margin of 8 allows for error
    // lost at the borders.
    EXPECT_NEAR(whites, 128, 8);
}

TEST(ImageCopyTest, ditherRunsRowsInSerpentineOrder) {
    Ref<Palette> palette = makeRef<Palette>();
    palette->colors() = {Color::black, Color::white};
    // Dithers a three-pixel-wide grey image into black and white and returns the indices of the
    // last row. Rows above it are there to choose that row's direction.
    const auto dither = [&](const std::vector<std::vector<std::uint8_t>>& rows) {
        Image8Gray source(Point(3, static_cast<std::int32_t>(rows.size())));
        for (std::size_t y = 0; y < rows.size(); ++y)
            for (std::size_t x = 0; x < 3; ++x) source.row(static_cast<std::int32_t>(y))[x] = rows[y][x];
        Image8Pal destination(source.size());
        destination.setPalette(palette);
        source.copyDithered(destination, Point(0, 0), nullptr, nullptr);
        const std::uint8_t* last = destination.row(destination.height() - 1);
        return std::vector<std::uint8_t>(last, last + 3);
    };
    // Left to right the error of the middle 120 lifts the right one to white;
    // right to left it is the middle one that turns white.
    EXPECT_EQ(dither({{0, 120, 120}}), (std::vector<std::uint8_t>{0, 0, 1}));
    // Black rows match the palette exactly and pass no error down, so they change only the
    // direction of the last row. Row 1 runs right to left: the right 120 turns black first and its
    // error lifts the middle one to white. With two rows above, row 2 runs left to right again.
    EXPECT_EQ(dither({{0, 0, 0}, {0, 120, 120}}), (std::vector<std::uint8_t>{0, 1, 0}));
    EXPECT_EQ(dither({{0, 0, 0}, {0, 0, 0}, {0, 120, 120}}), (std::vector<std::uint8_t>{0, 0, 1}));
}

// --- generic conversions --------------------------------------------------------

TEST(ImageConvertTest, grayscaleAndAlphaOfAnyKind) {
    Image32 image(Point(4, 1));
    {
        ImageLock lock(image);
        image.setPixel(Point(0, 0), Color(0, 0, 255, 10));
        image.setPixel(Point(1, 0), Color(0, 255, 0, 20));
        image.setPixel(Point(2, 0), Color(255, 0, 0, 30));
        image.setPixel(Point(3, 0), Color(255, 255, 255, 40));
    }
    WarningCapture warnings;
    Ref<Image8Gray> gray = image.createGrayscale();
    ASSERT_TRUE(gray);
    EXPECT_TRUE(warnings.contains("image/image(131): warning: Performance issue: unoptimized createGrayscale()"));
    // Color takes blue first and red third, so the first pixel is pure red with 53 and the third
    // pure blue with 18. White gives 255 although the single results add up to only 253, so
    // rounding takes place after the channels are summed.
    const std::uint8_t wantGray[4] = {53, 182, 18, 255};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(gray->row(0)[x], wantGray[x]);

    MinimalImage minimal(Point(4, 1));
    image.copyTo(minimal, Point(0, 0), nullptr, nullptr);
    // Drops the messages gathered so far, so the next check sees only what createAlpha reports.
    warnings.clear();
    Ref<Image8Gray> alpha = minimal.createAlpha();
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(warnings.contains("Performance issue: unoptimized createAlpha()"));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(alpha->row(0)[x], 10 * (x + 1));
}

TEST(ImageConvertTest, findOptimalCropRectByKind) {
    struct Case {
        const char* name;
        Ref<Image> image;
    };
    Ref<Palette> palette = makeRef<Palette>();
    // The paletted image can show only colours from this list, so it must contain the cleared
    // colour and both test values exactly. Equal channels let the same colour serve the grey image
    // as well, where the single byte becomes 100 or 101.
    palette->colors() = {Color(0, 0, 0, 0), Color(100, 100, 100, 100), Color(101, 101, 101, 101)};
    Ref<Image8Pal> paletted = makeRef<Image8Pal>(Point(10, 8));
    paletted->setPalette(palette);
    const std::vector<Case> cases = {
        {"Image32", makeRef<Image32>(Point(10, 8))},
        {"Image8Gray", makeRef<Image8Gray>(Point(10, 8))},
        {"generic (paletted)", paletted},
    };
    WarningCapture warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image& image = *c.image;
        imagegen::fill(image, Color(0, 0, 0, 0));
        EXPECT_EQ(image.findOptimalCropRect(100), Rect(9, 7, 1, 1));
        // A pixel equal to the threshold does not count.
        image.setPixelClipped(Point(7, 2), Color(100, 100, 100, 100), nullptr);
        EXPECT_EQ(image.findOptimalCropRect(100), Rect(9, 7, 1, 1));
        image.setPixelClipped(Point(4, 5), Color(101, 101, 101, 101), nullptr);
        // Right and bottom are exclusive, so the single pixel (4, 5) gives 4, 5, 5, 6. The next
        // one at (8, 1) widens this to left min(4, 8), top min(5, 1), right 8 + 1 and bottom 5 +
        // 1.
        EXPECT_EQ(image.findOptimalCropRect(100), Rect(4, 5, 5, 6));
        image.setPixelClipped(Point(8, 1), Color(101, 101, 101, 101), nullptr);
        EXPECT_EQ(image.findOptimalCropRect(100), Rect(4, 1, 9, 6));
    }
    EXPECT_TRUE(warnings.contains("Performance issue: unoptimized findOptimalCropRect()"));
}

TEST(ImageConvertTest, resizeHalvesAndRepeatsPixels) {
    // Both runs must give the same pixels; they differ only in the path taken. Image32 has its own
    // resize, while Image24 falls back to the generic one and warns.
    for (bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "Image32" : "generic");
        WarningCapture warnings;
        Ref<Image> source =
            fast ? Ref<Image>(makeRef<Image32>(Point(5, 5))) : Ref<Image>(makeRef<Image24>(Point(5, 5)));
        imagegen::fillPattern(*source);
        Ref<Image> half = source->createResized(0.5f, 0.5f);
        ASSERT_TRUE(half);
        // 5 * 0.5 = 2.5 is cut to 2. Pixel 1 of the smaller image then samples source position 2,
        // so pixels are picked and not averaged.
        EXPECT_EQ(half->size(), Point(2, 2));
        EXPECT_EQ(pixel(*half, 1, 1), pixel(*source, 2, 2));

        Ref<Image> twice = source->createResized(Point(10, 10));
        ASSERT_TRUE(twice);
        EXPECT_EQ(twice->className(), "Image");
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) EXPECT_EQ(pixel(*twice, x, y), pixel(*source, x / 2, y / 2));
        EXPECT_EQ(warnings.contains("badly unoptimized createResized()"), !fast);
    }
}

TEST(ImageConvertTest, resizeOfAnEmptySourceSamplesNothing) {
    Image32 empty(Point(0, 0));
    Ref<Image> resized = empty.createResized(Point(3, 3));
    ASSERT_TRUE(resized);
    // There is no source pixel to read, so the result must stay at zero instead of sampling out of
    // bounds.
    EXPECT_EQ(pixel(*resized, 2, 2), Color(0, 0, 0, 0));
    // A zero target width still gives an image object and not a null reference.
    EXPECT_EQ(Image32(Point(4, 4)).createResized(Point(0, 5))->width(), 0);
}

TEST(ImageConvertTest, croppedCopiesTheRectangleOrAnswersNull) {
    Image32 image(Point(6, 6));
    imagegen::fillPattern(image);
    // Left equals right, so the rectangle is empty and there is no image to return.
    EXPECT_FALSE(image.createCropped(Rect(2, 1, 2, 5)));
    Ref<Image> cropped = image.createCropped(Rect(2, 1, 5, 3));
    ASSERT_TRUE(cropped);
    EXPECT_EQ(cropped->size(), Point(3, 2));
    EXPECT_EQ(pixel(*cropped, 0, 0), pixel(image, 2, 1));
    // The rectangle's corner (2, 1) is added to each position, so (2, 1) in the result comes from
    // (4, 2).
    EXPECT_EQ(pixel(*cropped, 2, 1), pixel(image, 4, 2));
}

TEST(ImageConvertTest, cloneKeepsKindAndPixels) {
    Image16 image(PixelFormat::rgb555(), Point(3, 3));
    imagegen::fillPattern(image);
    WarningCapture warnings;
    Ref<Image> copy = image.clone();
    ASSERT_TRUE(copy);
    // The red mask tells 5-5-5 from other 16-bit layouts. The pixels below are compared with the
    // original image and not with the pattern, because storing five bits per channel has already
    // lost some of its precision.
    EXPECT_EQ(copy->format().redMask, 0x7C00u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(*copy, x, y), pixel(image, x, y));
}

TEST(ImageConvertTest, defaultCreateCompatibleWarnsAndMakesImage32) {
    // This kind does not override createCompatible, so the call reaches the default, which gives
    // up the kind and makes a standard 32-bit image.
    MinimalImage image(Point(2, 2));
    WarningCapture warnings;
    Ref<Image> made = image.createCompatible(Point(3, 4));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->format().isStandard32());
    EXPECT_EQ(made->size(), Point(3, 4));
    EXPECT_TRUE(warnings.contains("image/image(296): warning: Performance issue: default createCompatible()"));
}

TEST(ImageConvertTest, removeAlphaBlackUnpremultipliesAndRaisesTheAlphaImage) {
    Image32 image(Point(2, 1));
    {
        ImageLock lock(image);
        image.setPixel(Point(0, 0), Color(64, 64, 128, 3));
        image.setPixel(Point(1, 0), Color(10, 20, 30, 3));
    }
    Image8Gray alpha(Point(2, 1));
    alpha.row(0)[0] = 100;
    alpha.row(0)[1] = 0;
    WarningCapture warnings;
    Ref<Image32> result = image.createRemoveAlphaBlack(alpha);
    ASSERT_TRUE(result);
    // The largest channel, 128, exceeds the alpha of 100 and would scale past 255, so alpha is
    // first raised to 128. Then 64 * 255 / 128 = 127.5 rounds to 128, and 128 * 255 / 128 = 255.
    // The caller's alpha image is changed in place. An alpha of 0 would mean dividing by zero, so
    // that pixel becomes black.
    EXPECT_EQ(pixel(*result, 0, 0), Color(128, 128, 255, 255));
    EXPECT_EQ(pixel(*result, 1, 0), Color::black);
    EXPECT_EQ(alpha.row(0)[0], 128);

    // The alpha image must match in size and be of the 8-bit kind. The second one has the right
    // size but 32-bit pixels, and is refused as well.
    Image8Gray otherSize(Point(2, 2));
    EXPECT_FALSE(image.createRemoveAlphaBlack(otherSize));
    Image32 wide(Point(2, 1));
    EXPECT_FALSE(image.createRemoveAlphaBlack(wide));
}

TEST(ImageConvertTest, removeAlphaBlackGivesOpaquePixelsWhateverTheColourAlpha) {
    struct Case {
        std::uint8_t alphaByte;
        Color in;
        Color out;
        std::uint8_t alphaAfter;
    };
    // The colour's own alpha never enters the result. In the third row alpha already equals the
    // largest channel, so it is not raised. In the last row the byte stays 0 even though a channel
    // holds 128.
    const Case cases[] = {
        // An opaque alpha byte keeps the colour but not its own alpha.
        {255, Color(10, 20, 30, 0), Color(10, 20, 30, 255), 255},
        {255, Color(10, 20, 30, 77), Color(10, 20, 30, 255), 255},
        {128, Color(64, 64, 128, 0), Color(128, 128, 255, 255), 128},
        {0, Color(64, 64, 128, 9), Color::black, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.alphaByte));
        Image32 image(Point(1, 1));
        image.setPixelClipped(Point(0, 0), c.in, nullptr);
        Image8Gray alpha(Point(1, 1));
        alpha.row(0)[0] = c.alphaByte;
        WarningCapture warnings;
        Ref<Image32> result = image.createRemoveAlphaBlack(alpha);
        ASSERT_TRUE(result);
        EXPECT_EQ(pixel(*result, 0, 0), c.out);
        EXPECT_EQ(alpha.row(0)[0], c.alphaAfter);
    }
}

TEST(ImageConvertTest, paletteConversionUsesALookupCopyOfThePalette) {
    Image32 image(Point(3, 2));
    imagegen::fill(image, Color::white);
    image.setPixelClipped(Point(1, 1), Color(10, 10, 240, 255), nullptr);
    Ref<Palette> palette = makeRef<Palette>();
    palette->colors() = {Color::black, Color::white, Color::red};
    for (bool dither : {false, true}) {
        SCOPED_TRACE(dither);
        Image::resetCopyWarningsForTests();
        WarningCapture warnings;
        Ref<Image8Pal> paletted = image.createImage8Pal(*palette, dither);
        ASSERT_TRUE(paletted);
        EXPECT_FALSE(warnings.contains("call to findColor()"));
        // The result owns a separate palette, padded from 3 to 256 entries with transparent black.
        // The original entries keep their positions, so indices into the caller's palette stay
        // valid in the copy.
        ASSERT_NE(paletted->palette(), palette.get());
        EXPECT_EQ(paletted->palette()->size(), 256u);
        EXPECT_EQ(paletted->palette()->colors()[3], Color(0, 0, 0, 0));
        EXPECT_EQ(paletted->palette()->lookupUsers(), 0);
        EXPECT_EQ(paletted->row(0)[0], 1);
        // The pixel is nearly red, only 10, 10 and 15 away per channel. White matches its entry
        // exactly and spreads no error, so the pixels visited before this one cannot disturb it
        // and both modes choose the same index.
        EXPECT_EQ(paletted->row(1)[1], 2);
    }
    Image::resetCopyWarningsForTests();
}

/*
 * Checks the pixel formats of the image classes through both doors: colours go in by
 * setPixelClipped, rect or copyTo and come back by pixel(), or as raw bytes through row() and
 * pixels() where the storage itself matters. Colours are written blue, green, red, alpha. Fixtures
 * come from the imagegen helpers, and WarningCapture collects performance warnings so that a test
 * can tell a fast path, which is silent, from the generic one. Copy warnings depend on state
 * shared by all images, so the tests that count them reset it before and after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/image/GDIImage.h"
#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/Palette.h"
#include "engine/image/tests/ImageGen.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/WarningCapture.h"

using imagegen::pixel;
using testsupport::WarningCapture;

namespace {

// Entry i of the ramp is the grey (i, i, i, 255), so a grey level and its palette index are the
// same number: level 90 is stored as byte 90 and reads back as 90. That lets a paletted image
// stand beside the other kinds in the tables below.
Ref<Image8Pal> grayRampImage(Point size) {
    Ref<Image8Pal> image = makeRef<Image8Pal>(size);
    Ref<Palette> palette = makeRef<Palette>();
    palette->setGrayRamp();
    image->setPalette(palette);
    return image;
}

}  // namespace

// --- per-pixel access ------------------------------------------------------------

TEST(ImageKindTest, setThenGetByKind) {
    // Each case holds a factory rather than an image, so every row starts from a fresh one. The in
    // colour is what is written; out is what the kind can still represent after packing, dropping
    // alpha or reducing to grey.
    struct Case {
        const char* name;
        std::function<Ref<Image>()> make;
        Color in;
        Color out;
    };
    const Color c(1, 2, 3, 17);
    // Kinds without stored alpha read back 255. For 565, white keeps 5, 6 and 5 bits, and the lost
    // low bits return as zeros: 31 * 8 = 248 and 63 * 4 = 252. For 555, 0x0F keeps its top five
    // bits and becomes 0x08. The grey results for red, green and blue add up to only 253, so white
    // has a row of its own to pin 255.
    const std::vector<Case> cases = {
        {"Image32 keeps alpha", [] { return Ref<Image>(makeRef<Image32>(Point(3, 3))); }, c, c},
        {"Image32Masked drops alpha",
         [] { return Ref<Image>(makeRef<Image32Masked>(PixelFormat::standard32(), Point(3, 3))); }, c,
         Color(1, 2, 3, 255)},
        {"Image32Masked other masks",
         [] { return Ref<Image>(makeRef<Image32Masked>(PixelFormat(32, 0xFF, 0xFF00, 0xFF0000), Point(3, 3))); },
         Color(10, 20, 30, 5), Color(10, 20, 30, 255)},
        {"Image24", [] { return Ref<Image>(makeRef<Image24>(Point(3, 3))); }, c, Color(1, 2, 3, 255)},
        {"Image16 565 white", [] { return Ref<Image>(makeRef<Image16>(PixelFormat::rgb565(), Point(3, 3))); },
         Color::white, Color(248, 252, 248, 255)},
        {"Image16 555", [] { return Ref<Image>(makeRef<Image16>(PixelFormat::rgb555(), Point(3, 3))); },
         Color(0x0F, 0x80, 0xFF, 9), Color(0x08, 0x80, 0xF8, 255)},
        {"Image8Gray red", [] { return Ref<Image>(makeRef<Image8Gray>(Point(3, 3))); }, Color::red,
         Color(53, 53, 53, 255)},
        {"Image8Gray green", [] { return Ref<Image>(makeRef<Image8Gray>(Point(3, 3))); }, Color::green,
         Color(182, 182, 182, 255)},
        {"Image8Gray blue", [] { return Ref<Image>(makeRef<Image8Gray>(Point(3, 3))); }, Color::blue,
         Color(18, 18, 18, 255)},
        {"Image8Gray white", [] { return Ref<Image>(makeRef<Image8Gray>(Point(3, 3))); }, Color::white, Color::white},
        {"Image8Pal grey ramp", [] { return Ref<Image>(grayRampImage(Point(3, 3))); }, Color(90, 90, 90, 3),
         Color(90, 90, 90, 255)},
    };
    WarningCapture warnings;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ref<Image> image = k.make();
        // The bottom-right pixel: the last bytes of the pixel memory.
        image->setPixelClipped(Point(2, 2), k.in, nullptr);
        EXPECT_EQ(pixel(*image, 2, 2), k.out);
        // The plain kinds all answer with the base name; only the GDI images further down report
        // names of their own.
        EXPECT_EQ(image->className(), "Image");
    }
}

// Uses setPixel directly, not the clipped call, so the bounds check under test is the one inside
// each kind. The image must be locked by the caller for this.
TEST(ImageKindTest, setPixelIgnoresPointsOutsideTheImage) {
    const std::vector<std::pair<const char*, std::function<Ref<Image>()>>> kinds = {
        {"Image32", [] { return Ref<Image>(makeRef<Image32>(Point(3, 2))); }},
        {"Image32Masked",
         [] { return Ref<Image>(makeRef<Image32Masked>(PixelFormat(32, 0xFF, 0xFF00, 0xFF0000), Point(3, 2))); }},
        {"Image24", [] { return Ref<Image>(makeRef<Image24>(Point(3, 2))); }},
        {"Image16", [] { return Ref<Image>(makeRef<Image16>(PixelFormat::rgb565(), Point(3, 2))); }},
        {"Image8Gray", [] { return Ref<Image>(makeRef<Image8Gray>(Point(3, 2))); }},
        {"Image8Pal", [] { return Ref<Image>(grayRampImage(Point(3, 2))); }},
    };
    // The points cover each side, the corners and the extreme integers. Some of them would still
    // fall inside the pixel memory if only the offset were computed: in a tightly packed image of
    // width 3, point (3, 0) has the same offset as (0, 1). The byte comparison finds such a write,
    // which a memory checker would not.
    const Point outside[] = {
        {-1, 0}, {3, 0}, {0, -1}, {0, 2}, {-1, -1}, {3, 2}, {2, 2}, {3, 1}, {-2147483647 - 1, 0}, {0, 2147483647}};
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        Ref<Image> image = make();
        ImageLock lock(*image);
        ASSERT_TRUE(lock);
        // Pitch times the height of 2 covers both rows including any padding, so a stray write
        // into the padding counts as a change too.
        const std::size_t bytes = static_cast<std::size_t>(image->pitch()) * 2;
        const std::vector<std::uint8_t> before(image->pixels(), image->pixels() + bytes);
        // Under the sanitizers a write outside the pixel memory is caught here.
        for (Point p : outside) image->setPixel(p, Color(9, 99, 199, 200));
        EXPECT_EQ(std::vector<std::uint8_t>(image->pixels(), image->pixels() + bytes), before);
        // The last pixel inside is still written.
        image->setPixel(Point(2, 1), Color::white);
        EXPECT_NE(std::vector<std::uint8_t>(image->pixels(), image->pixels() + bytes), before);
    }
}

// Two pixels of three bytes give a pitch of 6, so rows are not padded here to a multiple of four.
// The last pixel starts at byte 3 of row 1 and last[3] lies just past the final row; the image has
// to own that extra byte and keep it zero.
TEST(ImageKindTest, image24StoresThreeBytesAndAZeroSpare) {
    Image24 image(Point(2, 2));
    EXPECT_EQ(image.pitch(), 6);
    image.setPixelClipped(Point(1, 1), Color(1, 2, 3, 4), nullptr);
    const std::uint8_t* last = image.row(1) + 3;
    EXPECT_EQ(last[0], 1);
    EXPECT_EQ(last[1], 2);
    EXPECT_EQ(last[2], 3);
    EXPECT_EQ(last[3], 0);  // the spare byte after the last pixel
    EXPECT_EQ(pixel(image, 1, 1), Color(1, 2, 3, 255));
}

// With the standard masks blue 1 is the low byte, green 2 the next and red 3 the third, giving
// 0x00030201. Alpha 17 has no mask, so its byte stays zero instead of being stored and hidden on
// reading.
TEST(ImageKindTest, masked32StoresOnlyMaskedBits) {
    Image32Masked image(PixelFormat::standard32(), Point(1, 1));
    image.setPixelClipped(Point(0, 0), Color(1, 2, 3, 17), nullptr);
    std::uint32_t word;
    std::memcpy(&word, image.pixels(), 4);
    EXPECT_EQ(word, 0x00030201u);
    // The depth of a masked 32-bit image is 32 whatever the format said.
    Image32Masked forced(PixelFormat(16, 0xFF0000, 0xFF00, 0xFF), Point(2, 2));
    // The 16-bit depth passed in is replaced by 32, and the pitch follows from it: 2 pixels * 4
    // bytes = 8. Had the given depth been used, the pitch would be 4 and the rows would overlap.
    EXPECT_EQ(forced.format().bitsPerPixel, 32);
    EXPECT_EQ(forced.pitch(), 8);
}

// Pixel 1 occupies bytes 2 and 3. Red in 565 is the word 0xF800, stored low byte first, hence 0x00
// and then 0xF8; white is 0xFFFF and could not show the byte order by itself.
TEST(ImageKindTest, image16StoresTheEncodedWord) {
    Image16 image(PixelFormat::rgb565(), Point(2, 1));
    image.setPixelClipped(Point(1, 0), Color::white, nullptr);
    EXPECT_EQ(image.row(0)[2], 0xFF);
    EXPECT_EQ(image.row(0)[3], 0xFF);
    image.setPixelClipped(Point(0, 0), Color::red, nullptr);
    EXPECT_EQ(image.row(0)[0], 0x00);
    EXPECT_EQ(image.row(0)[1], 0xF8);
}

// The masks must travel with the kind. 0x7C00 is the red mask of 555, and 0xFF in the masked case
// puts red in the low byte, so a result built with default masks would fail even though its class
// and size were right.
TEST(ImageKindTest, createCompatibleMakesTheSameKindWithoutWarning) {
    WarningCapture warnings;
    Image16 sixteen(PixelFormat::rgb555(), Point(2, 2));
    Ref<Image> made = sixteen.createCompatible(Point(4, 5));
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<Image16*>(made.get()), nullptr);
    EXPECT_EQ(made->format().redMask, 0x7C00u);
    EXPECT_EQ(made->size(), Point(4, 5));
    Image32Masked masked(PixelFormat(32, 0xFF, 0xFF00, 0xFF0000), Point(1, 1));
    Ref<Image> maskedMade = masked.createCompatible(Point(1, 1));
    EXPECT_EQ(maskedMade->format().redMask, 0xFFu);
    EXPECT_NE(dynamic_cast<Image24*>(Image24(Point(1, 1)).createCompatible(Point(1, 1)).get()), nullptr);
    EXPECT_NE(dynamic_cast<Image8Gray*>(Image8Gray(Point(1, 1)).createCompatible(Point(1, 1)).get()), nullptr);
    EXPECT_EQ(warnings.count(), 0u);
}

// --- paletted images -------------------------------------------------------------

TEST(Image8PalTest, indexBeyondThePaletteReadsAsGrey) {
    Image8Pal image(Point(2, 1));
    Ref<Palette> palette = makeRef<Palette>();
    palette->colors() = {Color::red, Color::green};
    image.setPalette(palette);
    // Indexes are written straight into the row, since setPixel stores only what its colour search
    // returns and could not produce an index past the end of the palette. Index 200 has no entry
    // among the two, so it is read as grey level 200.
    image.row(0)[0] = 1;
    image.row(0)[1] = 200;
    EXPECT_EQ(pixel(image, 0, 0), Color::green);
    EXPECT_EQ(pixel(image, 1, 0), Color(200, 200, 200, 255));
}

// Without a palette the byte is the grey level itself: red is stored as 53 and read back as (53,
// 53, 53), the same numbers as for Image8Gray.
TEST(Image8PalTest, withoutAPaletteStoresGreyLevels) {
    Image8Pal image(Point(1, 1));
    image.setPixelClipped(Point(0, 0), Color::red, nullptr);
    EXPECT_EQ(image.row(0)[0], 53);
    EXPECT_EQ(pixel(image, 0, 0), Color(53, 53, 53, 255));
}

// The exact match for red sits at index 299, which does not fit a byte; cut to eight bits it would
// become 43, a black entry. The search has to stay within the first 256 entries, where entry 7,
// with red 250, is the closest.
TEST(Image8PalTest, longPaletteStoresAnIndexAByteCanHold) {
    Ref<Palette> palette = makeRef<Palette>();
    palette->colors().assign(300, Color::black);
    palette->colors()[299] = Color::red;
    palette->colors()[7] = Color(0, 0, 250, 255);
    Image8Pal image(Point(1, 1));
    image.setPalette(palette);
    WarningCapture warnings;
    image.setPixelClipped(Point(0, 0), Color::red, nullptr);
    EXPECT_EQ(image.row(0)[0], 7);
}

// The new image gets a palette object of its own, so changing one image's colours leaves the other
// alone. Short palettes are filled up with zero entries, alpha included, and long ones are cut, so
// that every byte value has an entry. Shading is not carried over: the copy's colour scale is
// white although the source was scaled by 0.5.
TEST(Image8PalTest, createCompatibleCopiesThePaletteToExactly256) {
    Image8Pal image(Point(2, 2));
    Ref<Palette> palette = makeRef<Palette>();
    palette->colors() = {Color::red, Color::green, Color::blue};
    palette->setColorScale(ColorVector(0.5f, 0.5f, 0.5f));
    image.setPalette(palette);
    Ref<Image> made = image.createCompatible(Point(3, 3));
    ASSERT_TRUE(made);
    Palette* copy = made->palette();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, palette.get());
    ASSERT_EQ(copy->size(), 256u);
    EXPECT_EQ(copy->colors()[2], Color::blue);
    EXPECT_EQ(copy->colors()[3], Color(0, 0, 0, 0));
    EXPECT_EQ(copy->colorScale(), ColorVector::white);

    Ref<Palette> longer = makeRef<Palette>();
    longer->colors().assign(300, Color::white);
    image.setPalette(longer);
    EXPECT_EQ(image.createCompatible(Point(1, 1))->palette()->size(), 256u);
}

// --- Image32 fast paths ----------------------------------------------------------

TEST(Image32Test, filledRectBlendsByAlpha) {
    struct Case {
        std::uint8_t alpha;
        Color want;
    };
    // The background is scaled by (255 - alpha) / 256 with the fraction dropped. For alpha 128
    // that is 255 * 127 >> 8 = 126. For alpha 0 it is 255 * 255 >> 8 = 254, so a fully transparent
    // fill still lowers white by one. Alpha 255 leaves plain black.
    const std::vector<Case> cases = {
        {255, Color::black},
        {128, Color(126, 126, 126, 255)},
        {0, Color(254, 254, 254, 255)},
    };
    WarningCapture warnings;
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.alpha});
        Image32 fast(Point(4, 4));
        imagegen::fill(fast, Color::white);
        fast.rect(Rect(1, 1, 3, 3), Color(0, 0, 0, c.alpha), true, nullptr);
        EXPECT_EQ(pixel(fast, 1, 1), c.want);
        EXPECT_EQ(pixel(fast, 2, 2), c.want);
        // Right and bottom edges are exclusive: the rectangle from 1 to 3 covers pixels 1 and 2
        // and leaves (3, 3) white.
        EXPECT_EQ(pixel(fast, 3, 3), Color::white);

        // The generic rect gives the same pixels.
        Image24 generic(Point(4, 4));
        imagegen::fill(generic, Color::white);
        generic.rect(Rect(1, 1, 3, 3), Color(0, 0, 0, c.alpha), true, nullptr);
        EXPECT_EQ(pixel(generic, 1, 1), c.want);
    }
    // Only the generic opaque fill warns.
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_EQ(warnings.lines()[0], "image/image-primitive(455): warning: Performance issue: unoptimized rect()\n");
}

TEST(Image32Test, rectClipsAndDrawsOutlines) {
    Image32 image(Point(6, 5));
    imagegen::fill(image, Color(0, 0, 0, 0));
    // With exclusive right and bottom edges this clip admits the single pixel (2, 2), so exactly
    // one red pixel may remain of a fill that covers the whole image.
    const Rect clip(2, 2, 3, 3);
    image.rect(Rect(0, 0, 6, 5), Color::red, true, &clip);
    int set = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) set += pixel(image, x, y) == Color::red;
    EXPECT_EQ(set, 1);
    EXPECT_EQ(pixel(image, 2, 2), Color::red);

    Image32 box(Point(6, 5));
    imagegen::fill(box, Color(0, 0, 0, 0));
    box.rect(Rect(0, 0, 4, 3), Color::green, false, nullptr);
    int border = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) border += pixel(box, x, y) == Color::green;
    // An outline of a 4 by 3 rectangle has 12 - 2 = 10 pixels, the two inner ones being (1, 1) and
    // (2, 1). Counting the whole image also proves that nothing was drawn outside the rectangle.
    EXPECT_EQ(border, 10);
    EXPECT_EQ(pixel(box, 1, 1), Color(0, 0, 0, 0));
    EXPECT_EQ(pixel(box, 2, 1), Color(0, 0, 0, 0));

    // A default-constructed clip rectangle is empty and lets nothing through. That differs from a
    // null clip pointer, which means no extra clipping, so the two must not be treated alike.
    const Rect nullClip;
    box.rect(Rect(0, 0, 6, 5), Color::blue, true, &nullClip);
    EXPECT_EQ(pixel(box, 5, 4), Color(0, 0, 0, 0));
}

TEST(Image32Test, copyToStandard32IsAByteCopyWithAlpha) {
    Image::resetCopyWarningsForTests();
    WarningCapture warnings;
    Image32 source(Point(5, 4));
    imagegen::fillPattern(source);
    Image32 destination(Point(5, 4));
    // The offset moves source column 0 off the left edge, so clipping has to advance the source
    // start as well: destination (0, 1) shows source (1, 0), and destination (3, 3) shows source
    // (4, 2).
    source.copyTo(destination, Point(-1, 1), nullptr, nullptr);
    EXPECT_EQ(pixel(destination, 0, 1), imagegen::patternColor(1, 0));
    EXPECT_EQ(pixel(destination, 3, 3), imagegen::patternColor(4, 2));
    Image32Masked standardMasked(PixelFormat::standard32(), Point(5, 4));
    source.copyTo(standardMasked, Point(0, 0), nullptr, nullptr);
    // The word is read from memory because a masked image reports alpha 255 for every pixel. At
    // (0, 0) patternColor has zero channels and alpha 1, so the alpha byte is the only one that
    // shows the copy took place.
    std::uint32_t word;
    std::memcpy(&word, standardMasked.pixels(), 4);
    EXPECT_EQ(word, imagegen::patternColor(0, 0).word());
    EXPECT_EQ(warnings.count(), 0u);

    // A 565 destination needs conversion, so it falls to the generic copy and its warning. This
    // also shows that the zero count above came from the fast path and not from warnings being
    // switched off.
    Image16 sixteen(PixelFormat::rgb565(), Point(5, 4));
    source.copyTo(sixteen, Point(0, 0), nullptr, nullptr);
    EXPECT_TRUE(warnings.contains("unoptimized copyTo(5 x 4)"));
    Image::resetCopyWarningsForTests();
}

TEST(Image32Test, alphaPlaneAndResizeNeedNoWarning) {
    WarningCapture warnings;
    Image32 image(Point(3, 2));
    imagegen::fillPattern(image);
    Ref<Image8Gray> alpha = image.createAlpha();
    ASSERT_TRUE(alpha);
    // patternColor(2, 1) has alpha 2 * 17 + 29 + 1 = 64, taken from the last pixel so that both
    // the row step and the column step matter.
    EXPECT_EQ(alpha->row(1)[2], imagegen::patternColor(2, 1).a);
    EXPECT_TRUE(image.createResized(Point(7, 7)));
    EXPECT_EQ(warnings.count(), 0u);
}

TEST(Image32Test, extractAlphaTable) {
    struct Case {
        Color in;
        std::uint8_t plane;
        Color out;
    };
    // Alpha up to 25 gives plane 0 and black, judged on alpha alone, since a channel of 60 does
    // not save those pixels. Alpha 230 and above gives 255 and leaves the colour as it is. In
    // between, the colour is divided by the plane value: 100 * 255 / 200 = 127.5, rounded to 128.
    // In the last case red 90 exceeds alpha 26, so the plane is 90 and 10 * 255 / 90 gives 28.
    const std::vector<Case> cases = {
        {Color(0, 0, 100, 200), 200, Color(0, 0, 128, 255)},
        {Color(40, 50, 60, 20), 0, Color::black},
        {Color(40, 50, 60, 25), 0, Color::black},
        {Color(40, 50, 60, 240), 255, Color(40, 50, 60, 255)},
        {Color(40, 50, 60, 230), 255, Color(40, 50, 60, 255)},
        // A channel above the alpha raises the plane byte.
        {Color(10, 10, 90, 26), 90, Color(28, 28, 255, 255)},
    };
    // One pixel per case in a single row, so one extractAlpha call handles the whole table. The
    // call also rewrites the image: its pixels end up opaque, with the alpha held only by the
    // returned plane.
    Image32 image(Point(static_cast<std::int32_t>(cases.size()), 1));
    for (std::size_t i = 0; i < cases.size(); ++i)
        image.setPixelClipped(Point(static_cast<std::int32_t>(i), 0), cases[i].in, nullptr);
    Ref<Image8Gray> plane = image.extractAlpha();
    ASSERT_TRUE(plane);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(plane->row(0)[i], cases[i].plane);
        EXPECT_EQ(pixel(image, static_cast<std::int32_t>(i), 0), cases[i].out);
    }
}

TEST(Image32Test, replaceAlphaTakesGreyLevelsOrRefusesAnotherSize) {
    Image32 image(Point(2, 1));
    imagegen::fill(image, Color(1, 2, 3, 200));
    Image8Gray gray(Point(2, 1));
    gray.row(0)[0] = 0;
    gray.row(0)[1] = 77;
    WarningCapture warnings;
    // Only alpha is replaced; the channels 1, 2, 3 stay. The correct result comes with a
    // performance warning, so the warning alone does not mean that the call was refused.
    image.replaceAlpha(gray);
    EXPECT_EQ(pixel(image, 0, 0), Color(1, 2, 3, 0));
    EXPECT_EQ(pixel(image, 1, 0), Color(1, 2, 3, 77));
    EXPECT_TRUE(warnings.contains("image/image_32(199): warning: Performance issue: incredibly slow version"));

    warnings.clear();
    Image8Gray wrong(Point(1, 1));
    // A plane of another size is refused before anything is written, which is why pixel 1 still
    // has alpha 77 from the earlier call.
    image.replaceAlpha(wrong);
    EXPECT_TRUE(warnings.contains("image/image_32(203): warning: cannot replace alpha, grayscale is wrong size"));
    EXPECT_EQ(pixel(image, 1, 0), Color(1, 2, 3, 77));
}

// --- Image16 fast path -----------------------------------------------------------

TEST(Image16Test, filledRectEncodesOnceOrBlendsDecodedPixels) {
    WarningCapture warnings;
    Image16 image(PixelFormat::rgb565(), Point(3, 1));
    imagegen::fill(image, Color::white);
    const Rect opaque(0, 0, 1, 1);
    const Rect translucent(1, 0, 2, 1);
    image.rect(opaque, Color(0, 0, 255, 255), true, nullptr);
    image.rect(translucent, Color(0, 0, 0, 128), true, nullptr);
    // The opaque colour is packed into 5 bits, so red 255 reads back as 248. The translucent case
    // starts from the decoded background 248, 252, 248 and not from the 255 originally given to
    // fill.
    EXPECT_EQ(pixel(image, 0, 0), Color(0, 0, 248, 255));
    // 248 * 127 >> 8 = 123, kept to 5 bits: 120; green 252 * 127 >> 8 = 125 -> 124.
    EXPECT_EQ(pixel(image, 1, 0), Color(120, 124, 120, 255));
    EXPECT_EQ(pixel(image, 2, 0), Color(248, 252, 248, 255));
    EXPECT_EQ(warnings.count(), 0u);
}

// --- grey images -----------------------------------------------------------------

TEST(Image8GrayTest, copyToGreyIsAByteCopy) {
    Image::resetCopyWarningsForTests();
    WarningCapture warnings;
    Image8Gray source(Point(4, 4));
    for (int i = 0; i < 16; ++i) source.row(i / 4)[i % 4] = static_cast<std::uint8_t>(i * 10);
    Image8Gray destination(Point(4, 4));
    // Shifting by (1, 1) leaves a 3 by 3 overlap. Destination (3, 3) receives source (2, 2), which
    // is value number 10 and therefore 100.
    source.copyTo(destination, Point(1, 1), nullptr, nullptr);
    EXPECT_EQ(destination.row(1)[1], 0);
    EXPECT_EQ(destination.row(3)[3], 100);
    EXPECT_EQ(warnings.count(), 0u);
    Image32 wide(Point(4, 4));
    source.copyTo(wide, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(pixel(wide, 1, 0), Color(10, 10, 10, 255));
    EXPECT_EQ(warnings.count(), 1u);
    Image::resetCopyWarningsForTests();
}

TEST(Image8GrayTest, splitAlphaLayersTable) {
    struct Case {
        const char* name;
        std::uint8_t standard;
        std::vector<std::uint8_t> layers;
        std::uint8_t wantStandard;
        std::vector<std::uint8_t> wantLayers;
    };
    // The rules behind the numbers: a full layer takes the pixel over, zeroing the standard and
    // the layers before it. Otherwise the first nonzero layer is used. If it is near the standard
    // it receives the standard's value and the standard becomes 0, as with 190 against 200. If
    // not, it is scaled by the standard, 150 * 200 / 255 = 117, and the standard stays. Later
    // layers are left alone.
    const std::vector<Case> cases = {
        {"partial goes to the first set layer", 200, {0, 150}, 200, {0, 117}},
        {"close to the standard takes it", 200, {0, 190}, 0, {0, 200}},
        {"last full layer wins", 200, {255, 255}, 0, {0, 255}},
        {"full layer clears those before only", 200, {90, 255, 40}, 0, {0, 255, 40}},
        {"transparent clears every layer", 0, {255, 10}, 0, {0, 0}},
        {"opaque standard keeps partial layers", 255, {0, 100}, 255, {0, 100}},
        {"only the first set layer changes", 100, {50, 80}, 100, {19, 80}},
        {"small standard", 10, {5}, 0, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image8Gray standard(Point(1, 1));
        standard.row(0)[0] = c.standard;
        // The call takes raw pointers, so this vector holds the references that keep the layers
        // alive until their results have been read.
        std::vector<Ref<Image8Gray>> owned;
        std::vector<Image8Gray*> layers;
        for (std::uint8_t v : c.layers) {
            owned.push_back(makeRef<Image8Gray>(Point(1, 1)));
            owned.back()->row(0)[0] = v;
            layers.push_back(owned.back().get());
        }
        standard.splitAlphaLayers(layers);
        EXPECT_EQ(standard.row(0)[0], c.wantStandard);
        for (std::size_t i = 0; i < layers.size(); ++i) EXPECT_EQ(layers[i]->row(0)[0], c.wantLayers[i]) << i;
    }
}

// FatalThrows turns a fatal error into an exception for the length of this test, so the code after
// each call can go on. Without it the first refusal would not come back here. The misfit differs
// only in height, 3 against 2, so comparing widths would not be enough.
TEST(Image8GrayTest, splitAlphaLayersRefusesMissingOrMisfitLayers) {
    testsupport::FatalThrows fatal;
    Image8Gray standard(Point(2, 2));
    Image8Gray fits(Point(2, 2));
    Image8Gray misfit(Point(2, 3));
    try {
        standard.splitAlphaLayers({&fits, nullptr});
        FAIL() << "a missing layer must be fatal";
    } catch (const testsupport::FatalError& e) {
        EXPECT_EQ(e.line(), "image/image_8gray(127): **fatal error**: An alpha image does not exist\n");
    }
    try {
        standard.splitAlphaLayers({&misfit});
        FAIL() << "a misfit layer must be fatal";
    } catch (const testsupport::FatalError& e) {
        EXPECT_NE(e.line().find("One of the alpha images was not the same size as the standard image"),
                  std::string::npos);
    }
}

// --- GDI images ------------------------------------------------------------------

TEST(GDIImageTest, imagesUseAndNeverFreeTheDisplayMemory) {
    // The buffer is declared outside the block so that it outlives the image. The checks after the
    // block read it once the last reference is gone, which would fail if the image had freed it or
    // had worked on a copy.
    std::vector<std::uint8_t> memory32(4 * 3 * 2, 0);
    {
        Ref<GDIImage32> image = makeRef<GDIImage32>(Point(3, 2), memory32.data());
        EXPECT_EQ(image->className(), "GDIImage32");
        image->setPixelClipped(Point(2, 1), Color(1, 2, 3, 4), nullptr);
        // A compatible image is an ordinary one with its own memory, not another view of the
        // display; the base class name shows this.
        Ref<Image> made = image->createCompatible(Point(1, 1));
        EXPECT_EQ(made->className(), "Image");
    }
    // Pixel (2, 1) is number 1 * 3 + 2 = 5, so its four bytes start at 20: blue there and alpha at
    // 23.
    EXPECT_EQ(memory32[20], 1);
    EXPECT_EQ(memory32[23], 4);

    std::vector<std::uint8_t> memory16(2 * 2, 0);
    {
        Ref<GDIImage16> image = makeRef<GDIImage16>(PixelFormat::rgb565(), Point(2, 1), memory16.data());
        EXPECT_EQ(image->className(), "GDIImage16");
        image->rect(Rect(0, 0, 2, 1), Color::white, true, nullptr);
        EXPECT_NE(dynamic_cast<Image16*>(image->createCompatible(Point(1, 1)).get()), nullptr);
    }
    EXPECT_EQ(memory16, std::vector<std::uint8_t>(4, 0xFF));
}

TEST(GDIImageTest, scrollMovesOverlappingRegionsIntact) {
    struct Case {
        const char* name;
        Rect source;
        Point to;
        int fromRowOffset;  // destination row y shows original row y + offset
        int firstRow;
        int lastRow;
        int shiftX;
    };
    // All moves overlap their source. Moving down by 10, a copy from the top row would overwrite
    // row 10 before it had been read as the source of row 20; moving up has the opposite danger.
    // In the left case each row overlaps itself, so the order within a row matters as well.
    const std::vector<Case> cases = {
        {"down", Rect(0, 0, 8, 30), Point(0, 10), -10, 10, 39, 0},
        {"up", Rect(0, 10, 8, 40), Point(0, 0), 10, 0, 29, 0},
        {"right and down", Rect(0, 0, 6, 30), Point(2, 10), -10, 10, 39, -2},
        {"left", Rect(2, 0, 8, 40), Point(0, 0), 0, 0, 39, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> memory(8 * 40 * 4);
        Ref<GDIImage32> image = makeRef<GDIImage32>(Point(8, 40), memory.data());
        imagegen::fillPattern(*image);
        image->scroll(c.to, &c.source, nullptr);
        const int width = c.source.right - c.source.left;
        for (int y = c.firstRow; y <= c.lastRow; ++y) {
            for (int x = c.to.x; x < c.to.x + width; ++x) {
                // The expected colour is computed from the position the pixel came from, not read
                // from a second image: with shiftX -2, destination column 2 must show original
                // column 0.
                ASSERT_EQ(pixel(*image, x, y), imagegen::patternColor(x + c.shiftX, y + c.fromRowOffset))
                    << x << "," << y;
            }
        }
    }
}

TEST(GDIImageTest, baseImagesDoNotScroll) {
    Image32 image(Point(4, 4));
    imagegen::fillPattern(image);
    const Rect source(0, 0, 4, 2);
    image.scroll(Point(0, 2), &source, nullptr);
    // Had the scroll happened, row 3 would now show row 1 of the pattern.
    EXPECT_EQ(pixel(image, 0, 3), imagegen::patternColor(0, 3));
}

// ImageZAR encoding, decoding and the "<zar>" record, corrupt records included.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/image/Image16.h"
#include "engine/image/Image32.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/image/tests/ImageGen.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using testsupport::ByteBuilder;
using testsupport::WarningCapture;

namespace {

// Outcome of one read. The image is non-null even when the read failed, so a test can check what a
// refused record left behind; failed is the stream's own flag, which is how ImageZAR::read reports
// a refusal.
struct ReadResult {
    Ref<ImageZAR> image;
    bool failed = false;
};

// Reads one record from memory. Passing an existing image as into reads over it, which is how a
// test checks that a refused record changes nothing; without it a new image is made. The bytes
// belong to the caller and outlive the file and the stream, which are both local.
ReadResult readZar(const std::vector<std::uint8_t>& bytes, Ref<ImageZAR> into = Ref<ImageZAR>()) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    ReadResult result{into ? into : makeRef<ImageZAR>(), false};
    result.image->read(in);
    result.failed = in.failed();
    return result;
}

// Returns the record that the image writes. The check is EXPECT rather than ASSERT because a gtest
// ASSERT returns without a value and cannot be used in a function that returns one.
std::vector<std::uint8_t> writeZar(const ImageZAR& image) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    image.write(out);
    EXPECT_TRUE(out.good());
    // The record holds zero bytes from its first terminator on, so its end comes from length() and
    // not from a search for a terminator.
    const String& text = file->text();
    return std::vector<std::uint8_t>(text.c_str(), text.c_str() + text.length());
}

/// A "<zar>" record; no palette when colors is null.
std::vector<std::uint8_t> zarBytes(std::int32_t version, std::int32_t width, std::int32_t height,
                                   const std::vector<Color>* colors, std::uint8_t shadowIndex,
                                   const std::vector<std::uint8_t>& runs) {
    // Tag and version are zero-terminated text, the version in decimal digits. With two colours
    // the parts are 6 + 2 bytes of text, 8 of size, 1 palette flag, 4 of colour count, 8 of
    // colours, then the shadow index, 4 of run length and the runs.
    ByteBuilder b;
    b.cstr("<zar>").cstr(std::to_string(version)).i32(width).i32(height).u8(colors != nullptr ? 1 : 0);
    if (colors != nullptr) {
        b.u32(static_cast<std::uint32_t>(colors->size()));
        // Colours are stored blue, green, red, alpha, which is also the order of the Color
        // constructor's arguments: Color(0, 0, 255, 255) is red.
        for (const Color& c : *colors) b.u8(c.b).u8(c.g).u8(c.r).u8(c.a);
        // The shadow index exists from version 4 on and only behind a palette, so shadowIndex is
        // dropped for older versions and when colors is null.
        if (version >= 4) b.u8(shadowIndex);
    }
    b.u32(static_cast<std::uint32_t>(runs.size())).bytes(runs);
    return b.data();
}

// Builds a paletted image from tightly packed indices, size.x * size.y of them. Rows are copied
// one by one through row(y), so the image's own row spacing need not equal its width. The lock
// lasts until the function returns.
Ref<Image8Pal> indexedImage(Point size, const std::vector<std::uint8_t>& indices, Ref<Palette> palette) {
    Ref<Image8Pal> image = makeRef<Image8Pal>(size);
    image->setPalette(std::move(palette));
    ImageLock lock(*image);
    for (std::int32_t y = 0; y < size.y; ++y)
        std::memcpy(image->row(y), indices.data() + static_cast<std::size_t>(y) * size.x, size.x);
    return image;
}

Ref<Image8Gray> alphaImage(Point size, const std::vector<std::uint8_t>& alphas) {
    Ref<Image8Gray> image = makeRef<Image8Gray>(size);
    ImageLock lock(*image);
    for (std::int32_t y = 0; y < size.y; ++y)
        std::memcpy(image->row(y), alphas.data() + static_cast<std::size_t>(y) * size.x, size.x);
    return image;
}

/// An 8-bit image whose lock is refused.
class UnlockableImage8 : public Image8Pal {
public:
    using Image8Pal::Image8Pal;
    // Stands for a source whose pixels cannot be reached, so that the encoder's path for a failed
    // lock can be run.
    bool lock() override { return false; }
};

// The third colour has alpha 77 on purpose: a palette entry's alpha must survive in the palette
// without showing up in pixels, whose alpha comes from their run.
const std::vector<Color> kThreeColors = {Color(10, 20, 30, 255), Color(200, 100, 50, 255), Color(3, 4, 5, 77)};

}  // namespace

// --- encoding ----------------------------------------------------------------------

TEST(ZarEncodeTest, longOpaqueRowsAreCutIntoRunsOf63) {
    std::vector<std::uint8_t> indices(100);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i);
    ImageZAR zar(*indexedImage(Point(100, 1), indices, imagegen::randomPalette(256, 3)), false);

    std::vector<std::uint8_t> expected;
    expected.push_back(0xFD);
    expected.insert(expected.end(), indices.begin(), indices.begin() + 63);
    expected.push_back(0x95);
    expected.insert(expected.end(), indices.begin() + 63, indices.end());
    EXPECT_EQ(zar.runData(), expected);
    EXPECT_EQ(zar.rowOffsets(), std::vector<std::int32_t>{0});
}

// Alpha below 26 is transparent and 230 or more is opaque, whatever the colour. Between them a
// pixel is shadow if blue, green and red are all below 10, else translucent. The cases sit on both
// sides of each limit, and raise one channel at a time to 10 to show that all three are tested.
TEST(ZarEncodeTest, alphaDecidesTheRunKind) {
    struct Case {
        std::uint8_t alpha;
        Color color;
        ZarRunKind kind;
    };
    // The last case has a palette alpha of 0 and still counts as shadow at pixel alpha 229: only
    // the separate alpha value and the colour channels decide the kind.
    const Case cases[] = {
        {0, Color(90, 90, 90, 255), ZarRunKind::Transparent},  {25, Color(90, 90, 90, 255), ZarRunKind::Transparent},
        {26, Color(90, 90, 90, 255), ZarRunKind::Translucent}, {229, Color(90, 90, 90, 255), ZarRunKind::Translucent},
        {230, Color(90, 90, 90, 255), ZarRunKind::Opaque},     {255, Color(1, 1, 1, 255), ZarRunKind::Opaque},
        {128, Color(9, 9, 9, 255), ZarRunKind::Shadow},        {128, Color(10, 9, 9, 255), ZarRunKind::Translucent},
        {128, Color(9, 10, 9, 255), ZarRunKind::Translucent},  {128, Color(9, 9, 10, 255), ZarRunKind::Translucent},
        {229, Color(0, 0, 0, 0), ZarRunKind::Shadow},
    };
    for (const Case& c : cases) {
        Color colors[256] = {};
        colors[7] = c.color;
        const std::uint8_t index = 7;
        std::vector<std::uint8_t> out;
        // encodeRow updates darkest and shadow in place, so a caller can carry them from row to
        // row. A shadow colour sums to 27 at most, so starting from 255 lets the first shadow
        // pixel take the place.
        std::int32_t darkest = 255;
        std::uint8_t shadow = 0;
        ImageZAR::encodeRow(&index, &c.alpha, colors, 1, out, darkest, shadow);
        ASSERT_FALSE(out.empty());
        // A run of one pixel has the control byte 1 * 4 + kind, so the first byte shows the chosen
        // kind directly.
        EXPECT_EQ(out[0], 4 + static_cast<int>(c.kind)) << "alpha " << int(c.alpha);
        EXPECT_EQ(shadow, c.kind == ZarRunKind::Shadow ? 7 : 0) << "alpha " << int(c.alpha);
    }
}

// Covers the payload of each run kind: transparent has none, opaque one index per pixel,
// translucent an index and an alpha per pixel, shadow just an alpha per pixel. A shadow run names
// no colour, as all shadow pixels of the image share the one at shadowIndex.
TEST(ZarEncodeTest, runLayoutAndDarkestShadowColour) {
    // Indices: 0 red, 1 near-black (5,5,5), 2 black, 3 white, 4 (1,1,1) - darker than 1, met later.
    Ref<Palette> palette = imagegen::paletteOf({Color(0, 0, 255, 255), Color(5, 5, 5, 255), Color(0, 0, 0, 255),
                                                Color(255, 255, 255, 255), Color(1, 1, 1, 255), Color(2, 0, 1, 255)});
    const Point size(5, 2);
    Ref<Image8Pal> source = indexedImage(size, {1, 0, 2, 3, 3, /**/ 4, 5, 4, 0, 0}, palette);
    // Pure black, index 2, is met only with alpha 10. That makes it transparent, so it does not
    // compete for the shadow colour although it is the darkest entry in the palette.
    Ref<Image8Gray> alpha = alphaImage(size, {128, 255, 10, 128, 128, /**/ 100, 100, 100, 255, 255});
    ImageZAR zar(*source, *alpha, false);

    const std::vector<std::uint8_t> expected = {
        0x07, 128,                 // shadow 1: a row beginning with a shadow pixel begins with kind 3
        0x05, 0,                   // opaque 1
        0x04,                      // transparent 1
        0x0A, 3,   128, 3,   128,  // translucent 2
        0x0F, 100, 100, 100,       // shadow 3
        0x09, 0,   0,              // opaque 2
    };
    EXPECT_EQ(zar.runData(), expected);
    // Runs do not cross rows. Row 0 takes 2 + 2 + 1 + 5 = 10 bytes, so row 1 starts at 10.
    EXPECT_EQ(zar.rowOffsets(), (std::vector<std::int32_t>{0, 10}));
    // (1,1,1) sums 3, (2,0,1) sums 3 too: the first one met keeps the place.
    EXPECT_EQ(zar.shadowIndex(), 4);
    EXPECT_EQ(zar.width(), 5);
    EXPECT_EQ(zar.height(), 2);
}

// Black is present here but opaque, and the half-transparent pixel is too bright for a shadow. A
// dark palette entry alone therefore does not set the shadow index.
TEST(ZarEncodeTest, imageWithoutShadowPixelsHasShadowIndexZero) {
    Ref<Palette> palette = imagegen::paletteOf({Color(50, 50, 50, 255), Color(0, 0, 0, 255)});
    Ref<Image8Pal> source = indexedImage(Point(2, 1), {1, 0}, palette);
    ImageZAR zar(*source, *alphaImage(Point(2, 1), {255, 128}), false);
    EXPECT_EQ(zar.shadowIndex(), 0);
    EXPECT_EQ(zar.runData(), (std::vector<std::uint8_t>{0x05, 1, 0x06, 0, 128}));
}

// The encoder gives its image a full 256-entry palette, so every byte value is a valid index: a
// missing or empty palette becomes a grey ramp, a short one is padded with Color() and a long one
// is cut.
TEST(ZarEncodeTest, palettesBecomeExactly256Colours) {
    struct Case {
        const char* name;
        std::function<Ref<Image>()> make;
        std::function<Color(std::size_t)> expected;
    };
    const Ref<Palette> short16 = imagegen::randomPalette(16, 5);
    const Ref<Palette> long300 = imagegen::randomPalette(300, 6);
    const std::vector<Case> cases = {
        {"grey source without palette", [] { return Ref<Image>(makeRef<Image8Gray>(Point(2, 2))); },
         [](std::size_t i) {
             const auto g = static_cast<std::uint8_t>(i);
             return Color(g, g, g, 255);
         }},
        {"paletted source with an empty palette",
         [] {
             Ref<Image8Pal> image = makeRef<Image8Pal>(Point(2, 2));
             image->setPalette(makeRef<Palette>());
             return Ref<Image>(image);
         },
         [](std::size_t i) {
             const auto g = static_cast<std::uint8_t>(i);
             return Color(g, g, g, 255);
         }},
        {"16 colours padded",
         [&] {
             Ref<Image8Pal> image = makeRef<Image8Pal>(Point(2, 2));
             image->setPalette(short16);
             return Ref<Image>(image);
         },
         [&](std::size_t i) { return i < 16 ? short16->colors()[i] : Color(); }},
        {"300 colours cut",
         [&] {
             Ref<Image8Pal> image = makeRef<Image8Pal>(Point(2, 2));
             image->setPalette(long300);
             return Ref<Image>(image);
         },
         [&](std::size_t i) { return long300->colors()[i]; }},
    };
    for (const Case& c : cases) {
        Ref<Image> source = c.make();
        ImageZAR zar(*source, false);
        ASSERT_NE(zar.palette(), nullptr) << c.name;
        ASSERT_EQ(zar.palette()->size(), 256u) << c.name;
        // The palette must be the image's own object; if it were shared, a later change to the
        // source's palette would recolour the encoded image.
        EXPECT_NE(zar.palette(), source->palette()) << c.name;
        for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(zar.palette()->colors()[i], c.expected(i)) << c.name << i;
    }
}

TEST(ZarEncodeTest, encodedImageDescribesItself) {
    Ref<Image8Pal> source = indexedImage(Point(3, 2), {0, 1, 2, 2, 1, 0}, imagegen::paletteOf(kThreeColors));
    // A colour scale on the source palette is not taken over; the new palette is expected to have
    // the neutral white scale.
    source->palette()->setColorScale(ColorVector(0.5f, 0.5f, 0.5f));
    ImageZAR zar(*source, false);
    EXPECT_EQ(zar.format().name, String("zar"));
    EXPECT_EQ(zar.format().bitsPerPixel, 0);
    // Encoded rows differ in length, so there is no fixed distance between them and the pitch is
    // 0. For the same reason pixels() points at the run data and cannot be indexed by position.
    EXPECT_EQ(zar.pitch(), 0);
    EXPECT_EQ(zar.pixels(), zar.runData().data());
    EXPECT_EQ(zar.palette()->colorScale(), ColorVector::white);
    EXPECT_EQ(zar.memorySize(), zar.runData().size() + 152 + zar.palette()->memorySize() + 16);
    EXPECT_EQ(zar.className(), String("Image"));
    // Pixels never change after encoding.
    const Color before = zar.getPixel(Point(1, 0));
    zar.setPixel(Point(1, 0), Color::white);
    zar.rect(Rect(0, 0, 3, 2), Color::white, true, nullptr);
    EXPECT_EQ(zar.getPixel(Point(1, 0)), before);
}

// A constructor cannot return an error, so a failed encoding shows as a 0 x 0 image without runs.
// Both sides become 0, even for the 0 x 3 source, and drawing or reading such an image must still
// be harmless.
TEST(ZarEncodeTest, failedEncodingsLeaveAnEmptyImageThatDrawsNothing) {
    WarningCapture warnings;
    struct Case {
        const char* name;
        std::function<Ref<ImageZAR>()> make;
    };
    const std::vector<Case> cases = {
        {"sizes differ",
         [] {
             Ref<Image8Pal> colour = indexedImage(Point(2, 2), {0, 1, 1, 0}, imagegen::paletteOf(kThreeColors));
             return makeRef<ImageZAR>(*colour, *alphaImage(Point(2, 1), {1, 2}), false);
         }},
        {"empty source", [] { return makeRef<ImageZAR>(*makeRef<Image8Gray>(Point(0, 3)), false); }},
        {"source refuses its lock",
         [] {
             Ref<UnlockableImage8> source = makeRef<UnlockableImage8>(Point(2, 2));
             return makeRef<ImageZAR>(*source, false);
         }},
    };
    for (const Case& c : cases) {
        Ref<ImageZAR> zar = c.make();
        EXPECT_EQ(zar->width(), 0) << c.name;
        EXPECT_EQ(zar->height(), 0) << c.name;
        EXPECT_TRUE(zar->runData().empty()) << c.name;
        Image32 target(Point(4, 4));
        imagegen::fill(target, Color(1, 2, 3, 4));
        zar->copyTo(target, Point(0, 0), nullptr, nullptr);
        EXPECT_EQ(imagegen::pixel(target, 0, 0), Color(1, 2, 3, 4)) << c.name;
        EXPECT_EQ(zar->getPixelClipped(Point(0, 0), nullptr), Color()) << c.name;
    }
}

// Every pixel keeps its alpha class and palette colour through encoding,
// decoding (getPixel, createImage32, splitPaletteAndAlpha) and a file round trip.
TEST(ZarEncodeTest, encodeThenDecodeKeepsAlphaClassAndColour) {
    imagegen::Lcg random(77);
    for (int round = 0; round < 40; ++round) {
        const Point size(1 + static_cast<std::int32_t>(random.next() % 150),
                         1 + static_cast<std::int32_t>(random.next() % 12));
        // 1 to 300 colours, so palettes are both padded and cut. The indices are random bytes and
        // may lie past a short palette; they then hit the zero padding, which counts as shadow at
        // middle alphas.
        const std::size_t colorCount = 1 + random.next() % 300;
        Ref<Palette> palette = imagegen::randomPalette(colorCount, random.next());
        // Every fifth colour gets channels from 0 to 11, on both sides of the shadow limit of 10,
        // so that shadow pixels and near misses both turn up.
        for (std::size_t i = 0; i < colorCount; i += 5)
            palette->colors()[i] = Color(random.byte() % 12, random.byte() % 12, random.byte() % 12, 255);
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(size.x) * size.y);
        std::vector<std::uint8_t> alphas(indices.size());
        for (std::size_t i = 0; i < indices.size(); ++i) {
            indices[i] = random.byte();
            // Long stretches of one class, so runs reach their 63-pixel limit.
            alphas[i] = (i / 70) % 4 == 0 ? 255 : (i / 70) % 4 == 1 ? 0 : random.byte();
        }
        // Rounds divisible by 5 use the constructor without alpha, where each pixel counts as
        // alpha 255.
        const bool withAlpha = round % 5 != 0;
        Ref<Image8Pal> source = indexedImage(size, indices, palette);
        Ref<ImageZAR> zar = withAlpha ? makeRef<ImageZAR>(*source, *alphaImage(size, alphas), false)
                                      : makeRef<ImageZAR>(*source, false);
        ASSERT_EQ(zar->size(), size);
        const std::vector<Color>& colors = zar->palette()->colors();
        ASSERT_EQ(colors.size(), 256u);

        Ref<Image32> decoded = zar->createImage32(Rect(0, 0, size.x, size.y));
        ASSERT_TRUE(decoded);
        Ref<Image8Pal> splitIndices;
        Ref<Image8Gray> splitAlphas;
        ASSERT_TRUE(zar->splitPaletteAndAlpha(Rect(0, 0, size.x, size.y), splitIndices, splitAlphas));
        // The split image keeps the whole 256-entry palette, since its pixels are still indices
        // into it.
        ASSERT_EQ(splitIndices->palette()->colors(), colors);
        const ReadResult back = readZar(writeZar(*zar));
        ASSERT_FALSE(back.failed);
        EXPECT_EQ(back.image->runData(), zar->runData());
        EXPECT_EQ(back.image->shadowIndex(), zar->shadowIndex());

        // Finds the expected shadow index independently, in the encoder's order: rows from the
        // top, pixels from the left. The strict comparison below keeps the first of equally dark
        // colours.
        std::int32_t darkest = 255;
        std::uint8_t darkestIndex = 0;
        for (std::int32_t y = 0; y < size.y; ++y) {
            for (std::int32_t x = 0; x < size.x; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * size.x + x;
                const std::uint8_t a = withAlpha ? alphas[i] : 255;
                const Color own = colors[indices[i]];
                const bool shadow = a >= 26 && a < 230 && own.r < 10 && own.g < 10 && own.b < 10;
                if (shadow && own.r + own.g + own.b < darkest) {
                    darkest = own.r + own.g + own.b;
                    darkestIndex = indices[i];
                }
                // Shadow pixels lose their own colour and come back in the shared one, but keep
                // their alpha. If (9,9,9) at alpha 100 is shadow and the darkest shadow colour is
                // (1,0,0), the pixel decodes as (1,0,0) with alpha 100. Alpha from 230 up becomes
                // 255; other classes keep the palette colour.
                Color want = shadow ? colors[zar->shadowIndex()] : own;
                want.a = a >= 230 ? 255 : a;
                std::uint8_t wantIndex = shadow ? zar->shadowIndex() : indices[i];
                std::uint8_t wantAlpha = want.a;
                // Transparent runs store neither index nor alpha, so the pixel decodes as all
                // zeros whatever it held before.
                if (a < 26) {
                    want = Color();
                    wantIndex = 0;
                    wantAlpha = 0;
                }
                const Point p(x, y);
                ASSERT_EQ(zar->getPixel(p), want) << "round " << round << " at " << x << "," << y;
                ASSERT_EQ(decoded->getPixel(p), want) << "round " << round;
                ASSERT_EQ(back.image->getPixel(p), want) << "round " << round;
                ASSERT_EQ(splitIndices->row(y)[x], wantIndex) << "round " << round;
                ASSERT_EQ(splitAlphas->row(y)[x], wantAlpha) << "round " << round;
            }
        }
        // The pixels above were compared using the image's own shadow index; this checks that the
        // index itself is the right one, which is known only after the last pixel.
        EXPECT_EQ(zar->shadowIndex(), darkestIndex) << "round " << round;
    }
}

// Six colours cover the classes: opaque at 255 and 240, translucent at 128 and 200, shadow at 100
// and transparent at 20. They fit easily into 256 palette entries, so exact colours can be
// expected, and the single shadow colour is also the darkest one.
TEST(ZarEncodeTest, trueColourSourcesKeepTheirColoursAndAlphaClasses) {
    const Color colours[] = {Color(10, 200, 30, 255), Color(250, 0, 0, 128), Color(0, 0, 0, 100),
                             Color(40, 40, 40, 20),   Color(60, 2, 3, 240),  Color(90, 80, 70, 200)};
    const Point size(23, 7);
    for (const bool takeAlphaOut : {false, true}) {
        Ref<Image32> source = makeRef<Image32>(size);
        {
            ImageLock lock(*source);
            for (std::int32_t y = 0; y < size.y; ++y)
                for (std::int32_t x = 0; x < size.x; ++x) source->setPixel(Point(x, y), colours[(x + y * 3) % 6]);
        }
        // Taking the alpha out unpremultiplies the source, which may raise alpha.
        Image32 copy(size);
        // The alpha is taken out of a copy, so the source reaches the encoder unchanged and the
        // plane gives the alpha that the encoder should see when it does the same.
        source->copyTo(copy, Point(0, 0), nullptr, nullptr);
        Ref<Image8Gray> plane = copy.extractAlpha();
        ASSERT_TRUE(plane);

        ImageZAR zar(*source, takeAlphaOut);
        ASSERT_EQ(zar.size(), size);
        for (std::int32_t y = 0; y < size.y; ++y) {
            for (std::int32_t x = 0; x < size.x; ++x) {
                const Color original = colours[(x + y * 3) % 6];
                const std::uint8_t alpha = takeAlphaOut ? plane->row(y)[x] : original.a;
                const Color got = zar.getPixel(Point(x, y));
                if (alpha < 26) {
                    EXPECT_EQ(got, Color());
                    continue;
                }
                EXPECT_EQ(got.a, alpha >= 230 ? 255 : alpha) << x << "," << y;
                // Colours are compared only when the alpha stays in the source, because
                // unpremultiplying changes them. With takeAlphaOut just the alpha class and value
                // are checked.
                if (!takeAlphaOut) {
                    EXPECT_EQ(got, Color(original.b, original.g, original.r, got.a)) << x << "," << y;
                }
            }
        }
    }
}

// The alpha image may have another depth; its brightness then serves as alpha, not its alpha
// channel. Pixel 1 is black with alpha 255 and must become transparent, which gives opaque 1,
// transparent 1, opaque 2.
TEST(ZarEncodeTest, separateAlphaOfAnotherDepthIsTakenAsGrey) {
    const Point size(4, 1);
    Ref<Image8Pal> colour = indexedImage(size, {0, 1, 0, 1}, imagegen::paletteOf(kThreeColors));
    Ref<Image32> alpha = makeRef<Image32>(size);
    imagegen::fill(*alpha, Color(255, 255, 255, 255));
    {
        ImageLock lock(*alpha);
        alpha->setPixel(Point(1, 0), Color(0, 0, 0, 255));
    }
    WarningCapture warnings;
    ImageZAR zar(*colour, *alpha, false);
    EXPECT_EQ(zar.runData(), (std::vector<std::uint8_t>{0x05, 0, 0x04, 0x09, 0, 1}));
}

// --- the "<zar>" record --------------------------------------------------------------

TEST(ZarFileTest, writeProducesTheDocumentedLayout) {
    Ref<Palette> palette = imagegen::paletteOf(
        {Color(0, 0, 255, 255), Color(5, 5, 5, 255), Color(0, 0, 0, 255), Color(255, 255, 255, 255)});
    Ref<Image8Pal> source = indexedImage(Point(4, 1), {0, 1, 2, 3}, palette);
    ImageZAR zar(*source, *alphaImage(Point(4, 1), {255, 128, 10, 128}), false);

    ByteBuilder expected;
    // The colour count is 256 although the source has 4 colours: the padded palette is written in
    // full, which is why 252 * 4 zero bytes follow the four colours.
    expected.raw("<zar>").u8(0).raw("4").u8(0).i32(4).i32(1).u8(1).u32(256);
    expected.u8(0).u8(0).u8(255).u8(255).u8(5).u8(5).u8(5).u8(255).u8(0).u8(0).u8(0).u8(255);
    expected.u8(255).u8(255).u8(255).u8(255).fill(252 * 4, 0);
    expected.u8(1);  // shadow index
    // Eight bytes of runs: opaque 1, shadow 1, transparent 1, translucent 1. The shadow run holds
    // only its alpha; its colour is entry 1, named by the shadow index before it.
    expected.u32(8).u8(0x05).u8(0).u8(0x07).u8(128).u8(0x04).u8(0x06).u8(3).u8(128);
    EXPECT_EQ(writeZar(zar), expected.data());
}

// Unlike encoding, reading keeps the palette at its stored size, here 3 colours, so writing the
// image again can give the same bytes.
TEST(ZarFileTest, recordReadsAndWritesBackByteForByte) {
    const std::vector<std::uint8_t> runs = {
        0x05, 1,    0x0A, 0,  100, 1, 200,  // row 0: opaque 1, translucent 2
        0x04, 0x0B, 50,   60,               // row 1: transparent 1, shadow 2
    };
    const std::vector<std::uint8_t> bytes = zarBytes(4, 3, 2, &kThreeColors, 2, runs);
    const ReadResult r = readZar(bytes);
    ASSERT_FALSE(r.failed);
    const ImageZAR& zar = *r.image;
    EXPECT_EQ(zar.size(), Point(3, 2));
    EXPECT_EQ(zar.shadowIndex(), 2);
    EXPECT_EQ(zar.palette()->colors(), kThreeColors);
    EXPECT_EQ(zar.format().name, String("zar"));
    EXPECT_EQ(zar.format().bitsPerPixel, 0);
    EXPECT_EQ(zar.format().redMask, 0u);
    EXPECT_EQ(zar.pixels(), zar.runData().data());
    // Row 0 takes 2 + 5 = 7 bytes and row 1 takes 1 + 3 = 4. A read image has one more entry than
    // rows, the end of the last row at 11, whereas an encoded image has one entry per row.
    EXPECT_EQ(zar.rowOffsets(), (std::vector<std::int32_t>{0, 7, 11}));

    EXPECT_EQ(zar.getPixel(Point(0, 0)), Color(200, 100, 50, 255));
    EXPECT_EQ(zar.getPixel(Point(1, 0)), Color(10, 20, 30, 100));
    EXPECT_EQ(zar.getPixel(Point(2, 0)), Color(200, 100, 50, 200));
    EXPECT_EQ(zar.getPixel(Point(0, 1)), Color());
    EXPECT_EQ(zar.getPixel(Point(1, 1)), Color(3, 4, 5, 50));
    EXPECT_EQ(zar.getPixel(Point(2, 1)), Color(3, 4, 5, 60));
    EXPECT_EQ(writeZar(zar), bytes);

    // The rectangle is left, top, right, bottom with the right and bottom edges outside. It starts
    // at column 1, so the decoder has to skip pixels at the start of both rows. The one reaching
    // to column 4 leaves the 3-pixel image and gives a null result instead of a clipped one.
    Ref<Image32> part = r.image->createImage32(Rect(1, 0, 3, 2));
    ASSERT_TRUE(part);
    EXPECT_EQ(part->size(), Point(2, 2));
    EXPECT_EQ(imagegen::pixel(*part, 0, 0), Color(10, 20, 30, 100));
    EXPECT_EQ(imagegen::pixel(*part, 1, 1), Color(3, 4, 5, 60));
    EXPECT_FALSE(r.image->createImage32(Rect(1, 0, 4, 2)));
}

// Versions 2 and 3 have no shadow index in the record, so it reads as 0 although the helper was
// given 2.
TEST(ZarFileTest, versionsTwoToFourAreReadAndOthersRefused) {
    const std::vector<std::uint8_t> runs = {0x05, 1, 0x07, 9};
    struct Case {
        std::int32_t version;
        bool accepted;
        std::uint8_t shadow;
    };
    for (const Case& c : {Case{2, true, 0}, Case{3, true, 0}, Case{4, true, 2}, Case{5, false, 0}, Case{1, false, 0}}) {
        WarningCapture warnings;
        const ReadResult r = readZar(zarBytes(c.version, 2, 1, &kThreeColors, 2, runs));
        EXPECT_EQ(r.failed, !c.accepted) << c.version;
        EXPECT_EQ(warnings.contains("Unknown zar file type"), !c.accepted) << c.version;
        if (!c.accepted) {
            EXPECT_EQ(r.image->width(), 0);
            continue;
        }
        EXPECT_EQ(r.image->shadowIndex(), c.shadow) << c.version;
        // The stored alpha is used as it stands. 9 lies below the encoder's limit for transparent
        // pixels, but the limits apply when encoding and not when decoding.
        EXPECT_EQ(r.image->getPixel(Point(1, 0)).a, 9) << c.version;
        EXPECT_EQ(warnings.count(), 0u) << c.version;
    }
}

// read must not touch the image until the whole record has been accepted. The image is written out
// before and after each refused read, so a change to its size, palette, shadow index or runs would
// show.
TEST(ZarFileTest, refusedRecordLeavesTheImageAsItWas) {
    const ReadResult first = readZar(zarBytes(4, 2, 1, &kThreeColors, 0, {0x09, 0, 1}));
    ASSERT_FALSE(first.failed);
    const std::vector<std::uint8_t> before = writeZar(*first.image);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> upper = zarBytes(4, 2, 1, &kThreeColors, 0, {0x09, 0, 1});
    upper[1] = 'Z';
    // The record promises two bytes of runs and has one. It fails at the very end, when size and
    // palette have already been parsed, so it is the strictest test of the rule.
    std::vector<std::uint8_t> shortRuns = zarBytes(4, 1, 1, &kThreeColors, 0, {0x05, 2});
    shortRuns.pop_back();
    const std::vector<Case> cases = {
        {"upper-case tag", upper},
        {"version 5", zarBytes(5, 1, 1, &kThreeColors, 0, {0x05, 2})},
        {"short run data", shortRuns},
        {"empty stream", {}},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        const ReadResult r = readZar(c.bytes, first.image);
        EXPECT_TRUE(r.failed) << c.name;
        EXPECT_EQ(writeZar(*first.image), before) << c.name;
    }
}

// A record without a palette gives an empty palette object, not a null one. Writing it therefore
// sets the flag to 1 with a count of 0 and a shadow index, so this record does not come back byte
// for byte.
TEST(ZarFileTest, paletteFlagZeroReadsAnEmptyPaletteAndWritesItBack) {
    const ReadResult r = readZar(zarBytes(4, 1, 1, nullptr, 0, {0x05, 7}));
    ASSERT_FALSE(r.failed);
    ASSERT_NE(r.image->palette(), nullptr);
    EXPECT_EQ(r.image->palette()->size(), 0u);
    EXPECT_EQ(r.image->shadowIndex(), 0);
    const std::vector<Color> none;
    EXPECT_EQ(writeZar(*r.image), zarBytes(4, 1, 1, &none, 0, {0x05, 7}));
}

// With a null palette the flag is written as 0 and the shadow index is left out with the colours.
// The value 2 is lost in the round trip and reads back as 0.
TEST(ZarFileTest, imageWithoutPaletteStoresNoShadowIndex) {
    const ReadResult r = readZar(zarBytes(4, 1, 1, &kThreeColors, 2, {0x07, 9}));
    ASSERT_FALSE(r.failed);
    r.image->setPalette(Ref<Palette>());
    const std::vector<std::uint8_t> bytes = writeZar(*r.image);
    EXPECT_EQ(bytes, zarBytes(4, 1, 1, nullptr, 0, {0x07, 9}));
    const ReadResult back = readZar(bytes);
    ASSERT_FALSE(back.failed);
    EXPECT_EQ(back.image->shadowIndex(), 0);
}

// Control bytes 0x00 to 0x03 have length 0, so they cover no pixel and have no payload for any
// kind. A decoder must step over just the one byte, before the first run as well as between runs.
TEST(ZarFileTest, zeroLengthRunsDecodeLikeNone) {
    const std::vector<std::uint8_t> plain = {0x09, 0, 1, 0x06, 2, 99};
    const std::vector<std::uint8_t> padded = {0x00, 0x01, 0x09, 0, 1, 0x02, 0x03, 0x06, 2, 99};
    const ReadResult a = readZar(zarBytes(4, 3, 1, &kThreeColors, 0, plain));
    const ReadResult b = readZar(zarBytes(4, 3, 1, &kThreeColors, 0, padded));
    ASSERT_FALSE(a.failed);
    ASSERT_FALSE(b.failed);
    for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(a.image->getPixel(Point(x, 0)), b.image->getPixel(Point(x, 0)));
    Ref<Image32> da = a.image->createImage32(Rect(1, 0, 3, 1));
    Ref<Image32> db = b.image->createImage32(Rect(1, 0, 3, 1));
    // Two pixels of four bytes each. The rectangle starts at column 1, inside the first opaque
    // run, so skipping and padding are tested together.
    EXPECT_EQ(std::memcmp(da->pixels(), db->pixels(), 8), 0);
}

// A list is a count followed by that many records. readList is given an empty vector and has to
// create the images itself.
TEST(ZarFileTest, listsCarryTheirCountAndFillShortLists) {
    std::vector<Ref<ImageZAR>> images = {readZar(zarBytes(4, 1, 1, &kThreeColors, 0, {0x05, 1})).image,
                                         readZar(zarBytes(4, 2, 1, &kThreeColors, 0, {0x09, 2, 0})).image};
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        ImageZAR::writeList(out, images);
    }
    const String& text = file->text();
    ASSERT_EQ(static_cast<std::uint8_t>(text.c_str()[0]), 2);
    std::vector<std::uint8_t> bytes(text.c_str(), text.c_str() + text.length());

    Ref<RamFile> in = makeRef<RamFile>();
    in->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream stream(true, in.get());
    std::vector<Ref<ImageZAR>> read;
    ImageZAR::readList(stream, read);
    EXPECT_FALSE(stream.failed());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1]->size(), Point(2, 1));
    // Index 2 has palette alpha 77, but an opaque run reads back with alpha 255.
    EXPECT_EQ(read[1]->getPixel(Point(0, 0)), Color(3, 4, 5, 255));

    // A count of 0xFFFFFFFF with no record behind it must fail the stream and leave the list
    // empty, so the count cannot be used to size the list before records are read.
    const std::vector<std::uint8_t> huge = ByteBuilder().u32(0xFFFFFFFFu).data();
    Ref<RamFile> hugeFile = makeRef<RamFile>();
    hugeFile->openReadOnly(huge.data(), static_cast<std::int32_t>(huge.size()));
    BIStream hugeStream(true, hugeFile.get());
    std::vector<Ref<ImageZAR>> none;
    ImageZAR::readList(hugeStream, none);
    EXPECT_TRUE(hugeStream.failed());
    EXPECT_TRUE(none.empty());
}

// --- corrupt records ---------------------------------------------------------------

namespace {

/// Reads the whole image every way there is: pixels, decoders and draws into
/// each destination format, whole and clipped.
void exercise(ImageZAR& zar) {
    for (std::int32_t y = 0; y < zar.height(); ++y)
        for (std::int32_t x = 0; x < zar.width(); ++x) (void)zar.getPixelClipped(Point(x, y), nullptr);
    const Rect all(0, 0, zar.width(), zar.height());
    (void)zar.createImage32(all);
    Ref<Image8Pal> indices;
    Ref<Image8Gray> alphas;
    (void)zar.splitPaletteAndAlpha(all, indices, alphas);
    Image32 d32(Point(zar.width() + 2, zar.height() + 2));
    Image16 d565(PixelFormat::rgb565(), d32.size());
    Image16 d555(PixelFormat::rgb555(), d32.size());
    for (Image* d : {static_cast<Image*>(&d32), static_cast<Image*>(&d565), static_cast<Image*>(&d555)}) {
        // Plain and shaded drawing are both run, the latter with opacity 200, so that the blending
        // paths meet the damaged rows too.
        for (const bool shaded : {false, true}) {
            ZarDrawState::shaded = shaded;
            ZarDrawState::opacity = shaded ? 200 : 255;
            zar.copyTo(*d, Point(1, 1), nullptr, nullptr);
            // Starts at column 1 and is drawn at x = -1, so both the source and the target's left
            // edge cut into runs. For an image of width 0 the left side lies beyond the right,
            // which copyTo has to cope with.
            const Rect source(1, 0, zar.width(), zar.height());
            zar.copyTo(*d, Point(-1, 0), &source, nullptr);
        }
    }
    // The draw state is shared by all draws and the loop leaves it shaded at opacity 200. Without
    // the reset the caller's next plain copyTo would use it.
    resetZarDrawState();
}

}  // namespace

// Damage falls into two groups. A record whose header, palette or run length cannot be read is
// refused as a whole; one with bad runs is accepted and only the affected rows are marked kNoRow.
// A null warning means that none may be given, and validRows has one entry per row of an accepted
// image.
TEST(ZarCorruptTest, everyCorruptRecordIsRefusedOrDrawnWithinBounds) {
    const std::vector<Color> two = {Color(1, 2, 3, 255), Color(4, 5, 6, 255)};
    std::vector<Color> many(300, Color(9, 8, 7, 255));
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool refused;
        const char* warning;
        std::vector<bool> validRows;
    };
    std::vector<std::uint8_t> cutPalette = zarBytes(4, 1, 1, &two, 0, {0x05, 0});
    // 17 bytes of header and 4 of colour count leave 3 bytes, so the data ends inside the first of
    // the two promised colours.
    cutPalette.resize(24);
    // A row's start is known only from the end of the row before it. In "run past the edge" row 1
    // has a run of 3 in a width of 2, and row 2 is lost with it although its own bytes are well
    // formed. Bytes after the last row are ignored, and a bad shadow index matters only if a
    // shadow run of non-zero length uses it.
    const std::vector<Case> cases = {
        {"header only", ByteBuilder().cstr("<zar>").cstr("4").data(), true, nullptr, {}},
        {"no version", ByteBuilder().cstr("<zar>").data(), true, nullptr, {}},
        {"negative width", zarBytes(4, -1, 1, &two, 0, {}), true, "out of range", {}},
        {"negative height", zarBytes(4, 1, -5, &two, 0, {}), true, "out of range", {}},
        {"huge width", zarBytes(4, 0x7FFFFFFF, 1, &two, 0, {0x05, 0}), true, "out of range", {}},
        {"huge height", zarBytes(4, 1, 0x40000000, &two, 0, {0x05, 0}), true, "out of range", {}},
        {"palette count past the data", cutPalette, true, nullptr, {}},
        {"palette count absurd",
         ByteBuilder().cstr("<zar>").cstr("4").i32(1).i32(1).u8(1).u32(0xFFFFFFF0u).data(),
         true,
         nullptr,
         {}},
        {"run length past the data",
         ByteBuilder().cstr("<zar>").cstr("4").i32(1).i32(1).u8(0).u32(0x7FFFFFFFu).u8(5).u8(0).data(),
         true,
         "too large",
         {}},
        {"run length past the data but allowed",
         ByteBuilder().cstr("<zar>").cstr("4").i32(1).i32(1).u8(0).u32(100000).u8(5).u8(0).data(),
         true,
         nullptr,
         {}},
        {"run past the edge",
         zarBytes(4, 2, 3, &two, 0, {0x09, 0, 1, 0x0D, 0, 1, 0, 0x09, 0, 1}),
         false,
         "ZAR run went past edge of image",
         {true, false, false}},
        {"data ends before the last row",
         zarBytes(4, 2, 3, &two, 0, {0x09, 0, 1, 0x09, 1, 0}),
         false,
         "ZAR run data ends",
         {true, true, false}},
        {"payload cut by the end",
         zarBytes(4, 2, 2, &two, 0, {0x09, 0, 1, 0x09, 1}),
         false,
         "ZAR run data ends",
         {true, false}},
        {"only control bytes of length 0",
         zarBytes(4, 2, 1, &two, 0, std::vector<std::uint8_t>(40, 0)),
         false,
         "ZAR run data ends",
         {false}},
        {"index outside the palette",
         zarBytes(4, 2, 3, &two, 0, {0x09, 0, 1, 0x09, 2, 0, 0x0A, 1, 9, 5, 9}),
         false,
         "outside its palette",
         {true, false, false}},
        {"shadow index outside the palette",
         zarBytes(4, 2, 2, &two, 7, {0x09, 0, 1, 0x07, 50, 0x05, 1}),
         false,
         "outside its palette",
         {true, false}},
        {"shadow index outside but unused", zarBytes(4, 2, 1, &two, 7, {0x09, 0, 1}), false, nullptr, {true}},
        {"zero-length shadow run with a bad shadow index",
         zarBytes(4, 1, 1, &two, 7, {0x03, 0x05, 1}),
         false,
         nullptr,
         {true}},
        {"palette of 300 colours", zarBytes(4, 1, 1, &many, 255, {0x07, 9}), false, nullptr, {true}},
        {"no palette: indices checked when one is set",
         zarBytes(4, 1, 1, nullptr, 0, {0x05, 200}),
         false,
         nullptr,
         {true}},
        {"zero size with runs", zarBytes(4, 0, 0, &two, 0, {0x05, 0}), false, nullptr, {}},
        {"width zero", zarBytes(4, 0, 5, &two, 0, {}), false, nullptr, {false, false, false, false, false}},
        {"trailing bytes after the last row",
         zarBytes(4, 1, 1, &two, 0, {0x05, 1, 0xFF, 0xFF}),
         false,
         nullptr,
         {true}},
    };
    for (const Case& c : cases) {
        WarningCapture warnings;
        const ReadResult r = readZar(c.bytes);
        EXPECT_EQ(r.failed, c.refused) << c.name;
        if (c.warning != nullptr) {
            EXPECT_TRUE(warnings.contains(c.warning)) << c.name;
        } else {
            // Records that are merely cut short fail without a warning; the failed stream is the
            // only sign.
            EXPECT_EQ(warnings.count(), 0u) << c.name;
        }
        if (c.refused) {
            EXPECT_EQ(r.image->width(), 0) << c.name;
            continue;
        }
        // Must stop the test on a mismatch, since the loop below uses validRows to index the
        // image's rows. A width of 0 does not clear the height: the 0 x 5 record still has five
        // rows, all without an offset.
        ASSERT_EQ(static_cast<std::size_t>(r.image->height()), c.validRows.size()) << c.name;
        for (std::size_t y = 0; y < c.validRows.size(); ++y) {
            const bool valid = r.image->rowOffset(static_cast<std::int32_t>(y)) != ImageZAR::kNoRow;
            EXPECT_EQ(valid, c.validRows[y]) << c.name << " row " << y;
        }
        exercise(*r.image);
        // A row that is not valid draws nothing and decodes as transparent.
        Image32 target(r.image->size());
        // The background differs from the palette colours in all channels, alpha included, so a
        // pixel written in a row marked kNoRow cannot go unnoticed.
        imagegen::fill(target, Color(11, 22, 33, 44));
        r.image->copyTo(target, Point(0, 0), nullptr, nullptr);
        for (std::size_t y = 0; y < c.validRows.size(); ++y) {
            if (c.validRows[y]) continue;
            for (std::int32_t x = 0; x < r.image->width(); ++x) {
                EXPECT_EQ(imagegen::pixel(target, x, static_cast<std::int32_t>(y)), Color(11, 22, 33, 44)) << c.name;
                EXPECT_EQ(r.image->getPixel(Point(x, static_cast<std::int32_t>(y))), Color()) << c.name;
            }
        }
    }
}

// Without a palette there is nothing to check indices against when the record is read, so index
// 200 is accepted. A palette of two colours set later must then not be read past its end.
TEST(ZarCorruptTest, shortPaletteSetLaterDrawsZerosPastItsEnd) {
    const ReadResult r = readZar(zarBytes(4, 3, 1, nullptr, 250, {0x0D, 0, 200, 1}));
    ASSERT_FALSE(r.failed);
    Image32 target(Point(3, 1));
    imagegen::fill(target, Color(9, 9, 9, 9));
    // An empty palette has no colour table: nothing is drawn.
    r.image->copyTo(target, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(imagegen::pixel(target, 0, 0), Color(9, 9, 9, 9));

    r.image->setPalette(imagegen::paletteOf({Color(1, 2, 3, 255), Color(4, 5, 6, 255)}));
    r.image->copyTo(target, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(imagegen::pixel(target, 0, 0), Color(1, 2, 3, 255));
    // Index 200 yields a zero entry. The 32-bit draw stores that entry whole, alpha 0 included,
    // while getPixel below gives an opaque pixel alpha 255 over the same zero colour.
    EXPECT_EQ(imagegen::pixel(target, 1, 0), Color(0, 0, 0, 0));
    EXPECT_EQ(imagegen::pixel(target, 2, 0), Color(4, 5, 6, 255));
    EXPECT_EQ(r.image->getPixel(Point(1, 0)), Color(0, 0, 0, 255));

    Image16 target16(PixelFormat::rgb565(), Point(3, 1));
    r.image->copyTo(target16, Point(0, 0), nullptr, nullptr);
    // rgb565 has no alpha bits, so the same pixel reads back as opaque black.
    EXPECT_EQ(imagegen::pixel(target16, 1, 0), Color(0, 0, 0, 255));
}

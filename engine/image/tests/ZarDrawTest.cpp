// The ImageZAR pixel loops against a slow per-pixel reference, and the draw
// modifiers' documented results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/image/CpuVectorSupport.h"
#include "engine/image/Drawing.h"
#include "engine/image/Image16.h"
#include "engine/image/Image24.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/image/ZarVectorBlend.h"
#include "engine/image/ZarVectorCopy.h"
#include "engine/image/tests/ImageGen.h"
#include "engine/profile/Profile.h"
#include "engine/stream/BIStream.h"
#include "tests/support/ByteBuilder.h"

using imagegen::Lcg;
using testsupport::ByteBuilder;

namespace {

// --- fixtures ------------------------------------------------------------------------

/// Resets the draw state around every test, shade corners included.
class ZarDrawTest : public ::testing::Test {
protected:
    // The draw state is static and shared by all draws, so an opacity or shade left over from one
    // test would change the pixels of the next.
    void SetUp() override { resetZarDrawStateForTests(); }
    void TearDown() override { resetZarDrawStateForTests(); }
};

Ref<ImageZAR> zarFromRuns(std::int32_t width, std::int32_t height, const std::vector<Color>& colors,
                          std::uint8_t shadowIndex, const std::vector<std::uint8_t>& runs) {
    // Builds a ZAR stream in memory and loads it through ImageZAR::read. A run starts with a
    // control byte, length * 4 + kind, with kinds 0 transparent, 1 opaque, 2 translucent and 3
    // shadow. For example 0x05 is one opaque pixel and 0x0A two translucent ones.
    ByteBuilder b;
    b.cstr("<zar>").cstr("4").i32(width).i32(height).u8(1).u32(static_cast<std::uint32_t>(colors.size()));
    // Colours are stored as blue, green, red, alpha, the same order as the Color constructor takes
    // them.
    for (const Color& c : colors) b.u8(c.b).u8(c.g).u8(c.r).u8(c.a);
    b.u8(shadowIndex).u32(static_cast<std::uint32_t>(runs.size())).bytes(runs);
    const std::vector<std::uint8_t> bytes = b.data();
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, file.get());
    Ref<ImageZAR> zar = makeRef<ImageZAR>();
    zar->read(in);
    // A parse error marks the test as failed but does not stop it, as this function has to return
    // an image.
    EXPECT_FALSE(in.failed());
    return zar;
}

/// A ZAR of random valid runs of every kind, zero-length runs included.
Ref<ImageZAR> randomZar(Lcg& random) {
    const std::int32_t width = 1 + static_cast<std::int32_t>(random.next() % 90);
    const std::int32_t height = 1 + static_cast<std::int32_t>(random.next() % 14);
    // About a third of the pictures get a short palette of 1 to 60 colours. The index lambda stays
    // below the colour count, so the runs refer to existing entries.
    const std::size_t colorCount = random.next() % 3 == 0 ? 1 + random.next() % 60 : 256;
    std::vector<Color> colors(colorCount);
    for (Color& c : colors) c = Color(random.byte(), random.byte(), random.byte(), random.byte());
    std::vector<std::uint8_t> runs;
    const auto index = [&] { return static_cast<std::uint8_t>(random.next() % colorCount); };
    for (std::int32_t y = 0; y < height; ++y) {
        std::int32_t x = 0;
        while (x < width) {
            const auto kind = static_cast<std::uint8_t>(random.next() % 4);
            // A length has six bits in the control byte, so 63 is the most, and a run may not pass
            // the end of its row.
            const std::int32_t most = std::min(width - x, 63);
            // One run in eight gets length 0, and then a quarter of the runs are redrawn as 1 to 4
            // pixels. Short runs make the loops change kind often. A zero-length run leaves x
            // where it is, so the row simply goes on with another run.
            std::int32_t n = random.next() % 8 == 0 ? 0 : 1 + static_cast<std::int32_t>(random.next() % most);
            if (random.next() % 4 == 0) n = std::min(most, 1 + static_cast<std::int32_t>(random.next() % 4));
            runs.push_back(static_cast<std::uint8_t>(n * 4 + kind));
            for (std::int32_t i = 0; i < n; ++i) {
                // An opaque pixel carries an index, a translucent one an index and then an alpha,
                // and a shadow one an alpha alone. Transparent pixels carry nothing.
                if (kind == 1) runs.push_back(index());
                if (kind == 2) {
                    runs.push_back(index());
                    runs.push_back(random.byte());
                }
                if (kind == 3) runs.push_back(random.byte());
            }
            x += n;
        }
    }
    return zarFromRuns(width, height, colors, static_cast<std::uint8_t>(random.next() % colorCount), runs);
}

// --- the reference, straight from the formulas ----------------------------------------

struct DecodedPixel {
    // The enumerator values equal the low two bits of the control byte, since decodeAll casts them
    // directly.
    ZarRunKind kind = ZarRunKind::Transparent;
    std::uint8_t index = 0;
    // Stays 0 for opaque and transparent pixels, which store no alpha.
    std::uint8_t alpha = 0;
    std::int32_t runEnd = 0;  ///< source column just past the pixel's run
};

// Expands the runs into one record per pixel. Rows have no end mark: a row is over when its run
// lengths add up to the width, and the next control byte belongs to the next row. The at() calls
// throw if the runs overrun the data or a row.
std::vector<std::vector<DecodedPixel>> decodeAll(const ImageZAR& zar) {
    std::vector<std::vector<DecodedPixel>> rows(static_cast<std::size_t>(zar.height()));
    const std::vector<std::uint8_t>& data = zar.runData();
    std::size_t p = 0;
    for (auto& row : rows) {
        row.resize(static_cast<std::size_t>(zar.width()));
        std::int32_t x = 0;
        while (x < zar.width()) {
            const std::uint8_t control = data.at(p++);
            const auto kind = static_cast<ZarRunKind>(control & 3);
            const std::int32_t n = control >> 2;
            for (std::int32_t i = 0; i < n; ++i) {
                DecodedPixel& px = row.at(static_cast<std::size_t>(x + i));
                px.kind = kind;
                // Each pixel remembers where its whole stored run ends, because the shade of a
                // shadow depends on that and not on the part left after clipping.
                px.runEnd = x + n;
                if (kind == ZarRunKind::Opaque) px.index = data.at(p++);
                if (kind == ZarRunKind::Translucent) {
                    px.index = data.at(p++);
                    px.alpha = data.at(p++);
                }
                if (kind == ZarRunKind::Shadow) {
                    // Shadow runs store no index; the image has one shadow colour for them.
                    px.index = zar.shadowIndex();
                    px.alpha = data.at(p++);
                }
            }
            x += n;
        }
    }
    return rows;
}

struct Masks {
    std::uint32_t m[3];  // red, green, blue
};

// Blends each channel where it lies in the word, without shifting it down. The weights add up to
// 255 while the shift divides by 256, so even a full weight loses a little: 255 * 255 >> 8 = 254.
// The last mask drops fraction bits that fell into the channel below. Bits outside the three
// channels come out as 0, so a blended 32-bit pixel has alpha byte 0.
std::uint32_t blendWith(std::uint32_t d, const std::uint64_t cv[3], std::uint32_t w, const Masks& masks) {
    std::uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        const std::uint64_t m = masks.m[k];
        out |= static_cast<std::uint32_t>((((d & m) * (255 - w) + cv[k] * w) >> 8) & m);
    }
    return out;
}

/// Draws like ImageZAR::copyTo, one destination pixel at a time.
void referenceDraw(ImageZAR& zar, Image& dest, Point at, const Rect* source, const Rect* clip) {
    // The rectangles are already cut to the image, the destination and the clip, so the loops
    // below need no bounds checks of their own.
    const Image::CopyRects rects = zar.clipCopyRects(dest, at, source, clip);
    if (rects.source.isEmpty() || rects.destination.isEmpty() || zar.palette() == nullptr) return;
    const PixelFormat& f = dest.format();
    Masks masks;
    if (f.bitsPerPixel == 32 && f.redMask == 0xFF && f.greenMask == 0xFF00 && f.blueMask == 0xFF0000) {
        masks = {{0xFF, 0xFF00, 0xFF0000}};
    } else if (f.bitsPerPixel == 32 && (f.redMask == 0 || f.isStandard32())) {
        // A 32-bit format with a red mask of 0 is treated like the standard layout.
        masks = {{0xFF0000, 0xFF00, 0xFF}};
    } else if (f.bitsPerPixel == 16 && f.redMask == 0xF800 && f.greenMask == 0x7E0 && f.blueMask == 0x1F) {
        masks = {{0xF800, 0x7E0, 0x1F}};
    } else if (f.bitsPerPixel == 16 && f.redMask == 0x7C00 && f.greenMask == 0x3E0 && f.blueMask == 0x1F) {
        masks = {{0x7C00, 0x3E0, 0x1F}};
    } else {
        // No masks fit, so nothing is drawn, as unsupportedDestinationsAreLeftAlone expects of
        // copyTo.
        return;
    }
    const std::size_t bytes = f.bitsPerPixel / 8u;
    // Must come before currentShade(): it selects the colour table made for this destination
    // format, with entries of 2 or 4 bytes.
    zar.palette()->selectShade(f);
    const std::vector<std::uint8_t>& shadeTable = zar.palette()->currentShade()->pixelTable;
    if (shadeTable.empty()) return;
    // Puts an entry together from its bytes, lowest first. Bytes past the end of a short table
    // count as 0.
    const auto entry = [&](std::size_t i) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < bytes; ++k) {
            const std::size_t at = i * bytes + k;
            v |= static_cast<std::uint32_t>(at < shadeTable.size() ? shadeTable[at] : 0) << (8 * k);
        }
        return v;
    };
    // The shade gradient spans the source rectangle as the caller gave it, not the clipped one.
    // Otherwise moving the clip would change the colours of the pixels that stay visible.
    const Rect full = source != nullptr ? *source : Rect(0, 0, zar.width(), zar.height());
    const auto decoded = decodeAll(zar);
    // Opacity below 255 or scanlines select blending, and blending switches the alpha test off
    // even if its flag is set.
    const bool blendMode = ZarDrawState::opacity != 255 || ZarDrawState::scanlines;
    const bool alphaTestMode = !blendMode && ZarDrawState::alphaTest;

    // S for channel k at source column x of row y.
    const auto shadeValue = [&](int k, std::int32_t x, std::int32_t y) -> std::int64_t {
        // Maps the channel order red, green, blue to positions in the blue, green, red, alpha
        // array below.
        const int byteOf[3] = {2, 1, 0};
        const auto channel = [&](int corner) {
            const Color& c = ZarDrawState::shadeCorners[corner];
            const std::uint8_t b[4] = {c.b, c.g, c.r, c.a};
            return static_cast<std::int64_t>(b[byteOf[k]]);
        };
        // The corners are stored clockwise from the top left: top left, top right, bottom right,
        // bottom left.
        const std::int64_t tl = channel(0), tr = channel(1), br = channel(2), bl = channel(3);
        const std::int64_t h = full.height(), w = full.width();
        // The edges are interpolated down to row y in whole levels, then the value moves across in
        // steps of 1/256 level.
        const std::int64_t left = tl + ((bl - tl) * (y - full.top)) / h;
        const std::int64_t right = tr + ((br - tr) * (y - full.top)) / h;
        // The step is truncated before it is multiplied, and this order matters for an exact
        // match. From 0 to 255 over 7 columns the step is 65280 / 7 = 9325, so column 6 has 55950;
        // multiplying first would give 55954.
        const std::int64_t step = (right * 256 - left * 256) / w;
        return left * 256 + step * (x - full.left);
    };

    for (std::int32_t dy = rects.destination.top; dy < rects.destination.bottom; ++dy) {
        for (std::int32_t dx = rects.destination.left; dx < rects.destination.right; ++dx) {
            const std::int32_t sx = rects.source.left + (dx - rects.destination.left);
            const std::int32_t sy = rects.source.top + (dy - rects.destination.top);
            // The parity is taken from destination coordinates, so neighbouring pictures share one
            // continuous pattern wherever each is placed.
            if (ZarDrawState::checker && (dx + dy) % 2 != (ZarDrawState::checkerPhase ? 1 : 0)) continue;
            const DecodedPixel& px = decoded[static_cast<std::size_t>(sy)][static_cast<std::size_t>(sx)];
            if (px.kind == ZarRunKind::Transparent) continue;
            std::uint8_t* at = dest.row(dy) + static_cast<std::size_t>(dx) * bytes;
            // Cleared first because a 16-bit pixel fills only two of the four bytes.
            std::uint32_t d = 0;
            std::memcpy(&d, at, bytes);

            std::uint32_t o = ZarDrawState::opacity;
            // Scanlines dim even destination rows: an opacity of 255 becomes 255 * 100 >> 8 = 99.
            if (blendMode && ZarDrawState::scanlines && dy % 2 == 0) o = (o * 100) >> 8;
            const std::uint32_t c = entry(px.kind == ZarRunKind::Shadow ? zar.shadowIndex() : px.index);
            // Shadows that pass the alpha test are written in their plain colour, without the
            // shade.
            const bool shadeIt = ZarDrawState::shaded && !(alphaTestMode && px.kind == ZarRunKind::Shadow);
            // A shadow run takes the shade after its stored end, within the full source.
            const std::int32_t shadeColumn = px.kind == ZarRunKind::Shadow ? std::min(px.runEnd, full.right) : sx;
            std::uint64_t cv[3];
            for (int k = 0; k < 3; ++k) {
                cv[k] = c & masks.m[k];
                // The product needs 64 bits: 0xFF0000 * 65280 is far beyond 32. The fraction bits
                // below the mask are kept in cv, so a blend that follows works with the finer
                // value.
                if (shadeIt) cv[k] = (cv[k] * static_cast<std::uint64_t>(shadeValue(k, shadeColumn, sy))) >> 16;
            }
            // An unshaded pixel is written as the whole table entry, alpha byte included. A shaded
            // one is put together from its three channels, so its alpha byte is 0.
            std::uint32_t written = c;
            if (shadeIt) {
                written = 0;
                for (int k = 0; k < 3; ++k) written |= static_cast<std::uint32_t>(cv[k] & masks.m[k]);
            }

            bool write = true;
            std::uint32_t value = written;
            // Opaque pixels blend only in blend mode. The alpha test does not apply to them, so
            // they are then written as they are.
            if (px.kind == ZarRunKind::Opaque) {
                if (blendMode) value = blendWith(d, cv, o, masks);
            } else if (blendMode) {
                // The pixel's alpha and the opacity multiply into one weight, again divided by
                // 256: alpha 255 at opacity 254 gives 253.
                value = blendWith(d, cv, (px.alpha * o) >> 8, masks);
            } else if (alphaTestMode) {
                // Strictly greater: an alpha equal to the threshold is not drawn.
                write = px.alpha > ZarDrawState::alphaThreshold;
            } else {
                value = blendWith(d, cv, px.alpha, masks);
            }
            if (write) std::memcpy(at, &value, bytes);
        }
    }
}

// --- helpers -------------------------------------------------------------------------

Ref<Image> makeDestination(int kind, Point size) {
    // destinationName lists its texts in the same order, so a new kind has to be added to both.
    switch (kind) {
        case 0:
            return makeRef<Image32>(size);
        case 1:
            return makeRef<Image16>(PixelFormat::rgb565(), size);
        case 2:
            return makeRef<Image16>(PixelFormat::rgb555(), size);
        default:
            return makeRef<Image32Masked>(PixelFormat(32, 0xFF, 0xFF00, 0xFF0000), size);
    }
}

const char* destinationName(int kind) {
    static const char* const names[] = {"32-bit", "565", "555", "32-bit other masks"};
    return names[kind];
}

// Both images must have the same size and format, as the byte count comes from the first alone.
void copyBytes(const Image& from, Image& to) {
    const std::size_t rowBytes = static_cast<std::size_t>(from.width()) * (from.format().bitsPerPixel / 8u);
    for (std::int32_t y = 0; y < from.height(); ++y) std::memcpy(to.row(y), from.row(y), rowBytes);
}

// memcpy reads the pixel without relying on the alignment of the row's bytes.
std::uint32_t word32(const Image& image, std::int32_t x, std::int32_t y) {
    std::uint32_t w;
    std::memcpy(&w, image.row(y) + static_cast<std::size_t>(x) * 4, 4);
    return w;
}

std::uint16_t word16(const Image& image, std::int32_t x, std::int32_t y) {
    std::uint16_t w;
    std::memcpy(&w, image.row(y) + static_cast<std::size_t>(x) * 2, 2);
    return w;
}

void randomDrawState(Lcg& random) {
    // Starts from the reset state so that nothing of the round before remains, a shade included.
    resetZarDrawState();
    switch (random.next() % 4) {
        case 0:
            break;
        case 1:
            ZarDrawState::alphaTest = true;
            ZarDrawState::alphaThreshold = random.byte();
            break;
        // The alpha test may be on together with a lower opacity, which checks that blending wins
        // over it.
        case 2:
            ZarDrawState::opacity = random.byte();
            ZarDrawState::alphaTest = random.next() % 2 == 0;
            break;
        default:
            ZarDrawState::scanlines = true;
            // Scanlines blend even at opacity 255, so that value is tried on its own half of the
            // time.
            ZarDrawState::opacity = random.next() % 2 == 0 ? 255 : random.byte();
            break;
    }
    ZarDrawState::checker = random.next() % 3 == 0;
    ZarDrawState::checkerPhase = random.next() % 2 == 0;
    if (random.next() % 2 == 0) {
        Color corners[4];
        for (Color& c : corners) c = Color(random.byte(), random.byte(), random.byte(), random.byte());
        setZarShade(corners);
    }
}

std::string describeState() {
    return "opacity " + std::to_string(ZarDrawState::opacity) + " alphaTest " +
           std::to_string(ZarDrawState::alphaTest) + " threshold " + std::to_string(ZarDrawState::alphaThreshold) +
           " checker " + std::to_string(ZarDrawState::checker) + " phase " +
           std::to_string(ZarDrawState::checkerPhase) + " scanlines " + std::to_string(ZarDrawState::scanlines) +
           " shaded " + std::to_string(ZarDrawState::shaded);
}

Rect randomRectNearImage(Lcg& random, std::int32_t width, std::int32_t height) {
    const auto coordinate = [&](std::int32_t extent) {
        // Coordinates range from 6 before the image to 5 past its extent, so a rectangle may cut
        // any side or miss the image entirely. The swap and the added 1 below keep it from being
        // empty.
        return static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(extent + 12)) - 6;
    };
    std::int32_t l = coordinate(width), r = coordinate(width), t = coordinate(height), b = coordinate(height);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return Rect(l, t, r + 1, b + 1);
}

// --- every loop against the reference -----------------------------------------------------

/// drawnBefore: the image is first drawn the same way into a scratch copy,
/// so the draw compared may reuse what the first one left (ready pixels).
void drawLikeTheReference(std::uint32_t seed, bool drawnBefore = false) {
    // The seed fixes the whole series of pictures, states and rectangles, so a failing round
    // number can be reached again.
    Lcg random(seed);
    for (int round = 0; round < 900; ++round) {
        Ref<ImageZAR> zar = randomZar(random);
        const int kind = static_cast<int>(random.next() % 4);
        const Point destinationSize(1 + static_cast<std::int32_t>(random.next() % 100),
                                    1 + static_cast<std::int32_t>(random.next() % 18));
        Ref<Image> actual = makeDestination(kind, destinationSize);
        Ref<Image> expected = makeDestination(kind, destinationSize);
        imagegen::fillRandom(*actual, random);
        // Both images start with the same random bytes, so a pixel written where none belongs, or
        // left out, shows up in the comparison.
        copyBytes(*actual, *expected);

        randomDrawState(random);
        const Point at(static_cast<std::int32_t>(random.next() % (destinationSize.x + 20)) - 10,
                       static_cast<std::int32_t>(random.next() % (destinationSize.y + 10)) - 5);
        const Rect source = randomRectNearImage(random, zar->width(), zar->height());
        const Rect clip = randomRectNearImage(random, destinationSize.x, destinationSize.y);
        const bool withSource = random.next() % 2 == 0;
        const bool withClip = random.next() % 2 == 0;

        referenceDraw(*zar, *expected, at, withSource ? &source : nullptr, withClip ? &clip : nullptr);
        if (drawnBefore) {
            // Only the picture and the draw state carry over from this draw: the scratch image is
            // thrown away, and the destination compared is still undrawn.
            Ref<Image> scratch = makeDestination(kind, destinationSize);
            zar->copyTo(*scratch, at, withSource ? &source : nullptr, withClip ? &clip : nullptr);
        }
        zar->copyTo(*actual, at, withSource ? &source : nullptr, withClip ? &clip : nullptr);
        ASSERT_EQ(imagegen::rowBytesOf(*actual), imagegen::rowBytesOf(*expected))
            << "round " << round << ", " << destinationName(kind) << ", " << describeState();
    }
}

// This draws each picture once, so a draw that depends on what an earlier one left behind is
// tested in the next case instead.
TEST_F(ZarDrawTest, everyLoopMatchesTheReferenceOnRandomDraws) { drawLikeTheReference(2024); }

// Zero-length runs of every kind, clipping and sources cut anywhere, on a
// second draw alike: unshaded 32-bit blends then take the ready pixels.
TEST_F(ZarDrawTest, secondDrawsMatchTheReferenceOnRandomDraws) { drawLikeTheReference(2026, true); }

// Each other path this machine runs, the plain loops among them, as a
// machine with only that path draws (the tests above draw on the start path).
TEST_F(ZarDrawTest, everyPathMatchesTheReferenceOnRandomDraws) {
    const CpuVectorPath startPath = cpuVectorPath();
    for (const CpuVectorPath path : cpuVectorPathsSupported()) {
        // The start path has been covered by the two tests above.
        if (path == startPath) continue;
        SCOPED_TRACE(cpuVectorPathName(path));
        ASSERT_TRUE(setCpuVectorPath(path));
        drawLikeTheReference(2025);
        // Second draws are repeated on each path as well, since the ready pixels are left by one
        // draw and used by the next.
        drawLikeTheReference(2027, true);
    }
    setCpuVectorPath(startPath);
}

TEST_F(ZarDrawTest, clippedDrawEqualsThatPartOfTheUnclippedDraw) {
    Lcg random(99);
    for (int round = 0; round < 300; ++round) {
        Ref<ImageZAR> zar = randomZar(random);
        const int kind = static_cast<int>(random.next() % 3);
        // Together with the position (3, 2) this leaves a margin of 3 columns and 2 rows around
        // the full picture, so the destination's edges do not cut it.
        const Point size(zar->width() + 6, zar->height() + 4);
        Ref<Image> whole = makeDestination(kind, size);
        Ref<Image> clipped = makeDestination(kind, size);
        Ref<Image> untouched = makeDestination(kind, size);
        imagegen::fillRandom(*whole, random);
        copyBytes(*whole, *clipped);
        copyBytes(*whole, *untouched);
        randomDrawState(random);
        const Rect clip = randomRectNearImage(random, size.x, size.y);
        const Rect sourceRect = randomRectNearImage(random, zar->width(), zar->height());
        const Rect* source = random.next() % 2 == 0 ? &sourceRect : nullptr;
        const Point at(3, 2);
        zar->copyTo(*whole, at, source, nullptr);
        zar->copyTo(*clipped, at, source, &clip);
        const std::size_t bytes = whole->format().bitsPerPixel / 8u;
        for (std::int32_t y = 0; y < size.y; ++y) {
            for (std::int32_t x = 0; x < size.x; ++x) {
                // Inside the clip a pixel must equal the unclipped draw, and outside it the
                // background. This fails if the checkerboard, scanlines or shade were counted from
                // the clip's edge.
                const Image& want = clip.contains(Point(x, y)) ? *whole : *untouched;
                ASSERT_EQ(std::memcmp(clipped->row(y) + x * bytes, want.row(y) + x * bytes, bytes), 0)
                    << "round " << round << " at " << x << "," << y << " " << describeState();
            }
        }
    }
}

// --- documented results ---------------------------------------------------------------------

TEST_F(ZarDrawTest, resetStateWritesTableEntriesAndKeepsTransparentPixels) {
    Ref<ImageZAR> zar =
        zarFromRuns(3, 1, {Color(10, 20, 30, 40), Color(200, 150, 100, 7)}, 0, {0x05, 1, 0x04, 0x05, 0});
    // The runs are one opaque pixel of index 1, one transparent pixel and one opaque pixel of
    // index 0.
    for (int kind = 0; kind < 3; ++kind) {
        Ref<Image> dest = makeDestination(kind, Point(3, 1));
        Lcg random(5);
        imagegen::fillRandom(*dest, random);
        const std::vector<std::uint8_t> before = imagegen::rowBytesOf(*dest);
        zar->copyTo(*dest, Point(0, 0), nullptr, nullptr);
        // Read after the draw, which has selected the table for this destination's format.
        const std::vector<std::uint8_t>& table = zar->palette()->currentShade()->pixelTable;
        const std::size_t bytes = dest->format().bitsPerPixel / 8u;
        const std::vector<std::uint8_t> got = imagegen::rowBytesOf(*dest);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + bytes, table.begin() + bytes)) << destinationName(kind);
        // The transparent pixel keeps its random background.
        EXPECT_TRUE(std::equal(got.begin() + bytes, got.begin() + 2 * bytes, before.begin() + bytes))
            << destinationName(kind);
        EXPECT_TRUE(std::equal(got.begin() + 2 * bytes, got.end(), table.begin())) << destinationName(kind);
    }
    Image32 dest(Point(1, 1));
    zar->copyTo(dest, Point(0, 0), nullptr, nullptr);
    // The one-pixel destination receives index 1: blue 200 is C8, green 150 is 96 and red 100 is
    // 64. The colour's own alpha of 7 is not used.
    EXPECT_EQ(word32(dest, 0, 0), 0xFF6496C8u);  // the shaded table entry: opaque, alpha 255
}

TEST_F(ZarDrawTest, plainTranslucentRedOverBlack) {
    // One translucent pixel of alpha 128. In place, 0xFF0000 * 128 >> 8 is 0x7F8000, and the red
    // mask cuts this to 0x7F0000.
    Ref<ImageZAR> zar = zarFromRuns(1, 1, {Color(0, 0, 255, 255)}, 0, {0x06, 0, 128});
    Image32 dest(Point(1, 1));
    imagegen::fill(dest, Color(0, 0, 0, 255));
    zar->copyTo(dest, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(word32(dest, 0, 0), 0x007F0000u);  // red 127, alpha byte 0
}

TEST_F(ZarDrawTest, opacityZeroStillDarkensTheDestination) {
    Ref<ImageZAR> zar = zarFromRuns(2, 1, {Color(0, 0, 0, 255)}, 0, {0x05, 0, 0x06, 0, 255});
    // The picture gets weight 0 but the background only 255 of 256, so white falls to 255 * 255 >>
    // 8 = 254. The opaque and the translucent pixel take the same weight.
    ZarDrawState::opacity = 0;
    Image32 d32(Point(2, 1));
    std::memset(d32.row(0), 0xFF, 8);
    zar->copyTo(d32, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(word32(d32, 0, 0), 0x00FEFEFEu);
    EXPECT_EQ(word32(d32, 1, 0), 0x00FEFEFEu);
    Image16 d555(PixelFormat::rgb555(), Point(2, 1));
    const std::uint16_t white555 = 0x7FFF;
    std::memcpy(d555.row(0), &white555, 2);
    zar->copyTo(d555, Point(0, 0), nullptr, nullptr);
    // In five bits the same loss is 31 * 255 >> 8 = 30.
    EXPECT_EQ(word16(d555, 0, 0), (30 << 10) | (30 << 5) | 30);
}

TEST_F(ZarDrawTest, scanlinesDimEvenRows) {
    Ref<ImageZAR> zar = zarFromRuns(1, 3, {Color(255, 255, 255, 255)}, 0, {0x05, 0, 0x05, 0, 0x05, 0});
    ZarDrawState::scanlines = true;
    Image32 dest(Point(1, 4));
    imagegen::fill(dest, Color(0, 0, 0, 255));
    // Placed at row 1, so picture row 0 lands on an odd row. The dimming must follow the
    // destination row and not the picture's.
    zar->copyTo(dest, Point(0, 1), nullptr, nullptr);
    EXPECT_EQ(word32(dest, 0, 0), 0xFF000000u);  // not drawn
    EXPECT_EQ(word32(dest, 0, 1), 0x00FEFEFEu);  // odd row: opacity 255
    // 255 * 99 >> 8 = 98, which is 0x62.
    EXPECT_EQ(word32(dest, 0, 2), 0x00626262u);  // even row: opacity 99
    EXPECT_EQ(word32(dest, 0, 3), 0x00FEFEFEu);
}

// Two translucent and two shadow pixels have alphas 128 and 129 against a threshold of 128, so the
// second of each pair is drawn. Shadows take the colour of index 1.
TEST_F(ZarDrawTest, alphaTestDrawsAboveTheThresholdUnblended) {
    Ref<ImageZAR> zar =
        zarFromRuns(4, 1, {Color(0, 0, 200, 255), Color(9, 9, 9, 255)}, 1, {0x0A, 0, 128, 0, 129, 0x0B, 128, 129});
    ZarDrawState::alphaTest = true;
    ZarDrawState::alphaThreshold = 128;
    Image32 dest(Point(4, 1));
    imagegen::fill(dest, Color(1, 1, 1, 1));
    zar->copyTo(dest, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(word32(dest, 0, 0), 0x01010101u);
    EXPECT_EQ(word32(dest, 1, 0), 0xFFC80000u);
    EXPECT_EQ(word32(dest, 2, 0), 0x01010101u);
    EXPECT_EQ(word32(dest, 3, 0), 0xFF090909u);

    // Below full opacity the test is ignored and everything blends.
    ZarDrawState::opacity = 254;
    imagegen::fill(dest, Color(0, 0, 0, 0));
    zar->copyTo(dest, Point(0, 0), nullptr, nullptr);
    // The weight is 128 * 254 >> 8 = 127, so red becomes 200 * 127 >> 8 = 99. This pixel was
    // skipped by the alpha test above.
    EXPECT_EQ(word32(dest, 0, 0), std::uint32_t{(200u * ((128u * 254u) >> 8)) >> 8} << 16);
    // The shadow of alpha 128 is blended now as well: 9 * 127 >> 8 = 4 in each channel.
    EXPECT_NE(word32(dest, 2, 0), 0u);
}

TEST_F(ZarDrawTest, checkerboardFollowsDestinationCoordinates) {
    Ref<ImageZAR> zar = zarFromRuns(3, 1, {Color(0, 0, 255, 255)}, 0, {0x0D, 0, 0, 0});
    ZarDrawState::checker = true;
    // The three opaque pixels cover columns 0 to 2 at x = 0 and 1 to 3 at x = 1. Without the phase
    // the even columns of row 0 are drawn, with it the odd ones.
    struct Case {
        bool phase;
        std::int32_t atX;
        std::vector<bool> written;  // destination pixels 0..3 of row 0
    };
    for (const Case& c : {Case{false, 0, {true, false, true, false}}, Case{true, 0, {false, true, false, false}},
                          Case{false, 1, {false, false, true, false}}, Case{true, 1, {false, true, false, true}}}) {
        ZarDrawState::checkerPhase = c.phase;
        Image32 dest(Point(4, 2));
        zar->copyTo(dest, Point(c.atX, 0), nullptr, nullptr);
        for (std::int32_t x = 0; x < 4; ++x) {
            // The destination starts as zeros and the drawn red is not 0, so a word other than 0
            // means the pixel was written.
            EXPECT_EQ(word32(dest, x, 0) != 0, c.written[static_cast<std::size_t>(x)])
                << "phase " << c.phase << " at " << c.atX << " x " << x;
        }
    }
}

TEST_F(ZarDrawTest, zeroLengthRunsDoNotShiftTheCheckerboard) {
    const std::vector<Color> colors = {Color(0, 0, 255, 255), Color(0, 255, 0, 255)};
    Ref<ImageZAR> plain = zarFromRuns(5, 1, colors, 0, {0x09, 0, 1, 0x0E, 1, 90, 0, 90, 1, 90});
    // The same five pixels with an empty run of each kind added: 0x00 at the start, then 0x01,
    // 0x02 and 0x03 between the others. Empty runs have no index or alpha bytes, so a loop that
    // reads one for them would lose its place.
    Ref<ImageZAR> padded =
        zarFromRuns(5, 1, colors, 0, {0x00, 0x09, 0, 1, 0x01, 0x02, 0x03, 0x0E, 1, 90, 0, 90, 1, 90});
    ZarDrawState::checker = true;
    for (const bool phase : {false, true}) {
        ZarDrawState::checkerPhase = phase;
        Image32 a(Point(6, 1));
        Image32 b(Point(6, 1));
        plain->copyTo(a, Point(1, 0), nullptr, nullptr);
        padded->copyTo(b, Point(1, 0), nullptr, nullptr);
        EXPECT_EQ(imagegen::rowBytesOf(a), imagegen::rowBytesOf(b));
    }
}

TEST_F(ZarDrawTest, whiteCornersScaleBy65280AndBlackCornersClear) {
    Ref<ImageZAR> zar = zarFromRuns(2, 2, {Color(255, 255, 255, 255)}, 0, {0x09, 0, 0, 0x09, 0, 0});
    const Color white[4] = {Color::white, Color::white, Color::white, Color::white};
    // A white corner gives a shade of 255 * 256 = 65280, so white becomes 255 * 65280 >> 16 = 254.
    // The alpha byte is 0 since only the three channels are written.
    setZarShade(white);
    Image32 dest(Point(2, 2));
    zar->copyTo(dest, Point(0, 0), nullptr, nullptr);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 2; ++x) EXPECT_EQ(word32(dest, x, y), 0x00FEFEFEu);

    const Color black[4] = {};
    setZarShade(black);
    // A shade of 0 writes zeros over this grey; the pixels are not skipped.
    imagegen::fill(dest, Color(5, 5, 5, 5));
    zar->copyTo(dest, Point(0, 0), nullptr, nullptr);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 2; ++x) EXPECT_EQ(word32(dest, x, y), 0u);
}

TEST_F(ZarDrawTest, shadeGradientSpansTheSourceRectangle) {
    std::vector<std::uint8_t> runs;
    for (int y = 0; y < 4; ++y) {
        // 0x29 is 10 * 4 + 1, followed by ten indices of 0.
        runs.push_back(0x29);  // opaque 10
        runs.insert(runs.end(), 10, 0);
    }
    Ref<ImageZAR> zar = zarFromRuns(10, 4, {Color(255, 255, 255, 255)}, 0, runs);
    const Color corners[4] = {Color(0, 0, 0, 0), Color(255, 200, 100, 0), Color(255, 255, 255, 0),
                              Color(40, 30, 20, 0)};
    setZarShade(corners);
    Image32 whole(Point(10, 4));
    zar->copyTo(whole, Point(0, 0), nullptr, nullptr);
    Image32 clipped(Point(10, 4));
    // The same rectangle is used once as a clip and once as the source. The clip must keep the
    // gradient of the whole picture, while the source rectangle starts a new one over its own five
    // columns.
    const Rect rightHalf(5, 0, 10, 4);
    zar->copyTo(clipped, Point(0, 0), nullptr, &rightHalf);
    Image32 halfSource(Point(10, 4));
    zar->copyTo(halfSource, Point(5, 0), &rightHalf, nullptr);
    bool spreadDiffers = false;
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
            // Blue at column 5 of row 0 shows the difference: the whole picture has step 65280 /
            // 10 = 6528 and so 255 * 32640 >> 16 = 127, but the half source begins at 0 there.
            EXPECT_EQ(word32(clipped, x, y), x >= 5 ? word32(whole, x, y) : 0u);
            if (x >= 5 && word32(halfSource, x, y) != word32(whole, x, y)) spreadDiffers = true;
        }
    }
    EXPECT_TRUE(spreadDiffers);
    // The left edge of the half-image source starts at the top-left corner's shade.
    EXPECT_EQ(word32(halfSource, 5, 0), 0u);
}

TEST_F(ZarDrawTest, picturesPolygonsAndPixelsAgreeOnEvery32BitLayout) {
    // Whatever order a 32-bit image keeps its channels in, a picture, a
    // polygon and setPixel store the same word for one colour, and the image
    // reads it back as that colour.
    const Color orange(10, 120, 230, 255);
    // One opaque pixel, so the picture writes the palette's table entry unblended, to be compared
    // with the polygon and setPixel.
    Ref<ImageZAR> opaque = zarFromRuns(1, 1, {orange}, 0, {0x05, 0});
    Ref<ImageZAR> translucentRed = zarFromRuns(1, 1, {Color::red}, 0, {0x06, 0, 128});
    Ref<ImageZAR> white = zarFromRuns(1, 1, {Color::white}, 0, {0x05, 0});
    const std::vector<Point> triangle = {{0, 0}, {4, 4}, {0, 4}};
    const struct {
        const char* name;
        PixelFormat format;
    } layouts[] = {
        {"standard", PixelFormat::standard32()},
        {"blue high, red low", PixelFormat(32, 0xFF, 0xFF00, 0xFF0000)},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        Image32Masked drawn(layout.format, Point(1, 1));
        Image32Masked filled(layout.format, Point(1, 1));
        Image32Masked set(layout.format, Point(1, 1));
        opaque->copyTo(drawn, Point(0, 0), nullptr, nullptr);
        fillPolygon(filled, triangle, orange, nullptr);
        set.setPixelClipped(Point(0, 0), orange, nullptr);
        // Bits outside the channels (the alpha byte) are not the image's colour.
        const std::uint32_t channels = layout.format.redMask | layout.format.greenMask | layout.format.blueMask;
        // Orange is 0x00E6780A in the standard layout and 0x000A78E6 in the other. The setPixel
        // word is not masked, so its alpha byte has to be 0.
        EXPECT_EQ(word32(drawn, 0, 0) & channels, word32(set, 0, 0));
        EXPECT_EQ(word32(filled, 0, 0) & channels, word32(set, 0, 0));
        EXPECT_EQ(imagegen::pixel(drawn, 0, 0), orange);

        // Blending and shading work on the image's own channels too.
        Image32Masked blended(layout.format, Point(1, 1));
        imagegen::fill(blended, Color::black);
        translucentRed->copyTo(blended, Point(0, 0), nullptr, nullptr);
        // Red is 255 * 128 >> 8 = 127. Reading gives alpha 255 whatever the blend left in the top
        // byte.
        EXPECT_EQ(imagegen::pixel(blended, 0, 0), Color(0, 0, 127, 255));
        const Color redOnly[4] = {Color::red, Color::red, Color::red, Color::red};
        setZarShade(redOnly);
        Image32Masked shaded(layout.format, Point(1, 1));
        white->copyTo(shaded, Point(0, 0), nullptr, nullptr);
        // Green and blue have a shade of 0 and vanish, while red loses one level to 255 * 65280 >>
        // 16 = 254.
        EXPECT_EQ(imagegen::pixel(shaded, 0, 0), Color(0, 0, 254, 255));
        // The shade must go before the next layout, whose first pictures are drawn unshaded.
        resetZarDrawState();
    }
}

TEST_F(ZarDrawTest, unsupportedDestinationsAreLeftAlone) {
    Ref<ImageZAR> zar = zarFromRuns(2, 1, {Color(0, 0, 255, 255)}, 0, {0x09, 0, 0});
    // A 24-bit image, a 16-bit one with four bits per channel and a 32-bit one with moved
    // channels: none has a pixel loop, so the random bytes must stay as they are.
    Image24 d24(Point(2, 1));
    Image16 d444(PixelFormat(16, 0xF00, 0xF0, 0xF), Point(2, 1));
    // Channels in the top byte: no loop blends them.
    Image32Masked highChannels(PixelFormat(32, 0xFF000000, 0xFF0000, 0xFF00), Point(2, 1));
    Lcg random(8);
    imagegen::fillRandom(d24, random);
    imagegen::fillRandom(d444, random);
    imagegen::fillRandom(highChannels, random);
    const std::vector<std::uint8_t> before24 = imagegen::rowBytesOf(d24);
    const std::vector<std::uint8_t> before444 = imagegen::rowBytesOf(d444);
    const std::vector<std::uint8_t> beforeHigh = imagegen::rowBytesOf(highChannels);
    zar->copyTo(d24, Point(0, 0), nullptr, nullptr);
    zar->copyTo(d444, Point(0, 0), nullptr, nullptr);
    zar->copyTo(highChannels, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(imagegen::rowBytesOf(d24), before24);
    EXPECT_EQ(imagegen::rowBytesOf(d444), before444);
    EXPECT_EQ(imagegen::rowBytesOf(highChannels), beforeHigh);
    // A ZAR as the destination holds runs and no plain pixels, so its run data must not change.
    Ref<ImageZAR> other = zarFromRuns(2, 1, {Color(0, 0, 255, 255)}, 0, {0x09, 0, 0});
    const std::vector<std::uint8_t> runsBefore = other->runData();
    zar->copyTo(*other, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(other->runData(), runsBefore);

    // Without a palette there are no colours to draw, and the new image keeps its zeros.
    zar->setPalette(Ref<Palette>());
    Image32 d32(Point(2, 1));
    zar->copyTo(d32, Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(word32(d32, 0, 0), 0u);
}

TEST_F(ZarDrawTest, locksAreBalancedAndARefusedLockDrawsNothing) {
    Ref<ImageZAR> zar = zarFromRuns(2, 1, {Color(0, 0, 255, 255)}, 0, {0x09, 0, 0});
    imagegen::LockProbeImage dest(Point(2, 1));
    zar->copyTo(dest, Point(0, 0), nullptr, nullptr);
    // One draw takes the destination's lock once, however many rows it has, and gives it back
    // once.
    EXPECT_EQ(dest.locks, 1);
    EXPECT_EQ(dest.unlocks, 1);
    EXPECT_EQ(dest.lockCount(), 0);
    EXPECT_EQ(zar->lockCount(), 0);
    EXPECT_NE(word32(dest, 0, 0), 0u);

    imagegen::LockProbeImage refused(Point(2, 1));
    refused.allowLock = false;
    zar->copyTo(refused, Point(0, 0), nullptr, nullptr);
    // A lock that was refused must not be released, which would upset the count. The picture's own
    // lock count must be back at 0 too, although the draw stopped early.
    EXPECT_EQ(refused.unlocks, 0);
    EXPECT_EQ(refused.lockCount(), 0);
    EXPECT_EQ(zar->lockCount(), 0);
    EXPECT_EQ(word32(refused, 0, 0), 0u);
}

TEST_F(ZarDrawTest, drawLeavesTheStateAndTimesItsSections) {
    Ref<ImageZAR> zar = zarFromRuns(2, 1, {Color(0, 0, 255, 255)}, 0, {0x09, 0, 0});
    // Clears older timings, so the names found below come from the three draws of this test.
    Profiler::resetForTests();
    Profiler::enable();
    ZarDrawState::opacity = 77;
    ZarDrawState::checker = true;
    Image32 d32(Point(2, 1));
    Image16 d565(PixelFormat::rgb565(), Point(2, 1));
    zar->copyTo(d32, Point(0, 0), nullptr, nullptr);
    zar->copyTo(d565, Point(0, 0), nullptr, nullptr);
    // Turning the shade on for the last draw makes it use the shading loop for 565, which has a
    // section name of its own.
    const Color corners[4] = {};
    setZarShade(corners);
    zar->copyTo(d565, Point(0, 0), nullptr, nullptr);
    // Opacity and checker are read by the draws but not altered; the caller has to reset them.
    EXPECT_EQ(ZarDrawState::opacity, 77);
    EXPECT_TRUE(ZarDrawState::checker);
    // Each section that was started has also been stopped.
    EXPECT_EQ(Profiler::runningCount(), 0u);
    std::vector<Profile*> sections;
    Profiler::sortedProfiles(sections);
    std::vector<std::string> names;
    for (Profile* p : sections) names.emplace_back(p->name().c_str());
    for (const char* name :
         {"ImageZAR::copyTo", "ImageZARPixelLoop32", "ImageZARPixelLoop16_565", "ImageZARPixelLoop16Shade_565"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    // The profiler is global like the draw state, so it is switched off and emptied for the tests
    // that follow.
    Profiler::disable();
    Profiler::resetForTests();

    // The reset also turns off the shade that setZarShade switched on.
    resetZarDrawState();
    EXPECT_EQ(ZarDrawState::opacity, 255);
    EXPECT_FALSE(ZarDrawState::checker);
    EXPECT_FALSE(ZarDrawState::shaded);
}

}  // namespace

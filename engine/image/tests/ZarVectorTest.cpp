// The byte-permute copy of opaque 16-bit runs against the scalar copy: the
// same random draws with the vector path on and off must write the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/Image16.h"
#include "engine/image/Image8.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/image/ZarDrawState.h"
#include "engine/image/ZarVectorCopy.h"
#include "engine/image/tests/ImageGen.h"

using imagegen::Lcg;

namespace {

class ZarVectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zarByteShuffleSupported()) GTEST_SKIP() << "this machine has no AVX-512 VBMI";
        resetZarDrawStateForTests();
    }
    void TearDown() override {
        setZarByteShuffle(true);
        resetZarDrawStateForTests();
    }
};

/// Mostly opaque pictures (long and short opaque runs, with transparent,
/// translucent and shadow pixels between), encoded by the image itself so
/// that every run-length limit is met. Short palettes leave indices past
/// their end, which draw the table's zero padding.
Ref<ImageZAR> randomPicture(Lcg& random) {
    const Point size(1 + static_cast<std::int32_t>(random.next() % 300),
                     1 + static_cast<std::int32_t>(random.next() % 6));
    Ref<Image8Pal> colour = makeRef<Image8Pal>(size);
    Ref<Palette> palette = makeRef<Palette>();
    const std::size_t colours = random.next() % 3 == 0 ? 1 + random.next() % 200 : 256;
    for (std::size_t i = 0; i < colours; ++i)
        palette->colors().push_back(Color(random.byte(), random.byte(), random.byte(), 255));
    colour->setPalette(palette);
    Ref<Image8Gray> alpha = makeRef<Image8Gray>(size);
    const std::uint32_t opaqueShare = 4 + random.next() % 60;
    ImageLock colourLock(*colour);
    ImageLock alphaLock(*alpha);
    for (std::int32_t y = 0; y < size.y; ++y) {
        for (std::int32_t x = 0; x < size.x; ++x) {
            colour->row(y)[x] = static_cast<std::uint8_t>(random.next() % colours);
            alpha->row(y)[x] = random.next() % 64 < opaqueShare ? 255 : random.byte();
        }
    }
    return makeRef<ImageZAR>(*colour, *alpha, false);
}

void randomState(Lcg& random) {
    resetZarDrawState();
    switch (random.next() % 6) {
        case 0:
            ZarDrawState::alphaTest = true;
            ZarDrawState::alphaThreshold = random.byte();
            break;
        case 1:
            ZarDrawState::opacity = random.byte();
            break;
        case 2:
            ZarDrawState::checker = true;
            ZarDrawState::checkerPhase = random.next() % 2 == 0;
            break;
        default:  // the plain draw, which the vector copy serves
            break;
    }
}

std::vector<std::uint8_t> bytesOf(const Image& image) {
    std::vector<std::uint8_t> out;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 2;
    for (std::int32_t y = 0; y < image.height(); ++y) out.insert(out.end(), image.row(y), image.row(y) + rowBytes);
    return out;
}

}  // namespace

TEST_F(ZarVectorTest, opaqueRunsMatchTheScalarCopyOnRandomDraws) {
    Lcg random(4646);
    for (int round = 0; round < 600; ++round) {
        Ref<ImageZAR> zar = randomPicture(random);
        const bool is565 = random.next() % 2 == 0;
        const Point size(1 + static_cast<std::int32_t>(random.next() % 320),
                         1 + static_cast<std::int32_t>(random.next() % 8));
        const PixelFormat format = is565 ? PixelFormat::rgb565() : PixelFormat::rgb555();
        Image16 scalar(format, size);
        Image16 vector(format, size);
        {
            ImageLock a(scalar);
            ImageLock b(vector);
            for (std::int32_t y = 0; y < size.y; ++y) {
                for (std::int32_t i = 0; i < size.x * 2; ++i) scalar.row(y)[i] = random.byte();
                std::memcpy(vector.row(y), scalar.row(y), static_cast<std::size_t>(size.x) * 2);
            }
        }
        randomState(random);
        const Point at(static_cast<std::int32_t>(random.next() % (size.x + 40)) - 20,
                       static_cast<std::int32_t>(random.next() % (size.y + 4)) - 2);
        // A source rectangle that starts inside a run now and then.
        const std::int32_t left = static_cast<std::int32_t>(random.next() % static_cast<std::uint32_t>(zar->width()));
        const Rect source(left, 0, zar->width(), zar->height());
        const bool clipped = random.next() % 2 == 0;

        setZarByteShuffle(false);
        zar->copyTo(scalar, at, clipped ? &source : nullptr, nullptr);
        setZarByteShuffle(true);
        ASSERT_TRUE(zarByteShuffleEnabled());
        zar->copyTo(vector, at, clipped ? &source : nullptr, nullptr);
        ASSERT_EQ(bytesOf(vector), bytesOf(scalar))
            << "round " << round << (is565 ? " 565" : " 555") << " width " << zar->width() << " at " << at.x;
    }
}

TEST_F(ZarVectorTest, switchingOffFallsBackAndOnRestoresThePath) {
    setZarByteShuffle(false);
    EXPECT_FALSE(zarByteShuffleEnabled());
    setZarByteShuffle(true);
    EXPECT_TRUE(zarByteShuffleEnabled());
}

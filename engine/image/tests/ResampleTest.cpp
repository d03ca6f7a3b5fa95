/*
 * Checks Image32::resample against weights worked out by hand. The weights are fixed-point numbers
 * in which 65536 stands for 1; a horizontal pass and then a vertical one each sum the weighted
 * pixels and shift right by 16, dropping the fraction. Filters are looked up by name in the
 * FilterManager, so the fixture creates it before a test and resets it afterwards. Most pictures
 * are a single row with values in red only, which leaves the vertical pass with one source row to
 * read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/image/FilterManager.h"
#include "engine/image/Image32.h"
#include "engine/image/tests/ImageGen.h"

using imagegen::pixel;

namespace {

class ResampleTest : public ::testing::Test {
protected:
    // The reset comes first so that create() starts afresh whatever ran earlier. Without create(),
    // resample finds no filter and returns false.
    void SetUp() override {
        FilterManager::resetForTests();
        FilterManager::create();
    }
    void TearDown() override { FilterManager::resetForTests(); }

    /// One channel (red) of a one-row image, the others 0 and alpha 255.
    static Ref<Image32> redRow(const std::vector<int>& values) {
        Ref<Image32> image = makeRef<Image32>(Point(static_cast<std::int32_t>(values.size()), 1));
        ImageLock lock(*image);
        for (std::size_t i = 0; i < values.size(); ++i)
            image->setPixel(Point(static_cast<std::int32_t>(i), 0),
                            Color(0, 0, static_cast<std::uint8_t>(values[i]), 255));
        return image;
    }
    // Reads row by row from the top, so for a one-row image the position in the list is the
    // column.
    static std::vector<int> redValues(Image32& image) {
        std::vector<int> out;
        for (std::int32_t y = 0; y < image.height(); ++y)
            for (std::int32_t x = 0; x < image.width(); ++x) out.push_back(pixel(image, x, y).r);
        return out;
    }
};

TEST_F(ResampleTest, triangleAtTheSameSizeIsASoftBlurWithEdgeWeights) {
    // Inner pixels: 8192, 49152, 8192; the first and last: 56173 and 9362.
    Ref<Image32> sourceRef = redRow({0, 80, 0});
    Image32& source = *sourceRef;
    Image32 destination(Point(3, 1));
    // At an edge the missing neighbour's share goes to the remaining taps: 49152 / 57344 * 65536 =
    // 56173 and 8192 / 57344 * 65536 = 9362. Pixel 0 is then 9362 * 80 >> 16 = 11, and pixel 1 is
    // 49152 * 80 >> 16 = 60.
    ASSERT_TRUE(source.resample(destination, String("triangle"), 1.0f));
    EXPECT_EQ(redValues(destination), (std::vector<int>{11, 60, 11}));
    EXPECT_EQ(pixel(destination, 1, 0).a, 255);  // (255 * 65536) >> 16 for one tap in the vertical pass

    Ref<Image32> widerRef = redRow({0, 0, 255, 0, 255});
    Image32& wider = *widerRef;
    Image32 out(Point(5, 1));
    ASSERT_TRUE(wider.resample(out, String("triangle"), 1.0f));
    // x = 1: 8192 * 255 >> 16 = 31; x = 2: 49152 * 255 >> 16 = 191; x = 3: 2 * 8192 * 255 >> 16 = 63;
    // x = 4: 56173 * 255 >> 16 = 218.
    EXPECT_EQ(redValues(out), (std::vector<int>{0, 31, 191, 63, 218}));
}

TEST_F(ResampleTest, cosineWindowsKeepABrightPixelInPlace) {
    // At the same size a support of 1 spreads a pixel to its two neighbours
    // at most, evenly; the window must not be sampled beyond it.
    for (const char* name : {"hanning", "hamming", "blackman"}) {
        SCOPED_TRACE(name);
        Ref<Image32> source = redRow({0, 0, 0, 0, 255, 0, 0, 0, 0});
        Image32 destination(Point(9, 1));
        ASSERT_TRUE(source->resample(destination, String(name), 1.0f));
        const std::vector<int> out = redValues(destination);
        for (int x : {0, 1, 2, 6, 7, 8}) EXPECT_EQ(out[static_cast<std::size_t>(x)], 0) << x;
        // Equal neighbours show that the window is centred on the pixel. The centre must also keep
        // more than half of the 255.
        EXPECT_EQ(out[3], out[5]);
        EXPECT_GT(out[4], out[3]);
        EXPECT_GT(out[4], 128);
    }
}

// The single column gives the horizontal pass one tap of full weight, so the vertical weights show
// alone. Alpha is weighed like a colour channel, and colours are not scaled by it.
TEST_F(ResampleTest, theVerticalPassWeighsRowsTheSameWay) {
    Image32 source(Point(1, 3));
    {
        ImageLock lock(source);
        source.setPixel(Point(0, 0), Color(0, 0, 0, 0));
        source.setPixel(Point(0, 1), Color(80, 80, 80, 80));
        source.setPixel(Point(0, 2), Color(0, 0, 0, 0));
    }
    Image32 destination(Point(1, 3));
    ASSERT_TRUE(source.resample(destination, String("triangle"), 1.0f));
    EXPECT_EQ(pixel(destination, 0, 0), Color(11, 11, 11, 11));
    EXPECT_EQ(pixel(destination, 0, 1), Color(60, 60, 60, 60));
    EXPECT_EQ(pixel(destination, 0, 2), Color(11, 11, 11, 11));
}

TEST_F(ResampleTest, boxHalvingAveragesPairsInBothDirections) {
    Image32 source(Point(4, 4));
    {
        ImageLock lock(source);
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 4; ++x)
                source.setPixel(Point(x, y),
                                Color(static_cast<std::uint8_t>(x * 10 + y * 40), 100,
                                      static_cast<std::uint8_t>(x * 60), static_cast<std::uint8_t>(y * 80)));
    }
    Image32 destination(Point(2, 2));
    ASSERT_TRUE(source.resample(destination, String("box"), 1.0f));
    for (std::int32_t y = 0; y < 2; ++y) {
        for (std::int32_t x = 0; x < 2; ++x) {
            // Horizontal pair then vertical pair, each mean truncated.
            const auto mean = [&](auto channel) {
                int rows[2];
                for (int r = 0; r < 2; ++r) {
                    const int a = channel(pixel(source, 2 * x, 2 * y + r));
                    const int b = channel(pixel(source, 2 * x + 1, 2 * y + r));
                    rows[r] = ((a + b) * 32768) >> 16;
                }
                return ((rows[0] + rows[1]) * 32768) >> 16;
            };
            const Color c = pixel(destination, x, y);
            SCOPED_TRACE(::testing::Message() << x << ", " << y);
            EXPECT_EQ(c.b, mean([](Color p) { return int{p.b}; }));
            EXPECT_EQ(c.g, 100);
            EXPECT_EQ(c.r, mean([](Color p) { return int{p.r}; }));
            EXPECT_EQ(c.a, mean([](Color p) { return int{p.a}; }));
        }
    }
    EXPECT_EQ(pixel(destination, 1, 1), Color(125, 100, 150, 200));
}

TEST_F(ResampleTest, negativeLobesAreClampedToTheByteRange) {
    // Catmull-Rom over a step undershoots beside it and overshoots past it.
    Ref<Image32> sourceRef = redRow({0, 0, 0, 255, 255, 255});
    Image32& source = *sourceRef;
    Image32 destination(Point(6, 1));
    ASSERT_TRUE(source.resample(destination, String("catrom"), 1.0f));
    const std::vector<int> out = redValues(destination);
    // Pixel 1 lacks the tap two places to its left, so the others are scaled up or down to sum to
    // 65536 again: -768 * 65536 / (65536 + 768) gives -759.
    EXPECT_EQ(out[1], 0);    // -759 * 255 >> 16 = -3, not 253
    EXPECT_EQ(out[2], 16);   // (5120 - 768) * 255 >> 16
    EXPECT_EQ(out[3], 238);  // 255 minus the mirror image
    EXPECT_EQ(out[4], 255);  // would be 257
}

TEST_F(ResampleTest, aConstantImageStaysConstantThroughEveryFilterAndSize) {
    // Truncating the weights and each pass's result loses at most one level per pass.
    const Color colour(200, 10, 128, 255);
    Ref<Image32> large = makeRef<Image32>(Point(7, 5));
    imagegen::fill(*large, colour);
    Ref<Image32> single = makeRef<Image32>(Point(1, 1));
    imagegen::fill(*single, colour);
    // From 7 x 5 these cover the same size, shrinking, a single pixel, enlarging, and narrowing
    // while growing taller. The 1 x 1 source has no neighbours at all, so its one pixel must carry
    // the full weight.
    const Point sizes[] = {Point(7, 5), Point(3, 2), Point(1, 1), Point(16, 11), Point(2, 9)};
    for (Image32* source : {large.get(), single.get()}) {
        for (const Filter& filter : FilterManager::filters()) {
            for (const Point size : sizes) {
                SCOPED_TRACE(::testing::Message() << filter.name.c_str() << " from " << source->width() << " x "
                                                  << source->height() << " to " << size.x << " x " << size.y);
                Image32 destination(size);
                ASSERT_TRUE(source->resample(destination, filter.name, 1.0f));
                for (std::int32_t y = 0; y < size.y; ++y) {
                    for (std::int32_t x = 0; x < size.x; ++x) {
                        const Color c = pixel(destination, x, y);
                        // Two levels are allowed because there are two passes, each of which may
                        // lose one.
                        ASSERT_LE(std::abs(c.b - colour.b), 2);
                        ASSERT_LE(std::abs(c.g - colour.g), 2);
                        ASSERT_LE(std::abs(c.r - colour.r), 2);
                        ASSERT_LE(std::abs(c.a - colour.a), 2);
                    }
                }
            }
        }
    }
}

TEST_F(ResampleTest, pointAndZeroBlurPickTheNearestSourcePixel) {
    Ref<Image32> sourceRef = redRow({10, 20, 30, 40});
    Image32& source = *sourceRef;
    Image32 wide(Point(8, 1));
    ASSERT_TRUE(source.resample(wide, String("point"), 1.0f));
    // Target pixel x has its centre at (x + 0.5) / 2 in the source: 0.25 and 0.75 both pick pixel
    // 0.
    EXPECT_EQ(redValues(wide), (std::vector<int>{10, 10, 20, 20, 30, 30, 40, 40}));
    Image32 narrow(Point(2, 1));
    ASSERT_TRUE(source.resample(narrow, String("catrom"), 0.0f));
    // Centre 1 lies on the border between pixels 0 and 1, and the later one is taken, hence 20 and
    // not 10.
    EXPECT_EQ(redValues(narrow), (std::vector<int>{20, 40}));  // centres 1 and 3
}

TEST_F(ResampleTest, oddBlurFactorsNeitherCrashNorLeaveTheRange) {
    Image32 source(Point(6, 4));
    imagegen::fillPattern(source);
    // Only success is asserted for these factors; the pixel values are left open.
    for (float blur : {NAN, INFINITY, -1.0f, 1e-20f, 1e20f}) {
        for (const char* name : {"triangle", "kaiser", "sinc", "bessel"}) {
            Image32 destination(Point(3, 5));
            EXPECT_TRUE(source.resample(destination, String(name), blur)) << name << " " << blur;
        }
    }
    // An infinite blur weighs every pixel of a row alike: a constant row stays.
    Ref<Image32> flatRef = redRow({90, 90, 90});
    Image32& flat = *flatRef;
    Image32 out(Point(2, 1));
    ASSERT_TRUE(flat.resample(out, String("triangle"), INFINITY));
    const std::vector<int> spread = redValues(out);
    EXPECT_EQ(spread[0], spread[1]);
    // Three equal weights truncate to 21845 each, 65535 together, and 90 * 65535 >> 16 is 89,
    // hence the slack of one level.
    EXPECT_LE(std::abs(spread[0] - 90), 1);
}

TEST_F(ResampleTest, anImageCanBeResampledOntoItself) {
    Ref<Image32> imageRef = redRow({0, 80, 0});
    Image32& image = *imageRef;
    // The source must be read before it is overwritten. If pixel 0 had already become 11, pixel 1
    // would be (49152 * 80 + 8192 * 11) >> 16 = 61 instead of 60.
    ASSERT_TRUE(image.resample(image, String("triangle"), 1.0f));
    EXPECT_EQ(redValues(image), (std::vector<int>{11, 60, 11}));
    EXPECT_EQ(image.lockCount(), 0);
}

TEST_F(ResampleTest, refusalsLeaveTheDestinationUnchanged) {
    Image32 source(Point(4, 4));
    imagegen::fillPattern(source);
    Image32 destination(Point(2, 2));
    imagegen::fill(destination, Color(5, 6, 7, 8));

    // Filter names are matched with their case, so the capital T makes this an unknown filter.
    EXPECT_FALSE(source.resample(destination, String("Triangle"), 1.0f));
    EXPECT_FALSE(source.resample(destination, String("lanczos"), 1.0f));
    Image32 empty(Point(0, 3));
    EXPECT_FALSE(empty.resample(destination, String("box"), 1.0f));
    EXPECT_FALSE(source.resample(empty, String("box"), 1.0f));

    imagegen::LockProbeImage locked(Point(4, 4));
    locked.allowLock = false;
    EXPECT_FALSE(locked.resample(destination, String("box"), 1.0f));
    // Here the destination refuses its lock. The source must not stay locked after the failure, as
    // the count below shows.
    EXPECT_FALSE(source.resample(locked, String("box"), 1.0f));
    EXPECT_EQ(source.lockCount(), 0);

    // Taking the filters away makes even a known name fail. TearDown resets the manager again
    // afterwards.
    FilterManager::destroy();
    EXPECT_FALSE(source.resample(destination, String("box"), 1.0f));
    EXPECT_EQ(pixel(destination, 0, 0), Color(5, 6, 7, 8));
    EXPECT_EQ(pixel(destination, 1, 1), Color(5, 6, 7, 8));
}

}  // namespace

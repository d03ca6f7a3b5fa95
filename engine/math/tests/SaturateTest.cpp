/*
 * Checks that converting a floating-point number to a 32-bit integer drops the fraction, sticks at
 * both limits and turns NaN into 0.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/math/Saturate.h"

namespace {

TEST(SaturateTest, floatConversionTruncatesAndSticksAtTheLimits) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    // 2147483646.9 lies just under the upper limit and must still truncate, while 2147483647.0 is
    // the limit itself.
    const struct {
        double in;
        std::int32_t out;
    } cases[] = {
        {0.0, 0},
        {11.5, 11},
        {-8.5, -8},
        {-0.99, 0},
        {2147483646.9, 2147483646},
        {2147483647.0, hi},
        {3e9, hi},
        {inf, hi},
        {-2147483648.0, lo},
        {-2147483649.5, lo},
        {-inf, lo},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(saturateFloatToInt32(c.in), c.out) << c.in;
    EXPECT_EQ(saturateFloatToInt32(static_cast<float>(1e20f)), hi);
}

}  // namespace

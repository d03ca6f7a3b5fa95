#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/math/Random.h"

namespace {

// The seed that makes the next Random::next answer the given value, found by
// running one step of the generator backwards.
std::uint32_t seedBefore(std::uint32_t seedAfter) {
    std::uint32_t inverse = 214013u;  // Newton's iteration for the inverse modulo 2^32.
    for (int i = 0; i < 5; ++i) inverse *= 2u - 214013u * inverse;
    return (seedAfter - 2531011u) * inverse;
}

std::uint32_t seedGiving(int value) { return seedBefore(static_cast<std::uint32_t>(value) << 16); }

TEST(RandomTest, nextFollowsTheLinearCongruentialStep) {
    Random r(0);
    EXPECT_EQ(r.next(), 38);
    EXPECT_EQ(r.seed, 2531011u);
    Random one(1);
    EXPECT_EQ(one.next(), 41);

    // The seed wraps modulo 2^32 and the result keeps 15 bits.
    Random high(0xFFFFFFFFu);
    EXPECT_EQ(high.next(), static_cast<int>(((0xFFFFFFFFu * 214013u + 2531011u) >> 16) & 0x7FFF));
    EXPECT_EQ(high.seed, 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST(RandomTest, seedHelperReachesEveryOutput) {
    for (int value : {0, 1, 12345, 32767}) {
        Random r(seedGiving(value));
        EXPECT_EQ(r.next(), value);
    }
}

TEST(RandomTest, isAPlainValueWhoseCopiesRepeatTheSequence) {
    Random a(777);
    a.next();
    Random b = a;
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(), b.next());
}

TEST(RandomTest, unitAndRangeNeverReachTheTop) {
    Random top(seedGiving(32767));
    const float u = top.unit();
    EXPECT_LT(u, 1.0f);
    EXPECT_FLOAT_EQ(u, 32767.0f * 0.000030518f);
    EXPECT_NEAR(u, 0.99998f, 0.000005f);

    Random topRange(seedGiving(32767));
    const float r = topRange.range(0.0f, 1.0f);
    EXPECT_LT(r, 1.0f);
    EXPECT_NEAR(r, 0.99998f, 0.000005f);

    Random bottom(seedGiving(0));
    EXPECT_EQ(bottom.range(-3.0f, 7.0f), -3.0f);
}

std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(RandomTest, rangeAndNormalGiveTheSameFloatBitsOnEveryMachine) {
    // Lockstep play compares these bit for bit: range is float arithmetic with
    // the float constant 0.000030518, in the order lo + next * scale * (hi - lo);
    // normal is computed in double through DetMath and rounded once to float.
    EXPECT_EQ(Random::kUnitScale, 0.000030518f);
    Random ranged(7);
    for (const std::uint32_t expected : {0xc03e54feu, 0x408e31d7u, 0x40600a78u}) {
        EXPECT_EQ(floatBits(ranged.range(-3.0f, 11.0f)), expected);
    }
    Random normal(2024);
    for (const std::uint32_t expected : {0x3fcf499cu, 0x3f27f635u, 0xbfaaf003u, 0x3f7fc5f4u}) {
        EXPECT_EQ(floatBits(normal.normal()), expected);
    }
}

TEST(RandomTest, emptyRangeAnswersItsBoundAndStillAdvances) {
    Random r(99);
    const std::uint32_t before = r.seed;
    EXPECT_EQ(r.range(5.0f, 5.0f), 5.0f);
    EXPECT_EQ(r.seed, before * 214013u + 2531011u);
}

TEST(RandomTest, normalDrawsTwiceAndLooksStandard) {
    Random r(2024);
    const std::uint32_t start = r.seed;
    r.normal();
    EXPECT_EQ(r.seed, (start * 214013u + 2531011u) * 214013u + 2531011u);

    // A first draw of 0 gives an infinite value about once in 32768 draws.
    double sum = 0.0, sumSquares = 0.0;
    int count = 0;
    for (int i = 0; i < 20000; ++i) {
        const double n = r.normal();
        if (!std::isfinite(n)) continue;
        sum += n;
        sumSquares += n * n;
        ++count;
    }
    EXPECT_GT(count, 19990);
    const double mean = sum / count;
    EXPECT_NEAR(mean, 0.0, 0.05);
    EXPECT_NEAR(std::sqrt(sumSquares / count - mean * mean), 1.0, 0.05);
}

TEST(RandomTest, normalOfAZeroFirstDrawIsInfinite) {
    Random r(seedGiving(0));
    EXPECT_TRUE(std::isinf(r.normal()));
}

TEST(RandomTest, clampedNormalStaysInsideItsBounds) {
    struct Case {
        float lo, hi, spread;
    };
    const Case cases[] = {{0.0f, 10.0f, 2.0f}, {-1.0f, 1.0f, 0.5f}, {3.0f, 3.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        Random r(5);
        for (int i = 0; i < 5000; ++i) {
            const float v = r.clampedNormal(c.lo, c.hi, c.spread);
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
        }
    }
}

TEST(RandomTest, clampedNormalPutsAnUnboundedDrawOnABound) {
    for (float spread : {1.0f, 0.0f}) {
        Random r(seedGiving(0));
        const float v = r.clampedNormal(2.0f, 4.0f, spread);
        EXPECT_TRUE(v == 2.0f || v == 4.0f) << v;
    }
    // An empty range would multiply the infinite draw by zero.
    Random empty(seedGiving(0));
    EXPECT_EQ(empty.clampedNormal(4.0f, 4.0f, 1.0f), 4.0f);
}

TEST(RandomTest, clampedNormalMapsTheMeanToTheMiddle) {
    // A second draw of 16384 puts the cosine next to 0, so the normal value is
    // close to the mean whatever the first draw was.
    Random r(seedBefore(seedBefore(static_cast<std::uint32_t>(16384) << 16)));
    EXPECT_NEAR(r.clampedNormal(0.0f, 10.0f, 2.0f), 5.0f, 0.001f);
}

TEST(Random32Test, seedGivesTheKnownSequence) {
    Random32 r(12345);
    EXPECT_EQ(r.seedValue(), 12345);
    const std::uint32_t expected[] = {1792514758u, 2861301403u, 4102677440u, 1996875435u, 279480406u};
    for (std::uint32_t e : expected) EXPECT_EQ(r.draw(), e);
}

TEST(Random32Test, reseedingRepeatsTheSequenceOfANewGenerator) {
    Random32 used(12345);
    for (int i = 0; i < 1000; ++i) used.draw();
    used.seed(12345);
    Random32 fresh(12345);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(used.draw(), fresh.draw());
}

TEST(Random32Test, negativeSeedsAreWellDefined) {
    Random32 a(-1), b(-1);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(a.draw(), b.draw());
    Random32 c(-2);
    Random32 d(-1);
    bool differs = false;
    for (int i = 0; i < 10; ++i) differs |= c.draw() != d.draw();
    EXPECT_TRUE(differs);
}

TEST(Random32Test, unitAndRangeStayBelowTheTop) {
    Random32 r(42);
    for (int i = 0; i < 100000; ++i) {
        const float u = r.unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LT(u, 1.0f);
    }
    Random32 a(7), b(7);
    const float unit = a.unit();
    EXPECT_FLOAT_EQ(b.range(10.0f, 20.0f), 10.0f + unit * 10.0f);
}

}  // namespace

/*
 * Tests the deterministic math functions in three ways: against the standard library within a
 * tolerance, against slow reference series bit for bit, and form against form. The plain namespace
 * holds the reference series, whose order of operations is part of the expected result, since
 * regrouping a sum can change its last bit. Random inputs come from fixed seeds through
 * RandomDoubles, mixed with hand-picked edge values. The large comparisons count mismatches and
 * print the first five, so a broken function doesn't flood the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/math/DetMath.h"

namespace {

// The library functions are the reference for accuracy only; the game never calls them.
void expectClose(double got, double want, const char* what, double x) {
    // Relative for results above 1 and absolute below: a result of 100 may be off by 4e-13, one of
    // 0.001 by 4e-15.
    const double tolerance = 4e-15 * std::max(1.0, std::fabs(want));
    EXPECT_NEAR(got, want, tolerance) << what << " " << x;
}

TEST(DetMathTest, agreesWithTheLibraryToTheLastPlaces) {
    const double inputs[] = {-700.0, -50.5, -3.0, -1.0,    -0.5, -1e-9, 0.0,  1e-12, 0.25,   0.5, 0.9999,
                             1.0,    1.5,   2.0,  3.14159, 6.0,  10.0,  33.3, 100.0, 1234.5, 1e5};
    for (const double x : inputs) {
        // exp(1234.5) and exp(1e5) overflow to infinity, and a tolerance scaled by infinity would
        // check nothing. The overflow has its own check in edgesAreDefined.
        if (std::fabs(x) < 700.0) expectClose(detmath::exp(x), std::exp(x), "exp", x);
        expectClose(detmath::sin(x), std::sin(x), "sin", x);
        expectClose(detmath::cos(x), std::cos(x), "cos", x);
        expectClose(detmath::atan(x), std::atan(x), "atan", x);
        // A logarithm, or a power with the fractional exponent 1.25, has a real finite answer for
        // these inputs only when x is positive.
        if (x > 0.0) {
            expectClose(detmath::log(x), std::log(x), "log", x);
            expectClose(detmath::pow(x, 1.25), std::pow(x, 1.25), "pow", x);
        }
        // An x of -2 puts the point in the left half plane, where the angle of the slope alone is
        // half a turn off; the next line covers the right half.
        expectClose(detmath::atan2(x, -2.0), std::atan2(x, -2.0), "atan2 left", x);
        expectClose(detmath::atan2(-x, 3.0), std::atan2(-x, 3.0), "atan2 right", x);
    }
    expectClose(detmath::log(1e-300), std::log(1e-300), "log", 1e-300);
    expectClose(detmath::log(1e300), std::log(1e300), "log", 1e300);
    expectClose(detmath::pow(1.25, 36.0), std::pow(1.25, 36.0), "pow", 36.0);
    expectClose(detmath::pow(0.3, -7.5), std::pow(0.3, -7.5), "pow", -7.5);
    // 3^20 is a whole number below 2^53, so a double holds it exactly and no tolerance is allowed.
    EXPECT_EQ(detmath::pow(3.0, 20.0), 3486784401.0);
}

TEST(DetMathTest, edgesAreDefined) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(detmath::log(-1.0)));
    EXPECT_EQ(detmath::log(0.0), -inf);
    EXPECT_EQ(detmath::log(1.0), 0.0);
    EXPECT_EQ(detmath::exp(0.0), 1.0);
    EXPECT_EQ(detmath::exp(1000.0), inf);
    EXPECT_EQ(detmath::exp(-1000.0), 0.0);
    // A negative base has a real answer for whole exponents, with the sign following odd or even;
    // the exponent 0.5 below must give NaN.
    EXPECT_EQ(detmath::pow(-2.0, 3.0), -8.0);
    EXPECT_NEAR(detmath::pow(-2.0, 2.0), 4.0, 1e-15);
    EXPECT_TRUE(std::isnan(detmath::pow(-2.0, 0.5)));
    EXPECT_EQ(detmath::pow(0.0, 2.0), 0.0);
    EXPECT_EQ(detmath::pow(0.0, -1.0), inf);
    EXPECT_EQ(detmath::pow(5.0, 0.0), 1.0);
    EXPECT_EQ(detmath::atan2(0.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(detmath::atan2(1.0, 0.0), detmath::kPi / 2.0);
    EXPECT_DOUBLE_EQ(detmath::atan2(0.0, -1.0), detmath::kPi);
    EXPECT_DOUBLE_EQ(detmath::atan(inf), detmath::kPi / 2.0);
    EXPECT_TRUE(std::isnan(detmath::sin(inf)));
    EXPECT_TRUE(std::isnan(detmath::cos(std::nan(""))));
}

// A file can hold any angle or power: values past what a 64-bit integer holds
// once went through integer conversions the sanitizer reports as undefined.
TEST(DetMathTest, hugeArgumentsGiveDefinedAnswers) {
    for (const double x : {0x1p52, 0x1p63, 0x1p64, 1e300, -1e300, -0x1p63 * 3.0}) {
        const double s = detmath::sin(x);
        const double c = detmath::cos(x);
        // A NaN fails both comparisons, so this demands a number as well as a bound. The bound is
        // looser than 1 because neighbouring doubles of this size lie about a radian or more
        // apart, and no accuracy is asked for.
        EXPECT_TRUE(s >= -1.5 && s <= 1.5) << x;
        EXPECT_TRUE(c >= -1.5 && c <= 1.5) << x;
        EXPECT_EQ(detmath::sin(x), s) << "the same answer every time";
    }
    EXPECT_EQ(detmath::pow(2.0, 1e300), std::numeric_limits<double>::infinity());
    EXPECT_EQ(detmath::pow(0.5, 1e300), 0.0);
}

// ---- The series as first written, term by term to the last one: the faster ones must give their bits ----

namespace plain {

// Drops the fraction toward zero. The value must fit a long long, since converting a larger one is
// undefined; the callers keep the huge angles away.
double wholePart(double x) { return static_cast<double>(static_cast<long long>(x)); }

// Taylor series from x to the x^21 term, each term made from the one before. For n = 1 the divisor
// is 2 * 3, giving -x^3 / 6; for n = 2 it is 4 * 5, giving x^5 / 120.
double sinKernel(double x) {
    const double z = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 10; ++n) {
        term *= -z / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// The same scheme for the even powers, up to x^20: the divisor 1 * 2 gives -x^2 / 2, then 3 * 4
// gives x^4 / 24.
double cosKernel(double x) {
    const double z = x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 10; ++n) {
        term *= -z / static_cast<double>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

// Splits x into k quarter turns and a remainder of at most about an eighth of a turn, where the
// kernels converge quickly. Adding half with the sign of x before truncating rounds to the nearest
// k. For x = 2, 1.27 + 0.5 truncates to 1, the remainder is about 0.429, and sin(2) becomes
// cos(0.429).
double reduce(double x, int& quadrant) {
    const double k = wholePart(x * (2.0 / detmath::kPi) + (x < 0.0 ? -0.5 : 0.5));
    // Keeps k modulo 4 for negative angles too: -1 & 3 is 3, the same direction as three quarter
    // turns forward.
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    // The three constants add up to a quarter turn with more digits than one double holds. Taking
    // them off largest first keeps the remainder accurate where x is close to a multiple; merging
    // them would change the bits.
    return ((x - k * 1.57079632673412561417e+00) - k * 6.07710050650619224932e-11) - k * 2.02226624879595063154e-21;
}

double sin(double x) {
    if (std::isnan(x) || std::isinf(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    // Entry q is the sine of r plus q quarter turns: sin r, cos r, -sin r, -cos r.
    const double values[4] = {sinKernel(r), cosKernel(r), -sinKernel(r), -cosKernel(r)};
    return values[q];
}

double cos(double x) {
    if (std::isnan(x) || std::isinf(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    // The cosine runs one quarter turn ahead of the sine, so its table is the sine's shifted by
    // one entry.
    const double values[4] = {cosKernel(r), -sinKernel(r), -cosKernel(r), sinKernel(r)};
    return values[q];
}

// Works on the magnitude and restores the sign at the end. Slopes above 1 are turned into their
// reciprocal, then the angle is halved twice to make the series short.
double atan(double x) {
    if (std::isnan(x)) return x;
    if (std::isinf(x)) return x > 0.0 ? detmath::kPi / 2.0 : -detmath::kPi / 2.0;
    const bool negative = x < 0.0;
    double a = negative ? -x : x;
    double offset = 0.0;
    if (a > 1.0) {
        a = 1.0 / a;
        // For a positive slope, atan(a) is a quarter turn minus atan(1 / a). A nonzero offset also
        // marks that the result must be subtracted below.
        offset = detmath::kPi / 2.0;
    }
    // Each pass replaces tan(t) by tan(t / 2). The largest slope, 1, becomes 0.414 and then 0.199,
    // so z stays below about 0.04 and the terms shrink fast.
    for (int i = 0; i < 2; ++i) a = a / (1.0 + std::sqrt(1.0 + a * a));
    const double z = a * a;
    double power = a;
    double sum = a;
    for (int n = 3; n <= 41; n += 2) {
        power *= -z;
        sum += power / static_cast<double>(n);
    }
    // Undoes the two halvings; this has to come before the reciprocal's offset is applied.
    double result = 4.0 * sum;
    if (offset != 0.0) result = offset - result;
    return negative ? -result : result;
}

// Settles NaN and a zero x before dividing. Two infinities make the slope NaN, which atan hands
// back and which stays NaN through the half-turn correction.
double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0 && y == 0.0) return 0.0;
    if (x == 0.0) return y > 0.0 ? detmath::kPi / 2.0 : -detmath::kPi / 2.0;
    const double a = atan(y / x);
    if (x > 0.0) return a;
    // The slope can't tell a point from its opposite, so the left half plane needs half a turn
    // more or less: y = 1, x = -1 gives -45 + 180 = 135 degrees. A y of -0.0 counts as >= 0 and
    // takes the positive side.
    return y >= 0.0 ? a + detmath::kPi : a - detmath::kPi;
}

}  // namespace plain

// Comparing bits tells -0.0 from 0.0, which == does not, and lets a NaN match the same NaN.
std::uint64_t doubleBits(double x) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

/// Test inputs: doubles of any bit pattern, and uniform ones in a range.
struct RandomDoubles {
    explicit RandomDoubles(std::uint64_t seed) : random(seed) {}
    // Also yields NaNs, infinities and subnormals, with every exponent equally likely.
    double anyBits() {
        const std::uint64_t bits = random();
        double x = 0.0;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
    double within(double low, double high) {
        // The top 53 bits of the draw, scaled by 2^-53, give a fraction from 0 to just below 1
        // that a double holds exactly.
        return low + (high - low) * (static_cast<double>(random() >> 11) * 0x1p-53);
    }
    /// Any bits, the game's angles and slopes, tiny ones, and the edges of
    /// the series' ranges (near quarter turns, slopes near 1).
    void addMixed(std::vector<double>& inputs) {
        inputs.push_back(anyBits());
        inputs.push_back(within(-8.0, 8.0));
        // The power of two runs from 2^0 down to 2^-59, spreading the values over many magnitudes
        // instead of crowding them near 1.
        inputs.push_back(within(-1.0, 1.0) * std::ldexp(1.0, -static_cast<int>(random() % 60)));
        // One representable step away from a multiple of an eighth turn, from 0 to a full turn.
        // The random target decides whether the step goes up or down.
        inputs.push_back(std::nextafter(detmath::kPi / 4.0 * static_cast<double>(random() % 9), within(-1e3, 1e3)));
        inputs.push_back(within(0.95, 1.05));
    }
    std::mt19937_64 random;
};

TEST(DetMathTest, sinCosAtanAndAtan2GiveTheBitsOfTheirWholeSeriesForEveryKindOfInput) {
    RandomDoubles draws(20261213u);
    // Every exponent, the game's ranges of angles and slopes, tiny ones, and the edges of the
    // series' ranges (quarter turns, slopes near 1).
    std::vector<double> inputs = {
        0.0, -0.0, 1.0, -1.0, detmath::kPi / 4.0, detmath::kPi / 2.0, 1e-300, 4.9e-324, 2.2250738585072014e-308, 1e300};
    for (int i = 0; i < 40000; ++i) {
        draws.addMixed(inputs);
    }
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const double x = inputs[i];
        // The step of 7 pairs different kinds of value. It shares no factor with the 200010
        // inputs, so each one also serves as y exactly once.
        const double y = inputs[(i * 7 + 3) % inputs.size()];
        // The quarter-turn count of sin and cos holds angles below 2^52 only.
        const bool turns = std::fabs(x) < 1e15;
        // A NaN x fails the limit as well, so sin and cos skip it, while atan and atan2 are
        // compared for every input.
        const bool same = (!turns || (doubleBits(detmath::sin(x)) == doubleBits(plain::sin(x)) &&
                                      doubleBits(detmath::cos(x)) == doubleBits(plain::cos(x)))) &&
                          doubleBits(detmath::atan(x)) == doubleBits(plain::atan(x)) &&
                          doubleBits(detmath::atan2(y, x)) == doubleBits(plain::atan2(y, x));
        if (!same && ++mismatches <= 5) ADD_FAILURE() << "differs at x " << x << " y " << y;
    }
    EXPECT_EQ(mismatches, 0u);
}

// The paired forms run two answers side by side; each must be the single form's, bit for bit,
// whatever the other lane holds (a zero x, a NaN, an infinity, a slope past 1, a huge angle).
TEST(DetMathTest, pairedFormsGiveTheBitsOfTheSingleOnes) {
    RandomDoubles draws(20261215u);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> inputs = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  inf,
                                  -inf,
                                  std::nan(""),
                                  1e-300,
                                  4.9e-324,
                                  1e300,
                                  -1e300,
                                  0x1p52,
                                  0x1p63,
                                  detmath::kPi / 4.0,
                                  detmath::kPi / 2.0,
                                  std::nextafter(1.0, 2.0)};
    for (int i = 0; i < 30000; ++i) {
        draws.addMixed(inputs);
        // Directions in the ground plane as floats, as headings take them.
        inputs.push_back(static_cast<double>(static_cast<float>(draws.within(-200.0, 200.0))));
    }
    std::size_t mismatches = 0;
    const std::size_t n = inputs.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double y0 = inputs[i];
        // The steps 7, 13 and 31 share no factor with the 180016 inputs, so each input takes each
        // of the four places once. Changing the length of the list can break that.
        const double x0 = inputs[(i * 7 + 3) % n];
        const double y1 = inputs[(i * 13 + 5) % n];
        const double x1 = inputs[(i * 31 + 11) % n];
        double angle0 = 0.0;
        double angle1 = 0.0;
        detmath::atan2Pair(y0, x0, y1, x1, angle0, angle1);
        double sine = 0.0;
        double cosine = 0.0;
        // Both sides come from DetMath here, so huge angles can be compared without the limit that
        // the plain series needs.
        detmath::sinCos(y0, sine, cosine);
        const bool same = doubleBits(angle0) == doubleBits(detmath::atan2(y0, x0)) &&
                          doubleBits(angle1) == doubleBits(detmath::atan2(y1, x1)) &&
                          doubleBits(sine) == doubleBits(detmath::sin(y0)) &&
                          doubleBits(cosine) == doubleBits(detmath::cos(y0));
        if (!same && ++mismatches <= 5) ADD_FAILURE() << "differs at " << y0 << " " << x0 << " / " << y1 << " " << x1;
    }
    EXPECT_EQ(mismatches, 0u);
    // Every pairing of the edges, each in either lane.
    const double edges[] = {0.0, -0.0, 1.0, -1.0, inf, -inf, std::nan(""), 4.9e-324, -3.5, 1e300};
    for (double y0 : edges) {
        for (double x0 : edges) {
            for (double x1 : edges) {
                double angle0 = 0.0;
                double angle1 = 0.0;
                // The second lane keeps y at 0.75 and takes its x from the edges, while the first
                // lane runs through every pair.
                detmath::atan2Pair(y0, x0, 0.75, x1, angle0, angle1);
                EXPECT_EQ(doubleBits(angle0), doubleBits(detmath::atan2(y0, x0))) << y0 << " " << x0;
                EXPECT_EQ(doubleBits(angle1), doubleBits(detmath::atan2(0.75, x1))) << x1;
            }
        }
    }
}

// Matrix turns and sprite headings work in float: the float forms must be the
// whole series' answer rounded once, on every machine alike.
TEST(DetMathTest, floatFormsAreTheSeriesAnswerRoundedOnce) {
    // The engine's numbers are fixed by the standard but the distribution's are not, so another
    // library may draw other angles; each draw is checked on its own.
    std::mt19937 random(77u);
    std::uniform_real_distribution<float> angle(-10.0f, 10.0f);
    for (int i = 0; i < 20000; ++i) {
        const float x = angle(random);
        const float y = angle(random);
        // The reference is computed in double and converted once. Rounding to float in between
        // could land on a neighbouring float, and one differing bit fails the test.
        ASSERT_EQ(detmath::sinf(x), static_cast<float>(plain::sin(static_cast<double>(x)))) << x;
        ASSERT_EQ(detmath::cosf(x), static_cast<float>(plain::cos(static_cast<double>(x)))) << x;
        ASSERT_EQ(detmath::atan2f(y, x),
                  static_cast<float>(plain::atan2(static_cast<double>(y), static_cast<double>(x))))
            << y << " " << x;
    }
    EXPECT_EQ(detmath::sinf(0.0f), 0.0f);
    EXPECT_EQ(detmath::cosf(0.0f), 1.0f);
}

}  // namespace

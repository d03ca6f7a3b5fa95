#include "engine/math/Random.h"

#include <cmath>

#include "engine/math/DetMath.h"

namespace {

// pi / 32767 as the float constant the normal draw has always used.
constexpr float kHalfTurnScale = 0.000095875126f;
// 2^-32.
constexpr double kDrawScale = 1.0 / 4294967296.0;

}  // namespace

float Random::range(float lo, float hi) { return lo + static_cast<float>(next()) * kUnitScale * (hi - lo); }

float Random::normal() {
    const int t = next();
    const int u = next();
    // Both products are exact in a double (15-bit draws times 24-bit constants).
    const double radius = std::sqrt(-2.0 * detmath::log(static_cast<double>(t) * static_cast<double>(kUnitScale)));
    return static_cast<float>(radius * detmath::cos(static_cast<double>(u) * static_cast<double>(kHalfTurnScale)));
}

float Random::clampedNormal(float lo, float hi, float spread) {
    const float n = normal();
    const float v = lo + (n / (2.0f * spread) + 0.5f) * (hi - lo);
    // Written as "not below hi" so that a NaN (an infinite draw times an empty
    // range, or a zero spread) lands on a bound too.
    if (!(v < hi)) return hi;
    if (v < lo) return lo;
    return v;
}

void Random32::seed(std::int32_t s) {
    // Start from a clear table so that reseeding gives the same sequence as a
    // new generator: the loop below never writes index 34.
    table_.fill(0);
    seed_ = s;
    table_[54] = static_cast<std::uint32_t>(s);
    std::uint32_t a = static_cast<std::uint32_t>(s);
    std::uint32_t b = 1;
    for (int k = 0; k < 54; ++k) {
        table_[(21 * k) % kTableSize] = b;
        const std::uint32_t nextB = a - b;
        a = b;
        b = nextB;
    }
    for (int pass = 0; pass < 4; ++pass) {
        for (int i = 0; i < kTableSize; ++i) table_[i] -= table_[(i + 31) % kTableSize];
    }
    next_ = 0;
    lagged_ = 31;
}

float Random32::unit() {
    const float value = static_cast<float>(static_cast<double>(draw()) * kDrawScale);
    // Draws just below 2^32 round up to 1 in a float.
    return value < 1.0f ? value : std::nextafter(1.0f, 0.0f);
}

float Random32::range(float lo, float hi) { return lo + unit() * (hi - lo); }

#pragma once
// Values computed in 64 bits and stored in 32: an absurd value from a file or
// a runaway sum sticks at the nearest limit instead of wrapping.

#include <cstdint>
#include <limits>

/// The value clamped into the signed 32-bit range.
constexpr std::int32_t saturateToInt32(std::int64_t value) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

/// A float or double truncated toward zero into the signed 32-bit range: NaN
/// gives 0, infinities and huge values the nearest limit. Game code converts
/// every float to an int through this, so no build turns an overflow into
/// whatever its instruction happens to give.
constexpr std::int32_t saturateFloatToInt32(double value) {
    if (value != value) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

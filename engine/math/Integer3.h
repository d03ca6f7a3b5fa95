#pragma once
// Three 32-bit integers: positions, sizes and offsets in map units.

#include <cstdint>

struct Integer3 {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    constexpr Integer3() = default;
    constexpr Integer3(std::int32_t ax, std::int32_t ay, std::int32_t az) : x(ax), y(ay), z(az) {}

    // Sums and differences wrap like the machine's 32-bit arithmetic: positions
    // read from files may hold any value, and wrapping is defined where
    // signed overflow is not.
    constexpr Integer3 operator+(const Integer3& o) const {
        return {wrapAdd(x, o.x), wrapAdd(y, o.y), wrapAdd(z, o.z)};
    }
    constexpr Integer3 operator-(const Integer3& o) const {
        return {wrapSub(x, o.x), wrapSub(y, o.y), wrapSub(z, o.z)};
    }
    constexpr Integer3& operator+=(const Integer3& o) { return *this = *this + o; }
    constexpr Integer3& operator-=(const Integer3& o) { return *this = *this - o; }
    constexpr bool operator==(const Integer3&) const = default;

    static constexpr std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    }
    static constexpr std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    }
};

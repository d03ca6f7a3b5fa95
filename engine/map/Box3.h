#pragma once
// A box of map units, half-open on every axis: x0 <= x < x1 and so on. Also
// used as a pair of points (a segment from (x0, y0, z0) to (x1, y1, z1)).

#include <algorithm>
#include <cstdint>

struct Box3 {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t z0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t z1 = 0;

    constexpr Box3() = default;
    constexpr Box3(std::int32_t ax0, std::int32_t ay0, std::int32_t az0, std::int32_t ax1, std::int32_t ay1,
                   std::int32_t az1)
        : x0(ax0), y0(ay0), z0(az0), x1(ax1), y1(ay1), z1(az1) {}

    /// All six values 0: the answer for "nothing" (a missed segment clip).
    constexpr bool isZero() const { return x0 == 0 && y0 == 0 && z0 == 0 && x1 == 0 && y1 == 0 && z1 == 0; }

    /// The same box with the corners ordered on each axis.
    constexpr Box3 ordered() const {
        return Box3(std::min(x0, x1), std::min(y0, y1), std::min(z0, z1), std::max(x0, x1), std::max(y0, y1),
                    std::max(z0, z1));
    }

    /// Half-open overlap on all three axes.
    constexpr bool overlaps(const Box3& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1 && z0 < o.z1 && o.z0 < z1;
    }

    friend constexpr bool operator==(const Box3& a, const Box3& b) = default;
};

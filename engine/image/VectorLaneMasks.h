#pragma once
// The lane masks of a vector pixel loop's last, partial step.

#include <immintrin.h>

#include <cstdint>

namespace vectorlanes {

/// The first count of 16 lanes (count at least 1).
inline __mmask16 firstLanes16(std::int32_t count) {
    return count >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << count) - 1);
}

/// The first count of 32 lanes (count at least 1).
inline __mmask32 firstLanes32(std::int32_t count) {
    return count >= 32 ? ~__mmask32{0} : static_cast<__mmask32>((std::uint32_t{1} << count) - 1);
}

}  // namespace vectorlanes

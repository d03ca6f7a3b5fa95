#pragma once
// The draw of a random whole number for the map tests that build random scenes.

#include <cstdint>
#include <random>

namespace maptest {

/// Uniform in low..high, both included.
inline std::int32_t pick(std::mt19937& random, std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random);
}

}  // namespace maptest

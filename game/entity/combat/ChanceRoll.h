#pragma once
// The percentile test behind every check that can succeed or fail
// critically. Its draws come from the World's generator, two per test, so
// every machine of a game gets the same outcome.

#include <cstdint>

#include "engine/map/EntityHandle.h"

struct RollResult {
    static constexpr std::uint8_t kSuccess = 1;
    static constexpr std::uint8_t kCritical = 2;

    /// The chance minus the roll; 0 or more is a success.
    std::int32_t margin = 0;
    std::uint8_t flags = 0;

    bool success() const { return (flags & kSuccess) != 0; }
    bool critical() const { return (flags & kCritical) != 0; }
};

/// One test of the entity against a chance in percent; bonus widens the
/// critical ranges. Two draws.
RollResult rollChanceCheck(EntityHandle entity, std::int32_t chance, std::int32_t bonus);
/// The second half of the test for a given margin. One draw.
RollResult evaluateRoll(EntityHandle entity, std::int32_t margin, std::int32_t bonus);

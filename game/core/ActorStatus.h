#pragma once
// The fast-changing part of a character's state that Attributes does not
// hold: hit points, bandaging, action points, radiation, poison and overdose
// counters and the level-up marker. A new record is all zero.

#include <cstdint>

struct ActorStatus {
    std::int32_t hitPoints = 0;
    std::int32_t bandageLevel = 0;
    float actionPoints = 0.0f;
    std::int32_t radPoints = 0;
    std::int32_t radLevel = 0;
    std::int32_t poisonPoints = 0;
    std::int32_t poisonLevel = 0;
    std::int32_t overdosePoints = 0;
    std::uint8_t goneUpLevel = 0;

    bool operator==(const ActorStatus&) const = default;
};

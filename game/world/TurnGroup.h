#pragma once
// One group of the turn order of turn-based combat: its units, its order key
// and when its current turn began. Saved games keep the groups ("CT").

#include <cstdint>

#include "game/world/EntityHandle.h"

class BIStream;
class BOStream;

struct TurnGroup {
    /// The most members a stored group may claim.
    static constexpr std::uint32_t kMaxMembers = 65535;

    /// "CT" version 1; another version leaves the group unchanged. False when
    /// the tag differs or the stream fails.
    bool read(BIStream& in);
    bool write(BOStream& out) const;

    EntityHandleList members;
    /// Larger acts earlier.
    float key = 0.0f;
    /// World time at which the group's current turn began; not stored.
    float turnStartTime = 0.0f;
};

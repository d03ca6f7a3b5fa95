/*
 * Decides whether the developer switches count and works out the hit points a hit leaves.
 */
#include "game/entity/GodMode.h"

#include "common/CommandLine.h"
#include "engine/math/Saturate.h"
#include "game/world/World.h"

// Without a World the game counts as single-player.
bool developerSwitchesOn() { return startState().cheatsEnabled && (theWorld == nullptr || theWorld->multiplayer == 0); }

std::int32_t hitPointsAfterHit(std::int32_t hitPoints, std::int32_t damage, bool spared) {
    if (developerSwitchesOn()) {
        if (spared && startState().protectHumanUnits) return hitPoints;
        if (!spared && startState().oneHitKills) return 0;
    }
    // Subtracted in 64 bits and then clamped, so INT32_MIN less 1 stays INT32_MIN instead of
    // wrapping to a positive number.
    return saturateToInt32(static_cast<std::int64_t>(hitPoints) - damage);
}

#pragma once
// Small shared pieces of the brain's decisions: game time, the World's draws
// and the gap between two bodies, as the demeanours, the movement, the sentry
// and the controller use them.

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityWorldClock.h"
#include "game/world/World.h"

namespace brainsupport {

inline float gameTime() { return entityclock::worldSeconds(); }

using entityclock::turnBased;

/// One draw of the World's generator as a fraction of 1.
inline float draw() { return theWorld->getRandom().unit(); }

/// A quarter of the box's width plus depth, in world units.
inline float radiusOf(Entity* e) {
    const float w = static_cast<float>(e->farCorner.x - e->position.x);
    const float d = static_cast<float>(e->farCorner.z - e->position.z);
    return (w + d) * 0.25f * 0.25f;
}

/// The distance between two bodies less both radii, at least 0.001.
inline float gapBetween(Entity* a, Entity* b) {
    const float gap = (a->worldPosition() - b->worldPosition()).length() - (radiusOf(a) + radiusOf(b));
    return std::max(gap, 0.001f);
}

/// Whether the handle names an entity that still exists and is alive.
inline bool isAliveEntity(EntityHandle handle) {
    Entity* e = liveEntity(handle);
    return e != nullptr && e->isAlive();
}

/// A float in world units as a cell coordinate, truncated and kept in range.
inline std::int32_t cellOf(float v) {
    const float scaled = v * 4.0f;
    if (!(scaled > -2.0e9f)) return -2000000000;
    if (!(scaled < 2.0e9f)) return 2000000000;
    return static_cast<std::int32_t>(scaled);
}

/// As cellOf, rounded to the nearest cell.
inline std::int32_t roundedCellOf(float v) {
    const float scaled = std::round(v * 4.0f);
    if (!(scaled > -2.0e9f)) return -2000000000;
    if (!(scaled < 2.0e9f)) return 2000000000;
    return static_cast<std::int32_t>(scaled);
}

}  // namespace brainsupport

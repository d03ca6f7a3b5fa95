#pragma once
// Geometry and draws shared by the hit-chance and attack-resolution sources.

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/math/Saturate.h"
#include "engine/math/Vector3.h"

class Entity;

namespace attack {

/// The entity of a handle, clearing a stale handle; the null entity for it.
Entity* entity(EntityHandle& handle);
bool isNullEntity(Entity* e);
/// Nine tenths of the entity's height above its position (world units).
Vector3 ninetyPoint(Entity* e);
/// The gap vector from the attacker to an entity: the footprints' gap along the line between them.
Vector3 gapVector(Entity* attacker, Entity* e);

struct BlockResult {
    bool blocked = false;
    std::int32_t passed = 0;
};
/// A blocking search between two points (world units), the two entities'
/// own map objects excluded (either may be null).
BlockResult blockSearch(const Vector3& from, const Vector3& to, Entity* skipA, Entity* skipB);
/// How many of the four lines from p (world units) to the entity's box are blocked.
std::int32_t blockedBoxLines(const Vector3& p, Entity* e);

/// range(lo, hi) from the World's generator.
float draw(float lo, float hi);
/// trunc(range(lo, hi)) from the World's generator.
std::int32_t drawTrunc(float lo, float hi);
/// A percentile roll 0..99.
std::int32_t roll();
/// 0 <= u < 1 from the World's generator, as range(0, 1).
float drawUnit();

/// Toward zero, saturating at the int32 limits.
inline std::int32_t truncToInt(float v) { return saturateFloatToInt32(v); }

}  // namespace attack

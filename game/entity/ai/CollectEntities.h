#pragma once
// The entities an attack can reach: a sphere around a point, around the
// attacker or ahead of it, nearest to the attacker first.

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"

/// Kind "Radius": within the weapon's blast radius of the point. "Radial":
/// within the weapon's range + 3 of the attacker. Anything else ("Burst",
/// "Spray", "Cone"): within range + 3 of the point that far ahead of the
/// attacker towards the point. Ordered by distance from the attacker, equal
/// distances by table index, so every machine walks them alike.
EntityHandleList collectEntitiesInRadius(EntityHandle attacker, EntityHandle weapon, const Vector3& point,
                                         const String& kind);

#pragma once
// What the entities of this module ask of the running World's clock and turn
// mode, answered alike everywhere (and harmlessly with no World loaded).

#include <cmath>

#include "engine/math/Vector3.h"
#include "game/world/World.h"

namespace entityclock {

/// The World's time of the coming tick; 0 without a World.
inline float worldSeconds() { return theWorld != nullptr ? theWorld->nextTickTime : 0.0f; }

/// Whether the World plays turn by turn (either turn-based mode).
inline bool turnBased() { return theWorld != nullptr && (theWorld->turnMode == 1 || theWorld->turnMode == 2); }

/// Whether every component is a finite number.
inline bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace entityclock

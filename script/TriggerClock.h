#pragma once
// The clock triggers and their properties time themselves by.

#include "game/world/World.h"

namespace triggerclock {

/// The time of the World's next tick; 0 without a World.
inline float worldSeconds() { return theWorld != nullptr ? theWorld->nextTickTime : 0.0f; }

}  // namespace triggerclock

#pragma once
// The clock triggers and their properties time themselves by.

#include "game/entity/EntityWorldClock.h"
#include "game/world/World.h"

namespace triggerclock {

using entityclock::worldSeconds;

}  // namespace triggerclock

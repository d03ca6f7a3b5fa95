#pragma once
// The mover the path planner tests plan for.

#include "engine/math/Integer3.h"

namespace pathtest {

/// Four map units wide and deep, eight high.
inline constexpr Integer3 kMoverSize(4, 8, 4);

}  // namespace pathtest

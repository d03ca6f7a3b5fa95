#pragma once
// The squad equipment screen and the loot, steal and barter windows share
// the 800 x 472 column above the game bar, half each.

#include "engine/image/Rect.h"

namespace ingamesize {
inline constexpr Point kHalfColumn{400, 472};
}  // namespace ingamesize

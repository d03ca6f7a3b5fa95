#pragma once
// What the usable objects share: where their sounds live, the preset they
// play with, and the World's time in seconds.

#include <cstdint>

#include "game/entity/EntitySoundKeys.h"
#include "game/entity/EntityWorldClock.h"
#include "game/world/World.h"

namespace usableinternal {

inline constexpr const char* kSoundFolder = kGameSoundFolder;
inline constexpr std::int32_t kSoundPreset = 6;

using entityclock::worldSeconds;

}  // namespace usableinternal

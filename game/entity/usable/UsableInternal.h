#pragma once
// What the usable objects share: where their sounds live, the preset they
// play with, and the World's time in seconds.

#include <cstdint>

#include "game/world/World.h"

namespace usableinternal {

inline constexpr const char* kSoundFolder = "sound/game/";
inline constexpr std::int32_t kSoundPreset = 6;

/// The next tick's time in seconds; 0 without a World.
inline float worldSeconds() { return theWorld != nullptr ? theWorld->nextTickTime : 0.0f; }

}  // namespace usableinternal

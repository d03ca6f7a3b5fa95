#pragma once
// The owner keys entity sounds play under. The sound manager keeps one voice
// per key, so two owners sharing a key cut each other off. Keys in use:
//
//   0                      nobody: a one-off voice no one stops (lock sounds)
//   -1, -2                 the interface and the ambient overlay (sound manager)
//   5000 + i               the mission's ambient emitter i (World)
//   77777                  speech (sound manager)
//   kEntityVoiceBase + n   the voice of the entity in table slot n
//   -(kEntityVoiceBase + n) that entity's second voice, where an object keeps
//                          two sounds going at once
//
// Table slots are 16-bit, so entity keys lie in [2^20 + 1, 2^20 + 65535] and
// their negatives, clear of every fixed key above whatever the mission holds.

#include <cstdint>

#include "engine/map/EntityHandle.h"

inline constexpr std::int32_t kEntityVoiceBase = 0x100000;

/// The folder of the game's own object sounds (breaking, explosions).
inline constexpr const char* kGameSoundFolder = "sound/game/";

/// The key of the entity's own voice; 0 (nobody) for the null handle.
inline constexpr std::int32_t entityVoiceKey(EntityHandle handle) {
    return handle.index == 0 ? 0 : kEntityVoiceBase + static_cast<std::int32_t>(handle.index);
}

/// The key of the entity's second voice; 0 (nobody) for the null handle.
inline constexpr std::int32_t entitySecondVoiceKey(EntityHandle handle) { return -entityVoiceKey(handle); }

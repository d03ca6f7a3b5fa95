#pragma once
// The preset tints offered for skin, hair and team colours, shared by the
// segment colour picker and the character screens.

#include <array>
#include <span>

#include "engine/render/TintEntry.h"

extern const std::array<TintEntry, 8> skinTintPresets;
extern const std::array<TintEntry, 9> hairTintPresets;
extern const std::array<TintEntry, 8> teamTintPresets;

/// The presets of a segment picker's kind: 2 skin, 3 hair, 4 team, else none.
std::span<const TintEntry> tintPresetsOfKind(int kind);

#pragma once
// The colour choices of characters: hair, skin, team (the character screen's
// third colour, the multiplayer colour list, spawned squads) and the colour
// picker's base colours. Each entry is red, green and blue as fractions of
// 255 and the two slider fractions (levelA, then levelS) from percentages.

#include <array>

#include "engine/render/TintEntry.h"

namespace Tables {

extern const std::array<TintEntry, 9> hairColourTable;
extern const std::array<TintEntry, 8> skinColourTable;
extern const std::array<TintEntry, 16> teamColourTable;
extern const std::array<TintEntry, 8> baseColourTable;
/// One row per random-encounter force, picked when the force is spawned.
extern const std::array<TintEntry, 8> encounterColourTable;

}  // namespace Tables

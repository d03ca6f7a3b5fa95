#pragma once
// The developer's god mode as every damaged entity applies it: the switches
// hold only in a single-player game with cheats on.

#include <cstdint>

/// Whether the developer switches (god mode and the like) may change the game.
bool developerSwitchesOn();

/// The hit points left after a hit of the damage. With god mode on, a target
/// it spares (the human side's characters) loses nothing and any other target
/// falls at once; without it the damage is taken, below zero if need be.
std::int32_t hitPointsAfterHit(std::int32_t hitPoints, std::int32_t damage, bool spared);

#pragma once
// Makes the four tutorial missions of the tutorial menu: a small walled-off
// field each, the player's squad of starter Humans beside its spawn point, an
// objective added at the start, and a trigger that completes it and ends the
// mission on the win screen once the squad has done the lesson: reach the
// marked zone; open the locked door with its key; win a short fight; use a
// medical kit on the wounded squad member. The same index always gives the
// same bytes.

#include <cstdint>
#include <string>

class World;

namespace tutorialgen {

inline constexpr std::int32_t kTutorialCount = 4;

/// The mission file of a tutorial (0 to 3) under a data folder.
const char* missionPath(std::int32_t index);
/// Its text table, written from speechText; the first tutorial's is the
/// tutorial text the character window knows.
const char* speechPath(std::int32_t index);
/// The objective key the start trigger adds and the goal trigger completes.
const char* objectiveKey(std::int32_t index);

/// The local human's slot: the squad every tutorial is about.
inline constexpr std::int32_t kSquadPlayer = 1;
/// The first tutorial's marked zone the squad walks into.
inline constexpr const char* kGoalZone = "tutorial goal";
/// The second tutorial's door: the tag the starter key opens.
inline constexpr const char* kDoorTag = "store room";
/// The fourth tutorial's wounded squad member.
inline constexpr const char* kPatientTag = "patient";

/// The tutorial's texts, added to the generic mission texts.
std::string speechText(std::int32_t index);

/// Fills a World (reset first) with the tutorial. The starter templates
/// and the skirmish art must be readable. False when an entity could not be made.
bool fillWorld(World& world, std::int32_t index);

/// The mission file bytes as World::writeWorldFile writes them; empty on failure.
std::string missionBytes(World& world, std::int32_t index);

}  // namespace tutorialgen

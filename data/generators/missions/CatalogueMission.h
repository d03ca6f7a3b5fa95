#pragma once
// Makes the catalogue: one mission that holds at least one of every entity
// class the starter data can make, each set going so that a game saved at any
// tick has something part way: animated scenery, switches and a science
// switch changing, a power node parked, lights, a door and a container being
// opened, radiation with someone inside, a sneaking character and watchers,
// armed timer mines and a beacon, pressure and hidden mines, a trap trigger,
// breakables, capture items, every starter item in inventories, a vehicle
// with a driver and a gunner, a body in flight, effect spawners, drifting
// scenery, alarms, spawn points and a pending "before_first_tick" trigger
// with a Wait and a Set Timer. The same code always gives the same bytes.

#include <string>

class World;

namespace cataloguegen {

/// Where the catalogue lives under a data folder.
inline constexpr const char* kMissionPath = "missions/catalogue.mis";
/// The sprite its scenery, switches, doors and vehicle play: every sequence
/// they use, each a long run of frames.
inline constexpr const char* kSpritePath = "sprites/catalogue.spr";
/// The same pictures in a box the size of a truck: the vehicle puts out a
/// crew only around a box wider than a person.
inline constexpr const char* kTruckSpritePath = "sprites/catalogueTruck.spr";
/// The mission's speech file, written from speechText.
inline constexpr const char* kSpeechPath = "missions/catalogue_speech.txt";

/// The mission's speech texts, added to the generic mission texts.
std::string speechText();

/// The sprite file's bytes.
std::string spriteBytes();
/// The truck's sprite file's bytes.
std::string truckSpriteBytes();

/// Fills a World (reset first) with the catalogue. The starter templates and
/// the sprites must be readable. False when an entity could not be made.
bool fillWorld(World& world);

/// The catalogue's mission file bytes as World::save writes them; empty on failure.
std::string missionBytes(World& world);

}  // namespace cataloguegen

#pragma once
// Makes a skirmish: two hostile sides of armed characters facing each other
// across an open field of ground tiles with a walled corner off to one side,
// a trader, a chest and an empty truck west of the fight, a platform with
// stairs and a ladder, a roofed hut, an exit grid along the north edge, their
// fighters' sprite, and a repeating trigger that draws from the World's
// generator each time it runs. The tiles and the sprite are the starter
// data's skirmish art. Everything is drawn from one seed, so the same options
// always give the same bytes. The starter layout (Options::starter) is the
// starter data's skirmish instead: see fillStarterWorld.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include "engine/string/String.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"

class Actor;
class Door;
class Entity;
struct Integer3;
struct Vector3;
class World;

namespace skirmishgen {

/// The open field's trader, chest and truck, by their tags.
inline constexpr const char* kHarnessTrader = "harness trader";
inline constexpr const char* kHarnessChest = "harness chest";
inline constexpr const char* kHarnessTruck = "harness truck";
/// The open field's raised platform: the corner of its 32 by 16 map units
/// (y the ground's top), its length along x and the height of its top, map
/// units. Steps rise to its east edge and a ladder stands against its west face.
struct MapCorner {
    std::int32_t x, y, z;
};
inline constexpr MapCorner kHarnessPlatform{64, 4, 40};
inline constexpr std::int32_t kHarnessPlatformLength = 32;
inline constexpr std::int32_t kHarnessPlatformTop = 12;
/// The open field's hut: the corner of its 32 by 20 map units, a doorway at
/// the east end of its north wall, its roof over the walls' tops.
inline constexpr MapCorner kHarnessHut{160, 4, 48};

struct Options {
    String name{"Skirmish"};
    std::uint32_t seed = 1;
    /// Characters on each side.
    std::int32_t perSide = 3;
    /// Map units on each side of the square map (four to a world unit).
    std::int32_t mapSize = 512;
    /// Rounds each character carries besides a full magazine.
    std::int32_t spareRounds = 30;
    /// The sprite every character is drawn with; written by spriteBytes.
    String spritePath{"sprites/skirmisher.spr"};
    /// The mission's speech file; written from speechText.
    String speechFile{"missions/skirmish_speech.txt"};
    /// The starter mission's layout instead of the open field: rooms, a
    /// locked door and its key in a container, a trap, patrols, and
    /// triggers that set the World variable "result" (see starterOptions).
    bool starter = false;
    /// Seconds of game time until the starter mission's "result" becomes 3.
    std::int32_t timeLimitSeconds = 20 * 60;
    /// Copies of the starter layout along each side of the map (a map of
    /// mapSize * copies units a side): copies * copies fields of rooms, each
    /// with perSide characters of both sides and their own patrol loops,
    /// for worlds of many fighters. The players and triggers stay one set.
    std::int32_t copies = 1;
    /// The open field only: repeating triggers that set the timer "selection"
    /// to a time drawn from the World's generator while more than one of
    /// player 1's characters is selected, and the timer "sighting" while
    /// player 1 sees player 2's side (its speech partner is a sight source),
    /// so the selection and the sight change the game.
    bool viewTriggers = false;
    /// The open field only: its trader, chest, truck, platform, hut and exit grid (see fillWorld).
    bool furnished = true;
};

/// The options "missions/skirmish.mis" of the starter data is made with:
/// two computer sides of four (players 2 and 3, sides 1 and 2 of "result")
/// while player 1, the local human's slot, only watches.
Options starterOptions();

/// The mission's speech texts, added to the generic mission texts.
std::string speechText();

/// The characters' sprite file: every sequence a fighter plays, each frame
/// of a walk or run moving a little.
std::string spriteBytes();

/// Fills a World (reset first) with the skirmish: player 1 (human, team 1)
/// and player 2 (team 2), hostile to each other, each with perSide
/// characters holding a loaded weapon and spare ammunition; furnished, also
/// a trader of no side, a chest, an empty truck (made from the starter
/// templates), a raised platform with stairs and a ladder, a roofed hut and
/// an exit grid along the north edge. The sprite must be readable
/// at its path. False when an entity could not be made.
bool fillWorld(World& world, const Options& options);

/// The skirmish's mission file bytes as World::save writes them; empty on failure.
std::string missionBytes(World& world, const Options& options);

// What the starter mission generators share.

/// The entity of a starter template when it is of the class; null otherwise.
template <class Made>
Made* fromTemplate(const char* path) {
    return dynamic_cast<Made*>(liveEntity(createEntityFromFile(String(path), -1)));
}

/// Ground tiles over a square map of the side (map units), so characters
/// have floor to walk on and the view has earth to show.
bool layGround(World& world, std::int32_t mapSize);

/// Places a tile of the skirmish art on the ground at (x, z) map units; false when the tile is missing.
bool placeTile(World& world, const char* path, std::int32_t x, std::int32_t z);

/// Places a tile of the skirmish art with its corner at the point (map units); false when the tile is missing.
bool placeTileAt(World& world, const char* path, const Integer3& at);

/// The character stands at the position (world units), filed in the map.
void standAt(Actor& actor, const Vector3& at);

/// Puts the item in the character's first hand the way a mission keeps it.
/// A character made from a template takes its slots from that template
/// when the mission loads, so a mission's own choice for a slot is the
/// slot's override; the item is held in the override only, or the load's
/// refresh from the template would take it away. False when it was not made
/// or the hand would not take it.
bool holdInFirstHand(Actor& actor, Entity* item);

/// Places an entity's box of the size at the position (world units) and files it in the map's cells.
void placeAt(Entity* entity, const Vector3& at, const Integer3& size);

/// The items of the templates, so many of each, in the holder's inventory; false when one was not taken.
bool stockFrom(Entity& holder, std::initializer_list<std::pair<const char*, std::int32_t>> items);

/// A door entity with the door picture, its box's corner at the position
/// (world units) in a wall along x; made from the template when one is
/// named; null when it was not made. Seen and picked through its sprite: a
/// door without one stood unseen in its gap, and no click could reach it.
Door* placeDoor(const char* name, const Vector3& corner, const char* templatePath = nullptr);

/// A single-player mission's players 1 to the count, each on a team of its
/// own numbered as the player.
void setUpPlayers(World& world, std::int32_t players);

/// The World's players 1 to 3 (setUpPlayers); the rangers and the raiders
/// (players of the two numbers) hostile to each other; the "game time"
/// timer running.
void setUpRangersAndRaiders(World& world, std::int32_t rangers, std::int32_t raiders);

/// The starter mission's file bytes as the level editor writes them once it
/// has opened the mission (as World::save writes it, read back until it holds
/// still); empty on failure. Every starter mission plays the starter data's
/// quiet theme between battles: a World that names no ambient music is given
/// it first.
std::string starterMissionBytes(World& world);

}  // namespace skirmishgen

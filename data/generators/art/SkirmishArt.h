#pragma once
// The skirmish's pictures, drawn by code: ground, wall and door tiles, a door
// entity's sprite (the door tile's picture, shut or open), the
// fighters' sprite (eight directions; every posture, move, attack, dodge,
// manipulation, fall and death the characters play), the races' bodies drawn
// by the same figure code and the impact effects. The same code always gives
// the same bytes, so the starter data's copies can be checked against it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Color.h"
#include "engine/map/FallbackTiles.h"
#include "engine/map/Tile.h"
#include "engine/object/Ref.h"

class Sprite;

namespace skirmishart {

/// Where each picture lives under a data folder.
inline constexpr const char* kGroundTile = "tiles/skirmish_ground.til";
inline constexpr const char* kWallXTile = "tiles/skirmish_wall_x.til";
inline constexpr const char* kWallZTile = "tiles/skirmish_wall_z.til";
inline constexpr const char* kDoorTile = "tiles/skirmish_door.til";
/// A wooden step one map unit high: steps that overlap by half their length,
/// each a unit higher, make a flight of stairs.
inline constexpr const char* kStairTile = "tiles/skirmish_stair.til";
/// Map units of a step: its length along x, its rise and its width along z.
inline constexpr std::int32_t kStairLength = 4;
inline constexpr std::int32_t kStairRise = 1;
inline constexpr std::int32_t kStairWidth = 8;
/// A climbable ladder, thin in x, its rungs on its west face.
inline constexpr const char* kLadderTile = "tiles/skirmish_ladder.til";
inline constexpr std::int32_t kLadderHeight = 8;
/// A flat wooden roof, its height over the walls' tops.
inline constexpr const char* kRoofTile = "tiles/skirmish_roof.til";
inline constexpr std::int32_t kRoofSide = 16;
inline constexpr std::int32_t kRoofDepth = 20;
/// A door entity in a wall along x: the door tile's picture, shut or open.
inline constexpr const char* kDoorSprite = "sprites/misc/door_x.spr";
/// Its box, map units: the door tile's.
inline constexpr std::int32_t kDoorWidth = 8;
inline constexpr std::int32_t kDoorHeight = 24;
inline constexpr std::int32_t kDoorDepth = 2;
/// The level editor's starter tiles: the two special tiles the map uses for
/// an empty and an unreadable tile, a stone wall in four orientations and two
/// floor tiles, with tile sets and a clip made of them.
inline constexpr const char* kNoTile = fallbacktiles::kNoTilePath;
inline constexpr const char* kCorruptTile = fallbacktiles::kCorruptTilePath;
inline constexpr const char* kWallNE = "tiles/walls/stone_wall_NE.til";
inline constexpr const char* kWallSE = "tiles/walls/stone_wall_SE.til";
inline constexpr const char* kWallSW = "tiles/walls/stone_wall_SW.til";
inline constexpr const char* kWallNW = "tiles/walls/stone_wall_NW.til";
inline constexpr const char* kFloorEarth = "tiles/floors/earth_floor.til";
inline constexpr const char* kFloorGravel = "tiles/floors/gravel_floor.til";
inline constexpr const char* kFloorTileSet = "tile sets/floors/earth_and_gravel.tse";
inline constexpr const char* kWallTileSet = "editor/tileSets/stone_walls.tse";
inline constexpr const char* kWallClip = "editor/clips/wall_corner.clp";
inline constexpr const char* kFighterSprite = "sprites/skirmisher.spr";
/// The impact effects the combat code opens.
inline constexpr const char* kBloodSpurting = "sprites/impactfx/bloodspurting.spr";
inline constexpr const char* kBloodSpraying = "sprites/impactfx/bloodspraying.spr";
inline constexpr const char* kBloodGushing = "sprites/impactfx/bloodgushing.spr";
inline constexpr const char* kRobotSparks = "sprites/impactfx/robotsparks.spr";
inline constexpr const char* kBloodPools = "sprites/impactfx/BloodPools.spr";
inline constexpr const char* kBloodTrails = "sprites/impactfx/BloodTrails.spr";
/// The items' pictures as they lie on the map, and the selection circle.
inline constexpr const char* kRifleSprite = "sprites/items/Rifle.spr";
inline constexpr const char* kSmgSprite = "sprites/items/Smg.spr";
inline constexpr const char* kShotgunSprite = "sprites/items/Shotgun.spr";
inline constexpr const char* kPistolSprite = "sprites/items/Pistol.spr";
inline constexpr const char* kKnifeSprite = "sprites/items/Knife.spr";
inline constexpr const char* kGrenadeSprite = "sprites/items/Grenade.spr";
inline constexpr const char* kAmmoSprite = "sprites/items/Ammo.spr";
inline constexpr const char* kVestSprite = "sprites/items/Vest.spr";
inline constexpr const char* kHelmetSprite = "sprites/items/Helmet.spr";
inline constexpr const char* kBootsSprite = "sprites/items/Boots.spr";
inline constexpr const char* kMedicalKitSprite = "sprites/items/MedicalKit.spr";
inline constexpr const char* kToolKitSprite = "sprites/items/ToolKit.spr";
inline constexpr const char* kBottleSprite = "sprites/items/Bottle.spr";
inline constexpr const char* kPillsSprite = "sprites/items/Pills.spr";
inline constexpr const char* kBookSprite = "sprites/items/Book.spr";
inline constexpr const char* kDiskSprite = "sprites/items/Disk.spr";
inline constexpr const char* kCounterSprite = "sprites/items/Counter.spr";
inline constexpr const char* kKeySprite = "sprites/items/Key.spr";
inline constexpr const char* kLockpickSprite = "sprites/items/Lockpick.spr";
inline constexpr const char* kFlagSprite = "sprites/items/Flag.spr";
inline constexpr const char* kMineSprite = "sprites/items/Mine.spr";
inline constexpr const char* kPressureMineSprite = "sprites/items/PressureMine.spr";
inline constexpr const char* kTimerMineSprite = "sprites/items/TimerMine.spr";
inline constexpr const char* kTriggerMineSprite = "sprites/items/TriggerMine.spr";
inline constexpr const char* kPullTabsSprite = "sprites/items/PullTabs.spr";
inline constexpr const char* kTrapTriggerSprite = "sprites/items/TrapTrigger.spr";
/// The eating rule knows a fruit by its sprite's name.
inline constexpr const char* kFruitSprite = "sprites/items/Fruit.spr";
inline constexpr const char* kControlsSprite = "sprites/items/Controls.spr";
inline constexpr const char* kTurretGunSprite = "sprites/items/TurretGun.spr";
inline constexpr const char* kSelectionCircleSprite = "sprites/misc/circle.spr";
/// The mark the level editor draws for a light; the game never shows it.
inline constexpr const char* kLightSprite = "sprites/misc/light.spr";

/// The colours of the ground tile's top, where characters stand and texts float over them.
std::vector<Color> groundTopColours();

/// Map units of the ground tile's thickness: characters stand on its top.
inline constexpr std::int32_t kGroundHeight = 4;
/// Map units of a ground tile's side.
inline constexpr std::int32_t kGroundSide = 16;

/// The metrics of one of the tile paths above (as its file's "<tile>"
/// record holds them); null for another path.
Ref<Tile> tileFor(const char* path);

/// One file of the art: its path under the data folder and its bytes.
struct ArtFile {
    std::string path;
    std::string bytes;
};

/// Every file of the art, tiles first; a file whose bytes could not be made is empty.
std::vector<ArtFile> artFiles();

/// The impact effects' sprite files.
std::vector<ArtFile> effectArtFiles();

/// The items' pictures, the selection circle and the light's mark.
std::vector<ArtFile> itemArtFiles();

/// How a figure drawn with the fighters' poses looks: its colours and what
/// it wears. Every look has the fighter's cells, feet, box and sequences.
struct FigureLook {
    /// What covers the head.
    enum class Head : std::uint8_t { Helmet, Bare, Crest, Sealed, Sensor };
    enum class Hair : std::uint8_t { None, Short, Long };
    /// 0xRRGGBB after the transparent entry: outline, outfit, legs, skin,
    /// helmet (or crest), weapon, boots, flash, blood, flash core; a look
    /// that wears more adds trim, visor and hair.
    std::vector<std::uint32_t> colours;
    /// Thickness of the body and limbs against the fighter's, and of the head.
    float bulk = 1.0f;
    float headScale = 1.0f;
    Head head = Head::Helmet;
    Hair hair = Hair::None;
    /// Sleeves and trousers in the skin's colour.
    bool bareArms = false;
    bool bareLegs = false;
    /// Worn in the trim colour.
    bool shoulderPads = false;
    bool chestPlate = false;
    bool belt = false;
    bool airTank = false;
    /// The default sequence turns the standing figure round, frame by frame.
    bool turning = false;
    /// A beast on four legs with a tail, in the same sequences: it bites
    /// where the fighter fires, sniffs where it reaches, lies where it goes
    /// prone. Its fur is the outfit, its belly and legs the legs' colour, its
    /// snout the skin, its ears the trim and its tail the hair's colour; a
    /// crest head gives it a ridge of spines.
    bool fourLegged = false;
    /// A beast's size against a dog's.
    float size = 1.0f;
    /// Map units of the box's height: a character's stand height.
    std::uint8_t boxHeight = 36;
};

/// Map units a body's box stands: what the generated characters stand, so a
/// wall hides them.
inline constexpr std::uint8_t kBodyHeight = 9;

/// The body sprites characters of the starter races wear, under the folders
/// the body's path names (sprites/characters/, sprites/critters/,
/// sprites/robots/).
std::vector<ArtFile> bodyArtFiles();

/// A figure's sprite file in the look.
std::string figureSpriteBytes(const FigureLook& look);

/// A sprite written in its text form; empty when writing failed.
std::string spriteText(Sprite& sprite);

/// The fighters' sprite file.
std::string spriteBytes();

}  // namespace skirmishart

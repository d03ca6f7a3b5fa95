#include "SkirmishMission.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "data/generators/art/SkirmishArt.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/CatalogueMission.h"
#include "engine/exception/Exception.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/TileFlags.h"
#include "engine/math/Random.h"
#include "engine/object/Ref.h"
#include "engine/status/Status.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/WayPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Armour.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/usable/Container.h"
#include "game/entity/usable/Door.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "script/Conditions.h"
#include "script/EntityActions.h"
#include "script/MissionFlowActions.h"
#include "script/QuantityConditions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"

namespace skirmishgen {

namespace {

constexpr std::int32_t kHuman = 1;
constexpr std::int32_t kRaiders = 2;

String numbered(const char* format, std::int32_t n) {
    String text;
    text.format(format, static_cast<int>(n));
    return text;
}

/// Map units of the ground's thickness: the characters stand on its top.
constexpr std::int32_t kGround = skirmishart::kGroundHeight;

}  // namespace

/// Ground tiles over the whole map, so the characters have floor to walk on
/// and the view has earth to show.
bool layGround(World& world, std::int32_t mapSize) {
    Ref<Tile> ground = skirmishart::tileFor(skirmishart::kGroundTile);
    const std::uint16_t id = world.map.addLoadedTile(String(skirmishart::kGroundTile), ground);
    if (id == 0) return false;
    constexpr std::int32_t side = skirmishart::kGroundSide;
    for (std::int32_t z = 0; z + side <= mapSize; z += side) {
        for (std::int32_t x = 0; x + side <= mapSize; x += side) {
            MapRegion* region = world.map.getRegionAt(x, z);
            if (region == nullptr) return false;
            auto* tile = new MapObjectCore();
            tile->initTileInstance(id, world.map.getTile(id), Integer3(x, 0, z), 0, 0, 0);
            region->addTile(tile);
        }
    }
    return true;
}

/// Places a tile of the art on the ground at (x, z) map units; false when the tile is missing.
bool placeTile(World& world, const char* path, std::int32_t x, std::int32_t z) {
    return placeTileAt(world, path, Integer3(x, kGround, z));
}

bool placeTileAt(World& world, const char* path, const Integer3& at) {
    std::uint16_t id = world.map.findTileFile(String(path));
    if (id == 0) id = world.map.addLoadedTile(String(path), skirmishart::tileFor(path));
    MapRegion* region = world.map.getRegionAt(at.x, at.z);
    if (id == 0 || region == nullptr) return false;
    auto* tile = new MapObjectCore();
    tile->initTileInstance(id, world.map.getTile(id), at, 0, 0, 0);
    region->addTile(tile);
    return true;
}

namespace {

/// A walled corner with a doorway, away from where the sides meet: the
/// wall and door pictures on the map.
bool buildShelter(World& world, std::int32_t x, std::int32_t z) {
    // Along x: wall, door, wall; then a wall back along z from the far end.
    return placeTile(world, skirmishart::kWallXTile, x, z) && placeTile(world, skirmishart::kDoorTile, x + 16, z) &&
           placeTile(world, skirmishart::kWallXTile, x + 24, z) &&
           placeTile(world, skirmishart::kWallZTile, x + 38, z + 2) &&
           placeTile(world, skirmishart::kWallZTile, x + 38, z + 18);
}

/// A platform two ground tiles long and two high, a flight of steps rising
/// west to its east edge and a ladder against its west face. It is long
/// enough that the ladder's far point, three widths of a member beyond the
/// ladder, lies on it.
bool buildPlatform(World& world) {
    const std::int32_t x = kHarnessPlatform.x;
    const std::int32_t z = kHarnessPlatform.z;
    constexpr std::int32_t side = skirmishart::kGroundSide;
    for (const std::int32_t along : {0, side}) {
        for (const std::int32_t y : {kGround, kGround + skirmishart::kGroundHeight})
            if (!placeTileAt(world, skirmishart::kGroundTile, Integer3(x + along, y, z))) return false;
    }
    // Each step half over the one below it, so the flight reads as one staircase.
    constexpr std::int32_t steps = kHarnessPlatformTop - kGround;
    for (std::int32_t k = 1; k <= steps; ++k) {
        const Integer3 at(x + kHarnessPlatformLength + (steps - k) * skirmishart::kStairLength / 2, kGround + k - 1,
                          z + (side - skirmishart::kStairWidth) / 2);
        if (!placeTileAt(world, skirmishart::kStairTile, at)) return false;
    }
    return placeTileAt(world, skirmishart::kLadderTile, Integer3(x - 1, kGround, z + side / 2 - 2));
}

/// A hut with an open doorway at the east end of its north wall, towards the
/// rangers' row, under a roof.
bool buildHut(World& world) {
    const std::int32_t x = kHarnessHut.x;
    const std::int32_t z = kHarnessHut.z;
    const std::int32_t depth = skirmishart::kRoofDepth;
    const std::int32_t eaves = kGround + 24;
    return placeTile(world, skirmishart::kWallXTile, x, z) && placeTile(world, skirmishart::kWallXTile, x + 16, z) &&
           placeTile(world, skirmishart::kWallXTile, x, z + depth - 2) &&
           placeTile(world, skirmishart::kWallZTile, x, z + 2) && placeTile(world, skirmishart::kWallZTile, x + 30, z + 2) &&
           placeTileAt(world, skirmishart::kRoofTile, Integer3(x, eaves, z)) &&
           placeTileAt(world, skirmishart::kRoofTile, Integer3(x + skirmishart::kRoofSide, eaves, z));
}

/// The ground tiles of the north edge lead out of the mission.
void markNorthExit(World& world, std::int32_t mapSize) {
    const std::int32_t z = mapSize - skirmishart::kGroundSide;
    for (std::int32_t x = 0; x < mapSize; x += skirmishart::kGroundSide) {
        MapRegion* region = world.map.getRegionAt(x, z);
        if (region == nullptr) continue;
        std::vector<MapObjectCore*> tiles;
        region->appendTiles(tiles);
        for (MapObjectCore* tile : tiles) {
            if (tile->position.x == x && tile->position.z == z && tile->position.y == 0)
                world.map.setTileFlags(*tile, static_cast<std::uint16_t>(tile->flags | TileFlag::kExit));
        }
    }
}

/// The starter texts' kind of the default ammunition type.
constexpr const char* kRoundsName = "10mm Rounds";

/// A rifle of the default ammunition type, its magazine full.
Weapon* makeRifle() {
    Weapon* rifle = Weapon::createRegistered();
    if (rifle == nullptr) return nullptr;
    // The starter texts name items by these kinds.
    rifle->displayName = "Rifle";
    rifle->spritePath = skirmishart::kRifleSprite;
    rifle->ammoType = Ammo::ammoTypes()[Ammo::kDefaultType];
    rifle->magazineCapacity = 12;
    rifle->minimumDamage = 4;
    rifle->maximumDamage = 9;
    WeaponMode& mode = rifle->modes[0];
    mode.enabled = 1;
    mode.displayName = "Single";
    mode.weaponSkill = "smallGuns";
    mode.rangeClass = "Long";
    mode.maximumRange = 60.0f;
    mode.spread = "None";
    mode.ammoUsage = 1;
    mode.actionCostType = "Ranged Single";
    Ammo* loaded = Ammo::createRegistered();
    if (loaded == nullptr) return nullptr;
    loaded->count = rifle->magazineCapacity;
    loaded->displayName = kRoundsName;
    rifle->loadedAmmo = loaded->getHandle();
    return rifle;
}

}  // namespace

bool holdInFirstHand(Actor& actor, Entity* item) {
    if (item == nullptr || actor.equipItem(item->getHandle(), 0, 0).code != 0) return false;
    if (actor.entPath.empty()) return true;
    actor.equipmentOverrideSet[0] = true;
    actor.equipmentOverride[0] = item->getHandle();
    actor.equipment.edit()[0] = EntityHandle();
    return true;
}

/// The character stands at the position (world units), filed in the map.
void standAt(Actor& actor, const Vector3& at) {
    actor.setWorldPosition(at);
    actor.position = Integer3(static_cast<std::int32_t>((at.x + actor.drawingOffset.x) * 4.0f),
                              static_cast<std::int32_t>(at.y * 4.0f),
                              static_cast<std::int32_t>((at.z + actor.drawingOffset.z) * 4.0f));
    actor.farCorner = actor.position + Integer3(2, 9, 2);
    // A fresh entity's first think is spread at random; the file must not be.
    actor.nextEngineThink = 0.0f;
    actor.updateMapCells();
}

namespace {

/// A human character of the player standing at the position (world units),
/// filed in the map, with every stat 6, the small-guns skill given and the
/// hit points given as its most, all of them whole.
Actor* placeCharacter(const Options& options, const String& name, std::int32_t player, std::int32_t hitPoints,
                      std::int32_t smallGuns, const Vector3& at) {
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return nullptr;
    actor->displayName = name;
    actor->itemType = "Human";
    actor->setSprite(options.spritePath);
    actor->playerIndex = player;
    for (Attributes* sheet : {&actor->sheet.base, &actor->sheet.current}) {
        for (int s = 0; s < Stats::kCount; ++s) sheet->stats[s] = 6;
        sheet->derived[Derived::MaxActionPoints] = 10;
        sheet->derived[Derived::MaxCarryWeight] = 150;
        sheet->skills[Skills::SmallGuns] = smallGuns;
    }
    // The race and the stats add hit points of their own, as every start
    // computes them: the base holds the rest.
    actor->sheet.changeRace(actor->itemType, false);
    actor->sheet.base.derived[Derived::MaxHitPoints] = hitPoints - actor->sheet.current.derived[Derived::MaxHitPoints];
    actor->sheet.changeRace(actor->itemType, false);
    actor->status.hitPoints = actor->sheet.current.derived[Derived::MaxHitPoints];
    actor->status.actionPoints = 10.0f;
    actor->standHeight = 9;
    standAt(*actor, at);
    return actor;
}

/// What the open field holds besides the fight, for the in-game screens to
/// be tried on: a trader of no side who barters, a chest of supplies and an
/// empty truck to board, west of the rangers' row and out of the raiders'
/// way, a platform with stairs and a ladder and a roofed hut near the
/// rangers, and an exit grid along the north edge. The map's rooms are
/// grouped, so the hut's roof pops away over a member inside.
bool furnishOpenField(World& world, const Options& options) {
    const float ground = static_cast<float>(kGround) * 0.25f;
    const float x = static_cast<float>(options.mapSize) * 0.25f * 0.1f;
    const float z = static_cast<float>(options.mapSize) * 0.25f * 0.3f - 8.0f;
    markNorthExit(world, options.mapSize);
    if (!buildPlatform(world) || !buildHut(world)) return false;
    Status quiet;
    world.map.buildGroups(quiet);

    Actor* trader = fromTemplate<Actor>(startertemplates::kHumanCharacter);
    if (trader == nullptr) return false;
    trader->displayName = kHarnessTrader;
    trader->setTagName(String(kHarnessTrader));
    trader->setCustomName(String("Trader"));
    trader->playerIndex = 0;
    trader->barterRole = 1;
    standAt(*trader, Vector3(x, ground, z));
    if (!stockFrom(*trader, {{"entities/items/misc/rope.ent", 2},
                             {"entities/items/drink/water.ent", 3},
                             {startertemplates::kMedicalKit, 1}}))
        return false;

    Container* chest = Container::createRegistered();
    if (chest == nullptr || !chest->setSprite(String(cataloguegen::kSpritePath))) return false;
    chest->displayName = "chest";
    chest->setTagName(String(kHarnessChest));
    chest->maximumWeight = 100;
    placeAt(chest, Vector3(x + 4.0f, ground, z), Integer3(4, 6, 4));
    if (!stockFrom(*chest, {{"entities/items/food/rations.ent", 2}, {startertemplates::kMedicalKit, 1}})) return false;

    Vehicle* truck = Vehicle::createRegistered();
    if (truck == nullptr || !truck->setSprite(String(cataloguegen::kSpritePath))) return false;
    truck->displayName = "truck";
    truck->setTagName(String(kHarnessTruck));
    truck->attributes.derived[Derived::MaxHitPoints] = 60;
    truck->status.hitPoints = 60;
    truck->drawingOffset = Vector3();
    placeAt(truck, Vector3(x + 10.0f, ground, z), Integer3(8, 8, 12));
    truck->exitPoint = Vector3(x + 8.5f, ground, z);
    return true;
}

/// A character of the player at the position, the rifle in its first hand
/// (aimable for the human side) and spare rounds in its inventory.
Actor* makeFighter(World& world, const Options& options, std::int32_t player, std::int32_t n, const Vector3& at) {
    Actor* actor =
        placeCharacter(options, numbered(player == kHuman ? "ranger %d" : "raider %d", n), player, 40, 70, at);
    if (actor == nullptr) return nullptr;
    Weapon* rifle = makeRifle();
    if (rifle == nullptr || actor->equipItem(rifle->getHandle(), 0, 0).code != 0) return nullptr;
    // The rangers' rifles take aimed shots, as the starter rifle does, so the
    // player's squad reaches the aimed-shot picker; the raiders fire as before.
    if (player == kHuman) rifle->modes[0].canCallShot = 1;
    Ammo* spare = Ammo::createRegistered();
    if (spare == nullptr) return nullptr;
    spare->count = options.spareRounds;
    spare->displayName = kRoundsName;
    // Shown in the pack as the starter rounds are, as the rifle in the hand.
    spare->spritePath = skirmishart::kAmmoSprite;
    if (actor->addToInventory(spare->getHandle(), spare->count, 0).code != 0) return nullptr;
    world.players[static_cast<std::size_t>(player)].addMember(actor->getHandle());
    return actor;
}

/// Every few seconds the reinforcements' timer is set to a drawn number of
/// seconds: one draw of the World's generator each time it runs.
void addRandomTimerTrigger(World& world, TriggerCondition* condition = new ConditionAlways(),
                           const char* name = "reinforcement roll", const char* timer = "reinforcements") {
    auto* trigger = new Trigger();
    trigger->name = name;
    trigger->repeat = true;
    trigger->checkInterval = 2.0f;
    trigger->addProperty(condition);
    auto* roll = new ActionSetTimer();
    roll->timer = timer;
    roll->duration.low = 20;
    roll->duration.high = 90;
    trigger->addProperty(roll);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

// ---- The starter data's skirmish ---------------------------------------------------------------

/// The players of the starter skirmish: the local human's watching slot and the two sides.
constexpr std::int32_t kWatcher = 1;
constexpr std::int32_t kSideOne = 2;
constexpr std::int32_t kSideTwo = 3;

/// A room of wall tiles, its corner at (x, z) map units, 40 across and 32
/// deep, an open doorway 8 wide in the middle of its south wall (the door
/// tile is solid, so it is left out: the store room's door is an entity).
bool buildRoom(World& world, std::int32_t x, std::int32_t z) {
    bool built =
        placeTile(world, skirmishart::kWallXTile, x, z) && placeTile(world, skirmishart::kWallXTile, x + 24, z);
    for (std::int32_t along = 0; along < 40 && built; along += 16)
        built = placeTile(world, skirmishart::kWallXTile, x + std::min(along, 24), z + 32);
    for (std::int32_t side : {x - 2, x + 38}) {
        for (std::int32_t along = 2; along < 32 && built; along += 16)
            built = placeTile(world, skirmishart::kWallZTile, side, z + along);
    }
    return built;
}

}  // namespace

/// Places an entity's box of the size at a point (world units) and files it in the map's cells.
void placeAt(Entity* entity, const Vector3& at, const Integer3& size) {
    entity->setWorldPosition(at);
    entity->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                                static_cast<std::int32_t>(at.z * 4.0f));
    entity->farCorner = entity->position + size;
    entity->updateMapCells();
}

bool stockFrom(Entity& holder, std::initializer_list<std::pair<const char*, std::int32_t>> items) {
    for (const auto& [path, count] : items) {
        Entity* item = liveEntity(createEntityFromFile(String(path), -1));
        if (item == nullptr) return false;
        item->setCount(count);
        if (holder.addToInventory(item->getHandle(), count, 0).code != 0) return false;
    }
    return true;
}

Door* placeDoor(const char* name, const Vector3& corner, const char* templatePath) {
    Door* door = templatePath != nullptr ? fromTemplate<Door>(templatePath) : Door::createRegistered();
    if (door == nullptr) return nullptr;
    door->displayName = name;
    door->spritePath = skirmishart::kDoorSprite;
    placeAt(door, corner, Integer3(skirmishart::kDoorWidth, skirmishart::kDoorHeight, skirmishart::kDoorDepth));
    // The sprite's box is centred on the position, as a load places it.
    door->drawingOffset = Vector3(static_cast<float>(-skirmishart::kDoorWidth) * 0.125f, 0.0f,
                                  static_cast<float>(-skirmishart::kDoorDepth) * 0.125f);
    door->setWorldPosition(corner - door->drawingOffset);
    return door;
}

namespace {

/// Rounds of a starter ammunition template, so many of them.
Ammo* roundsFrom(const char* path, std::int32_t count) {
    Ammo* rounds = fromTemplate<Ammo>(path);
    if (rounds != nullptr) rounds->count = count;
    return rounds;
}

/// A gun of a starter template, its magazine full of the rounds template's ammunition.
Weapon* gunFrom(const char* path, const char* roundsPath) {
    Weapon* gun = fromTemplate<Weapon>(path);
    if (gun == nullptr) return nullptr;
    Ammo* loaded = roundsFrom(roundsPath, gun->magazineCapacity);
    if (loaded == nullptr) return nullptr;
    gun->loadedAmmo = loaded->getHandle();
    return gun;
}

/// Puts a made item in an inventory; false when it was not made or not taken.
bool give(Entity* holder, Entity* item) {
    return item != nullptr && holder->addToInventory(item->getHandle(), item->getCount(), 0).code == 0;
}

/// Where the patrols meet, in the yard between the rooms: the watcher's entry.
constexpr const char* kMeetingTag = "meeting ground";

/// A fighter of a side, made from the starter Human character: a rifle in
/// hand; a pistol, both ammunitions, armour and a medical kit in the pack.
Actor* makeStarterFighter(World& world, const Options& options, std::int32_t player, std::int32_t n,
                          const Vector3& at) {
    namespace kit = startertemplates;
    Actor* actor = fromTemplate<Actor>(kit::kHumanCharacter);
    if (actor == nullptr) return nullptr;
    actor->displayName = numbered(player == kSideOne ? "ranger %d" : "raider %d", n);
    actor->playerIndex = player;
    standAt(*actor, at);
    if (!holdInFirstHand(*actor, gunFrom(kit::kRifle, kit::kRifleRounds))) return nullptr;
    if (!give(actor, roundsFrom(kit::kRifleRounds, options.spareRounds)) ||
        !give(actor, gunFrom(kit::kPistol, kit::kPistolRounds)) || !give(actor, roundsFrom(kit::kPistolRounds, 16)) ||
        !give(actor, fromTemplate<Armour>(kit::kVest)) || !give(actor, fromTemplate<Consumable>(kit::kMedicalKit)))
        return nullptr;
    world.players[static_cast<std::size_t>(player)].addMember(actor->getHandle());
    return actor;
}

/// A loop of way points under the tag, one at each corner, numbered from
/// first on (a tag's later loops follow its earlier ones in one list).
bool layPatrol(const char* tag, const std::vector<Vector3>& corners, std::int32_t first = 0) {
    const auto count = static_cast<std::int32_t>(corners.size());
    for (std::int32_t i = 0; i < count; ++i) {
        WayPoint* point = WayPoint::createRegistered();
        if (point == nullptr) return false;
        point->waypointIndex = first + i;
        point->nextWaypointList = numbered("%d", first + (i + 1) % count);
        point->pauseTime = 2.0f;
        placeAt(point, corners[static_cast<std::size_t>(i)], Integer3(1, 1, 1));
        point->setTagName(String(tag));
    }
    return true;
}

/// Makes the player a computer player whose controller walks the patrol.
bool commandSide(World& world, std::int32_t player, const char* patrol) {
    Player& side = world.players[static_cast<std::size_t>(player)];
    side.setControlType(Player::Computer);
    auto* controller = dynamic_cast<Controller*>(world.lookup(side.controller));
    if (controller == nullptr) return false;
    controller->moveType = "Waypoints";
    controller->moveTargetTag = patrol;
    return true;
}

/// Once, while "result" is unset and the condition holds, sets it to the
/// value and ends the mission on the screen of that outcome.
void addResultTrigger(World& world, const char* name, TriggerCondition* condition, const char* value,
                      const char* endScreen) {
    auto* trigger = new Trigger();
    trigger->name = name;
    trigger->checkInterval = 1.0f;
    auto* undecided = new ConditionVariable();
    undecided->variable = "result";
    trigger->addProperty(undecided);
    trigger->addProperty(condition);
    auto* decide = new ActionSetVariable();
    decide->variable = "result";
    decide->value = value;
    trigger->addProperty(decide);
    auto* end = new ActionEndMission();
    end->exitTo = endScreen;
    trigger->addProperty(end);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

/// No living character of the player is left.
TriggerCondition* sideGone(std::int32_t player) {
    auto* gone = new ConditionQuantityCheckPlayer();
    gone->players = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(player)};
    gone->check.type = QuantityType{"Alive", ""};
    gone->check.number = QualifiedNumber{QualifiedNumber::LessThan, 1, 1};
    return gone;
}

/// The starter skirmish: two rooms at the west and east ends where the sides
/// start, a store room between them behind a locked door whose key lies in a
/// chest of the west room, a pressure mine in the yard, a patrol loop for each
/// side, and the triggers that decide "result".
/// Where a copy of the starter layout lies, in map units: its rooms' corners.
struct StarterField {
    std::int32_t rooms[3][2];
    std::int32_t mapSize;
    std::int32_t x0, z0;
    StarterField(std::int32_t m, std::int32_t x, std::int32_t z)
        : rooms{{x + m / 8, z + m / 2 - 16}, {x + m / 2 - 20, z + m / 4}, {x + m * 7 / 8 - 40, z + m / 2 - 16}},
          mapSize(m),
          x0(x),
          z0(z) {}
};

/// The store room's locked door and lamp, the chest with its key, the mine and the raiders' door of one field.
bool furnishField(const StarterField& field, float ground) {
    const float toWorld = 0.25f;
    const auto& rooms = field.rooms;
    Door* door = placeDoor("store room door", Vector3(static_cast<float>(rooms[1][0] + 16) * toWorld, ground,
                                                      static_cast<float>(rooms[1][1]) * toWorld));
    if (door == nullptr) return false;
    door->lockable = true;
    door->setLocked(true);
    door->chanceToUnlock = 0;
    door->setTagName(String("store room"));
    // A warm lamp over the store room's door.
    Light* lamp = Light::createRegistered();
    if (lamp == nullptr) return false;
    lamp->displayName = "store room lamp";
    lamp->radius = 6.0f;
    lamp->colour1 = ColorVector(1.0f, 0.85f, 0.6f);
    lamp->deriveReach();
    placeAt(lamp,
            Vector3(static_cast<float>(rooms[1][0] + 18) * toWorld, ground + 2.5f,
                    static_cast<float>(rooms[1][1] - 2) * toWorld),
            Integer3(1, 1, 1));
    // Seen and clicked through its sprite: a chest without one stood unseen.
    Container* chest = Container::createRegistered();
    if (chest == nullptr || !chest->setSprite(String(cataloguegen::kSpritePath))) return false;
    chest->displayName = "chest";
    placeAt(
        chest,
        Vector3(static_cast<float>(rooms[0][0] + 30) * toWorld, ground, static_cast<float>(rooms[0][1] + 26) * toWorld),
        Integer3(4, 4, 4));
    // The key template opens what is tagged "store room".
    if (!give(chest, fromTemplate<Keys>(startertemplates::kStoreKey))) return false;

    // A hidden pressure mine, armed by nobody's side, where the raiders'
    // patrol leaves their doorway: someone finds it or sets it off.
    Trap* mine = fromTemplate<Trap>(startertemplates::kPressureMine);
    if (mine == nullptr) return false;
    const float east = static_cast<float>(rooms[2][0] + 20) * toWorld;
    const float yard = static_cast<float>(field.z0 + field.mapSize / 2 - 56) * toWorld;
    placeAt(mine, Vector3(east, ground, yard), Integer3(2, 1, 2));
    mine->activated = true;
    mine->trapHidden = true;

    // The raiders' room has a closed door that opens when someone comes near.
    Door* exit = placeDoor("raiders' door", Vector3(static_cast<float>(rooms[2][0] + 16) * toWorld, ground,
                                                    static_cast<float>(rooms[2][1]) * toWorld));
    if (exit == nullptr) return false;
    exit->sensorOpen = true;
    return true;
}

/// The sides start at the field's two ends, farther apart than a screen is
/// wide: once they see each other, after the first seconds, the watcher's
/// view glides to the yard's middle between them, where they fight.
void addMeetingView(World& world) {
    auto* trigger = new Trigger();
    trigger->name = "the sides meet";
    trigger->checkInterval = 1.0f;
    auto* sees = new ConditionCanSee();
    sees->first = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(kSideOne)};
    sees->second = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(kSideTwo)};
    trigger->addProperty(sees);
    // Not in the first seconds: the view stays on the rangers' room while the sides set out.
    auto* setOut = new ConditionTimer();
    setOut->timer = "game time";
    setOut->number = QualifiedNumber{QualifiedNumber::MoreThan, 10, 10};
    trigger->addProperty(setOut);
    auto* view = new ActionCenterView();
    view->player = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(kWatcher)};
    view->unit = kMeetingTag;
    trigger->addProperty(view);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

/// The starter skirmish: two rooms at the west and east ends where the sides
/// start, a store room between them behind a locked door whose key lies in a
/// chest of the west room, a pressure mine in the yard, a patrol loop for each
/// side, and the triggers that decide "result"; all but the players and
/// triggers once for each copy of the layout.
bool fillStarterWorld(World& world, const Options& options) {
    const float ground = static_cast<float>(kGround) * 0.25f;
    const std::int32_t m = options.mapSize;
    std::vector<StarterField> fields;
    for (std::int32_t row = 0; row < std::max(options.copies, 1); ++row) {
        for (std::int32_t column = 0; column < std::max(options.copies, 1); ++column)
            fields.emplace_back(m, column * m, row * m);
    }
    for (const StarterField& field : fields) {
        for (const auto& room : field.rooms) {
            if (!buildRoom(world, room[0], room[1])) return false;
        }
    }

    setUpRangersAndRaiders(world, kSideOne, kSideTwo);

    // Each side starts in its room, in a file of four behind the doorway.
    const float toWorld = 0.25f;
    for (std::int32_t player : {kSideOne, kSideTwo}) {
        std::int32_t number = 0;
        for (const StarterField& field : fields) {
            const auto* room = field.rooms[player == kSideOne ? 0 : 2];
            for (std::int32_t n = 0; n < options.perSide; ++n, ++number) {
                const Vector3 at(static_cast<float>(room[0] + 20) * toWorld, ground,
                                 static_cast<float>(room[1] + 6 + n * 6) * toWorld);
                if (makeStarterFighter(world, options, player, number, at) == nullptr) return false;
            }
        }
    }
    // The patrols run from each room's doorway out through the yard south of
    // the rooms towards the other side.
    for (const bool rangers : {true, false}) {
        std::int32_t first = 0;
        for (const StarterField& field : fields) {
            const float yard = static_cast<float>(field.z0 + m / 2 - 56) * toWorld;
            const float west = static_cast<float>(field.rooms[0][0] + 20) * toWorld;
            const float east = static_cast<float>(field.rooms[2][0] + 20) * toWorld;
            const float centre = static_cast<float>(field.x0 + m / 2) * toWorld;
            const bool laid = rangers ? layPatrol("rangers patrol",
                                                  {Vector3(west, ground, yard), Vector3(centre, ground, yard + 6.0f),
                                                   Vector3(west + 10.0f, ground, yard - 10.0f)},
                                                  first)
                                      : layPatrol("raiders patrol",
                                                  {Vector3(east, ground, yard), Vector3(centre, ground, yard - 6.0f),
                                                   Vector3(east - 10.0f, ground, yard - 10.0f)},
                                                  first);
            if (!laid) return false;
            first += 3;
        }
    }
    if (!commandSide(world, kSideOne, "rangers patrol") || !commandSide(world, kSideTwo, "raiders patrol"))
        return false;

    // The store room's door is locked; its key lies in a chest of the west room.
    for (const StarterField& field : fields) {
        if (!furnishField(field, ground)) return false;
    }

    // Where the watching player enters: the middle of the first field's yard, where the patrols meet.
    const float centre = static_cast<float>(m / 2) * toWorld;
    SpawnPoint* entry = SpawnPoint::createRegistered();
    if (entry == nullptr) return false;
    entry->type = "Specific Player";
    entry->playerIndex = kWatcher;
    entry->setTagName(String(kMeetingTag));
    placeAt(entry, Vector3(centre, ground, static_cast<float>(m / 2 - 56) * toWorld), Integer3(1, 1, 1));

    // Every fighter's brain fights: the starter AI table's aggressive nature.
    for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
        if (auto* brain = dynamic_cast<BaseAI*>(world.lookup(world.handleOfSlot(slot)))) {
            brain->nature = String("Aggressive");
        }
    }

    // The watcher's screens: the first side's victory is the win.
    addResultTrigger(world, "rangers gone", sideGone(kSideOne), "2", "Fail Screen");
    addResultTrigger(world, "raiders gone", sideGone(kSideTwo), "1", "Win Screen");
    // Whole seconds elapsed: more than one short of the limit is the limit reached.
    auto* late = new ConditionTimer();
    late->timer = "game time";
    const auto last = static_cast<std::int16_t>(std::clamp(options.timeLimitSeconds - 1, 0, 32767));
    late->number = QualifiedNumber{QualifiedNumber::MoreThan, last, last};
    addResultTrigger(world, "time limit", late, "3", "Fail Screen");
    addMeetingView(world);
    return true;
}

}  // namespace

Options starterOptions() {
    Options options;
    options.seed = 105;
    options.perSide = 4;
    options.starter = true;
    options.spareRounds = 40;
    return options;
}

std::string speechText() {
    return "// The skirmish's speech texts, added to the generic mission texts.\n"
           "skirmish_greeting = \"They are across the field. Move up and fire at will.\"\n";
}

std::string spriteBytes() { return skirmishart::spriteBytes(); }

bool fillWorld(World& world, const Options& options) {
    const CurrentWorld current(&world);
    world.reset();
    Random rng(options.seed);
    // Map units are a quarter of a world unit.
    const float size = static_cast<float>(options.mapSize) * 0.25f;
    // Only the starter layout is copied; the open field is one.
    const std::int32_t extent = options.mapSize * (options.starter ? std::max(options.copies, 1) : 1);
    world.map.createGrid(Box3(0, 0, 0, extent, 256, extent));
    world.map.setPlayArea(Box3(0, 0, 0, extent, 256, extent));

    if (!layGround(world, extent)) return false;
    if (options.starter) {
        world.mplayerHeader.mapNameKey = options.name;
        world.mplayerHeader.speechFilePath = options.speechFile;
        return fillStarterWorld(world, options);
    }
    if (!buildShelter(world, options.mapSize * 3 / 4, options.mapSize / 2) ||
        (options.furnished && !furnishOpenField(world, options)))
        return false;
    world.mplayerHeader.mapNameKey = options.name;
    world.mplayerHeader.speechFilePath = options.speechFile;
    world.mplayerHeader.maxPlayers = 2;
    for (std::size_t team = 1; team < world.teams.size(); ++team) world.teams[team].mpEnabled = team <= 2 ? 1 : 0;
    world.players.resize(3);
    for (std::int32_t i = 1; i < 3; ++i) {
        world.players[static_cast<std::size_t>(i)].index = i;
        world.players[static_cast<std::size_t>(i)].info.team = i;
    }
    world.players[kRaiders].name = "Raiders";
    world.defaultRelations[1 * 9 + 2] = -10;
    world.defaultRelations[2 * 9 + 1] = -10;
    world.resetRelations();
    world.timers.start(String("reinforcements"), 60, true);
    world.variables.set(String("wave"), String("1"));

    // The sides stand in two rows a third of the map apart, out of range at first.
    const float row[3] = {0.0f, size * 0.3f, size * 0.65f};
    for (std::int32_t player = kHuman; player <= kRaiders; ++player) {
        for (std::int32_t n = 0; n < options.perSide; ++n) {
            const float x = size * 0.3f + static_cast<float>(n) * 6.0f + rng.range(0.0f, 2.0f);
            const float z = row[player] + rng.range(-2.0f, 2.0f);
            if (makeFighter(world, options, player, n, Vector3(x, static_cast<float>(kGround) * 0.25f, z)) == nullptr)
                return false;
        }
    }
    addRandomTimerTrigger(world);
    if (options.viewTriggers) {
        auto* selected = new ConditionQuantityCheckPlayer();
        selected->players = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(kHuman)};
        selected->check.type = QuantityType{"Selected", ""};
        selected->check.number = QualifiedNumber{QualifiedNumber::MoreThan, 1, 1};
        addRandomTimerTrigger(world, selected, "selection roll", "selection");
        auto* sees = new ConditionCanSee();
        sees->first = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(kHuman)};
        sees->second = PlayerSelection{PlayerSelection::One, static_cast<std::uint8_t>(kRaiders)};
        addRandomTimerTrigger(world, sees, "sighting roll", "sighting");
    }
    return true;
}

void setUpPlayers(World& world, std::int32_t players) {
    world.mplayerHeader.maxPlayers = 1;
    world.teams[1].mpEnabled = 1;
    world.players.resize(static_cast<std::size_t>(players + 1));
    for (std::int32_t i = 1; i <= players; ++i) {
        world.players[static_cast<std::size_t>(i)].index = i;
        world.players[static_cast<std::size_t>(i)].info.team = i;
    }
}

void setUpRangersAndRaiders(World& world, std::int32_t rangers, std::int32_t raiders) {
    setUpPlayers(world, 3);
    world.players[static_cast<std::size_t>(rangers)].name = "Rangers";
    world.players[static_cast<std::size_t>(raiders)].name = "Raiders";
    world.defaultRelations[rangers * 9 + raiders] = -10;
    world.defaultRelations[raiders * 9 + rangers] = -10;
    world.resetRelations();
    world.timers.start(String("game time"), 0, false);
}

namespace {

/// The World's mission file bytes; empty when the write fails.
std::string writtenWorld(World& world) {
    Ref<StringFile> file = makeRef<StringFile>();
    if (!world.writeWorldFile(file.get(), nullptr, nullptr, nullptr)) return std::string();
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

/// The mission opened as the level editor opens it (no template pass, no
/// start) and written again; empty when it cannot be read or written.
std::string asOpenedAndSaved(const std::string& bytes) {
    World opened;
    const CurrentWorld current(&opened);
    opened.reset();
    opened.editorOpen = 1;
    Ref<RamFile> source = makeRef<RamFile>();
    source->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    std::string again;
    opened.map.setReady(false);
    try {
        if (opened.readWorldFile(source.get(), true, nullptr, nullptr)) again = writtenWorld(opened);
    } catch (const XRuntime&) {
        again.clear();
    }
    opened.map.setReady(true);
    missiongen::removeAllEntities(opened);
    return again;
}

}  // namespace

std::string starterMissionBytes(World& world) {
    if (world.ambientMusic.empty()) world.ambientMusic = "calm";
    std::string bytes = writtenWorld(world);
    // A starter mission holds what the level editor writes once it has opened
    // it: a read shows each entity as its sprite gives it (the picture's
    // rectangle, its state's sequence, a heading settled on one of the
    // picture's directions). Read back until the bytes hold still.
    for (int pass = 0; pass < 3 && !bytes.empty(); ++pass) {
        std::string again = asOpenedAndSaved(bytes);
        if (again == bytes) break;
        bytes = std::move(again);
    }
    return bytes;
}

std::string missionBytes(World& world, const Options& options) {
    const CurrentWorld current(&world);
    if (!fillWorld(world, options)) return std::string();
    return starterMissionBytes(world);
}

}  // namespace skirmishgen

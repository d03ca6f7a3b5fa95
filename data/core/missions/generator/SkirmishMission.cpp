#include "SkirmishMission.h"

#include <algorithm>
#include <vector>

#include "data/core/art/generator/SkirmishArt.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/math/Random.h"
#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "engine/stream/BOStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Weapon.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "script/Conditions.h"
#include "script/Trigger.h"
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
    std::uint16_t id = world.map.findTileFile(String(path));
    if (id == 0) id = world.map.addLoadedTile(String(path), skirmishart::tileFor(path));
    MapRegion* region = world.map.getRegionAt(x, z);
    if (id == 0 || region == nullptr) return false;
    auto* tile = new MapObjectCore();
    tile->initTileInstance(id, world.map.getTile(id), Integer3(x, kGround, z), 0, 0, 0);
    region->addTile(tile);
    return true;
}

/// A walled corner with a doorway, away from where the sides meet: the
/// wall and door pictures on the map.
bool buildShelter(World& world, std::int32_t x, std::int32_t z) {
    // Along x: wall, door, wall; then a wall back along z from the far end.
    return placeTile(world, skirmishart::kWallXTile, x, z) && placeTile(world, skirmishart::kDoorTile, x + 16, z) &&
           placeTile(world, skirmishart::kWallXTile, x + 24, z) &&
           placeTile(world, skirmishart::kWallZTile, x + 38, z + 2) &&
           placeTile(world, skirmishart::kWallZTile, x + 38, z + 18);
}

/// A rifle of the default ammunition type, its magazine full.
Weapon* makeRifle(std::int32_t n) {
    Weapon* rifle = Weapon::createRegistered();
    if (rifle == nullptr) return nullptr;
    rifle->displayName = numbered("rifle %d", n);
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
    loaded->displayName = "rounds";
    rifle->loadedAmmo = loaded->getHandle();
    return rifle;
}

/// A character of the player at the position, the rifle in its first hand
/// and spare rounds in its inventory.
Actor* makeFighter(World& world, const Options& options, std::int32_t player, std::int32_t n, const Vector3& at) {
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return nullptr;
    actor->displayName = numbered(player == kHuman ? "ranger %d" : "raider %d", n);
    actor->itemType = "Human";
    actor->setSprite(options.spritePath);
    actor->playerIndex = player;
    for (Attributes* sheet : {&actor->sheet.base, &actor->sheet.current}) {
        for (int s = 0; s < Stats::kCount; ++s) sheet->stats[s] = 6;
        sheet->derived[Derived::MaxHitPoints] = 40;
        sheet->derived[Derived::MaxActionPoints] = 10;
        sheet->derived[Derived::MaxCarryWeight] = 150;
        sheet->skills[Skills::SmallGuns] = 70;
    }
    actor->status.hitPoints = 40;
    actor->status.actionPoints = 10.0f;
    actor->standHeight = 9;
    actor->worldPosition = at;
    actor->position = Integer3(static_cast<std::int32_t>((at.x + actor->drawingOffset.x) * 4.0f),
                               static_cast<std::int32_t>(at.y * 4.0f),
                               static_cast<std::int32_t>((at.z + actor->drawingOffset.z) * 4.0f));
    actor->farCorner = actor->position + Integer3(2, 9, 2);
    // A fresh entity's first think is spread at random; the file must not be.
    actor->nextEngineThink = 0.0f;
    actor->updateMapCells();
    Weapon* rifle = makeRifle(n);
    if (rifle == nullptr || actor->equipItem(rifle->getHandle(), 0, 0).code != 0) return nullptr;
    Ammo* spare = Ammo::createRegistered();
    if (spare == nullptr) return nullptr;
    spare->count = options.spareRounds;
    spare->displayName = "rounds";
    if (actor->addToInventory(spare->getHandle(), spare->count, 0).code != 0) return nullptr;
    world.players[static_cast<std::size_t>(player)].addMember(actor->getHandle());
    return actor;
}

/// Every few seconds the reinforcements' timer is set to a drawn number of
/// seconds: one draw of the World's generator each time it runs.
void addRandomTimerTrigger(World& world) {
    auto* trigger = new Trigger();
    trigger->name = "reinforcement roll";
    trigger->repeat = true;
    trigger->checkInterval = 2.0f;
    trigger->addProperty(new ConditionAlways());
    auto* roll = new ActionSetTimer();
    roll->timer = "reinforcements";
    roll->duration.low = 20;
    roll->duration.high = 90;
    trigger->addProperty(roll);
    trigger->computeEventMask();
    world.triggers.add(trigger);
}

}  // namespace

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
    world.map.createGrid(Box3(0, 0, 0, options.mapSize, 256, options.mapSize));
    world.map.setPlayArea(Box3(0, 0, 0, options.mapSize, 256, options.mapSize));

    if (!layGround(world, options.mapSize)) return false;
    if (!buildShelter(world, options.mapSize * 3 / 4, options.mapSize / 2)) return false;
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
    return true;
}

std::string missionBytes(World& world, const Options& options) {
    const CurrentWorld current(&world);
    if (!fillWorld(world, options)) return std::string();
    Ref<StringFile> file = makeRef<StringFile>();
    if (!world.writeWorldFile(file.get(), nullptr, nullptr, nullptr)) return std::string();
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

}  // namespace skirmishgen

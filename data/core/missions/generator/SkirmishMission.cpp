#include "SkirmishMission.h"

#include <algorithm>
#include <vector>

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
/// Frames of the one animation, directions of the sprite.
constexpr int kFrames = 4;
constexpr int kDirections = 8;
/// World units a walk or run frame moves.
constexpr float kStep = 0.5f;
/// The sprite frame list's code for an impact frame with a hot spot.
constexpr std::int16_t kImpactWithData = -43;

String numbered(const char* format, std::int32_t n) {
    String text;
    text.format(format, static_cast<int>(n));
    return text;
}

/// Map units of the ground slab's thickness: the characters stand on its top.
constexpr std::int32_t kGround = 4;

/// One ground slab per map region, so the characters have floor to walk on.
bool layGround(World& world, std::int32_t mapSize) {
    for (std::int32_t z = 0; z < mapSize; z += MapRegion::kSize) {
        for (std::int32_t x = 0; x < mapSize; x += MapRegion::kSize) {
            MapRegion* region = world.map.getRegionAt(x, z);
            if (region == nullptr) return false;
            auto* slab = new MapObjectCore();
            slab->tileId = 1;
            slab->position = Integer3(x, 0, z);
            slab->farCorner =
                Integer3(std::min(x + MapRegion::kSize, mapSize), kGround, std::min(z + MapRegion::kSize, mapSize));
            slab->state = MapObjectCore::kStateTile;
            slab->uniqueId = MapObjectCore::newUniqueId();
            slab->updateScreenExtents();
            region->addTile(slab);
        }
    }
    return true;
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

std::string spriteBytes() {
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(8, 36, 8);
    sprite->setFootPosition(Point(5, 18));
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("fighter"));
    animation->resize(kFrames, kDirections);
    for (int f = 0; f < kFrames; ++f) {
        for (int d = 0; d < kDirections; ++d) animation->cell(f, d)->extents = Rect(f, d, f + 10, d + 20);
    }
    sprite->addAnimation(animation.get());
    const std::vector<std::int16_t> frames = {0, 1, 2, 3};
    // A shot leaves on the second frame: the frame list's impact code with
    // the muzzle's hot spot (map units from the feet) after it.
    const std::vector<std::int16_t> firing = {0, 1, kImpactWithData, 0, 28, 4, 2, 3};
    const auto add = [&](const String& name, const std::vector<std::int16_t>& list, float step) {
        SpriteSequence sequence;
        sequence.name = name;
        sequence.frames = list;
        sequence.steps.assign(list.size(), step);
        sprite->sequences().push_back(sequence);
    };
    add(String("default"), frames, 0.0f);
    add(String("Death"), frames, 0.0f);
    for (const char* posture : {"Stand", "Crouch", "Prone"}) {
        for (const char* action : {"Walk", "Run"}) add(String(posture) + action, frames, kStep);
        for (const char* action : {"Attack", "Single", "Burst"}) add(String(posture) + action, firing, 0.0f);
        for (const char* action :
             {"Breathe", "Recoil", "Dodge", "Pickup", "Fallback", "Fallforward", "Fallenback", "Fallenforward",
              "Getupback", "Getupforward", "Death", "Armed", "Unarmed", "Arming", "Unarming"}) {
            add(String(posture) + action, frames, 0.0f);
        }
    }
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        sprite->write(out);
        if (!out.good()) return std::string();
    }
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

bool fillWorld(World& world, const Options& options) {
    const CurrentWorld current(&world);
    world.reset();
    Random rng(options.seed);
    // Map units are a quarter of a world unit.
    const float size = static_cast<float>(options.mapSize) * 0.25f;
    world.map.createGrid(Box3(0, 0, 0, options.mapSize, 256, options.mapSize));
    world.map.setPlayArea(Box3(0, 0, 0, options.mapSize, 256, options.mapSize));

    if (!layGround(world, options.mapSize)) return false;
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

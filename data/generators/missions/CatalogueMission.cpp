#include "CatalogueMission.h"

#include <vector>

#include "data/generators/art/ArtCanvas.h"
#include "data/generators/art/SkirmishArt.h"
#include "data/generators/entities/StarterTemplates.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/object/Ref.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/WayPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/CaptureItem.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/unusable/Breakable.h"
#include "game/entity/unusable/Deathtrap.h"
#include "game/entity/unusable/EffectSpawn.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/unusable/Overlay.h"
#include "game/entity/unusable/Radiation.h"
#include "game/entity/unusable/Scenary.h"
#include "game/entity/unusable/ScenaryDrift.h"
#include "game/entity/unusable/StateBreakable.h"
#include "game/entity/usable/Alarm.h"
#include "game/entity/usable/Container.h"
#include "game/entity/usable/Door.h"
#include "game/entity/usable/PowerNode.h"
#include "game/entity/usable/RotatingDoor.h"
#include "game/entity/usable/Switch.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "script/Conditions.h"
#include "script/EntityActions.h"
#include "script/Trigger.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"

namespace cataloguegen {

namespace {

/// Map units on each side of the catalogue's square map.
constexpr std::int32_t kCatalogueMapSize = 256;
/// The ground's top in world units: everything stands on it.
constexpr float kCatalogueGround = static_cast<float>(skirmishart::kGroundHeight) * 0.25f;

/// The players: the local human's watching slot and the two hostile sides.
constexpr std::int32_t kCatalogueWatcher = 1;
constexpr std::int32_t kCatalogueRangers = 2;
constexpr std::int32_t kCatalogueRaiders = 3;

/// Tags the first trigger sets going ("go", script state on) or parks ("park", off).
constexpr const char* kGoTag = "catalogue go";
constexpr const char* kParkTag = "catalogue park";

/// Every sequence the catalogue's scenery, switches, doors, breakables and
/// vehicle play.
const char* const kCatalogueSequences[] = {"default",  "Closed",    "Opening",   "Opened",  "Closing", "OpeningIn",
                                           "OpenedIn", "ClosingIn", "on",        "off",     "Death",   "DeathFinal",
                                           "Repair",   "Parked",    "Idle",      "Driving", "Broken",  "DeathExplode",
                                           "Armed",    "Explode",   "Activated", "Blink",   "Special"};

/// Frames of the pulsing picture; each sequence runs through them twice.
constexpr std::int32_t kPulseFrames = 8;

/// The catalogue's items that lie in its chest: every starter item template
/// the characters do not carry.
const char* const kChestTemplates[] = {
    "entities/items/ammo/energyCell.ent",    "entities/items/ammo/rounds10mm.ent",
    "entities/items/ammo/rounds762.ent",     "entities/items/ammo/shells12ga.ent",
    "entities/items/armour/boots.ent",       "entities/items/armour/helmet.ent",
    "entities/items/armour/metalArmour.ent", "entities/items/drink/water.ent",
    "entities/items/drugs/antidote.ent",     "entities/items/drugs/radPurge.ent",
    "entities/items/drugs/stimulant.ent",    "entities/items/food/fruitFood.ent",
    "entities/items/food/rations.ent",       "entities/items/keys/storeRoomKey.ent",
    "entities/items/misc/rope.ent",          "entities/items/weapons/fragGrenade.ent",
    "entities/items/weapons/knife.ent",      "entities/items/weapons/laserPistol.ent",
    "entities/items/weapons/machineGun.ent", "entities/items/weapons/shotgun.ent",
    "entities/items/weapons/smg.ent",        "entities/items/vehicle/controls.ent",
    "entities/items/vehicle/tankCannon.ent"};

/// What the sneaking ranger carries: kits, a book, a data disk, a Geiger
/// counter, a capture flag and a trap trigger.
const char* const kPackTemplates[] = {"entities/items/kits/doctorBag.ent",   "entities/items/kits/firstAidKit.ent",
                                      "entities/items/kits/lockpick.ent",    "entities/items/kits/sparePart.ent",
                                      "entities/items/kits/toolKit.ent",     "entities/items/books/fieldMedicine.ent",
                                      "entities/items/misc/surveyDisk.ent",  "entities/items/misc/geigerCounter.ent",
                                      "entities/items/misc/captureFlag.ent", "entities/items/traps/trapTrigger.ent"};

/// The watchers: every starter character but the Human, who fights.
const char* const kWatcherTemplates[] = {"entities/characters/Dog.ent",    "entities/characters/Rat.ent",
                                         "entities/characters/Brakka.ent", "entities/characters/Gearframe.ent",
                                         "entities/characters/Sereth.ent", "entities/characters/Vorrak.ent",
                                         "entities/characters/Object.ent"};

/// Places an entity's box of the size at a point of the ground (world units).
void putAt(Entity* entity, float x, float z, const Integer3& size, float above = 0.0f) {
    skirmishgen::placeAt(entity, Vector3(x, kCatalogueGround + above, z), size);
}

/// A character stands at the point of the ground (world units).
void characterAt(Actor& actor, float x, float z) { skirmishgen::standAt(actor, Vector3(x, kCatalogueGround, z)); }

/// Puts a made item in an inventory; false when it was not made or not taken.
bool handTo(Entity* holder, Entity* item) {
    return item != nullptr && holder->addToInventory(item->getHandle(), item->getCount(), 0).code == 0;
}

/// A gun of a starter template, its magazine full of the rounds template's ammunition.
Weapon* loadedGun(const char* path, const char* roundsPath) {
    Weapon* gun = skirmishgen::fromTemplate<Weapon>(path);
    Ammo* loaded = skirmishgen::fromTemplate<Ammo>(roundsPath);
    if (gun == nullptr || loaded == nullptr) return nullptr;
    loaded->count = gun->magazineCapacity;
    gun->loadedAmmo = loaded->getHandle();
    return gun;
}

/// A Human of the side at the point, with a rifle in hand and spare rounds.
Actor* armedHuman(World& world, const char* name, std::int32_t player, float x, float z) {
    namespace kit = startertemplates;
    Actor* actor = skirmishgen::fromTemplate<Actor>(kit::kHumanCharacter);
    if (actor == nullptr) return nullptr;
    actor->displayName = name;
    actor->playerIndex = player;
    characterAt(*actor, x, z);
    Weapon* rifle = loadedGun(kit::kRifle, kit::kRifleRounds);
    Ammo* spare = skirmishgen::fromTemplate<Ammo>(kit::kRifleRounds);
    if (spare == nullptr || !skirmishgen::holdInFirstHand(*actor, rifle)) return nullptr;
    spare->count = 24;
    if (!handTo(actor, spare)) return nullptr;
    world.players[static_cast<std::size_t>(player)].addMember(actor->getHandle());
    return actor;
}

/// An entity of a registered class drawn with the catalogue's sprite, tagged when a tag is given.
template <class Made>
Made* spriteEntity(Made* made, const char* name, float x, float z, const char* tag = nullptr) {
    if (made == nullptr || !made->setSprite(String(kSpritePath))) return nullptr;
    made->displayName = name;
    putAt(made, x, z, Integer3(4, 6, 4));
    if (tag != nullptr) made->setTagName(String(tag));
    return made;
}

/// The players, their relations, squads and the computer's patrol.
bool setUpSides(World& world) {
    world.mplayerHeader.mapNameKey = "Catalogue";
    world.mplayerHeader.speechFilePath = kSpeechPath;
    skirmishgen::setUpRangersAndRaiders(world, kCatalogueRangers, kCatalogueRaiders);
    for (std::int32_t player : {kCatalogueRangers, kCatalogueRaiders}) {
        Player& side = world.players[static_cast<std::size_t>(player)];
        side.setControlType(Player::Computer);
        if (dynamic_cast<Controller*>(world.lookup(side.controller)) == nullptr) return false;
    }
    // The raiders walk a loop through the yard.
    const float corners[3][2] = {{44.0f, 40.0f}, {30.0f, 48.0f}, {50.0f, 52.0f}};
    for (std::int32_t i = 0; i < 3; ++i) {
        WayPoint* point = WayPoint::createRegistered();
        if (point == nullptr) return false;
        point->waypointIndex = i;
        String next;
        next.format("%d", static_cast<int>((i + 1) % 3));
        point->nextWaypointList = next;
        point->pauseTime = 2.0f;
        putAt(point, corners[i][0], corners[i][1], Integer3(1, 1, 1));
        point->setTagName(String("catalogue patrol"));
    }
    auto* raiders = dynamic_cast<Controller*>(world.lookup(world.players[kCatalogueRaiders].controller));
    raiders->moveType = "Waypoints";
    raiders->moveTargetTag = "catalogue patrol";
    return true;
}

/// Two fighters a side within sight of each other, a sneaking ranger in a
/// radiation zone carrying the kits and readable items, the other starter
/// characters as watchers, and a vehicle with a driver and a gunner.
bool placeCharacters(World& world) {
    Actor* rangers[] = {armedHuman(world, "ranger 0", kCatalogueRangers, 12.0f, 34.0f),
                        armedHuman(world, "ranger 1", kCatalogueRangers, 16.0f, 34.0f)};
    Actor* raiders[] = {armedHuman(world, "raider 0", kCatalogueRaiders, 12.0f, 50.0f),
                        armedHuman(world, "raider 1", kCatalogueRaiders, 16.0f, 50.0f)};
    for (Actor* fighter : {rangers[0], rangers[1], raiders[0], raiders[1]}) {
        if (fighter == nullptr) return false;
    }

    Actor* sneaker = armedHuman(world, "sneaking ranger", kCatalogueRangers, 40.0f, 20.0f);
    if (sneaker == nullptr) return false;
    for (const char* path : kPackTemplates) {
        if (!handTo(sneaker, liveEntity(createEntityFromFile(String(path), -1)))) return false;
    }
    sneaker->setSneaking(true);
    Radiation* zone = Radiation::createRegistered();
    if (zone == nullptr) return false;
    zone->displayName = "radiation zone";
    zone->radius = 6.0f;
    zone->radiationLevel = 2.0f;
    putAt(zone, 40.0f, 20.0f, Integer3(1, 1, 1));

    // The watching player's own scout: a human player's member fights under a sentry brain.
    if (armedHuman(world, "scout", kCatalogueWatcher, 44.0f, 60.0f) == nullptr) return false;

    float x = 30.0f;
    for (const char* path : kWatcherTemplates) {
        Actor* watcher = skirmishgen::fromTemplate<Actor>(path);
        if (watcher == nullptr) return false;
        watcher->playerIndex = kCatalogueRaiders;
        characterAt(*watcher, x, 26.0f);
        world.players[kCatalogueRaiders].addMember(watcher->getHandle());
        x += 3.0f;
    }

    Vehicle* vehicle = Vehicle::createRegistered();
    if (vehicle == nullptr || !vehicle->setSprite(String(kTruckSpritePath))) return false;
    vehicle->displayName = "catalogue truck";
    vehicle->attributes.derived[Derived::MaxHitPoints] = 60;
    vehicle->status.hitPoints = 60;
    vehicle->drawingOffset = Vector3();
    putAt(vehicle, 24.0f, 12.0f, Integer3(8, 8, 12));
    vehicle->exitPoint = Vector3(22.5f, kCatalogueGround, 12.0f);
    for (const char* crew : {"driver", "gunner"}) {
        Actor* member = armedHuman(world, crew, kCatalogueRangers, 20.0f, 14.0f);
        if (member == nullptr || vehicle->getDefaultAction(member->getHandle(), 0).code != 0) return false;
    }
    return true;
}

/// Traps: two timer mines (one due soon), a beacon, a pressure mine, a
/// hidden one and a trigger mine, all armed; an item trap and a deadboy
/// lie unarmed, so every kind of trap is in the mission.
bool placeTraps() {
    struct Laid {
        const char* path;
        float x, z;
        float delay;
        bool hidden;
        bool armed = true;
    };
    const Laid traps[] = {
        {startertemplates::kTimerMine, 56.0f, 8.0f, 3.5f, false},
        {startertemplates::kTimerMine, 58.0f, 8.0f, 40.0f, false},
        {startertemplates::kBeacon, 56.0f, 12.0f, 0.0f, false},
        {startertemplates::kPressureMine, 44.0f, 44.0f, 0.0f, false},
        {startertemplates::kPressureMine, 30.0f, 46.0f, 0.0f, true},
        {startertemplates::kTriggerMine, 58.0f, 16.0f, 0.0f, false},
        {startertemplates::kItemTrap, 58.0f, 20.0f, 0.0f, false, false},
        {startertemplates::kDeadboy, 58.0f, 24.0f, 0.0f, false, false},
    };
    for (const Laid& laid : traps) {
        Trap* trap = skirmishgen::fromTemplate<Trap>(laid.path);
        if (trap == nullptr) return false;
        putAt(trap, laid.x, laid.z, Integer3(2, 1, 2));
        if (!laid.armed) continue;
        trap->arm(EntityHandle(), EntityHandle(), laid.hidden);
        if (laid.delay > 0.0f) trap->applyDetonationDelay(laid.delay);
    }
    return true;
}

/// Scenery, switches, doors, the chest, lights, breakables, capture object,
/// alarm, death trap, a rope, effect spawner and drifting scenery.
bool placeFixtures() {
    if (spriteEntity(StateScenary::createRegistered(), "turning fan", 8.0f, 8.0f) == nullptr ||
        spriteEntity(StateScenary::createRegistered(), "stopping fan", 12.0f, 8.0f, kParkTag) == nullptr ||
        spriteEntity(Scenary::createRegistered(), "crate", 8.0f, 14.0f) == nullptr ||
        spriteEntity(Overlay::createRegistered(), "scorch", 10.0f, 18.0f) == nullptr)
        return false;
    if (spriteEntity(Switch::createRegistered(), "lever", 8.0f, 22.0f, kGoTag) == nullptr ||
        spriteEntity(ScienceSwitch::createRegistered(), "terminal", 12.0f, 22.0f, kGoTag) == nullptr ||
        spriteEntity(PowerNode::createRegistered(), "power node", 8.0f, 26.0f, kParkTag) == nullptr ||
        spriteEntity(Alarm::createRegistered(), "alarm", 12.0f, 26.0f, kGoTag) == nullptr ||
        spriteEntity(Deathtrap::createRegistered(), "crusher", 50.0f, 30.0f, kGoTag) == nullptr)
        return false;
    Door* door = spriteEntity(Door::createRegistered(), "yard door", 20.0f, 40.0f, kGoTag);
    RotatingDoor* gate = spriteEntity(RotatingDoor::createRegistered(), "gate", 26.0f, 40.0f, kGoTag);
    Container* chest = spriteEntity(Container::createRegistered(), "catalogue chest", 34.0f, 38.0f, kGoTag);
    if (door == nullptr || gate == nullptr || chest == nullptr) return false;
    // Room for every item the chest holds, the heavy guns and armour included.
    chest->maximumWeight = 1000;
    for (const char* path : kChestTemplates) {
        if (!handTo(chest, liveEntity(createEntityFromFile(String(path), -1)))) return false;
    }

    Light* lamp = skirmishgen::fromTemplate<Light>("entities/lights/lamp.ent");
    if (lamp == nullptr) return false;
    putAt(lamp, 20.0f, 30.0f, Integer3(1, 1, 1), 2.5f);

    Breakable* barrel = spriteEntity(Breakable::createRegistered(), "barrel", 36.0f, 8.0f);
    StateBreakable* panel = spriteEntity(StateBreakable::createRegistered(), "panel", 40.0f, 8.0f);
    if (barrel == nullptr || panel == nullptr) return false;
    barrel->status.hitPoints = 20;
    panel->status.hitPoints = 20;
    if (spriteEntity(CaptureItem::createRegistered(), "capture beacon", 44.0f, 8.0f) == nullptr) return false;

    // A rope beside the chest. A level keeps no body in flight: a mission
    // file stores none of a Physics' motion, so one placed here only idled
    // until the World's end.
    GenericItem* rope = skirmishgen::fromTemplate<GenericItem>("entities/items/misc/rope.ent");
    if (rope == nullptr) return false;
    putAt(rope, 36.0f, 34.0f, Integer3(2, 1, 2));

    EffectSpawn* sparks = spriteEntity(EffectSpawn::createRegistered(), "sparks", 52.0f, 20.0f);
    if (sparks == nullptr) return false;
    sparks->sprite = kSpritePath;
    sparks->randomDelay = 2;
    ScenarySpawn* leaves = spriteEntity(ScenarySpawn::createRegistered(), "leaves", 56.0f, 30.0f);
    if (leaves == nullptr) return false;
    leaves->sprite = kSpritePath;
    leaves->frequency = 3.0f;
    leaves->maximum = 3;
    // A leaf already drifting when the game starts, as a spawner's would be.
    ScenaryMove* leaf = spriteEntity(ScenaryMove::createRegistered(), "drifting leaf", 52.0f, 34.0f);
    if (leaf == nullptr) return false;
    leaf->setDirection(Vector3(1.0f, 0.0f, 0.5f), 0.5f);
    return true;
}

/// Where the watching player and a team enter.
bool placeSpawnPoints() {
    SpawnPoint* entry = SpawnPoint::createRegistered();
    SpawnPoint* teamEntry = SpawnPoint::createRegistered();
    if (entry == nullptr || teamEntry == nullptr) return false;
    entry->type = "Specific Player";
    entry->playerIndex = kCatalogueWatcher;
    putAt(entry, 32.0f, 60.0f, Integer3(1, 1, 1));
    teamEntry->type = "Specific Team";
    teamEntry->desiredTeam = kCatalogueRaiders;
    putAt(teamEntry, 36.0f, 60.0f, Integer3(1, 1, 1));
    return true;
}

/// The first trigger sets the tagged things going, waits and starts a timer;
/// another draws from the World's generator every few seconds.
void addCatalogueTriggers(World& world) {
    auto* first = new Trigger();
    first->name = "before_first_tick";
    first->addProperty(new ConditionAlways());
    for (const auto& [tag, on] : {std::pair<const char*, bool>{kGoTag, true}, {kParkTag, false}}) {
        auto* set = new ActionObjectScriptState();
        set->unit = tag;
        set->state = on;
        first->addProperty(set);
    }
    auto* wait = new ActionWait();
    wait->duration = 4;
    first->addProperty(wait);
    auto* timer = new ActionSetTimer();
    timer->timer = "catalogue timer";
    timer->duration.low = 5;
    timer->duration.high = 30;
    first->addProperty(timer);
    first->computeEventMask();
    world.triggers.add(first);

    auto* roll = new Trigger();
    roll->name = "catalogue roll";
    roll->repeat = true;
    roll->checkInterval = 2.0f;
    roll->addProperty(new ConditionAlways());
    auto* draw = new ActionSetTimer();
    draw->timer = "catalogue roll";
    draw->duration.low = 10;
    draw->duration.high = 90;
    roll->addProperty(draw);
    roll->computeEventMask();
    world.triggers.add(roll);
}

/// One frame of the pulse: a ring whose width follows the frame.
skirmishart::Canvas pulseFrame(std::int32_t frame) {
    skirmishart::Canvas canvas(24, 24);
    const float radius = 5.0f + static_cast<float>(frame % 4);
    canvas.disc(12.0f, 12.0f, radius, static_cast<std::uint8_t>(1 + frame % 3));
    canvas.disc(12.0f, 12.0f, radius - 2.0f, 4);
    return canvas;
}

}  // namespace

std::string speechText() {
    return "// The catalogue's speech texts, added to the generic mission texts.\n"
           "catalogue_greeting = \"Everything the starter data makes, all of it going at once.\"\n";
}

namespace {

std::string pulseSpriteBytes(std::uint8_t width, std::uint8_t height, std::uint8_t depth) {
    using skirmishart::rgb;
    const Ref<Palette> palette = skirmishart::paletteOf(
        {Color(0, 0, 0, 0), rgb(200, 120, 40), rgb(220, 200, 60), rgb(160, 60, 40), rgb(60, 60, 70)});
    Ref<Sprite> sprite = makeRef<Sprite>();
    sprite->setBoundingBox(width, height, depth);
    sprite->setFootPosition(Point(12, 20));
    Ref<SpriteAnimation> animation = makeRef<SpriteAnimation>();
    animation->setName(String("pulse"));
    animation->resize(kPulseFrames, 1);
    animation->palette(0).colors() = palette->colors();
    for (std::int32_t frame = 0; frame < kPulseFrames; ++frame) {
        const skirmishart::Canvas picture = pulseFrame(frame);
        SpriteCell* cell = animation->cell(frame, 0);
        cell->extents = Rect(0, 0, picture.width(), picture.height());
        cell->parts[0].image = picture.image(animation->paletteRef(0));
    }
    sprite->addAnimation(animation.get());
    for (const char* name : kCatalogueSequences) {
        SpriteSequence sequence;
        sequence.name = String(name);
        sequence.animation = 0;
        for (std::int32_t i = 0; i < 2 * kPulseFrames; ++i)
            sequence.frames.push_back(static_cast<std::int16_t>(i % kPulseFrames));
        // Drifting scenery moves by the sprite's steps.
        sequence.steps.assign(sequence.frames.size(), 0.1f);
        sprite->addSequence(sequence);
    }
    return skirmishart::spriteText(*sprite);
}

}  // namespace

std::string spriteBytes() { return pulseSpriteBytes(4, 6, 4); }

std::string truckSpriteBytes() { return pulseSpriteBytes(12, 8, 16); }

bool fillWorld(World& world) {
    const CurrentWorld current(&world);
    world.reset();
    // A new World's generator starts from the clock; the first thinks it spreads go in the file.
    world.getRandom().seed = 1;
    world.map.createGrid(Box3(0, 0, 0, kCatalogueMapSize, 256, kCatalogueMapSize));
    world.map.setPlayArea(Box3(0, 0, 0, kCatalogueMapSize, 256, kCatalogueMapSize));
    if (!skirmishgen::layGround(world, kCatalogueMapSize) || !setUpSides(world) || !placeCharacters(world) ||
        !placeTraps() || !placeFixtures() || !placeSpawnPoints())
        return false;
    // Every brain fights: the starter AI table's aggressive nature.
    for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
        if (auto* brain = dynamic_cast<BaseAI*>(world.lookup(world.handleOfSlot(slot)))) {
            brain->nature = String("Aggressive");
        }
    }
    addCatalogueTriggers(world);
    return true;
}

std::string missionBytes(World& world) {
    const CurrentWorld current(&world);
    if (!fillWorld(world)) return std::string();
    return skirmishgen::starterMissionBytes(world);
}

}  // namespace cataloguegen

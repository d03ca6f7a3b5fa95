// Writes the starter data's item and character templates: a weapon of each
// kind and firing-mode set with its ammunition, armour for each slot,
// medical and skill kits, food, drink, drugs and an antidote, a lock pick
// and a repair part, a key, a capture flag, a trap of each kind and the trap
// trigger, the vehicle controls and a vehicle gun; a door; a character of each race
// of "tables/races.txt", each with a nature of "tables/aitable.txt"; and the
// recruit and quartermaster lists naming them. Every item names a sprite of
// the starter art. With --check, compares the files already there with what
// it would write.
//
//   make_starter_templates <data folder>          writes the files
//   make_starter_templates --check <data folder>  exit 0 when they are current
#include "StarterTemplates.h"

#include <functional>
#include <string>
#include <vector>

#include "EntityGenerator.h"
#include "data/generators/art/SkirmishArt.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Armour.h"
#include "game/entity/collectable/CaptureItem.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/collectable/SkillKit.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/VehicleController.h"
#include "game/entity/collectable/VehicleWeapon.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/usable/Door.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

using namespace startertemplates;
namespace art = skirmishart;

// Makes one entity with the given maker and returns the bytes of its template file, or an empty
// string when the maker gave null. The makers take no world argument, so the world is made current
// before the maker runs and stays so until the bytes are returned.
std::string entityFileBytes(World& world, const std::function<Entity*()>& make) {
    const CurrentWorld current(&world);
    Entity* entity = make();
    // Checked before the first field is touched: makers pass a failed creation on as null instead
    // of reporting it themselves.
    if (entity == nullptr) return std::string();
    // A fresh entity's first think is spread at random; the file must not be.
    entity->nextEngineThink = 0.0f;
    // The last step, because the file holds the entity as it stands now; a field set later would
    // miss the template.
    return entitygenerator::writtenAndRemoved(world, *entity, writeEntityFile);
}

/// What every item of the tree shares: its name, picture, weight and value.
template <class Item>
Item* item(const char* name, const char* sprite, float weight, std::int32_t value) {
    // Works for a class that has a static createRegistered() and these four fields. A null result
    // goes straight back to the caller, so a maker has to test it before setting fields of its
    // own.
    Item* made = Item::createRegistered();
    if (made == nullptr) return nullptr;
    made->displayName = name;
    made->spritePath = sprite;
    made->weight = weight;
    made->valueBase = value;
    return made;
}

/// One firing mode of a gun.
WeaponMode gunMode(const char* name, const char* skill, const char* range, float reach, const char* spread,
                   std::int32_t rounds, const char* cost, const char* animation) {
    // Starts from a default WeaponMode, so a field that is not a parameter here, such as the
    // impact sound or the called shot, keeps its default unless one of the two wrappers below sets
    // it.
    WeaponMode mode;
    mode.enabled = 1;
    mode.displayName = name;
    mode.weaponSkill = skill;
    mode.rangeClass = range;
    mode.maximumRange = reach;
    mode.spread = spread;
    // Rounds one attack uses: 1 for a single shot, 5 for the submachine gun's burst, 10 for the
    // machine gun's spray, and 0 for the knife and grenade, which have no magazine.
    mode.ammoUsage = rounds;
    mode.actionCostType = cost;
    mode.animationName = animation;
    return mode;
}

/// The mode with the sound its impact makes (its blast's, for a grenade).
WeaponMode withImpactSound(WeaponMode mode, const char* sound) {
    // The mode comes in by value and goes out changed, so this can wrap a gunMode() call inside a
    // spec, and can be nested with aimable().
    mode.impactSoundFx = sound;
    return mode;
}

/// The mode with aimed shots at a body location allowed.
WeaponMode aimable(WeaponMode mode) {
    // Of the specs below, the rifle's single shot is the one that passes through here; the other
    // modes keep the default.
    mode.canCallShot = 1;
    return mode;
}

// What makeGun() copies onto a weapon. The specs fill it by position, so the order of the fields
// is part of its contract: a new field in the middle shifts the values of each spec after it.
struct GunSpec {
    const char* name;
    const char* sprite;
    const char* ammo;
    // Five integers in a row, which the compiler cannot tell apart when two are swapped. The
    // rifle's 10, 3, 7, 5, 20 read as ten rounds, damage 3 to 7, strength 5 and skill 20.
    std::int32_t magazine, low, high, strength, skill;
    float weight;
    std::int32_t value;
    // In slot order: the first becomes mode 0, the one the recruit generator selects on a held
    // weapon before writing it.
    std::vector<WeaponMode> modes;
    /// What its attacks and reloads sound like (the sound files' stem).
    const char* sound = "None";
};

// Turns a spec into a registered Weapon, or null when it cannot be created. The knife and the
// grenade are made here too, with a magazine of 0 and the ammunition type "None".
Entity* makeGun(const GunSpec& spec) {
    Weapon* gun = item<Weapon>(spec.name, spec.sprite, spec.weight, spec.value);
    if (gun == nullptr) return nullptr;
    // The same text as the ammoType of the matching rounds template, for example ".223" for the
    // rifle and its rounds; change the two together.
    gun->ammoType = spec.ammo;
    gun->soundType = spec.sound;
    gun->magazineCapacity = spec.magazine;
    gun->minimumDamage = spec.low;
    gun->maximumDamage = spec.high;
    gun->requirements.stats[Stats::Strength] = spec.strength;
    gun->requirements.skills[Skills::SmallGuns] = spec.skill;
    // Stops at the shorter of the two lists, so surplus modes in a spec are dropped and slots
    // beyond the spec keep what a new Weapon has. The submachine gun fills slots 0 and 1 and
    // leaves the rest alone.
    for (std::size_t m = 0; m < spec.modes.size() && m < gun->modes.size(); ++m) gun->modes[m] = spec.modes[m];
    return gun;
}

// The damage is low against the fighters' hit points so a fight takes many hits.
GunSpec rifleSpec() {
    // The magazine size also sets what a kit carries: a rifle kit loads 10 rounds and packs 10 x 6
    // = 60 more.
    return {"Rifle",
            art::kRifleSprite,
            ".223",
            10,
            3,
            7,
            5,
            20,
            8.0f,
            300,
            {aimable(gunMode("Single", "smallGuns", "Long", 60.0f, "None", 1, "Ranged Single", "Single"))},
            "rifle"};
}
// Asks for no skill, only strength 3. With 8 rounds a magazine, the pistol kit packs 48 spare
// rounds and the medic's, with half the spare magazines, 24.
GunSpec pistolSpec() {
    return {"Pistol",
            art::kPistolSprite,
            "9mm",
            8,
            2,
            5,
            3,
            0,
            2.5f,
            120,
            {gunMode("Single", "smallGuns", "Short", 25.0f, "None", 1, "Ranged Single Cheap", "Single")},
            "pistolLight"};
}
// The single shot comes first and so is mode 0; the burst is slot 1, with a shorter reach of 25
// against 30. At 5 rounds a burst, a magazine of 30 lasts six bursts.
GunSpec smgSpec() {
    return {"Submachine Gun",
            art::kSmgSprite,
            "10mm",
            30,
            2,
            6,
            4,
            30,
            5.0f,
            400,
            {gunMode("Single", "smallGuns", "Short", 30.0f, "None", 1, "Ranged Single", "Single"),
             gunMode("Burst", "smallGuns", "Short", 25.0f, "Burst", 5, "Ranged Burst", "Burst")},
            "SMGLight"};
}
// With two shells a load, the usual six spare loads would be 12 shells; the shotgun kit therefore
// multiplies by four and packs 2 x 24 = 48.
GunSpec shotgunSpec() {
    return {"Shotgun",
            art::kShotgunSprite,
            "12 ga. shell",
            2,
            6,
            14,
            5,
            25,
            7.0f,
            250,
            {gunMode("Single", "smallGuns", "Short", 20.0f, "Cone", 1, "Ranged Single", "Single")},
            "shotgun"};
}
// Has no single shot: its one mode sprays 10 rounds, so the magazine of 50 gives five attacks. It
// shares the rifle's sprite.
GunSpec machineGunSpec() {
    return {"Machine Gun",
            art::kRifleSprite,
            "7.62mm",
            50,
            4,
            9,
            7,
            40,
            14.0f,
            900,
            {gunMode("Spray", "bigGuns", "Long", 50.0f, "Spray", 10, "Ranged Spray", "Burst")},
            "heavy"};
}
// The ammunition type is the same text as the cell's display name, but makeRounds() takes the two
// separately, so renaming the cell for the player need not touch the type. One cell template holds
// 12, exactly a full magazine.
GunSpec laserSpec() {
    return {"Laser Pistol",
            art::kPistolSprite,
            "Small Energy Cell",
            12,
            5,
            10,
            3,
            40,
            2.0f,
            700,
            {gunMode("Single", "energyWeapons", "Short", 30.0f, "Straight", 1, "Ranged Single", "Single")},
            "pistolLaser"};
}
// Needs no ammunition, which is why the blades kit makes it as a plain item instead of a loaded
// gun. Both modes reach 1.5 and differ in action cost and animation.
GunSpec knifeSpec() {
    return {"Knife",
            art::kKnifeSprite,
            "None",
            0,
            1,
            6,
            2,
            0,
            1.0f,
            20,
            {gunMode("Slash", "meleeWeapons", "Melee", 1.5f, "None", 0, "Melee Cheap", "Slash"),
             gunMode("Thrust", "meleeWeapons", "Melee", 1.5f, "None", 0, "Melee", "Thrust")},
            "knife"};
}
// The grenade is itself what is thrown, so it has no magazine and its mode uses no rounds; kits
// carry several as a count on one item.
GunSpec grenadeSpec() {
    return {"Frag Grenade",
            art::kGrenadeSprite,
            "None",
            0,
            10,
            25,
            3,
            0,
            1.0f,
            60,
            {withImpactSound(gunMode("Throw", "throwing", "Thrown", 20.0f, "Radial", 0, "Throw", "Throw"),
                             "grenadeExplode")},
            "throw"};
}

// Makes a stack of ammunition. The name is what is shown, while the type is the text a gun's
// ammoType repeats.
Entity* makeRounds(const char* name, const char* type, std::int32_t count, float weight, std::int32_t value) {
    Ammo* rounds = item<Ammo>(name, art::kAmmoSprite, weight, value);
    if (rounds == nullptr) return nullptr;
    rounds->ammoType = type;
    // The stack's size as a template. The kits replace it: a loaded stack gets the gun's magazine
    // capacity, a spare one the capacity times the number of magazines.
    rounds->count = count;
    return rounds;
}

// Makes a piece of armour. The kind is a material, not a slot: the helmet and the metal armour
// both pass "Metal", the boots and the vest "Leather".
Entity* makeArmour(const char* name, const char* sprite, const char* kind, float weight, std::int32_t value,
                   std::int32_t strength) {
    Armour* armour = item<Armour>(name, sprite, weight, value);
    if (armour == nullptr) return nullptr;
    armour->itemType = kind;
    armour->requirements.stats[Stats::Strength] = strength;
    return armour;
}

/// A consumable of the category raising (or lowering) the attribute; only its first stage runs.
Entity* makeConsumable(const char* name, const char* sprite, const char* category, const char* attribute,
                       std::int32_t low, std::int32_t high, float weight, std::int32_t value,
                       std::int32_t addiction = 0) {
    // The category, such as "chems", "food" or "drink", and the attribute are given as text, so a
    // misspelt one still compiles.
    Consumable* dose = item<Consumable>(name, sprite, weight, value);
    if (dose == nullptr) return nullptr;
    dose->category = category;
    dose->effectedAttribute = attribute;
    // The two ends are signed and the low one comes first, also when the effect lowers the
    // attribute: the antidote passes -30 and -20 for poisonLevel, the medical kit 10 and 20 for
    // hitPoints.
    dose->minimum = low;
    dose->maximum = high;
    // Zero unless the caller gives it; the stimulant, with 20, is the one that does.
    dose->chanceOfAddiction = addiction;
    // The stages are all switched off before the primary one is switched on, so the result does
    // not depend on how a new Consumable starts. In the reverse order no stage would be left
    // enabled.
    for (Consumable::Stage& stage : dose->stages) stage.enabled = false;
    dose->stages[Consumable::Primary].enabled = true;
    return dose;
}

// Makes a kit for one skill, whose name goes into itemType. All such kits share the tool kit's
// sprite and differ in skill, uses, weight and value.
Entity* makeSkillKit(const char* name, const char* skill, std::int32_t uses, float weight, std::int32_t value) {
    SkillConsumable* kit = item<SkillConsumable>(name, art::kToolKitSprite, weight, value);
    if (kit == nullptr) return nullptr;
    kit->itemType = skill;
    kit->numberOfUses = uses;
    // Set to the same number as the total, so that a kit made from the template starts unused.
    kit->remainingUses = uses;
    return kit;
}

// Makes a trap whose kind goes into itemType, apart from the name shown. Weight 2, value 80 and
// the Traps skill of 20 are the same for each kind; a trap without a sprite of its own gets the
// mine's.
Entity* makeTrap(const char* name, const char* kind, std::int32_t low, std::int32_t high,
                 const char* sprite = art::kMineSprite) {
    Trap* trap = item<Trap>(name, sprite, 2.0f, 80);
    if (trap == nullptr) return nullptr;
    trap->itemType = kind;
    // The damage range, low end first. The beacon passes 0 for both.
    trap->minDamage = low;
    trap->maxDamage = high;
    trap->requirements.skills[Skills::Traps] = 20;
    return trap;
}

Entity* makeKey() {
    // Weightless, so any container holds it.
    Keys* key = item<Keys>("Store Room Key", art::kKeySprite, 0.0f, 0);
    // The tag is separate from the display name, so the key can be renamed for the player without
    // changing it. A failed creation skips this and is returned as null.
    if (key != nullptr) key->setTagName(String("store room"));
    return key;
}

// Sets its fields by itself because makeGun() creates a Weapon, and this has to be a
// VehicleWeapon. Weight and value are 0.
Entity* makeVehicleGun() {
    VehicleWeapon* gun = item<VehicleWeapon>("Tank Cannon", art::kTurretGunSprite, 0.0f, 0);
    if (gun == nullptr) return nullptr;
    gun->ammoType = "Rocket";
    gun->magazineCapacity = 10;
    gun->minimumDamage = 20;
    gun->maximumDamage = 40;
    // Fills slot 0 alone; other slots stay as created. At one round a shot, the magazine of 10
    // gives ten shots.
    gun->modes[0] = gunMode("Single", "bigGuns", "Long", 60.0f, "Radial", 1, "Ranged Single Expensive", "Single");
    return gun;
}

/// A plain door: shut, unlocked, opened by whoever uses it.
Entity* makeDoor() {
    // Made without item(), which would also set a weight and a value. Nothing here sets the lock
    // or the open state, so those come from a new Door.
    Door* door = Door::createRegistered();
    if (door == nullptr) return nullptr;
    door->displayName = "Door";
    door->spritePath = art::kDoorSprite;
    return door;
}

// ---- Characters ---------------------------------------------------------------------------

struct RaceSpec {
    // Goes into the actor's itemType and names the file, while displayName is what is shown: the
    // "Object" race is written to Object.ent and appears as "Dummy".
    const char* race;
    const char* displayName;
    const char* nature;
    std::int32_t stats[Stats::kCount];
    std::int32_t hitPoints;
};

// Stats are the start rows of the race's "statbase_" in tables/races.txt.
const RaceSpec kRaces[] = {
    {"Human", "Human", "Aggressive", {5, 5, 5, 5, 5, 5, 5}, 40},
    {"Sereth", "Sereth", "Guard", {4, 6, 4, 5, 6, 6, 5}, 35},
    {"Brakka", "Brakka", "Aggressive", {7, 4, 7, 3, 3, 4, 5}, 60},
    {"Vorrak", "Vorrak", "Animal", {8, 5, 7, 1, 2, 5, 5}, 70},
    {"Gearframe", "Gearframe", "RepairBot", {6, 6, 6, 2, 6, 4, 5}, 55},
    {"Dog", "Dog", "Animal", {4, 7, 5, 3, 2, 7, 5}, 30},
    {"Rat", "Rat", "Coward", {4, 4, 4, 1, 1, 4, 5}, 10},
    {"Object", "Dummy", "Wanderer", {1, 1, 1, 1, 1, 1, 1}, 5},
};

// A human as the campaign's encounters meet one: named for what it does.
const RaceSpec kRaider = {"Human", "Raider", "Aggressive", {5, 5, 5, 5, 5, 5, 5}, 40};

// Builds a character from its row, for the races and the raider alike. The row's race, stats and
// nature reach different places: the actor, its sheet and its brain.
Entity* makeCharacter(const RaceSpec& spec) {
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return nullptr;
    actor->displayName = spec.displayName;
    actor->itemType = spec.race;
    actor->spritePath = art::kFighterSprite;
    entitygenerator::fillCharacterSheet(*actor, spec.stats, spec.hitPoints);
    // The brain is an entity of its own, reached through the actor's attached handle. If it is
    // gone or is not a BaseAI, the cast gives null and the character is written without a nature
    // being set.
    if (auto* brain = dynamic_cast<BaseAI*>(liveEntity(actor->attached))) {
        brain->nature = spec.nature;
        // entityFileBytes() resets the think time of the actor, not of its brain. Without this the
        // brain's random start would differ from run to run and --check would report a change.
        brain->nextEngineThink = 0.0f;
    }
    return actor;
}

// Built from the race, so two rows of one race would share a file. The raider is a "Human" too,
// which is why main() gives it a path of its own.
std::string characterPath(const RaceSpec& spec) { return std::string("entities/characters/") + spec.race + ".ent"; }

struct ItemTemplate {
    const char* path;
    // Called when the file's bytes are wanted, not when the list is built, since an entity needs a
    // current world to be created in.
    std::function<Entity*()> make;
};

// The list of item files and how to make each; a new item template needs a row here. The starter
// kits name several of these paths as plain text, so a path changed here must be changed there as
// well.
std::vector<ItemTemplate> itemTemplates() {
    return {
        {kRifle, [] { return makeGun(rifleSpec()); }},
        {kPistol, [] { return makeGun(pistolSpec()); }},
        {"entities/items/weapons/smg.ent", [] { return makeGun(smgSpec()); }},
        {"entities/items/weapons/shotgun.ent", [] { return makeGun(shotgunSpec()); }},
        {"entities/items/weapons/machineGun.ent", [] { return makeGun(machineGunSpec()); }},
        {"entities/items/weapons/laserPistol.ent", [] { return makeGun(laserSpec()); }},
        {"entities/items/weapons/knife.ent", [] { return makeGun(knifeSpec()); }},
        {"entities/items/weapons/fragGrenade.ent", [] { return makeGun(grenadeSpec()); }},
        {kRifleRounds, [] { return makeRounds(".223 Rounds", ".223", 20, 0.5f, 40); }},
        {kPistolRounds, [] { return makeRounds("9mm Rounds", "9mm", 16, 0.3f, 20); }},
        {"entities/items/ammo/rounds10mm.ent", [] { return makeRounds("10mm Rounds", "10mm", 30, 0.4f, 30); }},
        {"entities/items/ammo/shells12ga.ent",
         [] { return makeRounds("Shotgun Shells", "12 ga. shell", 10, 0.5f, 25); }},
        {"entities/items/ammo/rounds762.ent", [] { return makeRounds("7.62mm Rounds", "7.62mm", 50, 1.0f, 60); }},
        {"entities/items/ammo/energyCell.ent",
         [] { return makeRounds("Small Energy Cell", "Small Energy Cell", 12, 0.2f, 50); }},
        {kVest, [] { return makeArmour("Padded Vest", art::kVestSprite, "Leather", 5.0f, 150, 3); }},
        {"entities/items/armour/metalArmour.ent",
         [] { return makeArmour("Metal Armour", art::kVestSprite, "Metal", 15.0f, 800, 6); }},
        {"entities/items/armour/helmet.ent",
         [] { return makeArmour("Helmet", art::kHelmetSprite, "Metal", 2.0f, 120, 4); }},
        {"entities/items/armour/boots.ent",
         [] { return makeArmour("Boots", art::kBootsSprite, "Leather", 1.5f, 40, 1); }},
        {kMedicalKit,
         [] { return makeConsumable("Medical Kit", art::kMedicalKitSprite, "chems", "hitPoints", 10, 20, 0.5f, 60); }},
        {"entities/items/drugs/stimulant.ent",
         [] { return makeConsumable("Stimulant", art::kPillsSprite, "chems", "actionPoints", 2, 4, 0.1f, 80, 20); }},
        {"entities/items/drugs/antidote.ent",
         [] { return makeConsumable("Antidote", art::kPillsSprite, "chems", "poisonLevel", -30, -20, 0.1f, 50); }},
        {"entities/items/drugs/radPurge.ent",
         [] { return makeConsumable("Rad Purge", art::kPillsSprite, "chems", "radPoints", -40, -25, 0.1f, 70); }},
        {"entities/items/drink/water.ent",
         [] { return makeConsumable("Water Flask", art::kBottleSprite, "drink", "hitPoints", 1, 2, 1.0f, 5); }},
        {"entities/items/food/rations.ent",
         [] { return makeConsumable("Rations", art::kFruitSprite, "food", "hitPoints", 2, 4, 0.5f, 8); }},
        {"entities/items/kits/firstAidKit.ent", [] { return makeSkillKit("First Aid Kit", "firstAid", 5, 1.0f, 100); }},
        {"entities/items/kits/doctorBag.ent", [] { return makeSkillKit("Doctor's Bag", "doctor", 3, 3.0f, 250); }},
        {"entities/items/kits/toolKit.ent", [] { return makeSkillKit("Tool Kit", "repair", 5, 4.0f, 200); }},
        {"entities/items/kits/lockpick.ent",
         [] { return item<Lockpick>("Lock Picks", art::kLockpickSprite, 0.2f, 60); }},
        {"entities/items/kits/sparePart.ent",
         [] { return item<RepairObject>("Spare Part", art::kToolKitSprite, 3.0f, 90); }},
        {"entities/items/misc/rope.ent", [] { return item<GenericItem>("Rope", art::kToolKitSprite, 2.0f, 10); }},
        // Money is known by its name: one unit is worth one.
        {"entities/items/money/scripQEL.ent", [] { return item<GenericItem>("scripQEL", art::kDiskSprite, 0.0f, 1); }},
        {"entities/items/money/pullTabs.ent",
         [] { return item<GenericItem>("pullTabs", art::kPullTabsSprite, 0.0f, 1); }},
        {kStoreKey, makeKey},
        {"entities/items/misc/captureFlag.ent", [] { return item<CaptureInvItem>("Flag", art::kFlagSprite, 1.0f, 0); }},
        {kPressureMine, [] { return makeTrap("Pressure Mine", "Pressure Mine", 8, 14, art::kPressureMineSprite); }},
        {"entities/items/traps/timerMine.ent",
         [] { return makeTrap("Timer Mine", "Timer Mine", 10, 20, art::kTimerMineSprite); }},
        {"entities/items/traps/triggerMine.ent",
         [] { return makeTrap("Trigger Mine", "Trigger Mine", 10, 20, art::kTriggerMineSprite); }},
        {"entities/items/traps/trapTrigger.ent",
         [] { return item<TrapTrigger>("Trap Trigger", art::kTrapTriggerSprite, 0.5f, 40); }},
        {kItemTrap, [] { return makeTrap("Item Trap", "Item Trap", 10, 20); }},
        {kDeadboy, [] { return makeTrap("Deadboy", "Deadboy", 12, 24); }},
        // A beacon only times out: it hurts nobody.
        {kBeacon, [] { return makeTrap("Beacon", "Beacon", 0, 0); }},
        {"entities/items/vehicle/controls.ent",
         [] { return item<VehicleController>("Vehicle Controls", art::kControlsSprite, 0.0f, 0); }},
        {"entities/items/vehicle/tankCannon.ent", makeVehicleGun},
        {kDoor, makeDoor},
    };
}

// Gives a heading line starting with "//" and then the paths in the order given, each ending in a
// newline, the last one included. An empty list gives the heading alone.
std::string listText(const char* title, const std::vector<std::string>& paths) {
    std::string text = std::string("// ") + title + ": one template path a line.\n";
    for (const std::string& path : paths) text += path + "\n";
    return text;
}

}  // namespace

// Gathers one job for each file, a path and a function giving its bytes, and then hands them all
// over. No entity is made while the jobs are gathered.
int main(int argc, char** argv) {
    std::vector<entitygenerator::GeneratedFile> files;
    for (ItemTemplate& t : itemTemplates()) {
        // The maker is copied into the job because the list it comes from ends with this loop,
        // while the job runs later; a reference to t would dangle by then.
        files.push_back({t.path, [make = t.make](World& world) { return entityFileBytes(world, make); }});
    }
    for (const RaceSpec& race : kRaces) {
        // Here a reference is enough: kRaces lives as long as the program, and the inner function
        // is used up within the outer call.
        files.push_back({characterPath(race), [&race](World& world) {
                             return entityFileBytes(world, [&race] { return makeCharacter(race); });
                         }});
    }
    // Kept out of kRaces because the loop above would write it over the human's file.
    files.push_back(
        {kRaiderCharacter, [](World& world) { return entityFileBytes(world, [] { return makeCharacter(kRaider); }); }});
    std::vector<std::string> recruits;
    // Five of the eight races are offered; Vorrak, Rat and Object are not. The paths are spelled
    // as characterPath() builds them and must stay in step with it.
    for (const char* race : {"Human", "Sereth", "Brakka", "Gearframe", "Dog"})
        recruits.push_back(std::string("entities/characters/") + race + ".ent");
    // Each path here is also a row of itemTemplates(); an item added to the stock needs its
    // template there.
    const std::vector<std::string> stock = {kPistol,
                                            kRifle,
                                            kPistolRounds,
                                            kRifleRounds,
                                            kVest,
                                            kMedicalKit,
                                            "entities/items/kits/firstAidKit.ent",
                                            "entities/items/drugs/antidote.ent"};
    // A list is plain text, so the world goes unused, and the job holds its own copy of the paths.
    files.push_back({kRecruitList,
                     [recruits](World&) { return listText("Characters the campaign offers as recruits", recruits); }});
    files.push_back(
        {kQuartermasterList, [stock](World&) { return listText("The quartermaster's starting stock", stock); }});
    // Its result is the exit code, which with --check tells whether the files are current.
    return entitygenerator::generateFiles(argc, argv, "make_starter_templates", files);
}

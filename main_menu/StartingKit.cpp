/*
 * Holds the table of starting items and hands the right parts of it to a character. The rows lie
 * group after group in one array, and a group is found by adding up the sizes of those before it.
 * giveStartingKit walks the common group and then those of the tagged skills, passing each row to
 * giveStartingItem, which makes the entity, puts it in the inventory and equips it if the row
 * names a slot. Loading the hand weapon comes last, since it needs the gun and its rounds in
 * place.
 */
#include "main_menu/StartingKit.h"

#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"

namespace startingkit {
namespace {

// The rows keep these pointers as they are. String literals live as long as the program, so the
// paths handed out by group() and templatePaths() stay valid.
constexpr const char* kPistol = "entities/items/weapons/pistol.ent";
constexpr const char* kRifle = "entities/items/weapons/rifle.ent";
constexpr const char* kMachineGun = "entities/items/weapons/machineGun.ent";
constexpr const char* kLaserPistol = "entities/items/weapons/laserPistol.ent";
constexpr const char* kSmg = "entities/items/weapons/smg.ent";
constexpr const char* kShotgun = "entities/items/weapons/shotgun.ent";
constexpr const char* kKnife = "entities/items/weapons/knife.ent";
constexpr const char* kGrenade = "entities/items/weapons/fragGrenade.ent";
constexpr const char* kRounds9mm = "entities/items/ammo/rounds9mm.ent";
constexpr const char* kRounds10mm = "entities/items/ammo/rounds10mm.ent";
constexpr const char* kRounds223 = "entities/items/ammo/rounds223.ent";
constexpr const char* kRounds762 = "entities/items/ammo/rounds762.ent";
constexpr const char* kShells = "entities/items/ammo/shells12ga.ent";
constexpr const char* kEnergyCell = "entities/items/ammo/energyCell.ent";
constexpr const char* kVest = "entities/items/armour/paddedVest.ent";
constexpr const char* kHelmet = "entities/items/armour/helmet.ent";
constexpr const char* kBoots = "entities/items/armour/boots.ent";
constexpr const char* kMedicalKit = "entities/items/drugs/medicalKit.ent";
constexpr const char* kAntidote = "entities/items/drugs/antidote.ent";
constexpr const char* kRadPurge = "entities/items/drugs/radPurge.ent";
constexpr const char* kStimulant = "entities/items/drugs/stimulant.ent";
constexpr const char* kWater = "entities/items/drink/water.ent";
constexpr const char* kRations = "entities/items/food/rations.ent";
constexpr const char* kFruit = "entities/items/food/fruitFood.ent";
constexpr const char* kFirstAidKit = "entities/items/kits/firstAidKit.ent";
constexpr const char* kDoctorBag = "entities/items/kits/doctorBag.ent";
constexpr const char* kLockpick = "entities/items/kits/lockpick.ent";
constexpr const char* kToolKit = "entities/items/kits/toolKit.ent";
constexpr const char* kSparePart = "entities/items/kits/sparePart.ent";
constexpr const char* kFieldMedicine = "entities/items/books/fieldMedicine.ent";
constexpr const char* kStoreRoomKey = "entities/items/keys/storeRoomKey.ent";
constexpr const char* kGeiger = "entities/items/misc/geigerCounter.ent";
constexpr const char* kRope = "entities/items/misc/rope.ent";
constexpr const char* kSurveyDisk = "entities/items/misc/surveyDisk.ent";
constexpr const char* kTimerMine = "entities/items/traps/timerMine.ent";
constexpr const char* kTriggerMine = "entities/items/traps/triggerMine.ent";
constexpr const char* kTrapTrigger = "entities/items/traps/trapTrigger.ent";
constexpr const char* kPressureMine = "entities/items/traps/pressureMine.ent";

// Slot 0 is also the hand loadHandWeapon looks in, so a gun meant to start loaded has to be
// equipped there.
constexpr std::int32_t kFirstHand = 0;
constexpr std::int32_t kSecondHand = 1;
constexpr std::int32_t kArmourSlot = 2;

// The rows, group after group; kGroupSizes says where each group ends.
constexpr std::array<KitRow, kRowCount> kRows = {{
    // Everyone.
    {kPistol, 1, kFirstHand},
    {kMedicalKit, 1, kSecondHand},
    {kVest, 1, kArmourSlot},
    {kRounds9mm, 48, kCarried},
    {kWater, 1, kCarried},
    {kRations, 1, kCarried},
    // Small guns.
    {kRifle, 1, kFirstHand},
    {kRounds223, 40, kCarried},
    // Big guns.
    {kMachineGun, 1, kCarried},
    {kRounds762, 60, kCarried},
    // Energy weapons.
    {kLaserPistol, 1, kCarried},
    {kEnergyCell, 30, kCarried},
    // Unarmed.
    {kStimulant, 2, kCarried},
    {kBoots, 1, kCarried},
    {kHelmet, 1, kCarried},
    // Melee weapons.
    {kKnife, 1, kSecondHand},
    {kStimulant, 1, kCarried},
    // Throwing.
    {kGrenade, 4, kCarried},
    {kRope, 1, kCarried},
    {kWater, 1, kCarried},
    // First aid.
    {kFirstAidKit, 2, kCarried},
    {kFieldMedicine, 1, kCarried},
    {kMedicalKit, 1, kCarried},
    // Doctor.
    {kDoctorBag, 1, kCarried},
    {kAntidote, 2, kCarried},
    {kRadPurge, 1, kCarried},
    // Sneak.
    {kSmg, 1, kCarried},
    // Lockpick.
    {kLockpick, 1, kCarried},
    {kStoreRoomKey, 1, kCarried},
    // Steal.
    {kLockpick, 1, kCarried},
    {kRounds10mm, 30, kCarried},
    // Traps.
    {kTimerMine, 2, kCarried},
    {kTriggerMine, 1, kCarried},
    {kTrapTrigger, 1, kCarried},
    // Science.
    {kGeiger, 1, kCarried},
    {kSurveyDisk, 1, kCarried},
    {kRadPurge, 1, kCarried},
    // Repair.
    {kToolKit, 1, kCarried},
    {kSparePart, 3, kCarried},
    {kPressureMine, 1, kCarried},
    // Pilot.
    {kHelmet, 1, kCarried},
    {kBoots, 1, kCarried},
    {kWater, 2, kCarried},
    {kRations, 2, kCarried},
    // Barter.
    {kFruit, 3, kCarried},
    {kWater, 2, kCarried},
    {kStimulant, 1, kCarried},
    // Gambling.
    {kShotgun, 1, kCarried},
    // Outdoorsman.
    {kShells, 12, kCarried},
    {kRope, 1, kCarried},
}};

// Entry i is the number of rows in group i, in the order of the blocks above. A new row raises
// both its block's entry and kRowCount. A row counted in a neighbouring entry keeps the sum right
// but moves the border between the two groups.
constexpr std::array<std::size_t, kGroupCount> kGroupSizes = {6, 2, 2, 2, 3, 2, 3, 3, 3, 1, 2, 2, 3, 3, 3, 4, 3, 1, 2};

// Evaluated at compile time for the check below: 6 + 2 + 2 + 2 + 3 and so on up to 50.
constexpr std::size_t rowsInGroups() {
    std::size_t total = 0;
    for (std::size_t size : kGroupSizes) total += size;
    return total;
}
// With the sum equal to kRowCount the last group ends exactly at the end of the table, which keeps
// the subspan in group() within range.
static_assert(rowsInGroups() == kRowCount, "every row belongs to one group");
// giveStartingKit asks for group skill + 1, so a new skill needs an entry of its own in
// kGroupSizes, even if that entry is 0.
static_assert(kGroupCount == 1 + Skills::kCount, "one group for everyone, then one per skill");

}  // namespace

// Group 2, for example, starts at 6 + 2 = 8 and has 2 rows: the machine gun and its 60 rounds. An
// index of 19 or more gives an empty span, so a loop over it does nothing.
std::span<const KitRow> group(std::size_t index) {
    if (index >= kGroupCount) return {};
    std::size_t first = 0;
    for (std::size_t i = 0; i < index; ++i) first += kGroupSizes[i];
    return std::span<const KitRow>(kRows).subspan(first, kGroupSizes[index]);
}

// The list is built on the first call and kept in a static, because the returned span only points
// at it.
std::span<const char* const> templatePaths() {
    static const std::vector<const char*> paths = [] {
        std::vector<const char*> once;
        for (const KitRow& row : kRows) {
            bool seen = false;
            // Compares the text, not the pointers. Water stands in four rows of the table and is
            // listed once.
            for (const char* path : once) seen = seen || String(path) == row.templatePath;
            if (!seen) once.push_back(row.templatePath);
        }
        return once;
    }();
    return paths;
}

}  // namespace startingkit

// The character is looked up before the item is made, so a dead handle leaves no ownerless entity
// behind.
void giveStartingItem(EntityHandle character, const String& templatePath, std::int32_t count, std::int32_t equipSlot) {
    Entity* holder = liveEntity(character);
    if (holder == nullptr) return;
    Entity* item = liveEntity(createEntityFromFile(templatePath, -1));
    if (item == nullptr) return;
    // The count is set before the inventory sees the item, so a stack it joins there grows by the
    // full amount.
    item->setCount(count);
    const ActionResult added = holder->addToInventory(item->getHandle(), count, 0);
    if (added.code != 0) {
        // Nobody holds it: it would stay in the World as an item out of play.
        if (liveEntity(item->getHandle()) != nullptr) item->remove();
        return;
    }
    // kCarried is -1, so rows without a slot end here, in the inventory but not equipped.
    if (equipSlot < 0) return;
    // A stack the item joined is what gets equipped.
    const EntityHandle carried = liveEntity(added.subject) != nullptr ? added.subject : item->getHandle();
    // The slot may have been asked for before: with the first skill tagged, the rifle row names
    // slot 0 after the pistol row did.
    holder->equip(carried, equipSlot, 0);
}

namespace {

/// The gun in the first hand loaded from rounds carried for it: a new
/// character starts ready to fire, the rest of the rounds spare.
void loadHandWeapon(EntityHandle character) {
    Entity* holder = liveEntity(character);
    if (holder == nullptr) return;
    Entity* weapon = liveEntity(holder->getHandItem(0));
    // A gun that already holds rounds is left as it is, and so is a hand item that is no weapon.
    if (weapon == nullptr || !weapon->isWeapon() || weapon->getAmmoCount() > 0) return;
    for (EntityHandle carried : holder->getInventory(false)) {
        Entity* rounds = liveEntity(carried);
        if (rounds == nullptr || !rounds->isAmmo()) continue;
        // The first stack the gun accepts ends the search. A refused one is passed over, so the
        // order of the inventory decides which of several fitting stacks is used.
        if (weapon->loadAmmo(carried, character).code == 0) return;
    }
}

}  // namespace

void giveStartingKit(EntityHandle character) {
    for (const startingkit::KitRow& row : startingkit::group(0))
        giveStartingItem(character, String(row.templatePath), row.count, row.equipSlot);
    Entity* holder = liveEntity(character);
    if (holder == nullptr) return;
    // A copy, so that nothing the items below do to the character's attributes can change which
    // groups are given.
    const Attributes attributes = holder->getAttributes();
    for (int skill = 0; skill < Skills::kCount; ++skill) {
        // Skill i has group i + 1, because group 0 is the common one: tagging skill 0 adds the
        // rifle and its 40 rounds.
        if (attributes.skills.tags[static_cast<std::size_t>(skill)] == 0) continue;
        for (const startingkit::KitRow& row : startingkit::group(static_cast<std::size_t>(skill) + 1))
            giveStartingItem(character, String(row.templatePath), row.count, row.equipSlot);
    }
    loadHandWeapon(character);
}

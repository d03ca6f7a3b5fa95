/*
 * Holds the fixed tables of the combat and character rules and answers questions about them by
 * name, index or threshold. An action's cost runs from its name to a table row, then to the row's
 * base cost plus a change drawn from the actor's perks and traits. Functions that take an actor or
 * listener resolve the handle through ruleHooks() and fall back to a default Attributes record
 * when it names nothing. An unknown name gets a neutral answer in some lookups and a log line or
 * warning in others. The make...Modifiers functions alter the record they are given.
 */
#include "game/core/Tables.h"

#include "engine/report/ErrorReporter.h"
#include "game/core/GameData.h"
#include "game/core/RuleHooks.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"

namespace Tables {

// Each row holds kind, attack class, name and base cost. Kind 1 marks the attacks and kind 2 the
// skill actions; the class decides which perks and traits change the cost in
// actionCostModifierFor.
const ActionType ActionTypes[kActionTypeCount] = {
    {1, 1, "H2H (Jab)", 6},
    {1, 1, "H2H (Kick)", 4},
    {1, 1, "H2H (Punch)", 3},
    {1, 1, "H2H (Side Kick)", 4},
    {1, 1, "H2H Expensive (Jab)", 8},
    {1, 1, "H2H Expensive (Punch)", 4},
    {1, 1, "H2H Expensive (Side Kick)", 6},
    {1, 2, "Melee Cheap", 3},
    {1, 2, "Melee", 4},
    {1, 2, "Melee Expensive", 5},
    {1, 5, "Ranged Burst", 5},
    {1, 5, "Ranged Spray", 6},
    {1, 4, "Ranged Single Cheap", 3},
    {1, 4, "Ranged Single", 4},
    {1, 4, "Ranged Single Expensive", 6},
    {1, 4, "Set Trap", 4},
    {1, 3, "Throw", 3},
    {1, 3, "Throw Expensive", 6},
    {0, 0, "drop", 1},
    {0, 0, "pickup", 1},
    {0, 0, "moveItem", 1},
    {0, 0, "reload", 2},
    {0, 0, "useItem", 1},
    {0, 0, "activate", 2},
    {0, 6, "equip", 2},
    {0, 6, "unEquip", 2},
    {0, 0, "disembark", 0},
    {0, 0, "embark", 2},
    {0, 0, "driver", 3},
    {0, 0, "getup", 2},
    {0, 0, "stance", 2},
    {0, 0, "targeted", 1},
    {2, 0, "firstAid", 10},
    {2, 0, "doctor", 15},
    {0, 0, "sneak", 2},
    {0, 0, "lockpick", 2},
    {0, 0, "steal", 2},
    {0, 0, "traps", 4},
    {0, 0, "science", 2},
    {2, 0, "repair", 15},
    {0, 0, "barter", 2},
    {0, 0, "", 0},
    {0, 0, "", 0},
};

// Row 0 is also the answer for an unknown name, so its two figures must stay 0.
const BodyLocation bodyLocations[kBodyLocationCount] = {
    {"", 0, 0},          {"Torso", 0, 3},  {"Head", 20, 10},    {"Eyes", 30, 30},     {"Right Arm", 15, 7},
    {"Left Arm", 15, 7}, {"Groin", 15, 8}, {"Left Leg", 10, 5}, {"Right Leg", 10, 5},
};

const AmmoVariant ammoVariants[kAmmoVariantCount] = {
    {"None", 1.0f, 1.0f},      {"Armor Piercing", 1.0f, 0.5f}, {"Hollow Point", 1.5f, 1.5f}, {"Jacketed", 1.2f, 0.8f},
    {"Frangible", 2.0f, 1.5f}, {"Tungsten", 1.1f, 0.2f},       {"Rubber", 0.5f, 1.2f},       {"Incendiary", 1.3f, 1.0f},
    {"Subsonic", 0.9f, 1.0f},  {"Overcharged", 2.5f, 0.7f},    {"Depleted", 3.0f, 0.3f},     {"Blank", 0.0f, 1.0f},
};

// The order is the ranking: compareRanks subtracts positions, so a rank inserted in the middle
// shifts all the later ones.
const char* const rankNames[kRankCount] = {
    "Recruit", "Private", "Corporal",  "Sergeant", "StaffSergeant", "Lieutenant", "Captain",
    "Major",   "Colonel", "Brigadier", "General",  "Marshal",       "Commander",  "Paragon",
};

// Thresholds must fall from row to row, because getReputationTitle walks the table from either end
// and stops at the first row that fits.
const ReputationTitle reputationTitles[kReputationTitleCount] = {
    {"rep_legend", 1000}, {"rep_hero", 600},  {"rep_champion", 300}, {"rep_trusted", 100}, {"rep_neutral", 0},
    {"rep_shady", -100},  {"rep_thug", -300}, {"rep_villain", -600}, {"rep_fiend", -1000},
};

const std::array<const char*, 7> rangeClasses = {"Hand2Hand", "Melee", "Thrown", "Short", "Long", "Scoped", "OnlyLong"};
const std::array<const char*, 10> modeAnimationNames = {"Single", "Burst", "Throw", "Swing", "Slash",
                                                        "Thrust", "One",   "Two",   "Three", "Four"};
const std::array<const char*, 11> weaponSoundTypes = {"None",  "Knife", "Club",    "Spear",  "Pistol", "SMG",
                                                      "Rifle", "Heavy", "Minigun", "Rocket", "Unarmed"};
const std::array<const char*, 6> spreadKinds = {"None", "Straight", "Cone", "Burst", "Spray", "Radial"};
const std::array<const char*, 6> damageTypes = {"normal", "energy", "fire", "gas", "explode", "electrical"};
const std::array<const char*, 5> specialDamageTypes = {"normal", "knockover", "stun", "poison", "radiation"};
const std::array<const char*, 2> weaponPerks = {"None", "Night Scope"};
const std::array<const char*, 20> ammoCalibres = {
    "None",       "9mm",    "10mm",         "5.56mm",    ".45 cal",   ".44 cal",           "7.62mm",
    "12 gauge",   "4.7mm",  ".223 cal",     "2mm EC",    "14mm",      "Small Cell",        "Micro Cell",
    "Power Pack", "Rocket", "40mm Grenade", "Fuel Tank", "Flechette", "Needler Cartridge",
};
const std::array<const char*, 6> trapKinds = {"Pressure Mine", "Timer Mine", "Trigger Mine",
                                              "Item Trap",     "Deadboy",    "Beacon"};
// Taken from Skills::names so that these texts cannot drift from the first six skills.
const std::array<const char*, 6> weaponSkills = {Skills::names[0], Skills::names[1], Skills::names[2],
                                                 Skills::names[3], Skills::names[4], Skills::names[5]};

namespace {

constexpr const char* kTablesSource = "game/core/tables";

// Perks and optional traits the costs follow.
constexpr int kQuickHands = 1;
constexpr int kQuickTrigger = 5;
constexpr int kQuickPockets = 39;
constexpr int kStanceMaster = 75;
constexpr int kFieldSurgeon = 86;
// This and kHeavyHanded are optional trait numbers, tested with optionalTraits.has; the other
// constants here index the perks array.
constexpr int kFastShot = 7;
constexpr int kHeavyHanded = 24;
constexpr int kThrowingPerk = 30;

/// The actor's current attributes; the null entity's zeros for a stale handle.
const Attributes& attributesOf(EntityHandle actor) {
    // Static because the function returns a reference, which must outlive the call.
    static const Attributes none;
    // The handle was passed by value, so when the resolver clears a stale one the caller's own
    // handle stays as it was.
    Entity* entity = ruleHooks().resolve(actor);
    return entity != nullptr ? entity->getAttributes() : none;
}

int actionRow(const String& name) {
    for (int i = 0; i < kActionTypeCount; ++i) {
        if (name == ActionTypes[i].name) return i;
    }
    return -1;
}

// Keeps an unknown name apart as -1, which compareRanks reports and findRankIndex turns into 0.
int rankIndex(const String& name) {
    for (int i = 0; i < kRankCount; ++i) {
        if (name == rankNames[i]) return i;
    }
    return -1;
}

}  // namespace

// Gives the change to add to a row's cost, not the cost itself; a row outside the table gives 0.
// "Ranged Burst" has class 5 and costs 5, so an actor with both kQuickTrigger and kFastShot gets
// -2 here and getActionCost answers 3.
std::int32_t actionCostModifierFor(int row, const Attributes& a) {
    if (row < 0 || row >= kActionTypeCount) return 0;
    const ActionType& type = ActionTypes[row];
    const std::int32_t c = type.attackClass;
    const String name(type.name);
    std::int32_t m = 0;
    if (a.perks[kQuickHands] != 0 && (c == 1 || c == 2)) m = -1;
    if (a.perks[kQuickTrigger] != 0 && (c == 3 || c == 4 || c == 5)) m -= 1;
    // Whole-number half of the base cost: equip costs 2, so the change is -1.
    if (a.perks[kQuickPockets] != 0 && c == 6) m -= type.cost / 2;
    if (a.optionalTraits.has(kFastShot) && (c == 3 || c == 4 || c == 5)) m -= 1;
    // There is no class test here, so the extra point falls on every row, reload and stance
    // included.
    if (a.optionalTraits.has(kHeavyHanded)) m += 1;
    if (a.perks[kStanceMaster] != 0 && name == "stance") m -= 1;
    // Scales with the perk's value, where the perk tests above only ask whether it is set: at 2,
    // firstAid changes by -4, from 10 to 6. The changes gathered so far stay in the sum.
    if ((name == "firstAid" || name == "doctor") && a.perks[kFieldSurgeon] != 0) return m - 2 * a.perks[kFieldSurgeon];
    return m;
}

std::int32_t getActionCostModifier(int row, EntityHandle actor) {
    // A copy: the actor's record may change under a later call.
    const Attributes a = attributesOf(actor);
    return actionCostModifierFor(row, a);
}

std::int32_t getActionCost(const String& name, EntityHandle actor) {
    const int row = actionRow(name);
    // Must come before the table is indexed, since actionRow answers -1 for an unknown name. The 0
    // returned is also the base cost of disembark, so only the log line tells the two cases apart.
    if (row < 0) {
        String line;
        line.format("Tables::ActionTypes cannot find cost for action: %s", name.c_str());
        ruleHooks().log(line.c_str());
        return 0;
    }
    return ActionTypes[row].cost + getActionCostModifier(row, actor);
}

// Goes by the kind column alone: firstAid, doctor and repair are skill actions here, while sneak
// and lockpick have kind 0 and answer false.
bool isSkillAction(const String& name) {
    for (const ActionType& type : ActionTypes) {
        if (type.kind == 2 && name == type.name) return true;
    }
    return false;
}

// Appends in table order without clearing the list, so entries already there stay.
void listAttackActions(std::vector<String>& list) {
    for (const ActionType& type : ActionTypes) {
        if (type.kind == 1) list.emplace_back(type.name);
    }
}

// An unknown name answers row 0 and not -1, which lets the penalty and bonus lookups index the
// table without a check; both then give 0.
std::int32_t findBodyLocation(const String& name) {
    for (int i = 0; i < kBodyLocationCount; ++i) {
        if (name == bodyLocations[i].name) return i;
    }
    return 0;
}

String getBodyLocationName(std::int32_t index) {
    if (index < 0) index = 0;
    // An index past the end names the last location, unlike an unknown name in findBodyLocation,
    // which falls back to row 0.
    if (index >= kBodyLocationCount) index = kBodyLocationCount - 1;
    return String(bodyLocations[index].name);
}

std::int32_t getBodyLocationPenalty(const String& name) { return bodyLocations[findBodyLocation(name)].aimedPenalty; }
std::int32_t getBodyLocationCritBonus(const String& name) {
    return bodyLocations[findBodyLocation(name)].criticalBonus;
}

void listAmmoVariants(std::vector<String>& list) {
    for (const AmmoVariant& v : ammoVariants) list.emplace_back(v.name);
}

// An unknown variant answers 1, which leaves a multiplied value as it was, the same as the "None"
// row.
float getAmmoDamageMultiplier(const String& name) {
    for (const AmmoVariant& v : ammoVariants) {
        if (name == v.name) return v.damageMultiplier;
    }
    return 1.0f;
}

float getAmmoArmourMultiplier(const String& name) {
    for (const AmmoVariant& v : ammoVariants) {
        if (name == v.name) return v.armourMultiplier;
    }
    return 1.0f;
}

String getHealthStatusKey(float fraction) {
    static const struct {
        const char* key;
        float threshold;
    } rows[] = {{"healthStatus0", 1.0f},
                {"healthStatus1", 0.66f},
                {"healthStatus2", 0.33f},
                {"healthStatus3", 0.0f},
                {"healthStatus4", 0.0f}};
    // Written as "not above 0" so that NaN lands on the last key.
    if (!(fraction > 0.0f)) return String(rows[4].key);
    // The thresholds fall, so the first one reached wins: 0.5 misses 0.66, passes 0.33 and gives
    // "healthStatus2". The fourth row's 0 catches every smaller positive fraction, so
    // "healthStatus4" is left to the check above.
    for (const auto& row : rows) {
        if (fraction >= row.threshold) return String(row.key);
    }
    return String(rows[4].key);
}

// An unknown name counts as the first rank, with no warning; compareRanks is the one that reports
// it.
std::int32_t findRankIndex(const String& name) {
    const int i = rankIndex(name);
    return i < 0 ? 0 : i;
}

std::int32_t compareRanks(const String& first, const String& second) {
    const int i1 = rankIndex(first);
    const int i2 = rankIndex(second);
    if (i1 < 0) {
        reportWarning(kTablesSource, 577, "Invalid rank given to QELRank: %s", first.c_str());
        return 0;
    }
    if (i2 < 0) {
        reportWarning(kTablesSource, 582, "Invalid rank given to QELRank: %s", second.c_str());
        return 0;
    }
    // Positive when the second rank stands higher: Private at 1 against Sergeant at 3 gives 2.
    // Equal ranks give 0, and so does an invalid name, after a warning.
    return i2 - i1;
}

String getReputationTitle(std::int32_t v) {
    // A positive value must exceed a threshold to earn its title: 1000 is still "rep_hero" and
    // 1001 is "rep_legend". The 0 row catches every smaller positive value, so this loop always
    // returns.
    if (v > 0) {
        for (const ReputationTitle& row : reputationTitles) {
            if (row.threshold < v) return String(row.title);
        }
    }
    // Zero and negative values climb from the bottom to the first threshold not below them. So
    // -100 is "rep_shady", -99 is already "rep_neutral", and anything under -1000 stays on the
    // last row.
    int row = kReputationTitleCount - 1;
    while (row > 0 && reputationTitles[row].threshold < v) --row;
    return String(reputationTitles[row].title);
}

bool isOrganicRace(int race) {
    // Answered before the lookups, which would warn about an index outside the race table.
    if (race < 0) return false;
    if (gameData().getTraitType(race) == "Gearframe") return false;
    const String name = gameData().getRaceType(race);
    // These machines are told apart by race name, so a new vehicle or turret race counts as
    // organic until it is added here or has the "Gearframe" trait type.
    for (const char* machine : {"GunTurret01", "GunTurret02", "Tank", "Hummer", "Scouter", "APC", "Car", "DuneBuggy"}) {
        if (name == machine) return false;
    }
    return true;
}

float getThrowRange(EntityHandle actor) {
    const Attributes& a = attributesOf(actor);
    const float s = static_cast<float>(a.stats[Stats::Strength]);
    const float p = static_cast<float>(a.perks[kThrowingPerk]);
    // Each point of the perk is worth two points of Strength. Strength 5 with the perk at 1 gives
    // (5 + 2) * 2 + 10 = 24; a stale handle's zeros give the bare 10.
    return (s + 2.0f * p) * 2.0f + 10.0f;
}

// Builds a sound name from the weapon text and the attack text. Several weapons ignore the attack:
// "baton" borrows the club's sound, and "powerFist", "club" and "prod" answer their own name.
// "spear" and "knife" know two cases, so "Throw" gives "spearThrow" and any other attack
// "spearStab". The rest simply join both texts.
String attackSoundName(const String& k, const String& a) {
    if (k == "baton") return String("club");
    if (k == "powerFist" || k == "club" || k == "prod") return k;
    if (k == "ripper") return k + "single";
    if (k == "spear" || k == "knife") return k + (a == "Throw" ? "Throw" : "Stab");
    if (k == "throw") return String("Throw");
    return k + a;
}

// Whole-number division drops the remainder, so 19 gives 1 and anything from -9 to 9 gives 0.
std::int32_t valueToPoints(std::int32_t value) { return value / 10; }
std::int32_t valueToBarterCurrency(std::int32_t value) { return value; }
std::int32_t valueToScripCurrency(std::int32_t value) { return value; }

// The changes are added to what the record already holds, so a second call on the same record
// counts them twice. The same goes for the other modifier functions below.
void makeCrouchModifiers(Attributes& a) {
    a.derived[Derived::ArmorClass] += 2;
    a.skills[Skills::SmallGuns] += 5;
    a.skills[Skills::BigGuns] += 5;
    a.skills[Skills::EnergyWeapons] += 5;
    a.skills[Skills::Unarmed] -= 30;
    a.skills[Skills::MeleeWeapons] -= 20;
}

// A stronger trade than crouching: gun skills gain 15 where crouching gives 5, while Unarmed and
// MeleeWeapons both lose 50.
void makeProneModifiers(Attributes& a) {
    a.derived[Derived::ArmorClass] += 4;
    a.skills[Skills::SmallGuns] += 15;
    a.skills[Skills::BigGuns] += 15;
    a.skills[Skills::EnergyWeapons] += 15;
    a.skills[Skills::Unarmed] -= 50;
    a.skills[Skills::MeleeWeapons] -= 50;
}

void makeSolitaryModifiers(Attributes& a) { a.skills.addToAll(10); }
void makeCompanionModifiers(Attributes& a) { a.skills.addToAll(10); }

void makeLeaderAllyModifiers(Attributes& a) {
    a.stats[Stats::Agility] += 1;
    a.derived[Derived::ArmorClass] += 10;
}

void makeAllyTraitModifiers(Attributes& a) { a.stats[Stats::Perception] -= 2; }

void makeDrunkModifiers(Attributes& a) {
    a.stats[Stats::Perception] -= 4;
    a.stats[Stats::Agility] -= 1;
    a.skills[Skills::Pilot] -= 20;
}

}  // namespace Tables

// Gives the hearing area as a centre and a range, with the centre moved ahead of the listener so
// that hearing reaches further in front than behind. A handle that names nothing still fills both
// outputs, from default attributes and default vectors.
void computeHearingRange(EntityHandle listener, Vector3& centre, float& range) {
    Entity* entity = ruleHooks().resolve(listener);
    static const Attributes none;
    const Attributes& a = entity != nullptr ? entity->getAttributes() : none;
    range = static_cast<float>(a.stats[Stats::Perception]) * 2.5f + 2.0f;
    const Vector3 at = entity != nullptr ? entity->getPosition() : Vector3();
    const Vector3 facing = entity != nullptr ? entity->orientation.row(2) : Vector3();
    // Perception 5 gives a range of 14.5 and moves the centre 5.8 along the facing row, so with a
    // unit-length facing hearing reaches 20.3 ahead and 8.7 behind.
    const float ahead = 0.4f * range;
    centre = Vector3(at.x + facing.x * ahead, at.y + facing.y * ahead, at.z + facing.z * ahead);
}

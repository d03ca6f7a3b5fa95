/*
 * Answers how a character can be shown by turning the race name into its row number in
 * GameData::raceTable and applying fixed rules to that number. The numbers are written out all
 * through the rules, so reordering the race table would silently change the answers. An unknown
 * race becomes -1, matches no listed number and gets the final fallback of each function. Item
 * type questions pass through the posture rule, the empty-handed case and then the race's Support
 * record; sprite paths are put together from a folder, a body or armour name and sometimes the
 * sex. Nothing here keeps state between calls.
 */
#include "game/core/Appearance.h"

#include <initializer_list>

#include "game/core/GameData.h"

namespace {

/// The race's row in the built-in table; -1 for a name not in it.
int raceIndex(const String& race) {
    for (int i = 0; i < GameData::kRaceCount; ++i) {
        if (race == GameData::raceTable[i].name) return i;
    }
    return -1;
}

bool oneOf(int value, std::initializer_list<int> values) {
    for (int v : values) {
        if (v == value) return true;
    }
    return false;
}

bool between(int value, int lo, int hi) { return value >= lo && value <= hi; }

bool isAnyOf(const String& text, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        if (text == w) return true;
    }
    return false;
}

bool holdsNothing(const String& itemType) { return isAnyOf(itemType, {"None", "Unarmed", ""}); }
bool isArmourKind(const String& t) { return isAnyOf(t, {"Leather", "Metal", "Environmental", "Power"}); }
// "firstAid" counts as a weapon, so races with NoWeapons or PistolOnly refuse it while NoGuns lets
// it through.
bool isWeaponKind(const String& t) {
    return isAnyOf(t, {"Pistol", "SMG", "Rifle", "Knife", "Club", "Spear", "Heavy", "Minigun", "Rocket", "firstAid"});
}
/// Outfits are named by the race that wears them: races 1, 4, 7 and 9.
int outfitRace(const String& t) {
    // These numbers are also the bit positions in Support::outfits; a race added here needs its
    // bit set in supportOf() before anyone can wear its outfit.
    for (int race : {1, 4, 7, 9}) {
        if (t == GameData::raceTable[race].name) return race;
    }
    return -1;
}

// What one group of races can be shown with.
struct Support {
    // SealedArmour admits only "Environmental" and "Power".
    enum Armour { NoArmour, AllArmour, SealedArmour } armour;
    /// Bit n set: the outfit of race n.
    unsigned outfits;
    // NoGuns refuses just "Pistol", "SMG" and "Rifle"; "Heavy", "Minigun" and "Rocket" still pass.
    enum Weapons { NoWeapons, AllWeapons, NoGuns, PistolOnly } weapons;
    // The answer for item types that are neither armour, outfit nor weapon.
    bool others;
};

// The first matching group decides. Races without a group, and -1 for an unknown name, reach the
// last line and can only be shown empty-handed, which raceSupportsItemType() accepts before it
// asks here.
Support supportOf(int race) {
    if (oneOf(race, {40, 44, 45}))
        return {Support::AllArmour, (1u << 1) | (1u << 4) | (1u << 7) | (1u << 9), Support::AllWeapons, true};
    if (oneOf(race, {2, 4, 7})) return {Support::AllArmour, (1u << 4) | (1u << 7), Support::AllWeapons, true};
    if (race == 0) return {Support::AllArmour, 0u, Support::AllWeapons, true};
    if (race == 1) return {Support::SealedArmour, (1u << 1), Support::AllWeapons, true};
    if (race == 9) return {Support::NoArmour, (1u << 9), Support::NoGuns, true};
    if (race == 20) return {Support::NoArmour, 0u, Support::AllWeapons, true};
    if (oneOf(race, {3, 5, 6, 8})) return {Support::NoArmour, 0u, Support::AllWeapons, false};
    if (race == 12) return {Support::NoArmour, 0u, Support::PistolOnly, false};
    return {Support::NoArmour, 0u, Support::NoWeapons, false};
}

// Sprite folders and names (content).
constexpr const char* kCharacters = "sprites/characters/";
constexpr const char* kCritters = "sprites/critters/";
constexpr const char* kRobots = "sprites/robots/";

/// The sprite name of a race without armour rules; also the body names.
const char* spriteName(int race) {
    // The position is the race number: 16 gives Vorrak and 40 gives Colossus. A name inserted in
    // the middle would shift all the later ones.
    static const char* const names[GameData::kRaceCount] = {
        "QEL",      "Sereth",    "Human",    "Villager", "Raider",    "Elder",  "Child",      "Reclaimer",
        "Cultist",  "Brakka",    "Shambler", "Warden",   "Sentinel",  "Trader", "Miner",      "Nomad",
        "Vorrak",   "VorrakPup", "Stinger",  "Crawler",  "Gearframe", "Walker", "LoadLifter", "Scurry",
        "Sentry",   "Hauler",    "Drone",    "Medic",    "Dog",       "Rat",    "Scorpion",   "Lizard",
        "Hollox",   "Snake",     "",         "",         "",          "",       "",           "",
        "Colossus", "Wolf",      "Dummy",    "",         "",          ""};
    return race >= 0 && race < GameData::kRaceCount ? names[race] : "";
}

String path(const char* folder, const String& name) { return String(folder) + name + ".spr"; }

}  // namespace

// The three groups do not overlap, but they leave gaps: 34 to 39, 42, 43 and 45 belong to none of
// them.
bool isHumanoidRaceIndex(int race) { return between(race, 0, 15) || race == 40 || race == 44; }
bool isRobotRaceIndex(int race) { return between(race, 20, 27); }
bool isCreatureRaceIndex(int race) { return between(race, 16, 19) || between(race, 28, 33) || race == 41; }

bool canUseItemTypeProne(const String& race, const String& itemType) {
    // "Unarmed" is refused but "None" is not, although both count as holding nothing elsewhere.
    if (isAnyOf(itemType, {"Unarmed", "Knife", "Club", "Spear", "Minigun"})) return false;
    return !(raceIndex(race) == 9 && itemType == "Pistol");
}

bool raceSupportsItemType(const String& race, const String& itemType, const String& posture) {
    // This must come before the empty-handed shortcut, which would otherwise accept "Unarmed"
    // while prone.
    if (posture == "Prone" && !canUseItemTypeProne(race, itemType)) return false;
    if (holdsNothing(itemType)) return true;
    const Support s = supportOf(raceIndex(race));
    if (isArmourKind(itemType)) {
        if (s.armour == Support::AllArmour) return true;
        return s.armour == Support::SealedArmour && isAnyOf(itemType, {"Environmental", "Power"});
    }
    if (const int outfit = outfitRace(itemType); outfit >= 0) {
        // For race 2 the mask is 16 + 128 = 144: the outfit of race 4 tests bit 16 and passes,
        // that of race 9 tests bit 512 and fails.
        return (s.outfits & (1u << outfit)) != 0;
    }
    if (isWeaponKind(itemType)) {
        switch (s.weapons) {
            case Support::AllWeapons:
                return true;
            case Support::NoGuns:
                return !isAnyOf(itemType, {"Pistol", "SMG", "Rifle"});
            case Support::PistolOnly:
                return itemType == "Pistol";
            default:
                return false;
        }
    }
    return s.others;
}

bool appearanceSupportsPosture(const String& race, const String& posture) {
    const int r = raceIndex(race);
    // These races get false for every posture, standing included. Races 10 to 15 and 40 are
    // refused only "Prone" and "Crouch", and an unknown race is refused nothing.
    if (between(r, 17, 19) || between(r, 21, 34) || r == 41) return false;
    if (between(r, 10, 15) || r == 40) return !(posture == "Prone" || posture == "Crouch");
    return true;
}

String getAppearanceSizeClass(const String& race) {
    const int r = raceIndex(race);
    if (oneOf(r, {17, 18, 23, 28, 29, 30, 31, 33, 41})) return String("small");
    if (oneOf(r, {21, 22, 24, 25, 32, 34, 40})) return String("large");
    return String("normal");
}

// The order of the tests matters, since the first match returns. Race 4 without armour and with
// sex "Male" gives sprites/characters/RaiderMale.spr, and "Metal" armour makes it MetalMale.spr.
// "Environmental" and "Power" have one sprite for both sexes, so the sex is left off.
String buildCharacterSpritePath(const String& sex, const String& race, const String& armour) {
    const int r = raceIndex(race);
    const bool sealed = armour == "Environmental" || armour == "Power";
    if (oneOf(r, {0, 2, 4, 7})) {
        if (armour == "Leather" || armour == "Metal") return path(kCharacters, armour + sex);
        if (sealed) return path(kCharacters, armour);
        // Race 0 wears the body of race 2.
        return path(kCharacters, String(spriteName(r == 0 ? 2 : r)) + sex);
    }
    // Race 1 has a single body for both sexes, and "Leather" or "Metal" leaves that body showing.
    if (r == 1) return path(kCharacters, sealed ? armour : String(spriteName(1)));
    if (oneOf(r, {13, 14, 15})) return path(kCharacters, String(spriteName(r)) + sex);
    // Race 8 is drawn with the body of race 7, not with its own entry in the name table.
    if (r == 8) return path(kCharacters, String(spriteName(7)) + sex);
    if (oneOf(r, {3, 5, 6, 9, 10, 11, 12, 40, 42})) return path(kCharacters, String(spriteName(r)));
    if (isCreatureRaceIndex(r)) return path(kCritters, String(spriteName(r)));
    if (isRobotRaceIndex(r)) return path(kRobots, String(spriteName(r)));
    // Reached by races 34 to 39, 43 to 45 and unknown names. Race 44 ends here even though
    // isHumanoidRaceIndex() accepts it.
    return String();
}

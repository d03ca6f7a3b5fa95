// The game's own vocabulary of optional traits, chems and perks. Keys and
// values are content; the rows that rules name by index keep their index and
// role (see the comments beside them).
#include "game/core/attribs/Attributes.h"

const char* const OTraits::names[kCount] = {
    "racingPulse",    // 0: heals faster, weaker against radiation and poison
    "hulking",        // 1
    "slightBuild",    // 2
    "gunSlinger",     // 3
    "deftTouch",      // 4
    "heavyHitter",    // 5: harder blows, no armour class from agility
    "brawler",        // 6
    "snapShooter",    // 7: cheaper shots, no aimed shots
    "gruesome",       // 8: violent deaths of its victims
    "illOmened",      // 9: critical failures more likely
    "gentleSoul",     // 10
    "chemHungry",     // 11
    "cleanSystem",    // 12
    "nightOwl",       // 13: sharper at night, duller by day
    "versatile",      // 14
    "talented",       // 15
    "radThriver",     // 16
    "gadgeteer",      // 17
    "deathWish",      // 18: hurts itself; doubles the critical-failure range
    "unsettling",     // 19: dulls the perception of nearby allies
    "martialArtist",  // 20
    "bookworm",       // 21
    "berserker",      // 22: ignores injuries, gains action points from kills
    "ironClad",       // 23
    "aimAssist",      // 24: aims better at enemies, every action costs more
    "selfAware",      // 25: lets a humanoid robot fail critically again
    "conductive",     // 26
    "Human",          // 27-32: racial flags, keyed by racial trait type
    "Sereth",         "Brakka",         "Gearframe",       "Vorrak",    "Dog",
    "adrenalineRush",  // 33-37: state flags
    "lastStand",      "unarmedEvasion", "drunkenFighting", "nightTime",
};

const char* const Chems::names[kCount] = {
    "stimAddiction",   "boostAddiction", "calmAddiction", "rushAddiction", "focusAddiction",
    "shieldAddiction", "dreamAddiction", "fuelAddiction", "withdrawal",    "drunkenness",
};

namespace {

constexpr std::array<std::int32_t, 7> kNoStats{0, 0, 0, 0, 0, 0, 0};

/// A perk with no requirement beyond level and rank.
constexpr PerkRecord plain(const char* key, std::int32_t maxRank, std::int32_t minLevel) {
    return {key, maxRank, minLevel, "", 0, "", 0, -1, "", 0, kNoStats, "", ""};
}

/// A perk that adds to one attribute per rank.
constexpr PerkRecord adds(const char* key, std::int32_t maxRank, std::int32_t minLevel, const char* attribute,
                          std::int32_t amount, std::array<std::int32_t, 7> stats = kNoStats) {
    return {key, maxRank, minLevel, attribute, amount, "", 0, -1, "", 0, stats, "", ""};
}

/// A perk gated by a skill (mode 0) or two (mode 1 or 2).
constexpr PerkRecord skilled(const char* key, std::int32_t maxRank, std::int32_t minLevel, const char* skill1,
                             std::int32_t minimum1, std::int32_t mode = 0, const char* skill2 = "",
                             std::int32_t minimum2 = 0) {
    return {key, maxRank, minLevel, "", 0, skill1, minimum1, mode, skill2, minimum2, kNoStats, "", ""};
}

/// A perk gated by stats (per stat: at least n, below -n, or -1000 below the race maximum).
constexpr PerkRecord statGated(const char* key, std::int32_t maxRank, std::int32_t minLevel,
                               std::array<std::int32_t, 7> stats, const char* excluded = "",
                               const char* required = "") {
    return {key, maxRank, minLevel, "", 0, "", 0, -1, "", 0, stats, excluded, required};
}

constexpr PerkRecord kNever{"", -1, -1, "", 0, "", 0, -1, "", 0, kNoStats, "", ""};

}  // namespace

const PerkRecord Perks::perkTable[kCount] = {
    plain("readTarget", 1, 3),                                      // 0
    statGated("quickHands", 1, 3, {0, 0, 0, 0, 0, 5, 0}),           // 1: cheaper punches
    adds("strongerBlows", 3, 3, "meleeDamage", 2),                  // 2
    plain("longStride", 2, 6),                                      // 3
    plain("piercingShots", 2, 6),                                   // 4: ranged damage, applied by the weapon
    statGated("rapidFire", 1, 15, {0, 6, 0, 0, 6, 7, 0}),           // 5
    adds("firstToAct", 3, 3, "fallover", 2),                        // 6
    adds("quickMend", 3, 3, "healRate", 2),                         // 7
    statGated("lowLightSight", 2, 3, {0, 6, 0, 0, 0, 0, 0}),        // 8: sees better in poor light when aiming
    adds("criticalEye", 3, 6, "criticalChance", 5),                 // 9
    plain("imposing", 3, 3),                                        // 10
    adds("radWard", 2, 6, "radiationResist", 15),                   // 11
    statGated("rangeFinder", 2, 9, {0, 7, 0, 0, 0, 0, 0}),          // 12: longer effective range when aiming
    plain("quietSprint", 1, 6),                                     // 13: running does not end sneaking
    adds("toughness", 3, 3, "normalResist", 10),                    // 14
    plain("shrewdBuyer", 1, 6),                                     // 15: buys from traders for less
    plain("wildernessLore", 0, 3),                                  // 16: no rank limit
    skilled("hardBargainer", 1, 12, "barter", 75),                  // 17
    plain("extraSchooling", 3, 6),                                  // 18
    plain("criticalEdge", 1, 9),                                    // 19: higher critical effect rolls
    plain("closeQuarters", 1, 6),                                   // 20: close-combat criticals
    statGated("deepCriticals", 1, 9, {0, 6, 0, 0, 0, 4, 6}),        // 21
    skilled("backStrike", 1, 9, "sneak", 60),                       // 22: unarmed sneak attacks from behind
    plain("deathBlow", 1, 24),                                      // 23
    statGated("extraVigor", 2, 12, {0, 0, 4, 0, 0, 0, 0}),          // 24: more hit points per level
    plain("evasive", 1, 9),                                         // 25
    plain("poisonWard", 2, 3),                                      // 26
    skilled("fieldRepair", 1, 12, "science", 40, 1, "repair", 40),  // 27: science and repair
    skilled("woundCare", 1, 12, "firstAid", 40, 1, "doctor", 40),   // 28: first aid and doctor
    skilled("lockAndLift", 1, 12, "lockpick", 50, 1, "steal", 50),  // 29: lockpick and steal
    plain("longThrow", 3, 6),                                       // 30: throwing range
    plain("powerThrow", 3, 6),                                      // 31
    statGated("shadowStep", 1, 15, {0, 0, 0, 0, 0, 6, 0}, "", "Human Sereth"),  // 32: sneaks better in the dark
    plain("encounterSense", 1, 6),                                     // 33: special encounters on the world map
    plain("chemTolerance", 1, 12),                                     // 34: resists addiction
    plain("swiftTravel", 1, 9),                                        // 35: faster world-map travel
    plain("trailSeeker", 1, 9),                                        // 36: reveals more of the world map
    plain("cleanBlood", 1, 9),                                         // 37
    plain("shortcutFinder", 2, 6),                                     // 38
    statGated("fastEquip", 1, 3, {0, 0, 0, 0, 0, 5, 0}),               // 39: cheaper equipping
    statGated("keenStudent", 3, 3, {0, 0, 0, 0, 4, 0, 0}),             // 40: learning bonus
    plain("tag", 1, 12),                                               // 41: one more tag
    plain("mutate", 1, 9),                                             // 42: one optional-trait swap
    statGated("adrenalineSurge", 1, 6, {0, 0, 0, 0, 0, 0, 0}),         // 43: strength in the adrenaline state
    plain("smoothSeller", 1, 6),                                       // 44
    plain("quickStudy", 1, 3),                                         // 45: learns more from books
    plain("steadyHands", 1, 3),                                        // 46: lays and times traps surely
    plain("armsDrill", 1, 12),                                         // 47
    plain("shelterBorn", 1, 3),                                        // 48
    plain("sapper", 1, 9),                                             // 49
    plain("cardSharp", 1, 6),                                          // 50
    statGated("raiseStrength", 1, 12, {-1000, 0, 0, 0, 0, 0, 0}),      // 51
    statGated("raisePerception", 1, 12, {0, -1000, 0, 0, 0, 0, 0}),    // 52
    statGated("raiseEndurance", 1, 12, {0, 0, -1000, 0, 0, 0, 0}),     // 53
    statGated("raiseCharisma", 1, 12, {0, 0, 0, -1000, 0, 0, 0}),      // 54
    statGated("raiseIntelligence", 1, 12, {0, 0, 0, 0, -1000, 0, 0}),  // 55
    plain("headStart", 1, 1),                                          // 56: an instant level
    skilled("slipperyFists", 1, 6, "unarmed", 75),                     // 57: unarmed evasion
    statGated("unassuming", 1, 6, {-9, 0, 0, 0, 0, 0, 0}),             // 58: strength below 9
    plain("vitalStrikes", 1, 3),                                       // 59: more damage to living targets
    plain("haggler", 1, 3),                                            // 60: barter
    plain("smoothCharm", 1, 3),                                        // 61
    plain("firebrand", 1, 9),                                          // 62: more fire damage
    plain("fastRebound", 1, 12),                                       // 63: recovers from a fall sooner
    plain("winningManner", 1, 3),                                      // 64
    plain("steadyFooting", 1, 6),                                      // 65: resists knock-back
    plain("lightTouch", 1, 6),                                         // 66: the four thief skills
    plain("firmGrip", 3, 3),                                           // 67: lower strength needed for weapons
    plain("blastShield", 1, 9),                                        // 68: less explosion damage
    plain("safeHands", 1, 3),                                          // 69: a trap failure never blows up
    plain("gunDriver", 1, 24),                                         // 70: shoots small guns while driving
    plain("recoilControl", 1, 6),                                      // 71
    plain("skilledDriver", 1, 3),                                      // 72: drives faster
    plain("crawler", 1, 12),                                           // 73: faster while prone
    statGated("heavyStance", 1, 12, {6, 0, 0, 0, 0, 0, 0}),    // 74: heavy weapons need less strength while standing
    plain("stanceMaster", 1, 6),                               // 75: cheaper stance changes
    statGated("raiseLuck", 1, 12, {0, 0, 0, 0, 0, 0, -1000}),  // 76
    plain("unarmedGuard", 1, 12),                              // 77
    plain("extraBlows", 1, 15),                                // 78
    plain("heavyFists", 3, 3),                                 // 79
    plain("leadership", 1, 6),                                 // 80: nearby allies fight better
    plain("weatheredHide", 1, 6),                              // 81
    plain("ironJaw", 1, 9),                                    // 82: resists knock-out
    plain("renowned", 1, 3),                                   // 83: a higher rank title
    plain("lastStand", 1, 9),                                  // 84: last-stand resistances
    plain("drunkenBrawler", 1, 3),                             // 85: fights better drunk
    plain("fieldSurgeon", 3, 3),                               // 86: quicker first aid
    plain("radAbsorber", 1, 3),                                // 87: absorbed radiation heals
    plain("injuryMender", 1, 12),                              // 88: natural healing cures injuries
    plain("fruitBearer", 1, 9),                                // 89: grows fruit from radiation and poison
    plain("burstSaver", 1, 3),                                 // 90: cheaper bursts
    plain("chemBooster", 1, 3),                                // 91: stronger chems
    statGated("hardened", 1, 12, {0, 0, 6, 0, 0, 0, 0}, "Gearframe"),   // 92: resistances
    plain("keenEyes", 1, 6),                                            // 93: spots sneakers
    statGated("giantFrame", 1, 9, {0, 0, 0, 0, 0, 0, 0}, "Dog"),        // 94: double hit points per level
    skilled("nervePinch", 1, 9, "unarmed", 100),                        // 95: stunning blows poison
    statGated("insulated", 1, 15, {0, 0, 0, 0, 0, 0, 0}, "Gearframe"),  // 96: resistances
    plain("fruitLore", 1, 6),                                           // 97: makes fruit consumables
    plain("ambusher", 1, 9),                                            // 98
    plain("wideView", 1, 3),                                            // 99
    statGated("prodigy", 1, 3, {0, 0, 0, 0, 0, 0, 0}),                  // 100: highest stat, slower perks
    kNever,
    kNever,
    kNever,
    kNever,
    kNever,
    kNever,
    kNever,
    kNever,
    kNever,
    kNever,
};

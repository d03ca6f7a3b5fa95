// The game's own vocabulary of optional traits, chems and perks. Keys and
// values are content; the rows that rules name by index keep their index and
// role (see the comments beside them).
#include "game/core/attribs/Attributes.h"

const char* const OTraits::names[kCount] = {
    "fastMetabolism",  // 0: heals faster, weaker against radiation and poison
    "bruiser",         // 1
    "smallFrame",      // 2
    "gunSlinger",      // 3
    "finesse",         // 4
    "heavyHitter",     // 5: harder blows, no armour class from agility
    "brawler",         // 6
    "kamikaze",        // 7
    "fastShot",        // 8
    "jinxed",          // 9: critical failures more likely
    "goodNatured",     // 10
    "chemReliant",     // 11
    "chemResistant",   // 12
    "nightPerson",     // 13: sharper at night, duller by day
    "skilled",         // 14
    "gifted",          // 15
    "radChild",        // 16
    "techWizard",      // 17
    "fastLearner",     // 18: also doubles the critical-failure range
    "thickSkin",       // 19
    "martialArtist",   // 20
    "bookworm",        // 21
    "loner",           // 22
    "ironClad",        // 23
    "lightSleeper",    // 24
    "selfAware",       // 25: lets a humanoid robot fail critically again
    "conductive",      // 26
    "Human",           // 27-32: racial flags, keyed by racial trait type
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
    plain("awareness", 1, 3),                                                   // 0
    statGated("quickHands", 1, 3, {0, 0, 0, 0, 0, 5, 0}),                       // 1: cheaper punches
    adds("bonusHandDamage", 3, 3, "meleeDamage", 2),                            // 2
    plain("bonusMove", 2, 6),                                                   // 3
    adds("bonusRangedDamage", 2, 6, "bonusDamage", 5),                          // 4
    statGated("bonusRateOfFire", 1, 15, {0, 6, 0, 0, 6, 7, 0}),                 // 5
    adds("earlierSequence", 3, 3, "fallover", 2),                               // 6
    adds("fasterHealing", 3, 3, "healRate", 2),                                 // 7
    adds("moreCriticals", 3, 6, "criticalChance", 5),                           // 8
    statGated("nightVision", 2, 3, {0, 6, 0, 0, 0, 0, 0}),                      // 9
    plain("presence", 3, 3),                                                    // 10
    adds("radResistance", 2, 6, "radiationResist", 15),                         // 11
    adds("toughness", 3, 3, "normalResist", 10),                                // 12
    statGated("strongBack", 3, 3, {6, 0, 6, 0, 0, 0, 0}),                       // 13
    skilled("sharpshooter", 2, 9, "smallGuns", 80),                             // 14
    plain("silentRunning", 1, 6),                                               // 15
    plain("survivalist", 0, 3),                                                 // 16: no rank limit
    skilled("masterTrader", 1, 12, "barter", 75),                               // 17
    plain("educated", 3, 6),                                                    // 18
    plain("healer", 2, 3),                                                      // 19
    plain("fortuneFinder", 1, 6),                                               // 20
    statGated("betterCriticals", 1, 9, {0, 6, 0, 0, 0, 4, 6}),                  // 21
    plain("empathy", 1, 6),                                                     // 22
    plain("slayer", 1, 24),                                                     // 23
    statGated("lifeGiver", 2, 12, {0, 0, 4, 0, 0, 0, 0}),                       // 24: more hit points per level
    plain("dodger", 1, 9),                                                      // 25
    plain("snakeEater", 2, 3),                                                  // 26
    skilled("mrFixit", 1, 12, "science", 40, 1, "repair", 40),                  // 27: science and repair
    skilled("medic", 1, 12, "firstAid", 40, 1, "doctor", 40),                   // 28: first aid and doctor
    skilled("masterThief", 1, 12, "lockpick", 50, 1, "steal", 50),              // 29: lockpick and steal
    plain("speaker", 1, 9),                                                     // 30
    plain("heaveHo", 3, 6),                                                     // 31
    statGated("pickpocket", 1, 15, {0, 0, 0, 0, 0, 6, 0}, "", "Human Sereth"),  // 32
    plain("ghost", 1, 6),                                                       // 33
    plain("cultOfPersonality", 1, 12),                                          // 34
    plain("scrounger", 1, 9),                                                   // 35
    plain("explorer", 1, 9),                                                    // 36
    plain("flowerChild", 1, 9),                                                 // 37
    plain("pathfinder", 2, 6),                                                  // 38
    statGated("quickPockets", 1, 3, {0, 0, 0, 0, 0, 5, 0}),                     // 39: cheaper equipping
    statGated("swiftLearner", 3, 3, {0, 0, 0, 0, 4, 0, 0}),                     // 40: learning bonus
    plain("tag", 1, 12),                                                        // 41: one more tag
    plain("mutate", 1, 9),                                                      // 42: one optional-trait swap
    statGated("adrenalineSurge", 1, 6, {0, 0, 0, 0, 0, 0, 0}),                  // 43: strength in the adrenaline state
    plain("salesman", 1, 6),                                                    // 44
    plain("stonewall", 1, 3),                                                   // 45
    plain("thief", 1, 3),                                                       // 46
    plain("weaponHandling", 1, 12),                                             // 47
    plain("vaultDweller", 1, 3),                                                // 48
    plain("demolitionExpert", 1, 9),                                            // 49
    plain("gambler", 1, 6),                                                     // 50
    statGated("gainStrength", 1, 12, {-1000, 0, 0, 0, 0, 0, 0}),                // 51
    statGated("gainPerception", 1, 12, {0, -1000, 0, 0, 0, 0, 0}),              // 52
    statGated("gainEndurance", 1, 12, {0, 0, -1000, 0, 0, 0, 0}),               // 53
    statGated("gainCharisma", 1, 12, {0, 0, 0, -1000, 0, 0, 0}),                // 54
    statGated("gainIntelligence", 1, 12, {0, 0, 0, 0, -1000, 0, 0}),            // 55
    plain("headStart", 1, 1),                                                   // 56: an instant level
    skilled("slipperyFists", 1, 6, "unarmed", 75),                              // 57: unarmed evasion
    statGated("harmless", 1, 6, {-9, 0, 0, 0, 0, 0, 0}),                        // 58: strength below 9
    plain("hereAndNow", 1, 3),                                                  // 59
    plain("haggler", 1, 3),                                                     // 60: barter
    plain("kamaSutra", 1, 3),                                                   // 61
    plain("lightStep", 1, 9),                                                   // 62
    plain("livingAnatomy", 1, 12),                                              // 63
    plain("magneticPersonality", 1, 3),                                         // 64
    plain("negotiator", 1, 6),                                                  // 65
    plain("lightTouch", 1, 6),                                                  // 66: the four thief skills
    plain("packRat", 1, 6),                                                     // 67
    plain("pyromaniac", 1, 9),                                                  // 68
    plain("quickRecovery", 1, 3),                                               // 69
    plain("sniper", 1, 24),                                                     // 70
    plain("steadyArm", 1, 6),                                                   // 71
    plain("sureFooted", 1, 3),                                                  // 72
    plain("divineFavor", 1, 12),                                                // 73
    statGated("gainAgility", 1, 12, {0, 0, 0, 0, 0, -1000, 0}),                 // 74
    plain("stanceMaster", 1, 6),                                                // 75: cheaper stance changes
    statGated("gainLuck", 1, 12, {0, 0, 0, 0, 0, 0, -1000}),                    // 76
    plain("hthEvade", 1, 12),                                                   // 77
    plain("bonusHthAttacks", 1, 15),                                            // 78
    plain("bonusHthDamage", 3, 3),                                              // 79
    plain("tunnelRat", 1, 6),                                                   // 80
    plain("weatheredHide", 1, 6),                                               // 81
    plain("crackShot", 1, 9),                                                   // 82
    plain("leadFoot", 1, 3),                                                    // 83
    plain("lastStand", 1, 9),                                                   // 84: last-stand resistances
    plain("hitTheDeck", 1, 3),                                                  // 85
    plain("fieldSurgeon", 3, 3),                                                // 86: quicker first aid
    plain("brutish", 1, 3),                                                     // 87
    plain("deadEye", 1, 12),                                                    // 88
    plain("bodyGuard", 1, 9),                                                   // 89
    plain("loneWanderer", 1, 3),                                                // 90
    plain("wayfarer", 1, 3),                                                    // 91
    statGated("hardened", 1, 12, {0, 0, 6, 0, 0, 0, 0}, "Gearframe"),           // 92: resistances
    plain("toughHide", 1, 6),                                                   // 93
    statGated("giantFrame", 1, 9, {0, 0, 0, 0, 0, 0, 0}, "Dog"),                // 94: double hit points per level
    skilled("nervePinch", 1, 9, "unarmed", 100),                                // 95: stunning blows poison
    statGated("insulated", 1, 15, {0, 0, 0, 0, 0, 0, 0}, "Gearframe"),          // 96: resistances
    plain("bountyHunter", 1, 6),                                                // 97
    plain("ambusher", 1, 9),                                                    // 98
    plain("scout", 1, 3),                                                       // 99
    statGated("prodigy", 1, 3, {0, 0, 0, 0, 0, 0, 0}),                          // 100: highest stat, slower perks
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

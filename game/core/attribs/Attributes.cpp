#include "game/core/attribs/Attributes.h"

const char* const Stats::names[kCount] = {"strength",     "perception", "endurance", "charisma",
                                          "intelligence", "agility",    "luck"};

const char* const Traits::names[kCount] = {"experience",  "skillPoints", "tagsAvailable", "statsAvailable",
                                           "perksToTake", "rank",        "reputation",    "age",
                                           "bonusAC",     "sex",         "race"};

const char* const Derived::names[kCount] = {
    "maxHitPoints",   "maxCarryWeight",   "maxActionPoints", "radiationResist", "poisonResist", "armorClass",
    "criticalChance", "fallover",         "normalThresh",    "energyThresh",    "fireThresh",   "gasThresh",
    "explodeThresh",  "electricalThresh", "normalResist",    "energyResist",    "fireResist",   "gasResist",
    "explodeResist",  "electricalResist", "camoflage",       "healRate",        "meleeDamage",  "bonusDamage",
    "skillPerLevel",  "levelsPerPerk"};

const char* const Skills::names[kCount] = {"smallGuns", "bigGuns",  "energyWeapons", "unarmed", "meleeWeapons",
                                           "throwing",  "firstAid", "doctor",        "sneak",   "lockpick",
                                           "steal",     "traps",    "science",       "repair",  "pilot",
                                           "barter",    "gambling", "outdoorsman"};

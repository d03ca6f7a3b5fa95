#include "game/core/attribs/Attributes.h"

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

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

void Stats::writeBytes(BOStream& out) const {
    for (const std::int32_t value : values) out.writeByte(static_cast<std::uint8_t>(value & 0xFF));
}

void Stats::readBytes(BIStream& in) {
    for (std::int32_t& value : values) {
        std::uint8_t byte = 0;
        in.readByte(byte);
        value = byte;
    }
}

#pragma once
// A character's rules state: its own values (base), those with the fixed,
// racial, trait and perk effects (effective), the sum of temporary modifiers
// and the current values every rule reads. Also the experience curve, what
// each level brings, the spending of points and the taking of perks.

#include <cstdint>

#include "engine/string/String.h"
#include "game/core/attribs/Attributes.h"

/// The level of an experience total: 0 below 0, at most 50.
std::int32_t levelForExperience(std::int64_t experience);
/// The experience at which a level begins: 0 below level 1, no upper limit
/// (saturating at the int32 range).
std::int32_t experienceForLevel(std::int32_t level);

/// The price of one skill point at a skill value.
std::int32_t skillPointCost(std::int32_t value);
/// The price at a value, and the skill points left to the next bracket (0 from 300).
std::int32_t skillPointBracket(std::int32_t value, std::int32_t& pointsToNextBracket);

/// Takes one rank of a perk on a record; the caller recalculates.
void takePerk(Attributes& record, int perkIndex);

class CharacterSheet {
public:
    Attributes base;
    Attributes effective;
    Attributes modifiers;
    Attributes current;

    /// effective from base, then current from effective and modifiers.
    void recalculate();
    /// current alone, after a change of modifiers.
    void recalculateCurrent();
    /// Sets base's race and its racial flag; does not recalculate.
    void setRaceByName(const String& raceName);
    void changeRace(const String& raceName, bool skipStatCap);
    /// The starting sheet of character creation; the caller recalculates.
    void resetForCreation(const String& raceName);
    /// Adds experience and grants each new level; true when the level changed.
    bool addExperience(std::int32_t amount, bool learningBonus);
    /// Spends up to points on one skill; answers the points left unspent.
    std::int32_t spendSkillPoints(int skillIndex, std::int32_t points);
};

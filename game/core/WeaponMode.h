#pragma once
// One way of using a weapon (single shot, burst, swing, throw ...): the skill
// it trains, the user's animation, range, spread, modifiers, ammunition use,
// action cost and effects. Held by value and copied member-wise; these are
// the values after construction, which differ from the field list's defaults
// for the range class and the spread.

#include <cstdint>

#include "engine/string/String.h"

struct WeaponMode {
    std::uint8_t enabled = 0;
    String displayName;
    String weaponSkill{"smallGuns"};
    String animationName{"Single"};
    String rangeClass;
    float maximumRange = 1.0f;
    String spread;
    std::int32_t accuracyBonus = 0;
    float damageMultiplier = 1.0f;
    std::int32_t ammoUsage = 0;
    String actionCostType{"H2H (Jab)"};
    std::uint8_t canCallShot = 0;
    std::int32_t criticalChance = 0;
    float knockOverMultiplier = 1.0f;
    String impactFx;
    String impactSoundFx;
    std::uint8_t hasProjectile = 0;
    std::uint8_t destroyOnUse = 0;
    String lightFx{"None"};
};

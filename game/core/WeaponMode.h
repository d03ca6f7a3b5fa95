#pragma once
// One way of using a weapon (single shot, burst, swing, throw ...): the skill
// it trains, the user's animation, range, spread, modifiers, ammunition use,
// action cost and effects. Held by value and copied member-wise; these are
// the values after construction, which differ from the field list's defaults
// for the range class and the spread.

#include <cstdint>
#include <vector>

#include "engine/string/String.h"
#include "game/entity/EntityStreamStruct.h"

class BIStream;
class BOStream;

struct WeaponMode : EntityStreamStruct {
    /// The version of the binary form.
    static constexpr std::int32_t kBinaryVersion = 1;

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

    /// A disabled mode transfers its flag alone; the rest only in the editors.
    void describeFields(EntityStream& stream) override;

    bool operator==(const WeaponMode& o) const;
};

/// The binary form: version, flag, and the other fields only when enabled.
BOStream& writeWeaponMode(BOStream& out, const WeaponMode& mode);
/// Reads the binary form; callers test the stream for failure afterwards.
BIStream& readWeaponMode(BIStream& in, WeaponMode& mode);

/// One row of the weapon light table: entity template paths, empty for none.
struct WeaponLight {
    const char* name;
    const char* muzzle;
    const char* projectile;
    const char* impact;
};
constexpr int kWeaponLightCount = 23;
extern const WeaponLight weaponLights[kWeaponLightCount];

/// Appends the light names in table order.
void listWeaponLights(std::vector<String>& list);
/// The row of the name; -1 when there is none.
std::int32_t findWeaponLight(const String& name);

/// The impact sound names a mode or ammunition offers; "none" is stored empty.
const std::vector<String>& impactSoundNames();

#pragma once
// The answers of the entity operations that perform or check an action
// (ActionResult, also called ReasonInfo) and of the attack checks (HitChance).

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"

struct ActionResult {
    /// Result code; 0 done, else failure flags. kNothing means that no action took place.
    static constexpr std::int32_t kNothing = 64;

    std::int32_t code = kNothing;
    /// The thing the operation concerned; its name replaces "<thing>".
    EntityHandle subject;
    /// A number for "<amount>"; -1 none.
    std::int32_t amount = -1;
    /// A body location (1 to 8) for "<location_string>"; -1 or 0 none.
    std::int32_t location = -1;
    /// Reason text key for the interface ("tooHeavy", "needKey" ...); empty none.
    String reason;
    /// The character the result is shown for; set by report.
    EntityHandle focus;
    /// Experience granted to the focus character when positive.
    std::int32_t value = 0;

    bool isNothing() const { return code == kNothing; }
    /// Shows the result for the character: its reason texts in the log and
    /// over the character, and the experience it carries (the character rules).
    void report(EntityHandle focusCharacter);
};

/// The same record under the name the reason messages use.
using ReasonInfo = ActionResult;

/// The result of an attack check and of a hit chance.
struct HitChance {
    /// The failure bits of "no attack": nothing was checked.
    static constexpr std::uint16_t kNoAttack = 0x00FF;

    /// The chance in percent.
    std::uint8_t chance = 0;
    /// The sum before clamping.
    std::int16_t raw = 0;
    /// Why the attack cannot happen; 0 when it can.
    std::uint16_t failures = kNoAttack;
};

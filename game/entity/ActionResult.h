#pragma once
// The answers of the entity operations that perform or check an action
// (ActionResult) and of the attack operations (HitChance).

#include <cstdint>

#include "engine/string/String.h"
#include "game/world/EntityHandle.h"

struct ActionResult {
    /// Result code; kNothing means that no action took place.
    static constexpr std::int32_t kNothing = 64;

    std::int32_t code = kNothing;
    /// The entity the result refers to.
    EntityHandle subject;
    /// Position or value, -1 when not used.
    std::int32_t x = -1;
    std::int32_t y = -1;
    /// Reason text key for the interface ("tooHeavy", "needKey" ...).
    String reason;
    EntityHandle second;
    std::int32_t value = 0;

    bool isNothing() const { return code == kNothing; }
};

struct HitChance {
    /// An impossible chance, read by callers as no attack.
    static constexpr std::int32_t kNoAttack = static_cast<std::int32_t>(0xFF000000u);

    std::int32_t chance = kNoAttack;
    std::uint8_t flag = 0;
};

// The weapon's class object, modes, damage, costs and network commands.

#include "game/entity/collectable/Weapon.h"

#include <algorithm>

#include "common/CommandLine.h"
#include "engine/math/Saturate.h"
#include "game/core/Tables.h"
#include "game/entity/EntityLookup.h"
#include "game/net/NetCommand.h"
#include "game/world/World.h"

namespace {

/// The user's attributes; a user that is gone has none of the bonuses.
const Attributes& attributesOf(EntityHandle user) {
    // Static because a reference is returned: a plain local would be destroyed on return. Callers
    // can therefore read the attributes without a null check.
    static const Attributes none;
    Entity* entity = liveEntity(user);
    return entity != nullptr ? entity->getAttributes() : none;
}

// Converting a float outside the 32-bit range straight to an integer is undefined in C++, so large
// damage products go through the saturating helper.
std::int32_t truncated(float value) { return saturateFloatToInt32(value); }

bool isAreaSpread(const String& spread) { return spread == "Cone" || spread == "Radial"; }

}  // namespace

Entity* Weapon::ClassTypeWeapon::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Weapon::ClassTypeWeapon::getClassName() { return String("Weapon"); }
std::int32_t Weapon::ClassTypeWeapon::getClassFlags() { return kPlaceable; }

Weapon::ClassTypeWeapon& Weapon::classType() {
    // Built on the first call and shared from then on, so every caller gets the same class object.
    static ClassTypeWeapon type;
    return type;
}

Weapon* Weapon::createUnregistered() { return createOfClass<Weapon>(classType(), false); }
Weapon* Weapon::createRegistered() { return createOfClass<Weapon>(classType(), true); }

Weapon::Weapon() { className = String("Weapon"); }

void Weapon::initDefaults() {
    Collectable::initDefaults();
    loadedAmmo = EntityHandle();
    magazineCapacity = 0;
    projectileSprite = String();
    ammoType = String("None");
    weaponPerk = String("None");
    defaultBaseDamageType = String("normal");
    defaultSpecialDamageType = String("normal");
    defaultAmmoVariant = String("None");
    modifiers = Attributes();
    minimumDamage = 1;
    maximumDamage = 1;
    damageRadius = 0.0f;
    modes.fill(WeaponMode());
    currentMode = 0;
    targeted = false;
    soundType = String("None");
    destroyUser = false;
}

// ---- Modes ----------------------------------------------------------------------------------

std::int32_t Weapon::getModeCount() {
    // Counting stops at the first gap: with slots 0, 1 and 3 enabled the count is 2, and cycling
    // or setMode can't reach slot 3.
    std::int32_t count = 0;
    while (count < kModeSlots && modes[static_cast<std::size_t>(count)].enabled != 0) ++count;
    return count;
}

void Weapon::setMode(std::int32_t index) {
    const std::int32_t count = getModeCount();
    // The zero case is separate because std::clamp is undefined when its upper bound, here -1, is
    // below its lower one. With three modes, index 7 becomes 2.
    currentMode = count == 0 ? 0 : std::clamp(index, 0, count - 1);
}

WeaponMode& Weapon::getCurrentWeaponMode() {
    // This getter repairs as it reads: a bad index is reset for good. With no usable modes it
    // still returns slot 0, so the reference is valid even though that mode is disabled.
    if (currentMode < 0 || currentMode >= getModeCount()) {
        print("Invalid mode(%d) requested from weapon", currentMode);
        currentMode = 0;
    }
    return modes[static_cast<std::size_t>(currentMode)];
}

WeaponMode& Weapon::mode() {
    // Only an index outside the array goes to the repairing getter. A disabled slot is returned as
    // it is, which is why canFire and getActionCost test "enabled" themselves.
    if (currentMode < 0 || currentMode >= kModeSlots) return getCurrentWeaponMode();
    return modes[static_cast<std::size_t>(currentMode)];
}

void Weapon::cycleMode(bool backwards) {
    const std::int32_t count = getModeCount();
    if (count == 0) {
        currentMode = 0;
    } else if (backwards) {
        // Wraps at both ends: with three modes, going back from 0 gives 2 and going forward from 2
        // gives 0.
        currentMode = currentMode - 1 < 0 ? count - 1 : currentMode - 1;
    } else {
        currentMode = currentMode + 1 >= count ? 0 : currentMode + 1;
    }
}

bool Weapon::setTargeted(bool on) {
    const bool allowed = mode().canCallShot != 0;
    // A request the mode can't meet also switches off targeting that was on before.
    targeted = on && allowed;
    return !on || allowed;
}

bool Weapon::isTargetedShot(EntityHandle user) {
    // The mode is checked again because changing modes leaves the switch alone: it has no effect
    // in a mode without called shots and works again on return to one that has them.
    return !attributesOf(user).optionalTraits.has(kNoCalledShotsTrait) && targeted && mode().canCallShot != 0;
}

bool Weapon::selectBestMode() {
    currentMode = 0;
    const std::int32_t count = getModeCount();
    std::int32_t best = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const WeaponMode& m = modes[static_cast<std::size_t>(i)];
        // The score is the damage multiplier times the rounds used, with a mode that uses none
        // counted as one round. A multiplier of 1.5 with four rounds scores 6. Ties keep the
        // earlier mode, and if no score is above 0, mode 0 stays.
        const std::int32_t score = truncated(m.damageMultiplier * static_cast<float>(std::max(m.ammoUsage, 1)));
        if (score > best) {
            best = score;
            currentMode = i;
        }
    }
    const WeaponMode& chosen = modes[static_cast<std::size_t>(currentMode)];
    // The answer describes the chosen mode and not whether the search succeeded: true for more
    // than two rounds a shot or an area spread.
    return chosen.ammoUsage > 2 || isAreaSpread(chosen.spread);
}

bool Weapon::selectCheapestMode() {
    currentMode = 0;
    const std::int32_t count = getModeCount();
    if (count == 0) return false;
    // Mode 0 is the starting candidate, so the search begins at 1. The strict comparison keeps the
    // earliest of equally cheap modes.
    for (std::int32_t i = 1; i < count; ++i) {
        if (modes[static_cast<std::size_t>(i)].ammoUsage < modes[static_cast<std::size_t>(currentMode)].ammoUsage) {
            currentMode = i;
        }
    }
    const WeaponMode& chosen = modes[static_cast<std::size_t>(currentMode)];
    // True only when the cheapest mode uses at most one round and has no area spread.
    return chosen.ammoUsage < 2 && !isAreaSpread(chosen.spread);
}

bool Weapon::selectAffordableMode(std::int32_t points, EntityHandle user) {
    const std::int32_t count = getModeCount();
    std::int32_t chosen = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // getActionCost prices the current mode, so each mode has to be made current to be priced.
        // The final choice is written back after the loop.
        currentMode = i;
        const std::int32_t cost = getActionCost(user);
        // The cost must be below the points, not equal to them, and the last mode that fits wins,
        // not the cheapest. With costs 5, 6 and 3 and 6 points, modes 0 and 2 fit and 2 is taken.
        // If none fits, mode 0 is.
        if (cost >= 0 && cost < points) chosen = i;
    }
    currentMode = chosen;
    return true;
}

// ---- Damage, range and cost -----------------------------------------------------------------

std::int32_t Weapon::damageFor(std::int32_t amount, EntityHandle user) {
    const WeaponMode& m = mode();
    const Attributes& a = attributesOf(user);
    std::int32_t base = truncated(static_cast<float>(amount) * m.damageMultiplier);
    if (m.weaponSkill == "unarmed" || m.weaponSkill == "meleeWeapons" || m.weaponSkill == "throwing") {
        // Close-combat and thrown weapons add a flat bonus after the mode's multiplier, so the
        // multiplier doesn't enlarge it. The sum is made in 64 bits so it can't overflow before it
        // is saturated.
        base = saturateToInt32(static_cast<std::int64_t>(base) + a.derived[Derived::MeleeDamage]);
    } else {
        // Each rank adds 15 percent of the base and the ranks add up instead of compounding: 100
        // with two ranks gives 130.
        const float factor = 1.0f + 0.15f * static_cast<float>(a.perks[kRangedDamagePerk]);
        base = truncated(factor * static_cast<float>(base));
    }
    // Applied on top of either branch above, and once whatever the rank: 100 becomes 115. The
    // damage type can come from the loaded ammunition, so what is in the magazine matters here.
    if (a.perks[kFireDamagePerk] > 0 && getDamageBaseType() == "fire") {
        base = truncated(static_cast<float>(base) * 1.15f);
    }
    return base;
}

std::int32_t Weapon::getAverageDamage() {
    const std::int64_t sum = static_cast<std::int64_t>(maximumDamage) + minimumDamage;
    // Multiplying before halving loses less to integer division: damage 5 to 10 with three rounds
    // gives 15 * 3 / 2 = 22, where halving first would give 21.
    return saturateToInt32(sum * std::max(mode().ammoUsage, 1) / 2);
}

std::int32_t Weapon::getAmmoValue() {
    // With a radius of 4 and a maximum of 20 this is (2 + 1) * 20 = 60. A radius of 0 leaves the
    // maximum damage as it is.
    return truncated((damageRadius * 0.5f + 1.0f) * static_cast<float>(maximumDamage));
}

float Weapon::getRangeClassDistance() {
    const String& rangeClass = mode().rangeClass;
    if (rangeClass == "Scoped" || rangeClass == "OnlyLong") return 45.0f;
    if (rangeClass == "Melee") return 1.5f;
    if (rangeClass == "Thrown") return 10.0f;
    if (rangeClass == "Short") return 20.0f;
    if (rangeClass == "Long") return 35.0f;
    return 1.0f;
}

float Weapon::getRange(EntityHandle user) {
    const WeaponMode& m = mode();
    if (m.rangeClass == "Thrown") return std::min(m.maximumRange, Tables::getThrowRange(user));
    return m.maximumRange;
}

std::int32_t Weapon::getActionCost(EntityHandle user) {
    const WeaponMode& m = mode();
    // A disabled or reload mode costs the plain reload price; the targeted-shot and burst
    // adjustments below are not applied to it.
    if (m.enabled == 0 || m.actionCostType == "reload") return Tables::getActionCost(String("reload"), user);
    std::int64_t extra = 0;
    if (isTargetedShot(user)) extra = Tables::getActionCost(String("targeted"), user);
    // Only modes using four rounds or more get the discount. If the tables give 5 for the action
    // and 1 for targeting, a four-round targeted shot with two ranks costs 5 + 1 - 2 = 4.
    if (m.ammoUsage > 3) extra -= attributesOf(user).perks[kBurstCostPerk];
    return saturateToInt32(extra + Tables::getActionCost(m.actionCostType, user));
}

// ---- Commands -------------------------------------------------------------------------------

void Weapon::executeCommand(const NetCommand& command) {
    if (command.opcode != NetCommand::CycleWeaponMode && command.opcode != NetCommand::SetTargetedShot) return;
    // Only the character holding the weapon changes it: a command naming a
    // weapon the actor does not hold would let one player steer another's.
    if (theWorld == nullptr) return;
    Entity* actor = liveEntity(theWorld->handleOfSlot(command.actor));
    if (actor == nullptr) return;
    // Compared by handle with both hands, so a similar weapon lying in the actor's inventory does
    // not pass.
    if (actor->getHandItem(0) != ownHandle && actor->getHandItem(1) != ownHandle) return;
    if (command.opcode == NetCommand::CycleWeaponMode) {
        cycleMode(command.flag(0));
    } else {
        setTargeted(command.value() != 0);
    }
}

bool Weapon::freeAmmunition() const {
    // The developer switch would put lockstep peers out of step.
    return startState().noAmmoCost && (theWorld == nullptr || theWorld->multiplayer == 0);
}

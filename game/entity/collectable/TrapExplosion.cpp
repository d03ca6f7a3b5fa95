// A trap going off: an attack that may set it off, the explosion with its
// blast and sound, and the blast damage of one victim. The blast itself is
// the one traps share with breakable scenery (EntityBlast.h).

#include <cmath>

#include "engine/math/Saturate.h"
#include "game/core/Tables.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityBlast.h"
#include "game/entity/EntitySoundKeys.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/combat/Critical.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/unusable/Unusable.h"
#include "game/world/MissionTally.h"
#include "game/world/World.h"

namespace {

/// The number of the last trap explosion sound, shared by all traps.
std::int32_t lastExplosionSound = 0;

Entity* resolve(EntityHandle handle) {
    if (theWorld == nullptr) return nullptr;
    Entity* entity = theWorld->lookup(handle);
    if (entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted) return nullptr;
    return entity;
}

/// A draw of the World's generator in 0..1.
float worldUnit() { return static_cast<float>(theWorld->getRandom().next()) / 32767.0f; }

String soundNumber(std::int32_t n) {
    String text;
    text.format("%d", n);
    return text;
}

}  // namespace

// Draws again until the number differs from the last one. With two sounds they simply alternate
// after the first: a 1 is followed by a 2. The mask keeps the draw from being negative, so the
// result stays 1 or 2.
std::int32_t Trap::drawExplosionSound() {
    std::int32_t n = 0;
    do {
        n = (actorSoundOutput().drawRandom() & 0x7FFF) % 2 + 1;
    } while (n == lastExplosionSound);
    lastExplosionSound = n;
    return n;
}

void Trap::resetExplosionSoundForTests() { lastExplosionSound = 0; }

// Decides by one roll whether a hit sets the trap off. The trap's own blast names it as attacker
// and is ignored, as is any hit while exploded is set.
void Trap::takeDamage(const CombatMessage& hit) {
    if (theWorld == nullptr) return;
    if (hit.attacker == ownHandle || exploded) return;
    CombatMessage m = hit;
    Entity* weapon = resolve(m.weapon);
    float armour = 1.0f;
    float range = 0.0f;
    String base;
    bool weaponIsTrap = false;
    bool weaponIsWeapon = false;
    if (weapon != nullptr) {
        armour = Tables::getAmmoArmourMultiplier(weapon->getAmmoVariant());
        range = weapon->getRange(m.attacker);
        base = weapon->getDamageBaseType();
        weaponIsTrap = weapon->isTrap();
        weaponIsWeapon = weapon->isWeapon();
    }
    // The chance is a sum of parts. A hit of 20 damage with an armour multiplier of 1 on a
    // visible, armed trap gives 0.1 + 0.2 = 0.3, and an "explode" weapon makes it 0.6.
    float p = (1.0f - armour) / 3.0f + 0.1f;
    if (trapHidden || !activated) p -= 0.2f;
    if (isKind("Timer Mine")) p += 0.3f;
    p += static_cast<float>(m.damage) * 0.01f;
    if (base == "explode") p += 0.3f;
    // At short range the trap nearly always goes off: 0.1 + 0.8 and 10 damage already reach 1.
    if (weaponIsWeapon && range < 5.0f) p += 0.8f;
    // A friendly actor who was aiming at something else halves the chance.
    if (Entity* attacker = resolve(m.attacker); attacker != nullptr && attacker->isActor() &&
                                                attacker->isFriendlyTo(ownHandle) &&
                                                attacker->getCurrentTarget() != ownHandle) {
        p *= 0.5f;
    }
    // Applied after all other parts, so a blast from another trap sets off at most about two in
    // five, timer mines excepted.
    if (weaponIsTrap && !isKind("Timer Mine") && p > 0.4f) p = 0.4f;
    if (worldUnit() > p) {
        // The hit is still posted with no damage, except when it came from a trap.
        m.damage = 0;
        if (!weaponIsTrap) m.post();
        return;
    }
    m.post();
    // detonate() does nothing for a trap that is not activated, so it is armed in the attacker's
    // name first.
    if (!activated) arm(m.attacker, EntityHandle(), true);
    detonate();
}

// The cast needs no check because the handle passed is this trap's own.
void Trap::detonate() {
    if (!activated) return;
    blast::explodeNested(ownHandle, [](Entity& entity) { static_cast<Trap&>(entity).explodeHere(); });
}

void Trap::explodeHere() {
    if (!activated || theWorld == nullptr) return;
    tallyMissionEvent(MissionEvent::TrapSetOff);
    // It goes off where it is carried or fixed.
    if (!isOnMap()) {
        if (Entity* carrier = resolve(holder)) takePlacementOf(*carrier, false);
    }
    disarm();
    // Set before the blast, so that hits coming back while it runs are turned away by takeDamage.
    exploded = true;
    const EntityHandle self = ownHandle;
    // A beacon is counted as set off and removed, but has no blast, flash or sound.
    if (isKind("Beacon")) {
        remove();
        return;
    }
    // Copied now because the sound needs the place after the blast, when the trap may have moved
    // or gone.
    const Vector3 centre = worldPosition();
    blast::strike(centre, damageRadius, [self](CombatMessage& m, Entity& victim) {
        auto* trap = dynamic_cast<Trap*>(resolve(self));
        if (trap == nullptr) return false;
        trap->fillBlastMessage(m, victim.getHandle());
        return true;
    });
    // The blast can remove this trap, and so can showing the impact. It is looked up after each,
    // and its fields are reached only through the fresh pointer.
    Trap* still = dynamic_cast<Trap*>(resolve(self));
    if (still == nullptr) return;
    still->showImpact();
    still = dynamic_cast<Trap*>(resolve(self));
    if (still == nullptr) return;
    const std::int32_t n = drawExplosionSound();
    actorSoundOutput().play3D(entityVoiceKey(self), String("sound/game/mineExplode") + soundNumber(n) + ".wav", centre,
                              false, 2);
    if (still->reusable) {
        still->updateMapCells();
        // A reusable trap stays in the world, and clearing the flag lets takeDamage act on it
        // again.
        still->exploded = false;
    } else {
        still->remove();
    }
}

void Trap::showImpact() {
    const Vector3 at = worldPosition();
    Unusable* effect = Unusable::createRegistered();
    EntityHandle made = effect != nullptr ? effect->getHandle() : EntityHandle();
    if (effect != nullptr) {
        effect->startEffect(Transform(orientation, at), impactFX, String("default"), 1);
        // An effect without a sprite would never play to its end: the flash stands alone.
        if (effect->currentSprite() == nullptr) {
            effect->remove();
            made = EntityHandle();
        }
    }
    blast::flash(at, made);
}

// Fills in the attack on one victim. The order matters: the body location feeds the critical roll,
// and the critical result changes the threshold, resistance and multiplier that go into the
// damage.
void Trap::fillBlastMessage(CombatMessage& m, EntityHandle victimHandle) {
    if (theWorld == nullptr) return;
    Random& random = theWorld->getRandom();
    m.attacker = ownHandle;
    m.weapon = ownHandle;
    m.target = victimHandle;
    m.origin = worldPosition();
    m.aimPoint = worldPosition();
    m.rounds = 1;
    Entity* victim = resolve(victimHandle);
    String location;
    // Only an actor who is not prone is hit in a leg by these two mines, left or right about
    // equally often.
    if (victim != nullptr && (isKind("Pressure Mine") || isKind("Trigger Mine")) && victim->isActor() &&
        !victim->isProne()) {
        location = worldUnit() > 0.5f ? "Left Leg" : "Right Leg";
    }
    m.bodyLocation = Tables::findBodyLocation(location);
    float damageMultiplier = Tables::getAmmoDamageMultiplier(ammoVariant);
    const float armour = Tables::getAmmoArmourMultiplier(ammoVariant);
    // The margin by which the critical chance beats a draw up to 100. A chance of 30 against a
    // draw of 12 leaves c = 18, which adds between 1 and 19 to the severity roll; a draw of 30 or
    // more means no critical.
    const std::int32_t c = criticalChance - saturateFloatToInt32(random.range(0.0f, 100.0f));
    if (c > 0) {
        Entity* ownerEntity = resolve(owner);
        const float a = random.range(1.0f, static_cast<float>(c + 1));
        const float b = random.range(0.0f, 100.0f);
        std::int32_t roll = saturateFloatToInt32(b + a);
        // The owner's perk raises the roll first, 60 to 72 for instance; the trait then draws anew
        // between 1 and that raised value.
        if (ownerEntity != nullptr && ownerEntity->getAttributes().perks[19] > 0) {
            roll = saturateFloatToInt32(static_cast<float>(roll) * 1.2f);
        }
        if (ownerEntity != nullptr && ownerEntity->getAttributes().optionalTraits.has(6)) {
            roll = saturateFloatToInt32(random.range(1.0f, static_cast<float>(roll)));
        }
        roll = roll < 1 ? 1 : (roll > 100 ? 100 : roll);
        rollCriticalEffectLevel(m.critical, m.bodyLocation, roll);
    }
    std::int32_t threshold = 0;
    std::int32_t resistance = 0;
    if (victim != nullptr) {
        const Attributes& attributes = victim->getAttributes();
        // The attribute names are put together from the damage type: "normal" reads "normalThresh"
        // and "normalResist". Without a victim both values stay 0.
        threshold = attributes.derived.getByName(baseDamageType + "Thresh");
        resistance = attributes.derived.getByName(baseDamageType + "Resist");
    }
    if (m.critical.hitEffects != 0) {
        // This effect bit makes the hit ignore the victim's threshold and resistance altogether.
        if ((m.critical.hitEffects & 1) != 0) {
            threshold = 0;
            resistance = 0;
        }
        damageMultiplier *= static_cast<float>(computeCriticalDamageMultiplier(m.critical, victimHandle));
    }
    const std::int32_t roll =
        saturateFloatToInt32(random.range(static_cast<float>(minDamage), static_cast<float>(maxDamage)));
    m.damage = blast::blastDamage(roll, damageMultiplier, armour, threshold, resistance);
}

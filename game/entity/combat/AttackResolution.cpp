/*
 * Resolves attacks from start to finish. resolveAttack settles the target and aim point, draws for
 * a fumble, and then hands the message to one resolver picked by the spread name. The resolvers
 * that roll to hit give each entity reached its own copy of the message and pass it to
 * applyAttackHit, which computes the damage and delivers it; projectile rounds go through a combat
 * effect first. The CombatMessage is both input and result: the rounds left in it tell
 * resolveAttack how loud the attack was. Since draws come from one shared generator, moving,
 * adding or skipping a draw changes the outcome of everything after it.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/Saturate.h"
#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/ai/CollectEntities.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/combat/AttackGeometry.h"
#include "game/entity/combat/Critical.h"
#include "game/world/World.h"

using namespace attack;

namespace {

// The trait and flag values index optionalTraits and the perk values index perks, so a changed
// number silently tests a different trait or perk.
constexpr int kBadLuckTrait = 9;
constexpr int kCursedTrait = 18;
constexpr int kGearframeFlag = 30;
constexpr int kFumblingGearframeTrait = 25;
constexpr int kHeavyHandedPerk = 1;
constexpr int kSneakAttackPerk = 22;
constexpr int kOrganicBanePerk = 59;
constexpr int kBlastShieldPerk = 81;

// Bits of critical.hitEffects. Any set bit also makes computeDamage apply the critical damage
// multiplier.
constexpr std::uint16_t kBypassArmour = 1u << 0;
constexpr std::uint16_t kKnockOver = 1u << 2;

// With rolls of 0..99, a chance of 30 succeeds on 0..29, so the chance is an exact percentage and
// 0 never succeeds. The subtraction is widened so that no chance value can overflow it.
bool hits(std::int32_t chance) { return static_cast<std::int64_t>(chance) - roll() > 0; }

/// The copy a hit entity receives: the whole message with its own target,
/// rounds and aim point.
CombatMessage hitCopy(const CombatMessage& m, EntityHandle target, std::int32_t rounds, const Vector3& aim) {
    // Damage already in the message and its critical state are copied too, so what one entity's
    // hit adds to them does not leak into the next entity's hit.
    CombatMessage copy = m;
    copy.target = target;
    copy.rounds = rounds;
    copy.aimPoint = aim;
    return copy;
}

/// How many of count rolls against the chance succeed (count draws).
std::int32_t countHits(std::int32_t count, std::int32_t chance) {
    std::int32_t n = 0;
    // A chance of 0 still uses up count draws, which keeps the generator in step.
    for (std::int32_t i = 0; i < count; ++i) {
        if (hits(chance)) ++n;
    }
    return n;
}

// Takes the message by non-const reference because entity() may clear a stale handle inside it. A
// missing attacker or weapon resolves to the null entity, so no pointer check is needed.
bool attackerCanShoot(CombatMessage& m) {
    Entity* a = entity(m.attacker);
    Entity* w = entity(m.weapon);
    return a->isAlive() && w->isWeapon();
}

/// Bursts and sprays share the split of the rounds by chance.
void resolveSpread(CombatMessage& m, bool spray) {
    if (!attackerCanShoot(m)) return;
    const EntityHandleList candidates =
        collectEntitiesInRadius(m.attacker, m.weapon, m.aimPoint, String(spray ? "Spray" : "Burst"));
    Entity* a = entity(m.attacker);
    Entity* w = entity(m.weapon);
    const std::int32_t skill = a->getAttributes().skills.getByName(w->getCurrentWeaponMode().weaponSkill);
    // The skill missing to 100 joins the total as a share that belongs to nobody, so an unskilled
    // attacker wastes more rounds. At skill 60 the total starts at 40.
    std::int64_t total = skill < 100 ? 100 - static_cast<std::int64_t>(skill) : 0;
    const bool targetAlive = entity(m.target)->isAlive();
    std::vector<HitChance> chances(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        EntityHandle e = candidates[i];
        if (!entity(e)->isAlive()) continue;
        if (spray) {
            chances[i] = computeSprayHitChance(m.attacker, m.aimPoint, e, m.weapon);
            total += chances[i].chance;
            continue;
        }
        // With a live target, the other candidates are only bystanders to the burst. Without one,
        // the burst is fired at a place, so each candidate except the attacker gets the full hit
        // chance.
        if (targetAlive && !(e == m.target)) {
            chances[i] = computeBystanderHitChance(m.attacker, m.aimPoint, e, m.weapon);
        } else if (e == m.attacker) {
            continue;
        } else {
            chances[i] = computeHitChance(m.attacker, e, m.aimPoint, m.weapon, String());
        }
        if (chances[i].failures == 0) total += chances[i].chance;
    }
    // Reached only when skill is at least 100 and the chances add up to nothing. It must come
    // before the total is raised to 100, which would hide the case.
    if (spray && total <= 0) {
        m.rounds = 0;
        return;
    }
    // The floor stops a few weak chances from sharing out the entire burst. With 10 rounds, skill
    // 60 and one candidate at 40, the total of 80 becomes 100 and the candidate draws 4 rounds,
    // not 5.
    if (total <= 100) total = 100;
    if (candidates.empty()) {
        m.rounds = 0;
        return;
    }
    bool damaged = false;
    std::int32_t left = m.rounds;
    for (std::size_t i = 0; i < candidates.size() && left > 0; ++i) {
        EntityHandle e = candidates[i];
        // Life is tested again because a hit delivered earlier in this loop may have killed this
        // candidate.
        if (!entity(e)->isAlive() || chances[i].failures != 0 || chances[i].chance == 0) continue;
        const std::int32_t c = spray ? chances[i].chance : std::min<std::int32_t>(chances[i].chance, 70);
        // The share is rounded to the nearest round. A burst chance is capped at 70 here but
        // enters the total uncapped.
        const std::int32_t n =
            truncToInt(static_cast<float>(static_cast<std::int64_t>(c) * m.rounds) / static_cast<float>(total) + 0.5f);
        // A candidate that can be hit gets at least one round. The loop condition guarantees that
        // one is left, so the shares never exceed the rounds fired; rounds left after the last
        // candidate hit nobody.
        const std::int32_t count = std::max(std::min(n, left), 1);
        left -= count;
        const std::int32_t hit = countHits(count, c);
        CombatMessage copy = hitCopy(m, e, hit, entity(e)->getPosition());
        if (hit > 0 && applyAttackHit(copy, 1.0f) != 0) {
            damaged = true;
        } else {
            // The entity is looked up again from its handle, since applyAttackHit may have run in
            // between. It hears the original message, not its own copy.
            entity(e)->hearCombat(m);
        }
    }
    // On any damage the full number fired stays in the message, not the number that hit.
    if (!damaged) m.rounds = 0;
}

/// Cones and radial attacks roll every round against every candidate.
void resolveEveryRound(CombatMessage& m, bool radial) {
    if (!attackerCanShoot(m)) return;
    const EntityHandleList candidates =
        collectEntitiesInRadius(m.attacker, m.weapon, m.aimPoint, String(radial ? "Radial" : "Cone"));
    if (candidates.empty()) {
        m.rounds = 0;
        return;
    }
    bool damaged = false;
    for (EntityHandle e : candidates) {
        Entity* a = entity(m.attacker);
        Entity* x = entity(e);
        if (!x->isAlive()) continue;
        const Vector3 gap = gapVector(a, x);
        // Spares a candidate the attacker has a positive attitude to if it is not standing and the
        // gap is under about 2.45 units (the square root of 6). The chosen target is never spared.
        if (!(e == m.target) && a->getAttitude(e) > 0 && !x->isStanding() && gap.lengthSquared() < 6.0f) continue;
        const HitChance r = computeHitChance(m.attacker, e, m.aimPoint, m.weapon, String());
        // A radial attack skips a candidate on any failure bit or a zero chance. A cone skips only
        // on these three bits or for the attacker itself, so with another bit set it still draws
        // its rolls.
        if (radial) {
            if (r.failures != 0 || r.chance == 0) continue;
        } else if ((r.failures & (HitFailure::kBlocked | HitFailure::kOutOfRange | HitFailure::kInvalidTarget)) != 0 ||
                   e == m.attacker) {
            continue;
        }
        const std::int32_t hit = countHits(m.rounds, r.chance);
        const float d = (entity(e)->getPosition() - entity(m.attacker)->getPosition()).length();
        // Damage falls off linearly with distance: 2.5 at the attacker, 1.5 at half range and 0.5
        // at full range. computeDamage clamps whatever lies beyond.
        const float factor = 2.5f - 2.0f * d / entity(m.weapon)->getRange(m.attacker);
        CombatMessage copy = hitCopy(m, e, hit, entity(e)->getPosition());
        if (hit > 0 && applyAttackHit(copy, factor) != 0) {
            damaged = true;
        } else {
            entity(e)->hearCombat(m);
        }
    }
    if (!damaged) m.rounds = 0;
}

/// The round flies as a combat effect, which resolves it on arrival; collide
/// when something stands in the line of fire. Without the effect class the
/// round lands at once at its aim point, and a blocked one nowhere.
void landProjectile(CombatMessage& copy, bool blocked) {
    if (Entity::ClassType* type = entityClassAt(findEntityClassIndex(String("CombatFX")))) {
        if (Entity* effect = type->create(true)) {
            effect->launchProjectile(copy, blocked);
            return;
        }
        // No effect in the level editor: nothing flies.
        return;
    }
    if (blocked) return;
    copy.origin = copy.aimPoint;
    applyAttackHit(copy, 1.0f);
}

}  // namespace

void computeDamage(CombatMessage& m, float factor) {
    // Callers may pass any factor; this clamp is what bounds falloff and blast scaling.
    factor = std::clamp(factor, 0.2f, 2.5f);
    Entity* w = entity(m.weapon);
    const std::int32_t lo = truncToInt(static_cast<float>(w->getMinDamage(m.attacker)) * factor);
    const std::int32_t hi = truncToInt(static_cast<float>(w->getMaxDamage(m.attacker)) * factor);
    const String variant = w->getAmmoVariant();
    float dmgMult = Tables::getAmmoDamageMultiplier(variant);
    const float armMult = Tables::getAmmoArmourMultiplier(variant);
    float coverFactor = 1.0f;
    {
        Entity* t = entity(m.target);
        // Cover counts only for weapons without a blast radius, and only when the aim point lies
        // at least 3 units from the target. It is probed from 3 units out towards the aim point: 0
        // to 4 blocked lines take off 0, 7, 15, 22 or 30 percent, as the integer division drops
        // the half.
        if (w->getDamageRadius() == 0.0f && t->isAlive()) {
            const Vector3 toAim = m.aimPoint - t->getPosition();
            if (toAim.length() >= 3.0f) {
                const Vector3 p = t->getPosition() + toAim.normalised() * 3.0f;
                coverFactor = 1.0f - 0.01f * static_cast<float>(30 * blockedBoxLines(p, t) / 4);
            }
        }
    }
    // The critical calls must precede the reads of hitEffects below. The entities are then looked
    // up afresh.
    rollCriticalHit(m);
    computeCriticalEffects(m);
    Entity* a = entity(m.attacker);
    Entity* t = entity(m.target);
    w = entity(m.weapon);
    // A prone or crouching target closer than 2 units loses its armour. Setting the bit also makes
    // hitEffects non-zero, so the critical multiplier applies as well.
    if ((t->isProne() || t->isCrouching()) && (m.critical.hitEffects & kBypassArmour) == 0 &&
        computeAttackDistance(m.attacker, m.target, m.aimPoint) < 2.0f) {
        m.critical.hitEffects = static_cast<std::uint16_t>(m.critical.hitEffects | kBypassArmour);
    }
    const String type = w->getDamageBaseType();
    const Attributes& tt = t->getAttributes();
    std::int32_t thresh = tt.derived.getByName(type + "Thresh");
    std::int32_t resist = tt.derived.getByName(type + "Resist");
    if (m.critical.hitEffects != 0) {
        if ((m.critical.hitEffects & kBypassArmour) != 0) thresh = resist = 0;
        dmgMult = dmgMult * static_cast<float>(computeCriticalDamageMultiplier(m.critical, m.target));
    }
    std::int64_t damage = m.damage;
    for (std::int32_t i = 0; i < m.rounds; ++i) {
        std::int32_t base = drawTrunc(static_cast<float>(lo), static_cast<float>(hi));
        base = truncToInt(static_cast<float>(base) * dmgMult);
        // The threshold comes off before the resistance percentage, then cover. A base of 20
        // against threshold 4, resistance 25, armour multiplier 1 and cover 0.85 gives 16, 12,
        // then 10. A round that falls below zero is dropped, so it cannot reduce the damage of the
        // others.
        std::int32_t v = truncToInt(static_cast<float>(base) - static_cast<float>(thresh) * armMult);
        if (v < 0) continue;
        v = truncToInt(static_cast<float>(v) - static_cast<float>(v) * static_cast<float>(resist) * armMult * 0.01f);
        v = truncToInt(static_cast<float>(v) * coverFactor);
        if (v > 0) damage += v;
    }
    const Attributes& at = a->getAttributes();
    // Added once per call, not per round, even if armour stopped every round. The percentages
    // below scale it too.
    if (at.perks[kOrganicBanePerk] != 0 && t->isOrganic()) damage += 5;
    damage =
        truncToInt(static_cast<float>(damage) * (1.0f + 0.01f * static_cast<float>(at.derived[Derived::BonusDamage])));
    if (w->isUnarmedWeapon()) {
        damage =
            truncToInt(static_cast<float>(damage) * (1.0f + 0.15f * static_cast<float>(at.perks[kHeavyHandedPerk])));
        if (a->isSneaking() && at.perks[kSneakAttackPerk] != 0 && isBehind(m.attacker, m.target)) {
            damage = saturateToInt32(damage * 2);
        }
    }
    damage = truncToInt(static_cast<float>(damage) * getDifficultyFactor(m.attacker, m.target));
    m.damage = saturateToInt32(damage);
}

void resolveAttack(CombatMessage& m, const String& spread) {
    if (!entity(m.target)->isAlive()) m.target = EntityHandle();
    if (theWorld != nullptr) theWorld->beginTurnBasedCombat(m.attacker, false);
    m.rounds = std::clamp(m.rounds, 1, 500);
    Entity* t = entity(m.target);
    // Without a live target the caller's aim point is kept, which is how an attack on a place
    // works.
    if (!m.target.isNull() && m.target.index != 0) m.aimPoint = t->getPosition();
    if (!canBeAimedAt(m.target)) m.bodyLocation = 0;
    const Attributes& at = entity(m.attacker)->getAttributes();
    const Attributes& tt = entity(m.target)->getAttributes();
    // The fumble chance in percent: Luck 5 gives 3, Luck 10 gives 1. The traits below double it
    // and raise it to at least 5, so 3 becomes 6 and 1 becomes 5.
    std::int32_t e = std::clamp(truncToInt(6.0f - 0.5f * static_cast<float>(at.stats[Stats::Luck])), 1, 4);
    if (at.optionalTraits.has(kBadLuckTrait) || tt.optionalTraits.has(kBadLuckTrait) ||
        at.optionalTraits.has(kCursedTrait)) {
        e = std::clamp(2 * e, 5, 25);
    }
    if (at.optionalTraits.has(kGearframeFlag) && !at.optionalTraits.has(kFumblingGearframeTrait)) e = 0;
    // Drawn even when the fumble chance is 0 or the spread is "vehicle", so the sequence of draws
    // does not depend on either.
    const std::int32_t r = roll();
    if (!(spread == "vehicle") && e - r > 0) {
        // Four draws in this order; an expression would leave it open.
        float first = draw(1.0f, static_cast<float>(e + 1));
        float second = draw(0.0f, 100.0f);
        // The first result widens the range of the next draw, so a high s1 tends to give a higher
        // severity.
        const std::int32_t s1 = std::clamp(truncToInt(first + second), 1, 100);
        first = draw(1.0f, static_cast<float>(s1 + 1));
        second = draw(0.0f, 100.0f);
        const std::int32_t severity = std::clamp(truncToInt(first + second), 1, 100);
        rollCriticalFailureEffect(m.critical, severity, m.rounds > 0, entity(m.weapon)->isUnarmedWeapon());
        // A fumble replaces the attack: no resolver runs and no noise is made.
        m.rounds = 0;
        return;
    }
    const std::int32_t before = m.rounds;
    if (spread == "vehicle") {
        resolveVehicleImpact(m);
    } else if (spread == "Burst") {
        resolveBurstAttack(m);
    } else if (spread == "Cone") {
        resolveConeAttack(m);
    } else if (spread == "Spray") {
        resolveSprayAttack(m);
    } else if (spread == "Radial") {
        resolveRadialAttack(m);
    } else if (entity(m.weapon)->getCurrentWeaponMode().hasProjectile != 0) {
        launchProjectileAttack(m);
    } else {
        resolveSingleShot(m);
    }
    if (entity(m.weapon)->getCurrentWeaponMode().impactSoundFx == "bullet") {
        // A missed attack adds 1, firing more than 3 rounds adds 1, and losing more than 4 adds 2.
        // Ten rounds that all miss make 4; a single hit makes 0.
        const std::int32_t n =
            (m.rounds <= 0 ? 1 : 0) + (before > 3 ? 1 : 0) + (static_cast<std::int64_t>(before) - m.rounds > 4 ? 2 : 0);
        entity(m.attacker)->makeNoise(n);
    }
}

void resolveSingleShot(CombatMessage& m) {
    // With no entity to aim at, the shot is resolved as a burst around the aim point, so whoever
    // stands there can still be hit.
    if (m.target.index == 0 || isNullEntity(entity(m.target))) {
        resolveBurstAttack(m);
        return;
    }
    const HitChance c =
        computeHitChance(m.attacker, m.target, m.aimPoint, m.weapon, Tables::getBodyLocationName(m.bodyLocation));
    if (hits(c.chance)) {
        m.rounds = applyAttackHit(m, 1.0f);
    } else {
        m.rounds = 0;
        entity(m.target)->hearCombat(m);
    }
}

// Leaves its result in m.damage and does not call takeDamage itself.
void resolveVehicleImpact(CombatMessage& m) {
    m.rounds = 1;
    m.critical.hitEffects = static_cast<std::uint16_t>(m.critical.hitEffects | kKnockOver);
    computeDamage(m, 1.0f);
}

void launchProjectileAttack(CombatMessage& m) {
    const HitChance c =
        computeHitChance(m.attacker, m.target, m.aimPoint, m.weapon, Tables::getBodyLocationName(m.bodyLocation));
    // One roll decides for the whole volley; only the scatter is drawn per round.
    const std::int64_t margin = static_cast<std::int64_t>(c.chance) - roll();
    // An origin of exactly zero counts as unset.
    if (m.origin.x == 0.0f && m.origin.y == 0.0f && m.origin.z == 0.0f) m.origin = ninetyPoint(entity(m.attacker));
    const std::int32_t rounds = m.rounds;
    for (std::int32_t i = 0; i < rounds; ++i) {
        CombatMessage copy = hitCopy(m, m.target, 1, m.aimPoint);
        bool blocked = false;
        if (margin < 0) {
            // A missed round without a blast radius carries 0 rounds, which applyAttackHit turns
            // into no damage. A blast round keeps its 1 and goes off where it lands.
            if (entity(m.weapon)->getDamageRadius() == 0.0f) copy.rounds = 0;
            const float missBy = static_cast<float>(-margin);
            const float dist = computeAttackDistance(m.attacker, m.target, m.aimPoint);
            const float u1 = drawUnit();
            const float u2 = drawUnit();
            Vector3 direction = Vector3(u2, 0.0f, u1).normalised();
            // Scatter grows with the margin missed by and the distance: missing by 40 at distance
            // 30 shifts the aim by 6 units, and 20 is the most. The draw below turns the shift the
            // opposite way about half the time.
            const float length = std::min(missBy * dist * 0.005f, 20.0f);
            if (drawUnit() > 0.5f) direction = -direction;
            copy.aimPoint = m.aimPoint + direction * length;
            Entity* a = entity(m.attacker);
            blocked = blockSearch(ninetyPoint(a), copy.aimPoint, a, nullptr).blocked;
        }
        landProjectile(copy, blocked);
    }
}

void resolveBurstAttack(CombatMessage& m) { resolveSpread(m, false); }

void resolveSprayAttack(CombatMessage& m) { resolveSpread(m, true); }

void resolveConeAttack(CombatMessage& m) { resolveEveryRound(m, false); }

void resolveRadialAttack(CombatMessage& m) { resolveEveryRound(m, true); }

std::int32_t applyAttackHit(CombatMessage& m, float factor) {
    const float radius = entity(m.weapon)->getDamageRadius();
    if (!(radius > 0.0f)) {
        if (m.rounds <= 0) return 0;
        computeDamage(m, factor);
        // The damage must already be in the message when the effect and takeDamage receive it.
        applyDamageEffect(m);
        entity(m.target)->takeDamage(m);
        return m.rounds;
    }
    const EntityHandleList candidates = collectEntitiesInRadius(m.attacker, m.weapon, m.aimPoint, String("Radius"));
    bool damaged = false;
    for (EntityHandle e : candidates) {
        Entity* x = entity(e);
        if (isNullEntity(x)) continue;
        if (blockSearch(m.aimPoint, ninetyPoint(x), x, nullptr).blocked) continue;
        CombatMessage copy = hitCopy(m, e, m.rounds, m.aimPoint);
        const float d = std::max((m.aimPoint - x->getPosition()).length(), 0.2f);
        // The blast is strongest near its centre and never drops below 0.75. With radius 5, a
        // distance of 2 gives 0.8.
        const float f = std::clamp(1.2f - d / radius, 0.75f, 1.2f);
        const HitChance c = computeHitChance(m.attacker, e, m.aimPoint, m.weapon, String());
        const std::int64_t margin = static_cast<std::int64_t>(c.chance) - roll();
        // A miss by more than 50 does no damage, but the entity still receives the message. A
        // smaller miss scales the damage: a margin of -25 gives half of f, and -50 a quarter.
        // Failure bits are not consulted here.
        if (margin < -50) {
            copy.rounds = 1;
            copy.damage = 0;
        } else {
            const float k = margin >= 0 ? f : static_cast<float>(margin + 75) * 0.01f * f;
            computeDamage(copy, k * factor);
            damaged = true;
        }
        if (entity(e)->getAttributes().perks[kBlastShieldPerk] != 0) {
            copy.damage = truncToInt(static_cast<float>(copy.damage) * 0.5f);
        }
        applyDamageEffect(copy);
        entity(e)->takeDamage(copy);
    }
    return damaged ? m.rounds : 0;
}

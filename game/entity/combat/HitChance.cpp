/*
 * Works out how likely an attack is to hit, and which conditions forbid it. The estimates share
 * one path: lineOfFire gathers failure bits, then signed percentage terms are summed in a 64-bit
 * raw value, which is clamped to a small chance. A set failure bit does not in general stop the
 * sum, so a caller must look at failures as well as chance. The geometry and random helpers in the
 * attack namespace sit below this and fall back to defaults when there is no World. Positions are
 * in world units while entity boxes are in map units, four to one world unit, so factors of 4 and
 * 0.25 convert between them.
 */
#include <algorithm>
#include <cmath>

#include "engine/map/MapSearch.h"
#include "engine/math/DetMath.h"
#include "engine/math/Random.h"
#include "engine/math/Saturate.h"
#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/combat/AttackGeometry.h"
#include "game/entity/combat/Critical.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace attack {

namespace {

// A float too large for an int32 is held at the limit instead of overflowing in the cast. A
// coordinate of 2.5 becomes 10.
std::int32_t mapUnitsSaturated(float v) { return saturateFloatToInt32(v * 4.0f); }

Integer3 mapPoint(const Vector3& p) {
    return Integer3(mapUnitsSaturated(p.x), mapUnitsSaturated(p.y), mapUnitsSaturated(p.z));
}

// Without a World, draws come from one generator that lives as long as the program, so its
// sequence continues from call to call.
Random& worldRandom() {
    static Random withoutWorld;
    return theWorld != nullptr ? theWorld->getRandom() : withoutWorld;
}

}  // namespace

Entity* entity(EntityHandle& handle) { return handle.resolve(); }

// The World has a placeholder entity that stands for "none", so testing the pointer alone is not
// enough.
bool isNullEntity(Entity* e) { return e == nullptr || (theWorld != nullptr && e == theWorld->getNullEntity()); }

// Only the height is moved: box height in map units, times 0.25 for world units, times 0.9. A box
// 8 map units high gives a point 1.8 above the position.
Vector3 ninetyPoint(Entity* e) {
    Vector3 p = e->getPosition();
    p.y = p.y + static_cast<float>(e->farCorner.y - e->position.y) * 0.25f * 0.9f;
    return p;
}

// The vector from a to e, shortened by the mean half width of both boxes. Two boxes 4 by 4 map
// units have extents of 8 each, so g is 1, and centres 3 apart leave a gap of 2. Overlapping boxes
// keep a length of 0.001 so that the direction survives; equal positions give the zero vector.
Vector3 gapVector(Entity* a, Entity* e) {
    const auto extent = [](Entity* x) {
        return static_cast<float>((x->farCorner.x - x->position.x) + (x->farCorner.z - x->position.z));
    };
    const float g = (extent(a) + extent(e)) * 0.25f * 0.25f;
    const Vector3 d = e->getPosition() - a->getPosition();
    const float length = d.length();
    if (length == 0.0f) return Vector3();
    return d.normalised() * std::max(length - g, 0.001f);
}

BlockResult blockSearch(const Vector3& from, const Vector3& to, Entity* skipA, Entity* skipB) {
    BlockResult result;
    if (theWorld == nullptr) return result;
    BlockSearch search;
    search.setSegment(orderedSegment(mapPoint(from), mapPoint(to)));
    search.includeEthereal = 0;
    search.includeTrellis = 0;
    // The two ends are marked with this search's stamp so that they do not count as obstacles
    // themselves. This has to happen after the search exists and before it runs.
    if (!isNullEntity(skipA)) skipA->searchStamp = search.stamp;
    if (!isNullEntity(skipB)) skipB->searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    result.blocked = search.done != 0;
    result.passed = search.passed;
    return result;
}

// Counts, from 0 to 4, how many lines from p to the box are blocked. Two lines end just outside
// bottom corners, two on the central axis at one and two thirds of the height; a box from y 0 to 9
// has those at 3 and 6.
std::int32_t blockedBoxLines(const Vector3& p, Entity* e) {
    if (theWorld == nullptr) return 0;
    const Integer3 from = mapPoint(p);
    const Integer3 lo = e->position;
    const Integer3 hi = e->farCorner;
    const std::int32_t h = (hi.y - lo.y) / 3;
    // Widened before adding, since the sum of two large coordinates may not fit in 32 bits.
    const std::int32_t cx = static_cast<std::int32_t>((static_cast<std::int64_t>(lo.x) + hi.x) / 2);
    const std::int32_t cz = static_cast<std::int32_t>((static_cast<std::int64_t>(lo.z) + hi.z) / 2);
    const Integer3 ends[4] = {Integer3(lo.x - 1, lo.y, lo.z - 1), Integer3(hi.x + 1, lo.y, lo.z - 1),
                              Integer3(cx, lo.y + h, cz), Integer3(cx, lo.y + 2 * h, cz)};
    std::int32_t blocked = 0;
    for (const Integer3& end : ends) {
        LineSearch search;
        search.setSegment(orderedSegment(from, end));
        // Each line is a new search with its own stamp, so the entity must be marked again every
        // time or its own box could block the line.
        e->searchStamp = search.stamp;
        theWorld->map.runSearch(search);
        if (search.done != 0) ++blocked;
    }
    return blocked;
}

// This and the three helpers below each take one number from worldRandom(). Adding, dropping or
// reordering a call shifts every later number of the shared sequence.
float draw(float lo, float hi) { return worldRandom().range(lo, hi); }

std::int32_t drawTrunc(float lo, float hi) { return saturateFloatToInt32(worldRandom().range(lo, hi)); }

std::int32_t roll() { return drawTrunc(0.0f, 100.0f); }

float drawUnit() { return worldRandom().range(0.0f, 1.0f); }

}  // namespace attack

using namespace attack;

namespace {

// The first two index optionalTraits, the others the perks array, so they must keep to the
// numbering of those tables.
constexpr int kTargetingTrait = 24;
constexpr int kGlowingTrait = 16;
constexpr int kNightVisionPerk = 8;
constexpr int kSharpshooterPerk = 12;
constexpr int kSteadyDriverPerk = 70;
constexpr int kSteadyGunnerPerk = 71;

// These classes get no close-range bonus in computeHitChance and lose accuracy later with
// distance.
bool isLongClass(const String& c) { return c == "Long" || c == "Scoped" || c == "OnlyLong"; }

/// Where a shot at the target goes: its 90 % point, or just above the aim
/// point when the target is not alive.
Vector3 shotEnd(Entity* target, const Vector3& aim) {
    if (target->isAlive()) return ninetyPoint(target);
    // A quarter of a world unit is one map unit, so the line ends one map unit above the aim
    // point.
    return Vector3(aim.x, aim.y + 0.25f, aim.z);
}

/// The arc fraction of the entity: the angle between the gap vector and the
/// direction to the aim point, as a fraction of a half turn.
float arcFraction(Entity* a, Entity* e, const Vector3& aim) {
    const Vector3 v = gapVector(a, e);
    const Vector3 w = aim - a->getPosition();
    const float c = v.dot(w) / (v.length() * w.length());
    // Written as a negated range test so that NaN, from a zero-length vector, is caught too, as is
    // a cosine rounded just above 1. Both give 0, no deviation.
    if (!(c >= -1.0f && c <= 1.0f)) return 0.0f;
    const double cd = static_cast<double>(c);
    // The sine is rebuilt from the cosine, so the angle runs from 0 to pi and the result from 0 to
    // 1; a right angle gives 0.5.
    const double angle = detmath::atan2(std::sqrt(1.0 - cd * cd), cd);
    return static_cast<float>(std::fabs(angle) / detmath::kPi);
}

// The limits are fractions of a half turn to either side: 0.17 is 30.6 degrees, for Spray and
// Cone, and 0.12 is 21.6 degrees for other spreads. Radial has no limit.
bool outOfArc(const String& spread, float a) {
    if (spread == "Radial") return false;
    if (a > 0.17f) return true;
    if (spread == "Spray" || spread == "Cone") return false;
    return a > 0.12f;
}

// A night scope, the attacker's trait or a glowing target replaces the measured light with full
// light. Each perk rank adds 0.2, so the result can pass 1 and callers must limit it.
float lightFactor(Entity* t, Entity* w, const Attributes& at) {
    float l = 1.0f;
    if (!(w->getWeaponPerk() == "Night Scope") && !at.optionalTraits.has(kGlowingTrait) && !t->isGlowing()) {
        l = theWorld != nullptr ? theWorld->getLightIndex(t) : 1.0f;
    }
    return l + 0.2f * static_cast<float>(at.perks[kNightVisionPerk]);
}

std::int32_t armourOf(Entity* t) {
    if (t->isActor() || t->isVehicle()) return t->getAttributes().derived[Derived::ArmorClass];
    return std::min(t->getPowerLevel(), 80);
}

// Defence against a shooter at close quarters, fading to 0 at distance 3. A held-weapon skill of
// 90 at distance 1 gives 90 * 2/3 * 0.33, truncated to 19. computeHitChance passes 1.5 times the
// real distance, so there it ends at 2 world units.
std::int32_t meleeDefence(Entity* t, Entity* w, float d) {
    if (!(d < 3.0f) || w->isUnarmedWeapon() || w->isMeleeWeapon()) return 0;
    Entity* held = t->getActiveHandItem().resolve();
    const Attributes& tt = t->getAttributes();
    std::int32_t v = 0;
    if (held->isUnarmedWeapon()) {
        v = tt.skills[Skills::Unarmed];
    } else if (held->isMeleeWeapon()) {
        v = tt.skills[Skills::MeleeWeapons];
    }
    return truncToInt(static_cast<float>(v) * (1.0f - d / 3.0f) * 0.33f);
}

// One point per map unit the attacker is above the aim point, at most 30; 5 world units give 20.
// Shooting upwards costs nothing.
std::int32_t heightTerm(Entity* a, const Vector3& aim) {
    return std::clamp(truncToInt((a->getPosition().y - aim.y) * 4.0f), 0, 30);
}

bool sizeBonus(Entity* t) {
    // Casting the first factor is enough to make the whole product 64-bit, as it is evaluated left
    // to right. A box of 4 by 6 by 4 map units has 96 and qualifies; 3 by 9 by 3 has exactly 81
    // and does not.
    const std::int64_t v = static_cast<std::int64_t>(t->farCorner.x - t->position.x) *
                           (t->farCorner.y - t->position.y) * (t->farCorner.z - t->position.z);
    return v > 81;
}

bool armCrippled(Entity* a) { return a->isRightArmCrippled(false) || a->isLeftArmCrippled(false); }

// Values outside the int16 range wrap instead of saturating: 40000 becomes -25536.
std::int16_t low16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }

/// The line-of-fire bits and the objects the shot passes through.
HitChance lineOfFire(EntityHandle attacker, EntityHandle target, const Vector3& aim, EntityHandle weapon,
                     bool waiveActionCheck, bool allowGone, std::int32_t* passed) {
    Entity* a = entity(attacker);
    Entity* t = entity(target);
    Entity* w = entity(weapon);
    const float dist = computeAttackDistance(attacker, target, aim);
    const BlockResult search = blockSearch(ninetyPoint(a), shotEnd(t, aim), a, t);
    if (passed != nullptr) *passed = search.passed;
    // With allowGone, a null or deleted target raises neither kBlocked nor kTargetNotValid, so a
    // shot at a bare point can pass.
    const bool gone = allowGone && (isNullEntity(t) || t->deleted);
    // No test returns early, so several bits can be set together; CombatResultMessage then goes by
    // the lowest.
    std::uint16_t bits = 0;
    if (search.blocked && !gone) bits |= HitFailure::kBlocked;
    if (!gone && (!t->isAlive() || t->footprint.isZero())) bits |= HitFailure::kTargetNotValid;
    if (!w->isWeapon() || w->getCurrentWeaponMode().enabled == 0 || a->checkItemAllowed(weapon, 0).code != 0) {
        bits |= HitFailure::kWeaponUnusable;
    }
    if (!w->canFire()) bits |= HitFailure::kCannotFire;
    if (w->getRange(attacker) < dist) bits |= HitFailure::kOutOfRange;
    // The target may not be the attacker, the weapon or the vehicle the attacker is in. The null
    // test comes first so that a null target and a null weapon do not count as a match.
    if (!isNullEntity(t) && (t == a || t == w || (!a->vehicle.isNull() && a->vehicle == target))) {
        bits |= HitFailure::kInvalidTarget;
    }
    // Climbing forbids the attack even when waiveActionCheck is set; the flag lifts only the
    // demand to be idle or moving.
    if (a->isClimbing() || (!waiveActionCheck && !(a->isIdle() || a->isMoving()))) bits |= HitFailure::kAttackerBusy;
    if (static_cast<float>(w->getUseCost(attacker)) > a->getActionPoints()) bits |= HitFailure::kNoActionPoints;
    if ((a->isRightArmCrippled(false) && a->isLeftArmCrippled(false)) || a->isUnconscious()) {
        bits |= HitFailure::kAttackerDisabled;
    }
    if (w->getMinimumRange() > dist) bits |= HitFailure::kTooClose;
    HitChance r;
    r.chance = 0;
    r.raw = 0;
    r.failures = bits;
    return r;
}

}  // namespace

HitChance checkLineOfFire(EntityHandle attacker, EntityHandle target, const Vector3& aim, EntityHandle weapon,
                          const String&, bool waiveActionCheck, bool allowGone) {
    return lineOfFire(attacker, target, aim, weapon, waiveActionCheck, allowGone, nullptr);
}

// Looks for cover close to the entity: the lines start 3 units from it, towards the attacker.
// Integer division turns 1 to 4 blocked lines into 7, 15, 22 and 30. A nearer attacker, or an
// entity that is not alive, gives 0.
std::int32_t partialCoverPenalty(EntityHandle attacker, EntityHandle entityHandle) {
    Entity* a = entity(attacker);
    Entity* e = entity(entityHandle);
    if (!e->isAlive()) return 0;
    const Vector3 toAttacker = a->getPosition() - e->getPosition();
    if (!(toAttacker.length() >= 3.0f)) return 0;
    const Vector3 p = e->getPosition() + toAttacker.normalised() * 3.0f;
    return 30 * blockedBoxLines(p, e) / 4;
}

HitChance computeHitChance(EntityHandle attacker, EntityHandle target, const Vector3& aim, EntityHandle weapon,
                           const String& location) {
    Entity* a = entity(attacker);
    Entity* t = entity(target);
    Entity* w = entity(weapon);
    std::int32_t passed = 0;
    HitChance r = lineOfFire(attacker, target, aim, weapon, true, !t->isAlive(), &passed);
    const WeaponMode& mode = w->getCurrentWeaponMode();
    // Being outside the weapon's arc is reported as out of range; there is no separate bit for it.
    if ((r.failures & HitFailure::kOutOfRange) == 0 && outOfArc(mode.spread, arcFraction(a, t, aim))) {
        r.failures |= HitFailure::kOutOfRange;
    }
    const Attributes& at = a->getAttributes();
    const float distance = computeAttackDistance(attacker, target, aim);
    // The close-range and sight terms use this stretched distance, so their limits of 6 and 2 are
    // 4 and about 1.33 world units. The weapon's range below is compared with the real distance.
    const float d = 1.5f * distance;
    std::int64_t raw = at.skills.getByName(mode.weaponSkill);
    raw += mode.accuracyBonus;
    raw += heightTerm(a, aim);
    if (at.optionalTraits.has(kTargetingTrait)) raw += a->isHostileTo(target) ? 15 : -15;
    // A factor of 1 is neutral and 1.25 adds 10. computeBystanderHitChance subtracts the same
    // term.
    raw += truncToInt((getDifficultyFactor(attacker, target) - 1.0f) * 40.0f);
    // Falls from 30 at contact to 0 at d = 6; a real distance of 2 makes d 3 and adds 15.
    if (d < 6.0f && !isLongClass(mode.rangeClass)) raw += truncToInt((1.0f - d / 6.0f) * 30.0f);
    if (t->isImmobile(false)) {
        raw += 40;
    } else if (t->isRightLegCrippled(false) || t->isLeftLegCrippled(false)) {
        raw += 20;
    }
    if (t->isWinded(false) || t->isConcussed(false)) raw += 10;
    if (sizeBonus(t)) raw += 15;
    if (d < 2.0f && t->isProne()) raw += 20;
    const float m = mode.rangeClass == "Long" ? 4.0f : isLongClass(mode.rangeClass) ? 5.0f : 2.0f;
    const float l = std::clamp(lightFactor(t, w, at), 0.0f, 1.0f);
    const float sight =
        static_cast<float>(at.stats[Stats::Perception]) + 2.0f * static_cast<float>(at.perks[kSharpshooterPerk]);
    // Costs 4 points per unit of d beyond the sight distance, never a bonus within it. With
    // Perception 5, no perk, full light and m = 2 that distance is 10, so a target 10 units away
    // (d = 15) costs 20.
    raw -= std::max(truncToInt(4.0f * (d - m * l * sight)), 0);
    // Each object passed through costs 5, and from the fourth on the cost stays at 20.
    raw -= std::clamp<std::int64_t>(5 * static_cast<std::int64_t>(passed), 0, 20);
    raw -= partialCoverPenalty(attacker, target);
    raw -= armourOf(t);
    raw -= meleeDefence(t, w, d);
    Entity* vehicle = a->vehicle.resolve();
    if (!isNullEntity(vehicle) && vehicle->isMoving()) {
        std::int64_t v = 10;
        if (vehicle->isDriver(attacker)) {
            v = at.perks[kSteadyDriverPerk] != 0 && mode.weaponSkill == "smallGuns" ? 10 : 20;
        }
        // Applies to driver and passengers alike: a passenger's 10 drops to 0, an ordinary
        // driver's 20 to 10.
        if (at.perks[kSteadyGunnerPerk] != 0) v -= 10;
        raw -= v;
    }
    raw -= Tables::getBodyLocationPenalty(location);
    std::int64_t posture = armCrippled(a) ? 20 : 0;
    if (a->isBlinded(false)) posture += 50;
    if (a->isWinded(false) || a->isConcussed(false)) posture += 30;
    raw -= posture;
    std::int32_t chance = static_cast<std::int32_t>(std::clamp<std::int64_t>(raw, 0, 95));
    const float range = w->getRange(attacker);
    const float ratio = distance / range;
    if (range == 0.0f) {
        // No reach at all: the ratio has nothing to divide by.
        chance = 0;
        raw = 0;
    } else if (range > 15.0f && ratio > 0.8f && ratio < 1.001f) {
        // In the last fifth of a range above 15 the chance fades linearly to 0. A chance of 60 at
        // 18 of 20 units has a ratio of 0.9 and becomes 30. Ratios slightly above 1 turn negative,
        // which the clamp catches.
        chance = std::clamp(truncToInt((1.0f - ratio) * static_cast<float>(chance) * 5.0f), 0, 95);
        raw = chance;
    }
    if (a->isImmobile(false)) a->print("Immobile attacker not allowed?!");
    r.chance = static_cast<std::uint8_t>(chance);
    // Outside the two special range cases, raw keeps the unclamped sum, so it can be negative or
    // above 95.
    r.raw = low16(raw);
    return r;
}

// The chance that a shot at the aim point strikes someone else. It starts from geometry instead of
// skill, and several terms have the opposite sign to computeHitChance: poor light and the
// attacker's injuries raise it, accuracy bonus and difficulty lower it.
HitChance computeBystanderHitChance(EntityHandle attacker, const Vector3& aim, EntityHandle bystander,
                                    EntityHandle weapon) {
    Entity* a = entity(attacker);
    Entity* e = entity(bystander);
    Entity* w = entity(weapon);
    std::int32_t passed = 0;
    HitChance r = lineOfFire(attacker, bystander, aim, weapon, true, !e->isAlive(), &passed);
    const WeaponMode& mode = w->getCurrentWeaponMode();
    const float arc = arcFraction(a, e, aim);
    if ((r.failures & HitFailure::kOutOfRange) == 0 && outOfArc(mode.spread, arc)) {
        r.failures |= HitFailure::kOutOfRange;
    }
    const float dB = computeAttackDistance(attacker, bystander, aim);
    const float dA = (aim - a->getPosition()).length();
    // Spares a bystander the attacker is well disposed to, if not standing, within about 2.4 units
    // of gap and at nearly the same distance as the aim point.
    if (std::fabs(dB - dA) < 3.0f && a->getAttitude(bystander) > 0 && !e->isStanding() &&
        gapVector(a, e).lengthSquared() < 6.0f) {
        r.failures |= HitFailure::kOutOfRange;
    }
    // A bystander more than twice as far away as the aim point is out of reach of a stray shot.
    if ((r.failures & HitFailure::kOutOfRange) == 0 && 2.0f * dA < dB) r.failures |= HitFailure::kOutOfRange;
    // An aim point on the attacker gives no distance to scale by: the
    // bystander counts as standing at the aim point.
    const float f = dB > dA && dA > 0.0f ? (dB - dA) / dA : 1.0f;
    // Beyond 2 units the share depends on how far past the aim point the bystander is: aim at 10,
    // bystander at 15 and arc 0.1 give 0.99 * 0.5, so raw starts at 49. Closer in, only the arc
    // counts.
    const float shape = dB > 2.0f ? (1.0f - arc * arc) * f : 1.0f - arc;
    const Attributes& at = a->getAttributes();
    std::int64_t raw = truncToInt(100.0f * shape);
    const float l = std::min(lightFactor(e, w, at), 1.0f);
    raw += truncToInt((1.0f - l) * 15.0f);
    raw += heightTerm(a, aim);
    if (sizeBonus(e)) raw += 15;
    std::int64_t posture = a->isRightArmCrippled(false) && a->isLeftArmCrippled(false) ? 80 : armCrippled(a) ? 20 : 0;
    if (a->isBlinded(false)) posture += 50;
    if (a->isWinded(false) || a->isConcussed(false)) posture += 30;
    raw += posture;
    if (at.optionalTraits.has(kTargetingTrait)) raw += 15;
    if (dB < 6.0f) raw += truncToInt((1.0f - dB / 6.0f) * 30.0f);
    // What the skill lacks to 100 is taken off: skill 60 costs 40, and a skill above 100 adds.
    raw -= 100 - static_cast<std::int64_t>(at.skills.getByName(mode.weaponSkill));
    raw -= truncToInt((getDifficultyFactor(attacker, bystander) - 1.0f) * 40.0f);
    raw -= Tables::getBodyLocationPenalty(String());
    if (dB < 2.0f && e->isProne()) raw -= 20;
    raw -= meleeDefence(e, w, dB);
    raw -= armourOf(e);
    raw -= mode.accuracyBonus;
    raw -= partialCoverPenalty(attacker, bystander);
    Entity* vehicle = a->vehicle.resolve();
    if (!isNullEntity(vehicle) && vehicle->isMoving()) raw -= 15;
    raw -= std::clamp<std::int64_t>(5 * static_cast<std::int64_t>(passed), 0, 20);
    // Capped at 40, far below the 95 of an intended target; raw keeps the uncapped sum.
    r.chance = static_cast<std::uint8_t>(std::clamp<std::int64_t>(raw, 0, 40));
    r.raw = low16(raw);
    return r;
}

// Unlike the other estimates, this stops at the first stage with a chance of 0 if any failure bit
// is set. The arc test here uses the Spray limit whatever the weapon mode says, but
// computeHitChance then applies the mode's own spread and may still set kOutOfRange.
HitChance computeSprayHitChance(EntityHandle attacker, const Vector3& aim, EntityHandle sprayed, EntityHandle weapon) {
    Entity* a = entity(attacker);
    Entity* e = entity(sprayed);
    HitChance r = lineOfFire(attacker, sprayed, aim, weapon, true, !e->isAlive(), nullptr);
    if (a->getAttitude(sprayed) > 0 && !e->isStanding() && gapVector(a, e).lengthSquared() < 6.0f) {
        r.failures |= HitFailure::kOutOfRange;
    }
    if ((r.failures & HitFailure::kOutOfRange) == 0 && outOfArc(String("Spray"), arcFraction(a, e, aim))) {
        r.failures |= HitFailure::kOutOfRange;
    }
    if (r.failures != 0) return r;
    HitChance c = computeHitChance(attacker, sprayed, aim, weapon, String());
    // Only chance is capped; raw and the failure bits pass through unchanged.
    c.chance = std::min<std::uint8_t>(c.chance, 70);
    return c;
}

// Assumes the item in the attacker's active hand and an aim point at the target's own position,
// with no aimed body location. The failure bits are returned too, so an estimate can hold a chance
// for an attack that would be refused.
HitChance estimateHitChance(EntityHandle attacker, EntityHandle target) {
    Entity* a = entity(attacker);
    Entity* t = entity(target);
    const Vector3 at = t->getPosition();
    return computeHitChance(attacker, target, at, a->getActiveHandItem(), String());
}

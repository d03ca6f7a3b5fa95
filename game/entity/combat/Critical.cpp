/*
 * Decides whether a hit is critical, which effects it has and what they do to the entities. A
 * chance minus a percentile draw gives a margin, the margin feeds a second roll, and that roll
 * picks effect bits from a table row for the body location. Further steps carry the effects out,
 * clear the bits of those that fail and pack injuries and amounts into the detail word that the
 * combat message prints. Draws come from the World's generator, so their number and order are part
 * of the result.
 */
#include "game/entity/combat/Critical.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"
#include "engine/math/Saturate.h"
#include "game/core/CoreInternal.h"
#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/combat/AttackGeometry.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

// Rows are body locations 0 to 8 and columns are hit effect bits 0 to 8. The entries are widths
// that rollOnTable adds up from the left, so a zero makes an effect impossible there, and raising
// one entry shifts the ranges of all columns after it.
const CriticalTable criticalTableA = {
    {30, 20, 25, 13, 0, 0, 9, 0, 0}, {25, 25, 30, 13, 0, 0, 5, 0, 0}, {25, 25, 13, 15, 0, 0, 18, 0, 1},
    {20, 30, 5, 28, 0, 0, 15, 0, 1}, {30, 20, 5, 28, 12, 0, 0, 5, 0}, {30, 20, 5, 28, 0, 12, 0, 5, 0},
    {20, 35, 15, 15, 0, 0, 5, 0, 1}, {20, 15, 40, 22, 0, 0, 0, 0, 0}, {20, 15, 40, 22, 0, 0, 0, 0, 0},
};

// For close attacks with a weapon; read in the same way as criticalTableA.
const CriticalTable criticalTableB = {
    {15, 0, 30, 10, 20, 20, 5, 5, 0}, {25, 0, 20, 40, 5, 5, 0, 0, 0}, {20, 0, 15, 40, 0, 0, 20, 0, 0},
    {20, 0, 10, 45, 0, 0, 20, 0, 0},  {20, 0, 5, 30, 35, 0, 0, 5, 0}, {20, 0, 5, 30, 0, 35, 0, 5, 0},
    {20, 0, 40, 30, 0, 0, 5, 0, 0},   {20, 0, 35, 35, 0, 0, 5, 0, 0}, {20, 0, 35, 35, 0, 0, 5, 0, 0},
};

// For unarmed attacks. Most rows add up to 90, so higher rolls run past the end and give two
// picks.
const CriticalTable criticalTableC = {
    {20, 0, 30, 10, 15, 15, 5, 0, 0}, {20, 0, 30, 30, 5, 5, 0, 0, 0}, {20, 0, 10, 30, 0, 0, 30, 0, 0},
    {20, 0, 10, 50, 0, 0, 10, 0, 0},  {20, 0, 0, 40, 30, 0, 0, 0, 0}, {20, 0, 0, 40, 0, 30, 0, 0, 0},
    {20, 0, 30, 35, 0, 0, 5, 0, 0},   {20, 0, 30, 35, 0, 0, 5, 0, 0}, {20, 0, 30, 35, 0, 0, 5, 0, 0},
};

namespace {

using coreinternal::kJinxed;
// Perks and traits of the critical rolls.
constexpr int kBrawlerTrait = 6;
constexpr int kBetterCriticalsPerk = 19;
constexpr int kCloseCriticalsPerk = 20;
constexpr int kLuckyShotPerk = 21;
constexpr int kPoisonFistPerk = 95;

// Every draw here moves the generator the rest of the game uses, so adding, dropping or reordering
// one changes later outcomes. The static one serves calls made without a World.
Random& criticalRandom() {
    static Random withoutWorld;
    return theWorld != nullptr ? theWorld->getRandom() : withoutWorld;
}

using attack::drawTrunc;

/// 0 <= u < 1 from one step of the World's generator.
float drawUnitInOneStep() { return criticalRandom().unit(); }

/// The entity of a handle; the World's null entity for a stale one.
Entity* entityOf(EntityHandle handle) {
    Entity* entity = handle.resolve();
    if (entity == nullptr && theWorld != nullptr) entity = theWorld->getNullEntity();
    return entity;
}

/// The roll of a critical from its margin: two draws, the perk and trait
/// changes, clamped to 1..100.
std::int32_t criticalRoll(std::int32_t margin, const Attributes& attacker) {
    // Two draws in this order (an expression would leave the order open).
    const float first = criticalRandom().range(1.0f, static_cast<float>(margin) + 1.0f);
    const float second = criticalRandom().range(0.0f, 100.0f);
    std::int32_t roll = saturateFloatToInt32(first + second);
    // The perk stretches the roll by a fifth, 50 becoming 60, which moves it toward the later
    // columns and past the row's end.
    if (attacker.perks[kBetterCriticalsPerk] != 0) roll = saturateFloatToInt32(static_cast<float>(roll) * 1.2f);
    // Draws again between 1 and the roll so far, so this trait tends to pull the result down. It
    // comes after the perk and therefore works on the stretched value.
    if (attacker.optionalTraits.has(kBrawlerTrait)) roll = drawTrunc(1.0f, static_cast<float>(roll));
    return std::clamp(roll, 1, 100);
}

bool earlyGame() { return theWorld != nullptr && theWorld->earlyGame != 0; }

void setHitBit(CriticalResult& r, int bit) { r.hitEffects = static_cast<std::uint16_t>(r.hitEffects | (1u << bit)); }
bool hasHitBit(const CriticalResult& r, int bit) { return (r.hitEffects >> bit) & 1u; }
void clearHitBit(CriticalResult& r, int bit) { r.hitEffects = static_cast<std::uint16_t>(r.hitEffects & ~(1u << bit)); }

// Bits 8 to 23 of detail hold the amount, and the clamp keeps it from spilling into the death bit
// above. An extra of 300 (0x12C) is stored as 0x00012C00; the injury bits below stay as they are.
void storeExtra(CriticalResult& r, std::int32_t extra) {
    const auto v = static_cast<std::uint32_t>(std::clamp(extra, 0, 0xFFFF));
    r.detail = (r.detail & ~0x00FFFF00u) | (v << 8);
}

// Adds up the row until the sum exceeds the roll and sets that column's bit. In criticalTableA at
// location 0, a roll of 60 passes 30 and 50 and stops at 75, column 2. At location 6 the sum is
// 91, so a roll of 95 leads to two new rolls. Bits already set are kept.
void rollOnTable(const CriticalTable& table, CriticalResult& result, std::int32_t location, std::int32_t roll,
                 int depth) {
    if (location < 0 || location > 8) {
        worldLog("Invalid Body Location passed into critical roll");
        return;
    }
    const std::uint8_t* row = table[location];
    std::int32_t sum = 0;
    for (int i = 0; i < 9; ++i) {
        sum += row[i];
        if (roll < sum) {
            result.hitEffects = static_cast<std::uint16_t>(result.hitEffects | (1u << i));
            return;
        }
    }
    // Past the row: two effects instead, both inside it. The second rolls
    // are always below the sum, so this never goes deeper than once.
    if (depth > 0) return;
    rollOnTable(table, result, location, drawTrunc(50.0f, static_cast<float>(sum - 5)), depth + 1);
    rollOnTable(table, result, location, drawTrunc(1.0f, 49.0f), depth + 1);
}

using coreinternal::live;

/// The entity's extent in world units: its map box's width plus depth, times the map scale.
float extentOf(Entity* e) {
    return 0.25f * static_cast<float>((e->farCorner.x - e->position.x) + (e->farCorner.z - e->position.z));
}

}  // namespace

void rollCriticalEffectLevel(CriticalResult& result, std::int32_t location, std::int32_t roll) {
    rollOnTable(criticalTableA, result, location, roll, 0);
}

void rollCloseCriticalEffectLevel(CriticalResult& result, std::int32_t location, std::int32_t roll, bool unarmed) {
    rollOnTable(unarmed ? criticalTableC : criticalTableB, result, location, roll, 0);
}

// Compares the direction from attacker to target with row 2 of the target's orientation, taken as
// its facing. If both point the same way, the attacker sees its back: attacker at z 0, target at z
// 5 facing +z gives a cosine of 1 and true. An unresolved handle gives false.
bool isBehind(EntityHandle attacker, EntityHandle target) {
    Entity* a = attacker.resolve();
    Entity* t = target.resolve();
    if (a == nullptr || t == nullptr) return false;
    Vector3 n = t->getPosition() - a->getPosition();
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) n = Vector3(n.x / length, n.y / length, n.z / length);
    const Vector3 f = t->orientation.row(2);
    const float lf = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    // n is a unit vector, or zero when the two stand on one point (0 / 0: undefined).
    const float nLength = length > 0.0f ? 1.0f : 0.0f;
    const float c = (n.x * f.x + n.y * f.y + n.z * f.z) / (nLength * lf);
    // The angle is below 90 degrees exactly when its cosine is above 0; a
    // cosine outside -1..1 or undefined counts as 0 degrees.
    if (!(c >= -1.0f && c <= 1.0f)) return true;
    return c > 0.0f;
}

// Adds up the percent chance without drawing. A target that is neither actor nor vehicle gives 0.
// The sum is kept in 64 bits and saturated at the end, so extreme attributes cannot wrap around.
std::int32_t computeCriticalChance(EntityHandle attacker, EntityHandle weapon, EntityHandle target,
                                   std::int32_t modeCriticalChance, std::int32_t attackSkill,
                                   const String& locationName) {
    Entity* t = target.resolve();
    Entity* a = attacker.resolve();
    if (t == nullptr || a == nullptr || !(t->isActor() || t->isVehicle())) return 0;
    const Attributes& at = a->getAttributes();
    const Attributes& tt = t->getAttributes();
    std::int64_t c = at.derived[Derived::CriticalChance];
    // One jinxed side is enough, and two do not add up to 40.
    if (at.optionalTraits.has(kJinxed) || tt.optionalTraits.has(kJinxed)) c += 20;
    c += Tables::getBodyLocationCritBonus(locationName) + modeCriticalChance;
    Entity* w = weapon.resolve();
    if (a->isProne() && w != nullptr && w->getRange(attacker) < 3.0f) c += 5;
    if (isBehind(attacker, target)) c += 2;
    const std::int32_t skill = tt.traits[Traits::Race] != 0 ? at.skills[Skills::Doctor] : at.skills[Skills::Science];
    // Each full 15 points above 30 add 1, so a skill of 90 adds 4; below 30 nothing is taken away.
    c += std::max<std::int64_t>(0, (static_cast<std::int64_t>(skill) - 30) / 15);
    // Attack skill counts only above 100, with 1 for each full 10 points: 150 adds 5.
    if (attackSkill > 100) c += (static_cast<std::int64_t>(attackSkill) - 100) / 10;
    return saturateToInt32(c);
}

void rollCriticalFailureEffect(CriticalResult&, std::int32_t, bool, bool) {}

// Favours one side in single-player games only. With difficulty 3, f is 2: a human against the
// computer gets 0.5 and the computer against a human gets 2. Other pairings, multiplayer and a
// missing World give 1.
float getDifficultyFactor(EntityHandle first, EntityHandle second) {
    if (theWorld == nullptr || theWorld->multiplayer != 0) return 1.0f;
    float f = 1.0f;
    switch (theWorld->gameSettings.difficulty) {
        case 0:
            f = 0.7f;
            break;
        case 1:
            f = 1.0f;
            break;
        case 2:
            f = 1.3f;
            break;
        case 3:
            f = 2.0f;
            break;
        case 4:
            f = 5.0f;
            break;
        default:
            f = 1.0f;
            break;
    }
    const Player* p1 = playerOf(live(first));
    const Player* p2 = playerOf(live(second));
    const bool human1 = p1 != nullptr && p1->isHuman();
    const bool human2 = p2 != nullptr && p2->isHuman();
    const bool computer1 = p1 != nullptr && p1->getControlType() == Player::Computer;
    const bool computer2 = p2 != nullptr && p2->getControlType() == Player::Computer;
    if (human1 && computer2) return 1.0f / f;
    if (computer1 && human2) return f;
    return 1.0f;
}

// Measures to a living target if there is one, otherwise to the given point. An all-zero point
// means none was given, and the distance stays 0, as it does when the attacker does not resolve.
float computeAttackDistance(EntityHandle attacker, EntityHandle target, const Vector3& point) {
    Entity* a = attacker.resolve();
    if (a == nullptr) return 0.0f;
    const Vector3 from = a->getPosition();
    Entity* t = live(target);
    Vector3 p = point;
    float distance = 0.0f;
    if (t != nullptr && t->isAlive()) {
        p = t->getPosition();
        const Vector3 d = from - p;
        const float length = d.length();
        // A quarter of an extent is the mean half side of the box, so this is roughly the gap
        // between the two bodies: a box of 1 by 1 has extent 2 and takes off 0.5. Overlapping
        // bodies still get 0.001, while 0 is left for two that stand on one point.
        if (length != 0.0f) distance = std::max(length - 0.25f * (extentOf(a) + extentOf(t)), 0.001f);
    } else if (!(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f)) {
        const Vector3 d = from - p;
        distance = std::fabs(d.length() - 0.25f * extentOf(a));
    }
    // From more than 2 units above and beyond 6 units, height no longer counts. With the attacker
    // at (0, 10, 0) and the target at (8, 0, 0) the result is 8. The body sizes taken off above
    // are not taken off here.
    if (distance > 6.0f && from.y - p.y > 2.0f) {
        const float dx = from.x - p.x;
        const float dz = from.z - p.z;
        distance = std::sqrt(dx * dx + dz * dz);
    }
    return distance;
}

bool canBeAimedAt(EntityHandle entity) {
    Entity* e = live(entity);
    return e != nullptr && e->isAlive() && (e->isActor() || e->isVehicle()) && !(e->getRaceType() == "UniqueOther");
}

// The general critical roll, with effects from criticalTableA. It only sets bits in m.critical;
// restrictToTarget is what applies them to the target.
void rollCriticalHit(CombatMessage& m) {
    Entity* attacker = entityOf(m.attacker);
    Entity* target = entityOf(m.target);
    Entity* weapon = entityOf(m.weapon);
    // entityOf puts the World's null entity in place of a stale handle, so inside a World a stale
    // handle does not by itself end the call here.
    if (attacker == nullptr || target == nullptr || weapon == nullptr) return;
    const WeaponMode& mode = weapon->getCurrentWeaponMode();
    const Attributes a = attacker->getAttributes();
    const std::int32_t chance =
        computeCriticalChance(m.attacker, m.weapon, m.target, mode.criticalChance, a.skills.getByName(mode.weaponSkill),
                              Tables::getBodyLocationName(m.bodyLocation));
    std::int32_t margin = saturateToInt32(static_cast<std::int64_t>(chance) - drawTrunc(0.0f, 100.0f));
    // Perks give a failed roll another chance. A reroll yields its own margin from 1 to 100,
    // whatever the chance was. The luck test comes last in its condition, so it is made only with
    // the perk and a fitting weapon.
    if (margin <= 0) {
        if (a.perks[kCloseCriticalsPerk] != 0 && mode.rangeClass == "Hand2Hand") margin = drawTrunc(1.0f, 100.0f);
        if (a.perks[kLuckyShotPerk] != 0 && (mode.rangeClass == "Long" || mode.rangeClass == "Scoped") &&
            attacker->rollStat(String("luck"), 0)) {
            margin = drawTrunc(1.0f, 100.0f);
        }
    }
    // The rerolls above keep their draws, but a target that cannot take a
    // critical (chance 0: neither actor nor vehicle) does not get one from them.
    if (margin <= 0 || !(target->isActor() || target->isVehicle())) return;
    // In the early game, targets without a brain are spared here. The test stands after the margin
    // draws but before those of criticalRoll.
    if (earlyGame() && !target->hasBrain()) return;
    rollCriticalEffectLevel(m.critical, m.bodyLocation, criticalRoll(margin, a));
}

// The close-combat counterpart of rollCriticalHit: weapon range up to 5, unarmed or melee, and a
// target that is an actor but no gun turret. It has its own chance, built from posture, strength,
// armor and the skills of both sides.
void computeCriticalEffects(CombatMessage& m) {
    Entity* weapon = entityOf(m.weapon);
    Entity* attacker = entityOf(m.attacker);
    Entity* target = entityOf(m.target);
    if (attacker == nullptr || target == nullptr || weapon == nullptr) return;
    const WeaponMode& mode = weapon->getCurrentWeaponMode();
    if (weapon->getRange(m.attacker) > 5.0f) return;
    const bool unarmed = weapon->isUnarmedWeapon();
    if (!unarmed && !weapon->isMeleeWeapon()) return;
    if (!target->isActor() || target->isGunTurret()) return;
    const Attributes a = attacker->getAttributes();
    const Attributes t = target->getAttributes();
    // A prone target starts at 15 instead of 5; one knocked down adds 20, and an attack from
    // behind 10.
    std::int64_t v = target->isProne() ? 15 : 5;
    if (target->isKnockedDown()) v += 20;
    if (isBehind(m.attacker, m.target)) v += 10;
    const std::int32_t skill = target->isOrganic() ? a.skills[Skills::Doctor] : a.skills[Skills::Science];
    v += std::max<std::int64_t>(0, (static_cast<std::int64_t>(skill) - 30) / 15);
    v += a.derived[Derived::CriticalChance];
    if (a.optionalTraits.has(kJinxed) || t.optionalTraits.has(kJinxed)) v += 20;
    v = saturateFloatToInt32(static_cast<float>(a.stats[Stats::Strength]) * 1.5f + static_cast<float>(v));
    v -= t.derived[Derived::ArmorClass];
    if (attacker->isSneaking()) v += 30;
    v += Tables::getBodyLocationCritBonus(Tables::getBodyLocationName(m.bodyLocation)) + mode.criticalChance;
    // The defender uses the better of its two close-combat skills, but no less than 30, so an
    // untrained target still offers some resistance.
    const std::int64_t defence = std::max({t.skills[Skills::Unarmed], t.skills[Skills::MeleeWeapons], 30});
    const float third = 1.0f / 3.0f;
    // A third of the skill difference counts, in either direction: 120 against 60 adds 20, and 30
    // against 60 takes away 10.
    v = saturateFloatToInt32(static_cast<float>(a.skills.getByName(mode.weaponSkill) - defence) * third +
                             static_cast<float>(v));
    if (a.perks[kCloseCriticalsPerk] != 0 && unarmed) v += 50;
    // Leaves before the draw, so a hopeless attack does not move the generator.
    if (v < 0) return;
    if (unarmed) v = saturateFloatToInt32(static_cast<float>(v) * 1.2f);
    const std::int64_t margin = v - drawTrunc(0.0f, 100.0f);
    if (margin <= 0) return;
    // In the early game an attacker with a brain gets no close critical, whereas rollCriticalHit
    // looks at the target.
    if (earlyGame() && attacker->hasBrain()) return;
    rollCloseCriticalEffectLevel(m.critical, m.bodyLocation, criticalRoll(saturateToInt32(margin), a), unarmed);
}

// Carries the rolled effects out on the target and clears the bit of each one that answers with a
// non-zero code, so the message reports what took hold. Returns the extra amount after the cap and
// a possible doubling.
std::int32_t restrictToTarget(CriticalResult& r, EntityHandle targetHandle, std::int32_t location) {
    std::int32_t extra = 0;
    if (r.hitEffects == 0) return 0;
    Entity* target = entityOf(targetHandle);
    if (target == nullptr) return 0;
    // A target already on the ground, or a vehicle, cannot be knocked over.
    if (hasHitBit(r, 2) && (target->isKnockedDown() || target->isVehicle())) clearHitBit(r, 2);
    if (hasHitBit(r, 4) && target->dropHandItem(1, extra).code != 0) clearHitBit(r, 4);
    if (hasHitBit(r, 5) && target->dropHandItem(0, extra).code != 0) clearHitBit(r, 5);
    if (hasHitBit(r, 6) && target->knockOut(extra).code != 0) clearHitBit(r, 6);
    if (hasHitBit(r, 7) && target->damageHandItem(target->getCurrentHand()).code != 0) clearHitBit(r, 7);
    // An unaimed hit lands somewhere: the torso twice as likely as each other place.
    if (location == 0) location = std::max(criticalRandom().next() % 8, 1);
    if (hasHitBit(r, 3) && target->injureLocation(location, extra).code != 0) clearHitBit(r, 3);
    // Stored before the cap and the doubling below, so detail holds the uncapped amount while the
    // caller receives the adjusted one.
    storeExtra(r, extra);
    if (hasHitBit(r, 3) && location >= 1 && location <= 8) {
        // One injury bit replaces the whole low byte: location 4 gives 0x08.
        r.detail = (r.detail & ~0xFFu) | (1u << (location - 1));
    }
    extra = std::min(extra, drawTrunc(3.0f, 10.0f));
    // When no effect is left, the critical still counts for something: ignoring armor or double
    // damage, about half of the time each. Doubling acts on the capped extra, 4 becoming 8.
    if (r.hitEffects == 0) {
        if (drawUnitInOneStep() > 0.5f) {
            setHitBit(r, 0);
        } else {
            setHitBit(r, 1);
            extra = saturateToInt32(2 * static_cast<std::int64_t>(extra));
        }
    }
    return extra;
}

std::int32_t computeCriticalDamageMultiplier(const CriticalResult& r, EntityHandle targetHandle) {
    const std::int32_t m = hasHitBit(r, 1) ? 2 : 1;
    if (!hasHitBit(r, 8)) return m;
    const float u = drawUnitInOneStep();
    const std::int32_t v = saturateFloatToInt32((4.0f + 100.0f * (u * u * u * u)) * static_cast<float>(m));
    Entity* target = entityOf(targetHandle);
    // Main characters and lucky targets get 4, the bottom of the range, even when bit 1 is set. A
    // main character makes no luck roll.
    if (target != nullptr && (target->isMainCharacter() || target->rollStat(String("luck"), 0))) return 4;
    return v;
}

// Applies the weapon's special damage to a living target. Knockover and stun also set hit effect
// bits, so the message shows them like rolled effects.
void applyDamageEffect(CombatMessage& m) {
    Entity* target = entityOf(m.target);
    Entity* attacker = entityOf(m.attacker);
    Entity* weapon = entityOf(m.weapon);
    if (target == nullptr || attacker == nullptr || weapon == nullptr) return;
    const String special = weapon->getSpecialDamageType();
    const WeaponMode& mode = weapon->getCurrentWeaponMode();
    if (!target->isAlive() || special.empty() || special == "normal") return;
    if (special == "radiation") target->applyRadiation(m.damage);
    if (special == "poison") {
        // The two poison cases exclude each other, so a poison weapon does not poison twice
        // through the perk.
        target->applyPoison(static_cast<float>(m.damage));
    } else if (attacker->getAttributes().perks[kPoisonFistPerk] != 0 && weapon->isUnarmedWeapon()) {
        target->applyPoison(static_cast<float>(m.damage));
    }
    if (special == "knockover") {
        const std::int64_t chance = saturateFloatToInt32(target->getKnockDownChance(mode.knockOverMultiplier) * 100.0f);
        // The chance is a percentage here; 0 can never pass, since the draw would have to be
        // negative.
        if (chance - drawTrunc(0.0f, 100.0f) > 0) setHitBit(m.critical, 2);
    }
    if (special == "stun") {
        target->stun(static_cast<float>(m.damage));
        setHitBit(m.critical, 9);
    }
}

// Carries out the rolled failures on the attacker, in bit order, and clears the bit of each one
// that did not happen. Bit 0 has no action and stays set. If no bit is left, the message reads as
// a plain miss.
std::int32_t applyCriticalFailure(CriticalResult& r, EntityHandle attackerHandle) {
    if (r.failureEffects == 0) return 0;
    std::int32_t extra = 0;
    Entity* attacker = entityOf(attackerHandle);
    if (attacker == nullptr) return 0;
    auto keep = [&r](int bit, bool took) {
        if (!took) r.failureEffects = static_cast<std::uint8_t>(r.failureEffects & ~(1u << bit));
    };
    auto has = [&r](int bit) { return (r.failureEffects >> bit) & 1u; };
    // Fetched once before anything is dropped. The ammunition steps come first, while the weapon
    // is still in hand; bit 4 may take it away.
    Entity* weapon = entityOf(attacker->getActiveHandItem());
    if (has(1)) keep(1, weapon != nullptr && weapon->consumeAmmo());
    if (has(2)) {
        const EntityHandle ammo = weapon != nullptr ? weapon->unloadAmmo(attackerHandle, false) : EntityHandle();
        Entity* ammoEntity = live(ammo);
        const std::int32_t count = ammoEntity != nullptr ? ammoEntity->getCount() : 0;
        keep(2, count != 0);
        // The unloaded ammunition lands where the attacker stands; with a count of 0 there is
        // nothing to drop and the bit was cleared above.
        if (count != 0 && theWorld != nullptr) theWorld->dropItemAt(ammo, count, attacker->getPosition());
    }
    if (has(3)) attacker->addActionPoints(-100.0f);
    if (has(4)) keep(4, attacker->dropHandItem(attacker->getCurrentHand(), extra).code == 0);
    if (has(5)) keep(5, attacker->hitSelf(extra).code == 0);
    if (has(6)) keep(6, attacker->damageHandItem(attacker->getCurrentHand()).code == 0);
    if (has(7)) keep(7, attacker->criticalSelf(extra).code == 0);
    // Goes into the same bits of detail as a hit's extra; print then names the attacker as the
    // person as long as a failure bit is set.
    storeExtra(r, extra);
    return extra;
}

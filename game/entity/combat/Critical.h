#pragma once
// Critical hits and the attacker's side of critical failures, and the
// factors every attack uses: the difficulty between two sides, the distance
// for range checks and whether a target can be hit at an aimed location.
// Every random number is one draw of the World's generator, in the order
// given, so every machine of a game draws the same numbers.

#include <cstdint>

#include "engine/math/Vector3.h"
#include "engine/string/String.h"
#include "game/entity/combat/Messages.h"

/// The percentage tables of critical effects: one row per body location
/// (0 none, 1-8), one column per hit-effect bit 0-8.
using CriticalTable = std::uint8_t[9][9];
/// Every critical hit.
extern const CriticalTable criticalTableA;
/// Close combat with a melee weapon.
extern const CriticalTable criticalTableB;
/// Close combat unarmed.
extern const CriticalTable criticalTableC;

/// Picks the table A column of a roll 1-100 and sets its bit; a roll past
/// the row's sum rolls two effects instead (two more draws).
void rollCriticalEffectLevel(CriticalResult& result, std::int32_t location, std::int32_t roll);
/// The same on table C (unarmed) or B.
void rollCloseCriticalEffectLevel(CriticalResult& result, std::int32_t location, std::int32_t roll, bool unarmed);

/// The critical chance of an attack in percent; 0 against anything but actors and vehicles.
std::int32_t computeCriticalChance(EntityHandle attacker, EntityHandle weapon, EntityHandle target,
                                   std::int32_t modeCriticalChance, std::int32_t attackSkill,
                                   const String& locationName);
/// Whether the attacker stands behind the target (the angle between the
/// direction to the target and the target's facing below 90 degrees).
bool isBehind(EntityHandle attacker, EntityHandle target);

/// The ranged and general critical roll of a hit; may set hit-effect bits.
void rollCriticalHit(CombatMessage& message);
/// The close-combat critical roll of a hit with a short melee or unarmed mode.
void computeCriticalEffects(CombatMessage& message);
/// Drops the effects the target cannot suffer, applies the others and
/// answers the extra damage they bring.
std::int32_t restrictToTarget(CriticalResult& result, EntityHandle target, std::int32_t location);
/// The multiplier of a critical hit's damage.
std::int32_t computeCriticalDamageMultiplier(const CriticalResult& result, EntityHandle target);
/// The weapon's special damage type, after the damage and before the target takes it.
void applyDamageEffect(CombatMessage& message);
/// Applies the failure effects to the attacker, keeps those that took hold
/// and answers the extra damage (0 when nothing applied).
std::int32_t applyCriticalFailure(CriticalResult& result, EntityHandle attacker);

/// The critical-failure effect roll: a critical failure spends the attack
/// without effects on the attacker, so it sets no bit.
void rollCriticalFailureEffect(CriticalResult& result, std::int32_t roll, bool hadRounds, bool unarmed);

/// The difficulty factor between the first and the second side of an attack.
float getDifficultyFactor(EntityHandle first, EntityHandle second);
/// The distance range checks use, from the attacker to a live target or else to the point.
float computeAttackDistance(EntityHandle attacker, EntityHandle target, const Vector3& point);
/// Whether the entity can be hit at an aimed body location.
bool canBeAimedAt(EntityHandle entity);

#pragma once
// Carrying out an attack: may it be made, how likely each entity it reaches
// is hit, how much a hit hurts, and the resolution of single shots, bursts,
// sprays, cones, blasts and projectiles. The chance functions read the map
// and draw nothing; every draw of the rest is one step of the World's
// generator, in a fixed order, so every machine resolves an attack alike.

#include <cstdint>

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"
#include "game/entity/ActionResult.h"
#include "game/entity/combat/Messages.h"

/// Failure bits of a HitChance.
namespace HitFailure {
constexpr std::uint16_t kBlocked = 1u << 0;
constexpr std::uint16_t kTargetNotValid = 1u << 1;
constexpr std::uint16_t kWeaponUnusable = 1u << 2;
constexpr std::uint16_t kCannotFire = 1u << 3;
constexpr std::uint16_t kOutOfRange = 1u << 4;
constexpr std::uint16_t kInvalidTarget = 1u << 5;
constexpr std::uint16_t kAttackerBusy = 1u << 6;
constexpr std::uint16_t kNoActionPoints = 1u << 7;
constexpr std::uint16_t kAttackerDisabled = 1u << 9;
constexpr std::uint16_t kTooClose = 1u << 10;
}  // namespace HitFailure

/// Whether the attack may be made; chance and raw are 0. The location is not consulted.
HitChance checkLineOfFire(EntityHandle attacker, EntityHandle target, const Vector3& aim, EntityHandle weapon,
                          const String& location, bool waiveActionCheck, bool allowGone);
/// The chance to hit the target (0..95) with its failure bits.
HitChance computeHitChance(EntityHandle attacker, EntityHandle target, const Vector3& aim, EntityHandle weapon,
                           const String& location);
/// The chance that a burst aimed at the point hits another entity (0..40).
HitChance computeBystanderHitChance(EntityHandle attacker, const Vector3& aim, EntityHandle entity,
                                    EntityHandle weapon);
/// The chance of an entity inside a spray (0..70).
HitChance computeSprayHitChance(EntityHandle attacker, const Vector3& aim, EntityHandle entity, EntityHandle weapon);
/// The figure shown to the player: the chance against the target with the active hand's item.
HitChance estimateHitChance(EntityHandle attacker, EntityHandle target);
/// 0, 7, 15, 22 or 30: how much of the entity lines from 3 units before it
/// towards the attacker find blocked.
std::int32_t partialCoverPenalty(EntityHandle attacker, EntityHandle entity);

/// Adds the damage of the message's hit rounds to its damage.
void computeDamage(CombatMessage& message, float factor);

/// Resolves an attack with the firing mode's spread class.
void resolveAttack(CombatMessage& message, const String& spread);
void resolveSingleShot(CombatMessage& message);
void resolveVehicleImpact(CombatMessage& message);
void launchProjectileAttack(CombatMessage& message);
void resolveBurstAttack(CombatMessage& message);
void resolveSprayAttack(CombatMessage& message);
void resolveConeAttack(CombatMessage& message);
void resolveRadialAttack(CombatMessage& message);
/// Delivers a hit (to every entity of a blast); the message's rounds when
/// something was damaged, else 0.
std::int32_t applyAttackHit(CombatMessage& message, float factor);

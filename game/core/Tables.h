#pragma once
// The fixed rule tables and the small lookups over them: action types with
// their action-point costs, body locations, ammunition variants, health
// status keys, ranks and reputation titles, the vocabularies the editors
// offer, the colour tables and the attribute modifier sets. Built into the
// program and never changed. Names are compared whole and case-sensitively.

#include <array>
#include <cstdint>
#include <vector>

#include "common/colours/ColourTables.h"
#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"

struct Attributes;

namespace Tables {

struct ActionType {
    /// 1 attack, 2 skill, 0 other.
    std::int32_t kind;
    /// 1 unarmed, 2 melee, 3 thrown, 4 single shot, 5 burst or spray, 6 equipping, 0 none.
    std::int32_t attackClass;
    const char* name;
    std::int32_t cost;
};
constexpr int kActionTypeCount = 43;
extern const ActionType ActionTypes[kActionTypeCount];

struct BodyLocation {
    const char* name;
    std::int32_t aimedPenalty;
    std::int32_t criticalBonus;
};
constexpr int kBodyLocationCount = 9;
extern const BodyLocation bodyLocations[kBodyLocationCount];

struct AmmoVariant {
    const char* name;
    float damageMultiplier;
    float armourMultiplier;
};
constexpr int kAmmoVariantCount = 12;
extern const AmmoVariant ammoVariants[kAmmoVariantCount];

constexpr int kRankCount = 14;
extern const char* const rankNames[kRankCount];

struct ReputationTitle {
    const char* title;
    std::int32_t threshold;
};
constexpr int kReputationTitleCount = 9;
extern const ReputationTitle reputationTitles[kReputationTitleCount];

// The vocabularies of weapon, ammunition and item properties.
extern const std::array<const char*, 7> rangeClasses;
extern const std::array<const char*, 10> modeAnimationNames;
extern const std::array<const char*, 11> weaponSoundTypes;
extern const std::array<const char*, 6> spreadKinds;
extern const std::array<const char*, 6> damageTypes;
extern const std::array<const char*, 5> specialDamageTypes;
extern const std::array<const char*, 2> weaponPerks;
extern const std::array<const char*, 20> ammoCalibres;
extern const std::array<const char*, 6> trapKinds;
extern const std::array<const char*, 6> weaponSkills;

/// The action-point cost of a named action for the actor; an unknown name is logged and costs 0.
std::int32_t getActionCost(const String& name, EntityHandle actor);
/// The actor's change to a row's cost.
std::int32_t getActionCostModifier(int row, EntityHandle actor);
/// The same modifier for a record (what getActionCostModifier reads of the actor).
std::int32_t actionCostModifierFor(int row, const Attributes& attributes);
bool isSkillAction(const String& name);
void listAttackActions(std::vector<String>& list);

/// 0 when no location has the name.
std::int32_t findBodyLocation(const String& name);
/// The index clamped to 0..8.
String getBodyLocationName(std::int32_t index);
std::int32_t getBodyLocationPenalty(const String& name);
std::int32_t getBodyLocationCritBonus(const String& name);

void listAmmoVariants(std::vector<String>& list);
/// 1.0 for an unknown variant.
float getAmmoDamageMultiplier(const String& name);
float getAmmoArmourMultiplier(const String& name);

/// The health-status key of a hit-point fraction.
String getHealthStatusKey(float fraction);
/// 0 for an unknown name.
std::int32_t findRankIndex(const String& name);
/// Index of the second minus index of the first; 0 (with a warning) when either is unknown.
std::int32_t compareRanks(const String& first, const String& second);
String getReputationTitle(std::int32_t reputation);

/// False for machines and vehicles.
bool isOrganicRace(int race);
/// How far the actor throws.
float getThrowRange(EntityHandle actor);
/// The actor's attack sound from its weapon's material and the mode animation.
String attackSoundName(const String& material, const String& animation);
std::int32_t valueToPoints(std::int32_t value);
/// The two trade currencies; both keep the value.
std::int32_t valueToBarterCurrency(std::int32_t value);
std::int32_t valueToScripCurrency(std::int32_t value);

void makeCrouchModifiers(Attributes& a);
void makeProneModifiers(Attributes& a);
void makeSolitaryModifiers(Attributes& a);
void makeCompanionModifiers(Attributes& a);
void makeLeaderAllyModifiers(Attributes& a);
void makeAllyTraitModifiers(Attributes& a);
void makeDrunkModifiers(Attributes& a);

}  // namespace Tables

/// The sphere in which the listener hears: its range, centred ahead of it.
void computeHearingRange(EntityHandle listener, Vector3& centre, float& range);

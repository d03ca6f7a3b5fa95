// Entity defaults: characters, skills and trade roles.

#include "game/entity/Entity.h"

// ---- Characters
CharacterData* Entity::getCharacterData() { return nullptr; }
void Entity::setCharacterData(const CharacterData&) {}
// The delta is ignored and both calls answer false, so checking first and applying directly lead a
// caller to the same result.
bool Entity::applyCharacterDelta(const CharacterDelta&, std::int32_t) { return false; }
bool Entity::checkCharacterDelta(const CharacterDelta&, std::int32_t) { return false; }
// Uses -1 because 0 could be taken for a first index; setStartIndex does not change this answer.
std::int32_t Entity::getStartIndex() { return -1; }
void Entity::setStartIndex(std::int32_t) {}
float Entity::getInjuryFraction() { return 0.0f; }
// The healing and cure ratings from here on are a flat zero, so a caller picking the highest
// positive rating passes this entity over.
float Entity::rateHealingItems() { return 0.0f; }
float Entity::ratePoisonCureInPack() { return 0.0f; }
float Entity::ratePoisonCureItems() { return 0.0f; }
float Entity::getPoisonSeverity() { return 0.0f; }
float Entity::rateAddictionCureItems() { return 0.0f; }
float Entity::getRadiationSeverity() { return 0.0f; }
float Entity::rateRadiationCureItems() { return 0.0f; }
void Entity::setRadiationPoints(std::int32_t, std::int32_t) {}
void Entity::setPoisonLevel(std::int32_t, std::int32_t) {}
void Entity::applyConsumableEffect() {}
// The handle is not resolved in this group of ratings, so even one whose entity is gone gets zero.
float Entity::rateHealing(EntityHandle) { return 0.0f; }
float Entity::ratePoisonCure(EntityHandle) { return 0.0f; }
float Entity::rateStatBoost(EntityHandle) { return 0.0f; }
float Entity::rateRadiationCure(EntityHandle) { return 0.0f; }
bool Entity::isHuman() { return false; }
String Entity::getRankName() { return String(); }
std::int32_t Entity::getRank() { return 0; }
std::int32_t Entity::getRankFor(std::int32_t) { return 0; }
String Entity::getReputationTitle() { return String(); }
std::int32_t Entity::getReputation() { return 0; }
std::int32_t Entity::getMissionsCompleted() { return 0; }
void Entity::onMissionComplete(std::int32_t) {}
// Nothing accumulates: after adding 5, getReputation still answers 0.
void Entity::addReputation(std::int32_t) {}
bool Entity::isGlowing() { return false; }
void Entity::setAnimationState(std::int32_t, std::int32_t) {}
String Entity::getCurrentAction() { return String(); }
// Idle, moving and stopped are all false by default, so none of them can be inferred from another
// one being false.
bool Entity::isIdle() { return false; }
bool Entity::isMoving() { return false; }
bool Entity::isClimbing() { return false; }
bool Entity::isInterruptible() { return false; }
bool Entity::isKnockedDown() { return false; }
void Entity::returnToIdle() {}
bool Entity::isStopped() { return false; }
bool Entity::canMove() { return false; }
void Entity::setStance(std::int32_t) {}
void Entity::setWantedStance(std::int32_t) {}
bool Entity::isHumanoid() { return false; }
// A factor, so the neutral value is 1: a speed multiplied by it stays as it was, where 0 would
// cancel it.
float Entity::getMoveSpeedFactor() { return 1.0f; }
bool Entity::isEncumbered() { return false; }
// The three posture tests are all false although getSelectedStance answers 0; a stance number does
// not imply that a matching test holds.
bool Entity::isStanding() { return false; }
bool Entity::isCrouching() { return false; }
bool Entity::isProne() { return false; }
std::int32_t Entity::getSelectedStance() { return 0; }
void Entity::onExitToWorldMap(std::int32_t) {}
bool Entity::isHidden() { return false; }
String Entity::getPosture() { return String(); }
void Entity::setCurrentAction(std::int32_t) {}
bool Entity::isBurrowed() { return false; }
// The request is dropped, so isBurrowed remains false even after this is called with true.
void Entity::setBurrowed(bool) {}
std::int32_t Entity::getSkillLevel(const String&, std::int32_t) { return 0; }

// ---- Skills and trade roles
ActionResult Entity::applySkill(EntityHandle, const String&, std::int32_t) { return ActionResult(); }
String Entity::getSkillVerb() { return String(); }
EntityHandle Entity::getSkillTarget() { return EntityHandle(); }
std::int32_t Entity::getBestSkillUser() { return 0; }
// The one answer in this group that depends on its argument: "None" gives true and another skill
// name gives false, so an ordinary entity matches only the request for no skill.
bool Entity::isSkillItemFor(const String& skill) { return skill == "None"; }
bool Entity::canUseSkillOn(const String&) { return false; }
bool Entity::canBeUsedBy(EntityHandle, EntityHandle) { return false; }
bool Entity::isGeneral() { return false; }
bool Entity::isRecruitMaster() { return false; }
bool Entity::isQuarterMaster() { return false; }
bool Entity::canBarter() { return false; }
bool Entity::bartersInScrip() { return false; }
bool Entity::canGamble() { return false; }
std::int32_t Entity::getRepairAmount() { return 0; }
// Answers zero instead of passing the argument through: 5.0 becomes 0.0, which removes the
// knock-down altogether.
float Entity::scaleKnockDown(float) { return 0.0f; }
void Entity::wakeUp() {}

// Entity defaults: actions and combat.

#include "game/entity/Entity.h"

// ---- Actions and combat
void Entity::beginDeath(std::int32_t) {}
// The flag is ignored throughout this group of condition tests, so both of its values get the same
// answer.
bool Entity::isLeftArmCrippled(bool) { return false; }
bool Entity::isRightArmCrippled(bool) { return false; }
bool Entity::isLeftLegCrippled(bool) { return false; }
bool Entity::isRightLegCrippled(bool) { return false; }
bool Entity::isBlinded(bool) { return false; }
bool Entity::isWinded(bool) { return false; }
bool Entity::isImmobile(bool) { return false; }
bool Entity::isConcussed(bool) { return false; }
bool Entity::isStunned(bool) { return false; }
bool Entity::isUnconscious() { return false; }
bool Entity::isFullyBandaged() { return false; }
// Answers -1, in agreement with hasPath being false; no path is stored, which is why stepAlongPath
// has nothing to advance.
std::int32_t Entity::findPathTo(const Vector3&) { return -1; }
bool Entity::hasPath() { return false; }
void Entity::stepAlongPath() {}
// Does not move the entity, so getPosition gives the same place before and after the call.
void Entity::moveTo(const Vector3&, std::int32_t) {}
// Forwards to the real world position, so callers can use it even on an entity that has no
// movement of its own.
Vector3 Entity::getPosition() { return worldPosition(); }
EntityHandle Entity::getPathTarget() { return EntityHandle(); }
bool Entity::canStandAt(const Vector3&, std::int32_t) { return false; }
bool Entity::canCrouchAt(const Vector3&, std::int32_t) { return false; }
bool Entity::canLieAt(const Vector3&, std::int32_t) { return false; }
bool Entity::reservedPlacementTest(const Vector3&) { return false; }
// False does not mean the entity was killed: one without a life state answers the same, so this
// cannot tell a corpse from scenery.
bool Entity::isAlive() { return false; }
bool Entity::isVisibleToEnemies() { return false; }
bool Entity::isDriven() { return false; }
ActionResult Entity::pickUp(EntityHandle, std::int32_t) { return ActionResult(); }
void Entity::onPickUpFrame() {}
ActionResult Entity::reservedAction(std::int32_t) { return ActionResult(); }
// The four attack calls return a default-constructed result without resolving the target or
// changing any state.
HitChance Entity::canAttackEntity(EntityHandle, std::int32_t) { return HitChance(); }
HitChance Entity::canAttackPosition(const Vector3&, std::int32_t) { return HitChance(); }
HitChance Entity::attackEntity(EntityHandle, std::int32_t) { return HitChance(); }
HitChance Entity::attackPosition(const Vector3&, std::int32_t) { return HitChance(); }
// blast::strike calls this for each victim its filler accepts. With this default the message is
// discarded, so the entity stays in the world unless its own type handles damage.
void Entity::takeDamage(const CombatMessage&) {}
void Entity::hearCombat(const CombatMessage&) {}
void Entity::applyDamage(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const String&) {}
// Neither this nor applyDamage deletes or marks the entity; a caller cannot count on it being gone
// afterwards.
void Entity::dieFrom(std::int32_t, std::int32_t, const String&) {}
void Entity::onKilled(EntityHandle) {}
void Entity::addKill(EntityHandle) {}
bool Entity::reservedFlag() { return false; }
void Entity::onSequenceEvent(const Integer3&) {}
EntityHandle Entity::getActiveHandItem() { return EntityHandle(); }
EntityHandle Entity::getInactiveHandItem() { return EntityHandle(); }
ActionResult Entity::reload() { return ActionResult(); }
ActionResult Entity::reloadWith(EntityHandle, std::int32_t) { return ActionResult(); }
// False matches reload doing nothing: a caller that reloads only when asked to never gets that
// far.
bool Entity::needsReload() { return false; }
bool Entity::hasRunRecently() { return false; }
void Entity::lookAround() {}
EntityHandle Entity::getLastAttacker() { return EntityHandle(); }
std::int32_t Entity::getBarterValue(EntityHandle, EntityHandle) { return 0; }
std::int32_t Entity::getSellValue(EntityHandle, EntityHandle) { return 0; }
// The argument makes no difference; the amount is zero for any value passed.
std::int32_t Entity::getMoney(std::int32_t) { return 0; }
ActionResult Entity::equipItem(EntityHandle, std::int32_t, std::int32_t) { return ActionResult(); }
ActionResult Entity::unequipItem(std::int32_t, std::int32_t) { return ActionResult(); }
ActionResult Entity::unequipHand(std::int32_t) { return ActionResult(); }
ActionResult Entity::armTrap(EntityHandle, std::int32_t) { return ActionResult(); }

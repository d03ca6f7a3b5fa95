// Entity defaults: weapons, traps, doors, effects and vehicles.

#include "game/core/WeaponMode.h"
#include "game/entity/Entity.h"

// ---- Weapons and damage sources
std::int32_t Entity::getMinDamage(EntityHandle) { return 0; }
// Together with getMinDamage this gives a damage range of 0 to 0, which getAverageDamage matches.
std::int32_t Entity::getMaxDamage(EntityHandle) { return 0; }
void Entity::setMode(std::int32_t) {}
std::int32_t Entity::getModeCount() { return 0; }
// Returns a usable record even though getModeCount is 0. It is the one shared by all entities
// without a mode of their own, so callers should not write to it.
WeaponMode& Entity::getCurrentWeaponMode() { return defaultWeaponMode(); }
void Entity::cycleMode(bool) {}
bool Entity::setTargeted(bool) { return false; }
bool Entity::isTargetedMode() { return false; }
bool Entity::isTargetedShot(EntityHandle) { return false; }
bool Entity::consumeAmmo() { return false; }
bool Entity::canFire() { return false; }
bool Entity::dealsNormalDamage() { return false; }
std::int32_t Entity::getAmmoValue() { return 0; }
std::int32_t Entity::getActionCost(EntityHandle) { return 0; }
// The result is a default-constructed ActionResult; neither handle is looked at and no ammo moves.
ActionResult Entity::loadAmmo(EntityHandle, EntityHandle) { return ActionResult(); }
EntityHandle Entity::unloadAmmo(EntityHandle, bool) { return EntityHandle(); }
String Entity::getAmmoType() { return String(); }
String Entity::getWeaponPerk() { return String(); }
float Entity::getDamageRadius() { return 0.0f; }
String Entity::getImpactFX() { return String(); }
String Entity::getImpactSound() { return String(); }
String Entity::getProjectileSprite() { return String(); }
String Entity::getDamageBaseType() { return String(); }
String Entity::getDamageSpecialType() { return String(); }
String Entity::getAmmoVariant() { return String(); }
std::int32_t Entity::getAmmoCount() { return 0; }
std::int32_t Entity::getMagazineCapacity() { return 0; }
bool Entity::destroysUser() { return false; }
EntityHandle Entity::findAmmo(const EntityHandleList&) { return EntityHandle(); }
bool Entity::canHold(EntityHandle) { return false; }
float Entity::getRangeClassDistance() { return 0.0f; }
float Entity::getRange(EntityHandle) { return 0.0f; }
float Entity::getMinimumRange() { return 0.0f; }
// Passes the user on to getActionCost, so the two costs agree; with the default above that is 0.
std::int32_t Entity::getUseCost(EntityHandle user) { return getActionCost(user); }
std::int32_t Entity::getAverageDamage() { return 0; }
bool Entity::selectBestMode() { return false; }
// Unlike selectBestMode, this and selectAffordableMode report success although they select
// nothing, so true is no proof that a mode was set or that one exists.
bool Entity::selectCheapestMode() { return true; }
bool Entity::selectAffordableMode(std::int32_t, EntityHandle) { return true; }

// ---- Traps
bool Entity::isArmed() { return false; }
std::int32_t Entity::getFrequency() { return 0; }
void Entity::setTrapTimer(std::int32_t, std::int32_t) {}
// The -1 stands apart from 0, which a timer that has just run out could give. setTrapTimer stores
// nothing by default, so calling it first does not change this answer.
float Entity::getTimeLeft() { return -1.0f; }
void Entity::setTrapCounter(std::int32_t, std::int32_t) {}
void Entity::detonate() {}
// A deleted entity answers false before its link is resolved. Otherwise the linked entity itself
// is asked whether it is a trap, so the answer follows its present state.
bool Entity::isLinkedToTrap() {
    if (deleted) return false;
    return trapLink.resolve()->isTrap();
}
bool Entity::canDisarm(EntityHandle) { return false; }
// Stores any handle and reports success without checking that it names a trap; isLinkedToTrap asks
// that later, on each call.
bool Entity::setTrapLink(EntityHandle trap) {
    trapLink = trap;
    return true;
}
void Entity::linkTrigger(EntityHandle, EntityHandle, std::int32_t) {}
void Entity::disarm() {}

// ---- Alarms and doors
bool Entity::canRaiseAlarm(EntityHandle) { return false; }
bool Entity::isOpen() { return false; }
// False here as well as in isOpen, so an entity that is no door is neither open nor closed. Do not
// infer one state from the negation of the other.
bool Entity::isClosed() { return false; }
bool Entity::isLocked() { return false; }
bool Entity::canOpenFrom(const Vector3&) { return false; }
bool Entity::canCloseFrom(const Vector3&) { return false; }

// ---- Effects and physics
void Entity::launchProjectile(const CombatMessage&, bool) {}
void Entity::startProjectile(std::int32_t) {}
void Entity::spawnImpact(const WeaponMode&) {}
// Starts nothing and does not call onEffectFinished, so no caller may count on that callback
// following.
void Entity::startEffect(std::int32_t) {}
void Entity::spawnConeEffect(std::int32_t) {}
void Entity::onEffectFinished() {}
void Entity::startEffectAt(std::int32_t) {}
void Entity::spawnBloodSpurt(const CombatMessage&) {}
void Entity::spawnBloodTrail(const CombatMessage&, bool) {}
void Entity::spawnBloodPool(EntityHandle) {}
void Entity::moveAlong(std::int32_t) {}
void Entity::setFlags(bool, bool, bool, bool, bool, bool) {}
void Entity::setMotion(const Vector3&, const Vector3&, float, const Vector3&) {}
float Entity::getMass(std::int32_t) { return 0.0f; }
// Returns 0 and leaves onKnockBackEnd uncalled.
float Entity::applyKnockBack(std::int32_t) { return 0.0f; }
void Entity::onKnockBackEnd() {}
bool Entity::isCurrentOverlay() { return false; }
// Entity::spawnOverlay lives with the overlay class (unusable/Overlay.cpp).

// ---- Vehicles
bool Entity::isVehicleEmpty() { return false; }
bool Entity::isDriver(EntityHandle) { return false; }
bool Entity::isGunner(EntityHandle) { return false; }
bool Entity::isOccupant(EntityHandle) { return false; }
// An empty handle, although isVehicleEmpty also answers false: "not empty" does not promise a
// driver.
EntityHandle Entity::getDriverHandle() { return EntityHandle(); }
// Leaves the list as it came, without clearing it, so entries already in it survive the call.
void Entity::collectOccupants(EntityHandleList&) {}
bool Entity::overlapsFootprint(EntityHandle) { return false; }
bool Entity::isReversing() { return false; }
bool Entity::canPlaceOccupantAt(EntityHandle, const Vector3&) { return false; }
void Entity::setExitPoint(const Vector3&) {}

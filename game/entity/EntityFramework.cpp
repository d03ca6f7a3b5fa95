// Entity defaults: framework operations and type tests.

#include "game/entity/Entity.h"

// ---- Framework (the sprite operations are in EntitySprite.cpp)
void Entity::onSpawned() {}
void Entity::createChildren() {}
void Entity::releaseChildren() {}
void Entity::refreshDerivedState() {}
// The text argument is dropped here and remove() is called directly, so the string has no effect
// at this level.
void Entity::removeNow(const String&) { remove(); }
void Entity::restorePosition() {}
void Entity::setCombatResultTarget(std::int32_t) {}
void Entity::updateNetworkState() {}
// Goes through removeDeferred() where removeNow calls remove(), so the two are not
// interchangeable.
void Entity::onExpired() { removeDeferred(); }
void Entity::releaseHandItems(std::int32_t) {}
void Entity::refreshRotation() {}
void Entity::onSequenceFinished() {}
void Entity::reservedHookA() {}
void Entity::reservedHookB() {}
void Entity::onAnimationMarker(std::int32_t) {}
void Entity::think() {}
void Entity::onTimer() {}
void Entity::playSoundEvent(std::int32_t) {}
String Entity::getSoundMaterial() { return String(); }
void Entity::makeNoise(std::int32_t) {}
Integer3 Entity::getAimOffset() { return Integer3(); }
// The transform passed in is discarded; nothing is stored for a later read.
void Entity::setLocalTransform(const Transform&) {}
// Overwrites the handle without touching the entity it named before, so a caller that still needs
// the old one must read it first.
void Entity::setAttached(EntityHandle h) { attached = h; }
// Leaves displayName alone: with displayName "Guard", setting "Bob" makes getCustomName return
// "Bob" while getDisplayName still returns "Guard". Unlike setTagName, no world index has to
// follow the change.
void Entity::setCustomName(const String& name) { customName = name; }
String Entity::getCustomName() { return customName; }
String Entity::getDisplayName() { return displayName; }
String Entity::getStatusText() { return String(); }
String Entity::reservedText() { return String(); }
// Reads the field rather than calling getDisplayName, so a class that changes that method does not
// change this text.
String Entity::getUseVerb() { return displayName; }
bool Entity::needsUseTarget() { return false; }
bool Entity::isTimerTrap() { return false; }
bool Entity::isTriggerTrap() { return false; }

// ---- Type tests
bool Entity::isCollectable() { return false; }
bool Entity::isExpendable() { return false; }
bool Entity::isSkillConsumable() { return false; }
bool Entity::isArmour() { return false; }
bool Entity::isWeapon() { return false; }
bool Entity::isAmmo() { return false; }
bool Entity::isKey() { return false; }
bool Entity::isContainer() { return false; }
bool Entity::isUnarmedWeapon() { return false; }
// Independent of isWeapon: a class that answers true here alone still fails the isWeapon test, so
// it must answer both.
bool Entity::isMeleeWeapon() { return false; }
bool Entity::isBaseAI() { return false; }
bool Entity::isController() { return false; }
bool Entity::isActor() { return false; }
bool Entity::isActorMarked() { return false; }
bool Entity::isLight() { return false; }
bool Entity::isVehicle() { return false; }
bool Entity::isVehicleController() { return false; }
bool Entity::isVehicleWeapon() { return false; }
bool Entity::isUsable() { return false; }
// A constant that does not look at the deleted flag, so a deleted plain entity still answers
// false.
bool Entity::isDead() { return false; }
bool Entity::hasBrain() { return false; }
bool Entity::isRobot() { return false; }
bool Entity::isTrap() { return false; }
bool Entity::isSentryAI() { return false; }
bool Entity::isGeiger() { return false; }
bool Entity::isWayPoint() { return false; }
bool Entity::isSpawnPoint() { return false; }
bool Entity::isAlarm() { return false; }
bool Entity::isEffect() { return false; }
bool Entity::isSwitch() { return false; }
bool Entity::isDoor() { return false; }
bool Entity::isGunTurret() { return false; }
bool Entity::isBreakable() { return false; }
bool Entity::isCaptureItem() { return false; }
bool Entity::isTrapDoor() { return false; }
bool Entity::isCyborgGeneral() { return false; }
bool Entity::isPopupTurret() { return false; }
// Unlike the tests above, this defaults to true, so a class that must not be transferred has to
// opt out.
bool Entity::isTransferable() { return true; }

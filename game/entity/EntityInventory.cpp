// Entity defaults: inventory, attributes and condition, way points, held inventories.

#include "engine/report/ErrorReporter.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"

// ---- Inventory
ActionResult Entity::addToInventory(EntityHandle, std::int32_t, std::int32_t) { return ActionResult(); }
// This and the other item actions below ignore their arguments and answer a default-constructed
// ActionResult, so for an entity that keeps these bodies no item changes hands and no count
// changes.
ActionResult Entity::removeFromInventory(EntityHandle, std::int32_t, std::int32_t) { return ActionResult(); }
ActionResult Entity::dropItem(EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::dropAll(std::int32_t) { return ActionResult(); }
ActionResult Entity::equip(EntityHandle, std::int32_t, std::int32_t) { return ActionResult(); }
ActionResult Entity::giveTo(EntityHandle, EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::takeFrom(EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::stealFrom(EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::plantOn(EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::swapHands(std::int32_t) { return ActionResult(); }
ActionResult Entity::transferItem(EntityHandle, EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::useItem(EntityHandle, EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::useHandItem(std::int32_t, std::int32_t) { return ActionResult(); }
// The hand is not stored: after any call both hand queries below still answer false, and
// getHandItem still gives a default handle.
void Entity::setActiveHand(std::int32_t) {}
void Entity::cycleWeaponMode() {}
bool Entity::hasItem(EntityHandle) { return false; }
// Both hand queries are false by default, so one being false does not mean that the other hand is
// active. Test the one you need.
bool Entity::isSecondHandActive() { return false; }
bool Entity::isFirstHandActive() { return false; }
EntityHandle Entity::getHandItem(std::int32_t) { return EntityHandle(); }
ActionResult Entity::onInventoryChanged(EntityHandle, std::int32_t) { return ActionResult(); }
bool Entity::hasItemNamed(const String&) { return false; }
bool Entity::containsItem(EntityHandle) { return false; }
bool Entity::findItemNamed(const String&) { return false; }
bool Entity::holdsItem(EntityHandle) { return false; }
// Asks hasItemNamed first and findItemNamed only when that says no. With the two defaults above
// the answer is false; a true from either is enough.
bool Entity::possessesItemNamed(const String& name) { return hasItemNamed(name) || findItemNamed(name); }
// The same pairing by handle: containsItem is asked first, and holdsItem only when it answers
// false.
bool Entity::ownsItem(EntityHandle item) { return containsItem(item) || holdsItem(item); }
ActionResult Entity::consumeItem(EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::checkItemAllowed(EntityHandle, std::int32_t) { return ActionResult(); }
ActionResult Entity::checkReach(EntityHandle, std::int32_t) { return ActionResult(); }
String Entity::getSizeClass() { return String(); }

// ---- Attributes and condition
const Attributes& Entity::getAttributes() { return defaultAttributes(); }
// The base, modifier and effective getters give the same defaultAttributes() as getAttributes, so
// here there is no difference between base and modified values to read off.
const Attributes& Entity::getBaseAttributes() { return defaultAttributes(); }
const Attributes& Entity::getModifiers() { return defaultAttributes(); }
const Attributes& Entity::getEffectiveBaseAttributes() { return defaultAttributes(); }
// The values are dropped, and getAttributes goes on answering defaultAttributes(). A caller cannot
// use a read after this call to check that the write took effect.
void Entity::setAttributes(const Attributes&) {}
// The reference comes from defaultStatus(), not from a field of this entity, and setStatus below
// stores nothing. Do not treat what is read here as this entity's own condition.
ActorStatus& Entity::getStatus() { return defaultStatus(); }
void Entity::setStatus(const ActorStatus&) {}
void Entity::recalculate(std::int32_t) {}
void Entity::applyPeriodicRecovery(float) {}
float Entity::getActionPoints() { return 0.0f; }
float Entity::getActionPointFraction() { return 0.0f; }
void Entity::refillActionPoints(bool) {}
// Both sex queries are false by default, so a false isMale must not be read as female.
bool Entity::isMale() { return false; }
bool Entity::isFemale() { return false; }
// Built on the two queries above, with isMale tested first, so it decides if both were true. With
// the defaults neither holds and the result is "Thing".
String Entity::getSexName() {
    if (isMale()) return String("Male");
    if (isFemale()) return String("Female");
    return String("Thing");
}
// Answers the word "None" and not an empty string, so a test for emptiness does not detect an
// entity without a race.
String Entity::getRaceType() { return String("None"); }
void Entity::addModifiers(const Attributes&, float) {}
void Entity::removeModifiers(const Attributes&, float) {}
std::int32_t Entity::heal(std::int32_t, std::int32_t, std::int32_t) { return 0; }
bool Entity::gainExperience(std::int32_t) { return false; }
std::int32_t Entity::getLevel() { return 0; }
void Entity::onLevelUp() {}
void Entity::onLevelDown() {}
// This gives -1 where getLevel gives 0, so comparing the two defaults shows a difference even
// though no experience was gained.
std::int32_t Entity::getLevelFromExperience() { return -1; }
std::int32_t Entity::getExperienceReward() { return 0; }
void Entity::applyRadiation(std::int32_t) {}
void Entity::addRadiation(std::int32_t) {}
void Entity::applyOverdose(float) {}
void Entity::healOverTime(float) {}
bool Entity::isAlwaysFriend() { return false; }
void Entity::applyConsumable(const ActorStatus&, float) {}
std::int32_t Entity::getHitPoints() { return 0; }
bool Entity::isAddicted() { return false; }
bool Entity::isOverdosed() { return false; }
bool Entity::isInWithdrawal() { return false; }
bool Entity::isRadiated() { return false; }
bool Entity::isPoisoned() { return false; }
bool Entity::isOverTolerance() { return false; }

// ---- Way points and squad position
float Entity::getPauseTime() { return 0.0f; }
// Both way point indices default to -1, which is no valid list position. Check for a negative
// value before indexing with either; setWaypointIndex below does not change them.
std::int32_t Entity::getWaypointIndex() { return -1; }
std::int32_t Entity::getNextWaypointIndex() { return -1; }
String Entity::getNextWaypointList() { return String(); }
String Entity::getWaypointAction() { return String(); }
bool Entity::repeatsAction() { return false; }
bool Entity::usesDirection() { return false; }
void Entity::setWaypointIndex(std::int32_t) {}
// A default Integer3 whatever setWaypointPosition was given, since that setter keeps nothing.
Integer3 Entity::getWaypointPosition() { return Integer3(); }
void Entity::setWaypointPosition(const Integer3&) {}
Vector3 Entity::getAttackDirection() { return Vector3(); }
void Entity::setSquadPosition(std::int32_t) {}
std::int32_t Entity::getSquadPosition() { return 0; }
bool Entity::isRemovedOnExit() { return false; }

// ---- Held inventories
EntityHandleList Entity::getInventory(bool) { return EntityHandleList(); }
// Stays a default handle even after setInventoryHandle, which removes what it is given.
EntityHandle Entity::getInventoryHandle() { return EntityHandle(); }
// The base holds no inventory: an inventory handed to it would be lost, so it goes.
void Entity::setInventoryHandle(EntityHandle inventory) {
    reportWarning("game/entity/entity", 0, "destroying inv");
    // The resolved entity is used at once, so the handle must name an existing one. After the call
    // the caller must not go on using that inventory.
    inventory.resolve()->remove();
}
void Entity::clearInventory() {}
EntityHandle Entity::getBarterInventoryHandle() { return EntityHandle(); }
// Treats a barter inventory as setInventoryHandle treats a normal one: it warns, then removes it.
// Passing a handle gives the inventory up, and getBarterInventoryHandle still answers a default
// handle.
void Entity::setBarterInventoryHandle(EntityHandle inventory) {
    reportWarning("game/entity/entity", 0, "destroying inv");
    inventory.resolve()->remove();
}
void Entity::clearQueuedActions(bool) {}

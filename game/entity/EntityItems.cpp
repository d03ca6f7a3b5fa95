// Entity defaults: items.

#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"

// ---- Items
String Entity::getInventoryCategory() { return String("other"); }
ActionResult Entity::getDefaultAction(EntityHandle, std::int32_t) { return ActionResult(); }
EntityHandle Entity::splitStack(std::int32_t) { return EntityHandle(); }
bool Entity::mergeStack(EntityHandle, std::int32_t) { return false; }
bool Entity::canMergeWith(EntityHandle) { return false; }
// Removal is allowed by default, and setCanBeRemoved below does not record a refusal, so passing
// false to it leaves this answer true.
bool Entity::canBeRemoved() { return true; }
void Entity::setCanBeRemoved(bool) {}
void Entity::setBeenApplied(bool) {}
bool Entity::isUnique() { return false; }
void Entity::setUnique(bool) {}
// Any user qualifies, without a look at getRequirements, which answers defaultStats().
bool Entity::meetsRequirements(EntityHandle) { return true; }
const Stats& Entity::getRequirements() { return defaultStats(); }
void Entity::onEquipped(EntityHandle, std::int32_t) {}
void Entity::onUnequipped(EntityHandle) {}
void Entity::onPickedUp(EntityHandle) {}
void Entity::onDropped(EntityHandle) {}
// The default count is 0, not 1, and setCount does not alter it.
std::int32_t Entity::getCount() { return 0; }
std::int32_t Entity::getNLCount() { return 0; }
bool Entity::isLootable() { return false; }
void Entity::setLastUser(EntityHandle) {}
std::int32_t Entity::getValueBase() { return 0; }
std::int32_t Entity::getRankRequirement() { return 0; }
float Entity::getWeight() { return 0.0f; }
bool Entity::weighsByHeldFields() { return false; }
void Entity::setCount(std::int32_t) {}
void Entity::setNLCount(std::int32_t) {}
// The result tells whether this call changed the state: the first call answers true, and a second
// without a repair between answers false. A caller can therefore react to the breaking just once.
bool Entity::breakItem() {
    if (broken) return false;
    broken = true;
    return true;
}
bool Entity::isBroken() { return broken; }
// The reverse of breakItem on the same flag: true only when a broken item became whole.
bool Entity::repairItem() {
    if (!broken) return false;
    broken = false;
    return true;
}
std::int32_t Entity::getPowerLevel() { return 15; }
std::int32_t Entity::getDifficulty() { return 0; }

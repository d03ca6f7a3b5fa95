// Default answers of the critical-effect operations: an entity that suffers
// none of them.
#include "game/entity/Entity.h"

// The reference argument is not written here or in the similar calls below, so a caller must
// initialise it before reading it back.
ActionResult Entity::injureLocation(std::int32_t, std::int32_t&) { return ActionResult(); }
ActionResult Entity::dropHandItem(std::int32_t, std::int32_t&) { return ActionResult(); }
ActionResult Entity::knockOut(std::int32_t&) { return ActionResult(); }
ActionResult Entity::damageHandItem(std::int32_t) { return ActionResult(); }
ActionResult Entity::hitSelf(std::int32_t&) { return ActionResult(); }
ActionResult Entity::criticalSelf(std::int32_t&) { return ActionResult(); }
std::int32_t Entity::getCurrentHand() { return 0; }
void Entity::stun(float) {}
void Entity::applyPoison(float) {}
String Entity::getSpecialDamageType() { return String(); }
// Zero whatever value is passed, in line with scaleKnockDown, which also reduces its input to
// nothing.
float Entity::getKnockDownChance(float) { return 0.0f; }
bool Entity::isSneaking() { return false; }
bool Entity::isMainCharacter() { return false; }
// No random number is drawn; the check simply fails for any stat and modifier.
bool Entity::rollStat(const String&, std::int32_t) { return false; }
bool Entity::isOrganic() { return false; }
void Entity::addActionPoints(float) {}

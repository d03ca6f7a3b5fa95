// Entity defaults: a unit's route state, the brain's movement reactions and what it asks of its character.

#include "game/entity/Entity.h"

Vector3 Entity::getMoveGoal() { return Vector3(); }
void Entity::setMoveGoal(const Vector3&) {}
void Entity::deploy() {}
void Entity::withdraw() {}
bool Entity::isDeployed() { return true; }
bool Entity::onPathBlocked(MapObjectCore*) { return false; }
void Entity::onObjectContact(MapObjectCore*) {}
void Entity::onVehicleApproach(EntityHandle) {}
ActionResult Entity::useEntity(EntityHandle, EntityHandle) { return ActionResult(); }
bool Entity::isCyborg() { return false; }

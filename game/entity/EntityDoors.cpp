#include "game/entity/Entity.h"

bool Entity::canOpenDoor(EntityHandle) { return false; }
bool Entity::canCloseDoor(EntityHandle) { return false; }
void Entity::setPhysicsFlags(bool, bool, bool, bool, bool, bool) {}
void Entity::setPhysicsMotion(const Vector3&, const Vector3&, float, float) {}

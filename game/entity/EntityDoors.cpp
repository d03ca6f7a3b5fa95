/*
 * Refuses to open or close a door, whatever handle is given.
 */
#include "game/entity/Entity.h"

bool Entity::canOpenDoor(EntityHandle) { return false; }
bool Entity::canCloseDoor(EntityHandle) { return false; }

/*
 * Tells whether an entity can stand at a position, answering false for a handle that finds no
 * entity or a deleted one.
 */
#include "game/entity/Entity.h"
#include "game/world/World.h"

bool World::isFloorFree(EntityHandle handle, const Vector3& position) {
    Entity* entity = lookup(handle);
    if (entity == nullEntity || entity->deleted) return false;
    return entity->canStandAt(position, 1);
}

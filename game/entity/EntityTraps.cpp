// The defaults of laying traps: an entity that is no trap ignores them.

#include "game/entity/Entity.h"

void Entity::arm(EntityHandle, EntityHandle, bool) {}

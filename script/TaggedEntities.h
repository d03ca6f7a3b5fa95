#pragma once
// What trigger conditions ask about tagged entities: the entities under a tag
// in the World's tag index, and an entity's tag name.

#include "engine/map/EntityHandle.h"
#include "engine/string/String.h"

class Entity;

/// The entity's tag name as level designers gave it; empty for null. Reads the
/// "Tag Name" field until the entity interface answers it itself.
String tagNameOf(Entity* entity);
/// The handles under the tag in the index's order (stale ones included); none without a World.
EntityHandleList taggedEntities(const String& tag);
/// The handle is one of those under the tag (same index and serial).
bool carriesTag(EntityHandle handle, const String& tag);

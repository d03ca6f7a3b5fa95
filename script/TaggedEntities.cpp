/*
 * Finds entities by tag through the World's tag index; without a World the list is empty, and
 * carriesTag, which searches a fresh list each time, is false.
 */
#include "script/TaggedEntities.h"

#include <algorithm>

#include "game/entity/Entity.h"
#include "game/world/World.h"

String tagNameOf(Entity* entity) { return entity != nullptr ? entity->getTagName() : String(); }

EntityHandleList taggedEntities(const String& tag) {
    EntityHandleList handles;
    if (theWorld != nullptr) theWorld->tagIndex.findAll(tag, handles);
    return handles;
}

bool carriesTag(EntityHandle handle, const String& tag) {
    const EntityHandleList handles = taggedEntities(tag);
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

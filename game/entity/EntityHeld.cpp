// Entity defaults and helpers: the tag name, held items, traps and effect links.

#include "game/entity/Entity.h"
#include "game/world/World.h"

void Entity::setTagName(const String& tag) {
    const bool indexed = theWorld != nullptr && ownHandle.index != 0 && !deleted;
    if (indexed) theWorld->removeTagName(tagName, ownHandle);
    tagName = tag;
    if (indexed) theWorld->addTagName(tagName, ownHandle);
}

std::int32_t Entity::countMatching(EntityHandle) { return 0; }
bool Entity::detectTrap(EntityHandle) { return false; }
void Entity::addEffectLink(EntityHandle) {}
void Entity::removeEffectLink(EntityHandle) {}
void Entity::removeEffectLinksByName(const String&) {}

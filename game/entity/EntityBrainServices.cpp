// Default answers of the character services the brains use: an entity that
// is no character has no posture, weapon or healing to speak of.

#include "game/entity/Entity.h"

void Entity::lowerPosture(bool) {}
void Entity::raisePosture(bool) {}
bool Entity::canFireActiveWeapon() { return false; }
float Entity::getBestHealing() { return 0.0f; }
float Entity::useBestHealing() { return 0.0f; }
float Entity::tendWounds() { return 0.0f; }

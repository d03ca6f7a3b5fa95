/*
 * Puts a light's handle on the World's light list and takes it off again; remove() clears
 * registered after leaving the list, so a second call leaves the list alone.
 */
#include "game/entity/unusable/LightEntity.h"

#include "game/world/World.h"

void LightEntity::start() {
    Entity::start();
    if (theWorld != nullptr && registered != 0) theWorld->addLight(getHandle());
}

void LightEntity::remove() {
    if (theWorld != nullptr && registered != 0) theWorld->removeLight(getHandle());
    registered = 0;
    Entity::remove();
}

void LightEntity::getBounds(Vector3& minimum, Vector3& maximum) const {
    const Vector3 reach(radius, radius, radius);
    minimum = worldPosition - reach;
    maximum = worldPosition + reach;
}

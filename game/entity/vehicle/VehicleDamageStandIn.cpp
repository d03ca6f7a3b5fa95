// Stand-ins for the vehicle's damage rules that driving uses: the run-over
// damage range, the driver factor and the collision material. They follow the
// damage rules' own definitions and give way to them when those are built.

#include <algorithm>

#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "engine/math/Saturate.h"
#include "game/core/Appearance.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

// The factor rises linearly with the pilot rating: 0 gives 0.5, 100 gives 1.0, 200 gives 1.5.
// Without a live driver it is 1.0, the same as a rating of 100.
float Vehicle::getDriverFactor() {
    if (liveEntity(driver) == nullptr) return 1.0f;
    return static_cast<float>(pilotRating(driver)) * 0.005f + 0.5f;
}

std::int32_t Vehicle::getMinDamage(EntityHandle target) {
    const float f = getDriverFactor();
    // Damage to the vehicle itself mirrors the factor around 1, so a better driver hurts it less.
    // A factor of 1.5 gives 2 * 0.5 = 1, and the clamp stops any further drop.
    if (target == ownHandle) return saturateFloatToInt32(2.0f * std::clamp(2.0f - f, 0.5f, 2.0f));
    return saturateFloatToInt32(f * (run ? 10.0f : 5.0f));
}

std::int32_t Vehicle::getMaxDamage(EntityHandle target) {
    const float f = getDriverFactor();
    // Same clamp as in getMinDamage, so both ends scale together: a factor of 1 gives 2 to 5.
    if (target == ownHandle) return saturateFloatToInt32(5.0f * std::clamp(2.0f - f, 0.5f, 2.0f));
    return saturateFloatToInt32(f * (run ? 20.0f : 10.0f));
}

// Each call overwrites the material, so after a probe the last object the footprint met decides
// it.
void Vehicle::recordCollisionMaterial(MapObjectCore& object) {
    if (object.isTileInstance()) {
        // Id 0 and ids past the tile count yield no tile, and the height test below then picks the
        // material.
        const Tile* tile = theWorld != nullptr && object.tileId != 0 && object.tileId < theWorld->map.getTileCount()
                               ? theWorld->map.getLoadedTile(object.tileId)
                               : nullptr;
        const int material = tile != nullptr ? tile->material : -1;
        if (material == 2) {
            collisionMaterial = String("Metal");
        } else if (material == 3) {
            collisionMaterial = String("Wood");
        } else {
            // Exactly 12 map units tall, 3.0 in world units, counts as a wall.
            collisionMaterial = String(object.farCorner.y - object.position.y == 12 ? "Wall" : "Junk");
        }
        return;
    }
    Entity* entity = entityOfMapObject(&object);
    // The null test must come first; whatever is not an actor has no race to ask for.
    if (entity == nullptr || !entity->isActor()) {
        collisionMaterial = String("Metal");
        return;
    }
    const int race = entity->getAttributes().traits.values[Traits::Race];
    if (isRobotRaceIndex(race)) {
        collisionMaterial = String("Metal");
    } else if (isCreatureRaceIndex(race)) {
        collisionMaterial = String("Critter");
    } else {
        collisionMaterial = String("Human");
    }
}

// The counting line search beside the sight search: the same objects count
// as blockers, but the walk goes on to the end of the line.

#include "engine/map/MapObjectCore.h"
#include "game/entity/Entity.h"
#include "game/world/SpatialSearch.h"

void BlockCountSearch::test(MapObjectCore* object) {
    if (!commonHit(object)) return;
    if ((object->flags & TileFlag::kCover) != 0) return;
    if (!object->isTileInstance()) {
        Entity* entity = entityOfMapObject(object);
        if (entity != nullptr && (entity->isActor() || entity->isVehicle())) return;
    }
    ++blockers;
}

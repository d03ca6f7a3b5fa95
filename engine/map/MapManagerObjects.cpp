// Linking entities and tile instances into the cells, and running searches.

#include <algorithm>
#include <utility>

#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapSearch.h"

namespace {

Box3 footprintBox(const MapFootprint& f) { return Box3(f.x0, 0, f.z0, f.x1, 1, f.z1); }

}  // namespace

template <typename Function>
void MapManager::forRegionsUnder(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1,
                                 Function&& function) {
    // Only the part of the rectangle over the grid is walked; the rest holds no region.
    const std::int64_t cx0 = std::max<std::int64_t>(std::int64_t{x0} >> 8, gridX0_);
    const std::int64_t cx1 = std::min<std::int64_t>((std::int64_t{x1} + 255) >> 8, gridX1_);
    const std::int64_t cz0 = std::max<std::int64_t>(std::int64_t{z0} >> 8, gridZ0_);
    const std::int64_t cz1 = std::min<std::int64_t>((std::int64_t{z1} + 255) >> 8, gridZ1_);
    // getRegion's look-up, its bounds already met: every search passes here.
    const std::int64_t width = std::int64_t{gridX1_} - gridX0_;
    for (std::int64_t cx = cx0; cx < cx1; ++cx) {
        for (std::int64_t cz = cz0; cz < cz1; ++cz) {
            const std::uint64_t index = static_cast<std::uint64_t>(width * (cz - gridZ0_) + (cx - gridX0_));
            if (index >= regions_.size()) continue;
            MapRegion* region = regions_[static_cast<std::size_t>(index)].get();
            if (region != nullptr && !function(*region)) return;
        }
    }
}

void MapManager::runSearch(MapSearch& search) {
    const Box3& b = search.box;
    // Positions off the grid visit nothing but still end the walk when the
    // stop flag is set; skipping them changes nothing else.
    forRegionsUnder(b.x0, b.z0, b.x1, b.z1, [&search](MapRegion& region) {
        region.search(search);
        return search.done == 0;
    });
}

void MapManager::linkTile(MapObjectCore* tile) {
    if (tile == nullptr) return;
    forRegionsUnder(
        tile->position.x, tile->position.z, tile->farCorner.x, tile->farCorner.z, [tile](MapRegion& region) {
            region.linkCells(tile, tile->position.x, tile->position.z, tile->farCorner.x, tile->farCorner.z);
            return true;
        });
    listsChanged_ = 1;
}

void MapManager::unlinkTile(MapObjectCore* tile) {
    if (tile == nullptr) return;
    forRegionsUnder(
        tile->position.x, tile->position.z, tile->farCorner.x, tile->farCorner.z, [tile](MapRegion& region) {
            region.unlinkCells(tile, tile->position.x, tile->position.z, tile->farCorner.x, tile->farCorner.z);
            return true;
        });
    listsChanged_ = 1;
}

void MapManager::setTileFlags(MapObjectCore& tile, std::uint16_t flags) {
    tile.flags = flags;
    refreshTileFlags(tile);
}

void MapManager::refreshTileFlags(const MapObjectCore& tile) {
    const MapObjectCore* t = &tile;
    forRegionsUnder(t->position.x, t->position.z, t->farCorner.x, t->farCorner.z, [t](MapRegion& region) {
        region.refreshCellFlags(t, t->position.x, t->position.z, t->farCorner.x, t->farCorner.z);
        return true;
    });
}

void MapManager::moveObject(MapEntity* entity, const Box3& footprint) {
    if (entity == nullptr) return;
    const MapFootprint next{footprint.x0, footprint.z0, footprint.x1, footprint.z1};
    if (entity->footprint == next) return;
    if (relinkInPlace(entity, next)) return;
    // Still on the map: it stays pickable.
    if (!entity->footprint.isZero()) unlinkObject(entity);
    entity->footprint = next;
    entity->map = this;
    if ((entity->mapFlags & MapObject::kUnbound) != 0) {
        unboundObjects_.push_back(entity);
        return;
    }
    const Box3 box = footprintBox(next);
    forRegionsUnder(next.x0, next.z0, next.x1, next.z1, [entity, &box](MapRegion& region) {
        region.addObject(entity, box);
        return true;
    });
}

bool MapManager::relinkInPlace(MapEntity* entity, const MapFootprint& next) {
    const MapFootprint& f = entity->footprint;
    if (f.isZero() || (entity->mapFlags & MapObject::kUnbound) != 0 || !unboundObjects_.empty()) return false;
    // Walking entities mostly stay over the same regions; otherwise the
    // regions left and entered take the plain unlink and link.
    const auto span = [](std::int32_t low, std::int32_t high, std::int32_t gridLow, std::int32_t gridHigh) {
        return std::pair(std::max<std::int64_t>(std::int64_t{low} >> 8, gridLow),
                         std::min<std::int64_t>((std::int64_t{high} + 255) >> 8, gridHigh));
    };
    if (span(f.x0, f.x1, gridX0_, gridX1_) != span(next.x0, next.x1, gridX0_, gridX1_) ||
        span(f.z0, f.z1, gridZ0_, gridZ1_) != span(next.z0, next.z1, gridZ0_, gridZ1_)) {
        return false;
    }
    const Box3 from = footprintBox(f);
    const Box3 to = footprintBox(next);
    forRegionsUnder(next.x0, next.z0, next.x1, next.z1, [entity, &from, &to](MapRegion& region) {
        region.relinkObject(entity, from, to);
        return true;
    });
    entity->footprint = next;
    entity->map = this;
    return true;
}

void MapManager::removeObject(MapEntity* entity) {
    if (entity == nullptr) return;
    // Whatever its footprint: nothing of the map may keep pointing at it.
    forgetDrawnObject(entity);
    unlinkObject(entity);
}

void MapManager::unlinkObject(MapEntity* entity) {
    if (entity->footprint.isZero()) return;
    // The unbound bit may have changed since the entity was linked: it is
    // taken out of both places, so neither keeps a pointer to it.
    if (!unboundObjects_.empty()) {
        unboundObjects_.erase(std::remove(unboundObjects_.begin(), unboundObjects_.end(), entity),
                              unboundObjects_.end());
    }
    const MapFootprint& f = entity->footprint;
    const Box3 box = footprintBox(f);
    forRegionsUnder(f.x0, f.z0, f.x1, f.z1, [entity, &box](MapRegion& region) {
        region.removeObject(entity, box);
        return true;
    });
    entity->footprint = MapFootprint();
    entity->map = nullptr;
}

void MapManager::replaceObject(const MapObjectCore* object, MapObjectCore* replacement) {
    std::replace(objects_.begin(), objects_.end(), const_cast<MapObjectCore*>(object), replacement);
    std::replace(drawnObjects_.begin(), drawnObjects_.end(), const_cast<MapObjectCore*>(object), replacement);
}

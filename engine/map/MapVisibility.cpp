// The visibility-set build: every tile learns which other room's tiles cover
// it on screen (its occlusion group), so that the drawing passes can skip it
// while that room is drawn. Also two checks of the region lists.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/image/Rect.h"
#include "engine/map/MapEntity.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRoomGeometry.h"
#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"

namespace {

constexpr std::int32_t kProgressStep = 200;
/// Tiles more than this far behind, along the view's diagonal, cannot cover.
constexpr std::int32_t kCoverReach = 130;
constexpr double kDiagonal = 0.7072;
constexpr float kOwnPixelOpacity = 0.3f;
constexpr float kCoveredOpacity = 0.4f;
/// Tile images are at most a few hundred pixels; a larger rectangle comes
/// from a damaged record and is not sampled.
constexpr std::int64_t kMaxCoveragePixels = std::int64_t{4096} * 4096;

std::vector<MapObjectCore*> visibleTilesInDrawingOrder(MapManager& map) {
    std::vector<MapObjectCore*> tiles;
    for (const auto& region : map.regions()) {
        if (!region) continue;
        for (MapObjectCore* tile : region->tiles()) {
            if (tile != nullptr && (tile->flags & TileFlag::kInvisible) == 0) tiles.push_back(tile);
        }
    }
    sortByDepth(tiles);
    return tiles;
}

bool tooFarInFront(const MapObjectCore& g, const MapObjectCore& s) {
    const double d = static_cast<double>(std::int64_t{g.position.x} - s.position.x) * kDiagonal +
                     static_cast<double>(std::int64_t{g.position.z} - s.position.z) * kDiagonal;
    return std::trunc(d) > kCoverReach;
}

/// Opacity accumulated over one tile's screen rectangle.
class CoverageBuffer {
public:
    explicit CoverageBuffer(const Rect& area)
        : area_(area), values_(static_cast<std::size_t>(area.width() * area.height()), 0.0f) {}

    void clear() { std::fill(values_.begin(), values_.end(), 0.0f); }

    /// Adds the candidate's image opacity over the part of its rectangle inside the area.
    void addTile(const MapObjectCore& candidate, TileOpacitySource& opacity) {
        const Rect& c = candidate.screenRect;
        const Rect overlap(std::max(c.left, area_.left), std::max(c.top, area_.top), std::min(c.right, area_.right),
                           std::min(c.bottom, area_.bottom));
        for (std::int32_t y = overlap.top; y < overlap.bottom; ++y) {
            for (std::int32_t x = overlap.left; x < overlap.right; ++x) {
                at(x, y) += opacity.opacity(candidate.tileId, x - c.left, y - c.top);
            }
        }
    }

    /// True when some opaque pixel of the tile's own image is not covered.
    bool showsAnyOf(const MapObjectCore& tile, TileOpacitySource& opacity) const {
        for (std::int32_t y = area_.top; y < area_.bottom; ++y) {
            for (std::int32_t x = area_.left; x < area_.right; ++x) {
                if (opacity.opacity(tile.tileId, x - area_.left, y - area_.top) > kOwnPixelOpacity &&
                    at(x, y) < kCoveredOpacity) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    float& at(std::int32_t x, std::int32_t y) {
        return values_[static_cast<std::size_t>((std::int64_t{y} - area_.top) * area_.width() + (x - area_.left))];
    }
    float at(std::int32_t x, std::int32_t y) const {
        return values_[static_cast<std::size_t>((std::int64_t{y} - area_.top) * area_.width() + (x - area_.left))];
    }

    Rect area_;
    std::vector<float> values_;
};

// The group whose tiles hide the tile: rooms in front are taken away from
// the top one at a time until the tile shows through or nothing is left.
std::uint16_t findOcclusion(MapManager& map, const MapObjectCore& tile, std::vector<MapObjectCore*>& candidates,
                            TileOpacitySource& opacity) {
    const Rect& area = tile.screenRect;
    if (area.isEmpty() || area.width() * area.height() > kMaxCoveragePixels) return 0;
    CoverageBuffer buffer(area);
    map.resetGroupStates();
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const MapObjectCore* a, const MapObjectCore* b) { return a->position.y < b->position.y; });
    std::uint16_t occlusion = 0;
    for (;;) {
        buffer.clear();
        std::int32_t counted = 0;
        std::uint16_t topGroup = 0;
        for (const MapObjectCore* candidate : candidates) {
            if (map.getGroupState(candidate->autoGroup, true) != 0) continue;
            ++counted;
            topGroup = candidate->autoGroup;
            buffer.addTile(*candidate, opacity);
        }
        if (counted == 0 || buffer.showsAnyOf(tile, opacity)) break;
        map.setGroupState(topGroup, 1, true, false, 0, 0);
        occlusion = topGroup;
    }
    return occlusion;
}

/// Every cell entry of the map that is not a tile instance, cell by cell.
std::vector<const MapObjectCore*> cellEntities(const MapManager& map) {
    std::vector<const MapObjectCore*> entries;
    for (const auto& region : map.regions()) {
        if (!region) continue;
        for (std::int32_t cx = 0; cx < MapRegion::kCells; ++cx) {
            for (std::int32_t cz = 0; cz < MapRegion::kCells; ++cz) {
                for (const MapObjectCore* object : region->cell(cx, cz).objects) {
                    if (object != nullptr && !object->isTileInstance()) entries.push_back(object);
                }
            }
        }
    }
    return entries;
}

}  // namespace

void MapManager::buildVisibilitySets(Status& status, TileOpacitySource& opacity) {
    buildGroups(status);

    status.setText(String("Building PVS Phase 1"));
    status.setProgress(0, 1);
    const std::vector<MapObjectCore*> tiles = visibleTilesInDrawingOrder(*this);

    const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(tiles.size(), INT32_MAX));
    status.setText(String("Building PVS Phase 2"));
    status.setProgress(0, n / kProgressStep);
    std::vector<MapObjectCore*> candidates;
    for (std::size_t k = 0; k < tiles.size(); ++k) {
        if (k % kProgressStep == 0) {
            status.setProgress(static_cast<std::int32_t>(k / kProgressStep), n / kProgressStep);
        }
        MapObjectCore& g = *tiles[k];
        candidates.clear();
        for (std::size_t j = k + 1; j < tiles.size(); ++j) {
            const MapObjectCore& s = *tiles[j];
            if (tooFarInFront(g, s)) break;
            if (s.autoGroup != g.autoGroup && overlapsStrictly(s.screenRect, g.screenRect)) {
                candidates.push_back(tiles[j]);
            }
        }
        g.occlusion = candidates.empty() ? 0 : findOcclusion(*this, g, candidates, opacity);
    }
}

void MapManager::checkRegionEntities() {
    std::unordered_set<const MapObjectCore*> listed;
    for (const auto& region : regions_) {
        if (!region) continue;
        for (const MapEntity* entity : region->entities()) listed.insert(static_cast<const MapObjectCore*>(entity));
    }
    for (const MapObjectCore* entry : cellEntities(*this)) {
        if (listed.count(entry) != 0) continue;
        reportWarning("map/map_groups", 980, "Found entity in subRegion, but not in Region...");
        // The entity's index in the World's table names it; its address would not.
        reportWarning("map/map_groups", 981, "...index is: %d", static_cast<int>(entry->tileId));
    }
}

void MapManager::checkUnboundObject(const MapObjectCore* object) {
    for (const MapObjectCore* entry : cellEntities(*this)) {
        if (entry != object) continue;
        reportWarning("map/map_groups", 1010, "Found unbound object in subRegion");
        reportWarning("map/map_groups", 1011, "...index is: %d", static_cast<int>(entry->tileId));
    }
}

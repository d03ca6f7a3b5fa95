// Drawing order: back to front. A plain sort on the far depth key comes
// first; the order is then repaired only where depth intervals overlap.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"

namespace {

constexpr std::size_t kNoBlocker = static_cast<std::size_t>(-1);

// The first object after i that must be drawn before it. The scan stops at
// the first object past the frontier whose depth interval misses i's.
std::size_t firstBlocker(const std::vector<MapObjectCore*>& list, std::size_t i, std::size_t frontier, bool relaxed) {
    const MapObjectCore& a = *list[i];
    bool pastFrontier = false;
    for (std::size_t k = i + 1; k < list.size(); ++k) {
        if (k >= frontier) pastFrontier = true;
        const MapObjectCore& b = *list[k];
        if (a.depthMax > b.depthMin && a.depthMin < b.depthMax) {
            if (!compareDepth(a, b, relaxed)) return k;
        } else if (pastFrontier) {
            return kNoBlocker;
        }
    }
    return kNoBlocker;
}

}  // namespace

bool compareDepth(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
    if (a.drawOrder != 0 && b.drawOrder != 0) return a.drawOrder < b.drawOrder;
    if (!relaxed) {
        if (a.farCorner.y <= b.position.y && !b.isTileInstance()) return true;
        if (a.position.y >= b.farCorner.y && !a.isTileInstance()) return false;
    }
    const Rect& ra = a.screenRect;
    const Rect& rb = b.screenRect;
    if (ra.right <= rb.left || ra.left >= rb.right || ra.bottom <= rb.top || ra.top >= rb.bottom) return true;
    if (a.position.x >= b.farCorner.x || a.farCorner.y <= b.position.y || a.position.z >= b.farCorner.z) return true;
    if (b.position.x >= a.farCorner.x || b.farCorner.y <= a.position.y || b.position.z >= a.farCorner.z) return false;
    if (relaxed) return true;
    if (a.farCorner.y < b.farCorner.y) return true;
    if (a.farCorner.y > b.farCorner.y) return false;
    if (a.depthMin > b.depthMin) return true;
    if (a.depthMin < b.depthMin) return false;
    if (a.isTileInstance() != b.isTileInstance()) return a.isTileInstance();
    const bool overlayA = (a.state & MapObjectCore::kStateOverlay) != 0;
    const bool overlayB = (b.state & MapObjectCore::kStateOverlay) != 0;
    if (overlayA != overlayB) return !overlayA;
    return a.tileId < b.tileId;
}

void sortByDepth(std::vector<MapObjectCore*>& objects) {
    std::stable_sort(objects.begin(), objects.end(),
                     [](const MapObjectCore* a, const MapObjectCore* b) { return a->depthMax > b->depthMax; });

    std::int32_t stamp = MapSearch::nextStamp();
    std::size_t i = 0;
    std::size_t frontier = 0;
    bool relaxed = false;
    while (i < objects.size()) {
        const std::size_t j = firstBlocker(objects, i, frontier, relaxed);
        if (j == kNoBlocker) {
            stamp = MapSearch::nextStamp();
            ++i;
            relaxed = false;
            continue;
        }
        if (j > frontier) frontier = j;
        objects[i]->searchStamp = stamp;
        std::swap(objects[i], objects[j]);
        if (objects[i]->searchStamp != stamp) continue;
        // The blocker was here before: a cycle. Retry relaxed once, then move on.
        stamp = MapSearch::nextStamp();
        if (relaxed) {
            ++i;
            relaxed = false;
        } else {
            relaxed = true;
        }
    }
}

void sortAndNumber(std::vector<MapObjectCore*>& objects) {
    sortByDepth(objects);
    std::uint32_t order = 0;
    for (MapObjectCore* object : objects) object->drawOrder = ++order;
}

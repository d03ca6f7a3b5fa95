/*
 * Puts map objects into drawing order: sortByDepth first sorts them by falling depthMax, then
 * repairs that order place by place. For each place firstBlocker looks through the later objects
 * and asks compareDepth which of them must come earlier; such an object is swapped in and examined
 * in its turn. Stamps taken from MapSearch mark the objects already put back for the current
 * place, so that a ring of objects blocking each other is noticed and ended.
 */
#pragma once
// The depth sort as it was before its scan was packed: kept verbatim so the
// tests can require the fast sort to give the very same order, stamps and
// stamp count on any input. Used by tests only.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/map/MapObjectCore.h"
#include "engine/map/MapSearch.h"

namespace depthref {

constexpr std::size_t kNoBlocker = static_cast<std::size_t>(-1);

inline bool compareDepth(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
    if (a.drawOrder != 0 && b.drawOrder != 0) return a.drawOrder < b.drawOrder;
    if (!relaxed) {
        if (a.farCorner.y <= b.position.y && !b.isTileInstance()) return true;
        if (a.position.y >= b.farCorner.y && !a.isTileInstance()) return false;
    }
    const Rect& ra = a.screenRect;
    const Rect& rb = b.screenRect;
    // Rects that only touch count as apart. The answer is then true whichever object is a, so such
    // a pair asks for no swap.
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

inline std::size_t firstBlocker(const std::vector<MapObjectCore*>& list, std::size_t i, std::size_t frontier,
                                bool relaxed) {
    const MapObjectCore& a = *list[i];
    bool pastFrontier = false;
    for (std::size_t k = i + 1; k < list.size(); ++k) {
        if (k >= frontier) pastFrontier = true;
        const MapObjectCore& b = *list[k];
        if (a.depthMax > b.depthMin && a.depthMin < b.depthMax) {
            if (!depthref::compareDepth(a, b, relaxed)) return k;
        } else if (pastFrontier) {
            // Places after the frontier are untouched by swaps and still fall by depthMax, so once
            // one misses a's depth range the rest need no look.
            return kNoBlocker;
        }
    }
    return kNoBlocker;
}

inline void sortByDepth(std::vector<MapObjectCore*>& objects) {
    std::stable_sort(objects.begin(), objects.end(),
                     [](const MapObjectCore* a, const MapObjectCore* b) { return a->depthMax > b->depthMax; });

    std::int32_t stamp = MapSearch::nextStamp();
    std::size_t i = 0;
    std::size_t frontier = 0;
    bool relaxed = false;
    while (i < objects.size()) {
        const std::size_t j = depthref::firstBlocker(objects, i, frontier, relaxed);
        if (j == kNoBlocker) {
            stamp = MapSearch::nextStamp();
            ++i;
            relaxed = false;
            continue;
        }
        if (j > frontier) frontier = j;
        // The mark must be set before the swap. Take a and b that block each other: a, b becomes
        // b, a and then a, b again, and a now bears the stamp. The place is then scanned by the
        // relaxed rule, and a second ring under that rule accepts the object as it stands.
        objects[i]->searchStamp = stamp;
        std::swap(objects[i], objects[j]);
        if (objects[i]->searchStamp != stamp) continue;
        stamp = MapSearch::nextStamp();
        if (relaxed) {
            ++i;
            relaxed = false;
        } else {
            relaxed = true;
        }
    }
}

}  // namespace depthref

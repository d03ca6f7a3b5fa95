// Drawing order: back to front. A plain sort on the far depth key comes
// first; the order is then repaired only where depth intervals overlap.
//
// The repair compares each object with many of its neighbours, so the
// fields the order depends on are copied once into a packed array, and the
// fields of the quick tests into columns (MapDepthScan), both kept in step
// with the list: the scan walks memory in order, several candidates at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/map/MapDepthScan.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"

namespace {

constexpr std::size_t kNoBlocker = static_cast<std::size_t>(-1);

/// What compareDepth reads of an object, one cache line each.
struct alignas(64) DepthKey {
    std::int32_t depthMin;
    std::int32_t depthMax;
    Rect screen;
    Integer3 near;
    Integer3 far;
    std::uint32_t drawOrder;
    std::uint16_t tileId;
    bool tile;
    bool overlay;
};

DepthKey keyOf(const MapObjectCore& object) {
    DepthKey key;
    key.depthMin = object.depthMin;
    key.depthMax = object.depthMax;
    key.screen = object.screenRect;
    key.near = object.position;
    key.far = object.farCorner;
    key.drawOrder = object.drawOrder;
    key.tileId = object.tileId;
    key.tile = object.isTileInstance();
    key.overlay = (object.state & MapObjectCore::kStateOverlay) != 0;
    return key;
}

inline bool drawnBefore(const DepthKey& a, const DepthKey& b, bool relaxed) {
    if (a.drawOrder != 0 && b.drawOrder != 0) return a.drawOrder < b.drawOrder;
    if (!relaxed) {
        if (a.far.y <= b.near.y && !b.tile) return true;
        if (a.near.y >= b.far.y && !a.tile) return false;
    }
    const Rect& ra = a.screen;
    const Rect& rb = b.screen;
    if (ra.right <= rb.left || ra.left >= rb.right || ra.bottom <= rb.top || ra.top >= rb.bottom) return true;
    if (a.near.x >= b.far.x || a.far.y <= b.near.y || a.near.z >= b.far.z) return true;
    if (b.near.x >= a.far.x || b.far.y <= a.near.y || b.near.z >= a.far.z) return false;
    if (relaxed) return true;
    if (a.far.y < b.far.y) return true;
    if (a.far.y > b.far.y) return false;
    if (a.depthMin > b.depthMin) return true;
    if (a.depthMin < b.depthMin) return false;
    if (a.tile != b.tile) return a.tile;
    if (a.overlay != b.overlay) return !a.overlay;
    return a.tileId < b.tileId;
}

inline bool depthsOverlap(const DepthKey& a, const DepthKey& b) {
    return a.depthMax > b.depthMin && a.depthMin < b.depthMax;
}

/// The filter's probe from the packed key (not from the object: one miss fewer).
DepthProbe probeOf(const DepthKey& a, bool relaxed) {
    DepthProbe probe;
    probe.depthMin = a.depthMin;
    probe.depthMax = a.depthMax;
    probe.order = static_cast<std::int32_t>(a.drawOrder ^ 0x80000000u);
    probe.nearX = a.near.x;
    probe.nearY = a.near.y;
    probe.farY = a.far.y;
    probe.nearZ = a.near.z;
    probe.left = a.screen.left;
    probe.top = a.screen.top;
    probe.right = a.screen.right;
    probe.bottom = a.screen.bottom;
    probe.unordered = a.drawOrder == 0;
    probe.mayStandOnTop = !relaxed && !a.tile;
    return probe;
}

// The first object after i that must be drawn before it. Before the frontier
// objects whose depth interval misses i's are passed over; past it the scan
// stops at the first of them. The column filter settles nearly every
// candidate; the full rule sees only the rest.
std::size_t firstBlocker(const std::vector<DepthKey>& keys, const DepthColumns& columns, std::size_t i,
                         std::size_t frontier, bool relaxed) {
    const DepthKey& a = keys[i];
    const DepthProbe probe = probeOf(a, relaxed);
    const std::size_t n = keys.size();
    const std::size_t end = std::min(frontier, n);
    std::size_t k = i + 1;
    while (k < end) {
        k = scanDepthCandidates(columns, probe, k, end, false);
        if (k == end) break;
        if (!drawnBefore(a, keys[k], relaxed)) return k;
        ++k;
    }
    while (k < n) {
        k = scanDepthCandidates(columns, probe, k, n, true);
        if (k == n) break;
        if (!depthsOverlap(a, keys[k])) return kNoBlocker;
        if (!drawnBefore(a, keys[k], relaxed)) return k;
        ++k;
    }
    return kNoBlocker;
}

/// Stable sort by depthMax, largest first: the key of position i is its
/// inverted depthMax above i, so equal depths keep their order.
void sortByFarDepth(std::vector<MapObjectCore*>& objects, std::vector<std::uint64_t>& scratchKeys,
                    std::vector<MapObjectCore*>& scratchObjects) {
    const std::size_t n = objects.size();
    scratchKeys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t ordered = static_cast<std::uint32_t>(objects[i]->depthMax) ^ 0x80000000u;
        scratchKeys[i] = (static_cast<std::uint64_t>(~ordered) << 32) | static_cast<std::uint64_t>(i);
    }
    std::sort(scratchKeys.begin(), scratchKeys.end());
    scratchObjects.assign(objects.begin(), objects.end());
    for (std::size_t i = 0; i < n; ++i) objects[i] = scratchObjects[static_cast<std::uint32_t>(scratchKeys[i])];
}

}  // namespace

bool compareDepth(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
    return drawnBefore(keyOf(a), keyOf(b), relaxed);
}

void sortByDepth(std::vector<MapObjectCore*>& objects) {
    // Reused from call to call: the drawing passes sort every frame.
    thread_local std::vector<std::uint64_t> orderKeys;
    thread_local std::vector<MapObjectCore*> previous;
    thread_local std::vector<DepthKey> keys;
    thread_local DepthColumns columns;

    // The positions are packed into the low 32 bits of the sort keys.
    if (objects.size() <= 0xFFFFFFFFu) {
        sortByFarDepth(objects, orderKeys, previous);
    } else {
        std::stable_sort(objects.begin(), objects.end(),
                         [](const MapObjectCore* a, const MapObjectCore* b) { return a->depthMax > b->depthMax; });
    }
    keys.resize(objects.size());
    columns.resize(objects.size());
    for (std::size_t i = 0; i < objects.size(); ++i) {
        keys[i] = keyOf(*objects[i]);
        columns.set(i, *objects[i]);
    }

    std::int32_t stamp = MapSearch::nextStamp();
    std::size_t i = 0;
    std::size_t frontier = 0;
    bool relaxed = false;
    while (i < objects.size()) {
        const std::size_t j = firstBlocker(keys, columns, i, frontier, relaxed);
        if (j == kNoBlocker) {
            stamp = MapSearch::nextStamp();
            ++i;
            relaxed = false;
            continue;
        }
        if (j > frontier) frontier = j;
        objects[i]->searchStamp = stamp;
        std::swap(objects[i], objects[j]);
        std::swap(keys[i], keys[j]);
        columns.swap(i, j);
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

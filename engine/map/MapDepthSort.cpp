// Drawing order: back to front. A plain sort on the far depth key comes
// first; the order is then repaired where depth intervals overlap, and also
// where a repair swap carried an object after a wholly nearer one (a fighter
// in a room after the room's near wall).
//
// The repair compares each object with many of its neighbours, so the
// fields the order depends on are copied once into a packed array, and the
// fields of the quick tests into columns (MapDepthScan), both kept in step
// with the list: the scan walks memory in order, several candidates at once.

#include <algorithm>
#include <array>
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

    bool operator==(const DepthKey&) const = default;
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

/// b's depth interval does not lie wholly nearer than a's: it overlaps, or it
/// lies beyond (which only a repair swap puts after a).
inline bool mayLieBehind(const DepthKey& a, const DepthKey& b) { return b.depthMax > a.depthMin; }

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
// objects lying wholly nearer than i are passed over; past it, where the list
// is still in far-depth order, the scan stops at the first of them. The
// column filter settles nearly every candidate; the full rule sees only the rest.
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
        if (!mayLieBehind(a, keys[k])) return kNoBlocker;
        if (!drawnBefore(a, keys[k], relaxed)) return k;
        ++k;
    }
    return kNoBlocker;
}

/// Stable sort by depthMax, largest first, as a permutation of the input
/// positions: the key of position i is its inverted depthMax above i, so
/// equal depths keep their order.
void farDepthOrder(const std::vector<DepthKey>& inputKeys, std::vector<std::uint64_t>& scratchKeys,
                   std::vector<std::uint32_t>& order) {
    const std::size_t n = inputKeys.size();
    scratchKeys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t ordered = static_cast<std::uint32_t>(inputKeys[i].depthMax) ^ 0x80000000u;
        scratchKeys[i] = (static_cast<std::uint64_t>(~ordered) << 32) | static_cast<std::uint64_t>(i);
    }
    std::sort(scratchKeys.begin(), scratchKeys.end());
    order.resize(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(scratchKeys[i]);
}

/// The filter's fields of the object at i, from its key (as DepthColumns::set from the object).
void setColumns(DepthColumns& columns, std::size_t i, const DepthKey& key) {
    columns.depthMin[i] = key.depthMin;
    columns.depthMax[i] = key.depthMax;
    columns.order[i] = static_cast<std::int32_t>(key.drawOrder ^ 0x80000000u);
    columns.farX[i] = key.far.x;
    columns.nearY[i] = key.near.y;
    columns.farY[i] = key.far.y;
    columns.farZ[i] = key.far.z;
    columns.left[i] = key.screen.left;
    columns.top[i] = key.screen.top;
    columns.right[i] = key.screen.right;
    columns.bottom[i] = key.screen.bottom;
}

/// What a repair pass took and left: per output position the 1-based number
/// of the last stamp put on its object (0: none), and the stamps taken.
struct DepthSortTrace {
    const std::vector<std::uint32_t>* marks = nullptr;
    std::uint32_t stampsTaken = 0;
    /// Every stamped object holds the stamp its mark names (false when an object is listed twice).
    bool replayable = true;
};

/// Repairs the order of objects sorted by far depth where depth intervals
/// overlap. keys holds their keys in the same order; from, when
/// given, is moved in step with the objects.
DepthSortTrace repairOrder(std::vector<MapObjectCore*>& objects, std::vector<DepthKey>& keys,
                           std::vector<std::uint32_t>* from) {
    thread_local DepthColumns columns;
    thread_local std::vector<std::uint32_t> marks;
    thread_local std::vector<std::int32_t> stamps;
    const std::size_t n = objects.size();
    columns.resize(n);
    marks.assign(n, 0);
    stamps.clear();
    // From the packed keys, not the objects: they are in order in memory.
    for (std::size_t i = 0; i < n; ++i) setColumns(columns, i, keys[i]);

    const auto takeStamp = [&] {
        stamps.push_back(MapSearch::nextStamp());
        return stamps.back();
    };
    std::int32_t stamp = takeStamp();
    std::size_t i = 0;
    std::size_t frontier = 0;
    bool relaxed = false;
    while (i < n) {
        const std::size_t j = firstBlocker(keys, columns, i, frontier, relaxed);
        if (j == kNoBlocker) {
            stamp = takeStamp();
            ++i;
            relaxed = false;
            continue;
        }
        if (j > frontier) frontier = j;
        objects[i]->searchStamp = stamp;
        marks[i] = static_cast<std::uint32_t>(stamps.size());
        std::swap(objects[i], objects[j]);
        std::swap(keys[i], keys[j]);
        std::swap(marks[i], marks[j]);
        if (from != nullptr) std::swap((*from)[i], (*from)[j]);
        columns.swap(i, j);
        if (objects[i]->searchStamp != stamp) continue;
        // The blocker was here before: a cycle. Retry relaxed once, then move on.
        stamp = takeStamp();
        if (relaxed) {
            ++i;
            relaxed = false;
        } else {
            relaxed = true;
        }
    }

    DepthSortTrace trace;
    trace.marks = &marks;
    trace.stampsTaken = static_cast<std::uint32_t>(stamps.size());
    for (std::size_t k = 0; k < n; ++k) {
        if (marks[k] != 0 && objects[k]->searchStamp != stamps[marks[k] - 1]) trace.replayable = false;
    }
    return trace;
}

/// One sorted input: what went in, where each went, and the stamps taken.
struct DepthOrderMemo {
    /// The listed objects' addresses, compared only: never followed.
    std::vector<std::uintptr_t> identities;
    std::vector<DepthKey> keys;
    /// Output position i holds input[from[i]].
    std::vector<std::uint32_t> from;
    /// The 1-based number of the last stamp left on output position i, 0 for none.
    std::vector<std::uint32_t> marks;
    std::uint32_t stampsTaken = 0;
    bool valid = false;

    bool matches(const std::vector<MapObjectCore*>& objects, const std::vector<DepthKey>& inputKeys) const {
        if (!valid || identities.size() != objects.size() || keys != inputKeys) return false;
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (identities[i] != reinterpret_cast<std::uintptr_t>(objects[i])) return false;
        }
        return true;
    }
};

/// Two drawing passes sort per frame; a few more lists may come between.
constexpr std::size_t kDepthOrderMemos = 4;
/// The longest list kept: an editor's whole level in view is not worth its copies.
constexpr std::size_t kDepthOrderMemoLimit = 32768;

struct DepthOrderMemos {
    std::array<DepthOrderMemo, kDepthOrderMemos> slots;
    std::size_t next = 0;
};

DepthOrderMemos& depthOrderMemos() {
    thread_local DepthOrderMemos memos;
    return memos;
}

/// True when none of the stamps lies among the count stamps from first on
/// (one more: past the wrap the counter skips 0).
bool stampsClear(const std::vector<std::int32_t>& stamps, std::uint32_t first, std::uint32_t count) {
    for (const std::int32_t stamp : stamps) {
        if (static_cast<std::uint32_t>(stamp) - first <= count) return false;
    }
    return true;
}

/// Puts the objects in the remembered order and takes and leaves the same stamps as the sort did.
void replayDepthOrder(const DepthOrderMemo& memo, std::vector<MapObjectCore*>& objects) {
    thread_local std::vector<std::int32_t> stamps;
    thread_local std::vector<MapObjectCore*> input;
    input.assign(objects.begin(), objects.end());
    stamps.resize(memo.stampsTaken);
    for (std::int32_t& stamp : stamps) stamp = MapSearch::nextStamp();
    for (std::size_t i = 0; i < objects.size(); ++i) objects[i] = input[memo.from[i]];
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (memo.marks[i] != 0) objects[i]->searchStamp = stamps[memo.marks[i] - 1];
    }
}

}  // namespace

bool compareDepth(const MapObjectCore& a, const MapObjectCore& b, bool relaxed) {
    return drawnBefore(keyOf(a), keyOf(b), relaxed);
}

void sortByDepth(std::vector<MapObjectCore*>& objects) {
    // The positions are packed into the low 32 bits of the sort keys.
    if (objects.size() > 0xFFFFFFFFu) {
        std::stable_sort(objects.begin(), objects.end(),
                         [](const MapObjectCore* a, const MapObjectCore* b) { return a->depthMax > b->depthMax; });
        std::vector<DepthKey> keys(objects.size());
        for (std::size_t i = 0; i < objects.size(); ++i) keys[i] = keyOf(*objects[i]);
        repairOrder(objects, keys, nullptr);
        return;
    }
    // Reused from call to call: the drawing passes sort every frame.
    thread_local std::vector<DepthKey> inputKeys;
    thread_local std::vector<std::uint64_t> orderKeys;
    thread_local std::vector<std::uint32_t> order;
    thread_local std::vector<std::int32_t> priorStamps;
    const std::size_t n = objects.size();
    inputKeys.resize(n);
    priorStamps.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        inputKeys[i] = keyOf(*objects[i]);
        priorStamps[i] = objects[i]->searchStamp;
    }
    // The cycle test reads the stamps: the order repeats only where no object
    // already holds one of the stamps the sort takes (after the counter wraps).
    const std::uint32_t firstStamp = static_cast<std::uint32_t>(MapSearch::currentStamp()) + 1u;

    DepthOrderMemos& memos = depthOrderMemos();
    for (const DepthOrderMemo& memo : memos.slots) {
        if (memo.matches(objects, inputKeys) && stampsClear(priorStamps, firstStamp, memo.stampsTaken)) {
            replayDepthOrder(memo, objects);
            return;
        }
    }

    // A list too long to keep is sorted in a slot of its own, never replayed.
    thread_local DepthOrderMemo unkept;
    const bool kept = n <= kDepthOrderMemoLimit;
    DepthOrderMemo& memo = kept ? memos.slots[memos.next] : unkept;
    if (kept) memos.next = (memos.next + 1) % kDepthOrderMemos;
    memo.valid = false;
    thread_local std::vector<MapObjectCore*> input;
    input.assign(objects.begin(), objects.end());
    memo.identities.resize(n);
    for (std::size_t i = 0; i < n; ++i) memo.identities[i] = reinterpret_cast<std::uintptr_t>(objects[i]);
    farDepthOrder(inputKeys, orderKeys, order);
    thread_local std::vector<DepthKey> keys;
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        objects[i] = input[order[i]];
        keys[i] = inputKeys[order[i]];
    }
    // The slot's old keys become the next call's scratch.
    memo.keys.swap(inputKeys);
    const DepthSortTrace trace = repairOrder(objects, keys, &order);
    memo.from.assign(order.begin(), order.end());
    memo.marks.assign(trace.marks->begin(), trace.marks->end());
    memo.stampsTaken = trace.stampsTaken;
    // An object listed twice keeps only its latest stamp: such a list is not replayed.
    memo.valid = kept && trace.replayable && stampsClear(priorStamps, firstStamp, trace.stampsTaken);
}

void sortAndNumber(std::vector<MapObjectCore*>& objects) {
    sortByDepth(objects);
    std::uint32_t order = 0;
    for (MapObjectCore* object : objects) object->drawOrder = ++order;
}

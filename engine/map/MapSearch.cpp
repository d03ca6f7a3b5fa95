/*
 * Decides which map objects a search hits, by integer boxes and segments or, for the sphere, by
 * distance. setBox() or setSegment() fixes the shape, then test() takes one candidate at a time;
 * every kind but the sphere passes it through commonHit(), which filters by flags, drops repeats
 * and compares shapes. Repeats are found by stamps: a search draws a number from one shared
 * counter and writes it on the objects it examines, so no marks need clearing afterwards. Counter
 * and stamps have no lock, so searches must not run on several threads at once.
 */
#include "engine/map/MapSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/map/MapEntity.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/TileFlags.h"

namespace {

// One counter for every search and depth sort; unsigned so that the wrap
// after 2^32 stamps is defined.
std::uint32_t stampCounter = 0;

std::int32_t clampToInt32(__int128 value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// u0 + (X - x0) * (u1 - u0) / (x1 - x0), truncating toward zero, in 128 bits.
std::int32_t interpolateWide(std::int64_t X, std::int64_t x0, std::int64_t u0, std::int64_t x1, std::int64_t u1) {
    const std::int64_t d = x1 - x0;
    if (d == 0) return clampToInt32(u0);
    const __int128 product = static_cast<__int128>(X - x0) * static_cast<__int128>(u1 - u0);
    return clampToInt32(static_cast<__int128>(u0) + product / d);
}

// The same, without overflow.
std::int32_t interpolate(std::int64_t X, std::int64_t x0, std::int64_t u0, std::int64_t x1, std::int64_t u1) {
    const std::int64_t d = x1 - x0;
    if (d == 0) return clampToInt32(u0);
    // A 128-bit division is slow: most products fit in 64 bits, and the 64-bit
    // division truncates toward zero as the wide one does.
    std::int64_t narrow = 0;
    // For X = 5 between x0 = 0, u0 = 0 and x1 = 10, u1 = 20 the product is 100 and the result 0 +
    // 100 / 10 = 10.
    if (!__builtin_mul_overflow(X - x0, u1 - u0, &narrow)) return clampToInt32(static_cast<__int128>(u0) + narrow / d);
    return interpolateWide(X, x0, u0, x1, u1);
}

using Point3 = std::array<std::int32_t, 3>;

bool missesBox(const Point3& s, const Point3& e, const std::array<std::int32_t, 3>& low,
               const std::array<std::int32_t, 3>& high) {
    // True only for a certain miss, with both ends beyond the same side. Low sides are inclusive
    // and high sides exclusive; a segment passing diagonally by a corner still gives false.
    for (int axis = 0; axis < 3; ++axis) {
        if (s[axis] < low[axis] && e[axis] < low[axis]) return true;
        if (s[axis] >= high[axis] && e[axis] >= high[axis]) return true;
    }
    return false;
}

float distanceTo(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// Returns the part of the segment inside the box, keeping its direction, or a default Box3 for a
// miss, which commonHit() recognises with isZero().
Box3 Segment3::clipToBox(const Box3& segment, const Box3& box) {
    const Point3 start{segment.x0, segment.y0, segment.z0};
    const Point3 end{segment.x1, segment.y1, segment.z1};
    const std::array<std::int32_t, 3> low{box.x0, box.y0, box.z0};
    const std::array<std::int32_t, 3> high{box.x1, box.y1, box.z1};
    if (missesBox(start, end, low, high)) return Box3();

    // The tests read the moved ends; every interpolation runs from the ends as given.
    Point3 s = start;
    Point3 e = end;
    // Each axis in turn pulls outside ends onto the box and moves their other two coordinates
    // along the line. With x from 5 to 8 exclusive and y, z wide enough, (0,0,0)-(10,20,0) becomes
    // (5,10,0)-(7,14,0).
    for (int axis = 0; axis < 3; ++axis) {
        const int a = (axis + 1) % 3;
        const int b = (axis + 2) % 3;
        const std::int64_t lowEdge = low[axis];
        // The high side is exclusive, so ends are pulled to high - 1; 64 bits keep that
        // subtraction from overflowing.
        const std::int64_t lastInside = std::int64_t{high[axis]} - 1;
        if (s[axis] < low[axis]) {
            s[a] = interpolate(lowEdge, start[axis], start[a], end[axis], end[a]);
            s[b] = interpolate(lowEdge, start[axis], start[b], end[axis], end[b]);
            s[axis] = low[axis];
        }
        if (e[axis] < low[axis]) {
            e[a] = interpolate(lowEdge, end[axis], end[a], start[axis], start[a]);
            e[b] = interpolate(lowEdge, end[axis], end[b], start[axis], start[b]);
            e[axis] = low[axis];
        }
        if (s[axis] >= high[axis]) {
            s[a] = interpolate(lastInside, end[axis], end[a], start[axis], start[a]);
            s[b] = interpolate(lastInside, end[axis], end[b], start[axis], start[b]);
            s[axis] = static_cast<std::int32_t>(lastInside);
        }
        if (e[axis] >= high[axis]) {
            e[a] = interpolate(lastInside, start[axis], start[a], end[axis], end[a]);
            e[b] = interpolate(lastInside, start[axis], start[b], end[axis], end[b]);
            e[axis] = static_cast<std::int32_t>(lastInside);
        }
    }
    // Catches lines that pass a corner. With x and y both 0 to 4 exclusive, (0,10)-(10,0) ends up
    // with both ends at (7,3), beyond the x side.
    if (missesBox(s, e, low, high)) return Box3();
    return Box3(s[0], s[1], s[2], e[0], e[1], e[2]);
}

MapSearch::MapSearch() : stamp(nextStamp()) {}

void ListCollision::renew() {
    results.clear();
    entitiesOnly = 0;
    includeTrellis = 0;
    includeEthereal = 0;
    done = 0;
    box = Box3();
    segment = Box3();
    // Without a new stamp, the objects examined before would be skipped as repeats when the search
    // is reused.
    stamp = nextStamp();
    boxMode = 1;
    onlyHitsOverlapping = 1;
    testsEntitiesOnly = 0;
}

std::int32_t MapSearch::nextStamp() {
    ++stampCounter;
    // Every object starts with stamp 0: after the wrap, 0 would skip them all.
    if (stampCounter == 0) ++stampCounter;
    return static_cast<std::int32_t>(stampCounter);
}

std::int32_t MapSearch::currentStamp() { return static_cast<std::int32_t>(stampCounter); }

// The next stamp is value + 1. Objects still carrying a number that is handed out again count as
// already examined.
void MapSearch::resetStampCounter(std::uint32_t value) { stampCounter = value; }

void MapSearch::setBox(const Box3& b) {
    box = b.ordered();
    boxMode = 1;
}

void MapSearch::setSegment(const Box3& s) {
    segment = s;
    const Box3 o = s.ordered();
    // The end points themselves must lie inside the half-open walking box.
    const auto past = [](std::int32_t v) { return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1; };
    // Growing the high sides also gives a flat segment some thickness: y from 5 to 5 becomes 5 to
    // 6.
    box = Box3(o.x0, o.y0, o.z0, past(o.x1), past(o.y1), past(o.z1));
    boxMode = 0;
}

namespace {

/// The top of the object as the searches see it: a window counts its lower 5/12 when cut.
std::int32_t topOf(const MapObjectCore& object, bool cutWindows) {
    const Integer3& p = object.position;
    const Integer3& q = object.farCorner;
    if ((object.flags & TileFlag::kWindow) != 0 && cutWindows) {
        // A cut window from y = 0 to 24 has its top at 0 + 24 * 5 / 12 = 10, so a search above
        // that passes over it.
        return static_cast<std::int32_t>(std::int64_t{p.y} + (std::int64_t{q.y} - p.y) * 5 / 12);
    }
    return q.y;
}

bool boxMeetsObject(const Box3& box, const MapObjectCore& object, std::int32_t top) {
    const Integer3& p = object.position;
    const Integer3& q = object.farCorner;
    // All comparisons are strict, so boxes that merely touch do not meet.
    return box.y0 < top && p.y < box.y1 && box.x0 < q.x && p.x < box.x1 && box.z0 < q.z && p.z < box.z1;
}

}  // namespace

bool MapSearch::commonHit(MapObjectCore* object, bool wholeWindows) {
    const std::uint16_t f = object->flags;
    if (includeEthereal == 0 && (f & TileFlag::kEthereal) != 0) return false;
    if (includeTrellis == 0 && (f & TileFlag::kTrellis) != 0) return false;
    if (object->searchStamp == stamp) return false;
    // Stamped before the shape test, so a miss is not tested again either, while objects refused
    // by flags stay unstamped. Another search run midway over the same objects overwrites the
    // stamps, and this one could then hit them twice.
    object->searchStamp = stamp;

    const Integer3& p = object->position;
    const Integer3& q = object->farCorner;
    // Windows count at full height when the caller asks for whole windows or the search includes
    // ethereal objects.
    const std::int32_t top = topOf(*object, includeEthereal == 0 && !wholeWindows);
    if (boxMode != 0) return boxMeetsObject(box, *object, top);
    return !Segment3::clipToBox(segment, Box3(p.x, p.y, p.z, q.x, top, q.z)).isZero();
}

// Works on the shape alone: it neither reads flags for filtering nor stamps the object, and
// windows are always cut.
bool MapSearch::meetsBox(const MapObjectCore& object, const Box3& box) {
    return boxMeetsObject(box, object, topOf(object, true));
}

void TouchSearch::test(MapObjectCore* object) {
    if (includeEntities == 0 && !object->isTileInstance()) return;
    if (!commonHit(object, wholeWindows != 0)) return;
    result = object;
    done = 1;
}

void ListCollision::test(MapObjectCore* object) {
    if (entitiesOnly != 0 && object->isTileInstance()) return;
    if (commonHit(object)) results.push_back(object);
}

// Measures to the entity's world position, not its box, and applies no flag filter. Tile instances
// must be turned away before the cast to MapEntity. The radius is inclusive, and a distance that
// is not a number fails the comparison.
void SphereSearch::test(MapObjectCore* object) {
    if (object->searchStamp == stamp) return;
    object->searchStamp = stamp;
    if (object->isTileInstance()) return;
    if (distanceTo(static_cast<const MapEntity*>(object)->worldPosition(), centre) <= radius) results.push_back(object);
}

// Distances are computed once per object, then the sorted order is written back. Every result must
// be an entity because of the cast; equal distances may come out in either order.
void SphereSearch::sortByDistance(const Vector3& point) {
    std::vector<std::pair<float, MapObjectCore*>> keyed;
    keyed.reserve(results.size());
    for (MapObjectCore* object : results) {
        float d = distanceTo(static_cast<const MapEntity*>(object)->worldPosition(), point);
        // A position that is not a number sorts last instead of breaking the order.
        if (std::isnan(d)) d = std::numeric_limits<float>::infinity();
        keyed.emplace_back(d, object);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) results[i] = keyed[i].second;
}

void CheckIntersect::test(MapObjectCore* object) {
    if (!commonHit(object)) return;
    ++count;
    // The bits are only set here, so clearing them from an earlier check is up to the caller.
    if (subject != nullptr) subject->state |= MapObjectCore::kStateIntersecting;
    object->state |= MapObjectCore::kStateIntersecting;
}

void LineSearch::test(MapObjectCore* object) {
    if (!commonHit(object)) return;
    // A tile instance always ends the search, an entity only when stopAtEntities is set. The
    // result is the latest accepted object, not a computed nearest, so the order of candidates
    // matters.
    if (stopAtEntities != 0 || object->isTileInstance()) {
        result = object;
        done = 1;
    }
}

void FlagSearch::test(MapObjectCore* object) {
    // One matching bit of wantedFlags is enough. Ethereal and trellis objects still need their
    // include switches, since commonHit() filters them afterwards.
    if (!object->isTileInstance() || (object->flags & wantedFlags) == 0) return;
    if (commonHit(object)) results.push_back(object);
}

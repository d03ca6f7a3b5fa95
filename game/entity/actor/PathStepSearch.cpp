#include "game/entity/actor/PathStepSearch.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/map/MapObjectCore.h"
#include "engine/map/TileFlags.h"
#include "game/entity/Entity.h"
#include "game/world/SpatialSearch.h"

namespace {

// Cells near the ends of the coordinate range wrap as the machine's adds do.
std::int32_t shifted(std::int32_t v, std::int32_t by) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(by));
}

bool meets(const Box3& a, const Integer3& p, const Integer3& q) {
    return a.x0 < q.x && p.x < a.x1 && a.y0 < q.y && p.y < a.y1 && a.z0 < q.z && p.z < a.z1;
}

constexpr std::uint64_t bit(std::int32_t i, std::int32_t j, std::int32_t k) { return PathStepSearch::bit(i, j, k); }

/// Every cell of layer j.
constexpr std::uint64_t layer(std::int32_t j) {
    std::uint64_t mask = 0;
    for (std::int32_t i = 0; i < 3; ++i) {
        for (std::int32_t k = 0; k < 3; ++k) mask |= bit(i, j, k);
    }
    return mask;
}

/// Every layer of column i, row k.
constexpr std::uint64_t stack(std::int32_t i, std::int32_t k) {
    return bit(i, 0, k) | bit(i, 1, k) | bit(i, 2, k) | bit(i, 3, k);
}

// The eight level neighbours: the node's own cell is no move.
constexpr std::uint64_t kLevel = layer(2) & ~bit(1, 2, 1);
constexpr std::uint64_t kFeet = layer(1) | layer(2);
constexpr std::uint64_t kDown = bit(1, 1, 1);
constexpr std::uint64_t kUnder = bit(1, 0, 1);
constexpr std::uint64_t kUp = bit(1, 3, 1);

/// The bits n below count for which low + n < q and p < high + n, as long
/// as no bound wraps.
std::uint32_t span(std::int32_t p, std::int32_t q, std::int32_t low, std::int32_t high, std::int32_t count) {
    const std::int64_t first = std::max<std::int64_t>(std::int64_t{p} - high + 1, 0);
    const std::int64_t last = std::min<std::int64_t>(std::int64_t{q} - low - 1, count - 1);
    if (first > last) return 0;
    return (2u << last) - (1u << first);
}

/// A row's bit k moved to 3 j + k for every layer j of the set.
constexpr std::array<std::uint64_t, 16> kLayerSpread = [] {
    std::array<std::uint64_t, 16> spread{};
    for (std::size_t layers = 0; layers < spread.size(); ++layers) {
        for (std::int32_t j = 0; j < 4; ++j) {
            if ((layers & (1u << j)) != 0) spread[layers] |= std::uint64_t{1} << (3 * j);
        }
    }
    return spread;
}();

/// A column's bits moved up by 12 i for every column i of the set.
constexpr std::array<std::uint64_t, 8> kColumnSpread = [] {
    std::array<std::uint64_t, 8> spread{};
    for (std::size_t columns = 0; columns < spread.size(); ++columns) {
        for (std::int32_t i = 0; i < 3; ++i) {
            if ((columns & (1u << i)) != 0) spread[columns] |= std::uint64_t{1} << (12 * i);
        }
    }
    return spread;
}();

}  // namespace

PathStepSearch::PathStepSearch(const Box3& m, MapObjectCore* self, std::uint8_t countAll, std::uint8_t climb,
                               std::uint8_t passDoors)
    : countAllEntities(countAll), canClimb(climb), passUnlockedDoors(passDoors) {
    includeEthereal = 0;
    includeTrellis = 1;
    aimAt(m);
    if (self != nullptr) self->searchStamp = stamp;
}

void PathStepSearch::restart(const Box3& m, MapObjectCore* self) {
    stamp = nextStamp();
    done = 0;
    occupied = 0;
    solid = 0;
    open = 0;
    underObject = nullptr;
    feetContact = 0;
    climbFound = 0;
    aimAt(m);
    if (self != nullptr) self->searchStamp = stamp;
}

void PathStepSearch::aimAt(const Box3& m) {
    // Bounds within this of the ends of the range wrap in the cell tests.
    constexpr std::int64_t kMargin = 4;
    const auto near = [](std::int32_t v) {
        return v < std::numeric_limits<std::int32_t>::min() + kMargin ||
               v > std::numeric_limits<std::int32_t>::max() - kMargin;
    };
    nearLimits = near(m.x0) || near(m.x1) || near(m.y0) || near(m.y1) || near(m.z0) || near(m.z1);
    if (!nearLimits && m.x0 <= m.x1 && m.y0 <= m.y1 && m.z0 <= m.z1) {
        // Every node of a search: no bound wraps and the box needs no ordering.
        xLow = m.x0 - 1;
        xHigh = m.x1 - 1;
        yLow = m.y0 - 2;
        yHigh = m.y1 - 2;
        zLow = m.z0 - 1;
        zHigh = m.z1 - 1;
        box = Box3(m.x0 - 1, m.y0 - 2, m.z0 - 1, m.x1 + 1, m.y1 + 2, m.z1 + 1);
        boxMode = 1;
        outerBox = Box3(m.x0 - 1, m.y0, m.z0 - 1, m.x1 + 1, m.y1 + 2, m.z1 + 1);
        return;
    }
    xLow = shifted(m.x0, -1);
    xHigh = shifted(m.x1, -1);
    yLow = shifted(m.y0, -2);
    yHigh = shifted(m.y1, -2);
    zLow = shifted(m.z0, -1);
    zHigh = shifted(m.z1, -1);
    setBox(Box3(shifted(m.x0, -1), shifted(m.y0, -2), shifted(m.z0, -1), shifted(m.x1, 1), shifted(m.y1, 2),
                shifted(m.z1, 1)));
    outerBox = Box3(shifted(m.x0, -1), m.y0, shifted(m.z0, -1), shifted(m.x1, 1), shifted(m.y1, 2), shifted(m.z1, 1));
}

void PathStepSearch::test(MapObjectCore* object) {
    const std::uint16_t f = object->flags;
    if ((f & TileFlag::kEthereal) != 0) return;
    if (object->searchStamp == stamp) return;
    object->searchStamp = stamp;
    const Integer3& p = object->position;
    const Integer3& q = object->farCorner;
    if (!meets(box, p, q)) return;
    // Tile instances, most of what a walk meets, have no entity to look up.
    const bool tile = object->isTileInstance();
    Entity* entity = tile ? nullptr : entityOfMapObject(object);
    if (countAllEntities == 0 && entity != nullptr) {
        if (entity->isActor() && q.x - p.x < 12) return;
        if (passUnlockedDoors != 0 && entity->isDoor() && entity->isUsable() && !entity->isLocked()) return;
    }
    // Which columns, layers and rows the object meets; a cell is met when all three are.
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::uint32_t layers = 0;
    if (nearLimits) {
        for (std::int32_t n = 0; n < 3; ++n) {
            if (shifted(xLow, n) < q.x && p.x < shifted(xHigh, n)) columns |= 1u << n;
            if (shifted(zLow, n) < q.z && p.z < shifted(zHigh, n)) rows |= 1u << n;
        }
        for (std::int32_t n = 0; n < 4; ++n) {
            if (shifted(yLow, n) < q.y && p.y < shifted(yHigh, n)) layers |= 1u << n;
        }
    } else {
        columns = span(p.x, q.x, xLow, xHigh, 3);
        rows = span(p.z, q.z, zLow, zHigh, 3);
        layers = span(p.y, q.y, yLow, yHigh, 4);
    }
    if (!meets(outerBox, p, q)) layers &= 3u;
    // Three bits a row and twelve a column never overlap: products spread them.
    const std::uint64_t met = std::uint64_t{rows} * kLayerSpread[layers] * kColumnSpread[columns];
    // A cell keeps the first object that met it.
    const std::uint64_t fresh = met & ~occupied;
    if (fresh == 0) return;
    occupied |= fresh;
    const bool isSolid = (f & (TileFlag::kEthereal | TileFlag::kOutsideArea)) == 0 &&
                         (tile || entity == nullptr || (!entity->isActor() && !entity->isVehicle()));
    if (isSolid) solid |= fresh;
    if ((fresh & kUnder) != 0) underObject = object;
    if ((fresh & kFeet) != 0) feetContact = 1;
    if (canClimb != 0 && climbFound == 0 && (f & TileFlag::kClimbable) != 0) {
        const bool facesX = q.x - p.x <= q.z - p.z;
        if ((fresh & (facesX ? stack(2, 1) : stack(1, 2))) != 0) climbFound = 1;
    }
}

void PathStepSearch::resolveMoves() {
    const bool climbOnTop =
        climbFound != 0 && underObject != nullptr && (underObject->flags & TileFlag::kClimbable) != 0;
    std::uint64_t moves = 0;
    if ((occupied & kDown) == 0 && ((occupied & kUnder) != 0 || climbFound != 0)) moves |= kDown;
    if (feetContact != 0) {
        // A level cell needs a solid first object one or two layers under it.
        const std::uint64_t floored = climbOnTop ? kLevel : ((solid << 3) | (solid << 6));
        moves |= kLevel & ~occupied & floored;
    }
    if ((occupied & kUp) == 0) {
        // A blocked level cell with room above it, while the node stands on something.
        const bool ledge = (occupied & kDown) != 0 && (occupied & ~(occupied >> 3) & kLevel) != 0;
        if (climbFound != 0 || ledge) moves |= kUp;
    }
    // No corner cutting: a diagonal needs both orthogonal steps beside it.
    if ((moves & bit(0, 2, 1)) == 0) moves &= ~(bit(0, 2, 0) | bit(0, 2, 2));
    if ((moves & bit(1, 2, 2)) == 0) moves &= ~(bit(0, 2, 2) | bit(2, 2, 2));
    if ((moves & bit(1, 2, 0)) == 0) moves &= ~(bit(0, 2, 0) | bit(2, 2, 0));
    if ((moves & bit(2, 2, 1)) == 0) moves &= ~(bit(2, 2, 0) | bit(2, 2, 2));
    open = moves;
}

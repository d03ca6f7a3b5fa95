// Walls and fighters in the drawing order, with the real projection: a wall
// is drawn after a fighter standing or lying behind it and before one in
// front of it, whatever else the list holds and in whatever order it comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/map/MapObjectCore.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapRegion.h"

namespace {

constexpr Integer3 kWallAlongX{16, 24, 2};
constexpr Integer3 kWallAlongZ{2, 24, 16};
constexpr Integer3 kGroundSize{16, 4, 16};
constexpr std::int32_t kGroundTop = 4;
constexpr Integer3 kStanding{2, 9, 2};
constexpr Integer3 kProne{2, 2, 2};
/// A fighter lying across x.
constexpr Integer3 kProneAlongX{8, 2, 2};
/// The fighters' sprite cell around its foot, pixels.
constexpr Rect kFighterImage{-32, -60, 32, 16};

/// A box's outline on screen around its near corner, as a tile's picture fills it.
Rect boxImage(const Integer3& size) {
    const MapProjection& projection = MapProjection::global();
    const std::int32_t u = projection.unit();
    const auto height = static_cast<std::int32_t>(projection.scale() * static_cast<float>(size.y));
    return Rect(-2 * u * size.z, -(u * (size.x + size.z) + height), 2 * u * size.x, 0);
}

MapObjectCore placed(std::uint16_t id, const Integer3& at, const Integer3& size, const Rect& image, bool tile) {
    MapObjectCore object;
    object.tileId = id;
    object.position = at;
    object.farCorner = at + size;
    object.screenOffsets = image;
    object.state = tile ? MapObjectCore::kStateTile : 0;
    object.updateScreenExtents();
    return object;
}

MapObjectCore tile(std::uint16_t id, const Integer3& at, const Integer3& size) {
    return placed(id, at, size, boxImage(size), true);
}

MapObjectCore fighter(std::uint16_t id, const Integer3& at, const Integer3& size) {
    return placed(id, at, size, kFighterImage, false);
}

bool meetOnScreen(const MapObjectCore& a, const MapObjectCore& b) {
    const Rect& p = a.screenRect;
    const Rect& q = b.screenRect;
    return p.left < q.right && q.left < p.right && p.top < q.bottom && q.top < p.bottom;
}

std::ptrdiff_t placeOf(const std::vector<MapObjectCore*>& list, const MapObjectCore& object) {
    return std::find(list.begin(), list.end(), &object) - list.begin();
}

struct WallCase {
    const char* what;
    Integer3 wallSize;
    Integer3 behindAt;
    Integer3 behindSize;
    Integer3 frontAt;
    Integer3 frontSize;
};

TEST(WallDepthOrderTest, aWallIsDrawnAfterTheFighterBehindItAndBeforeTheOneInFront) {
    // The wall's near corner is at (0, ground, 0).
    const WallCase cases[] = {
        {"along x, standing, middle", kWallAlongX, {7, 4, 3}, kStanding, {7, 4, -3}, kStanding},
        {"along x, prone, middle", kWallAlongX, {7, 4, 2}, kProne, {7, 4, -2}, kProne},
        {"along x, standing, near end", kWallAlongX, {0, 4, 2}, kStanding, {0, 4, -2}, kStanding},
        {"along x, standing, far end", kWallAlongX, {14, 4, 2}, kStanding, {14, 4, -2}, kStanding},
        {"along x, prone, far end, a step up", kWallAlongX, {14, 5, 3}, kProne, {14, 5, -3}, kProne},
        {"along x, prone across x, far end", kWallAlongX, {10, 4, 2}, kProneAlongX, {10, 4, -2}, kProneAlongX},
        {"along x, prone, far back", kWallAlongX, {13, 4, 12}, kProne, {13, 4, -4}, kProne},
        {"along z, standing, middle", kWallAlongZ, {3, 4, 7}, kStanding, {-3, 4, 7}, kStanding},
        {"along z, prone, middle", kWallAlongZ, {2, 4, 7}, kProne, {-2, 4, 7}, kProne},
        {"along z, standing, far end", kWallAlongZ, {2, 4, 14}, kStanding, {-2, 4, 14}, kStanding},
        {"along z, prone, far back", kWallAlongZ, {12, 4, 13}, kProne, {-4, 4, 13}, kProne},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MapObjectCore> objects;
        std::uint16_t id = 100;
        // Ground under all of it, in the order it is laid (rows of z, then x).
        for (std::int32_t z = -32; z < 48; z += 16) {
            for (std::int32_t x = -32; x < 48; x += 16) objects.push_back(tile(id++, {x, 0, z}, kGroundSize));
        }
        const std::size_t wallIndex = objects.size();
        objects.push_back(tile(1, {0, kGroundTop, 0}, c.wallSize));
        // The rest of a room around the wall and a bystander beyond it.
        const bool alongX = c.wallSize.x > c.wallSize.z;
        objects.push_back(tile(2, alongX ? Integer3(16, kGroundTop, 2) : Integer3(2, kGroundTop, 16),
                               alongX ? kWallAlongZ : kWallAlongX));
        objects.push_back(tile(3, alongX ? Integer3(0, kGroundTop, 18) : Integer3(18, kGroundTop, 0), c.wallSize));
        objects.push_back(fighter(4, alongX ? Integer3(4, kGroundTop, 21) : Integer3(21, kGroundTop, 4), kStanding));
        const std::size_t behindIndex = objects.size();
        objects.push_back(fighter(5, c.behindAt, c.behindSize));
        objects.push_back(fighter(6, c.frontAt, c.frontSize));
        const MapObjectCore& wall = objects[wallIndex];
        const MapObjectCore& behind = objects[behindIndex];
        const MapObjectCore& front = objects[behindIndex + 1];
        ASSERT_TRUE(meetOnScreen(wall, behind));
        ASSERT_TRUE(meetOnScreen(wall, front));

        std::vector<MapObjectCore*> input;
        for (MapObjectCore& object : objects) input.push_back(&object);
        // Each rotation of the list: ties in far depth keep their order, so
        // each starts the repair from different swaps.
        for (std::size_t shift = 0; shift < input.size(); ++shift) {
            std::vector<MapObjectCore*> list = input;
            std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(shift), list.end());
            sortByDepth(list);
            EXPECT_LT(placeOf(list, behind), placeOf(list, wall)) << "rotation " << shift;
            EXPECT_LT(placeOf(list, wall), placeOf(list, front)) << "rotation " << shift;
        }
    }
}

struct RoomCase {
    const char* what;
    Integer3 nearWallSize;
    Integer3 farWallAt;
    Integer3 outsideAt;
    Integer3 groundAt;
    Integer3 insideAt;
    Integer3 insideSize;
};

TEST(WallDepthOrderTest, aFighterInARoomStaysBehindTheNearWallAfterTheRepairMovedIt) {
    // The repair moves the fighter outside after a ground tile it stands
    // above, the far wall after that fighter and the fighter inside after the
    // far wall: all past the near wall, whose depth interval the inside
    // fighter's does not meet.
    const RoomCase cases[] = {
        {"near wall along x, prone", kWallAlongX, {0, 4, 18}, {0, 4, 20}, {16, 0, -36}, {11, 4, 12}, kProne},
        {"near wall along z, prone", kWallAlongZ, {18, 4, 0}, {20, 4, 0}, {-36, 0, 16}, {12, 4, 11}, kProne},
        {"near wall along x, standing", kWallAlongX, {0, 4, 18}, {0, 4, 20}, {16, 0, -36}, {11, 4, 15}, kStanding},
        {"lying across x", kWallAlongX, {0, 4, 18}, {0, 4, 20}, {16, 0, -36}, {8, 4, 12}, kProneAlongX},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        MapObjectCore nearWall = tile(1, {0, kGroundTop, 0}, c.nearWallSize);
        MapObjectCore farWall = tile(2, c.farWallAt, c.nearWallSize);
        MapObjectCore outside = fighter(3, c.outsideAt, kStanding);
        MapObjectCore ground = tile(4, c.groundAt, kGroundSize);
        MapObjectCore inside = fighter(5, c.insideAt, c.insideSize);
        ASSERT_TRUE(meetOnScreen(nearWall, inside));
        ASSERT_LE(nearWall.depthMax, inside.depthMin);

        std::vector<MapObjectCore*> list{&nearWall, &farWall, &outside, &ground, &inside};
        sortByDepth(list);
        EXPECT_LT(placeOf(list, inside), placeOf(list, nearWall));
        EXPECT_LT(placeOf(list, farWall), placeOf(list, inside));
        EXPECT_LT(placeOf(list, ground), placeOf(list, outside));
    }
}

}  // namespace

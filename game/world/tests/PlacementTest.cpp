// Standing and free spots, placing, dropping and lifting items.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

using worldtest::ScopedWorld;
using worldtest::TestUnit;

namespace {

/// The free-spot candidates of the first rings around column c, in the
/// order they are tried, written out from the ring rule (duplicates kept).
std::vector<std::pair<int, int>> referenceCandidates(int cx, int cz, int rings) {
    std::vector<std::pair<int, int>> out;
    // Ring 1 around (200, 200) steps x from 199 to 201, so its four edges give eight entries but
    // only four distinct corners. Ring 2 visits 198, 200 and 202 on each edge. Because the step is
    // two from the edge's start, (200, 199) belongs to no ring.
    for (int r = 1; r <= rings; ++r) {
        const int xmin = cx - r, xmax = cx + r, zmin = cz - r, zmax = cz + r;
        // The order of the four loops is the contract here: low z edge, low x edge, high z edge,
        // high x edge. Swapping two of them changes which candidate counts as the earliest.
        for (int x = xmin; x <= xmax; x += 2) out.emplace_back(x, zmin);
        for (int z = zmin; z <= zmax; z += 2) out.emplace_back(xmin, z);
        for (int x = xmin; x <= xmax; x += 2) out.emplace_back(x, zmax);
        for (int z = zmin; z <= zmax; z += 2) out.emplace_back(xmax, z);
    }
    return out;
}

/// A one-cell floor under the candidate column (x, z) of a unit one map unit
/// wide, its top at the given map height.
void floorUnder(World& world, int x, int z, int top) {
    // For column (199, 199) and top 4 the tile spans 198 to 199 in x and z and 3 to 4 in height,
    // the same cells a one-cell unit's box covers there. The assertion only leaves this helper, so
    // a failed tile does not stop the calling test.
    ASSERT_NE(maptest::placeTile(world.map, 1, {x - 1, top - 1, z - 1}, {x, top, z}), nullptr);
}

// Four map cells make one world unit: column 200 is world 50.0, and the requested height 1.0 is
// map height 4.
constexpr int kCx = 200;
constexpr int kCz = 200;
const Vector3 kRequest(kCx * 0.25f, 1.0f, kCz * 0.25f);

TEST(PlacementTest, candidatesComeRingByRingEdgeByEdgeAndTheColumnItselfNever) {
    const auto order = referenceCandidates(kCx, kCz, 3);
    for (std::size_t k = 0; k < order.size(); ++k) {
        // Looks for the same pair before index k. A corner shared by two edges can win only at its
        // first appearance, so the later copies have no case of their own.
        if (std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k), order[k]) !=
            order.begin() + static_cast<std::ptrdiff_t>(k)) {
            continue;  // a corner already tried
        }
        // Each candidate gets a fresh world, since floors left from an earlier k would win over
        // the one under test.
        ScopedWorld world;
        TestUnit* unit = TestUnit::create(Vector3(10.0f, 0.0f, 10.0f), Integer3(1, 4, 1), false);
        // Floors under this candidate and every later one: the earliest wins.
        // A corner met again later was already tried earlier: no floor under it.
        std::vector<std::pair<int, int>> floored(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(k));
        for (std::size_t later = k; later < order.size(); ++later) {
            // The list starts with the candidates before k, which must stay without a floor, and
            // grows with each one laid. That also keeps two tiles from being placed in the same
            // cells.
            if (std::find(floored.begin(), floored.end(), order[later]) != floored.end()) continue;
            floored.push_back(order[later]);
            floorUnder(*world, order[later].first, order[later].second, 4);
        }
        // The spot goes in as the request and comes out as the result, so it is set anew before
        // each search.
        Vector3 pos = kRequest;
        ASSERT_TRUE(world->findFreeSpot(unit->getHandle(), pos)) << k;
        EXPECT_EQ(pos.x, order[k].first * 0.25f) << k;
        EXPECT_EQ(pos.z, order[k].second * 0.25f) << k;
        EXPECT_EQ(pos.y, 1.0f);
    }
    ScopedWorld world;
    TestUnit* unit = TestUnit::create(Vector3(10.0f, 0.0f, 10.0f), Integer3(1, 4, 1), false);
    floorUnder(*world, kCx, kCz, 4);
    // Column (200, 199) lies on ring 1, but that ring visits x 199 and 201 only, and larger rings
    // do not reach it. With floors just here and under the column itself the search has to fail
    // and leave the request as it was.
    floorUnder(*world, kCx, kCz - 1, 4);
    Vector3 pos = kRequest;
    EXPECT_FALSE(world->findFreeSpot(unit->getHandle(), pos)) << "the column and its odd neighbours are never tried";
    EXPECT_EQ(pos, kRequest);
}

TEST(PlacementTest, standingHeightsAreTriedLowerFirstWithinThreeQuartersAbove) {
    struct Case {
        int floorTop;
        std::optional<float> y;
    };
    // The request is at map height 4. Tops 2 to 7 are accepted, from half a unit below to three
    // quarters above, and 1 and 8 are the first heights outside. Top 7, for example, gives 7 *
    // 0.25 = 1.75.
    const Case cases[] = {{4, 1.0f},  {3, 0.75f}, {2, 0.5f},  {1, std::nullopt},
                          {5, 1.25f}, {6, 1.5f},  {7, 1.75f}, {8, std::nullopt}};
    for (const Case& c : cases) {
        ScopedWorld world;
        TestUnit* unit = TestUnit::create(Vector3(10.0f, 0.0f, 10.0f), Integer3(1, 4, 1), false);
        // The floor lies under the first candidate of ring 1, so only its height decides the
        // outcome.
        floorUnder(*world, kCx - 1, kCz - 1, c.floorTop);
        Vector3 pos = kRequest;
        const bool found = world->findFreeSpot(unit->getHandle(), pos);
        EXPECT_EQ(found, c.y.has_value()) << c.floorTop;
        if (found && c.y) {
            EXPECT_EQ(pos.y, *c.y) << c.floorTop;
        }
    }
}

TEST(PlacementTest, eightRingsForMostAndAHundredAndTwentyEightForHandSteeredUnitsInAGameWindow) {
    struct Case {
        bool window;
        bool actor;
        bool brain;
        bool vehicle;
        int ring;
        bool found;
    };
    // Ring 9 is the first one past the short search. It is reached only with a handler set, and
    // then by an actor without a brain or by a vehicle. A brain, or being neither actor nor
    // vehicle, brings the short limit back.
    const Case cases[] = {
        {false, true, false, false, 8, true},  {false, true, false, false, 9, false},
        {true, true, false, false, 9, true},   {true, true, true, false, 9, false},
        {true, false, false, true, 9, true},   {true, false, false, false, 9, false},
        {false, false, false, true, 9, false},
    };
    for (const Case& c : cases) {
        ScopedWorld world;
        worldtest::RecordingHandler handler;
        if (c.window) world->handler = &handler;
        TestUnit* unit = TestUnit::create(Vector3(10.0f, 0.0f, 10.0f), Integer3(1, 4, 1), false);
        unit->actor = c.actor;
        unit->brain = c.brain;
        unit->vehicleKind = c.vehicle;
        // The lowest corner of a ring is on no smaller ring, so this single floor can be found
        // only if the search gets as far as that ring.
        floorUnder(*world, kCx - c.ring, kCz - c.ring, 4);
        Vector3 pos = kRequest;
        EXPECT_EQ(world->findFreeSpot(unit->getHandle(), pos), c.found)
            << c.window << c.actor << c.brain << c.vehicle << c.ring;
    }
}

TEST(PlacementTest, placingOnAFreeSpotStillMovesToTheFirstDiagonalAndAFailureLeavesTheEntity) {
    ScopedWorld world;
    // One wide floor with its top at 4 makes every nearby column usable, the requested one
    // included. The result then shows the search order and not a lack of floor.
    ASSERT_NE(maptest::placeTile(world->map, 1, {150, 0, 150}, {250, 4, 250}), nullptr);
    TestUnit* unit = TestUnit::create(Vector3(10.0f, 0.0f, 10.0f), Integer3(1, 4, 1), false);
    ASSERT_TRUE(world->placeEntityNear(unit->getHandle(), kRequest));
    EXPECT_EQ(unit->worldPosition(), Vector3((kCx - 1) * 0.25f, 1.0f, (kCz - 1) * 0.25f));
    EXPECT_TRUE(unit->footprint.isZero()) << "an entity outside the map stays out for its caller";
    EXPECT_EQ(unit->position, Integer3(kCx - 2, 4, kCz - 2)) << "the box follows, offset as before";
    EXPECT_EQ(unit->farCorner, Integer3(kCx - 1, 8, kCz - 1));

    // Filed units are re-filed and are in the way of the next one.
    unit->updateMapCells();
    // Created without the last argument, this unit has its place in the map from the start, unlike
    // the first one. Column 199, 199 is taken by then, so it gets the next candidate, 201, 199.
    TestUnit* second = TestUnit::create(Vector3(10.0f, 0.0f, 10.0f), Integer3(1, 4, 1));
    ASSERT_TRUE(world->placeEntityNear(second->getHandle(), kRequest));
    EXPECT_EQ(second->worldPosition(), Vector3((kCx + 1) * 0.25f, 1.0f, (kCz - 1) * 0.25f));
    EXPECT_FALSE(second->footprint.isZero());

    TestUnit* stuck = TestUnit::create(Vector3(3.0f, 0.0f, 3.0f), Integer3(1, 4, 1));
    // World 100 is column 400, far beyond the floor that ends at 250, so no ring finds a place to
    // stand.
    EXPECT_FALSE(world->placeEntityNear(stuck->getHandle(), Vector3(100.0f, 30.0f, 100.0f)));
    EXPECT_EQ(stuck->worldPosition(), Vector3(3.0f, 0.0f, 3.0f));
}

TEST(PlacementTest, aDroppedStackJoinsOneWithinOneUnitAndAnythingElseMovesItself) {
    ScopedWorld world;
    TestUnit* lying = TestUnit::create(Vector3(20.0f, 0.0f, 20.0f));
    lying->collectable = true;
    lying->acceptsStacks = true;
    TestUnit* item = TestUnit::create(Vector3(5.0f, 0.0f, 5.0f), Integer3(1, 4, 1), false);
    item->collectable = true;
    // The drop is half a unit away from the stack on both axes. The returned handle names the
    // entity that holds the items afterwards, here the lying stack and not the dropped item.
    EXPECT_EQ(world->dropItemAt(item->getHandle(), 3, Vector3(20.5f, 0.0f, 20.5f)), lying->getHandle());
    EXPECT_EQ(item->worldPosition(), Vector3(5.0f, 0.0f, 5.0f)) << "the dropped item did not move";

    // Too far from the stack: a collectable that cannot split goes down itself.
    EXPECT_EQ(world->dropItemAt(item->getHandle(), 3, Vector3(22.0f, 0.0f, 20.0f)), item->getHandle());
    EXPECT_EQ(item->worldPosition(), Vector3(22.0f, 0.0f, 20.0f));
    EXPECT_FALSE(item->footprint.isZero()) << "whatever is dropped ends up in the map";

    TestUnit* rock = TestUnit::create(Vector3(1.0f, 0.0f, 1.0f), Integer3(1, 4, 1), false);
    // The rock lands only 0.2 from the stack but was never marked collectable, so it is put down
    // as itself.
    EXPECT_EQ(world->dropItemAt(rock->getHandle(), 1, Vector3(20.2f, 0.0f, 20.0f)), rock->getHandle());
    EXPECT_EQ(rock->worldPosition(), Vector3(20.2f, 0.0f, 20.0f));

    EXPECT_EQ(world->takeItemFromMap(rock->getHandle(), 1), rock->getHandle());
    EXPECT_TRUE(rock->footprint.isZero());
}

// A member the recruit screen placed flush against the field's edge stood
// there for good: paths never start on the edge. Every spot found by the
// edge keeps the whole box a cell inside the map, at each side and corner.
TEST(PlacementTest, aSpotFoundByTheMapsEdgeKeepsTheWholeBoxInsideIt) {
    // In cells, so the field is 32 world units wide.
    constexpr int kSide = 128;
    const Vector3 requests[] = {{0.5f, 1.0f, 0.5f},   {1.0f, 1.0f, 8.0f},   {31.5f, 1.0f, 31.5f},
                                {16.0f, 1.0f, 0.25f}, {31.75f, 1.0f, 16.0f}, {0.5f, 1.0f, 31.5f}};
    for (const Vector3& request : requests) {
        ScopedWorld world;
        world->map.setBounds(Box3(0, 0, 0, kSide, 256, kSide));
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 0, 0}, {kSide, 4, kSide}), nullptr);
        TestUnit* unit = TestUnit::create(Vector3(10.0f, 0.0f, 10.0f), Integer3(8, 4, 8), false);
        Vector3 pos = request;
        // With half a box being one unit, the spot must lie strictly between 1 and 31 on both
        // axes; a box that merely touches the edge fails the checks below.
        ASSERT_TRUE(world->findFreeSpot(unit->getHandle(), pos)) << request.x << ", " << request.z;
        // The box is two units wide about the spot.
        EXPECT_GT(pos.x - 1.0f, 0.0f) << request.x << ", " << request.z;
        EXPECT_GT(pos.z - 1.0f, 0.0f) << request.x << ", " << request.z;
        EXPECT_LT(pos.x + 1.0f, kSide * 0.25f) << request.x << ", " << request.z;
        EXPECT_LT(pos.z + 1.0f, kSide * 0.25f) << request.x << ", " << request.z;
    }
}

}  // namespace

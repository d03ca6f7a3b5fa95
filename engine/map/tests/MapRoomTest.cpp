// Building rooms (auto groups) from floor outlines: grouping per height, the
// tiles' own and under groups, and the rooms stacked above each room.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/map/MapRoomGeometry.h"
#include "engine/map/Tile.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/status/Status.h"

using maptest::makeTile;
using maptest::placeTile;
using maptest::RecordingStatus;

namespace {

// Checks how a map's rooms are built from its floor tiles, then how the rectangle union behaves by
// itself. The fixture gives each test a fresh 512 by 512 map that knows three tiles: one floor
// large enough to outline a room, and a post and a wall that are too small. A test places
// instances first and then calls buildGroups, since the group numbers on the instances and the
// table in autoGroups are read as that call leaves them. Group 0 is the default group, so real
// rooms count from 1.
class MapRoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        map = maptest::makeMap(512, 512);
        floorTile = map->addLoadedTile(String("floor"), makeTile(6, 1, 6, TileKind::Floor));
        smallTile = map->addLoadedTile(String("post"), makeTile(1, 1, 3, TileKind::Floor));
        // Any tile of ground area 4 or more outlines a floor, whatever its kind: walls are thinner.
        wallTile = map->addLoadedTile(String("wall"), makeTile(1, 20, 3, TileKind::Wall));
    }

    // The far corner is the position plus the tile's 6 by 1 by 6 size, so a floor placed at x 100
    // covers 100..106.
    MapObjectCore* floorAt(std::int32_t x, std::int32_t y, std::int32_t z, std::uint16_t flags = 0) {
        return placeTile(*map, floorTile, Integer3(x, y, z), Integer3(x + 6, y + 1, z + 6), flags);
    }
    std::vector<std::string> groupNames() const {
        std::vector<std::string> names;
        for (const MapGroup& g : map->autoGroups()) names.emplace_back(g.name.c_str());
        return names;
    }

    std::unique_ptr<MapManager> map;
    std::uint16_t floorTile = 0;
    std::uint16_t smallTile = 0;
    std::uint16_t wallTile = 0;
    Status quiet;
};

TEST_F(MapRoomTest, aMapWithoutLargeFloorsHasOnlyTheDefaultGroup) {
    MapObjectCore* post = placeTile(*map, smallTile, Integer3(10, 0, 10), Integer3(11, 1, 13));
    MapObjectCore* wall = placeTile(*map, wallTile, Integer3(20, 0, 20), Integer3(21, 20, 23));
    // Stale numbers are planted here so that the zeros expected below show that the build resets
    // both fields, even when no room exists.
    post->autoGroup = 7;
    wall->underGroup = 3;

    RecordingStatus status;
    map->buildGroups(status);

    EXPECT_EQ(groupNames(), std::vector<std::string>{"Defualt Group"});
    EXPECT_EQ(map->autoGroupMarks(), std::vector<std::int32_t>{1});
    EXPECT_EQ(post->autoGroup, 0);
    EXPECT_EQ(wall->autoGroup, 0);
    EXPECT_EQ(wall->underGroup, 0);
    EXPECT_EQ(status.texts, std::vector<std::string>{"Building Groups"});
    ASSERT_EQ(status.progress.size(), 1u);
    EXPECT_EQ(status.progress[0], std::make_pair(0, 0));
}

struct PairCase {
    const char* name;
    std::int32_t secondX;  ///< x of the second floor; the first lies at 100..106
    std::size_t groups;    ///< auto groups including the default one
};

TEST_F(MapRoomTest, floorsOfOneHeightJoinWhenTheyTouchOrAlmostTouch) {
    const PairCase cases[] = {
        {"edge to edge", 106, 2},    {"overlapping", 103, 2},
        {"one unit apart", 107, 2},  // grown by 1 each: the outlines still share area
        {"two units apart", 108, 3}, {"far apart", 200, 3},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own map, or floors from earlier cases would join in. The tile is
        // added again because its id comes from the map it was added to.
        map = maptest::makeMap(512, 512);
        floorTile = map->addLoadedTile(String("floor"), makeTile(6, 1, 6, TileKind::Floor));
        MapObjectCore* a = floorAt(100, 16, 100);
        MapObjectCore* b = floorAt(c.secondX, 16, 100);
        map->buildGroups(quiet);
        // Worked through: the first floor grows to 99..107. A second at 107 grows to 106..114 and
        // shares 106..107, so they join. One at 108 grows to 107..115 and meets it only at the
        // edge, so it stays a room of its own.
        ASSERT_EQ(map->autoGroups().size(), c.groups);
        EXPECT_EQ(a->autoGroup, 1);
        EXPECT_EQ(b->autoGroup, c.groups == 2 ? 1 : 2);
        EXPECT_EQ(map->autoGroupMarks().size(), c.groups);
    }
}

TEST_F(MapRoomTest, aChainOfFloorsIsOneRoomWhateverTheOrderTheyWereLaid) {
    // Laid out of order: the room still grows across the middle tile.
    MapObjectCore* left = floorAt(100, 0, 100);
    // Placed before the middle tile, this floor at 112..118 is six units away from the left one at
    // 100..106, so only the tile at 106..112 can connect them.
    MapObjectCore* right = floorAt(112, 0, 100);
    MapObjectCore* middle = floorAt(106, 0, 100);
    MapObjectCore* apart = floorAt(300, 0, 300);
    map->buildGroups(quiet);
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Defualt Group", "g1", "g2"}));
    EXPECT_EQ(left->autoGroup, 1);
    EXPECT_EQ(middle->autoGroup, 1);
    EXPECT_EQ(right->autoGroup, 1);
    EXPECT_EQ(apart->autoGroup, 2);
}

TEST_F(MapRoomTest, groupNumbersRiseWithHeightAndTilesTakeTheHighestRoomAtOrBelowThem) {
    MapObjectCore* ground = floorAt(100, 0, 100);
    MapObjectCore* upper = floorAt(100, 128, 100);
    MapObjectCore* wallOnGround = placeTile(*map, wallTile, Integer3(101, 1, 101), Integer3(102, 21, 104));
    // This wall starts at 130, above the upper floor's 128, so room 2 is the highest one at or
    // below it. The ground wall starts at 1, where only room 1 qualifies.
    MapObjectCore* wallUpstairs = placeTile(*map, wallTile, Integer3(101, 130, 101), Integer3(102, 150, 104));
    MapObjectCore* wallOutside = placeTile(*map, wallTile, Integer3(300, 1, 300), Integer3(301, 21, 303));
    map->buildGroups(quiet);

    ASSERT_EQ(groupNames(), (std::vector<std::string>{"Defualt Group", "g1", "g2"}));
    EXPECT_EQ(ground->autoGroup, 1);
    EXPECT_EQ(upper->autoGroup, 2);
    EXPECT_EQ(wallOnGround->autoGroup, 1);
    EXPECT_EQ(wallUpstairs->autoGroup, 2);
    EXPECT_EQ(wallOutside->autoGroup, 0);
    // The room under a tile is another room whose floor lies more than one unit below it.
    EXPECT_EQ(wallUpstairs->underGroup, 1);
    EXPECT_EQ(upper->underGroup, 1);
    // The only room beneath this wall is its own, which does not count as an under group, so 0
    // remains.
    EXPECT_EQ(wallOnGround->underGroup, 0);
    EXPECT_EQ(ground->underGroup, 0);
}

TEST_F(MapRoomTest, aRoofFloorOverARoomIsAboveItAndPopsWithIt) {
    MapObjectCore* room = floorAt(100, 128, 100);
    MapObjectCore* roof = floorAt(100, 160, 100);
    map->buildGroups(quiet);

    // The size is asserted, not just expected, because the lines below index the table and would
    // read past its end if a room were missing.
    ASSERT_EQ(map->autoGroups().size(), 3u);
    ASSERT_EQ(room->autoGroup, 1);
    ASSERT_EQ(roof->autoGroup, 2);
    EXPECT_EQ(map->autoGroups()[1].groupsAbove, std::vector<std::int32_t>{2});
    EXPECT_TRUE(map->autoGroups()[2].groupsAbove.empty());
    EXPECT_TRUE(map->isGroupAbove(2, 1));

    // The call names only group 1, yet group 2 must read 1 afterwards too, because it is listed
    // above group 1.
    map->setGroupState(1, 1, true, true, 1000, 5);
    EXPECT_EQ(map->getGroupState(1, true), 1);
    EXPECT_EQ(map->getGroupState(2, true), 1);
}

TEST_F(MapRoomTest, aRoomListsOnlyTheNearestRoomOverEachPartOfItsOutline) {
    // Three storeys over the same outline: the middle one hides the top one
    // from the ground floor.
    floorAt(100, 0, 100);
    floorAt(100, 40, 100);
    floorAt(100, 80, 100);
    map->buildGroups(quiet);
    ASSERT_EQ(map->autoGroups().size(), 4u);
    // Room 3 also lies over this outline, but room 2 covers all of it at a lower height, so only 2
    // is listed.
    EXPECT_EQ(map->autoGroups()[1].groupsAbove, std::vector<std::int32_t>{2});
    EXPECT_EQ(map->autoGroups()[2].groupsAbove, std::vector<std::int32_t>{3});
    EXPECT_TRUE(map->autoGroups()[3].groupsAbove.empty());
}

TEST_F(MapRoomTest, neverPopsFloorsAndUnloadableTilesMakeNoRoom) {
    floorAt(100, 0, 100, TileFlag::kNeverPops);
    // No tile was added under id 999. The box is as large as a real floor's, so its size is not
    // what keeps it from making a room.
    placeTile(*map, 999, Integer3(200, 0, 200), Integer3(206, 1, 206));
    MapObjectCore* wall = placeTile(*map, wallTile, Integer3(101, 1, 101), Integer3(102, 21, 104));
    map->buildGroups(quiet);
    EXPECT_EQ(map->autoGroups().size(), 1u);
    EXPECT_EQ(wall->autoGroup, 0);
}

TEST_F(MapRoomTest, rebuildingReplacesTheOldTableAndItsStates) {
    floorAt(100, 0, 100);
    map->buildGroups(quiet);
    // The table is altered by a changed state and an extra group. A rebuild that kept or appended
    // to the old table would show state 1 or more than two groups.
    map->autoGroups()[1].state = 1;
    map->autoGroups().push_back(MapGroup());
    map->buildGroups(quiet);
    ASSERT_EQ(map->autoGroups().size(), 2u);
    EXPECT_EQ(map->autoGroups()[1].state, 0);
    EXPECT_EQ(map->autoGroups()[1].groupsAbove.size(), 0u);
}

TEST(RectUnionTest, keepsTheUnionAsNonOverlappingPiecesInAddingOrder) {
    RectUnion u;
    u.add(Rect(0, 0, 10, 10));
    u.add(Rect(5, 5, 15, 15));
    u.add(Rect(2, 2, 4, 4));  // already covered
    u.add(Rect(3, 3, 3, 9));  // empty
    std::int64_t area = 0;
    for (std::size_t i = 0; i < u.rects().size(); ++i) {
        area += u.rects()[i].width() * u.rects()[i].height();
        // With no two pieces overlapping, the sum of their areas equals the area of the union,
        // which the total below relies on.
        for (std::size_t j = i + 1; j < u.rects().size(); ++j) {
            EXPECT_FALSE(overlapsStrictly(u.rects()[i], u.rects()[j]));
        }
    }
    // The first two squares share 5..10 on both axes, 25 units that count once, giving 175. The
    // other two rectangles add nothing.
    EXPECT_EQ(area, 100 + 100 - 25);
    // The first rectangle stays whole, so an overlap is taken out of the one added later.
    EXPECT_EQ(u.rects().front(), Rect(0, 0, 10, 10));
    EXPECT_TRUE(u.meets(Rect(14, 14, 20, 20)));
    EXPECT_FALSE(u.meets(Rect(15, 0, 20, 20)));  // touching only
    // This one touches the first square along y 10 and the second along x 5, and sharing an edge
    // is not meeting.
    EXPECT_FALSE(u.meets(Rect(0, 10, 5, 12)));
}

}  // namespace

// The visibility-set build (each tile's occlusion group) and the checks of
// the region lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/status/Status.h"
#include "tests/support/WarningCapture.h"

using maptest::makeTile;
using maptest::RecordingStatus;

namespace {

/// Opacity by tile id from a function of the image pixel.
class FunctionOpacity : public TileOpacitySource {
public:
    float opacity(std::uint16_t tileId, std::int32_t x, std::int32_t y) override {
        ++calls;
        return function ? function(tileId, x, y) : 1.0f;
    }
    std::function<float(std::uint16_t, std::int32_t, std::int32_t)> function;
    std::int64_t calls = 0;
};

// Two rooms on the ground: room 1 at the back (x, z 100..106), room 2 in
// front of it (x, z 50..56). A wall of room 1 is drawn first; a wall of room
// 2 is drawn later and its image is given a rectangle that covers it.
class MapVisibilityTest : public ::testing::Test {
protected:
    void SetUp() override {
        map = maptest::makeMap(512, 512);
        floorTile = map->addLoadedTile(String("floor"), makeTile(6, 1, 6, TileKind::Floor));
        backWallTile = map->addLoadedTile(String("back"), makeTile(1, 20, 6));
        frontWallTile = map->addLoadedTile(String("front"), makeTile(1, 20, 6));
        place(floorTile, Integer3(100, 0, 100), Integer3(106, 1, 106), Rect());
        frontFloor = place(floorTile, Integer3(50, 0, 50), Integer3(56, 1, 56), Rect());
        // Both walls project to screen x 0; the back one lies higher on screen.
        back = place(backWallTile, Integer3(100, 0, 100), Integer3(101, 20, 106), Rect(-10, -10, 10, 10));
        // Its image reaches up over the back wall: screen rectangle (-20, -620)-(20, -580).
        front = place(frontWallTile, Integer3(50, 0, 50), Integer3(51, 20, 56), Rect(-20, -320, 20, -280));
    }

    MapObjectCore* place(std::uint16_t tileId, Integer3 p, Integer3 q, Rect offsets, std::uint16_t flags = 0) {
        MapObjectCore* tile = maptest::newTile(tileId, p, q, flags);
        tile->screenOffsets = offsets;
        tile->updateScreenExtents();
        map->getRegionAt(p.x, p.z)->addTile(tile);
        return tile;
    }

    std::unique_ptr<MapManager> map;
    std::uint16_t floorTile = 0;
    std::uint16_t backWallTile = 0;
    std::uint16_t frontWallTile = 0;
    MapObjectCore* frontFloor = nullptr;
    MapObjectCore* back = nullptr;
    MapObjectCore* front = nullptr;
    FunctionOpacity opacity;
    Status quiet;
};

TEST_F(MapVisibilityTest, theSceneIsWhatTheTestsAssume) {
    ASSERT_EQ(back->screenRect, Rect(-10, -610, 10, -590));
    ASSERT_EQ(front->screenRect, Rect(-20, -620, 20, -580));
    map->buildGroups(quiet);
    EXPECT_EQ(back->autoGroup, 1);
    EXPECT_EQ(front->autoGroup, 2);
}

TEST_F(MapVisibilityTest, aTileWhollyBehindAnotherRoomsOpaqueTilesTakesThatRoom) {
    back->occlusion = 9;
    map->buildVisibilitySets(quiet, opacity);
    EXPECT_EQ(back->occlusion, 2);
    EXPECT_EQ(front->occlusion, 0);
}

TEST_F(MapVisibilityTest, aTileSeenThroughAGapIsNotOccluded) {
    back->occlusion = 9;
    // A slit in the front wall's image over screen x 5..7 of the back wall.
    opacity.function = [this](std::uint16_t id, std::int32_t x, std::int32_t) {
        return id == frontWallTile && x >= 25 && x < 27 ? 0.0f : 1.0f;
    };
    map->buildVisibilitySets(quiet, opacity);
    EXPECT_EQ(back->occlusion, 0);
}

TEST_F(MapVisibilityTest, coverThresholdsApplyToBothImages) {
    struct Case {
        const char* name;
        float backOpacity;
        float frontOpacity;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"half-covered pixels show", 1.0f, 0.39f, 0},
        {"covered at 0.4", 1.0f, 0.4f, 2},
        {"faint own pixels need no cover", 0.3f, 0.0f, 2},
        {"just opaque own pixels do", 0.31f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opacity.function = [&](std::uint16_t id, std::int32_t, std::int32_t) {
            return id == backWallTile ? c.backOpacity : c.frontOpacity;
        };
        map->buildVisibilitySets(quiet, opacity);
        EXPECT_EQ(back->occlusion, c.expected);
    }
}

TEST_F(MapVisibilityTest, twoRoomsCoveringATileAreTakenAwayFromTheTopAndTheLastOneTakenStays) {
    // A third room further in front whose wall, standing higher, also covers the back wall.
    place(floorTile, Integer3(20, 8, 20), Integer3(26, 9, 26), Rect());
    MapObjectCore* higher = place(frontWallTile, Integer3(20, 8, 20), Integer3(21, 28, 26), Rect(-20, -440, 20, -400));
    ASSERT_EQ(higher->screenRect, Rect(-20, -620, 20, -580));

    map->buildVisibilitySets(quiet, opacity);
    ASSERT_EQ(higher->autoGroup, 3);
    // Room 3 (higher) is popped first; room 2 still hides the wall and is popped
    // next; with nothing left the last popped room is the answer.
    EXPECT_EQ(back->occlusion, 2);
}

TEST_F(MapVisibilityTest, onlyTilesLessThan130UnitsInFrontAlongTheDiagonalCover) {
    struct Case {
        std::int32_t at;  ///< x and z of the front room
        std::uint16_t expected;
    };
    // (100 - at) x 2 x 0.7072, truncated: 127 at 10, 131 at 7.
    const Case cases[] = {{10, 2}, {7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        frontFloor->position = Integer3(c.at, 0, c.at);
        frontFloor->farCorner = Integer3(c.at + 6, 1, c.at + 6);
        frontFloor->updateScreenExtents();
        front->position = Integer3(c.at, 0, c.at);
        front->farCorner = Integer3(c.at + 1, 20, c.at + 6);
        front->updateScreenExtents();
        front->screenRect = Rect(-20, -620, 20, -580);
        map->buildVisibilitySets(quiet, opacity);
        ASSERT_EQ(front->autoGroup, 2);
        EXPECT_EQ(back->occlusion, c.expected);
    }
}

TEST_F(MapVisibilityTest, tilesOfTheSameRoomNeverCover) {
    // One hall floor under both walls makes a single room of them.
    const std::uint16_t hall = map->addLoadedTile(String("hall"), makeTile(60, 1, 60, TileKind::Floor));
    place(hall, Integer3(50, 0, 50), Integer3(110, 1, 110), Rect());
    map->buildVisibilitySets(quiet, opacity);
    ASSERT_EQ(front->autoGroup, 1);
    ASSERT_EQ(back->autoGroup, 1);
    EXPECT_EQ(back->occlusion, 0);
}

TEST_F(MapVisibilityTest, invisibleTilesAreLeftAloneAndHideNothing) {
    front->flags |= TileFlag::kInvisible;
    front->occlusion = 7;
    map->buildVisibilitySets(quiet, opacity);
    EXPECT_EQ(back->occlusion, 0);
    EXPECT_EQ(front->occlusion, 7);
}

TEST_F(MapVisibilityTest, reportsThePhasesAndSamplesOnlyOverlappingPixels) {
    RecordingStatus status;
    map->buildVisibilitySets(status, opacity);
    EXPECT_EQ(status.texts,
              (std::vector<std::string>{"Building Groups", "Building PVS Phase 1", "Building PVS Phase 2"}));
    // Groups (0 of 0), phase 1 (0 of 1), phase 2 (0 of 0) and tile 0 (0 of 0).
    EXPECT_EQ(status.progress, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}, {0, 1}, {0, 0}, {0, 0}}));
    // One pass: 400 pixels of cover from the front wall, then the back wall's own
    // 400 pixels, every one covered.
    EXPECT_EQ(opacity.calls, 800);
}

TEST_F(MapVisibilityTest, groupStatesAreLeftAsTheBuildFoundThem) {
    map->buildVisibilitySets(quiet, opacity);
    EXPECT_EQ(map->getGroupState(2, true), 1);
    EXPECT_EQ(map->getGroupState(1, true), 0);
}

TEST(MapRegionCheckTest, warnsAboutCellEntriesMissingFromTheirRegionsEntityList) {
    auto map = maptest::makeMap(512, 512);
    maptest::TestEntity listed(Integer3(8, 0, 8), Integer3(12, 8, 12));
    listed.tileId = 4;
    map->moveObject(&listed, listed.box());
    maptest::TestEntity stray(Integer3(300, 0, 8), Integer3(304, 8, 12));
    stray.tileId = 17;
    // Linked into one cell behind the map's back.
    map->getRegion(1, 0)->linkCells(&stray, 300, 8, 304, 12);

    testsupport::WarningCapture warnings;
    map->checkRegionEntities();
    ASSERT_EQ(warnings.count(), 2u);
    EXPECT_EQ(warnings.lines()[0], "map/map_groups(980): warning: Found entity in subRegion, but not in Region...\n");
    EXPECT_EQ(warnings.lines()[1], "map/map_groups(981): warning: ...index is: 17\n");

    warnings.clear();
    map->checkUnboundObject(&listed);
    EXPECT_TRUE(warnings.contains("map/map_groups(1010): warning: Found unbound object in subRegion"));
    EXPECT_TRUE(warnings.contains("...index is: 4"));

    map->getRegion(1, 0)->unlinkCells(&stray, 300, 8, 304, 12);
    map->removeObject(&listed);
    warnings.clear();
    map->checkRegionEntities();
    map->checkUnboundObject(&listed);
    EXPECT_EQ(warnings.count(), 0u);
}

}  // namespace

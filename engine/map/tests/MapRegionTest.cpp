// Regions and cells: linking tiles and entities across region edges, the
// line walk, the tile queries and the "<region>" record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/map/MapViewOptions.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

using maptest::placeTile;
using maptest::RecordingSearch;
using maptest::TestEntity;

namespace {

using Cell = std::pair<std::int32_t, std::int32_t>;

/// Every cell of the region holding the object.
std::vector<Cell> cellsHolding(const MapRegion& region, const MapObjectCore* object) {
    // The cells come out ordered by x and then by z, and the expected lists in the tests are
    // written in that order. An object linked twice into one cell appears twice, so a duplicate
    // link fails the comparison.
    std::vector<Cell> cells;
    for (std::int32_t cx = 0; cx < MapRegion::kCells; ++cx) {
        for (std::int32_t cz = 0; cz < MapRegion::kCells; ++cz) {
            const auto& list = region.cell(cx, cz).objects;
            const auto n = std::count(list.begin(), list.end(), object);
            for (auto i = 0; i < n; ++i) cells.emplace_back(cx, cz);
        }
    }
    return cells;
}

class MapRegionTest : public ::testing::Test {
protected:
    void SetUp() override { map = maptest::makeMap(); }
    void TearDown() override {
        // Members are destroyed in reverse order of declaration, so the entities go before the
        // map. Taking them out here keeps the map from holding pointers to freed entities.
        for (auto& e : entities) map->removeObject(e.get());
        MapViewOptions::resetForTests();
    }
    TestEntity* addEntity(Integer3 p, Integer3 q) {
        // The fixture owns the entity but does not put it on the map; a test does that with
        // moveObject(). Holding it by unique_ptr keeps the returned address valid when the vector
        // grows.
        entities.push_back(std::make_unique<TestEntity>(p, q));
        return entities.back().get();
    }
    MapRegion& region(std::int32_t gx, std::int32_t gz) { return *map->getRegion(gx, gz); }

    std::unique_ptr<MapManager> map;
    std::vector<std::unique_ptr<TestEntity>> entities;
};

TEST_F(MapRegionTest, aTileIsLinkedIntoEveryCellItsRectangleCovers) {
    const MapObjectCore* tile = placeTile(*map, 1, {0, 0, 0}, {16, 4, 8});
    // Cells are 8 units wide and the far corner is excluded: x 0 to 16 covers cells 0 and 1 but
    // not 2, and z 0 to 8 covers cell 0 alone.
    EXPECT_EQ(cellsHolding(region(0, 0), tile), (std::vector<Cell>{{0, 0}, {1, 0}}));
    EXPECT_EQ(region(0, 0).tiles().size(), 1u);
}

TEST_F(MapRegionTest, aTileCrossingARegionEdgeIsLinkedIntoBothRegions) {
    const MapObjectCore* tile = placeTile(*map, 1, {250, 0, 4}, {262, 4, 12});
    // The region edge is at x 256. The tile starts in cell 250 / 8 = 31 of the first region and
    // ends 6 units into the second, in cell 0. Its z range, 4 to 12, crosses the line at 8 and so
    // takes two rows in both.
    EXPECT_EQ(cellsHolding(region(0, 0), tile), (std::vector<Cell>{{31, 0}, {31, 1}}));
    EXPECT_EQ(cellsHolding(region(1, 0), tile), (std::vector<Cell>{{0, 0}, {0, 1}}));
    EXPECT_TRUE(cellsHolding(region(0, 1), tile).empty());
    // Owned by the region of its near corner only.
    EXPECT_EQ(region(0, 0).tiles().size(), 1u);
    EXPECT_TRUE(region(1, 0).tiles().empty());
}

TEST_F(MapRegionTest, cellRangesClampToTheRegionAndMissRectanglesBesideIt) {
    const MapRegion& r = region(1, 1);  // origin (256, 0, 256)
    struct Case {
        Box3 rect;
        CellRange expected;
    };
    // The range is relative to the region, with its end excluded. In the third case x is clamped
    // to 0 and ends at 257 - 256 = 1, giving cells 0 to 1, while z 300 to 301 is 44 to 45, giving
    // cells 5 to 6. The last case uses the integer limits, where subtracting the origin from the
    // smallest value would overflow 32 bits.
    const Case cases[] = {
        {{256, 0, 256, 264, 0, 264}, {0, 0, 1, 1}},
        {{0, 0, 0, 256, 0, 256}, {0, 0, 0, 0}},  // ends at the region's edge: x1 <= rx
        {{200, 0, 300, 257, 0, 301}, {0, 5, 1, 6}},
        {{500, 0, 500, 900, 0, 900}, {30, 30, 32, 32}},
        {{512, 0, 256, 600, 0, 300}, {0, 0, 0, 0}},  // right of the region
        {{INT32_MIN, 0, INT32_MIN, INT32_MAX, 0, INT32_MAX}, {0, 0, 32, 32}},
    };
    for (const Case& c : cases) {
        const CellRange got = r.cellRange(c.rect.x0, c.rect.z0, c.rect.x1, c.rect.z1);
        // For a miss only the emptiness is checked; which numbers an empty range holds is left
        // open.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(got.isEmpty()) << c.rect.x0 << ".." << c.rect.x1;
        } else {
            EXPECT_EQ(got.x0, c.expected.x0);
            EXPECT_EQ(got.z0, c.expected.z0);
            EXPECT_EQ(got.x1, c.expected.x1);
            EXPECT_EQ(got.z1, c.expected.z1);
        }
    }
}

TEST_F(MapRegionTest, anEntityEndingAtARegionsLeftEdgeIsInNoneOfItsCells) {
    TestEntity* e = addEntity({200, 0, 8}, {256, 4, 16});
    map->moveObject(e, e->box());
    EXPECT_FALSE(cellsHolding(region(0, 0), e).empty());
    EXPECT_TRUE(cellsHolding(region(1, 0), e).empty());
    EXPECT_EQ(region(0, 0).entityCount(), 1);
    EXPECT_EQ(region(1, 0).entityCount(), 0);

    // Handed to the region anyway, it lists the entity but links no cell.
    region(1, 0).addObject(e, Box3(200, 0, 8, 256, 1, 16));
    EXPECT_TRUE(cellsHolding(region(1, 0), e).empty());
    EXPECT_EQ(region(1, 0).entityCount(), 1);
    // Undone by hand with the same box, because this link was made behind the map's back and the
    // map placed the entity in region (0, 0) only.
    region(1, 0).removeObject(e, Box3(200, 0, 8, 256, 1, 16));
    EXPECT_EQ(region(1, 0).entityCount(), 0);
}

TEST_F(MapRegionTest, movingAnEntityLeavesItInExactlyTheCellsOfTheNewFootprint) {
    TestEntity* e = addEntity({8, 0, 8}, {12, 4, 12});
    map->moveObject(e, Box3(8, 0, 8, 12, 0, 12));
    EXPECT_EQ(cellsHolding(region(0, 0), e), (std::vector<Cell>{{1, 1}}));

    map->moveObject(e, Box3(8, 0, 8, 12, 0, 12));  // same footprint: nothing changes
    EXPECT_EQ(cellsHolding(region(0, 0), e), (std::vector<Cell>{{1, 1}}));
    EXPECT_EQ(region(0, 0).entityCount(), 1);

    // Crosses x 256, so the entity must leave cell (1, 1) and appear in the last column of one
    // region and the first of the next. Both regions then count it.
    map->moveObject(e, Box3(250, 0, 8, 260, 0, 12));
    EXPECT_EQ(cellsHolding(region(0, 0), e), (std::vector<Cell>{{31, 1}}));
    EXPECT_EQ(cellsHolding(region(1, 0), e), (std::vector<Cell>{{0, 1}}));
    EXPECT_EQ(region(0, 0).entityCount(), 1);
    EXPECT_EQ(region(1, 0).entityCount(), 1);
    // The footprint is the x and z part of the box, without the height. removeObject() is given no
    // box, and it must set this back to zero.
    EXPECT_EQ(e->footprint, (MapFootprint{250, 8, 260, 12}));

    map->removeObject(e);
    EXPECT_TRUE(cellsHolding(region(0, 0), e).empty());
    EXPECT_TRUE(cellsHolding(region(1, 0), e).empty());
    EXPECT_EQ(region(0, 0).entityCount(), 0);
    EXPECT_EQ(region(1, 0).entityCount(), 0);
    EXPECT_TRUE(e->footprint.isZero());
}

TEST_F(MapRegionTest, anUnboundEntityIsInNoCellAndOnceInTheUnboundList) {
    TestEntity* e = addEntity({8, 0, 8}, {12, 4, 12});
    e->mapFlags |= MapObject::kUnbound;
    map->moveObject(e, Box3(8, 0, 8, 12, 0, 12));
    // The second move is what the test is after: the entity must not be added to the unbound list
    // again.
    map->moveObject(e, Box3(16, 0, 8, 20, 0, 12));
    EXPECT_TRUE(cellsHolding(region(0, 0), e).empty());
    EXPECT_EQ(region(0, 0).entityCount(), 0);
    EXPECT_EQ(map->unboundObjects(), std::vector<MapEntity*>{e});
    map->removeObject(e);
    EXPECT_TRUE(map->unboundObjects().empty());
}

TEST_F(MapRegionTest, removingAnEntityWhoseUnboundBitChangedLeavesNoPointerBehind) {
    TestEntity* linked = addEntity({8, 0, 8}, {12, 4, 12});
    map->moveObject(linked, Box3(8, 0, 8, 12, 0, 12));
    // The bit changes after the entity was linked into a cell, so a removal that looked only at
    // the present bit would search the unbound list and leave the cell's pointer in place.
    linked->mapFlags |= MapObject::kUnbound;
    map->removeObject(linked);
    EXPECT_TRUE(cellsHolding(region(0, 0), linked).empty());
    EXPECT_EQ(region(0, 0).entityCount(), 0);

    TestEntity* unbound = addEntity({8, 0, 8}, {12, 4, 12});
    unbound->mapFlags |= MapObject::kUnbound;
    map->moveObject(unbound, Box3(8, 0, 8, 12, 0, 12));
    // The opposite case: the entity sits in the unbound list but no longer carries the bit. The
    // cast is needed because ~ works on a promoted int.
    unbound->mapFlags &= static_cast<std::uint8_t>(~MapObject::kUnbound);
    map->removeObject(unbound);
    EXPECT_TRUE(map->unboundObjects().empty());
}

// One 8 x 8 tile in every cell of region (0, 0): the tests a walk hands out tell the cells it visited.
class MapLineWalkTest : public MapRegionTest {
protected:
    void SetUp() override {
        MapRegionTest::SetUp();
        // 32 by 32 tiles of 8 units fill the region's 256 by 256 units exactly, and no tile
        // reaches into a neighbouring cell.
        for (std::int32_t cx = 0; cx < 32; ++cx) {
            for (std::int32_t cz = 0; cz < 32; ++cz) {
                placeTile(*map, 1, {cx * 8, 0, cz * 8}, {cx * 8 + 8, 8, cz * 8 + 8});
            }
        }
    }
    // Plain division is enough since the positions here are not negative. The result is a cell
    // number of region (0, 0) only; x 256 would give 32.
    static Cell cellOf(const MapObjectCore* tile) { return {tile->position.x / 8, tile->position.z / 8}; }
    std::vector<Cell> walk(RecordingSearch& search) {
        // The search records the tiles in the order it is handed them, so with one tile per cell
        // this is the path of the walk. An extra tile placed by a test repeats its cell in the
        // result.
        map->runSearch(search);
        std::vector<Cell> cells;
        for (const MapObjectCore* tile : search.seen) cells.push_back(cellOf(tile));
        return cells;
    }
};

TEST_F(MapLineWalkTest, aLineVisitsTheCellsAlongItOnceEachFromItsStart) {
    RecordingSearch line;
    line.setSegment(Box3(4, 4, 4, 60, 4, 20));
    const std::vector<Cell> cells = walk(line);

    // The cells of the line's points, z rounded to the nearest unit (no ties on this line).
    std::vector<Cell> expected;
    for (std::int32_t x = 4; x <= 60; ++x) {
        // The slope is 16 / 56. At x 16 z is 7.43 and rounds to 7, at x 17 it is 7.71 and rounds
        // to 8, so cell (2, 0) is followed by (2, 1).
        const std::int32_t z = static_cast<std::int32_t>(std::lround(4.0 + (x - 4) * 16.0 / 56.0));
        const Cell c{x / 8, z / 8};
        // Comparing with the last cell alone is enough, because x and z only grow along the line
        // and a cell that was left does not come back.
        if (expected.empty() || expected.back() != c) expected.push_back(c);
    }
    EXPECT_EQ(cells, expected);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), Cell(0, 0));
    EXPECT_EQ(std::set<Cell>(cells.begin(), cells.end()).size(), cells.size());
}

TEST_F(MapLineWalkTest, aMajorZLineWalkedBackwardsStartsAtItsSmallerZ) {
    RecordingSearch line;
    // The line spans 96 in z and 40 in x, so z is the axis stepped by one. The walk starts at the
    // smaller z although the segment is given from the other end.
    line.setSegment(Box3(50, 4, 100, 10, 4, 4));
    const std::vector<Cell> cells = walk(line);
    // From (x 10, z 4) up to (x 50, z 100): x steps by one on 40 of the 96
    // z steps; at z 56 both x and z enter a new cell at once.
    const std::vector<Cell> expected{{1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 3},  {2, 4},  {3, 4},  {3, 5}, {3, 6},
                                     {4, 7}, {4, 8}, {4, 9}, {5, 9}, {5, 10}, {5, 11}, {6, 11}, {6, 12}};
    EXPECT_EQ(cells, expected);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), Cell(10 / 8, 0));
    EXPECT_EQ(cells.back(), Cell(50 / 8, 100 / 8));
    EXPECT_EQ(std::set<Cell>(cells.begin(), cells.end()).size(), cells.size());
    // No cell may be skipped between two neighbours, but a step may change both numbers at once,
    // as from (3, 6) to (4, 7).
    for (std::size_t i = 1; i < cells.size(); ++i) {
        EXPECT_LE(std::abs(cells[i].first - cells[i - 1].first), 1);
        EXPECT_LE(std::abs(cells[i].second - cells[i - 1].second), 1);
    }
}

TEST_F(MapLineWalkTest, aLineStopsInTheCellWhereTheStopFlagIsSet) {
    RecordingSearch line;
    line.setSegment(Box3(4, 4, 4, 200, 4, 20));
    // At x 40 the line is at z 7, so it does pass through cell (5, 0). Without the stop it would
    // go on to x 200, which is cell 25.
    line.stopAt = placeTile(*map, 2, {40, 0, 4}, {44, 8, 8});  // in cell (5, 0), after its floor tile
    const std::vector<Cell> cells = walk(line);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(line.seen.back(), line.stopAt);
    EXPECT_EQ(cells.back(), Cell(5, 0));
    for (const Cell& c : cells) EXPECT_LE(c.first, 5);
}

TEST_F(MapLineWalkTest, aStopInTheStartCellEndsTheWalkThere) {
    RecordingSearch line;
    line.setSegment(Box3(4, 4, 4, 200, 4, 60));
    line.stopAt = region(0, 0).cell(0, 0).objects.front();
    walk(line);
    // The stop must be noticed within the first cell, before the walk takes its first step, so
    // only one tile is handed out.
    EXPECT_EQ(line.seen, std::vector<MapObjectCore*>{line.stopAt});
}

TEST_F(MapLineWalkTest, aLineParallelToAnAxisWalksEveryCellOfItsBox) {
    RecordingSearch line;
    line.setSegment(Box3(10, 4, 20, 100, 4, 20));
    line.box = Box3(8, 0, 0, 24, 8, 40);  // wider than the line: the box decides
    std::vector<Cell> cells = walk(line);
    std::vector<Cell> expected;
    // The box spans x 8 to 24, which is cells 1 and 2, and z 0 to 40, which is cells 0 to 4. They
    // are visited column by column, all z for one x first.
    for (std::int32_t cx = 1; cx < 3; ++cx) {
        for (std::int32_t cz = 0; cz < 5; ++cz) expected.emplace_back(cx, cz);
    }
    EXPECT_EQ(cells, expected);
}

TEST_F(MapLineWalkTest, aLineCrossingIntoTheNextRegionContinuesThere) {
    placeTile(*map, 3, {256, 0, 0}, {264, 8, 8});
    // The line ends at (304, 20) and this tile covers x 296 to 304 and z 16 to 24, so it is
    // reached only if the walk carries on past the edge at 256.
    MapObjectCore* far = placeTile(*map, 3, {296, 0, 16}, {304, 8, 24});
    RecordingSearch line;
    line.setSegment(Box3(200, 4, 4, 304, 4, 20));
    map->runSearch(line);
    EXPECT_NE(std::find(line.seen.begin(), line.seen.end(), far), line.seen.end());
    // No tile may be handed out twice, in particular not at the change from one region to the
    // next.
    EXPECT_EQ(std::set<MapObjectCore*>(line.seen.begin(), line.seen.end()).size(), line.seen.size());
}

TEST_F(MapRegionTest, tileQueriesHideLevelsTurnedOffAndFloorsWhenAsked) {
    const std::uint16_t floorId = map->addLoadedTile("floor.til", maptest::makeTile(8, 1, 8, TileKind::Floor));
    const std::uint16_t wallId = map->addLoadedTile("wall.til", maptest::makeTile(8, 30, 1));
    placeTile(*map, floorId, {0, 10, 0}, {8, 11, 8});
    placeTile(*map, wallId, {0, 11, 0}, {8, 41, 1});
    placeTile(*map, wallId, {300, 12, 300}, {308, 42, 301});

    std::vector<MapObjectCore> out;
    EXPECT_EQ(map->collectTiles(out), 3);
    out.clear();
    EXPECT_EQ(map->collectTilesInBox(Box3(0, 0, 0, 100, 100, 100), out), 2);
    out.clear();
    // The wall starts at y 11, where this box ends, so only the floor is found. Raising the box's
    // top to 12 in the next query brings the wall in.
    EXPECT_EQ(map->collectTilesInBox(Box3(0, 0, 0, 8, 11, 1), out), 1);
    out.clear();
    EXPECT_EQ(map->collectTilesInBox(Box3(0, 0, 0, 8, 12, 1), out), 2);
    out.clear();
    // The other end behaves the same way: the wall ends at y 41, where this box begins, and is not
    // found.
    EXPECT_EQ(map->collectTilesInBox(Box3(0, 41, 0, 8, 100, 8), out), 0);

    // Level 11 is the height at which the first wall stands. The floor at 10 and the other wall at
    // 12 remain until floor hiding takes the floor away too.
    map->setLevelVisibility(11, 0);
    out.clear();
    EXPECT_EQ(map->collectTiles(out), 2);
    MapViewOptions::current().viewFloorHiding = true;
    out.clear();
    EXPECT_EQ(map->collectTiles(out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].position.y, 12);
}

TEST_F(MapRegionTest, visibleTilesMeetTheViewWithStrictComparisons) {
    MapObjectCore* tile = placeTile(*map, 1, {10, 0, 10}, {16, 1, 16});
    // Set by hand to get round numbers. The view's offset of 5 shifts the tile to x 105 to 125,
    // and the cases test against those edges.
    tile->screenRect = Rect(100, 50, 120, 70);
    MapView view;
    view.offset = Point(5, 0);
    struct Case {
        Rect viewRect;
        bool visible;
    };
    // A view that only touches the tile does not show it: a left edge at 125 misses and 124 hits,
    // and a right edge at 105 misses. In y, 70 and 50 are the tile's own bottom and top, so both
    // miss.
    const Case cases[] = {
        {{0, 0, 200, 200}, true},  {{125, 0, 200, 200}, false}, {{124, 0, 200, 200}, true},
        {{0, 0, 105, 200}, false}, {{0, 70, 200, 200}, false},  {{0, 0, 200, 50}, false},
    };
    for (const Case& c : cases) {
        view.rect = c.viewRect;
        std::vector<MapObjectCore*> out;
        region(0, 0).getVisibleTiles(view, out);
        EXPECT_EQ(out.size(), c.visible ? 1u : 0u) << c.viewRect.left << "," << c.viewRect.top;
    }
}

TEST_F(MapRegionTest, anEntityOnAFloorTakesItsGroupOncePerFrame) {
    const std::uint16_t floorId = map->addLoadedTile("floor.til", maptest::makeTile(16, 1, 16, TileKind::Floor));
    const std::uint16_t wallId = map->addLoadedTile("wall.til", maptest::makeTile(16, 1, 16));
    // Three candidates lie under or around the entity, which stands at y 128: a floor 8 units
    // lower, a floor at exactly 128, and a tile at 129 that is not a floor. Different groups show
    // which one was taken.
    MapObjectCore* low = placeTile(*map, floorId, {248, 120, 0}, {264, 121, 16});
    MapObjectCore* floor = placeTile(*map, floorId, {248, 128, 0}, {264, 129, 16});
    MapObjectCore* notFloor = placeTile(*map, wallId, {248, 129, 0}, {264, 130, 16});
    low->autoGroup = 3;
    floor->autoGroup = 7;
    notFloor->autoGroup = 9;

    // Standing across the edge of regions (0, 0) and (1, 0).
    TestEntity* e = addEntity({254, 128, 4}, {258, 140, 8});
    e->screenOffsets = Rect(-10, -40, 10, 0);
    map->moveObject(e, e->box());
    MapView view;
    // Large enough that the view excludes nothing, so only the stamp and the group are being
    // tested.
    view.rect = Rect(-100000, -100000, 100000, 100000);
    std::vector<MapObjectCore*> out;
    region(0, 0).getVisibleEntities(view, out, 1);
    // The entity is linked into both regions. The first call stamps it with frame number 1, and
    // this call must recognise the stamp and leave it out.
    region(1, 0).getVisibleEntities(view, out, 1);
    EXPECT_EQ(out, std::vector<MapObjectCore*>{e});
    EXPECT_EQ(e->autoGroup, 7);
    EXPECT_EQ(e->frameStamp, 1);

    // No floor under it: the group stays.
    TestEntity* away = addEntity({100, 128, 100}, {104, 140, 104});
    away->autoGroup = 5;
    map->moveObject(away, away->box());
    out.clear();
    region(0, 0).getVisibleEntities(view, out, 2);
    // Frame number 2 differs from the stamp on the first entity, so it is listed again beside the
    // new one.
    EXPECT_EQ(out.size(), 2u);
    EXPECT_EQ(away->autoGroup, 5);
}

TEST_F(MapRegionTest, hiddenEntitiesShowOnlyInTheEditorWithInvisibleEntitiesOn) {
    TestEntity* e = addEntity({10, 0, 10}, {14, 8, 14});
    e->hidden = 1;
    e->screenOffsets = Rect(-10, -10, 10, 10);
    map->moveObject(e, e->box());
    MapView view;
    view.rect = Rect(-100000, -100000, 100000, 100000);
    std::vector<MapObjectCore*> out;
    region(0, 0).getVisibleEntities(view, out, 1);
    EXPECT_TRUE(out.empty());
    MapViewOptions::current().inEditor = true;
    // A new frame number for each call is essential. Repeating one would leave the entity out as
    // already listed, and the last check below would pass for the wrong reason.
    region(0, 0).getVisibleEntities(view, out, 2);
    EXPECT_EQ(out.size(), 1u);
    MapViewOptions::current().viewInvisibleEntities = false;
    out.clear();
    region(0, 0).getVisibleEntities(view, out, 3);
    EXPECT_TRUE(out.empty());
}

// ---- the "<region>" record ----

std::vector<std::uint8_t> bytesOf(const StringFile& file) {
    // The record is binary and contains zero bytes, so the copy goes by the length and not by the
    // terminator.
    const String& text = file.text();
    return std::vector<std::uint8_t>(text.c_str(), text.c_str() + text.length());
}

class RegionRecordTest : public MapRegionTest {
protected:
    void readInto(MapRegion& r, std::vector<std::uint8_t> bytes) {
        // The bytes are moved into the fixture because the file is opened on a pointer to them;
        // the local parameter would be gone when this function returns.
        data = std::move(bytes);
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(data.data(), static_cast<std::int32_t>(data.size()));
        in.attach(true, file.get());
        r.read(in);
    }
    std::vector<std::uint8_t> data;
    BIStream in;
};

TEST_F(RegionRecordTest, aVersion8RecordReadsBackWithNewIdsNoSelectionAndFarthestFirst) {
    MapObjectCore* a = placeTile(*map, 1, {0, 0, 0}, {8, 8, 8});
    MapObjectCore* b = placeTile(*map, 2, {100, 0, 100}, {108, 8, 108});
    a->state |= MapObjectCore::kStateSelected;
    a->manualGroup = 4;
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    region(0, 0).write(out);
    ASSERT_TRUE(out.good());
    const std::vector<std::uint8_t> bytes = bytesOf(*file);
    // The tag takes 8 characters and a terminator, the version one character and a terminator, the
    // count 4 bytes, and each of the two tiles 56: 127 bytes in all.
    EXPECT_EQ(bytes.size(), 9u + 2u + 4u + 2u * 56u);

    // Taken before the read, so larger ids prove that the tiles were numbered afresh and not given
    // the ids of the tiles that were written.
    const std::int32_t lastId = MapObjectCore::lastUniqueId;
    MapRegion& target = region(1, 1);
    readInto(target, bytes);
    ASSERT_TRUE(in.good());
    ASSERT_EQ(target.tiles().size(), 2u);
    // Tile a was written while selected. The selection must be gone from both the region's count
    // and the tile's state, while its manual group survives.
    EXPECT_EQ(target.selectedCount(), 0);
    const MapObjectCore& first = *target.tiles()[0];
    const MapObjectCore& second = *target.tiles()[1];
    EXPECT_EQ(first.tileId, b->tileId);  // larger depthMax first
    EXPECT_EQ(second.tileId, a->tileId);
    EXPECT_EQ(second.manualGroup, 4);
    EXPECT_EQ(first.state, MapObjectCore::kStateTile);
    EXPECT_EQ(second.state, MapObjectCore::kStateTile);
    EXPECT_GT(first.uniqueId, lastId);
    EXPECT_GT(second.uniqueId, lastId);
    // Linked into cells by their boxes (which lie in region (0, 0) here).
    EXPECT_EQ(cellsHolding(region(0, 0), &second), (std::vector<Cell>{{0, 0}}));
}

TEST_F(RegionRecordTest, aWrongTagOrVersionWarnsAndFails) {
    // The tag is case-sensitive, and the versions on either side of the accepted range, 0 and 9,
    // are rejected. The count of 0 means that nothing but the header can be the cause of the
    // failure.
    const std::pair<const char*, const char*> headers[] = {{"<Region>", "8"}, {"<region>", "9"}, {"<region>", "0"}};
    for (const auto& [tag, version] : headers) {
        testsupport::WarningCapture warnings;
        testsupport::ByteBuilder b;
        b.cstr(tag).cstr(version).u32(0);
        readInto(region(0, 0), b.data());
        EXPECT_TRUE(in.failed());
        EXPECT_TRUE(warnings.contains("Unknown tile file type"));
        EXPECT_TRUE(warnings.contains("map/map_region(547)"));
    }
}

TEST_F(RegionRecordTest, aCountBeyondTheBytesLeftFailsWithoutReading) {
    testsupport::ByteBuilder b;
    // At 56 bytes a tile this count asks for 56 * 2^30 bytes, which is exactly 0 when cut to 32
    // bits. The check against the bytes left must therefore not multiply in 32 bits. The 56 bytes
    // that follow are enough for one tile, yet none may be read.
    b.cstr("<region>").cstr("8").u32(0x40000000u);
    for (int i = 0; i < 56; ++i) b.u8(0);
    readInto(region(0, 0), b.data());
    EXPECT_TRUE(in.failed());
    EXPECT_TRUE(region(0, 0).tiles().empty());
}

TEST_F(RegionRecordTest, oldRecordsDropInstancesOfEmptyTiles) {
    const std::uint16_t solid = map->addLoadedTile("solid.til", maptest::makeTile(6, 1, 6));
    const std::uint16_t flat = map->addLoadedTile("flat.til", maptest::makeTile(6, 0, 6));
    testsupport::ByteBuilder b;
    b.cstr("<region>").cstr("2").u32(3);
    // Three instances differing only in the tile id: a solid tile, one of height 0, and an id this
    // test never loaded. The last two must be dropped.
    for (std::uint16_t id : {solid, flat, std::uint16_t{40}}) {
        b.u16(id).u8(10).u8(2).u8(20).u16(0).u8(0).u8(6).u8(1).u8(6);
        for (int i = 0; i < 4; ++i) b.i32(0);
    }
    MapRegion& r = region(1, 1);
    readInto(r, b.data());
    // A dropped instance still has to be read to its end, or the following ones would be taken
    // from the wrong place and the stream would run short or be left out of step.
    EXPECT_TRUE(in.good());
    ASSERT_EQ(r.tiles().size(), 1u);
    EXPECT_EQ(r.tiles()[0]->tileId, solid);
    // This old version stores the position as bytes relative to the region. With the origin of
    // region (1, 1) at (256, 0, 256), the bytes 10, 2, 20 give (266, 2, 276), and adding the size
    // bytes 6, 1, 6 gives the far corner.
    EXPECT_EQ(r.tiles()[0]->position, Integer3(266, 2, 276));
    EXPECT_EQ(r.tiles()[0]->farCorner, Integer3(272, 3, 282));
}

}  // namespace

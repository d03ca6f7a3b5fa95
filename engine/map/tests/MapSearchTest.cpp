// Searches: the segment clip, the stamp, the common test's filters and
// geometry, each kind's action and the order in which objects are visited.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"

using maptest::placeTile;
using maptest::RecordingSearch;
using maptest::TestEntity;

namespace {

// One row of the clip table. The expected value is the clipped segment with its ends in the order
// given, or all zero when no part of the segment lies in the box.
struct ClipCase {
    Box3 segment;
    Box3 box;
    Box3 expected;
};

// High edges are exclusive, so a segment leaving at x1 = 20 ends at 19, and one lying at z = 5 and
// beyond misses a box that ends at z = 5. Moving an end on one axis recomputes the others: in the
// corner-wise case x = 0 is 10 of 40 units along, giving y = 10, and x = 9 is 19 of 40, giving y =
// 19. In the last case the end moved to x = 4 has z = 16, so both ends are then past z = 5 and the
// answer is zero.
TEST(Segment3Test, clipsToTheHalfOpenBoxOrAnswersAllZero) {
    const ClipCase cases[] = {
        // Through the box along x: ends moved to x0 and x1 - 1.
        {{0, 0, 0, 100, 0, 0}, {10, -5, -5, 20, 5, 5}, {10, 0, 0, 19, 0, 0}},
        // Both ends below the box on y.
        {{0, 0, 0, 100, 0, 0}, {10, 1, 1, 20, 5, 5}, {}},
        // Reversed direction.
        {{100, 0, 0, 0, 0, 0}, {10, -5, -5, 20, 5, 5}, {19, 0, 0, 10, 0, 0}},
        // Wholly inside: unchanged.
        {{11, 1, 1, 18, 2, 3}, {10, 0, 0, 20, 5, 5}, {11, 1, 1, 18, 2, 3}},
        // Both at or past the high edge on z.
        {{0, 0, 5, 100, 0, 9}, {0, -5, -5, 200, 5, 5}, {}},
        // Diagonal in x and y: y follows the line from the ends as given.
        {{0, 0, 0, 100, 100, 0}, {50, 0, -1, 200, 60, 1}, {50, 50, 0, 59, 59, 0}},
        // Crosses the box corner-wise in x and z, y interpolated from the given ends.
        {{-10, 0, -10, 30, 40, 30}, {0, 0, 0, 10, 100, 10}, {0, 10, 0, 9, 19, 9}},
        // Misses only after the moves: passes beside the box.
        {{0, 0, 20, 20, 0, 0}, {0, -1, 0, 5, 1, 5}, {}},
    };
    for (const ClipCase& c : cases) {
        EXPECT_EQ(Segment3::clipToBox(c.segment, c.box), c.expected)
            << c.segment.x0 << "," << c.segment.y0 << "," << c.segment.z0 << " -> " << c.segment.x1 << ","
            << c.segment.y1 << "," << c.segment.z1;
    }
}

// The span from INT32_MIN to INT32_MAX is 2^32 - 1, which does not fit in 32 signed bits, so the
// clip has to widen before it subtracts or multiplies. The upper bound checked is 9 because the
// box's edge at 10 is exclusive.
TEST(Segment3Test, extremeCoordinatesDoNotOverflow) {
    const Box3 s(INT32_MIN, INT32_MIN, 0, INT32_MAX, INT32_MAX, 0);
    const Box3 r = Segment3::clipToBox(s, Box3(-10, -10, -1, 10, 10, 1));
    EXPECT_FALSE(r.isZero());
    EXPECT_GE(r.x0, -10);
    EXPECT_LE(r.x1, 9);
}

// A search takes its stamp when it is constructed, before it runs, so a and b get 42 and 43 in
// order of declaration.
TEST(MapSearchStampTest, eachSearchTakesTheNextStampAndZeroIsSkippedAtTheWrap) {
    MapSearch::resetStampCounter(41);
    RecordingSearch a;
    RecordingSearch b;
    EXPECT_EQ(a.stamp, 42);
    EXPECT_EQ(b.stamp, 43);
    EXPECT_EQ(MapSearch::currentStamp(), 43);

    // The counter is unsigned but stamps read as signed: the next value, 0xFFFFFFFF, shows as -1.
    // The increment after that would wrap to 0, which is passed over in favour of 1.
    MapSearch::resetStampCounter(0xFFFFFFFEu);
    EXPECT_EQ(MapSearch::nextStamp(), -1);
    EXPECT_EQ(MapSearch::nextStamp(), 1);
    // The counter is shared by all searches in the process, so it is put back here rather than
    // left near the wrap for later tests.
    MapSearch::resetStampCounter();
}

// One window 120 units high and objects with the flags the filters look at.
class MapSearchFilterTest : public ::testing::Test {
protected:
    void SetUp() override { map = maptest::makeMap(); }

    // Sets both filter switches explicitly, runs the search and returns it by value, so a caller
    // can look at its results and also at the stamp it ran with.
    ListCollision boxSearch(const Box3& box, bool ethereal, bool trellis) {
        ListCollision search;
        search.setBox(box);
        search.includeEthereal = ethereal ? 1 : 0;
        search.includeTrellis = trellis ? 1 : 0;
        map->runSearch(search);
        return search;
    }

    std::unique_ptr<MapManager> map;
};

// Five twelfths of 120 is 50, so the window blocks y from 0 up to but not including 50: a box over
// 49..50 hits and one starting at 50 misses. With ethereal objects included the full height
// counts, so 119 hits and 120, the exclusive top, misses.
TEST_F(MapSearchFilterTest, aWindowBlocksOnlyItsLowerFiveTwelfthsUnlessEtherealObjectsCount) {
    MapObjectCore* window = placeTile(*map, 1, {0, 0, 0}, {8, 120, 8}, TileFlag::kWindow);
    struct Case {
        std::int32_t y0, y1;
        bool ethereal;
        bool hit;
    };
    const Case cases[] = {
        {49, 50, false, true},  {50, 60, false, false},  {50, 60, true, true},
        {119, 200, true, true}, {120, 200, true, false},
    };
    for (const Case& c : cases) {
        const ListCollision s = boxSearch(Box3(0, c.y0, 0, 8, c.y1, 8), c.ethereal, false);
        EXPECT_EQ(s.results.size(), c.hit ? 1u : 0u) << c.y0 << ".." << c.y1 << " ethereal " << c.ethereal;
        if (c.hit) {
            EXPECT_EQ(s.results[0], window);
        }
    }

    // The box at 60..70 lies above the blocking part, so a hit here can come only from
    // wholeWindows, which lifts the height limit without ethereal objects being asked for.
    TouchSearch whole;
    whole.setBox(Box3(0, 60, 0, 8, 70, 8));
    whole.wholeWindows = 1;
    map->runSearch(whole);
    EXPECT_EQ(whole.result, window);
}

TEST_F(MapSearchFilterTest, etherealAndTrellisObjectsAreSkippedUnlessIncluded) {
    MapObjectCore* ethereal = placeTile(*map, 1, {0, 0, 0}, {8, 8, 8}, TileFlag::kEthereal);
    MapObjectCore* trellis = placeTile(*map, 2, {16, 0, 0}, {24, 8, 8}, TileFlag::kTrellis);
    const Box3 both(0, 0, 0, 24, 8, 8);
    // Each switch admits just its own kind: the four searches cover the same box and differ only
    // in the two switches.
    EXPECT_TRUE(boxSearch(both, false, false).isEmpty());
    EXPECT_EQ(boxSearch(both, true, false).results, std::vector<MapObjectCore*>{ethereal});
    EXPECT_EQ(boxSearch(both, false, true).results, std::vector<MapObjectCore*>{trellis});
    EXPECT_EQ(boxSearch(both, true, true).results.size(), 2u);
}

// Each missing box shares one face with the tile and overlaps it on the other two axes, so the
// result hangs on a single comparison. The last box is the one unit at 15..16, the tile's
// innermost corner, and must still hit.
TEST_F(MapSearchFilterTest, boxesTouchingEdgeToEdgeDoNotOverlap) {
    placeTile(*map, 1, {8, 8, 8}, {16, 16, 16});
    EXPECT_TRUE(boxSearch(Box3(0, 0, 0, 8, 100, 100), true, true).isEmpty());
    EXPECT_TRUE(boxSearch(Box3(16, 0, 0, 30, 100, 100), true, true).isEmpty());
    EXPECT_TRUE(boxSearch(Box3(0, 16, 0, 30, 100, 100), true, true).isEmpty());
    EXPECT_EQ(boxSearch(Box3(15, 15, 15, 16, 16, 16), true, true).results.size(), 1u);
}

TEST_F(MapSearchFilterTest, anObjectInFourCellsIsTestedOncePerSearchAndAgainByTheNext) {
    // Cells are 8 units wide, so a tile from 4 to 12 on x and z lies in cells 0 and 1 on both axes
    // and is linked in four lists.
    MapObjectCore* tile = placeTile(*map, 1, {4, 0, 4}, {12, 4, 12});
    // RecordingSearch replaces the common test and so never looks at stamps, which lets it count
    // the raw visits: one for each of the four cells.
    RecordingSearch calls;
    calls.setBox(Box3(0, 0, 0, 16, 8, 16));
    map->runSearch(calls);
    EXPECT_EQ(std::count(calls.seen.begin(), calls.seen.end(), tile), 4);

    ListCollision first = boxSearch(Box3(0, 0, 0, 16, 8, 16), false, false);
    EXPECT_EQ(first.results, std::vector<MapObjectCore*>{tile});
    EXPECT_EQ(tile->searchStamp, first.stamp);
    // The tile still carries the first search's stamp. The second search finds it again because
    // its own stamp differs, so no marks need clearing between searches.
    ListCollision second = boxSearch(Box3(0, 0, 0, 16, 8, 16), false, false);
    EXPECT_EQ(second.results, std::vector<MapObjectCore*>{tile});
    EXPECT_NE(first.stamp, second.stamp);
}

TEST_F(MapSearchFilterTest, anObjectCarryingTheStampBeforehandIsLeftOut) {
    MapObjectCore* tile = placeTile(*map, 1, {0, 0, 0}, {8, 8, 8});
    ListCollision search;
    search.setBox(Box3(0, 0, 0, 8, 8, 8));
    // Marks the tile as already tested by this search. That is possible before the run because the
    // stamp is fixed at construction, and the tile is then left out although its box overlaps.
    tile->searchStamp = search.stamp;
    map->runSearch(search);
    EXPECT_TRUE(search.isEmpty());
}

// Kinds and their actions.
class MapSearchKindTest : public ::testing::Test {
protected:
    void SetUp() override { map = maptest::makeMap(); }
    // The fixture owns the entities while the map refers to them by plain pointer. Members are
    // destroyed in reverse order, so entities would be freed before the map; they are taken off
    // the map first to leave it no dangling pointers.
    void TearDown() override {
        for (auto& e : entities) map->removeObject(e.get());
    }
    // Links a new entity under its own box. Each entity is held through a unique_ptr, so the
    // pointer returned stays valid when the vector grows.
    TestEntity* addEntity(Integer3 p, Integer3 q) {
        entities.push_back(std::make_unique<TestEntity>(p, q));
        TestEntity* e = entities.back().get();
        map->moveObject(e, e->box());
        return e;
    }

    std::unique_ptr<MapManager> map;
    std::vector<std::unique_ptr<TestEntity>> entities;
};

TEST_F(MapSearchKindTest, aTouchThatHitsStopsAfterTheCellWithItsLastHit) {
    // Cell (0, 0) holds a and b; cell (0, 1) holds c.
    MapObjectCore* a = placeTile(*map, 1, {0, 0, 0}, {4, 8, 4});
    MapObjectCore* b = placeTile(*map, 2, {4, 0, 4}, {8, 8, 8});
    MapObjectCore* c = placeTile(*map, 3, {0, 0, 8}, {8, 8, 16});
    TouchSearch touch;
    touch.setBox(Box3(0, 0, 0, 64, 8, 64));
    map->runSearch(touch);
    // Both a and b are hits in the same cell, and the later one replaces the earlier. The done
    // mark set by a hit ends the walk between cells, not within a cell's list, so b is still
    // tested while c is never reached.
    EXPECT_EQ(touch.result, b);
    EXPECT_EQ(touch.done, 1);
    EXPECT_EQ(a->searchStamp, touch.stamp);
    EXPECT_NE(c->searchStamp, touch.stamp);
}

TEST_F(MapSearchKindTest, touchAndListChooseBetweenTilesAndEntities) {
    MapObjectCore* tile = placeTile(*map, 1, {0, 0, 0}, {8, 8, 8});
    TestEntity* entity = addEntity({16, 0, 0}, {20, 8, 4});

    // The box is exactly the entity's, so the null answer shows that a touch search passes over
    // entities until includeEntities is set.
    TouchSearch tilesOnly;
    tilesOnly.setBox(Box3(16, 0, 0, 20, 8, 4));
    map->runSearch(tilesOnly);
    EXPECT_EQ(tilesOnly.result, nullptr);

    TouchSearch withEntities;
    withEntities.setBox(Box3(16, 0, 0, 20, 8, 4));
    withEntities.includeEntities = 1;
    map->runSearch(withEntities);
    EXPECT_EQ(withEntities.result, static_cast<MapObjectCore*>(entity));

    ListCollision all;
    all.setBox(Box3(0, 0, 0, 32, 8, 8));
    map->runSearch(all);
    // The tile comes first because its cell column, 0, is walked before the entity's column 2 (16
    // / 8).
    EXPECT_EQ(all.results, (std::vector<MapObjectCore*>{tile, entity}));

    ListCollision entitiesOnly;
    entitiesOnly.setBox(Box3(0, 0, 0, 32, 8, 8));
    entitiesOnly.entitiesOnly = 1;
    map->runSearch(entitiesOnly);
    EXPECT_EQ(entitiesOnly.results, std::vector<MapObjectCore*>{entity});
}

// The line at y = 5, z = 6 runs through the entity at x 40..44 and then the wall at x 80..84. By
// default the entity is passed over; stopAtEntities makes it the answer. The line at y = 30 clears
// both, whose tops are at 10 and 20.
TEST_F(MapSearchKindTest, aLineThroughAnEntityThenAWallAnswersTheWallUnlessItStopsAtEntities) {
    TestEntity* entity = addEntity({40, 0, 4}, {44, 10, 8});
    MapObjectCore* wall = placeTile(*map, 1, {80, 0, 0}, {84, 20, 16});

    LineSearch line;
    line.setSegment(Box3(4, 5, 6, 120, 5, 6));
    map->runSearch(line);
    EXPECT_EQ(line.result, wall);

    LineSearch stopping;
    stopping.setSegment(Box3(4, 5, 6, 120, 5, 6));
    stopping.stopAtEntities = 1;
    map->runSearch(stopping);
    EXPECT_EQ(stopping.result, static_cast<MapObjectCore*>(entity));

    LineSearch over;
    over.setSegment(Box3(4, 30, 6, 120, 30, 6));
    map->runSearch(over);
    EXPECT_EQ(over.result, nullptr);
}

TEST_F(MapSearchKindTest, flagSearchCollectsTilesWithAnyWantedFlag) {
    MapObjectCore* exit = placeTile(*map, 1, {0, 0, 0}, {8, 8, 8}, TileFlag::kExit);
    placeTile(*map, 2, {8, 0, 0}, {16, 8, 8}, TileFlag::kCover);
    MapObjectCore* climb = placeTile(*map, 3, {16, 0, 0}, {24, 8, 8}, TileFlag::kClimbable | TileFlag::kCover);
    TestEntity* entity = addEntity({24, 0, 0}, {28, 8, 4});
    entity->flags = TileFlag::kExit;

    FlagSearch search;
    search.setBox(Box3(0, 0, 0, 32, 8, 8));
    // One shared bit is enough: the third tile also carries kCover and still matches, while the
    // tile with kCover alone does not. The entity has kExit but is left out because this search
    // collects tiles.
    search.wantedFlags = TileFlag::kExit | TileFlag::kClimbable;
    map->runSearch(search);
    EXPECT_EQ(search.results, (std::vector<MapObjectCore*>{exit, climb}));
}

TEST_F(MapSearchKindTest, checkIntersectMarksTheSubjectAndEveryOverlappingObject) {
    MapObjectCore* a = placeTile(*map, 1, {0, 0, 0}, {8, 8, 8});
    EXPECT_EQ(a->state & MapObjectCore::kStateIntersecting, 0);
    // Placing a tile runs the overlap check by itself. With b in the same box as a, both become
    // marked, a after the fact; c at x = 8 only touches their faces and stays unmarked.
    MapObjectCore* b = placeTile(*map, 2, {0, 0, 0}, {8, 8, 8});
    EXPECT_NE(a->state & MapObjectCore::kStateIntersecting, 0);
    EXPECT_NE(b->state & MapObjectCore::kStateIntersecting, 0);
    MapObjectCore* c = placeTile(*map, 3, {8, 0, 0}, {16, 8, 8});
    EXPECT_EQ(c->state & MapObjectCore::kStateIntersecting, 0);

    CheckIntersect check;
    // The box from x = 4 to 12 reaches into all three tiles. The count of 3 includes a and b,
    // which were already marked, so it counts overlaps and not newly set marks.
    check.setBox(Box3(4, 0, 4, 12, 8, 8));
    check.includeEthereal = check.includeTrellis = 1;
    map->runSearch(check);
    EXPECT_EQ(check.count, 3);
    EXPECT_NE(c->state & MapObjectCore::kStateIntersecting, 0);
}

// The search box is in map units but the centre and radius are in world units, a quarter of the
// size: position 40 is world 10. From the centre at (10, 0, 10) the entities lie at distances 0, 2
// and 10, so radius 0 keeps the first and radius 11 keeps all three. The tile at the same spot is
// not collected.
TEST_F(MapSearchKindTest, aSphereOfRadiusZeroFindsOnlyEntitiesAtItsCentreAndResultsSortNearestFirst) {
    TestEntity* atCentre = addEntity({40, 0, 40}, {44, 8, 44});
    TestEntity* near = addEntity({48, 0, 40}, {52, 8, 44});
    TestEntity* far = addEntity({80, 0, 40}, {84, 8, 44});
    placeTile(*map, 1, {40, 0, 40}, {48, 8, 48});

    SphereSearch zero;
    zero.setBox(Box3(0, 0, 0, 128, 8, 128));
    zero.centre = Vector3(10.0f, 0.0f, 10.0f);
    map->runSearch(zero);
    EXPECT_EQ(zero.results, std::vector<MapObjectCore*>{atCentre});

    SphereSearch wide;
    wide.setBox(Box3(0, 0, 0, 128, 8, 128));
    wide.centre = Vector3(10.0f, 0.0f, 10.0f);
    wide.radius = 11.0f;
    map->runSearch(wide);
    ASSERT_EQ(wide.results.size(), 3u);
    // The sort measures from the point passed in, not from the sphere's centre. From x = 21 the
    // distances are 1 for far, 9 for near and 11 for atCentre, which reverses the order.
    wide.sortByDistance(Vector3(21.0f, 0.0f, 10.0f));
    EXPECT_EQ(wide.results, (std::vector<MapObjectCore*>{far, near, atCentre}));
}

// The walk: regions by column then row, cells by column then row, each cell's list in order.
TEST_F(MapSearchKindTest, hitsComeInColumnThenRowOrderAcrossCellsAndRegions) {
    // Regions are 256 units wide, so z = 300 falls in region (0, 1) and x = 260 in region (1, 0).
    // The tiles are placed out of walk order, so a result that merely followed placement would
    // fail; first and second share a cell and keep their placing order there.
    MapObjectCore* region01 = placeTile(*map, 1, {8, 0, 300}, {12, 8, 304});
    MapObjectCore* region10 = placeTile(*map, 2, {260, 0, 8}, {264, 8, 12});
    MapObjectCore* cell01 = placeTile(*map, 3, {0, 0, 8}, {4, 8, 12});
    MapObjectCore* cell10 = placeTile(*map, 4, {8, 0, 0}, {12, 8, 4});
    MapObjectCore* first = placeTile(*map, 5, {0, 0, 0}, {4, 8, 4});
    MapObjectCore* second = placeTile(*map, 6, {4, 0, 4}, {8, 8, 8});

    ListCollision all;
    all.setBox(Box3(0, 0, 0, 512, 8, 512));
    map->runSearch(all);
    EXPECT_EQ(all.results, (std::vector<MapObjectCore*>{first, second, cell01, cell10, region01, region10}));
}

TEST_F(MapSearchKindTest, aBoxOutsideTheGridTestsNothing) {
    placeTile(*map, 1, {0, 0, 0}, {8, 8, 8});
    // The boxes lie past the x edge, below zero on x and z, from y = 256 up, and ending at y = 0,
    // where the exclusive edge leaves nothing inside. RecordingSearch compares no boxes itself, so
    // an empty list means the walk handed nothing over.
    const Box3 boxes[] = {Box3(600, 0, 0, 700, 8, 100), Box3(-300, 0, -300, -1, 8, -1), Box3(0, 256, 0, 512, 300, 512),
                          Box3(0, -10, 0, 512, 0, 512)};
    for (const Box3& box : boxes) {
        RecordingSearch search;
        search.setBox(box);
        map->runSearch(search);
        EXPECT_TRUE(search.seen.empty());
    }
}

TEST_F(MapSearchKindTest, aSearchThatStopsInTheFirstRegionVisitsNoOtherRegion) {
    // This tile is in cell column 31 (250 / 8), the last of the first region, so the stop comes
    // just before the walk would move on to the regions holding the other two.
    MapObjectCore* stop = placeTile(*map, 1, {250, 0, 0}, {254, 8, 4});
    placeTile(*map, 2, {260, 0, 0}, {264, 8, 4});
    placeTile(*map, 3, {0, 0, 300}, {4, 8, 304});
    RecordingSearch search;
    search.setBox(Box3(0, 0, 0, 512, 8, 512));
    search.stopAt = stop;
    map->runSearch(search);
    EXPECT_EQ(search.seen, std::vector<MapObjectCore*>{stop});
}

/// The cells a line visits, one step of the major axis at a time: the plain
/// walk the line search must follow, for a line inside one region.
std::vector<std::pair<std::int32_t, std::int32_t>> cellsStepByStep(std::int32_t x0, std::int32_t z0, std::int32_t x1,
                                                                   std::int32_t z1) {
    const bool zMajor = std::abs(z1 - z0) > std::abs(x1 - x0);
    std::int32_t major0 = zMajor ? z0 : x0;
    std::int32_t minor0 = zMajor ? x0 : z0;
    std::int32_t major1 = zMajor ? z1 : x1;
    std::int32_t minor1 = zMajor ? x1 : z1;
    // The walk always runs up the major axis, so a line and its reverse give the same cells in the
    // same order. The minor ends must be swapped along with the major ones to keep the same line.
    if (major0 > major1) {
        std::swap(major0, major1);
        std::swap(minor0, minor1);
    }
    const std::int32_t dMajor = major1 - major0;
    const std::int32_t dMinor = std::abs(minor1 - minor0);
    const std::int32_t step = minor1 > minor0 ? 1 : -1;
    std::int32_t error = 2 * dMinor - dMajor;
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
    std::int32_t minor = minor0;
    for (std::int32_t major = major0; major <= major1; ++major) {
        if (major > major0) {
            if (error >= 0) {
                minor += step;
                error += 2 * (dMinor - dMajor);
            } else {
                error += 2 * dMinor;
            }
        }
        // Puts the pair back in x, z order before dividing by the cell size. Truncating division
        // gives the right cell because the coordinates used are not negative.
        const std::pair<std::int32_t, std::int32_t> cell((zMajor ? minor : major) / 8, (zMajor ? major : minor) / 8);
        // Comparing with the last cell alone removes the repeats, since neither coordinate ever
        // turns back and a cell once left is not entered again.
        if (cells.empty() || cells.back() != cell) cells.push_back(cell);
    }
    return cells;
}

// A line search hands over the objects of the cells on its line in the
// order of a step-by-step walk, whatever stretches of it the walk takes at once.
TEST(LineWalkTest, visitsTheCellsOfAStepByStepWalkInItsOrder) {
    auto map = maptest::makeMap();
    // One tile inside each cell of the first region, its id naming the cell.
    for (std::int32_t cx = 0; cx < 32; ++cx) {
        for (std::int32_t cz = 0; cz < 32; ++cz) {
            // Each tile keeps 2 units clear of its cell's edges, so it is linked in that cell
            // alone and one visit yields one object. Ids run from 1 to 1024: cell (3, 5) gets 3 *
            // 32 + 5 + 1 = 102, and (102 - 1) / 32 and % 32 give back 3 and 5.
            placeTile(*map, static_cast<std::uint16_t>(cx * 32 + cz + 1), {cx * 8 + 2, 0, cz * 8 + 2},
                      {cx * 8 + 6, 4, cz * 8 + 6});
        }
    }
    // The fixed seed repeats the same lines on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(5);
    const auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int i = 0; i < 2000; ++i) {
        // Lines inside the region and off its axes, short and long, steep and flat.
        const std::int32_t x0 = pick(1, 254);
        const std::int32_t z0 = pick(1, 254);
        // Every third line is at most 12 units long on x and every fourth at most 3 on z; the
        // clamp keeps the ends inside the region.
        std::int32_t x1 = i % 3 == 0 ? std::clamp(x0 + pick(-12, 12), 1, 254) : pick(1, 254);
        std::int32_t z1 = i % 4 == 0 ? std::clamp(z0 + pick(-3, 3), 1, 254) : pick(1, 254);
        // An end that would make the line parallel to an axis is moved one unit towards the middle
        // of the region, so it cannot leave the range 1..254.
        if (x1 == x0) x1 = x0 < 128 ? x0 + 1 : x0 - 1;
        if (z1 == z0) z1 = z0 < 128 ? z0 + 1 : z0 - 1;
        RecordingSearch search;
        search.setSegment(Box3(x0, 1, z0, x1, 1, z1));
        map->runSearch(search);
        std::vector<std::pair<std::int32_t, std::int32_t>> visited;
        for (MapObjectCore* object : search.seen)
            visited.emplace_back((object->tileId - 1) / 32, (object->tileId - 1) % 32);
        // Compares order as well as content, and stops at the first line that differs, printing
        // its ends.
        ASSERT_EQ(visited, cellsStepByStep(x0, z0, x1, z1)) << x0 << "," << z0 << " to " << x1 << "," << z1;
    }
}

}  // namespace

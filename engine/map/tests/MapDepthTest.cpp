// Drawing order: the pairwise comparison and the depth sort on small scenes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/status/Status.h"

namespace {

/// A core with the box p..q, screen offsets wide enough that every pair of
/// such cores overlaps on screen, and its depth keys computed.
MapObjectCore core(std::uint16_t id, Integer3 p, Integer3 q, bool tile = true) {
    MapObjectCore c;
    c.tileId = id;
    c.position = p;
    c.farCorner = q;
    c.screenOffsets = Rect(-5000, -5000, 5000, 5000);
    c.state = tile ? MapObjectCore::kStateTile : 0;
    // Comes last, because the screen rect and depth keys are worked out from the fields set above.
    c.updateScreenExtents();
    return c;
}

// One row of the table below. The objects are held by value, so a row can alter its own copy, and
// the text names the row when it fails.
struct CompareCase {
    const char* what;
    MapObjectCore a;
    MapObjectCore b;
    bool relaxed;
    bool expected;
};

// This helper and the three after it take a copy and return it changed. The shared boxes stay as
// they are, and a value that core computed can be replaced to bring one rule into play.
MapObjectCore withDrawOrder(MapObjectCore c, std::uint32_t order) {
    c.drawOrder = order;
    return c;
}
MapObjectCore withScreen(MapObjectCore c, Rect r) {
    c.screenRect = r;
    return c;
}
MapObjectCore withDepthMin(MapObjectCore c, std::int32_t d) {
    c.depthMin = d;
    return c;
}
MapObjectCore withOverlay(MapObjectCore c) {
    c.state |= MapObjectCore::kStateOverlay;
    return c;
}

// The rules are tried in turn and the first that applies decides, so each row makes the earlier
// rules silent and lets one speak. Most rows come in pairs with a and b exchanged, which also
// shows the one case where both directions are true: screens apart.
TEST(CompareDepthTest, decidesInTheDocumentedOrderOfRules) {
    const MapObjectCore box = core(1, {0, 0, 0}, {8, 8, 8});
    // Differs from the first box only in its tile id, so a comparison of the two falls through to
    // the last rule unless a row changes something.
    const MapObjectCore same = core(2, {0, 0, 0}, {8, 8, 8});
    // Its bottom is at 8, just where the first box ends: touching counts as above. The tile after
    // it has the same box, so only the entity rule tells the two apart.
    const MapObjectCore entityAbove = core(3, {0, 8, 0}, {8, 16, 8}, false);
    const MapObjectCore tileAbove = core(3, {0, 8, 0}, {8, 16, 8});
    // Lies inside the first box on all three axes, so no box rule can part them and the tops
    // decide, 4 against 8.
    const MapObjectCore entityLow = core(3, {2, 0, 2}, {4, 4, 4}, false);
    const CompareCase cases[] = {
        {"draw order decides first", withDrawOrder(box, 5), withDrawOrder(entityAbove, 3), false, false},
        {"draw order decides first (other way)", withDrawOrder(box, 3), withDrawOrder(same, 5), false, true},
        {"one draw order only does not decide", withDrawOrder(same, 9), box, false, false},
        {"an entity above comes later", box, entityAbove, false, true},
        {"an entity above comes later even reversed", entityAbove, box, false, false},
        {"a tile above falls to the box rules", box, tileAbove, false, true},
        {"relaxed skips the entity rule", entityAbove, box, true, false},
        {"screens apart: true both ways", withScreen(box, Rect(0, 0, 10, 10)), withScreen(same, Rect(10, 0, 20, 10)),
         false, true},
        {"screens apart: true both ways (reversed)", withScreen(same, Rect(10, 0, 20, 10)),
         withScreen(box, Rect(0, 0, 10, 10)), false, true},
        {"a beyond b on x is drawn first", core(1, {8, 0, 0}, {16, 8, 8}), box, false, true},
        {"b beyond a on z: a is not first", box, core(1, {0, 0, 8}, {8, 8, 16}), false, false},
        {"overlapping boxes relaxed: true", box, same, true, true},
        {"lower top first", entityLow, box, false, true},
        {"higher top later", box, entityLow, false, false},
        {"larger depthMin first", withDepthMin(box, 10), withDepthMin(same, 5), false, true},
        {"smaller depthMin later", withDepthMin(box, 5), withDepthMin(same, 10), false, false},
        {"tile before entity", box, core(2, {0, 0, 0}, {8, 8, 8}, false), false, true},
        {"entity after tile", core(1, {0, 0, 0}, {8, 8, 8}, false), same, false, false},
        {"no overlay before overlay", same, withOverlay(box), false, true},
        {"overlay after no overlay", withOverlay(box), same, false, false},
        {"smaller tile id first", box, same, false, true},
        {"larger tile id later", same, box, false, false},
    };
    // EXPECT_EQ goes on after a failure, so one run reports every row that is wrong.
    for (const CompareCase& c : cases) EXPECT_EQ(compareDepth(c.a, c.b, c.relaxed), c.expected) << c.what;
}

std::vector<std::uint16_t> idsOf(const std::vector<MapObjectCore*>& list) {
    std::vector<std::uint16_t> ids;
    for (const MapObjectCore* c : list) ids.push_back(c->tileId);
    return ids;
}

TEST(SortByDepthTest, equalBoxesWithoutDrawOrderPutTheSmallerTileIdFirst) {
    MapObjectCore five = core(5, {0, 0, 0}, {8, 8, 8});
    MapObjectCore two = core(2, {0, 0, 0}, {8, 8, 8});
    // The larger id is put first. The boxes and depth keys are equal, so only the tile id rule can
    // bring 2 forward.
    std::vector<MapObjectCore*> list{&five, &two};
    sortByDepth(list);
    EXPECT_EQ(idsOf(list), (std::vector<std::uint16_t>{2, 5}));
    // Sorting a finished list again must not change it.
    sortByDepth(list);
    EXPECT_EQ(idsOf(list), (std::vector<std::uint16_t>{2, 5}));
}

// Sorting by depthMax alone would leave the wall before the post. The post starts at z 10, past
// the wall's end at z 1, so it blocks the wall and the repair has to swap them.
TEST(SortByDepthTest, anObjectBehindALongWallIsMovedBeforeIt) {
    // The wall's far depth key is the larger, but the post stands behind it on z.
    MapObjectCore wall = core(1, {0, 0, 0}, {100, 10, 1});
    MapObjectCore post = core(2, {40, 0, 10}, {41, 10, 11});
    MapObjectCore floorFar = core(3, {200, 0, 200}, {216, 1, 216});
    std::vector<MapObjectCore*> list{&wall, &post, &floorFar};
    // Guards the scene itself: if the post had the larger key, the first sort would already place
    // it well and the repair would go untested.
    ASSERT_GT(wall.depthMax, post.depthMax);
    sortByDepth(list);
    EXPECT_EQ(idsOf(list), (std::vector<std::uint16_t>{3, 2, 1}));
}

// The entity's feet and the floor's top are both at y 1, so the touching case is tested. The roof
// is a tile, which the entity rule does not place after the entity; the box rule does, as the
// entity's top at 20 is below 40.
TEST(SortByDepthTest, anEntityStandingOnAFloorComesAfterIt) {
    MapObjectCore floor = core(1, {0, 0, 0}, {32, 1, 32});
    MapObjectCore entity = core(7, {10, 1, 10}, {14, 20, 14}, false);
    MapObjectCore roof = core(2, {0, 40, 0}, {32, 41, 32});
    std::vector<MapObjectCore*> list{&entity, &roof, &floor};
    sortByDepth(list);
    EXPECT_EQ(idsOf(list), (std::vector<std::uint16_t>{1, 7, 2}));
}

// The last rule asks for a smaller id, which is false both ways for equal ids. No order satisfies
// all three, so the test only asks that the sort ends and that no object is lost or doubled.
TEST(SortByDepthTest, objectsThatBlockEachOtherEndTheRepairAndStayInTheList) {
    // Same box, same id: each blocks the other, which the cycle rule must end.
    MapObjectCore a = core(4, {0, 0, 0}, {8, 8, 8});
    MapObjectCore b = core(4, {0, 0, 0}, {8, 8, 8});
    MapObjectCore c = core(4, {0, 0, 0}, {8, 8, 8});
    std::vector<MapObjectCore*> list{&a, &b, &c};
    sortByDepth(list);
    std::vector<MapObjectCore*> sorted = list;
    // Both lists are sorted by address, which makes them comparable whatever drawing order came
    // out.
    std::sort(sorted.begin(), sorted.end());
    std::vector<MapObjectCore*> expected{&a, &b, &c};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

TEST(SortByDepthTest, aRandomSceneEndsAsAPermutationNumberedFromOne) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> coordinate(0, 200);
    std::uniform_int_distribution<int> size(1, 30);
    std::vector<MapObjectCore> cores;
    cores.reserve(300);
    for (int i = 0; i < 300; ++i) {
        // y is divided by 4, so it reaches 50 at most while x and z reach 200. The boxes lie in a
        // low layer and overlap more often.
        const Integer3 p(coordinate(random), coordinate(random) / 4, coordinate(random));
        const Integer3 q(p.x + size(random), p.y + size(random), p.z + size(random));
        // Ids repeat after seven and every fifth object is an entity, so ties and both kinds of
        // object occur.
        cores.push_back(core(static_cast<std::uint16_t>(i % 7), p, q, i % 5 != 0));
    }
    std::vector<MapObjectCore*> list;
    // The pointers are taken once all cores are in place; adding to the vector later could move
    // them.
    for (MapObjectCore& c : cores) list.push_back(&c);
    sortAndNumber(list);
    ASSERT_EQ(list.size(), cores.size());
    // Numbers start at 1 because a drawOrder of 0 counts as having none when two objects are
    // compared.
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->drawOrder, i + 1);
    std::vector<MapObjectCore*> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    // With the length already checked, no pointer appearing twice means that none has been lost
    // either.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// The tiles are placed in the order back, front, middle with ids 1, 2, 3, but are to be drawn
// back, middle, front. Numbering by id or by order of placing would therefore fail.
TEST(SortRegionsTest, numbersEveryTileOfTheMapInOneOrder) {
    auto map = maptest::makeMap();
    MapObjectCore* back = maptest::placeTile(*map, 1, {300, 0, 300}, {308, 1, 308});
    MapObjectCore* front = maptest::placeTile(*map, 2, {0, 0, 0}, {8, 1, 8});
    MapObjectCore* middle = maptest::placeTile(*map, 3, {260, 0, 8}, {268, 1, 16});
    Status status;
    map->sortRegions(status);
    EXPECT_EQ(back->drawOrder, 1u);
    EXPECT_EQ(middle->drawOrder, 2u);
    EXPECT_EQ(front->drawOrder, 3u);
}

}  // namespace

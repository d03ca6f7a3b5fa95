// The editor's operations on tile instances: placing and pasting, the
// selection with its duplicate drop, removing, the overlap check and the
// clean-ups of the tile table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/map/tests/MapTestScene.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

using maptest::RecordingStatus;

namespace {

constexpr std::uint8_t kSelected = MapObjectCore::kStateSelected;
constexpr std::uint8_t kIntersecting = MapObjectCore::kStateIntersecting;

// Instances come out region by region, and inside a region in its list order. The tests index into
// this result, so a tile in a later region follows those of earlier ones whenever it was placed.
// The pointers belong to the map: collect again after an operation that deletes or moves
// instances.
std::vector<MapObjectCore*> allTiles(const MapManager& map) {
    std::vector<MapObjectCore*> out;
    for (const auto& region : map.regions()) region->appendTiles(out);
    return out;
}

/// A 512 x 512 map (four regions) with tile 1 a 6 x 4 x 6 block and tile 2 an 8 x 8 x 8 cube.
class MapEditTest : public ::testing::Test {
protected:
    // Entry 0 of the tile table is already taken, so these two get ids 1 and 2. Tests that build a
    // fresh map add their own tile first and then use the literal id 1 for it.
    MapEditTest() {
        block = map->addLoadedTile(String("tiles/block.til"), maptest::makeTile(6, 4, 6));
        cube = map->addLoadedTile(String("tiles/cube.til"), maptest::makeTile(8, 8, 8));
    }

    // A wrong count only records a failure here and does not stop the test. The result is null
    // just for an empty map, so callers assert on it before they dereference it.
    MapObjectCore* only() {
        std::vector<MapObjectCore*> tiles = allTiles(*map);
        EXPECT_EQ(tiles.size(), 1u);
        return tiles.empty() ? nullptr : tiles.front();
    }

    // Built before the constructor body runs, which needs it to register the tiles.
    std::unique_ptr<MapManager> map = maptest::makeMap();
    std::uint16_t block = 0;
    std::uint16_t cube = 0;
};

// The bounds are half-open: 0 and 511 are inside, 512 is not. Only the near corner decides, so the
// 6-wide block at x = 511 is placed although its far corner reaches 517. For a refused placement
// regionX is not looked at.
TEST_F(MapEditTest, placingIsLimitedToTheBoundsAndFindsTheRegionOfTheNearCorner) {
    const struct {
        Integer3 at;
        bool placed;
        std::int32_t regionX;
    } cases[] = {
        {{512, 0, 0}, false, 0},                            // x = bounds x1
        {{511, 0, 0}, true, 256},                           // last region column
        {{-1, 0, 0}, false, 0},   {{0, 256, 0}, false, 0},  // y = bounds y1
        {{0, 255, 511}, true, 0}, {{0, -1, 0}, false, 0},
    };
    for (const auto& c : cases) {
        map = maptest::makeMap();
        map->addLoadedTile(String("tiles/block.til"), maptest::makeTile(6, 4, 6));
        map->placeTile(maptest::placementSource(1, c.at), Integer3(), false);
        const std::vector<MapObjectCore*> tiles = allTiles(*map);
        ASSERT_EQ(tiles.size(), c.placed ? 1u : 0u) << c.at.x << "," << c.at.y << "," << c.at.z;
        if (!c.placed) continue;
        EXPECT_EQ(tiles[0]->position, c.at);
        EXPECT_EQ(map->getRegionAt(c.at.x, c.at.z)->tiles().front(), tiles[0]);
        EXPECT_EQ(map->getRegionAt(c.at.x, c.at.z)->originX(), c.regionX);
    }
}

// Negative x and z are pulled up to 0, not to the grid's own lower bound of -512, so (-512, 0,
// -512) ends at the origin. Height is left as given: y = 8 survives although the box passed to
// createGrid is flat.
TEST_F(MapEditTest, placementsClampXAndZToTheMapsRangeFromZero) {
    const struct {
        Integer3 at;
        Integer3 placed;
    } cases[] = {
        {{-100, 8, 40}, {0, 8, 40}},
        {{40, 8, -1}, {40, 8, 0}},
        {{-512, 0, -512}, {0, 0, 0}},
        {{300, 0, 20}, {300, 0, 20}},
    };
    for (const auto& c : cases) {
        map = std::make_unique<MapManager>();
        map->createGrid(Box3(-512, 0, -512, 512, 0, 512));
        map->addLoadedTile(String("tiles/block.til"), maptest::makeTile(6, 4, 6));
        map->placeTile(maptest::placementSource(1, c.at), Integer3(), false);
        MapObjectCore* t = only();
        ASSERT_NE(t, nullptr) << c.at.x << "," << c.at.z;
        EXPECT_EQ(t->position, c.placed);
        // The region must be looked up by the clamped position, as the instance belongs to the
        // region of where it ended up, not of where it was asked for.
        const std::vector<MapObjectCore*>& owner = map->getRegionAt(c.placed.x, c.placed.z)->tiles();
        EXPECT_EQ(owner, std::vector<MapObjectCore*>{t});
    }
}

// The far corner comes from the tile's size added to the shifted position: 100 + 8 = 108, then 108
// + 6 = 114. Flags, manual group and id are taken over from the source, while the auto group and
// draw order start again at 0 whatever the source holds.
TEST_F(MapEditTest, aPlacedInstanceTakesTheTilesBoxAndTheSourcesFlagsGroupAndId) {
    MapObjectCore s = maptest::placementSource(block, Integer3(100, 128, 40), TileFlag::kExit, 4321);
    s.manualGroup = 9;
    s.autoGroup = 5;
    s.drawOrder = 77;
    map->placeTile(s, Integer3(8, 0, -8), true);
    MapObjectCore* t = only();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->position, Integer3(108, 128, 32));
    EXPECT_EQ(t->farCorner, Integer3(114, 132, 38));
    EXPECT_EQ(t->flags, TileFlag::kExit);
    EXPECT_EQ(t->uniqueId, 4321);
    EXPECT_EQ(t->manualGroup, 9);
    EXPECT_EQ(t->autoGroup, 0);
    EXPECT_EQ(t->drawOrder, 0u);
    EXPECT_EQ(t->state, MapObjectCore::kStateTile | kSelected);
    EXPECT_EQ(map->countSelected(), 1);

    map->placeTile(maptest::placementSource(block, Integer3(300, 0, 300)), Integer3(), false);
    EXPECT_NE(allTiles(*map).back()->uniqueId, 0) << "a source without an id gets a new one";
}

// The minimum corner is taken per axis over the whole list: (100, 128, 100), with x and y from the
// second tile and z from the first. Target minus corner is the move, here (13, 0, -8). With a
// step, x and z get half a step added away from zero and are then cut to a multiple: 13 + 4 = 17
// gives 16. Height is never rounded, and a step of 99 acts like no step.
TEST_F(MapEditTest, pastingMovesTheMinimumCornerToTheSnappedTarget) {
    const struct {
        std::uint16_t snap;
        Integer3 target;
        Integer3 moved;
    } cases[] = {
        {8, {113, 128, 92}, {16, 0, -8}},   {99, {113, 128, 92}, {13, 0, -8}},
        {8, {96, 131, 97}, {-8, 3, 0}},      // -4 - 4 = -8 -> -8; -3 - 4 = -7 -> 0
        {16, {67, 128, 140}, {-32, 0, 48}},  // -33 - 8 = -41 -> -32; 40 + 8 = 48
        {0, {113, 120, 92}, {13, -8, -8}},   // no step: exact
        {1, {113, 128, 92}, {13, 0, -8}},
    };
    for (const auto& c : cases) {
        map = maptest::makeMap();
        map->addLoadedTile(String("tiles/block.til"), maptest::makeTile(6, 4, 6));
        map->setGridSnap(c.snap);
        const std::vector<MapObjectCore> list{maptest::placementSource(1, Integer3(120, 130, 100)),
                                              maptest::placementSource(1, Integer3(100, 128, 140))};
        map->pasteTiles(list, c.target, true);
        std::vector<MapObjectCore*> tiles = allTiles(*map);
        ASSERT_EQ(tiles.size(), 2u) << c.snap;
        // Both tiles move by the same amount, so ordering by z (100 before 140 in the source)
        // pairs them with the list again without relying on the order in which they were stored.
        std::sort(tiles.begin(), tiles.end(), [](auto* a, auto* b) { return a->position.z < b->position.z; });
        EXPECT_EQ(tiles[0]->position, list[0].position + c.moved) << c.snap;
        EXPECT_EQ(tiles[1]->position, list[1].position + c.moved) << c.snap;
        EXPECT_EQ(map->countSelected(), 2);
    }
    // An empty list has no minimum corner to move; the map of the last case keeps its two tiles.
    map->pasteTiles({}, Integer3(1, 1, 1), true);
    EXPECT_EQ(allTiles(*map).size(), 2u);
}

// Dropping a selected copy exactly onto an identical unselected tile
// replaces the old tile, whichever operation deselects it.
TEST_F(MapEditTest, deselectingACopyOnAnIdenticalTileReplacesTheOldOne) {
    enum class How { Clear, Toggle, Deselect, SelectGroup };
    for (How how : {How::Clear, How::Toggle, How::Deselect, How::SelectGroup}) {
        map = maptest::makeMap();
        map->addLoadedTile(String("tiles/block.til"), maptest::makeTile(6, 4, 6));
        map->placeTile(maptest::placementSource(1, Integer3(40, 0, 40)), Integer3(), false);
        map->placeTile(maptest::placementSource(1, Integer3(80, 0, 40)), Integer3(), false);
        // Copied by value, because the instance itself is deleted when the copy is put down and a
        // pointer to it would dangle.
        const MapObjectCore old = *allTiles(*map)[0];
        // While it is selected the copy may share the old tile's exact box, so three instances
        // exist; the replacement happens only on deselecting. The id 900 tells the two apart
        // afterwards.
        map->placeTile(maptest::placementSource(1, Integer3(40, 0, 40), 0, 900), Integer3(), true);
        ASSERT_EQ(allTiles(*map).size(), 3u);
        EXPECT_EQ(map->countSelected(), 1);

        const std::vector<MapObjectCore> copy{*allTiles(*map)[2]};
        switch (how) {
            case How::Clear:
                map->clearSelection();
                break;
            case How::Toggle:
                EXPECT_EQ(map->toggleTiles(copy), 0);
                break;
            case How::Deselect:
                EXPECT_EQ(map->deselectTiles(copy), 1);
                break;
            case How::SelectGroup:
                // No instance ends up selected by this call, so all it does here is drop the
                // previous selection, which has to go through the same replacement as the other
                // ways.
                map->selectTilesInGroup(5, false, false);
                break;
        }

        const std::vector<MapObjectCore*> tiles = allTiles(*map);
        ASSERT_EQ(tiles.size(), 2u) << static_cast<int>(how);
        // The old tile was first in the list: [old, x = 80, copy] becomes [x = 80, copy], so the
        // survivors keep their relative order.
        EXPECT_EQ(tiles[0]->position, Integer3(80, 0, 40)) << "the list is compacted in order";
        EXPECT_EQ(tiles[1]->uniqueId, 900);
        EXPECT_EQ(tiles[1]->state & kSelected, 0);
        EXPECT_EQ(map->countSelected(), 0);
        std::vector<MapObjectCore> replaced;
        map->getReplacedTiles(replaced);
        ASSERT_EQ(replaced.size(), 1u);
        EXPECT_EQ(replaced[0].uniqueId, old.uniqueId);
        EXPECT_EQ(replaced[0].position, old.position);

        // The replaced tile is gone from the cells too.
        ListCollision search;
        // This is exactly the box shared by the old tile and its copy. A cell entry left behind
        // for the old one would show up as a second result, and would point at freed memory.
        search.setBox(Box3(40, 0, 40, 46, 4, 46));
        map->runSearch(search);
        EXPECT_EQ(search.results, std::vector<MapObjectCore*>{tiles[1]});
        map->clearReplacedTiles();
        // The output vector still holds one entry from the earlier call, so this also shows that
        // getReplacedTiles empties it first.
        map->getReplacedTiles(replaced);
        EXPECT_TRUE(replaced.empty());
    }
}

TEST_F(MapEditTest, togglingCountsOneInstanceAtATimeAndSelectOnlyClearsFirst) {
    map->placeTile(maptest::placementSource(block, Integer3(10, 0, 10)), Integer3(), false);
    map->placeTile(maptest::placementSource(block, Integer3(30, 0, 10)), Integer3(), true);
    map->placeTile(maptest::placementSource(block, Integer3(300, 0, 10)), Integer3(), false);
    const std::vector<MapObjectCore*> tiles = allTiles(*map);
    ASSERT_EQ(tiles.size(), 3u);
    MapObjectCore* a = tiles[0];
    MapObjectCore* b = tiles[1];
    MapObjectCore* c = tiles[2];
    // The indices above depend on region order; this makes sure the third pointer is the tile in
    // the second region column.
    ASSERT_EQ(c->position.x, 300);

    // The arguments are copies, but the live instances change in place, so the pointers a, b and c
    // stay valid. One goes on and one goes off, which leaves the count at 1. The return value is
    // not the number of instances changed: both changed and it is 0.
    EXPECT_EQ(map->toggleTiles({*a, *b}), 0);
    EXPECT_EQ(a->state & kSelected, kSelected);
    EXPECT_EQ(b->state & kSelected, 0);
    EXPECT_EQ(map->countSelected(), 1);

    EXPECT_EQ(map->selectOnlyTiles({*c}), 0);
    EXPECT_EQ(map->countSelected(), 1);
    EXPECT_EQ(a->state & kSelected, 0);
    EXPECT_EQ(c->state & kSelected, kSelected);
    // Tile a is already unselected, so only c counts towards the result.
    EXPECT_EQ(map->deselectTiles({*a, *c}), 1);
    EXPECT_EQ(map->countSelected(), 0);
}

// The request has the tile and position of the first instance but another id, which shows that
// matching goes by id. The two blocks overlap (10 to 16 and 12 to 18), so comparing the states
// also covers their overlap marks.
TEST_F(MapEditTest, removeTilesOfAnUnknownIdChangesNothing) {
    map->placeTile(maptest::placementSource(block, Integer3(10, 0, 10)), Integer3(), true);
    map->placeTile(maptest::placementSource(block, Integer3(12, 0, 12)), Integer3(), false);
    std::vector<MapObjectCore> before;
    map->collectTiles(before);
    map->removeTiles({maptest::placementSource(block, Integer3(10, 0, 10), 0, 123456)});
    std::vector<MapObjectCore> after;
    map->collectTiles(after);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].uniqueId, before[i].uniqueId);
        EXPECT_EQ(after[i].state, before[i].state);
    }
    EXPECT_EQ(map->countSelected(), 1);
}

// The first block spans x 252 to 258 and so crosses the border at 256, while its near corner puts
// it in the first region. Deleting it has to refresh marks in the neighbouring region too, or the
// second block would stay marked as overlapping nothing.
TEST_F(MapEditTest, removeTilesUncountsTheSelectionAndRefreshesTheOverlapMarks) {
    map->placeTile(maptest::placementSource(block, Integer3(252, 0, 10)), Integer3(), true);
    map->placeTile(maptest::placementSource(block, Integer3(256, 0, 12)), Integer3(),
                   false);  // next region, overlapping
    std::vector<MapObjectCore*> tiles = allTiles(*map);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1]->state & kIntersecting, kIntersecting);
    map->removeTiles({*tiles[0]});
    ASSERT_EQ(allTiles(*map).size(), 1u);
    EXPECT_EQ(map->countSelected(), 0);
    // Only tiles[0] was deleted, so this pointer is still good; tiles[0] must not be touched any
    // more.
    EXPECT_EQ(tiles[1]->state & kIntersecting, 0);
}

TEST_F(MapEditTest, moveTilesAndMoveSelectionPlaceTheTilesAgainSelected) {
    map->placeTile(maptest::placementSource(block, Integer3(10, 0, 10)), Integer3(), false);
    map->placeTile(maptest::placementSource(block, Integer3(40, 0, 10)), Integer3(), false);
    // Read before the move, since moving deletes the instance and places a new one that carries
    // the same id.
    const std::int32_t id = allTiles(*map)[0]->uniqueId;
    map->moveTiles({*allTiles(*map)[0]}, Integer3(300, 2, 0));
    std::vector<MapObjectCore*> tiles = allTiles(*map);
    ASSERT_EQ(tiles.size(), 2u);
    // From x = 10 the tile goes to 310, into a later region, and therefore moves from index 0 to
    // index 1.
    EXPECT_EQ(tiles[1]->position, Integer3(310, 2, 10));
    EXPECT_EQ(tiles[1]->uniqueId, id);
    EXPECT_EQ(map->countSelected(), 1);

    // moveTiles left just the moved tile selected, so only that one travels here: z goes from 10
    // to 266. It changes region again, and the selected counts of both regions must follow.
    map->moveSelection(Integer3(0, 0, 256));
    tiles = allTiles(*map);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[1]->position, Integer3(310, 2, 266));
    EXPECT_EQ(map->getRegionAt(310, 266)->selectedCount(), 1);
    EXPECT_EQ(map->getRegionAt(310, 10)->selectedCount(), 0);
}

TEST_F(MapEditTest, theSelectionCanBeCopiedTakenFlaggedAndRemoved) {
    map->placeTile(maptest::placementSource(block, Integer3(10, 0, 10)), Integer3(), true);
    map->placeTile(maptest::placementSource(cube, Integer3(300, 0, 300)), Integer3(), true);
    map->placeTile(maptest::placementSource(block, Integer3(40, 0, 10)), Integer3(), false);

    // Two flags are set together and one is cleared again, so kExit alone must remain: clearing a
    // flag may not disturb the others.
    map->setFlagOnSelection(TileFlag::kExit | TileFlag::kEthereal, true);
    map->setFlagOnSelection(TileFlag::kEthereal, false);
    // The vector starts with one unrelated entry: getSelectedTiles appends, giving 1 + 2 = 3, and
    // the selected tiles begin at index 1.
    std::vector<MapObjectCore> copies{maptest::placementSource(0, Integer3())};
    map->getSelectedTiles(copies);
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[1].flags, TileFlag::kExit);
    EXPECT_EQ(copies[2].tileId, cube);
    EXPECT_EQ(allTiles(*map).size(), 3u);

    std::vector<MapObjectCore> taken;
    map->takeSelectedTiles(taken);
    EXPECT_EQ(taken.size(), 2u);
    EXPECT_EQ(allTiles(*map).size(), 1u);
    EXPECT_EQ(map->countSelected(), 0);

    // The taken copies go back to where they were, selected, so that removeSelectedTiles has
    // exactly these two to delete and the unselected block stays.
    map->placeTiles(taken, Integer3(), true);
    map->removeSelectedTiles();
    EXPECT_EQ(allTiles(*map).size(), 1u);
    ListCollision search;
    search.setBox(Box3(0, 0, 0, 512, 256, 512));
    map->runSearch(search);
    EXPECT_EQ(search.results.size(), 1u) << "removed instances leave no cell entry";
}

TEST_F(MapEditTest, theClipboardKeepsCopies) {
    EXPECT_FALSE(map->hasClipboard());
    map->setClipboard(
        {maptest::placementSource(block, Integer3(1, 2, 3)), maptest::placementSource(cube, Integer3(4, 5, 6))});
    EXPECT_TRUE(map->hasClipboard());
    // Unlike getSelectedTiles, getClipboard replaces what the vector held: the one entry it starts
    // with is gone and the size is 2, not 3.
    std::vector<MapObjectCore> out{maptest::placementSource(9, Integer3())};
    map->getClipboard(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].position, Integer3(4, 5, 6));
}

TEST_F(MapEditTest, checkRegionsCountsAndMarksEveryOverlappingInstance) {
    maptest::placeTile(*map, block, Integer3(20, 0, 20), Integer3(26, 4, 26));
    maptest::placeTile(*map, block, Integer3(20, 0, 20), Integer3(26, 4, 26));
    MapObjectCore* apart = maptest::placeTile(*map, block, Integer3(300, 0, 20), Integer3(306, 4, 26));
    // Marks may already be set from placing, so they are wiped first; whatever is set afterwards
    // comes from checkRegions.
    for (MapObjectCore* t : allTiles(*map)) t->state &= static_cast<std::uint8_t>(~kIntersecting);

    RecordingStatus status;
    // The result counts instances, not pairs: two tiles in the same box give 2.
    EXPECT_EQ(map->checkRegions(status), 2);
    for (MapObjectCore* t : allTiles(*map)) EXPECT_EQ(t->state & kIntersecting, t == apart ? 0 : kIntersecting);
    EXPECT_EQ(status.texts, std::vector<std::string>{"Checking Regions"});
    // There is one report for each of the four regions, numbered from 0, so the last is (3, 4) and
    // not (4, 4).
    EXPECT_EQ(status.progress.size(), 4u);
    EXPECT_EQ(status.progress[3], std::make_pair(3, 4));

    RecordingStatus cancelling;
    // Cancelling at the first report stops the check before the first region adds its two
    // overlapping tiles, hence a result of 0.
    cancelling.cancelAfter = 0;
    EXPECT_EQ(map->checkRegions(cancelling), 0);
    EXPECT_EQ(cancelling.progress.size(), 1u);
}

// Tile files on disk, found through the file manager's search path.
class MapEditFileTest : public MapEditTest {
protected:
    // The file manager is shared by the whole process, so it is reset both before and after each
    // test; otherwise a search path into a deleted temporary folder would reach the next test.
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
    }
    void TearDown() override { fileManager().resetForTests(); }

    void writeTile(const std::string& name, std::uint8_t sx, std::uint8_t sy, std::uint8_t sz) {
        folder.write(name, mapfiletest::tileFile(*maptest::makeTile(sx, sy, sz)));
    }

    testsupport::TempDir folder;
};

TEST_F(MapEditFileTest, purgeKeepsTheUsedTilesRenumberedAndReloadsThem) {
    // Entries 0..5; instances use ids 2 and 5.
    map = maptest::makeMap();
    for (const char* name : {"tiles/a.til", "tiles/b.til", "tiles/c.til", "tiles/d.til", "tiles/e.til"})
        map->addLoadedTile(String(name), maptest::makeTile(6, 4, 6));
    // Only the two tiles in use get a file, as the purge reloads those it keeps; a, c and d are
    // dropped from the table.
    writeTile("tiles/b.til", 6, 4, 6);
    writeTile("tiles/e.til", 16, 4, 16);  // the file's tile is larger than the one in memory
    map->placeTile(maptest::placementSource(2, Integer3(10, 0, 10)), Integer3(), false);
    map->placeTile(maptest::placementSource(5, Integer3(100, 0, 100)), Integer3(), false);
    map->placeTile(maptest::placementSource(5, Integer3(300, 0, 10)), Integer3(), false);

    map->purgeUnusedTiles();
    // Entry 0 is kept although no instance uses it. The used tiles close up behind it in their old
    // order: 2 becomes 1 and 5 becomes 2, and the instances' ids must be rewritten to match.
    ASSERT_EQ(map->getTileCount(), 3);
    EXPECT_TRUE(map->getTileFileName(0).empty());
    EXPECT_EQ(map->getTileFileName(1), String("tiles/b.til"));
    EXPECT_EQ(map->getTileFileName(2), String("tiles/e.til"));
    EXPECT_NE(map->getTile(0), nullptr);

    std::vector<MapObjectCore*> tiles = allTiles(*map);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0]->tileId, 1);
    EXPECT_EQ(tiles[1]->tileId, 2);
    EXPECT_EQ(tiles[2]->tileId, 2);
    EXPECT_EQ(tiles[1]->farCorner, Integer3(116, 4, 116)) << "refreshed from the file";

    // The grown instance is found under its new box, and only once.
    ListCollision search;
    // The box lies outside the instance's old extent (100 to 106) but inside the new one (100 to
    // 116), so it is found only if its cell entries were rebuilt after the reload.
    search.setBox(Box3(110, 0, 110, 112, 4, 112));
    map->runSearch(search);
    EXPECT_EQ(search.results, std::vector<MapObjectCore*>{tiles[1]});
    // Removing the grown instance must clear the entries of its new box as well; a leftover would
    // make the search over the whole map return more than the two remaining tiles.
    map->removeTiles({*tiles[1]});
    ListCollision again;
    again.setBox(Box3(0, 0, 0, 512, 256, 512));
    map->runSearch(again);
    EXPECT_EQ(again.results.size(), 2u);
}

// Three kinds of instance count as bad: one whose tile has no height, one whose tile is loaded in
// memory but has no file on disk, and one that uses entry 0. Only the tile with a usable file
// stays.
TEST_F(MapEditFileTest, removeBadTilesDeletesInstancesOfMissingOrEmptyTiles) {
    map = maptest::makeMap();
    writeTile("tiles/good.til", 6, 4, 6);
    writeTile("tiles/flat.til", 6, 0, 6);
    const std::uint16_t good = map->addTileFile(String("tiles/good.til"));
    const std::uint16_t flat = map->addTileFile(String("tiles/flat.til"));
    const std::uint16_t gone = map->addLoadedTile(String("tiles/gone.til"), maptest::makeTile(6, 4, 6));
    maptest::placeTile(*map, good, Integer3(10, 0, 10), Integer3(16, 4, 16));
    MapObjectCore* selected = maptest::placeTile(*map, gone, Integer3(20, 0, 10), Integer3(26, 4, 16));
    selected->state |= kSelected;
    // The selected bit was set directly on the instance, so the region's counter has to be raised
    // by hand to agree with it. Deleting the bad tile must then bring the count back to 0.
    map->getRegionAt(20, 10)->setSelectedCount(1);
    maptest::placeTile(*map, flat, Integer3(300, 0, 10), Integer3(306, 4, 16));
    maptest::placeTile(*map, 0, Integer3(30, 0, 10), Integer3(36, 4, 16));

    EXPECT_EQ(map->removeBadTiles(), 3);
    const std::vector<MapObjectCore*> tiles = allTiles(*map);
    ASSERT_EQ(tiles.size(), 1u);
    EXPECT_EQ(tiles[0]->tileId, good);
    EXPECT_EQ(map->countSelected(), 0);
}

}  // namespace

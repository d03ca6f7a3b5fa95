// The map manager: a new map, bounds and grids, the tile and sprite tables,
// the play area and finding files below a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/sprite/Sprite.h"
#include "engine/stream/BOStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

using maptest::placeTile;

namespace {

// Entry 0 of the tile and sprite tables exists from the start and stands for "none": lookups that
// fail answer 0, and the first loaded file gets id 1. A level whose visibility was never set reads
// as 0xFF.
TEST(MapManagerTest, aNewMapHasDefaultBoundsNoRegionsAndTheEntriesZero) {
    MapManager map;
    EXPECT_EQ(map.getBounds(), Box3(0, 0, 0, 2560, 0, 2560));
    EXPECT_TRUE(map.regions().empty());
    EXPECT_EQ(map.getTileCount(), 1);
    EXPECT_TRUE(map.getTileFileName(0).empty());
    EXPECT_NE(map.getTile(0), nullptr);
    EXPECT_EQ(map.getSpriteCount(), 1);
    EXPECT_NE(map.getSprite(0), nullptr);
    EXPECT_EQ(map.getSpriteId(String()), 0);
    EXPECT_EQ(map.getGridSnap(), 1);
    EXPECT_EQ(map.getLevelVisibility(77), 0xFF);
    EXPECT_TRUE(map.isReady());
}

// The height given (5 to 9) is ignored and becomes 0 to 256. Regions are 256 units wide, so 2560
// gives 10 columns and 10 rows, with the upper grid index exclusive. setBounds only works out
// these numbers; the regions themselves are made by createGrid.
TEST(MapManagerTest, setBoundsDerivesTheGridAndForcesTheHeight) {
    MapManager map;
    map.setBounds(Box3(0, 5, 0, 2560, 9, 2560));
    EXPECT_EQ(map.getBounds(), Box3(0, 0, 0, 2560, 256, 2560));
    EXPECT_EQ(map.gridX0(), 0);
    EXPECT_EQ(map.gridX1(), 10);
    EXPECT_EQ(map.gridZ0(), 0);
    EXPECT_EQ(map.gridZ1(), 10);
    EXPECT_EQ(map.gridRegionCount(), 100);
    EXPECT_TRUE(map.regions().empty());

    map.createGrid(Box3(0, 0, 0, 2560, 0, 2560));
    EXPECT_EQ(map.regions().size(), 100u);
    EXPECT_EQ(map.manualGroups().size(), 1024u);
    // The last region is column 9, row 9, one below the exclusive upper index 10.
    const MapRegion* last = map.regions().back().get();
    EXPECT_EQ(last->originX(), 9 * 256);
    EXPECT_EQ(last->originZ(), 9 * 256);
}

// 65536 / 256 gives 256 columns and as many rows, which is 65536 regions. That is one more than 16
// bits can hold, so a count kept in a std::uint16_t would read 0.
TEST(MapManagerTest, aFullSizeGridCountsItsRegionsWithoutWrapping) {
    MapManager map;
    map.setBounds(Box3(0, 0, 0, 65536, 0, 65536));
    EXPECT_EQ(map.gridX1(), 256);
    EXPECT_EQ(map.gridRegionCount(), 65536);
}

TEST(MapManagerTest, createGridIgnoresEmptyExtentsAndStartsAtTheBoundsRegion) {
    MapManager map;
    map.createGrid(Box3(0, 0, 0, 512, 0, 512));
    // The address of the first region shows whether the ignored calls below really left the grid
    // alone, and did not build an equal one.
    const MapRegion* before = map.regions().front().get();
    map.createGrid(Box3(0, 0, 0, 0, 0, 512));
    map.createGrid(Box3(0, 0, 10, 512, 0, 10));
    EXPECT_EQ(map.regions().size(), 4u);
    EXPECT_EQ(map.regions().front().get(), before);

    // The low edge is rounded down to its region: 300 >> 8 = 1, so the grid starts at 256 and not
    // at 300.
    map.createGrid(Box3(300, 0, 300, 800, 0, 800));
    EXPECT_EQ(map.regions().front()->originX(), 256);
    EXPECT_EQ(map.regions().front()->originZ(), 256);
    EXPECT_EQ(map.regions().size(), 9u);  // columns and rows 1 to 3: (800 + 255) >> 8 = 4
}

TEST(MapManagerTest, boundsBeyondTheGridsRangeAreRefusedWithAWarning) {
    testsupport::WarningCapture warnings;
    MapManager map;
    map.createGrid(Box3(0, 0, 0, 512, 0, 512));
    map.createGrid(Box3(0, 0, 0, INT32_MAX, 0, 512));
    // The height of 10 is valid, so it is the x extent that gets this box refused and not the
    // empty-height rule. Both refused calls leave the first grid and its bounds as they were.
    map.resizeGrid(Box3(-2000000, 0, 0, 512, 10, 512));
    EXPECT_EQ(warnings.count(), 2u);
    EXPECT_EQ(map.regions().size(), 4u);
    EXPECT_EQ(map.getBounds(), Box3(0, 0, 0, 512, 256, 512));
}

TEST(MapManagerTest, resizingToAnEmptyHeightRecreatesTheMapAndSaysSo) {
    struct Case {
        const char* name;
        Box3 box;
        bool recreated;
    };
    // A missing width is checked before a missing height: the third box lacks both, yet the map
    // keeps its tile and nothing is reported.
    const Case cases[] = {
        {"no height: the shape of a new map's bounds", Box3(0, 0, 0, 768, 0, 512), true},
        {"upside down", Box3(0, 10, 0, 768, 5, 512), true},
        {"no width: nothing happens", Box3(0, 0, 0, 0, 0, 512), false},
        {"a real resize", Box3(0, 0, 0, 768, 256, 512), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = maptest::makeMap(512, 512);
        placeTile(*map, 1, {8, 0, 8}, {16, 4, 16});
        // Started after the scene is built, so only warnings from resizeGrid are counted.
        testsupport::WarningCapture warnings;
        map->resizeGrid(c.box);
        // The tile placed above serves as the marker: it survives a resize or an ignored call, and
        // is gone once the map has been recreated.
        std::vector<MapObjectCore*> tiles;
        for (const auto& region : map->regions()) region->appendTiles(tiles);
        EXPECT_EQ(tiles.empty(), c.recreated);
        EXPECT_EQ(warnings.count(), c.recreated ? 1u : 0u);
        EXPECT_EQ(warnings.contains("resizeGrid: empty height, map recreated"), c.recreated);
    }
}

TEST(MapManagerTest, resizeKeepsTheRegionsInsideAndDropsTheOthersCleanly) {
    auto map = maptest::makeMap(768, 512);  // 3 by 2 regions
    // The addresses are kept to prove that regions inside the new bounds are the same objects
    // afterwards, with their tiles, and are not rebuilt.
    MapRegion* kept = map->getRegion(1, 1);
    MapRegion* right = map->getRegion(2, 0);
    // Owned by region (0, 0), which goes, and reaching into region (1, 0), which stays.
    placeTile(*map, 1, {250, 0, 8}, {262, 4, 16});
    placeTile(*map, 1, {520, 0, 8}, {530, 4, 16});
    // Makes sure the tile really reaches across x 256 into this region's cell, as the check after
    // the resize would otherwise pass without proving anything.
    ASSERT_FALSE(map->getRegion(1, 0)->cell(0, 1).objects.empty());

    // The grid shrinks in x and grows in z at once: columns 256 >> 8 = 1 up to 768 / 256 = 3,
    // exclusive, times four rows, gives 8 regions.
    map->resizeGrid(Box3(256, 0, 0, 768, 256, 1024));  // columns 1 and 2, rows 0 to 3
    EXPECT_EQ(map->regions().size(), 8u);
    EXPECT_EQ(map->getRegion(1, 1), kept);
    EXPECT_EQ(map->getRegion(2, 0), right);
    EXPECT_EQ(map->getRegion(0, 0), nullptr);
    // Region indices count from the world origin and not from the new low corner: row 3 still
    // starts at 3 x 256 = 768.
    EXPECT_EQ(map->getRegion(1, 3)->originZ(), 768);
    EXPECT_EQ(map->getRegion(2, 3)->originX(), 512);

    // The dropped region's tile went from the kept region's cells too.
    EXPECT_TRUE(map->getRegion(1, 0)->cell(0, 1).objects.empty());
    ListCollision all;
    // The box also covers the dropped column, so a leftover of the removed tile would be found
    // too. Ethereal and trellis tiles are included so that no flag can hide one.
    all.setBox(Box3(0, 0, 0, 1024, 256, 1024));
    all.includeEthereal = all.includeTrellis = 1;
    map->runSearch(all);
    ASSERT_EQ(all.results.size(), 1u);
    EXPECT_EQ(all.results[0]->position.x, 520);
}

TEST(MapManagerTest, tileFileNamesAreFoundWithoutRegardToCase) {
    MapManager map;
    const std::uint16_t id = map.addLoadedTile("tiles/Wall.til", maptest::makeTile(6, 30, 1));
    EXPECT_EQ(id, 1);
    EXPECT_EQ(map.findTileFile("TILES/wall.TIL"), 1);
    EXPECT_EQ(map.findTileFile("tiles/other.til"), 0);
    EXPECT_EQ(map.findTileFile(String()), 0);
    EXPECT_STREQ(map.getTileFileName(1).c_str(), "tiles/Wall.til");
    EXPECT_TRUE(map.getTileFileName(9).empty());

    // Removing entry 0 or an id beyond the table does nothing.
    map.removeTileFile(0);
    map.removeTileFile(7);
    EXPECT_NE(map.getTile(0), nullptr);
    map.removeTileFile(1);
    EXPECT_TRUE(map.getTileFileName(1).empty());
    EXPECT_EQ(map.getTile(1), nullptr);
    // Removal empties the entry but keeps its place, so the ids of other tiles do not shift.
    EXPECT_EQ(map.getTileCount(), 2);
}

TEST(MapManagerTest, emptyTilesAreThoseMissingOrWithAZeroSize) {
    MapManager map;
    const std::uint16_t solid = map.addLoadedTile("a.til", maptest::makeTile(6, 1, 6));
    // One zero extent, here in z, is enough to make a tile empty.
    const std::uint16_t flat = map.addLoadedTile("b.til", maptest::makeTile(6, 1, 0));
    EXPECT_TRUE(map.isEmptyTile(0));
    EXPECT_FALSE(map.isEmptyTile(solid));
    EXPECT_TRUE(map.isEmptyTile(flat));
    EXPECT_TRUE(map.isEmptyTile(50));
}

// The file manager over a fresh folder.
class MapFilesTest : public ::testing::Test {
protected:
    // The file manager is shared by the process, so it is reset and pointed at this test's own
    // temporary folder, and reset again afterwards.
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(folder.path().c_str()));
    }
    void TearDown() override { fileManager().resetForTests(); }

    // Writes a default sprite in the real file format. It is first serialised into memory, and the
    // disk file is only made if the stream reports no error.
    void writeSprite(const std::string& name) {
        Ref<Sprite> sprite = makeRef<Sprite>();
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        sprite->write(out);
        ASSERT_TRUE(out.good());
        // The length is passed along because the binary data may contain zero bytes, at which a
        // plain C string would end.
        folder.write(name, std::string(file->text().c_str(), file->text().length()));
    }

    testsupport::TempDir folder;
};

TEST_F(MapFilesTest, aSpriteIsLoadedOnceAndMissingFilesStayZero) {
    writeSprite("sprites/circle.spr");
    MapManager map;
    const std::uint16_t id = map.getSpriteId("sprites/circle.spr");
    EXPECT_EQ(id, 1);
    EXPECT_EQ(map.getSpriteCount(), 2);
    EXPECT_STREQ(map.getSprite(id)->fileName().c_str(), "sprites/circle.spr");
    // The same file in other case answers the existing id, so no second entry is made.
    EXPECT_EQ(map.getSpriteId("SPRITES/Circle.SPR"), id);
    EXPECT_EQ(map.getSpriteCount(), 2);

    // A failed load is remembered by name and takes no place in the table.
    EXPECT_EQ(map.getSpriteId("sprites/missing.spr"), 0);
    writeSprite("sprites/missing.spr");  // appears later: not retried
    EXPECT_EQ(map.getSpriteId("sprites/missing.spr"), 0);
    EXPECT_EQ(map.getSpriteCount(), 2);

    // A file that exists but cannot be read as a sprite is treated like a missing one.
    folder.write("sprites/bad.spr", "not a sprite");
    EXPECT_EQ(map.getSpriteId("sprites/bad.spr"), 0);
    EXPECT_EQ(map.getSpriteCount(), 2);
}

TEST_F(MapFilesTest, findFileAnswersThePathOrTheFileBelowTheFolder) {
    folder.write("tiles/a.til", "x");
    folder.write("base/deep/er/b.til", "x");
    MapManager map;
    EXPECT_STREQ(map.findFile("tiles/a.til", "base/").c_str(), "tiles/a.til");
    // Only the file name b.til is looked for; the old folders are dropped and the search goes down
    // through all levels. The next line shows that the slash after the folder is optional.
    EXPECT_STREQ(map.findFile("old/place/b.til", "base/").c_str(), "base/deep/er/b.til");
    EXPECT_STREQ(map.findFile("old/place/b.til", "base").c_str(), "base/deep/er/b.til");
    EXPECT_TRUE(map.findFile("old/c.til", "base/").empty());
}

TEST_F(MapFilesTest, findFileDoesNotFollowSymbolicLinks) {
    folder.write("base/sub/keep.txt", "x");
    // The link leads back to a folder above itself, so a search that followed it would go round
    // the loop instead of ending with an empty answer.
    std::filesystem::create_directory_symlink(folder.path() / "base", folder.path() / "base/sub/loop");
    MapManager map;
    EXPECT_TRUE(map.findFile("x/none.til", "base/").empty());
}

TEST_F(MapFilesTest, aFolderThatCannotBeListedWarnsAndCountsAsNotFound) {
    testsupport::WarningCapture warnings;
    MapManager map;
    EXPECT_TRUE(map.findFile("x/none.til", "nowhere/").empty());
    EXPECT_TRUE(warnings.contains("could not get folder information"));
    EXPECT_TRUE(warnings.contains("map/map_manager(480)"));
}

TEST(MapPlayAreaTest, tilesOutsideThePlayAreaAreFlaggedAndInsideOnesCleared) {
    auto map = maptest::makeMap(512, 512);
    // Starts with the flag set, to show that flagging also clears tiles that now lie inside.
    MapObjectCore* inside = placeTile(*map, 1, {0, 0, 0}, {8, 1, 8}, TileFlag::kOutsideArea);
    MapObjectCore* edge = placeTile(*map, 1, {504, 0, 504}, {512, 1, 512});
    // Reaches from 508 to 516, past the edge at 512, and is flagged although part of it is inside.
    // The tile ending exactly at 512 is not.
    MapObjectCore* across = placeTile(*map, 1, {508, 0, 0}, {516, 1, 8});
    map->setPlayArea(Box3(0, 0, 0, 512, 0, 512));
    // The area is set in map units but kept in world units: 512 x 0.25 = 128.
    EXPECT_EQ(map->getPlayArea()[2], 128.0f);
    map->flagTilesOutsideArea();
    EXPECT_EQ(inside->flags & TileFlag::kOutsideArea, 0);
    EXPECT_EQ(edge->flags & TileFlag::kOutsideArea, 0);
    EXPECT_NE(across->flags & TileFlag::kOutsideArea, 0);
}

}  // namespace

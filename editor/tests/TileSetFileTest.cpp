// Tile-set files: what is written, what reads back, and what a reader of
// hand-made or damaged files makes of them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/TileSetFile.h"
#include "editor/tests/EditorFixture.h"
#include "game/world/World.h"

namespace {

// Both names are relative to the data folder and must belong to real tile files there, because the
// reader skips names it cannot find.
constexpr const char* kGroundName = "tiles/skirmish_ground.til";
constexpr const char* kWallName = "tiles/skirmish_wall_x.til";

// The set under test lives in the global editorstate variables, not in this class. chooseSet
// writes it directly, the reader and writer work on it, and setNames turns its ids back into file
// names through the map, so tests can compare names in order.
class TileSetFileTest : public editortest::EditorTest {
protected:
    TileSetFileTest() {
        theWorld->map.createGrid(Box3(0, 0, 0, 256, 0, 256));
        // The folder has to exist before writeFile runs, since an ofstream creates the file but
        // not its folders.
        std::filesystem::create_directories(dataFolder() / "editor" / "tileSets");
    }
    MapManager& map() { return theWorld->map; }
    // Binary mode keeps carriage returns and line feeds exactly as given, which the layout test
    // depends on.
    void writeFile(const std::string& relative, const std::string& bytes) {
        std::ofstream out(dataFolder() / relative, std::ios::binary);
        out << bytes;
    }
    // The last index is stored, not a count: three ids give 2 and an empty list gives -1. Nothing
    // checks the length, so a caller must not pass more ids than the set has slots. Slots past the
    // last index keep their old values.
    void chooseSet(const std::vector<std::uint16_t>& ids) {
        for (std::size_t i = 0; i < ids.size(); ++i) editorstate::tilePlacementSet[i] = ids[i];
        editorstate::tilePlacementLast = static_cast<std::int32_t>(ids.size()) - 1;
    }
    std::vector<std::string> setNames() {
        std::vector<std::string> names;
        // The bound is inclusive because it is the last index; at -1 the loop does not run and the
        // result is empty.
        for (std::int32_t i = 0; i <= editorstate::tilePlacementLast; ++i) {
            const String name = map().getTileFileName(
                static_cast<std::uint16_t>(editorstate::tilePlacementSet[static_cast<std::size_t>(i)]));
            names.emplace_back(name.c_str(), name.length());
        }
        return names;
    }
};

TEST_F(TileSetFileTest, writesTheHeaderAndOneNamePerLineAndReadsBackEqual) {
    const std::uint16_t ground = map().addTileFile(String(kGroundName));
    const std::uint16_t wall = map().addTileFile(String(kWallName));
    // The ground tile appears twice to show that order and duplicates survive the round trip.
    chooseSet({ground, wall, ground});
    ASSERT_TRUE(tilesetfile::writeTileSet(String("editor/tileSets/mixed.tse"), map()));
    EXPECT_EQ(fileBytes("editor/tileSets/mixed.tse"),
              "SavedTileSetV1.0\ntiles/skirmish_ground.til\ntiles/skirmish_wall_x.til\ntiles/skirmish_ground.til\n");

    // Shrinks the set to one other entry, so the read has to replace it: three names are expected
    // afterwards, not four.
    chooseSet({wall});
    std::int32_t appended = -1;
    ASSERT_TRUE(tilesetfile::readTileSet(String("editor/tileSets/mixed.tse"), map(), appended));
    EXPECT_EQ(appended, 3);
    EXPECT_EQ(setNames(), (std::vector<std::string>{kGroundName, kWallName, kGroundName}));
    // Known names are not added a second time.
    EXPECT_EQ(editorstate::tilePlacementSet[0], ground);
}

TEST_F(TileSetFileTest, anyWhiteSpaceLayoutReadsLikeLineFeeds) {
    struct Layout {
        const char* name;
        const char* bytes;
    };
    // Each layout holds the same two names. The last one puts an empty quoted word between them,
    // which must not count as a name, and two layouts end without any white space after the final
    // name.
    const Layout layouts[] = {
        {"line feeds", "SavedTileSetV1.0\ntiles/skirmish_ground.til\ntiles/skirmish_wall_x.til\n"},
        {"spaces", "SavedTileSetV1.0 tiles/skirmish_ground.til tiles/skirmish_wall_x.til"},
        {"carriage returns", "SavedTileSetV1.0\rtiles/skirmish_ground.til\rtiles/skirmish_wall_x.til\r"},
        {"crlf and blank lines",
         "SavedTileSetV1.0\r\n\r\n\ttiles/skirmish_ground.til\r\n\r\ntiles/skirmish_wall_x.til"},
        {"quoted words", "SavedTileSetV1.0 \"tiles/skirmish_ground.til\" \"\" \"tiles/skirmish_wall_x.til\"\n"},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        writeFile("editor/tileSets/layout.tse", layout.bytes);
        std::int32_t appended = 0;
        ASSERT_TRUE(tilesetfile::readTileSet(String("editor/tileSets/layout.tse"), map(), appended));
        // The count stays 2 on every pass because each read starts the set afresh instead of
        // adding to the previous one.
        EXPECT_EQ(appended, 2);
        EXPECT_EQ(setNames(), (std::vector<std::string>{kGroundName, kWallName}));
    }
}

// A file without the exact header, case included, is refused before the set is touched. Once the
// header is accepted the old set is gone, even if no name in the file can be used.
TEST_F(TileSetFileTest, rejectedFilesLeaveTheSetAndSkippedNamesEmptyIt) {
    const std::uint16_t ground = map().addTileFile(String(kGroundName));
    chooseSet({ground, ground});
    std::int32_t appended = 0;
    writeFile("editor/tileSets/lower.tse", "savedtilesetv1.0\ntiles/skirmish_wall_x.til\n");
    EXPECT_FALSE(tilesetfile::readTileSet(String("editor/tileSets/lower.tse"), map(), appended));
    EXPECT_FALSE(tilesetfile::readTileSet(String("editor/tileSets/absent.tse"), map(), appended));
    writeFile("editor/tileSets/empty.tse", "");
    EXPECT_FALSE(tilesetfile::readTileSet(String("editor/tileSets/empty.tse"), map(), appended));
    EXPECT_EQ(setNames(), (std::vector<std::string>{kGroundName, kGroundName}));

    // Unknown, missing, and outside the data tree (a real tile file beside it): none is taken.
    {
        // A real tile file is copied, so its refusal can only come from where it lies and not from
        // bad contents. The inner block closes both streams, which flushes the copy before the
        // reader runs.
        std::ifstream tile(std::string(QEL_STARTER_DATA) + "/" + kGroundName, std::ios::binary);
        std::ofstream outside(drive.path() / "outside.til", std::ios::binary);
        outside << tile.rdbuf();
    }
    // The outside file is named in three ways: by a leading "..", by a path that enters tiles and
    // climbs out again, and by its absolute path.
    writeFile("editor/tileSets/unknown.tse",
              "SavedTileSetV1.0\ntiles/nothing.til\n../outside.til\ntiles/../../outside.til\n" +
                  (drive.path() / "outside.til").string() + "\n/etc/passwd\n");
    // Skipped names are not an error: the read succeeds with a count of 0 and leaves the set
    // empty, with last index -1 and the first slot zeroed.
    ASSERT_TRUE(tilesetfile::readTileSet(String("editor/tileSets/unknown.tse"), map(), appended));
    EXPECT_EQ(appended, 0);
    EXPECT_EQ(editorstate::tilePlacementLast, -1);
    EXPECT_EQ(editorstate::tilePlacementSet[0], 0);
    // An emptied set saves as the header alone.
    ASSERT_TRUE(tilesetfile::writeTileSet(String("editor/tileSets/none.tse"), map()));
    EXPECT_EQ(fileBytes("editor/tileSets/none.tse"), "SavedTileSetV1.0\n");
}

// The 500 names are meant to outnumber the slots of the set. Surplus names are dropped and the
// read still succeeds, with the count equal to the size and the last index one below it. If the
// set grows past 500 slots, this loop has to grow too.
TEST_F(TileSetFileTest, readingStopsAtTheSetsSize) {
    std::string bytes = "SavedTileSetV1.0\n";
    for (int i = 0; i < 500; ++i) {
        bytes += i % 2 == 0 ? kGroundName : kWallName;
        bytes += '\n';
    }
    writeFile("editor/tileSets/long.tse", bytes);
    std::int32_t appended = 0;
    ASSERT_TRUE(tilesetfile::readTileSet(String("editor/tileSets/long.tse"), map(), appended));
    EXPECT_EQ(appended, static_cast<std::int32_t>(editorstate::kTilePlacementSize));
    EXPECT_EQ(editorstate::tilePlacementLast, static_cast<std::int32_t>(editorstate::kTilePlacementSize) - 1);
}

TEST_F(TileSetFileTest, aFileThatCannotBeCreatedIsReportedAsFailed) {
    const std::uint16_t ground = map().addTileFile(String(kGroundName));
    chooseSet({ground, ground});
    // The parent folders do not exist and the writer does not make them, so opening the file fails
    // and the caller gets false.
    EXPECT_FALSE(tilesetfile::writeTileSet(String("no folder/deeper/x.tse"), map()));
}

}  // namespace

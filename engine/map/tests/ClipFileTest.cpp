// Clip files: the clipboard written as text and read back into another map,
// the older form, and the search for tile files the map does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/filemanager/FileManager.h"
#include "engine/map/ClipFile.h"
#include "engine/map/MapManager.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/map/tests/MapTestScene.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

using testsupport::WarningCapture;

namespace {

// The group and id are non-zero so that a load which carried them over would show: the first test
// expects both to be 0 in what it reads back.
MapObjectCore at(std::uint16_t tileId, Integer3 position) {
    MapObjectCore c;
    c.tileId = tileId;
    c.position = position;
    c.manualGroup = 7;
    c.uniqueId = 99;
    return c;
}

/// Drive C for the clip files, the tile files below a search folder, and a
/// dialog that records how it was asked.
class ClipFileTest : public ::testing::Test {
protected:
    // The search path makes relative names such as "tiles/a.til" resolve inside the data folder,
    // so a clip naming a or b loads without the dialog.
    void SetUp() override {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(data.path().c_str()));
        writeTile("tiles/a.til");
        writeTile("tiles/b.til");
        // The path comes in as the dialog's starting value and goes out as the choice, so it is
        // recorded before it is overwritten. An empty answer plays the user cancelling and leaves
        // the path alone.
        ClipFile::setOpenFileBox([this](WWindow* parent, String& path, const String& title) {
            asked.push_back(std::string(path.c_str()) + "|" + title.c_str());
            askedParent = parent;
            if (answer.empty()) return false;
            path = String(answer.c_str());
            return true;
        });
    }
    // The installed dialog captures this fixture and is held outside it, so it has to go before
    // the fixture does.
    void TearDown() override {
        ClipFile::resetForTests();
        fileManager().resetForTests();
    }

    void writeTile(const std::string& relative) {
        data.write(relative, mapfiletest::tileFile(*maptest::makeTile(6, 4, 6)));
    }
    std::vector<MapObjectCore> clipboard(const MapManager& map) const {
        std::vector<MapObjectCore> out;
        map.getClipboard(out);
        return out;
    }

    testsupport::TempDrive drive;
    testsupport::TempDir data;
    // One "path|title" entry per dialog opened, so the size also counts how often the user was
    // asked.
    std::vector<std::string> asked;
    WWindow* askedParent = nullptr;
    std::string answer;
};

TEST_F(ClipFileTest, aSavedClipReadsBackIntoAnotherMapByTileName) {
    MapManager source;
    const std::uint16_t a = source.addLoadedTile(String("tiles/a.til"), maptest::makeTile(6, 4, 6));
    const std::uint16_t b = source.addLoadedTile(String("tiles/b.til"), maptest::makeTile(6, 4, 6));
    // The list runs b, a, b, against the order of the ids and with a repeat, so the file shows one
    // line per object in clipboard order. 2147483647 is the largest 32-bit coordinate and must
    // survive the trip through text.
    source.setClipboard({at(b, Integer3(1, 2, 3)), at(a, Integer3(-40, 128, 2147483647)), at(b, Integer3(9, 0, 9))});
    ASSERT_TRUE(source.saveClip(String("/c:/clip.txt")));
    EXPECT_EQ(drive.read("clip.txt"),
              "SavedClipV1.4\r\n"
              "Integer3( 1, 2, 3 ) \"tiles/b.til\"\r\n"
              "Integer3( -40, 128, 2147483647 ) \"tiles/a.til\"\r\n"
              "Integer3( 9, 0, 9 ) \"tiles/b.til\"\r\n");

    // The target knows b (in another letter case) under another id, and not a.
    MapManager target;
    // A grid of 8 would move (1, 2, 3) if loading snapped positions.
    target.setGridSnap(8);
    target.addLoadedTile(String("tiles/other.til"), maptest::makeTile(1, 1, 1));
    const std::uint16_t knownB = target.addLoadedTile(String("TILES/B.TIL"), maptest::makeTile(6, 4, 6));
    // The object already there must be replaced, not added to: three are expected after the load,
    // not four.
    target.setClipboard({at(1, Integer3())});
    ASSERT_TRUE(target.loadClip(String("/c:/clip.txt"), nullptr));
    EXPECT_TRUE(asked.empty());
    // The count includes one entry the map holds before any tile is added: that one, other, B and
    // a make 4, which gives a the id 3.
    ASSERT_EQ(target.getTileCount(), 4) << "a is added once, b not at all";
    EXPECT_EQ(target.getTileFileName(3), String("tiles/a.til"));
    // The tile itself must have been loaded from the data folder, not merely its name entered.
    ASSERT_NE(target.getTile(3), nullptr);

    const std::vector<MapObjectCore> loaded = clipboard(target);
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].tileId, knownB);
    EXPECT_EQ(loaded[0].position, Integer3(1, 2, 3)) << "taken as written, not snapped";
    EXPECT_EQ(loaded[1].tileId, 3);
    EXPECT_EQ(loaded[1].position, Integer3(-40, 128, 2147483647));
    EXPECT_EQ(loaded[2].tileId, knownB);
    // A clip line holds only a position and a tile name, so the 7 and 99 set by at() are not
    // restored.
    for (const MapObjectCore& c : loaded) {
        EXPECT_EQ(c.manualGroup, 0);
        EXPECT_EQ(c.uniqueId, 0);
        EXPECT_EQ(c.state, 0);
    }
}

TEST_F(ClipFileTest, anEmptyClipboardSavesTheVersionLineAloneAndLoadsEmpty) {
    MapManager map;
    ASSERT_TRUE(map.saveClip(String("/c:/empty.clp")));
    EXPECT_EQ(drive.read("empty.clp"), "SavedClipV1.4\r\n");
    // Fills the clipboard first, so that its being empty afterwards is the work of the load, which
    // still counts as a success.
    map.setClipboard({at(0, Integer3())});
    EXPECT_TRUE(map.loadClip(String("/c:/empty.clp"), nullptr));
    EXPECT_FALSE(map.hasClipboard());
}

TEST_F(ClipFileTest, theOlderFormDropsFourCharactersOfEveryName) {
    // Whatever the four characters are, they go: c, colon and two backslashes in the first name,
    // "abcd" in the second. The second line also shows that leading blanks, missing blanks inside
    // the brackets and a missing final line break are accepted.
    drive.write("old.clp",
                "SavedClipV1.3\r\nInteger3( 1, 2, 3 ) \"c:\\\\tiles/a.til\"\r\n  Integer3(4,5,6) \"abcdtiles/b.til\"");
    MapManager map;
    ASSERT_TRUE(map.loadClip(String("/c:/old.clp"), nullptr));
    const std::vector<MapObjectCore> loaded = clipboard(map);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(map.getTileFileName(loaded[0].tileId), String("tiles/a.til"));
    EXPECT_EQ(loaded[0].position, Integer3(1, 2, 3));
    EXPECT_EQ(map.getTileFileName(loaded[1].tileId), String("tiles/b.til"));
    EXPECT_EQ(loaded[1].position, Integer3(4, 5, 6));
}

TEST_F(ClipFileTest, unknownTilesAreSearchedBelowOneFolderTheUserPicksOnce) {
    drive.write("art/x/tiles/m1.til", mapfiletest::tileFile(*maptest::makeTile(2, 2, 2)));
    // The clip calls this one "lost/m2.til", a folder that does not exist here, so it can be found
    // only by its bare file name.
    drive.write("art/y/m2.til", mapfiletest::tileFile(*maptest::makeTile(3, 3, 3)));
    drive.write("clip.clp",
                "SavedClipV1.4\r\nInteger3( 1, 0, 1 ) \"tiles/m1.til\"\r\n"
                "Integer3( 2, 0, 2 ) \"tiles/a.til\"\r\n"
                "Integer3( 3, 0, 3 ) \"lost/m2.til\"\r\n");
    // No such file is written: only the folder of the choice matters, as the place where the
    // search starts.
    answer = "/c:/art/anything.til";
    MapManager map;
    // The test dialog only stores this pointer for comparison, so no window needs to exist at the
    // address.
    auto* parent = reinterpret_cast<WWindow*>(0x1000);
    ASSERT_TRUE(map.loadClip(String("/c:/clip.clp"), parent));
    // Two tiles are unknown, m1 and m2, yet there is a single entry: the folder picked for the
    // first serves the second.
    ASSERT_EQ(asked, std::vector<std::string>{"tiles/.til|Find base search directory"});
    EXPECT_EQ(askedParent, parent);

    const std::vector<MapObjectCore> loaded = clipboard(map);
    ASSERT_EQ(loaded.size(), 3u);
    const std::string first = map.getTileFileName(loaded[0].tileId).c_str();
    const std::string third = map.getTileFileName(loaded[2].tileId).c_str();
    EXPECT_NE(first.find("art/x/tiles/m1.til"), std::string::npos) << first;
    EXPECT_NE(third.find("art/y/m2.til"), std::string::npos) << third;
    // m2 was written with sides of 3 and m1 with sides of 2, so the size tells which file was
    // loaded.
    EXPECT_EQ(map.getTile(loaded[2].tileId)->size.x, 3);
    EXPECT_EQ(map.getTileFileName(loaded[1].tileId), String("tiles/a.til"));
}

TEST_F(ClipFileTest, aCancelledDialogOrATileNotFoundEmptiesTheClipboard) {
    // The first line is loadable, so an empty clipboard afterwards shows that a later failure
    // discards the objects already read.
    drive.write("clip.clp",
                "SavedClipV1.4\r\nInteger3( 2, 0, 2 ) \"tiles/a.til\"\r\nInteger3( 1, 0, 1 ) \"tiles/none.til\"\r\n");
    for (const char* choice : {"", "/c:/empty/pick.til"}) {
        answer = choice;
        asked.clear();
        MapManager map;
        map.setClipboard({at(0, Integer3())});
        WarningCapture warnings;
        EXPECT_FALSE(map.loadClip(String("/c:/clip.clp"), nullptr)) << choice;
        EXPECT_FALSE(map.hasClipboard()) << choice;
        EXPECT_EQ(asked.size(), 1u) << choice;
        // Cancelling is silent; the warning comes only when a folder was picked and the search
        // below it found nothing.
        EXPECT_EQ(warnings.contains("map/map_file(338): warning: failed to find file"), answer.size() > 0) << choice;
    }

    // Without a dialog installed the user counts as having cancelled.
    ClipFile::resetForTests();
    MapManager map;
    EXPECT_FALSE(map.loadClip(String("/c:/clip.clp"), nullptr));
}

TEST_F(ClipFileTest, filesThatAreNotClipsOrCannotBeOpenedLeaveTheClipboard) {
    // Only the version differs from a valid clip, so the refusal rests on the first line alone.
    drive.write("notes.txt", "SavedClipV1.5\r\nInteger3( 1, 2, 3 ) \"tiles/a.til\"\r\n");
    MapManager map;
    map.setClipboard({at(0, Integer3(5, 5, 5))});
    WarningCapture warnings;
    EXPECT_FALSE(map.loadClip(String("/c:/notes.txt"), nullptr));
    // Checked before the next load, whose warning lands in the same capture.
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_FALSE(map.loadClip(String("/c:/missing.clp"), nullptr));
    EXPECT_TRUE(warnings.contains("map/map_file(271): warning: Failed to open map file (/c:/missing.clp) for read"));
    ASSERT_EQ(clipboard(map).size(), 1u);
    EXPECT_EQ(clipboard(map)[0].position, Integer3(5, 5, 5));

    EXPECT_FALSE(map.saveClip(String("/c:/no/such/folder/clip.clp")));
    EXPECT_TRUE(warnings.contains("Failed to open clip file (/c:/no/such/folder/clip.clp) for write"));
}

TEST_F(ClipFileTest, aLineThatDoesNotParseEndsTheLoadWithoutAskingTheUser) {
    // In turn: a wrong keyword after a good line, a wrong separator, a coordinate that is no
    // number, and an empty name.
    const char* damaged[] = {
        "SavedClipV1.4\r\nInteger3( 1, 2, 3 ) \"tiles/a.til\"\r\nInteger( 1, 2, 3 ) \"tiles/a.til\"\r\n",
        "SavedClipV1.4\r\nInteger3( 1; 2, 3 ) \"tiles/a.til\"\r\n",
        "SavedClipV1.4\r\nInteger3( x, 2, 3 ) \"tiles/a.til\"\r\n",
        "SavedClipV1.4\r\nInteger3( 1, 2, 3 ) \"\"\r\n",
    };
    // With an answer ready, a dialog opened by mistake would be recorded in asked, which is never
    // cleared between the texts.
    answer = "/c:/pick.til";
    for (const char* text : damaged) {
        drive.write("bad.clp", text);
        MapManager map;
        WarningCapture warnings;
        EXPECT_FALSE(map.loadClip(String("/c:/bad.clp"), nullptr)) << text;
        EXPECT_FALSE(map.hasClipboard()) << text;
        EXPECT_TRUE(warnings.contains("failed to find file")) << text;
    }
    EXPECT_TRUE(asked.empty());

    // A clip cut inside its last position ends there, keeping what came before.
    drive.write("cut.clp", "SavedClipV1.4\r\nInteger3( 1, 2, 3 ) \"tiles/a.til\"\r\nInteger3( 4, 5");
    MapManager map;
    // Text that runs out after "4, 5" ends the list and succeeds, whereas the wrong character in
    // "1; 2" above fails the whole load.
    EXPECT_TRUE(map.loadClip(String("/c:/cut.clp"), nullptr));
    EXPECT_EQ(clipboard(map).size(), 1u);
}

}  // namespace

/*
 * Runs the entries of the editor's Tools menu from the click to their result in files, tiles,
 * zones or message boxes. A test prepares the level and a scratch drive, queues the dialog answers
 * with then(), picks the entry with choose(), and compares what was written or changed. The
 * answers must be queued first, since they are taken while the entry's dialogs are open. An empty
 * loop.script afterwards shows that each expected dialog came up, and clearing it keeps an unused
 * answer from reaching the next round. Derived fixtures add sound zones and actors to the same
 * setup.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "editor/WEditorZoneWindow.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/file/StringFile.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WListBox.h"
#include "engine/map/FallbackTiles.h"
#include "engine/map/tests/RecordingRender.h"
#include "engine/stream/BOStream.h"
#include "game/entity/actor/Actor.h"
#include "tests/support/WarningCapture.h"

namespace {

class EditorToolsTest : public editortest::EditorSceneTest {
protected:
    // The body of a destructor runs before the members are released, so the map lets go of the
    // render while render_ still holds it. A test may have left no world, hence the check.
    ~EditorToolsTest() override {
        if (theWorld != nullptr) theWorld->map.setRender(nullptr);
    }

    // The id must belong to a tile that is on the map.
    std::uint16_t flagsOf(std::int32_t id) { return findTile(id)->flags; }
    /// The map draws and reads tile pictures through a render that records.
    RecordingRender& useRecordingRender() {
        // The fixture keeps the reference, because the map is given only a plain pointer and uses
        // it for the rest of the test.
        render_ = makeRef<RecordingRender>();
        render_->setViewAtOrigin(Rect(0, 0, 64, 48));
        theWorld->map.setRender(render_.get());
        return *render_;
    }
    /// The data folder's files below the folder, relative to it.
    std::set<std::string> filesBelow(const std::string& folder) const {
        std::set<std::string> names;
        const std::filesystem::path root = dataFolder() / folder;
        // A folder that was never made counts as empty, so a test can check that nothing was
        // written without caring whether the folder exists.
        if (!std::filesystem::exists(root)) return names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            // Folders are left out and the names use forward slashes, so they compare equal to
            // tile names on each platform.
            if (entry.is_regular_file()) names.insert(entry.path().lexically_relative(root).generic_string());
        }
        return names;
    }
    /// A readable tile file; the tail after its record tells copies apart.
    static std::string tileFileBytes(const std::string& tail) {
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        maptest::makeTile(4, 2, 4)->write(out);
        // Built with the explicit length because a tile record is binary and may hold zero bytes,
        // at which a plain C string would end.
        return std::string(file->text().c_str(), file->text().length()) + tail;
    }
    static std::string starterBytes(const std::string& relative) {
        // Opened as binary so that the comparison with a copied file is byte for byte.
        std::ifstream in(std::filesystem::path(QEL_STARTER_DATA) / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    Ref<RecordingRender> render_;
};

TEST_F(EditorToolsTest, theTileListHasALinePerTileFileAndTheCount) {
    theWorld->map.addLoadedTile(String("tiles/roof.til"), maptest::makeTile(4, 2, 4));
    // Counts the tile added just above along with those the scene already had, as the listing
    // must.
    const std::int32_t count = theWorld->map.getTileCount();
    then([this] { chooseFile("tiles.txt"); });
    choose("Tools", "Output Tile List");
    // The expected text is built from the map's own table in index order. Both sides keep the
    // carriage return, since the file is read back as binary.
    std::string expected;
    for (std::int32_t i = 0; i < count; ++i)
        expected += dialogtest::text(theWorld->map.getTileFileName(static_cast<std::uint16_t>(i))) + "\r\n";
    expected += "The total number of tiles listed is: " + std::to_string(count) + "\r\n";
    // The dialog starts on drive C when given no path.
    std::ifstream in(drive.path() / "tiles.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    EXPECT_NE(expected.find("tiles/roof.til\r\n"), std::string::npos);
}

// The last argument of putTile selects the tile. Only the first one is selected, so the second
// shows that the flag items leave other tiles alone.
TEST_F(EditorToolsTest, flagItemsAreStepsOnTheSelectedTilesThatUndoRestores) {
    const std::int32_t chosen = putTile(Integer3(0, 0, 0), true);
    const std::int32_t other = putTile(Integer3(32, 0, 0), false);
    const std::uint16_t base = flagsOf(chosen);
    // Both bits must start clear, or setting them would prove nothing. Dont Allow Shadow sets 0x20
    // and Exit sets 0x100, which together make 0x120; Allow Shadow then clears 0x20 and leaves
    // 0x100.
    ASSERT_EQ(base & 0x120, 0);
    choose("Tools", "Dont Allow Shadow");
    choose("Tools", "Exit");
    EXPECT_EQ(flagsOf(chosen), base | 0x120);
    EXPECT_EQ(flagsOf(other), base);
    choose("Tools", "Allow Shadow");
    EXPECT_EQ(flagsOf(chosen), base | 0x100);
    EXPECT_EQ(dialogtest::text(frame->undoManager.undoName()), "Clear Wont take Shadow");
    frame->undoManager.undo();
    EXPECT_EQ(flagsOf(chosen), base | 0x120);
    // Three menu picks made three steps. The first undo brought 0x20 back, and these two take away
    // 0x100 and then 0x20.
    frame->undoManager.undo();
    frame->undoManager.undo();
    EXPECT_EQ(flagsOf(chosen), base);
}

TEST_F(EditorToolsTest, theGroupRebuildRunsOnlyOnYes) {
    putTile(Integer3(0, 0, 0));
    // No goes first: after a Yes the groups exist, and a No that wrongly built them could not be
    // noticed.
    for (const std::int32_t answer : {DialogResult::kNo, DialogResult::kYes}) {
        SCOPED_TRACE(answer);
        then([this, answer] { answerBox(answer); });
        choose("Tools", "New Group Data");
        loop.script.clear();
        const bool built = !theWorld->map.autoGroups().empty();
        EXPECT_EQ(built, answer == DialogResult::kYes);
    }
    EXPECT_EQ(dialogtest::text(theWorld->map.getGroupName(0, true)), "Defualt Group");
}

// Two rooms as the game sees them: a wall at the back and, in front of it, a
// wall whose picture covers the first one on screen.
TEST_F(EditorToolsTest, newOcclusionDataRunsOnlyOnYesAndReadsTheTilePicturesThroughTheRender) {
    RecordingRender& render = useRecordingRender();
    MapManager& map = theWorld->map;
    const std::uint16_t ground =
        map.addLoadedTile(String("tiles/ground.til"), maptest::makeTile(6, 1, 6, TileKind::Floor));
    const std::uint16_t backWall = map.addLoadedTile(String("tiles/back.til"), maptest::makeTile(1, 20, 6));
    const std::uint16_t frontWall = map.addLoadedTile(String("tiles/front.til"), maptest::makeTile(1, 20, 6));
    // Puts a tile with the corners p and q on the map and returns its id. The screen extents are
    // worked out from the offsets, so they are updated after the offsets are set and before the
    // region receives the tile.
    const auto place = [&](std::uint16_t tileId, Integer3 p, Integer3 q, Rect offsets) {
        MapObjectCore* tile = maptest::newTile(tileId, p, q);
        tile->screenOffsets = offsets;
        tile->updateScreenExtents();
        map.getRegionAt(p.x, p.z)->addTile(tile);
        return tile->uniqueId;
    };
    // Each wall gets its own piece of floor, 50 units apart on x and z, so that the rebuild puts
    // the two walls into different groups.
    place(ground, Integer3(100, 0, 100), Integer3(106, 1, 106), Rect());
    place(ground, Integer3(50, 0, 50), Integer3(56, 1, 56), Rect());
    // The back wall's picture is 20 by 20 pixels and the front wall's 40 by 40. The front offsets
    // are centred 300 pixels higher, which brings that picture over the back wall's although the
    // tiles stand far apart.
    const std::int32_t back = place(backWall, Integer3(100, 0, 100), Integer3(101, 20, 106), Rect(-10, -10, 10, 10));
    const std::int32_t front = place(frontWall, Integer3(50, 0, 50), Integer3(51, 20, 56), Rect(-20, -320, 20, -280));

    struct Case {
        const char* name;
        std::int32_t answer;
        bool slitInFront;
        bool covered;
    };
    const Case cases[] = {
        {"No leaves the level alone", DialogResult::kNo, false, false},
        {"an opaque wall in front covers the back wall", DialogResult::kYes, false, true},
        {"a slit in the front wall's picture shows it", DialogResult::kYes, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map.clearAutoGroups();
        // 9 is a marker value: after No it must still be there, and after Yes it must be gone,
        // which shows that the rebuild wrote the occlusion of both walls.
        map.forEachTile([](MapObjectCore& tile) { tile.occlusion = 9; });
        // The slit is two pixels wide, columns 25 and 26 of the front wall's picture, and runs
        // over its full height. Even so narrow a gap must keep the back wall from counting as
        // covered.
        render.setTileAlpha([&](std::uint16_t id, Point p) {
            return c.slitInFront && id == frontWall && p.x >= 25 && p.x < 27 ? 0.0f : 1.0f;
        });
        then([this, &c] { answerBox(c.answer); });
        choose("Tools", "New Occlusion Data");
        loop.script.clear();
        if (c.answer == DialogResult::kNo) {
            EXPECT_TRUE(map.autoGroups().empty());
            EXPECT_EQ(findTile(back)->occlusion, 9);
            continue;
        }
        EXPECT_EQ(dialogtest::text(map.getGroupName(0, true)), "Defualt Group");
        // Were both walls in one group, the next check could not tell a wall covered by another
        // group from one covered by its own.
        ASSERT_NE(findTile(front)->autoGroup, findTile(back)->autoGroup);
        // A tile's occlusion holds the group number of what covers it, and 0 when nothing does.
        EXPECT_EQ(findTile(back)->occlusion, c.covered ? findTile(front)->autoGroup : 0);
        EXPECT_EQ(findTile(front)->occlusion, 0);
    }
    // The callback refers to locals of this test, so it is taken out while they still exist.
    render.setTileAlpha(nullptr);
    EXPECT_FALSE(frame->isModified()) << "the rebuild leaves the history alone";

    // Without a render there are no pictures to build from: nothing changes.
    map.setRender(nullptr);
    // Drops the groups left by the last round, so that an empty list afterwards shows that none
    // were built.
    map.clearAutoGroups();
    testsupport::WarningCapture warnings;
    then([this] { answerBox(DialogResult::kYes); });
    choose("Tools", "New Occlusion Data");
    loop.script.clear();
    EXPECT_TRUE(map.autoGroups().empty());
    EXPECT_EQ(warnings.count(), 1u);
}

TEST_F(EditorToolsTest, copyMinTileSetCopiesTheLevelsTilesAndTheFallbackTilesOnce) {
    // No: nothing is purged or copied.
    then([this] { answerBox(DialogResult::kNo); });
    choose("Tools", "Copy Min Tile Set");
    // The scene starts with three loaded tiles, and answering No must keep them all.
    EXPECT_EQ(theWorld->map.getTileCount(), 3);
    EXPECT_TRUE(filesBelow("min_tile_set").empty());

    // With no tile placed only entry 0 stays, and only the fallback tiles are copied.
    then([this] { answerBox(DialogResult::kYes); });
    choose("Tools", "Copy Min Tile Set");
    EXPECT_EQ(theWorld->map.getTileCount(), 1);
    const std::string corrupt = fallbacktiles::kCorruptTilePath;
    const std::string empty = fallbacktiles::kNoTilePath;
    // The set is compared whole, so a stray extra file would fail the test as well as a missing
    // one.
    EXPECT_EQ(filesBelow("min_tile_set"), (std::set<std::string>{corrupt, empty}));
    EXPECT_EQ(fileBytes("min_tile_set/" + corrupt), starterBytes(corrupt));
    EXPECT_EQ(fileBytes("min_tile_set/" + empty), starterBytes(empty));
    EXPECT_TRUE(frame->isModified()) << "the purge drops the history";

    // The level's own tiles are copied every time, folders made as needed;
    // the fallback tiles are never replaced, so the run ends at the first one.
    const std::uint16_t roof = theWorld->map.addLoadedTile(String("tiles/deep/roof.til"), maptest::makeTile(4, 2, 4));
    // Placing the tile puts it in use; otherwise the purge would drop it before the copy.
    putTile(Integer3(0, 0, 0), false, roof);
    // The source file differs between the rounds, so the second one passes only if the copy from
    // the first is overwritten.
    for (const char* tail : {"one", "two"}) {
        SCOPED_TRACE(tail);
        const std::string bytes = tileFileBytes(tail);
        drive.write("data/tiles/deep/roof.til", bytes);
        testsupport::WarningCapture warnings;
        then([this] { answerBox(DialogResult::kYes); });
        // The second queued step closes the error box that reports the fallback tile already
        // present from the first run.
        then([this] { closeTop(0); });
        choose("Tools", "Copy Min Tile Set");
        EXPECT_TRUE(loop.script.empty()) << "the error box was shown";
        loop.script.clear();
        // The tile arrives although the run stops at a fallback tile, so the level's own tiles
        // have to be copied before the fallback ones.
        EXPECT_EQ(fileBytes("min_tile_set/tiles/deep/roof.til"), bytes);
        ASSERT_EQ(warnings.count(), 1u) << testing::PrintToString(warnings.lines());
        EXPECT_TRUE(warnings.contains("Failed to copy file ")) << warnings.lines()[0];
        EXPECT_TRUE(warnings.contains(corrupt)) << warnings.lines()[0];
    }
    EXPECT_EQ(filesBelow("min_tile_set").size(), 3u);
}

TEST_F(EditorToolsTest, copyMinTileSetMakesFoldersOfAnyDepth) {
    std::string name = "tiles/";
    // The name comes to 274 characters: 6 for the first folder, 80 for levels 0 to 9, 180 for
    // levels 10 to 29 and 8 for the file name. That is beyond a 256-character path buffer.
    for (int level = 0; level < 30; ++level) name += "level_" + std::to_string(level) + "/";
    name += "deep.til";
    ASSERT_GT(name.size(), 256u);
    drive.write("data/" + name, tileFileBytes("deep"));
    putTile(Integer3(0, 0, 0), false, theWorld->map.addLoadedTile(String(name.c_str()), maptest::makeTile(4, 2, 4)));
    testsupport::WarningCapture warnings;
    then([this] { answerBox(DialogResult::kYes); });
    choose("Tools", "Copy Min Tile Set");
    // The set's folder is new here, so the fallback tiles are copied without a complaint too.
    EXPECT_EQ(warnings.count(), 0u) << testing::PrintToString(warnings.lines());
    EXPECT_EQ(fileBytes("min_tile_set/" + name), tileFileBytes("deep"));
}

TEST_F(EditorToolsTest, copyMinTileSetRefusesTileNamesThatLeaveTheDataTreeBeforeChangingAnything) {
    // A real file stands where the first name leads, so a refusal can't be put down to a missing
    // source.
    drive.write("x.til", tileFileBytes("beside the data tree"));
    // The third name never leaves the data tree, yet it is refused as well: a parent step anywhere
    // in a name is enough. The others climb out, start at the root or name a drive.
    for (const char* name : {"../x.til", "tiles/../../x.til", "tiles/../x.til", "/x.til", "/c:/x.til", "c:x.til"}) {
        SCOPED_TRACE(name);
        // Gives each name a fresh level with one tile entry and no history, so the rounds don't
        // affect one another.
        frame->resetForNewLevel(WEditorMain::emptyLevelBounds());
        const std::uint16_t tile = theWorld->map.addLoadedTile(String(name), maptest::makeTile(4, 2, 4));
        putTile(Integer3(0, 0, 0), false, tile);
        // No placed tile uses this entry, so a purge would remove it. A count of 3, made up of the
        // starting entry, the odd name and this one, shows that the names are checked before the
        // purge.
        theWorld->map.addLoadedTile(String("tiles/unused.til"), maptest::makeTile(4, 2, 4));
        testsupport::WarningCapture warnings;
        then([this] { answerBox(DialogResult::kYes); });
        then([this] { closeTop(0); });
        choose("Tools", "Copy Min Tile Set");
        EXPECT_TRUE(loop.script.empty()) << "the error box was shown";
        loop.script.clear();
        EXPECT_EQ(warnings.lines(), (std::vector<std::string>{std::string("gui/wstd_dialogs(194): warning: ") +
                                                              "Failed to copy file " + name + "\n"}));
        EXPECT_TRUE(filesBelow("min_tile_set").empty());
        // This is where min_tile_set/../x.til would end up, outside the set's folder.
        EXPECT_FALSE(drive.exists("data/x.til"));
        EXPECT_EQ(theWorld->map.getTileCount(), 3) << "nothing purged";
        EXPECT_FALSE(frame->isModified());
    }
}

/// The text without its spaces and line breaks: a box wraps its lines where it must.
std::string words(const std::string& text) {
    // Text to search for has to be packed the same way, so "Failed write!" is looked up as
    // "Failedwrite!".
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

// Joins the laid-out lines before packing them, so a phrase or path that the box broke across two
// lines is still found whole.
std::string boxWords(WMessageBox& box) {
    std::string all;
    for (const MarkupLine& line : box.messageText()->markup().lines()) all += dialogtest::text(line.text);
    return words(all);
}

TEST_F(EditorToolsTest, copyMinTileSetThatCannotWriteNamesTheCopyAndTheReasonInABox) {
    // A file stands where the set's folder must go.
    drive.write("data/min_tile_set", "in the way");
    std::string shown;
    then([this] { answerBox(DialogResult::kYes); });
    // The text is copied out while the box is open, because the box is closed in the same step and
    // can't be read after the menu call.
    then([this, &shown] {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr) << "no box";
        shown = boxWords(*box);
        closeTop(0);
    });
    choose("Tools", "Copy Min Tile Set");
    EXPECT_TRUE(loop.script.empty()) << "the error box was shown";
    loop.script.clear();
    EXPECT_NE(shown.find("Failedwrite!"), std::string::npos) << shown;
    EXPECT_NE(shown.find("min_tile_set/" + std::string(fallbacktiles::kCorruptTilePath)), std::string::npos) << shown;
    EXPECT_NE(shown.find("Notadirectory"), std::string::npos) << shown;
    // The obstacle must survive: the failed copy may not replace the user's file with a folder.
    EXPECT_EQ(fileBytes("min_tile_set"), "in the way");
}

TEST_F(EditorToolsTest, makePictureWritesTheNextFreeNumberBesideTheMissionAndSaysWhere) {
    useRecordingRender();
    putTile(Integer3(0, 0, 0));
    putTile(Integer3(40, 0, 20));
    drive.write("data/missions/demo.mis", "level");
    // Number 0000 is taken by a name in capitals. The search for a free number has to ignore case
    // and go on to 0001, or the picture would overwrite this one on a drive that ignores case.
    drive.write("data/missions/DEMO - 0000.JPG", "taken");
    frame->missionPath = String("missions/demo.mis");
    testsupport::WarningCapture warnings;
    std::string told;
    // Searches the whole window tree for the box and presses its first button with a real click,
    // which ends the wait.
    then([&] {
        auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
        ASSERT_NE(box, nullptr) << "no box tells where the picture went";
        told = boxWords(*box);
        EXPECT_TRUE(driver.click(*box->buttons().front()));
    });
    choose("Tools", "Make picture");
    EXPECT_TRUE(loop.script.empty());
    EXPECT_EQ(warnings.count(), 0u);
    // Exactly one new file may appear, and the old picture keeps its name and its bytes.
    EXPECT_EQ(filesBelow("missions"), (std::set<std::string>{"demo.mis", "DEMO - 0000.JPG", "demo - 0001.jpg"}));
    EXPECT_EQ(fileBytes("missions/DEMO - 0000.JPG"), "taken");
    EXPECT_EQ(fileBytes("missions/demo - 0001.jpg").substr(0, 2), "\xFF\xD8") << "a JPEG file";
    // The search path's first folder, where every save goes, is drive C's data folder here.
    EXPECT_NE(told.find(words("/c:/data/missions/demo - 0001.jpg")), std::string::npos) << told;

    // A file where the picture's folder must be made: the box says which, and why.
    drive.write("data/shots", "in the way");
    frame->missionPath = String("shots/demo.mis");
    // Emptied so that the text of the first box can't satisfy the checks on the second.
    told.clear();
    then([&] {
        auto* box = guidrive::findWindow<WMessageBox>(*manager.root());
        ASSERT_NE(box, nullptr) << "no box for the failed write";
        told = boxWords(*box);
        EXPECT_TRUE(driver.click(*box->buttons().front()));
    });
    choose("Tools", "Make picture");
    EXPECT_TRUE(loop.script.empty());
    EXPECT_NE(told.find("Failedwrite!"), std::string::npos) << told;
    EXPECT_NE(told.find(words("data/shots: Not a directory")), std::string::npos) << told;
    EXPECT_EQ(fileBytes("shots"), "in the way");
}

TEST_F(EditorToolsTest, importSoundsFileTakesTheTablesEmittersAndMusic) {
    // One entry of each kind: a table with a single file, the music, and one overlay whose count
    // must be given. Each has to reach its own field of the world.
    drive.write("sounds.txt",
                "ambientSoundTable = \"wind\"\n"
                "wind_file_0 = \"sound/game/Tank_Idle.wav\"\n"
                "ambientMusic = \"desert\"\n"
                "numAmbientOverlays = 1\n"
                "ambientOverlay_0 = \"crickets\"\n");
    then([this] { chooseFile("sounds.txt"); });
    choose("Tools", "Import Sounds File");
    ASSERT_EQ(theWorld->ambientEmitters.size(), 1u);
    EXPECT_EQ(dialogtest::text(theWorld->ambientEmitters[0].name), "wind");
    EXPECT_EQ(dialogtest::text(theWorld->ambientMusic), "desert");
    EXPECT_EQ(theWorld->ambientOverlays, (std::vector<String>{"crickets"}));
    EXPECT_TRUE(frame->isModified());
}

class SoundZoneToolsTest : public EditorToolsTest {
protected:
    // A sound value of 0 makes a plain zone and 1 a sound zone. The x edges get values other than
    // zero so that a box lost on the way through a file shows up.
    static Zone zoneNamed(const char* name, std::uint8_t sound) {
        Zone zone;
        zone.name = name;
        zone.soundZone = sound;
        zone.x0 = 1.0f;
        zone.x1 = 5.0f;
        return zone;
    }
    static std::vector<std::string> zoneNames() {
        std::vector<std::string> names;
        for (const Zone& zone : theWorld->zones) names.push_back(dialogtest::text(zone.name));
        return names;
    }
    /// The level's sound zones "a" and "b" exported beside "missions/level.mis".
    void exportZones() {
        // The plain zone comes first and must stay out of the file, which a wrong filter or a
        // wrong count would reveal.
        theWorld->zones = {zoneNamed("plain", 0), zoneNamed("a", 1), zoneNamed("b", 1)};
        // The export takes its place and name from the browse path, swapping .mis for .szn.
        frame->browsePath = String("missions/level.mis");
        choose("Tools", "Export Sound Zones");
    }
    std::string exportedFile() {
        exportZones();
        return fileBytes("missions/level.szn");
    }
    // Goes through the file dialog like a user, so the chosen file is queued before the menu entry
    // is picked.
    void importFile(const std::string& bytes) {
        drive.write("zones.szn", bytes);
        then([this] { chooseFile("zones.szn"); });
        choose("Tools", "Import Sound Zones");
    }
    /// A level with a plain zone, a sound zone and a step in its history.
    void otherLevel() {
        theWorld->zones = {zoneNamed("plain", 0), zoneNamed("old", 1)};
        // The history is emptied before the push, so the step count is exactly 1 and a later count
        // of 0 or 1 tells whether an import dropped it.
        frame->undoManager.reset(false);
        frame->undoManager.push(std::make_unique<OperationSelectTiles>(Box3(), false));
    }
};

TEST_F(SoundZoneToolsTest, exportWritesTheSoundZonesAfterTheHeaderInTheMissionsZoneLayout) {
    theWorld->zones = {zoneNamed("a", 1)};
    frame->browsePath = String();
    choose("Tools", "Export Sound Zones");
    EXPECT_TRUE(filesBelow("missions").empty()) << "no browse path, no file";

    const std::string bytes = exportedFile();
    // A zone record: tag, version, colour, name, box, sound byte.
    const std::size_t record = 13 + 2 + 12 + (4 + 1) + 24 + 1;
    // The header takes 19 bytes: 13 for the tag with its zero, 2 for the version and 4 for the
    // count. A record with a one-letter name takes 57, so two zones make 133 bytes.
    ASSERT_EQ(bytes.size(), 19 + 2 * record);
    // The length is passed explicitly because the header has zero bytes inside, which would cut
    // the literal short.
    EXPECT_EQ(bytes.substr(0, 19), std::string("<soundZones>\0"
                                               "1\0"
                                               "\x02\0\0\0",
                                               19));
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::size_t at = 19 + i * record;
        EXPECT_EQ(bytes.substr(at, 15), std::string("<world_zone>\0"
                                                    "2\0",
                                                    15));
        // The name starts 27 bytes into the record, after tag, version and colour. It is stored as
        // a four-byte length, low byte first, followed by the letters without a closing zero.
        EXPECT_EQ(bytes.substr(at + 27, 5), std::string("\x01\0\0\0", 4) + (i == 0 ? "a" : "b"));
        EXPECT_EQ(bytes[at + record - 1], '\x01');
    }
}

// "Anywhere" always means the play area, whatever zone carries the name.
TEST_F(SoundZoneToolsTest, aSoundZoneNamedAnywhereIsExportedAsThePlayArea) {
    // Differs from the box that zoneNamed sets, so the values read back show which of the two was
    // written.
    theWorld->map.setPlayArea(2.0f, 3.0f, 40.0f, 50.0f);
    theWorld->zones = {zoneNamed("Anywhere", 1)};
    frame->browsePath = String("missions/level.mis");
    choose("Tools", "Export Sound Zones");
    importFile(fileBytes("missions/level.szn"));
    ASSERT_EQ(theWorld->zones.size(), 1u) << "the level's sound zone gave way to the file's";
    const Zone& read = theWorld->zones.back();
    EXPECT_EQ(dialogtest::text(read.name), "Anywhere");
    EXPECT_EQ((std::vector<float>{read.x0, read.z0, read.x1, read.z1}), (std::vector<float>{2.0f, 3.0f, 40.0f, 50.0f}));
    // The mark does not survive the round trip: the zone was set to 1 and is read back as 0.
    EXPECT_EQ(read.soundZone, 0);
}

TEST_F(SoundZoneToolsTest, anImportReplacesTheLevelsSoundZonesSoASecondOneDoesNotDouble) {
    // Exported before otherLevel replaces the zones, since the export works on the level as it
    // stands.
    const std::string file = exportedFile();
    otherLevel();
    // The zone window has to be on show during the import, so that its list is seen to follow the
    // change.
    frame->setMode(ZoneMode);
    flushEvents();
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        importFile(file);
        // The first run swaps "old" for the two zones of the file, and the second swaps those two
        // for themselves. The plain zone keeps its place in both.
        EXPECT_EQ(zoneNames(), (std::vector<std::string>{"plain", "a", "b"}));
        EXPECT_EQ(theWorld->zones[1].x1, 5.0f);
        EXPECT_EQ(frame->zoneWindow()->zoneList()->items().size(), 3u) << "the zone list follows";
        EXPECT_EQ(frame->undoManager.stepCount(), 0) << "the zone steps' positions moved";
        EXPECT_TRUE(frame->isModified());
    }
}

TEST_F(SoundZoneToolsTest, aDamagedOrForeignFileChangesNoZone) {
    const std::string good = exportedFile();
    // Taking off the 19-byte header and halving gives the 57 bytes of one record.
    const std::size_t record = (good.size() - 19) / 2;
    std::string wrongTag = good;
    // Byte 77 is the letter after the opening bracket of the second zone's tag. The first zone
    // remains readable, so the import must notice the fault only after it has one good zone in
    // hand.
    wrongTag[19 + record + 1] = 'x';
    std::string overCap = good;
    // Overwrites the count at offset 15. Low byte first, the four bytes read as 65537.
    overCap.replace(15, 4, std::string("\x01\x00\x01\x00", 4));
    struct Case {
        const char* name;
        std::string bytes;
        bool warns;
    };
    // Damage behind a matching header gives one warning. A file with another tag, or with no bytes
    // at all, is turned down silently. The foreign tag is as long as the real one, so the rest of
    // that file is well formed and only the tag can cause the refusal.
    const Case cases[] = {
        {"cut in the second zone", good.substr(0, good.size() - 10), true},
        {"a count the bytes cannot hold", good.substr(0, 15) + std::string("\x03\0\0\0", 4) + good.substr(19), true},
        {"a count over the cap", overCap, true},
        {"a zone with another tag", wrongTag, true},
        {"header only", good.substr(0, 15), true},
        {"another kind of file",
         std::string("<otherZones>\0"
                     "1\0",
                     15) +
             good.substr(15),
         false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        otherLevel();
        testsupport::WarningCapture warnings;
        importFile(c.bytes);
        // The old sound zone must still be there even where the file's first zone was good, so a
        // file has to be read to its end before any zone is replaced.
        EXPECT_EQ(zoneNames(), (std::vector<std::string>{"plain", "old"}));
        EXPECT_EQ(frame->undoManager.stepCount(), 1);
        EXPECT_EQ(warnings.count(), c.warns ? 1u : 0u);
    }
}

// The starter table's emitters are heard in the zones of the starter zone file.
TEST_F(SoundZoneToolsTest, theStarterSoundTableAndZoneFileImportAndBelongTogether) {
    // The file is loaded first, and the table is then read from what was loaded.
    theWorld->loadMissionSoundFile(String("missions/demo_sounds.txt"));
    theWorld->readAmbientSoundTable();
    std::set<std::string> emitterZones;
    for (const AmbientSound& emitter : theWorld->ambientEmitters) emitterZones.insert(dialogtest::text(emitter.zone));
    EXPECT_EQ(theWorld->ambientEmitters.size(), 2u);

    // Without this, zones of the scene would be counted along with those from the file.
    theWorld->zones.clear();
    importFile(starterBytes("missions/demo.szn"));
    ASSERT_EQ(theWorld->zones.size(), 2u);
    std::set<std::string> zones;
    for (const Zone& zone : theWorld->zones) {
        zones.insert(dialogtest::text(zone.name));
        EXPECT_EQ(zone.soundZone, 1);
    }
    // Equal sets check both directions: no emitter names a zone that the file lacks, and no zone
    // is left without an emitter.
    EXPECT_EQ(zones, emitterZones);
}

class ActorDumpTest : public EditorToolsTest {
protected:
    /// A level 1 character worth xp, on the map or not.
    static Actor* putActor(const char* name, std::int32_t player, std::int32_t xp, bool onMap) {
        auto* actor = Entity::createOfClass<Actor>(Actor::classType(), true);
        actor->createChildren();
        actor->uniqueId = MapObjectCore::newUniqueId();
        // The far corner is taken from the position, giving the actor a box of 2 by 8 by 2 units.
        actor->farCorner = actor->position + Integer3(2, 8, 2);
        actor->customName = name;
        actor->level = 1;
        actor->xpReward = xp;
        actor->playerIndex = player;
        actor->placeAtPoint(Vector3(20.0f, 32.0f, 20.0f));
        // This call enters the actor into the map's cells. An actor that skips it exists in the
        // world but is listed as UNBOUND.
        if (onMap) actor->updateMapCells();
        return actor;
    }
};

TEST_F(ActorDumpTest, actorsAreListedByTeamAndPlayerAndOnlyThoseOnTheMapCountTheirExperience) {
    theWorld->editorOpen = 1;
    while (theWorld->players.size() < 3) theWorld->addPlayer(Player());
    theWorld->players[1].name = "Ann";
    theWorld->players[1].info.team = 1;
    theWorld->players[2].name = "Bob";
    // Bob's team number 9 has no team set up by this test; the dump lists him under Blue, after
    // Ann.
    theWorld->players[2].info.team = 9;
    theWorld->teams[0].name = "Nobody";
    theWorld->teams[1].name = "Blue";
    // The actors are made out of order on purpose. Late comes first here and last in the dump, so
    // the order must come from team and player; within one player, the order of creation remains.
    putActor("Late", 2, 7, true);
    putActor("Lost", 1, 40, false);
    // Player -1 here and 77 further down match no player, so both actors appear directly under
    // team 0 without a player heading.
    putActor("Stray", -1, 3, true);
    putActor("Lead", 1, 100, true);
    putActor("Ghost", 77, 5, true);
    // An item is an entity but no actor, so it must appear neither in the list nor in the total.
    putItem(Vector3(10.0f, 32.0f, 10.0f));

    choose("Tools", "Dump Actors");

    const std::string team = std::string(29, '=') + "\n";
    const std::string player = "\t" + std::string(29, '-') + "\n";
    // The totals count differently: all five actors are counted, but the experience is 7 + 3 + 100
    // + 5 = 115, without the 40 of Lost, who is not on the map.
    EXPECT_EQ(drive.read("dump_actors.txt"), "\nTEAM(Nobody)\n" + team +
                                                 "\t\tName(Stray)\t\tLevel(1)\tXP(3)\n"
                                                 "\t\tName(Ghost)\t\tLevel(1)\tXP(5)\n"
                                                 "\nTEAM(Blue)\n" +
                                                 team + "\tPLAYER(Ann)\n" + player +
                                                 "\t\t**UNBOUND** Name(Lost)\t\tLevel(1)\tXP(40)\n"
                                                 "\t\tName(Lead)\t\tLevel(1)\tXP(100)\n"
                                                 "\tPLAYER(Bob)\n" +
                                                 player +
                                                 "\t\tName(Late)\t\tLevel(1)\tXP(7)\n"
                                                 "\n\n=====Total Actors: 5, Total XP: 115=====\n");
}

}  // namespace

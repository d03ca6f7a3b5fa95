/*
 * Tests the tile tool's main window: listing and opening tiles, saving, copying values between
 * controls and tile, and quitting. Tiles are written to the temporary drive, then opened through
 * the list or by path, and results are read from the tool, its controls and the files. Tests often
 * set a control and call its handler with a null event in place of real input. Dialogs open inside
 * the call under test, so their scripted answer has to be queued before that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "tile/WTileAnimation.h"
#include "tile/tests/TileToolFixture.h"

namespace {

using tiletool::plain;
using tiletool::TileToolTest;

// Codes handed to the fixture's key(): 26 steps to the previous row, 27 to the next.
constexpr std::uint8_t kUpKey = 26;
constexpr std::uint8_t kDownKey = 27;

class TileMainTest : public TileToolTest {
protected:
    std::string shownFile() { return plain(tool->fileNameText()->text()); }
    /// Lists the folder again and opens the entry.
    void selectEntry(std::int32_t index) {
        // The index counts rows already in the list, so a test that has just written files calls
        // refreshFileList() first.
        tool->fileList()->selectIndex(index, false);
        tool->openSelectedTile();
    }
};

TEST_F(TileMainTest, theListShowsTheTileFilesAndArrowsOpenTheirNeighboursStoppingAtTheEnds) {
    writeTile("alpha", 10);
    writeTile("beta", 20);
    // The fixture opened the tool before these files existed, so the folder has to be read again.
    tool->refreshFileList();
    ASSERT_EQ(tool->fileList()->items().size(), 2u) << "readme.txt is no tile";
    selectEntry(0);
    EXPECT_EQ(tool->tile()->size.x, 10);
    EXPECT_EQ(shownFile(), "tiles/alpha.til");
    // From row 0, Down opens beta in row 1 and the second Down stays there. The first Up returns
    // to row 0 and the second stays there.
    key(kDownKey);
    EXPECT_EQ(tool->tile()->size.x, 20);
    key(kDownKey);
    EXPECT_EQ(tool->fileList()->getSelectedIndex(), 1) << "nothing past the last";
    key(kUpKey);
    key(kUpKey);
    EXPECT_EQ(tool->fileList()->getSelectedIndex(), 0);
    // Up on the first opens it again: a change in the tool is replaced by the file's value.
    tool->tile()->size.x = 99;
    // The 99 was written straight into the tile, which leaves the modified flag unset. With the
    // flag set, opening an entry would first save the 99 to the file.
    key(kUpKey);
    EXPECT_EQ(tool->tile()->size.x, 10);
}

TEST_F(TileMainTest, withAnOwnFolderBeforeTheStarterDataTheListShowsTheDataTreesTilesAndARowClickedOpensOne) {
    // As the guide sets an author up: an empty own folder first, the starter data second.
    std::filesystem::create_directories(drive.path() / "own");
    // Folders in the search path are separated by a semicolon. The fixture's data folder is no
    // longer among them, so the rows can't come from there.
    fileManager().setSearchPath(String(((drive.path() / "own").string() + ";" + QEL_STARTER_DATA).c_str()));
    // A new tool is opened so that its list is built under the new search path.
    delete tool;
    tool = openTileTool(manager.root(), [this] { ++leaves; });
    flushEvents();

    std::vector<std::string> rows;
    WStdItem* noTile = nullptr;
    for (WListItem* item : tool->fileList()->items()) {
        auto* row = static_cast<WStdItem*>(item);
        rows.push_back(plain(row->itemText()));
        if (rows.back() == "SPECIAL_no_tile") noTile = row;
    }
    EXPECT_NE(std::find(rows.begin(), rows.end(), "skirmish_wall_x"), rows.end())
        << "the starter data's tiles, not an empty list of a folder a fresh machine lacks";
    ASSERT_NE(noTile, nullptr);
    // A real click on the row, without selectEntry(), has to open the tile by itself.
    click(noTile);
    flushEvents();
    EXPECT_EQ(shownFile(), "tiles/SPECIAL_no_tile.til");
    EXPECT_FALSE(tool->modified);
}

TEST_F(TileMainTest, anotherEntryWhileModifiedSavesTheCurrentTileFirstWithoutAsking) {
    writeTile("alpha", 10);
    const std::string betaBytes = writeTile("beta", 20);
    tool->refreshFileList();
    selectEntry(0);
    tool->sizeBox(0)->setValue(33);
    // The event is null, so the new size has to come from the box. This sets the tile to 33 and
    // marks it as modified.
    tool->onSizeChanged(nullptr);
    ASSERT_TRUE(tool->modified);
    selectEntry(1);
    EXPECT_TRUE(boxTitles.empty()) << "no question";
    EXPECT_EQ(tool->tile()->size.x, 20);
    // The pending change belongs to alpha, so beta's file must keep its bytes although beta is the
    // row being opened.
    EXPECT_EQ(drive.read("data/tiles/beta.til"), betaBytes);
    selectEntry(0);
    EXPECT_EQ(tool->tile()->size.x, 33) << "alpha was saved with the change";
}

TEST_F(TileMainTest, aNamelessModifiedTileAsksSaveAsAndCancelKeepsItShown) {
    writeTile("alpha", 10);
    tool->refreshFileList();
    tool->sizeBox(0)->setValue(7);
    tool->onSizeChanged(nullptr);
    // Queued first, because selectEntry() opens the Save As dialog and returns only after it is
    // answered. Cancelling also gives up opening alpha, so the size stays 7 instead of becoming
    // 10.
    cancelFile();
    selectEntry(0);
    ASSERT_EQ(dialogTitles.size(), 1u);
    EXPECT_EQ(dialogTitles[0], "Save As");
    EXPECT_EQ(tool->tile()->size.x, 7);
    EXPECT_TRUE(tool->modified);
    EXPECT_FALSE(drive.exists("tiles/.til"));
}

TEST_F(TileMainTest, afterNewSaveWritesNothingAndSaveAsStartsAtTheNamelessTile) {
    // The program's data tree, where "tiles/" lies.
    drive.write("data/tiles/alpha.til", "");
    fileManager().setSearchPath(String((drive.path() / "data").string().c_str()));
    EXPECT_EQ(plain(tool->currentFile), "tiles/.til");
    EXPECT_FALSE(tool->modified);
    EXPECT_EQ(tool->tile()->size, (TileSize{1, 1, 1}));
    EXPECT_EQ(tool->tile()->footPosition, Point(20, 20));
    // For an untouched nameless tile, saveCurrent(false) reports success without a dialog. Passing
    // true asks for a name even so, and a cancelled dialog gives false.
    EXPECT_TRUE(tool->saveCurrent(false));
    EXPECT_TRUE(dialogTitles.empty());
    cancelFile();
    EXPECT_FALSE(tool->saveCurrent(true));
    ASSERT_EQ(dialogTitles.size(), 1u);
    EXPECT_EQ(dialogTitles[0], "Save As");
    EXPECT_EQ(dialogFolders[0], "/c:/data/tiles") << "the data tree's tile folder";
}

TEST_F(TileMainTest, aSizeOf300IsStoredAs44AndAnUnsavedTypeLeavesTheTile) {
    // A size is stored in one byte, so 300 keeps its low eight bits: 300 - 256 = 44.
    tool->sizeBox(1)->setValue(300);
    tool->onSizeChanged(nullptr);
    EXPECT_EQ(tool->tile()->size.y, 44);
    EXPECT_TRUE(tool->modified);

    const std::uint8_t kind = tool->tile()->kind;
    tool->typeList()->setSelectedIndex(3);
    tool->materialList()->setSelectedIndex(4);
    // A changed list marks the tile as modified but leaves kind and material alone;
    // applyControls() copies the selected indexes, 3 and 4, into them.
    tool->onListChanged(nullptr);
    EXPECT_EQ(tool->tile()->kind, kind);
    EXPECT_EQ(tool->tile()->material, 0);
    EXPECT_EQ(plain(tool->modifiedMarker()->text()), "M");
    tool->applyControls();  // what every save runs
    EXPECT_EQ(tool->tile()->kind, 3);
    EXPECT_EQ(tool->tile()->material, 4);
}

TEST_F(TileMainTest, flagBoxesSetTheirBitsAndKeepTheBitsWithoutABox) {
    tool->tile()->flags = TileFlag::kNeverPops | TileFlag::kAnimated;
    // Brings the boxes in line with the flags just written, so that the clicks below start from
    // the tile's real state.
    tool->showTile();
    for (std::size_t n = 0; n < WTileMain::kFlagBoxCount; ++n) tool->flagBox(n)->setChecked(true, true);
    flushEvents();
    EXPECT_EQ(tool->tile()->flags, TileFlag::kTileBits) << "every box on, the other bits kept";
    // Box 1 stands for kCover, so unchecking it has to clear that bit.
    tool->flagBox(1)->setChecked(false, true);
    flushEvents();
    EXPECT_EQ(tool->tile()->flags & TileFlag::kCover, 0);
}

TEST_F(TileMainTest, aSavedTileReopensEqualAndAFailedOpenKeepsTheTile) {
    const std::string bytes = writeTile("alpha", 10);
    ASSERT_TRUE(tool->openTile("tiles/alpha.til"));
    EXPECT_FALSE(tool->modified);
    EXPECT_EQ(tool->tile()->flags, TileFlag::kCover | TileFlag::kNeverPops);
    EXPECT_TRUE(tool->flagBox(1)->isChecked());
    EXPECT_EQ(tool->typeList()->getSelectedIndex(), 1);
    ASSERT_TRUE(tool->saveTile("tiles/copy.til"));
    // Equal bytes show that opening and saving lose nothing, the frame and its offset included.
    // Saving also makes the copy the current file, which the failed opens below must not change.
    EXPECT_EQ(drive.read("data/tiles/copy.til"), bytes);
    EXPECT_EQ(shownFile(), "tiles/copy.til");

    Tile* shown = tool->tile();
    // The tile is written before its frames, so cutting the last five bytes damages the frame data
    // at the end. The open fails late, yet must not leave a half-read tile in the tool.
    drive.write("data/tiles/broken.til", bytes.substr(0, bytes.size() - 5));
    for (const char* path : {"tiles/broken.til", "tiles/missing.til"}) {
        SCOPED_TRACE(path);
        pressButton(1);
        EXPECT_FALSE(tool->openTile(path));
        EXPECT_EQ(boxTitles.back(), "Error");
        // The same address means that the tile object itself was kept, not replaced by an equal
        // one.
        EXPECT_EQ(tool->tile(), shown);
        EXPECT_EQ(tool->tileData()->frames().size(), 1u);
        EXPECT_EQ(plain(tool->currentFile), "tiles/copy.til") << "the file last written";
    }
}

TEST_F(TileMainTest, quitWithCancelKeepsTheWindowAndTimerAndQuitWithNoLeavesNoToolBehind) {
    tool->sizeBox(0)->setValue(9);
    tool->onSizeChanged(nullptr);
    EXPECT_EQ(timeManager().repeatEntryCount(), 1u);
    // In the quit question, button 3 is Cancel and button 2 is No.
    pressButton(3);
    tool->onQuitItem(nullptr);
    EXPECT_EQ(boxTitles.back(), "Tile Editor");
    EXPECT_EQ(leaves, 0);
    EXPECT_FALSE(tool->hasState(WWindow::kDeletePending));
    EXPECT_EQ(timeManager().repeatEntryCount(), 1u) << "the timer runs on";

    pressButton(2);
    tool->onQuitItem(nullptr);
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    // Deletion is deferred: quitting calls the leave callback and stops the timer, and the window
    // is gone from the root only after this flush.
    manager.flushDeletes();
    for (WWindow* w = manager.root()->firstChild(); w != nullptr; w = w->next())
        EXPECT_EQ(dynamic_cast<WTileMain*>(w), nullptr) << "no tool stays under the title menu";
    // The tool has been deleted by now, so the pointer must not be used again.
    tool = nullptr;
}

TEST_F(TileMainTest, anUnlistableFolderWarnsAndKeepsTheList) {
    writeTile("alpha", 10);
    tool->refreshFileList();
    // Points the tool at a folder that does not exist. The failed listing must leave alpha's row
    // in place instead of emptying the list.
    tool->tileFolder = "/c:/no such folder/";
    tool->refreshFileList();
    EXPECT_EQ(tool->fileList()->items().size(), 1u);
    // Stops the test here if nothing was warned, since back() on an empty list is undefined.
    ASSERT_GE(warnings.count(), 1u);
    EXPECT_NE(warnings.lines().back().find("could not get folder information"), std::string::npos);
}

}  // namespace

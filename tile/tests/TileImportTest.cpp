/*
 * Runs the tile tool's imports against configurations and PNG renders written to a scratch drive,
 * then checks the tile in the tool, its boxes and mark, and the files on the drive. Message boxes
 * and file dialogs open inside the call under test, so a test queues its button presses and chosen
 * paths first, in the order the boxes will ask for them. The titles of the boxes shown are
 * collected and counted, which catches a missing or extra question. Several tests open or edit a
 * tile beforehand, to tell a kept tile from an imported one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/event/EventManager.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WStatus.h"
#include "engine/sprite/tests/SpriteFixtures.h"
#include "engine/status/Status.h"
#include "tile/WTileAnimation.h"
#include "tile/tests/TileToolFixture.h"

namespace {

using tiletool::plain;
using tiletool::TileToolTest;

/// Keeps the progress reports; cancelled from the report numbered cancelFrom (never by default).
class TileImportStatus : public Status {
public:
    void setText(const String& text) override { captions.push_back(plain(text)); }
    void setProgress(std::int32_t done, std::int32_t total) override {
        (void)total;
        // Only the count done is kept. The length of this list is also what isCancelled goes by,
        // so the reports must arrive for a cancel to take effect.
        reports.push_back(done);
    }
    // With cancelFrom 1 the first report gives 1 > 1, false, and the second gives 2 > 1, true: the
    // cancel falls between the first configuration and the second. A negative cancelFrom switches
    // it off.
    bool isCancelled() override { return cancelFrom >= 0 && reports.size() > static_cast<std::size_t>(cancelFrom); }
    std::int32_t cancelFrom = -1;
    std::vector<std::string> captions;
    std::vector<std::int32_t> reports;
};

class TileImportTest : public TileToolTest {
protected:
    /// A 64 x 80 render whose visible pixels are the rectangle.
    static std::string render(const Rect& visible) {
        // The fill's alpha of 255 lies above the crop limit of 25, so the import's crop is exactly
        // this rectangle. An empty rectangle leaves a picture with nothing to crop to.
        return spritetest::pngOf(spritetest::Picture(64, 80).fill(visible, spritetest::Rgba{120, 60, 30, 255}));
    }
    // The box text goes between the braces as it stands, so a test can pass any Integer3. The foot
    // is fixed at (30, 40), which the expected foot positions below are worked out from; the
    // import reads no "cover".
    static std::string config(const char* box, const char* type = "Wall") {
        return std::string("bounding_box_size = {") + box + "}\nfoot_position = {Point(30, 40)}\ntype = " + type +
               "\nmaterial = Wood\ncover = 1\n";
    }
    void write(const std::string& name, const std::string& bytes) { drive.write("renders/" + name, bytes); }
    /// Answers the next "One by One" pause, counting it.
    void answerPause() {
        then([this] { pauseStep(); });
    }
    // Runs as a step of the loop's script. If the pause is not yet the top modal window, the step
    // puts itself back at the front, ahead of the answers queued after it, and tries again.
    void pauseStep() {
        auto* box = dynamic_cast<WAnyKeyDialog*>(manager.topModal());
        if (box == nullptr) {
            loop.script.push_front([this] { pauseStep(); });
            return;
        }
        ++pauses;
        // The import ignores what the pause answers, so closing it with cancel only lets the
        // folder go on.
        box->close(DialogResult::kCancel);
    }
    TileImportStatus status;
    int pauses = 0;
};

// The crops (10, 20, 50, 60) and (12, 18, 48, 64) join to (10, 18, 50, 64), an image of 40 x 46.
// Each frame's offset is its own corner less (10, 18): (0, 2) and (2, 0). The foot moves by the
// same corner, from (30, 40) to (20, 22).
TEST_F(TileImportTest, twoFramesCropToTheirUnionMoveTheFootAndSetTheAnimatedBit) {
    write("brick.cfg", config("Integer3(300, 0, 16)"));
    write("brick.png", render(Rect(10, 20, 50, 60)));
    // The extension matches in either case. Sorted by path, "brick.png" comes before "brick01.PNG"
    // because '.' sorts before '0', which decides which frame is number 0.
    write("brick01.PNG", render(Rect(12, 18, 48, 64)));
    // Shares the base name "brick" but not the extension, so it must not become a third frame.
    write("bricks.txt", "not a render");
    ASSERT_TRUE(tool->importTileFromConfig("/c:/renders/brick.cfg"));
    const Tile& tile = *tool->tile();
    // Each axis keeps the low byte: 300 - 256 = 44. The 0 draws the warning about an empty box but
    // does not stop the import.
    EXPECT_EQ(tile.size, (TileSize{44, 0, 16}));
    EXPECT_NE(warningText().find("Empty bounding box!"), std::string::npos);
    EXPECT_EQ(tile.imageSize, Point(40, 46));
    EXPECT_EQ(tile.footPosition, Point(30 - 10, 40 - 18));
    EXPECT_EQ(tile.material, 3);
    EXPECT_EQ(tile.flags, TileFlag::kAnimated);
    ASSERT_EQ(tool->tileData()->frames().size(), 2u);
    EXPECT_EQ(tool->tileData()->frameOffsets()[0], (TileFrameOffset{0, 2}));
    EXPECT_EQ(tool->tileData()->frameOffsets()[1], (TileFrameOffset{2, 0}));
    EXPECT_EQ(tool->tileData()->frames()[0]->width(), 40);
    EXPECT_NE(tool->tileData()->palette(), nullptr);
    EXPECT_TRUE(tool->modified);
    EXPECT_EQ(tool->preview()->tile(), tool->tile());
}

TEST_F(TileImportTest, namesCountWithTheirCaseAndOneFrameLeavesTheAnimatedBitClear) {
    struct Case {
        const char* type;
        std::uint8_t kind;
    };
    // The kind is the name's place in the table, compared with its case: "Floor" is found at 1,
    // while "floor" matches nothing and falls back to 0.
    const Case cases[] = {{"Floor", 1}, {"floor", 0}, {"Roof", 4}, {"\"\"", 0}};
    write("slab.png", render(Rect(0, 0, 8, 8)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        write("slab.cfg", config("Integer3(8, 1, 8)", c.type));
        ASSERT_TRUE(tool->importTileFromConfig("/c:/renders/slab.cfg"));
        EXPECT_EQ(tool->tile()->kind, c.kind);
        // The animated bit needs at least two frames, and there is one render here.
        EXPECT_EQ(tool->tile()->flags, 0);
    }
}

// The import builds into new objects and puts the previous ones back before it shows its error
// box. The stair tile must therefore survive three failures: no render, an unreadable one and one
// with nothing visible.
TEST_F(TileImportTest, badRendersAndMissingOnesFailAndLeaveTheToolsTileFileAndMark) {
    writeTile("stair", 10);
    ASSERT_TRUE(tool->openTile("tiles/stair.til"));
    write("odd.cfg", config("Integer3(20, 20, 20)"));
    pressButton(1);
    EXPECT_FALSE(tool->importTileFromConfig("/c:/renders/odd.cfg"));
    EXPECT_EQ(boxTitles.back(), "Error");
    EXPECT_NE(warningText().find("cfg-png mismatch"), std::string::npos);
    const struct {
        // The second reason is given only as the file name and a space, so the check holds
        // whichever reason the import reports for an empty picture.
        std::string bytes;
        const char* why;
    } renders[] = {{"\x89PNG broken", "odd.png cannot be read as a picture"}, {render(Rect()), "odd.png "}};
    for (const auto& r : renders) {
        SCOPED_TRACE(r.why);
        write("odd.png", r.bytes);
        // The reason reaches the author in a box, naming the render.
        const std::size_t boxes = boxTitles.size();
        pressButton(1);
        EXPECT_FALSE(tool->importTileFromConfig("/c:/renders/odd.cfg"));
        ASSERT_EQ(boxTitles.size(), boxes + 1);
        EXPECT_EQ(boxTitles.back(), "Error");
        EXPECT_NE(warningText().find("error loading a file"), std::string::npos);
        EXPECT_NE(warningText().find(r.why), std::string::npos) << warningText();
        EXPECT_EQ(tool->tileData()->frames().size(), 1u);
        // The configuration says 20 on each axis and is read before the render fails; 10, 2, 3
        // shows that it went into the discarded tile.
        EXPECT_EQ(tool->tile()->size, (TileSize{10, 2, 3}));
        EXPECT_EQ(tool->preview()->tile(), tool->tile());
        EXPECT_EQ(tool->sizeBox(0)->getValue(), 10);
        EXPECT_EQ(plain(tool->currentFile), "tiles/stair.til");
        // The mark is set at the end of a successful import, which neither failure reaches.
        EXPECT_FALSE(tool->modified);
        EXPECT_EQ(plain(tool->modifiedMarker()->text()), "");
    }
}

/// A tile opened and changed (X set to 17), then an import that fails: the
/// tool keeps file, tile and mark, and Save writes the changed tile, not an
/// empty one, into its file. Each case fails the import its own way.
TEST_F(TileImportTest, aFailedImportThenSaveWritesTheChangedTileIntoItsOwnFile) {
    struct Case {
        const char* name;
        bool folder;     ///< Import Dir, else Import Tile
        bool pngBeside;  ///< the render is there; the wall's tile file is, and "No" keeps it
    };
    // The order matters, since both cases write to the same folder: the render added by the second
    // would let the first one's import succeed.
    const Case cases[] = {{"a configuration without its render", false, false},
                          {"a folder whose tile is not overwritten", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stairBytes = writeTile("stair", 10);
        ASSERT_TRUE(tool->openTile("tiles/stair.til"));
        tool->sizeBox(0)->setValue(17);
        // The handler is called directly, and the mark checked below is what later makes the
        // import ask about saving.
        tool->onSizeChanged(nullptr);
        ASSERT_EQ(plain(tool->modifiedMarker()->text()), "M");
        write("wall/wall.cfg", config("Integer3(20, 20, 20)"));
        if (c.pngBeside) {
            write("wall/wall.png", render(Rect(2, 2, 12, 12)));
            write("wall/wall.til", "the wall kept");
        }
        // "No" lets the import go on but leaves the tile modified. The tool then takes the boxes'
        // values into the tile before it is set aside, so the 17 can come back.
        pressButton(2);  // "Save Changes?": No
        choosePath("/c:/renders/wall/wall.cfg");
        if (c.folder) {
            pressButton(3);  // "wall exists, overwrite?": No
            click(tool, Point(50, 85));
        } else {
            pressButton(1);  // "cfg-png mismatch"
            click(tool, Point(50, 60));
        }
        flushEvents();
        // One box asks about the change and one belongs to the import. A refused overwrite does
        // not count as a failure, so the folder case adds no error box.
        ASSERT_EQ(boxTitles.size(), 2u);
        EXPECT_EQ(boxTitles.front(), "Tile Editor");
        EXPECT_EQ(plain(tool->fileNameText()->text()), "tiles/stair.til");
        EXPECT_EQ(plain(tool->modifiedMarker()->text()), "M");
        EXPECT_EQ(tool->sizeBox(0)->getValue(), 17);
        EXPECT_EQ(tool->tileData()->frames().size(), 1u);

        tool->onSaveItem(nullptr);
        EXPECT_EQ(plain(tool->modifiedMarker()->text()), "");
        EXPECT_NE(drive.read("data/tiles/stair.til"), stairBytes);
        ASSERT_TRUE(tool->openTile("tiles/stair.til"));
        EXPECT_EQ(tool->tile()->size, (TileSize{17, 2, 3}));
        EXPECT_EQ(tool->tileData()->frames().size(), 1u);
        // The wall's render would give 10 x 10, from 2 to 12 on both axes; 8 x 8 shows that the
        // stair's own image was written.
        EXPECT_EQ(tool->tile()->imageSize, Point(8, 8));
        if (c.pngBeside) {
            EXPECT_EQ(drive.read("renders/wall/wall.til"), "the wall kept");
        }
        // Each case counts its own boxes from zero.
        boxTitles.clear();
    }
}

TEST_F(TileImportTest, aChangedTileAsksSaveChangesBeforeAnImportReplacesIt) {
    struct Case {
        const char* name;
        std::int32_t button;  ///< of Yes, No, Cancel
        bool imported;
        std::uint8_t storedX;
    };
    // storedX is what the stair's file holds afterwards: 17 only when "Yes" wrote the change, else
    // the 10 it was created with.
    const Case cases[] = {{"Yes saves, then imports", 1, true, 17},
                          {"No imports over the change", 2, true, 10},
                          {"Cancel leaves the change shown", 3, false, 10}};
    write("brick.cfg", config("Integer3(8, 8, 8)"));
    write("brick.png", render(Rect(2, 2, 12, 12)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTile("stair", 10);
        // Left over from an earlier case, this file would make the check for an imported tile pass
        // or fail wrongly.
        std::filesystem::remove(drive.path() / "renders/brick.til");
        ASSERT_TRUE(tool->openTile("tiles/stair.til"));
        tool->sizeBox(0)->setValue(17);
        tool->onSizeChanged(nullptr);
        pressButton(c.button);
        // After "Cancel" the import returns before the file dialog opens, so a path queued for it
        // would have no taker.
        if (c.imported) choosePath("/c:/renders/brick.cfg");
        click(tool, Point(50, 60));
        flushEvents();
        // A single import writes over its target without asking, so the question about the change
        // is the only box.
        EXPECT_EQ(boxTitles, std::vector<std::string>{"Tile Editor"});
        EXPECT_EQ(drive.exists("renders/brick.til"), c.imported);
        EXPECT_EQ(tool->sizeBox(0)->getValue(), c.imported ? 8 : 17);
        // A successful import marks the tile modified and the save that follows clears it; after
        // "Cancel" the change is still pending.
        EXPECT_EQ(tool->modified, !c.imported);
        ASSERT_TRUE(tool->openTile("tiles/stair.til"));
        EXPECT_EQ(tool->tile()->size.x, c.storedX);
        boxTitles.clear();
    }
}

// The pause comes when index + 1 < count: for a (1 < 3) and b (2 < 3), not for c. At b it comes
// before the overwrite question, so both pauses are queued ahead of the button. File a is new and
// asks nothing, and the answer at b also covers c.
TEST_F(TileImportTest, aFolderWithOneByOnePausesAfterAllButTheLastAndNoToAllKeepsExistingFiles) {
    for (const char* name : {"a", "b", "c"}) {
        write(std::string(name) + ".cfg", config("Integer3(8, 8, 8)"));
        write(std::string(name) + ".png", render(Rect(1, 1, 9, 9)));
    }
    write("b.til", "old b");
    write("c.til", "old c");
    tool->oneByOne = true;
    answerPause();
    answerPause();
    pressButton(4);  // "No to All" at b
    // Only the folder part of the path counts here; no configuration of this name was written.
    ASSERT_TRUE(tool->importFolder("/c:/renders/.cfg", status));
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(boxTitles, std::vector<std::string>{"Warning"}) << "asked once";
    EXPECT_EQ(drive.read("renders/b.til"), "old b");
    EXPECT_EQ(drive.read("renders/c.til"), "old c");
    EXPECT_TRUE(drive.exists("renders/a.til"));
    EXPECT_EQ(status.reports, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(plain(tool->tileFolder), "/c:/renders");
    // The list is refilled from the imported folder: the new a.til and the two kept files.
    EXPECT_EQ(tool->fileList()->items().size(), 3u);
    ASSERT_TRUE(tool->openTile("/c:/renders/a.til"));
    EXPECT_EQ(tool->tile()->imageSize, Point(8, 8));
    EXPECT_EQ(plain(WTileMain::tilePathForConfig("/c:/renders/brick.cfg")), "/c:/renders/brick.til");
}

TEST_F(TileImportTest, aCancelKeepsTheTilesSavedBeforeItAndAnUnreadableConfigurationGoesOnWithZeroes) {
    for (const char* name : {"a", "b"}) {
        write(std::string(name) + ".cfg", config("Integer3(8, 8, 8)"));
        write(std::string(name) + ".png", render(Rect(1, 1, 9, 9)));
    }
    status.cancelFrom = 1;
    // The second report comes before b is imported, so the cancel keeps a's saved tile and b gets
    // none.
    EXPECT_FALSE(tool->importFolder("/c:/renders/a.cfg", status));
    EXPECT_NE(warningText().find("user cancelled load tiles"), std::string::npos);
    EXPECT_TRUE(drive.exists("renders/a.til"));
    EXPECT_FALSE(drive.exists("renders/b.til"));

    // Without a bounding box the reading stops before the foot and the type, so "Floor" is not
    // taken and the foot stays at (0, 0). The crop's corner (1, 1) then moves it to (-1, -1).
    write("b.cfg", "foot_position = {Point(30, 40)}\ntype = Floor\n");
    ASSERT_TRUE(tool->importTileFromConfig("/c:/renders/b.cfg"));
    EXPECT_NE(warningText().find("could not load config"), std::string::npos);
    EXPECT_EQ(tool->tile()->size, TileSize{});
    EXPECT_EQ(tool->tile()->kind, 0) << "nothing of the configuration is taken";
    EXPECT_EQ(tool->tile()->footPosition, Point(-1, -1)) << "zero, less the crop's corner";
}

TEST_F(TileImportTest, aTileThatCannotBeSavedStopsTheFolderImport) {
    write("a.cfg", config("Integer3(8, 8, 8)"));
    write("a.png", render(Rect(1, 1, 9, 9)));
    // A folder where the tile file would go: it exists, and nothing can be written there.
    write("a.til/keep.txt", "");
    pressButton(1);  // "Yes": overwrite
    pressButton(1);  // the error box
    EXPECT_FALSE(tool->importFolder("/c:/renders/a.cfg", status));
    // The overwrite question and the save's error. The folder import adds its own "error loading a
    // file" only when the import itself failed, not the save.
    ASSERT_EQ(boxTitles.size(), 2u);
    EXPECT_EQ(boxTitles[1], "Error");
    // The box says which file could not be written, and why.
    EXPECT_NE(warningText().find("Failed write!"), std::string::npos) << warningText();
    EXPECT_NE(warningText().find("a.til: Is a directory"), std::string::npos) << warningText();
    // The tile not saved is not left under the tool's file name, where Save would write it.
    EXPECT_EQ(tool->tile()->size, (TileSize{1, 1, 1}));
    EXPECT_EQ(plain(tool->currentFile), "tiles/.til");
    EXPECT_FALSE(tool->modified);
}

TEST_F(TileImportTest, importTileAndImportDirStartInTheDataTreesRendersAndSaveBesideTheConfigurations) {
    // Creates the folder in the data tree that the first dialog is expected to start in.
    drive.write("data/renders/tiles/readme.txt", "the data tree's tile renders");
    write("brick.cfg", config("Integer3(8, 8, 8)"));
    write("brick.png", render(Rect(2, 2, 12, 12)));
    choosePath("/c:/renders/brick.cfg");
    tool->onImportTile();
    ASSERT_TRUE(drive.exists("renders/brick.til"));
    EXPECT_FALSE(tool->modified) << "saved";
    ASSERT_TRUE(tool->openTile("/c:/renders/brick.til"));
    EXPECT_EQ(tool->tile()->imageSize, Point(10, 10));

    write("more/a.cfg", config("Integer3(8, 8, 8)"));
    write("more/a.png", render(Rect(1, 1, 9, 9)));
    write("more/b.cfg", config("Integer3(8, 8, 8)"));
    write("more/b.png", render(Rect(1, 1, 5, 9)));
    choosePath("/c:/renders/more/a.cfg");
    // Imports both configurations of the folder although only a.cfg was chosen.
    tool->onImportDir();
    EXPECT_TRUE(drive.exists("renders/more/a.til"));
    EXPECT_TRUE(drive.exists("renders/more/b.til"));
    EXPECT_EQ(dialogTitles, (std::vector<std::string>{"Import a tile config", "Import a tile config"}));
    EXPECT_EQ(dialogFolders.front(), "/c:/data/renders/tiles") << "the tool's start path, in the data tree";
    EXPECT_EQ(dialogFolders.back(), "/c:/renders") << "the last configuration's folder";
    // Closing the progress window does not destroy it at once; the pending deletes must run before
    // the children are searched.
    manager.flushDeletes();
    for (WWindow* w = tool->firstChild(); w != nullptr; w = w->next())
        EXPECT_EQ(dynamic_cast<WStatus*>(w), nullptr) << "the progress window is gone";
}

TEST_F(TileImportTest, aFailedImportDirKeepsThePreviousTileInTheToolAndItsBoxes) {
    write("brick.cfg", config("Integer3(8, 8, 8)"));
    write("brick.png", render(Rect(2, 2, 12, 12)));
    choosePath("/c:/renders/brick.cfg");
    tool->onImportTile();
    ASSERT_EQ(tool->sizeBox(0)->getValue(), 8);
    // The foot's x of 30 less the crop's left edge of 2.
    ASSERT_EQ(tool->textureBox(0)->getValue(), 28);
    ASSERT_FALSE(tool->modified) << "saved beside its configuration";

    // A configuration without its render: the folder import fails on it.
    write("bad/odd.cfg", config("Integer3(20, 20, 20)"));
    choosePath("/c:/renders/bad/odd.cfg");
    // Two boxes for one failure: the import reports the missing render, then the folder import
    // reports the file because no tile was built.
    pressButton(1);  // "cfg-png mismatch"
    pressButton(1);  // "error loading a file"
    // "Import Dir" stands below "Import Tile" at the tool's left edge.
    click(tool, Point(50, 85));
    flushEvents();
    ASSERT_EQ(boxTitles.size(), 2u);
    EXPECT_EQ(tool->tile()->size, (TileSize{8, 8, 8}));
    EXPECT_EQ(tool->sizeBox(0)->getValue(), 8) << "the brick's size, in the tile and the boxes";
    EXPECT_EQ(tool->sizeBox(2)->getValue(), 8);
    // Compared with the tile as well as the sizes above, so that putting back the tile without
    // refreshing the boxes, or the reverse, would show.
    EXPECT_EQ(tool->textureBox(0)->getValue(), tool->tile()->footPosition.x);
    EXPECT_EQ(tool->textureBox(1)->getValue(), tool->tile()->footPosition.y);
    EXPECT_EQ(plain(tool->currentFile), "/C:/renders/brick.til");
    EXPECT_FALSE(tool->modified);
}

}  // namespace

// The Tile mode's palette over the frame: the listing of "tiles/" and its
// filters, thumbnail scale, picks into the placement set, the folder moves
// and the tile-set buttons with their dialogs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/WEditorTileWindow.h"
#include "editor/WEditorToolPanel.h"
#include "editor/tests/EditorFixture.h"
#include "engine/file/StringFile.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/image/FilterManager.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/image/Palette.h"
#include "engine/map/Tile.h"
#include "engine/map/TileData.h"
#include "engine/stream/BOStream.h"
#include "engine/window/KeyState.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A tile file of one solid 40 by 20 frame.
std::string paletteTileBytes() {
    // The frame drawn below has the same 40 by 20 size, and the width checks further down rest on
    // it: 20 at the start scale of one half, 80 at a scale of 2.
    Tile tile(TileSize{6, 1, 6}, Point(20, 10), Point(40, 20), 1);
    Image32 source{Point(40, 20)};
    source.rect(Rect(0, 0, 40, 20), Color(200, 40, 40, 255), true, nullptr);
    Ref<ImageZAR> frame = makeRef<ImageZAR>(source, false);
    // The frame needs its palette before the tile data asks for it three lines down.
    frame->setPalette(makeRef<Palette>());
    TileData data;
    data.addFrame(frame.get(), TileFrameOffset{});
    data.setPalette(frame->palette());
    Ref<StringFile> file = makeRef<StringFile>();
    {
        // The inner block ends the stream's life before the text is read, so nothing the stream
        // might still hold back is missing from the result.
        BOStream out(true, file.get());
        tile.write(out);
        data.write(out);
    }
    // Passing the length keeps zero bytes, at which a plain C string would end.
    return std::string(file->text().c_str(), file->text().length());
}

// Fills a data folder with small tile files, opens the frame in Tile mode over them and drives the
// palette with clicks and keys. The key state and the filter manager are global, so the destructor
// puts both back.
class TileWindowTest : public editortest::EditorTest {
protected:
    // The files are written before the frame opens and the mode is set, so the first listing
    // already finds them.
    TileWindowTest() {
        if (!FilterManager::isCreated()) FilterManager::create();
        // These five files hold identical, readable bytes, so a difference in how the palette
        // lists them comes from their names alone.
        for (const char* name : {"tiles/aaa_ne.til", "tiles/bbb_NE.TIL", "tiles/ccc_SW.til",
                                 "tiles/SPECIAL_no_tile.til", "tiles/test_walls/deep/ddd_NW.til"})
            writeData(name, paletteTileBytes());
        writeData("tiles/notes.txt", "not a tile");
        writeData("tiles/eee_broken.til", "not a tile either");
        std::filesystem::create_directories(dataFolder() / "editor" / "tileSets");
        openFrame();
        frame->setMode(TileMode);
        window = frame->tileWindow();
    }
    // A failed assertion can leave a test with shift still held; resetting here keeps that from
    // turning the next test's plain picks into added ones.
    ~TileWindowTest() override {
        resetKeyStateForTests();
        FilterManager::resetForTests();
    }

    // Makes the missing parent folders first and writes in binary mode, so the tile bytes reach
    // the disk without line-end translation.
    void writeData(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories((dataFolder() / relative).parent_path());
        std::ofstream out(dataFolder() / relative, std::ios::binary);
        out << bytes;
    }
    // The entries' texts in list order. The cast result is used unchecked, so each entry in the
    // list has to be a WStdItem.
    std::vector<std::string> listed() const {
        std::vector<std::string> texts;
        for (WListItem* item : window->tileList()->items())
            texts.push_back(dialogtest::text(dynamic_cast<WStdItem*>(item)->itemText()));
        return texts;
    }
    // Finds the first entry with exactly this text, or null. Tests look entries up again after the
    // list changes instead of keeping the pointer.
    WListItem* entry(const std::string& text) const {
        for (WListItem* item : window->tileList()->items())
            if (dialogtest::text(dynamic_cast<WStdItem*>(item)->itemText()) == text) return item;
        return nullptr;
    }
    // Changes the global key state, which stays as set until the next call or the fixture's reset.
    static void holdShift(bool down) {
        std::uint16_t modifiers = 0;
        updateKeyState(key::kLeftShift, down ? 1 : 0, modifiers);
    }
    // Scrolls the entry into view before clicking, since a click has to land on a visible place.
    // The assertion leaves just this helper when the entry is missing; the calling test runs on.
    void press(const std::string& text) {
        WListItem* item = entry(text);
        ASSERT_NE(item, nullptr) << text;
        window->tileList()->scrollToItem(window->tileList()->indexOf(item));
        click(item, Point(2, 2));
        flushEvents();
    }
    void push(WWindow* button) {
        click(button);
        flushEvents();
    }
    std::string placement() const { return dialogtest::text(window->placementText()->text()); }
    // Empties the box and types key by key, as a user would; Enter is what commits the value.
    void typeInto(WEditBox* box, const std::string& typed) {
        box->startEditing();
        box->setText(String());
        for (const char c : typed) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
        flushEvents();
    }

    WEditorTileWindow* window = nullptr;
};

TEST_F(TileWindowTest, listsFoldersSortedFirstThenTilesThatPassTheOrientationFilter) {
    ASSERT_TRUE(frame->toolWindow(TileMode)->isVisible());
    std::vector<std::string> all = listed();
    ASSERT_FALSE(all.empty());
    // Folders first, the test's own among the starter data's in one order by name.
    const std::vector<std::string> folders{"floors", "test_walls", "walls"};
    EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 3), folders);
    for (const char* tile : {"tiles/aaa_ne.til", "tiles/bbb_NE.TIL", "tiles/ccc_SW.til", "tiles/skirmish_ground.til"})
        EXPECT_NE(entry(tile), nullptr) << tile;
    // Its bytes are a valid tile, so it is the name that keeps it out of the list.
    EXPECT_EQ(entry("tiles/SPECIAL_no_tile.til"), nullptr);
    EXPECT_EQ(entry("tiles/notes.txt"), nullptr);
    // An unreadable tile shows the corrupt tile's picture.
    ASSERT_NE(entry("tiles/eee_broken.til"), nullptr);
    EXPECT_GT(entry("tiles/eee_broken.til")->width(), 0);
    // Thumbnails at the start scale of one half.
    EXPECT_EQ(entry("tiles/aaa_ne.til")->width(), 20);
    EXPECT_EQ(entry("tiles/aaa_ne.til")->height(), 10);

    struct FilterCase {
        std::size_t box;
        std::vector<std::string> expected;
    };
    // Box 1 finds bbb_NE.TIL but not aaa_ne.til: the orientation mark is matched by case, while
    // the extension is accepted in either case. Box 5 matches no file here and leaves the folders
    // alone.
    const FilterCase cases[] = {
        {1, {"tiles/bbb_NE.TIL"}},
        {2, {"tiles/ccc_SW.til"}},
        {5, {}},
    };
    // Each box is clicked straight after the one before, without a return to box 0, so the exact
    // lists also show that a new choice replaces the old one instead of adding to it.
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.box);
        click(window->orientationBox(c.box));
        flushEvents();
        std::vector<std::string> expected = folders;
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(listed(), expected);
    }
    // Box 0 lifts the filter and must bring back the very list seen at the start.
    click(window->orientationBox(0));
    flushEvents();
    EXPECT_EQ(listed(), all);
}

TEST_F(TileWindowTest, theScaleIsKeptBetweenATenthAndTwo) {
    struct ScaleCase {
        const char* typed;
        float used;
        std::int32_t thumbnailWidth;
    };
    // The typed 5 is cut to 2 and gives 40 x 2 = 80 pixels; 0 is raised to 0.1 and gives 4; 1 lies
    // in the range and passes unchanged.
    const ScaleCase cases[] = {{"5", 2.0f, 80}, {"0", 0.1f, 4}, {"1", 1.0f, 40}};
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.typed);
        typeInto(window->scaleBox(), c.typed);
        EXPECT_FLOAT_EQ(window->thumbnailScale, c.used);
        // The box must show the value in use, not the one typed.
        EXPECT_FLOAT_EQ(window->scaleBox()->getValue(), c.used);
        ASSERT_NE(entry("tiles/aaa_ne.til"), nullptr);
        EXPECT_EQ(entry("tiles/aaa_ne.til")->width(), c.thumbnailWidth);
    }
}

TEST_F(TileWindowTest, shiftPicksAddToTheSetAndAPlainPickStartsIt) {
    press("tiles/aaa_ne.til");
    EXPECT_EQ(placement(), "Selected for Placement: 1");
    // The info line drops both the folder and the extension.
    EXPECT_EQ(dialogtest::text(frame->infoText()->text()), "aaa_ne");
    holdShift(true);
    // The set becomes aaa, bbb, ccc, aaa. The same tile may stand in it twice, so slots 0 and 3
    // compare equal below.
    for (const char* name : {"tiles/bbb_NE.TIL", "tiles/ccc_SW.til", "tiles/aaa_ne.til"}) press(name);
    EXPECT_EQ(placement(), "Selected for Placement: 4");
    // This is the index of the last filled slot, not a count: four tiles give 3, and an empty set
    // gives -1.
    EXPECT_EQ(editorstate::tilePlacementLast, 3);
    EXPECT_EQ(editorstate::tilePlacementCurrent, 3);
    EXPECT_EQ(editorstate::tilePlacementSet[0], editorstate::tilePlacementSet[3]);
    EXPECT_NE(editorstate::tilePlacementSet[1], editorstate::tilePlacementSet[2]);

    // The selected entry pressed again adds nothing; after a rebuild it does.
    press("tiles/aaa_ne.til");
    EXPECT_EQ(placement(), "Selected for Placement: 4");
    window->rebuildList();
    press("tiles/aaa_ne.til");
    EXPECT_EQ(placement(), "Selected for Placement: 5");

    // A full set refuses the next pick and keeps what it holds.
    testsupport::WarningCapture warnings;
    // Moves the index to the last valid slot without filling those between. One more pick would
    // need slot kTilePlacementSize, which lies past the end.
    editorstate::tilePlacementLast = static_cast<std::int32_t>(editorstate::kTilePlacementSize) - 1;
    press("tiles/ccc_SW.til");
    EXPECT_EQ(editorstate::tilePlacementLast, static_cast<std::int32_t>(editorstate::kTilePlacementSize) - 1);
    EXPECT_FALSE(warnings.lines().empty());

    // With shift up, a pick throws away even a full set and starts again at one tile.
    holdShift(false);
    press("tiles/bbb_NE.TIL");
    EXPECT_EQ(placement(), "Selected for Placement: 1");
}

TEST_F(TileWindowTest, upStopsAtTheTileFolderAndFoldersOpenByDoubleClick) {
    // Already at the top, so the button must leave the folder as it is.
    push(window->upButton());
    EXPECT_EQ(dialogtest::text(window->currentFolder), "tiles/");
    // The handler has to accept a missing event and stay where it is; the next step still finds
    // "test_walls" in the list.
    window->onFolderOpened(nullptr);
    WindowEvent walls(entry("test_walls"));
    window->onFolderOpened(&walls);
    EXPECT_EQ(listed(), std::vector<std::string>{"deep"});
    // This entry exists once "test_walls" is open, so the event cannot be built any earlier.
    WindowEvent deep(entry("deep"));
    window->onFolderOpened(&deep);
    EXPECT_EQ(dialogtest::text(window->currentFolder), "tiles/test_walls/deep/");
    // Tiles are listed with their path from the data folder, folders by their bare name.
    EXPECT_EQ(listed(), std::vector<std::string>{"tiles/test_walls/deep/ddd_NW.til"});
    push(window->upButton());
    EXPECT_EQ(dialogtest::text(window->currentFolder), "tiles/test_walls/");
    EXPECT_EQ(listed(), std::vector<std::string>{"deep"});
}

TEST_F(TileWindowTest, tileSetButtonsSaveTwoOrMoreAndReportBadFiles) {
    std::vector<std::string> modals;
    // Notes the title of the dialog on top and cancels it; without an open dialog it does nothing.
    const auto noteModal = [&] {
        if (WWindow* top = manager.topModal()) {
            modals.push_back(dialogtest::text(top->text()));
            top->close(DialogResult::kCancel);
        }
    };
    press("tiles/aaa_ne.til");
    then(noteModal);
    push(window->saveTileSetButton());
    EXPECT_TRUE(modals.empty()) << "one tile asks for no file";
    // Drops the queued step in case no dialog used it up, so the following dialogs meet the steps
    // meant for them.
    loop.script.clear();

    holdShift(true);
    press("tiles/ccc_SW.til");
    // The name is chosen without an extension; the file checked below shows that ".tse" is added.
    then([this] { chooseFile("two"); });
    push(window->saveTileSetButton());
    // A header line, then one tile path per line in the order of the picks.
    EXPECT_EQ(fileBytes("editor/tileSets/two.tse"), "SavedTileSetV1.0\ntiles/aaa_ne.til\ntiles/ccc_SW.til\n");
    EXPECT_EQ(dialogtest::text(window->tileSetPath), "editor/tileSets/two.tse");

    // A folder where the set would go: the box says why, and the next start path is still the last good one.
    std::filesystem::create_directories(dataFolder() / "editor" / "tileSets" / "three.tse" / "inside");
    // Three dialogs follow one push, so three steps are queued in the order in which they open:
    // file chooser, overwrite question, error box.
    then([this] { chooseFile("three"); });
    then([&] {
        // "Are you sure you wish to overwrite": Yes.
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        modals.push_back(dialogtest::text(box->text()));
        click(box->buttons().front());
    });
    then(noteModal);
    push(window->saveTileSetButton());
    EXPECT_EQ(modals, (std::vector<std::string>{"Caution!", "Error"}));
    EXPECT_EQ(dialogtest::text(window->tileSetPath), "editor/tileSets/two.tse") << "not the name refused";
    modals.clear();

    std::string errorText;
    testsupport::WarningCapture warnings;
    // Appends the mark once per matching warning, so the exact comparison below also proves that
    // the failure is reported a single time.
    const auto readError = [&] {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        // The error box reports its text as a warning too.
        errorText = dialogtest::text(box->text());
        for (const std::string& line : warnings.lines())
            if (line.find("Failed read!") != std::string::npos) errorText += "|Failed read!";
        box->close(DialogResult::kOk);
    };
    // The header differs from the saved one in case alone and is still refused; the two tiles
    // already chosen stay in the set.
    writeData("editor/tileSets/lower.tse", "savedtilesetv1.0\ntiles/aaa_ne.til\n");
    then([this] { chooseFile("lower.tse"); });
    then(readError);
    push(window->loadTileSetButton());
    EXPECT_EQ(errorText, "Error|Failed read!");
    EXPECT_EQ(placement(), "Selected for Placement: 2");

    // Here the header is good but neither tile exists. The file counts as read, and the old set
    // gives way to an empty one.
    writeData("editor/tileSets/unknown.tse", "SavedTileSetV1.0\ntiles/gone.til\nelsewhere/none.til\n");
    then([this] { chooseFile("unknown.tse"); });
    push(window->loadTileSetButton());
    EXPECT_EQ(placement(), "Selected for Placement: 0");
    EXPECT_EQ(editorstate::tilePlacementLast, -1);

    then([this] { chooseFile("two.tse"); });
    push(window->loadTileSetButton());
    EXPECT_EQ(placement(), "Selected for Placement: 2");
    // The slot's value is the number under which the map knows the tile, so the file name proves
    // that the order survived saving and loading.
    EXPECT_EQ(
        dialogtest::text(theWorld->map.getTileFileName(static_cast<std::uint16_t>(editorstate::tilePlacementSet[1]))),
        "tiles/ccc_SW.til");
}

}  // namespace

// File -> "New" over the frame: the "New Level" dialog's start values, the
// fill height steps, the fill tile set and what OK builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorNewWorldWindow.h"
#include "editor/WEditorSelectWindow.h"
#include "editor/WEditorTileWindow.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/file/StringFile.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WFileDialog.h"
#include "engine/gui/WText.h"
#include "engine/map/Tile.h"
#include "engine/stream/BOStream.h"
#include "engine/window/KeyState.h"

namespace {

// Builds a tile in memory and returns the bytes its own writer produces, so the tests' .til files
// need no binary fixtures. The footprint is a square of the given side.
std::string newLevelTileBytes(std::uint8_t side, std::uint8_t height) {
    Tile tile(TileSize{side, height, side}, Point(12, 3), Point(24, 14), 1);
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        tile.write(out);
    }
    // Passes the length along with the pointer because the data is binary: a zero byte would end a
    // string made from the pointer alone.
    return std::string(file->text().c_str(), file->text().length());
}

// Drives the dialog through nested steps. A step given to then() has to be queued before the click
// or menu choice that opens the window it answers, because that call does not come back until the
// window is closed.
class NewLevelTest : public editortest::EditorSceneTest {
protected:
    NewLevelTest() {
        // The two floors share one size, 6 by 6 and 1 high, while the block is 4 by 4 and 8 high.
        // So two.tse holds matching floors only and mixed.tse adds a tile that cannot serve as
        // floor.
        writeData("tiles/floor_a.til", newLevelTileBytes(6, 1));
        writeData("tiles/floor_b.til", newLevelTileBytes(6, 1));
        writeData("tiles/block.til", newLevelTileBytes(4, 8));
        writeData("tile sets/floors/two.tse", "SavedTileSetV1.0\ntiles/floor_a.til\ntiles/floor_b.til\n");
        writeData("tile sets/floors/mixed.tse", "SavedTileSetV1.0\ntiles/floor_a.til\ntiles/block.til\n");
    }
    void writeData(const std::string& relative, const std::string& bytes) {
        // An ofstream does not create missing folders, so the parents have to be there first.
        std::filesystem::create_directories((dataFolder() / relative).parent_path());
        std::ofstream out(dataFolder() / relative, std::ios::binary);
        out << bytes;
    }
    // Gives null when no modal window is open and also when another kind, such as a file dialog,
    // lies on top. Call it only while the New Level dialog is topmost.
    WEditorNewWorldWindow* dialog() const { return dynamic_cast<WEditorNewWorldWindow*>(manager.topModal()); }
    void push(WWindow* button) {
        click(button);
        flushEvents();
    }
    // Looks at direct children only and returns null when no label matches exactly.
    WWindow* buttonLabelled(const char* label) const {
        for (WWindow* child = dialog()->firstChild(); child != nullptr; child = child->next()) {
            auto* button = dynamic_cast<WButton*>(child);
            if (button != nullptr && dialogtest::text(button->label()) == label) return button;
        }
        return nullptr;
    }
    void typeInto(WEditBox* box, const std::string& typed) {
        // Starts editing, empties the box, sends the text key by key and commits with Enter.
        // Without the emptying, the typed characters would join the value already shown.
        box->startEditing();
        box->setText(String());
        for (const char c : typed) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
        flushEvents();
    }
    static std::size_t tileCount() {
        std::vector<MapObjectCore> tiles;
        theWorld->map.collectTiles(tiles);
        return tiles.size();
    }
    /// Runs the steps inside the dialog that File -> "New" opens.
    void inNewLevel(const std::function<void()>& steps) {
        then([this, steps] {
            // A failed ASSERT leaves only this lambda: the steps are skipped, but the test carries
            // on to the checks after the dialog.
            ASSERT_NE(dialog(), nullptr) << "no New Level dialog";
            steps();
        });
        // Comes after then(), so the steps have run by the time this returns and callers may
        // capture locals by reference and read them afterwards.
        choose("File", "New");
    }
};

TEST_F(NewLevelTest, theBoxesStartFromTheCurrentMapAndDefaultYStepsByThirteen) {
    struct StartCase {
        std::int32_t mapWidth;
        std::int32_t shownRegions;
    };
    // A region is 256 units. 30 * 256 is 30 regions and is shown as the limit of 20; a width of
    // 100 is less than one region and shows 0. The depth of 512 gives 2 in both cases.
    for (const StartCase c : {StartCase{30 * 256, 20}, StartCase{100, 0}}) {
        frame->resetForNewLevel(Box3(0, 0, 0, c.mapWidth, 0, 512));
        // Neither case expects -1, so a dialog that never opened cannot pass.
        std::int32_t shownWidth = -1;
        std::int32_t shownDepth = -1;
        std::string title;
        inNewLevel([&] {
            title = dialogtest::text(dialog()->text());
            shownWidth = dialog()->widthBox()->getValue();
            shownDepth = dialog()->heightBox()->getValue();
            dialog()->close(DialogResult::kCancel);
        });
        EXPECT_EQ(title, "New Level");
        EXPECT_EQ(shownWidth, c.shownRegions);
        EXPECT_EQ(shownDepth, 2);
    }

    struct StepCase {
        const char* typed;
        std::int32_t shown;
    };
    // From zero up, results lie one below a multiple of 13: 50 becomes 3 * 13 - 1 = 38, and 0
    // becomes -1. Below zero the row for -20 expects -13 itself.
    const StepCase steps[] = {{"12", 12}, {"13", 12}, {"0", -1}, {"-20", -13}, {"50", 38}};
    inNewLevel([&] {
        EXPECT_EQ(dialog()->defaultYBox()->getValue(), -1) << "the map view starts at 127";
        for (const StepCase& c : steps) {
            typeInto(dialog()->defaultYBox(), c.typed);
            EXPECT_EQ(dialog()->defaultYBox()->getValue(), c.shown) << c.typed;
            // The view's height is the shown value plus 128, so 12 means 140. It follows each
            // committed entry while the dialog is still open.
            EXPECT_EQ(frame->mapView()->fillHeight, c.shown + 128) << c.typed;
        }
        dialog()->close(DialogResult::kCancel);
    });
}

TEST_F(NewLevelTest, okBuildsOneToTwentyRegionsInEachDirection) {
    struct SizeCase {
        const char* wide;
        const char* deep;
        std::int32_t x1, z1;
    };
    // Sizes are held between 1 and 20 regions: 0 and -3 both become 1 * 256 = 256, 25 becomes 20 *
    // 256 = 5120, and 4 stays 4 * 256 = 1024.
    const SizeCase cases[] = {{"0", "-3", 256, 256}, {"25", "4", 5120, 1024}};
    for (const SizeCase& c : cases) {
        inNewLevel([&] {
            typeInto(dialog()->widthBox(), c.wide);
            typeInto(dialog()->heightBox(), c.deep);
            push(buttonLabelled("OK"));
        });
        const Box3 bounds = theWorld->map.getBounds();
        EXPECT_EQ(bounds.x1, c.x1) << c.wide;
        EXPECT_EQ(bounds.z1, c.z1) << c.deep;
        EXPECT_EQ(tileCount(), 0u);
    }
}

TEST_F(NewLevelTest, theFillTileSetLaysTheWholeMapInOneStepAndKeepsTheTypedName) {
    std::string shownSet;
    inNewLevel([&] {
        // Answers the file dialog that the next push opens, which leaves New Level on top again
        // for the check.
        then([this] { closeTop(DialogResult::kCancel); });
        push(buttonLabelled("Change Fill Tile Set"));
        EXPECT_EQ(dialogtest::text(dialog()->fillTileSetText()->text()), "None")
            << "a cancelled choice keeps what it showed";
        push(buttonLabelled("No Fill Tile Set"));
        // Clearing the set leaves the text empty; it does not bring back "None".
        EXPECT_EQ(dialogtest::text(dialog()->fillTileSetText()->text()), "");

        then([this] { chooseFile("two.tse"); });
        push(buttonLabelled("Change Fill Tile Set"));
        shownSet = dialogtest::text(dialog()->fillTileSetText()->text());
        typeInto(dialog()->nameBox(), "my_map");
        typeInto(dialog()->widthBox(), "1");
        typeInto(dialog()->heightBox(), "1");
        push(buttonLabelled("OK"));
    });
    EXPECT_EQ(shownSet, "two.tse");
    // One region is 256 units and the floors are 6 wide: 256 / 6 leaves 42 whole tiles a side,
    // covering 252 units, so 42 * 42 = 1764 tiles.
    EXPECT_EQ(tileCount(), 42u * 42u);
    // All 1764 tiles share a single undo step.
    EXPECT_EQ(frame->undoManager.stepCount(), 1);
    EXPECT_EQ(dialogtest::text(frame->undoManager.undoName()), "Place Tiles");
    EXPECT_EQ(dialogtest::text(theWorld->mplayerHeader.mapNameKey), "my_map");
}

TEST_F(NewLevelTest, theFillSetDialogShowsWholeAboveNewLevelAndTheToolWindowsOnesDoToo) {
    std::vector<bool> whole;
    const auto noteAndCancel = [&] {
        auto* files = dynamic_cast<WFileDialog*>(manager.topModal());
        ASSERT_NE(files, nullptr);
        // Noted before the click, since cancelling closes the dialog being measured.
        whole.push_back(wholeOnScreen(files));
        // A click where the user sees Cancel: a dialog that is shown takes it.
        click(files->cancelButton());
    };
    inNewLevel([&] {
        then(noteAndCancel);
        push(buttonLabelled("Change Fill Tile Set"));
        closeTop(DialogResult::kCancel);
    });
    frame->setMode(TileMode);
    then(noteAndCancel);
    push(frame->tileWindow()->loadTileSetButton());
    frame->setMode(SelectMode);
    then(noteAndCancel);
    push(frame->selectWindow()->loadClipButton());
    // Comparing the whole list also proves that three dialogs came up; one that failed to open
    // would leave it shorter.
    EXPECT_EQ(whole, (std::vector<bool>{true, true, true}));
}

TEST_F(NewLevelTest, aSetWithATileThatIsNoFloorPlacesNothing) {
    std::vector<std::string> titles;
    inNewLevel([&] {
        then([this] { chooseFile("mixed.tse"); });
        push(buttonLabelled("Change Fill Tile Set"));
        typeInto(dialog()->widthBox(), "1");
        typeInto(dialog()->heightBox(), "1");
        // The error box appears while OK is still being handled, so its answer is queued before
        // the push.
        then([&] {
            titles.push_back(dialogtest::text(manager.topModal()->text()));
            manager.topModal()->close(DialogResult::kOk);
        });
        push(buttonLabelled("OK"));
    });
    EXPECT_EQ(titles, std::vector<std::string>{"Fill Operation Error"});
    // One unsuitable tile stops the entire fill: the good floor_a.til in the same set is not laid
    // either, and no undo step is left behind.
    EXPECT_EQ(tileCount(), 0u);
    EXPECT_EQ(frame->undoManager.stepCount(), 0);
}

TEST_F(NewLevelTest, controlNAsksToSaveChangesFirst) {
    // Marks the level changed without an undo step, so that the save question has a reason to
    // appear.
    frame->markChangedOutsideUndo();
    then([this] { answerBox(DialogResult::kCancel); });
    press('N', 'n', keymod::kControl);
    EXPECT_TRUE(shownTitles.empty()) << "cancelled before the dialog";

    // Two windows follow in this order: the save question, answered No, and then the New Level
    // dialog, which is cancelled.
    then([this] { answerBox(DialogResult::kNo); });
    then([this] { closeTop(DialogResult::kCancel); });
    press('N', 'n', keymod::kControl);
    EXPECT_EQ(shownTitles.back(), "New Level");
}

}  // namespace

// The Select mode's window over the frame: clip files, the overlapping-tile
// check, the removal of bad tiles, the picking method and the mission's
// multiplayer keys and flags.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorSelectWindow.h"
#include "editor/WEditorToolPanel.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "tests/support/WarningCapture.h"

namespace {

// Clicks the real buttons of the Select window and collects the message boxes they raise. Answers
// are queued with then() before the push that needs them, and several queued answers are used in
// the order they were added.
class SelectWindowTest : public editortest::EditorSceneTest {
protected:
    SelectWindowTest() {
        // The clip folder has to exist up front because writeData() below creates no folders.
        std::filesystem::create_directories(dataFolder() / "editor" / "clips");
        frame->setMode(SelectMode);
        window = frame->selectWindow();
    }

    void push(WWindow* button) {
        click(button);
        flushEvents();
    }
    /// The next message box's title and text, answered with its first button;
    /// progress windows run frames before it shows.
    void readBox() {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        if (box == nullptr) {
            // Puts itself back at the front of the script, ahead of answers already queued, so a
            // box that is late does not let a later step run in its place.
            loop.script.push_front([this] { readBox(); });
            return;
        }
        std::string message;
        // The lines are joined with nothing between them, so a message laid out over several lines
        // is compared as one string.
        for (const MarkupLine& line : box->messageText()->markup().lines()) message += dialogtest::text(line.text);
        // The box centres its text with a markup tag.
        if (message.rfind("<Jc>", 0) == 0) message.erase(0, 4);
        // Stored as "title|message" before the click, because the click answers the box and may
        // end its life.
        boxes.push_back(dialogtest::text(box->text()) + "|" + message);
        // The first button is the agreeing one where there is a choice, such as Yes for the
        // overwrite question.
        click(box->buttons().front());
    }
    static std::size_t tileCount() {
        std::vector<MapObjectCore> tiles;
        theWorld->map.collectTiles(tiles);
        return tiles.size();
    }
    void writeData(const std::string& relative, const std::string& bytes) {
        // Binary mode keeps the \r\n line ends of the clip text exactly as written.
        std::ofstream out(dataFolder() / relative, std::ios::binary);
        out << bytes;
    }

    WEditorSelectWindow* window = nullptr;
    // Boxes in the order they were answered. A test that checks a later batch clears it first.
    std::vector<std::string> boxes;
};

TEST_F(SelectWindowTest, clipsSaveWithTheDialogsTypeAndLoadRewritesOlderClipsWithoutPlacing) {
    ASSERT_TRUE(frame->toolWindow(SelectMode)->isVisible());
    testsupport::WarningCapture warnings;
    then([this] { readBox(); });
    push(window->saveClipButton());
    EXPECT_EQ(boxes, std::vector<std::string>{"Error|Clipboard empty - use Ctrl+C first"});
    EXPECT_TRUE(loop.script.empty()) << "no file dialog after the error";

    std::vector<MapObjectCore> clip(1);
    clip[0].tileId = wall;
    clip[0].position = Integer3(10, 128, 10);
    theWorld->map.setClipboard(clip);
    // The name is given without an extension; the file on disk must still come out as wall.clp.
    then([this] { chooseFile("wall"); });
    push(window->saveClipButton());
    EXPECT_TRUE(std::filesystem::exists(dataFolder() / "editor" / "clips" / "wall.clp"));
    EXPECT_EQ(dialogtest::text(window->loadPath), "editor/clips/wall.clp.clp");

    // An older clip, marked V1.3, whose tile name has four characters in front of the path. After
    // loading, the clipboard's tile must resolve to the path without them, and the file itself
    // must begin with the V1.4 header.
    writeData("editor/clips/old.clp", "SavedClipV1.3\r\nInteger3( 12, 128, 12 ) \"xxxxtiles/skirmish_ground.til\"\r\n");
    // Taken before loading so that the two counts below separate the steps: loading adds no tile,
    // and pasting adds exactly one.
    const std::size_t before = tileCount();
    then([this] { chooseFile("old.clp"); });
    push(window->loadClipButton());
    EXPECT_EQ(fileBytes("editor/clips/old.clp").rfind("SavedClipV1.4\r\n", 0), 0u);
    EXPECT_EQ(dialogtest::text(window->savePath), "editor/clips/old.clp");
    std::vector<MapObjectCore> loaded;
    theWorld->map.getClipboard(loaded);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(dialogtest::text(theWorld->map.getTileFileName(loaded[0].tileId)), "tiles/skirmish_ground.til");
    EXPECT_EQ(tileCount(), before);
    frame->paste();
    EXPECT_EQ(tileCount(), before + 1);
}

TEST_F(SelectWindowTest, aClipSaveThatCannotWriteSaysWhyAndKeepsTheStartPaths) {
    std::vector<MapObjectCore> clip(1);
    clip[0].tileId = wall;
    clip[0].position = Integer3(10, 128, 10);
    theWorld->map.setClipboard(clip);
    // A folder where the clip would go: no write can replace it.
    std::filesystem::create_directories(dataFolder() / "editor" / "clips" / "wall.clp" / "inside");
    // Three windows follow one push, so three answers are queued in order: the file choice, the
    // overwrite question and the error box.
    then([this] { chooseFile("wall"); });
    then([this] { readBox(); });  // "Are you sure you wish to overwrite": Yes
    then([this] { readBox(); });
    push(window->saveClipButton());
    ASSERT_EQ(boxes.size(), 2u);
    // Checks only the start, and the next line only a fragment, since the full message may hold
    // more around the reason.
    EXPECT_EQ(boxes[1].rfind("Error|Failed write!", 0), 0u) << boxes[1];
    EXPECT_NE(boxes[1].find("wall.clp: Is a directory"), std::string::npos) << boxes[1];
    EXPECT_EQ(dialogtest::text(window->savePath), "editor/clips/.clp") << "not the name refused";
    EXPECT_EQ(dialogtest::text(window->loadPath), "editor/clips/.clp");
}

TEST_F(SelectWindowTest, overlapsAreCountedAndBadTilesRemovedForGoodButTheLevelCountsAsChanged) {
    const Integer3 at(100, 128, 100);
    // Both tiles go to the same position, so they overlap completely. The check counts tiles, not
    // pairs: this one overlap is reported as 2.
    const std::int32_t first = putTile(at);
    putTile(at);
    then([this] { readBox(); });
    push(window->checkButton());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Bad Bounding Box Status|2 overlapping tiles found");
    EXPECT_NE(findTile(first)->state & MapObjectCore::kStateIntersecting, 0);

    // The wall's file is not on disk: both tiles are bad.
    ASSERT_FALSE(frame->isModified());
    const auto confirmAndRead = [this] {
        // The confirmation comes before the status box, so its answer is queued first.
        then([this] { answerBox(DialogResult::kYes); });
        then([this] { readBox(); });
        push(window->deleteBadButton());
    };
    // Drops the overlap report so that only the two removal results are compared.
    boxes.clear();
    confirmAndRead();
    // The second run finds nothing left and must still report, with a count of 0.
    confirmAndRead();
    EXPECT_EQ(boxes, (std::vector<std::string>{"Delete Bad Tiles Status|2 bad tiles deleted",
                                               "Delete Bad Tiles Status|0 bad tiles deleted"}));
    EXPECT_EQ(tileCount(), 0u);
    EXPECT_TRUE(frame->isModified());
    // With no undo step recorded, the changed mark cannot come from the history; the removal has
    // to set it by itself.
    EXPECT_EQ(frame->undoManager.stepCount(), 0);
}

TEST_F(SelectWindowTest, keysAndFlagsGoToTheLevelAndDropTheHistory) {
    theWorld->mplayerHeader.mapNameKey = String("map_name");
    theWorld->mplayerHeader.teamsOnly = 1;
    // The header was written directly, behind the window's back. Leaving Select mode and returning
    // makes the window show the new values.
    frame->setMode(TileMode);
    frame->setMode(SelectMode);
    EXPECT_EQ(dialogtest::text(window->mapNameKeyBox()->getText()), "map_name");
    EXPECT_TRUE(window->teamsOnlyBox()->isChecked());
    EXPECT_FALSE(frame->isModified()) << "showing the level changes nothing";

    // Gives the history a step that can be lost, then marks the level clean, so both results below
    // can only come from committing the key.
    frame->undoManager.push(std::make_unique<OperationUnSelectEntity>());
    frame->undoManager.markClean();
    ASSERT_GT(frame->undoManager.stepCount(), 0);
    // Committed unchanged with Return.
    window->mapNameKeyBox()->startEditing();
    key(dialogtest::kEnter);
    flushEvents();
    // Committing the box counts as an edit even though the text is the same: the history is
    // emptied and the level is marked changed.
    EXPECT_EQ(frame->undoManager.stepCount(), 0);
    EXPECT_TRUE(frame->isModified());
    EXPECT_EQ(dialogtest::text(theWorld->mplayerHeader.mapNameKey), "map_name");

    struct FlagCase {
        WCheckBox* box;
        std::uint8_t* flag;
    };
    MPlayerHeader& header = theWorld->mplayerHeader;
    // Each row ties a box to the address of its flag in the live header, so reading through the
    // pointer after the click sees the current value.
    const FlagCase cases[] = {{window->teamsOnlyBox(), &header.teamsOnly},
                              {window->allowChooseSquadBox(), &header.allowChooseSquad},
                              {window->pointsLimitBox(), &header.pointsLimitOn}};
    for (const FlagCase& c : cases) {
        // Cleaned on every round; otherwise the change from the first flag would hide a later one
        // that fails to mark the level.
        frame->undoManager.markClean();
        // Compared with the earlier value instead of a fixed one, because the flags need not start
        // alike: teamsOnly was set to 1 above and goes off.
        const std::uint8_t was = *c.flag;
        push(c.box);
        EXPECT_NE(*c.flag, was);
        EXPECT_EQ(*c.flag != 0, c.box->isChecked());
        EXPECT_TRUE(frame->isModified());
    }
}

TEST_F(SelectWindowTest, visibleCheckSelectsTheTopmostDrawnTileByAClickAndBoundingBoxTheDraggedBox) {
    WEditorMap* view = frame->mapView();
    const auto screenAt = [view](const Point& at) {
        // The window manager takes screen coordinates, while the points in this test are relative
        // to the map view, so the view's origin is added.
        const Point origin = view->screenOrigin();
        return Point(origin.x + at.x, origin.y + at.y);
    };
    // Alt takes the box's whole height, whatever the editing level.
    const auto mouse = [&](const Point& at, int what, std::uint16_t modifiers = 0) {
        const Point s = screenAt(at);
        MouseMoveEvent move(s.x, s.y, modifiers, 0);
        manager.evtMouseMove(&move);
        // The move is sent in every case, so the cursor is in place before a button acts. Here 1
        // presses, 2 releases and 0 only moves.
        if (what == 1) {
            MousePressEvent press(s.x, s.y, 1, modifiers, 0);
            manager.evtMousePress(&press);
        } else if (what == 2) {
            MouseReleaseEvent release(s.x, s.y, 1, modifiers, 0);
            manager.evtMouseRelease(&release);
        }
        flushEvents();
    };
    const auto selected = [](std::int32_t id) {
        // Looks the tile up by id on each call, so no pointer is held while tiles are added. A
        // missing tile counts as not selected.
        const MapObjectCore* tile = findTile(id);
        return tile != nullptr && (tile->state & MapObjectCore::kStateSelected) != 0;
    };
    theWorld->map.setGridSnap(1);
    const Point start(view->width() / 2, view->height() / 2);
    const Integer3 cell = view->screenToWorld(start);

    push(window->useVisibleCheckBox());
    // Lies 400 units from the clicked cell along x and z, so its position cannot explain a hit. It
    // can be selected only through the list of drawn objects filled in below.
    const std::int32_t far = putTile(Integer3(cell.x + 400, cell.y, cell.z + 400));
    // As the last frame drew it under the cursor.
    theWorld->map.drawnObjects() = {const_cast<MapObjectCore*>(findTile(far))};
    mouse(start, 1);
    EXPECT_FALSE(view->mouseDown) << "a click, no box";
    mouse(start, 2);
    // Emptied so the second half cannot pick the far tile from this list.
    theWorld->map.drawnObjects().clear();
    EXPECT_TRUE(selected(far));

    push(window->useBoundingBoxBox());
    // Placed 4 units into the box, which runs from the clicked cell to 20 units further along x
    // and z.
    const std::int32_t inside = putTile(Integer3(cell.x + 4, cell.y, cell.z + 4));
    const Point end = view->worldToScreen(Integer3(cell.x + 20, cell.y, cell.z + 20));
    // The press begins the box, the move stretches it and the release selects. Alt is held for
    // both the move and the release.
    mouse(start, 1);
    EXPECT_TRUE(view->mouseDown) << "the box is dragged";
    mouse(end, 0, WEditorMap::kAlt);
    mouse(end, 2, WEditorMap::kAlt);
    EXPECT_TRUE(selected(inside));
    // The far tile was selected by the first half, so this also shows that a box selection
    // replaces the earlier one.
    EXPECT_FALSE(selected(far)) << "the box alone is selected";
}

TEST_F(SelectWindowTest, thePickingBoxesChooseHowTheMapViewSelects) {
    // The two boxes act as a pair over one shared flag: ticking either clears the other, and the
    // flag is true only for the visible check.
    push(window->useVisibleCheckBox());
    EXPECT_TRUE(editorstate::useVisibleCheck);
    EXPECT_FALSE(window->useBoundingBoxBox()->isChecked());
    push(window->useBoundingBoxBox());
    EXPECT_FALSE(editorstate::useVisibleCheck);
    EXPECT_FALSE(window->useVisibleCheckBox()->isChecked());
    // Kept across modes.
    push(window->useVisibleCheckBox());
    frame->setMode(TileMode);
    // Coming back to Select mode must leave both the shared flag and the box that shows it as they
    // were.
    frame->setMode(SelectMode);
    EXPECT_TRUE(editorstate::useVisibleCheck);
    EXPECT_TRUE(window->useVisibleCheckBox()->isChecked());
}

}  // namespace

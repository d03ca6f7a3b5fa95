/*
 * Works the editor through its menu bar: opens a title's list, picks an item by its label, and
 * checks the effect on the map, the undo history, the options or the files. Labels are part of
 * what is tested, since the undo and redo items carry the name of the step they would act on, and
 * an item must be chosen by the label it has at that moment. Dialog answers are queued with then
 * before the choice that opens the dialog. The view settings live in shared option objects, so
 * cases that depend on a starting value set or check it first.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/Options.h"
#include "editor/WHeightSlider.h"
#include "editor/WMinimapDlg.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "engine/image/Image.h"
#include "engine/map/TileFlags.h"
#include "game/entity/Entity.h"
#include "tests/support/WarningCapture.h"

namespace {

using dialogtest::text;
using editortest::EditorSceneTest;

constexpr std::uint16_t kCtrlKeys = 0x08;
// With Ctrl, this key nudges the selected tiles in +x by the grid snap.
constexpr std::uint8_t kRightArrow = 0x19;

class EditorMenusTest : public EditorSceneTest {};

TEST_F(EditorMenusTest, eachTitleOpensItsListBelowTheBarWithIndentedItemsInOrder) {
    struct Case {
        const char* title;
        // Only left, top and right are compared; the bottom is left at 0 in the rows.
        Rect where;
        std::vector<std::string> labels;
    };
    // The trailing space in "Undo " and "Redo " belongs to the label: the step's name follows it,
    // and here the history is empty.
    const std::vector<Case> cases{
        {"File", Rect(10, 22, 190, 0), {"New", "Open", "Open Tiles Only", "Save", "Save As", "Quit"}},
        {"Edit",
         Rect(60, 22, 350, 0),
         {"Undo ", "Redo ", "Block Undo", "Block Redo", "Undo Options ...", "Cut", "Copy", "Paste", "Select All",
          "UnSelect", "Delete Entities", "Delete Leaked Entities", "Resize Map"}},
        {"Tools",
         Rect(160, 22, 400, 0),
         {"New Occlusion Data",
          "New Group Data",
          "Re-Sort tiles",
          "Output Tile List",
          "Copy Min Tile Set",
          "Make picture",
          "Import Sounds File",
          "Import Sound Zones",
          "Export Sound Zones",
          "Update Tiles Used",
          "Refresh Border/Grids",
          "Allow Shadow",
          "Dont Allow Shadow",
          "Allow Popping",
          "Dont Allow Popping",
          "Etherial",
          "Not Etherial",
          "Window",
          "Not Window",
          "Climbable",
          "Not Climbable",
          "Invisible",
          "Not Invisible",
          "Exit",
          "Not Exit",
          "Dump Actors"}},
    };
    for (const Case& c : cases) {
        WPullDown* menu = pressTitle(c.title);
        ASSERT_NE(menu, nullptr) << c.title;
        EXPECT_EQ(menu->rect().left, c.where.left) << c.title;
        EXPECT_EQ(menu->rect().top, c.where.top) << c.title;
        EXPECT_EQ(menu->rect().right, c.where.right) << c.title;
        EXPECT_EQ(labelsOf(menu), c.labels) << c.title;
        for (WPullDownItem* item : itemsOf(menu)) {
            EXPECT_TRUE(item->isIndented());
            EXPECT_EQ(item->height(), 18);
            // Items are 8 narrower than their list: the File list runs from 10 to 190, so it is
            // 180 wide and its items 172.
            EXPECT_EQ(item->width(), menu->width() - 8);
        }
        // The list is closed and destroyed before the next title is pressed, so each row looks at
        // a freshly opened one.
        menu->close(16);
        manager.flushDeletes();
    }
    WPullDown* edit = pressTitle("Edit");
    EXPECT_EQ(text(itemOf(edit, "Block Undo")->shortcutText()), "Alt+Z");
    EXPECT_EQ(text(itemOf(edit, "UnSelect")->shortcutText()), "Ctrl+U");
    // Shown only: the key opens a level.
    EXPECT_EQ(text(itemOf(pressTitle("Tools"), "New Occlusion Data")->shortcutText()), "Ctrl+O");
    const Rect view = pressTitle("View")->rect();
    EXPECT_EQ(view.left, 110);
    EXPECT_EQ(view.top, 22);
    EXPECT_EQ(view.right, 110 + 240);
}

TEST_F(EditorMenusTest, theMiniMapShowsTheWallsAtTheEditingHeight) {
    // Walls around the middle of the view, at the height being edited (not the ground's 0).
    const std::int32_t level = frame->heightSlider()->getLevel();
    // The walls must stand clearly above the ground, or a map drawn at height 0 could show them as
    // well and the case would prove nothing.
    ASSERT_GT(level, 8);
    const Vector3 middle = frame->mapView()->viewCentre();
    // The view centre is in world units and tiles are placed in map units, four to one: a centre
    // at 250 becomes 1000.
    const auto cx = static_cast<std::int32_t>(middle.x * 4.0f);
    const auto cz = static_cast<std::int32_t>(middle.z * 4.0f);
    // Offsets from -24 to 24 in steps of 8 give 7 by 7, or 49 walls, over 48 map units each way.
    for (std::int32_t dx = -24; dx <= 24; dx += 8)
        for (std::int32_t dz = -24; dz <= 24; dz += 8) putTile(Integer3(cx + dx, level, cz + dz));
    // The camera's own height is that of whatever last centred it (here the ground): not what is edited.
    frame->mapView()->centreOn(Vector3(middle.x, 0.0f, middle.z));
    choose("View", "Show Mini Map");
    WMinimapDlg* dialog = nullptr;
    // The dialog is looked for among the frame's direct children.
    for (WWindow* child = frame->firstChild(); child != nullptr; child = child->next())
        if (auto* found = dynamic_cast<WMinimapDlg*>(child)) dialog = found;
    ASSERT_NE(dialog, nullptr);
    Image* picture = dialog->renderer().image();
    ASSERT_NE(picture, nullptr);
    // The pixels are read between lock and unlock.
    picture->lock();
    std::int64_t lit = 0;
    for (std::int32_t y = 0; y < picture->height(); ++y) {
        for (std::int32_t x = 0; x < picture->width(); ++x) {
            const Color c = picture->getPixel(Point(x, y));
            // A pixel counts as lit when at least one of its colour channels is not zero; pure
            // black adds nothing.
            lit += (c.r | c.g | c.b) != 0 ? 1 : 0;
        }
    }
    picture->unlock();
    EXPECT_GT(lit, 1000) << "a black picture shows nothing of the level";
}

TEST_F(EditorMenusTest, undoLabelsNameTheStepsAndBlockUndoRevertsARunOfNudges) {
    WPullDown* menu = pressTitle("Edit");
    EXPECT_EQ(labelsOf(menu)[0], "Undo ");
    EXPECT_EQ(labelsOf(menu)[1], "Redo ");
    menu->close(16);
    // With nothing to undo or redo, both items can still be chosen, and they must neither push a
    // step nor mark the level as changed.
    choose("Edit", "Undo ");
    choose("Edit", "Redo ");
    EXPECT_EQ(frame->undoManager.stepCount(), 0);
    EXPECT_FALSE(frame->isModified());

    const std::int32_t a = putTile(Integer3(1000, 0, 1000), true);
    const std::int32_t b = putTile(Integer3(1100, 0, 1000), true);
    theWorld->map.setGridSnap(4);
    // Each press pushes its own step of 4 for both selected tiles, so two presses bring the first
    // from 1000 to 1008.
    press(kRightArrow, 0, kCtrlKeys);
    press(kRightArrow, 0, kCtrlKeys);
    EXPECT_EQ(findTile(a)->position, Integer3(1008, 0, 1000));
    menu = pressTitle("Edit");
    EXPECT_EQ(labelsOf(menu)[0], "Undo Move Tiles");
    menu->close(16);
    // Block Undo takes back the whole run of equally named steps, 1008 to 1000, for both tiles.
    // The plain redo that follows brings back only one step, to 1004, and the plain undo removes
    // it again.
    choose("Edit", "Block Undo");
    EXPECT_EQ(findTile(a)->position, Integer3(1000, 0, 1000));
    EXPECT_EQ(findTile(b)->position, Integer3(1100, 0, 1000));
    choose("Edit", "Redo Move Tiles");
    EXPECT_EQ(findTile(a)->position, Integer3(1004, 0, 1000));
    choose("Edit", "Undo Move Tiles");
    EXPECT_EQ(findTile(a)->position, Integer3(1000, 0, 1000));
}

// The mode decides whether the command works on tiles or on entities. Select All does nothing in
// the two entity modes, while UnSelect there pushes the entity step instead of the tile one.
TEST_F(EditorMenusTest, selectAllAndUnSelectPushTheStepOfTheModeGroup) {
    putTile(Integer3(1000, 0, 1000));
    Entity* item = putItem(Vector3(250, 0, 250));
    struct Case {
        std::int32_t mode;
        const char* label;
        // Steps expected in the history after the command; where it is 0, the undo name must be
        // empty too.
        std::int32_t pushed;
        const char* undoName;
    };
    const std::vector<Case> cases{
        {SelectMode, "Select All", 1, "Select Tiles"},
        {EntityMode, "Select All", 0, ""},
        {EntityEditMode, "Select All", 0, ""},
        {TileMode, "UnSelect", 1, "UnSelect Tiles"},
        {EntityEditMode, "UnSelect", 1, "UnSelect Entity"},
    };
    for (const Case& c : cases) {
        frame->undoManager.reset(false);
        selectEntities({item});
        // Reset a second time so that a step from selecting the item cannot be counted as the menu
        // command's.
        frame->undoManager.reset(false);
        frame->setMode(c.mode);
        choose("Edit", c.label);
        EXPECT_EQ(frame->undoManager.stepCount(), c.pushed) << c.mode << " " << c.label;
        EXPECT_EQ(text(frame->undoManager.undoName()), c.undoName) << c.mode << " " << c.label;
    }
    // Holds because the table's last row runs UnSelect in EntityEditMode; the item was selected
    // again at the start of that row.
    EXPECT_TRUE(editorstate::selectedEntities.empty()) << "the last UnSelect emptied the entity selection";
}

TEST_F(EditorMenusTest, cutCopyAndPasteWorkOnTilesOrOnEntitiesByMode) {
    // The tile stays selected throughout, so the later Cut in EntityEditMode shows that the mode,
    // and not the existing selection, picks what is cut.
    const std::int32_t tile = putTile(Integer3(1000, 0, 1000), true);
    frame->setMode(SelectMode);
    choose("Edit", "Copy");
    frame->mapView()->dragBox[0] = Integer3(1200, 0, 1200);
    choose("Edit", "Paste");
    EXPECT_EQ(text(frame->undoManager.undoName()), "Paste");
    EXPECT_NE(findTile(tile), nullptr);

    Entity* item = putItem(Vector3(250, 0, 250));
    // Kept because the entity is looked up by id after the cut, when its pointer may no longer be
    // used.
    const std::int32_t itemId = item->uniqueId;
    frame->setMode(EntityEditMode);
    selectEntities({item});
    choose("Edit", "Cut");
    EXPECT_EQ(liveEntity(theWorld->findEntityById(itemId)), nullptr);
    EXPECT_NE(findTile(tile), nullptr) << "the tiles stay in the entity modes";
    // The cut item's id is the only one on the entity clipboard.
    EXPECT_EQ(editorstate::entityClipboardIds.size(), 1u);
}

TEST_F(EditorMenusTest, deleteEntitiesCannotBeUndoneAndRemakesTheComputerPlayersController) {
    putItem(Vector3(250, 0, 250));
    putItem(Vector3(260, 0, 250));
    theWorld->players.resize(2);
    theWorld->players[1].index = 1;
    // Making the player a computer gives it a controller, which is itself an entity in the world
    // and so falls to Delete Entities as well.
    theWorld->players[1].setComputer();
    const EntityHandle oldController = theWorld->players[1].controller;
    ASSERT_NE(liveEntity(oldController), nullptr);
    // Puts a step in the history, so that the zero count below shows the command emptied it.
    frame->undoManager.push(std::make_unique<OperationUnSelectEntity>());

    testsupport::WarningCapture leaks;
    choose("Edit", "Delete Entities");
    EXPECT_EQ(frame->undoManager.stepCount(), 0);
    // The level counts as changed although the history is empty, so the modified state cannot be
    // derived from the undo steps alone.
    EXPECT_TRUE(frame->isModified());
    EXPECT_EQ(liveEntity(oldController), nullptr);
    // Read anew from the player: the old handle no longer leads to a live entity, and the player
    // must now hold a different one.
    Entity* controller = liveEntity(theWorld->players[1].controller);
    ASSERT_NE(controller, nullptr) << "the computer player controls again";
    EXPECT_EQ(controller->playerIndex, 1);
    // Both items and the old controller are gone; the one entity left is the new controller.
    EXPECT_EQ(theWorld->countEntities(), 1);
    EXPECT_FALSE(theWorld->players[0].isComputer());

    // The label without a step name shows the history is empty, and choosing it brings no entity
    // back.
    choose("Edit", "Undo ");
    EXPECT_EQ(theWorld->countEntities(), 1);
    EXPECT_TRUE(frame->isModified());
}

TEST_F(EditorMenusTest, aSettingsFileWithoutEditorKeysChecksTheDocumentedViewItems) {
    {
        // The inner scope closes the stream, so the text is on disk before load reads it.
        std::ofstream settings(drive.path() / "qel.cfg");
        settings << "misc.playerName = \"someone\"\n";
    }
    // Starts as the opposite of what is expected: Origin must end up checked, which happens only
    // if load puts the default back for a key the file lacks.
    Options::instance().viewOrigin = false;
    Options::instance().viewBBox = true;
    Options::instance().load();
    std::set<std::string> checked;
    for (WPullDownItem* item : itemsOf(pressTitle("View"))) {
        EXPECT_TRUE(item->isCheckable());
        if (item->isChecked()) checked.insert(text(item->itemText()));
    }
    // The 17 labels that must be checked, out of the 29 in the list. Comparing whole sets also
    // catches an item that is checked but should not be.
    const std::set<std::string> expected{"Origin",
                                         "Region",
                                         "Camera Boundary",
                                         "Place Height Guide",
                                         "Show Floor Tile Grid",
                                         "Placement Bounding Box",
                                         "Selection Bounding Box",
                                         "Show Tile Graphic",
                                         "Show Invisible Objects",
                                         "Show Invisible Tiles",
                                         "Enable Roof Popping",
                                         "Show Tile Info Pop Up",
                                         "Antialiased Sprites",
                                         "Antialiased Tiles",
                                         "Dynamic Lighting",
                                         "Smooth Shading",
                                         "Dynamic Shadows"};
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(labelsOf(pressTitle("View")).size(), 29u);
}

TEST_F(EditorMenusTest, viewItemsFlipTheirValuesAndTheSettingsKeepThem) {
    choose("View", "Selection Bounding Box");
    EXPECT_FALSE(Options::instance().viewSelectedTileBB);
    EXPECT_FALSE(itemOf(pressTitle("View"), "Selection Bounding Box")->isChecked());
    ASSERT_TRUE(Options::instance().save());
    std::ifstream in(drive.path() / "qel.cfg");
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(saved.find("viewSelectedTileBB"), std::string::npos);
    // Changed in memory only, after the save, so that the false found after load must have come
    // from the file.
    Options::instance().viewSelectedTileBB = true;
    Options::instance().load();
    EXPECT_FALSE(Options::instance().viewSelectedTileBB) << "read back from the settings file";

    choose("View", "Show Tile Info Pop Up");
    EXPECT_FALSE(Options::instance().viewTileInfo);
    choose("View", "Flag Coloring");
    EXPECT_TRUE(Options::instance().viewFlags);
    choose("View", "Level Color Ghosting");
    // The View items do not share one store: this one sets the current MapDrawOptions, Stipple
    // Reveal the map's drawing value, and the others chosen here the Options object. The check
    // mark follows the value in each case.
    EXPECT_TRUE(MapDrawOptions::current().levelColorGhosting);
    EXPECT_TRUE(itemOf(pressTitle("View"), "Level Color Ghosting")->isChecked());
    // Confirms the starting value, since the item flips it: 0 to 1 on the first choice and back to
    // 0 on the second.
    ASSERT_EQ(theWorld->map.getDrawingValue(), 0);
    choose("View", "Stipple Reveal");
    EXPECT_EQ(theWorld->map.getDrawingValue(), 1);
    EXPECT_TRUE(itemOf(pressTitle("View"), "Stipple Reveal")->isChecked());
    choose("View", "Stipple Reveal");
    EXPECT_EQ(theWorld->map.getDrawingValue(), 0);
}

TEST_F(EditorMenusTest, saveFlagsTheTilesOutsideThePlayAreaAndATilesOnlyLevelAsksForAName) {
    std::filesystem::copy_file(std::filesystem::path(QEL_STARTER_DATA) / "missions" / "demo.mis",
                               dataFolder() / "missions" / "demo.mis");
    then([this] { chooseFile("demo.mis"); });
    choose("File", "Open Tiles Only");
    // Opening only the tiles leaves the level without a name, which is why the plain Save further
    // down has to ask for one.
    EXPECT_EQ(text(frame->missionPath), "missions/.mis");
    EXPECT_EQ(text(frame->pathText()->text()), "missions/.mis");

    wall = theWorld->map.addLoadedTile(String("tiles/wall.til"), maptest::makeTile(4, 8, 4));
    const Box3 bounds = theWorld->map.getBounds();
    // The play area is given in world units, a quarter of the map units used for tiles: an offset
    // of 400 becomes 100. It covers offsets 400 to 800 on both axes, so the tile at offset 0 lies
    // outside and the one at 500 inside.
    theWorld->map.setPlayArea(static_cast<float>(bounds.x0 + 400) * 0.25f, static_cast<float>(bounds.z0 + 400) * 0.25f,
                              static_cast<float>(bounds.x0 + 800) * 0.25f, static_cast<float>(bounds.z0 + 800) * 0.25f);
    const std::int32_t outside = putTile(Integer3(bounds.x0, 0, bounds.z0));
    const std::int32_t inside = putTile(Integer3(bounds.x0 + 500, 0, bounds.z0 + 500));
    std::string asked;
    // The title is read inside the queued step because the dialog exists only while the menu
    // command is running.
    then([&] {
        asked = text(manager.topModal()->text());
        chooseFile("written.mis");
    });
    choose("File", "Save");
    EXPECT_EQ(asked, "Save As");
    EXPECT_EQ(text(frame->missionPath), "missions/written.mis");
    ASSERT_NE(findTile(outside), nullptr);
    // Looked at after the save, which writes the flag into the open level's own tiles as well.
    EXPECT_NE(findTile(outside)->flags & TileFlag::kOutsideArea, 0);
    EXPECT_EQ(findTile(inside)->flags & TileFlag::kOutsideArea, 0);
    EXPECT_FALSE(fileBytes("missions/written.mis").empty());

    // Cleared so that the title left from the first save cannot satisfy the second check.
    asked.clear();
    then([&] {
        asked = text(manager.topModal()->text());
        closeTop(DialogResult::kCancel);
    });
    choose("File", "Save As");
    EXPECT_EQ(asked, "Save As") << "Save As asks even with a name";
}

TEST_F(EditorMenusTest, undoOptionsSetTheLimitInThousandsOfBytes) {
    then([this] {
        auto* dialog = dynamic_cast<WUndoOptionsDialog*>(manager.topModal());
        ASSERT_NE(dialog, nullptr);
        // The old text is emptied before the digits are typed, so the box holds 250 and not digits
        // added to the former limit. Enter ends the editing before OK is clicked.
        dialog->byteLimitBox()->startEditing();
        dialog->byteLimitBox()->setText(String());
        for (const char c : std::string("250")) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
        click(dialog->okButton());
    });
    choose("Edit", "Undo Options ...");
    // The box counts in thousands: 250 becomes 250 * 1000 = 250000 bytes.
    EXPECT_EQ(frame->undoManager.byteLimit(), 250000);
}

TEST_F(EditorMenusTest, quitLeavesAnUnchangedLevelAndTheToolsTitleOpensItsListBesideView) {
    WPullDown* tools = pressTitle("Tools");
    ASSERT_NE(tools, nullptr);
    // Compares left, top and width; the width of 240 matches the right edge of 400 in the table of
    // the first case.
    EXPECT_EQ((std::vector<int>{tools->rect().left, tools->rect().top, static_cast<int>(tools->rect().width())}),
              (std::vector<int>{160, 22, 240}));
    // No dialog answer is queued: an unchanged level is left without a question.
    choose("File", "Quit");
    EXPECT_EQ(leaves, 1);
}

}  // namespace

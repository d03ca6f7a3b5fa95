// The campaign editor's Tools menu: the tile size prompt, the world picture
// cut into the grid with its terrain picture, the table imports, and what
// every import does to the undo stack and the file name's "*".
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/editor/tests/CampaignEditorFixture.h"
#include "engine/gui/WPullDown.h"
#include "engine/image/ImageZAR.h"
#include "engine/sprite/tests/SpriteFixtures.h"
#include "tests/support/WarningCapture.h"

namespace {

using campaigneditortest::CampaignEditorTest;
using campaigneditortest::kControl;
using dialogtest::text;
using spritetest::Rgba;

// Runs the Tools menu's imports against pictures and tables written to the temporary data folder,
// then inspects theCampaign, the undo stack and the shown file name. Tests that go through the
// menu queue their dialog answers with then() before choosing the entry, in the order the dialogs
// open, because the choice returns only when the dialogs are done. Others call importImage or
// importTable directly, which skips the prompt and the file dialog, so they set the cell size
// themselves where a picture is cut. The land colour has little red, which lets the yellow grid
// lines be told from it.
const Rgba kLand{40, 160, 60, 255};
// Strongly red, so a dropped strip that leaked into a tile would fail the colour comparison with
// the land.
const Rgba kBeyond{250, 0, 0, 255};

class CampaignImportsTest : public CampaignEditorTest {
protected:
    // The grid is left empty here, so a test can tell a refused import by the grid still being
    // empty.
    CampaignImportsTest() { openEditor(); }

    /// A picture of land whose right and bottom strips beyond the whole cells are another colour.
    void writeMap(const std::string& relative, std::int32_t width, std::int32_t height, std::int32_t cell,
                  Rgba land = kLand) {
        spritetest::Picture picture(width, height);
        picture.fill(Rect(0, 0, width, height), kBeyond);
        // Integer division rounds down to whole cells: 1000 / 75 * 75 = 975 and 620 / 75 * 75 =
        // 600, which leaves strips 25 wide and 20 high in the other colour.
        picture.fill(Rect(0, 0, width / cell * cell, height / cell * cell), land);
        writeFile(relative, spritetest::pngOf(picture, false));
    }
    /// The Tools entry of the label, chosen as a click on it does.
    void chooseTool(const char* label) {
        editor->onToolsMenu(nullptr);
        WPullDown* menu = editor->openMenu();
        ASSERT_NE(menu, nullptr);
        for (WWindow* child = menu->firstChild(); child != nullptr; child = child->next()) {
            auto* item = dynamic_cast<WPullDownItem*>(child);
            if (item == nullptr || text(item->itemText()) != label) continue;
            item->activate();
            // The entry's work, with any dialogs it opens, is over after this, so callers can
            // check the result as soon as chooseTool returns.
            flushEvents();
            manager.flushDeletes();
            return;
        }
        FAIL() << "no entry " << label;
    }
    /// The prompt on top answered with the number.
    void typeNumber(std::int32_t number) {
        auto* box = dynamic_cast<WInputBox*>(manager.topModal());
        ASSERT_NE(box, nullptr) << "no prompt";
        // The prompt is noted under a fixed word, which keeps shownTitles in the order the windows
        // appeared.
        shownTitles.push_back("prompt");
        box->entryBox()->startEditing();
        // Emptied first, so the typed digits make up the whole entry whatever the prompt offered.
        box->entryBox()->setText(String());
        // One value serves as both arguments because a digit's key code equals its character code;
        // a minus sign would not fit this, so numbers must not be negative.
        for (const char c : std::to_string(number)) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
    }
    // Dereferences the tile's picture, so an import must have filled the cell before.
    static ImageZAR& tilePicture(std::int32_t column, std::int32_t row) {
        return *theCampaign->grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)].image;
    }
    // Alpha is left out of the comparison.
    static bool sameColour(const Color& shown, const Rgba& expected) {
        return shown.r == expected.r && shown.g == expected.g && shown.b == expected.b;
    }
};

TEST_F(CampaignImportsTest, theTileSizeIsClampedToFiftyToAHundredAndStaysWhenTheFileDialogIsCancelled) {
    struct Case {
        std::int32_t typed, stored;
    };
    // One value below the range, one above and one inside: 30 becomes 50, 250 becomes 100 and 64
    // stays.
    for (const Case& c : {Case{30, 50}, Case{250, 100}, Case{64, 64}}) {
        then([this, c] { typeNumber(c.typed); });
        // The size is stored before the file dialog opens, so cancelling here does not take it
        // back.
        then([this] { closeTop(DialogResult::kCancel); });
        chooseTool("Import Image");
        EXPECT_EQ(theCampaign->cellSize, c.stored) << c.typed;
        // An empty script proves that both the prompt and the file dialog came up and used their
        // answers.
        EXPECT_TRUE(loop.script.empty());
    }
    EXPECT_EQ(shownTitles.back(), "Open");
    EXPECT_TRUE(theCampaign->grid.empty()) << "nothing was imported";
    // The new cell size alone does not count as a change to the campaign.
    EXPECT_FALSE(editor->undo.isDirty());
}

TEST_F(CampaignImportsTest, wholeCellsOfThePictureBecomeTheGridAndTheRestIsDropped) {
    writeMap("campaigns/maps/wide.png", 1000, 620, 75);
    then([this] { typeNumber(75); });
    // The bare name is enough because the file dialog opens in campaigns/maps, where the picture
    // was written.
    then([this] { chooseFile("wide.png"); });
    chooseTool("Import Image");
    // 1000 / 75 gives 13 whole columns and 620 / 75 gives 8 whole rows.
    EXPECT_EQ(theCampaign->gridWidth, 13);
    EXPECT_EQ(theCampaign->gridHeight, 8);
    ASSERT_EQ(theCampaign->grid.size(), 13u);
    ASSERT_EQ(theCampaign->grid[12].size(), 8u);
    for (std::int32_t column = 0; column < 13; ++column) {
        for (std::int32_t row = 0; row < 8; ++row) {
            ImageZAR& tile = tilePicture(column, row);
            ASSERT_EQ(tile.width(), 75);
            ASSERT_EQ(tile.height(), 75);
            // The last column and row of each cell lie next to the dropped strips.
            EXPECT_TRUE(sameColour(tile.getPixel(Point(74, 74)), kLand)) << column << ", " << row;
        }
    }
    // A faint yellow line along each cell's left and top edges shows the grid.
    ImageZAR& tile = tilePicture(4, 3);
    // A point well inside the cell, clear of the grid lines on its edges.
    EXPECT_TRUE(sameColour(tile.getPixel(Point(30, 30)), kLand));
    for (const Point edge : {Point(0, 30), Point(30, 0), Point(0, 0)}) {
        const Color shown = tile.getPixel(edge);
        // Red above the land's 40 but short of 255 means the line is blended over the picture, not
        // painted solid.
        EXPECT_GT(shown.r, kLand.r) << edge.x << ", " << edge.y;
        EXPECT_LT(shown.r, 255) << edge.x << ", " << edge.y;
    }
}

TEST_F(CampaignImportsTest, thePictureOfTheSameGridSizeKeepsTheWeightsAndAnotherSizeClearsThemAndTheFog) {
    // The lists exist before the first picture is cut, so the new tiles get two force weights and
    // one landscape weight.
    addLists();
    writeMap("campaigns/maps/first.png", 300, 225, 75);
    // 310 x 230 still gives 4 x 3 cells of 75, the same as 300 x 225, while 375 x 225 gives 5 x 3.
    writeMap("campaigns/maps/second.png", 310, 230, 75, Rgba{10, 20, 200, 255});
    writeMap("campaigns/maps/larger.png", 375, 225, 75);
    theCampaign->cellSize = 75;
    ASSERT_TRUE(editor->importImage(String("campaigns/maps/first.png")));
    // Values other than zero, so that kept weights differ from freshly made ones.
    weights(1, 1, ForceWeights) = {30, 70};
    weights(2, 0, LandscapeWeights) = {15};
    theCampaign->setFog(1, 1, 2);

    ASSERT_TRUE(editor->importImage(String("campaigns/maps/second.png")));
    EXPECT_EQ(weights(1, 1, ForceWeights), (std::vector<std::int32_t>{30, 70}));
    EXPECT_EQ(weights(2, 0, LandscapeWeights), (std::vector<std::int32_t>{15}));
    EXPECT_EQ(theCampaign->getFog(1, 1), 2);
    EXPECT_TRUE(sameColour(tilePicture(1, 1).getPixel(Point(30, 30)), Rgba{10, 20, 200, 255})) << "new pictures";

    ASSERT_TRUE(editor->importImage(String("campaigns/maps/larger.png")));
    ASSERT_EQ(theCampaign->grid.size(), 5u);
    // The cleared list still has two entries, one for each force: the weights are reset, not
    // removed.
    EXPECT_EQ(weights(1, 1, ForceWeights), (std::vector<std::int32_t>{0, 0}));
    EXPECT_EQ(weights(2, 0, LandscapeWeights), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(theCampaign->getFog(1, 1), 0);
    EXPECT_TRUE(sameColour(tilePicture(4, 2).getPixel(Point(30, 30)), kLand));
}

TEST_F(CampaignImportsTest, theTerrainPictureIsTheMovePictureBesideTheMapAtHalfSize) {
    writeMap("campaigns/maps/world.png", 300, 150, 75);
    spritetest::Picture terrain(300, 150);
    // A light left half and a dark right half make it visible which part of the picture a terrain
    // pixel came from.
    terrain.fill(Rect(0, 0, 150, 150), Rgba{200, 200, 200, 255});
    terrain.fill(Rect(150, 0, 300, 150), Rgba{40, 40, 40, 255});
    writeFile("campaigns/maps/world_move.png", spritetest::pngOf(terrain, false));
    // A move picture of the same name elsewhere is not the map's.
    writeFile("campaigns/other/lone_move.png", spritetest::pngOf(terrain, false));
    writeMap("campaigns/other/lone.png", 300, 150, 75);
    theCampaign->cellSize = 75;

    ASSERT_TRUE(editor->importImage(String("campaigns/maps/world.png")));
    ASSERT_TRUE(theCampaign->background);
    EXPECT_EQ(theCampaign->background->width(), 150);
    EXPECT_EQ(theCampaign->background->height(), 75);
    // At half size, point (20, 30) stands for (40, 60) in the light half and (120, 30) for (240,
    // 60) in the dark half.
    EXPECT_EQ(theCampaign->background->getPixel(Point(20, 30)).r, 200);
    EXPECT_EQ(theCampaign->background->getPixel(Point(120, 30)).r, 40);

    // 450 / 75 = 6 columns instead of 4, so this is a new grid and the terrain of the earlier map
    // must not survive.
    writeMap("campaigns/maps/bare.png", 450, 150, 75);
    ASSERT_TRUE(editor->importImage(String("campaigns/maps/bare.png")));
    EXPECT_FALSE(theCampaign->background) << "a new grid without a move picture has no terrain";
    EXPECT_EQ(theCampaign->grid.size(), 6u) << "the tiles are in place all the same";
}

TEST_F(CampaignImportsTest, aPictureThatCannotBeReadChangesNothing) {
    writeFile("campaigns/maps/broken.png", "not a picture");
    EXPECT_FALSE(editor->importImage(String("campaigns/maps/broken.png")));
    EXPECT_TRUE(theCampaign->grid.empty());
    EXPECT_FALSE(editor->undo.isDirty());
    // No "*" follows the name, so the failed import did not mark the campaign as changed.
    EXPECT_EQ(fileName(), "campaigns/.cam");
}

TEST_F(CampaignImportsTest, afterAnyImportUndoDoesNothingTheStarShowsAndASaveTakesItOffSoNewAsksNothing) {
    copyStarterFile("tables/campaign.txt");
    writeMap("campaigns/maps/small.png", 150, 150, 75);
    writeFile("campaigns/.cam", "");
    const std::vector<std::string> imports{"Import Image",   "Import Data",     "Import Core",
                                           "Import Special", "Import Random",   "Import Landscape",
                                           "Import Prefabs", "Import Recruits", "Import QM List"};
    for (const std::string& label : imports) {
        SCOPED_TRACE(label);
        // Puts a step on the undo stack for the import to discard; without it the empty stack
        // below would prove nothing.
        editor->mapClick(20.0f, 30.0f, 1, 0);
        if (label == "Import Image") {
            theCampaign->cellSize = 75;
            ASSERT_TRUE(editor->importImage(String("campaigns/maps/small.png")));
        } else {
            // The label picks what is read, so one table file serves all the entries except the
            // picture.
            editor->importTable(String(label.c_str()), String("tables/campaign.txt"));
        }
        flushEvents();
        EXPECT_EQ(fileName(), "campaigns/.cam*");
        // With the stack emptied by the import, Ctrl+Z finds nothing to take back and the squad
        // stays at 20.
        pressKey('Z', kControl);
        EXPECT_EQ(theCampaign->partyX, 20.0f) << "the edit before the import stays";
        // The stack is empty and yet the "*" is shown, so the changed state cannot rest on the
        // number of steps alone.
        EXPECT_EQ(editor->undo.stepCount(), 0);

        ASSERT_TRUE(editor->saveCampaign(false));
        flushEvents();
        EXPECT_EQ(fileName(), "campaigns/.cam");
        EXPECT_FALSE(editor->undo.isDirty()) << "the import was saved with the campaign";
        // Cleared so that the check below sees only what New itself might show.
        shownMessages.clear();
        editor->onNew(nullptr);
        EXPECT_TRUE(shownMessages.empty()) << "New asks nothing of a saved campaign";
    }
    EXPECT_TRUE(shownTitles.empty()) << "no question was asked";
}

TEST_F(CampaignImportsTest, anImportedMissionPathOutsideTheDataIsLeftOutAndTheSavedCampaignOpensAgain) {
    // The first core mission and the first landscape climb out of the data with "..", and the only
    // special mission names a drive; the second core mission and landscape are valid and must
    // survive their neighbours' removal.
    writeFile("tables/outside.txt",
              "cores = {\n \"../outside/outpost.mis;Outpost;50;uncovered;false\"\n"
              " \"campaigns/ferry.mis;Ferry;50;covered;false\"\n}\n"
              "specials = {\n \"/c:/wreck.mis;Wreck;50;false;true\"\n}\n"
              "landscapes = {\n \"../fields.mis\"\n \"campaigns/riverbank.mis\"\n}\n");
    writeFile("campaigns/.cam", "");
    // Has to exist before the import, since the warnings are given while the table is read.
    testsupport::WarningCapture warnings;
    editor->importTable(String("Import Data"), String("tables/outside.txt"));
    ASSERT_EQ(theCampaign->coreMissions.size(), 1u);
    EXPECT_EQ(text(theCampaign->coreMissions[0].missionFile), "campaigns/ferry.mis");
    EXPECT_TRUE(theCampaign->specialMissions.empty());
    EXPECT_EQ(theCampaign->landscapes, std::vector<String>{String("campaigns/riverbank.mis")});
    // A mission is reported by its name, and a landscape, which has none, by its path.
    for (const char* named : {"Outpost", "../outside/outpost.mis", "Wreck", "../fields.mis"})
        EXPECT_TRUE(warnings.contains(named)) << named;

    ASSERT_TRUE(editor->saveCampaign(false));
    // A separate campaign reads the file back, so the check rests on what was written and not on
    // what theCampaign still holds.
    Campaign reopened;
    EXPECT_TRUE(reopened.load(String("campaigns/.cam"), nullptr, false, true, false));
    EXPECT_EQ(reopened.coreMissions.size(), 1u);
}

TEST_F(CampaignImportsTest, aCampaignNamingAPathOutsideTheDataIsNotSavedAndTheBoxNamesTheField) {
    // The known content lets the end of the test show that the refusal came before the file was
    // touched.
    writeFile("campaigns/.cam", "old");
    CoreMission outpost;
    outpost.name = "Outpost";
    outpost.missionFile = "../outside/outpost.mis";
    // Set directly, because a table import would have left this mission out.
    theCampaign->coreMissions = {outpost};
    // Queued ahead of the save, which does not return until its message box is answered.
    then([this] { closeTop(DialogResult::kOk); });
    EXPECT_FALSE(editor->saveCampaign(false));
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_NE(shownMessages[0].find("core mission 'Outpost': ../outside/outpost.mis"), std::string::npos)
        << shownMessages[0];
    std::ifstream old(dataFolder() / "campaigns" / ".cam", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old") << "the old file stays";
}

TEST_F(CampaignImportsTest, aFailedRecruitOrQuarterMasterImportSaysSo) {
    for (const char* label : {"Import Recruits", "Import QM List"}) {
        // The comparison below is with a list of exactly one message, so the previous label's
        // message must go.
        shownMessages.clear();
        then([this] { closeTop(DialogResult::kOk); });
        editor->importTable(String(label), String("tables/missing.txt"));
        EXPECT_EQ(shownMessages, std::vector<std::string>{"an error occured"}) << label;
        // Even a failed import of these two leaves the campaign marked as changed.
        EXPECT_TRUE(editor->undo.isDirty()) << label;
    }
    // The other imports report nothing here.
    editor->importTable(String("Import Core"), String("tables/missing.txt"));
    EXPECT_TRUE(loop.script.empty());
}

TEST_F(CampaignImportsTest, reimportingTheStarterTablesAndPicturesGivesTheStarterCampaignBack) {
    // The reference copy is loaded apart from theCampaign, which the imports below fill.
    Campaign starter;
    ASSERT_TRUE(starter.load(String("campaigns/qel.cam"), nullptr, false, false, false));
    // The file dialog finds files in the writable folder, so the starter's table and both pictures
    // are copied there first.
    copyStarterFile("tables/campaign.txt");
    copyStarterFile("campaigns/maps/starter.png");
    copyStarterFile("campaigns/maps/starter_move.png");

    // The table goes first so that the forces are known when the picture is cut into tiles; the
    // weight lists are later checked against the number of forces.
    then([this] { chooseFile("campaign.txt"); });
    chooseTool("Import Data");
    // The size must be the one the starter grid was cut with, or the grid dimensions below would
    // not match.
    then([this] { typeNumber(75); });
    then([this] { chooseFile("starter.png"); });
    chooseTool("Import Image");
    const Campaign& made = *theCampaign;

    ASSERT_EQ(made.coreMissions.size(), starter.coreMissions.size());
    for (std::size_t i = 0; i < starter.coreMissions.size(); ++i) {
        const CoreMission& a = made.coreMissions[i];
        const CoreMission& b = starter.coreMissions[i];
        // Map positions are not compared.
        EXPECT_TRUE(a.name == b.name && a.missionFile == b.missionFile && a.radius == b.radius && a.state == b.state)
            << b.name.c_str();
    }
    ASSERT_EQ(made.specialMissions.size(), starter.specialMissions.size());
    EXPECT_EQ(made.specialMissions[0].name, starter.specialMissions[0].name);
    ASSERT_EQ(made.randomForces.size(), starter.randomForces.size());
    for (std::size_t i = 0; i < starter.randomForces.size(); ++i) {
        EXPECT_EQ(made.randomForces[i].name, starter.randomForces[i].name);
        EXPECT_EQ(made.randomForces[i].templates, starter.randomForces[i].templates);
    }
    EXPECT_EQ(made.landscapes, starter.landscapes);
    EXPECT_EQ(made.prefabs, starter.prefabs);
    // For the quarter master and recruit rows only the counts are compared.
    EXPECT_EQ(made.quarterMasterRows.size(), starter.quarterMasterRows.size());
    EXPECT_EQ(made.recruitRows.size(), starter.recruitRows.size());

    // The loops index both grids with the imported one's dimensions, so a mismatch has to end the
    // test here.
    ASSERT_EQ(made.gridWidth, starter.gridWidth);
    ASSERT_EQ(made.gridHeight, starter.gridHeight);
    // Differing tiles are counted and checked once, which gives one failure instead of one for
    // each tile.
    int differing = 0;
    for (std::int32_t column = 0; column < made.gridWidth; ++column) {
        for (std::int32_t row = 0; row < made.gridHeight; ++row) {
            const auto at = [&](const Campaign& c) {
                return c.grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)].image->getPixel(
                    Point(40, 37));
            };
            const Color a = at(made), b = at(starter);
            differing += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
            EXPECT_EQ(made.grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)].forceWeights.size(),
                      starter.randomForces.size());
        }
    }
    EXPECT_EQ(differing, 0);
    // Both terrain pictures are dereferenced below, so a missing one must stop the test first.
    ASSERT_TRUE(made.background && starter.background);
    EXPECT_EQ(made.background->width(), starter.background->width());
    EXPECT_EQ(made.background->height(), starter.background->height());
    for (const Point at : {Point(10, 10), Point(215, 150), Point(240, 140), Point(440, 290)})
        EXPECT_EQ(made.background->getPixel(at).r, starter.background->getPixel(at).r) << at.x << ", " << at.y;
}

}  // namespace

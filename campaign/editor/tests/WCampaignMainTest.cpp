// The campaign editor's frame: files, close requests, keys, modes, the Edit
// menu's texts and the overlay it gives the world map view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "campaign/editor/tests/CampaignEditorFixture.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WPullDown.h"

namespace {

using campaigneditortest::CampaignEditorTest;
using campaigneditortest::kAlt;
using campaigneditortest::kControl;
using dialogtest::text;

// Drives a real editor window through mouse clicks, key presses and menu entries, then reads the
// results from the global campaign, the undo history and the recorded dialog titles and messages.
// The editor is opened in the constructor, so a test body starts with a clean campaign in Pos
// mode. Calls that open a modal dialog do not return until it closes, so the answers are queued
// with then() beforehand and used in order. Many tests use the squad position as their probe: it
// starts at x = 50, and a click in Pos mode moves it and records one undo step.
class CampaignFrameTest : public CampaignEditorTest {
protected:
    CampaignFrameTest() { openEditor(); }

    /// One edit: the squad moved by a click in Pos mode.
    void edit() {
        // The squad goes from its starting place to (20, 30), so the undo history becomes dirty
        // and tests can look for 20 as the edited value. Pending events are then run, so a caller
        // that reads the file name next sees the effect of the edit.
        editor->mapClick(20.0f, 30.0f, 1, 0);
        flushEvents();
    }
    // Returns 0 both for a file that cannot be measured and for an empty one, so a result above 0
    // proves that the file exists and has content. The error_code overload keeps a missing file
    // from throwing.
    std::uintmax_t savedBytes(const char* relative) const {
        std::error_code error;
        const auto size = std::filesystem::file_size(dataFolder() / relative, error);
        return error ? 0 : size;
    }
    // Names the menu that chooseEntry opens by itself; a test does not need to open it first.
    enum class MenuButton { Edit, View };
    /// The entry of the label in the menu's drop list, chosen as a click on it does.
    void chooseEntry(MenuButton button, const char* label) {
        if (button == MenuButton::Edit) {
            editor->onEditMenu(nullptr);
        } else {
            editor->onViewMenu(nullptr);
        }
        // The ASSERT here and the FAIL below end this helper but not the calling test, which goes
        // on to its own expectations after the failure is recorded.
        WPullDown* menu = editor->openMenu();
        ASSERT_NE(menu, nullptr);
        for (WWindow* child = menu->firstChild(); child != nullptr; child = child->next()) {
            auto* item = dynamic_cast<WPullDownItem*>(child);
            // The label must match the whole text, so an undo entry has to be given with its
            // current step name, as in "Undo Change Player Pos".
            if (item == nullptr || text(item->itemText()) != label) continue;
            item->activate();
            flushEvents();
            manager.flushDeletes();
            // Leaving right here keeps the loop from reading child->next() after the deferred
            // deletes have run.
            return;
        }
        FAIL() << "no entry " << label;
    }
    /// The texts of the open drop list's entries, a rule as "-".
    std::vector<std::string> menuTexts() const {
        std::vector<std::string> texts;
        WPullDown* menu = editor->openMenu();
        if (menu == nullptr) return texts;
        for (WWindow* child = menu->firstChild(); child != nullptr; child = child->next()) {
            if (const auto* item = dynamic_cast<const WPullDownItem*>(child)) {
                texts.push_back(text(item->itemText()));
            } else if (dynamic_cast<const WPullDownSeperator*>(child) != nullptr) {
                texts.emplace_back("-");
            }
        }
        return texts;
    }
};

TEST_F(CampaignFrameTest, saveAsksANameUntilTheDefaultFileExistsThenWritesThere) {
    // Queued before the call because saveCampaign blocks in the dialog's loop; the action cancels
    // the dialog from inside that loop, which makes the save return false.
    then([this] { closeTop(DialogResult::kCancel); });
    EXPECT_FALSE(editor->saveCampaign(false));
    EXPECT_EQ(shownTitles, std::vector<std::string>{"Save As"});

    // An empty file under the default name is enough to stop the question. Since it starts at zero
    // bytes, the later size check can pass only if the save really wrote to it.
    writeFile("campaigns/.cam", "");
    edit();
    // The trailing star marks unsaved changes and is gone again after the save.
    EXPECT_EQ(fileName(), "campaigns/.cam*");
    // No dialog is scripted: one would stall the loop and fail the fixture.
    EXPECT_TRUE(editor->saveCampaign(false));
    EXPECT_EQ(shownTitles.size(), 1u);
    EXPECT_GT(savedBytes("campaigns/.cam"), 0u);
    EXPECT_EQ(fileName(), "campaigns/.cam");
    EXPECT_FALSE(editor->undo.isDirty());

    // A second Campaign object reads the file back, so the expected 20 comes from disk and not
    // from the campaign still in memory.
    Campaign reread;
    ASSERT_TRUE(reread.load(String("campaigns/.cam"), nullptr, false, true, false));
    EXPECT_EQ(reread.partyX, 20.0f);
}

TEST_F(CampaignFrameTest, ctrlQOnACleanCampaignLeavesAtOnce) {
    EXPECT_TRUE(pressKey('Q', kControl));
    EXPECT_EQ(leaves, 1);
    EXPECT_TRUE(shownTitles.empty());
}

// Walks through three attempts to leave with the same unsaved edit: Cancel, Yes with a save that
// fails, and No. The first two must leave the editor in place and the campaign dirty, so that the
// next attempt asks again; No leaves without saving.
TEST_F(CampaignFrameTest, aDirtyCampaignAsksBeforeLeavingAndCancelOrAFailedSaveKeepsTheEditor) {
    // A folder where the file should be: no write can replace it.
    std::filesystem::create_directories(dataFolder() / "campaigns" / "blocked.cam" / "inside");
    fileManager().setSearchPath(String(dataFolder().string().c_str()));
    editor->path = "campaigns/blocked.cam";
    edit();

    then([this] { answerSaveChanges(DialogResult::kCancel); });
    pressKey('Q', kControl);
    EXPECT_EQ(leaves, 0);
    EXPECT_EQ(shownMessages, std::vector<std::string>{"Save Changes?"});
    EXPECT_EQ(shownTitles, std::vector<std::string>{"Campaign Changed!"});

    then([this] { answerSaveChanges(DialogResult::kYes); });
    // Two answers are queued for one key press: Yes starts the save, and the write error then
    // opens a second box that must be closed as well.
    then([this] { closeTop(DialogResult::kOk); });
    pressKey('Q', kControl);
    EXPECT_EQ(leaves, 0) << "the save failed";
    // The messages add up over the attempts: index 0 is the question from the cancelled one, index
    // 1 the repeated question, and index 2 the write error.
    ASSERT_EQ(shownMessages.size(), 3u);
    EXPECT_EQ(shownMessages[2], "Failed write!\ncampaigns/blocked.cam\n/c:/data/campaigns/blocked.cam: Is a directory")
        << "the box says why";
    EXPECT_TRUE(editor->undo.isDirty());
    EXPECT_EQ(editor->parent(), holder);

    then([this] { answerSaveChanges(DialogResult::kNo); });
    pressKey('Q', kControl);
    EXPECT_EQ(leaves, 1);
}

// A failed read must not leave half a campaign behind or keep the chosen name. The path falls back
// to the default, the missions and the grid are empty, and the undo history is clean, so closing
// would not ask to save.
TEST_F(CampaignFrameTest, anUnreadableFileShowsFailedReadAndLeavesAnEmptyUnnamedCampaign) {
    writeFile("campaigns/broken.cam", "not a campaign at all");
    then([this] { chooseFile("broken.cam"); });
    then([this] { closeTop(DialogResult::kOk); });
    EXPECT_FALSE(editor->openCampaign());
    EXPECT_EQ(shownMessages, std::vector<std::string>{"Failed read!"});
    EXPECT_EQ(text(editor->path), "campaigns/.cam");
    EXPECT_EQ(fileName(), "campaigns/.cam");
    EXPECT_TRUE(theCampaign->coreMissions.empty());
    EXPECT_TRUE(theCampaign->grid.empty());
    EXPECT_FALSE(editor->undo.isDirty());
}

TEST_F(CampaignFrameTest, theStarterCampaignOpensCleanUnderItsName) {
    copyStarterFile("campaigns/qel.cam");
    then([this] { chooseFile("qel.cam"); });
    ASSERT_TRUE(editor->openCampaign());
    EXPECT_EQ(fileName(), "campaigns/qel.cam");
    // The grid is a list of columns, so its size is the campaign's width in cells and not the
    // total number of cells.
    EXPECT_EQ(theCampaign->grid.size(), 12u);
    EXPECT_EQ(theCampaign->coreMissions.size(), 2u);
    EXPECT_FALSE(editor->undo.isDirty());
}

TEST_F(CampaignFrameTest, openStartsInTheCampaignsFolderOfDataOutsideDriveC) {
    // The starter data alone, where the checkout has it: not below drive C.
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    std::string folder;
    std::vector<std::string> listed;
    // The folder label and the rows are copied out inside the queued action because the dialog is
    // there to be read only while openCampaign runs. Capturing by reference works since both
    // locals outlive that call.
    then([&] {
        auto* dialog = dynamic_cast<WFileDialog*>(manager.topModal());
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        folder = text(dialog->folderLabel()->text());
        for (WListItem* item : dialog->listBox()->items())
            listed.push_back(text(static_cast<WStdItem*>(item)->itemText()));
        chooseFile("qel.cam");
    });
    ASSERT_TRUE(editor->openCampaign());
    EXPECT_EQ(folder, "campaigns");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "qel.cam"), listed.end());
    EXPECT_EQ(fileName(), "campaigns/qel.cam");
    EXPECT_EQ(theCampaign->coreMissions.size(), 2u);
}

// The five cases mix no modifier, single ones and a combination, and the mode must follow the key
// alone.
TEST_F(CampaignFrameTest, functionKeysSwitchModesWithOrWithoutModifiers) {
    struct Case {
        std::uint8_t key;
        std::uint16_t modifiers;
        std::int32_t mode;
    };
    // Key 129 comes last because a new editor is already in Pos mode; by then another mode is
    // active, so the key has a real switch to make.
    const std::vector<Case> cases{{130, 0, CampaignCoreMode},
                                  {131, kControl, CampaignSpecialMode},
                                  {132, kAlt, CampaignRandomMode},
                                  {133, 1, CampaignLandscapeMode},
                                  {129, kControl | kAlt, CampaignPosMode}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        EXPECT_TRUE(pressKey(c.key, c.modifiers));
        EXPECT_EQ(editor->mode(), c.mode);
        EXPECT_TRUE(editor->modeCheck(c.mode)->isChecked());
        // Checks the whole set of panels and not just the chosen one, so a panel left visible from
        // the previous case fails the test.
        for (std::int32_t mode = 0; mode < WCampaignMain::kModeCount; ++mode)
            EXPECT_EQ(editor->panel(mode)->isVisible(), mode == c.mode) << mode;
    }
}

// The scroll timer is called by hand, which makes the result independent of real time. With Ctrl
// held the arrow moves the squad from 50 to 49 and the view stays at 100; without it the same key
// starts a scroll to the left that the next timer call carries out.
TEST_F(CampaignFrameTest, ctrlWithAnArrowNeverScrollsTheMapAndAPlainArrowDoes) {
    makeGrid(20, 20);
    theCampaign->viewX = 100.0f;
    theCampaign->viewY = 100.0f;
    pressKey(WCampaignMain::kLeftKey, kControl);
    editor->worldView()->onScrollTimer(nullptr);
    EXPECT_EQ(theCampaign->viewX, 100.0f);
    EXPECT_EQ(theCampaign->partyX, 49.0f) << "it moved the squad instead";

    pressKey(WCampaignMain::kLeftKey);
    editor->worldView()->onScrollTimer(nullptr);
    EXPECT_LT(theCampaign->viewX, 100.0f);
    // Ends the plain key press above, so the arrow does not stay held when the test finishes.
    editor->onKeyRelease(WCampaignMain::kLeftKey, 0, kControl);
}

TEST_F(CampaignFrameTest, thePointerAtTheScreenEdgeScrollsOnlyInFullScreen) {
    makeGrid(20, 20);
    {
        // Before the pointer's first event its place is not known: the view stays.
        manager.closeDisplay();
        display = makeRef<HeadlessDisplay>(true);
        ASSERT_TRUE(display->setMode(800, 600, 0));
        ASSERT_TRUE(manager.openDisplay(display.get()));
        theCampaign->viewX = 100.0f;
        theCampaign->viewY = 100.0f;
        editor->tick();
        editor->worldView()->onScrollTimer(nullptr);
        EXPECT_EQ(theCampaign->viewX, 100.0f) << "no pointer event yet";
        EXPECT_EQ(theCampaign->viewY, 100.0f) << "no pointer event yet";
    }
    // Both passes put the pointer at the same place, so the display's full screen flag is the one
    // difference between them. The view is set back to 100 in each pass to keep the comparison
    // independent.
    for (const bool fullScreen : {false, true}) {
        SCOPED_TRACE(fullScreen);
        manager.closeDisplay();
        display = makeRef<HeadlessDisplay>(fullScreen);
        ASSERT_TRUE(display->setMode(800, 600, 0));
        ASSERT_TRUE(manager.openDisplay(display.get()));
        theCampaign->viewX = 100.0f;
        // x = 0 is the left edge, and y = 300 is halfway down the 600 pixel height, away from the
        // top and bottom edges.
        MouseMoveEvent move(0, 300, 0, 0);
        manager.evtMouseMove(&move);
        editor->tick();
        editor->worldView()->onScrollTimer(nullptr);
        if (fullScreen) {
            EXPECT_LT(theCampaign->viewX, 100.0f);
        } else {
            EXPECT_EQ(theCampaign->viewX, 100.0f);
        }
    }
    // Moves the pointer to the middle of the 800 by 600 screen, so the test does not end with it
    // resting on an edge.
    MouseMoveEvent away(400, 300, 0, 0);
    manager.evtMouseMove(&away);
    editor->tick();
}

TEST_F(CampaignFrameTest, aClickOnAModeBoxSelectsItsMode) {
    makeGrid(4, 4);
    addLists();
    click(editor->modeCheck(CampaignRandomMode));
    flushEvents();
    EXPECT_EQ(editor->mode(), CampaignRandomMode);
    EXPECT_TRUE(editor->randomPanel()->isVisible());
    EXPECT_FALSE(editor->posPanel()->isVisible());
    EXPECT_EQ(editor->randomPanel()->list()->items().size(), 2u) << "the list was built from the campaign";
}

// The entry is the word, a blank and the name of the step, so with no step to take the blank stays
// at the end. After one edit the undo entry gets a name while redo, with nothing undone, keeps its
// bare form.
TEST_F(CampaignFrameTest, theUndoAndRedoEntriesKeepTheirTrailingBlank) {
    editor->onEditMenu(nullptr);
    std::vector<std::string> texts = menuTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Undo ");
    EXPECT_EQ(texts[1], "Redo ");

    edit();
    editor->onEditMenu(nullptr);
    // The first menu was still open when the second was asked for; deferred deletes are run before
    // the texts are read.
    manager.flushDeletes();
    texts = menuTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Undo Change Player Pos");
    EXPECT_EQ(texts[1], "Redo ");
}

TEST_F(CampaignFrameTest, theMenuEntriesUndoRedoAndFlipTheTotals) {
    // Two moves take the squad from 50 to 20 and then 30. A single undo gives 20, while the block
    // form goes back past both moves to 50, and its redo returns to 30.
    for (float x : {20.0f, 30.0f}) editor->mapClick(x, 5.0f, 1, 0);
    chooseEntry(MenuButton::Edit, "Undo Change Player Pos");
    EXPECT_EQ(theCampaign->partyX, 20.0f);
    chooseEntry(MenuButton::Edit, "Redo Change Player Pos");
    EXPECT_EQ(theCampaign->partyX, 30.0f);
    chooseEntry(MenuButton::Edit, "Block Undo");
    EXPECT_EQ(theCampaign->partyX, 50.0f);
    chooseEntry(MenuButton::Edit, "Block Redo");
    EXPECT_EQ(theCampaign->partyX, 30.0f);

    chooseEntry(MenuButton::View, "Show Totals");
    EXPECT_TRUE(editor->worldView()->rawValues);
    // The menu is built anew when opened, so the tick has to be looked for in a fresh one after
    // the flag has changed.
    editor->onViewMenu(nullptr);
    const auto* entry = dynamic_cast<const WPullDownItem*>(editor->openMenu()->firstChild());
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isChecked()) << "ticked while the totals show";
    chooseEntry(MenuButton::View, "Show Totals");
    EXPECT_FALSE(editor->worldView()->rawValues);
    EXPECT_EQ(editor->undo.stepCount(), 2) << "showing totals is no step";
}

TEST_F(CampaignFrameTest, undoAndRedoKeysAndTheirBlockFormsTakeTheSquadBackAndForth) {
    // The positions run 50, 20, 30, 40. Ctrl steps by one, so undo gives 30; Alt takes the rest of
    // the run, so it ends at 50. Redo mirrors this: one step to 20, then the remaining two to 40.
    for (float x : {20.0f, 30.0f, 40.0f}) editor->mapClick(x, 5.0f, 1, 0);
    pressKey('Z', kControl);
    EXPECT_EQ(theCampaign->partyX, 30.0f);
    pressKey('Z', kAlt);
    EXPECT_EQ(theCampaign->partyX, 50.0f) << "the whole run of moves";
    pressKey('Y', kControl);
    EXPECT_EQ(theCampaign->partyX, 20.0f);
    pressKey('Y', kAlt);
    EXPECT_EQ(theCampaign->partyX, 40.0f);
}

// Here -1 stands for "no value", which keeps it apart from a real weight of 0. The colour is white
// even for 75, a value that gets an orange tone in the weight modes.
TEST_F(CampaignFrameTest, theModesWithoutWeightsShowNoValuesInWhite) {
    makeGrid(4, 4);
    addLists();
    for (const std::int32_t mode : {CampaignPosMode, CampaignCoreMode}) {
        editor->selectMode(mode);
        EXPECT_EQ(editor->cellValue(1, 1), -1) << mode;
        EXPECT_EQ(editor->cellTotal(1, 1), -1) << mode;
        EXPECT_EQ(editor->weightColour(75), ColorVector::white) << mode;
    }
}

TEST_F(CampaignFrameTest, theWeightModesShowTheSelectedWeightTheTotalAndTheirColours) {
    makeGrid(4, 4);
    addLists();
    // The two entries are the weights of the two list rows in cell (1, 2). The total, 30 + 12 =
    // 42, needs no selected row; the single value does, and row 1 gives 12.
    campaigneditortest::CampaignEditorTest::weights(1, 2, ForceWeights) = {30, 12};
    editor->selectMode(CampaignRandomMode);
    EXPECT_EQ(editor->cellValue(1, 2), -1) << "no row is selected";
    EXPECT_EQ(editor->cellTotal(1, 2), 42);
    selectRow(1);
    EXPECT_EQ(editor->cellValue(1, 2), 12);

    struct Case {
        std::int32_t value;
        ColorVector colour;
    };
    // The expected colours follow two ramps. Up to 50 red rises as value / 50, so 25 gives 0.5;
    // above 50 red stays at 1 and green falls as 2 - value / 50, so 75 gives 0.5. A total can
    // exceed 100, and green is then not clamped: 150 gives -1.
    for (const Case& c : {Case{25, ColorVector(0.5f, 1.0f, 0.0f)}, Case{75, ColorVector(1.0f, 0.5f, 0.0f)},
                          Case{150, ColorVector(1.0f, -1.0f, 0.0f)}}) {
        const ColorVector shown = editor->weightColour(c.value);
        EXPECT_FLOAT_EQ(shown.r, c.colour.r) << c.value;
        EXPECT_FLOAT_EQ(shown.g, c.colour.g) << c.value;
        EXPECT_FLOAT_EQ(shown.b, c.colour.b) << c.value;
    }
}

// The campaign is a global that outlives the editor window, so values set here would still be
// present after the delete. Opening a new editor has to reset them, including the current mission
// file; a freshly built Campaign supplies the expected position.
TEST_F(CampaignFrameTest, openingTheEditorDropsACampaignInProgress) {
    addLists();
    theCampaign->partyX = 321.0f;
    theCampaign->currentMissionFile = "missions/demo.mis";
    delete editor;
    openEditor();
    EXPECT_TRUE(theCampaign->coreMissions.empty());
    EXPECT_TRUE(theCampaign->currentMissionFile.empty());
    EXPECT_EQ(theCampaign->partyX, Campaign().partyX);
    EXPECT_EQ(editor->mode(), CampaignPosMode);
}

TEST_F(CampaignFrameTest, theLayoutFollowsTheWindowSize) {
    editor->onParentResized(Point(1024, 768));
    // The map starts right of the 200 pixel panel and below the mode group, and ends 4 pixels
    // short of the window: 1024 - 4 = 1020 and 768 - 4 = 764.
    EXPECT_EQ(editor->worldView()->rect(), Rect(200, 52, 1020, 764));
    EXPECT_EQ(editor->fileNameText()->rect(), Rect(215, 0, 844, 20));
    EXPECT_EQ(editor->modeGroup()->rect(), Rect(0, 22, 1019, 52));
    EXPECT_EQ(editor->corePanel()->rect(), Rect(0, 52, 200, 768));
    // The list's rectangle is relative to its panel. The panel is 768 - 52 = 716 high, and a
    // margin of 5 puts the list's bottom at 711.
    EXPECT_EQ(editor->corePanel()->list()->rect(), Rect(5, 5, 195, 711));
}

}  // namespace

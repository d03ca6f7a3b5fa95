// The campaign editor's side panels: what a map click, Ctrl + arrow and a
// double click on a row do to the campaign in each mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "campaign/editor/tests/CampaignEditorFixture.h"
#include "engine/gui/WText.h"

namespace {

using campaigneditortest::CampaignEditorTest;
using campaigneditortest::kControl;
using dialogtest::text;

// Checks how the side panels turn map clicks, Ctrl with an arrow, and row activation into changes
// of the global campaign, using a grid of 6 by 5 cells with filled lists. In the modes with a
// list, a test first selects the mode and then a row, because switching modes clears the selection
// and a click without one is ignored. Results are read from the campaign itself and from the undo
// history, whose step count shows whether an action was recorded.
class CampaignPanelsTest : public CampaignEditorTest {
protected:
    CampaignPanelsTest() {
        openEditor();
        makeGrid(6, 5);
        addLists();
    }
};

TEST_F(CampaignPanelsTest, aClickRightAfterAModeSwitchDoesNothingUntilARowIsSelected) {
    for (const std::int32_t mode : {CampaignCoreMode, CampaignSpecialMode, CampaignRandomMode, CampaignLandscapeMode}) {
        SCOPED_TRACE(mode);
        // Starts each mode with no steps and a clean state, so the counts below belong to this
        // mode alone.
        editor->undo.reset(false);
        editor->selectMode(mode);
        editor->mapClick(100.0f, 100.0f, 1, 0);
        editor->moveSelection(WCampaignMain::kRightKey);
        EXPECT_EQ(editor->undo.stepCount(), 0);
        EXPECT_FALSE(editor->undo.isDirty());

        selectRow(0);
        editor->mapClick(100.0f, 100.0f, 1, 0);
        // The same click as before now records a step, which shows that the missing selection was
        // what held it back.
        EXPECT_EQ(editor->undo.stepCount(), 1);
        // The switch away and back clears the selection again.
        editor->selectMode(CampaignPosMode);
        editor->selectMode(mode);
        editor->mapClick(100.0f, 100.0f, 1, 0);
        EXPECT_EQ(editor->undo.stepCount(), 1);
    }
}

TEST_F(CampaignPanelsTest, theSquadKeepsFractionalPixelsAndCtrlArrowsMoveItByExactlyOne) {
    // Button 2 is used here and moves the squad too, so in Pos mode the button makes no
    // difference. The fractions .75 and .25 are exact in a float, which allows plain equality
    // checks.
    editor->mapClick(10.75f, 3.25f, 2, 0);
    EXPECT_EQ(theCampaign->partyX, 10.75f);
    EXPECT_EQ(theCampaign->partyY, 3.25f);
    struct Case {
        std::uint8_t key;
        float x, y;
    };
    // The four keys walk around a square and end at the start, with y growing downwards. Each case
    // therefore expects the position left by the one before it, and the order matters.
    for (const Case& c : {Case{WCampaignMain::kLeftKey, 9.75f, 3.25f}, Case{WCampaignMain::kDownKey, 9.75f, 4.25f},
                          Case{WCampaignMain::kRightKey, 10.75f, 4.25f}, Case{WCampaignMain::kUpKey, 10.75f, 3.25f}}) {
        pressKey(c.key, kControl);
        EXPECT_EQ(theCampaign->partyX, c.x) << static_cast<int>(c.key);
        EXPECT_EQ(theCampaign->partyY, c.y) << static_cast<int>(c.key);
    }
    editor->undo.undo();
    editor->undo.undo();
    editor->undo.undo();
    editor->undo.undo();
    EXPECT_EQ(theCampaign->partyX, 10.75f) << "undo restores the fraction";
    EXPECT_EQ(theCampaign->partyY, 3.25f);
    // Each arrow press is its own step, so four undos take back the arrows and leave the click
    // still applied; the campaign stays dirty.
    EXPECT_TRUE(editor->undo.isDirty());
}

TEST_F(CampaignPanelsTest, aCoreLocationMovesToTheTruncatedClickAndByOneWithCtrlArrows) {
    editor->selectMode(CampaignCoreMode);
    selectRow(1);
    editor->mapClick(10.9f, 3.2f, 1, 0);
    // A reference into the mission list, so the later expectations see the moves and the undo
    // without fetching the entry again.
    const CoreMission& ferry = theCampaign->coreMissions[1];
    // Location coordinates are whole numbers and the fraction is cut off: 10.9 becomes 10, where
    // rounding would give 11.
    EXPECT_EQ(ferry.locX, 10);
    EXPECT_EQ(ferry.locY, 3);
    pressKey(WCampaignMain::kLeftKey, kControl);
    pressKey(WCampaignMain::kDownKey, kControl);
    EXPECT_EQ(ferry.locX, 9);
    EXPECT_EQ(ferry.locY, 4);
    EXPECT_EQ(theCampaign->coreMissions[0].locX, 40) << "the other location stays";
    // The click and the two arrow moves form one block, so a single call returns the location to
    // its starting point of (300, 210).
    editor->undo.undoBlock();
    EXPECT_EQ(ferry.locX, 300);
    EXPECT_EQ(ferry.locY, 210);
}

TEST_F(CampaignPanelsTest, theLeftButtonRaisesAndEveryOtherLowersOneStepPerClick) {
    // A brush of one cell with strength 10 makes the sums exact: two left clicks give 0, 10, 20,
    // then buttons 2 and 3 lower it to 10 and back to 0.
    campaignBrush().width = 1;
    campaignBrush().height = 1;
    campaignBrush().strength = 10;
    struct Case {
        std::int32_t mode;
        CampaignWeightKind kind;
    };
    for (const Case& c : {Case{CampaignSpecialMode, SpecialWeights}, Case{CampaignRandomMode, ForceWeights},
                          Case{CampaignLandscapeMode, LandscapeWeights}}) {
        SCOPED_TRACE(c.mode);
        editor->undo.reset(false);
        editor->selectMode(c.mode);
        selectRow(0);
        // (160, 80) lies in the cell (2, 1) of 75-pixel cells.
        editor->mapClick(160.0f, 80.0f, 1, 0);
        editor->mapClick(160.0f, 80.0f, 1, 0);
        EXPECT_EQ(weights(2, 1, c.kind)[0], 20);
        editor->mapClick(160.0f, 80.0f, 2, 0);
        EXPECT_EQ(weights(2, 1, c.kind)[0], 10);
        editor->mapClick(160.0f, 80.0f, 3, 0);
        EXPECT_EQ(weights(2, 1, c.kind)[0], 0);
        EXPECT_EQ(editor->undo.stepCount(), 4);
        // The cell shows 0 and not -1, because a row is selected and its weight simply happens to
        // be zero.
        EXPECT_EQ(editor->cellValue(2, 1), 0);
    }
}

// A width of 0 covers no cell, yet the click still counts as an edit and adds a named step. The
// weights start at 50, so a change in either direction would show.
TEST_F(CampaignPanelsTest, aBrushOfWidthZeroRecordsAStepThatChangesNothing) {
    for (auto& column : theCampaign->grid)
        for (CampaignTile& tile : column) tile.forceWeights = {50, 50};
    campaignBrush().width = 0;
    editor->selectMode(CampaignRandomMode);
    selectRow(0);
    editor->mapClick(160.0f, 80.0f, 1, 0);
    EXPECT_EQ(editor->undo.stepCount(), 1);
    EXPECT_EQ(text(editor->undo.undoName()), "Change Campaign Grid");
    for (auto& column : theCampaign->grid)
        for (CampaignTile& tile : column) EXPECT_EQ(tile.forceWeights, (std::vector<std::int32_t>{50, 50}));
}

// Activating a row is a shortcut for placing the squad at that location, (300, 210) for the second
// one. Unlike a click in Pos mode it records no step, and the file name gets no star.
TEST_F(CampaignPanelsTest, aDoubleClickOnACoreRowMovesTheSquadThereWithoutMakingTheCampaignDirty) {
    editor->selectMode(CampaignCoreMode);
    WListItem* ferry = editor->corePanel()->list()->itemAt(1);
    ASSERT_NE(ferry, nullptr);
    ferry->activate();
    flushEvents();
    EXPECT_EQ(theCampaign->partyX, 300.0f);
    EXPECT_EQ(theCampaign->partyY, 210.0f);
    EXPECT_FALSE(editor->undo.isDirty());
    EXPECT_EQ(editor->undo.stepCount(), 0);
    EXPECT_EQ(fileName(), "campaigns/.cam");
}

// The selection still points at a shown row after its mission has been removed. Both the click and
// the cell value must check against the campaign: nothing is recorded, and the value is -1, as
// with no selection.
TEST_F(CampaignPanelsTest, aRowTheCampaignNoLongerHasIsIgnored) {
    editor->selectMode(CampaignSpecialMode);
    selectRow(0);
    // The list changed behind the shown rows, as an opened file or an import does.
    theCampaign->removeSpecialMission(0);
    editor->mapClick(160.0f, 80.0f, 1, 0);
    EXPECT_EQ(editor->undo.stepCount(), 0);
    EXPECT_EQ(editor->cellValue(2, 1), -1);
}

TEST_F(CampaignPanelsTest, theBrushBoxesAreNamedByALabelOnTheirRowAndEachByItsHelp) {
    std::vector<WIntBox*> boxes{editor->brushWidthBox(), editor->brushHeightBox(), editor->brushStrengthBox()};
    // What lies on the boxes' row to their right and shows a text.
    std::string named;
    for (WWindow* child = editor->firstChild(); child != nullptr; child = child->next()) {
        // This local hides the text() helper inside the loop, so the string is read through the
        // widget itself.
        auto* text = dynamic_cast<WText*>(child);
        if (text == nullptr || !text->isVisible() || text->text().empty()) continue;
        const Rect r = text->rect();
        // The first two conditions ask whether the vertical spans overlap, which accepts a label
        // of a different height than the boxes. The last one takes texts that start at or beyond
        // the right end of the strength box.
        if (r.top < boxes[0]->rect().bottom && boxes[0]->rect().top < r.bottom && r.left >= boxes[2]->rect().right)
            named += text->text().c_str();
    }
    EXPECT_NE(named.find("Brush"), std::string::npos) << named;
    std::vector<std::string> helps;
    for (WIntBox* box : boxes) {
        EXPECT_FALSE(box->helpText.empty());
        helps.emplace_back(box->helpText.c_str());
    }
    EXPECT_NE(helps[0], helps[1]);
    EXPECT_NE(helps[1], helps[2]);
}

TEST_F(CampaignPanelsTest, theBrushBoxesKeepSizesTheGridHoldsAndStrengthsTheWeightsDo) {
    struct Case {
        WIntBox* box;
        std::int32_t typed;
        std::int32_t stored;
        // Points into the live brush settings, so the value is read after the typing and not when
        // the table is built.
        const std::int32_t* setting;
    };
    const CampaignBrush& brush = campaignBrush();
    // The limits come from the 6 by 5 grid: a width of 40 becomes 6, a height of 40 becomes 5, and
    // -3 becomes 0. Strength stops at 100, and 7 passes unchanged.
    for (const Case& c :
         {Case{editor->brushWidthBox(), -3, 0, &brush.width}, Case{editor->brushWidthBox(), 40, 6, &brush.width},
          Case{editor->brushHeightBox(), 40, 5, &brush.height},
          Case{editor->brushStrengthBox(), 250, 100, &brush.strength},
          Case{editor->brushStrengthBox(), 7, 7, &brush.strength}}) {
        c.box->startEditing();
        // Clears the old number first; otherwise the typed characters would be added to it.
        c.box->setText(String());
        for (const char digit : std::to_string(c.typed))
            key(static_cast<std::uint8_t>(digit), static_cast<std::uint8_t>(digit));
        // Enter commits the typed text. After that both the setting and the box must hold the
        // limited value, so the box does not go on showing 250 while 100 is in use.
        key(dialogtest::kEnter);
        flushEvents();
        EXPECT_EQ(*c.setting, c.stored) << c.typed;
        EXPECT_EQ(c.box->getValue(), c.stored) << c.typed;
    }
}

}  // namespace

// The campaign editor's undo steps: brush strokes over the grid's weights,
// their rectangle, the border, the strength at redo time and block undo.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "campaign/editor/tests/CampaignEditorFixture.h"

namespace {

using campaigneditortest::CampaignEditorTest;

// Paints weights with the brush on an 8 by 6 grid and checks what the undo stack puts back. The
// constructor opens the editor first because the editor replaces theCampaign; a grid or lists made
// earlier would be lost. Each stroke goes through the editor's own undo stack with the size and
// strength held in campaignBrush(), so a test sets the brush before it paints. Results are read
// straight from the campaign's tiles.
class CampaignOperationsTest : public CampaignEditorTest {
protected:
    CampaignOperationsTest() {
        openEditor();
        makeGrid(8, 6);
        addLists();
    }

    /// One stroke of the program's brush on the first random force at the cell.
    OperationChangeCampaignGrid* stroke(std::int32_t column, std::int32_t row, bool add) {
        auto step = std::make_unique<OperationChangeCampaignGrid>(editor, column, row, ForceWeights, 0, add);
        // The stack owns the step after the push; the raw pointer is good only while the stack
        // still holds it.
        OperationChangeCampaignGrid* kept = step.get();
        editor->undo.push(std::move(step));
        return kept;
    }
    static std::int32_t& force(std::int32_t column, std::int32_t row) { return weights(column, row, ForceWeights)[0]; }
    /// The columns and rows whose first force weight differs from the value.
    static std::vector<std::pair<std::int32_t, std::int32_t>> cellsNot(std::int32_t value) {
        // Cells are gathered column by column, rows ascending within each, so expected lists must
        // be written in that order to compare equal.
        std::vector<std::pair<std::int32_t, std::int32_t>> cells;
        for (std::int32_t x = 0; x < 8; ++x)
            for (std::int32_t y = 0; y < 6; ++y)
                if (force(x, y) != value) cells.emplace_back(x, y);
        return cells;
    }
};

using Cells = std::vector<std::pair<std::int32_t, std::int32_t>>;

TEST_F(CampaignOperationsTest, theWeightsStayWithinZeroToAHundredAndUndoRestoresThemExactly) {
    campaignBrush() = {1, 1, 5};
    force(2, 2) = 98;
    force(4, 3) = 3;
    // 98 + 5 would be 103 and stops at 100; 3 - 5 would be -2 and stops at 0.
    stroke(2, 2, true);
    stroke(4, 3, false);
    EXPECT_EQ(force(2, 2), 100);
    EXPECT_EQ(force(4, 3), 0);
    // Undo has to put back the saved weights: taking the strength off again would give 100 - 5 =
    // 95 instead of 98.
    editor->undo.undo();
    editor->undo.undo();
    EXPECT_EQ(force(2, 2), 98);
    EXPECT_EQ(force(4, 3), 3);
}

TEST_F(CampaignOperationsTest, theStrengthAtRedoTimeIsWhatTheRedoPaints) {
    campaignBrush() = {1, 1, 5};
    stroke(1, 1, true);
    EXPECT_EQ(force(1, 1), 5);
    editor->undo.undo();
    EXPECT_EQ(force(1, 1), 0);
    // The redo reads the brush afresh, so the cell goes from 0 to 30, not back to the 5 of the
    // first stroke.
    campaignBrush().strength = 30;
    editor->undo.redo();
    EXPECT_EQ(force(1, 1), 30);
}

TEST_F(CampaignOperationsTest, aOneByOneStrokeChangesOnlyItsCellAndCountsSixtyNineBytes) {
    campaignBrush() = {1, 1, 5};
    const OperationChangeCampaignGrid* step = stroke(3, 2, true);
    EXPECT_EQ(cellsNot(0), (Cells{{3, 2}}));
    EXPECT_EQ(step->size(), 69);
    EXPECT_EQ(editor->undo.totalBytes(), 69);
    EXPECT_TRUE(weights(3, 2, ForceWeights)[1] == 0 && weights(3, 2, SpecialWeights)[0] == 0)
        << "the other entries and lists stay";
}

TEST_F(CampaignOperationsTest, theRectangleIsCentredWithTheExtraCellOfAnEvenSizeBeforeTheClickedOne) {
    struct Case {
        std::int32_t width, height;
        Cells painted;
    };
    // The first cell is the clicked one less half the size, rounded down: width 4 at column 3
    // starts at 3 - 2 = 1 and ends at 4, width 3 starts at 3 - 1 = 2.
    const std::vector<Case> cases{
        {4, 1, {{1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {3, 1, {{2, 3}, {3, 3}, {4, 3}}},
        {1, 2, {{3, 2}, {3, 3}}},
        {2, 3, {{2, 2}, {2, 3}, {2, 4}, {3, 2}, {3, 3}, {3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        campaignBrush() = {c.width, c.height, 5};
        stroke(3, 3, true);
        EXPECT_EQ(cellsNot(0), c.painted);
        // Also clears the grid for the next case, which again expects zeros outside its own
        // rectangle.
        editor->undo.undo();
        EXPECT_TRUE(cellsNot(0).empty());
    }
}

TEST_F(CampaignOperationsTest, cellsBeyondTheBorderAreSkippedAndNeverWrittenBack) {
    // A weight of 40 everywhere tells a restored cell from the zeros saved for cells outside the
    // grid.
    for (std::int32_t x = 0; x < 8; ++x)
        for (std::int32_t y = 0; y < 6; ++y) force(x, y) = 40;
    campaignBrush() = {3, 3, 5};
    const OperationChangeCampaignGrid* step = stroke(0, 5, true);
    EXPECT_EQ(cellsNot(40), (Cells{{0, 4}, {0, 5}, {1, 4}, {1, 5}}));
    // The rectangle runs from column -1 and row 4: the outside cells keep their zeros.
    const auto& saved = step->saved();
    // Each entry of saved() is a column, the first being column -1; within column 0 the rows 4 and
    // 5 hold 40, and the entries from row 6 on lie outside.
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0], (std::vector<std::int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(saved[1], (std::vector<std::int32_t>{40, 40, 0, 0}));
    editor->undo.undo();
    EXPECT_TRUE(cellsNot(40).empty());
    // Unchanged dimensions show that undo added no column or row for the outside cells.
    EXPECT_EQ(theCampaign->grid.size(), 8u);
    EXPECT_EQ(theCampaign->grid[0].size(), 6u);
}

TEST_F(CampaignOperationsTest, blockUndoTakesBackARunOfStrokesAtOnce) {
    campaignBrush() = {1, 1, 5};
    editor->mapClick(20.0f, 20.0f, 1, 0);  // the squad, in Pos mode
    for (std::int32_t x = 0; x < 3; ++x) stroke(x, 0, true);
    editor->undo.undoBlock();
    EXPECT_TRUE(cellsNot(0).empty());
    EXPECT_EQ(theCampaign->partyX, 20.0f) << "the squad's move is another block";
    editor->undo.redoBlock();
    EXPECT_EQ(cellsNot(0), (Cells{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(force(0, 0) + force(1, 0) + force(2, 0), 15);
}

TEST_F(CampaignOperationsTest, theBrushOutlivesTheEditorWindow) {
    campaignBrush() = {2, 3, 9};
    // The pointer dangles until openEditor stores the new window in it; the brush lives outside
    // the window and keeps its values.
    delete editor;
    openEditor();
    EXPECT_EQ(editor->brushWidthBox()->getValue(), 2);
    EXPECT_EQ(editor->brushHeightBox()->getValue(), 3);
    EXPECT_EQ(editor->brushStrengthBox()->getValue(), 9);
}

}  // namespace

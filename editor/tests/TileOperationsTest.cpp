// The tile steps pushed, undone and redone on a small level.
#include <gtest/gtest.h>

#include "editor/tests/UndoStepFixture.h"

namespace {

using undosteptest::IdSet;
using undosteptest::UndoStepTest;

using TileStepTest = UndoStepTest;

// The tiles start selected, unselected and selected, so the undo check fails both for a step that
// clears the selection and for one that leaves everything selected.
TEST_F(TileStepTest, selectAllThenUndoGivesBackExactlyTheFormerSelection) {
    const std::int32_t a = putTile({10, 0, 10}, true);
    const std::int32_t b = putTile({20, 0, 10});
    const std::int32_t c = putTile({300, 0, 300}, true);
    // Built without arguments, the step selects every tile; the tests below use its record and box
    // forms.
    push<OperationSelectTiles>();
    EXPECT_EQ(selectedTileIds(), (IdSet{a, b, c}));
    EXPECT_EQ(undo.undoName(), "Select Tiles");
    undo.undo();
    EXPECT_EQ(selectedTileIds(), (IdSet{a, c}));
    EXPECT_EQ(allTileIds(), (IdSet{a, b, c}));
    undo.redo();
    EXPECT_EQ(selectedTileIds(), (IdSet{a, b, c}));
}

TEST_F(TileStepTest, anAddClickOnASelectedTileUnselectsItAndUndoReselectsIt) {
    const std::int32_t a = putTile({10, 0, 10}, true);
    const std::int32_t b = putTile({20, 0, 10}, true);
    // With add set, the click toggles: a is already selected, so it leaves the selection while b
    // stays.
    push<OperationSelectTiles>(tileRecord(a), true);
    EXPECT_EQ(selectedTileIds(), (IdSet{b}));
    undo.undo();
    EXPECT_EQ(selectedTileIds(), (IdSet{a, b}));

    // Without add the click selects the tile alone.
    push<OperationSelectTiles>(tileRecord(a), false);
    // The undo left a and b both selected, so this shows that a plain click on a selected tile
    // keeps it and drops the others instead of toggling it.
    EXPECT_EQ(selectedTileIds(), (IdSet{a}));
}

TEST_F(TileStepTest, theUnselectBoxUnselectsEverythingAndUndoReselects) {
    const std::int32_t a = putTile({10, 0, 10}, true);
    const std::int32_t b = putTile({40, 0, 40}, true);
    // An empty box with add off is the request to clear the selection, and the step takes a
    // different name for it.
    push<OperationSelectTiles>(Box3(), false);
    EXPECT_EQ(undo.undoName(), "UnSelect Tiles");
    EXPECT_TRUE(selectedTileIds().empty());
    undo.undo();
    EXPECT_EQ(selectedTileIds(), (IdSet{a, b}));

    // A band adds what it overlaps.
    const std::int32_t c = putTile({100, 0, 100});
    // Brings the selection down to a alone, so that b turning up in the last check would mean the
    // band had picked it.
    push<OperationSelectTiles>(tileRecord(a), false);
    // The box runs from 90 to 110 in x and z, around c at 100 and well away from a at 10 and b at
    // 40. As add is set, a stays selected.
    push<OperationSelectTiles>(Box3(90, 0, 90, 110, 10, 110), true);
    EXPECT_EQ(selectedTileIds(), (IdSet{a, c}));
}

// The placement itself does not remove the covered tile; the next selection step does. That step
// therefore has to remember both the former selection and the tile it dropped, and its undo has to
// restore both.
TEST_F(TileStepTest, aHiddenTileUnderAPlacedOneGoesWithTheNextSelectionAndComesBackUnselected) {
    const std::int32_t hidden = putTile({10, 0, 10});
    const std::int32_t other = putTile({60, 0, 60});
    push<OperationPlaceTiles>(wall, Integer3(10, 0, 10));
    ASSERT_EQ(allTileIds().size(), 3u) << "both stand in the same box while the new one is selected";

    push<OperationSelectTiles>(tileRecord(other), false);
    EXPECT_EQ(findTile(hidden), nullptr) << "unselecting the new tile drops the one it hides";
    EXPECT_EQ(allTileIds().size(), 2u);

    undo.undo();
    const MapObjectCore* back = findTile(hidden);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->state & MapObjectCore::kStateSelected);
    EXPECT_EQ(back->position, Integer3(10, 0, 10));
    // Only the count is checked, because the id of the placed tile was not kept. The hidden tile
    // was just shown to be unselected.
    EXPECT_EQ(selectedTileIds().size(), 1u) << "the placed tile, selected again";
}

// Three tiles share (10, 0, 10) after the push, so an undo that looked tiles up by position could
// take the wrong one. Only the ids tell them apart.
TEST_F(TileStepTest, undoOfAPlacementRemovesExactlyThePlacedIdsAndRestoresTheSelection) {
    const std::int32_t under = putTile({10, 0, 10}, true);
    const std::int32_t beside = putTile({10, 0, 10});
    TileRecordList area;
    area.push_back(maptest::placementSource(wall, {10, 0, 10}));
    area.push_back(maptest::placementSource(wall, {30, 0, 10}));
    auto step = std::make_unique<OperationPlaceTiles>(area);
    // The ids exist as soon as the step is built. They must be read here, since the move below
    // hands the step to the undo manager and leaves this pointer null.
    const IdSet placed = idsOf(step->placedTiles());
    undo.push(std::move(step));
    EXPECT_EQ(undo.undoName(), "Place Tiles");
    EXPECT_EQ(selectedTileIds(), placed);

    undo.undo();
    EXPECT_EQ(allTileIds(), (IdSet{under, beside}));
    EXPECT_EQ(selectedTileIds(), (IdSet{under}));
    undo.redo();
    EXPECT_EQ(selectedTileIds(), placed) << "redo places the same ids";
}

TEST_F(TileStepTest, aPaletteTileStartsWithItsTilesFlags) {
    Ref<Tile> ladder = maptest::makeTile(2, 8, 2);
    // The flags are set on the tile before it joins the map's tile files, and the placement by
    // file id below has to carry them over to the placed tile.
    ladder->flags = TileFlag::kClimbable | TileFlag::kTrellis;
    const std::uint16_t id = map().addLoadedTile(String("tiles/ladder.til"), ladder);
    auto step = std::make_unique<OperationPlaceTiles>(id, Integer3(50, 0, 50));
    const std::int32_t placed = step->placedTiles().front().uniqueId;
    undo.push(std::move(step));
    ASSERT_NE(findTile(placed), nullptr);
    EXPECT_EQ(findTile(placed)->flags, TileFlag::kClimbable | TileFlag::kTrellis);
}

// Shifting by 16 takes a from x 500 to 516, off the map, and b from 20 to 36, still on it. One
// step thus has to both remove and move tiles, and undo must bring a back under its old id.
TEST_F(TileStepTest, aMoveOverTheMapsEdgeRemovesTheTilesAndUndoPutsThemBack) {
    const std::int32_t a = putTile({500, 0, 10}, true);
    const std::int32_t b = putTile({20, 0, 10}, true);
    push<OperationMoveTiles>(Integer3(16, 0, 0));
    EXPECT_EQ(findTile(a), nullptr) << "x 516 lies outside the map";
    ASSERT_NE(findTile(b), nullptr);
    EXPECT_EQ(findTile(b)->position, Integer3(36, 0, 10));
    undo.undo();
    ASSERT_NE(findTile(a), nullptr);
    EXPECT_EQ(findTile(a)->position, Integer3(500, 0, 10));
    EXPECT_EQ(findTile(b)->position, Integer3(20, 0, 10));
    EXPECT_EQ(selectedTileIds(), (IdSet{a, b}));
    // The second round catches copies that went stale in the first: b must end at 20, not stay at
    // 36 or slip to 4 by being shifted back twice.
    undo.redo();
    undo.undo();
    EXPECT_EQ(findTile(b)->position, Integer3(20, 0, 10)) << "the step's copies follow the tiles";
}

// The unselected b shows that deleting works on the selection alone, and undo has to restore the
// selected state along with the tile.
TEST_F(TileStepTest, deleteAndUndoBringTheTilesBackSelected) {
    const std::int32_t a = putTile({10, 0, 10}, true);
    const std::int32_t b = putTile({20, 0, 10});
    push<OperationDeleteTiles>();
    EXPECT_EQ(allTileIds(), (IdSet{b}));
    undo.undo();
    EXPECT_EQ(allTileIds(), (IdSet{a, b}));
    EXPECT_EQ(selectedTileIds(), (IdSet{a}));
}

TEST_F(TileStepTest, cutThenUndoReturnsTheTilesSelectedAndTheClipboardAsItWas) {
    const std::int32_t copied = putTile({100, 0, 100}, true);
    push<OperationCopy>();
    // Clears the selection so that the cut takes only a and b, and the copied tile stays on the
    // map.
    push<OperationSelectTiles>(Box3(), false);
    const std::int32_t a = putTile({10, 0, 10}, true);
    const std::int32_t b = putTile({20, 0, 10}, true);
    push<OperationCut>();
    EXPECT_EQ(allTileIds(), (IdSet{copied}));
    // The cut tiles keep their ids on the clipboard, whereas a pasted tile gets a new one.
    EXPECT_EQ(clipboardIds(), (IdSet{a, b}));
    undo.undo();
    EXPECT_EQ(selectedTileIds(), (IdSet{a, b}));
    EXPECT_EQ(clipboardIds(), (IdSet{copied}));
    // The copy leaves the map alone and undoes to the empty clipboard.
    undo.undo();
    // The history holds copy, unselect and cut, as placing test tiles adds no step. The cut was
    // undone first, then the unselect, so this call reaches the copy.
    undo.undo();
    EXPECT_TRUE(clipboardIds().empty());
}

TEST_F(TileStepTest, redoOfAPasteReusesItsIdsAndASecondUndoRemovesTheSameTiles) {
    const std::int32_t a = putTile({10, 0, 10}, true);
    push<OperationCopy>();
    auto paste = std::make_unique<OperationPaste>(Integer3(200, 0, 200));
    // The paste takes its tiles from the clipboard and numbers them while it is built, so the ids
    // can be noted before the push and compared after the redo.
    const IdSet pasted = idsOf(paste->pastedTiles());
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted.count(a), 0u) << "renumbered";
    undo.push(std::move(paste));
    EXPECT_EQ(selectedTileIds(), pasted);
    undo.undo();
    EXPECT_EQ(allTileIds(), (IdSet{a}));
    EXPECT_EQ(selectedTileIds(), (IdSet{a}));
    undo.redo();
    EXPECT_EQ(selectedTileIds(), pasted);
    undo.undo();
    EXPECT_EQ(allTileIds(), (IdSet{a}));
}

TEST_F(TileStepTest, thePasteOffsetSnapsXAndZToTheGridButNotAt99) {
    // With grid 4, the raw offset 7 is 1.75 steps and becomes 8, 13 is 3.25 steps and becomes 12,
    // -7 becomes -8 and -5 becomes -4. With grid 99 the raw offset is used as it is.
    struct Case {
        std::uint16_t grid;
        Integer3 target;
        Integer3 offset;
    };
    // The clip's low corner is (10, 0, 10): raw offsets (7, 3, 13) and (-7, 3, -5);
    // half a step goes away from zero, and y is never snapped.
    const Case cases[] = {
        {4, {17, 3, 23}, {8, 3, 12}},
        {4, {3, 3, 5}, {-8, 3, -4}},
        {99, {17, 3, 23}, {7, 3, 13}},
    };
    putTile({10, 0, 10}, true);
    putTile({14, 4, 10}, true);
    push<OperationCopy>();
    for (const Case& c : cases) {
        map().setGridSnap(c.grid);
        auto paste = std::make_unique<OperationPaste>(c.target);
        const std::int32_t first = paste->pastedTiles().front().uniqueId;
        // Before the push the step still holds the copied position. Subtracting it from the final
        // position gives the offset whichever of the two tiles comes first.
        const Integer3 copiedAt = paste->pastedTiles().front().position;
        undo.push(std::move(paste));
        ASSERT_NE(findTile(first), nullptr) << c.grid;
        EXPECT_EQ(findTile(first)->position - copiedAt, c.offset) << c.grid << " " << c.target.x;
        // Takes the pasted pair away again so each case starts from the same map; the clipboard is
        // untouched, so one copy serves them all.
        undo.undo();
    }
}

TEST_F(TileStepTest, aStepAboveTheBudgetIsDroppedAndTheLevelStaysModified) {
    // 20 + 93 x 10,800 passes 1,000,000.
    for (std::int32_t i = 0; i < 10800; ++i) putTile({(i % 120) * 4, 0, (i / 120) * 4}, true);
    // The total is 1,004,420. By the same sum 10,752 tiles would give 999,956 and still fit, so
    // the tile count must not drop below 10,753.
    push<OperationDeleteTiles>();
    EXPECT_TRUE(allTileIds().empty());
    EXPECT_EQ(undo.stepCount(), 0);
    // The deletion has happened but no step was kept to take it back, so no undo can reach the
    // clean state again and the level has to count as modified.
    EXPECT_EQ(undo.cleanIndex(), UndoManager::kCleanLost);
    EXPECT_TRUE(undo.isDirty());
}

}  // namespace

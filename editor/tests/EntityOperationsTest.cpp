// The entity steps pushed, undone and redone on a small level.
#include <gtest/gtest.h>

#include "editor/tests/EditorFixture.h"
#include "editor/tests/UndoStepFixture.h"
#include "engine/gui/WText.h"
#include "tests/support/FatalThrows.h"
#include "tests/support/WarningCapture.h"

namespace {

using undosteptest::UndoStepTest;

using EntityStepTest = UndoStepTest;

// World units added to a pasted entity's stored position; the height is left alone, so a copy
// stands beside its original at the same level.
const Vector3 kPasteShift(2.0f, 0.0f, 2.0f);

// The entities are flushed out of the World before the undo, so what comes back is found by id and
// compared with values noted beforehand. The ids are expected in selection order (third, second,
// first), which differs from the order of making.
TEST_F(EntityStepTest, threeDeletedAndUndoneComeBackWithTheirIdsOrderAndPositionsSelected) {
    std::vector<Entity*> three{putItem({5.0f, 0.0f, 5.0f}), putItem({9.5f, 0.25f, 3.0f}, false),
                               putItem({20.0f, 0.0f, 11.0f})};
    EntityIdList ids;
    std::vector<Vector3> positions;
    for (Entity* entity : three) {
        ids.push_back(entity->uniqueId);
        positions.push_back(entity->worldPosition());
    }
    // Selected in another order than made.
    std::swap(ids[0], ids[2]);
    // Swapped together with the ids, so positions[i] still belongs to ids[i] in the loop after the
    // undo.
    std::swap(positions[0], positions[2]);
    selectEntities({three[2], three[1], three[0]});
    const auto selectLater = std::make_unique<OperationSelectEntity>(three[1]->getHandle(), false);
    three.clear();

    push<OperationDeleteEntity>();
    EXPECT_EQ(undo.undoName(), "Delete Entities");
    theWorld->flushDeletedEntities();
    for (std::int32_t id : ids) EXPECT_EQ(entityWithId(id), nullptr);
    EXPECT_TRUE(editorstate::selectedEntities.empty());

    undo.undo();
    ASSERT_EQ(selectedEntityIds(), ids);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Entity* back = entityWithId(ids[i]);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->worldPosition(), positions[i]) << i;
        EXPECT_NE(back->mapFlags & MapObject::kMarked, 0) << i;
    }
    // A step built before the deletion finds its entity again by id.
    const EntityIdList middle{ids[1]};
    selectLater->apply();
    EXPECT_EQ(selectedEntityIds(), middle);
    EXPECT_EQ(entityWithId(ids[0])->mapFlags & MapObject::kMarked, 0) << "unmarked once unselected";
}

// Two clipboard states are needed here: the copy of one entity fills the clipboard first, the cut
// of two replaces that, and undoing the cut must bring back the one-entity clipboard, ids and
// files alike. The first undo removes the pasted copies; the second returns a and b.
TEST_F(EntityStepTest, cutPasteUndoUndoRemovesTheCopiesAndReturnsTheCutEntitiesAndClipboard) {
    Entity* kept = putItem({1.0f, 0.0f, 1.0f});
    selectEntities({kept});
    push<OperationCopyEntity>();
    const EntityIdList clipboardBefore{kept->uniqueId};
    ASSERT_EQ(editorstate::entityClipboardIds, clipboardBefore);

    Entity* a = putItem({5.0f, 0.0f, 5.0f});
    Entity* b = putItem({8.0f, 0.0f, 6.0f});
    const EntityIdList cut{a->uniqueId, b->uniqueId};
    selectEntities({a, b});
    const std::int32_t before = liveEntityCount();
    push<OperationCutEntity>();
    EXPECT_EQ(liveEntityCount(), before - 2);
    EXPECT_EQ(editorstate::entityClipboardIds, cut);

    auto paste = std::make_unique<OperationPasteEntity>();
    OperationPasteEntity* pasted = paste.get();
    undo.push(std::move(paste));
    const EntityIdList copies = pasted->pastedIds();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(selectedEntityIds(), copies);

    undo.undo();
    for (std::int32_t id : copies) EXPECT_EQ(entityWithId(id), nullptr);
    undo.undo();
    EXPECT_EQ(selectedEntityIds(), cut);
    EXPECT_EQ(entityWithId(cut[0])->worldPosition(), Vector3(5.0f, 0.0f, 5.0f));
    EXPECT_EQ(editorstate::entityClipboardIds, clipboardBefore);
    ASSERT_EQ(editorstate::entityClipboardFiles.size(), 1u);
    EXPECT_EQ(liveEntityCount(), before);
}

// The source of a paste is the clipboard's stored position: an item stored at (5, 0.5, 7) is
// pasted at (7, 0.5, 9) the first time, after the redo and at the second paste. Pasting from the
// last copy would give (9, 0.5, 11) instead.
TEST_F(EntityStepTest, eachPasteAndEachRedoOfItShiftsTheStoredPositionUnderNewIds) {
    Entity* item = putItem({5.0f, 0.5f, 7.0f});
    const Vector3 stored = item->worldPosition();
    selectEntities({item});
    push<OperationCopyEntity>();

    auto first = std::make_unique<OperationPasteEntity>();
    OperationPasteEntity* step = first.get();
    undo.push(std::move(first));
    // Kept as a copy, because the redo makes a new entity and the step then reports that one's id.
    const EntityIdList firstIds = step->pastedIds();
    ASSERT_EQ(firstIds.size(), 1u);
    EXPECT_EQ(entityWithId(firstIds[0])->worldPosition(), stored + kPasteShift);

    undo.undo();
    undo.redo();
    ASSERT_EQ(step->pastedIds().size(), 1u);
    EXPECT_NE(step->pastedIds()[0], firstIds[0]);
    EXPECT_EQ(entityWithId(firstIds[0]), nullptr);
    EXPECT_EQ(entityWithId(step->pastedIds()[0])->worldPosition(), stored + kPasteShift);

    auto second = std::make_unique<OperationPasteEntity>();
    OperationPasteEntity* again = second.get();
    undo.push(std::move(second));
    ASSERT_EQ(again->pastedIds().size(), 1u);
    EXPECT_EQ(entityWithId(again->pastedIds()[0])->worldPosition(), stored + kPasteShift)
        << "from the clipboard, not from the last copy";
    // The original, the copy made by the redo and the second paste; the copy that was undone does
    // not count.
    EXPECT_EQ(liveEntityCount(), 3);
}

// Compares floats for exact equality after the undo. Adding an offset such as 0.35 and subtracting
// it again may not round back to the same value, so the revert has to give the exact starting
// position. One item is filed in the map's cells and one is not, told apart by a zero footprint.
TEST_F(EntityStepTest, moveApplyAndRevertRestorePositionsExactlyInAndOutsideTheMapCells) {
    Entity* filed = putItem({1.1f, 0.3f, 7.7f});
    Entity* loose = putItem({3.3f, 0.0f, 2.9f}, false);
    ASSERT_FALSE(filed->footprint.isZero());
    ASSERT_TRUE(loose->footprint.isZero());
    const std::int32_t filedId = filed->uniqueId;
    const std::int32_t looseId = loose->uniqueId;
    const Vector3 filedAt = filed->worldPosition();
    const Vector3 looseAt = loose->worldPosition();
    const Integer3 filedBox = filed->position;
    const Integer3 looseBox = loose->position;
    selectEntities({filed, loose});

    const std::vector<Vector3> offsets{{0.35f, 0.0f, -0.2f}, {-0.7f, 0.1f, 0.3f}};
    push<OperationMoveEntity>(offsets);
    EXPECT_EQ(undo.undoName(), "Move Entities");
    EXPECT_EQ(entityWithId(filedId)->worldPosition(), filedAt + offsets[0]);
    EXPECT_EQ(entityWithId(looseId)->worldPosition(), looseAt + offsets[1]);
    EXPECT_TRUE(entityWithId(looseId)->footprint.isZero()) << "moved in its box only";

    undo.undo();
    EXPECT_EQ(entityWithId(filedId)->worldPosition(), filedAt);
    EXPECT_EQ(entityWithId(looseId)->worldPosition(), looseAt);
    EXPECT_EQ(entityWithId(filedId)->position, filedBox);
    EXPECT_EQ(entityWithId(looseId)->position, looseBox);
    undo.redo();
    EXPECT_EQ(entityWithId(filedId)->worldPosition(), filedAt + offsets[0]);
}

TEST_F(EntityStepTest, aDeleteThatMeetsADeletedEntityWarnsAndGoesOn) {
    testsupport::FatalThrows fatal;
    Entity* gone = putItem({1.0f, 0.0f, 1.0f});
    Entity* kept = putItem({4.0f, 0.0f, 4.0f});
    const std::int32_t keptId = kept->uniqueId;
    selectEntities({gone, kept});
    // Removed after it was selected, so the selection still holds its handle when the delete step
    // meets it.
    gone->remove();

    testsupport::WarningCapture warnings;
    push<OperationDeleteEntity>();
    EXPECT_TRUE(warnings.contains("failed delete entity"));
    // Singular, since one entity was really deleted; with three the same step is named "Delete
    // Entities".
    EXPECT_EQ(undo.undoName(), "Delete Entity");
    EXPECT_EQ(entityWithId(keptId), nullptr);
    undo.undo();
    EXPECT_EQ(selectedEntityIds(), EntityIdList{keptId});
}

TEST_F(EntityStepTest, aStaleSelectedHandleIsLeftOutOfTheRecordedIdsWithAWarning) {
    Entity* gone = putItem({1.0f, 0.0f, 1.0f});
    Entity* kept = putItem({4.0f, 0.0f, 4.0f});
    selectEntities({gone, kept});
    gone->remove();
    testsupport::WarningCapture warnings;
    EXPECT_EQ(selectedEntityIds(), EntityIdList{kept->uniqueId});
    EXPECT_TRUE(warnings.contains("** editor bug: nullEntity selected"));
}

TEST_F(EntityStepTest, selectionStepsToggleWithAddAndBandSelectEntitiesInABox) {
    Entity* a = putItem({2.0f, 0.0f, 2.0f});
    Entity* b = putItem({3.0f, 0.0f, 2.0f});
    ASSERT_NE(b->flags & TileFlag::kEthereal, 0) << "items are ethereal, and a band selects them still";
    Entity* far = putItem({60.0f, 0.0f, 60.0f});
    selectEntities({a, b});
    // With the last argument true the step toggles: a is already selected, so it drops out and b
    // remains.
    push<OperationSelectEntity>(a->getHandle(), true);
    EXPECT_EQ(undo.undoName(), "Select Entity");
    EXPECT_EQ(selectedEntityIds(), EntityIdList{b->uniqueId});
    undo.undo();
    EXPECT_EQ(selectedEntityIds(), (EntityIdList{a->uniqueId, b->uniqueId}));

    push<OperationUnSelectEntity>();
    // The corners come in reverse order and are in map units, four to a world unit: 0 to 40 covers
    // 0 to 10, which takes in the items at x 2 and 3 and leaves out the one at 60.
    push<OperationSelectEntity>(Integer3(40, 8, 40), Integer3(0, 0, 0), false);
    EntityIdList band = selectedEntityIds();
    // Sorted since the order within a band is not under test; the expected list relies on a, made
    // first, having the lower id.
    std::sort(band.begin(), band.end());
    EXPECT_EQ(band, (EntityIdList{a->uniqueId, b->uniqueId}));
    // 200 to 260 is 50 to 65 in world units, around the far item alone. Adding keeps the two
    // already selected and puts the new one last.
    push<OperationSelectEntity>(Integer3(200, 0, 200), Integer3(260, 8, 260), true);
    EXPECT_EQ(selectedEntityIds().size(), 3u);
    EXPECT_EQ(selectedEntityIds().back(), far->uniqueId);
}

// ---- In the running editor, with the starter data ---------------------------------------------

class EntityStepFrameTest : public editortest::EditorTest {
public:
    EntityStepFrameTest() { openFrame(); }
    // Steps go through the frame's own undo manager, so the frame's modified state and step names
    // can be checked as well.
    void push(std::unique_ptr<UndoOperation> step) { frame->undoManager.push(std::move(step)); }
};

// The clipboard lives in the editor state and not in the World, so it outlasts the reset to a new
// level. The item's position is noted before that reset, as the item does not survive it.
TEST_F(EntityStepFrameTest, entitiesCopiedInOneLevelPasteIntoTheNext) {
    Entity* item = undosteptest::putItem({6.0f, 0.0f, 6.0f});
    const Vector3 stored = item->worldPosition();
    push(std::make_unique<OperationSelectEntity>(item->getHandle(), false));
    push(std::make_unique<OperationCopyEntity>());
    EXPECT_TRUE(frame->isModified()) << "the entity copy counts as a change";

    frame->resetForNewLevel(WEditorMain::emptyLevelBounds());
    EXPECT_EQ(theWorld->countEntities(), 0) << "a new World without the copied item";
    ASSERT_EQ(editorstate::entityClipboardFiles.size(), 1u);
    push(std::make_unique<OperationPasteEntity>());
    ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
    Entity* pasted = liveEntity(editorstate::selectedEntities[0]);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->worldPosition(), stored + kPasteShift);
    EXPECT_EQ(frame->undoManager.undoName(), "Paste Entities");
    frame->undoManager.undo();
    EXPECT_TRUE(editorstate::selectedEntities.empty());
    EXPECT_EQ(liveEntity(pasted->getHandle()), nullptr);
}

TEST_F(EntityStepFrameTest, aRefusedPlacementLeavesNoEntityAndASelectionWithoutIt) {
    Entity* existing = undosteptest::putItem({6.0f, 0.0f, 6.0f});
    const std::int32_t existingId = existing->uniqueId;
    push(std::make_unique<OperationSelectEntity>(existing->getHandle(), false));
    // Empties the pending deletions first, so that a count above zero after the placement can come
    // only from the refused entity.
    theWorld->flushDeletedEntities();
    const std::int32_t before = theWorld->countEntities();

    // No floor under the spot: the World refuses it.
    push(std::make_unique<OperationPlaceEntity>(String("entities/items/weapons/smg.ent"), Integer3(40, 0, 40), 1,
                                                String("gun"), true));
    EXPECT_GT(theWorld->pendingDeletionCount(), 0u) << "made from the template, then taken out again";
    theWorld->flushDeletedEntities();
    EXPECT_EQ(theWorld->countEntities(), before);
    EntityIdList selected;
    getSelectedEntityIds(selected);
    EXPECT_EQ(selected, EntityIdList{existingId});
    EXPECT_EQ(frame->undoManager.undoName(), "Place Entity") << "the step stays";
    // The placement left no entity behind, yet its undo has to run and leave the existing
    // selection alone.
    frame->undoManager.undo();
    getSelectedEntityIds(selected);
    EXPECT_EQ(selected, EntityIdList{existingId});
}

}  // namespace

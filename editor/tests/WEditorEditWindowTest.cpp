/*
 * Drives the window that shows and edits the fields of the selected entity, from typed text
 * through to the undo history. A test selects entities, types into a row found by its label, and
 * then compares the entity, the row, the owner line and the tag index. Undo and redo run through
 * the frame's undo manager, which is also where the window's changes arrive. Rows are looked up
 * afresh after a refresh, because the editors behind them are replaced.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/EditorState.h"
#include "editor/EntityOperations.h"
#include "editor/WEditorEditWindow.h"
#include "editor/WEditorMain.h"
#include "editor/tests/EntityPaletteFixture.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WText.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/world/World.h"

namespace {

using editortest::EntityPaletteTest;

// Two items side by side, with the editor already in its entity edit mode. Neither is selected
// yet; the tests do that, since the selection decides what the window shows.
class EntityEditWindowTest : public EntityPaletteTest {
protected:
    EntityEditWindowTest() {
        // With four players the indices 0 to 3 name somebody, which the tests rely on for 1, 2 and
        // 3 as valid owners and 9 as an invalid one.
        usePlayers(4);
        first = putItem(Vector3(10.0f, 8.0f, 10.0f));
        second = putItem(Vector3(14.0f, 8.0f, 10.0f));
        first->playerIndex = 1;
        frame->setMode(EntityEditMode);
    }
    WEditorEditWindow* window() const { return frame->editWindow(); }
    // Answers the first row whose label matches exactly, or -1 when the window has no such row, as
    // when nothing or several entities are selected.
    std::int32_t rowIndex(const std::string& label) const {
        const std::vector<ToolBarParam>& rows = window()->toolBar()->params();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (dialogtest::text(rows[i].label) == label) return static_cast<std::int32_t>(i);
        return -1;
    }
    /// The row's editor as an edit box (text and number rows).
    WEditBox* rowBox(const std::string& label) const {
        // Null means either that the row is missing or that its editor is not an edit box. The
        // pointer is good only until the rows are rebuilt.
        const std::int32_t index = rowIndex(label);
        if (index < 0) return nullptr;
        return dynamic_cast<WEditBox*>(window()->toolBar()->params()[static_cast<std::size_t>(index)].editor);
    }
    /// Types the text into the row's editor as the user would.
    void changeRow(const std::string& label, const std::string& typed) {
        // A failed assertion here leaves only this helper; the calling test carries on with its
        // own checks.
        WEditBox* box = rowBox(label);
        ASSERT_NE(box, nullptr) << label;
        typeInto(box, typed);
    }
    std::string playerLine() const { return dialogtest::text(window()->playerText()->text()); }
    static std::vector<EntityHandle> tagged(const char* tag) {
        EntityHandleList found;
        theWorld->tagIndex.findAll(String(tag), found);
        return std::vector<EntityHandle>(found.begin(), found.end());
    }

    Entity* first = nullptr;
    Entity* second = nullptr;
};

TEST_F(EntityEditWindowTest, showsRowsAndOwnerOfOneSelectedEntityAndNothingForTwo) {
    // Two entities come first, so the empty texts are seen before a single selection has filled
    // them.
    selectEntities({first, second});
    EXPECT_EQ(playerLine(), "");
    EXPECT_EQ(dialogtest::text(window()->nameText()->text()), "");
    EXPECT_TRUE(window()->toolBar()->params().empty());

    selectEntities({first});
    EXPECT_EQ(playerLine(), "Player: P1");
    EXPECT_EQ(dialogtest::text(window()->nameText()->text()),
              dialogtest::text(first->getClassType().sharedClassName() + ": " + first->displayName));
    EXPECT_GE(rowIndex("Tag Name"), 0);
    EXPECT_GE(rowIndex("Player Index"), 0);
    for (const ToolBarParam& row : window()->toolBar()->params())
        EXPECT_NE(row.type, ToolBarParam::Section) << "the level editor's rows have no headings";

    // The index is changed while the entity is not selected, so the window first meets the 9 when
    // it reads the entity for display.
    second->playerIndex = 9;
    selectEntities({second});
    EXPECT_EQ(playerLine(), "") << "an index outside the players names nobody";
    selectEntities({});
    EXPECT_TRUE(window()->toolBar()->params().empty());
}

TEST_F(EntityEditWindowTest, aPlayerIndexChangeShowsAtOnceAndUndoRestoresEntityRowAndLine) {
    selectEntities({first});
    // The typed text goes through the row into an undo step, so entity, owner line, step name and
    // modified flag should follow without a further refresh.
    changeRow("Player Index", "3");
    EXPECT_EQ(first->playerIndex, 3);
    EXPECT_EQ(playerLine(), "Player: P3") << "at once";
    EXPECT_EQ(frame->undoManager.undoName(), "Player Index Change");
    EXPECT_TRUE(frame->isModified());

    frame->undoManager.undo();
    EXPECT_EQ(first->playerIndex, 1);
    // The box is fetched after the undo, so this checks what the window holds now and not what was
    // typed earlier.
    auto* box = dynamic_cast<WIntBox*>(rowBox("Player Index"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getValue(), 1) << "the row shows the old value";
    // The owner line is checked only after the status update, unlike the row, which is checked
    // straight after the undo.
    frame->updateSelectionStatus();
    EXPECT_EQ(playerLine(), "Player: P1");

    // The refresh built new editors.
    frame->undoManager.redo();
    EXPECT_EQ(first->playerIndex, 3);
    box = dynamic_cast<WIntBox*>(rowBox("Player Index"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getValue(), 3);
}

// The tag index must follow the field in every direction: an entity may be found under its present
// tag only. Two edits of the same row are two steps in one block, so a plain undo goes from "end"
// to "middle", while a block undo goes from "end" to "start".
TEST_F(EntityEditWindowTest, tagNameChangesAreOneBlockAndMoveTheEntityInTheTagIndex) {
    first->setTagName(String("start"));
    selectEntities({first});
    changeRow("Tag Name", "middle");
    changeRow("Tag Name", "end");
    EXPECT_EQ(dialogtest::text(first->tagName), "end");
    EXPECT_EQ(frame->undoManager.undoName(), "Tag Name Change");
    EXPECT_EQ(tagged("end"), std::vector<EntityHandle>{first->getHandle()});
    EXPECT_TRUE(tagged("start").empty());
    EXPECT_TRUE(tagged("middle").empty());

    frame->undoManager.undo();
    EXPECT_EQ(dialogtest::text(first->tagName), "middle");
    EXPECT_EQ(tagged("middle"), std::vector<EntityHandle>{first->getHandle()});
    EXPECT_TRUE(tagged("end").empty());

    // The redo brings back "end" first, so that the block undo has both changes to take back.
    frame->undoManager.redo();
    frame->undoManager.undoBlock();
    EXPECT_EQ(dialogtest::text(first->tagName), "start") << "Block Undo takes both back";
    EXPECT_EQ(tagged("start"), std::vector<EntityHandle>{first->getHandle()});
    EXPECT_TRUE(tagged("middle").empty());
    EXPECT_TRUE(tagged("end").empty());
}

TEST_F(EntityEditWindowTest, undoAfterTheSelectionMovedAwayAndBackRestoresTheSameEntity) {
    first->setTagName(String("one"));
    second->setTagName(String("two"));
    selectEntities({first});
    changeRow("Tag Name", "changed");
    // Two selection steps now lie on top of the tag change. The first two undos bring the
    // selection back to the first entity, and the third reaches the tag change itself.
    frame->undoManager.push(std::make_unique<OperationSelectEntity>(second->getHandle(), false));
    frame->undoManager.push(std::make_unique<OperationSelectEntity>(first->getHandle(), false));
    frame->undoManager.undo();
    frame->undoManager.undo();
    ASSERT_EQ(editorstate::selectedEntities, std::vector<EntityHandle>{first->getHandle()});
    frame->undoManager.undo();
    EXPECT_EQ(dialogtest::text(first->tagName), "one");
    EXPECT_EQ(dialogtest::text(second->tagName), "two");
}

TEST_F(EntityEditWindowTest, aStepAfterTheEntityWasRemovedLeavesTheNullEntityAlone) {
    selectEntities({first});
    changeRow("Tag Name", "gone");
    changeRow("Player Index", "2");
    // Both changes are taken back so that they wait as redo steps, aimed at an entity that is
    // removed next.
    frame->undoManager.undo();
    frame->undoManager.undo();
    const Entity* null = theWorld->getNullEntity();
    // The null entity's values are noted beforehand, so a redo that wrote into it in place of the
    // lost entity would show.
    const String nullTag = null->tagName;
    const std::int32_t nullPlayer = null->playerIndex;
    first->remove();
    // The flush finishes the removal, so the redo steps meet an entity that is really gone and not
    // just marked.
    theWorld->flushDeletedEntities();
    frame->undoManager.redo();
    frame->undoManager.redo();
    EXPECT_EQ(dialogtest::text(null->tagName), dialogtest::text(nullTag));
    EXPECT_EQ(null->playerIndex, nullPlayer);
    EXPECT_TRUE(tagged("gone").empty());
}

}  // namespace

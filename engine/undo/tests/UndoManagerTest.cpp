/*
 * Drives an UndoManager with fake steps and checks two records: a journal of apply, revert and
 * delete calls, and the dirty states that reach a watcher. Events arrive when the event manager is
 * flushed, so tests read them through delivered(), which flushes and then empties the watcher.
 * takeJournal() likewise empties the journal, and tests call it after their setup so that the next
 * check sees new entries alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/event/DirtyChangedEvent.h"
#include "engine/event/EventManager.h"
#include "engine/undo/UndoManager.h"

namespace {

/// A step that records what happens to it in a shared journal.
class JournalStep : public UndoOperation {
public:
    // The journal is held by reference and written to even by the destructor, so it must outlive
    // the step.
    JournalStep(std::vector<std::string>& journal, const char* name, bool modification = true, int size = 10)
        : journal_(journal), name_(name), modification_(modification), size_(size) {}
    // Logging the deletion lets a test see when the manager lets go of a step and in what order.
    ~JournalStep() override { journal_.push_back("delete " + name_); }

    String name() const override { return String(name_.c_str()); }
    std::int32_t size() const override { return size_; }
    bool isModification() const override { return modification_; }
    void apply() override { journal_.push_back("apply " + name_); }
    void revert() override { journal_.push_back("revert " + name_); }

    void setSize(int size) { size_ = size; }

private:
    std::vector<std::string>& journal_;
    std::string name_;
    bool modification_;
    int size_;
};

// Records each delivered event in two parallel lists, the sender and the new dirty state.
class DirtyWatcher : public EventHandler {
public:
    void onDirtyChanged(DirtyChangedEvent* event) {
        managers.push_back(event->undoManager);
        states.push_back(event->dirty != 0);
    }
    std::vector<UndoManager*> managers;
    std::vector<bool> states;
};

class UndoManagerTest : public testing::Test {
protected:
    // Reset on both sides of a test because the event manager is reached through a global function
    // and not owned by the fixture.
    void SetUp() override { eventManager().resetForTests(); }
    void TearDown() override { eventManager().resetForTests(); }

    // Both limits default to -1, so a test sees limit drops only when it asks for them.
    std::unique_ptr<UndoManager> makeManager(int byteLimit = -1, int levelLimit = -1) {
        return std::make_unique<UndoManager>(EventCallback(&watcher, &DirtyWatcher::onDirtyChanged), byteLimit,
                                             levelLimit);
    }
    // With the default size of 10, totalBytes() is ten times the number of kept steps.
    std::unique_ptr<JournalStep> step(const char* name, bool modification = true, int size = 10) {
        return std::make_unique<JournalStep>(journal, name, modification, size);
    }
    /// The dirty states delivered since the last call.
    std::vector<bool> delivered() {
        eventManager()._flushEvents();
        std::vector<bool> out = watcher.states;
        watcher.states.clear();
        watcher.managers.clear();
        return out;
    }
    std::vector<std::string> takeJournal() { return std::exchange(journal, {}); }

    // A fixture member, so it is still there when a test's local manager is destroyed and its
    // steps log their deletion.
    std::vector<std::string> journal;
    DirtyWatcher watcher;
};

TEST_F(UndoManagerTest, pushAppliesAndUndoRedoWalkTheStack) {
    auto undo = makeManager();
    undo->push(step("A"));
    undo->push(step("B"));
    EXPECT_EQ(undo->undoName(), "B");
    undo->undo();
    EXPECT_EQ(undo->redoName(), "B");
    undo->undo();
    undo->undo();  // nothing applied: nothing happens
    undo->redo();
    // The third undo left no entry, and the redo brought back A alone.
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"apply A", "apply B", "revert B", "revert A", "apply A"}));
    EXPECT_EQ(undo->currentIndex(), 0);
}

TEST_F(UndoManagerTest, pushAfterUndoDestroysTheRedoSteps) {
    auto undo = makeManager();
    undo->push(step("A"));
    undo->push(step("B"));
    undo->push(step("C"));
    undo->undo();
    undo->undo();
    takeJournal();
    undo->push(step("D"));
    // D is applied before the redo steps go, and those are popped from the back, so C is deleted
    // before B. A and D remain, 10 bytes each.
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"apply D", "delete C", "delete B"}));
    EXPECT_EQ(undo->stepCount(), 2);
    EXPECT_EQ(undo->totalBytes(), 20);
    EXPECT_EQ(undo->redoName(), "");
    undo->redo();
    EXPECT_TRUE(takeJournal().empty());
    undo->undo();
    EXPECT_EQ(undo->undoName(), "A");
}

TEST_F(UndoManagerTest, nothingToUndoOrRedoNamesAreEmptyAndNullIsIgnored) {
    auto undo = makeManager();
    EXPECT_EQ(undo->undoName(), "");
    EXPECT_EQ(undo->redoName(), "");
    undo->push(nullptr);
    undo->redo();
    EXPECT_EQ(undo->stepCount(), 0);
    EXPECT_TRUE(delivered().empty());
}

TEST_F(UndoManagerTest, levelLimitDropsTheOldestAndTheCleanPointMovesWithIt) {
    auto undo = makeManager(-1, 2);
    undo->push(step("A"));
    undo->push(step("B"));
    undo->markClean();
    EXPECT_EQ(undo->cleanIndex(), 1);
    takeJournal();
    // Three steps exceed the limit of 2, so A goes and both indexes move down by one: clean from 1
    // to 0, current from 2 to 1.
    undo->push(step("C"));
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"apply C", "delete A"}));
    EXPECT_EQ(undo->stepCount(), 2);
    EXPECT_EQ(undo->cleanIndex(), 0);
    EXPECT_EQ(undo->currentIndex(), 1);
    EXPECT_TRUE(undo->isDirty());
    undo->undo();
    EXPECT_FALSE(undo->isDirty()) << "back at the saved state after B";
}

TEST_F(UndoManagerTest, byteLimitKeepsOnlyWhatFits) {
    auto undo = makeManager(100, -1);
    for (const char* name : {"A", "B", "C"}) {
        // From the second round on the total reaches 120, over 100, so the earlier step is dropped
        // and 60 remains.
        undo->push(step(name, true, 60));
        EXPECT_EQ(undo->stepCount(), 1);
        EXPECT_EQ(undo->undoName(), name);
        EXPECT_EQ(undo->totalBytes(), 60);
    }
    // The total goes from 210 to 150 when C is dropped, which is still over 100, so Huge goes as
    // well and the stack ends empty.
    undo->push(step("Huge", true, 150));
    EXPECT_EQ(undo->stepCount(), 0);
    EXPECT_EQ(undo->totalBytes(), 0);
    EXPECT_EQ(undo->currentIndex(), -1);
}

TEST_F(UndoManagerTest, droppedStepIsChargedWhatItWasChargedOnPush) {
    auto undo = makeManager(-1, 1);
    auto first = step("A", true, 40);
    JournalStep* firstView = first.get();
    undo->push(std::move(first));
    // Dropping A must take off the 40 charged on push: 70 - 40 leaves 30. Asking the step for its
    // size again would give -4930.
    firstView->setSize(5000);  // grows while kept
    undo->push(step("B", true, 30));
    EXPECT_EQ(undo->totalBytes(), 30);
}

TEST_F(UndoManagerTest, loweringALimitEnforcesIt) {
    auto undo = makeManager();
    for (const char* name : {"A", "B", "C", "D"}) undo->push(step(name, true, 10));
    undo->setLevelLimit(3);
    EXPECT_EQ(undo->stepCount(), 3);
    // Three steps hold 30 bytes. Dropping B leaves 20 and dropping C leaves 10, which fits.
    undo->setByteLimit(15);
    EXPECT_EQ(undo->stepCount(), 1);
    EXPECT_EQ(undo->undoName(), "D");
    // Lifting the limits does not bring dropped steps back.
    undo->setByteLimit(-1);
    undo->setLevelLimit(-1);
    EXPECT_EQ(undo->stepCount(), 1);
}

TEST_F(UndoManagerTest, limitDroppingAnUnappliedStepDropsTheRedoStepsThatNeedIt) {
    auto undo = makeManager();
    undo->push(step("A"));
    undo->push(step("B"));
    undo->undo();
    undo->undo();
    takeJournal();
    // Two steps exceed the limit while current_ is -1, so dropOldest clears the redo side, newest
    // first, instead of removing A alone.
    undo->setLevelLimit(1);
    // B cannot be redone once A is gone.
    EXPECT_EQ(undo->stepCount(), 0);
    undo->redo();
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"delete B", "delete A"}));
}

// One parameter set: whether the second step modifies the document, and the dirty state expected
// after undoing it.
struct CleanCase {
    const char* label;
    bool secondIsModification;
    bool dirtyAfterUndo;
};

// Names the case in test listings instead of its bytes.
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.label; }

class UndoCleanTest : public UndoManagerTest, public testing::WithParamInterface<CleanCase> {};

TEST_P(UndoCleanTest, undoPastTheSavedStateIsDirtyOnlyForModifications) {
    auto undo = makeManager();
    undo->push(step("A"));
    undo->push(step("B", GetParam().secondIsModification));
    undo->markClean();
    EXPECT_FALSE(undo->isDirty());
    // The saved index is 1 and the current one becomes 0, so step B alone decides the answer.
    undo->undo();
    EXPECT_EQ(undo->isDirty(), GetParam().dirtyAfterUndo);
    undo->redo();
    EXPECT_FALSE(undo->isDirty());
}

// The labels double as test name suffixes, so they must be unique and made of characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Steps, UndoCleanTest,
                         testing::Values(CleanCase{"modification", true, true}, CleanCase{"selection", false, false}),
                         [](const testing::TestParamInfo<CleanCase>& info) { return info.param.label; });

// Nothing is saved here, so the saved index stays -1 and each check looks at all steps pushed so
// far. Move is the first to answer true.
TEST_F(UndoManagerTest, selectionStepsNeverMakeADocumentDirty) {
    auto undo = makeManager();
    undo->push(step("Select", false));
    undo->push(step("Copy", false));
    EXPECT_FALSE(undo->isDirty());
    undo->push(step("Move"));
    EXPECT_TRUE(undo->isDirty());
}

TEST_F(UndoManagerTest, blockUndoAndRedoStopAtADifferentName) {
    auto undo = makeManager();
    // Two blocks of two: the Move steps get indexes 0 and 1, the Place steps 2 and 3.
    for (const char* name : {"Move", "Move", "Place", "Place"}) undo->push(step(name));
    takeJournal();
    undo->undoBlock();
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"revert Place", "revert Place"}));
    EXPECT_EQ(undo->undoName(), "Move");
    undo->redoBlock();
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"apply Place", "apply Place"}));
    EXPECT_EQ(undo->redoName(), "");
    undo->undoBlock();
    undo->undoBlock();
    EXPECT_EQ(undo->currentIndex(), -1);
    undo->undoBlock();  // nothing left
    // From the bottom this applies both Move steps and stops before Place, at index 1.
    undo->redoBlock();
    EXPECT_EQ(undo->currentIndex(), 1);
}

TEST_F(UndoManagerTest, resetDirtyKeepsAFreshDocumentDirtyUntilSaved) {
    auto undo = makeManager();
    undo->resetDirty();
    EXPECT_TRUE(undo->isDirty());
    EXPECT_EQ(delivered(), (std::vector<bool>{true}));
    undo->push(step("Select", false));
    EXPECT_TRUE(undo->isDirty()) << "the flag counts any step as a change";
    // Saved with a step applied, so the always-dirty flag stays set. That is why the undo below,
    // back to the bottom, is dirty although the step was a mere selection.
    undo->markClean();
    EXPECT_FALSE(undo->isDirty());
    undo->undo();
    EXPECT_TRUE(undo->isDirty());
    // Pushing Select posted nothing, since the document was dirty before and after it.
    EXPECT_EQ(delivered(), (std::vector<bool>{false, true}));
}

TEST_F(UndoManagerTest, aDocumentSavedRightAfterResetDirtyIsCleanUntilItChangesAgain) {
    auto undo = makeManager();
    undo->resetDirty();
    // Saved with no step applied, which clears the always-dirty flag. Undoing A later therefore
    // returns to a clean state, unlike in the test above.
    undo->markClean();
    EXPECT_FALSE(undo->isDirty()) << "the change that cannot be undone was saved";
    undo->push(step("A"));
    EXPECT_TRUE(undo->isDirty());
    undo->undo();
    EXPECT_FALSE(undo->isDirty()) << "back at the saved state";
    EXPECT_EQ(delivered(), (std::vector<bool>{true, false, true, false}));
}

TEST_F(UndoManagerTest, resetDropsEveryStepAndForgetsTheSavedState) {
    auto undo = makeManager();
    undo->push(step("A"));
    undo->push(step("B"));
    undo->undo();
    takeJournal();
    undo->reset(false);
    // B was waiting for redo and A was applied; both are deleted, and A is not reverted.
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"delete B", "delete A"}));
    EXPECT_EQ(undo->stepCount(), 0);
    EXPECT_EQ(undo->totalBytes(), 0);
    EXPECT_EQ(undo->cleanIndex(), -1);
    EXPECT_FALSE(undo->isDirty());
}

TEST_F(UndoManagerTest, dirtyEventIsPostedOnlyWhenTheStateFlips) {
    auto undo = makeManager();
    undo->push(step("A"));
    undo->push(step("B"));
    EXPECT_EQ(watcher.states.size(), 0u) << "delivery is deferred to the flush";
    // Flushed by hand because delivered() would clear the managers list before it could be
    // checked.
    eventManager()._flushEvents();
    ASSERT_EQ(watcher.managers.size(), 1u);
    EXPECT_EQ(watcher.managers[0], undo.get());
    EXPECT_EQ(delivered(), (std::vector<bool>{true}));
    undo->markClean();
    undo->undo();
    undo->redo();
    undo->push(step("Select", false));
    undo->undoBlock();
    // The save, the undo and the redo each flip the state. Pushing Select and undoing it do not,
    // so five calls give three events.
    EXPECT_EQ(delivered(), (std::vector<bool>{false, true, false}));
}

TEST_F(UndoManagerTest, destroyingTheManagerPostsNothing) {
    auto undo = makeManager();
    undo->push(step("A"));
    delivered();
    takeJournal();
    // This resets the unique_ptr and so destroys the manager; UndoManager::reset is not called.
    undo.reset();
    EXPECT_EQ(takeJournal(), (std::vector<std::string>{"delete A"}));
    EXPECT_TRUE(delivered().empty());
}

// The saved state can fall out of reach; the document must then stay dirty
// rather than pass for saved.
TEST_F(UndoManagerTest, savedStateInDroppedRedoStepsKeepsTheDocumentDirty) {
    auto undo = makeManager();
    undo->push(step("A"));
    undo->push(step("B"));
    undo->markClean();
    undo->undo();
    undo->undo();
    // The saved index 1 lies among the redo steps about to go, and A and B are modifications, so
    // the saved state cannot be matched to the present one.
    undo->push(step("C"));
    EXPECT_EQ(undo->cleanIndex(), UndoManager::kCleanLost);
    undo->undo();
    EXPECT_TRUE(undo->isDirty()) << "A and B were saved, nothing is applied now";
    // Saving again replaces kCleanLost with the current index, -1.
    undo->markClean();
    EXPECT_FALSE(undo->isDirty());
}

TEST_F(UndoManagerTest, savedStateBehindDroppedSelectionStepsStaysReachable) {
    auto undo = makeManager();
    undo->push(step("Move"));
    undo->push(step("Select", false));
    undo->markClean();
    undo->undo();
    // The dropped step changed nothing, so the saved index falls back from 1 to 0. The new Select
    // after it leaves the document clean.
    undo->push(step("Select", false));
    EXPECT_EQ(undo->cleanIndex(), 0);
    EXPECT_FALSE(undo->isDirty());
}

TEST_F(UndoManagerTest, savedStateBeforeADroppedOldestModificationIsLost) {
    auto undo = makeManager(-1, 2);
    undo->push(step("A"));
    undo->push(step("B"));
    undo->push(step("C"));  // A goes; the empty saved state cannot come back
    undo->undo();
    undo->undo();
    EXPECT_EQ(undo->currentIndex(), -1);
    EXPECT_TRUE(undo->isDirty());

    auto selections = makeManager(-1, 1);
    selections->push(step("Select", false));
    // Select is dropped under the limit of 1. As it is no modification, the saved index stays -1
    // and undoing Move gets back to it.
    selections->push(step("Move"));
    selections->undo();
    EXPECT_FALSE(selections->isDirty()) << "the dropped step changed nothing";
}

}  // namespace

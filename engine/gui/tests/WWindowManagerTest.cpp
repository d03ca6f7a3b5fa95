/*
 * Checks the order of ticks, nested modal loops and the delayed deletion of closed windows. A
 * window's execute runs FrameLoop, whose frames delete, tick and redraw, and a probe's tick can
 * close windows or call execute again, which stacks a second loop on the first. Closing only
 * queues a window. A later flushDeletes destroys it, unless its modal loop or its tick is still on
 * the stack.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"

namespace {

/// A frame loop like the application's: deletions, tick, redraw; it gives
/// up after a bound so a broken test cannot hang.
class FrameLoop : public ApplicationLoop {
public:
    // The flag belongs to the caller and is cleared from outside when the modal window closes, so
    // it is read again after each step that can close one. A close during tick therefore ends the
    // loop without another refresh. Nested calls each have their own flag and frame count.
    void loop(bool& running) override {
        running = true;
        for (int frame = 0; running && frame < 1000; ++frame) {
            manager->flushDeletes();
            if (!running) break;
            manager->tick();
            if (!running) break;
            manager->refresh();
        }
        running = false;
    }
    // Filled in by the fixture after both objects exist, and needed before the first loop runs.
    WWindowManager* manager = nullptr;
};

/// Records its ticks in a shared journal; an optional action runs on tick.
class WProbe : public WWindow {
public:
    WProbe(WWindow* parent, std::string name, std::vector<std::string>& journal, bool* deleted = nullptr)
        : WWindow(parent), name_(std::move(name)), journal_(journal), deleted_(deleted) {}
    // The flag is usually a local of the test, so a window given one has to be deleted before the
    // test body ends. Do not write to the journal here, because the fixture destroys it before the
    // manager.
    ~WProbe() override {
        if (deleted_ != nullptr) *deleted_ = true;
    }

    // The name and the count are stored before the action runs. The first action thus sees ticks
    // == 1, and the names from a nested loop follow this one in the journal.
    void tick() override {
        journal_.push_back(name_);
        ++ticks;
        if (onTick) onTick();
    }
    void activeTick() override { journal_.push_back(name_ + ".active"); }

    std::function<void()> onTick;
    int ticks = 0;

private:
    std::string name_;
    std::vector<std::string>& journal_;
    bool* deleted_;
};

class WWindowManagerTest : public testing::Test {
protected:
    // The loop is declared first so that its address is valid for the manager, and the pointer
    // back is set once the manager exists.
    WWindowManagerTest() : manager(&loop, nullptr) { loop.manager = &manager; }

    FrameLoop loop;
    WWindowManager manager;
    std::vector<std::string> journal;
};

TEST_F(WWindowManagerTest, tickRunsParentsBeforeChildrenThenTheModalWindowsActiveTick) {
    auto* a = new WProbe(manager.root(), "a", journal);
    new WProbe(a, "a1", journal);
    auto* b = new WProbe(manager.root(), "b", journal);
    // The first frame writes a, a1, b and b.active. In the second, b closes during its own tick,
    // so the journal ends with b, and execute returns the 7 passed to close.
    b->onTick = [&] {
        if (b->ticks == 2) b->close(7);
    };
    EXPECT_EQ(b->execute(), 7);
    // Closing takes b off the modal list at once: its second frame has no active tick.
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "a1", "b", "b.active", "a", "a1", "b"}));
}

/// Closes itself as soon as it is executed.
class WClosesOnExecute : public WWindow {
public:
    using WWindow::WWindow;
    void onExecute() override { close(9); }
};

TEST_F(WWindowManagerTest, executeRunsNoLoopForAWindowItsOnExecuteClosed) {
    auto* window = new WClosesOnExecute(manager.root(), Rect(0, 0, 10, 10));
    const std::uint64_t framesBefore = manager.frameCount();
    EXPECT_EQ(window->execute(), 9);
    // FrameLoop sets its flag to true on entry, so starting it for a window already closed would
    // lose the close and run frames that nobody ends.
    EXPECT_EQ(manager.frameCount(), framesBefore) << "no frame ran for it";
    EXPECT_EQ(manager.topModal(), nullptr);
    // Read before the flush below, which destroys the window.
    EXPECT_FALSE(window->hasState(WWindow::kInModalLoop));
    manager.flushDeletes();
    EXPECT_EQ(manager.root()->firstChild(), nullptr);
}

TEST_F(WWindowManagerTest, aClosedWindowIsDeletedAtTheNextFlushWithItsChildren) {
    bool parentDeleted = false;
    bool childDeleted = false;
    auto* parent = new WProbe(manager.root(), "p", journal, &parentDeleted);
    auto* child = new WProbe(parent, "c", journal, &childDeleted);
    // Both windows are queued, and deleting the parent takes the child along, so the flush must
    // destroy the child just once and still end with an empty queue.
    child->close(0);
    parent->close(0);
    EXPECT_FALSE(parentDeleted);
    manager.flushDeletes();
    EXPECT_TRUE(parentDeleted);
    EXPECT_TRUE(childDeleted);
    EXPECT_EQ(manager.pendingDeletes(), 0u);
    EXPECT_EQ(manager.root()->firstChild(), nullptr);
}

TEST_F(WWindowManagerTest, aWindowStaysWhileItsModalLoopHasNotReturned) {
    bool outerDeleted = false;
    bool dialogDeleted = false;
    auto* outer = new WProbe(manager.root(), "outer", journal, &outerDeleted);
    // The outer window is closed while a dialog still runs from its tick:
    // the dialog's frames flush deletions, yet neither may go until it returns.
    auto* dialog = new WProbe(manager.root(), "dialog", journal, &dialogDeleted);
    outer->onTick = [&] {
        // The dialog's frames tick outer again, so without this test each of those ticks would
        // start another dialog.
        if (outer->ticks == 1) {
            outer->close(1);
            dialog->onTick = [&] {
                if (dialog->ticks == 3) dialog->close(2);
            };
            EXPECT_EQ(dialog->execute(), 2);
            EXPECT_FALSE(outerDeleted);
            EXPECT_FALSE(dialogDeleted);
        }
    };
    outer->execute();
    // The window can still be read after execute returns: it is only marked, and the flush below
    // is the first one free to delete it.
    EXPECT_TRUE(outer->hasState(WWindow::kDeletePending));
    manager.flushDeletes();
    EXPECT_TRUE(outerDeleted);
    EXPECT_TRUE(dialogDeleted);
}

TEST_F(WWindowManagerTest, closingTheTopModalWindowEndsOnlyItsLoop) {
    auto* outer = new WProbe(manager.root(), "outer", journal);
    auto* inner = new WProbe(manager.root(), "inner", journal);
    bool outerStillRunning = false;
    bool innerReturned = false;
    WWindow* topAfterInner = nullptr;
    // The outer window ticks on inside the inner loop's frames too.
    outer->onTick = [&] {
        if (outer->ticks == 1) {
            inner->onTick = [&] {
                EXPECT_EQ(manager.topModal(), inner);
                if (inner->ticks == 2) inner->close(5);
            };
            EXPECT_EQ(inner->execute(), 5);
            topAfterInner = manager.topModal();
            outerStillRunning = outer->modalRunning();
            // Outer also ticks inside the inner loop's frames. This flag keeps those ticks from
            // closing it, so close(6) comes only from a later frame of its own loop.
            innerReturned = true;
        } else if (innerReturned) {
            outer->close(6);
        }
    };
    EXPECT_EQ(outer->execute(), 6);
    EXPECT_EQ(topAfterInner, outer);
    EXPECT_TRUE(outerStillRunning);
    EXPECT_EQ(manager.topModal(), nullptr);
}

TEST_F(WWindowManagerTest, aSiblingDeletedDuringANestedLoopIsSkippedByTheOuterTick) {
    bool siblingDeleted = false;
    auto* first = new WProbe(manager.root(), "first", journal);
    auto* sibling = new WProbe(manager.root(), "sibling", journal, &siblingDeleted);
    auto* dialog = new WProbe(first, "dialog", journal);
    first->onTick = [&] {
        // The nested frames tick first again, and only its first tick may start the dialog.
        if (first->ticks != 1) return;
        sibling->close(0);
        dialog->onTick = [&] { dialog->close(0); };
        dialog->execute();
    };
    // The nested frames delete the sibling; the outer tick must not reach it.
    manager.tick();
    EXPECT_TRUE(siblingDeleted);
    // The sibling is closed before its turn and destroyed by the first nested flush. The outer
    // tick must therefore not go on with a next pointer it read before calling first.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "sibling"), 0);
    EXPECT_EQ(manager.root()->firstChild(), first);
    EXPECT_EQ(first->next(), nullptr);
}

TEST_F(WWindowManagerTest, aWindowClosedInItsOwnTickOutlivesALoopRunFromThatTick) {
    bool deleted = false;
    auto* window = new WProbe(manager.root(), "window", journal, &deleted);
    auto* dialog = new WProbe(manager.root(), "dialog", journal);
    window->onTick = [&] {
        if (window->ticks != 1) return;
        window->close(0);
        dialog->onTick = [&] { dialog->close(0); };
        dialog->execute();
        // No modal loop protects this window, since it was never executed. Its running tick alone
        // has to hold back the nested flushes.
        EXPECT_FALSE(deleted);  // its tick is still on the stack
    };
    manager.tick();
    // The end of the tick does not delete it either; that takes the next flush.
    EXPECT_FALSE(deleted);
    manager.flushDeletes();
    EXPECT_TRUE(deleted);
}

TEST_F(WWindowManagerTest, refreshCountsFramesAndClosingTwiceKeepsTheFirstResult) {
    auto* window = new WProbe(manager.root(), "w", journal);
    manager.refresh();
    manager.refresh();
    EXPECT_EQ(manager.frameCount(), 2u);
    window->close(3);
    // The second close changes neither the result nor the queue, which holds the window once. A
    // second entry would mean deleting it twice.
    window->close(4);
    EXPECT_EQ(window->result(), 3);
    EXPECT_EQ(manager.pendingDeletes(), 1u);
}

TEST_F(WWindowManagerTest, hardwareCursorFallsBackToSoftwareWithoutADisplayThatHasOne) {
    manager.setCursorMode(String("hardware"));
    EXPECT_STREQ(manager.cursorMode().c_str(), "hardware");
    // The mode reports what was asked for and usesHardwareCursor what is in effect. The two differ
    // here because no display was opened.
    EXPECT_FALSE(manager.usesHardwareCursor());
    manager.setCursorMode(String("threaded"));
    EXPECT_STREQ(manager.cursorMode().c_str(), "threaded");
    EXPECT_FALSE(manager.usesHardwareCursor());
}

}  // namespace

// Windows, cursors and list items that another owner deletes are never used
// after they go: each case closes the owner's object the way the program does
// and then takes the path that used to reach freed memory (the sanitizer
// build reports it).
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/display/Cursor.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WindowEvent.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/DialogFixture.h"
#include "engine/image/Image32.h"

namespace {

using controltest::ControlTest;
using controltest::CountedItem;

class WindowLifetimeTest : public ControlTest {};

TEST_F(WindowLifetimeTest, aClosedHoveredWindowTakesItsCursorRequestWithIt) {
    auto* window = new WWindow(&manager, Rect(10, 10, 60, 60));
    {
        Ref<Image> image = makeRef<Image32>(Point(4, 4));
        Ref<Cursor> cursor = makeRef<Cursor>(image.get(), Color::black, Point(0, 0));
        window->setCursor(cursor.get());
    }  // the window holds the only reference
    move(Point(20, 20));
    ASSERT_EQ(manager.hoverChild(), window);
    ASSERT_EQ(manager.activeCursor(), window->cursor());

    window->close(0);
    manager.flushDeletes();
    EXPECT_EQ(manager.activeCursor(), nullptr) << "no default cursor to go back to";
    move(Point(25, 25));
    EXPECT_EQ(manager.cursorRect(), Rect(-1, -1, -1, -1));
}

Ref<Cursor> squareCursor(std::int32_t side, Point hotSpot) {
    Ref<Image> image = makeRef<Image32>(Point(side, side));
    return makeRef<Cursor>(image.get(), Color::black, hotSpot);
}

TEST_F(WindowLifetimeTest, aWindowDeletedUnderAStillPointerGivesTheCursorBack) {
    // Deleted outright, without leaving the hover first, as a progress
    // window on the stack is: the pointer does not move afterwards.
    auto* window = new WWindow(&manager, Rect(10, 10, 60, 60));
    window->setCursor(squareCursor(4, Point(1, 1)).get());
    move(Point(20, 20));
    ASSERT_EQ(manager.cursorRect(), Rect(19, 19, 23, 23));
    delete window;
    EXPECT_EQ(manager.activeCursor(), nullptr) << "no default cursor to go back to";

    // Under a window with a cursor of its own, that one comes back.
    auto* screen = new WWindow(&manager, Rect(0, 0, 100, 100));
    Ref<Cursor> own = squareCursor(6, Point(0, 0));
    screen->setCursor(own.get());
    auto* progress = new WWindow(screen, Rect(10, 10, 60, 60));
    progress->setCursor(squareCursor(4, Point(1, 1)).get());
    move(Point(30, 30));
    ASSERT_EQ(manager.hoverChild(), screen);
    ASSERT_EQ(manager.cursorRect(), Rect(29, 29, 33, 33));
    delete progress;
    EXPECT_EQ(manager.activeCursor(), own.get());

    // A sibling left under the pointer takes the hover and shows its cursor.
    auto* below = new WWindow(screen, Rect(0, 0, 80, 80));
    Ref<Cursor> belowCursor = squareCursor(8, Point(0, 0));
    below->setCursor(belowCursor.get());
    auto* above = new WWindow(screen, Rect(10, 10, 60, 60));
    above->setCursor(squareCursor(4, Point(1, 1)).get());
    move(Point(31, 31));
    ASSERT_EQ(manager.cursorRect(), Rect(30, 30, 34, 34));
    delete above;
    EXPECT_EQ(manager.activeCursor(), belowCursor.get());
    move(Point(32, 32));
    EXPECT_EQ(manager.activeCursor(), belowCursor.get());
}

TEST_F(WindowLifetimeTest, onlyAWindowUnderThePointerShowsTheCursorItSets) {
    // A screen building an edit box away from the pointer used to put the
    // caret on the whole screen until the pointer crossed another window.
    auto* view = new WWindow(&manager, Rect(0, 0, 200, 300));
    auto* panel = new WWindow(&manager, Rect(200, 0, 300, 300));
    move(Point(100, 100));
    ASSERT_EQ(manager.hoverChild(), view);
    Ref<Cursor> caret = squareCursor(4, Point(0, 0));
    panel->setCursor(caret.get());
    (new WWindow(panel, Rect(0, 0, 50, 50)))->setCursor(caret.get());
    EXPECT_EQ(manager.activeCursor(), nullptr) << "the pointer is over the view";
    move(Point(250, 100));
    EXPECT_EQ(manager.activeCursor(), caret.get()) << "over the panel, its cursor shows";

    // A window under the pointer changing its cursor shows the new one at once.
    Ref<Cursor> hand = squareCursor(6, Point(0, 0));
    panel->setCursor(hand.get());
    EXPECT_EQ(manager.activeCursor(), hand.get());
    view->setCursor(caret.get());
    EXPECT_EQ(manager.activeCursor(), hand.get());
}

TEST_F(WindowLifetimeTest, aGroupForgetsItsCheckedBoxWhenTheBoxIsClosed) {
    auto* group = new WGroupBox(&manager, Rect(0, 0, 200, 100));
    auto* first = new WCheckBox(group, Rect(10, 10, 30, 30), EventCallback(), String(), false);
    auto* second = new WCheckBox(group, Rect(50, 10, 70, 30), EventCallback(), String(), false);
    click(Point(15, 15));
    ASSERT_EQ(group->current(), first);

    first->close(0);
    EXPECT_EQ(group->current(), nullptr);
    manager.flushDeletes();
    click(Point(55, 15));
    EXPECT_EQ(group->current(), second);
    EXPECT_TRUE(second->isChecked());
}

TEST_F(WindowLifetimeTest, aBoxMovedToAnotherParentLeavesTheGroup) {
    auto* group = new WGroupBox(&manager, Rect(0, 0, 200, 100));
    auto* box = new WCheckBox(group, Rect(10, 10, 30, 30), EventCallback(), String(), false);
    box->setChecked(true, true);
    ASSERT_EQ(group->current(), box);
    manager.addChild(box, false);
    EXPECT_EQ(group->current(), nullptr);
}

/// Counts the items deleted.
TEST_F(WindowLifetimeTest, settingAReorderedOrFilteredCopyOfItsOwnItemsKeepsTheItemsHandedBack) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 50));  // two rows of 20 show
    int deleted = 0;
    std::vector<WListItem*> items;
    for (int i = 0; i < 6; ++i) items.push_back(new CountedItem(Point(0, 20), &deleted));
    list->setItems(items);
    list->selectIndex(1, false);

    std::vector<WListItem*> reversed(list->items().rbegin(), list->items().rend());
    list->setItems(reversed);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(list->items(), reversed);
    EXPECT_EQ(list->getSelected(), nullptr) << "replacing the items clears the selection";
    EXPECT_EQ(reversed[0]->layoutRect, Rect(0, 0, 86, 20));
    EXPECT_EQ(reversed[5]->layoutRect, Rect(0, 100, 86, 120));
    EXPECT_TRUE(list->hasChild(reversed[0]));
    EXPECT_FALSE(list->hasChild(items[1])) << "shown before, now out of view";

    // Only the items not handed back are closed.
    std::vector<WListItem*> filtered = {reversed[4], reversed[2]};
    list->setItems(filtered);
    manager.flushDeletes();
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(list->items(), filtered);
    EXPECT_EQ(filtered[1]->layoutRect, Rect(0, 20, 86, 40));
    list->close(0);
    manager.flushDeletes();
    EXPECT_EQ(deleted, 6);
}

TEST_F(WindowLifetimeTest, aChildThatThrowsFromItsTickLeavesTheWalkUnhooked) {
    struct Thrower : WWindow {
        using WWindow::WWindow;
        void tick() override {
            if (fail) throw std::runtime_error("tick failed");
        }
        bool fail = true;
    };
    auto* parent = new WWindow(&manager, Rect(0, 0, 100, 100));
    auto* thrower = new Thrower(parent, Rect(0, 0, 10, 10));
    auto* other = new WWindow(parent, Rect(10, 0, 20, 10));
    EXPECT_THROW(parent->tickAll(), std::runtime_error);
    thrower->fail = false;
    // Unlinking walks the parent's open walks: none may be left over.
    other->close(0);
    thrower->close(0);
    manager.flushDeletes();
    EXPECT_EQ(parent->firstChild(), nullptr);
    parent->tickAll();
}

// ---- Handlers run from the event queue ------------------------------------------

class WindowHandlerLifetimeTest : public dialogtest::DialogTest {};

/// Closes itself from a queued handler, then runs a dialog and reads itself again.
class WClosingPanel : public WWindow {
public:
    WClosingPanel(WWindow* parent, const Rect& rect, std::int32_t* seen) : WWindow(parent, rect), seen_(seen) {}
    void onPress(WindowEvent*) {
        close(7);
        auto* dialog = new WWindow(windowManager()->root(), Rect(0, 0, 50, 50));
        dialog->execute();
        *seen_ = result();
        invalidate();
    }

private:
    std::int32_t* seen_;
};

TEST_F(WindowHandlerLifetimeTest, aHandlerThatClosesItsWindowAndRunsADialogKeepsItsWindow) {
    std::int32_t seen = 0;
    auto* panel = new WClosingPanel(manager.root(), Rect(0, 0, 100, 100), &seen);
    then([&] {
        WindowEvent event(panel);
        EventCallback(panel, &WClosingPanel::onPress).post(&event);
    });
    // The dialog's frames flush the deletions while the handler waits in it.
    then([] {});
    then([&] { manager.root()->lastChild()->close(0); });
    auto* outer = new WWindow(manager.root(), Rect(0, 0, 10, 10));
    then([] {});
    then([&] { outer->close(0); });
    outer->execute();
    EXPECT_EQ(seen, 7);
    manager.flushDeletes();
    EXPECT_EQ(manager.root()->firstChild(), nullptr) << "the panel went once its handler returned";
}

TEST_F(WindowHandlerLifetimeTest, aColourButtonWhosePanelClosesDuringItsDialogOutlivesTheDialog) {
    auto* panel = new WWindow(manager.root(), Rect(100, 100, 300, 200));
    auto* button = new WColorPickButton(panel, Point(10, 10), ColorVector(1, 0, 0), EventCallback(), String("Tint"));
    then([&] { click(button); });
    // In the dialog's loop: the panel goes, and a frame flushes the deletions.
    then([&] {
        ASSERT_NE(dynamic_cast<WColorDialog*>(manager.topModal()), nullptr);
        panel->close(0);
    });
    then([] {});
    then([&] { manager.topModal()->close(16); });
    // The frames run without a modal window of their own, so the click reaches the button.
    bool running = true;
    then([&] { running = false; });
    loop.loop(running);
    EXPECT_TRUE(loop.script.empty());
    manager.flushDeletes();
    EXPECT_EQ(manager.root()->firstChild(), nullptr);
}

}  // namespace

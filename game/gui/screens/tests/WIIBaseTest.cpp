/*
 * Drives an item cell with simulated mouse input and checks what it displays, which events it
 * posts and what drag state it leaves behind. The fixture puts a cell and a drop target on one
 * screen; a test presses, moves and releases through the window manager, then flushes before
 * counting the events the receiver got. A press arms a drag, distance from the press point turns
 * it into a real one, and the release decides whether a drop is posted. The global itemDragActive,
 * the manager's mouse capture and its drag window must be back to idle once a drag ends, however
 * it ends.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/GameCursors.h"
#include "common/WPopupHelp.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/window/MouseEvent.h"
#include "game/entity/collectable/Collectable.h"
#include "game/gui/screens/WIIBase.h"
#include "game/gui/screens/tests/ScopedGameCursors.h"
#include "game/world/tests/WorldFixture.h"

namespace {

/// A screen at (0, 0, 260, 260) on the 300 x 300 manager, holding one 67 x 37
/// cell at (20, 30) and a drop target at (150, 150); the events go to the receiver.
class ItemCellTest : public controltest::ControlTest {
protected:
    ItemCellTest() {
        // The flag is a global that outlives the fixture, so it is cleared here and again in the
        // destructor; a test that stops in mid-drag would otherwise pass an active drag on to the
        // next one.
        itemDragActive = 0;
        screen = new WWindow(&manager, Rect(0, 0, 260, 260));
        target = new WWindow(screen, Rect(150, 150, 250, 250));
        cell = new WIIBase(screen, Rect(20, 30, 87, 67), receiver.callback(), receiver.callback());
        stack = makeStack(3, 0, "Pistol");
        cell->setEntity(stack->getHandle());
        // The cell works out its count and texts from the handle during a tick, so tests that
        // change the item tick again before they read them.
        manager.tick();
    }
    ~ItemCellTest() override { itemDragActive = 0; }

    static Collectable* makeStack(std::int32_t count, std::int32_t nlCount, const char* name) {
        Collectable* item = Collectable::createRegistered();
        item->setCount(count);
        item->setNLCount(nlCount);
        item->setCustomName(String(name));
        return item;
    }
    /// A point of the cell in screen coordinates.
    static Point at(std::int32_t x, std::int32_t y) { return Point(20 + x, 30 + y); }
    // A running total since the test began, not since the last gesture: a second drag in the same
    // test raises it further. Posted events need a flush() before they are counted.
    std::size_t clicks() const { return receiver.of<IIMouseEvent>().size(); }
    std::size_t drops() const { return receiver.of<IIDragDropEvent>().size(); }

    // Members are built before the constructor's body runs, so the world and the cursors are in
    // place when the body creates the windows and the stack.
    worldtest::ScopedWorld world;
    gamemaintest::ScopedGameCursors cursors;
    WWindow* screen = nullptr;
    WWindow* target = nullptr;
    WIIBase* cell = nullptr;
    Collectable* stack = nullptr;
};

// The shown count is count minus nlCount, held at zero: 5 and 1 give 4, while 3 and 7 give 0 and
// not -4. The suffix starts at 2, so one item and none both show the bare name. A "<" in a custom
// name is doubled, which keeps "<Cr>" as text beside the cell's own colour tags.
TEST_F(ItemCellTest, theCountShowsOnlyForMoreThanOneLootableItem) {
    struct Case {
        std::int32_t count, nlCount;
        const char* name;
        std::int32_t shownCount;
        const char* countText;
        const char* nameText;
    } const cases[] = {
        {1, 0, "Pistol", 1, "", "Pistol"},
        {2, 0, "Pistol", 2, "x 2", "Pistol <Cw>x2<C->"},
        {5, 1, "Pistol", 4, "x 4", "Pistol <Cw>x4<C->"},
        {3, 3, "Pistol", 0, "", "Pistol"},
        {3, 7, "Pistol", 0, "", "Pistol"},
        // A custom name is never markup.
        {2, 0, "Jo<Cr>", 2, "x 2", "Jo<<Cr> <Cw>x2<C->"},
    };
    for (const Case& c : cases) {
        Collectable* item = makeStack(c.count, c.nlCount, c.name);
        cell->setEntity(item->getHandle());
        manager.tick();
        EXPECT_EQ(cell->count, c.shownCount) << c.count << "/" << c.nlCount;
        EXPECT_EQ(std::string(cell->countText.c_str()), c.countText) << c.count << "/" << c.nlCount;
        EXPECT_EQ(std::string(cell->nameText.c_str()), c.nameText) << c.count << "/" << c.nlCount;
        EXPECT_EQ(std::string(cell->helpText.c_str()), std::string(markupHelpText(cell->nameText).c_str()));
    }
}

TEST_F(ItemCellTest, aStaleItemShowsNothingAndIsForgotten) {
    EntityHandle handle = stack->getHandle();
    // Only the serial differs from the live stack's handle, so the lookup has to compare it. The
    // cast keeps the sum in 16 bits: 65535 wraps to 0, which still differs.
    handle.serial = static_cast<std::uint16_t>(handle.serial + 1);
    cell->setEntity(handle);
    manager.tick();
    EXPECT_EQ(cell->count, 0);
    EXPECT_TRUE(cell->countText.empty());
    EXPECT_TRUE(cell->item.isNull());
}

// The distance is measured straight from the press point and compared squared, so it must exceed
// 100: 8 and 6 give 64 + 36 = 100 and stay a click, 11 and 0 give 121 and drag. The path travelled
// does not add up, as the first two moves together cover more than 10 pixels.
TEST_F(ItemCellTest, aDragStartsOnlyPastTenPixels) {
    press(at(5, 5));
    // Set by the press itself, before the cell counts as dragging; the two flags mean different
    // stages.
    EXPECT_EQ(itemDragActive, 1);
    EXPECT_EQ(manager.captureWindow(), cell);
    move(at(15, 5));
    EXPECT_EQ(cell->dragging, 0) << "exactly 10 pixels";
    move(at(13, 11));
    EXPECT_EQ(cell->dragging, 0) << "8 and 6: 100 squared";
    move(at(16, 5));
    EXPECT_EQ(cell->dragging, 1) << "11 pixels";
    EXPECT_EQ(cell->cursor(), gameCursors.hand.get());
    release(at(16, 5));
    EXPECT_EQ(cell->cursor(), nullptr);
    EXPECT_EQ(itemDragActive, 0);
}

TEST_F(ItemCellTest, aClickWithoutMovingPostsOneMouseEventAndNoDrop) {
    click(at(5, 5));
    flush();
    ASSERT_EQ(clicks(), 1u);
    const IIMouseEvent* event = receiver.of<IIMouseEvent>()[0];
    EXPECT_EQ(event->source, cell);
    EXPECT_EQ(event->button, 1);
    EXPECT_EQ(event->isDouble, 0);
    EXPECT_EQ(drops(), 0u);
    EXPECT_EQ(manager.dragWindow(), nullptr);
    EXPECT_EQ(manager.captureWindow(), nullptr);
}

TEST_F(ItemCellTest, aDragDisabledCellReportsClicksButNeverDrags) {
    cell->dragDisabled = 1;
    press(at(5, 5));
    EXPECT_EQ(manager.captureWindow(), nullptr);
    EXPECT_EQ(manager.dragWindow(), nullptr);
    EXPECT_EQ(itemDragActive, 0);
    // This is (190, 200) on the screen, inside the drop target. The click is still counted
    // although the release is not over the cell, and no drop reaches the target.
    move(at(170, 170));
    release(at(170, 170));
    flush();
    EXPECT_EQ(clicks(), 1u);
    EXPECT_EQ(drops(), 0u);
}

TEST_F(ItemCellTest, aDropIsInTheSourceCellsCoordinatesAndNamesTheWindowUnderTheMouse) {
    press(at(5, 5));
    // On the screen this is (160, 165), within the target that starts at (150, 150). The event
    // still carries 140 and 135, relative to the cell the drag came from.
    move(at(140, 135));
    release(at(140, 135));
    flush();
    ASSERT_EQ(drops(), 1u);
    const IIDragDropEvent* drop = receiver.of<IIDragDropEvent>()[0];
    EXPECT_EQ(drop->source, cell);
    EXPECT_EQ(drop->target, target);
    EXPECT_EQ(drop->x, 140);
    EXPECT_EQ(drop->y, 135);
    EXPECT_EQ(manager.dragWindow(), nullptr);

    // Released over itself: a click and a drop on the cell.
    press(at(5, 5));
    move(at(40, 20));
    release(at(40, 20));
    flush();
    ASSERT_EQ(drops(), 2u);
    EXPECT_EQ(receiver.of<IIDragDropEvent>()[1]->target, cell);
    // One click for each press so far: the earlier drag onto the target counted as one too.
    EXPECT_EQ(clicks(), 2u);
}

TEST_F(ItemCellTest, aDropOutsideEveryWindowPostsNothing) {
    press(at(5, 5));
    // Beyond the screen's right edge at 260 but still inside the 300 x 300 manager, so no window
    // lies under the mouse.
    move(Point(280, 20));
    release(Point(280, 20));
    flush();
    EXPECT_EQ(drops(), 0u);
    EXPECT_EQ(itemDragActive, 0);
}

// After the cancel both buttons are still down. The left release comes last, over the target,
// where it would have dropped the item had the drag survived.
TEST_F(ItemCellTest, aRightClickCancelsTheDragAndTheReleasesDropNothing) {
    press(at(5, 5));
    move(at(140, 135));
    press(at(140, 135), 2);
    EXPECT_EQ(manager.dragWindow(), nullptr);
    EXPECT_EQ(itemDragActive, 0);
    EXPECT_EQ(cell->dragging, 0);
    release(at(140, 135), 2);
    release(at(140, 135), 1);
    flush();
    EXPECT_EQ(drops(), 0u);
    EXPECT_EQ(clicks(), 1u) << "the cancelling press posts nothing";
}

TEST_F(ItemCellTest, theDragCopyFollowsTheGrabbedPointAndShowsNoCount) {
    stack->setCount(5);
    // The copy is placed from the manager's mouse position, so the mouse is moved there before the
    // press.
    move(at(33, 20));
    press(at(33, 20));
    // The copy exists from the press on, without any move past the drag distance.
    auto* copy = dynamic_cast<WIIBase*>(manager.dragWindow());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(cell->dragImageShown, 1);
    manager.tick();
    EXPECT_EQ(copy->item, stack->getHandle());
    EXPECT_EQ(copy->width(), 140);
    EXPECT_EQ(copy->height(), 69);
    EXPECT_TRUE(copy->countText.empty());
    EXPECT_EQ(std::string(copy->nameText.c_str()), "Pistol");
    // 33 * 140 / 67 = 68.9 and 20 * 69 / 37 = 37.3, both truncated.
    EXPECT_EQ(copy->topLeft(), Point(20 + 33 - 68, 30 + 20 - 37));
    release(at(33, 20));
}

TEST_F(ItemCellTest, aCellWithoutSizeDragsFromItsCorner) {
    auto* flat = new WIIBase(screen, Rect(10, 200, 10, 200), receiver.callback(), receiver.callback());
    flat->setEntity(stack->getHandle());
    move(Point(100, 90));
    // The manager never routes a press to an empty window; the press comes straight.
    flat->onMousePress(Point(3, 4), 1, 0);
    manager.tick();
    ASSERT_NE(manager.dragWindow(), nullptr);
    EXPECT_EQ(manager.dragWindow()->topLeft(), Point(100, 90));
    flat->onMouseRelease(Point(3, 4), 1, 0);
}

TEST_F(ItemCellTest, closingTheScreenDuringADragRemovesTheCopy) {
    press(at(5, 5));
    move(at(40, 40));
    ASSERT_NE(manager.dragWindow(), nullptr);
    // The left button is still down here, so no release comes to end the drag; closing the cell's
    // parent has to do it.
    screen->close(0);
    manager.flushDeletes();
    EXPECT_EQ(manager.dragWindow(), nullptr);
    EXPECT_EQ(itemDragActive, 0);
}

TEST_F(ItemCellTest, theWheelOverACellScrollsItsListExceptDuringADrag) {
    auto* list = new WListBox(screen, Rect(0, 0, 80, 80));
    std::vector<WListItem*> rows;
    for (int i = 0; i < 10; ++i) {
        auto* row = new WIIList(receiver.callback(), receiver.callback());
        row->setEntity(stack->getHandle());
        rows.push_back(row);
    }
    list->setItems(rows);
    // The list overlaps the fixture's cell, so it is raised to be the window that gets the mouse.
    list->bringToFront();
    ASSERT_TRUE(list->canScroll());
    MouseWheelEvent down(10, 10, -1.0f, 0, 0);
    manager.evtMouseWheel(&down);
    const std::int32_t scrolled = list->getScrollOffset();
    EXPECT_GT(scrolled, 0);

    // The press alone blocks the wheel; the mouse does not have to move first.
    press(Point(10, 10));
    MouseWheelEvent more(10, 10, -1.0f, 0, 0);
    manager.evtMouseWheel(&more);
    EXPECT_EQ(list->getScrollOffset(), scrolled) << "a drag holds the list still";
    release(Point(10, 10));
}

}  // namespace

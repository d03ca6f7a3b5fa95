/*
 * Checks how WListBox lays out, scrolls, selects and frees its items, and how WStdItem draws a
 * row. Most tests send input through the manager or call the list directly, then read the list,
 * its items, the recorded sounds and the receiver's events. Queued events reach the callbacks at
 * flush(), and closed items are counted once manager.flushDeletes() has run, so each of these has
 * to come before the matching check. The drawing tests call draw() on single rows with a small
 * image as target and read the text back from a font that records it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/image/Palette.h"
#include "engine/style/Style.h"
#include "engine/window/MouseEvent.h"

namespace {

using controltest::ControlTest;
using controltest::CountedItem;
using controltest::FakeFont;
using controltest::Receiver;

/// Counts the items deleted.
class ListBoxTest : public ControlTest {
protected:
    // The observer is set through a free function and captures this fixture, so the destructor
    // takes it out again. Left in place, a sound played in a later test would write into a fixture
    // that is gone.
    ListBoxTest() {
        controls::setSoundObserverForTests([this](const String& name) { sounds.emplace_back(name.c_str()); });
    }
    ~ListBoxTest() override { controls::setSoundObserverForTests(nullptr); }

    /// Items of the size, each with the receiver's callbacks.
    std::vector<WListItem*> makeItems(int count, Point size) {
        // The pointers are bare: setItems() hands the items to the list, whose closing gets them
        // deleted. Both callbacks lead to the same receiver, so a stray activation would show in
        // windowEvents() beside the selections.
        std::vector<WListItem*> items;
        for (int i = 0; i < count; ++i)
            items.push_back(new CountedItem(size, &deleted, receiver.callback(), receiver.callback()));
        return items;
    }
    void doubleClick(Point at) {
        MouseDoubleEvent event(at.x, at.y, 1, 0, 0);
        manager.evtMouseDouble(&event);
    }
    void wheel(Point at, float delta) {
        MouseWheelEvent event(at.x, at.y, delta, 0, 0);
        manager.evtMouseWheel(&event);
    }
    std::vector<const WindowEvent*> windowEvents() const { return receiver.of<WindowEvent>(); }

    std::vector<std::string> sounds;
    int deleted = 0;
};

TEST_F(ListBoxTest, itemsWrapIntoRowsAndFillOrAreCutToTheRow) {
    // 264 wide: 250 for items beside the 12-pixel bar and its 2-pixel gap.
    auto* list = new WListBox(&manager, Rect(0, 0, 264, 100));
    // Two items of 100 fit into 250; the third would end at 300, so it starts a new row at y 20.
    std::vector<WListItem*> items = makeItems(3, Point(100, 20));
    items.push_back(new CountedItem(Point(300, 10), &deleted));
    // A width of 0 takes the full 250 and a height of 0 becomes 100 - 6 = 94, so this row runs
    // from 50 to 144.
    items.push_back(new CountedItem(Point(0, 0), &deleted));
    items.push_back(new CountedItem(Point(30, 5), &deleted));
    list->setItems(items);

    const Rect expected[] = {
        Rect(0, 0, 100, 20),   Rect(100, 0, 200, 20), Rect(0, 20, 100, 40), Rect(0, 40, 250, 50),  // cut to the row
        Rect(0, 50, 250, 144),  // fills the row; 6 shorter than the list
        Rect(0, 144, 30, 149),
    };
    for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->layoutRect, expected[i]) << "item " << i;
    EXPECT_EQ(list->contentHeight(), 149);
    // The step is the mean height over the items, not the rows: the first row's 20 counts twice,
    // giving 169 / 6 = 28 in whole numbers.
    EXPECT_EQ(list->scrollBar()->scroller()->lineStep(), (20 * 3 + 10 + 94 + 5) / 6);
    EXPECT_EQ(list->scrollBar()->scroller()->maximum(), 149);
    EXPECT_TRUE(list->scrollBar()->isVisible());
    EXPECT_TRUE(list->canScroll());
}

TEST_F(ListBoxTest, onlyItemsInsideTheListAreItsChildren) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 50));
    // Item 2 covers 40 to 60 and is cut by the lower edge at 50; item 3 starts at 60 and has no
    // parent. An item out of view still belongs to the list without being its child.
    const std::vector<WListItem*> items = makeItems(10, Point(0, 20));
    list->setItems(items);
    EXPECT_EQ(items[0]->parent(), list);
    EXPECT_EQ(items[2]->parent(), list) << "partly inside";
    EXPECT_EQ(items[3]->parent(), nullptr);

    // Item 0 (0 to 20) has left the view and item 1 (20 to 40) sits at -10 to 10. Item 4 starts at
    // 80, so its top would be at 50, the lower edge itself, which counts as outside.
    list->setScrollOffset(30);
    EXPECT_EQ(items[0]->parent(), nullptr);
    ASSERT_EQ(items[1]->parent(), list);
    EXPECT_EQ(items[1]->rect(), Rect(0, -10, 86, 10));
    EXPECT_EQ(items[3]->parent(), list);
    EXPECT_EQ(items[4]->parent(), nullptr);
    EXPECT_EQ(list->scrollBar()->scroller()->position(), 30);
}

TEST_F(ListBoxTest, theOffsetIsClampedToTheLastPageAndTheWheelMoves30PerUnit) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 100));
    list->setItems(makeItems(10, Point(0, 20)));  // 200 tall: the last page starts at 100
    struct Step {
        float wheel;
        std::int32_t offset;
    };
    // A delta of -1 adds 30. From 90 that would reach 120 and stops at 100; 5.0 from 55 would
    // reach -95 and stops at 0. The last step is far outside std::int32_t, where a plain cast from
    // float is undefined, so the limit has to be applied before the conversion.
    const Step steps[] = {{-1.0f, 30}, {-2.0f, 90}, {-1.0f, 100}, {1.0f, 70}, {0.5f, 55}, {5.0f, 0}, {1e30f, 0}};
    for (const Step& step : steps) {
        wheel(Point(10, 10), step.wheel);
        EXPECT_EQ(list->getScrollOffset(), step.offset) << "wheel " << step.wheel;
    }
    list->setScrollOffset(500);
    EXPECT_EQ(list->getScrollOffset(), 100);
    list->setScrollOffset(-5);
    EXPECT_EQ(list->getScrollOffset(), 0);

    list->setItems(makeItems(2, Point(0, 20)));
    // Two rows are 40 tall, so the last page would start at 40 - 100 = -60; the upper limit must
    // not fall below 0.
    list->setScrollOffset(30);
    EXPECT_EQ(list->getScrollOffset(), 0) << "content shorter than the list";
    EXPECT_FALSE(list->scrollBar()->isVisible());
    EXPECT_FALSE(list->canScroll());
}

TEST_F(ListBoxTest, aNewListShowsNoScrollBarUntilItsRowsOutgrowIt) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 100));
    EXPECT_FALSE(list->scrollBar()->isVisible()) << "nothing to scroll yet";
    list->setItems(makeItems(10, Point(0, 20)));
    EXPECT_TRUE(list->scrollBar()->isVisible());
}

TEST_F(ListBoxTest, theTopIndexIsTheFirstItemInViewAndIsClampedWhenSet) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 100));
    EXPECT_EQ(list->getTopIndex(), 0) << "an empty list";
    // An index set while there are no items. The cases below show that the list scrolls normally
    // afterwards.
    list->setTopIndex(3);
    list->setItems(makeItems(10, Point(0, 20)));  // five rows a page
    struct Case {
        std::int32_t set;
        std::int32_t top;
        std::int32_t offset;
    };
    // Item 9 starts at 180, but the offset stops at 100, which puts item 5 on top.
    for (const Case& c : {Case{2, 2, 40}, Case{-4, 0, 0}, Case{5, 5, 100}, Case{9, 5, 100}, Case{1000, 5, 100}}) {
        list->setTopIndex(c.set);
        EXPECT_EQ(list->getTopIndex(), c.top) << c.set;
        EXPECT_EQ(list->getScrollOffset(), c.offset) << c.set;
    }
    list->setScrollOffset(25);
    EXPECT_EQ(list->getTopIndex(), 1) << "partly in view counts";
}

TEST_F(ListBoxTest, theScrollBarsEventsMoveTheItems) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 100));
    const std::vector<WListItem*> items = makeItems(10, Point(0, 20));
    list->setItems(items);
    // The position is set on the scroller, not on the list. The list learns of it through a queued
    // event, hence the flush before the checks. Item 2 starts at 40 and so lands at 0.
    list->scrollBar()->scroller()->setPosition(40);
    flush();
    EXPECT_EQ(list->getScrollOffset(), 40);
    EXPECT_EQ(items[2]->rect().top, 0);
}

TEST_F(ListBoxTest, clickingSelectsOnceWithOneSoundAndOneEvent) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 100));
    const std::vector<WListItem*> items = makeItems(3, Point(0, 20));
    list->setItems(items);
    click(Point(10, 25));
    flush();
    EXPECT_EQ(list->getSelected(), items[1]);
    EXPECT_TRUE(items[1]->isSelected());
    EXPECT_FALSE(items[0]->isSelected());
    ASSERT_EQ(windowEvents().size(), 1u);
    EXPECT_EQ(windowEvents()[0]->window, items[1]);
    EXPECT_EQ(sounds, std::vector<std::string>{"sound/game/BUTN_Text.wav"});

    click(Point(10, 25));
    flush();
    EXPECT_EQ(windowEvents().size(), 1u) << "the selected item again: nothing";
    EXPECT_EQ(sounds.size(), 1u);

    click(Point(10, 5));
    flush();
    EXPECT_EQ(list->getSelectedIndex(), 0);
    ASSERT_EQ(windowEvents().size(), 2u);
    EXPECT_EQ(windowEvents()[1]->window, items[0]);
    EXPECT_EQ(sounds.size(), 2u);
}

TEST_F(ListBoxTest, aDoubleClickSelectsFromThePressAndActivates) {
    // Two receivers keep selections and activations apart, which the fixture's single receiver
    // does not.
    Receiver selects;
    Receiver activations;
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 100));
    auto* item = new WListItem(Point(0, 20), selects.callback(), activations.callback());
    list->setItems({new WListItem(Point(0, 20), EventCallback(), EventCallback()), item});
    // The press makes the selection and the double event the activation. One event in each
    // receiver shows that the double event does not select a second time.
    press(Point(10, 25));
    release(Point(10, 25));
    doubleClick(Point(10, 25));
    flush();
    EXPECT_EQ(list->getSelected(), item);
    ASSERT_EQ(selects.events.size(), 1u);
    ASSERT_EQ(activations.events.size(), 1u);
    EXPECT_EQ(static_cast<const WindowEvent*>(activations.events[0].get())->window, item);
}

TEST_F(ListBoxTest, selectionFromCodeIsSilentAndIgnoresStrangers) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 60));
    const std::vector<WListItem*> items = makeItems(10, Point(0, 20));
    list->setItems(items);
    // The true asks for scrolling: row 5 starts at 5 * 20 = 100, before the last page's start of
    // 200 - 60 = 140, so nothing is clamped.
    list->selectIndex(5, true);
    EXPECT_EQ(list->getSelectedIndex(), 5);
    EXPECT_EQ(list->getScrollOffset(), 100) << "its top row at the top";
    for (const std::int32_t outOfRange : {-1, 10}) {
        list->selectIndex(outOfRange, false);
        EXPECT_EQ(list->getSelectedIndex(), 5);
    }
    // Lives on the stack and is never given to the list, so the list must neither select nor find
    // it.
    WListItem stranger(Point(10, 10), EventCallback(), EventCallback());
    list->select(&stranger, false);
    EXPECT_EQ(list->getSelected(), items[5]);
    EXPECT_EQ(list->itemAt(10), nullptr);
    EXPECT_EQ(list->itemAt(-1), nullptr);
    EXPECT_EQ(list->indexOf(nullptr), -1);
    EXPECT_EQ(list->indexOf(&stranger), -1);

    list->selectIndex(9, true);
    EXPECT_EQ(list->getScrollOffset(), 140) << "clamped to the last page";
    list->clearSelection(true);
    EXPECT_EQ(list->getSelected(), nullptr);
    EXPECT_EQ(list->getScrollOffset(), 0);
    // Without this flush, events still waiting in the queue would go unnoticed by the two checks.
    flush();
    EXPECT_TRUE(windowEvents().empty());
    EXPECT_TRUE(sounds.empty());
}

TEST_F(ListBoxTest, replacingClearingAndDestroyingCloseTheItems) {
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 60));
    const std::vector<WListItem*> first = makeItems(5, Point(0, 20));
    list->setItems(first);
    list->selectIndex(1, false);
    // The list is handed its own vector. Closing the old items before taking the new ones would
    // destroy the very items being set, so this case must leave the items and the selection alone.
    list->setItems(list->items());
    EXPECT_EQ(list->items(), first) << "its own vector only lays out again";
    EXPECT_EQ(list->getSelectedIndex(), 1);

    list->setItems(makeItems(2, Point(0, 20)));
    EXPECT_EQ(list->getSelected(), nullptr);
    // Replaced items are closed at once but deleted later, so the count is read after the flush.
    // It goes 5, then 7, then 10 through the test.
    manager.flushDeletes();
    EXPECT_EQ(deleted, 5);
    for (WWindow* child = list->firstChild(); child != nullptr; child = child->next())
        EXPECT_TRUE(child == list->scrollBar() || list->indexOf(static_cast<WListItem*>(child)) >= 0);

    list->clear(true);
    EXPECT_TRUE(list->items().empty());
    manager.flushDeletes();
    EXPECT_EQ(deleted, 7);

    list->setItems(makeItems(3, Point(0, 20)));
    list->close(16);
    manager.flushDeletes();
    EXPECT_EQ(deleted, 10);
}

TEST_F(ListBoxTest, itemsOfAListStillOpenAtShutdownAreDeleted) {
    // Declared outside the block, because the items add to it while the manager is destroyed at
    // the closing brace. Nothing closes the list itself.
    int gone = 0;
    {
        WWindowManager local(nullptr, nullptr);
        auto* list = new WListBox(&local, Rect(0, 0, 100, 60));
        list->setItems({new CountedItem(Point(0, 20), &gone), new CountedItem(Point(0, 20), &gone),
                        new CountedItem(Point(0, 100), &gone)});
    }
    EXPECT_EQ(gone, 3);
}

/// Draws items through a style whose normal font records the text.
class StdItemDrawTest : public ListBoxTest {
protected:
    StdItemDrawTest() : style(makeRef<Style>()), font(makeRef<FakeFont>()) {
        font->retain();  // the style's reference
        style->font_normal = font.get();
        style->color_consoleSelect = ColorVector(1.0f, 0.0f, 0.0f);
        style->color_consoleGreen = ColorVector(0.0f, 1.0f, 0.0f);
        manager.setStyle(style.get());
    }
    ~StdItemDrawTest() override {
        // The windows go before the style they point at.
        while (WWindow* child = manager.firstChild()) delete child;
        // Deletes still queued run while the style is set. Only then is it taken off the manager,
        // before the members style and font are released.
        manager.flushDeletes();
        manager.setStyle(nullptr);
    }

    /// A list 100 wide holding the rows, each then drawn into one 100 x 20 picture.
    void drawRows(const std::vector<WListItem*>& rows) {
        auto* list = new WListBox(&manager, Rect(0, 0, 100, 60));
        list->setItems(rows);
        Image32 target(Point(100, 20));
        DrawContext context(&target, Rect(0, 0, 100, 20));
        // Each row is drawn by a direct call into the same picture, whatever its place in the
        // list, so font->drawn follows the order of rows. The rows go into a list first because
        // its layout gives them their width.
        for (WListItem* row : rows) row->draw(context);
    }

    Ref<Style> style;
    Ref<FakeFont> font;
};

TEST_F(StdItemDrawTest, theTextMovesPastTheImageAndTakesTheSelectionColour) {
    files.set("icon.zar", controltest::zarImage(Point(10, 8)));
    Ref<Image> icon = imageFormatManager().getImage(String("icon"), true);
    ASSERT_TRUE(icon);
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 60));
    auto* plain =
        new WStdItem(Point(0, 20), nullptr, String("one"), EventCallback(), EventCallback(), true, Style::kLeft, false);
    auto* pictured = new WStdItem(Point(0, 20), icon.get(), String("two"), EventCallback(), EventCallback(), true,
                                  Style::kLeft, false);
    list->setItems({plain, pictured});
    list->selectIndex(1, false);
    Image32 target(Point(100, 20));
    DrawContext context(&target, Rect(0, 0, 100, 20));
    plain->draw(context);
    pictured->draw(context);
    ASSERT_EQ(font->drawn.size(), 2u);
    EXPECT_EQ(font->drawn[0].text, "one");
    EXPECT_EQ(font->drawn[0].pen.x, 2);
    EXPECT_EQ(font->drawn[0].colour, style->color_consoleGreen);
    EXPECT_EQ(font->drawn[1].pen.x, 10 + 4 + 2);
    EXPECT_EQ(font->drawn[1].colour, style->color_consoleSelect);
    EXPECT_FLOAT_EQ(icon->palette()->blendAmount(), 0.5f) << "a selected picture is tinted halfway";
    list->clearSelection(false);
    // The tint is kept in the image's palette, which outlasts the draw, so drawing the unselected
    // row has to put the amount back to 0.
    pictured->draw(context);
    EXPECT_FLOAT_EQ(icon->palette()->blendAmount(), 0.0f);
}

TEST_F(StdItemDrawTest, aTextLongerThanItsRowEndsInDotsInsideTheRowAndAShortOneShowsWhole) {
    auto* longRow = new WStdItem(Point(0, 20), nullptr, String("Every soldier waits at the gate"), EventCallback(),
                                 EventCallback(), true, Style::kLeft, false);
    auto* shortRow = new WStdItem(Point(0, 20), nullptr, String("Every soldier"), EventCallback(), EventCallback(),
                                  true, Style::kLeft, false);
    drawRows({longRow, shortRow});
    // This is 100 - 12 - 2 = 86: the bar's room stays free even though two rows of 20 need no bar
    // in a list 60 tall.
    ASSERT_EQ(longRow->width(), 100 - WListBox::kScrollBarWidth - 2);
    ASSERT_EQ(font->drawn.size(), 2u);
    // Eleven characters of the text and three dots make 14; the 13 of the short row fit uncut.
    EXPECT_EQ(font->drawn[0].text, "Every soldi...");
    EXPECT_LE(font->drawn[0].pen.x + font->textSize(String(font->drawn[0].text.c_str())).x, longRow->width());
    EXPECT_EQ(font->drawn[1].text, "Every soldier");
}

TEST_F(StdItemDrawTest, withoutTextASelectedPictureIsOutlined) {
    files.set("icon.zar", controltest::zarImage(Point(10, 8)));
    Ref<Image> icon = imageFormatManager().getImage(String("icon"), true);
    auto* list = new WListBox(&manager, Rect(0, 0, 100, 60));
    auto* item = new WStdItem(Point(40, 20), icon.get(), String("hidden"), EventCallback(), EventCallback(), false,
                              Style::kLeft, false);
    list->setItems({item});
    Image32 target(Point(40, 20));
    DrawContext context(&target, Rect(0, 0, 40, 20));
    item->draw(context);
    // The unselected draw gives the colour to compare with. The false passed after the callbacks
    // turns the text off, and font->drawn stays empty over both draws.
    const Color corner = target.getPixel(Point(0, 0));
    list->selectIndex(0, false);
    item->draw(context);
    EXPECT_TRUE(font->drawn.empty());
    EXPECT_NE(target.getPixel(Point(0, 0)), corner);
    EXPECT_EQ(target.getPixel(Point(0, 0)), Style::toColor(style->color_consoleSelect));
}

}  // namespace

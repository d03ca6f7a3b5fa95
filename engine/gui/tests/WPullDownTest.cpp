/*
 * Drives menu panels and drop-down lists with simulated mouse and key input and checks their
 * layout, selection, closing and events. Input enters at the window manager; an open menu holds
 * the mouse, so it also sees presses outside itself. Events are read from the receiver after
 * flush(), so a test that skips the call may look too early. A closed panel is marked for deletion
 * but stays readable until flushDeletes(), which lets a test ask it for its state and result. The
 * fixture records the names of sounds as the controls report them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/ControlSupport.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/WScroller.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"

namespace {

using controltest::ControlTest;
using controltest::Receiver;

const std::string kClick = "sound/game/BUTN_Text.wav";
const std::string kPullDown = "sound/game/BUTN_PullDown.wav";

class PullDownTest : public ControlTest {
protected:
    PullDownTest() {
        // The lambda captures this fixture and appends to its vector, so the observer must not
        // stay registered once the fixture goes away.
        controls::setSoundObserverForTests([this](const String& name) { sounds.emplace_back(name.c_str()); });
    }
    // The destructor body runs before the members are destroyed, so the observer is gone while the
    // sounds vector still exists.
    ~PullDownTest() override { controls::setSoundObserverForTests(nullptr); }

    void key(std::uint8_t code) {
        KeyPressEvent event(0, 0, code, 0);
        manager.evtKeyPress(&event);
    }
    // The pointers refer to events held by the receiver. Its other event types are left out, so
    // the sizes checked below count window events alone.
    std::vector<const WindowEvent*> windowEvents() const { return receiver.of<WindowEvent>(); }
    /// A drop-down list at (20, 20), 120 x 20, with the choices.
    WPullDownList* makeList(const std::vector<std::string>& choices) {
        // The list's bottom edge is y = 40, which is where its panel opens; the screen positions
        // used in the tests below follow from this rectangle.
        auto* list = new WPullDownList(&manager, Rect(20, 20, 140, 40), receiver.callback());
        std::vector<String> entries;
        for (const std::string& c : choices) entries.emplace_back(c.c_str());
        list->setEntries(entries);
        return list;
    }
    static std::vector<std::string> numbered(int count) {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back("choice " + std::to_string(i));
        return out;
    }

    std::vector<std::string> sounds;
};

// The menu is 100 wide with a margin of 4, so a row runs from x = 4 to 96. A width of 0 fills the
// row, which pushes the next entry down to y = 22. There b fits beside a, as 54 + 40 = 94, but c
// would end at 94 + 50 = 144 and wraps. Its row starts at 22 + 20 = 42, below a, the taller of the
// two.
TEST_F(PullDownTest, entriesAreLaidOutInRowsAndThePanelGrowsToFit) {
    auto* menu = new WPullDown(&manager, Rect(10, 10, 110, 15));
    auto* wide = new WPullDownItem(Point(0, 18), nullptr, String("Open"), EventCallback(), EventCallback(), false);
    auto* a = new WPullDownItem(Point(50, 20), nullptr, String("a"), EventCallback(), EventCallback(), false);
    auto* b = new WPullDownItem(Point(40, 10), nullptr, String("b"), EventCallback(), EventCallback(), false);
    auto* c = new WPullDownItem(Point(50, 12), nullptr, String("c"), EventCallback(), EventCallback(), false);
    auto* line = new WPullDownSeperator(Point(0, 8));
    for (WListItem* item : std::vector<WListItem*>{wide, a, b, c, line}) menu->placeItem(item);
    EXPECT_EQ(wide->rect(), Rect(4, 4, 96, 22)) << "spans the menu less its margins";
    EXPECT_EQ(a->rect(), Rect(4, 22, 54, 42)) << "no room beside the wide entry";
    EXPECT_EQ(b->rect(), Rect(54, 22, 94, 32));
    EXPECT_EQ(c->rect(), Rect(4, 42, 54, 54)) << "a new row under the tallest of the last";
    EXPECT_EQ(line->rect(), Rect(4, 54, 96, 62));
    // The separator ends at 62 inside the menu, and 62 + 4 = 66 is the new height, so the bottom
    // edge is 10 + 66 = 76. The 5 pixels given to the constructor don't limit it.
    EXPECT_EQ(menu->rect(), Rect(10, 10, 110, 76)) << "width kept, height to the last bottom + 4";
    EXPECT_EQ(line->parent(), menu);
}

// The panel is 140 wide, so a row may reach x = 136. From the start at x = 10 two entries of 60
// end at 130; a third would end at 190 and wraps to x = 4, not back to 10. The last row ends at
// 44, which gives a height of 44 + 4 = 48.
TEST_F(PullDownTest, aMovedPlacementStartTakesTheFirstRowButWrappedRowsStartAtTheMargin) {
    auto* menu = new WPullDown(&manager, Rect(0, 0, 140, 5));
    menu->setPlacementStart(Point(10, 10));
    std::vector<WPullDownItem*> items;
    for (const Point size : {Point(60, 12), Point(60, 12), Point(60, 12), Point(0, 10)}) {
        items.push_back(new WPullDownItem(size, nullptr, String("x"), EventCallback(), EventCallback(), false));
        menu->placeItem(items.back());
    }
    EXPECT_EQ(items[0]->rect(), Rect(10, 10, 70, 22));
    EXPECT_EQ(items[1]->rect(), Rect(70, 10, 130, 22));
    EXPECT_EQ(items[2]->rect(), Rect(4, 22, 64, 34)) << "no room left: a new row at the margin";
    EXPECT_EQ(items[3]->rect(), Rect(4, 34, 136, 44)) << "a filling row spans the panel less 8";
    EXPECT_EQ(menu->height(), 48);
}

// Both ways out must give the same outcome: result 0, mouse released and one close event that
// names the menu. The loop runs the same checks for a press outside and for the key.
TEST_F(PullDownTest, aClickOutsideOrEscapeDismissesTheMenu) {
    for (const bool byKey : {false, true}) {
        Receiver closes;
        auto* menu = new WPullDown(&manager, Rect(10, 10, 110, 50), closes.callback());
        EXPECT_EQ(manager.captureWindow(), menu) << "takes the mouse at once";
        // This press lies within the panel but on no entry, as none was added. It has to leave the
        // menu open, or the dismissal tested next would prove nothing.
        press(Point(50, 20));
        EXPECT_FALSE(menu->hasState(WWindow::kDeletePending)) << "a press inside stays";
        if (byKey) {
            key(11);
        } else {
            press(Point(200, 200));
        }
        flush();
        EXPECT_TRUE(menu->hasState(WWindow::kDeletePending));
        EXPECT_EQ(menu->result(), 0);
        EXPECT_EQ(manager.captureWindow(), nullptr);
        ASSERT_EQ(closes.events.size(), 1u);
        EXPECT_EQ(static_cast<const WindowEvent*>(closes.events[0].get())->window, menu);
        // Removes the dismissed menu before the next pass builds another at the same place. It
        // comes after the checks because they still read from the menu.
        manager.flushDeletes();
    }
    // The expected three sounds match the three presses made: one inside and one outside in the
    // first pass, and one inside in the second, where the key does the closing.
    EXPECT_EQ(sounds, (std::vector<std::string>{kPullDown, kPullDown, kPullDown}));
}

// The entry fills the menu's row, so on screen it covers x 14 to 106 and y 14 to 32, and (20, 20)
// hits it. The receiver is the second of the two callbacks, the one that hears of the activation,
// while closes listens to the menu itself.
TEST_F(PullDownTest, theReleaseOnAnEntryActivatesItAndClosesTheMenu) {
    Receiver closes;
    auto* menu = new WPullDown(&manager, Rect(10, 10, 110, 15), closes.callback());
    auto* item = new WPullDownItem(Point(0, 18), nullptr, String("Save"), String("Ctrl+S"), EventCallback(),
                                   receiver.callback(), true);
    menu->placeItem(item);
    move(Point(20, 20));
    EXPECT_TRUE(item->hasState(WWindow::kHovered)) << "hover follows the pointer while the menu holds the mouse";
    press(Point(20, 20));
    // Flushing here gives a wrongly posted event the chance to show up; without it the empty check
    // below could pass just because nothing had been delivered yet.
    flush();
    EXPECT_TRUE(windowEvents().empty()) << "the press does nothing";
    EXPECT_TRUE(sounds.empty());
    release(Point(20, 20));
    flush();
    ASSERT_EQ(windowEvents().size(), 1u);
    EXPECT_EQ(windowEvents()[0]->window, item);
    EXPECT_EQ(sounds, std::vector<std::string>{kClick});
    EXPECT_TRUE(menu->hasState(WWindow::kDeletePending));
    // A chosen entry leaves 16 as the result, where a dismissal leaves 0, so a caller can tell the
    // two apart from the closed menu.
    EXPECT_EQ(menu->result(), 16);
    EXPECT_TRUE(closes.events.empty()) << "onClose is for dismissals only";
}

TEST_F(PullDownTest, aCheckableEntryKeepsItsState) {
    // The bool ahead of the callbacks picks the constructor for checkable entries and gives the
    // initial check state; the last bool is the indent. These items live on the stack and are
    // never placed in a menu.
    WPullDownItem item(Point(0, 18), nullptr, String("Grid"), true, EventCallback(), EventCallback(), true);
    EXPECT_TRUE(item.isCheckable());
    EXPECT_TRUE(item.isChecked());
    EXPECT_TRUE(item.isIndented());
    WPullDownItem plain(Point(0, 18), nullptr, String("Grid"), EventCallback(), EventCallback(), false);
    EXPECT_FALSE(plain.isCheckable());
}

// A text that matches an entry selects it silently. One that matches none falls back to the first
// entry and posts one event, so the owner learns that the list shows something other than what was
// asked for.
TEST_F(PullDownTest, setSelectedTextPostsOnlyForATextThatIsNoEntry) {
    WPullDownList* list = makeList({"low", "", "high", "low"});
    EXPECT_STREQ(list->getSelectedText().c_str(), "low");
    list->setSelectedText(String("high"));
    flush();
    EXPECT_STREQ(list->getSelectedText().c_str(), "high");
    EXPECT_EQ(list->getSelectedIndex(), 2);
    EXPECT_TRUE(windowEvents().empty());

    list->setSelectedText(String("ultra"));
    flush();
    EXPECT_STREQ(list->getSelectedText().c_str(), "low");
    // The text "low" stands at 0 and at 3; the lower index is the one reported.
    EXPECT_EQ(list->getSelectedIndex(), 0) << "the first equal entry";
    ASSERT_EQ(windowEvents().size(), 1u);
    EXPECT_EQ(windowEvents()[0]->window, list);

    // These are the two values just outside the valid range 0 to 3. They leave the selection as it
    // was instead of clamping to the nearest entry.
    for (const std::int32_t index : {-1, 4}) list->setSelectedIndex(index);
    EXPECT_EQ(list->getSelectedIndex(), 0);
    list->setSelectedIndex(2);
    EXPECT_EQ(list->getSelectedIndex(), 2);
    flush();
    // The count is still the one from "ultra": setting an index posts nothing, whether or not it
    // is valid.
    EXPECT_EQ(windowEvents().size(), 1u);

    // With no entries there is nothing to fall back to, so even an unknown text posts nothing; the
    // index is -1 and the text is empty.
    WPullDownList* empty = makeList({});
    empty->setSelectedText(String("x"));
    flush();
    EXPECT_EQ(windowEvents().size(), 1u);
    EXPECT_EQ(empty->getSelectedIndex(), -1);
    EXPECT_TRUE(empty->getSelectedText().empty());
}

// Sixteen choices still open the short menu, while seventeen open a list box, as a later test
// shows. An empty choice becomes a separator and counts towards the sixteen.
TEST_F(PullDownTest, sixteenChoicesOpenAMenuOfEntriesAndSeparators) {
    std::vector<std::string> choices = numbered(16);
    choices[3].clear();
    WPullDownList* list = makeList(choices);
    EXPECT_EQ(list->label()->rect(), Rect(5, 2, 100, 18));
    EXPECT_EQ(list->button()->rect(), Rect(100, 2, 118, 18));
    EXPECT_STREQ(list->button()->label().c_str(), "v");
    click(Point(30, 30));
    WPullDown* panel = list->dropWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(sounds, std::vector<std::string>{kPullDown});
    EXPECT_EQ(panel->parent(), &manager);
    // The panel hangs from the list's bottom edge at its full width. Its height is a margin of 4,
    // fifteen entries of 18, one separator of 8 and another 4: 286 in all, so it ends at y = 326.
    EXPECT_EQ(panel->rect(), Rect(20, 40, 140, 40 + 4 + 15 * 18 + 8 + 4));
    int entries = 0;
    int seperators = 0;
    for (WWindow* child = panel->firstChild(); child != nullptr; child = child->next()) {
        if (dynamic_cast<WPullDownSeperator*>(child) != nullptr) {
            ++seperators;
            EXPECT_EQ(child->height(), 8);
        } else if (dynamic_cast<WPullDownItem*>(child) != nullptr) {
            ++entries;
            EXPECT_EQ(child->height(), 18);
        }
    }
    EXPECT_EQ(entries, 15);
    EXPECT_EQ(seperators, 1);
    list->open();
    EXPECT_EQ(list->dropWindow(), panel) << "opening twice does nothing";
}

TEST_F(PullDownTest, choosingAnEntryShowsItAndPostsOneChange) {
    WPullDownList* list = makeList({"low", "medium", "high"});
    click(Point(30, 30));
    ASSERT_NE(list->dropWindow(), nullptr);
    // The second entry: panel top 40, entries from 44, 18 each.
    move(Point(30, 44 + 18 + 5));
    // The row is 44 + 18 + 5 = 67, which lies in the second entry's span from 62 to 80.
    press(Point(30, 44 + 18 + 5));
    release(Point(30, 44 + 18 + 5));
    flush();
    EXPECT_STREQ(list->getSelectedText().c_str(), "medium");
    EXPECT_EQ(list->dropWindow(), nullptr);
    ASSERT_EQ(windowEvents().size(), 1u);
    EXPECT_EQ(windowEvents()[0]->window, list);
    manager.flushDeletes();
    // The panel was a child of the manager, opened after the list, so the list being the last
    // child again shows that it was really removed and not just hidden.
    EXPECT_EQ(manager.lastChild(), list) << "the panel is gone";

    click(Point(130, 30));  // the "v" button
    flush();
    ASSERT_NE(list->dropWindow(), nullptr);
    press(Point(250, 250));
    flush();
    EXPECT_EQ(list->dropWindow(), nullptr) << "a click outside closes the panel";
    // The one event is still the earlier choice of "medium"; dismissing the panel adds none.
    EXPECT_EQ(windowEvents().size(), 1u) << "and tells the owner nothing";
    EXPECT_STREQ(list->getSelectedText().c_str(), "medium");
}

TEST_F(PullDownTest, seventeenChoicesOpenAScrollingListBox) {
    WPullDownList* list = makeList(numbered(17));
    list->setSelectedIndex(12);
    list->open();
    WPullDown* panel = list->dropWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->rect(), Rect(20, 40, 140, 340));
    auto* box = dynamic_cast<WListBox*>(panel->firstChild());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->rect(), Rect(5, 5, 115, 295));
    ASSERT_EQ(box->items().size(), 17u);
    EXPECT_EQ(box->getSelectedIndex(), 12);
    // Seventeen rows of 18 are 306 pixels in a box of 290, so the offset can't pass 16. The wanted
    // 12 * 18 = 216 is cut to that, which leaves entry 12 at 200 pixels below the box's top.
    EXPECT_EQ(box->getScrollOffset(), std::min(12 * 18, 17 * 18 - 290)) << "the choice scrolled to the top";
    const auto* item = dynamic_cast<WStdItem*>(box->itemAt(12));
    ASSERT_NE(item, nullptr);
    // The layout rectangle is in content coordinates, before scrolling, and stops 14 short of the
    // box's width of 110 to leave room for the scroll bar.
    EXPECT_EQ(item->layoutRect, Rect(0, 12 * 18, 110 - 14, 13 * 18));

    // A click on the entry now at the list box's top row.
    const std::int32_t row = (3 * 18 - box->getScrollOffset()) + 40 + 5 + 5;
    // With the offset at 16 the sum is 54 - 16 + 40 + 5 + 5 = 88: entry 3's place in the box, then
    // the panel's top, the box's inset and 5 pixels into the entry.
    click(Point(40, row));
    flush();
    EXPECT_STREQ(list->getSelectedText().c_str(), "choice 3");
    EXPECT_EQ(list->dropWindow(), nullptr);
    // The list has already let go of the panel, so the state is read through the pointer saved
    // earlier. It stays valid because flushDeletes() hasn't run.
    EXPECT_TRUE(panel->hasState(WWindow::kDeletePending));
    EXPECT_EQ(panel->result(), 16);
    ASSERT_EQ(windowEvents().size(), 1u);
    EXPECT_EQ(windowEvents()[0]->window, list);
}

// The panel needs the mouse to notice clicks outside it, and the scroll bar needs it while
// pressed. The bar must therefore hand it back to the panel on release; if the mouse ended up
// free, the last press would not close the list.
TEST_F(PullDownTest, theLongListsScrollBarOnlyBorrowsThePanelsMouse) {
    WPullDownList* list = makeList(numbered(40));
    list->open();
    WPullDown* panel = list->dropWindow();
    ASSERT_EQ(manager.captureWindow(), panel);
    auto* box = dynamic_cast<WListBox*>(panel->firstChild());
    ASSERT_NE(box, nullptr);
    const Point bar = box->scrollBar()->screenOrigin();
    press(Point(bar.x + 5, bar.y + 100));
    EXPECT_NE(manager.captureWindow(), panel) << "the scroll bar drags";
    release(Point(bar.x + 5, bar.y + 100));
    EXPECT_EQ(manager.captureWindow(), panel) << "and gives the mouse back";
    press(Point(250, 10));
    flush();
    EXPECT_TRUE(panel->hasState(WWindow::kDeletePending)) << "a click outside closes it";
    EXPECT_EQ(list->dropWindow(), nullptr);
    EXPECT_EQ(manager.captureWindow(), nullptr);
}

// Clicking the entry that is already selected doesn't change the box's index, so closing can't
// depend on a change of selection. The click must still close the panel and post one event.
TEST_F(PullDownTest, aClickOnTheCurrentChoiceOfTheLongListClosesIt) {
    WPullDownList* list = makeList(numbered(17));
    list->setSelectedIndex(12);
    list->open();
    WPullDown* panel = list->dropWindow();
    auto* box = dynamic_cast<WListBox*>(panel->firstChild());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getSelectedIndex(), 12);
    WListItem* current = box->itemAt(12);
    ASSERT_EQ(current->parent(), box);
    // The position is taken from the item itself, so the test doesn't depend on the scroll offset
    // worked out in the test above.
    const Point at = current->screenOrigin();
    click(Point(at.x + 10, at.y + 5));
    flush();
    EXPECT_STREQ(list->getSelectedText().c_str(), "choice 12");
    EXPECT_TRUE(panel->hasState(WWindow::kDeletePending));
    EXPECT_EQ(list->dropWindow(), nullptr);
    EXPECT_EQ(windowEvents().size(), 1u) << "as a choice from the short menu does";
}

TEST_F(PullDownTest, addedEntriesStackAndStartANewColumnAtTheScreensBottom) {
    // The new size has to be set before entries are added, since the column break is worked out
    // from the space below the menu.
    manager.setSize(Point(300, 100));
    auto* menu = new WPullDown(&manager, Rect(10, 10, 90, 15));
    std::vector<WPullDownItem*> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(new WPullDownItem(Point(0, 0), nullptr, String("e"), EventCallback(), EventCallback(), false));
        menu->addEntry(items.back());
    }
    // 18 pixels each from y = 4; the screen ends 86 pixels below the menu's top.
    EXPECT_EQ(items[0]->rect(), Rect(4, 4, 76, 22));
    EXPECT_EQ(items[3]->rect(), Rect(4, 58, 76, 76));
    // The first four entries end at 4 + 4 * 18 = 76. A fifth would end at 94, past the limit of
    // 86, so it starts again at y = 4, directly right of the first column.
    EXPECT_EQ(items[4]->rect(), Rect(76, 4, 148, 22)) << "a new column";
    EXPECT_EQ(items[5]->rect(), Rect(76, 22, 148, 40));
    // The panel now grows sideways too: the second column ends at 148, plus 4 is a width of 152.
    // The height follows the longer first column, 76 + 4 = 80.
    EXPECT_EQ(menu->rect(), Rect(10, 10, 162, 90));
    EXPECT_EQ(items[5]->parent(), menu);
}

// The same click is made twice, with the flag alone changed in between. The second one works,
// which proves that the first did hit the entry and was refused because the entry was disabled.
TEST_F(PullDownTest, aDisabledEntryCannotBeChosen) {
    auto* menu = new WPullDown(&manager, Rect(10, 10, 110, 15));
    auto* item = new WPullDownItem(Point(0, 18), nullptr, String("Save"), EventCallback(), receiver.callback(), false);
    EXPECT_TRUE(item->enabled);
    item->enabled = false;
    menu->placeItem(item);
    move(Point(20, 20));
    click(Point(20, 20));
    flush();
    EXPECT_TRUE(windowEvents().empty());
    EXPECT_FALSE(menu->hasState(WWindow::kDeletePending));
    item->enabled = true;
    click(Point(20, 20));
    flush();
    EXPECT_EQ(windowEvents().size(), 1u);
    EXPECT_TRUE(menu->hasState(WWindow::kDeletePending));
}

TEST_F(PullDownTest, aPanelOutlivingItsListNoLongerReachesIt) {
    WPullDownList* list = makeList({"a", "b"});
    list->open();
    WPullDown* panel = list->dropWindow();
    // The panel is a child of the manager, so deleting the list doesn't take it along. Its entries
    // must no longer call into the list from here on, as that memory is gone.
    delete list;
    EXPECT_EQ(panel->parent(), &manager);
    move(Point(30, 46));
    press(Point(30, 46));
    release(Point(30, 46));
    flush();
    // The panel still closes itself when its first entry, at y 44 to 62, is chosen; there is just
    // no list left to pass the choice on to the receiver.
    EXPECT_TRUE(panel->hasState(WWindow::kDeletePending));
    EXPECT_TRUE(windowEvents().empty());
}

}  // namespace

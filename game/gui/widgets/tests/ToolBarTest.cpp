// The property toolbar as its editors see it: where headings and rows go,
// how the strip scrolls, what each editor kind reports into its row, what a
// pushed value shows, and that a change from an earlier build reaches nobody.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/WSegmentColorPicker.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WDialog.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WPullDown.h"
#include "engine/gui/tests/FakeFont.h"
#include "game/gui/widgets/WFolderBrowser.h"
#include "game/gui/widgets/WInventoryWindow.h"
#include "game/gui/widgets/WParamWindows.h"
#include "game/gui/widgets/WToolBar.h"
#include "game/gui/widgets/tests/ToolbarFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/TempDrive.h"

namespace {

using toolbartest::text;

constexpr std::uint8_t kTabKey = 9;

// Leaves the value fields at their defaults, which the edit cases rely on: there a row must not
// start with the value its editor is about to report.
ToolBarParam rowOf(std::int32_t kind, const char* label) {
    ToolBarParam row;
    row.type = kind;
    row.label = label;
    return row;
}

// Needs no type of its own, since setChoice makes the row a pull-down list. The choice may be one
// that a, b and c lack; "gone" is used that way to see the fallback.
ToolBarParam choiceRow(const char* choice) {
    ToolBarParam row;
    row.setChoice(String("pick"), String(choice), {String("a"), String("b"), String("c")}, 0, String());
    return row;
}

// Copies the child pointers in sibling order, so a caller can index them. The copy does not keep
// the windows alive: after a rebuild of the toolbar the list has to be read again.
std::vector<WWindow*> childrenOf(const WWindow* window) {
    std::vector<WWindow*> children;
    for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) children.push_back(child);
    return children;
}

/// The heading frame a row's editor sits in.
WPopupFrame* groupOf(const WWindow* editor) {
    // Starts at the parent, so a heading's own frame is never reported as its own group; with no
    // frame above, the result is null.
    for (WWindow* w = editor->parent(); w != nullptr; w = w->parent()) {
        if (auto* group = dynamic_cast<WPopupFrame*>(w)) return group;
    }
    return nullptr;
}

/// Whether an edit box below the window, other than the one left out, is being edited.
bool editsBelow(const WWindow* window, const WWindow* leftOut) {
    // Goes down the whole tree, because browser and unit rows hold their edit box inside another
    // window. The left-out box is passed over itself, but its children are still searched.
    for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
        if (auto* box = dynamic_cast<WEditBox*>(child); box != nullptr && box != leftOut && box->isEditing()) {
            return true;
        }
        if (editsBelow(child, leftOut)) return true;
    }
    return false;
}

// Builds toolbars that report to the recorder. Their changes wait in the event queue, so a test
// has to flush before it looks at what was posted.
class ToolBarTest : public toolbartest::ToolbarTest {
protected:
    WToolBar* makeToolBar(bool compact, const Rect& rect = Rect(0, 0, 300, 400)) {
        return new WToolBar(&manager, rect, recorder.callback(), compact);
    }
    /// The one change the toolbar posted, or null.
    const ToolBarParamChangedEvent* onlyChange() const { return recorder.only<ToolBarParamChangedEvent>(); }

    worldtest::ScopedWorld world;
};

// ---- Headings and groups -------------------------------------------------------------------

TEST_F(ToolBarTest, anEmptyListLeavesOnlyTheSpacerAndTheStripCannotScroll) {
    WToolBar* bar = makeToolBar(false, Rect(0, 0, 300, 100));
    bar->setParameters({rowOf(ToolBarParam::Section, "old"), rowOf(ToolBarParam::IntBox, "n")}, false);
    bar->setParameters({}, false);
    manager.flushDeletes();
    // The spacer belongs to the toolbar itself and outlives a rebuild, while headings and their
    // rows go with the old list.
    EXPECT_EQ(childrenOf(bar), std::vector<WWindow*>{bar->spacer()});
    EXPECT_TRUE(bar->params().empty());
    EXPECT_EQ(bar->largestOffset(), 0);
    // With nothing below the 100 pixels of the strip the largest offset is 0, so three notches
    // down move nothing.
    bar->onMouseWheel(Point(10, 10), -3.0f, 0);
    EXPECT_EQ(bar->scrollOffset(), 0);
}

// Five rows make four groups: "lead" has no heading before it and "after" follows a Group heading,
// which takes no rows, so each opens an untitled group. "inside" goes into "Looks", as a Section
// does take the rows after it.
TEST_F(ToolBarTest, leadingRowsAndRowsAfterAFixedHeadingGatherInUntitledGroups) {
    WToolBar* bar = makeToolBar(false);
    bar->setParameters({rowOf(ToolBarParam::IntBox, "lead"), rowOf(ToolBarParam::Section, "Looks"),
                        rowOf(ToolBarParam::IntBox, "inside"), rowOf(ToolBarParam::Group, "Fixed"),
                        rowOf(ToolBarParam::IntBox, "after")},
                       false);
    // The rebuild put the zero-high spacer back before the new headings.
    const std::vector<WWindow*> all = childrenOf(bar);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front(), bar->spacer());
    const std::vector<WWindow*> children(all.begin() + 1, all.end());
    const auto& rows = bar->params();
    struct GroupCase {
        WWindow* group;
        std::int32_t left;
        std::int32_t right;
        bool fixed;
        const char* title;
    };
    // In a strip 300 wide a titled group spans the full 0..300; an untitled one is inset to
    // 30..297.
    const GroupCase groups[] = {{children[0], 30, 297, false, ""},
                                {children[1], 0, 300, false, "Looks"},
                                {children[2], 0, 300, true, "Fixed"},
                                {children[3], 30, 297, false, ""}};
    for (const GroupCase& c : groups) {
        auto* frame = dynamic_cast<WPopupFrame*>(c.group);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->rect().left, c.left) << c.title;
        EXPECT_EQ(frame->rect().right, c.right) << c.title;
        EXPECT_EQ(frame->isFixed(), c.fixed) << c.title;
        EXPECT_EQ(text(frame->collapseButton()->label()), c.title);
    }
    // A heading row's editor is its frame itself, a value row's editor lies somewhere inside one;
    // hence the direct comparison for rows 1 and 3 and groupOf for the others.
    EXPECT_EQ(groupOf(rows[0].editor), children[0]);
    EXPECT_EQ(rows[1].editor, children[1]);
    EXPECT_EQ(groupOf(rows[2].editor), children[1]);
    EXPECT_EQ(rows[3].editor, children[2]);
    EXPECT_EQ(groupOf(rows[4].editor), children[3]);
    // Stacked from the top, 2 pixels apart; a fixed heading without rows is its title bar and content start.
    EXPECT_EQ(all[0]->rect().top, 2);
    // Starts from the spacer: it is zero high at 2..2, which puts the first group at 4.
    for (std::size_t i = 1; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->rect().top, all[i - 1]->rect().bottom + 2) << i;
    }
    EXPECT_EQ(children[2]->height(), 17);
}

/// The visible windows below the window that reach out of their parent's rectangle.
std::vector<std::string> shownOutsideTheirParent(const WWindow* window) {
    std::vector<std::string> outside;
    for (WWindow* child : childrenOf(window)) {
        // A hidden window is skipped with everything below it: a collapsed group's content may lie
        // outside its frame as long as it isn't shown.
        if (!child->isVisible()) continue;
        const Rect& r = child->rect();
        if (r.left < 0 || r.top < 0 || r.right > window->width() || r.bottom > window->height())
            outside.push_back(text(window->text()) + " holds a window at " + std::to_string(r.top) + ".." +
                              std::to_string(r.bottom) + " in " + std::to_string(window->height()));
        for (const std::string& deeper : shownOutsideTheirParent(child)) outside.push_back(deeper);
    }
    return outside;
}

// A frame without rows must not show a content area that hangs out below its title. "Fixed" counts
// too, since the row "a" after it opens an untitled group. The rows are checked as built open, and
// again after a collapsed build whose two Section headings are reopened.
TEST_F(ToolBarTest, aHeadingWithoutRowsShowsNothingBelowItsTitle) {
    WToolBar* bar = makeToolBar(false);
    const std::vector<ToolBarParam> rows = {rowOf(ToolBarParam::Group, "Fixed"),   rowOf(ToolBarParam::IntBox, "a"),
                                            rowOf(ToolBarParam::Section, "Empty"), rowOf(ToolBarParam::Section, "Full"),
                                            rowOf(ToolBarParam::IntBox, "b"),      rowOf(ToolBarParam::Group, "Last")};
    bar->setParameters(rows, false);
    EXPECT_EQ(shownOutsideTheirParent(bar), std::vector<std::string>{}) << "as built";
    bar->setParameters(rows, true);
    bar->expandGroups({String("Empty"), String("Full")});
    EXPECT_EQ(shownOutsideTheirParent(bar), std::vector<std::string>{}) << "collapsed, then opened again";
    // Guards against passing by hiding too much: row 3 is "Full" and row 4 its "b", and both must
    // really be on view.
    auto* full = static_cast<WPopupFrame*>(bar->params()[3].editor);
    EXPECT_TRUE(full->contentFrame()->isVisible()) << "a heading with rows shows them";
    EXPECT_TRUE(bar->params()[4].editor->isVisible());
}

// Eight rows give six groups, as "a" and "c" each get an untitled one beside the four headings. A
// collapsed build leaves F1 open, a fixed heading with more rows after it, but closes F2, which
// ends the list.
TEST_F(ToolBarTest, collapsingGroupsClosesEveryCollapsibleHeadingAndATrailingFixedOne) {
    WToolBar* bar = makeToolBar(false);
    const std::vector<ToolBarParam> rows = {rowOf(ToolBarParam::IntBox, "a"),   rowOf(ToolBarParam::Section, "S1"),
                                            rowOf(ToolBarParam::IntBox, "b"),   rowOf(ToolBarParam::Group, "F1"),
                                            rowOf(ToolBarParam::IntBox, "c"),   rowOf(ToolBarParam::Section, "S2"),
                                            rowOf(ToolBarParam::CheckBox, "d"), rowOf(ToolBarParam::Group, "F2")};
    for (const bool collapse : {false, true}) {
        SCOPED_TRACE(collapse);
        bar->setParameters(rows, collapse);
        std::vector<bool> collapsed;
        for (WWindow* child : childrenOf(bar)) {
            if (auto* group = dynamic_cast<WPopupFrame*>(child)) collapsed.push_back(group->isCollapsed());
        }
        // Untitled, S1, F1, untitled, S2, F2.
        const std::vector<bool> expected =
            collapse ? std::vector<bool>{true, true, false, true, true, true} : std::vector<bool>(6, false);
        EXPECT_EQ(collapsed, expected);
    }
}

// A caller can keep the open headings across a rebuild: read the titles before it, then hand them
// to expandGroups. The rebuild itself remembers nothing and comes up with all three closed.
TEST_F(ToolBarTest, theOpenHeadingsSurviveACollapsedRebuild) {
    WToolBar* bar = makeToolBar(false);
    const std::vector<ToolBarParam> rows = {rowOf(ToolBarParam::Section, "Stats"), rowOf(ToolBarParam::IntBox, "hp"),
                                            rowOf(ToolBarParam::Section, "Looks"), rowOf(ToolBarParam::IntBox, "x"),
                                            rowOf(ToolBarParam::Section, "Sound"), rowOf(ToolBarParam::IntBox, "y")};
    bar->setParameters(rows, true);
    static_cast<WPopupFrame*>(bar->params()[2].editor)->expand();
    static_cast<WPopupFrame*>(bar->params()[4].editor)->expand();
    std::vector<String> open;
    bar->getExpandedGroups(open);
    ASSERT_EQ(open, (std::vector<String>{String("Looks"), String("Sound")}));

    bar->setParameters(rows, true);
    std::vector<bool> states;
    bar->getGroupStates(states);
    EXPECT_EQ(states, (std::vector<bool>{false, false, false}));
    bar->expandGroups(open);
    // The vector is filled afresh and not appended to: it still held three states from the call
    // above and has three again. True stands for open, the reverse of isCollapsed.
    bar->getGroupStates(states);
    EXPECT_EQ(states, (std::vector<bool>{false, true, true}));

    // The states by position, as many as given.
    bar->setGroupStates({true, false});
    // Two states for three headings: the first two become open and closed, and the third keeps its
    // open state.
    bar->getGroupStates(states);
    EXPECT_EQ(states, (std::vector<bool>{true, false, true}));
}

// ---- Layout and scrolling --------------------------------------------------------------------

TEST_F(ToolBarTest, theContentIsTheVisibleChildrenAndTheOffsetStaysInsideIt) {
    WToolBar* bar = makeToolBar(false, Rect(0, 0, 300, 100));
    std::vector<ToolBarParam> rows;
    for (int i = 0; i < 8; ++i) {
        rows.push_back(rowOf(ToolBarParam::Section, "group"));
        rows.push_back(rowOf(ToolBarParam::IntBox, "n"));
    }
    bar->setParameters(rows, false);
    std::vector<WWindow*> children = childrenOf(bar);
    // Index 0 is the spacer, so this hides the third group. layout() then has to close the gap it
    // leaves.
    children[3]->hide();
    bar->layout();
    // Repeats the layout's sum by hand: 2 pixels at the top, then height + 2 for each visible
    // child. A hidden child adds nothing, not even its gap.
    std::int32_t content = 2;
    for (WWindow* child : children) content += child->isVisible() ? child->height() + 2 : 0;
    EXPECT_EQ(bar->contentHeight(), content);
    // Without content beyond the 100 pixels of view the largest offset would be 0, and the cases
    // below could not tell a kept offset from a limited one.
    ASSERT_GT(content, 100);

    struct OffsetCase {
        std::int32_t asked;
        std::int32_t kept;
    };
    // An offset is held between 0 and content - 100, the point where the end of the content
    // reaches the bottom of the view. -50 ends at 0, 30 stays, 100000 ends at the upper limit.
    for (const OffsetCase& c : {OffsetCase{-50, 0}, OffsetCase{30, 30}, OffsetCase{100000, content - 100}}) {
        bar->setScrollOffset(c.asked);
        bar->layout();
        EXPECT_EQ(bar->scrollOffset(), c.kept) << c.asked;
        std::int32_t y = 2 - c.kept;
        for (WWindow* child : children) {
            // The hidden child is placed too, at the spot the next visible one takes, but it does
            // not advance y.
            EXPECT_EQ(child->rect().top, y);
            if (child->isVisible()) y += child->height() + 2;
        }
    }
}

// Follows the offset through one gesture: two notches down reach 120, a drag from y 50 to 20 adds
// 30, the notch during the drag counts for nothing, the pull back to 60 takes 40 off, and after
// the release one notch up takes 60. That gives 120, 150, 150, 110, 50.
TEST_F(ToolBarTest, aDragPullsTheContentAndTheWheelScrollsOnlyWhileNotDragging) {
    WToolBar* bar = makeToolBar(false, Rect(0, 0, 300, 100));
    // With no heading the twenty rows gather in one untitled group, which starts at x 30. The
    // pointer stays at x 10, beside it, so the strip gets the events and not a row's editor.
    std::vector<ToolBarParam> rows(20, rowOf(ToolBarParam::IntBox, "n"));
    bar->setParameters(rows, false);
    ASSERT_GT(bar->largestOffset(), 150);
    // Left of the untitled group the strip itself is under the pointer.
    MouseWheelEvent wheelDown(10, 50, -2.0f, 0, 0);
    manager.evtMouseWheel(&wheelDown);
    EXPECT_EQ(bar->scrollOffset(), 120);

    MousePressEvent press(10, 50, 1, 0, 0);
    manager.evtMousePress(&press);
    MouseMoveEvent up(10, 20, 0, 0);
    manager.evtMouseMove(&up);
    EXPECT_EQ(bar->scrollOffset(), 150) << "dragging up by 30 shows what lies below";
    MouseWheelEvent ignored(10, 20, 1.0f, 0, 0);
    manager.evtMouseWheel(&ignored);
    EXPECT_EQ(bar->scrollOffset(), 150);
    MouseMoveEvent down(10, 60, 0, 0);
    manager.evtMouseMove(&down);
    EXPECT_EQ(bar->scrollOffset(), 110);
    MouseReleaseEvent release(10, 60, 1, 0, 0);
    manager.evtMouseRelease(&release);

    MouseWheelEvent wheelUp(10, 60, 1.0f, 0, 0);
    manager.evtMouseWheel(&wheelUp);
    EXPECT_EQ(bar->scrollOffset(), 50);
}

TEST_F(ToolBarTest, aLabelWiderThanTheColumnTakesALineAboveItsEditorAndACompactRowIsFifteenTaller) {
    // Fixed widths for letters and spaces make the label's width something the test can work out.
    Ref<controltest::FakeFont> font = makeRef<controltest::FakeFont>();
    style->font_normal = font.get();
    const std::vector<ToolBarParam> rows = {rowOf(ToolBarParam::IntBox, "a label longer than the column"),
                                            rowOf(ToolBarParam::IntBox, "short")};
    WToolBar* wide = makeToolBar(false);
    WToolBar* compact = makeToolBar(true, Rect(300, 0, 600, 400));
    wide->setParameters(rows, false);
    compact->setParameters(rows, false);

    // Its text comes to 25 letters and the colon, 26 wide characters, plus five spaces; the box
    // starts 4 pixels in.
    const WWindow* longLabel = wide->labelOf(0);
    const WWindow* wideEditor = wide->params()[0].editor;
    // The whole text, colon and all, fits its box: right-aligned, nothing of its start is cut.
    EXPECT_EQ(longLabel->rect().right, 4 + controltest::FakeFont::kWidth * 26 + controltest::FakeFont::kSpace * 5);
    EXPECT_EQ(wideEditor->rect().left, 120);
    // The label runs past x 120, where the editors start, so its editor has to go below it.
    EXPECT_GT(longLabel->rect().right, wideEditor->rect().left);
    EXPECT_GE(wideEditor->rect().top, longLabel->rect().bottom) << "the value would cut the label beside it";
    const WWindow* shortEditor = wide->params()[1].editor;
    EXPECT_EQ(wide->labelOf(1)->rect().right, 4 + 113) << "a short label still takes 113";
    EXPECT_EQ(shortEditor->rect().top, wide->labelOf(1)->rect().top) << "and keeps its value beside it";

    // In a compact toolbar each label has its own line, short or long, with the editor 15 below
    // and at x 40.
    for (std::int32_t i = 0; i < 2; ++i) {
        const WWindow* editor = compact->params()[static_cast<std::size_t>(i)].editor;
        EXPECT_EQ(editor->rect().left, 40);
        EXPECT_EQ(editor->rect().top, compact->labelOf(i)->rect().top + 15);
    }
    const WWindow* wideContent = wideEditor->parent();
    const WWindow* compactContent = compact->params()[0].editor->parent();
    // 3 pixels of content start, two rows of a 2 pixel gap and 14 height, and 15 for the one label
    // line: 3 + 32 + 15 = 50. The compact one needs that extra line for both rows, 3 + 32 + 30 =
    // 65.
    EXPECT_EQ(wideContent->height(), 3 + 2 * (2 + 14) + 15);
    EXPECT_EQ(compactContent->height(), wideContent->height() + 15);
    EXPECT_EQ(groupOf(wideEditor)->height(), wideContent->rect().bottom + 2);
    // The font is a local of this test while the style belongs to the fixture, so the style must
    // let go of it before the test ends.
    style->font_normal = nullptr;
}

TEST_F(ToolBarTest, aChoiceRowKeepsNoRoomBelowItAndItsChoicesOpenOverTheRowsBelow) {
    // As the entity editor's Race group: a choice of twelve, a check box after it.
    std::vector<String> races;
    for (const char* race : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}) races.push_back(String(race));
    ToolBarParam choice;
    choice.setChoice(String("Race Type"), String("a"), races, 230, String());
    WToolBar* bar = makeToolBar(false);
    bar->setParameters({rowOf(ToolBarParam::Section, "Race"), choice, rowOf(ToolBarParam::CheckBox, "Turret Armed")},
                       false);
    auto* list = static_cast<WPullDownList*>(bar->params()[1].editor);
    const WWindow* next = bar->labelOf(2);
    ASSERT_NE(next, nullptr);
    // A gap of at most 4 shows that the closed list doesn't reserve space for its open panel,
    // which for twelve choices would push the check box far down.
    EXPECT_LE(next->screenOrigin().y - (list->screenOrigin().y + list->height()), 4)
        << "the next row follows the choice";

    click(list);
    WPullDown* panel = list->dropWindow();
    ASSERT_NE(panel, nullptr);
    WPullDownItem* last = nullptr;
    for (WWindow* child : childrenOf(panel))
        if (auto* item = dynamic_cast<WPullDownItem*>(child)) last = item;
    ASSERT_NE(last, nullptr);
    const Point lastAt = last->screenOrigin();
    EXPECT_GE(lastAt.y, list->screenOrigin().y + list->height()) << "the choices open below the box";
    EXPECT_LE(lastAt.y + last->height(), manager.height()) << "and show whole on the screen";
    // Over the check box's row, the last choice takes the click.
    click(last);
    flush();
    EXPECT_EQ(text(list->getSelectedText()), "l");
    EXPECT_EQ(list->dropWindow(), nullptr);
}

// ---- Editing ----------------------------------------------------------------------------------

TEST_F(ToolBarTest, tabMovesEditingOnlyIntoANextTextOrNumberRow) {
    struct TabCase {
        std::int32_t next;
        bool moves;
    };
    // Number and text rows take the Tab. SpriteBrowser and UnitSelect rows are left alone even
    // though they hold an edit box inside them.
    const TabCase cases[] = {{ToolBarParam::FloatBox, true},       {ToolBarParam::IntBox, true},
                             {ToolBarParam::EditBox, true},        {ToolBarParam::CheckBox, false},
                             {ToolBarParam::SpriteBrowser, false}, {ToolBarParam::Section, false},
                             {ToolBarParam::UnitSelect, false}};
    WToolBar* bar = makeToolBar(false);
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.next);
        bar->setParameters({rowOf(ToolBarParam::EditBox, "first"), rowOf(c.next, "next")}, false);
        manager.flushDeletes();
        auto* first = static_cast<WEditBox*>(bar->params()[0].editor);
        first->startEditing();
        key('A', 'a');
        key(kTabKey);
        flush();
        EXPECT_FALSE(first->isEditing());
        // Looks through nested boxes as well, so editing that slipped into a browser or unit row
        // would show up here.
        EXPECT_EQ(editsBelow(bar, first), c.moves);
        if (c.moves) {
            EXPECT_TRUE(static_cast<WEditBox*>(bar->params()[1].editor)->isEditing());
        }
        recorder.events.clear();
    }
}

/// One row kind: the row it starts as, a user's change of its editor and the
/// row field the change must reach.
struct EditCase {
    std::int32_t kind;
    std::function<void(ToolBarParam&)> prepare;
    std::function<void(toolbartest::ToolbarTest&, WToolBar&, WWindow* /*editor*/)> change;
    // Asked three times: false of the new row, then true of the changed row and of the posted
    // copy.
    std::function<bool(const ToolBarParam&)> reached;
};

TEST_F(ToolBarTest, eachEditorReportsItsValueIntoItsRowField) {
    // The path fields take only paths of a data tree: the rows' paths are typed into one.
    struct DataTree {
        // The drive is a member, so it exists before this body runs. On the way out the
        // destructor's body runs first, and the file manager drops the path before the drive is
        // destroyed.
        DataTree() {
            fileManager().resetForTests();
            fileManager().create();
            fileManager().setSearchPath(String(drive.path().string().c_str()));
        }
        ~DataTree() { fileManager().resetForTests(); }
        testsupport::TempDrive drive;
    } dataTree;
    // The Ok step is queued before the click, because the dialog opens while the click is being
    // delivered and needs that step to close. The caller's flush delivers the click.
    const auto openAndOk = [](toolbartest::ToolbarTest& t, WWindow* editor) {
        t.then([&t] { t.clickButton(t.top<WDialog>(), "Ok"); });
        t.click(static_cast<WParamRowWindow*>(editor)->button());
    };
    const auto typeInto = [](const char* typed) {
        return [typed](toolbartest::ToolbarTest& t, WToolBar&, WWindow* editor) {
            // A plain row's editor is the edit box; a browser row wraps one. The failed cast tells
            // them apart, so the one helper serves text, number and path rows.
            WEditBox* box = dynamic_cast<WEditBox*>(editor);
            if (box == nullptr) box = static_cast<WBrowserWindow*>(editor)->editBox();
            t.type(box, typed);
        };
    };
    // Hands the button a colour change directly, so no dialog has to run. The row's editor is one
    // of two picker types, and the cast decides whose button it is.
    const auto colourChange = [](toolbartest::ToolbarTest&, WToolBar&, WWindow* editor) {
        WColorPickButton* button = dynamic_cast<WToolbarColorPicker*>(editor) != nullptr
                                       ? static_cast<WToolbarColorPicker*>(editor)->button()
                                       : static_cast<WSegmentColorPicker*>(editor)->button();
        ColorChangedEvent picked(button, ColorVector(0.25f, 0.5f, 0.75f));
        button->onDialogColorChanged(&picked);
    };
    // Nothing is selected first; the button takes entry a and leaves b, numbers included.
    const auto deleteFirst = [](toolbartest::ToolbarTest& t, WToolBar&, WWindow* editor) {
        t.click(static_cast<WInventoryWindow*>(editor)->deleteButton());
    };
    const auto withTwoEntries = [](ToolBarParam& row) {
        row.inventoryList = {{String("entities/a.ent"), 1, 0}, {String("entities/b.ent"), 2, 1}};
    };
    const auto onlySecondEntry = [](const ToolBarParam& row) {
        return row.inventoryList == std::vector<InventoryListEntry>{{String("entities/b.ent"), 2, 1}};
    };
    // Takes the field as a member pointer, since each browser kind writes a path field of its own
    // and must hit the right one.
    const auto pathTyped = [](String ToolBarParam::*field) {
        return [field](const ToolBarParam& row) { return row.*field == "a/b.spr"; };
    };
    const auto nothing = [](ToolBarParam&) {};
    // The structured rows: the value is pushed into the editor (silently), then its dialog's Ok reports it.
    const auto pushedThenOk = [openAndOk](std::function<void(ToolBarParam&)> set) {
        return [openAndOk, set](toolbartest::ToolbarTest& t, WToolBar& bar, WWindow* editor) {
            // Starts from a copy of the row, so the type matches; setParamValue ignores a value of
            // another type. The push leaves the row itself alone, hence the row still has its old
            // value when Ok reports the new one.
            ToolBarParam pushed = bar.params()[0];
            set(pushed);
            bar.setParamValue(0, pushed);
            openAndOk(t, editor);
        };
    };
    const EditCase cases[] = {
        {ToolBarParam::CheckBox, nothing, [](toolbartest::ToolbarTest& t, WToolBar&, WWindow* e) { t.click(e); },
         [](const ToolBarParam& r) { return r.getBool(); }},
        {ToolBarParam::FloatBox, nothing, typeInto("2.5"), [](const ToolBarParam& r) { return r.getFloat() == 2.5f; }},
        {ToolBarParam::IntBox, nothing, typeInto("-7"), [](const ToolBarParam& r) { return r.getInt() == -7; }},
        {ToolBarParam::EditBox, nothing, typeInto("hello"), [](const ToolBarParam& r) { return r.text == "hello"; }},
        {ToolBarParam::ColorPicker, nothing, colourChange,
         [](const ToolBarParam& r) { return r.colour == ColorVector(0.25f, 0.5f, 0.75f); }},
        {ToolBarParam::ItemList, withTwoEntries, deleteFirst, onlySecondEntry},
        {ToolBarParam::InventoryList, withTwoEntries, deleteFirst, onlySecondEntry},
        {ToolBarParam::SegmentColorPicker, nothing, colourChange,
         [](const ToolBarParam& r) { return r.tint.color == ColorVector(0.25f, 0.5f, 0.75f); }},
        {ToolBarParam::SpriteBrowser, nothing, typeInto("a/b.spr"), pathTyped(&ToolBarParam::spritePath)},
        {ToolBarParam::PullDownList,
         [](ToolBarParam& r) {
             r.setChoice(String("pick"), String("a"), {String("a"), String("b"), String("c")}, 0, String());
         },
         [](toolbartest::ToolbarTest&, WToolBar&, WWindow* editor) {
             auto* list = static_cast<WPullDownList*>(editor);
             list->open();
             for (WWindow* child : childrenOf(list->dropWindow())) {
                 auto* item = dynamic_cast<WPullDownItem*>(child);
                 if (item != nullptr && item->itemText() == "c") item->activate();
             }
         },
         [](const ToolBarParam& r) { return r.choice == "c"; }},
        {ToolBarParam::EntityBrowser, nothing, typeInto("a/b.spr"), pathTyped(&ToolBarParam::entityPath)},
        {ToolBarParam::ImageBrowser, nothing, typeInto("a/b.spr"), pathTyped(&ToolBarParam::imagePath)},
        {ToolBarParam::PlayerSelect, nothing, pushedThenOk([](ToolBarParam& r) {
             r.player = PlayerSelection{PlayerSelection::All, 0};
         }),
         [](const ToolBarParam& r) {
             return r.player == PlayerSelection{PlayerSelection::All, 0};
         }},
        {ToolBarParam::QualifiedNumberEditor, nothing, pushedThenOk([](ToolBarParam& r) {
             r.qualifiedNumber = QualifiedNumber{2, 4, 4};
         }),
         [](const ToolBarParam& r) {
             return r.qualifiedNumber == QualifiedNumber{2, 4, 4};
         }},
        {ToolBarParam::UnitSelect, nothing,
         [](toolbartest::ToolbarTest& t, WToolBar&, WWindow* editor) {
             t.type(static_cast<WUnitSelectWindow*>(editor)->editBox(), "guard");
         },
         [](const ToolBarParam& r) { return r.unitName == "guard"; }},
        {ToolBarParam::QuantityTypeEditor, nothing, pushedThenOk([](ToolBarParam& r) {
             r.quantity = QuantityType{String("Kills"), String()};
         }),
         [](const ToolBarParam& r) { return r.quantity.quantity == "Kills"; }},
        {ToolBarParam::Location, nothing, pushedThenOk([](ToolBarParam& r) { r.zoneName = "Anywhere"; }),
         [](const ToolBarParam& r) { return r.zoneName == "Anywhere"; }},
        {ToolBarParam::SetModifier, nothing, pushedThenOk([](ToolBarParam& r) {
             r.modifier = StatModifier{1, 2, 3};
         }),
         [](const ToolBarParam& r) {
             return r.modifier == StatModifier{1, 2, 3};
         }},
        {ToolBarParam::RandomEditor, nothing, pushedThenOk([](ToolBarParam& r) {
             r.random = RandomRange{3, 9};
         }),
         [](const ToolBarParam& r) {
             return r.random == RandomRange{3, 9};
         }},
        {ToolBarParam::MissionBrowser, nothing, typeInto("a/b.spr"), pathTyped(&ToolBarParam::missionPath)},
        {ToolBarParam::SoundBrowser, nothing, typeInto("a/b.spr"), pathTyped(&ToolBarParam::soundPath)},
    };
    WToolBar* bar = makeToolBar(true);
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.kind);
        ToolBarParam row = rowOf(c.kind, "value");
        c.prepare(row);
        bar->setParameters({row}, false);
        manager.flushDeletes();
        // A row that already had the value would make the check after the flush worthless.
        ASSERT_FALSE(c.reached(bar->params()[0]));
        c.change(*this, *bar, bar->params()[0].editor);
        flush();
        EXPECT_TRUE(c.reached(bar->params()[0]));
        const ToolBarParamChangedEvent* posted = onlyChange();
        ASSERT_NE(posted, nullptr) << recorder.events.size() << " events";
        EXPECT_EQ(posted->index, 0);
        EXPECT_EQ(posted->window, bar->params()[0].editor);
        EXPECT_TRUE(c.reached(posted->param));
        // The posted copy carries no editor pointer; the editor is named by the event's window
        // instead.
        EXPECT_EQ(posted->param.editor, nullptr);
        recorder.events.clear();
    }
}

/// One row kind: the value pushed into it and whether its editor shows it.
struct PushCase {
    std::int32_t kind;
    std::function<void(ToolBarParam&)> set;
    // Null for the kinds with no editor value to compare here, a label and a heading.
    std::function<bool(WWindow*)> shows;
    std::size_t posts = 0;
};

// Each case makes four pushes: three that must be ignored, then the real one. The editor shows the
// new value, but the row in params() stays as built, because it follows its editor's reports and
// not the push.
TEST_F(ToolBarTest, aPushedValueShowsInItsEditorWithoutAReport) {
    const auto pathShown = [](WWindow* e) { return static_cast<WBrowserWindow*>(e)->path() == "x/y.ent"; };
    const auto setPaths = [](ToolBarParam& r) {
        r.spritePath = r.entityPath = r.imagePath = r.missionPath = r.soundPath = "x/y.ent";
    };
    const std::vector<InventoryListEntry> list = {{String("entities/x.ent"), 3, 1}};
    // Two entries stand out: an ItemList doesn't take the pushed entries and stays empty, where an
    // InventoryList shows them; and a choice of "missing" falls back to "a", which is the one push
    // that posts.
    const PushCase cases[] = {
        {ToolBarParam::CheckBox, [](ToolBarParam& r) { r.setBool(true); },
         [](WWindow* e) { return static_cast<WCheckBox*>(e)->isChecked(); }},
        {ToolBarParam::FloatBox, [](ToolBarParam& r) { r.setFloat(2.5f); },
         [](WWindow* e) { return static_cast<WFloatBox*>(e)->getValue() == 2.5f && e->text() == "2.5"; }},
        {ToolBarParam::IntBox, [](ToolBarParam& r) { r.setInt(-7); },
         [](WWindow* e) { return static_cast<WIntBox*>(e)->getValue() == -7 && e->text() == "-7"; }},
        {ToolBarParam::EditBox, [](ToolBarParam& r) { r.text = "hello"; },
         [](WWindow* e) { return e->text() == "hello"; }},
        {ToolBarParam::ColorPicker, [](ToolBarParam& r) { r.colour = ColorVector(0.25f, 0.5f, 0.75f); },
         [](WWindow* e) {
             return static_cast<WToolbarColorPicker*>(e)->getColor() == ColorVector(0.25f, 0.5f, 0.75f);
         }},
        {ToolBarParam::Label, [](ToolBarParam& r) { r.text = "ignored"; }, nullptr},
        {ToolBarParam::ItemList, [&list](ToolBarParam& r) { r.inventoryList = list; },
         [](WWindow* e) { return static_cast<WInventoryWindow*>(e)->entries().empty(); }},
        {ToolBarParam::InventoryList, [&list](ToolBarParam& r) { r.inventoryList = list; },
         [&list](WWindow* e) { return static_cast<WInventoryWindow*>(e)->entries() == list; }},
        {ToolBarParam::SegmentColorPicker, [](ToolBarParam& r) { r.tint.color = ColorVector(0.25f, 0.5f, 0.75f); },
         [](WWindow* e) {
             return static_cast<WSegmentColorPicker*>(e)->getColor().color == ColorVector(0.25f, 0.5f, 0.75f);
         }},
        {ToolBarParam::SpriteBrowser, setPaths, pathShown},
        {ToolBarParam::PullDownList, [](ToolBarParam& r) { r.choice = "b"; },
         [](WWindow* e) { return static_cast<WPullDownList*>(e)->getSelectedText() == "b"; }},
        {ToolBarParam::PullDownList, [](ToolBarParam& r) { r.choice = "missing"; },
         [](WWindow* e) { return static_cast<WPullDownList*>(e)->getSelectedText() == "a"; }, 1},
        {ToolBarParam::EntityBrowser, setPaths, pathShown},
        {ToolBarParam::Group, [](ToolBarParam& r) { r.label = "renamed"; }, nullptr},
        {ToolBarParam::ImageBrowser, setPaths, pathShown},
        {ToolBarParam::PlayerSelect,
         [](ToolBarParam& r) {
             r.player = PlayerSelection{PlayerSelection::All, 0};
         },
         [](WWindow* e) {
             return static_cast<WPlayerSelectWindow*>(e)->value() == PlayerSelection{PlayerSelection::All, 0};
         }},
        {ToolBarParam::QualifiedNumberEditor,
         [](ToolBarParam& r) {
             r.qualifiedNumber = QualifiedNumber{2, 4, 4};
         },
         [](WWindow* e) {
             auto* editor = static_cast<WQualifiedNumberWindow*>(e);
             return editor->value() == QualifiedNumber{2, 4, 4} && editor->valueText()->text() == "Exactly 4";
         }},
        {ToolBarParam::UnitSelect, [](ToolBarParam& r) { r.unitName = "guard"; },
         [](WWindow* e) {
             auto* editor = static_cast<WUnitSelectWindow*>(e);
             return editor->value() == "guard" && editor->editBox()->getText() == "guard";
         }},
        {ToolBarParam::QuantityTypeEditor,
         [](ToolBarParam& r) {
             r.quantity = QuantityType{String("Kills"), String()};
         },
         [](WWindow* e) { return static_cast<WQuantityTypeWindow*>(e)->value().quantity == "Kills"; }},
        {ToolBarParam::Location, [](ToolBarParam& r) { r.zoneName = "north"; },
         [](WWindow* e) { return static_cast<WLocationWindow*>(e)->value() == "north"; }},
        {ToolBarParam::SetModifier,
         [](ToolBarParam& r) {
             r.modifier = StatModifier{1, 2, 3};
         },
         [](WWindow* e) {
             return static_cast<WSetModifierWindow*>(e)->value() == StatModifier{1, 2, 3};
         }},
        {ToolBarParam::RandomEditor,
         [](ToolBarParam& r) {
             r.random = RandomRange{3, 9};
         },
         [](WWindow* e) {
             return static_cast<WRandomWindow*>(e)->value() == RandomRange{3, 9};
         }},
        {ToolBarParam::MissionBrowser, setPaths, pathShown},
        {ToolBarParam::SoundBrowser, setPaths, pathShown},
    };
    WToolBar* bar = makeToolBar(false);
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // A pull-down row needs choices to pick from, so it can't come from rowOf.
        ToolBarParam row = c.kind == ToolBarParam::PullDownList ? choiceRow("a") : rowOf(c.kind, "value");
        row.type = c.kind;
        // The second row makes 0 and 1 the valid indices, so the -1 and 2 below are the nearest
        // ones outside.
        bar->setParameters({row, rowOf(ToolBarParam::IntBox, "other")}, false);
        // Delivers and forgets what the build itself may have reported, so that the count at the
        // end is the push's alone.
        flush();
        recorder.events.clear();
        ToolBarParam value = row;
        c.set(value);
        // Another kind or another index changes nothing.
        ToolBarParam otherKind = value;
        // Another kind is needed here; an IntBox row gets a different substitute, as its own kind
        // would be accepted.
        otherKind.type = c.kind == ToolBarParam::IntBox ? ToolBarParam::FloatBox : ToolBarParam::IntBox;
        // Compared with itself afterwards instead of with false, because some editors match from
        // the start: the empty ItemList does, and so does the pull-down list showing "a".
        const bool before = c.shows != nullptr && c.shows(bar->params()[0].editor);
        bar->setParamValue(0, otherKind);
        bar->setParamValue(-1, value);
        bar->setParamValue(2, value);
        if (c.shows != nullptr) {
            EXPECT_EQ(c.shows(bar->params()[0].editor), before);
        }
        bar->setParamValue(0, value);
        if (c.shows != nullptr) {
            EXPECT_TRUE(c.shows(bar->params()[0].editor));
        }
        flush();
        EXPECT_EQ(recorder.events.size(), c.posts);
        if (c.posts == 1) {
            ASSERT_NE(onlyChange(), nullptr);
            EXPECT_EQ(text(onlyChange()->param.choice), "a");
        }
        // The row changes only through its editor's report.
        EXPECT_EQ(bar->params()[0].label, row.label);
        EXPECT_EQ(bar->params()[0].text, row.text);
        EXPECT_EQ(bar->params()[0].inventoryList, row.inventoryList);
        recorder.events.clear();
    }
}

TEST_F(ToolBarTest, aChoiceTheListLacksShowsTheFirstEntryAndReportsIt) {
    WToolBar* bar = makeToolBar(true);
    // The heading takes index 0, so the row with "gone" is 1. The row with "b" finds its choice
    // and reports nothing, which leaves exactly one event.
    bar->setParameters({rowOf(ToolBarParam::Section, "S"), choiceRow("gone"), choiceRow("b")}, false);
    EXPECT_EQ(text(static_cast<WPullDownList*>(bar->params()[1].editor)->getSelectedText()), "a");
    EXPECT_EQ(text(static_cast<WPullDownList*>(bar->params()[2].editor)->getSelectedText()), "b");
    // The list shows "a" as soon as it is built, but the row learns of it through the queued
    // report.
    flush();
    const ToolBarParamChangedEvent* posted = onlyChange();
    ASSERT_NE(posted, nullptr) << recorder.events.size();
    EXPECT_EQ(posted->index, 1);
    EXPECT_EQ(text(bar->params()[1].choice), "a");
}

// ---- Builds and their changes ----------------------------------------------------------------

TEST_F(ToolBarTest, aChangeQueuedByAnEditorOfThePreviousBuildChangesNothing) {
    WToolBar* bar = makeToolBar(false);
    const std::vector<ToolBarParam> rows = {rowOf(ToolBarParam::CheckBox, "on"), rowOf(ToolBarParam::IntBox, "n")};
    bar->setParameters(rows, false);
    // Both changes are queued and not delivered: the check box reports through its second
    // argument, the number box needs postTextChanged after setValue.
    static_cast<WCheckBox*>(bar->params()[0].editor)->setChecked(true, true);
    static_cast<WIntBox*>(bar->params()[1].editor)->setValue(5);
    static_cast<WIntBox*>(bar->params()[1].editor)->postTextChanged();
    ASSERT_GE(eventManager().queuedCount(), 2u);
    // Same rows, new editors: index and kind match the old ones, so the late events can't be told
    // apart by those alone.
    bar->setParameters(rows, false);
    flush();
    EXPECT_TRUE(recorder.events.empty());
    // The rows keep the values given to the new build, false and 0, not the true and 5 of the old
    // editors.
    EXPECT_FALSE(bar->params()[0].getBool());
    EXPECT_EQ(bar->params()[1].getInt(), 0);
    // The new editors report as before.
    static_cast<WCheckBox*>(bar->params()[0].editor)->setChecked(true, true);
    flush();
    ASSERT_NE(onlyChange(), nullptr);
    EXPECT_TRUE(bar->params()[0].getBool());
}

/// Rebuilds the toolbar when a change arrives, then reads the change.
class RebuildingReceiver : public EventHandler {
public:
    // The order is the point: by the time the event is read, the row it came from has been
    // replaced. The values still hold because the event carries its own copy of the row.
    void take(ToolBarParamChangedEvent* event) {
        toolbar->setParameters({rowOf(ToolBarParam::EditBox, "other")}, false);
        index = event->index;
        text = event->param.text;
        label = event->param.label;
    }

    WToolBar* toolbar = nullptr;
    // -1 is no row's index, so it shows that no change arrived.
    std::int32_t index = -1;
    String text;
    String label;
};

TEST_F(ToolBarTest, aReceiverReadsItsChangeAfterTheToolbarWasRebuilt) {
    RebuildingReceiver receiver;
    auto* bar =
        new WToolBar(&manager, Rect(0, 0, 300, 400), EventCallback(&receiver, &RebuildingReceiver::take), false);
    receiver.toolbar = bar;
    bar->setParameters({rowOf(ToolBarParam::IntBox, "n"), rowOf(ToolBarParam::EditBox, "name")}, false);
    type(static_cast<WEditBox*>(bar->params()[1].editor), "bob");
    flush();
    EXPECT_EQ(receiver.index, 1);
    EXPECT_EQ(text(receiver.text), "bob");
    EXPECT_EQ(text(receiver.label), "name");
    EXPECT_EQ(text(bar->params()[0].label), "other");
}

// ---- What no editor uses yet -----------------------------------------------------------------

TEST_F(ToolBarTest, onlyLongRunsAndTheLastRunAreSorted) {
    std::vector<ToolBarParam> rows;
    const auto labels = [](const std::vector<ToolBarParam>& list) {
        std::string all;
        for (const ToolBarParam& r : list) all += text(r.label) + " ";
        return all;
    };
    for (const char* label : {"c", "a", "b"}) rows.push_back(rowOf(ToolBarParam::IntBox, label));
    rows.push_back(rowOf(ToolBarParam::Section, "H"));
    // Counting down puts eight m before ten k, i = 17..10 and 9..0. These eighteen rows start at
    // index 4, so rows[10] is the seventh of them, an m, and becomes the single l. Sorted, that is
    // ten k, l and seven m.
    for (int i = 17; i >= 0; --i) rows.push_back(rowOf(ToolBarParam::IntBox, i < 10 ? "k" : "m"));
    rows[10].label = "l";
    rows.push_back(rowOf(ToolBarParam::Group, "G"));
    // Three rows again, as in the first run. That one stays c a b because a heading ends it; these
    // get sorted because no heading follows them.
    for (const char* label : {"z", "B", "y"}) rows.push_back(rowOf(ToolBarParam::IntBox, label));
    WToolBar::sortRuns(rows);
    EXPECT_EQ(labels(rows), "c a b H k k k k k k k k k k l m m m m m m m G B y z ");
    // Without a heading the one run is the last.
    std::vector<ToolBarParam> alone = {rowOf(ToolBarParam::IntBox, "b"), rowOf(ToolBarParam::IntBox, "a")};
    WToolBar::sortRuns(alone);
    EXPECT_EQ(labels(alone), "a b ");
}

TEST_F(ToolBarTest, aFixedGroupOpensLikeAnUntitledOneAndTheSpacerFitsItsChildren) {
    WToolBar* bar = makeToolBar(false);
    bar->openFixedGroup(String("Extra"));
    WPopupFrame* group = bar->currentGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isFixed());
    // The group is fixed but has the inset 30..297 of an untitled one, not the full width of a
    // Group heading.
    EXPECT_EQ(group->rect().left, 30);
    EXPECT_EQ(group->rect().right, 297);
    // The 3 pixels that come before a first row; no row has been added.
    EXPECT_EQ(group->contentFrame()->height(), 3);
    EXPECT_EQ(bar->spacer()->height(), 0);
    // The spacer grows to its child's bottom edge, 40, counting the 10 pixels left free above the
    // child.
    new WWindow(bar->spacer(), Rect(0, 10, 20, 40));
    bar->fitSpacer();
    EXPECT_EQ(bar->spacer()->height(), 40);
    // The spacer counts like a group: 2 on top, 40 + 2 for it and the group's height + 2.
    EXPECT_EQ(bar->contentHeight(), 2 + (bar->spacer()->height() + 2) + (group->height() + 2));
}

}  // namespace

/*
 * Drives the editor's manual and automatic group windows by button, list row and key, then checks
 * the list rows, the tiles' group numbers, the selection and the undo history. The boxes the
 * buttons open are modal, so a test queues its answers with then() before the press that opens
 * them. Events are flushed after each press so that the checks see the settled state. Group data
 * lives in theWorld->map. Edits made there directly reach the list only when it is refreshed or
 * its mode is entered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/WEditorGroupWindow.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WListBox.h"
#include "engine/window/KeyState.h"

namespace {

using undosteptest::IdSet;

class GroupWindowTest : public editortest::EditorSceneTest {
protected:
    // Tests feed held keys through free functions whose state outlives the fixture, so it is reset
    // here to keep a held Shift or Ctrl out of the next test.
    ~GroupWindowTest() override { resetKeyStateForTests(); }

    WEditorGroupWindow* manual() {
        frame->setMode(ManGroupMode);
        flushEvents();
        return frame->manGroupWindow();
    }
    // A row reads as number, state and name, for example "1(On) Roof". The cast relies on the list
    // holding nothing but WStdItem rows.
    static std::vector<std::string> rowsOf(WEditorGroupWindow* window) {
        std::vector<std::string> rows;
        for (WListItem* item : window->groupList()->items())
            rows.push_back(dialogtest::text(static_cast<WStdItem*>(item)->itemText()));
        return rows;
    }
    // Searches direct children only and needs the exact label. A missing button fails the test but
    // returns null, which callers must check.
    WButton* buttonOf(WEditorGroupWindow* window, const char* label) {
        for (WWindow* child = window->firstChild(); child != nullptr; child = child->next()) {
            auto* button = dynamic_cast<WButton*>(child);
            if (button != nullptr && dialogtest::text(button->label()) == label) return button;
        }
        ADD_FAILURE() << "no button " << label;
        return nullptr;
    }
    void pressButton(WEditorGroupWindow* window, const char* label) {
        if (WButton* button = buttonOf(window, label)) click(button);
        flushEvents();
    }
    /// The next group-name box is answered with the text, Enter closing it.
    void answerName(const std::string& name) {
        // Runs later, while the box is open, so the name is captured by value. The assertion
        // leaves only this lambda: without a name box no keys are typed.
        then([this, name] {
            ASSERT_NE(dynamic_cast<WInputBox*>(manager.topModal()), nullptr) << "no name box";
            for (const char c : name) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
            key(dialogtest::kEnter);
        });
    }
    // Expects one name box per answer, in order. Answers left over mean that fewer boxes opened;
    // they are dropped so that they cannot answer a later one.
    void newGroup(WEditorGroupWindow* window, const std::vector<std::string>& answers) {
        for (const std::string& answer : answers) answerName(answer);
        pressButton(window, "New Group");
        EXPECT_TRUE(loop.script.empty()) << "a name box was not asked for";
        loop.script.clear();
    }
    void pickRow(WEditorGroupWindow* window, std::size_t row, bool activate) {
        ASSERT_LT(row, window->groupList()->items().size());
        WListItem* item = window->groupList()->items()[row];
        click(item);
        flushEvents();
        if (activate) {
            item->activate();
            flushEvents();
        }
    }
    static IdSet selectedTileIds() { return undosteptest::UndoStepTest::selectedTileIds(); }
    // The id must belong to a placed tile, since the lookup result is dereferenced unchecked.
    static std::uint16_t manualGroupOf(std::int32_t id) { return findTile(id)->manualGroup; }
};

TEST_F(GroupWindowTest, aNewGroupTakesTheSelectedTilesAndSelectingItIsAStepThatUndoes) {
    WEditorGroupWindow* window = manual();
    const std::int32_t a = putTile(Integer3(0, 0, 0), true);
    const std::int32_t b = putTile(Integer3(16, 0, 0), true);
    const std::int32_t outside = putTile(Integer3(32, 0, 0), false);
    // Placing tiles may leave history, so it is cleared here; the modified flag and step count
    // below then come from the group edit alone.
    frame->undoManager.reset(false);
    ASSERT_FALSE(frame->isModified());

    newGroup(window, {"Roof"});
    EXPECT_EQ(rowsOf(window), (std::vector<std::string>{"1(On) Roof"}));
    EXPECT_EQ(window->currentGroup(), 1);
    EXPECT_EQ((std::vector<int>{manualGroupOf(a), manualGroupOf(b), manualGroupOf(outside)}),
              (std::vector<int>{1, 1, 0}));
    EXPECT_TRUE(frame->isModified()) << "a group edit is a change no step records";
    EXPECT_EQ(frame->undoManager.stepCount(), 0);

    // Plain, with Shift and with Ctrl: exactly the group's tiles end selected.
    for (const std::uint8_t held : {std::uint8_t{0}, key::kLeftShift, key::kRightControl}) {
        SCOPED_TRACE(static_cast<int>(held));
        // These two steps leave just the outside tile selected, the state that the single undo
        // below has to bring back.
        frame->undoManager.push(std::make_unique<OperationSelectTiles>(Box3(0, 0, 0, 0, 0, 0), false));
        frame->undoManager.push(std::make_unique<OperationSelectTiles>(*findTile(outside), false));
        std::uint16_t modifiers = 0;
        if (held != 0) updateKeyState(held, 1, modifiers);
        pressButton(window, "Select Tiles In Current Group");
        if (held != 0) updateKeyState(held, 0, modifiers);
        EXPECT_EQ(selectedTileIds(), (IdSet{a, b}));
        frame->undoManager.undo();
        EXPECT_EQ(selectedTileIds(), (IdSet{outside}));
    }
}

TEST_F(GroupWindowTest, namingAsksAgainForATakenNameAndMakesNothingForAnEmptyOne) {
    WEditorGroupWindow* window = manual();
    newGroup(window, {"Roof"});
    // "Roof" is taken, so a second box opens and takes "Cellar", which gets the next free number,
    // 2.
    newGroup(window, {"Roof", "Cellar"});
    EXPECT_EQ(rowsOf(window), (std::vector<std::string>{"1(On) Roof", "2(On) Cellar"}));
    newGroup(window, {""});
    EXPECT_EQ(rowsOf(window).size(), 2u);
    EXPECT_EQ(window->findGroupByName(String("Attic")), -1);
}

TEST_F(GroupWindowTest, deletingFreesTheNumberAndItsTilesForTheNextGroup) {
    WEditorGroupWindow* window = manual();
    const std::int32_t a = putTile(Integer3(0, 0, 0), true);
    newGroup(window, {"Roof"});
    pressButton(window, "Delete Group");
    EXPECT_TRUE(rowsOf(window).empty());
    EXPECT_EQ(manualGroupOf(a), 0);
    EXPECT_EQ(window->currentGroup(), -1);

    // Without a current group adding gives no tile a number.
    pressButton(window, "Add Selected Tiles To Group");
    EXPECT_EQ(manualGroupOf(a), 0);

    // The tile is still selected from before, so the new group takes it along with the freed
    // number 1. Removing it then gives 0, and adding it gives 1 again.
    newGroup(window, {"Hall"});
    EXPECT_EQ(rowsOf(window), (std::vector<std::string>{"1(On) Hall"}));
    pressButton(window, "Remove Selected From Group");
    EXPECT_EQ(manualGroupOf(a), 0);
    pressButton(window, "Add Selected Tiles To Group");
    EXPECT_EQ(manualGroupOf(a), 1);
}

TEST_F(GroupWindowTest, activatingAnOffRowSwitchesItOnAndEnableAllSwitchesEveryGroup) {
    WEditorGroupWindow* window = manual();
    MapManager& map = theWorld->map;
    map.setGroupName(3, String("Loft"), false);
    // States 1 and 2 both list as Off, so enabling all groups is tried from each of them.
    map.setGroupState(3, 1, false, false, 0, 0);
    map.setGroupName(5, String("Barn"), false);
    map.setGroupState(5, 2, false, false, 0, 0);
    window->refreshList();
    EXPECT_EQ(rowsOf(window), (std::vector<std::string>{"3(Off) Loft", "5(Off) Barn"}));
    pickRow(window, 0, false);
    EXPECT_EQ(window->currentGroup(), 3);
    EXPECT_EQ(rowsOf(window)[0], "3(Off) Loft") << "a selection switches nothing";
    pickRow(window, 0, true);
    EXPECT_EQ(rowsOf(window), (std::vector<std::string>{"3(On) Loft", "5(Off) Barn"}));
    pressButton(window, "Enabled All Groups");
    EXPECT_EQ(rowsOf(window), (std::vector<std::string>{"3(On) Loft", "5(On) Barn"}));
}

TEST_F(GroupWindowTest, withEveryManualNumberNamedANewGroupMakesNothing) {
    WEditorGroupWindow* window = manual();
    const std::int32_t a = putTile(Integer3(0, 0, 0), true);
    // Number 0 stands for a tile in no group, so filling 1 to kManualGroupCount - 1 leaves no
    // number free.
    for (std::uint16_t i = 1; i < MapManager::kManualGroupCount; ++i)
        theWorld->map.setGroupName(i, String(("g" + std::to_string(i)).c_str()), false);
    // The name is asked for before the lack of a free number is reported, so the name answer is
    // queued first and the closing of the error box second.
    answerName("Spare");
    then([this] { closeTop(0); });
    pressButton(window, "New Group");
    EXPECT_EQ(shownTitles.size(), 1u) << "the error box was shown";
    EXPECT_EQ(window->findGroupByName(String("Spare")), -1);
    EXPECT_EQ(manualGroupOf(a), 0);
    EXPECT_EQ(window->currentGroup(), -1);
}

TEST_F(GroupWindowTest, f5AndF6OpenTheAutomaticAndTheManualWindowWithTheirListsUpToDate) {
    theWorld->map.setGroupName(2, String("Porch"), false);
    struct Case {
        std::uint8_t key;
        std::int32_t mode;
        WEditorGroupWindow* shown;
        WEditorGroupWindow* hidden;
    };
    // The manual window comes first, so the second press has to hide a window that was really
    // open.
    const Case cases[] = {
        {0x86, ManGroupMode, frame->manGroupWindow(), frame->autoGroupWindow()},
        {0x85, AutoGroupMode, frame->autoGroupWindow(), frame->manGroupWindow()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        press(c.key, 0, 0);
        EXPECT_EQ(frame->currentMode(), c.mode);
        // A window can be flagged visible inside a hidden parent, so both flags count.
        EXPECT_TRUE(c.shown->isVisible() && c.shown->parent()->isVisible());
        EXPECT_FALSE(c.hidden->isVisible() && c.hidden->parent()->isVisible());
    }
    // The name was written straight into the map and refreshList() is not called here, so the row
    // shows that entering the mode rebuilds the list.
    press(0x86, 0, 0);
    EXPECT_EQ(rowsOf(frame->manGroupWindow()), (std::vector<std::string>{"2(On) Porch"}));
}

TEST_F(GroupWindowTest, theAutomaticWindowFindsItsFirstGroupAndSelectsByAutoGroup) {
    std::vector<MapGroup>& table = theWorld->map.autoGroups();
    // Automatic groups are numbered by table index from 0, so 0 is a real group here and a name
    // search can return it; not found is -1.
    table.resize(2);
    table[0].name = String("Defualt Group");
    table[1].name = String("Kitchen");
    table[1].state = 1;
    const std::int32_t a = putTile(Integer3(0, 0, 0));
    putTile(Integer3(16, 0, 0));
    theWorld->map.forEachTile([a](MapObjectCore& tile) {
        if (tile.uniqueId == a) tile.autoGroup = 1;
    });
    frame->setMode(AutoGroupMode);
    flushEvents();
    WEditorGroupWindow* window = frame->autoGroupWindow();
    EXPECT_EQ(rowsOf(window), (std::vector<std::string>{"0(On) Defualt Group", "1(Off) Kitchen"}));
    EXPECT_EQ(window->findGroupByName(String("Defualt Group")), 0);
    pickRow(window, 1, false);
    pressButton(window, "Select Tiles In Current Group");
    EXPECT_EQ(selectedTileIds(), (IdSet{a}));
    // Kitchen started Off with state 1; selecting its tiles through the button also switches the
    // group on.
    EXPECT_EQ(rowsOf(window)[1], "1(On) Kitchen");
}

}  // namespace

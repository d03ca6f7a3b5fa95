/*
 * Sends key presses to the editor frame and checks what each one changes: the selection, the
 * editing height, the mode, the grid, the undo history or the open dialogs. Most cases call press.
 * Where it matters who receives the key, they post a KeyPressEvent to the window manager and flush
 * the events before looking. Answers to modal dialogs are queued with then before the key that
 * opens them, because the key press does not return until the dialog has closed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/WHeightSlider.h"
#include "editor/tests/EditorSceneFixture.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/tests/ControlFixture.h"
#include "game/entity/Entity.h"
#include "game/gui/map/WEntityList.h"

namespace {

using dialogtest::text;
using editortest::EditorSceneTest;

// The toolkit's codes and modifier bits the cases press.
constexpr std::uint8_t kKeyDelete = 0x0e, kKeyLeft = 0x18, kKeyUp = 0x1a, kKeyPgDn = 0x1d, kKeyHome = 0x1e;
constexpr std::uint8_t kKeyF4 = 0x84, kKeyF8 = 0x88, kKeyF9 = 0x89, kKeyNumpad5 = 0x95;
// The bits combine in one mask, so Ctrl with Shift is 0x08 | 0x01 = 0x09. Caps and Num are lock
// states that arrive in the same mask as the held keys, so a test for "no modifier" sees them too.
constexpr std::uint16_t kModShift = 0x01, kModCtrl = 0x08, kModAlt = 0x40, kModCaps = 0x200, kModNum = 0x400;

class EditorKeysTest : public EditorSceneTest {
protected:
    std::int32_t level() const { return frame->heightSlider()->getLevel(); }
};

// The same key means different things by mode, selection and Ctrl. With a tile selected in a tile
// mode, Ctrl+Home lifts the tile by 12 whatever the grid is. Without a selection, without Ctrl or
// in an entity mode, Home raises the editing height by 13 and the tile stays.
TEST_F(EditorKeysTest, keysNudgeTheSelectionOrElseScrollOrChangeTheHeight) {
    struct Case {
        const char* name;
        std::int32_t mode;
        // The snap set before the key. An arrow moves the tile by this amount, except that the
        // first row's 99 means no grid and gives a step of 1.
        std::uint16_t grid;
        bool tileSelected;
        std::uint8_t key;
        std::uint16_t modifiers;
        // Expected displacement from the start position in tile units; all zero where the key must
        // leave the tile alone.
        Integer3 tileMove;
        std::int32_t heightChange;
    };
    const std::vector<Case> cases{
        {"no grid nudges by 1", SelectMode, 99, true, kKeyLeft, kModCtrl, Integer3(-1, 0, 0), 0},
        {"grid 4 nudges by 4", SelectMode, 4, true, kKeyLeft, kModCtrl, Integer3(-4, 0, 0), 0},
        {"up is +z", TileMode, 4, true, kKeyUp, kModCtrl, Integer3(0, 0, 4), 0},
        {"Ctrl+Home lifts by 12", TileMode, 4, true, kKeyHome, kModCtrl, Integer3(0, 12, 0), 0},
        {"Ctrl+Home without selection", TileMode, 4, false, kKeyHome, kModCtrl, Integer3(), 13},
        {"Ctrl+PgDn without selection", TileMode, 4, false, kKeyPgDn, kModCtrl, Integer3(), -1},
        {"Home in the entity modes", EntityEditMode, 4, true, kKeyHome, kModCtrl, Integer3(), 13},
        {"Home without Ctrl", TileMode, 4, true, kKeyHome, 0, Integer3(), 13},
        {"delete without Ctrl", TileMode, 4, true, kKeyDelete, 0, Integer3(), 0},
    };
    for (const Case& c : cases) {
        frame->setMode(c.mode);
        theWorld->map.setGridSnap(c.grid);
        const Integer3 start(1000, 40, 1000);
        const std::int32_t tile = putTile(start, c.tileSelected);
        // Read again for each row, because earlier rows leave the slider where they moved it; only
        // the difference can be compared with the row.
        const std::int32_t before = level();
        press(c.key, 0, c.modifiers);
        // This is the real check of the row that presses Delete without Ctrl, and it guards the
        // dereference on the next line.
        ASSERT_NE(findTile(tile), nullptr) << c.name;
        EXPECT_EQ(findTile(tile)->position - start, c.tileMove) << c.name;
        EXPECT_EQ(level() - before, c.heightChange) << c.name;
        // The history and the tile are cleared so that the next row starts with its own tile alone
        // at the same place.
        frame->undoManager.reset(false);
        theWorld->map.removeTiles({*findTile(tile)});
    }
}

// Nudge and delete share one rule: both work on the selected tile in SelectMode and TileMode, and
// neither touches it in LevelMode or ZoneMode, although the tile is still selected there.
TEST_F(EditorKeysTest, ctrlTileCommandsActOnlyInTheTwoTileModes) {
    struct Case {
        std::int32_t mode;
        bool acts;
    };
    for (const Case c : {Case{SelectMode, true}, Case{TileMode, true}, Case{LevelMode, false}, Case{ZoneMode, false}}) {
        SCOPED_TRACE(c.mode);
        frame->setMode(c.mode);
        theWorld->map.setGridSnap(4);
        const Integer3 start(1000, 40, 1000);
        const std::int32_t tile = putTile(start, true);
        // Through the window manager, as the keyboard sends them.
        KeyPressEvent nudge(0, 0, kKeyLeft, kModCtrl);
        manager.evtKeyPress(&nudge);
        flushEvents();
        ASSERT_NE(findTile(tile), nullptr);
        // With a snap of 4 the tile goes from 1000 to 996 where the command acts, and stays at
        // 1000 elsewhere.
        EXPECT_EQ(findTile(tile)->position.x, c.acts ? start.x - 4 : start.x);
        KeyPressEvent erase(0, 0, kKeyDelete, kModCtrl);
        manager.evtKeyPress(&erase);
        flushEvents();
        EXPECT_EQ(findTile(tile) == nullptr, c.acts) << "Ctrl+Delete deletes the selected tiles";
        frame->undoManager.reset(false);
        // Where Ctrl+Delete acted there is nothing left to remove, so the tile is looked up once
        // more instead of being assumed present.
        if (const MapObjectCore* left = findTile(tile)) theWorld->map.removeTiles({*left});
    }
}

// Entity positions are in world units, four map units to one. Ctrl+Shift adds a tenth of 0.25,
// giving 250.025, and Ctrl alone then adds 0.25, giving 250.275.
TEST_F(EditorKeysTest, ctrlArrowsMoveTheSelectedEntitiesByAMapUnitOrATenthWithShift) {
    Entity* item = putItem(Vector3(250, 10, 250));
    frame->setMode(EntityEditMode);
    selectEntities({item});
    press(kKeyUp, 0, kModCtrl | kModShift);
    EXPECT_NEAR(item->worldPosition().z, 250.025f, 1e-3f);
    press(kKeyUp, 0, kModCtrl);
    EXPECT_NEAR(item->worldPosition().z, 250.275f, 1e-3f);
    EXPECT_NEAR(item->worldPosition().x, 250.0f, 1e-3f);
    // The id is copied first because the entity may no longer be touched through its pointer once
    // it is deleted.
    const std::int32_t id = item->uniqueId;
    press(kKeyDelete, 0, kModCtrl);
    EXPECT_EQ(liveEntity(theWorld->findEntityById(id)), nullptr);
}

// F4 has two meanings: with Ctrl it opens the entity list and leaves the mode as it was, alone it
// switches to EntityEditMode and opens no list.
TEST_F(EditorKeysTest, functionKeysPickModesAndCtrlF4OpensTheEntityList) {
    press(kKeyF8, 0, 0);
    EXPECT_EQ(frame->currentMode(), LevelMode);
    press(kKeyF9, 0, 0);
    EXPECT_EQ(frame->currentMode(), ZoneMode);
    press(kKeyF4, 0, kModCtrl);
    EXPECT_EQ(frame->currentMode(), ZoneMode);
    ASSERT_NE(frame->entityList(), nullptr);
    EXPECT_EQ(manager.topModal(), nullptr) << "the list runs without a modal loop";
    frame->entityList()->close(16);
    // Closing only marks the window; the flush destroys it, so the null check at the end can tell
    // that plain F4 opened no new list.
    manager.flushDeletes();
    press(kKeyF4, 0, 0);
    EXPECT_EQ(frame->currentMode(), EntityEditMode);
    EXPECT_EQ(frame->entityList(), nullptr);
}

TEST_F(EditorKeysTest, digitsSetTheGridAndTheWheelTheHeight) {
    // Digit 0 gives a snap of 1, not 0. The numpad digit carries its own key code and the Num bit,
    // yet sets the grid as the plain digit does.
    press('0', '0', 0);
    EXPECT_EQ(theWorld->map.getGridSnap(), 1);
    press(kKeyNumpad5, '5', kModNum);
    EXPECT_EQ(theWorld->map.getGridSnap(), 5);
    EXPECT_EQ(frame->gridBox()->getValue(), 5);
    const std::int32_t before = level();
    // Only whole wheel steps count: 2.7 raises the level by 2, and the following -1.0 leaves it at
    // one above the start.
    frame->onMouseWheel(Point(300, 300), 2.7f, 0);
    EXPECT_EQ(level(), before + 2);
    frame->onMouseWheel(Point(300, 300), -1.0f, 0);
    EXPECT_EQ(level(), before + 1);
}

TEST_F(EditorKeysTest, rRebuildsTheRenderListsOnlyWithoutAnyModifierOrLock) {
    for (const std::uint16_t modifiers : {kModCaps, kModNum, kModShift}) {
        // Discarded before each press, so that a render state found afterwards can only have been
        // built by the R key.
        theWorld->map.discardRenderState();
        press('R', 'r', modifiers);
        EXPECT_EQ(theWorld->map.renderState(), nullptr) << modifiers;
    }
    press('R', 'r', 0);
    EXPECT_NE(theWorld->map.renderState(), nullptr);
}

// N works only with exactly one entity selected. With two items of the class, the first press goes
// from first to second and centres the view there, and the next press runs past the end and
// returns to first.
TEST_F(EditorKeysTest, nStepsASingleSelectionToTheNextOfItsClassWrapping) {
    Entity* first = putItem(Vector3(250, 10, 250));
    Entity* second = putItem(Vector3(300, 10, 300));
    frame->setMode(EntityEditMode);
    selectEntities({first, second});
    press('N', 'n', 0);
    EXPECT_EQ(editorstate::selectedEntities.size(), 2u) << "two selected: nothing";
    selectEntities({first});
    press('N', 'n', 0);
    ASSERT_EQ(editorstate::selectedEntities.size(), 1u);
    EXPECT_EQ(liveEntity(editorstate::selectedEntities[0]), second);
    EXPECT_NEAR(frame->mapView()->viewCentre().x, 300.0f, 1.0f) << "centred on it";
    press('N', 'n', 0);
    EXPECT_EQ(liveEntity(editorstate::selectedEntities[0]), first) << "wraps";
}

/// The dialogs open in the tree under the window, as a person sees them.
std::int32_t openDialogs(WWindow& under) {
    std::int32_t count = 0;
    for (WWindow* child = under.firstChild(); child != nullptr; child = child->next()) {
        // Skipping a hidden or closing window also skips its whole subtree, so dialogs inside it
        // are not counted.
        if (!child->isVisible() || child->hasState(WWindow::kDeletePending)) continue;
        if (dynamic_cast<WDialog*>(child) != nullptr) ++count;
        count += openDialogs(*child);
    }
    return count;
}

TEST_F(EditorKeysTest, aDialogOverTheFrameKeepsTheFramesKeysFromIt) {
    constexpr std::uint8_t kKeyRight = 0x19;
    // The keys go in at the window manager, because calling the frame's own handler would not show
    // whether an open dialog keeps them from it.
    const auto type = [this](std::uint8_t code, std::uint16_t modifiers) {
        KeyPressEvent event(0, 0, code, modifiers);
        manager.evtKeyPress(&event);
        flushEvents();
    };
    for (const char* item : {"New", "Open"}) {
        SCOPED_TRACE(item);
        frame->setMode(TileMode);
        theWorld->map.setGridSnap(4);
        const std::int32_t tile = putTile(Integer3(1000, 40, 1000), true);
        // The nudge gives Ctrl+Z something to undo and marks the level as changed, which is why a
        // save question comes before the dialog.
        type(kKeyRight, kModCtrl);
        ASSERT_EQ(findTile(tile)->position.x, 1004) << "a placement moved, to be undone";
        std::int32_t dialogsAfterKeys = 0;
        // The changed level is not saved first: the dialog itself opens.
        then([this] { answerBox(DialogResult::kNo); });
        // Runs as the second queued step, while the New or Open dialog is up. Each of the three
        // keys would leave a trace in the frame: another mode, the tile back at 1000, or a second
        // dialog.
        then([&] {
            type(kKeyF9, 0);      // Zone mode
            type('Z', kModCtrl);  // undo
            type('N', kModCtrl);  // another New Level
            // Counted before the dialog is closed, and checked only after the menu command has
            // returned.
            dialogsAfterKeys = openDialogs(*frame);
            closeTop(16);
        });
        choose("File", item);
        EXPECT_EQ(frame->currentMode(), TileMode);
        EXPECT_EQ(findTile(tile)->position.x, 1004) << "nothing undone unseen";
        EXPECT_EQ(dialogsAfterKeys, 1) << "no second dialog over the first";
        frame->undoManager.reset(false);
        theWorld->map.removeTiles({*findTile(tile)});
    }
}

TEST_F(EditorKeysTest, aHeldArrowScrollsUntilReleased) {
    // Time moves only through runTo, so the number of scroll periods that pass is exact.
    controltest::ManualTicks ticks;
    WEditorMap* view = frame->mapView();
    const float startX = view->viewCentre().x;
    press(kKeyLeft, 0, 0);
    ticks.runTo(WMapWindow::kScrollPeriodMs * 3);
    flushEvents();
    EXPECT_NE(view->viewCentre().x, startX);
    frame->onKeyRelease(kKeyLeft, 0, 0);
    // One period passes after the release before the reference position is taken. Over the five
    // periods that follow, a drift of up to two scroll steps is accepted, which a scroll still
    // running would exceed.
    ticks.runTo(WMapWindow::kScrollPeriodMs * 4);
    flushEvents();
    const float releasedX = view->viewCentre().x;
    for (std::uint32_t step = 5; step < 10; ++step) {
        ticks.runTo(WMapWindow::kScrollPeriodMs * step);
        flushEvents();
    }
    EXPECT_LE(std::abs(view->viewCentre().x - releasedX), 2.0f * WMapWindow::kScrollStep);
}

TEST_F(EditorKeysTest, altZUndoesARunOfSameNamedStepsAndCtrlZOne) {
    const Integer3 start(1000, 40, 1000);
    const std::int32_t tile = putTile(start, true);
    theWorld->map.setGridSnap(4);
    // Three nudges of 4 move the tile by 12. Ctrl+Z takes back one, leaving 8; Alt+Z takes back
    // the remaining two, leaving 0; Alt+Y redoes all three, giving 12 again.
    for (int i = 0; i < 3; ++i) press(0x19, 0, kModCtrl);
    EXPECT_EQ(findTile(tile)->position, start + Integer3(12, 0, 0));
    press('Z', 'z', kModCtrl);
    EXPECT_EQ(findTile(tile)->position, start + Integer3(8, 0, 0));
    press('Z', 'z', kModAlt);
    EXPECT_EQ(findTile(tile)->position, start);
    press('Y', 'y', kModAlt);
    EXPECT_EQ(findTile(tile)->position, start + Integer3(12, 0, 0)) << "the run comes back whole";
    press('Z', 'z', kModCtrl);
    press('Y', 'y', kModCtrl);
    EXPECT_EQ(findTile(tile)->position, start + Integer3(12, 0, 0));
}

TEST_F(EditorKeysTest, ctrlSOnAnUnnamedLevelAsksForANameAndCtrlOOnAChangedOneAsksToSave) {
    then([this] { closeTop(DialogResult::kCancel); });
    press('S', 's', kModCtrl);
    putTile(Integer3(1000, 0, 1000), true);
    // The nudge makes the level modified, which is what makes Ctrl+O ask before it opens anything.
    press(0x19, 0, kModCtrl);
    ASSERT_TRUE(frame->isModified());
    std::string asked;
    then([&] {
        asked = text(manager.topModal()->text());
        answerBox(DialogResult::kCancel);
    });
    press('O', 'o', kModCtrl);
    // Only closeTop records a title here; the box answered by answerBox is read into asked
    // instead.
    ASSERT_EQ(shownTitles.size(), 1u);
    EXPECT_EQ(shownTitles[0], "Save As");
    EXPECT_EQ(asked, "World Editor") << "the Save Changes? box";
    EXPECT_TRUE(frame->isModified()) << "cancel keeps the level";
}

TEST_F(EditorKeysTest, ctrlLettersRunTheEditCommands) {
    const std::int32_t tile = putTile(Integer3(1000, 0, 1000));
    frame->setMode(SelectMode);
    press('A', 'a', kModCtrl);
    EXPECT_EQ(text(frame->undoManager.undoName()), "Select Tiles");
    press('U', 'u', kModCtrl);
    EXPECT_EQ(text(frame->undoManager.undoName()), "UnSelect Tiles");
    // Selected again because Ctrl+U has just emptied the selection, and the cut needs one.
    press('A', 'a', kModCtrl);
    press('X', 'x', kModCtrl);
    EXPECT_EQ(findTile(tile), nullptr);
    press('V', 'v', kModCtrl);
    EXPECT_EQ(text(frame->undoManager.undoName()), "Paste");
    then([this] { answerBox(DialogResult::kCancel); });
    press('Q', 'q', kModCtrl);
    EXPECT_EQ(leaves, 0) << "the modified level asks first";
    // Cancel kept the editor open with the level still modified, so the second Ctrl+Q asks again;
    // No leaves without saving.
    then([this] { answerBox(DialogResult::kNo); });
    press('Q', 'q', kModCtrl);
    EXPECT_EQ(leaves, 1);
}

}  // namespace

/*
 * Drives the editor's main frame the way a user does and checks what it shows and what state it
 * leaves behind. The fixture's openFrame builds the frame; the tests then click mode buttons, type
 * into the grid box, resize the parent or push undo steps, and read back the child windows, the
 * world and the global editor state. Many effects arrive through the event queue, so flushEvents
 * comes before such checks. Where a call opens a dialog or runs the editor until it is left, the
 * answers are queued with then() beforehand, because the call returns only once they have run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "editor/EditorState.h"
#include "editor/LevelEditor.h"
#include "editor/WEditorMain.h"
#include "editor/WEditorMap.h"
#include "editor/WEditorToolPanel.h"
#include "editor/WHeightSlider.h"
#include "editor/WSpeechSetup.h"
#include "editor/tests/EditorFixture.h"
#include "engine/gui/StandardDialogs.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WText.h"
#include "engine/gui/tests/ControlFixture.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"
#include "script/editor/WTriggerMenu.h"

namespace {

using dialogtest::text;
using editortest::EditorTest;

/// A change the undo stack records and takes back.
class MarkerOperation : public UndoOperation {
public:
    String name() const override { return String("Marker"); }
    std::int32_t size() const override { return 16; }
    // The tests of the star and of the question on leaving need a step that counts as a change to
    // the level.
    bool isModification() const override { return true; }
    // Empty on purpose along with revert: only the undo stack's bookkeeping is under test, so the
    // level itself stays as it is.
    void apply() override {}
    void revert() override {}
};

class EditorFrameTest : public EditorTest {
protected:
    // Collects the visible tool windows by ascending mode. Comparing the result with a one-element
    // vector therefore proves two things at once: that window is shown, and every other one is
    // hidden.
    std::vector<std::int32_t> visibleTools() const {
        std::vector<std::int32_t> shown;
        for (std::int32_t mode = 0; mode < WEditorMain::kModeCount; ++mode)
            if (frame->toolWindow(mode)->isVisible()) shown.push_back(mode);
        return shown;
    }
    // Enters a number as a user would: it empties the box, sends one key per digit (150 goes in as
    // 1, 5, 0) and commits with Enter. The events are flushed so that the new grid is in force on
    // return.
    void typeGrid(std::int32_t value) {
        frame->gridBox()->startEditing();
        frame->gridBox()->setText(String());
        for (const char c : std::to_string(value)) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
        flushEvents();
    }
};

TEST_F(EditorFrameTest, startsOnAnEmptyLevelInTileModeWithTheStartPathFromDefMission) {
    struct Case {
        const char* defMission;  // null: no file
        const char* browsePath;
    };
    // The case without a file comes first, because a file written by a later case stays on the
    // drive for the rest of the loop.
    const Case cases[] = {{nullptr, "missions/.mis"},
                          {"\"def_mission\" = \"missions/mine/\"\n", "missions/mine/"},
                          {"\"other\" = \"x\"\n", "missions/.mis"}};
    for (const Case& c : cases) {
        if (c.defMission != nullptr) drive.write("def_mission.txt", c.defMission);
        openFrame();
        const Box3 bounds = theWorld->map.getBounds();
        EXPECT_EQ(bounds.x1 - bounds.x0, 2560);
        EXPECT_EQ(bounds.z1 - bounds.z0, 2560);
        EXPECT_EQ(frame->currentMode(), TileMode);
        EXPECT_EQ(visibleTools(), std::vector<std::int32_t>{TileMode});
        // The shown path is the same in all three cases; def_mission only moves the place where
        // browsing starts.
        EXPECT_EQ(text(frame->pathText()->text()), "missions/.mis");
        EXPECT_FALSE(frame->isModified());
        EXPECT_EQ(text(frame->browsePath), c.browsePath) << "the first Open starts here";
        EXPECT_EQ(theWorld->editorOpen, 1);
        EXPECT_TRUE(Options::instance().editorActive);
        EXPECT_TRUE(MapViewOptions::current().inEditor);
        EXPECT_TRUE(MapEditorHooks::current().editorMainWindowExists());
        EXPECT_EQ(editorstate::editorMain, frame);
        // Deleting the frame must undo each global mark checked above, or code outside the editor
        // would still believe it is open. The next round opens a new frame.
        delete frame;
        EXPECT_EQ(editorstate::editorMain, nullptr);
        EXPECT_FALSE(Options::instance().editorActive);
        EXPECT_FALSE(MapViewOptions::current().inEditor);
        EXPECT_FALSE(MapEditorHooks::current().editorMainWindowExists());
    }
}

TEST_F(EditorFrameTest, theGridBoxStoresOneToNinetyNineAndShowsNoGridAsOne) {
    openFrame();
    struct Case {
        std::int32_t typed, stored, shown;
    };
    // Typing 0 is raised to 1 and 150 is cut to 99. A stored 99 is displayed as 1, so the box
    // alone can't tell 99 from 1 and the test has to read the map's value too.
    for (const Case c : {Case{0, 1, 1}, Case{5, 5, 5}, Case{150, 99, 1}, Case{99, 99, 1}}) {
        typeGrid(c.typed);
        EXPECT_EQ(theWorld->map.getGridSnap(), c.stored) << c.typed;
        EXPECT_EQ(frame->gridBox()->getValue(), c.shown) << c.typed;
    }
}

TEST_F(EditorFrameTest, everyModeShowsExactlyItsToolWindowAndSetsTheMapMode) {
    openFrame();
    // Indexed by editor mode. Modes 4 and 5 share map mode 0 with mode 0, so the map's mode can't
    // be turned back into the editor's mode. A new editor mode needs an entry here.
    const std::int32_t mapModes[] = {0, 1, 2, 3, 0, 0, 6, 7};
    for (std::int32_t mode = 0; mode < WEditorMain::kModeCount; ++mode) {
        click(frame->modeButton(mode));
        flushEvents();
        EXPECT_EQ(visibleTools(), std::vector<std::int32_t>{mode});
        EXPECT_EQ(frame->mapView()->mode, mapModes[mode]) << mode;
        EXPECT_EQ(frame->currentMode(), mode);
    }
    frame->setMode(12);
    EXPECT_TRUE(visibleTools().empty()) << "an unknown mode only closes the tool windows";
}

// The sample path with its star has 22 letters, so at 7 pixels each the text needs at least 154
// pixels.
TEST_F(EditorFrameTest, at800By600ThePathEveryModeButtonAndTheSpeechEditorShowWhole) {
    openFrame();
    // Room for a mission's path and the "*" of unsaved work in the default font (7 pixels a letter).
    EXPECT_GE(frame->pathText()->width(), 7 * static_cast<std::int32_t>(std::string("missions/skirmish.mis*").size()));
    for (std::int32_t mode = 0; mode < WEditorMain::kModeCount; ++mode) {
        WCheckBox* button = frame->modeButton(mode);
        EXPECT_TRUE(wholeOnScreen(button)) << mode;
        EXPECT_GT(button->label()->width(), 0) << mode;
    }
    // Placed under the root window rather than the frame, so it is measured against the whole
    // screen; the test deletes it itself.
    auto* speech = new WSpeechSetup(manager.root());
    EXPECT_TRUE(wholeOnScreen(speech));
    // The lists show once a node is chosen: each lies inside the dialog.
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_LE(speech->lineList(k)->rect().right, speech->width()) << "Random " << k + 1;
    delete speech;
}

TEST_F(EditorFrameTest, theFramesPerSecondBoxLiesOverNoControlAtEitherSize) {
    openFrame();
    for (const Point size : {Point(800, 600), Point(1024, 768)}) {
        SCOPED_TRACE(size.x);
        holder->setSize(size);
        // The frame lays out its children again in this call, so it must follow the holder's new
        // size.
        frame->onParentResized(size);
        WWindow* box = nullptr;
        // Picks the box out of the frame's direct children by its type.
        for (WWindow* child = frame->firstChild(); child != nullptr; child = child->next())
            if (dynamic_cast<WFPSBox*>(child) != nullptr) box = child;
        ASSERT_NE(box, nullptr);
        const Rect at = box->rect();
        EXPECT_TRUE(at.left >= 0 && at.top >= 0 && at.right <= size.x && at.bottom <= size.y);
        // The map is a view, as the game's is: the box may lie on it.
        for (WWindow* child = frame->firstChild(); child != nullptr; child = child->next()) {
            // Hidden children are skipped because the tool windows of the other modes keep a place
            // in the frame without being on screen.
            if (child == box || child == frame->mapView() || !child->isVisible()) continue;
            EXPECT_TRUE(child->rect().intersected(at).isEmpty()) << "over " << dialogtest::text(child->text()) << " at "
                                                                 << child->rect().left << "," << child->rect().top;
        }
    }
}

TEST_F(EditorFrameTest, layoutFollowsTheParentAndAResizeStopsArrowScrolling) {
    // Takes over the clock before the frame exists, so scrolling advances only when the test moves
    // the time on.
    controltest::ManualTicks ticks;
    openFrame();
    // The edges keep their distance from the parent's far corner. The map's right edge is 766 at
    // width 800 and 990 at width 1024, 34 pixels in both cases; its bottom stays 4 pixels above
    // the parent's.
    EXPECT_EQ(frame->mapView()->rect(), Rect(200, 52, 766, 596));
    EXPECT_EQ(frame->heightSlider()->rect(), Rect(768, 2, 798, 598));
    EXPECT_EQ(frame->modeBar()->rect(), Rect(0, 22, 765, 52));
    EXPECT_EQ(frame->pathText()->rect(), Rect(215, 0, 382, 20));
    EXPECT_EQ(frame->toolWindow(TileMode)->rect(), Rect(0, 52, 200, 600));

    WEditorMap* view = frame->mapView();
    view->setKeyScrollLeft(true);
    ticks.runTo(WMapWindow::kScrollPeriodMs * 3);
    flushEvents();
    const float heldX = view->viewCentre().x;
    ASSERT_NE(heldX, 0.0f) << "the held key scrolls";
    holder->setSize(Point(1024, 768));
    frame->onParentResized(Point(1024, 768));
    EXPECT_EQ(frame->rect(), Rect(0, 0, 1024, 768));
    EXPECT_EQ(frame->mapView()->rect(), Rect(200, 52, 990, 764));
    EXPECT_EQ(frame->heightSlider()->rect(), Rect(992, 2, 1022, 766));
    EXPECT_EQ(frame->gridBox()->rect(), Rect(924, 0, 944, 20));
    EXPECT_EQ(frame->toolWindow(ZoneMode)->rect(), Rect(0, 52, 200, 768));
    // The key is never released. Times are absolute and three periods have passed, so steps 4 to 9
    // give a scroll that survived the resize six more periods in which to show.
    for (std::uint32_t step = 4; step < 10; ++step) {
        ticks.runTo(WMapWindow::kScrollPeriodMs * step);
        flushEvents();
    }
    EXPECT_EQ(view->scrollTimer().period, 0u) << "the key no longer scrolls";
    EXPECT_LE(std::abs(view->viewCentre().x - heldX), 2.0f * WMapWindow::kScrollStep);
}

TEST_F(EditorFrameTest, selectionTextNamesTheOneTemplateOrCountsSeveral) {
    openFrame();
    frame->setMode(EntityEditMode);
    Entity* placed = Entity::createRegistered();
    placed->entPath = String("entities/items/knife.ent");
    struct Case {
        std::size_t count;
        const char* text;
        bool pathButton;
    };
    for (const Case c :
         {Case{3, "3 Entities Selected", false}, Case{1, "entities/items/knife.ent", true}, Case{0, "", false}}) {
        // Repeats one handle count times: the text goes by the length of the selection, not by
        // distinct entities. The list is written directly, so the status has to be refreshed by
        // hand.
        editorstate::selectedEntities.assign(c.count, placed->getHandle());
        frame->updateSelectionStatus();
        EXPECT_EQ(text(frame->selectionText()->text()), c.text);
        EXPECT_EQ(frame->entPathButton()->isVisible(), c.pathButton) << c.count;
    }
}

TEST_F(EditorFrameTest, theStarFollowsTheFirstChangeAndGoesWhenItIsUndone) {
    openFrame();
    frame->undoManager.push(std::make_unique<MarkerOperation>());
    flushEvents();
    EXPECT_EQ(text(frame->pathText()->text()), "missions/.mis*");
    frame->undoManager.undo();
    flushEvents();
    EXPECT_EQ(text(frame->pathText()->text()), "missions/.mis");
}

TEST_F(EditorFrameTest, leavingAnUnchangedLevelGivesANewWorldWithTheEditorFlagClear) {
    // Queued first, since openLevelEditor returns only after the editor has been left.
    then([&] {
        // Marks the edited World: a new one starts at tick 0.
        theWorld->tickCount = 77;
        ASSERT_NE(editorstate::editorMain, nullptr);
        editorstate::editorMain->tryClose(DialogResult::kCancel);
    });
    int left = 0;
    const std::int32_t result = leveleditor::openLevelEditor(holder, [&left] { ++left; });
    EXPECT_EQ(result, DialogResult::kCancel);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(theWorld->tickCount, 0);
    EXPECT_EQ(theWorld->editorOpen, 0);
    EXPECT_TRUE(shownTitles.empty()) << "nothing was asked";
}

TEST_F(EditorFrameTest, theDisplaysCloseRequestLeavesTheEditor) {
    // Closing the display gives the same result as tryClose with kCancel, and the leave callback
    // still runs exactly once.
    then([this] { closeDisplay(); });
    int left = 0;
    EXPECT_EQ(leveleditor::openLevelEditor(holder, [&left] { ++left; }), DialogResult::kCancel);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(editorstate::editorMain, nullptr);
}

TEST_F(EditorFrameTest, leavingAModifiedLevelAsksAndCancelKeepsIt) {
    openFrame();
    frame->undoManager.push(std::make_unique<MarkerOperation>());
    then([&] {
        auto* box = dynamic_cast<WMessageBox*>(manager.topModal());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(text(box->text()), "World Editor");
        answerBox(DialogResult::kCancel);
    });
    frame->tryClose(DialogResult::kCancel);
    EXPECT_EQ(leaves, 0);
    EXPECT_EQ(frame->parent(), holder);
    EXPECT_TRUE(frame->isModified());
    // An empty script proves the question really appeared and used up the queued answer.
    EXPECT_TRUE(loop.script.empty());

    then([&] { answerBox(DialogResult::kNo); });
    frame->tryClose(DialogResult::kCancel);
    EXPECT_EQ(leaves, 1) << "No drops the changes";
}

}  // namespace

namespace {

TEST_F(EditorFrameTest, theLevelPanelsTriggersButtonEditsTheWorldsTriggersAndMarksTheMissionModified) {
    openFrame();
    registerTriggerProperties();
    frame->setMode(LevelMode);
    ASSERT_NE(frame->triggersButton(), nullptr);
    ASSERT_TRUE(frame->triggersButton()->isVisible());
    EXPECT_FALSE(frame->isModified());
    // Three steps for two nested dialogs: this one presses the button that opens the second
    // dialog, the next closes that one, and the last closes the menu. The menu is 700 wide, so the
    // click lands at 640, 40 inside it.
    then([&] {
        auto* menu = dynamic_cast<WTriggerMenu*>(manager.topModal());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(text(menu->text()), "Triggers");
        EXPECT_EQ(menu->rect(), Rect(50, 50, 750, 550));
        click(menu, Point(menu->width() - 60, 40));  // "New..."
    });
    then([&] { closeTop(DialogResult::kOk); });
    then([&] { closeTop(DialogResult::kOk); });
    click(frame->triggersButton());
    flushEvents();
    // The registry outlives the frame, so it is emptied before the ASSERT below, which could end
    // the test early and leave the properties to later tests.
    clearTriggerPropertyRegistry();
    ASSERT_EQ(theWorld->triggers.getTriggers().size(), 1u);
    EXPECT_EQ(text(theWorld->triggers.getTriggers().front()->getName()), "description");
    EXPECT_TRUE(frame->isModified());
}

}  // namespace

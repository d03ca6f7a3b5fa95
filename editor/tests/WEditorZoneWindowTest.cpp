/*
 * Drives the zone editor of the main frame and checks the level's zone list, the undo history and
 * the window's controls against each other. Tests put zones straight into the level, refresh the
 * window, clear the history and then act by clicks, typed names or direct handler calls. Edits
 * appear as "Zone Change" steps that can be undone, while adding and removing drop the history.
 * Zones are kept in world units and the map in quarter units, so map position 20 is world 5.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/WEditorMap.h"
#include "editor/WEditorZoneWindow.h"
#include "editor/WHeightSlider.h"
#include "editor/tests/MissionDialogFixture.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WColorButtons.h"
#include "engine/gui/WColorPicker.h"
#include "engine/gui/WEditBox.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WText.h"
#include "engine/window/MouseEvent.h"

namespace {

using dialogtest::text;

// Takes the bottom corner first, then the top one. Colours, sound mark and the inside field keep
// the defaults of Zone.
Zone zoneBetween(float x0, float y0, float z0, float x1, float y1, float z1, const char* name) {
    Zone zone;
    zone.x0 = x0;
    zone.y0 = y0;
    zone.z0 = z0;
    zone.x1 = x1;
    zone.y1 = y1;
    zone.z1 = z1;
    zone.name = String(name);
    return zone;
}

/// History that adding and removing must drop.
class ZoneHistoryStep final : public UndoOperation {
public:
    String name() const override { return String("Earlier"); }
    std::int32_t size() const override { return 8; }
    bool isModification() const override { return false; }
    void apply() override {}
    void revert() override {}
};

// Compares floats exactly, since an undo has to bring back the stored values themselves and not
// something close to them.
bool sameZone(const Zone& a, const Zone& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.z0 == b.z0 && a.x1 == b.x1 && a.y1 == b.y1 && a.z1 == b.z1 &&
           a.red == b.red && a.green == b.green && a.blue == b.blue && a.name == b.name && a.soundZone == b.soundZone &&
           a.inside == b.inside;
}

class ZoneWindowTest : public editortest::MissionDialogTest {
protected:
    ZoneWindowTest() {
        openFrame();
        frame->setMode(ZoneMode);
        flushEvents();
        zones = frame->zoneWindow();
    }

    /// Puts the zones in the level and shows them, the first selected.
    void useZones(const std::vector<Zone>& list) {
        // Writes past the window, which learns of the new zones from the refresh that follows.
        theWorld->zones.assign(list.begin(), list.end());
        zones->refresh();
        flushEvents();
        // Comes last, because the refresh and the events it queues can themselves push steps;
        // afterwards a test counts from zero.
        frame->undoManager.reset(false);
    }
    /// A press on the entry, as the user selects it.
    void pickEntry(std::int32_t position) {
        WListItem* item = zones->zoneList()->itemAt(position);
        ASSERT_NE(item, nullptr);
        click(item);
        flushEvents();
    }
    // Each call ends in one Enter and so in one commit, even when the typed name equals the
    // present one.
    void commitName(const std::string& name) {
        WEditBox* box = zones->nameBox();
        box->startEditing();
        box->setText(String());
        for (const char c : name) key(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
        key(dialogtest::kEnter);
        flushEvents();
    }

    WEditorZoneWindow* zones = nullptr;
};

TEST_F(ZoneWindowTest, addMakesAYellowUnitZoneAtTheViewCentreAndRemoveTakesItAway) {
    frame->mapView()->centreOn(Vector3(10.0f, 0.0f, 12.0f));
    // A step that has to be gone after the Add, as the count of 0 below shows.
    frame->undoManager.push(std::make_unique<ZoneHistoryStep>());
    press(zones, "Add");
    ASSERT_EQ(theWorld->zones.size(), 1u);
    const Zone& made = theWorld->zones[0];
    EXPECT_EQ(text(made.name), "New Zone");
    EXPECT_EQ((std::vector<float>{made.red, made.green, made.blue}), (std::vector<float>{1.0f, 1.0f, 0.0f}));
    // The bottom corner lies at the view's centre and the top one a single world unit further on
    // each axis: 10 to 11, 0 to 1, 12 to 13.
    EXPECT_EQ((std::vector<float>{made.x0, made.y0, made.z0}), (std::vector<float>{10.0f, 0.0f, 12.0f}));
    EXPECT_EQ((std::vector<float>{made.x1, made.y1, made.z1}), (std::vector<float>{11.0f, 1.0f, 13.0f}));
    EXPECT_EQ(zones->selectedPosition(), 0);
    EXPECT_EQ(text(static_cast<WStdItem*>(zones->zoneList()->itemAt(0))->itemText()), "New Zone");
    EXPECT_TRUE(frame->isModified());
    EXPECT_EQ(frame->undoManager.stepCount(), 0);

    press(zones, "Remove");
    EXPECT_TRUE(theWorld->zones.empty());
    EXPECT_TRUE(zones->zoneList()->items().empty());
    EXPECT_EQ(zones->selectedPosition(), -1);
    // A real removal would drop this step, so the count of 1 proves that Remove without a
    // selection returns before it touches the history.
    frame->undoManager.push(std::make_unique<ZoneHistoryStep>());
    press(zones, "Remove");
    EXPECT_EQ(frame->undoManager.stepCount(), 1);
    EXPECT_TRUE(theWorld->zones.empty()) << "nothing selected, nothing removed";
}

TEST_F(ZoneWindowTest, aTopClickBelowTheBottomCornerSwapsPerAxisInOneStepThatUndoesExactly) {
    const Zone before = zoneBetween(10.0f, 32.0f, 20.0f, 12.5f, 34.0f, 22.25f, "well");
    useZones({before});
    ASSERT_TRUE(zones->topBox()->isChecked());
    // The click sets the top corner, but all three values lie under the old bottom, 10, 32 and 20.
    // Each axis is therefore swapped: the click becomes the bottom, the old bottom becomes the
    // top, and the old top of 12.5, 34 and 22.25 is gone.
    zones->onMapClick(Integer3(20, 120, 60));  // world (5, 30, 15)
    // A reference into the level's list, read again after the undo and the second click; it holds
    // as long as those change the zone in place.
    const Zone& after = theWorld->zones[0];
    EXPECT_EQ((std::vector<float>{after.x0, after.y0, after.z0}), (std::vector<float>{5.0f, 30.0f, 15.0f}));
    EXPECT_EQ((std::vector<float>{after.x1, after.y1, after.z1}), (std::vector<float>{10.0f, 32.0f, 20.0f}));
    EXPECT_EQ(frame->undoManager.stepCount(), 1);
    EXPECT_EQ(text(frame->undoManager.undoName()), "Zone Change");
    // The top is shown one map unit further: 10 x 4 + 1 = 41, while the bottom is plainly 5 x 4 =
    // 20.
    EXPECT_EQ(text(zones->zoneInfoText()->text()), "[41,129,81] [20,120,60]");
    frame->undoManager.undo();
    EXPECT_TRUE(sameZone(theWorld->zones[0], before));

    click(zones->bottomBox());
    flushEvents();
    // On x, 11 stays under the top's 12.5, and the other axes are in order too, so nothing is
    // swapped.
    zones->onMapClick(Integer3(44, 128, 84));  // world (11, 32, 21)
    EXPECT_EQ((std::vector<float>{after.x0, after.y0, after.z0}), (std::vector<float>{11.0f, 32.0f, 21.0f}));
    EXPECT_EQ((std::vector<float>{after.x1, after.y1, after.z1}), (std::vector<float>{12.5f, 34.0f, 22.25f}));
}

TEST_F(ZoneWindowTest, aPressOnTheMapViewMovesTheCornerAtTheEditingHeight) {
    // With the bottom at the origin, a press at positive coordinates moves the top corner without
    // a swap.
    useZones({zoneBetween(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, "low")});
    frame->heightSlider()->setLevel(150);
    flushEvents();
    WEditorMap* view = frame->mapView();
    const Point at(view->width() / 2, view->height() / 2);
    const Integer3 cell = view->screenToWorld(at);
    ASSERT_EQ(cell.y, 150);
    pressWith(view, 1, at);
    // Level 150 is 150 x 0.25 = 37.5 in world units.
    EXPECT_EQ(theWorld->zones[0].y1, 37.5f);
    EXPECT_EQ(theWorld->zones[0].x1, static_cast<float>(cell.x) * 0.25f);
    EXPECT_EQ(frame->undoManager.stepCount(), 1);
}

TEST_F(ZoneWindowTest, everyNameCommitIsAStepAndBlockUndoRevertsTheRun) {
    useZones({zoneBetween(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, "gate")});
    for (const char* name : {"gate", "north gate", "north gate"}) commitName(name);
    EXPECT_EQ(frame->undoManager.stepCount(), 3) << "unchanged text included";
    EXPECT_EQ(text(theWorld->zones[0].name), "north gate");
    EXPECT_EQ(text(static_cast<WStdItem*>(zones->zoneList()->itemAt(0))->itemText()), "north gate");
    // One block undo takes back all three steps, which leaves the history before its first step,
    // index -1.
    frame->onBlockUndoItem(nullptr);
    flushEvents();
    EXPECT_EQ(text(theWorld->zones[0].name), "gate");
    EXPECT_EQ(frame->undoManager.currentIndex(), -1);
}

TEST_F(ZoneWindowTest, theHeightAndColourControlsEditTheSelectedZone) {
    useZones({zoneBetween(1.0f, 8.0f, 1.0f, 2.0f, 9.0f, 2.0f, "a"), zoneBetween(0, 0, 0, 1, 1, 1, "b")});
    // The height counts from the zone's bottom: 8 + 5 = 13 for the new top.
    zones->heightBox()->setValue(5);
    zones->heightBox()->postTextChanged();
    flushEvents();
    EXPECT_EQ(theWorld->zones[0].y1, 13.0f);
    ColorChangedEvent chosen(zones->colorButton(), ColorVector(0.25f, 0.5f, 1.0f));
    zones->onColor(&chosen);
    EXPECT_EQ((std::vector<float>{theWorld->zones[0].red, theWorld->zones[0].green, theWorld->zones[0].blue}),
              (std::vector<float>{0.25f, 0.5f, 1.0f}));
    // One step for the height and one for the colour.
    EXPECT_EQ(frame->undoManager.stepCount(), 2);
    EXPECT_TRUE(sameZone(theWorld->zones[1], zoneBetween(0, 0, 0, 1, 1, 1, "b")));
}

TEST_F(ZoneWindowTest, selectingAZoneWithAnotherSoundMarkPushesAStepThatChangesNothing) {
    Zone loud = zoneBetween(0, 0, 0, 1, 1, 1, "loud");
    loud.soundZone = 1;
    useZones({zoneBetween(0, 0, 0, 1, 1, 1, "quiet"), loud});
    ASSERT_FALSE(frame->isModified());
    // Selecting the second zone turns the sound box from clear to checked. That alone pushes a
    // step and marks the level as modified, though the zone keeps its values.
    pickEntry(1);
    EXPECT_EQ(zones->selectedPosition(), 1);
    EXPECT_TRUE(zones->soundZoneBox()->isChecked());
    EXPECT_EQ(frame->undoManager.stepCount(), 1);
    EXPECT_EQ(text(frame->undoManager.undoName()), "Zone Change");
    EXPECT_TRUE(sameZone(theWorld->zones[1], loud));
    EXPECT_TRUE(frame->isModified());
}

TEST_F(ZoneWindowTest, removingKeepsTheSelectedPlaceWithinTheListAndTheLastLeavesTheControls) {
    useZones({zoneBetween(0, 0, 0, 1, 1, 1, "one"), zoneBetween(0, 0, 0, 1, 2, 1, "two"),
              zoneBetween(0, 0, 0, 1, 3, 1, "three")});
    pickEntry(2);
    press(zones, "Remove");
    EXPECT_EQ(theWorld->zones.size(), 2u);
    // Place 2 no longer exists in a list of two, so the selection falls back to 1.
    EXPECT_EQ(zones->selectedPosition(), 1);
    EXPECT_EQ(text(zones->nameBox()->text()), "two");

    useZones({zoneBetween(0, 0, 0, 1, 4, 1, "only")});
    press(zones, "Remove");
    EXPECT_EQ(zones->selectedPosition(), -1);
    EXPECT_EQ(text(zones->nameBox()->text()), "only") << "the controls keep what they showed";
    EXPECT_EQ(zones->heightBox()->getValue(), 4);
}

TEST_F(ZoneWindowTest, theInfoLineShowsTheTopCornerThenTheBottomInMapUnits) {
    useZones({zoneBetween(1.0f, 0.0f, 1.0f, 2.0f, 8.0f, 3.0f, "box")});
    // For the top 2 x 4 + 1 = 9, 8 x 4 + 1 = 33 and 3 x 4 + 1 = 13; the bottom has no added unit.
    EXPECT_EQ(text(zones->zoneInfoText()->text()), "[9,33,13] [4,0,4]");
    EXPECT_EQ(zones->heightBox()->getValue(), 8);
}

TEST_F(ZoneWindowTest, aDoubleClickOnAnEntrySetsTheSliderToItsBottomAndCentresTheView) {
    useZones({zoneBetween(0, 0, 0, 1, 1, 1, "ground"), zoneBetween(20.0f, 32.0f, 24.0f, 21.0f, 33.0f, 25.0f, "roof")});
    WListItem* item = zones->zoneList()->itemAt(1);
    const Point origin = item->screenOrigin();
    // Selects the entry first, as the first press of a real double click does.
    pickEntry(1);
    MouseDoubleEvent twice(origin.x + 5, origin.y + 5, 1, 0, 0);
    manager.evtMouseDouble(&twice);
    flushEvents();
    // The zone's bottom at 32 world units is level 32 x 4 = 128.
    EXPECT_EQ(frame->heightSlider()->getLevel(), 128);
    const Vector3 centre = frame->mapView()->viewCentre();
    EXPECT_NEAR(centre.x, 20.0f, 0.5f);
    EXPECT_NEAR(centre.z, 24.0f, 0.5f);
}

TEST_F(ZoneWindowTest, aSoundMarkClickQueuedBehindARefreshSettles) {
    useZones({zoneBetween(0, 0, 0, 1, 1, 1, "a"), zoneBetween(0, 0, 0, 1, 2, 1, "b")});
    zones->zoneList()->selectIndex(1, false);
    // The commit's refresh sets the box back while the click's change still waits.
    zones->nameBox()->setText(String("b2"));
    zones->nameBox()->postTextChanged();
    click(zones->soundZoneBox());
    // The limit turns an endless exchange of events into a failed check instead of a hanging test.
    int rounds = 0;
    while (eventManager()._flushEvents() && rounds < 50) ++rounds;
    EXPECT_LT(rounds, 50) << "the box and the zone keep setting each other";
    EXPECT_EQ(text(theWorld->zones[1].name), "b2");
    // Leaves open which value wins and asks just that box and zone agree in the end.
    EXPECT_EQ(theWorld->zones[1].soundZone != 0, zones->soundZoneBox()->isChecked());
}

}  // namespace

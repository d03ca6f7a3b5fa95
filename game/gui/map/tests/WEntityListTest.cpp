/*
 * Checks the dialog that lists the World's entities: which ones a filter lets through, how rows
 * are sorted, labelled and drawn, what the description says and where the view goes for an entity.
 * The tests put units into the World, open the dialog on the fixture's map view and read the
 * entity handles back from its rows. The rows are a snapshot: a change in the World shows after
 * refresh(), a change of filter or a due tick. The last test covers the holder of a World pause by
 * itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WText.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "game/gui/map/WEntityList.h"
#include "game/gui/map/tests/MapViewFixture.h"
#include "game/world/WorldPauseHolder.h"

namespace {

class EntityListTest : public mapviewtest::MapViewTest {
protected:
    // Runs before the base fixture's destructor, so the list goes while the view and manager it
    // was built on still exist. Deleting null is harmless in tests that open no list.
    ~EntityListTest() override { delete list; }

    // Call it once per test: the fixture keeps and deletes a single list.
    WEntityList& open() {
        list = new WEntityList(&manager, view);
        return *list;
    }
    // Handles from the top row down. The cast relies on the dialog filling its list box with
    // WEntityItem rows.
    std::vector<EntityHandle> rows() const {
        std::vector<EntityHandle> out;
        for (WListItem* item : list->listBox()->items()) out.push_back(static_cast<WEntityItem*>(item)->entity());
        return out;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (WListItem* item : list->listBox()->items())
            out.emplace_back(static_cast<WEntityItem*>(item)->itemText().c_str());
        return out;
    }

    WEntityList* list = nullptr;
};

/// A character whose inventory holds one item.
struct Holder : worldtest::TestUnit {
    EntityHandle held;
    // Lets the dialog find who carries an item; the test sets the handle directly instead of
    // building an inventory.
    bool hasItem(EntityHandle item) override { return item == held; }
};

TEST_F(EntityListTest, itOpensOnTheErrorFilterAndListsNothingWithoutLoggedErrors) {
    unitOf(1);
    unitOf(2);
    WEntityList& dialog = open();
    EXPECT_EQ(dialog.filter(), WEntityList::Error);
    EXPECT_TRUE(rows().empty());

    worldtest::TestUnit* faulty = unitOf(1);
    // Text in the unit's log is what the Error filter looks for. The row appears with the refresh,
    // not with the assignment.
    faulty->debugText = "no path\n";
    dialog.refresh();
    EXPECT_EQ(rows(), std::vector<EntityHandle>{faulty->getHandle()});
}

TEST_F(EntityListTest, rowsAreSortedByLabelAndEqualLabelsKeepCollectionOrder) {
    worldtest::TestUnit* b1 = unitOf(1);
    worldtest::TestUnit* a = unitOf(1);
    worldtest::TestUnit* b2 = unitOf(1);
    // Created as b1, a, b2 and expected as a, b1, b2. The two Bravo labels are equal, so a sort
    // that is not stable could swap them.
    b1->displayName = "Bravo";
    a->displayName = "Alpha";
    b2->displayName = "Bravo";
    open().setFilter(WEntityList::All);
    const std::vector<EntityHandle> listed = rows();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed, (std::vector<EntityHandle>{a->getHandle(), b1->getHandle(), b2->getHandle()}));
}

TEST_F(EntityListTest, anEntityQueuedForDeletionIsNoLongerListed) {
    worldtest::TestUnit* staying = unitOf(1);
    worldtest::TestUnit* leaving = unitOf(1);
    // The handle is taken before the deletion is queued, so the unit itself need not be touched
    // afterwards. No deletion is run in between: being queued is enough to drop the row.
    EntityHandle leavingHandle = leaving->getHandle();
    open().setFilter(WEntityList::All);
    ASSERT_EQ(rows().size(), 2u);
    theWorld->queueEntityDeletion(leavingHandle);
    list->refresh();
    EXPECT_EQ(rows(), std::vector<EntityHandle>{staying->getHandle()});
}

TEST_F(EntityListTest, theSelectedRowIsFilledSoItsTextStandsOutOnTheList) {
    unitOf(1)->displayName = "Alpha";
    open().setFilter(WEntityList::All);
    ASSERT_EQ(rows().size(), 1u);
    auto* row = static_cast<WEntityItem*>(list->listBox()->items()[0]);
    const Style& style = controls::styleOf(*row);
    // Past the text, where only the row's back shows.
    const Point back(static_cast<std::int32_t>(row->width()) - 1, static_cast<std::int32_t>(row->height()) / 2);
    // The first pass draws the row unselected, the second after selecting it. Drawing into an
    // image of the row's own size keeps the rest of the dialog out of the sample.
    for (const bool selected : {false, true}) {
        if (selected) list->listBox()->selectIndex(0, false);
        Image32 target(Point(row->width(), row->height()));
        DrawContext context(&target, Rect(0, 0, row->width(), row->height()));
        row->draw(context);
        // Tests both directions: the fill colour must be absent on the first pass and present on
        // the second.
        EXPECT_EQ(target.getPixel(back) == Style::toColor(style.color_selectionFill), selected);
    }
}

TEST_F(EntityListTest, labelsShowOwnerBindingTagAndWayPointIndex) {
    // The last argument keeps this unit off the map, which is why its label lacks the # that the
    // tagged unit's label has.
    worldtest::TestUnit* loose = worldtest::TestUnit::create(Vector3(), Integer3(1, 4, 1), false);
    loose->playerIndex = -1;
    loose->className = "Crate";
    loose->displayName = "box";
    worldtest::TestUnit* tagged = unitOf(2);
    tagged->className = "Actor";
    tagged->displayName = "guard";
    tagged->tagName = "gate";
    EXPECT_EQ(std::string(WEntityList::labelOf(*loose).c_str()), "-1. Crate box");
    EXPECT_EQ(std::string(WEntityList::labelOf(*tagged).c_str()), "2. #Actor guard \"gate\"");

    const std::string info = WEntityList::describe(*loose).c_str();
    // Index -1 belongs to no player, so the name stays empty and the line ends in the space after
    // the dot.
    EXPECT_NE(info.find("\n<Cy>Player:<C-> -1. \n"), std::string::npos) << info;
    EXPECT_EQ(info.find("#Bound"), std::string::npos);
    EXPECT_EQ(info.find("Errors logged"), std::string::npos);
}

TEST_F(EntityListTest, theDescriptionLeadsWithTheErrorNoticeAndEndsWithTheLog) {
    worldtest::TestUnit* unit = unitOf(1);
    world->players[1].name = "Human";
    unit->debugText = "stuck\n";
    const std::string info = WEntityList::describe(*unit).c_str();
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(info.rfind("<Cr>** Errors logged **  See further below...<C->\n<Cy>className:<C-> ", 0), 0u) << info;
    EXPECT_NE(info.find("\n#Bound"), std::string::npos);
    EXPECT_NE(info.find("\n<Cy>Player:<C-> 1. Human"), std::string::npos);
    EXPECT_NE(info.find("<img:gui/char/Object><Jl>"), std::string::npos);
    const std::string tail = "\n\n<Cr>Error Log:<Cw>\n\nstuck\n";
    // The sizes are unsigned: with a shorter text the subtraction below would wrap and substr
    // would throw.
    ASSERT_GE(info.size(), tail.size());
    EXPECT_EQ(info.substr(info.size() - tail.size()), tail);
}

TEST_F(EntityListTest, goingToAnItemCentresOnItsHolderAndAnUnheldItemDoesNothing) {
    auto* holder = new Holder();
    holder->initDefaults();
    ASSERT_TRUE(world->registerEntity(holder));
    holder->setWorldPosition(Vector3(70.0f, 0.0f, 80.0f));
    holder->footprint = MapFootprint{1, 1, 2, 2};
    worldtest::TestUnit* item = worldtest::TestUnit::create(Vector3(5.0f, 0.0f, 5.0f), Integer3(1, 1, 1), false);
    worldtest::TestUnit* unheld = worldtest::TestUnit::create(Vector3(6.0f, 0.0f, 6.0f), Integer3(1, 1, 1), false);
    holder->held = item->getHandle();
    WEntityList& dialog = open();
    view->centreOn(Vector3(10.0f, 0.0f, 10.0f));

    // The unheld item goes first, while the view still stands at (10, 0, 10), so any movement
    // would show. The held item then leads to its holder at (70, 0, 80) and not to its own
    // position at (5, 0, 5).
    dialog.gotoEntity(unheld->getHandle());
    EXPECT_EQ(view->viewCentre(), Vector3(10.0f, 0.0f, 10.0f));
    dialog.gotoEntity(item->getHandle());
    EXPECT_EQ(view->viewCentre(), Vector3(70.0f, 0.0f, 80.0f));

    // A unit on the map needs no holder; the view goes to the unit's own position.
    worldtest::TestUnit* bound = unitOf(1, Vector3(20.0f, 0.0f, 30.0f));
    dialog.gotoEntity(bound->getHandle());
    EXPECT_EQ(view->viewCentre(), Vector3(20.0f, 0.0f, 30.0f));
    holder->footprint = MapFootprint{};  // the World must not unlink a footprint it never linked
}

TEST_F(EntityListTest, switchingTheFilterRefreshesAtOnceAndKeepsTheTopIndex) {
    // Every unit is tagged, so both filters list the same 60 rows and a top index of 7 is valid
    // before and after the switch.
    for (int i = 0; i < 60; ++i) unitOf(1)->tagName = "t";
    WEntityList& dialog = open();
    dialog.setFilter(WEntityList::All);
    dialog.listBox()->setTopIndex(7);
    // Makes sure the list really scrolled, or the last check would prove nothing.
    ASSERT_EQ(dialog.listBox()->getTopIndex(), 7);
    dialog.setFilter(WEntityList::Tagged);
    EXPECT_EQ(rows().size(), 60u);
    EXPECT_EQ(dialog.listBox()->getTopIndex(), 7);
}

TEST_F(EntityListTest, itRefreshesOnItsFirstTickAndThenEveryThirtySeconds) {
    WEntityList& dialog = open();
    dialog.setFilter(WEntityList::All);
    // Counted after setFilter has filled the list, so the numbers below show what the ticks add.
    const std::size_t before = rows().size();
    unitOf(1);
    dialog.tick();
    EXPECT_EQ(rows().size(), before + 1);
    unitOf(1);
    // Moves the clock without delivering timer events; the dialog is ticked by hand. One
    // millisecond short of the interval the new unit must still be missing.
    ticks.runTo(29999);
    dialog.tick();
    EXPECT_EQ(rows().size(), before + 1);
    ticks.runTo(30000);
    dialog.tick();
    EXPECT_EQ(rows().size(), before + 2);
}

TEST_F(EntityListTest, thePauseHolderHoldsOnePauseAtMost) {
    WorldPauseHolder holder;
    holder.set(true);
    // A repeated set(true) must not add a second pause, nor a repeated set(false) take one away
    // that belongs to someone else.
    holder.set(true);
    EXPECT_EQ(world->pauseCount, 1);
    holder.set(false);
    holder.set(false);
    EXPECT_EQ(world->pauseCount, 0);
}

}  // namespace

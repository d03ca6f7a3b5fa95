/*
 * Exercises the portrait strip in two settings: beside a front-end recruit screen and in a
 * mission, over the player's squad. In the first, the strip asks the screen for a member by slot
 * and hands clicks back as slot numbers. In the second, a left click selects a squad member and a
 * right click can restore the squad's order, unless an open recruit window takes the clicks. Some
 * tests send real presses and flush the queue; others build the window event for a portrait and
 * call the handler directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/gui/tests/ControlFixture.h"
#include "engine/map/MapEntity.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WPortraitWindow.h"
#include "game/gui/screens/WRecruit.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/Client.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace {

/// A front-end recruit screen: its candidates and what the strip asked of it.
class StripRecruitScreen : public WRecruit {
public:
    StripRecruitScreen(WWindow* parent, Client& client) : WRecruit(parent, client, false, String(), 6) {}
    // Gives a null handle for a negative slot or one past the list, so the strip may ask for a
    // slot that has no candidate.
    EntityHandle memberAt(std::int32_t slot) override {
        return slot >= 0 && static_cast<std::size_t>(slot) < shown.size() ? shown[static_cast<std::size_t>(slot)]
                                                                          : EntityHandle();
    }
    // Records the slot and leaves the candidates alone, so a later click still meets the same
    // list.
    void selectCandidate(std::int32_t slot) override { chosen.push_back(slot); }
    void dismiss(std::int32_t slot) override { dismissed.push_back(slot); }

    std::vector<EntityHandle> shown;
    std::vector<std::int32_t> chosen;
    std::vector<std::int32_t> dismissed;
};

class FrontEndStripTest : public controltest::ControlTest {
protected:
    FrontEndStripTest() {
        // The strip sits against the right edge: 200 wide in a width of 800, it starts at 600.
        manager.setSize(Point(800, 600));
        worldtest::makePlayers(*world, 2);
        screen = new StripRecruitScreen(&manager, client);
        for (int i = 0; i < 4; ++i) {
            auto* candidate = worldtest::TestUnit::create(Vector3(10.0f + i, 0.0f, 10.0f));
            candidate->displayName = i == 0 ? "Ada" : "Bo";
            screen->shown.push_back(candidate->getHandle());
            candidates.push_back(candidate);
        }
        // The count of 4 matches the candidates made above and leaves slots 4 and 5 closed.
        strip = new WPortraitWindow(screen, true, false, true, 4);
    }
    // The strip is a child of the screen, so it is not deleted here itself.
    ~FrontEndStripTest() override { delete screen; }
    /// The screen point at the middle of a slot's portrait.
    Point slotPoint(std::int32_t slot) const {
        const Point origin = strip->portraits[static_cast<std::size_t>(slot)]->screenOrigin();
        return Point(origin.x + 30, origin.y + 40);
    }

    worldtest::ScopedWorld world;
    Client client;
    StripRecruitScreen* screen = nullptr;
    WPortraitWindow* strip = nullptr;
    std::vector<worldtest::TestUnit*> candidates;
};

TEST_F(FrontEndStripTest, slotsPastTheCountAreClosedAndTheRestShowTheScreensCandidates) {
    EXPECT_EQ(strip->rect(), Rect(600, 0, 800, 472));
    // Slots run left to right, then down, with columns 80 apart and rows 131 apart. Slot 3 is thus
    // at (26 + 80, 36 + 131) = (106, 167).
    const Point corners[] = {Point(26, 36),   Point(106, 36), Point(26, 167),
                             Point(106, 167), Point(26, 298), Point(106, 298)};
    // The mark on the unit is what the strip turns into a highlight, and tick() carries it over.
    candidates[1]->mapFlags |= MapEntity::kMarked;
    strip->tick();
    for (std::int32_t i = 0; i < WPortraitWindow::kSlots; ++i) {
        WPortrait* portrait = strip->portraits[static_cast<std::size_t>(i)];
        EXPECT_EQ(portrait->topLeft(), corners[i]) << i;
        const bool closed = i >= 4;
        // An open portrait's tag is its slot number; -1 stands for no slot.
        EXPECT_EQ(portrait->tag, closed ? -1 : i) << i;
        EXPECT_EQ(portrait->marked, closed) << i;
        EXPECT_EQ(portrait->frameWhenHighlighted, !closed) << i;
        EXPECT_EQ(portrait->showPoints(), !closed) << i;
        if (closed) {
            EXPECT_EQ(portrait->imageName(), String("gui/char/no_char")) << i;
            EXPECT_TRUE(portrait->getEntity().isNull()) << i;
            continue;
        }
        EXPECT_EQ(portrait->getEntity(), screen->shown[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(portrait->highlighted(), i == 1) << i;
    }
    EXPECT_EQ(strip->portraits[0]->imageName(), String("gui/char/Ada"));
}

TEST_F(FrontEndStripTest, clicksChooseOrDismissOnTheScreenAndClosedSlotsDoNothing) {
    press(slotPoint(2), 1);
    press(slotPoint(3), 2);
    // Slot 5 is past the count of 4, so neither button may add to the lists checked below.
    press(slotPoint(5), 1);
    press(slotPoint(5), 2);
    // The presses reach the strip's handlers through the event queue, so the lists are filled only
    // after this.
    flush();
    EXPECT_EQ(screen->chosen, std::vector<std::int32_t>{2});
    EXPECT_EQ(screen->dismissed, std::vector<std::int32_t>{3});
}

class MissionStripTest : public gamemaintest::GameMainTest {
protected:
    MissionStripTest() {
        for (int i = 0; i < 3; ++i) {
            auto* mate = worldtest::TestUnit::create(Vector3(12.0f + i, 0.0f, 10.0f));
            // Squad positions count from 1, slots and member indexes from 0. The fixture's unit
            // takes position 1 and the mates 2 to 4, so mates[2] appears in slot 3.
            mate->squadPosition = i + 2;
            worldtest::give(*world, mate, 1);
            mates.push_back(mate);
        }
        unit->squadPosition = 1;
        strip = new WPortraitWindow(main, false, false, false, 6);
    }

    std::vector<worldtest::TestUnit*> mates;
    WPortraitWindow* strip = nullptr;
};

TEST_F(MissionStripTest, theStripShowsTheSquadAndSelectsByItsSlots) {
    strip->tick();
    EXPECT_EQ(strip->portraits[0]->getEntity(), unit->getHandle());
    EXPECT_EQ(strip->portraits[3]->getEntity(), mates[2]->getHandle());
    // The strip is open for six, but the squad has four members, so slot 4 stays empty.
    EXPECT_TRUE(strip->portraits[4]->getEntity().isNull());

    // The handler finds the slot from the event's window, so pointing the event at a portrait is
    // enough to imitate a click on it.
    WindowEvent onSecond(strip->portraits[1]);
    strip->onSlotLeftPress(&onSecond);
    EXPECT_NE(mates[0]->mapFlags & MapEntity::kMarked, 0);
    // Selecting marks the unit at once; the portraits follow on the next tick.
    strip->tick();
    EXPECT_TRUE(strip->portraits[1]->highlighted());
    EXPECT_FALSE(strip->portraits[0]->highlighted());
}

TEST_F(MissionStripTest, anOpenRecruitWindowTakesTheStripsClicks) {
    StripRecruitScreen* opened = nullptr;
    // Must be in place before the window is opened, because that is when the factory is called. It
    // also hands the test a pointer to the screen.
    inGameScreenFactories().recruit = [&opened](WWindow* parent, Client& owner, WGameWorld*, EntityHandle) {
        opened = new StripRecruitScreen(parent, owner);
        return opened;
    };
    main->openWindow(InGameWindow::kRecruit);
    ASSERT_NE(opened, nullptr);
    WindowEvent left(strip->portraits[1]);
    WindowEvent right(strip->portraits[2]);
    strip->onSlotLeftPress(&left);
    strip->onSlotRightPress(&right);
    EXPECT_EQ(opened->chosen, std::vector<std::int32_t>{1});
    EXPECT_EQ(opened->dismissed, std::vector<std::int32_t>{2});
    EXPECT_EQ(mates[0]->mapFlags & MapEntity::kMarked, 0) << "no squad selection besides";
    // The third member is still third, so the right click did not act on the squad either.
    EXPECT_EQ(world->players[1].getMemberHandle(2), mates[1]->getHandle());
}

TEST_F(MissionStripTest, aRightClickPutsAMemberBackInPlaceOnlyInSinglePlayerAndNeverTheFirst) {
    // The third in the list belongs second: a right click puts it back.
    Player& player = world->players[1];
    player.swapMembers(1, 2);
    // Positions are set against the list order: index 1 now holds mates[1] with position 3, and
    // index 2 holds mates[0] with position 2.
    mates[0]->squadPosition = 2;
    mates[1]->squadPosition = 3;
    ASSERT_EQ(player.getMemberHandle(1), mates[1]->getHandle());
    // The refused cases come first because all share one squad: the first member, then a
    // multiplayer game. The last case really reorders the list and stops the recording, which
    // would spoil any case after it.
    struct Case {
        std::int32_t slot;
        bool multiplayer;
        bool reordered;
    } const cases[] = {{0, false, false}, {1, true, false}, {1, false, true}};
    for (const Case& c : cases) {
        world->multiplayer = c.multiplayer ? 1 : 0;
        // Read afresh for each case, so the comparison covers that click alone.
        const EntityHandle secondBefore = player.getMemberHandle(1);
        WindowEvent right(strip->portraits[static_cast<std::size_t>(c.slot)]);
        strip->onSlotRightPress(&right);
        EXPECT_EQ(player.getMemberHandle(1) != secondBefore, c.reordered) << c.slot << c.multiplayer;
        EXPECT_EQ(client.recordingStopped, c.reordered) << "the replay ends with the change only";
        EXPECT_EQ(player.squad.size(), 4u) << "the member stays in the squad";
    }
    // A member already in its place changes nothing and keeps nothing from ending.
    client.recordingStopped = false;
    // Both flags were left over from the reordering and are cleared, so that a new stop would
    // show.
    world->recordingStopped = false;
    // Slot 1 now belongs to mates[0], whose position 2 matches index 1, so there is nothing to put
    // back.
    WindowEvent again(strip->portraits[1]);
    strip->onSlotRightPress(&again);
    EXPECT_FALSE(client.recordingStopped);
}

}  // namespace

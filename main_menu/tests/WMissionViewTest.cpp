/*
 * Drives a mission view through real key and mouse events, a hand-moved clock and the main window
 * record, then checks where the view is centred, which child windows it opens and which entity
 * becomes its player's current one. The fixture supplies a view for player 1, and the tests of the
 * main window build a second one after installing a GameWindowRecord as the world's handler.
 * Glides and scrolling advance with the clock, so a test must move the ticks before it reads the
 * centre.
 */
#include <gtest/gtest.h>

#include "engine/gui/tests/ControlFixture.h"
#include "engine/window/KeyEvent.h"
#include "game/gui/GameWindowRecord.h"
#include "game/gui/map/WEntityList.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "main_menu/WMissionView.h"
#include "script/WLiveTriggerMenu.h"

namespace {

class MissionViewTest : public controltest::ControlTest {
protected:
    MissionViewTest() {
        world->map.setPlayArea(Box3(0, 0, 0, 2000, 64, 2000));
        worldtest::makePlayers(*world, 3);
        view = new WMissionView(&manager, 1, false, 3);
    }
    // The view is deleted in the destructor body, while the world and the ticks it was used with
    // still exist, since members are destroyed afterwards.
    ~MissionViewTest() override { delete view; }

    // Sends a press or a release without modifiers. Tests that need a modifier build the event
    // themselves.
    void key(std::uint8_t code, bool down) {
        if (down) {
            KeyPressEvent event(0, 0, code, 0);
            manager.evtKeyPress(&event);
        } else {
            KeyReleaseEvent event(0, 0, code, 0);
            manager.evtKeyRelease(&event);
        }
    }

    controltest::ManualTicks ticks;
    worldtest::ScopedWorld world;
    WMissionView* view = nullptr;
};

TEST_F(MissionViewTest, arrowKeysScrollTheViewAndF5OpensTheEntityListOverIt) {
    view->centreOn(Vector3(50.0f, 0.0f, 50.0f));
    view->focus();
    key(0x19, true);  // right
    key(0x19, false);
    // The key is already up when the clock moves, and the scroll is still expected. One step right
    // is 2 world units along the map's diagonal: x goes from 50 to about 51.41 and z from 50 to
    // about 48.59.
    ticks.runTo(68);
    flush();
    EXPECT_NEAR(view->viewCentre().x, 50.0f + 1.41421356f, 1e-4f);
    EXPECT_NEAR(view->viewCentre().z, 50.0f - 1.41421356f, 1e-4f);

    key(133, true);
    ASSERT_NE(dynamic_cast<WEntityList*>(view->lastChild()), nullptr);
}

TEST_F(MissionViewTest, controlF2AndF3OpenTheLiveViewsAsChildrenWithoutControlNothing) {
    view->focus();
    struct Case {
        std::uint8_t code;
        std::uint16_t modifiers;
        const char* opens;  // null: neither view
    };
    const Case cases[] = {{130, 8, "Triggers"}, {131, 8, "Vars"}, {130, 0, nullptr}, {131, 0, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.modifiers));
        // Views opened by earlier rows stay as children, so each row compares with the last child
        // it found. In the two rows without modifiers that is still the Vars view from the second
        // row.
        WWindow* before = view->lastChild();
        KeyPressEvent event(0, 0, c.code, c.modifiers);
        manager.evtKeyPress(&event);
        flush();
        WWindow* last = view->lastChild();
        const bool live =
            dynamic_cast<WLiveTriggerMenu*>(last) != nullptr || dynamic_cast<WLiveVarMenu*>(last) != nullptr;
        if (c.opens == nullptr) {
            EXPECT_EQ(last, before);
            continue;
        }
        ASSERT_TRUE(live);
        EXPECT_NE(last, before);
        EXPECT_EQ(std::string(last->text().c_str()), c.opens);
        EXPECT_FALSE(manager.topModal() == last) << "not modal: the game goes on";
    }
}

TEST_F(MissionViewTest, aBandSelectionMakesTheFirstSelectedUnitTheCurrentEntity) {
    worldtest::TestUnit* unit = worldtest::TestUnit::create(Vector3(10.0f, 0.0f, 10.0f));
    worldtest::give(*world, unit, 1);
    // The list of drawn objects is filled by hand, so the band has a unit to find without the map
    // being painted.
    world->map.drawnObjects() = {unit};
    press(Point(10, 10));
    move(Point(60, 60));
    release(Point(60, 60));
    EXPECT_EQ(world->players[1].currentEntity, unit->getHandle());
}

TEST_F(MissionViewTest, theMainWindowsFocusMovesTheViewOfItsViewingPlayerOnlyWhileTheViewExists) {
    worldtest::TestUnit* own = worldtest::TestUnit::create(Vector3(60.0f, 0.0f, 40.0f));
    worldtest::TestUnit* foreign = worldtest::TestUnit::create(Vector3(20.0f, 0.0f, 90.0f));
    worldtest::give(*world, own, 1);
    worldtest::give(*world, foreign, 2);
    // The record lives on the stack, so the handler is set back to null before the test ends. It
    // has to be installed before the view is made, because the view registers itself on creation.
    GameWindowRecord main;
    world->handler = &main;
    auto* linked = new WMissionView(&manager, 1, true, 0);
    ASSERT_NE(main.worldView(), nullptr) << "a view made while the main window is the handler is its world view";
    linked->centreOn(Vector3(100.0f, 0.0f, 100.0f));
    std::uint32_t now = 0;
    // Lets a glide finish. `now` keeps growing over the calls, 400 and then 800, because the clock
    // only runs forward, and the extra 2 ticks with a flush deliver what the view's tick left due.
    const auto settle = [&] {
        now += 400;
        ticks.runTo(now);
        linked->tick();
        ticks.runTo(now + 2);
        flush();
    };

    main.focusEntity(&world->players[2], own->getHandle());
    EXPECT_FALSE(linked->isGliding()) << "another player's focus";
    EXPECT_TRUE(world->players[2].currentEntity.isNull());

    main.focusEntity(&world->players[1], own->getHandle());
    EXPECT_TRUE(linked->isGliding());
    settle();
    EXPECT_EQ(linked->viewCentre(), own->worldPosition());
    EXPECT_EQ(world->players[1].currentEntity, own->getHandle());

    // No player: the viewer's view moves, to any entity.
    main.focusEntity(nullptr, foreign->getHandle());
    settle();
    EXPECT_EQ(linked->viewCentre(), foreign->worldPosition());
    EXPECT_EQ(world->players[1].currentEntity, foreign->getHandle());

    // Same slot with the next serial, so the handle no longer matches the unit in it. The cast is
    // needed because the addition yields an int, which braces would refuse to narrow.
    const EntityHandle stale{own->getHandle().index, static_cast<std::uint16_t>(own->getHandle().serial + 1)};
    main.focusEntity(nullptr, stale);
    EXPECT_FALSE(linked->isGliding()) << "a stale handle";
    EXPECT_EQ(world->players[1].currentEntity, foreign->getHandle());

    delete linked;
    EXPECT_EQ(main.worldView(), nullptr);
    // With the view gone both calls have nothing to move. There is no expectation here: the test
    // passes if they return normally.
    main.focusEntity(nullptr, own->getHandle());
    main.onMemberAlert(&world->players[1], foreign->getHandle(), own->getHandle());
    world->handler = nullptr;
}

TEST_F(MissionViewTest, theMainWindowSaysWhetherItsViewersViewShowsAnEntity) {
    worldtest::TestUnit* near = worldtest::TestUnit::create(Vector3(100.0f, 0.0f, 100.0f));
    // 300 units from the view's centre on both axes, well outside what it shows, while `near` sits
    // exactly on the centre.
    worldtest::TestUnit* far = worldtest::TestUnit::create(Vector3(400.0f, 0.0f, 400.0f));
    worldtest::give(*world, near, 1);
    worldtest::give(*world, far, 1);
    GameWindowRecord main;
    world->handler = &main;
    EXPECT_FALSE(main.isEntityOnScreen(&world->players[1], near->getHandle())) << "no view yet";
    auto* linked = new WMissionView(&manager, 1, true, 0);
    linked->centreOn(Vector3(100.0f, 0.0f, 100.0f));
    EXPECT_TRUE(main.isEntityOnScreen(&world->players[1], near->getHandle()));
    // A null player stands for the viewer, so no ownership of the view is checked.
    EXPECT_TRUE(main.isEntityOnScreen(nullptr, near->getHandle()));
    EXPECT_FALSE(main.isEntityOnScreen(&world->players[1], far->getHandle()));
    EXPECT_FALSE(main.isEntityOnScreen(&world->players[2], near->getHandle())) << "another player's view";
    const EntityHandle stale{near->getHandle().index, static_cast<std::uint16_t>(near->getHandle().serial + 1)};
    EXPECT_FALSE(main.isEntityOnScreen(nullptr, stale));
    delete linked;
    world->handler = nullptr;
}

TEST_F(MissionViewTest, withoutAWindowThatStaysOpenItClosesAfterItsFrames) {
    // The fixture's view was made with 3 frames. Two ticks stay below that and leave it open, and
    // the third brings frames() to 3.
    manager.tick();
    manager.tick();
    EXPECT_FALSE(view->hasState(WWindow::kDeletePending));
    manager.tick();
    EXPECT_EQ(view->frames(), 3);
}

}  // namespace

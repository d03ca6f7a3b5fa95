// The view of a watched mission: each frame it runs the run's step until the
// step says the run is over, and centres on the first character, in player
// order, that lives.

#include <gtest/gtest.h>

#include "engine/gui/tests/ControlFixture.h"
#include "game/gui/GameWindowRecord.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "main_menu/WatchedMission.h"

namespace {

// Sets up the map and the players but no view, because each test needs its own step function or
// viewer. Every test deletes the view it makes.
class WatchedMissionViewTest : public controltest::ControlTest {
protected:
    WatchedMissionViewTest() {
        world->map.setPlayArea(Box3(0, 0, 0, 2000, 64, 2000));
        worldtest::makePlayers(*world, 3);
    }

    worldtest::ScopedWorld world;
};

TEST_F(WatchedMissionViewTest, itStepsEachFrameUntilTheRunIsOverAndFollowsTheFirstLivingCharacter) {
    worldtest::TestUnit* first = worldtest::TestUnit::create(Vector3(40.0f, 0.0f, 30.0f));
    worldtest::TestUnit* second = worldtest::TestUnit::create(Vector3(70.0f, 0.0f, 90.0f));
    worldtest::TestUnit* other = worldtest::TestUnit::create(Vector3(20.0f, 0.0f, 20.0f));
    worldtest::give(*world, first, 1);
    worldtest::give(*world, second, 1);
    worldtest::give(*world, other, 2);
    int steps = 0;
    // The step returns true for calls 1 and 2 and false for call 3, which ends the run. It holds a
    // reference to `steps`, so the view must not outlive this test body.
    auto* view = new WWatchedMission(&manager, 1, [&steps] { return ++steps < 3; });

    manager.tick();
    EXPECT_EQ(steps, 1);
    EXPECT_NEAR(view->viewCentre().x, 40.0f, 1e-4f);
    EXPECT_NEAR(view->viewCentre().z, 30.0f, 1e-4f);

    // It walks; the view goes with it.
    first->setWorldPosition(Vector3(44.0f, 0.0f, 36.0f));
    manager.tick();
    EXPECT_NEAR(view->viewCentre().x, 44.0f, 1e-4f);
    EXPECT_NEAR(view->viewCentre().z, 36.0f, 1e-4f);

    // Once dead, the next living character of the players in order.
    first->alive = false;
    // These are ticks 3 to 6. The first of them makes the third and last step, and the other three
    // must leave the count at 3 while the view still centres on a living character.
    for (int i = 0; i < 4; ++i) manager.tick();
    EXPECT_EQ(steps, 3) << "no step after the one that ended the run";
    EXPECT_NEAR(view->viewCentre().x, 70.0f, 1e-4f);
    EXPECT_NEAR(view->viewCentre().z, 90.0f, 1e-4f);
    // Player 1's second unit comes before player 2's, because the search finishes one player
    // before it goes to the next.
    EXPECT_EQ(firstLivingCharacter(), second);

    second->alive = false;
    EXPECT_EQ(firstLivingCharacter(), other);
    other->alive = false;
    EXPECT_EQ(firstLivingCharacter(), nullptr);
    // The view stays open to show where the run ended.
    manager.tick();
    EXPECT_FALSE(view->hasState(WWindow::kDeletePending));
    delete view;
}

TEST_F(WatchedMissionViewTest, aFocusedCharacterIsGlidedToAndThenFollowedWhileItLives) {
    controltest::ManualTicks ticks;
    worldtest::TestUnit* first = worldtest::TestUnit::create(Vector3(40.0f, 0.0f, 30.0f));
    worldtest::TestUnit* second = worldtest::TestUnit::create(Vector3(70.0f, 0.0f, 90.0f));
    worldtest::give(*world, first, 1);
    worldtest::give(*world, second, 1);
    GameWindowRecord main;
    world->handler = &main;
    // A step that always returns true keeps the run going for the whole test.
    auto* view = new WWatchedMission(&manager, 1, [] { return true; });
    manager.tick();
    EXPECT_NEAR(view->viewCentre().x, 40.0f, 1e-4f);

    // A trigger's Center View on the second character.
    main.focusEntity(&world->players[1], second->getHandle());
    // The clock has not moved since the focus, so the glide is still under way. Centring on the
    // followed character in this frame would end it at once.
    manager.tick();
    EXPECT_TRUE(view->isGliding()) << "the glide is not cut short by the following";
    // The glide is over by tick 400, and the frame at 402 shows the view resting on its target.
    ticks.runTo(400);
    manager.tick();
    ticks.runTo(402);
    manager.tick();
    EXPECT_NEAR(view->viewCentre().x, 70.0f, 1e-4f);
    EXPECT_NEAR(view->viewCentre().z, 90.0f, 1e-4f);

    // The first character is still alive and earlier in order, so a move to x 75 shows that the
    // focused one takes precedence.
    second->setWorldPosition(Vector3(75.0f, 0.0f, 95.0f));
    manager.tick();
    EXPECT_NEAR(view->viewCentre().x, 75.0f, 1e-4f) << "the current character is followed";

    // The current entity is still set but no longer lives, so the view falls back to the first
    // character at x 40.
    second->alive = false;
    manager.tick();
    EXPECT_NEAR(view->viewCentre().x, 40.0f, 1e-4f) << "once dead, the first living character again";
    delete view;
    world->handler = nullptr;
}

TEST_F(WatchedMissionViewTest, aHumanSquadSeesForTheWatcherAndAWatcherWithoutOneSeesEverything) {
    // Player 1 is human, player 2 the computer's; only player 2 has a character.
    worldtest::TestUnit* fighter = worldtest::TestUnit::create(Vector3(40.0f, 0.0f, 30.0f));
    worldtest::give(*world, fighter, 2);
    struct Case {
        // `viewer` is an index into the world's players, and `seesThroughViewer` tells whether
        // sightPlayer() should be that player or null.
        std::int32_t viewer;
        bool humanSquad;
        bool seesThroughViewer;
    };
    // In the second row the viewer owns the only character and still gets null, since that player
    // is not human. The row with a human squad comes last because its unit stays in the world
    // afterwards.
    for (const Case& c : {Case{1, false, false}, Case{2, false, false}, Case{1, true, true}}) {
        worldtest::TestUnit* own = nullptr;
        if (c.humanSquad) {
            own = worldtest::TestUnit::create(Vector3(60.0f, 0.0f, 30.0f));
            worldtest::give(*world, own, 1);
        }
        auto* view = new WWatchedMission(&manager, c.viewer, [] { return true; });
        Player* expected = c.seesThroughViewer ? &world->players[static_cast<std::size_t>(c.viewer)] : nullptr;
        EXPECT_EQ(view->sightPlayer(), expected)
            << "viewer " << c.viewer << (c.humanSquad ? " with" : " without") << " a human squad";
        delete view;
    }
}

}  // namespace

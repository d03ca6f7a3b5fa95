/*
 * Puts a real Actor on a small floor and checks how move orders become plans, steps and falls.
 * moveTo() builds a PathPlanner or refuses, thinkMovement() runs its search in slices, and
 * stepAlongPath() then walks the finished plan one sequence frame at a time, so most tests follow
 * that order. A null pathPlanner is the sign that no move is under way. The derived step fixture
 * starts each test with a finished plan, leaving the step itself as the thing under test. World
 * distances are in units of four map cells, which is why the expected cell and unit values differ
 * by a factor of four.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/map/tests/MapTestScene.h"
#include "game/core/Appearance.h"
#include "game/core/Tables.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/CombatFX.h"
#include "game/entity/unusable/Physics.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A floor under the first region, its top at height 2 world units; an actor
/// two cells wide and nine high standing on it at (25, 2, 25).
class ActorMovementTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        // At four cells to the unit, the slab reaches from height 1.5 to 2.0 and covers 64 by 64
        // units, so every goal on the ground used below has floor under it.
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
        // Player 1 is the human side and player 2 the computer side in the node limit cases; the
        // walker itself belongs to player 2.
        worldtest::makePlayers(*world, 3, {1});
        actor = place(Vector3(25.0f, 2.0f, 25.0f), 2);
    }

    // Builds an actor by hand, with its sprite, status, box and sheet set to known values.
    // Sequence names join posture and action, so a standing actor told to walk plays "StandWalk".
    // Tests that change an actor's state call this again for each case instead of undoing the
    // change.
    Actor* place(const Vector3& at, int player) {
        Actor* a = Actor::createRegistered();
        // Every frame of the movement sequences moves 3.0 units.
        giveSprite(*a, "sprites/mover.spr",
                   {{"StandWalk", {0, 1}},
                    {"StandRun", {0, 1}},
                    {"StandClimbup", {0, 1}},
                    {"StandClimb", {0, 1}},
                    {"StandFallforward", {0, 1}},
                    {"StandFallback", {0, 1}}},
                   3.0f);
        a->playerIndex = player;
        a->status.hitPoints = 10;
        a->posture = actornames::kStand;
        a->standHeight = 9;
        a->setWorldPosition(at);
        a->drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
        // The box is two cells wide and centred on the world position, so its low corner lies one
        // cell below the centre: 25.0 * 4 - 1 = 99, and the far corner is 101. The height is not
        // shifted: 2.0 * 4 = 8. The drawing offset of -0.25 is the same one cell in world units.
        a->position =
            Integer3(static_cast<int>(at.x * 4) - 1, static_cast<int>(at.y * 4), static_cast<int>(at.z * 4) - 1);
        a->farCorner = a->position + Integer3(2, 9, 2);
        // Written straight into the current values and not derived from the base stats, so a later
        // recalculate() replaces it. Ten points give the speed factor of 1.1 the step tests count
        // on.
        a->sheet.current.derived[Derived::MaxActionPoints] = 10;
        a->sheet.current.derived[Derived::MaxCarryWeight] = 100;
        // Comes after both corners are set, because the map files the actor under the cells of its
        // box.
        a->updateMapCells();
        return a;
    }

    Actor* actor = nullptr;
};

// The first order and the reserve of 3 are there to be cleared; without them the null planner and
// the zero at the end would prove nothing.
TEST_F(ActorMovementTest, aMoveToItsOwnPositionStopsAndPlansNothing) {
    actor->moveTo(Vector3(30.0f, 2.0f, 25.0f), false, 0.0f, 1.0f, 0);
    ASSERT_NE(actor->pathPlanner, nullptr);
    actor->setAction(actornames::kWalk);
    actor->reservedActionPoints = 3;
    actor->moveTo(actor->worldPosition(), false, 0.0f, 1.0f, 0);
    EXPECT_EQ(actor->pathPlanner, nullptr);
    EXPECT_EQ(actor->reservedActionPoints, 0);
}

// A default-constructed vector stands for no destination, so the order ends in a warning and no
// planner is made.
TEST_F(ActorMovementTest, aNullDestinationIsRefusedWithAWarning) {
    testsupport::WarningCapture warnings;
    actor->moveTo(Vector3(), false, 0.0f, 1.0f, 0);
    EXPECT_EQ(actor->pathPlanner, nullptr);
    EXPECT_TRUE(warnings.contains("Null destination given to AI"));
}

// Runs the whole way from order to arrival through world ticks, with no direct call to the search
// or the step.
TEST_F(ActorMovementTest, aMoveOrderIsSearchedOverThinksThenWalkedToTheGoalByTheTicks) {
    // A wall across the straight way: the search needs more than the first slice.
    ASSERT_NE(maptest::placeTile(world->map, 2, {108, 8, 80}, {110, 30, 120}), nullptr);
    const Vector3 goal(30.0f, 2.0f, 25.0f);
    actor->moveTo(goal, false, 0.0f, 1.0f, 0);
    ASSERT_NE(actor->pathPlanner, nullptr);
    ASSERT_FALSE(actor->pathPlanner->searchFinished()) << "the first slice did not finish the search";
    // Makes the actor due to think at the first tick.
    actor->nextEngineThink = world->nextTickTime;
    bool walked = false;
    // Arrival drops the planner, which ends the loop; the 2000 ticks are only a bound for a walk
    // that never gets there.
    for (int i = 0; i < 2000 && actor->pathPlanner != nullptr; ++i) {
        world->tick();
        ++world->tickCount;
        // The test keeps the clock itself. The next time is worked out from the tick count and not
        // summed up, so rounding errors do not pile up over the run.
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        // Remembered across ticks, since the walk action need not be the current one when the loop
        // ends.
        walked = walked || actor->currentAction == actornames::kWalk;
    }
    EXPECT_EQ(actor->pathPlanner, nullptr) << "arrived";
    EXPECT_TRUE(walked);
    EXPECT_FLOAT_EQ(actor->worldPosition().x, goal.x);
    EXPECT_FLOAT_EQ(actor->worldPosition().z, goal.z);
    EXPECT_FALSE(actor->isMoving());
}

// Runs the same search with and without a waypoint route and looks for the note in the actor's
// debug text, never on the terminal.
TEST_F(ActorMovementTest, aLongSearchIsReportedOnlyOnTheWayToAWaypoint) {
    // A long search across an open field is the normal case; on a waypoint
    // route it says the next waypoint is hard to reach.
    ASSERT_TRUE(actor->hasBrain());
    ASSERT_NE(maptest::placeTile(world->map, 2, {108, 8, 80}, {110, 30, 120}), nullptr);
    const struct {
        const char* name;
        std::int32_t headedToNode;
        bool reported;
    } cases[] = {{"no waypoint route", -1, false}, {"headed to waypoint 0", 0, true}};
    for (const auto& c : cases) {
        testsupport::WarningCapture warnings;
        actor->moveTo(Vector3(30.0f, 2.0f, 25.0f), false, 0.0f, 1.0f, 0);
        ASSERT_NE(actor->pathPlanner, nullptr) << c.name;
        ASSERT_FALSE(actor->pathPlanner->searchFinished()) << c.name;
        // As after a search over most of a large map.
        actor->pathPlanner->nodeLimit = 4000;
        // Set after moveTo(), which makes the planner and its counters. 1600 of 4000 nodes stand
        // in for a large search that this small map would not need.
        actor->pathPlanner->nodesUsed = 1600;
        actor->headedToNode = c.headedToNode;
        // The planner is tested for null first on every round, because a think may end the move
        // and drop it.
        for (int i = 0; i < 200 && actor->pathPlanner != nullptr && !actor->pathPlanner->searchFinished(); ++i)
            actor->thinkMovement();
        const bool noted = std::string(actor->debugText.c_str()).find("nodes. Waypoints") != std::string::npos;
        EXPECT_EQ(noted, c.reported) << c.name << ": kept in the actor's debug text";
        EXPECT_FALSE(warnings.contains("nodes. Waypoints")) << c.name << ": no line on the terminal";
        // The text stays with the actor between cases, so a note left over from one would count
        // for the next.
        actor->debugText = String();
        // An order to its own position drops the planner, giving the next case a fresh search with
        // its own counters.
        actor->moveTo(actor->worldPosition(), false, 0.0f, 1.0f, 0);
    }
}

// The limit is read right after moveTo(), before any further slice. The human cases aim straight
// up, so the distance is the height difference, as in 32 - 2 = 30. Their limit grows with distance
// but not in proportion: 10 units give 1200 nodes, 30 give 1500 and 70 give 3000.
TEST_F(ActorMovementTest, nodeLimitsFollowTheSideTheDistanceAndTheDestination) {
    const struct {
        const char* name;
        int player;
        Vector3 destination;
        std::int32_t limit;
    } cases[] = {
        // 500 nodes × (1.0 + 1.5 + 1.5, at most 3.0).
        {"computer, 9.9 units, standable on the same level", 2, {34.9f, 2.0f, 25.0f}, 1500},
        // In the air: nowhere to stand, the factor stays 1.0.
        {"human, 30 units, not standable", 1, {25.0f, 32.0f, 25.0f}, 1500},
        {"human, 70 units, not standable", 1, {25.0f, 72.0f, 25.0f}, 3000},
        {"human, 10 units, not standable", 1, {25.0f, 12.0f, 25.0f}, 1200},
    };
    for (const auto& c : cases) {
        // Set before the order, since the side has its part in the limit moveTo() gives the
        // planner.
        actor->playerIndex = c.player;
        actor->moveTo(c.destination, false, 0.0f, 1.0f, 0);
        ASSERT_NE(actor->pathPlanner, nullptr) << c.name;
        EXPECT_EQ(actor->pathPlanner->nodeLimit, c.limit) << c.name;
        actor->stopMoving(true);
    }
}

// The planner holds the arrival radius as a squared distance in cells, after 0.25 units are taken
// off: 1.25 - 0.25 = 1.0 unit, four cells, squared 16. A radius of 0 or 0.25 leaves 0. Other
// actors count as obstacles in turn-based play at 5 units, and in real time for the 1.5-unit move
// but not for the 5-unit one.
TEST_F(ActorMovementTest, arrivalRadiusAndWhetherActorsBlock) {
    const struct {
        const char* name;
        int turnMode;
        Vector3 destination;
        float radius;
        std::int32_t closeEnough;
        bool actorsBlock;
    } cases[] = {
        {"a radius of 0.25 is the exact cell", 0, {30.0f, 2.0f, 25.0f}, 0.25f, 0, false},
        {"radius 1.25 leaves 1.0: four cells", 0, {30.0f, 2.0f, 25.0f}, 1.25f, 16, false},
        {"real time under two units", 0, {26.5f, 2.0f, 25.0f}, 0.0f, 0, true},
        {"turn-based over two units", 1, {30.0f, 2.0f, 25.0f}, 0.0f, 0, true},
    };
    for (const auto& c : cases) {
        world->turnMode = c.turnMode;
        actor->moveTo(c.destination, false, c.radius, 1.0f, 0);
        ASSERT_NE(actor->pathPlanner, nullptr) << c.name;
        EXPECT_EQ(actor->pathPlanner->closeEnoughSq, c.closeEnough) << c.name;
        EXPECT_EQ(actor->pathPlanner->actorsBlock, c.actorsBlock) << c.name;
        actor->stopMoving(true);
    }
    // Back to real time, the mode the other tests of this fixture start from.
    world->turnMode = 0;
}

// Every mix of brain, door underfoot, turn mode and distance: the planner is
// told what the doorway rule says, asked of the map in full each time.
TEST_F(ActorMovementTest, doorsAndBlockingFollowTheDoorwayRule) {
    int doorwaysSeen = 0;
    int brainsSeen = 0;
    for (int mix = 0; mix < 16; ++mix) {
        const bool brainless = (mix & 1) != 0;
        const bool door = (mix & 2) != 0;
        const int turnMode = (mix & 4) != 0 ? 1 : 0;
        const Vector3 destination = (mix & 8) != 0 ? Vector3(26.5f, 2.0f, 25.0f) : Vector3(40.0f, 2.0f, 25.0f);
        // A new actor for each mix, because a brainless mix clears the handle for good.
        actor->remove();
        actor = place(Vector3(25.0f, 2.0f, 25.0f), 2);
        // `attached` holds the brain's handle; with an empty one hasBrain() is false.
        if (brainless) actor->attached = EntityHandle();
        worldtest::TestUnit* frame = nullptr;
        if (door) {
            // Stands exactly where the actor does, and has to be there and marked as a door before
            // isInDoorway() is asked.
            frame = worldtest::TestUnit::create(Vector3(25.0f, 2.0f, 25.0f), Integer3(4, 12, 4));
            ASSERT_NE(frame, nullptr);
            frame->actor = false;
            frame->door = true;
        }
        // Set before both the expected values and the order, so the two see the same world.
        world->turnMode = turnMode;
        const bool doorway = actor->isInDoorway();
        const bool passes = actor->hasBrain() && appearanceSupportsPosture(actor->getRaceType(), String("Magic"));
        const bool near = (destination - actor->worldPosition()).length() < 2.0f;
        doorwaysSeen += doorway ? 1 : 0;
        brainsSeen += passes ? 1 : 0;
        actor->moveTo(destination, false, 0.0f, 1.0f, 0);
        ASSERT_NE(actor->pathPlanner, nullptr) << mix;
        EXPECT_EQ(actor->pathPlanner->doorsPassable, passes || doorway) << mix;
        // Being in a doorway switches blocking off whatever the mode and distance are; otherwise
        // turn-based play or a goal under 2 units switches it on.
        EXPECT_EQ(actor->pathPlanner->actorsBlock, !doorway && (turnMode != 0 || near)) << mix;
        actor->stopMoving(true);
        // Left standing, the frame would put the next mix in a doorway too.
        if (frame != nullptr) frame->remove();
    }
    world->turnMode = 0;
    // Half of the 16 mixes have a door and half a brain. The counts guard the comparisons above,
    // which would still agree if isInDoorway() or the brain check gave the same answer every time.
    EXPECT_EQ(doorwaysSeen, 8);
    EXPECT_EQ(brainsSeen, 8);
}

// Factors multiply. Crouching gives 0.85 and two ranks of perk 3 give 1.4, while a run puts 1.5 in
// the place of the crouch factor. The argument says whether running counts, and the cost estimate
// passes over it.
TEST_F(ActorMovementTest, speedsPerActionPointAndTheAnimationFactor) {
    actor->running = 0;
    actor->posture = actornames::kCrouch;
    actor->sheet.current.perks[3] = 2;
    EXPECT_FLOAT_EQ(actor->postureSpeedFactor(true), 0.85f * 1.4f);
    actor->running = 1;
    EXPECT_FLOAT_EQ(actor->postureSpeedFactor(true), 1.5f * 1.4f) << "a run";
    EXPECT_FLOAT_EQ(actor->postureSpeedFactor(false), 0.85f * 1.4f) << "the estimate skips the run";
    actor->running = 0;
    actor->posture = actornames::kProne;
    actor->sheet.current.perks[3] = 0;
    actor->sheet.current.perks[73] = 1;
    EXPECT_FLOAT_EQ(actor->postureSpeedFactor(true), 1.3f);

    actor->sheet.current.derived[Derived::MaxActionPoints] = 4;
    // Four maximum points give 0.86, against 1.1 for the ten that place() sets. Sneaking takes a
    // tenth off: 0.86 * 0.9 = 0.774.
    EXPECT_FLOAT_EQ(actor->getMoveSpeedFactor(), 0.86f);
    actor->setSneaking(true);
    EXPECT_FLOAT_EQ(actor->getMoveSpeedFactor(), 0.774f);
}

// The cost is the drop in whole points, not the price rounded up. Going 3 units costs 2.01, so
// 10.5 falls to 8.49 and the whole points from 10 to 8, which makes 2, where rounding 2.01 up
// would give 3. A price above the points held gives -1, and no distance costs 0.
TEST_F(ActorMovementTest, theCostEstimateCountsWholePointsConsumed) {
    actor->status.actionPoints = 10.5f;
    EXPECT_EQ(actor->getMoveCost(Vector3(28.0f, 2.0f, 25.0f)), 2) << "3.0 / 1.5 + 0.01 from 10.5";
    actor->status.actionPoints = 1.5f;
    EXPECT_EQ(actor->getMoveCost(Vector3(28.0f, 2.0f, 25.0f)), -1) << "more than it has";
    EXPECT_EQ(actor->getMoveCost(actor->worldPosition()), 0);
    EXPECT_EQ(actor->pathPlanner, nullptr) << "the estimate's planner is gone";
}

// These queries are asked again and again for display, so they must not touch anything the state
// checksum covers. A thousand rounds with goals at x 28, 29 and 30 would bring out even a rare
// change, such as a planner left behind by the cost estimate.
TEST_F(ActorMovementTest, theWorldViewsQueriesOfEveryFrameLeaveTheStateAsItWas) {
    Actor* target = place(Vector3(30.0f, 2.0f, 25.0f), 1);
    actor->status.actionPoints = 10.5f;
    const std::uint32_t before = world->stateChecksum();
    for (int i = 0; i < 1000; ++i) {
        estimateHitChance(actor->getHandle(), target->getHandle());
        actor->canAttackEntity(target->getHandle(), 0);
        actor->getMoveCost(Vector3(28.0f + static_cast<float>(i % 3), 2.0f, 25.0f));
    }
    EXPECT_EQ(world->stateChecksum(), before);
    EXPECT_EQ(actor->pathPlanner, nullptr);
}

// Starts each test with a finished plan of 15 units east, so that a single stepAlongPath() call
// shows the effect of one frame. A test that replaces the actor must call startMove() again,
// because the plan belongs to the old one.
class ActorStepTest : public ActorMovementTest {
protected:
    void SetUp() override {
        ActorMovementTest::SetUp();
        startMove();
    }

    /// Each frame moves 3.0 units at speed factor 1.1 (10 maximum points): 3.3.
    void startMove() {
        // One step length and frame 0 make every call move by the same 3.0 * 1.1 = 3.3 units.
        actor->sequence.steps = {3.0f};
        actor->sequenceFrame = 0;
        actor->moveTo(Vector3(40.0f, 2.0f, 25.0f), false, 0.0f, 3.0f, 0);
        ASSERT_NE(actor->pathPlanner, nullptr);
        // Runs the search directly, without thinks, so the actor is still at its starting place
        // when the plan is ready.
        for (int i = 0; i < 20 && !actor->pathPlanner->finished; ++i) actor->pathPlanner->runSlice();
        ASSERT_TRUE(actor->pathPlanner->finished);
        // A plan already at its end would leave nothing to step along.
        ASSERT_FALSE(actor->pathPlanner->isAtEnd());
    }
    void TearDown() override {
        // Goes first, while the world is still there; the base class takes its own things down
        // after it.
        world->turnMode = 0;
        ActorMovementTest::TearDown();
    }
};

// 25.0 + 3.3 = 28.3, and the box follows: 28.3 * 4 = 113.2, cut to 113, less one is 112.
TEST_F(ActorStepTest, aFreeStepMovesAlongThePlanAndWalks) {
    actor->stepAlongPath();
    EXPECT_FLOAT_EQ(actor->worldPosition().x, 28.3f);
    EXPECT_FLOAT_EQ(actor->worldPosition().z, 25.0f);
    EXPECT_EQ(actor->currentAction, actornames::kWalk);
    EXPECT_EQ(actor->position, Integer3(112, 8, 99)) << "filed again";
    EXPECT_EQ(actor->blockedTicks, 0);
}

// 3.3 units at 1.5 units a point cost 2.2. With 5.2 points the step leaves 3.0, which is allowed
// with no reserve but refused when 4 are held back, and then nothing is paid. With 2.0 points the
// step is out of reach and the rest is used up. Both refusals also end the move.
TEST_F(ActorStepTest, turnBasedStepsPayAndStopShortOfTheReserve) {
    world->turnMode = 1;
    const struct {
        const char* name;
        float points;
        std::int32_t reserved;
        bool moves;
        float pointsAfter;
    } cases[] = {
        // A 3.3-unit walk costs 2.2 points.
        {"paid", 5.2f, 0, true, 3.0f},
        {"the reserve would be touched", 5.2f, 4, false, 5.2f},
        {"the last points are spent without moving", 2.0f, 0, false, 0.0f},
    };
    for (const auto& c : cases) {
        // The old actor goes before the new one is placed, as both use the same cells. The points
        // are set only after startMove(), right before the step they pay for.
        actor->remove();
        actor = place(Vector3(25.0f, 2.0f, 25.0f), 2);
        startMove();
        actor->status.actionPoints = c.points;
        actor->reservedActionPoints = c.reserved;
        const Vector3 before = actor->worldPosition();
        actor->stepAlongPath();
        EXPECT_EQ(!(actor->worldPosition() == before), c.moves) << c.name;
        EXPECT_NEAR(actor->status.actionPoints, c.pointsAfter, 1e-4) << c.name;
        EXPECT_EQ(actor->pathPlanner != nullptr, c.moves) << c.name;
    }
}

// selectedStance is what was asked for and wantedStance what the actor is on its way to. Both
// steps down to prone are paid at once, although this call only gets as far as crouching. When the
// points fall short, here by half a point, both stances go back to standing and nothing is paid.
TEST_F(ActorStepTest, aStanceChangeOnTheWayIsPaidInTurnBasedPlayAndLeavesQueuedOrders) {
    world->turnMode = 1;
    const float stance = static_cast<float>(Tables::getActionCost(String("stance"), actor->getHandle()));
    ASSERT_GT(stance, 0.0f);
    const struct {
        const char* name;
        std::int32_t selected;
        float points;
        std::int32_t wanted;
        float pointsAfter;
    } cases[] = {
        {"crouch, paid", 1, 5.0f, 1, 5.0f - stance},
        // The first step of the way down is crouching.
        {"prone from standing costs twice", 2, 5.0f, 2, 5.0f - 2 * stance},
        {"too dear: stays standing", 2, 2 * stance - 0.5f, 0, 2 * stance - 0.5f},
    };
    for (const auto& c : cases) {
        actor->remove();
        actor = place(Vector3(25.0f, 2.0f, 25.0f), 2);
        // Posture sets clamp the points to the recalculated maximum.
        for (int i = 0; i < 7; ++i) actor->sheet.base.stats[i] = 6;
        // Derives the maximum from the base stats, in place of the value place() wrote by hand, so
        // that the recalculation in a posture change does not cut the points the case sets.
        actor->sheet.recalculate();
        ASSERT_GE(actor->sheet.current.derived[Derived::MaxActionPoints], 5);
        startMove();
        actor->selectedStance = c.selected;
        actor->status.actionPoints = c.points;
        NetCommand later;
        later.opcode = NetCommand::TalkTo;
        // An order already in the queue has to come through the stance change alone and unchanged,
        // in the paid cases and in the refused one.
        actor->actionQueue.emplace_back(later, 0.0f);
        actor->updateMoveAction();
        EXPECT_EQ(actor->posture, c.wanted == 0 ? actornames::kStand : actornames::kCrouch) << c.name;
        EXPECT_EQ(actor->wantedStance, c.wanted) << c.name;
        EXPECT_EQ(actor->selectedStance, c.wanted) << c.name << ": a refused stance is put back";
        EXPECT_FLOAT_EQ(actor->status.actionPoints, c.pointsAfter) << c.name;
        ASSERT_EQ(actor->actionQueue.size(), 1u) << c.name << ": the queued order waits";
        EXPECT_EQ(actor->actionQueue[0].command.opcode, NetCommand::TalkTo) << c.name;
    }
}

// The other actor stands in the way of the first 3.3-unit step and is in its walk action, so it
// may yet clear the way. Each blocked step only counts up and notes who is in the way; the planner
// is left alone until the fourth.
TEST_F(ActorStepTest, aMovingBlockerIsWaitedForThreeSteps) {
    Actor* other = place(Vector3(28.0f, 2.0f, 25.0f), 2);
    other->setAction(actornames::kWalk);
    // Without a brain: a failed re-plan far from the goal waits instead of stopping.
    actor->attached = EntityHandle();
    const Vector3 before = actor->worldPosition();
    for (int step = 1; step <= 3; ++step) {
        actor->stepAlongPath();
        EXPECT_EQ(actor->blockedTicks, step);
        EXPECT_EQ(actor->blocker, other->getHandle());
        EXPECT_EQ(actor->worldPosition(), before);
        EXPECT_FALSE(actor->pathPlanner->skipSearch) << "no re-plan while waiting";
    }
    actor->stepAlongPath();
    EXPECT_EQ(actor->blockedTicks, 4) << "then it goes round";
}

// The gap between the walls is cells 98 to 101, three wide. One actor of two cells fits but two
// side by side need four, so neither can pass the other. The walker stands just outside the mouth,
// which starts at x 26.
TEST_F(ActorStepTest, aCharacterWithABrainStepsBackOutOfAMutualBlockInACorridor) {
    // A corridor one character wide, its walls on both sides of the way east,
    // and a squadmate standing in it: there is no way round.
    ASSERT_NE(maptest::placeTile(world->map, 2, {104, 8, 88}, {200, 30, 98}), nullptr);
    ASSERT_NE(maptest::placeTile(world->map, 2, {104, 8, 101}, {200, 30, 112}), nullptr);
    Actor* other = place(Vector3(28.0f, 2.0f, 25.0f), 2);
    ASSERT_NE(liveEntity(actor->attached), nullptr) << "the walker thinks";
    const struct {
        const char* name;
        bool otherBlockedByUs;
        bool stepsBack;
    } cases[] = {
        // Each in the other's way would stand there for good.
        {"each blocks the other", true, true},
        {"only the squadmate blocks", false, false},
    };
    for (const auto& c : cases) {
        actor->remove();
        actor = place(Vector3(25.0f, 2.0f, 25.0f), 2);
        startMove();
        // Set after the walker is made anew, since its handle has to be the new one's for the
        // block to be mutual.
        other->blocker = c.otherBlockedByUs ? actor->getHandle() : EntityHandle();
        const Vector3 before = actor->worldPosition();
        actor->stepAlongPath();
        EXPECT_EQ(actor->blocker, other->getHandle()) << c.name;
        // In both cases the move ends; only the mutual block also shifts the walker, from x 25.0
        // to 24.5, which gives the other room.
        EXPECT_FALSE(actor->isMoving()) << c.name << ": the brain orders the next move";
        if (c.stepsBack) {
            EXPECT_FLOAT_EQ(actor->worldPosition().x, before.x - 0.5f) << c.name << ": half a unit away";
            EXPECT_FLOAT_EQ(actor->worldPosition().z, before.z) << c.name;
        } else {
            EXPECT_EQ(actor->worldPosition(), before) << c.name;
        }
    }
}

// Puts the planner by hand into the state a failed re-plan leaves. The wall is placed after the
// plan was made and covers x 27.5 to 28.0, so the blocked position at 27.75 lies inside it. The
// think must then take the search as finished without using a node and go on to a step that waits.
TEST_F(ActorStepTest, aThinkAfterAFailedReplanSearchesNoMoreAndWaits) {
    // A wall where the failed re-plan was blocked.
    ASSERT_NE(maptest::placeTile(world->map, 2, {110, 8, 90}, {112, 30, 110}), nullptr);
    PathPlanner* planner = actor->pathPlanner.get();
    planner->skipSearch = true;
    planner->finished = false;
    planner->blockedPosition = Vector3(27.75f, 2.0f, 25.0f);
    const std::int32_t nodes = planner->nodesUsed;
    const Vector3 before = actor->worldPosition();
    actor->thinkMovement();
    // Has to hold before `planner` is read again, because the raw pointer does not keep the
    // planner alive.
    ASSERT_EQ(actor->pathPlanner.get(), planner);
    EXPECT_TRUE(planner->searchFinished());
    EXPECT_EQ(planner->nodesUsed, nodes) << "no search slice";
    EXPECT_EQ(actor->blockedTicks, 1) << "the step that follows waits";
    EXPECT_EQ(actor->worldPosition(), before);
}

// The step adds one to the count and tries again when it reaches 30 less the actor's index modulo
// 6, so actors blocked together retry at counts spread from 25 to 30. With index 8 the offset is 2
// and the retry comes at 28: the round starting from 26 reaches 27 and waits, the one starting
// from 27 retries.
TEST_F(ActorStepTest, aWaitingActorRetriesAFreshMoveEveryThirtyThinksByItsIndex) {
    // A wall where the failed re-plan was blocked.
    ASSERT_NE(maptest::placeTile(world->map, 2, {110, 8, 90}, {112, 30, 110}), nullptr);
    const std::int32_t offset = static_cast<std::int32_t>(actor->tileId % 6);
    const std::int32_t retryAt = 30 - offset;
    // The waiting round comes first, because the retry replaces the planner.
    for (std::int32_t before : {retryAt - 2, retryAt - 1}) {
        PathPlanner* planner = actor->pathPlanner.get();
        planner->skipSearch = true;
        planner->blockedPosition = Vector3(27.75f, 2.0f, 25.0f);
        // Marks the planner as a re-plan's: a fresh move's planner smooths its
        // path. (The fresh planner may take the old one's freed memory, so its
        // address tells nothing.)
        planner->noSmoothing = true;
        actor->blockedTicks = before;
        actor->stepAlongPath();
        ASSERT_NE(actor->pathPlanner, nullptr) << "blocked ticks " << before + 1;
        const bool retried = !actor->pathPlanner->noSmoothing;
        EXPECT_EQ(retried, before + 1 == retryAt) << "blocked ticks " << before + 1;
    }
}

// The actor faces along positive z, so a push the same way throws it forward and the opposite push
// throws it back. The fall is carried by a separate Physics entity attached to the actor, exactly
// one for each fall.
TEST_F(ActorMovementTest, aFallOffALadderFacesThePushOrAgainstIt) {
    const struct {
        Vector3 push;
        const char* action;
    } cases[] = {{{0.0f, 0.0f, 1.0f}, "Fallforward"}, {{0.0f, 0.0f, -1.0f}, "Fallback"}};
    for (const auto& c : cases) {
        actor->faceAlong(Vector3(0.0f, 0.0f, 1.0f));
        actor->setAction(String("Climbup"));
        EXPECT_EQ(actor->fallOffLadder(c.push), 0.0f);
        EXPECT_EQ(actor->currentAction, c.action);
        EXPECT_FLOAT_EQ(actor->unconsciousTime, 1.5f);
        EXPECT_EQ(actor->farCorner.y - actor->position.y, 2) << "the lying box";
        int carriers = 0;
        for (const auto& slot : theWorld->table()) {
            auto* fall = dynamic_cast<Physics*>(slot.entity);
            // The table can still hold entities marked as deleted, so those are passed over, as
            // are carriers of anything else.
            if (fall == nullptr || fall->deleted || fall->attached != actor->getHandle()) continue;
            ++carriers;
            EXPECT_EQ(fall->physicsFlags, 0x1B) << "collide, gravity and the caller bits: it falls until it lands";
            // Taken away so that the next case counts only its own carrier.
            fall->remove();
        }
        EXPECT_EQ(carriers, 1);
        // Refits the box to the posture, so the height of 2 in the next case has to come from its
        // own fall.
        actor->applyPostureBox(false);
    }
}

// A trail needs hit points below a tenth of the maximum. With 50 that is 5, so 5 itself still
// leaves none and 4 does. The drops are random, about 200 / 9 = 22 for 200 steps, and the wide
// bounds of 5 and 60 keep chance from failing the test.
TEST_F(ActorMovementTest, aBadlyWoundedWalkerLeavesBloodTrailsUnderItAndAHealthyOneNone) {
    testsupport::WarningCapture quiet;
    writeSprite("sprites/impactfx/BloodTrails.spr", {{"default", {0, 1, 2, 3, 4, 5, 6}}}, 7, 1);
    world->gameSettings.violenceLevel = 2;
    actor->sheet.current.derived[Derived::MaxHitPoints] = 50;
    // Counts the trails and removes them on the way, so a second call counts only new ones. That
    // is why the last case keeps the result in `n` instead of asking twice.
    const auto trails = [&] {
        int n = 0;
        for (const auto& slot : theWorld->table()) {
            auto* fx = dynamic_cast<CombatFX*>(slot.entity);
            if (fx == nullptr || fx->deleted) continue;
            EXPECT_EQ(fx->type, CombatFX::kBloodTrail);
            EXPECT_EQ(fx->worldPosition(), actor->worldPosition()) << "under the walker";
            ++n;
            fx->remove();
        }
        return n;
    };
    for (std::int32_t hitPoints : {50, 5, 4}) {
        actor->status.hitPoints = hitPoints;
        for (int i = 0; i < 200; ++i) actor->drawBloodTrailChance();
        if (hitPoints >= 5) {
            EXPECT_EQ(trails(), 0) << "a tenth of its hit points or more: no trail";
        } else {
            // About one step in nine.
            const int n = trails();
            EXPECT_TRUE(quiet.lines().empty());
            EXPECT_GT(n, 5);
            EXPECT_LT(n, 60);
        }
    }
}

// With no plan the answer is the actor's own position. With one it is the corner cell turned back
// into units: 30.0 * 4 - 1 = 119, and 119 / 4 = 29.75.
TEST_F(ActorMovementTest, theDestinationOfAMove) {
    EXPECT_EQ(actor->getMoveDestination(), actor->worldPosition());
    actor->moveTo(Vector3(30.0f, 2.0f, 25.0f), false, 0.0f, 1.0f, 0);
    for (int i = 0; i < 20 && !actor->pathPlanner->finished; ++i) actor->pathPlanner->runSlice();
    const Vector3 end = actor->getMoveDestination();
    EXPECT_FLOAT_EQ(end.x, 29.75f) << "the final waypoint is the box's corner cell";
    EXPECT_FLOAT_EQ(end.z, 24.75f);
}

}  // namespace

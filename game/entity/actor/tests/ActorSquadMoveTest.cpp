/*
 * Lets a computer player's controller send a one-man squad round and checks where the actor goes.
 * initController() turns the move type into a list of nodes and gives the actor its first
 * waypoint; the world's ticks then run the brain, which walks to the goal and takes the next node
 * on arrival. The tests cover a zone's perimeter, a route of placed waypoints and standing still.
 * Game data, player, actor, brain and controller all have to be linked before initController() is
 * called.
 */
#include <gtest/gtest.h>

#include "engine/map/tests/MapTestScene.h"
#include "game/core/GameData.h"
#include "game/entity/WayPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"

namespace {

/// A computer player's one-man squad with a brain, on a floor whose top is
/// at height 2, walking round the edge of a working zone.
class ActorSquadMoveTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        // The brain walks where its controller sends it when wandering is its strongest demeanour.
        GameData& data = gameData();
        data.natures = {String("Default")};
        data.demeanours = {String("Attack"),         String("MoveFlee"),       String("MoveCover"),
                           String("MoveWander"),     String("MiscAssistHeal"), String("MiscEatCorpse"),
                           String("MiscLayTrap"),    String("MiscDisarmTrap"), String("MiscTriggerAlarm"),
                           String("MiscInvestigate")};
        // Parallel to the demeanours above: the 3 at index 3 belongs to "MoveWander" and outweighs
        // the zeros.
        data.startingDemeanours = {0, 0, 0, 3, 0, 0, 0, 0, 0, 0};
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
        world->map.setPlayArea(Box3(0, 0, 0, 256, 0, 256));
        worldtest::makePlayers(*world, 3, {1});
        actor = Actor::createRegistered();
        giveSprite(*actor, "sprites/mover.spr",
                   {{"StandWalk", {0, 1}}, {"StandRun", {0, 1}}, {"StandClimbup", {0, 1}}, {"StandClimb", {0, 1}},
                    {"StandFallforward", {0, 1}}, {"StandFallback", {0, 1}}},
                   1.0f);
        actor->playerIndex = 2;
        actor->status.hitPoints = 10;
        actor->posture = actornames::kStand;
        actor->standHeight = 9;
        actor->setWorldPosition(Vector3(25.0f, 2.0f, 25.0f));
        actor->drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
        // Map cells are a quarter of a world unit. 25 * 4 is 100, and the drawing offset of -0.25
        // takes off one cell, giving 99; the body then spans cells 99 to 101, centred on its world
        // position. The height of 8 is the floor's top, 2 * 4.
        actor->position = Integer3(99, 8, 99);
        actor->farCorner = actor->position + Integer3(2, 9, 2);
        actor->sheet.current.derived[Derived::MaxActionPoints] = 10;
        actor->sheet.current.derived[Derived::MaxCarryWeight] = 100;
        actor->updateMapCells();
        // The actor may come with a brain of its own.
        auto* brain = dynamic_cast<BaseAI*>(world->lookup(actor->attached));
        if (brain == nullptr) brain = BaseAI::createRegistered();
        brain->attached = actor->getHandle();
        actor->attached = brain->getHandle();
        world->players[2].squad.push_back(actor->getHandle());
        controller = Controller::createRegistered();
        controller->playerIndex = 2;
        world->players[2].controller = controller->getHandle();
    }

    void TearDown() override {
        gameData().resetForTests();
        PersistTest::TearDown();
    }

    // Does the clock's part of the main loop. The time is worked out from the tick count and not
    // added up, so rounding errors do not accumulate over thousands of ticks.
    void runTicks(int count) {
        for (int i = 0; i < count; ++i) {
            world->tick();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    }

    Actor* actor = nullptr;
    Controller* controller = nullptr;
};

TEST_F(ActorSquadMoveTest, aPatrollingSquadWalksItsPerimeterRouteThroughTheTicks) {
    Zone yard;
    yard.name = String("Yard");
    yard.x0 = 20.0f, yard.y0 = 0.0f, yard.z0 = 20.0f, yard.x1 = 40.0f, yard.y1 = 2.0f, yard.z1 = 40.0f;
    world->zones.push_back(yard);
    controller->workingZone.name = yard.name;
    controller->moveType = String("PerimeterZone");
    controller->initController();
    ASSERT_EQ(controller->nodes.size(), 8u);
    // The actor at (25, 25) is 5 off on x and on z from (30, 20), a squared distance of 50. The
    // zone's corner (20, 20) is just as far, so the order of the nodes decides.
    EXPECT_EQ(actor->getWaypointIndex(), 5) << "the first of the nearest corners, (30, 2, 20)";
    EXPECT_EQ(actor->getMoveGoal(), Vector3(30.0f, 2.0f, 20.0f));

    const Vector3 start = actor->worldPosition();
    bool reachedFirst = false;
    // At most 4000 ticks, looked at every 10. Node 6 has to be seen on the way, so that a jump
    // straight to 7 would not pass.
    for (int i = 0; i < 400 && actor->getWaypointIndex() != 7; ++i) {
        runTicks(10);
        reachedFirst = reachedFirst || actor->getWaypointIndex() == 6;
    }
    EXPECT_NE(actor->worldPosition(), start) << "it walked";
    EXPECT_TRUE(reachedFirst) << "it arrived at its corner and took the next node";
    EXPECT_EQ(actor->getWaypointIndex(), 7);
}

TEST_F(ActorSquadMoveTest, aSquadOnWaypointsWalksTheRoutesOfThePlacedWayPoints) {
    // Three points of the route "beat", numbered out of placement order; 2 loops back to 0.
    const struct {
        std::int32_t index;
        const char* next;
        Vector3 at;
    } points[] = {{1, "2", Vector3(35.0f, 2.0f, 35.0f)},
                  {0, "1", Vector3(35.0f, 2.0f, 25.0f)},
                  {2, "0", Vector3(25.0f, 2.0f, 35.0f)}};
    for (const auto& p : points) {
        WayPoint* point = WayPoint::createRegistered();
        point->waypointIndex = p.index;
        point->nextWaypointList = String(p.next);
        point->setWorldPosition(p.at);
        // Cells again, four to a world unit: x 35 becomes 140 and height 2 becomes 8. Position,
        // corner, map cells and tag are all set before start() is called.
        point->position = Integer3(static_cast<std::int32_t>(p.at.x * 4), static_cast<std::int32_t>(p.at.y * 4),
                                   static_cast<std::int32_t>(p.at.z * 4));
        point->farCorner = point->position + Integer3(1, 1, 1);
        point->updateMapCells();
        point->setTagName(String("beat"));
        point->start();
    }
    controller->moveType = String("Waypoints");
    controller->moveTargetTag = String("beat");
    controller->initController();
    ASSERT_EQ(controller->nodes.size(), 3u);
    EXPECT_EQ(controller->nodes[0].position, Vector3(35.0f, 2.0f, 25.0f)) << "sorted by the points' indices";
    EXPECT_EQ(controller->nodes[2].next, std::vector<std::int32_t>{0});

    bool reachedSecond = false;
    // Node 2 counts only after node 1 was seen. The actor starts 10 units from both node 0 and
    // node 2, so an index of 2 alone would not prove that the route was walked.
    for (int i = 0; i < 600 && !(reachedSecond && actor->getWaypointIndex() == 2); ++i) {
        runTicks(10);
        reachedSecond = reachedSecond || actor->getWaypointIndex() == 1;
    }
    EXPECT_TRUE(reachedSecond) << "it walked to the first point and took its successor";
    EXPECT_EQ(actor->getWaypointIndex(), 2) << "then the successor of that";
}

// The goal is the actor's own position, so even after 600 ticks the coordinates must be exactly
// equal, without any drift.
TEST_F(ActorSquadMoveTest, aStationarySquadStaysWhereItStands) {
    controller->moveType = String("Stationary");
    controller->initController();
    const Vector3 start = actor->worldPosition();
    runTicks(600);
    EXPECT_EQ(actor->worldPosition(), start);
    EXPECT_EQ(actor->getMoveGoal(), start);
}

}  // namespace

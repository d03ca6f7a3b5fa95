/*
 * Checks how an AI controller lays out routes for its squad and moves units along them. The
 * fixture makes player 1 a computer player, borrows that player's controller and fixes the play
 * area and the random seed. Tests then add units to the squad, let the controller build nodes from
 * a zone or from tagged waypoints, or write the nodes by hand, and read back the node, goal,
 * target and warnings that result. Random choices are checked by comparing the world's generator
 * with a copy advanced by the expected number of draws, so that copy has to be made before the
 * call under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/map/Box3.h"
#include "engine/math/Random.h"
#include "game/entity/ai/Controller.h"
#include "game/world/Player.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A squad member that keeps its route state and answers as the test sets it.
class RouteWalker : public Entity {
public:
    static RouteWalker* create(std::int32_t player, Vector3 at) {
        auto* w = static_cast<RouteWalker*>(Entity::setUpNewEntity(new RouteWalker(), Entity::classType(), true));
        w->playerIndex = player;
        w->place(at);
        return w;
    }
    /// A box one map unit wide and deep (radius 0.125), two high.
    void place(Vector3 at) {
        setWorldPosition(at);
        // Map coordinates are quarters of a world unit, cut towards zero: (7, 2, 0.5) gives the
        // corner (28, 8, 2) and the far corner (29, 10, 3). Both corners must follow the world
        // position, so a unit is moved with place and not with setWorldPosition alone.
        position = Integer3(static_cast<int>(at.x * 4), static_cast<int>(at.y * 4), static_cast<int>(at.z * 4));
        farCorner = position + Integer3(1, 2, 1);
    }
    bool isActor() override { return true; }
    bool isAlive() override { return alive; }
    bool isGunTurret() override { return turret; }
    std::int32_t getWaypointIndex() override { return node; }
    void setWaypointIndex(std::int32_t index) override { node = index; }
    Vector3 getMoveGoal() override { return goal; }
    void setMoveGoal(const Vector3& g) override { goal = g; }
    void deploy() override { deployed = true; }
    void withdraw() override { deployed = false; }
    bool isDeployed() override { return deployed; }
    // Standing room is granted everywhere, so a refused position is due to the controller's own
    // rules and not to the ground.
    bool canStandAt(const Vector3&, std::int32_t) override { return true; }
    bool alive = true;
    bool turret = false;
    // Starts out deployed so that a withdrawal shows as a change.
    bool deployed = true;
    // Minus one means that the unit holds no node; advanceNode then picks the nearest one.
    std::int32_t node = -1;
    Vector3 goal;
};

/// A waypoint as the controller reads it.
class Waypoint : public Entity {
public:
    static Waypoint* create(const char* tag, std::int32_t index, const char* next, Vector3 at) {
        auto* w = static_cast<Waypoint*>(Entity::setUpNewEntity(new Waypoint(), Entity::classType(), true));
        w->setWorldPosition(at);
        w->index = index;
        w->next = String(next);
        // A footprint other than the default is what makes the waypoint count as bound.
        w->footprint = MapFootprint{0, 0, 1, 1};
        w->tagName = String(tag);
        // The controller finds waypoints by tag through the world, so the name must be set before
        // it is registered here.
        theWorld->addTagName(w->tagName, w->getHandle());
        return w;
    }
    /// The footprint only marks it as bound: the map never linked it.
    void remove() override {
        footprint = MapFootprint();
        Entity::remove();
    }
    // An object destroyed without remove needs the same clearing before the base destructor runs.
    ~Waypoint() override { footprint = MapFootprint(); }
    bool isWayPoint() override { return true; }
    std::int32_t getWaypointIndex() override { return index; }
    String getNextWaypointList() override { return next; }
    float getPauseTime() override { return pause; }
    std::int32_t index = 0;
    String next;
    float pause = 0.0f;
};

// Player 1 owns the controller under test, and player 2 supplies the foe. Units join the squad in
// the order of the member calls, which matters where a unit's node index equals its place in the
// squad.
class ControllerMoveTypesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (world->players.size() < 3) world->players.resize(3);
        for (std::int32_t i = 0; i < 3; ++i) world->players[static_cast<std::size_t>(i)].index = i;
        world->players[1].setControlType(Player::Computer);
        // Looked up after the control type is set, because becoming a computer player is what
        // gives player 1 its controller.
        controller = static_cast<Controller*>(world->lookup(world->players[1].controller));
        // The play area is in map units, so 400 stands for the world coordinate 100.
        world->map.setPlayArea(Box3(0, 0, 0, 400, 0, 400));
        world->getRandom().seed = 1234;
    }
    RouteWalker* member(Vector3 at) {
        RouteWalker* w = RouteWalker::create(1, at);
        world->players[1].squad.push_back(w->getHandle());
        return w;
    }
    Zone zone(float x0, float y0, float z0, float x1, float y1, float z1) {
        // Only the name and the box are filled in. The inside field keeps its default, under which
        // the box is an area to stay in.
        Zone z;
        z.name = String("Yard");
        z.x0 = x0, z.y0 = y0, z.z0 = z0, z.x1 = x1, z.y1 = y1, z.z1 = z1;
        return z;
    }
    /// The generator as it stands after the given draws from its present state.
    std::uint32_t seedAfter(int draws) {
        // Draws from a copy, so the world's generator does not move. Called after the action under
        // test, it would count from the wrong state.
        Random reference(world->getRandom().seed);
        for (int i = 0; i < draws; ++i) reference.next();
        return reference.seed;
    }

    // Members are built in this order and destroyed in reverse, so the world outlives the warning
    // capture.
    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
    Controller* controller = nullptr;
};

TEST_F(ControllerMoveTypesTest, thePerimeterIsARingOfEightNodesAndEachUnitTakesItsNearest) {
    RouteWalker* unit = member(Vector3(7.0f, 2.0f, 0.5f));
    // Set before the zone, because setWorkingZone builds the nodes for the move type in force at
    // that moment.
    controller->moveType = String("PerimeterZone");
    // One draw resets the unit; the nearest node needs none.
    const std::uint32_t expected = seedAfter(1);
    controller->setWorkingZone(zone(0, 0, 0, 8, 2, 4));
    EXPECT_EQ(world->getRandom().seed, expected);
    // Corners and side midpoints in turn, at the zone's top height of 2. Node 1 has x = (0 + 8) /
    // 2 = 4, and node 3 has z = (0 + 4) / 2 = 2.
    const Vector3 ring[8] = {{0, 2, 4}, {4, 2, 4}, {8, 2, 4}, {8, 2, 2}, {8, 2, 0}, {4, 2, 0}, {0, 2, 0}, {0, 2, 2}};
    ASSERT_EQ(controller->nodes.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(controller->nodes[i].position, ring[i]) << i;
        // Node 7 leads back to node 0, since (7 + 1) % 8 is 0, which closes the ring.
        EXPECT_EQ(controller->nodes[i].next, std::vector<std::int32_t>{static_cast<std::int32_t>((i + 1) % 8)}) << i;
        EXPECT_TRUE(controller->nodes[i].waypoint.isNull());
    }
    // From (7, 2, 0.5) the squared distance to node 4 is 1 + 0.25 = 1.25, against 3.25 to node 3
    // and 9.25 to node 5.
    EXPECT_EQ(unit->node, 4);
    EXPECT_EQ(unit->goal, Vector3(8, 2, 0));
}

TEST_F(ControllerMoveTypesTest, aPerimeterPatrolArrivesOnAZoneFarTallerThanTheUnits) {
    RouteWalker* unit = member(Vector3(8.0f, 0.0f, 0.0f));
    controller->moveType = String("PerimeterZone");
    controller->mobility = 10;
    // The zone's top is at 40, while the arrival radius on a route stops at 6. With a goal left at
    // that height, a unit on the ground could stand on its corner and never count as arrived.
    controller->setWorkingZone(zone(0, 0, 0, 8, 40, 4));
    ASSERT_EQ(unit->node, 4);
    EXPECT_EQ(unit->goal.y, 0.0f) << "the goal at the unit's own height";
    Vector3 target;
    controller->chooseMoveTarget(unit->getHandle(), target);
    EXPECT_EQ(unit->node, 5) << "standing on its node's corner it has arrived";
    EXPECT_EQ(unit->goal, Vector3(4, 0, 0));
    // Mobility 10 covers the 4 units to the next corner in one step, so target and goal agree.
    EXPECT_EQ(target, unit->goal);
}

TEST_F(ControllerMoveTypesTest, anEmptyNextListEndsTheRouteAndTheNextStepTakesTheNearestNode) {
    // Created in reverse, so the nodes come out in order only if the controller sorts them.
    Waypoint::create("route", 1, "", Vector3(20, 0, 0));
    Waypoint::create("route", 0, "1", Vector3(0, 0, 0));
    RouteWalker* unit = member(Vector3(18, 0, 0));
    controller->moveType = String("Waypoints");
    controller->setMoveTargetTag(String("route"));
    ASSERT_EQ(controller->nodes.size(), 2u);
    EXPECT_EQ(controller->nodes[0].position, Vector3(0, 0, 0)) << "sorted by their index";
    EXPECT_EQ(controller->nodes[0].next, std::vector<std::int32_t>{1});
    EXPECT_TRUE(controller->nodes[1].next.empty());
    EXPECT_EQ(warnings.count(), 0u) << "a clean route warns of nothing";

    // Placed on the last node by hand so that the next advance meets the empty list. The advance
    // after that measures from x = 18, which is 2 from node 1 and 18 from node 0.
    unit->node = 1;
    EXPECT_TRUE(controller->advanceNode(unit->getHandle()));
    EXPECT_EQ(unit->node, -1);
    EXPECT_TRUE(controller->advanceNode(unit->getHandle()));
    EXPECT_EQ(unit->node, 1) << "the nearest node";
}

TEST_F(ControllerMoveTypesTest, badWaypointsAreReportedAndKept) {
    Waypoint::create("route", 0, "0x1 7", Vector3(1, 0, 2));
    Waypoint::create("route", 5, "", Vector3(3, 0, 4));
    Waypoint* unbound = Waypoint::create("route", 2, "", Vector3());
    // Without a footprint the waypoint is unbound and gets no node, so three waypoints give two
    // nodes. The wrong index 5 and the next node 7 are only warned about.
    unbound->footprint = MapFootprint();
    member(Vector3());
    controller->moveWaypoints(String("route"));
    ASSERT_EQ(controller->nodes.size(), 2u);
    EXPECT_EQ(controller->nodes[0].next, (std::vector<std::int32_t>{1, 7})) << "hexadecimal is read";
    EXPECT_TRUE(warnings.contains("Object tagged: route, is not a bound waypoint."));
    // Locations are printed in map units: (3, 0, 4) times 4 is (12, 0, 16).
    EXPECT_TRUE(warnings.contains("Waypoint index: 5 should be: 1, in list: route. Location(12, 0, 16)"));
    EXPECT_TRUE(
        warnings.contains("Waypoint list route, node: 0. Next node 7 is larger than the list. Location(4, 0, 8)"));

    // A tag that nothing carries empties the node list instead of leaving the earlier route in
    // place.
    controller->moveWaypoints(String("nothing"));
    EXPECT_TRUE(warnings.contains("Controller: 1, has no waypoints"));
    EXPECT_TRUE(controller->nodes.empty());
}

TEST_F(ControllerMoveTypesTest, randomWaypointsStayOnASingleNodeAndAlternateBetweenTwo) {
    Waypoint::create("pick", 0, "", Vector3(0, 0, 0));
    RouteWalker* unit = member(Vector3(1, 0, 0));
    controller->moveRandomWaypoints(String("pick"));
    ASSERT_EQ(controller->nodes.size(), 1u);
    for (int i = 0; i < 4; ++i) {
        // Worked out anew in each round, since the step before has moved the generator.
        const std::uint32_t expected = seedAfter(1);
        EXPECT_TRUE(controller->advanceNode(unit->getHandle()));
        EXPECT_EQ(unit->node, 0);
        EXPECT_EQ(world->getRandom().seed, expected) << "one draw a step";
    }
    Waypoint::create("pick", 1, "", Vector3(9, 0, 0));
    controller->moveRandomWaypoints(String("pick"));
    ASSERT_EQ(controller->nodes.size(), 2u);
    // The loop below needs a unit that is already on node 0 or 1, because from -1 it would ask for
    // node 2. This step puts it there, whatever the rebuilt route left behind.
    controller->advanceNode(unit->getHandle());
    for (int i = 0; i < 6; ++i) {
        const std::int32_t before = unit->node;
        controller->advanceNode(unit->getHandle());
        EXPECT_EQ(unit->node, 1 - before);
    }
}

TEST_F(ControllerMoveTypesTest, theArrivalRadiusIsAThirdOfTheSegmentWithinTwoAndSix) {
    RouteWalker* unit = member(Vector3());
    // A third of 3 is 1, raised to 2; a third of 12 is 4; a third of 30 is 10, cut to 6.
    const struct {
        float segment;
        float radius;
    } cases[] = {{3.0f, 2.0f}, {12.0f, 4.0f}, {30.0f, 6.0f}};
    for (const auto& c : cases) {
        controller->nodes.clear();
        controller->nodes.push_back(WaypointNode{Vector3(), Vector3(0, 0, 0), {1}, EntityHandle()});
        controller->nodes.push_back(WaypointNode{Vector3(), Vector3(0, 0, c.segment), {0}, EntityHandle()});
        // A unit heading for node 1 is on the segment from node 0, whose length is the z of node
        // 1.
        unit->node = 1;
        EXPECT_FLOAT_EQ(controller->getArrivalRadius(unit->getHandle()), c.radius) << c.segment;
    }
    controller->nodes.clear();
    // Without nodes the two calls measure the zone differently. This 6 by 1 by 3 box gives a
    // segment length of 5 but a radius of 3, so the radius is not a third of that length here.
    controller->workingZone = zone(0, 0, 0, 6, 1, 3);
    EXPECT_FLOAT_EQ(controller->getArrivalRadius(unit->getHandle()), 3.0f) << "no route: the zone's size";
    EXPECT_FLOAT_EQ(controller->getSegmentLength(-1), 5.0f);
}

TEST_F(ControllerMoveTypesTest, mobilityDecidesHowFarTowardsTheGoalAUnitSteps) {
    controller->setWorkingZone(zone(0, 0, 0, 100, 10, 100));
    controller->moveType = String("PerimeterZone");
    RouteWalker* unit = member(Vector3(10.0f, 0.0f, 10.0f));
    // The goal 18.125 away: 18 from the unit's near edge.
    const Vector3 goal(28.125f, 0.0f, 10.0f);
    // Mobility 10 reaches the goal and returns 1. Mobility 4 returns 4 / 10 = 0.4 and stops 8
    // units along, so the result is not the share of the way covered, which would be about 0.44.
    const struct {
        std::int32_t mobility;
        Vector3 target;
        float result;
    } cases[] = {{10, goal, 1.0f}, {4, Vector3(18.0f, 0.0f, 10.0f), 0.4f}};
    for (const auto& c : cases) {
        controller->mobility = c.mobility;
        controller->nodes.assign(2, WaypointNode{Vector3(), goal, {0}, EntityHandle()});
        // Moving node 0 away makes the segment to node 1 about 91.8 long, and so the arrival
        // radius 6. The goal is some 18 away, so the unit has not arrived and a step is worked
        // out.
        controller->nodes[0].position = Vector3(10.0f, 0.0f, 100.0f);
        unit->node = 1;
        unit->goal = goal;
        Vector3 target;
        EXPECT_FLOAT_EQ(controller->chooseMoveTarget(unit->getHandle(), target), c.result) << c.mobility;
        EXPECT_NEAR(target.x, c.target.x, 1e-4f) << c.mobility;
        EXPECT_EQ(target.z, c.target.z) << c.mobility;
    }
    Vector3 target;
    // A goal at the unit's own spot counts as arrived. Node 1 then names only itself as next, so
    // the unit stays, yet choosing from a list of one still costs a draw.
    unit->goal = unit->worldPosition();
    const std::uint32_t expected = seedAfter(1);
    controller->nodes[1].next = {1};
    EXPECT_EQ(controller->chooseMoveTarget(unit->getHandle(), target), 0.0f) << "arrived, and the node stays";
    EXPECT_EQ(target, unit->worldPosition());
    EXPECT_EQ(world->getRandom().seed, expected) << "one draw for the next node";
}

TEST_F(ControllerMoveTypesTest, thePositionRule) {
    RouteWalker* unit = member(Vector3());
    controller->workingZone = zone(10, 0, 10, 20, 5, 20);
    const Vector3 inZone(15, 1, 15), outOfZone(30, 1, 30), offMap(-1, 1, 15);
    EXPECT_TRUE(controller->isPositionAllowed(unit->getHandle(), outOfZone, false)) << "the zone may be left";
    EXPECT_FALSE(controller->isPositionAllowed(unit->getHandle(), offMap, true));
    // The far edge is 400 / 4 = 100, which already counts as off the map; passing true does not
    // lift the map limit.
    EXPECT_FALSE(controller->isPositionAllowed(unit->getHandle(), Vector3(100, 1, 15), true)) << "the bound is open";
    // From here on the zone binds the unit, and passing true as the last argument lifts that
    // limit.
    controller->neverLeaveZone = true;
    EXPECT_TRUE(controller->isPositionAllowed(unit->getHandle(), inZone, false));
    EXPECT_FALSE(controller->isPositionAllowed(unit->getHandle(), outOfZone, false));
    EXPECT_TRUE(controller->isPositionAllowed(unit->getHandle(), outOfZone, true));
    // Zero turns the zone round: (15, 1, 15) in the box is now refused and (30, 1, 30) passes.
    controller->workingZone.inside = 0;
    EXPECT_FALSE(controller->isPositionAllowed(unit->getHandle(), inZone, false)) << "an exclusion zone";
    EXPECT_TRUE(controller->isPositionAllowed(unit->getHandle(), outOfZone, false));

    unit->turret = true;
    // An ordinary unit may take this point, while a turret is refused it even with true.
    EXPECT_FALSE(controller->isPositionAllowed(unit->getHandle(), outOfZone, true));
    unit->turret = false;
    controller->moveType = String("Stationary");
    // With this move type and priority even the unit's present position is refused.
    controller->moveTypePriority = 9;
    for (const Vector3& p : {inZone, outOfZone, unit->worldPosition()}) {
        EXPECT_FALSE(controller->isPositionAllowed(unit->getHandle(), p, true));
    }
}

TEST_F(ControllerMoveTypesTest, deactivateWithdrawsAndStationaryRedeploysAndHolds) {
    RouteWalker* a = member(Vector3(3, 0, 4));
    RouteWalker* b = member(Vector3(6, 0, 8));
    // The third vector is the direction b faces, which moveStationary is expected to copy into b's
    // node.
    b->orientation = Matrix3(Vector3(0, 0, 1), Vector3(0, 1, 0), Vector3(-1, 0, 0));
    controller->moveDeactivate();
    EXPECT_FALSE(a->deployed);
    EXPECT_FALSE(b->deployed);
    // The centre is the mean of the two positions: (3 + 6) / 2 = 4.5 and (4 + 8) / 2 = 6.
    EXPECT_EQ(controller->squadCentre, Vector3(4.5f, 0, 6));
    controller->moveStationary();
    EXPECT_TRUE(a->deployed);
    EXPECT_TRUE(b->deployed);
    ASSERT_EQ(controller->nodes.size(), 2u);
    EXPECT_EQ(b->node, 1);
    EXPECT_EQ(b->goal, b->worldPosition());
    EXPECT_EQ(controller->nodes[1].facing, Vector3(-1, 0, 0));
    EXPECT_EQ(controller->getFacing(b->getHandle()), Vector3(-1, 0, 0));
    EXPECT_EQ(controller->nodes[1].next, std::vector<std::int32_t>{-1});

    Vector3 target;
    EXPECT_EQ(controller->chooseMoveTarget(b->getHandle(), target), 0.0f) << "at its spot";
    // Three units from the node is enough for the controller to send the unit back.
    b->place(Vector3(9, 0, 8));
    EXPECT_EQ(controller->chooseMoveTarget(b->getHandle(), target), 1.0f) << "pushed away: back to the spot";
    EXPECT_EQ(target, Vector3(6, 0, 8));
}

TEST_F(ControllerMoveTypesTest, theThreeFleeCandidates) {
    RouteWalker* unit = member(Vector3(50, 3, 50));
    RouteWalker* foe = RouteWalker::create(2, Vector3(47, 0, 46));
    controller->rememberThreat(foe->getHandle(), 5, false);
    controller->workingZone = zone(0, 0, 0, 400, 10, 400);
    // Without this flag the zone would not bind, and the first candidate would be taken in the
    // later rows too.
    controller->neverLeaveZone = true;
    // Away from the foe: n = (0.6, 0.6, 0.8) / |..|, height kept by the first candidate only.
    const Vector3 d = (unit->worldPosition() - foe->worldPosition()).normalised();
    // The direction is (3, 3, 4) / 5.83, so 30 units along it are about (15.4, 15.4, 20.6). In the
    // second row x = 65.4 breaks the limit of 60, while (34.6, 18.4, 70.6) fits. The third row
    // refuses both, and (65.4, 18.4, 29.4) is returned although it is outside the zone as well.
    const struct {
        const char* name;
        Zone allowed;
        Vector3 expected;
    } cases[] = {
        {"first", zone(0, 0, 0, 400, 10, 400), Vector3(50 + 30 * d.x, 3, 50 + 30 * d.z)},
        {"second reverses x", zone(0, 0, 0, 60, 20, 400), Vector3(50 - 30 * d.x, 3 + 30 * d.y, 50 + 30 * d.z)},
        {"third reverses z, untested", zone(0, 0, 0, 1, 1, 1), Vector3(50 + 30 * d.x, 3 + 30 * d.y, 50 - 30 * d.z)},
    };
    for (const auto& c : cases) {
        controller->workingZone = c.allowed;
        Vector3 p;
        EXPECT_EQ(controller->findFleePoint(unit->getHandle(), p), 1.0f) << c.name;
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.name;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.name;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.name;
    }
    foe->place(unit->worldPosition());
    Vector3 p;
    EXPECT_EQ(controller->findFleePoint(unit->getHandle(), p), 1.0f) << "one spot: no direction, no division";
    EXPECT_EQ(p, unit->worldPosition());
    // The point still holds the unit's position from the call before, so the zero vector shows
    // that a search without threats writes its output too.
    controller->threats.clear();
    EXPECT_EQ(controller->findFleePoint(unit->getHandle(), p), 0.0f);
    EXPECT_EQ(p, Vector3());
}

TEST_F(ControllerMoveTypesTest, pausesByNodeAndMoveType) {
    Waypoint* stop = Waypoint::create("route", 0, "", Vector3(0, 0, 0));
    stop->pause = 7.0f;
    Waypoint::create("route", 1, "", Vector3(9, 0, 0));
    RouteWalker* unit = member(Vector3(1, 0, 0));
    controller->mobility = 6;
    controller->moveWaypoints(String("route"));
    unit->node = 0;
    EXPECT_EQ(controller->getPauseTime(unit->getHandle()), 7.0f);
    // This waypoint has a pause of 0, so the time comes from mobility instead: 20 - 2 x 6 = 8.
    unit->node = 1;
    EXPECT_EQ(controller->getPauseTime(unit->getHandle()), 8.0f) << "20 - 2 x mobility";
    controller->moveType = String("Stationary");
    controller->randMove = true;
    // A copy of the generator, taken before the call, predicts the draw. The range 10 to 30 times
    // 0.1 gives a pause between 1 and 3.
    Random reference(world->getRandom().seed);
    const float expected = reference.range(10.0f, 30.0f) * 0.1f;
    EXPECT_FLOAT_EQ(controller->getPauseTime(unit->getHandle()), expected);
}

}  // namespace

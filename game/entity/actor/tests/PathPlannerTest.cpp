/*
 * Exercises an actor's path search on small tile worlds: finding a plan, straightening it, cutting
 * and re-planning it, walking along it, and saving it. Building a planner with a start and goal
 * already runs the first slice, and runSlice then goes on until finished is set. Other tests use
 * the short constructor and fill waypoints, current and goal by hand, so that one step can be
 * checked without a search. Cells are map units, four to a world unit, while radii, distances and
 * positions for following are in world units. A saved game holds the plan record first and the
 * search record after it, and must be read in that order. Cost lowering, the node index and the
 * node pool are also tested alone, the first two against plain reference versions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/actor/PathPlanner.h"
#include "game/entity/actor/tests/PathMover.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"

namespace {

using pathtest::kMoverSize;
using testsupport::ByteBuilder;
using worldtest::ScopedWorld;

// The low corner of the mover's box, not its centre: the box covers 100 to 104 in x and z and 8 to
// 16 in y. In world units this is (25, 2, 25), the position the following tests pass in.
const Integer3 kStart(100, 8, 100);

/// A world with one floor under the whole first region, the mover's level at y 8.
class PathPlannerTest : public ::testing::Test {
protected:
    // The floor tile spans y 6 to 8, so a box whose low corner is at y 8 stands exactly on its
    // top.
    void SetUp() override { ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr); }

    // A failed ASSERT here returns only from this helper; the calling test is marked failed but
    // runs on.
    void wall(Integer3 p, Integer3 q) { ASSERT_NE(maptest::placeTile(world->map, 2, p, q), nullptr); }

    // With the default slice of 850 and limit of 4000, a short search finishes inside the
    // constructor. Tests that need an unfinished search pass a small slice instead.
    static std::unique_ptr<PathPlanner> plan(const Integer3& goal, std::int32_t slice = 850, std::int32_t limit = 4000,
                                             bool partial = false, float radius = 0.0f) {
        return std::make_unique<PathPlanner>(kStart, goal, kMoverSize, nullptr, slice, limit, partial, radius, false,
                                             false, false);
    }

    /// Runs slices as the actor's think does until the search has finished.
    static void finish(PathPlanner& p) {
        // The guard turns a search that never ends into a failed assertion instead of a hanging
        // test run.
        for (int guard = 0; !p.finished && guard < 1000; ++guard) p.runSlice();
        ASSERT_TRUE(p.finished);
    }

    // Planners are not handed this world as an argument, yet they search its tiles, so it has to
    // stay alive for as long as a test's planners run. Each test gets a new fixture and with it an
    // empty world.
    ScopedWorld world;
};

TEST_F(PathPlannerTest, shortPlansOnOpenFloor) {
    // The expected lists show which cells a plan keeps. Going from x 100 to x 103 yields only 102
    // and 103, without the start or 101, whereas a goal one cell away keeps the start as its first
    // waypoint. A goal equal to the start gives one waypoint that already counts as reached.
    const struct {
        const char* name;
        Integer3 goal;
        bool noSmoothing;
        std::vector<Integer3> expected;
        bool atEnd;
    } cases[] = {
        {"goal is the start", kStart, false, {kStart}, true},
        {"one cell away", {101, 8, 100}, false, {kStart, {101, 8, 100}}, false},
        {"three cells straight", {103, 8, 100}, true, {{102, 8, 100}, {103, 8, 100}}, false},
        {"three cells straight, straightened", {103, 8, 100}, false, {{102, 8, 100}, {103, 8, 100}}, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<PathPlanner> p;
        if (c.noSmoothing) {
            // A re-plan of an empty plan searches for the requested goal without straightening.
            p = std::make_unique<PathPlanner>(kMoverSize, nullptr, false);
            // The re-plan takes its target from this field, as no goal is among its arguments, so
            // it has to be set before the call.
            p->requestedGoal = c.goal;
            p->replan(kStart, 850, 850, 0, 0, 0.0f);
            EXPECT_TRUE(p->noSmoothing);
        } else {
            p = plan(c.goal);
        }
        finish(*p);
        EXPECT_EQ(p->waypoints, c.expected) << c.name;
        // Only the plan whose goal is the start is at its end straight away; the others still have
        // waypoints to walk to.
        EXPECT_EQ(p->isAtEnd(), c.atEnd) << c.name;
        EXPECT_FALSE(p->trapped) << c.name;
    }
}

TEST_F(PathPlannerTest, estimatesWeighEveryStepTenAndForgiveOneLevel) {
    auto p = plan(kStart);
    // The estimate is ten for each cell of x and z distance, plus ten for each level beyond the
    // first. From the goal (100, 8, 100), the cell (103, 10, 96) is 3 + 4 cells away and two
    // levels up, one of them forgiven: 70 + 10 = 80.
    const struct {
        Integer3 cell;
        std::int32_t h;
    } cases[] = {
        {{100, 10, 100}, 10}, {{100, 9, 100}, 0}, {{100, 7, 100}, 0}, {{103, 8, 96}, 70}, {{103, 10, 96}, 80},
    };
    for (const auto& c : cases) EXPECT_EQ(p->estimate(c.cell), c.h) << c.cell.x << "," << c.cell.y << "," << c.cell.z;
    // A purely vertical step costs 1, a straight one 8 even when it also climbs, and a diagonal
    // one 10. The estimate of ten per cell is above the straight cost of 8, so the estimate does
    // not guarantee that the plan found is the cheapest one.
    EXPECT_EQ(PathPlanner::stepCost({0, 0, 0}, {0, 1, 0}), 1);
    EXPECT_EQ(PathPlanner::stepCost({0, 0, 0}, {1, 1, 0}), 8);
    EXPECT_EQ(PathPlanner::stepCost({0, 0, 0}, {-1, 0, 1}), 10);
    // The key packs a cell so that comparing keys compares height, then x, then z. A change to the
    // packing must keep this order.
    EXPECT_LT(PathPlanner::cellKey({5, 1, 0}), PathPlanner::cellKey({0, 2, 0})) << "height orders first";
    EXPECT_LT(PathPlanner::cellKey({0, 1, 9}), PathPlanner::cellKey({1, 1, 0})) << "then x, then z";
}

TEST_F(PathPlannerTest, aCloseEnoughRadiusStopsWithinItsSquare) {
    // Radius 0.5: two cells, squared 4; the first node at squared distance below 4 ends it.
    auto p = plan({106, 8, 100}, 850, 4000, false, 0.5f);
    // The radius is turned into cells before squaring: 0.5 * 4 = 2, and 2 * 2 = 4.
    EXPECT_EQ(p->closeEnoughSq, 4);
    ASSERT_TRUE(p->finished);
    // The cell at x 104 is two away from the goal, and its square of 4 is not below 4, so the
    // search goes on to x 105, where the square is 1.
    EXPECT_EQ(p->finalWaypoint(), Integer3(105, 8, 100));
}

TEST_F(PathPlannerTest, aLimitOfOneSliceFinishesInTheFirstSlice) {
    // Walled in: no way to the goal, so the limit is what ends the search.
    wall({60, 8, 60}, {140, 20, 62});
    // The room leaves over 5000 places for the box to stand on its floor, far more than the 550
    // nodes allowed, so the search meets its limit before it runs out of cells.
    wall({60, 8, 140}, {140, 20, 142});
    wall({60, 8, 62}, {62, 20, 140});
    wall({138, 8, 62}, {140, 20, 140});
    for (bool partial : {false, true}) {
        // Slice and limit are equal, so the constructor's own slice uses up the whole allowance
        // and no runSlice call is needed.
        auto p = plan({200, 8, 200}, 550, 550, partial);
        EXPECT_TRUE(p->finished) << partial;
        EXPECT_EQ(p->nodesUsed, 550) << partial;
        // On reaching the limit, a partial search still leaves waypoints towards the goal, while a
        // full one leaves none, so an empty plan is how a caller sees the failure.
        EXPECT_EQ(p->waypoints.empty(), !partial) << partial;
        // A finished search gives back its nodes and open list in both outcomes; only the
        // waypoints outlive it.
        EXPECT_TRUE(p->openCount() == 0 && p->closedCount() == 0 && p->openList.empty()) << "released";
    }
}

TEST_F(PathPlannerTest, aSearchSpreadOverSlicesArrivesToo) {
    wall({90, 8, 110}, {120, 20, 112});
    // The slice is as large as the limit, so this search cannot be interrupted and must be
    // finished on return from the constructor.
    auto whole = plan({104, 8, 130}, 5000, 5000);
    ASSERT_TRUE(whole->finished);
    // Forty nodes are too few to get round the wall, which leaves the search open between slices.
    auto sliced = plan({104, 8, 130}, 40, 5000);
    EXPECT_FALSE(sliced->finished);
    finish(*sliced);
    // A slice that fills its budget drops the rest of that node's neighbours,
    // so the route may differ; both arrive.
    ASSERT_FALSE(whole->waypoints.empty());
    ASSERT_FALSE(sliced->waypoints.empty());
    EXPECT_EQ(sliced->finalWaypoint(), Integer3(104, 8, 130));
    EXPECT_EQ(whole->finalWaypoint(), Integer3(104, 8, 130));
    // The count runs on over all slices rather than starting again with each, which is what lets
    // the limit bound the whole search.
    EXPECT_GT(sliced->nodesUsed, 40);
}

TEST_F(PathPlannerTest, equalCostsGoToTheRouteFoundFirst) {
    // A wall centred on the mover's box: both ways round cost the same, and
    // the side met first (lower x) wins every tie.
    wall({90, 8, 106}, {114, 20, 108});
    auto p = plan({100, 8, 112}, 5000, 5000);
    // The wall spans x 90 to 114. Passing on the low side needs the box's corner at x 86, and on
    // the high side at x 114: 14 cells from x 100 either way, hence the equal costs.
    ASSERT_FALSE(p->waypoints.empty());
    for (const Integer3& w : p->waypoints) EXPECT_LE(w.x, 100) << w.x << "," << w.z;
}

TEST_F(PathPlannerTest, aStartWithNowhereToStepIsTrapped) {
    // A ring one cell wide around the mover's box, outside it.
    wall({99, 8, 99}, {105, 20, 100});
    wall({99, 8, 104}, {105, 20, 105});
    wall({99, 8, 100}, {100, 20, 104});
    wall({104, 8, 100}, {105, 20, 104});
    // The ring touches the box on all four sides, so a step of one cell in any direction would
    // overlap a wall.
    auto p = plan({120, 8, 100});
    EXPECT_TRUE(p->finished);
    // This flag tells a mover that cannot take even one step from one whose goal is merely out of
    // reach. The plan is empty and so counts as at its end.
    EXPECT_TRUE(p->trapped);
    EXPECT_TRUE(p->isAtEnd());
}

// ---- Cost propagation ---------------------------------------------------------------------

/// The propagation as the recursion it describes.
void lowerCostReference(PathNode* m, PathNode* newParent, std::int32_t newG) {
    // Only a strictly lower cost goes further. This ends the recursion on cycles, where coming
    // back round cannot give a lower cost, and on a tie it keeps the parent set first.
    if (newG >= m->g) return;
    m->g = newG;
    m->parent = newParent;
    // Successors are followed depth first and in list order, which decides the parent when two
    // routes lower a node to the same cost. An implementation with another order could match the
    // costs and still differ in parents.
    for (PathNode* s : m->successors) lowerCostReference(s, m, m->g + PathPlanner::stepCost(m->cell, s->cell));
}

// Builds the same random graph twice, lowers one copy by recursion and the other by lowerCost, and
// compares them node by node. Links may form cycles, repeat, or point a node at itself.
TEST(PathNodeTest, lowerCostMatchesTheRecursionOnGraphsWithCycles) {
    // The fixed seed makes the graphs the same on each run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        const int count = 40;
        std::vector<PathNode> a(count);
        std::vector<PathNode> b(count);
        for (int i = 0; i < count; ++i) {
            const Integer3 cell(static_cast<int>(random() % 5), static_cast<int>(random() % 2),
                                static_cast<int>(random() % 5));
            // Old costs run from 50 to 249 and the new one below is at most 49, so the node
            // started from is lowered in every round.
            const auto g = static_cast<std::int32_t>(50 + random() % 200);
            a[i].cell = b[i].cell = cell;
            a[i].g = b[i].g = g;
        }
        for (int i = 0; i < count; ++i) {
            const int links = static_cast<int>(random() % 4);
            for (int l = 0; l < links; ++l) {
                const int to = static_cast<int>(random() % count);
                // Links are raw pointers into the vectors, which got their full size beforehand;
                // growing them now would leave the links dangling. Each copy links only within
                // itself.
                a[i].successors.push_back(&a[to]);
                b[i].successors.push_back(&b[to]);
            }
        }
        const int from = static_cast<int>(random() % count);
        const auto newG = static_cast<std::int32_t>(random() % 50);
        lowerCostReference(&a[from], nullptr, newG);
        b[from].lowerCost(nullptr, newG);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(b[i].g, a[i].g) << round << " " << i;
            // The two copies live in different arrays, so parents are compared by their index,
            // with -1 for none.
            const std::ptrdiff_t pa = a[i].parent == nullptr ? -1 : a[i].parent - a.data();
            const std::ptrdiff_t pb = b[i].parent == nullptr ? -1 : b[i].parent - b.data();
            EXPECT_EQ(pb, pa) << round << " " << i;
        }
    }
}

TEST(PathNodeTest, aLongChainIsLoweredWithoutDeepRecursion) {
    // One stack frame per node for a chain this long could overflow the stack, which is why
    // lowerCost must not simply recurse.
    const int count = 200000;
    std::vector<PathNode> chain(count);
    for (int i = 0; i < count; ++i) {
        chain[i].cell = Integer3(i, 0, 0);
        chain[i].g = 1000000000;
        if (i + 1 < count) chain[i].successors.push_back(&chain[i + 1]);
    }
    chain[0].lowerCost(nullptr, 0);
    // Each link is one straight step at 8, so the last cost is 8 * 199999 = 1599992, well below
    // the starting 1000000000. Every node on the way is therefore lowered.
    EXPECT_EQ(chain[count - 1].g, 8 * (count - 1));
    EXPECT_EQ(chain[count - 1].parent, &chain[count - 2]);
}

TEST_F(PathPlannerTest, aCheaperRevisitKeepsItsPlaceInTheOpenList) {
    // A tiny first slice leaves the start's neighbours open.
    auto p = std::make_unique<PathPlanner>(kStart, Integer3(130, 8, 100), kMoverSize, nullptr, 6, 4000, false, 0.0f,
                                           false, false, false);
    ASSERT_FALSE(p->finished);
    // The last entry is read next, and taking the back of an empty list would be undefined.
    ASSERT_FALSE(p->openList.empty());
    const PathOpenList::Entry last = p->openList.inOrder().back();
    PathNode* node = last.node;
    const std::int32_t f = last.f;
    // Lowering a node changes its cost but not its entry in the open list. The entry keeps the f
    // it was pushed with, so the order in which nodes are taken out stays as it was.
    node->lowerCost(nullptr, node->g - 5);
    EXPECT_EQ(p->openList.inOrder().back().f, f);
    EXPECT_EQ(p->openList.inOrder().back().node, node);
}

// ---- Straightening --------------------------------------------------------------------------

TEST_F(PathPlannerTest, straighteningNeedsOneLevelAndFloorAllAlong) {
    // In each case the nodes form a chain from the start through two bends to the far cell. A
    // joined chain leads from the start directly to the far cell, skipping both bends.
    const struct {
        const char* name;
        Integer3 far;
        bool hole;
        bool joined;
    } cases[] = {
        {"level and floored", {103, 8, 100}, false, true},
        {"another level", {103, 9, 100}, false, false},
        {"a gap in the floor", {103, 8, 100}, true, false},
    };
    for (const auto& c : cases) {
        // Each case needs a floor of its own, so it gets a second world in place of the fixture's,
        // whose floor has no gap.
        ScopedWorld local;
        ASSERT_NE(maptest::placeTile(local->map, 1, {0, 6, 0}, {101, 8, 256}), nullptr);
        // The floor test uses boxes as wide as the mover: a gap must be wider to show.
        const Integer3 rest(c.hole ? 106 : 101, 6, 0);
        // With the hole, the floor is missing from x 101 to 106, five cells. The box is four wide,
        // so at x 101 it covers 101 to 105 and has nothing under it.
        ASSERT_NE(maptest::placeTile(local->map, 1, rest, {256, 8, 256}), nullptr);
        PathPlanner p(kMoverSize, nullptr, false);
        PathNode nodes[4];
        nodes[0].cell = c.far;
        nodes[1].cell = Integer3(102, 8, 101);
        nodes[1].parent = &nodes[0];
        nodes[2].cell = Integer3(101, 8, 101);
        nodes[2].parent = &nodes[1];
        nodes[3].cell = kStart;
        nodes[3].parent = &nodes[2];
        p.shortcutFrom(&nodes[3], Integer3());
        EXPECT_EQ(nodes[3].parent == &nodes[0], c.joined) << c.name;
        // The two checks together also catch a start linked to the bend in between, which would
        // fail one of them whether or not joining is expected.
        EXPECT_EQ(nodes[3].parent == &nodes[2], !c.joined) << c.name;
    }
}

TEST_F(PathPlannerTest, aCorridorThroughAnObstacleIsNotTaken) {
    // The block hangs from y 10 to 12 with the floor whole beneath it, so a floor test alone would
    // pass. It lies inside the box swept straight from x 100 to 103, and that must keep the bend
    // in place.
    wall({101, 10, 101}, {102, 12, 102});
    PathPlanner p(kMoverSize, nullptr, false);
    PathNode nodes[3];
    nodes[0].cell = Integer3(103, 8, 100);
    nodes[1].cell = Integer3(101, 8, 101);
    nodes[1].parent = &nodes[0];
    nodes[2].cell = kStart;
    nodes[2].parent = &nodes[1];
    p.shortcutFrom(&nodes[2], Integer3());
    EXPECT_EQ(nodes[2].parent, &nodes[1]);
}

// ---- Cutting and re-planning ------------------------------------------------------------------

TEST_F(PathPlannerTest, aPlanCutShorterThanTheCutReplansToTheRequestedGoal) {
    PathPlanner p(kMoverSize, nullptr, false);
    // The plan is four cells long, one world unit, while the re-plan below asks for a cut at 10.
    // Nothing of the old plan is left to join, so the search goes to the requested goal.
    p.waypoints = {kStart, {104, 8, 100}};
    p.current = 0;
    p.previous = 0;
    p.requestedGoal = Integer3(120, 8, 100);
    // Differs from the requested goal, so the test can see that the re-plan replaced it.
    p.goal = Integer3(104, 8, 100);
    p.replan(kStart, 400, 400, 10, 0, 0.5f);
    EXPECT_EQ(p.goal, p.requestedGoal);
    // Had the passed radius of 0.5 been used, this would be 4.
    EXPECT_EQ(p.closeEnoughSq, 0) << "the planner's own radius, 0, for the requested goal";
    EXPECT_FALSE(p.skipSearch);
    ASSERT_FALSE(p.waypoints.empty());
    EXPECT_EQ(p.finalWaypoint(), p.requestedGoal);
    EXPECT_EQ(p.current, 0u);
}

TEST_F(PathPlannerTest, cuttingMovesTheFirstWaypointAlongTheRest) {
    PathPlanner p(kMoverSize, nullptr, false);
    p.waypoints = {kStart, {120, 8, 100}, {120, 8, 140}};
    p.current = 0;
    p.previous = 0;
    // 2 world units = 8 cells: the first waypoint moves 12 cells (3 units) short of (120, 8, 100).
    p.cutPathAt(2, kStart);
    // The first waypoint is moved rather than removed, so the later ones keep their indices.
    EXPECT_EQ(p.waypoints, (std::vector<Integer3>{{108, 8, 100}, {120, 8, 100}, {120, 8, 140}}));
    // The moved waypoint counts as passed, and the next target is (120, 8, 100).
    EXPECT_EQ(p.current, 1u);
}

TEST_F(PathPlannerTest, aReplanThatFailsKeepsThePlanAndStopsSearching) {
    // The first waypoint on the far side of a closed room: unreachable in one slice.
    wall({140, 8, 80}, {142, 20, 120});
    wall({142, 8, 80}, {170, 20, 82});
    wall({142, 8, 118}, {170, 20, 120});
    wall({168, 8, 82}, {170, 20, 118});
    PathPlanner p(kMoverSize, nullptr, false);
    p.waypoints = {{150, 8, 100}, {160, 8, 100}};
    p.requestedGoal = Integer3(160, 8, 100);
    p.radius = 0.0f;
    // Slice and limit are both 50, so the failure is known when the call returns.
    p.replan(kStart, 50, 50, 0, 0, 0.0f);
    EXPECT_TRUE(p.skipSearch);
    // The old waypoints survive a failed search, so the actor still has a plan to follow.
    EXPECT_EQ(p.waypoints, (std::vector<Integer3>{{150, 8, 100}, {160, 8, 100}}));
    // Nothing about the world has changed; the second call shows that the stop outlasts the call
    // that set it.
    p.replan(kStart, 50, 50, 0, 0, 0.0f);
    EXPECT_TRUE(p.skipSearch) << "a planner whose re-plan failed searches no more";
    EXPECT_TRUE(p.finished);
}

// ---- Following --------------------------------------------------------------------------------

TEST_F(PathPlannerTest, advancePassesEveryWaypointItReaches) {
    PathPlanner p(kMoverSize, nullptr, false);
    p.waypoints = {{104, 8, 100}, {104, 8, 108}};
    p.current = 0;
    p.finished = true;
    // Passed by reference: it goes in as the distance to travel and comes out as what is left
    // over.
    float distance = 3.5f;
    const Vector3 to = p.advance(Vector3(25.0f, 2.0f, 25.0f), distance);
    EXPECT_TRUE(p.isAtEnd());
    // The first waypoint is 1 world unit away and the second 2 more, so 3.5 - 3 = 0.5 remains. The
    // position stops at the last waypoint instead of running past it.
    EXPECT_FLOAT_EQ(distance, 0.5f);
    EXPECT_EQ(to, Vector3(26.0f, 2.0f, 27.0f));
    p.current = 0;
    // Half a unit does not reach the first waypoint, so current stays and the position ends
    // halfway there, at x 25.5.
    distance = 0.5f;
    const Vector3 partWay = p.advance(Vector3(25.0f, 2.0f, 25.0f), distance);
    EXPECT_EQ(p.current, 0u);
    EXPECT_FLOAT_EQ(partWay.x, 25.5f);
    // The start is given in cells but the length comes back in world units: 4 cells to the first
    // waypoint and 8 to the second make 12 / 4 = 3.
    EXPECT_FLOAT_EQ(p.remainingLength(Integer3(100, 8, 100)), 3.0f);
}

TEST_F(PathPlannerTest, aWaypointOnAnotherLevelNotesTheLadderBesideIt) {
    // The ladder's face at x 104 touches the side of the mover's box at the start, so it is beside
    // the mover without blocking its place.
    MapObjectCore* ladder = maptest::placeTile(world->map, 3, {104, 8, 100}, {105, 30, 104}, TileFlag::kClimbable);
    ASSERT_NE(ladder, nullptr);
    PathPlanner p(kMoverSize, nullptr, false);
    p.waypoints = {{100, 20, 100}};
    p.current = 0;
    // Called for its side effect: the returned direction is ignored, and the ladder it notes is
    // what the test reads.
    p.directionTo(Vector3(25.0f, 2.0f, 25.0f));
    EXPECT_EQ(p.climbObject(), ladder);
    // The climb object must be dropped once the waypoint is level again, though the ladder still
    // stands beside the mover.
    p.waypoints = {{110, 8, 100}};
    p.directionTo(Vector3(25.0f, 2.0f, 25.0f));
    EXPECT_EQ(p.climbObject(), nullptr) << "a level waypoint";
}

// ---- Saved form --------------------------------------------------------------------------------

std::string writtenPlan(const PathPlanner& p) {
    return persisttest::written([&](BOStream& out) { p.write(out); });
}

bool readPlan(PathPlanner& p, const std::string& bytes) {
    BIStream in = persisttest::over(bytes);
    const bool ok = p.read(in);
    // A refusal must show both in the return value and on the stream, as a caller may look at
    // either.
    EXPECT_EQ(ok, !in.failed());
    return ok;
}

// The record has 88 fixed bytes and 12 for each waypoint: 88 + 3 * 12 = 124. A new field would
// change this size and make older records unreadable in the same form.
TEST_F(PathPlannerTest, aThreeWaypointPlanWrites124BytesAndReadsBack) {
    PathPlanner p(kMoverSize, nullptr, true);
    p.waypoints = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    p.current = 1;
    p.lastDirection = Vector3(0.5f, 0.0f, -0.5f);
    p.radius = 1.5f;
    p.doorsPassable = true;
    p.skipSearch = true;
    p.blockedPosition = Vector3(1.0f, 2.0f, 3.0f);
    p.requestedGoal = Integer3(7, 8, 9);
    p.goal = Integer3(4, 5, 6);
    const std::string bytes = writtenPlan(p);
    EXPECT_EQ(bytes.size(), 124u);
    // The waypoint count comes first, as four bytes with the lowest one first.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\0\0\0", 4));
    // Built with another size and climb option, so the values checked below can only have come
    // from the bytes.
    PathPlanner back(Integer3(1, 1, 1), nullptr, false);
    ASSERT_TRUE(readPlan(back, bytes));
    EXPECT_EQ(back.waypoints, p.waypoints);
    EXPECT_EQ(back.current, 1u);
    EXPECT_EQ(back.size, kMoverSize);
    EXPECT_TRUE(back.climbOption);
    EXPECT_TRUE(back.doorsPassable);
    EXPECT_TRUE(back.skipSearch);
    // The squared radius is worked out again on reading: 1.5 * 4 = 6 cells, and 6 * 6 = 36.
    EXPECT_EQ(back.closeEnoughSq, 36) << "replan's rule for the radius read";
    EXPECT_EQ(back.goal, p.goal);
    // Writing the copy again also catches fields that have no check of their own above.
    EXPECT_EQ(writtenPlan(back), bytes);
}

TEST_F(PathPlannerTest, storedPositionsAndCountsAreChecked) {
    // The count and the number of waypoint bytes are given separately, so a record can claim more
    // waypoints than it holds.
    const auto record = [](std::uint32_t n, std::uint32_t stored, std::size_t waypointBytes) {
        ByteBuilder b;
        b.u32(n);
        for (std::size_t i = 0; i < waypointBytes / 4; ++i) b.i32(static_cast<std::int32_t>(i));
        b.f32(0).f32(0).f32(0).u32(stored);
        for (int i = 0; i < 6; ++i) b.i32(0);
        b.u8(0).u8(0).f32(0).u8(1).u8(0).f32(0).f32(0).f32(0);
        for (int i = 0; i < 6; ++i) b.i32(0);
        return b.str();
    };
    // The box extents follow the count, 24 bytes of plan, the direction, the position and the start.
    const auto withExtent = [](std::string bytes, std::int32_t x) {
        const std::string value = ByteBuilder().i32(x).str();
        // The first extent is at byte 56. The 24 bytes of plan are two waypoints, so this offset
        // fits only records made with 24 waypoint bytes.
        bytes.replace(4 + 24 + 12 + 4 + 12, 4, value);
        return bytes;
    };
    // A position past the plan is accepted and reads as an ended plan, while counts and extents
    // out of range are refused. The record cut to 60 bytes stops just after the first extent, in
    // the middle of the box.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
        bool atEnd;
    } cases[] = {
        {"current on the first", record(2, 0, 24), true, false},
        {"current beyond the plan", record(2, 9, 24), true, true},
        {"empty plan", record(0, 0, 0), true, true},
        {"count beyond the bytes", record(1000, 0, 24), false, false},
        {"count over the cap", record(PathPlanner::kMaxStoredWaypoints + 1, 0, 24), false, false},
        {"cut short", record(2, 0, 24).substr(0, 60), false, false},
        {"a negative box extent", withExtent(record(2, 0, 24), -1), false, false},
        {"a box extent past the limit", withExtent(record(2, 0, 24), PathPlanner::kMaxStoredExtent + 1), false, false},
        {"the largest box extent", withExtent(record(2, 0, 24), PathPlanner::kMaxStoredExtent), true, false},
    };
    for (const auto& c : cases) {
        PathPlanner p(kMoverSize, nullptr, false);
        // A waypoint that none of the records holds, so a read that fails after changing the plan
        // would show.
        p.waypoints = {{9, 9, 9}};
        EXPECT_EQ(readPlan(p, c.bytes), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(p.isAtEnd(), c.atEnd) << c.name;
        } else {
            EXPECT_EQ(p.waypoints, std::vector<Integer3>{Integer3(9, 9, 9)}) << c.name << ": kept as it was";
        }
    }
}

TEST_F(PathPlannerTest, anEmptyPlanEndsWhereTheActorStands) {
    maptest::TestEntity self(Integer3(40, 8, 44), Integer3(44, 16, 48));
    PathPlanner p(kMoverSize, &self, false);
    // With no waypoints there is no last one to return, so the low corner of the actor's box
    // stands in for it.
    EXPECT_EQ(p.finalWaypoint(), Integer3(40, 8, 44));
    EXPECT_FLOAT_EQ(p.remainingLength(Integer3(0, 0, 0)), 0.0f);
}

// ---- Saved search --------------------------------------------------------------------------------

std::string savedSearch(const PathPlanner& p) {
    // The plan record comes first because the search record checks its positions against the plan
    // already read.
    return persisttest::written([&](BOStream& out) {
        p.write(out);
        p.writeSearch(out);
    });
}

std::string searchPart(const PathPlanner& p) {
    // Without the plan record in front, offsets into these bytes count from the start of the
    // search record.
    return persisttest::written([&](BOStream& out) { p.writeSearch(out); });
}

/// Round a wall, in slices of 40 nodes: costs are lowered on the way.
std::unique_ptr<PathPlanner> searchRoundAWall(bool partial = false, std::int32_t limit = 5000) {
    return std::make_unique<PathPlanner>(kStart, Integer3(104, 8, 130), kMoverSize, nullptr, 40, limit, partial, 0.0f,
                                         false, false, false);
}

TEST_F(PathPlannerTest, aSearchSavedBetweenSlicesGoesOnAsIfNeverSaved) {
    wall({90, 8, 110}, {120, 20, 112});
    const struct {
        const char* name;
        bool partial;
        std::int32_t limit;
    } cases[] = {
        {"to the goal", false, 5000},
        {"cut off by its limit, partial", true, 300},
        {"cut off by its limit", false, 300},
    };
    for (const auto& c : cases) {
        // The constructor has already run one slice, so four more come to 5 * 40 = 200 nodes,
        // still under the limit of 300. The search is therefore unfinished when it is saved.
        for (const int slicesBeforeSave : {0, 1, 4}) {
            SCOPED_TRACE(testing::Message() << c.name << ", saved after " << slicesBeforeSave << " slices");
            auto straight = searchRoundAWall(c.partial, c.limit);
            for (int i = 0; i < slicesBeforeSave && !straight->finished; ++i) straight->runSlice();
            ASSERT_FALSE(straight->finished);
            const std::string saved = savedSearch(*straight);
            PathPlanner back(Integer3(1, 1, 1), nullptr, false);
            BIStream in = persisttest::over(saved);
            // The order matters, and && keeps the search from being read after a refused plan.
            ASSERT_TRUE(back.read(in) && back.readSearch(in));
            EXPECT_EQ(in.bytesLeft(), 0);
            EXPECT_EQ(back.openCount(), straight->openCount());
            EXPECT_EQ(back.closedCount(), straight->closedCount());
            // Equal bytes mean that nodes, links and open list order all came through, not just
            // the counts.
            EXPECT_EQ(savedSearch(back), saved);
            // Slice by slice, the same nodes in the same order.
            for (int guard = 0; !straight->finished && guard < 1000; ++guard) {
                straight->runSlice();
                back.runSlice();
                // Comparing the whole state after each slice stops the test at the first slice
                // that differs, rather than at a wrong route much later.
                ASSERT_EQ(savedSearch(back), savedSearch(*straight));
            }
            ASSERT_TRUE(back.finished);
            EXPECT_EQ(back.waypoints, straight->waypoints);
            // The nodes used before the save still count towards the limit afterwards.
            EXPECT_EQ(back.nodesUsed, straight->nodesUsed);
            // Only a search cut off by its limit and not allowed a partial plan ends with no
            // waypoints.
            EXPECT_EQ(back.waypoints.empty(), !c.partial && c.limit < 5000);
        }
    }
}

TEST_F(PathPlannerTest, aPlanAtItsEndAndItsPassedWaypointStayAsTheyWere) {
    // The plan record alone starts an ended plan over; a saved game's does not.
    PathPlanner p(kMoverSize, nullptr, false);
    p.waypoints = {{1, 8, 1}, {5, 8, 1}, {9, 8, 1}};
    // Position 1 is in the middle of the plan; position 3 equals the number of waypoints and so is
    // its end.
    for (const std::size_t at : {std::size_t{1}, std::size_t{3}}) {
        p.current = at;
        p.previous = at - 1;
        PathPlanner back(kMoverSize, nullptr, false);
        const std::string bytes = savedSearch(p);
        BIStream in = persisttest::over(bytes);
        // Reading the search record puts back the exact position after the plan record has been
        // read, including the waypoint already passed.
        ASSERT_TRUE(back.read(in) && back.readSearch(in));
        EXPECT_EQ(back.current, at);
        EXPECT_EQ(back.previous, at - 1);
        EXPECT_EQ(back.isAtEnd(), at == 3);
    }
}

TEST_F(PathPlannerTest, aDamagedOrInconsistentSearchIsRefusedAndLeavesThePlannerAsItWas) {
    wall({90, 8, 110}, {120, 20, 112});
    const auto midSearch = [] {
        auto p = searchRoundAWall();
        // Together with the constructor's slice this makes two, enough for a mix of closed and
        // open nodes.
        p->runSlice();
        return p;
    };
    const auto edited = [](std::string bytes, std::size_t at, std::uint32_t value) {
        bytes.replace(at, 4, ByteBuilder().u32(value).str());
        return bytes;
    };
    const auto byte = [](std::string bytes, std::size_t at, std::uint8_t value) {
        bytes[at] = static_cast<char>(value);
        return bytes;
    };
    /// A search part written from a planner changed in memory.
    const auto writtenAfter = [&](const std::function<void(PathPlanner&)>& change) {
        // A fresh planner for each change, so that one case's damage does not carry over to the
        // next. The writer stores the inconsistent state as it stands, leaving the reader to
        // refuse it.
        auto p = midSearch();
        change(*p);
        return searchPart(*p);
    };
    const auto p = midSearch();
    const std::string good = searchPart(*p);
    const std::uint32_t count = static_cast<std::uint32_t>(p->nodesMade());
    ASSERT_GT(count, 40u);
    // Positions, options and counts take 28 bytes, the node count 4; the start
    // node comes first: cell, g, parent, set, successor count, successors.
    ASSERT_EQ(good.substr(28, 4), ByteBuilder().u32(count).str());
    // The start node begins at byte 32, with its cost at 44, parent at 48, set at 52, successor
    // count at 53 and first successor at 54. Without a successor, the edit at 54 would hit the
    // next node instead.
    ASSERT_GT(static_cast<std::uint8_t>(good[53]), 0) << "the start node was expanded";
    // Parents are stored as index plus one, so a 1 in the start node makes it its own parent;
    // successors are stored as plain indices, so count is already one too far. The record ends
    // with the node index of the last open entry, and a 0 there names the start node, which is
    // closed.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"a position beyond the plan", edited(good, 0, 2)},
        {"a negative node count used", edited(good, 12, 0xFFFFFFFFu)},
        {"a slice budget over the cap", edited(good, 16, PathPlanner::kMaxStoredNodes + 1)},
        {"a node limit over the cap", edited(good, 20, PathPlanner::kMaxStoredNodes + 1)},
        {"a flag byte of 2", byte(good, 24, 2)},
        {"more nodes than the bytes hold", edited(good, 28, count + 1000)},
        {"more nodes than the cap", edited(good, 28, PathPlanner::kMaxStoredNodes + 1)},
        {"a start node with a cost", edited(good, 44, 5)},
        {"a parent past the nodes", edited(good, 48, count + 1)},
        {"a parent loop", edited(good, 48, 1)},
        {"a set byte of 2", byte(good, 52, 2)},
        {"more successors than neighbours", byte(good, 53, 37)},
        {"a successor past the nodes", edited(good, 54, count)},
        {"a closed node in the open list", edited(good, good.size() - 4, 0)},
        {"cut inside the nodes", good.substr(0, 200)},
        {"cut inside the open list", good.substr(0, good.size() - 3)},
        {"a parent link that does not cost its step",
         writtenAfter([](PathPlanner& q) { q.openList.inOrder().back().node->g += 1; })},
        {"a successor whose cost could still be lowered", writtenAfter([](PathPlanner& q) {
             PathNode* far = q.openList.inOrder().back().node;
             PathNode* start = q.findNode(kStart);
             ASSERT_TRUE(start != nullptr && start->closed);
             // The start costs 0, so a link to this node offers it a cost of just the step. Being
             // above that, its cost should already have been lowered, and no finished propagation
             // leaves such a pair.
             ASSERT_GT(far->g, PathPlanner::stepCost(start->cell, far->cell));
             start->successors.push_back(far);
         })},
        {"two nodes on one cell", writtenAfter([](PathPlanner& q) {
             // The cell is how a node is looked up, so two nodes sharing one would make the lookup
             // ambiguous.
             PathNode* last = q.openList.inOrder().back().node;
             last->cell = q.openList.first().node->cell;
         })},
        {"an open node left out of the open list", writtenAfter([](PathPlanner& q) { q.openList.popFirst(); })},
        {"an open node listed twice",
         writtenAfter([](PathPlanner& q) { q.openList.push(0, q.openList.first().node); })},
    };
    for (const auto& c : cases) {
        PathPlanner back(kMoverSize, nullptr, false);
        // With one waypoint and current at 1 the plan is at its end, and a stored position of 2 is
        // the first one beyond it.
        back.waypoints = {{9, 9, 9}};
        back.current = 1;
        // A finished planner refuses a search record whatever it holds, so without this line the
        // cases would pass for the wrong reason.
        back.finished = false;
        const std::string before = savedSearch(back);
        BIStream in = persisttest::over(c.bytes);
        EXPECT_FALSE(back.readSearch(in)) << c.name;
        EXPECT_TRUE(in.failed()) << c.name;
        // Compares the planner's whole written state, so a record refused near its end must not
        // leave earlier parts applied.
        EXPECT_EQ(savedSearch(back), before) << c.name;
    }
    // The unchanged record reads, but not into a planner whose search has finished.
    PathPlanner running(kMoverSize, nullptr, false);
    running.finished = false;
    BIStream in = persisttest::over(good);
    EXPECT_TRUE(running.readSearch(in));
    // The short constructor leaves the planner finished, with no search for the nodes to belong
    // to.
    PathPlanner done(kMoverSize, nullptr, false);
    BIStream again = persisttest::over(good);
    EXPECT_FALSE(done.readSearch(again)) << "nodes after a finished plan";
}

// Runs the index beside a std::map with the same keys. One index serves all six rounds, so
// leftovers from an earlier search would show in a later one.
TEST(PathNodeIndexTest, findsWhatAnOrderedMapFindsThroughGrowthAndClears) {
    std::mt19937 random(3);
    std::vector<PathNode> nodes(4096);
    PathNodeIndex index;
    for (int search = 0; search < 6; ++search) {
        std::map<std::int64_t, PathNode*> plain;
        // Neighbouring cells, far cells and negative ones, as plans meet them.
        const int count = 50 + search * 600;
        for (int i = 0; i < count; ++i) {
            const Integer3 cell{static_cast<std::int32_t>(random() % 64) - 8, static_cast<std::int32_t>(random() % 4),
                                static_cast<std::int32_t>(random() % 64) - (search % 2 == 0 ? 0 : 70000)};
            const std::int64_t key = PathPlanner::cellKey(cell);
            PathNode* node = &nodes[random() % nodes.size()];
            plain[key] = node;
            // A cell drawn twice replaces the earlier node, as the map's assignment does. The
            // nodes' own cells are never set here, so the lookup can rest only on the key.
            index.put(key, node);
            // Looking up a neighbouring cell gives both hits and misses while the index is still
            // growing; a miss must return null.
            const std::int64_t probe = PathPlanner::cellKey({cell.x + 1, cell.y, cell.z});
            const auto known = plain.find(probe);
            ASSERT_EQ(index.find(probe), known != plain.end() ? known->second : nullptr) << search << " " << i;
        }
        // Entries put in before the index grew must still be found after it.
        for (const auto& [key, node] : plain) ASSERT_EQ(index.find(key), node);
        index.clear();
        for (const auto& [key, node] : plain) ASSERT_EQ(index.find(key), nullptr) << "cleared";
    }
}

TEST(PathNodePoolTest, nodesFromReusedBlocksStartFreshAndTheShelfStaysBounded) {
    // Every node a pool hands out must be a new node, whatever the search
    // that had its block before left in it; heap links must be freed when
    // the nodes are taken back (the leak checker sees them otherwise).
    std::mt19937 random(17);
    // Targets for the links only. Declared before the pool, so they outlive its nodes.
    std::vector<PathNode> others(16);
    auto pool = std::make_unique<PathNodePool>();
    for (int round = 0; round < 40; ++round) {
        const bool longLinks = round % 3 == 0;
        // Announced before any node gets more links than it can hold inline, so that the pool
        // knows there is heap memory to free when the nodes are taken back.
        if (longLinks) pool->noteLongLinks();
        const std::size_t count = random() % (round == 20 ? 3000 : 700);
        std::vector<PathNode*> made;
        for (std::size_t i = 0; i < count; ++i) {
            PathNode* n = pool->make();
            ASSERT_EQ(n->cell, Integer3()) << round << " " << i;
            ASSERT_EQ(n->g, 0);
            ASSERT_EQ(n->h, 0);
            ASSERT_FALSE(n->closed);
            ASSERT_EQ(n->parent, nullptr);
            ASSERT_TRUE(n->successors.empty());
            // Walking the links as well as asking empty() catches a list whose size was reset but
            // whose range was not.
            ASSERT_EQ(std::vector<PathNode*>(n->successors.begin(), n->successors.end()), std::vector<PathNode*>{});
            // Leave everything written, as a search does.
            n->cell = Integer3(static_cast<std::int32_t>(random()), 3, -7);
            n->g = static_cast<std::int32_t>(random() % 1000) + 1;
            n->h = 5;
            n->closed = true;
            n->parent = n;
            // Rounds without the announcement stay at or below the inline capacity, while the
            // others go up to 29 links and spill to the heap.
            const std::size_t links = random() % (longLinks ? 30 : PathNodeLinks::kInline + 1);
            for (std::size_t k = 0; k < links; ++k) n->successors.push_back(&others[k % others.size()]);
            made.push_back(n);
        }
        ASSERT_EQ(pool->used(), count);
        // Nodes are numbered in the order they were made, and their addresses stay put as the pool
        // grows; links and parents depend on that.
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(&pool->at(i), made[i]);
        // Taken back in each of the ways a planner does.
        switch (round % 4) {
            // Four ways of taking back against long links in every third round: as 4 and 3 share
            // no factor, each way meets both short and long links within twelve rounds.
            case 0:
                pool->clear();
                break;
            case 1:
                pool->release();
                break;
            case 2:
                pool = std::make_unique<PathNodePool>();
                break;
            default:
                *pool = PathNodePool();
                break;
        }
        EXPECT_EQ(pool->used(), 0u);
        // The shelf is shared by all pools, so this bound covers blocks left by pools already
        // destroyed.
        EXPECT_LE(PathNodePool::shelvedBlocks(), PathNodePool::kMaxShelvedBlocks);
    }
    // A pool larger than the shelf fills it and frees the rest.
    PathNodePool large;
    while (large.capacity() <= PathNodePool::kMaxShelvedBlocks * PathNodePool::kBlockNodes) large.make();
    // The loop above stops once the pool holds more nodes than a full shelf could, so at least one
    // block has to be freed rather than shelved.
    large.release();
    EXPECT_EQ(PathNodePool::shelvedBlocks(), PathNodePool::kMaxShelvedBlocks);
    EXPECT_EQ(large.capacity(), 0u);
}

}  // namespace

// The brain's position searches: cover and the cover test, the direction of
// an attack move round obstacles or a target, the attack move itself, the
// sidestep and the wish to flee; and the counting line search they use.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/math/Matrix3.h"
#include "game/entity/ai/tests/BrainFixture.h"
#include "game/world/SpatialSearch.h"

namespace {

using braintest::BrainTest;

/// A block of map cells from p to q, tile id 1.
MapObjectCore* block(Integer3 p, Integer3 q, std::uint16_t flags = 0) {
    return maptest::placeTile(theWorld->map, 1, p, q, flags);
}

/// A thin wall 5 units wide across the line at x (world units) at the depth z, 3 units high.
void wallAt(float z, float x = 50.0f) {
    const std::int32_t cell = static_cast<std::int32_t>(z * 4.0f);
    const std::int32_t middle = static_cast<std::int32_t>(x * 4.0f);
    block({middle - 10, 0, cell}, {middle + 10, 12, cell + 1});
}

/// Cases share the map side by side: the column of a case and its shift in cells from x 50.
float columnOf(std::size_t i) { return 10.0f + 20.0f * static_cast<float>(i); }
std::int32_t shiftOf(std::size_t i) { return static_cast<std::int32_t>((columnOf(i) - 50.0f) * 4.0f); }
Integer3 shifted(Integer3 p, std::size_t i) { return Integer3(p.x + shiftOf(i), p.y, p.z); }

class AIMovementTest : public BrainTest {
protected:
    void targetAt(const Vector3& at) { target->place(at); }
    /// The actor at (x, 0, 50) and the target at (x, 0, z), each case in its own column.
    void useColumn(std::size_t i, float targetZ = 70.0f) {
        actor->place(Vector3(columnOf(i), 0.0f, 50.0f));
        target->place(Vector3(columnOf(i), 0.0f, targetZ));
        brain->recentMoves.clear();
    }
};

TEST_F(AIMovementTest, coverIsBehindTheNearestTallEnoughObjectFarEnoughFromTheTarget) {
    // Seen from the target (z 70) the actor (z 50) lies along -z.
    struct Case {
        const char* name;
        Integer3 p;
        Integer3 q;
        std::int32_t attackClass;
        bool chosen;
    };
    const Case cases[] = {
        {"12 from the target", {196, 0, 228}, {204, 8, 236}, 0, true},
        {"12 from the target, melee needs 16", {196, 0, 228}, {204, 8, 236}, 2, false},
        {"too low: its top is 0.25 above the feet", {196, 0, 228}, {204, 1, 236}, 0, false},
        {"10.5 from the target", {196, 0, 234}, {204, 8, 242}, 0, false},
        {"fire cover needs 20 above the feet", {196, 0, 200}, {204, 8, 208}, 7, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        useColumn(i);
        block(shifted(c.p, i), shifted(c.q, i));
        const float x = columnOf(i);
        const Vector3 found =
            brain->findCover(Vector3(x - 8.0f, 0.0f, 40.0f), Vector3(x + 8.0f, 2.0f, 69.0f), c.attackClass);
        EXPECT_EQ(!(found == Vector3()), c.chosen) << c.name;
        if (c.chosen) {
            // Behind its near face, the x at its middle, a quarter unit (the actor's size) further on.
            EXPECT_FLOAT_EQ(found.x, x) << c.name;
            EXPECT_FLOAT_EQ(found.z, static_cast<float>(c.p.z) * 0.25f - 0.25f) << c.name;
        }
    }
}

TEST_F(AIMovementTest, withActorAndTargetTogetherTheCoverPointIsTheObjectsLowCorner) {
    targetAt(actor->worldPosition());
    block({250, 0, 196}, {258, 8, 204});
    const Vector3 found = brain->findCover(Vector3(40.0f, 0.0f, 40.0f), Vector3(70.0f, 2.0f, 60.0f), 0);
    EXPECT_EQ(found, Vector3(62.5f, 0.0f, 49.0f));
}

TEST_F(AIMovementTest, ofTwoEquallyGoodCoversTheFirstTheSearchMeetsWins) {
    // Mirror images about x = 50: the same distance to the actor and to the target.
    MapObjectCore* left = block({150, 0, 196}, {158, 8, 204});
    MapObjectCore* right = block({242, 0, 196}, {250, 8, 204});
    ListCollision order;
    order.setBox(Box3(100, 0, 160, 301, 9, 277));
    theWorld->map.runSearch(order);
    ASSERT_GE(order.results.size(), 2u);
    MapObjectCore* first = nullptr;
    for (MapObjectCore* o : order.results) {
        if (o == left || o == right) {
            first = o;
            break;
        }
    }
    const Vector3 found = brain->findCover(Vector3(25.0f, 0.0f, 40.0f), Vector3(75.0f, 2.0f, 69.0f), 0);
    ASSERT_NE(first, nullptr);
    const float firstMiddle = static_cast<float>(first->position.x + first->farCorner.x) * 0.125f;
    EXPECT_EQ(found.x, firstMiddle);
}

TEST_F(AIMovementTest, anEntityIsInCoverWhenAProbeLineIsBlockedButNeverWhenCloseOrDead) {
    struct Case {
        const char* name;
        float targetZ;
        bool wall;
        bool alive;
        bool inCover;
    };
    const Case cases[] = {
        {"wall in front", 70.0f, true, true, true},
        {"open field", 70.0f, false, true, false},
        {"target within 3", 52.9f, true, true, false},
        {"dead", 70.0f, true, false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        useColumn(i, c.targetZ);
        if (c.wall) wallAt(51.0f, columnOf(i));
        actor->alive = c.alive;
        EXPECT_EQ(brain->isInCover(actor->getHandle()), c.inCover) << c.name;
    }
    // Asked about the target, the probes run from the target towards the actor.
    actor->alive = true;
    useColumn(4);
    wallAt(68.0f, columnOf(4));
    EXPECT_TRUE(brain->isInCover(target->getHandle()));
    EXPECT_FALSE(brain->isInCover(actor->getHandle()));
}

TEST_F(AIMovementTest, theFiringDirectionTurnsThirtyDegreesAStepAwayFromBlockersFartherThanTheRootOfEighty) {
    struct Case {
        int walls;
        float cosine;
    };
    const Case cases[] = {{0, 1.0f}, {1, 0.8660254f}, {2, 0.5f}, {3, 0.0f}};
    float sideOfOne = 0.0f;
    for (std::size_t column = 0; column < std::size(cases); ++column) {
        const Case& c = cases[column];
        useColumn(column);
        for (int i = 0; i < c.walls; ++i) wallAt(55.0f + 5.0f * static_cast<float>(i), columnOf(column));
        Vector3 v = Vector3(0.0f, 0.0f, 19.5f);
        brain->findFiringDirection(0, v);
        EXPECT_NEAR(v.length(), 1.0f, 1e-5f) << c.walls;
        EXPECT_NEAR(v.z, c.cosine, 1e-5f) << c.walls;
        if (c.walls == 1) sideOfOne = v.x;
        if (c.walls == 2) {
            EXPECT_LT(sideOfOne * v.x, 0.0f) << "odd and even counts turn opposite ways";
        }
    }
    // Within the root of 80 nothing is tested: the line to the target, walls or not.
    useColumn(4, 58.0f);
    wallAt(54.0f, columnOf(4));
    for (const std::int32_t attackClass : {0, 1, 5}) {
        Vector3 v(0.0f, 0.0f, 8.9f);
        brain->findFiringDirection(attackClass, v);
        EXPECT_EQ(v, Vector3(0.0f, 0.0f, 1.0f)) << attackClass;
    }
}

TEST_F(AIMovementTest, classesTwoAndFourTurnAwayAndAFlankerWithAFreeLineBackHeadsStraightOn) {
    for (const std::int32_t attackClass : {2, 4}) {
        Vector3 v(0.0f, 0.0f, 19.5f);
        brain->findFiringDirection(attackClass, v);
        EXPECT_EQ(v, Vector3(0.0f, 0.0f, -1.0f)) << attackClass;
    }
    for (const std::int32_t attackClass : {3, 6}) {
        Vector3 v(0.0f, 0.0f, 19.5f);
        brain->findFiringDirection(attackClass, v);
        EXPECT_NEAR(v.z, 1.0f, 1e-6f) << attackClass;
        EXPECT_NEAR(v.x, 0.0f, 1e-6f) << attackClass;
    }
    // A wall just before the target on the actor's side: it goes round.
    wallAt(68.0f);
    Vector3 v(0.0f, 0.0f, 19.5f);
    brain->findFiringDirection(3, v);
    EXPECT_GT(std::fabs(v.x), 0.1f);

    // The attack move of class 4 steps ten units straight back.
    brain->useCover = false;
    brain->moveForAttack(4);
    EXPECT_EQ(lastOrder(), Vector3(50.0f, 0.0f, 40.0f));
}

TEST_F(AIMovementTest, coverIsSoughtOnlyWithUseCoverAndAGapAboveTenAndClassesUpToTwoMoveOnlyToCover) {
    struct Case {
        const char* name;
        bool useCover;
        float targetZ;
        bool moves;
    };
    const Case cases[] = {
        {"cover found", true, 70.0f, true},
        {"use cover cleared", false, 70.0f, false},
        {"gap of 10", true, 60.5f, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        useColumn(i, c.targetZ);
        gun->range = 30.0f;
        brain->mayRelocate = false;
        block(shifted({220, 0, 216}, i), shifted({228, 8, 224}, i));
        brain->useCover = c.useCover;
        EXPECT_GT(brain->moveForAttack(0), 0.0f) << c.name;
        EXPECT_EQ(!brain->recentMoves.empty(), c.moves) << c.name;
        EXPECT_EQ(brain->demeanourGoal, target->worldPosition()) << c.name;
    }
}

TEST_F(AIMovementTest, aRangedAttackerOutOfReachInCoverLowersTwiceAndEndsItsTurnInsteadOfMoving) {
    wallAt(51.0f);
    gun->range = 10.0f;
    brain->moveForAttack(4);
    EXPECT_EQ(actor->posture, "Prone");
    EXPECT_EQ(actor->lowered, 2);
    EXPECT_EQ(actor->pointsCleared, 1);
    EXPECT_TRUE(brain->recentMoves.empty());

    // A hand-to-hand attacker goes straight for the target.
    useColumn(4);
    actor->posture = "Stand";
    gun->range = 1.0f;
    brain->moveForAttack(1);
    EXPECT_EQ(lastOrder(), target->worldPosition());
}

TEST_F(AIMovementTest, aDeadTargetTurnsTheAttackMoveIntoFlight) {
    ASSERT_TRUE(brain->buildDemeanourTable());
    target->alive = false;
    EXPECT_EQ(brain->moveForAttack(0), 0.0f);
    EXPECT_GT(brain->findDemeanour(String("MoveFlee"))->desire, 0.0f);
}

TEST_F(AIMovementTest, theSidestepGoesSidewaysTwiceAsOftenAsBack) {
    int side = 0;
    int back = 0;
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        world->getRandom().seed = seed;
        brain->recentMoves.clear();
        brain->sidestep();
        ASSERT_EQ(brain->recentMoves.size(), 2u) << "a second, shorter try when the first did not start";
        const Vector3 first = brain->recentMoves[0].to - actor->worldPosition();
        const Vector3 second = brain->recentMoves[1].to - actor->worldPosition();
        EXPECT_NEAR(first.length(), 20.0f, 1e-4f);
        EXPECT_NEAR(second.length(), 10.0f, 1e-4f);
        if (std::fabs(first.x) > 19.0f) ++side;
        if (first.z < -19.0f) ++back;
    }
    EXPECT_EQ(side + back, 3000);
    EXPECT_NEAR(static_cast<double>(side) / back, 2.0, 0.25);
    EXPECT_FALSE(brain->needsNewPosition) << "the character never started moving";
}

TEST_F(AIMovementTest, theCountingSearchCountsEveryBlockerOnTheLineButNotCoverOrCharacters) {
    block({190, 0, 220}, {210, 12, 221});
    block({190, 0, 240}, {210, 12, 241});
    block({190, 0, 250}, {210, 12, 251}, TileFlag::kCover);
    braintest::Body* between = braintest::Body::create(2, Vector3(50.0f, 0.0f, 62.0f));
    BlockCountSearch count;
    count.setSegment(Box3(200, 4, 200, 200, 4, 280));
    theWorld->map.runSearch(count);
    EXPECT_EQ(count.blockers, 2);
    EXPECT_EQ(count.done, 0);
    (void)between;
}

}  // namespace

// Bodies moved by a physics object through World ticks: at rest on the floor,
// dropped from a height, thrown into a wall, passing through without
// collision, and the end of the object when its body goes.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/Physics.h"

namespace {

using persisttest::Recorder;

class PhysicsTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        persisttest::PersistTest::SetUp();
        // A floor whose top is at y 1 (world units) from x, z 8 to 16.
        maptest::placeTile(world->map, 1, {32, 0, 32}, {64, 4, 64});
    }
    /// A body 0.5 x 2 x 0.5 world units standing with its feet at the point.
    Recorder* body(const Vector3& at) {
        Recorder* r = Recorder::make();
        r->position = Integer3(0, 0, 0);
        r->farCorner = Integer3(2, 8, 2);
        r->setWorldPosition(at);
        r->updateMapCells();
        return r;
    }
    Physics* mover(Entity& moved, bool collide, bool gravity, const Vector3& velocity = Vector3()) {
        Physics* p = Physics::createRegistered();
        p->setFlags(collide, gravity, false, true, true, true);
        p->setMotion(velocity, Vector3(), 0.0f, Vector3());
        p->setAttached(moved.getHandle());
        return p;
    }
    void tick() {
        world->tick();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    /// Ticks until the physics object is gone; the body's height after each of its steps.
    std::vector<float> run(Physics* p, Entity& moved, int limit = 400) {
        const EntityHandle handle = p->getHandle();
        std::vector<float> heights;
        for (int i = 0; i < limit && liveEntity(handle) != nullptr; ++i) {
            const float before = p->lastStepTime;
            tick();
            if (liveEntity(handle) == nullptr || p->lastStepTime != before) heights.push_back(moved.worldPosition().y);
        }
        return heights;
    }
};

TEST_F(PhysicsTest, aBodyOnTheFloorStaysAndItsObjectEndsAfterOneStep) {
    Recorder* b = body(Vector3(12.0f, 1.0f, 12.0f));
    Physics* p = mover(*b, true, true);
    EXPECT_EQ(p->physicsFlags, 0x1B);
    const std::vector<float> heights = run(p, *b);
    EXPECT_EQ(heights, std::vector<float>{1.0f}) << "the first step hits the floor at once";
    EXPECT_EQ(b->worldPosition(), Vector3(12.0f, 1.0f, 12.0f));
    EXPECT_NE(liveEntity(b->getHandle()), nullptr) << "the body is not the object's to remove";
}

TEST_F(PhysicsTest, aDropGainsGravityPerStepAndStopsOnTheFirstSurface) {
    Recorder* b = body(Vector3(12.0f, 4.0f, 12.0f));
    Physics* p = mover(*b, true, true);
    // Steps of exactly 0.07 s: the fall follows the integration step by step.
    float v = 0.0f, y = 4.0f;
    std::vector<float> expected;
    while (true) {
        v -= 9.8f * 0.07f;
        const float next = y + v * 0.07f;
        if (next <= 1.0f) break;
        y = next;
        expected.push_back(y);
        p->advance(*b, 0.07f);
        ASSERT_FLOAT_EQ(p->velocity.y, v);
        ASSERT_FLOAT_EQ(b->worldPosition().y, y);
    }
    p->advance(*b, 0.07f);
    EXPECT_FLOAT_EQ(b->worldPosition().y, 1.0f) << "it lands on the floor's top";
    EXPECT_EQ(p->velocity, Vector3()) << "and stops";
    EXPECT_GE(expected.size(), 3u);

    // Through World ticks: down to the floor, then one still step ends it.
    Recorder* c = body(Vector3(14.0f, 4.0f, 14.0f));
    const std::vector<float> heights = run(mover(*c, true, true), *c);
    ASSERT_GE(heights.size(), 3u);
    for (std::size_t i = 1; i < heights.size(); ++i) EXPECT_LE(heights[i], heights[i - 1]);
    EXPECT_FLOAT_EQ(heights[heights.size() - 2], 1.0f);
    EXPECT_FLOAT_EQ(heights.back(), 1.0f);
    EXPECT_EQ(c->position.y, 4) << "its map box follows";
}

TEST_F(PhysicsTest, aBodyThrownIntoAWallStopsFlushAndSlidesDown) {
    // A wall from x 10 rising from the floor to y 5.
    maptest::placeTile(world->map, 2, {40, 4, 32}, {44, 20, 64});
    Recorder* b = body(Vector3(9.0f, 3.0f, 12.0f));
    Physics* p = mover(*b, true, true, Vector3(20.0f, 0.0f, 0.0f));
    p->advance(*b, 0.07f);
    EXPECT_FLOAT_EQ(b->worldPosition().x, 10.0f - 0.25f) << "its box touches the wall's face";
    EXPECT_EQ(p->velocity, Vector3());
    const float y = b->worldPosition().y;
    p->advance(*b, 0.07f);
    EXPECT_FLOAT_EQ(b->worldPosition().x, 9.75f);
    EXPECT_LT(b->worldPosition().y, y) << "touching faces do not hold it";
}

TEST_F(PhysicsTest, withoutCollideABodyPassesThroughAndAGoneBodyEndsTheObject) {
    Recorder* b = body(Vector3(12.0f, 1.0f, 12.0f));
    Physics* p = mover(*b, false, true);
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_LT(b->worldPosition().y, 0.0f) << "through the floor";
    ASSERT_NE(liveEntity(p->getHandle()), nullptr);
    const EntityHandle handle = p->getHandle();
    b->remove();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(liveEntity(handle), nullptr);

    // An object without flags waits; one without a body ends at its first step.
    Physics* idle = Physics::createRegistered();
    Physics* lonely = Physics::createRegistered();
    lonely->setFlags(true, false, false, false, false, false);
    const EntityHandle idleHandle = idle->getHandle(), lonelyHandle = lonely->getHandle();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_NE(liveEntity(idleHandle), nullptr);
    EXPECT_EQ(liveEntity(lonelyHandle), nullptr);
}

TEST_F(PhysicsTest, ofTwoObjectsMetAtTheSameTimeTheLaterGatheredGivesTheContact) {
    // A floor whose top is at y 1.75 up to x 10.5, and a wall from x 10.5: a
    // body moving (5, -5) from x 10, y 2 meets the floor's top and the wall's
    // face both after 0.05 s.
    maptest::placeTile(world->map, 3, {32, 0, 40}, {42, 7, 56});
    maptest::placeTile(world->map, 4, {42, 7, 40}, {46, 20, 56});
    Recorder* b = body(Vector3(10.0f, 2.0f, 12.0f));
    Physics* p = Physics::createRegistered();
    p->velocity = Vector3(5.0f, -5.0f, 0.0f);
    const Vector3 d = p->velocity * 0.07f;
    const Physics::WorldBox moving = Physics::bodyBox(*b, b->worldPosition());
    const Physics::Contact c = p->sweep(*b, b->worldPosition(), moving, d, 0.07f);
    ASSERT_TRUE(c.hit);
    EXPECT_FLOAT_EQ(c.time, 0.05f);

    // The same search, to learn which of the two it gathers last.
    ListCollision search;
    search.setBox(Box3(38, 5, 46, 44, 18, 51));
    b->searchStamp = search.stamp;
    world->map.runSearch(search);
    int floorAt = -1, wallAt = -1;
    for (std::size_t i = 0; i < search.results.size(); ++i) {
        if (search.results[i]->tileId == 3) floorAt = static_cast<int>(i);
        if (search.results[i]->tileId == 4) wallAt = static_cast<int>(i);
    }
    ASSERT_GE(floorAt, 0);
    ASSERT_GE(wallAt, 0);
    if (floorAt > wallAt) {
        EXPECT_EQ(c.normal, Vector3(0.0f, 1.0f, 0.0f));
        EXPECT_FLOAT_EQ(c.position.y, 1.75f);
    } else {
        EXPECT_EQ(c.normal, Vector3(-1.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(c.position.x, 10.25f);
    }
    p->remove();
}

TEST_F(PhysicsTest, theSweptBoxMeetsAFaceOnlyWithStrictOverlapOnTheOtherAxes) {
    const Physics::WorldBox moving{Vector3(0.0f, 0.0f, 0.0f), Vector3(1.0f, 1.0f, 1.0f)};
    const struct {
        Vector3 velocity;
        Physics::WorldBox object;
        float time;
    } cases[] = {
        {Vector3(1.0f, 0.0f, 0.0f), {Vector3(2.0f, 0.0f, 0.0f), Vector3(3.0f, 1.0f, 1.0f)}, 1.0f},
        {Vector3(0.0f, -2.0f, 0.0f), {Vector3(0.0f, -4.0f, 0.0f), Vector3(1.0f, -1.0f, 1.0f)}, 0.5f},
        // Only touching in z: no hit.
        {Vector3(1.0f, 0.0f, 0.0f), {Vector3(2.0f, 0.0f, 1.0f), Vector3(3.0f, 1.0f, 2.0f)}, -1.0f},
        // Moving away.
        {Vector3(-1.0f, 0.0f, 0.0f), {Vector3(2.0f, 0.0f, 0.0f), Vector3(3.0f, 1.0f, 1.0f)}, -1.0f},
        {Vector3(), {Vector3(2.0f, 0.0f, 0.0f), Vector3(3.0f, 1.0f, 1.0f)}, -1.0f},
    };
    for (const auto& c : cases) {
        const float t = Physics::sweptBoxTimeOfImpact(moving, c.velocity, c.object);
        if (c.time < 0.0f) {
            EXPECT_LT(t, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(t, c.time);
        }
    }
}

TEST_F(PhysicsTest, aSavedGameKeepsAFallUnderWayAndALevelKeepsNoMotion) {
    Recorder* b = body(Vector3(12.0f, 4.0f, 12.0f));
    Physics* p = mover(*b, true, true, Vector3(1.0f, 2.0f, 3.0f));
    p->acceleration = Vector3(0.5f, 0.0f, 0.0f);
    p->lastStepTime = 1.25f;
    for (bool saved : {true, false}) {
        SCOPED_TRACE(saved ? "saved game" : "level");
        const entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), saved);
        const std::string bytes = persisttest::written([&](BOStream& out) { ASSERT_TRUE(p->writeStream(out, false)); });
        Physics* copy = Physics::createRegistered();
        BIStream in = persisttest::over(bytes);
        ASSERT_TRUE(copy->readStream(in, false));
        EXPECT_EQ(copy->attached, b->getHandle());
        EXPECT_EQ(copy->physicsFlags, saved ? p->physicsFlags : 0);
        EXPECT_EQ(copy->velocity, saved ? p->velocity : Vector3());
        EXPECT_EQ(copy->acceleration, saved ? p->acceleration : Vector3());
        if (saved) {
            EXPECT_EQ(copy->lastStepTime, 1.25f);
        }
        copy->remove();
    }
}

}  // namespace

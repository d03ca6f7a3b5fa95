// Line of sight: the distance cut-off, what blocks, the pair cache with its
// key and the rule that answers from between ticks are computed again inside one.
#include <gtest/gtest.h>

#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

using worldtest::ScopedWorld;
using worldtest::TestUnit;

namespace {

class LineOfSightTest : public ::testing::Test {
protected:
    /// Two units 10 map units high (eyes 9 units up) at x 10 and x 30 world units, z 20.
    void SetUp() override {
        a = TestUnit::create(Vector3(10.0f, 0.0f, 20.0f), Integer3(1, 10, 1));
        b = TestUnit::create(Vector3(30.0f, 0.0f, 20.0f), Integer3(1, 10, 1));
    }

    ScopedWorld world;
    TestUnit* a = nullptr;
    TestUnit* b = nullptr;
};

TEST_F(LineOfSightTest, visibleUpToExactlyTheRangeAndNothingIsCachedPastIt) {
    struct Case {
        float bx;
        bool visible;
        std::size_t entries;
    };
    const Case cases[] = {{110.0f, true, 1}, {110.001f, false, 0}, {10.0f, true, 1}};
    for (const Case& c : cases) {
        world->losCache.clear();
        {
            Vector3 moved = b->worldPosition();
            moved.x = c.bx;
            b->setWorldPosition(moved);
        }
        b->updateMapCells();
        EXPECT_EQ(world->checkLOS(a->getHandle(), b->getHandle()), c.visible) << c.bx;
        EXPECT_EQ(world->losCache.entries.size(), c.entries) << c.bx;
    }
}

TEST_F(LineOfSightTest, windowsBlockWithTheirLowerFiveTwelfthsAndSeeThroughKindsNeverBlock) {
    struct Case {
        const char* name;
        std::int32_t top;
        std::uint16_t flags;
        bool visible;
    };
    // The eyes are at map height 9.
    const Case cases[] = {
        {"wall", 12, 0, false},
        {"wall below the eyes", 9, 0, true},
        {"tall window: 5/12 of 24 is 10", 24, TileFlag::kWindow, false},
        {"low window: 5/12 of 12 is 5", 12, TileFlag::kWindow, true},
        {"cover", 12, TileFlag::kCover, true},
        {"ethereal", 12, TileFlag::kEthereal, true},
        {"trellis", 12, TileFlag::kTrellis, true},
    };
    for (const Case& c : cases) {
        ScopedWorld fresh;
        TestUnit* left = TestUnit::create(Vector3(10.0f, 0.0f, 20.0f), Integer3(1, 10, 1));
        TestUnit* right = TestUnit::create(Vector3(30.0f, 0.0f, 20.0f), Integer3(1, 10, 1));
        ASSERT_NE(maptest::placeTile(fresh->map, 1, {80, 0, 70}, {82, c.top, 90}, c.flags), nullptr);
        EXPECT_EQ(fresh->checkLOS(left->getHandle(), right->getHandle()), c.visible) << c.name;
    }
}

TEST_F(LineOfSightTest, actorsAndVehiclesBetweenDoNotBlockOtherEntitiesDo) {
    struct Case {
        bool actor;
        bool vehicle;
        bool visible;
    };
    const Case cases[] = {{true, false, true}, {false, true, true}, {false, false, false}};
    for (const Case& c : cases) {
        ScopedWorld fresh;
        TestUnit* left = TestUnit::create(Vector3(10.0f, 0.0f, 20.0f), Integer3(1, 10, 1));
        TestUnit* right = TestUnit::create(Vector3(30.0f, 0.0f, 20.0f), Integer3(1, 10, 1));
        TestUnit* between = TestUnit::create(Vector3(20.0f, 0.0f, 20.0f), Integer3(4, 12, 4));
        between->actor = c.actor;
        between->vehicleKind = c.vehicle;
        EXPECT_EQ(fresh->checkLOS(left->getHandle(), right->getHandle()), c.visible) << c.actor << c.vehicle;
    }
}

TEST_F(LineOfSightTest, bothArgumentOrdersShareOneEntryAndOneSearch) {
    EXPECT_EQ(LosCache::makeKey(a, b), LosCache::makeKey(b, a));
    EXPECT_EQ(LosCache::makeKey(a, b), (std::uint32_t{a->getHandle().index} << 16) | b->getHandle().index);
    EXPECT_TRUE(world->checkLOS(a->getHandle(), b->getHandle()));
    // A wall put up afterwards is not seen until the cache is emptied.
    maptest::placeTile(world->map, 1, {80, 0, 70}, {82, 20, 90});
    EXPECT_TRUE(world->checkLOS(b->getHandle(), a->getHandle()));
    EXPECT_EQ(world->losCache.searches, 1);
    EXPECT_EQ(world->losCache.entries.size(), 1u);
    world->losCache.clear();
    EXPECT_FALSE(world->checkLOS(b->getHandle(), a->getHandle()));
}

TEST_F(LineOfSightTest, anAnswerFromBetweenTicksIsComputedAgainOnceInsideATick) {
    const std::uint32_t key = LosCache::makeKey(a, b);
    world->losCache.frameRunning = false;
    world->checkLOS(a->getHandle(), b->getHandle());
    EXPECT_EQ(world->losCache.entries[key].computedInTick, 0);
    world->checkLOS(a->getHandle(), b->getHandle());
    EXPECT_EQ(world->losCache.searches, 1) << "between ticks the stored answer stands";

    world->losCache.frameRunning = true;
    world->checkLOS(a->getHandle(), b->getHandle());
    EXPECT_EQ(world->losCache.searches, 2);
    EXPECT_EQ(world->losCache.entries[key].computedInTick, 1);
    world->checkLOS(b->getHandle(), a->getHandle());
    world->losCache.frameRunning = false;
    world->checkLOS(a->getHandle(), b->getHandle());
    EXPECT_EQ(world->losCache.searches, 2) << "an answer of a tick is kept until the cache is emptied";
}

TEST_F(LineOfSightTest, deletedEntitiesNeitherSeeNorAreSeenAndStaleHandlesAskTheNullEntity) {
    EntityHandle gone = b->getHandle();
    b->deleted = true;
    EXPECT_FALSE(world->checkLOS(a->getHandle(), gone));
    b->deleted = false;
    EntityHandle handle = b->getHandle();
    world->queueEntityDeletion(handle);
    EXPECT_FALSE(world->checkLOS(a->getHandle(), gone));
    EXPECT_TRUE(world->losCache.entries.empty());
}

}  // namespace

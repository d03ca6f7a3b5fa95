// Line of sight: the distance cut-off, what blocks, the pair cache with its
// key and the rule that answers from between ticks are computed again inside one.
#include <gtest/gtest.h>

#include <random>

#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

using worldtest::ScopedWorld;
using worldtest::TestUnit;

namespace {

// Holds a pair of units that face each other 20 world units apart with nothing between them. No
// players are set up, because a sight line is asked between two handles and knows no owner.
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
    // The first unit stands at x 10, so x 110 is exactly 100 units away and still visible, and a
    // thousandth more is not. The last case puts both units on the same spot. A pair out of range
    // leaves no entry, so the distance is tested before anything is stored.
    const Case cases[] = {{110.0f, true, 1}, {110.001f, false, 0}, {10.0f, true, 1}};
    for (const Case& c : cases) {
        // The key names the pair and not its positions, so the previous case's answer would
        // otherwise be returned for the new place.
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
        // Every case gets a world of its own, so no tile or cached answer carries over. The units
        // must be made after it, as create() takes no world and they have to belong to this one.
        ScopedWorld fresh;
        TestUnit* left = TestUnit::create(Vector3(10.0f, 0.0f, 20.0f), Integer3(1, 10, 1));
        TestUnit* right = TestUnit::create(Vector3(30.0f, 0.0f, 20.0f), Integer3(1, 10, 1));
        // In world units the tile covers x 20 to 20.5 and z 17.5 to 22.5, right across the line
        // along z 20. Just its top and flags decide the answer. A tile that reaches exactly to eye
        // height, 9, does not block.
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
        // The middle unit is 12 map units high and stands on the line, so it rises above the eyes
        // at 9. It would block in all three cases if its kind did not matter.
        TestUnit* between = TestUnit::create(Vector3(20.0f, 0.0f, 20.0f), Integer3(4, 12, 4));
        between->actor = c.actor;
        between->vehicleKind = c.vehicle;
        EXPECT_EQ(fresh->checkLOS(left->getHandle(), right->getHandle()), c.visible) << c.actor << c.vehicle;
    }
}

TEST_F(LineOfSightTest, bothArgumentOrdersShareOneEntryAndOneSearch) {
    EXPECT_EQ(LosCache::makeKey(a, b), LosCache::makeKey(b, a));
    // One slot index fills the upper 16 bits and the other the lower 16, in the same order
    // whichever unit is named first. Indices 1 and 2, for example, would give 65538 both ways.
    // Serials take no part, so the key stands for two slots.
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
    // Stands for the time between two ticks. An answer found now is stored with computedInTick at
    // 0 and serves further questions until a tick asks.
    world->losCache.frameRunning = false;
    world->checkLOS(a->getHandle(), b->getHandle());
    EXPECT_EQ(world->losCache.entries[key].computedInTick, 0);
    world->checkLOS(a->getHandle(), b->getHandle());
    EXPECT_EQ(world->losCache.searches, 1) << "between ticks the stored answer stands";

    // The first question inside a tick does not trust the stored answer: it searches again and
    // marks the entry. The three questions after the switch, one with the units swapped and one
    // after the tick, therefore cost one search together.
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
    // The flag is taken back so that the next refusal comes from the queued deletion and not from
    // the flag set by hand.
    b->deleted = false;
    EntityHandle handle = b->getHandle();
    world->queueEntityDeletion(handle);
    EXPECT_FALSE(world->checkLOS(a->getHandle(), gone));
    // Refused pairs are not stored, so no answer for a deleted entity can stay behind in the
    // cache.
    EXPECT_TRUE(world->losCache.entries.empty());
}

// The sight and counting searches skip what the cells' packed boxes rule
// out, and the sight cache's search skips what can only be passed: over
// random scenes they must stop, pass and count exactly as the plain walk
// that tests every object of every cell.
TEST(SightSearchWalkTest, agreesWithThePlainWalkOverRandomScenes) {
    // The number of choices must match pick(0, 5) below, which is used as the index.
    const std::uint16_t flagChoices[] = {0,
                                         TileFlag::kCover,
                                         TileFlag::kWindow,
                                         TileFlag::kEthereal,
                                         TileFlag::kTrellis,
                                         TileFlag::kWindow | TileFlag::kCover};
    std::int32_t blocked = 0;
    std::int32_t clear = 0;
    std::int32_t passedSome = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        ScopedWorld world;
        // Fixed seeds repeat the same scenes on each run of one build. Another standard library
        // may draw other numbers, which is why the totals at the end have wide margins.
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        // Around a region corner, so lines and objects span regions.
        const int base = 256 - 60;
        for (int t = 0; t < 60; ++t) {
            const Integer3 p(base + pick(0, 110), pick(0, 24), base + pick(0, 110));
            const Integer3 q = p + Integer3(pick(1, 12), pick(1, 16), pick(1, 12));
            const std::uint16_t flags = flagChoices[static_cast<std::size_t>(pick(0, 5))];
            maptest::placeTile(world->map, static_cast<std::uint16_t>(t + 1), p, q, flags);
        }
        for (int u = 0; u < 40; ++u) {
            const Vector3 at(static_cast<float>(base + pick(0, 110)) / 4.0f, static_cast<float>(pick(0, 20)) / 4.0f,
                             static_cast<float>(base + pick(0, 110)) / 4.0f);
            TestUnit* unit = TestUnit::create(at, Integer3(pick(1, 6), pick(4, 16), pick(1, 6)));
            ASSERT_NE(unit, nullptr);
            // One unit in three is an actor, and half of the rest are vehicles, so actors,
            // vehicles and plain blockers are about equally common.
            unit->actor = pick(0, 2) == 0;
            unit->vehicleKind = !unit->actor && pick(0, 1) == 0;
        }
        for (int m = 0; m < 300; ++m) {
            // The end points may lie up to 10 map units outside the area that the objects start
            // in, so some lines enter or leave the scene.
            const Integer3 s(base + pick(-10, 120), pick(-4, 40), base + pick(-10, 120));
            Integer3 e(base + pick(-10, 120), pick(-4, 40), base + pick(-10, 120));
            // Lines along an axis take the walk over a box of cells.
            if (m % 5 == 0) e.x = s.x;
            // Together with the line above, every 35th line, starting with the first, has equal x
            // and z and runs straight up or down.
            if (m % 7 == 0) e.z = s.z;
            const Box3 line(s.x, s.y, s.z, e.x, e.y, e.z);
            BlockSearch plain;
            // Turning this off makes the reference walk that skips nothing; the other searches
            // keep the default. Any new shortcut must be off here too, or the test would compare
            // it with itself.
            plain.onlyHitsOverlapping = 0;
            plain.setSegment(line);
            world->map.runSearch(plain);
            BlockSearch quick;
            quick.setSegment(line);
            world->map.runSearch(quick);
            // The first difference ends the test, and the seed and line number in the message are
            // enough to find the scene again.
            ASSERT_EQ(plain.done, quick.done) << "seed " << seed << " line " << m;
            ASSERT_EQ(plain.passed, quick.passed) << "seed " << seed << " line " << m;
            // This search does not count what it passes, so its passed value means nothing and
            // just the outcome is compared.
            BlockSearch sightOnly;
            sightOnly.countsPassed = 0;
            sightOnly.setSegment(line);
            world->map.runSearch(sightOnly);
            ASSERT_EQ(plain.done, sightOnly.done) << "seed " << seed << " line " << m;
            BlockCountSearch plainCount;
            plainCount.onlyHitsOverlapping = 0;
            plainCount.setSegment(line);
            world->map.runSearch(plainCount);
            BlockCountSearch quickCount;
            quickCount.setSegment(line);
            world->map.runSearch(quickCount);
            ASSERT_EQ(plainCount.blockers, quickCount.blockers) << "seed " << seed << " line " << m;
            (plain.done != 0 ? blocked : clear) += 1;
            if (plain.passed > 0) ++passedSome;
        }
    }
    // The scenes must show every outcome, or the comparison proves little.
    EXPECT_GT(blocked, 100);
    EXPECT_GT(clear, 100);
    EXPECT_GT(passedSome, 100);
}

}  // namespace

/*
 * Checks the World's table of relations between teams and its list of armed traps. The fixture
 * gives each test a World with four players on set teams; the relation tests write entries
 * straight into the table and then call the World's reading, setting, worsening and relaxing
 * methods to see which entry answers or changes. The trap tests hand the World small trap entities
 * whose answers are plain fields, and count how often a check sets each off. Time passes by
 * writing gameClock, on which relaxation depends.
 */
#include <gtest/gtest.h>

#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

class RelationsTest : public testing::Test {
protected:
    void SetUp() override {
        // Players 1 and 2 get teams of their own; player 3 gets team 0, which counts as having no
        // team.
        world->players.resize(4);
        for (std::size_t i = 0; i < world->players.size(); ++i) world->players[i].index = static_cast<int>(i);
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        world->players[3].info.team = 0;
    }
    // The table is 9 by 9, stored row by row, so current(2, 1) is element 19. The reference lets
    // tests write an entry as well as read it.
    std::int8_t& current(int r, int c) { return world->relations[static_cast<std::size_t>(r * 9 + c)]; }

    worldtest::ScopedWorld world;
};

TEST_F(RelationsTest, resetGivesTheDefaultTable) {
    EXPECT_EQ(world->relations[0], -10);
    for (int t = 1; t < 9; ++t) EXPECT_EQ(current(t, t), 10);
    EXPECT_EQ(current(1, 2), 0);
    EXPECT_EQ(world->nextRelationRelax, world->gameClock + 30000);
}

TEST_F(RelationsTest, getRelationRules) {
    EXPECT_EQ(world->getRelation(3, 3), 10) << "same player even without a team";
    // Player 0 answers 0 even towards itself, so its rule comes before the one that gives 10 for
    // the same player.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(world->getRelation(0, x), 0);
    EXPECT_EQ(world->getRelation(1, 9), 0) << "missing player";
    EXPECT_EQ(world->getRelation(1, 3), -10) << "a team-less side";
    world->players[2].setControlType(Player::Computer);
    // The two entries differ so that the source shows: both directions must read -5 from row 2,
    // and the later set must leave the 3 in row 1 alone.
    current(2, 1) = -5;
    current(1, 2) = 3;
    EXPECT_EQ(world->getRelation(1, 2), -5) << "the computer team's row";
    EXPECT_EQ(world->getRelation(2, 1), -5);
    world->setRelation(7, 1, 2);
    EXPECT_EQ(current(2, 1), 7);
    EXPECT_EQ(current(1, 2), 3);
}

TEST_F(RelationsTest, aTeamAboveEightStandsForNoTeam) {
    world->players[2].info.team = 200;
    EXPECT_EQ(world->getRelation(1, 2), -10);
    world->setRelation(4, 2, 1);
    EXPECT_EQ(current(0, 1), 4);
}

TEST_F(RelationsTest, worseningHalvesFriendlyValuesThenSubtracts) {
    struct Case {
        std::int8_t start;
        std::int8_t amount;
        std::int8_t expected;
    };
    // 10 halves to 5 and loses 1; 5 halves to 2, rounded down, and loses 1; 3 is not halved. -9
    // less 5 would be -14 but stops at -10.
    const Case cases[] = {{10, 1, 4}, {-9, 5, -10}, {5, 1, 1}, {4, 2, 0}, {3, 1, 2}, {0, 1, -1}};
    for (const Case& c : cases) {
        current(2, 1) = c.start;
        world->worsenRelation(1, 2, c.amount);
        EXPECT_EQ(current(2, 1), c.expected) << int(c.start) << " by " << int(c.amount);
    }
}

TEST_F(RelationsTest, worseningIgnoresTeamMatesAndWarnsOfBadIndexes) {
    world->players[3].info.team = 2;
    current(2, 2) = 10;
    world->worsenRelation(3, 2, 5);
    EXPECT_EQ(current(2, 2), 10);
    testsupport::WarningCapture warnings;
    const auto before = world->relations;
    world->worsenRelation(1, 17, 1);
    world->worsenRelation(-1, 1, 1);
    EXPECT_EQ(warnings.count(), 2u);
    EXPECT_TRUE(warnings.contains("Illegal player index"));
    EXPECT_EQ(world->relations, before);
}

TEST_F(RelationsTest, relaxationStepsTowardNonZeroDefaultsEveryThirtySeconds) {
    world->defaultRelations[1 * 9 + 2] = 3;
    current(1, 2) = -1;
    current(2, 1) = -1;  // default 0: stays
    current(1, 1) = 7;   // default 10
    const std::int64_t start = world->gameClock;
    // Each step tries one millisecond before the due time, then the due time itself. Entry 1, 2
    // climbs from -1 to 3 in four steps, while the 7 reaches 10 after three and the fourth must
    // leave it there.
    for (int step = 1; step <= 4; ++step) {
        world->gameClock = start + 30000 * step - 1;
        world->relaxRelations(1);
        EXPECT_EQ(current(1, 2), -1 + step - 1) << "not before the interval";
        world->gameClock = start + 30000 * step;
        world->relaxRelations(1);
        EXPECT_EQ(current(1, 2), -1 + step);
    }
    EXPECT_EQ(current(1, 2), 3);
    EXPECT_EQ(current(2, 1), -1);
    EXPECT_EQ(current(1, 1), 10);
    world->gameClock += 30000;
    world->relaxRelations(1);
    EXPECT_EQ(current(1, 2), 3);
}

TEST_F(RelationsTest, theTickRelaxesRelations) {
    world->defaultRelations[1 * 9 + 2] = 3;
    current(1, 2) = 0;
    world->gameClock = world->nextRelationRelax;
    world->tickStep();
    EXPECT_EQ(current(1, 2), 1);
}

/// A trap that may stay armed when it goes off, or arm another.
class TestTrap : public worldtest::CountingEntity {
public:
    static TestTrap* create() {
        auto* trap = new TestTrap();
        trap->initDefaults();
        theWorld->registerEntity(trap);
        return trap;
    }
    bool isArmed() override { return armed; }
    std::int32_t getFrequency() override { return frequency; }
    void detonate() override {
        ++detonations;
        // The callback runs before remove(), so it can arm another trap while this one is still in
        // place.
        if (onDetonate) onDetonate();
        if (!staysArmed) remove();
    }
    bool armed = true;
    bool staysArmed = false;
    std::int32_t frequency = 0;
    int detonations = 0;
    std::function<void()> onDetonate;
};

TEST_F(RelationsTest, trapListMovesRearmedTrapsToTheEnd) {
    TestTrap* a = TestTrap::create();
    TestTrap* b = TestTrap::create();
    world->addTrapHandle(a->getHandle());
    world->addTrapHandle(b->getHandle());
    world->addTrapHandle(a->getHandle());
    ASSERT_EQ(world->armedTraps.size(), 2u);
    EXPECT_EQ(world->armedTraps.back(), a->getHandle());
    // No trap has this handle, so the call must leave the list as it is.
    world->removeTrapHandle(EntityHandle{99, 9});
    world->removeTrapHandle(b->getHandle());
    EXPECT_EQ(world->armedTraps.size(), 1u);
}

TEST_F(RelationsTest, trapCheckPurgesAndSetsOffTrapsOnTheFrequency) {
    TestTrap* disarmed = TestTrap::create();
    disarmed->armed = false;
    TestTrap* other = TestTrap::create();
    other->frequency = 7;
    TestTrap* hit = TestTrap::create();
    hit->frequency = 3;
    TestTrap* gone = TestTrap::create();
    for (TestTrap* t : {disarmed, other, hit, gone}) world->addTrapHandle(t->getHandle());
    gone->remove();
    EXPECT_FALSE(world->checkTrapList(5));
    EXPECT_EQ(world->armedTraps.size(), 2u) << "stale and disarmed entries purged";
    EXPECT_TRUE(world->checkTrapList(3));
    EXPECT_EQ(hit->detonations, 1);
    EXPECT_EQ(world->armedTraps.size(), 1u);
    EXPECT_EQ(other->detonations, 0);
}

// Both traps stay armed on the frequency being checked, so a check that went on until none was
// left would not end. Each must go off once, the one armed during the check included.
TEST_F(RelationsTest, trapCheckEndsWhenATrapStaysArmedOrArmsAnother) {
    TestTrap* stubborn = TestTrap::create();
    stubborn->frequency = 1;
    stubborn->staysArmed = true;
    TestTrap* chained = TestTrap::create();
    chained->frequency = 1;
    chained->staysArmed = true;
    stubborn->onDetonate = [&] { world->addTrapHandle(chained->getHandle()); };
    world->addTrapHandle(stubborn->getHandle());
    EXPECT_TRUE(world->checkTrapList(1));
    EXPECT_EQ(stubborn->detonations, 1);
    EXPECT_EQ(chained->detonations, 1);
}

}  // namespace

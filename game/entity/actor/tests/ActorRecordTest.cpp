#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/CommandLine.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/core/GameData.h"
#include "game/core/GameTime.h"
#include "game/core/Tables.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/usable/Switch.h"
#include "game/world/World.h"

namespace {

/// An actor whose carried weight the test sets.
class WeighedActor : public Actor {
public:
    float weight = 0.0f;
    float getWeight() override { return weight; }
};

// Gives each test one registered actor with 20 of 20 hit points. Its posture is not set here, so a
// test that needs it alive and standing sets kStand itself.
class ActorRecordTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        Dictionary races;
        races.parse(starterRaceTableText(), String("races"));
        gameData().readRaceTables(races);
        actor = Actor::createRegistered();
        actor->status.hitPoints = 20;
        // Written after creation and straight into the current record. A test that recalculates
        // the sheet must read the maximum again, as the situational tests do.
        actor->sheet.current.derived[Derived::MaxHitPoints] = 20;
    }
    void TearDown() override {
        gameData().resetForTests();
        // The start state is shared by all tests in the process. Left alone, the switch that
        // freezes action points would carry over into the next test.
        resetStartStateForTests();
        PersistTest::TearDown();
    }

    // Sets the current record only, so a recalculation replaces this maximum.
    void setMaximum(std::int32_t most) { actor->sheet.current.derived[Derived::MaxActionPoints] = most; }

    /// How many draws the World's generator made since the seed was seen.
    static int drawsSince(std::uint32_t before) {
        Random copy(before);
        for (int n = 0; n < 100; ++n) {
            if (copy.seed == theWorld->getRandom().seed) return n;
            copy.next();
        }
        return -1;
    }

    Actor* actor = nullptr;
};

// Both conditions are needed: no hit points means dead even while standing, and the death posture
// means dead even with 5 hit points left.
TEST_F(ActorRecordTest, aliveNeedsHitPointsAndAPostureOtherThanDeath) {
    actor->posture = actornames::kStand;
    EXPECT_TRUE(actor->isAlive());
    actor->status.hitPoints = 0;
    EXPECT_FALSE(actor->isAlive());
    actor->status.hitPoints = 5;
    actor->posture = actornames::kDeath;
    EXPECT_FALSE(actor->isAlive());
    EXPECT_TRUE(actor->isDead());
}

// A whole point is needed to act at all, in either mode of play. Outside turn-based play it is
// only a threshold: with 1.0 the action is allowed and nothing is taken. An unconscious actor is
// refused however many points it has.
TEST_F(ActorRecordTest, lessThanOnePointPaysNothing) {
    setMaximum(10);
    world->turnMode = 1;
    actor->posture = actornames::kStand;
    // Just under one point, so a rule that rounds to the nearest whole would wrongly accept it.
    actor->status.actionPoints = 0.97f;
    EXPECT_FALSE(actor->payActionCost(actornames::kCrouch, EntityHandle()));
    EXPECT_FALSE(actor->payActionCost(String("reload"), EntityHandle()));
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.97f);
    world->turnMode = 0;
    EXPECT_FALSE(actor->payActionCost(actornames::kCrouch, EntityHandle()));
    actor->status.actionPoints = 1.0f;
    EXPECT_TRUE(actor->payActionCost(actornames::kCrouch, EntityHandle()));
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 1.0f);
    actor->status.actionPoints = 5.0f;
    actor->unconscious = 1;
    EXPECT_FALSE(actor->payActionCost(actornames::kCrouch, EntityHandle()));
}

TEST_F(ActorRecordTest, postureCostsInTurnBasedPlay) {
    setMaximum(10);
    world->turnMode = 2;
    // The price comes from the table, so the test still holds if the data changes.
    const float stance = static_cast<float>(Tables::getActionCost(String("stance"), actor->getHandle()));
    // A price of 0 would let all the checks below pass without proving anything.
    ASSERT_GT(stance, 0.0f);
    struct Case {
        const String* from;
        const String* to;
        float cost;
    };
    // Standing and prone are two steps apart, with crouching between them, so that change costs
    // double. Each change to or from a crouch costs one step.
    const Case cases[] = {
        {&actornames::kStand, &actornames::kProne, 2 * stance}, {&actornames::kProne, &actornames::kStand, 2 * stance},
        {&actornames::kCrouch, &actornames::kProne, stance},    {&actornames::kCrouch, &actornames::kStand, stance},
        {&actornames::kStand, &actornames::kCrouch, stance},    {&actornames::kProne, &actornames::kCrouch, stance},
    };
    for (const Case& c : cases) {
        actor->posture = *c.from;
        actor->status.actionPoints = 10.0f;
        EXPECT_TRUE(actor->payActionCost(*c.to, EntityHandle())) << c.from->c_str() << " to " << c.to->c_str();
        EXPECT_FLOAT_EQ(actor->status.actionPoints, 10.0f - c.cost) << c.from->c_str() << " to " << c.to->c_str();
    }
    // Too dear: nothing is spent.
    actor->posture = actornames::kStand;
    // Half a point short of the double price. With a stance cost of 1 that is 1.5, still above the
    // one-point threshold, so the refusal comes from the price itself.
    actor->status.actionPoints = 2 * stance - 0.5f;
    EXPECT_FALSE(actor->payActionCost(actornames::kProne, EntityHandle()));
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 2 * stance - 0.5f);
}

// The target is asked for a price first, and the name of the action is looked up only if the
// target has none. That is why "activate" on a trap is charged as "Set Trap".
TEST_F(ActorRecordTest, aTargetThatPricesItsOwnUseSetsTheCost) {
    setMaximum(10);
    world->turnMode = 1;
    actor->posture = actornames::kStand;
    Trap* trap = Trap::createRegistered();
    const float setTrap = static_cast<float>(Tables::getActionCost(String("Set Trap"), actor->getHandle()));
    const float activate = static_cast<float>(Tables::getActionCost(String("activate"), actor->getHandle()));
    // If the two prices were equal, the test could not tell which one was charged.
    ASSERT_NE(setTrap, activate);
    actor->status.actionPoints = 10.0f;
    EXPECT_TRUE(actor->payActionCost(String("activate"), trap->getHandle()));
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 10.0f - setTrap) << "laying a trap costs what the trap asks";
    // A target that asks nothing leaves the table's cost of the name.
    Actor* other = Actor::createRegistered();
    actor->status.actionPoints = 10.0f;
    EXPECT_TRUE(actor->payActionCost(String("activate"), other->getHandle()));
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 10.0f - activate);
    // Too dear: nothing is spent.
    actor->status.actionPoints = setTrap - 0.5f;
    EXPECT_FALSE(actor->payActionCost(String("activate"), trap->getHandle()));
    EXPECT_FLOAT_EQ(actor->status.actionPoints, setTrap - 0.5f);
}

// Trait flag 25 puts a chance of failure on large spends. Spending 3 points draws once, while
// spending 2 or 1, or gaining 4, draws nothing. The number of draws matters because each one
// shifts every later result of the shared generator.
TEST_F(ActorRecordTest, bigSpendsWithTraitTwentyFiveDrawOnce) {
    setMaximum(10);
    actor->sheet.current.optionalTraits.flags[25] = 1;
    struct Case {
        float amount;
        int draws;
    };
    for (const Case c : {Case{-3.0f, 1}, Case{-2.0f, 0}, Case{-1.0f, 0}, Case{4.0f, 0}}) {
        // Set again for each case, so no spend is cut short by what the case before it left.
        actor->status.actionPoints = 8.0f;
        const std::uint32_t before = world->getRandom().seed;
        actor->addActionPoints(c.amount);
        EXPECT_EQ(drawsSince(before), c.draws) << c.amount;
    }
    actor->sheet.current.optionalTraits.flags[25] = 0;
    const std::uint32_t before = world->getRandom().seed;
    actor->addActionPoints(-3.0f);
    EXPECT_EQ(drawsSince(before), 0);
}

TEST_F(ActorRecordTest, traitTwentyFiveFailureLosesEverything) {
    setMaximum(10);
    actor->sheet.current.optionalTraits.flags[25] = 1;
    // Find a seed whose first draw falls under the chance.
    std::uint32_t seed = 0;
    // The chance is 2 percent of the generator's range, so a first draw of 655 or less out of
    // 32768 will do. Searching for a seed keeps the test free of a fixed number that depends on
    // the generator.
    for (;; ++seed) {
        Random probe(seed);
        if (static_cast<float>(probe.next()) / 32768.0f < 0.02f) break;
    }
    // The world's next draw is now the one the probe made, so the failure is certain. Without it 8
    // - 3 = 5 points would be left.
    world->getRandom().seed = seed;
    actor->status.actionPoints = 8.0f;
    actor->addActionPoints(-3.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.0f);
}

// The sum is held between 0 and the maximum: 9 + 5 gives 10 and 1 - 1.5 gives 0. A tiny remainder
// is dropped as well, so 0.04 becomes 0 while 0.06 is kept.
TEST_F(ActorRecordTest, additionsClampAndDropDust) {
    setMaximum(10);
    struct Case {
        float start;
        float amount;
        float expected;
    };
    const Case cases[] = {
        {1.04f, -1.0f, 0.0f}, {1.06f, -1.0f, 0.06f}, {9.0f, 5.0f, 10.0f}, {1.0f, -1.5f, 0.0f}, {3.0f, 1.5f, 4.5f},
    };
    for (const Case& c : cases) {
        actor->status.actionPoints = c.start;
        actor->addActionPoints(c.amount);
        // A tolerance is needed, since 1.06 - 1.0 is not exactly 0.06 in single precision.
        EXPECT_NEAR(actor->status.actionPoints, c.expected, 1e-5f) << c.start << " + " << c.amount;
    }
}

TEST_F(ActorRecordTest, theFreezeSwitchHoldsOnlyOutsideMultiplayer) {
    setMaximum(10);
    // With the switch on, a spend of 2 leaves the 5 points alone. In multiplayer the switch is
    // ignored and 3 are left.
    startState().noActionPointCost = true;
    actor->status.actionPoints = 5.0f;
    actor->addActionPoints(-2.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 5.0f);
    world->multiplayer = 1;
    actor->addActionPoints(-2.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 3.0f);
}

// A driver can use the maximum less the table's driver cost. The vehicle decides who drives, so
// the actor's vehicle handle alone does not lower the limit.
TEST_F(ActorRecordTest, drivingTakesTheDriverCostOffTheMaximum) {
    struct Car : Entity {
        EntityHandle driver;
        // Compares handles, so clearing driver later ends the driving while the actor still points
        // at the car.
        bool isDriver(EntityHandle who) override { return who == driver; }
    };
    setMaximum(10);
    auto* car = new Car();
    ASSERT_TRUE(world->registerEntity(car));
    car->driver = actor->getHandle();
    actor->vehicle = car->getHandle();
    const float driver = static_cast<float>(Tables::getActionCost(String("driver"), actor->getHandle()));
    ASSERT_GT(driver, 0.0f);
    EXPECT_FLOAT_EQ(actor->usableActionPoints(), 10.0f - driver);
    actor->status.actionPoints = 9.0f;
    // Adding nothing still runs the clamp, which brings 9 points down to what a driver may use.
    actor->addActionPoints(0.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 10.0f - driver);
    // The fraction reads the whole maximum.
    actor->status.actionPoints = 5.0f;
    EXPECT_FLOAT_EQ(actor->getActionPointFraction(), 0.5f);
    car->driver = EntityHandle();
    EXPECT_FLOAT_EQ(actor->usableActionPoints(), 10.0f);
}

// Positive time restores the maximum per unit of time, at a rate of 10 at most: 14 * 0.5 would be
// 7, but 5 arrive. The result stops at the maximum, so 2 + 1.5 gives 3. Negative time is not
// scaled and takes its own number of points: 4 - 1.5 = 2.5.
TEST_F(ActorRecordTest, recoveryScalesWithTheMaximum) {
    struct Case {
        std::int32_t most;
        float start;
        float time;
        float expected;
    };
    const Case cases[] = {
        {14, 0.0f, 0.5f, 5.0f},  // the rate stops at 10
        {3, 0.0f, 0.5f, 1.5f},   {3, 2.0f, 0.5f, 3.0f},
        {0, 0.0f, 0.5f, 0.0f},   {10, 12.0f, 0.1f, 10.0f},  // more than the maximum comes down
        {10, 4.0f, -1.5f, 2.5f}, {10, 1.0f, -1.5f, 0.0f},
    };
    for (const Case& c : cases) {
        setMaximum(c.most);
        actor->status.actionPoints = c.start;
        actor->applyPeriodicRecovery(c.time);
        EXPECT_FLOAT_EQ(actor->status.actionPoints, c.expected) << c.most << " " << c.start << " " << c.time;
    }
    // Nothing in turn-based play, but a negative time still takes.
    world->turnMode = 1;
    setMaximum(10);
    actor->status.actionPoints = 4.0f;
    actor->applyPeriodicRecovery(1.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 4.0f);
    actor->applyPeriodicRecovery(-1.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 3.0f);
}

// Walking and running block only the gain. A time of 0.5 leaves 4 points as they are, but gives 4
// + 5 = 9 while breathing. Negative time is taken in any case and stops at 0.
TEST_F(ActorRecordTest, aMovingActorRecoversNothingButANegativeTimeStillTakes) {
    struct Case {
        const String* action;
        float time;
        float expected;
    };
    const Case cases[] = {
        {&actornames::kWalk, 0.5f, 4.0f}, {&actornames::kRun, 0.5f, 4.0f},     {&actornames::kWalk, -1.5f, 2.5f},
        {&actornames::kRun, -6.0f, 0.0f}, {&actornames::kBreathe, 0.5f, 9.0f},
    };
    for (const Case& c : cases) {
        setMaximum(10);
        actor->currentAction = *c.action;
        actor->status.actionPoints = 4.0f;
        actor->applyPeriodicRecovery(c.time);
        EXPECT_FLOAT_EQ(actor->status.actionPoints, c.expected) << c.action->c_str() << " " << c.time;
    }
}

// While the actor is down, recovery shortens unconsciousTime instead of adding points. At a
// maximum of 10, half a unit of time is worth 5, so 6 falls to 1 and the actor stays down.
TEST_F(ActorRecordTest, recoveryWakesAnUnconsciousActorAndHoldsOneDownUntilWoken) {
    setMaximum(10);
    actor->unconscious = 1;
    actor->unconsciousTime = 6.0f;
    actor->status.actionPoints = 0.0f;
    actor->applyPeriodicRecovery(0.5f);
    EXPECT_FLOAT_EQ(actor->unconsciousTime, 1.0f);
    EXPECT_EQ(actor->unconscious, 1);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.0f);
    // The remaining 1 is used up and the actor wakes. It gets the full 5 points of this step, not
    // the 4 left after the countdown.
    actor->applyPeriodicRecovery(0.5f);
    EXPECT_EQ(actor->unconscious, 0);
    EXPECT_FLOAT_EQ(actor->unconsciousTime, 0.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 5.0f);
    actor->unconscious = 1;
    // A negative time means there is no countdown. Recovery then neither wakes the actor nor adds
    // points, and leaves the -1 in place.
    actor->unconsciousTime = -1.0f;
    actor->applyPeriodicRecovery(0.5f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 5.0f);
    EXPECT_FLOAT_EQ(actor->unconsciousTime, -1.0f);
}

// A skill may start without enough points. The call takes what there is and keeps the rest in
// pendingSkillCost: 6 - 4 leaves 2 owed and 0 points. Later recovery pays that debt before the
// actor gains anything.
TEST_F(ActorRecordTest, aSkillCostLargerThanThePointsIsOwedAndPaidByRecovery) {
    setMaximum(10);
    world->turnMode = 1;
    ASSERT_TRUE(Tables::isSkillAction(String("doctor")));
    Entity* target = Actor::createRegistered();
    // The pending cost belongs to a pending target, so both are set, and the same target is passed
    // to the call.
    actor->pendingPickUpTarget = target->getHandle();
    actor->pendingSkillCost = 6.0f;
    actor->status.actionPoints = 4.0f;
    EXPECT_TRUE(actor->payActionCost(String("doctor"), target->getHandle()));
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.0f);
    EXPECT_FLOAT_EQ(actor->pendingSkillCost, 2.0f);
    world->turnMode = 0;
    // A maximum of 4 for half a unit of time restores 2, exactly the debt. The first recovery
    // therefore clears it and leaves no points, and the second one adds 2.
    setMaximum(4);
    actor->applyPeriodicRecovery(0.5f);
    EXPECT_FLOAT_EQ(actor->pendingSkillCost, 0.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.0f);
    actor->applyPeriodicRecovery(0.5f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 2.0f);
    // A cost within the points is paid at once.
    actor->pendingSkillCost = 1.5f;
    EXPECT_TRUE(actor->payActionCost(String("doctor"), target->getHandle()));
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.5f);
}

// A full refill is first set against the unconscious time. 10 - 8 leaves 2, so the actor stays
// down and its 0.5 points are untouched.
TEST_F(ActorRecordTest, aFullTurnResetCountsDownUnconsciousness) {
    setMaximum(8);
    world->turnMode = 1;
    actor->unconscious = 1;
    actor->unconsciousTime = 10.0f;
    actor->status.actionPoints = 0.5f;
    actor->refillActionPoints(true);
    EXPECT_EQ(actor->unconscious, 1);
    EXPECT_FLOAT_EQ(actor->unconsciousTime, 2.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.5f);
    // Only 2 of the 8 are needed to wake, and the other 6 become action points. Periodic recovery
    // differs here, since it gives its whole step on waking.
    actor->refillActionPoints(true);
    EXPECT_EQ(actor->unconscious, 0);
    EXPECT_FLOAT_EQ(actor->unconsciousTime, 0.0f);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 6.0f);
    actor->refillActionPoints(true);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 8.0f);
    // A refill that is not full empties the points instead.
    actor->refillActionPoints(false);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 0.0f);
    world->turnMode = 0;
    actor->refillActionPoints(true);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 8.0f);
}

// With a maximum of 0 the fraction is defined as 0, so 3 points over 0 does not end in a division
// by zero.
TEST_F(ActorRecordTest, zeroMaximaNeverDivide) {
    setMaximum(0);
    actor->status.actionPoints = 3.0f;
    EXPECT_EQ(actor->getActionPointFraction(), 0.0f);
}

// The weight is cut to a whole number before it is compared: 100.9 counts as 100 and does not
// exceed the limit, while 101 does.
TEST_F(ActorRecordTest, overloadTruncatesTheCarriedWeight) {
    auto* weighed = new WeighedActor();
    ASSERT_TRUE(world->registerEntity(weighed));
    weighed->sheet.current.derived[Derived::MaxCarryWeight] = 100;
    weighed->weight = 100.9f;
    EXPECT_FALSE(weighed->isOverloaded());
    weighed->weight = 101.0f;
    EXPECT_TRUE(weighed->isOverloaded());
}

TEST_F(ActorRecordTest, chemicalStatesFollowEndurance) {
    actor->sheet.current.stats[Stats::Endurance] = 6;
    struct Case {
        std::int32_t overdose;
        std::int32_t drink;
        bool overdosed;
        bool drunk;
    };
    // At endurance 6 the overdose limit is 140 and the drink limit 60, and both must be exceeded.
    // The drink limit is ten times endurance. The overdose limit is no plain multiple, since the
    // radiation tests use 125 for endurance 5.
    for (const Case c : {Case{140, 60, false, false}, Case{141, 61, true, true}, Case{0, 0, false, false}}) {
        actor->status.overdosePoints = c.overdose;
        actor->sheet.current.chems[9] = c.drink;
        EXPECT_EQ(actor->isOverdosed(), c.overdosed) << c.overdose;
        EXPECT_EQ(actor->isDrunk(), c.drunk) << c.drink;
    }
    EXPECT_FALSE(actor->isAddicted());
    // Addiction and withdrawal are separate counters. An addicted actor is not in withdrawal until
    // entry 8 is set as well.
    actor->sheet.current.chems[7] = 1;
    EXPECT_TRUE(actor->isAddicted());
    EXPECT_FALSE(actor->isInWithdrawal());
    actor->sheet.current.chems[8] = 1;
    EXPECT_TRUE(actor->isInWithdrawal());
    actor->status.radLevel = 1;
    actor->status.poisonPoints = 1;
    EXPECT_TRUE(actor->isRadiated());
    EXPECT_TRUE(actor->isPoisoned());
}

// Repair works on a damaged machine, first aid and doctor on a hurt organic body. Stealing needs a
// living target but no wound. Each healing skill is refused at the full 20 hit points, and the
// dead actor cannot be stolen from.
TEST_F(ActorRecordTest, skillsOnTheActorDependOnItsBody) {
    constexpr int kHuman = 0;
    constexpr int kMachine = 20;
    // The cases rest on these two race numbers being organic and not organic, so a change in the
    // table stops the test here.
    ASSERT_TRUE(Tables::isOrganicRace(kHuman));
    ASSERT_FALSE(Tables::isOrganicRace(kMachine));
    struct Case {
        int race;
        std::int32_t hitPoints;
        const char* skill;
        bool expected;
    };
    const Case cases[] = {
        {kHuman, 10, "repair", false},   {kMachine, 10, "repair", true}, {kMachine, 10, "firstAid", false},
        {kHuman, 10, "firstAid", true},  {kHuman, 10, "doctor", true},   {kHuman, 20, "doctor", false},
        {kHuman, 20, "firstAid", false}, {kHuman, 20, "steal", true},    {kHuman, 20, "lockpick", false},
        {kMachine, 20, "repair", false}, {kHuman, 0, "steal", false},
    };
    actor->posture = actornames::kStand;
    for (const Case& c : cases) {
        actor->sheet.current.traits[Traits::Race] = c.race;
        actor->status.hitPoints = c.hitPoints;
        EXPECT_EQ(actor->canUseSkillOn(String(c.skill)), c.expected) << c.race << " " << c.hitPoints << " " << c.skill;
    }
    // Unhurt but bandaged, unconscious or injured still needs a doctor.
    actor->sheet.current.traits[Traits::Race] = kHuman;
    actor->status.hitPoints = 20;
    // Each condition is set alone and undone again, which shows that any one of them is enough at
    // full hit points.
    actor->status.bandageLevel = 1;
    EXPECT_TRUE(actor->canUseSkillOn(String("doctor")));
    actor->status.bandageLevel = 0;
    actor->unconscious = 1;
    EXPECT_TRUE(actor->canUseSkillOn(String("doctor")));
    actor->unconscious = 0;
    actor->injured[3] = 1;
    EXPECT_TRUE(actor->canUseSkillOn(String("doctor")));
}

// The reward is multiplied by 1.1892069578 for each level above the first and then truncated.
// Level 2 gives 11.89, so 11. Level 5 gives just under 20, so 19, and level 9 gives 39. A reward
// of 0 is worth 1.
TEST_F(ActorRecordTest, experienceValueDoublesEveryFourLevels) {
    // Levels straight from the level table, with the editor open.
    world->editorOpen = 1;
    struct Case {
        std::int32_t reward;
        std::int32_t level;
        std::int32_t expected;
    };
    for (const Case c : {Case{0, 1, 1}, Case{10, 2, 11}, Case{10, 5, 19}, Case{10, 9, 39}, Case{10, 1, 10}}) {
        actor->xpReward = c.reward;
        actor->level = c.level;
        EXPECT_EQ(actor->getExperienceReward(), c.expected) << c.reward << " at " << c.level;
    }
    // A literal reference: four single-precision products of the factor.
    float power = 1.0f;
    for (int i = 0; i < 4; ++i) power *= 1.1892069578f;
    EXPECT_LT(power, 2.0f);
    EXPECT_NEAR(power, 1.999998942f, 1e-7f);
    // With the editor closed the level comes from experience, and the level field set above no
    // longer counts.
    world->editorOpen = 0;
    actor->sheet.current.traits[Traits::Experience] = 0;
    actor->xpReward = 10;
    // The expected value is built the same way, with one product per level above the first and the
    // cut to a whole number at the end.
    EXPECT_EQ(actor->getExperienceReward(), static_cast<std::int32_t>(10.0f * [&] {
                  float p = 1.0f;
                  for (int i = 1; i < actor->getLevelFromExperience(); ++i) p *= 1.1892069578f;
                  return p;
              }()));
}

// In multiplayer the reward ignores xpReward and level. It is a quarter of the recruit value, with
// the fraction dropped.
TEST_F(ActorRecordTest, multiplayerKillsAreWorthAQuarterOfTheValue) {
    world->multiplayer = 1;
    const std::int32_t value = actor->getValueBase();
    EXPECT_EQ(value, actor->sheet.current.getRecruitValue());
    EXPECT_EQ(actor->getExperienceReward(), static_cast<std::int32_t>(static_cast<float>(value) * 0.25f));
}

// 3.7 unspent points give an armour bonus of 3. The bonus goes into the modifiers, so clearing it
// leaves the base record untouched.
TEST_F(ActorRecordTest, turnArmourBonusTruncatesThePoints) {
    actor->status.actionPoints = 3.7f;
    actor->setTurnArmourBonus();
    EXPECT_EQ(actor->sheet.modifiers.traits[Traits::BonusAC], 3);
    actor->clearTurnArmourBonus();
    EXPECT_EQ(actor->sheet.modifiers.traits[Traits::BonusAC], 0);
}

// holdsItem() covers more than the pack: the attached brain and the equipped items count too.
TEST_F(ActorRecordTest, holdsItsBrainItsEquipmentAndItsInventory) {
    Entity* item = persisttest::Recorder::make(persisttest::Recorder::itemType());
    Entity* packed = persisttest::Recorder::make(persisttest::Recorder::itemType());
    EXPECT_TRUE(actor->holdsItem(actor->attached));
    EXPECT_FALSE(actor->holdsItem(item->getHandle()));
    actor->equipItem(item->getHandle(), 0, 0);
    EXPECT_TRUE(actor->holdsItem(item->getHandle()));
    actor->addToInventory(packed->getHandle(), 1, 0);
    // The answer for a packed item must be the one the inventory entity gives, so it is compared
    // with that and not with a fixed value.
    EXPECT_EQ(actor->holdsItem(packed->getHandle()), world->lookup(actor->inventory)->holdsItem(packed->getHandle()));
}

// Checks limits by trying the values next to them: bandage level 3 against 2, radiation 400
// against 399, and one turret type name that counts against one that does not.
TEST_F(ActorRecordTest, smallQueries) {
    actor->status.bandageLevel = 3;
    EXPECT_TRUE(actor->isFullyBandaged());
    actor->status.bandageLevel = 2;
    EXPECT_FALSE(actor->isFullyBandaged());
    actor->reputation = 1500;
    EXPECT_EQ(actor->getReputation(), 1000);
    // Only the reading is held to -1000 and 1000. The stored number keeps its excess, so 1500 -
    // 3000 is stored as -1500 and read as -1000.
    actor->addReputation(-3000);
    EXPECT_EQ(actor->getReputation(), -1000);
    EXPECT_EQ(actor->reputation, -1500);
    actor->status.radPoints = 399;
    EXPECT_FALSE(actor->isGlowing());
    actor->status.radPoints = 400;
    EXPECT_TRUE(actor->isGlowing());
    actor->itemType = "GunTurret02";
    EXPECT_TRUE(actor->isGunTurret());
    actor->itemType = "GunTurret03";
    EXPECT_FALSE(actor->isGunTurret());
}

// The stat must reach the minimum: luck 10 passes a minimum of 10 and fails 11. One number is
// drawn even though these answers do not depend on it, and leaving that draw out would shift all
// later random results.
TEST_F(ActorRecordTest, statRollsDrawOnceAndNeedTheMinimum) {
    actor->sheet.current.stats[Stats::Luck] = 10;
    const std::uint32_t before = world->getRandom().seed;
    EXPECT_TRUE(actor->rollStat(String("luck"), 10));
    EXPECT_EQ(drawsSince(before), 1);
    EXPECT_FALSE(actor->rollStat(String("luck"), 11));
    // An unknown stat reads 0 and still draws.
    const std::uint32_t again = world->getRandom().seed;
    // The answer is not checked here, only that the draw still happens.
    actor->rollStat(String("nonsense"), 0);
    EXPECT_EQ(drawsSince(again), 1);
}

/// An item that answers a fixed value to every cure and healing question.
class RatedItem : public Entity {
public:
    float value = 0.0f;
    /// The one query the item answers; empty: every query alike.
    std::string only;
    bool isCollectable() override { return true; }
    bool isUnique() override { return true; }
    std::int32_t getCount() override { return 1; }
    float rateHealing(EntityHandle) override { return answer("healing"); }
    float ratePoisonCure(EntityHandle) override { return answer("antidote"); }
    float rateStatBoost(EntityHandle) override { return answer("boost"); }
    float rateRadiationCure(EntityHandle) override { return answer("radiation"); }

private:
    // With only empty, every query gets the value. Otherwise just the named query does and the
    // others get 0, which shows what a search really asked for.
    float answer(const char* query) const { return only.empty() || only == query ? value : 0.0f; }
};

/// An actor that notes the items it is asked to use on itself.
class UsingActor : public Actor {
public:
    std::vector<std::pair<EntityHandle, EntityHandle>> used;
    // Notes the item and the target in call order and does nothing else. The item stays where it
    // is, so several searches can run over the same pack.
    ActionResult useItem(EntityHandle item, EntityHandle target, std::int32_t) override {
        used.emplace_back(item, target);
        return ActionResult();
    }
};

class ActorRankTest : public ActorRecordTest {
protected:
    /// Makes the actor player 1's first member in a single-player game.
    void makeMain() {
        // Player 1 must exist, be human and have the actor as a living member. The standing
        // posture matters because an actor needs it, besides hit points, to count as alive.
        world->players.resize(2);
        world->players[1].setHuman();
        ASSERT_TRUE(world->players[1].addMember(actor->getHandle()));
        actor->posture = actornames::kStand;
    }
};

// The title is worked out on each call and not stored. It therefore passes to the second member as
// soon as the first has no hit points, and nobody has it in multiplayer.
TEST_F(ActorRankTest, theMainCharacterIsPlayerOnesFirstLivingActorInSinglePlayer) {
    EXPECT_FALSE(actor->isMainCharacter());
    makeMain();
    EXPECT_TRUE(actor->isMainCharacter());
    world->multiplayer = 1;
    EXPECT_FALSE(actor->isMainCharacter());
    world->multiplayer = 0;
    // A dead first member passes the title on.
    Actor* second = Actor::createRegistered();
    second->status.hitPoints = 5;
    second->posture = actornames::kStand;
    world->players[1].addMember(second->getHandle());
    EXPECT_FALSE(second->isMainCharacter());
    actor->status.hitPoints = 0;
    EXPECT_TRUE(second->isMainCharacter());
}

TEST_F(ActorRankTest, theMainCharactersTitleComesFromReputationCharismaAndMissions) {
    makeMain();
    struct Case {
        std::int32_t reputation;
        std::int32_t charisma;
        std::int32_t missions;
        std::int32_t bonus;
        std::int32_t expected;
    };
    // Perk 83 adds its value straight to the rank: the same character goes from 3 to 5 with a
    // bonus of 2. The extreme cases end at 1 and 13.
    const Case cases[] = {
        {950, 7, 2, 0, 3}, {-950, 7, 2, 0, 1}, {5000, 10, 30, 0, 13}, {950, 7, 2, 2, 5}, {-299, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        actor->reputation = c.reputation;
        actor->sheet.current.stats[Stats::Charisma] = c.charisma;
        actor->missionsCompleted = c.missions;
        actor->sheet.current.perks[83] = c.bonus;
        // This call also writes the title into rank, as the check below shows. For actors that are
        // not the main character it leaves rank alone.
        const String title = actor->getRankName();
        EXPECT_EQ(title, Tables::rankNames[c.expected]) << c.reputation << " " << c.charisma << " " << c.missions;
        EXPECT_EQ(actor->rank, title);
        EXPECT_EQ(actor->getRank(), c.expected);
    }
}

TEST_F(ActorRankTest, otherActorsRiseHalfARankPerMission) {
    struct Case {
        const char* rank;
        std::int32_t missions;
        std::int32_t expected;
    };
    // Private counts as 1, so two missions make it 2. An unknown title still ends at rank 1, and
    // Paragon with four missions ends at 13.
    for (const Case c : {Case{"Lieutenant", 3, 6}, Case{"Recruit", 0, 1}, Case{"unknown", 1, 1}, Case{"Paragon", 4, 13},
                         Case{"Private", 2, 2}}) {
        actor->rank = c.rank;
        actor->missionsCompleted = c.missions;
        EXPECT_EQ(actor->getRankName(), Tables::rankNames[c.expected]) << c.rank << " " << c.missions;
        // The stored title must stay the starting point. If the raised title were written back,
        // each call would add the missions again.
        EXPECT_EQ(actor->rank, c.rank);
    }
}

// The main character gets the credit for certain and without a draw. In multiplayer no one is the
// main character, so the same actor must win a draw. A dead actor gets nothing and draws nothing.
TEST_F(ActorRankTest, missionCreditDrawsOnlyForOthers) {
    makeMain();
    std::uint32_t before = world->getRandom().seed;
    actor->onMissionComplete(0);
    EXPECT_EQ(actor->missionsCompleted, 1);
    EXPECT_EQ(drawsSince(before), 0);
    world->multiplayer = 1;
    before = world->getRandom().seed;
    // A copy with the same seed shows the draw in advance. The credit needs more than 0.75 of the
    // range, and the expected count below follows from it.
    Random probe(before);
    const bool credited = static_cast<float>(probe.next()) / 32768.0f > 0.75f;
    actor->onMissionComplete(0);
    EXPECT_EQ(drawsSince(before), 1);
    EXPECT_EQ(actor->missionsCompleted, credited ? 2 : 1);
    actor->status.hitPoints = 0;
    before = world->getRandom().seed;
    actor->onMissionComplete(0);
    EXPECT_EQ(drawsSince(before), 0);
}

// Covers the order in which equal items win, the part the hands play, and the case where nothing
// is worth using. A search both returns the best value and uses the item on the actor itself.
TEST_F(ActorRecordTest, theFirstOfEqualBestItemsIsUsed) {
    auto* user = new UsingActor();
    ASSERT_TRUE(world->registerEntity(user));
    user->createChildren();
    auto rated = [&](float value) {
        auto* item = new RatedItem();
        EXPECT_TRUE(world->registerEntity(item));
        item->value = value;
        return item;
    };
    RatedItem* low = rated(2.0f);
    RatedItem* first = rated(5.0f);
    RatedItem* second = rated(5.0f);
    // As good as the best item in the pack, so the test shows that a hand must be better, not
    // equal, to win.
    RatedItem* hand = rated(5.0f);
    // Each addition goes to the front: first ends up ahead of second.
    for (RatedItem* item : {low, second, first}) user->addToInventory(item->getHandle(), 1, 0);
    user->equipItem(hand->getHandle(), 0, 0);
    EXPECT_EQ(user->rateHealingItems(), 5.0f);
    ASSERT_EQ(user->used.size(), 1u);
    EXPECT_EQ(user->used[0].first, first->getHandle());
    EXPECT_EQ(user->used[0].second, user->getHandle());
    // A better item in the second hand wins over the inventory.
    RatedItem* better = rated(7.0f);
    user->equipItem(better->getHandle(), 1, 0);
    EXPECT_EQ(user->rateRadiationCureItems(), 7.0f);
    EXPECT_EQ(user->used.back().first, better->getHandle());
    // No positive value: nothing is used.
    for (RatedItem* item : {low, first, second, hand, better}) item->value = 0.0f;
    user->used.clear();
    EXPECT_EQ(user->ratePoisonCureItems(), 0.0f);
    EXPECT_EQ(user->rateAddictionCureItems(), 0.0f);
    EXPECT_TRUE(user->used.empty());
    // The pack check ignores the hands.
    hand->value = 3.0f;
    EXPECT_EQ(user->ratePoisonCureInPack(), 0.0f);
    // The pack check answers 1 for yes and not the value 3 of the item it found.
    second->value = 3.0f;
    EXPECT_EQ(user->ratePoisonCureInPack(), 1.0f);
}

// Puts one item per query in the pack, all worth 4.0. The returned value is then the same for
// every search, and only the item used shows which question was asked.
TEST_F(ActorRecordTest, eachBestItemSearchAsksItsOwnItemQuery) {
    auto* user = new UsingActor();
    ASSERT_TRUE(world->registerEntity(user));
    user->createChildren();
    std::map<std::string, EntityHandle> items;
    for (const char* query : {"healing", "antidote", "boost", "radiation"}) {
        auto* item = new RatedItem();
        ASSERT_TRUE(world->registerEntity(item));
        item->value = 4.0f;
        item->only = query;
        user->addToInventory(item->getHandle(), 1, 0);
        items[query] = item->getHandle();
    }
    // The method names do not tell the query: ratePoisonCureItems() asks for a stat boost, and
    // rateAddictionCureItems() asks for the poison antidote.
    const struct {
        const char* name;
        float (Actor::*search)();
        const char* query;
    } cases[] = {
        {"healing", &Actor::rateHealingItems, "healing"},
        {"boost", &Actor::ratePoisonCureItems, "boost"},
        {"antidote", &Actor::rateAddictionCureItems, "antidote"},
        {"radiation cure", &Actor::rateRadiationCureItems, "radiation"},
    };
    for (const auto& c : cases) {
        user->used.clear();
        EXPECT_EQ((user->*c.search)(), 4.0f) << c.name;
        ASSERT_EQ(user->used.size(), 1u) << c.name;
        EXPECT_EQ(user->used[0].first, items[c.query]) << c.name;
    }
    // The pack check looks for a boost.
    EXPECT_EQ(user->ratePoisonCureInPack(), 1.0f);
    // With the boost worthless, the antidote in the same pack still rates 4.0, yet the check
    // answers no.
    dynamic_cast<RatedItem*>(items["boost"].resolve())->value = 0.0f;
    EXPECT_EQ(user->ratePoisonCureInPack(), 0.0f) << "an antidote is no boost";
}

// With 5 of 20 hit points, 15 are missing, which is 0.75. A maximum of 0 answers 0 instead of
// dividing. Poison counts 15 per point and radiation a tenth per point, both capped at 90: 7
// points of poison would be 105.
TEST_F(ActorRecordTest, needsOfTheBrains) {
    actor->status.hitPoints = 5;
    EXPECT_FLOAT_EQ(actor->getInjuryFraction(), 0.75f);
    actor->sheet.current.derived[Derived::MaxHitPoints] = 0;
    EXPECT_EQ(actor->getInjuryFraction(), 0.0f);
    actor->status.poisonPoints = 4;
    EXPECT_FLOAT_EQ(actor->getPoisonSeverity(), 60.0f);
    actor->status.poisonPoints = 7;
    EXPECT_FLOAT_EQ(actor->getPoisonSeverity(), 90.0f);
    actor->status.radPoints = 500;
    EXPECT_FLOAT_EQ(actor->getRadiationSeverity(), 50.0f);
    actor->status.radPoints = 5000;
    EXPECT_FLOAT_EQ(actor->getRadiationSeverity(), 90.0f);
}

TEST_F(ActorRecordTest, situationalStatesRecalculateOnlyWhenTheyChange) {
    actor->sheet.base.perks[43] = 1;
    actor->sheet.recalculate();
    // Read after the recalculation, which replaced the 20 that SetUp() wrote.
    const std::int32_t most = actor->sheet.current.derived[Derived::MaxHitPoints];
    ASSERT_GT(most, 2);
    // One point below half of the maximum, with perk 43 in the base record, sets situation bit 1.
    actor->status.hitPoints = most * 50 / 100 - 1;
    actor->updateSituationalStates();
    EXPECT_EQ(actor->situationFlags, 1);
    EXPECT_EQ(actor->sheet.base.optionalTraits.flags[OTraits::AdrenalineState], 1);
    EXPECT_EQ(actor->sheet.current.optionalTraits.flags[OTraits::AdrenalineState], 1);
    // The same situation again leaves the current record alone.
    actor->sheet.current.skills[Skills::Pilot] = 999;
    actor->updateSituationalStates();
    EXPECT_EQ(actor->sheet.current.skills[Skills::Pilot], 999);
    actor->status.hitPoints = most;
    actor->updateSituationalStates();
    EXPECT_EQ(actor->situationFlags, 0);
    EXPECT_EQ(actor->sheet.base.optionalTraits.flags[OTraits::AdrenalineState], 0);
    EXPECT_NE(actor->sheet.current.skills[Skills::Pilot], 999);
}

// Both states are on at once, bits 2 and 8. The hit points are below half as well, but without
// perk 43 bit 1 stays clear.
TEST_F(ActorRecordTest, drunkenFightingAndLastStandStates) {
    actor->sheet.base.perks[84] = 1;
    actor->sheet.base.perks[85] = 1;
    actor->sheet.recalculate();
    const std::int32_t most = actor->sheet.current.derived[Derived::MaxHitPoints];
    actor->status.hitPoints = most * 20 / 100 - 1;
    // One above the drink limit of ten times endurance, so the actor counts as drunk.
    actor->sheet.current.chems[9] = actor->sheet.current.stats[Stats::Endurance] * 10 + 1;
    actor->updateSituationalStates();
    EXPECT_EQ(actor->situationFlags, 2 | 8);
    EXPECT_EQ(actor->sheet.base.optionalTraits.flags[OTraits::LastStandState], 1);
    EXPECT_EQ(actor->sheet.base.optionalTraits.flags[OTraits::DrunkenFightingState], 1);
}

// An injury set is added to the modifiers and later taken off again. The stats must come back
// exactly, or repeated wounds and cures would slowly change the character.
TEST_F(ActorRecordTest, injurySetsComeAndGoThroughTheModifiers) {
    actor->sheet.base.stats = Stats{};
    for (int i = 0; i < 7; ++i) actor->sheet.base.stats[i] = 6;
    actor->sheet.recalculate();
    const Attributes before = actor->sheet.current;
    actor->addConcussion();
    EXPECT_EQ(actor->sheet.modifiers.stats[Stats::Intelligence], -4);
    EXPECT_EQ(actor->sheet.modifiers.skills[Skills::Pilot], -50);
    EXPECT_EQ(actor->sheet.current.stats[Stats::Agility], before.stats[Stats::Agility] - 2);
    actor->addBlindness();
    // Both injuries are on at this point, so -7 is the total of what the two sets take from
    // perception.
    EXPECT_EQ(actor->sheet.modifiers.stats[Stats::Perception], -7);
    actor->removeBlindness();
    actor->removeConcussion();
    EXPECT_EQ(actor->sheet.modifiers.stats, Stats{});
    EXPECT_EQ(actor->sheet.current.stats, before.stats);
    // A lasting set goes into the base record.
    Attributes lasting;
    // With temporaryEffect at 0 the set goes into the base record, scaled by the factor: 6 + 1 * 2
    // = 8 strength. Perk 10 is not carried over.
    lasting.temporaryEffect = 0;
    lasting.stats[Stats::Strength] = 1;
    lasting.perks[10] = 1;
    actor->addModifiers(lasting, 2.0f);
    EXPECT_EQ(actor->sheet.base.stats[Stats::Strength], 8);
    EXPECT_EQ(actor->sheet.base.perks[10], 0);
}

// Each call makes two draws, even for a name it does not know, so the generator moves on by the
// same amount whatever is asked.
TEST_F(ActorRecordTest, randomStatusGainsStayWithinTheBoundsAndDrawTwice) {
    actor->sheet.current.derived[Derived::HealRate] = 1;
    actor->status.hitPoints = 0;
    for (int n = 0; n < 20; ++n) {
        const std::uint32_t before = world->getRandom().seed;
        const std::int32_t poison = actor->addStatusRandom(3, 7, String("poisonPoints"));
        EXPECT_EQ(drawsSince(before), 2);
        EXPECT_GE(poison, 3);
        EXPECT_LE(poison, 7);
    }
    // An unknown name adds nothing but still draws.
    const ActorStatus kept = actor->status;
    const std::uint32_t before = world->getRandom().seed;
    const std::int32_t drawn = actor->addStatusRandom(1, 2, String("nonsense"));
    EXPECT_EQ(drawsSince(before), 2);
    EXPECT_TRUE(drawn == 1 || drawn == 2);
    EXPECT_EQ(actor->status, kept);
    // Heal rate 3 widens hit-point bounds by a fifth.
    actor->sheet.current.derived[Derived::HealRate] = 3;
    actor->status.hitPoints = 0;
    actor->sheet.current.derived[Derived::MaxHitPoints] = 1000;
    for (int n = 0; n < 20; ++n) {
        const std::int32_t before = actor->status.hitPoints;
        const std::int32_t gained = actor->addStatusRandom(10, 10, String("hitPoints"));
        EXPECT_EQ(gained, 12);
        EXPECT_EQ(actor->status.hitPoints, std::min(before + 12, 1000));
    }
}

TEST_F(ActorRecordTest, drivingSkillFallsWithEachInjury) {
    // The injuries add up: 1 is winded, 2 adds the left arm, and 3 adds the right leg.
    class Hurt : public Actor {
    public:
        int injuries = 0;
        bool isWinded(bool) override { return injuries > 0; }
        bool isLeftArmCrippled(bool) override { return injuries > 1; }
        bool isRightLegCrippled(bool) override { return injuries > 2; }
    };
    auto* hurt = new Hurt();
    ASSERT_TRUE(world->registerEntity(hurt));
    hurt->status.hitPoints = 10;
    hurt->posture = actornames::kStand;
    hurt->sheet.current.skills[Skills::Pilot] = 100;
    // Winded costs 10, the crippled arm 30 more and the crippled leg 50 more: 100, 90, 60, 10.
    for (const auto& [injuries, expected] : {std::pair{0, 100}, {1, 90}, {2, 60}, {3, 10}}) {
        hurt->injuries = injuries;
        EXPECT_EQ(hurt->getDrivingSkill(), expected) << injuries;
    }
    // The three injuries are still there, so this shows that unconsciousness brings the remaining
    // 10 down to 0.
    hurt->unconscious = 1;
    EXPECT_EQ(hurt->getDrivingSkill(), 0);
}

// A delta of changes is checked and applied to the sheet. What else happens depends on the second
// argument and on whether the actor already keeps a record of its changes.
TEST_F(ActorRecordTest, checkedDeltasChangeTheSheetButStartNoRecord) {
    // Set by hand so that the check below can see an accepted gain of experience clear it.
    actor->status.goneUpLevel = 1;
    EXPECT_TRUE(actor->checkCharacterDelta(CharacterDelta(1000), 0));
    EXPECT_EQ(actor->sheet.base.traits[Traits::Experience], 1000);
    EXPECT_TRUE(actor->getCharacterData()->changes.empty());
    EXPECT_EQ(actor->status.goneUpLevel, 0);
    // An actor with a record keeps the accepted words.
    actor->characterDelta.changes = {packChangeWord(ChangeRace, 0, 0)};
    EXPECT_TRUE(actor->checkCharacterDelta(CharacterDelta(500), 0));
    EXPECT_GT(actor->getCharacterData()->changes.size(), 1u);
    EXPECT_EQ(actor->sheet.base.traits[Traits::Experience], 1500);
    // Refusing experience, and passing accepted words to the player's record.
    EXPECT_FALSE(actor->checkCharacterDelta(CharacterDelta(500), 3));
    EXPECT_EQ(actor->sheet.base.traits[Traits::Experience], 1500);
    world->players.resize(2);
    world->players[1].characterData.resize(1);
    // The player and roster index together name the entry that receives the words, so both must
    // point at the one entry created above.
    actor->playerIndex = 1;
    actor->rosterIndex = 0;
    CharacterDelta words;
    words.changes = {packChangeWord(ChangeSkillPoints, 2, 0)};
    EXPECT_TRUE(actor->checkCharacterDelta(words, 1));
    EXPECT_EQ(world->players[1].characterData[0].changes, words.changes);
    // A roster index outside the list is ignored.
    actor->rosterIndex = 4;
    EXPECT_TRUE(actor->checkCharacterDelta(words, 1));
    EXPECT_EQ(world->players[1].characterData[0].changes, words.changes);
}

// Deactivating clears only the activated state. The actor still counts as on the map and its
// handle still resolves, so others may keep referring to it.
TEST_F(ActorRecordTest, deactivatedActorsLeaveTheMapButStayControlled) {
    EXPECT_TRUE(actor->isActivated());
    actor->deactivate();
    EXPECT_FALSE(actor->isActivated());
    EXPECT_TRUE(actor->isOnMap());
    EXPECT_EQ(world->lookup(actor->getHandle()), actor);
    actor->activate();
    EXPECT_TRUE(actor->isActivated());
}

TEST_F(ActorRecordTest, rolesFollowTheirFlags) {
    // A new actor has none of these roles, so each answer below comes from the flag set just
    // before it.
    EXPECT_FALSE(actor->isGeneral() || actor->isRecruitMaster() || actor->isQuarterMaster() || actor->canBarter() ||
                 actor->canGamble() || actor->bartersInScrip() || actor->isUsable());
    // This one flag opens trade and also makes it run in scrip.
    actor->quarterMasterRole = 1;
    EXPECT_TRUE(actor->canBarter());
    EXPECT_TRUE(actor->bartersInScrip());
    actor->gambleRole = 1;
    EXPECT_TRUE(actor->canGamble());
    actor->isTippable = 1;
    EXPECT_TRUE(actor->isUsable());
    EXPECT_TRUE(actor->canBeUsedBy(EntityHandle(), EntityHandle()));
    EXPECT_EQ(actor->getCount(), 1);
    // Both answers are read from the sprite path, and this one path satisfies both.
    actor->spritePath = "gfx/PopupTurretIronMarshal";
    EXPECT_TRUE(actor->isPopupTurret());
    EXPECT_TRUE(actor->isIronMarshal());
}

TEST_F(ActorRecordTest, onlyAGunTurretOnItsTurnArms) {
    // The sequences are named by posture and action together, so the action "Arming" needs
    // "StandArming" and the standing posture set below.
    writeSprite("sprites/turret.spr", {{"default", {0}}, {"StandArming", {1, 2}}, {"StandUnarming", {2, 1}}});
    ASSERT_TRUE(actor->setSprite("sprites/turret.spr"));
    actor->posture = actornames::kStand;
    // On an actor that is no gun turret the call is ignored and not an error.
    actor->setActive(true);
    EXPECT_FALSE(actor->isActive());
    actor->itemType = "GunTurret01";
    actor->setActive(true);
    EXPECT_TRUE(actor->isActive());
    EXPECT_EQ(actor->currentAction, "Arming");
    // Arming an armed turret changes nothing, so the action stays "Arming".
    actor->setActive(true);
    EXPECT_EQ(actor->currentAction, "Arming");
    // In turn-based play it must be the turret's turn.
    world->turnMode = 1;
    // With no turn given to the turret the request is dropped and it stays armed. Back in real
    // time the same call works.
    actor->setActive(false);
    EXPECT_TRUE(actor->isActive());
    world->turnMode = 0;
    actor->setActive(false);
    EXPECT_FALSE(actor->isActive());
    EXPECT_EQ(actor->currentAction, "Unarming");
}

// Goes through the Entity interface, as a user would. The result looks the same in each case
// checked, so what really happened shows only in the actor's active state, current action and
// consciousness.
TEST_F(ActorRecordTest, theDefaultActionOnAnActorArmsATurretKnocksOverATippableOneAndElseDoesNothing) {
    writeSprite("sprites/turret.spr", {{"default", {0}},
                                       {"StandArming", {1, 2}},
                                       {"StandUnarming", {2, 1}},
                                       {"StandFallback", {1}},
                                       {"StandFallforward", {1}}});
    ASSERT_TRUE(actor->setSprite("sprites/turret.spr"));
    actor->posture = actornames::kStand;
    Actor* user = Actor::createRegistered();
    user->setWorldPosition(Vector3(5.0f, 0.0f, 0.0f));
    Switch* lever = Switch::createRegistered();
    Entity& asEntity = *actor;
    // The common answer: code 0 with the actor itself as subject, -1 for amount and location, and
    // no reason.
    const auto answersNothingDone = [&](const ActionResult& r, const char* what) {
        EXPECT_EQ(r.code, 0) << what;
        EXPECT_EQ(r.subject, actor->getHandle()) << what;
        EXPECT_EQ(r.amount, -1) << what;
        EXPECT_EQ(r.location, -1) << what;
        EXPECT_TRUE(r.reason.empty()) << what;
    };
    // A living actor of no one's squad used with empty hands: done, nothing happens.
    answersNothingDone(asEntity.getDefaultAction(user->getHandle(), 0), "empty hands");
    EXPECT_FALSE(actor->isActive());

    actor->itemType = "GunTurret01";
    answersNothingDone(asEntity.getDefaultAction(user->getHandle(), 0), "a turret, no switch");
    EXPECT_FALSE(actor->isActive());
    // The second argument carries the raw handle of the item in use. A switch toggles the turret,
    // so the same call made again disarms it.
    answersNothingDone(
        asEntity.getDefaultAction(user->getHandle(), static_cast<std::int32_t>(lever->getHandle().raw())),
        "a switch arms");
    EXPECT_TRUE(actor->isActive());
    EXPECT_EQ(actor->currentAction, "Arming");
    asEntity.getDefaultAction(user->getHandle(), static_cast<std::int32_t>(lever->getHandle().raw()));
    EXPECT_FALSE(actor->isActive()) << "and disarms";
    EXPECT_EQ(actor->currentAction, "Unarming");

    // No longer a turret type, so the tippable flag decides what happens.
    actor->itemType = "Human";
    actor->isTippable = 1;
    answersNothingDone(asEntity.getDefaultAction(user->getHandle(), 0), "tipped");
    // Either fall is accepted, since the test is about being knocked over and not about the
    // direction.
    EXPECT_TRUE(actor->currentAction == "Fallback" || actor->currentAction == "Fallforward")
        << actor->currentAction.c_str();
    EXPECT_TRUE(actor->isUnconscious()) << "knocked out";
}

// Called through a base reference, so an Actor method that failed to override the Entity one would
// answer wrongly here.
TEST_F(ActorRecordTest, postureStanceAndAttackDirectionAnswerThroughTheEntityInterface) {
    Entity& asEntity = *actor;
    actor->posture = actornames::kProne;
    actor->selectedStance = 2;
    actor->attackDirection = Vector3(-3.0f, 0.0f, 4.0f);
    EXPECT_EQ(asEntity.getPosture(), actornames::kProne);
    EXPECT_EQ(asEntity.getSelectedStance(), 2);
    EXPECT_EQ(asEntity.getAttackDirection(), Vector3(-3.0f, 0.0f, 4.0f));
}

TEST_F(ActorRecordTest, postureSizesRoundTheHeightHalfUp) {
    // The corners give only the width and depth, 12 - 10 = 2 and 13 - 10 = 3. Their height of 9 is
    // not used, because standHeight decides it.
    actor->position = Integer3(10, 0, 10);
    actor->farCorner = Integer3(12, 9, 13);
    // Crouching fits five ninths of the standing height and lying two ninths, each rounded to the
    // nearest cell. A height of 10 gives 5.56 and 2.22, so 6 and 2, and a height of 18 gives 10
    // and 4.
    for (const auto& [stand, crouch, prone] : {std::tuple{9, 5, 2}, {10, 6, 2}, {0, 0, 0}, {18, 10, 4}}) {
        actor->standHeight = stand;
        EXPECT_EQ(actor->getStandSize(), Integer3(2, stand, 3));
        EXPECT_EQ(actor->getCrouchSize(), Integer3(2, crouch, 3)) << stand;
        EXPECT_EQ(actor->getProneSize(), Integer3(2, prone, 3)) << stand;
    }
}

// The second argument says whether a floor is needed. The tiles are added one after another and
// stay, so each step builds on those before it.
TEST_F(ActorRecordTest, aBodyOverAGapFitsOnlyWithoutNeedingAFloor) {
    actor->position = Integer3(0, 0, 0);
    actor->farCorner = Integer3(2, 9, 2);
    actor->standHeight = 9;
    const Vector3 at(50.0f, 1.0f, 50.0f);  // cells 199..201, 4..13, 199..201
    EXPECT_TRUE(actor->canStandAt(at, 0));
    EXPECT_FALSE(actor->canStandAt(at, 1));
    // The tile ends at cell 4, exactly where the body starts. It carries the body without being in
    // its way.
    ASSERT_NE(maptest::placeTile(world->map, 1, {199, 3, 199}, {201, 4, 201}), nullptr);
    EXPECT_TRUE(actor->canStandAt(at, 1));
    EXPECT_TRUE(actor->canLieAt(at, 1));
    // Something at head height stops standing but not crouching.
    ASSERT_NE(maptest::placeTile(world->map, 1, {200, 10, 200}, {201, 11, 201}), nullptr);
    EXPECT_FALSE(actor->canStandAt(at, 0));
    EXPECT_TRUE(actor->canCrouchAt(at, 1));
    EXPECT_TRUE(actor->canLieAt(at, 1));
    // Anything in the body's way refuses every posture.
    ASSERT_NE(maptest::placeTile(world->map, 1, {199, 4, 199}, {200, 5, 200}), nullptr);
    EXPECT_FALSE(actor->canLieAt(at, 0));
    EXPECT_FALSE(actor->canCrouchAt(at, 1));
}

TEST_F(ActorRecordTest, theNightStateCountsTwilightAsNight) {
    // Written from the rule with the clock's own calendar.
    auto reference = [](std::int64_t clock) {
        GameTime time;
        time.fromMilliseconds(clock, true);
        time.toCalendar();
        const std::int32_t toSunset = time.minutesUntilSunset();
        const std::int32_t fromSunrise = time.minutesSinceSunrise();
        return time.isNight() || (toSunset > 0 && toSunset < 15) || (fromSunrise > 0 && fromSunrise < 15);
    };
    actor->sheet.base.optionalTraits.flags[13] = 1;
    actor->sheet.recalculate();
    int nights = 0;
    int days = 0;
    // Every 20 game minutes over two days.
    for (std::int64_t clock = 0; clock < 2LL * 24 * 3600 * 1000 / 3; clock += 20LL * 60 * 1000 / 3) {
        world->gameClock = clock;
        actor->updateSituationalStates();
        const bool night = reference(clock);
        // Bit 16 must be the only one set, and the base flag must follow it in both directions as
        // night comes and goes.
        EXPECT_EQ(actor->situationFlags, night ? 16 : 0) << clock;
        EXPECT_EQ(actor->sheet.base.optionalTraits.flags[OTraits::NightState], night ? 1 : 0) << clock;
        (night ? nights : days) += 1;
    }
    // Without samples of both kinds the loop could pass while the state never changed.
    EXPECT_GT(nights, 0);
    EXPECT_GT(days, 0);
}

}  // namespace

namespace {

// The result is the other's rank less one's own, so it is positive when the other stands higher:
// Major is 7 and Private 1. Swapping the two flips the sign.
TEST_F(ActorRecordTest, ranksCompareByTheirTitles) {
    Actor* other = Actor::createRegistered();
    actor->rank = "Private";
    other->rank = "Major";
    EXPECT_EQ(actor->compareRankWith(other->getHandle()), 7 - 1);
    EXPECT_EQ(other->compareRankWith(actor->getHandle()), 1 - 7);
    // A stale handle answers the null entity's empty title: unknown, 0.
    EXPECT_EQ(actor->compareRankWith(EntityHandle()), 0);
}

TEST_F(ActorRecordTest, aNewCorpseItemRemovesTheOld) {
    Entity* first = persisttest::Recorder::make(persisttest::Recorder::itemType());
    Entity* second = persisttest::Recorder::make(persisttest::Recorder::itemType());
    actor->setCorpseItem(first->getHandle());
    EXPECT_EQ(actor->corpseItem, first->getHandle());
    // The handle is copied while the item still exists, since the pointer must not be used once
    // the item is replaced.
    const EntityHandle old = first->getHandle();
    actor->setCorpseItem(second->getHandle());
    EXPECT_EQ(actor->corpseItem, second->getHandle());
    // The old item may be only marked as deleted or already gone from the world, in which case its
    // handle leads to the null entity. Both count as removed.
    EXPECT_TRUE(world->lookup(old)->deleted || world->lookup(old) == world->getNullEntity());
    // Being dead is not enough for a pending corpse, because corpseSettled must be set as well.
    actor->status.hitPoints = 0;
    EXPECT_FALSE(actor->isCorpsePending());
    actor->corpseSettled = 1;
    EXPECT_TRUE(actor->isCorpsePending());
}

}  // namespace

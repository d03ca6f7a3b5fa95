/*
 * Checks what a dose does to an actor: the scaled amounts a consumable adds, the knock-out or
 * death that follows an overdose, the clock time of the next overdose tick, and the demeanour and
 * weights an actor reports from its brain. The fixture loads the starter race table, then
 * registers a standing actor with 20 of 40 hit points and sets the world clock to 10000. Tests
 * that need an override, a fresh state for each row or an attached brain create further actors
 * beside it.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/dictionary/Dictionary.h"
#include "game/core/ActorStatus.h"
#include "game/core/GameData.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/World.h"

namespace {

/// Records the poison and radiation a consumable passes on.
class DosedActor : public Actor {
public:
    float poison = 0.0f;
    std::int32_t radiation = 0;
    // Sums the amount without calling Actor, so the test reads exactly what was handed on and the
    // actor's own status is not changed by it.
    void applyPoison(float amount) override { poison += amount; }
    void applyRadiation(std::int32_t amount) override { radiation += amount; }
};

class ActorConsumableTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        Dictionary races;
        races.parse(starterRaceTableText(), String("races"));
        gameData().readRaceTables(races);
        actor = Actor::createRegistered();
        actor->posture = actornames::kStand;
        actor->status.hitPoints = 20;
        actor->sheet.current.derived[Derived::MaxHitPoints] = 40;
        actor->sheet.current.derived[Derived::MaxActionPoints] = 12;
        actor->sheet.current.stats[Stats::Endurance] = 6;
        // In milliseconds. A clock above zero lets the overdose test tell a tick counted from now,
        // 10000 + 5000, from one counted from a later scheduled time.
        theWorld->gameClock = 10000;
    }
    void TearDown() override {
        // The race tables are kept in gameData(), outside the fixture, so they are reset here or
        // the next test would find them loaded.
        gameData().resetForTests();
        PersistTest::TearDown();
    }
    Actor* actor = nullptr;
};

TEST_F(ActorConsumableTest, aConsumableAddsItsScaledAmountsAndPassesPoisonAndRadiationOn) {
    auto* dosed = new DosedActor();
    ASSERT_TRUE(theWorld->registerEntity(dosed));
    dosed->posture = actornames::kStand;
    dosed->status.hitPoints = 20;
    dosed->status.actionPoints = 3.0f;
    dosed->status.bandageLevel = 1;
    dosed->sheet.current.derived[Derived::MaxHitPoints] = 40;
    dosed->sheet.current.derived[Derived::MaxActionPoints] = 12;
    dosed->sheet.current.stats[Stats::Endurance] = 6;
    ActorStatus effect;
    effect.actionPoints = 4.0f;
    effect.bandageLevel = 3;
    effect.hitPoints = 15;
    effect.poisonPoints = 7;
    effect.radPoints = 5;
    effect.radLevel = 99;     // not used
    effect.poisonLevel = 99;  // not used
    // With the scale of 0.5, action points become 3 + 4 x 0.5 = 5. Poison stays a float, 7 x 0.5 =
    // 3.5, while radiation loses its fraction on the way into an integer parameter, 2.5 becoming
    // 2.
    dosed->applyConsumable(effect, 0.5f);
    EXPECT_FLOAT_EQ(dosed->status.actionPoints, 5.0f);
    EXPECT_EQ(dosed->status.bandageLevel, 2) << "trunc(1.5 + 1)";
    EXPECT_EQ(dosed->status.hitPoints, 27) << "trunc(7.5 + 20)";
    EXPECT_FLOAT_EQ(dosed->poison, 3.5f);
    EXPECT_EQ(dosed->radiation, 2) << "the slot takes whole points";
    EXPECT_EQ(dosed->status.radLevel, 0);
    EXPECT_EQ(dosed->status.poisonLevel, 0);

    // A blank effect drops the earlier amounts, so this dose carries hit points alone: 27 + 100 =
    // 127, cut to 40.
    effect = ActorStatus();
    effect.hitPoints = 100;
    dosed->applyConsumable(effect, 1.0f);
    EXPECT_EQ(dosed->status.hitPoints, 40) << "held to the maximum";
}

TEST_F(ActorConsumableTest, anOverdoseKnocksOutAboveTheLimitAndKillsFarAboveIt) {
    // Endurance 6: overdosed above 6 x 15 + 50 = 140, fatal above (6 + 5) x 20 = 220.
    struct Case {
        std::int32_t before;
        float amount;
        std::int32_t after;
        bool unconscious;
        bool alive;
    };
    // Both limits are exclusive: 140 and 220 still fall on the milder side. The fraction is
    // dropped from the new total, 130 + 20.9 giving 150. In the last row the total stays above
    // both limits, yet a negative amount neither knocks out nor kills.
    const Case cases[] = {
        {0, 100.0f, 100, false, true}, {130, 10.0f, 140, false, true},  {130, 20.9f, 150, true, true},
        {200, 20.0f, 220, true, true}, {200, 21.0f, 221, false, false}, {300, -1.0f, 299, false, true},
    };
    for (const Case& c : cases) {
        // A new actor for each row, since a knock-out or death from one row would spoil the next.
        Actor* a = Actor::createRegistered();
        a->posture = actornames::kStand;
        a->status.hitPoints = 20;
        a->sheet.current.derived[Derived::MaxHitPoints] = 40;
        a->sheet.current.stats[Stats::Endurance] = 6;
        a->status.overdosePoints = c.before;
        a->applyOverdose(c.amount);
        EXPECT_EQ(a->status.overdosePoints, c.after) << c.before << " + " << c.amount;
        // A dead actor does not count as unconscious, which is why the fatal row expects false for
        // both.
        EXPECT_EQ(a->isUnconscious(), c.unconscious) << c.before << " + " << c.amount;
        EXPECT_EQ(a->isAlive(), c.alive) << c.before << " + " << c.amount;
    }
}

TEST_F(ActorConsumableTest, overdosePointsScheduleTheNextTickFiveSecondsOn) {
    actor->applyOverdose(10.0f);
    EXPECT_EQ(actor->nextOverdoseThink, 15000);
    // Later than the clock, so the next five seconds are added to this value and not to 10000.
    actor->nextOverdoseThink = 30000;
    actor->applyOverdose(1.0f);
    EXPECT_EQ(actor->nextOverdoseThink, 35000) << "from the later of the two";
    actor->status.overdosePoints = 0;
    actor->nextOverdoseThink = 0;
    actor->applyOverdose(-5.0f);
    EXPECT_EQ(actor->nextOverdoseThink, 0) << "no points, no tick";
}

TEST_F(ActorConsumableTest, theDemeanourIsTheBrainsAndNothingWithoutOne) {
    Actor* withBrain = Actor::createRegistered();
    ASSERT_NE(withBrain, nullptr);
    withBrain->setDemeanour(String("attack"));
    EXPECT_EQ(withBrain->getDemeanour(), "attack");
    auto* brain = dynamic_cast<BaseAI*>(theWorld->lookup(withBrain->attached));
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(brain->currentDemeanour, "attack");
    // Clearing the handle is what takes the brain away: the setter then has nowhere to store the
    // demeanour and the getter answers with an empty string.
    actor->attached = EntityHandle();
    actor->setDemeanour(String("flee"));
    EXPECT_EQ(actor->getDemeanour(), "");
}

TEST_F(ActorConsumableTest, theAIViewsAreTheBrainsDesiresAndDemeanourAppendedAfterWhatTheListHeld) {
    Actor* withBrain = Actor::createRegistered();
    ASSERT_NE(withBrain, nullptr);
    auto* brain = dynamic_cast<BaseAI*>(theWorld->lookup(withBrain->attached));
    ASSERT_NE(brain, nullptr);
    // Whatever demeanours the brain was created with must go, or the exact size and order checked
    // below would not hold.
    brain->demeanours.clear();
    // The third number is the one reported as the weight. The first is given a different value,
    // 0.5, so that mixing them up would show.
    brain->demeanours.push_back(Demeanour{String("Idle"), 0.5f, 0.0f, 0.25f, nullptr, nullptr});
    brain->demeanours.push_back(Demeanour{String("Attack"), 0.0f, 0.0f, 1.0f, nullptr, nullptr});
    withBrain->setDemeanour(String("Attack"));

    std::vector<AIWeight> weights{{String("earlier"), 0.75f}};
    withBrain->getAIWeights(weights);
    ASSERT_EQ(weights.size(), 3u);
    EXPECT_EQ(weights[0].name, "earlier");
    EXPECT_EQ(weights[1].name, "Idle");
    EXPECT_FLOAT_EQ(weights[1].weight, 0.25f);
    EXPECT_EQ(weights[2].name, "Attack");
    EXPECT_FLOAT_EQ(weights[2].weight, 1.0f);
    EXPECT_EQ(withBrain->getAIStateName(), "Attack");

    // Without a brain the character has nothing to show.
    actor->attached = EntityHandle();
    weights.clear();
    actor->getAIWeights(weights);
    EXPECT_TRUE(weights.empty());
    EXPECT_EQ(actor->getAIStateName(), "");
}

}  // namespace

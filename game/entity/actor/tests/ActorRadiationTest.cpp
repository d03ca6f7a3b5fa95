// Radiation, poison and overdose as they run their course, and natural
// healing over game time.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "game/core/GameData.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"

namespace {

using itemtest::ActorItemsTest;
using itemtest::LimbActor;
using itemtest::reportedKeys;
using itemtest::TestItem;

/// A Geiger counter, switched on when armed.
class GeigerItem : public TestItem {
public:
    // The switch state is stored after creation, and isArmed() reads it when it is asked.
    static GeigerItem* make(bool on) {
        auto* item = Entity::createOfClass<GeigerItem>(TestItem::type(), true);
        item->on = on;
        return item;
    }
    bool isGeiger() override { return true; }
    bool isArmed() override { return on; }
    bool on = false;
};

/// An actor whose hands the test fills.
class HandActor : public LimbActor {
public:
    // The hand handles start empty, so a test must put an item's handle into first or second
    // before the actor holds anything.
    static HandActor* make() {
        auto* actor = Entity::createOfClass<HandActor>(Actor::classType(), true);
        actor->createChildren();
        return actor;
    }
    // Slot 0 answers first and any other slot answers second.
    EntityHandle getHandItem(std::int32_t slot) override { return slot == 0 ? first : second; }
    EntityHandle first;
    EntityHandle second;
};

// Looks for an exact match among the keys gathered since the list was last cleared. A test that
// reuses a key must therefore clear reportedKeys() first, or an earlier report would pass for a
// new one.
bool reported(const char* key) {
    const auto& keys = reportedKeys();
    return std::find(keys.begin(), keys.end(), std::string(key)) != keys.end();
}

// Each test gets a fresh world, the starter race table and one ready actor. Cases that must not
// affect each other make a further actor with makeActor().
class ActorRadiationTest : public ActorItemsTest {
protected:
    void SetUp() override {
        ActorItemsTest::SetUp();
        Dictionary races;
        races.parse(starterRaceTableText(), String("races"));
        gameData().readRaceTables(races);
        // A clock that is not 0 sets real deadlines apart from the 0 that stands for no poison
        // tick planned.
        world->gameClock = 10000;
        actor = makeActor();
    }
    void TearDown() override {
        gameData().resetForTests();
        ActorItemsTest::TearDown();
    }
    /// Strength 6 and the other stats 5, endurance 5, 40 maximum hit points.
    template <typename T = LimbActor>
    T* makeActor() {
        // The order matters. Recalculation builds the current record from the base stats, so the
        // direct writes to current come after it. They last only until the next recalculation,
        // which is why a test may have to call noResistance() again.
        T* a = T::make();
        a->posture = actornames::kStand;
        for (int i = 0; i < Stats::kCount; ++i) a->sheet.base.stats[i] = 5;
        a->sheet.base.stats[Stats::Strength] = 6;
        a->sheet.recalculate();
        a->sheet.current.derived[Derived::MaxHitPoints] = 40;
        a->status.hitPoints = 20;
        noResistance(a);
        return a;
    }
    /// A character run by its player: no brain of its own.
    static void playerRun(Actor* a) { a->attached = EntityHandle(); }
    /// The sheet's formulas give resistances; the cases here count without them.
    static void noResistance(Actor* a) {
        a->sheet.current.derived[Derived::RadiationResist] = 0;
        a->sheet.current.derived[Derived::PoisonResist] = 0;
    }
    LimbActor* actor = nullptr;
};

// Resistance is a percentage taken off the amount: 40 leaves 6 of 10, and 100 leaves nothing. A
// message comes only when the total enters a new band. One starts at 150, so 148 to 154 reports
// while 150 to 156 does not. The even total 154 goes with radAdded2 and the odd total 151 with
// radAdded1.
TEST_F(ActorRadiationTest, resistanceTakesItsShareAndCrossingABandReportsByParity) {
    struct Case {
        std::int32_t resist;
        std::int32_t before;
        std::int32_t amount;
        std::int32_t after;
        const char* key;  // null: no band message
    };
    const Case cases[] = {
        {40, 150, 10, 156, nullptr},
        {40, 148, 10, 154, "radAdded2"},
        {0, 149, 2, 151, "radAdded1"},
        {100, 148, 10, 148, nullptr},
    };
    for (const Case& c : cases) {
        reportedKeys().clear();
        LimbActor* a = makeActor();
        a->status.radPoints = c.before;
        // Points and level are separate fields. Setting both keeps the start consistent, so that
        // no level change left over from the setup gets mixed into the case.
        a->status.radLevel = Actor::radiationLevelOf(c.before);
        a->sheet.current.derived[Derived::RadiationResist] = c.resist;
        a->applyRadiation(c.amount);
        EXPECT_EQ(a->status.radPoints, c.after) << c.before << " + " << c.amount;
        // Both keys are checked in each case, so reporting the wrong one fails just as reporting
        // none does.
        EXPECT_EQ(reported("radAdded1"), c.key != nullptr && std::string(c.key) == "radAdded1") << c.before;
        EXPECT_EQ(reported("radAdded2"), c.key != nullptr && std::string(c.key) == "radAdded2") << c.before;
    }
}

// Walks one actor up and down the levels. Each level's stat penalty must replace the one before
// it, so the strength of 6 has to return exactly when the level falls to 0.
TEST_F(ActorRadiationTest, eachLevelSwapsItsModifierRowAndHealingRemovesIt) {
    // One point below the first level, so the smallest dose crosses it: 99 + 1 = 100 gives level 1
    // and takes one point of strength.
    actor->status.radPoints = 99;
    actor->applyRadiation(1);
    EXPECT_EQ(actor->status.radLevel, 1);
    EXPECT_TRUE(reported("radDamage1"));
    EXPECT_EQ(actor->sheet.current.stats[Stats::Strength], 5);
    EXPECT_EQ(actor->sheet.current.stats[Stats::Agility], 5);

    reportedKeys().clear();
    // 100 - 50 = 50 falls below level 1, which reports both the new level and the relief.
    actor->applyRadiation(-50);
    EXPECT_EQ(actor->status.radPoints, 50);
    EXPECT_EQ(actor->status.radLevel, 0);
    EXPECT_TRUE(reported("radDamage0"));
    EXPECT_TRUE(reported("feelBetter1"));
    EXPECT_EQ(actor->sheet.current.stats[Stats::Strength], 6) << "the row of level 1 is gone";

    actor->applyRadiation(-500);
    EXPECT_EQ(actor->status.radPoints, 0) << "never below 0";

    // The level changes above recalculated the sheet and brought back the resistances from its
    // formulas. Without clearing them again, less than 1000 would arrive.
    noResistance(actor);
    actor->applyRadiation(1000);
    EXPECT_EQ(actor->status.radLevel, 5);
    EXPECT_EQ(actor->sheet.current.stats[Stats::Strength], 1) << "6 - 6, held at the stat floor";
    EXPECT_EQ(actor->sheet.current.stats[Stats::Agility], 1);
    EXPECT_EQ(actor->sheet.current.stats[Stats::Intelligence], 2);
    EXPECT_EQ(actor->sheet.current.stats[Stats::Luck], 5) << "luck is untouched";
    // The whole record is copied, so the comparison below catches a change in any stat, skill or
    // derived value.
    const Attributes atFive = actor->sheet.current;
    reportedKeys().clear();
    // Resistance may take its share of this dose. That does not matter, because whatever gets
    // through lands on a level that is already the highest, so no penalty is added and no level
    // message is sent.
    actor->applyRadiation(5000);
    EXPECT_EQ(actor->status.radLevel, 5);
    EXPECT_TRUE(actor->sheet.current == atFive) << "nothing more past level 5";
    EXPECT_FALSE(reported("radDamage5"));
}

// The counter must be switched on, but may be in the active or the other hand. An amount above 5
// gives the stronger key: 5.1 reports geigerClick2 while exactly 5.0 still reports geigerClick1.
// An amount of 0 clicks too.
TEST_F(ActorRadiationTest, aGeigerCounterInEitherHandClicksByTheAmount) {
    struct Case {
        bool activeHand;
        bool on;
        float amount;
        const char* click;  // null: silent
    };
    const Case cases[] = {
        {true, true, 5.1f, "geigerClick2"},  {true, true, 5.0f, "geigerClick1"}, {false, true, 5.1f, "geigerClick2"},
        {false, true, 0.0f, "geigerClick1"}, {true, false, 5.1f, nullptr},
    };
    for (const Case& c : cases) {
        reportedKeys().clear();
        auto* a = makeActor<HandActor>();
        // The comparison below turns "active or not" into a hand. With active hand 0, true picks
        // first and false picks second; with active hand 1 the two swap.
        GeigerItem* counter = GeigerItem::make(c.on);
        (c.activeHand == (a->activeHand == 0) ? a->first : a->second) = counter->getHandle();
        a->applyRadiation(c.amount);
        EXPECT_EQ(reported("geigerClick2"), c.click != nullptr && std::string(c.click) == "geigerClick2") << c.amount;
        EXPECT_EQ(reported("geigerClick1"), c.click != nullptr && std::string(c.click) == "geigerClick1") << c.amount;
    }
}

TEST_F(ActorRadiationTest, poisonSchedulesItsTickByTheRemainingPoints) {
    struct Case {
        float amount;
        std::int64_t next;
    };
    // The delays fit 50500 - 700 * points with a floor of 7000. One point waits 49800 and 35
    // points wait 26000, while 63 points would give 6400 and are raised to 7000. Stronger poison
    // therefore ticks sooner, up to that limit.
    const Case cases[] = {{35.0f, 10000 + 26000}, {100.0f, 10000 + 7000}, {63.0f, 10000 + 7000}, {1.0f, 10000 + 49800}};
    for (const Case& c : cases) {
        LimbActor* a = makeActor();
        a->addPoison(c.amount, false);
        EXPECT_EQ(a->nextPoisonThink, c.next) << c.amount;
    }
    reportedKeys().clear();
    actor->addPoison(10.0f, false);
    EXPECT_TRUE(reported("poison"));
    // Taking part of the poison away, 10 - 4 = 6, reports relief but no cure.
    actor->addPoison(-4.0f, false);
    EXPECT_TRUE(reported("feelBetter1"));
    // Takes more than the 6 points left. The total stops at 0, and the deadline is cleared with it
    // so that no tick stays planned.
    actor->addPoison(-10.0f, false);
    EXPECT_EQ(actor->status.poisonPoints, 0);
    EXPECT_EQ(actor->nextPoisonThink, 0);
    EXPECT_TRUE(reported("poisonCured"));
}

// The tenth is truncated but is at least 1: 35 points do 3 damage, 5 points do 1 and 100 do 10.
// The points fall by the same number, so the poison wears itself out.
TEST_F(ActorRadiationTest, aPoisonTickDoesATenthOfThePointsAsDamage) {
    struct Case {
        std::int32_t points;
        std::int32_t damage;
    };
    for (const Case& c : {Case{35, 3}, Case{5, 1}, Case{100, 10}}) {
        LimbActor* a = makeActor();
        a->status.poisonPoints = c.points;
        a->poisonTick();
        EXPECT_EQ(a->status.hitPoints, 20 - c.damage) << c.points;
        EXPECT_EQ(a->status.poisonPoints, c.points - c.damage) << c.points;
    }
    // The World's update runs the tick once the deadline has passed.
    actor->addPoison(35.0f, false);
    // One past the deadline, so that update() finds the tick due. It then costs 3 of the 20 hit
    // points and leaves 35 - 3 = 32 points of poison.
    world->gameClock = actor->nextPoisonThink + 1;
    actor->update();
    EXPECT_EQ(actor->status.hitPoints, 17);
    EXPECT_EQ(actor->status.poisonPoints, 32);

    reportedKeys().clear();
    LimbActor* weak = makeActor();
    // Ten points of poison do 1 damage, just enough to take the last hit point. A poison tick may
    // kill, unlike an overdose tick.
    weak->status.hitPoints = 1;
    weak->status.poisonPoints = 10;
    weak->poisonTick();
    EXPECT_FALSE(weak->isAlive());
    EXPECT_TRUE(reported("poisonDeath"));
}

TEST_F(ActorRadiationTest, anOverdoseAboveTheEnduranceLimitsKnocksOutOrKills) {
    // Endurance 5: overdosed above 125, killed above 200.
    struct Case {
        std::int32_t before;
        float amount;
        bool unconscious;
        bool alive;
        const char* key;
    };
    // Both limits are strict: 100 + 25 = 125 does nothing yet, and 150 + 50 = 200 only knocks out,
    // while 201 kills. A dead actor does not count as unconscious.
    const Case cases[] = {
        {100, 25.0f, false, true, nullptr},
        {100, 50.0f, true, true, "overdose"},
        {150, 50.0f, true, true, "overdose"},
        {150, 51.0f, false, false, "overdoseDeath"},
    };
    for (const Case& c : cases) {
        reportedKeys().clear();
        LimbActor* a = makeActor();
        a->status.overdosePoints = c.before;
        a->applyOverdose(c.amount);
        EXPECT_EQ(a->isUnconscious(), c.unconscious) << c.before << " + " << c.amount;
        EXPECT_EQ(a->isAlive(), c.alive) << c.before << " + " << c.amount;
        if (c.key != nullptr) {
            EXPECT_TRUE(reported(c.key)) << c.key;
        }
    }
}

// The tick takes its overdose point before it looks at the limit of 125. That is why 126 falls to
// 125 and does no harm, while 150 falls to 149 and costs a hit point. At 1 hit point nothing is
// lost, yet the damage is still reported.
TEST_F(ActorRadiationTest, overdoseTicksCostAHitPointButNeverTheLast) {
    struct Case {
        std::int32_t points;
        std::int32_t hitPoints;
        std::int32_t after;
        bool damageReported;
    };
    const Case cases[] = {{150, 5, 4, true}, {150, 1, 1, true}, {126, 5, 5, false}};
    for (const Case& c : cases) {
        reportedKeys().clear();
        LimbActor* a = makeActor();
        a->status.overdosePoints = c.points;
        a->status.hitPoints = c.hitPoints;
        a->overdoseTick();
        EXPECT_EQ(a->status.overdosePoints, c.points - 1);
        EXPECT_EQ(a->status.hitPoints, c.after) << c.points << " at " << c.hitPoints;
        EXPECT_TRUE(a->isAlive());
        EXPECT_EQ(reported("overdoseDamage"), c.damageReported) << c.points;
    }
}

TEST_F(ActorRadiationTest, naturalHealingFollowsTheHealRateAndANegativeRateKills) {
    struct Case {
        std::int32_t rate;
        std::int32_t radLevel;
        std::int32_t before;
        std::int32_t after;
        const char* death;
    };
    // A full period adds the heal rate, 10 + 2 = 12. A rate of -10 takes more than the 3 hit
    // points left, and the radiation level then picks the death message: level 4 blames radiation,
    // level 0 gives the general one.
    const Case cases[] = {
        {2, 0, 10, 12, nullptr},
        {-10, 4, 3, -3, "radiationDeath"},
        {-10, 0, 3, -3, "genericHealDeath"},
    };
    for (const Case& c : cases) {
        reportedKeys().clear();
        LimbActor* a = makeActor();
        // Without this the brain attached to the actor would make heal() do nothing.
        playerRun(a);
        a->sheet.current.derived[Derived::HealRate] = c.rate;
        a->status.radLevel = c.radLevel;
        a->status.hitPoints = c.before;
        a->heal(1.0f);
        if (c.death == nullptr) {
            EXPECT_EQ(a->status.hitPoints, c.after) << c.rate;
        } else {
            EXPECT_FALSE(a->isAlive()) << c.rate;
            EXPECT_TRUE(reported(c.death)) << c.death;
        }
    }
    // The World's periodic healing reaches the actor.
    playerRun(actor);
    actor->sheet.current.derived[Derived::HealRate] = 2;
    actor->healOverTime(1.0f);
    EXPECT_EQ(actor->status.hitPoints, 22);
}

TEST_F(ActorRadiationTest, healingMoreThanHalfAPeriodHealsTorsoHeadAndGroin) {
    // The amounts lie on either side of half a period. Only 0.6 may clear the three injuries, and
    // with luck at 0 no roll can clear them for 0.4.
    for (float amount : {0.4f, 0.6f}) {
        LimbActor* a = makeActor();
        playerRun(a);
        a->sheet.current.stats[Stats::Luck] = 0;  // no cure roll can pass
        for (std::size_t location : {1u, 2u, 6u}) a->injured[location] = 1;
        a->heal(amount);
        for (std::size_t location : {1u, 2u, 6u}) {
            EXPECT_EQ(a->injured[location] == 0, amount > 0.5f) << amount << " at " << location;
        }
    }
}

// The heal rate of 2 makes a missed refusal visible: the hit points would read 22 with a brain
// attached, 18 after negative time, and 2 for the dead actor.
TEST_F(ActorRadiationTest, deadActorsBrainsAndNegativeTimeDoNotHeal) {
    actor->sheet.current.derived[Derived::HealRate] = 2;
    actor->heal(1.0f);
    EXPECT_EQ(actor->status.hitPoints, 20) << "run by its brain";
    playerRun(actor);
    actor->heal(-1.0f);
    EXPECT_EQ(actor->status.hitPoints, 20);
    actor->status.hitPoints = 0;
    actor->heal(1.0f);
    EXPECT_EQ(actor->status.hitPoints, 0);
}

// Runs three updates on one glower: with an ally in range, again with nothing changed, and with
// the ally gone. The set must be added once, stay single, and come off without a trace.
TEST_F(ActorRadiationTest, theGlowUpdateIrradiatesNeighboursAndTogglesTheLeaderSet) {
    // Players 1 and 2 are used below, so the list needs three entries.
    world->players.resize(3);
    LimbActor* glower = makeActor();
    LimbActor* ally = makeActor();
    LimbActor* far = makeActor();
    glower->sheet.current.optionalTraits.flags[16] = 1;
    ally->sheet.current.perks[80] = 1;
    const struct {
        LimbActor* actor;
        std::int32_t player;
        Vector3 at;
    } placed[] = {{glower, 1, {0.0f, 0.0f, 0.0f}}, {ally, 1, {3.0f, 0.0f, 0.0f}}, {far, 2, {30.0f, 0.0f, 0.0f}}};
    for (const auto& p : placed) {
        // The actor's own player index and that player's squad list are separate records, and both
        // are filled so that they agree.
        p.actor->playerIndex = p.player;
        p.actor->setWorldPosition(p.at);
        p.actor->footprint = MapFootprint{1, 1, 2, 2};
        world->players[static_cast<std::size_t>(p.player)].squad.push_back(p.actor->getHandle());
    }
    // Read before the first update, so that the later checks measure the set's effect and not an
    // absolute stat.
    const std::int32_t agility = glower->sheet.current.stats[Stats::Agility];

    glower->updateRadiationGlow();
    EXPECT_EQ(ally->status.radPoints, 2) << "within 10 units";
    EXPECT_EQ(far->status.radPoints, 0);
    EXPECT_EQ(glower->status.radPoints, 0) << "not itself";
    EXPECT_EQ(glower->perkEffectApplied[1], 1);
    EXPECT_EQ(glower->sheet.current.stats[Stats::Agility], agility + 1);

    // perkEffectApplied[1] remembers that the set is on. Without that memory each update would add
    // another point of agility.
    glower->updateRadiationGlow();
    EXPECT_EQ(glower->sheet.current.stats[Stats::Agility], agility + 1) << "added once";

    // 20 units is outside the range of 10, so the set is taken off and agility returns to the
    // value noted at the start.
    ally->setWorldPosition(Vector3(20.0f, 0.0f, 0.0f));
    glower->updateRadiationGlow();
    EXPECT_EQ(glower->perkEffectApplied[1], 0);
    EXPECT_EQ(glower->sheet.current.stats[Stats::Agility], agility);
}

}  // namespace

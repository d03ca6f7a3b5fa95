// Consumables used through the actor's use path: the immediate change, the
// stages on the World clock, addiction, the refusals, the scores and the
// stored forms.

#include <gtest/gtest.h>

#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/tests/ItemFixture.h"

namespace {

using itemtest::ItemTest;
using itemtest::Wearer;
using persisttest::over;
using persisttest::written;

// Perk numbers index sheet.base.perks and are passed to givePerk.
constexpr int kPerkAddictionResistance = 34;
// Trait numbers index optionalTraits.flags, a separate array from the perks, so they belong with
// giveTrait and must not be mixed with the kPerk numbers.
constexpr int kTraitChemReliant = 11;
constexpr int kTraitChemResistant = 12;
constexpr int kTraitWastesChems = 22;
constexpr int kPerkChemBoost = 91;
constexpr int kPerkFruitLore = 97;

class ConsumableTest : public ItemTest {
protected:
    /// A character of fives with 5 hit points.
    Wearer* character() {
        // The stats go into the base sheet and take effect through recalculate(). Hit points live
        // in status instead and are set by hand; a character at 0 counts as dead for the use path.
        Wearer* wearer = Wearer::make();
        for (int i = 0; i < Stats::kCount; ++i) wearer->sheet.base.stats[i] = 5;
        wearer->sheet.recalculate();
        wearer->status.hitPoints = 5;
        return wearer;
    }
    static void giveTrait(Wearer& w, int trait) {
        // Flags set on the base sheet need the recalculate() that follows before getAttributes()
        // can be expected to reflect them.
        w.sheet.base.optionalTraits.flags[static_cast<std::size_t>(trait)] = 1;
        w.sheet.recalculate();
    }
    static void givePerk(Wearer& w, int perk) {
        w.sheet.base.perks[perk] = 1;
        w.sheet.recalculate();
    }
    /// A dose in the character's inventory; every stage off.
    Consumable* dose(Wearer& holder, const char* category = "chems") {
        // The dose goes into the inventory because useEntity is called on a held item. Stages come
        // enabled, so they are switched off here and each test turns on just those it wants to see
        // run.
        Consumable* item = Consumable::createRegistered();
        item->category = category;
        for (Consumable::Stage& stage : item->stages) stage.enabled = false;
        EXPECT_EQ(holder.addToInventory(item->getHandle(), 1, 1).code, 0);
        return item;
    }
    /// A skill no cap holds back.
    static std::int32_t firstAid(Wearer& w) { return w.getAttributes().skills[Skills::FirstAid]; }
    /// Runs the World clock to the time and updates the entity the way a tick does.
    void runTo(EntityHandle item, std::int64_t clock) {
        // The clock moves even if the item has already gone; only the update is skipped then. The
        // handle is looked up first, so a test may call this without knowing whether the item
        // survived.
        world->gameClock = clock;
        if (Entity* live = liveEntity(item)) live->update();
    }
};

TEST_F(ConsumableTest, aDoseWithoutStagesAppliesItsChangeAndIsGoneAtOnce) {
    Wearer* user = character();
    Consumable* item = dose(*user);
    item->effectedAttribute = "radPoints";
    // Equal bounds leave a single possible amount, so the random roll between them always gives 3.
    item->minimum = item->maximum = 3;
    item->overdosePoints = 4;
    // The handle is copied before the use, since the item may be deleted by it and the pointer
    // must not be read after the flush.
    const EntityHandle handle = item->getHandle();
    const ActionResult r = user->useEntity(handle, user->getHandle());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(user->status.radPoints, 3);
    EXPECT_EQ(user->status.overdosePoints, 4);
    // Removal is deferred: the used item is only marked, and gone() is asked after the flush has
    // carried it out.
    flush();
    EXPECT_TRUE(gone(handle));
    // With no stage to run there is no carrier, so nothing may stay linked to the user.
    EXPECT_TRUE(user->effectLinks.empty());
}

TEST_F(ConsumableTest, stagesRunOnTheWorldClockAndTakeTheirModifiersBack) {
    Wearer* user = character();
    const std::int32_t before = firstAid(*user);
    Consumable* item = dose(*user);
    // Only stages 0 and 1 are on. The two raises differ, 2 and then 1, so the skill alone tells
    // which stage is acting and whether the earlier one was taken back.
    item->stages[0].enabled = true;
    item->stages[0].duration = 10;
    item->stages[0].modifiers.skills[Skills::FirstAid] = 2;
    item->stages[0].statusChange.bandageLevel = 1;
    item->stages[1].enabled = true;
    item->stages[1].duration = 10;
    item->stages[1].modifiers.skills[Skills::FirstAid] = 1;
    const EntityHandle handle = item->getHandle();
    // A start other than zero shows that due times are counted from the current clock: a bare
    // duration would give 200000 instead of 201000.
    world->gameClock = 1000;
    // The clock is in milliseconds: ten minutes are 600000, and a third of that is the 200000
    // expected below.
    ASSERT_EQ(user->useEntity(handle, user->getHandle()).code, 0);
    // The first stage runs a third of its ten minutes.
    EXPECT_EQ(static_cast<std::int64_t>(item->nextGameThink), 1000 + 200000);
    EXPECT_EQ(item->state, 0);
    EXPECT_EQ(firstAid(*user), before + 2);
    EXPECT_EQ(user->status.bandageLevel, 1);
    // The tie is kept on both sides: the user lists the carrier in effectLinks, and the carrier
    // names the user in attached. Both have to be undone when the effect ends.
    EXPECT_EQ(user->effectLinks, (EntityHandleList{handle}));
    EXPECT_EQ(item->attached, user->getHandle());

    // One millisecond before the due time an update must change nothing.
    runTo(handle, 1000 + 199999);
    EXPECT_EQ(item->state, 0);
    // At the due time the first raise comes off and the second goes on, so the skill is before +
    // 1, not before + 3. The second stage runs its full ten minutes, 600000.
    runTo(handle, 1000 + 200000);
    EXPECT_EQ(item->state, 1);
    EXPECT_EQ(static_cast<std::int64_t>(item->nextGameThink), 1000 + 200000 + 600000);
    EXPECT_EQ(firstAid(*user), before + 1);
    // 200000 and 600000 after the start the second stage ends too. Stages 2 and 3 are off, so the
    // carrier has nothing left to run and removes itself.
    runTo(handle, 1000 + 800000);
    flush();
    EXPECT_TRUE(gone(handle));
    EXPECT_TRUE(user->effectLinks.empty());
    EXPECT_EQ(firstAid(*user), before);
    EXPECT_TRUE(user->isAlive()) << "the carrier's removal leaves its character";
}

TEST_F(ConsumableTest, minutesCountSixtySecondsAndEveryOtherUnitAnHour) {
    const struct {
        const char* unit;
        std::int64_t seconds;
    } cases[] = {{"Minutes", 600}, {"Hours", 36000}, {"Days", 36000}, {"", 36000}};
    for (const auto& c : cases) {
        Consumable::Stage stage;
        stage.duration = 10;
        stage.durationUnit = c.unit;
        EXPECT_EQ(Consumable::stageSeconds(stage), c.seconds) << c.unit;
    }
    // A long stage in hours passes 32 bits of milliseconds.
    Consumable::Stage longest;
    // 2000 hours are 7200000 seconds, and times 1000 that is 7200000000, beyond the 4294967295 an
    // unsigned 32-bit number holds. The product is computed in the return type of stageSeconds, so
    // that type has to stay 64 bits wide.
    longest.duration = 2000;
    longest.durationUnit = "Hours";
    EXPECT_EQ(Consumable::stageSeconds(longest) * 1000, 7200000000LL);
}

TEST_F(ConsumableTest, theChanceOfAddictionFollowsPerkAndTraits) {
    // From a base of 30 the perk halves, reliant doubles and resistant halves, and the effects
    // combine. With all three it goes 30 to 15 to 30 to 15; the perk and reliant together cancel
    // out at 30.
    const struct {
        bool resistancePerk, reliant, resistant;
        std::int32_t chance;
    } cases[] = {{false, false, false, 30}, {true, false, false, 15}, {true, true, false, 30},
                 {true, true, true, 15},    {false, true, false, 60}, {false, false, true, 15}};
    for (const auto& c : cases) {
        Wearer* user = character();
        if (c.resistancePerk) givePerk(*user, kPerkAddictionResistance);
        if (c.reliant) giveTrait(*user, kTraitChemReliant);
        if (c.resistant) giveTrait(*user, kTraitChemResistant);
        Consumable* item = Consumable::createRegistered();
        item->chanceOfAddiction = 30;
        // addictionChance works from the attributes passed in, so the item needs no owner and no
        // use, and no random roll is involved.
        EXPECT_EQ(item->addictionChance(user->getAttributes()), c.chance)
            << c.resistancePerk << c.reliant << c.resistant;
    }
}

TEST_F(ConsumableTest, anAddictedUseRunsTheAddictionStageOnlyWhenItIsEnabled) {
    // Both passes become addicted; they differ only in whether stage 3 may run. Being addicted and
    // having an addiction stage are thus checked apart.
    for (const bool addictionEnabled : {false, true}) {
        Wearer* user = character();
        const std::int32_t before = firstAid(*user);
        Consumable* item = dose(*user);
        // A chance of 100 makes the addiction certain, so the test does not depend on the user's
        // seed.
        item->chanceOfAddiction = 100;
        item->stages[0].enabled = true;
        item->stages[0].duration = 3;
        item->stages[3].enabled = addictionEnabled;
        item->stages[3].duration = 1;
        item->stages[3].durationUnit = "Hours";
        item->stages[3].modifiers.skills[Skills::FirstAid] = -1;
        const EntityHandle handle = item->getHandle();
        world->gameClock = 0;
        const ActionResult r = user->useEntity(handle, user->getHandle());
        // The use itself reports the addiction, before the addiction stage has begun and even when
        // that stage is off.
        EXPECT_EQ(r.reason, "addicted");
        EXPECT_TRUE(item->addicted);
        // Stage 0 lasts three minutes and the first stage runs a third of its time, so it is due
        // at 60000.
        runTo(handle, 60000);
        // With stage 3 off no enabled stage is left after stage 0, so the carrier goes away
        // although the item is marked addicted.
        if (!addictionEnabled) {
            flush();
            EXPECT_TRUE(gone(handle));
            continue;
        }
        // Stages 1 and 2 are off and are passed over, so the state jumps from 0 to 3. One hour
        // from the change is 60000 + 3600000.
        EXPECT_EQ(item->state, 3);
        EXPECT_EQ(firstAid(*user), before - 1);
        EXPECT_EQ(static_cast<std::int64_t>(item->nextGameThink), 60000 + 3600000);
        runTo(handle, 60000 + 3600000);
        flush();
        EXPECT_TRUE(gone(handle));
        EXPECT_EQ(firstAid(*user), before);
    }
}

TEST_F(ConsumableTest, anOverdosingDoseIsSpentAndNothingElseOfItActs) {
    Wearer* user = character();
    Consumable* item = dose(*user);
    item->effectedAttribute = "radPoints";
    item->minimum = item->maximum = 3;
    // High enough that the use is bound to overdose the character. The attribute change and stage
    // 0 are set up as well, so their absence afterwards shows that the overdose cut them off.
    item->overdosePoints = 1000000;
    item->stages[0].enabled = true;
    item->stages[0].duration = 5;
    const EntityHandle handle = item->getHandle();
    const ActionResult r = user->useEntity(handle, user->getHandle());
    // An overdose still counts as a successful use: the code is 0 and the dose is spent, with
    // radPoints left at 0 and no carrier linked.
    EXPECT_EQ(r.code, 0);
    flush();
    EXPECT_TRUE(gone(handle));
    EXPECT_EQ(user->status.radPoints, 0);
    EXPECT_TRUE(user->effectLinks.empty());
}

TEST_F(ConsumableTest, theChemBoostPerkStrengthensTheFirstStageAndWeakensTheOthers) {
    Wearer* user = character();
    givePerk(*user, kPerkChemBoost);
    Consumable* item = dose(*user);
    item->stages[3].modifiers.chems[3] = 1;
    // Stage 0 is off and stage 1 is the first one enabled, so the use starts directly in stage 1.
    item->stages[1].enabled = true;
    item->stages[1].duration = 1;
    ASSERT_EQ(user->useEntity(item->getHandle(), user->getHandle()).code, 0);
    EXPECT_EQ(item->state, 1);
    // Each stage is adjusted when the search for one to start looks at it, enabled or not. Stage 0
    // was passed over yet is doubled, stage 1 is halved and started, and stage 2 keeps 1.
    EXPECT_EQ(item->stages[0].multiplier, 2.0f);
    EXPECT_EQ(item->stages[1].multiplier, 0.5f);
    EXPECT_EQ(item->stages[2].multiplier, 1.0f) << "no stage after the one started is looked at";
}

TEST_F(ConsumableTest, fruitEitherGivesTheGoodFruitEffectOrEndsIt) {
    bool sawGood = false;
    bool sawBad = false;
    // Good or bad is decided by chance, so up to 64 seeds are tried until both outcomes have been
    // seen. The loop stops early once they have.
    for (std::int32_t seed = 0; seed < 64 && !(sawGood && sawBad); ++seed) {
        Wearer* user = character();
        givePerk(*user, kPerkFruitLore);
        user->seed = seed * 7919;
        // An earlier good fruit still acting.
        Consumable* earlier = Consumable::createRegistered();
        // This tag marks a good fruit. The eaten fruit takes the same tag when it turns out good,
        // which is how the branch below tells the outcomes apart.
        earlier->setTagName(String("bramblewise"));
        // The link is made by hand on both sides, as a running carrier has it, so that ending the
        // effect can find it from the user.
        earlier->setAttached(user->getHandle());
        user->addEffectLink(earlier->getHandle());
        const EntityHandle earlierHandle = earlier->getHandle();
        Consumable* fruit = dose(*user, "food");
        fruit->spritePath = "sprites/items/Fruit.spr";
        // A running stage keeps the fruit to look at.
        fruit->stages[0].enabled = true;
        ASSERT_EQ(user->useEntity(fruit->getHandle(), user->getHandle()).code, 0);
        flush();
        if (fruit->getTagName() == "bramblewise") {
            sawGood = true;
            // Summing over the stats keeps the check independent of which stat the good fruit
            // raises.
            std::int32_t raised = 0;
            for (int i = 0; i < Stats::kCount; ++i) raised += fruit->stages[0].modifiers.stats[i];
            EXPECT_EQ(raised, 1);
            EXPECT_EQ(fruit->stages[0].duration, 15);
            EXPECT_FALSE(gone(earlierHandle)) << "a good fruit leaves the earlier one";
        } else {
            sawBad = true;
            EXPECT_TRUE(gone(earlierHandle)) << "a bad fruit ends the good fruit's effect";
        }
    }
    // Without these two checks a run in which only one outcome came up would pass with the other
    // branch untested.
    EXPECT_TRUE(sawGood);
    EXPECT_TRUE(sawBad);
}

TEST_F(ConsumableTest, refusingRacesGetCodeSixtyFourAndTheDoseStaysWithTheUser) {
    // The cases sit on both edges of the refusing range: 20 and 27 are its ends with 24 inside,
    // while 19 and 28 just outside are served.
    const struct {
        std::int32_t race;
        std::int32_t code;
    } cases[] = {{19, 0}, {20, 64}, {24, 64}, {27, 64}, {28, 0}};
    for (const auto& c : cases) {
        Wearer* user = character();
        // Written to the current sheet after character() has recalculated, so no further
        // recalculation is made before the use.
        user->sheet.current.traits[Traits::Race] = c.race;
        Consumable* item = dose(*user);
        // Two units make the difference visible: a use leaves 1, a refusal leaves both.
        item->count = 2;
        const EntityHandle handle = item->getHandle();
        const ActionResult r = user->useEntity(handle, user->getHandle());
        EXPECT_EQ(r.code, c.code) << c.race;
        flush();
        std::int32_t held = 0;
        // The count is summed over the whole inventory instead of read from the item, so it holds
        // whichever entity carries the remaining units. Handles that no longer resolve count as 0.
        for (EntityHandle h : user->getInventory(false)) held += liveEntity(h) != nullptr ? h.resolve()->getCount() : 0;
        EXPECT_EQ(held, c.code == 0 ? 1 : 2) << c.race;
    }
}

TEST_F(ConsumableTest, aCharacterWithTheWastingTraitLosesChemsButEatsFood) {
    // For "chems" the dose is lost and the use refused with 64, leaving radPoints at 0; for "food"
    // the same trait changes nothing and the 2 points arrive. In both cases the item is gone.
    for (const char* category : {"chems", "food"}) {
        Wearer* user = character();
        giveTrait(*user, kTraitWastesChems);
        Consumable* item = dose(*user, category);
        item->effectedAttribute = "radPoints";
        item->minimum = item->maximum = 2;
        const EntityHandle handle = item->getHandle();
        const ActionResult r = user->useEntity(handle, user->getHandle());
        flush();
        EXPECT_TRUE(gone(handle)) << category;
        const bool food = String(category) == "food";
        EXPECT_EQ(r.code, food ? 0 : 64) << category;
        EXPECT_EQ(user->status.radPoints, food ? 2 : 0) << category;
    }
}

TEST_F(ConsumableTest, aDeadOrMissingTargetIsNotHandled) {
    Wearer* user = character();
    Wearer* corpse = character();
    // No hit points makes the target dead while its entity still exists, which sets this case
    // apart from the missing target of 0 below.
    corpse->status.hitPoints = 0;
    Consumable* item = Consumable::createRegistered();
    // The item's own action is called here, past the user's use path, with the target given as an
    // option value.
    EXPECT_EQ(item->getDefaultAction(user->getHandle(), Entity::handleOption(corpse->getHandle())).code, 64);
    EXPECT_EQ(item->getDefaultAction(user->getHandle(), 0).code, 64);
    flush();
    // A use that was not handled must not consume the item, even once pending deletions are
    // carried out.
    EXPECT_FALSE(gone(item->getHandle()));
}

TEST_F(ConsumableTest, scoresFollowTheMissingPointsAndAnswerNothingForZeroDenominators) {
    Wearer* patient = character();
    Consumable* item = Consumable::createRegistered();
    // The effected attribute is left at its default here, so the healing checks also rely on that
    // default being one rateHealing scores.
    item->minimum = 10;
    item->maximum = 20;
    patient->sheet.current.derived[Derived::MaxHitPoints] = 50;
    const struct {
        std::int32_t hitPoints;
        float score;
    } healing[] = {{45, 0.9f}, {20, 0.7f}, {50, 0.9f}, {0, 0.3f}};
    for (const auto& c : healing) {
        patient->status.hitPoints = c.hitPoints;
        EXPECT_FLOAT_EQ(item->rateHealing(patient->getHandle()), c.score) << c.hitPoints;
    }
    // The maximum is a divisor in the healing score, so a zero must be caught and answered with 0.
    patient->sheet.current.derived[Derived::MaxHitPoints] = 0;
    EXPECT_EQ(item->rateHealing(patient->getHandle()), 0.0f);
    EXPECT_EQ(item->ratePoisonCure(patient->getHandle()), 0.0f) << "not a poison cure";

    item->effectedAttribute = "poisonPoints";
    // No poison means nothing to cure and again a zero divisor, so the score is 0 although the
    // attribute now matches.
    patient->status.poisonPoints = 0;
    EXPECT_EQ(item->ratePoisonCure(patient->getHandle()), 0.0f);
    patient->status.poisonPoints = 30;
    // The dose gives 10 to 20, on average 15, which is half of the 30 poison points.
    EXPECT_FLOAT_EQ(item->ratePoisonCure(patient->getHandle()), 0.5f);
    patient->status.poisonPoints = 10;
    EXPECT_FLOAT_EQ(item->ratePoisonCure(patient->getHandle()), 0.9f);
    item->effectedAttribute = "radPoints";
    patient->status.radPoints = 60;
    EXPECT_FLOAT_EQ(item->rateRadiationCure(patient->getHandle()), 0.75f);

    EXPECT_EQ(item->rateStatBoost(patient->getHandle()), 0.0f);
    item->stages[0].modifiers.stats[Stats::Charisma] = 3;
    EXPECT_EQ(item->rateStatBoost(patient->getHandle()), 0.0f) << "charisma does not count";
    // The charisma raise of 3 is still in place, so the score of 1 comes from the single point of
    // luck.
    item->stages[0].modifiers.stats[Stats::Luck] = 1;
    EXPECT_EQ(item->rateStatBoost(patient->getHandle()), 1.0f);
}

TEST_F(ConsumableTest, theStoredFormsKeepEveryStageAndItsOwnMultiplier) {
    Consumable* item = Consumable::createRegistered();
    item->effectedAttribute = "poisonLevel";
    item->minimum = 2;
    item->maximum = 9;
    item->category = "food";
    item->overdosePoints = 6;
    item->chanceOfAddiction = 40;
    item->addicted = true;
    item->state = 2;
    // Nearly every field gets a value that differs between stages, such as durations 10 to 13 and
    // agility 1 to 4, so a stage read into the wrong slot is noticed.
    for (int i = 0; i < Consumable::kStageCount; ++i) {
        Consumable::Stage& stage = item->stages[static_cast<std::size_t>(i)];
        stage.enabled = i != 1;
        stage.duration = 10 + i;
        stage.durationUnit = i == 2 ? "Hours" : "Minutes";
        // Stage 1 keeps the default multiplier, which is not written.
        stage.multiplier = i == 1 ? 1.0f : 0.5f + static_cast<float>(i);
        stage.modifiers.stats[Stats::Agility] = i + 1;
        stage.statusChange.hitPoints = 3 * i;
    }
    // The item's own fields are compared with literals and the stages with the original item,
    // which must therefore stay unchanged until both forms are checked. The form name and stage
    // number label a failure.
    auto expectSame = [&](Consumable& read, const char* form) {
        EXPECT_EQ(read.effectedAttribute, "poisonLevel") << form;
        EXPECT_EQ(read.minimum, 2) << form;
        EXPECT_EQ(read.maximum, 9) << form;
        EXPECT_EQ(read.category, "food") << form;
        EXPECT_EQ(read.overdosePoints, 6) << form;
        EXPECT_EQ(read.chanceOfAddiction, 40) << form;
        EXPECT_TRUE(read.addicted) << form;
        EXPECT_EQ(read.state, 2) << form;
        for (int i = 0; i < Consumable::kStageCount; ++i) {
            const Consumable::Stage& a = read.stages[static_cast<std::size_t>(i)];
            const Consumable::Stage& b = item->stages[static_cast<std::size_t>(i)];
            EXPECT_EQ(a.enabled, b.enabled) << form << i;
            EXPECT_EQ(a.duration, b.duration) << form << i;
            EXPECT_EQ(a.durationUnit, b.durationUnit) << form << i;
            EXPECT_EQ(a.multiplier, b.multiplier) << form << i;
            EXPECT_EQ(a.modifiers, b.modifiers) << form << i;
            EXPECT_EQ(a.statusChange.hitPoints, b.statusChange.hitPoints) << form << i;
        }
    };
    const std::string binary = written([&](BOStream& out) { ASSERT_TRUE(item->writeBinary(out, true)); });
    // Each form is read into a fresh consumable, so a field the reader skipped shows its default
    // and not a value from the other form.
    Consumable* fromBinary = Consumable::createRegistered();
    BIStream binaryIn = over(binary);
    ASSERT_TRUE(fromBinary->readBinary(binaryIn));
    expectSame(*fromBinary, "binary");

    const std::string keyed = written([&](BOStream& out) { ASSERT_TRUE(item->writeStream(out, false)); });
    Consumable* fromKeyed = Consumable::createRegistered();
    BIStream keyedIn = over(keyed);
    ASSERT_TRUE(fromKeyed->readStream(keyedIn, false));
    expectSame(*fromKeyed, "keyed");
}

TEST_F(ConsumableTest, aFileWithOnlyTheSharedMultiplierGivesItToEveryStage) {
    Consumable* item = Consumable::createRegistered();
    // Only stage 0 differs from the default. The other stages write no multiplier key, so a single
    // key has to be hidden below.
    item->stages[0].multiplier = 3.0f;
    std::string keyed = written([&](BOStream& out) { ASSERT_TRUE(item->writeStream(out, false)); });
    // Older files carry no stage keys: rename the one written out of the way.
    const std::size_t at = keyed.find("Effect[0] Multiplier");
    // Must hold before the next line, which would otherwise index the string with npos.
    ASSERT_NE(at, std::string::npos);
    // Overwriting one character keeps the length and the rest of the data as they were; the reader
    // just no longer finds the stage key and falls back to the shared one.
    keyed[at] = 'X';
    Consumable* read = Consumable::createRegistered();
    BIStream in = over(keyed);
    ASSERT_TRUE(read->readStream(in, false));
    // Stages 1 to 3 were written at 1, so a 3 in them can only come from the shared multiplier.
    for (const Consumable::Stage& stage : read->stages) EXPECT_EQ(stage.multiplier, 3.0f);
}

TEST_F(ConsumableTest, aStoredStateNoStageHasEndsTheCarrierWithoutHarm) {
    // Valid states are 0 to 3. The cases are one below, one above and one far outside, where using
    // the state as an index would leave the stages array.
    for (const std::int32_t bad : {-1, 4, 1000000}) {
        Wearer* user = character();
        Consumable* item = Consumable::createRegistered();
        // The running carrier is built by hand, linked on both sides and due at 5, because no use
        // could leave it in such a state.
        item->setAttached(user->getHandle());
        user->addEffectLink(item->getHandle());
        item->state = bad;
        item->nextGameThink = 5;
        const EntityHandle handle = item->getHandle();
        runTo(handle, 5);
        flush();
        EXPECT_TRUE(gone(handle)) << bad;
        EXPECT_TRUE(user->effectLinks.empty()) << bad;
        EXPECT_TRUE(user->isAlive()) << bad;
    }
}

TEST_F(ConsumableTest, aCarrierWhoseCharacterIsGoneRemovesItselfWhenItExpires) {
    Wearer* user = character();
    Consumable* item = Consumable::createRegistered();
    item->setAttached(user->getHandle());
    // While its character still exists, expiring does not remove the item.
    item->onExpired();
    flush();
    EXPECT_FALSE(gone(item->getHandle()));
    // An empty handle is how the item sees a character that is gone. Now the same call has nobody
    // to act on, and the item deletes itself.
    item->setAttached(EntityHandle());
    const EntityHandle handle = item->getHandle();
    item->onExpired();
    flush();
    EXPECT_TRUE(gone(handle));
}

}  // namespace

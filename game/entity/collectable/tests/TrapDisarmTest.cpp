// Skills on traps: the disarm warning, the roll, blow-ups and the perk that
// stops them, a failed disarm of one's own side's trap, and reading a
// trigger mine; the search of a character who handles a trapped object.

#include <gtest/gtest.h>

#include "engine/math/Random.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/tests/ItemFixture.h"

namespace {

using itemtest::ItemTest;
using itemtest::seedFor;
using itemtest::Wearer;

// Uses skills on traps with the dice fixed beforehand, and checks the code, the reason and whether
// the trap is still armed. character() sets the skills, laid() arms a trap for player 2, and
// nextRoll() reseeds the world's generator so that its next two draws are a chosen percentile roll
// and critical draw. It has to be called right before the action under test, because any draw in
// between would use up the prepared numbers.
class TrapDisarmTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // Tests use player indexes 1 and 2, so the list needs at least three places.
        world->players.resize(3);
    }
    Wearer* character(std::int32_t traps, std::int32_t player) {
        Wearer* actor = Wearer::make();
        actor->playerIndex = player;
        actor->sheet.current.skills.setByName(String("traps"), traps);
        actor->sheet.current.skills.setByName(String("science"), traps);
        return actor;
    }
    /// An armed trap of player 2 on the map, with no blast.
    Trap* laid(const char* kind, std::int32_t skillRoll = 0) {
        Trap* trap = Trap::createRegistered();
        trap->itemType = String(kind);
        trap->damageRadius = 0.0f;
        trap->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
        trap->updateMapCells();
        trap->arm(EntityHandle(), EntityHandle(), true);
        // Owner and skillRoll are written after arm(), which gets empty handles here, so these
        // values are the ones that stand.
        trap->playerIndex = 2;
        trap->skillRoll = skillRoll;
        return trap;
    }
    /// The next roll against the chance misses or makes it by the margin; r = 1 is critical.
    void nextRoll(std::int32_t chance, std::int32_t margin, int r = 99) {
        // The roll is the chance minus the margin: chance 30 with margin -51 needs an 81, a miss
        // by 51. The result must lie from 1 to 100, or seedFor() finds no seed and reports a
        // failure.
        world->getRandom().seed = seedFor(chance - margin, r);
    }
};

TEST_F(TrapDisarmTest, aLowChanceWarnsFirstThenAMissByMoreThanTheAllowanceBlowsUp) {
    Wearer* actor = character(30, 1);  // chance 30, allowance 50: 80 < 100
    Trap* trap = laid("Pressure Mine");
    ActionResult first = trap->applySkill(actor->getHandle(), String("traps"), 0);
    EXPECT_EQ(first.code, Trap::kFailed);
    EXPECT_EQ(first.reason, "trapFailWarning");
    EXPECT_TRUE(trap->isArmed()) << "nothing rolled";
    // With this trap noted as the last skill target, the warning has been given and the next
    // attempt really rolls.
    actor->lastSkillTarget = trap->getHandle();
    nextRoll(30, -51);
    ActionResult second = trap->applySkill(actor->getHandle(), String("traps"), 0);
    EXPECT_EQ(second.code, Trap::kFailed | Trap::kWentOff);
    EXPECT_EQ(second.reason, "trapCritical");
    EXPECT_FALSE(trap->isArmed());
}

// With skill 30 a roll of 80 misses by exactly the allowance of 50 and only fails, while 81 sets
// the trap off. A critical draw of 1 turns even a miss by 5 into a blow-up. The perk reduces a
// blow-up to a plain failure, and on one's own side's trap such a failure counts as a disarm.
TEST_F(TrapDisarmTest, rollOutcomesFollowMarginPerksAndSide) {
    struct Case {
        const char* name;
        std::int32_t traps;
        std::int32_t player;
        bool safePerk;
        std::int32_t margin;
        int r;
        std::int32_t code;
        const char* reason;
        bool armedAfter;
    } cases[] = {
        {"success", 60, 1, false, 5, 99, 0, "trapDisarm", false},
        {"small miss", 60, 1, false, -10, 99, Trap::kFailed, "trapFailDisarm", true},
        {"miss by the allowance", 30, 1, false, -50, 99, Trap::kFailed, "trapFailDisarm", true},
        {"miss by more", 30, 1, false, -51, 99, Trap::kFailed | Trap::kWentOff, "trapCritical", false},
        {"critical miss", 60, 1, false, -5, 1, Trap::kFailed | Trap::kWentOff, "trapCritical", false},
        {"blow-up stopped by the perk", 30, 1, true, -60, 99, Trap::kFailed, "trapFailDisarm", true},
        {"own side's trap, small miss", 60, 2, false, -10, 99, 0, "trapDisarm", false},
        {"own side's trap, stopped blow-up", 30, 2, true, -60, 1, 0, "trapDisarm", false},
    };
    for (const Case& c : cases) {
        Wearer* actor = character(c.traps, c.player);
        if (c.safePerk) actor->sheet.current.perks[Trap::kSafeFailurePerk] = 1;
        Trap* trap = laid("Pressure Mine");
        // Set for every case, so that those with skill 30 get past the warning and reach the roll.
        actor->lastSkillTarget = trap->getHandle();
        nextRoll(c.traps, c.margin, c.r);
        const ActionResult result = trap->applySkill(actor->getHandle(), String("traps"), 0);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.reason, c.reason) << c.name;
        EXPECT_EQ(trap->isArmed(), c.armedAfter) << c.name;
    }
}

TEST_F(TrapDisarmTest, disarmingAHiddenTrapOfAnotherSideEarnsExperienceOnce) {
    Wearer* actor = character(90, 1);
    Trap* trap = laid("Pressure Mine", 10);
    // Skill 90 less the trap's skillRoll of 10 leaves a chance of 80, so this prepares a 75.
    nextRoll(80, 5);
    ActionResult result = trap->applySkill(actor->getHandle(), String("traps"), 0);
    EXPECT_EQ(result.reason, "trapDisarm");
    EXPECT_EQ(result.value, 15) << "min(max(10, 15), 150)";
    // The same trap is set up again exactly as before, so the earlier award is what makes the
    // second value 0.
    trap->arm(EntityHandle(), EntityHandle(), true);
    trap->playerIndex = 2;
    trap->skillRoll = 10;
    nextRoll(80, 5);
    result = trap->applySkill(actor->getHandle(), String("traps"), 0);
    EXPECT_EQ(result.value, 0) << "xpflag already set";
}

TEST_F(TrapDisarmTest, skillsThatDoNotApply) {
    Wearer* actor = character(60, 1);
    Trap* trap = laid("Pressure Mine");
    // Science does not apply to a pressure mine, though a trigger mine accepts it. No roll is
    // prepared in this test because the expected answers do not depend on one.
    EXPECT_EQ(trap->applySkill(actor->getHandle(), String("science"), 0).code, Trap::kNotApplicable);
    trap->disarm();
    ActionResult again = trap->applySkill(actor->getHandle(), String("traps"), 0);
    EXPECT_EQ(again.code, Trap::kFailed);
    EXPECT_EQ(again.reason, "trapAlreadyDisarm");
    EXPECT_EQ(trap->applySkill(actor->getHandle(), String("lockpick"), 0).code, Trap::kNotApplicable);
}

TEST_F(TrapDisarmTest, scienceReadsATriggerMinesFrequency) {
    Wearer* actor = character(60, 1);
    Trap* mine = laid("Trigger Mine");
    mine->frequency = 7.9f;
    nextRoll(60, 5);
    ActionResult read = mine->applySkill(actor->getHandle(), String("science"), 0);
    EXPECT_EQ(read.code, 0);
    EXPECT_EQ(read.reason, "trapScience");
    // The frequency is cut to a whole number, not rounded: 7.9 is reported as 7.
    EXPECT_EQ(read.amount, 7);
    nextRoll(60, -5);
    ActionResult missed = mine->applySkill(actor->getHandle(), String("science"), 0);
    EXPECT_EQ(missed.code, Trap::kFailed);
    EXPECT_EQ(missed.reason, "trapFailScience");
    // The same miss by 5 as before, but with a critical draw of 1, which sets the mine off. The
    // mine could be tried three times because neither the reading nor the plain miss had done so.
    nextRoll(60, -5, 1);
    ActionResult blown = mine->applySkill(actor->getHandle(), String("science"), 0);
    EXPECT_EQ(blown.code, Trap::kFailed | Trap::kWentOff);
    EXPECT_EQ(blown.reason, "trapCritical");
    EXPECT_FALSE(mine->isArmed());
}

TEST_F(TrapDisarmTest, aFailedSearchSetsTheTrapOff) {
    Wearer* actor = character(40, 1);
    Trap* found = laid("Item Trap");
    // A roll of 37 against 40 finds the trap and leaves it armed; the 43 prepared below misses,
    // and the trap going off shows as no longer armed.
    nextRoll(40, 3);
    EXPECT_TRUE(found->detectTrap(actor->getHandle()));
    EXPECT_TRUE(found->isArmed());
    Trap* missed = laid("Item Trap");
    nextRoll(40, -3);
    EXPECT_FALSE(missed->detectTrap(actor->getHandle()));
    EXPECT_FALSE(missed->isArmed());
}

}  // namespace

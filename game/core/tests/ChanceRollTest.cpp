/*
 * Rolls chances against dice fixed in advance and checks margin, flags and the number of draws.
 * Each row seeds the generator so that it deals two chosen percentiles. The first is taken from
 * the chance, capped at 95, to give the margin; the second decides whether the result is critical.
 * The seed has to be set just before the roll, because the draws are counted from it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "game/core/tests/RulesFixture.h"
#include "game/entity/combat/ChanceRoll.h"

namespace {

using rulestest::Character;

struct RollCase {
    const char* what;
    std::int32_t chance;
    std::int32_t bonus;
    std::vector<int> traits;
    int roll;    // first percentile, 1..100
    int second;  // second percentile
    // Capped chance less the first roll: chance 100 and roll 97 give 95 - 97 = -2. The bonus does
    // not enter it.
    std::int32_t margin;
    // 1 marks success and 2 critical, so 3 is a critical success and 2 alone a critical failure.
    std::uint8_t flags;
};

// The test written out from the rule: rolls d and r, both 1..100.
TEST(ChanceRollTest, rollsAgainstTheChanceWithTwoDrawsPerTest) {
    // On a failure the critical limit is -margin / 10 + 1 - bonus / 5: margin -20 with bonus -10
    // gives 2 + 1 + 2 = 5. Trait 9 or 18 doubles the limit and holds it within 5 to 25.
    const RollCase cases[] = {
        {"high chance still fails on 97", 100, 0, {}, 97, 50, -2, 0},
        {"95 against 97", 95, 0, {}, 97, 50, -2, 0},
        {"100 against 95 succeeds", 100, 0, {}, 95, 50, 5, 1},
        {"chance 96 roll 96 counts as 95", 96, 0, {}, 96, 50, -1, 0},
        {"exact chance is a success", 40, 0, {}, 40, 50, 0, 1},
        {"margin 45 critical at 4", 85, 0, {}, 40, 4, 45, 3},
        {"margin 45 plain at 5", 85, 0, {}, 40, 5, 45, 1},
        {"margin 45 bonus 2 critical at 6", 85, 2, {}, 40, 6, 45, 3},
        {"failure -35 critical at 4", 5, 0, {}, 40, 4, -35, 2},
        {"failure -35 plain at 5", 5, 0, {}, 40, 5, -35, 0},
        {"ill-omened -35 critical at 8", 5, 0, {9}, 40, 8, -35, 2},
        {"ill-omened -35 plain at 9", 5, 0, {9}, 40, 9, -35, 0},
        {"fast learner doubles too", 5, 0, {18}, 40, 8, -35, 2},
        {"margin -5 bonus 10 ill-omened: raised to 5", 35, 10, {9}, 40, 5, -5, 2},
        {"margin -5 bonus 10 ill-omened: 6 is plain", 35, 10, {9}, 40, 6, -5, 0},
        {"margin -5 bonus 10: t is -1", 35, 10, {}, 40, 1, -5, 0},
        {"huge margin doubled stops at 25", -300, 0, {9}, 40, 25, -340, 2},
        {"huge margin doubled: 26 plain", -300, 0, {9}, 40, 26, -340, 0},
        {"robot never fails critically", -300, 0, {30}, 40, 1, -340, 0},
        {"self-aware robot can", -300, 0, {30, 25}, 40, 1, -340, 2},
        {"bonus -10 adds 2: 5 critical", 20, -10, {}, 40, 5, -20, 2},
        {"bonus -10 adds 2: 6 plain", 20, -10, {}, 40, 6, -20, 0},
    };
    worldtest::ScopedWorld world;
    Character* who = Character::create();
    ASSERT_NE(who, nullptr);
    for (const RollCase& c : cases) {
        // One character serves every row, so the traits of the row before must go.
        who->attributes = Attributes();
        for (int t : c.traits) who->attributes.optionalTraits.flags[static_cast<std::size_t>(t)] = 1;
        const std::uint32_t seed = rulestest::seedForPercentiles({c.roll, c.second});
        world->getRandom().seed = seed;
        const RollResult r = rollChanceCheck(who->getHandle(), c.chance, c.bonus);
        EXPECT_EQ(r.margin, c.margin) << c.what;
        EXPECT_EQ(r.flags, c.flags) << c.what;
        EXPECT_EQ(rulestest::drawsBetween(seed, world->getRandom().seed), 2) << c.what;
    }
}

// evaluateRoll is handed the margin, so it makes only the second draw: -35 gives a limit of 4, and
// 3 is within it.
TEST(ChanceRollTest, aStaleHandleTestsWithTheEmptyRecord) {
    worldtest::ScopedWorld world;
    const std::uint32_t seed = rulestest::seedForPercentiles({3});
    world->getRandom().seed = seed;
    const RollResult r = evaluateRoll(EntityHandle(), -35, 0);
    EXPECT_EQ(r.flags, RollResult::kCritical);
    EXPECT_EQ(rulestest::drawsBetween(seed, world->getRandom().seed), 1);
}

}  // namespace

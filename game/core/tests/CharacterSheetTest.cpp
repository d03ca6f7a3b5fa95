/*
 * Checks the character rules: the experience curve, what a level brings, skill and stat purchases,
 * race and trait effects, perks and recruit value. A sheet keeps the stored base record apart from
 * the effective and current ones, which recalculate derives from it; the tests therefore change
 * base or modifiers, recalculate, and only then read the results. The perk test is the exception
 * and edits the current record directly. Expected numbers are mostly written as small formulas, so
 * that the rule behind them stays visible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/CharacterSheet.h"
#include "game/core/GameData.h"
#include "game/core/tests/RulesFixture.h"

namespace {

class CharacterSheetTest : public testing::Test {
protected:
    // Gtest builds a new fixture object for each test, so this is set up before the body runs and
    // torn down after it.
    rulestest::ScopedRuleTables tables;

    /// A fresh character of the race, recalculated.
    static CharacterSheet created(const char* race) {
        CharacterSheet sheet;
        sheet.resetForCreation(String(race));
        sheet.recalculate();
        return sheet;
    }
};

// The curve written out from its definition: the table, then 170000 x 1.25^n
// rounded down to two significant digits.
std::int64_t referenceThreshold(int level) {
    static const std::int64_t table[] = {0,     1000,  2000,  4000,  7000,   10000,  15000, 20000,
                                         30000, 45000, 60000, 80000, 100000, 130000, 170000};
    if (level < 1) return 0;
    // Levels count from 1 and the table from 0, so level 15 reads the last entry, 170000.
    if (level <= 15) return table[level - 1];
    // Level 16: 170000 x 1.25 = 212500. The logarithm's whole part is 5, so p is 10^4, and 21.25
    // rounded down times 10000 gives 210000.
    const double x = 170000.0 * std::pow(1.25, level - 15);
    const double p = std::pow(10.0, std::floor(std::log10(x)) - 1.0);
    return static_cast<std::int64_t>(std::floor(x / p) * p);
}

TEST_F(CharacterSheetTest, theExperienceCurve) {
    // Neighbouring values on both sides of a threshold catch an off-by-one: 999 is still level 1
    // and 1000 is level 2. Negative experience gives level 0, and the largest int stops at level
    // 50.
    const struct {
        std::int64_t experience;
        std::int32_t level;
    } levels[] = {{-1, 0},      {0, 1},       {999, 1},     {1000, 2},    {169999, 14},  {170000, 15},
                  {209999, 15}, {210000, 16}, {259999, 16}, {260000, 17}, {1000000, 23}, {2147483647, 50}};
    for (const auto& l : levels) EXPECT_EQ(levelForExperience(l.experience), l.level) << l.experience;

    // The inverse direction also answers for level 51, although no amount of experience yields a
    // level above 50. Levels below 1 start at 0.
    const struct {
        std::int32_t level;
        std::int32_t experience;
    } starts[] = {{0, 0},       {1, 0},        {15, 170000},    {16, 210000}, {17, 260000},
                  {20, 510000}, {25, 1500000}, {51, 520000000}, {-3, 0}};
    for (const auto& s : starts) EXPECT_EQ(experienceForLevel(s.level), s.experience) << s.level;
    // The curve at level 200 is far beyond 32 bits, so the result is held at the largest int.
    EXPECT_EQ(experienceForLevel(200), 2147483647);

    for (int level = 1; level <= 51; ++level) {
        EXPECT_EQ(experienceForLevel(level), referenceThreshold(level)) << level;
        // Level 51 has a threshold of its own, but reaching it still reports 50, hence the min.
        EXPECT_EQ(levelForExperience(experienceForLevel(level)), std::min(level, 50)) << level;
        if (level > 1) {
            EXPECT_EQ(levelForExperience(experienceForLevel(level) - 1), level - 1) << level;
        }
    }
}

TEST_F(CharacterSheetTest, levelsBringHitPointsSkillPointsAndPerkPicks) {
    // The second pass differs only in perk 94, which doubles the gain from 5 to 10 hit points a
    // level at this Endurance.
    for (const bool bigFrame : {false, true}) {
        CharacterSheet sheet = created("QEL");
        ASSERT_EQ(sheet.effective.stats[Stats::Endurance], 5);
        if (bigFrame) sheet.base.perks[94] = 1;
        sheet.recalculate();
        // Hit points and skill points per level are noted before the experience is added, as the
        // checks below compare against the state before the levels.
        const std::int32_t hp = sheet.base.derived[Derived::MaxHitPoints];
        const std::int32_t perSkill = sheet.current.derived[Derived::SkillPerLevel];
        ASSERT_EQ(sheet.current.derived[Derived::LevelsPerPerk], 3);  // 4, one less for humans
        // 2000 is the threshold of level 3, so one call crosses two levels and has to pay out
        // both.
        EXPECT_TRUE(sheet.addExperience(2000, false));
        EXPECT_EQ(sheet.base.derived[Derived::MaxHitPoints] - hp, bigFrame ? 20 : 10);
        EXPECT_EQ(sheet.base.traits[Traits::SkillPoints], 2 * perSkill);
        // levSincePerk 1 -> 2 -> 3: a pick, and the counter starts again.
        EXPECT_EQ(sheet.base.traits[Traits::PerksToTake], 1);
        EXPECT_EQ(sheet.base.levSincePerk, 0);
        EXPECT_EQ(sheet.base.traits[Traits::Experience], 2000);
    }
    CharacterSheet sheet = created("QEL");
    // With the counter at 2, a single level brings it to 3, the value of LevelsPerPerk, and that
    // grants the pick.
    sheet.base.levSincePerk = 2;
    sheet.recalculate();
    EXPECT_TRUE(sheet.addExperience(1000, false));
    EXPECT_EQ(sheet.base.traits[Traits::PerksToTake], 1);
    EXPECT_EQ(sheet.base.levSincePerk, 0);
    // The result tells whether a level was gained, not whether experience was added: these 10
    // points count, as the 1010 below shows. Zero and negative amounts leave the total alone.
    EXPECT_FALSE(sheet.addExperience(10, false));
    EXPECT_FALSE(sheet.addExperience(0, false));
    EXPECT_FALSE(sheet.addExperience(-5, false));
    EXPECT_EQ(sheet.base.traits[Traits::Experience], 1010);

    // The learning perk adds at most one point.
    sheet.base.perks[40] = 3;
    sheet.recalculate();
    sheet.addExperience(1000, true);
    // 1010 + 1000 + 1: three ranks of the perk still add a single point.
    EXPECT_EQ(sheet.base.traits[Traits::Experience], 2011);
    // Experience saturates.
    sheet.addExperience(2147483647, false);
    EXPECT_EQ(sheet.base.traits[Traits::Experience], 2147483647);
    EXPECT_EQ(levelForExperience(sheet.base.traits[Traits::Experience]), 50);
}

TEST_F(CharacterSheetTest, theStatCapFollowsTheRaceMaximum) {
    CharacterSheet sheet = created("QEL");
    ASSERT_EQ(lookupRaceBaseStats(0).maximum[Stats::Strength], 10);
    sheet.base.stats[Stats::Strength] = 15;
    // Luck starts at 5, so the sum with this modifier is -3, below the lowest allowed value.
    sheet.modifiers.stats[Stats::Luck] = -8;
    sheet.recalculate();
    // The limit on the current value lies two above the race maximum of 10, so 15 is cut to 12,
    // while Luck is raised from -3 to 1. Only the derived record is limited; the base keeps its
    // 15.
    EXPECT_EQ(sheet.current.stats[Stats::Strength], 12);
    EXPECT_EQ(sheet.current.stats[Stats::Luck], 1);
    sheet.changeRace(String("QEL"), true);
    // After this change the same inputs come through unlimited: 15 stays 15 and 5 - 8 stays -3.
    EXPECT_EQ(sheet.current.stats[Stats::Strength], 15);
    EXPECT_EQ(sheet.current.stats[Stats::Luck], -3);
}

TEST_F(CharacterSheetTest, skillPointsBuyBracketByBracket) {
    EXPECT_EQ(skillPointCost(99), 1);
    EXPECT_EQ(skillPointCost(100), 2);
    EXPECT_EQ(skillPointCost(299), 6);
    EXPECT_EQ(skillPointCost(300), 1000);
    // Starts at a value that neither call returns, so an output that was not set would show.
    std::int32_t toNext = -1;
    EXPECT_EQ(skillPointBracket(120, toNext), 2);
    // 120 lies in the bracket that ends at 125, five points away. At 300 there is no further
    // bracket, so the distance is 0 and the price prohibitive.
    EXPECT_EQ(toNext, 5);
    EXPECT_EQ(skillPointBracket(300, toNext), 1000);
    EXPECT_EQ(toNext, 0);

    for (const bool tagged : {false, true}) {
        CharacterSheet sheet = created("QEL");
        sheet.base.skills.tags[Skills::Barter] = tagged ? 1 : 0;
        sheet.recalculate();
        // The skill as the purchase sees it comes from the effective record without modifiers. The
        // next line shifts the base by the difference, so that this value is exactly 95 whether or
        // not the skill is tagged.
        Attributes w;
        w.computeCurrent(sheet.effective, Attributes(), false);
        sheet.base.skills[Skills::Barter] += 95 - w.skills[Skills::Barter];
        sheet.base.traits[Traits::SkillPoints] = 10;
        sheet.recalculate();
        const std::int32_t start = sheet.base.skills[Skills::Barter];
        // Untagged: five points at price 1 reach 100, then two steps at price 2 reach 102, nine
        // points in all. Tagged, a step adds two: three points reach 101, then three steps at
        // price 2 reach 107, again nine. The one point left cannot pay for another step and is
        // returned.
        EXPECT_EQ(sheet.spendSkillPoints(Skills::Barter, 10), 1);
        EXPECT_EQ(95 + sheet.base.skills[Skills::Barter] - start, tagged ? 107 : 102);
        EXPECT_EQ(sheet.base.traits[Traits::SkillPoints], 1);
    }
    CharacterSheet sheet = created("QEL");
    // An index that names no skill buys nothing, and all ten points come back.
    EXPECT_EQ(sheet.spendSkillPoints(18, 10), 10);
    EXPECT_EQ(sheet.spendSkillPoints(-1, 10), 10);
}

// A damaged character file may hold a skill far below any bracket: the
// points still buy at the first bracket's price, one (tagged: two) a point.
TEST_F(CharacterSheetTest, aSkillFarBelowTheBracketsStillBuysAtTheFirstPrice) {
    EXPECT_EQ(skillPointCost(std::numeric_limits<std::int32_t>::min()), 1);
    std::int32_t toNext = 0;
    skillPointBracket(std::numeric_limits<std::int32_t>::min() + 4, toNext);
    // The distance from here up to 100 is larger than any 32-bit int, so it is held at the maximum
    // instead of wrapping to a negative step.
    EXPECT_EQ(toNext, std::numeric_limits<std::int32_t>::max());
    for (const bool tagged : {false, true}) {
        SCOPED_TRACE(tagged ? "tagged" : "untagged");
        CharacterSheet sheet = created("QEL");
        sheet.base.skills.tags[Skills::Barter] = tagged ? 1 : 0;
        sheet.base.skills[Skills::Barter] = std::numeric_limits<std::int32_t>::min() + 4;
        sheet.base.traits[Traits::SkillPoints] = 10;
        sheet.recalculate();
        EXPECT_EQ(sheet.spendSkillPoints(Skills::Barter, 10), 0);
        // All ten points are spent at price 1, adding 10, or 20 when tagged, without leaving the
        // first bracket.
        EXPECT_EQ(sheet.base.skills[Skills::Barter], std::numeric_limits<std::int32_t>::min() + 4 + (tagged ? 20 : 10));
        EXPECT_EQ(sheet.base.traits[Traits::SkillPoints], 0);
    }
}

// A damaged character file may hold any value in any field: the race, the
// optional traits and the fixed bonuses saturate at the int range.
TEST_F(CharacterSheetTest, traitEffectsOnValuesAtTheIntLimitsSaturate) {
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
    for (const char* race : {"QEL", "Dog"}) {
        for (const std::int32_t limit : {most, least}) {
            SCOPED_TRACE(testing::Message() << race << " at " << limit);
            CharacterSheet sheet = created(race);
            for (std::int32_t& v : sheet.base.derived.values) v = limit;
            for (std::int32_t& v : sheet.base.skills.values) v = limit;
            sheet.base.traits[Traits::TagsAvailable] = limit;
            // All selectable traits are switched on together, so their bonuses and penalties meet
            // on the same extreme values.
            for (int trait = 0; trait < OTraits::kSelectableCount; ++trait)
                sheet.base.optionalTraits.flags[static_cast<std::size_t>(trait)] = 1;
            sheet.recalculate();
            // Nothing wraps round to the other end of the range.
            const auto nearLimit = [limit](std::int32_t v) {
                // The race and traits may move a value a little inward from its limit, so a band
                // of 1000 is accepted. A wrapped value would land at the opposite end, far outside
                // it.
                return limit == most ? v > most - 1000 : v < least + 1000;
            };
            const Attributes& e = sheet.effective;
            for (std::int32_t v : e.derived.values) EXPECT_TRUE(nearLimit(v)) << v;
            for (std::int32_t v : e.skills.values) EXPECT_TRUE(nearLimit(v)) << v;
            EXPECT_TRUE(nearLimit(e.traits[Traits::TagsAvailable]));
        }
    }
}

TEST_F(CharacterSheetTest, racesShapeTheEffectiveRecord) {
    const CharacterSheet robot = created("Gearframe");
    EXPECT_EQ(robot.effective.derived[Derived::LevelsPerPerk], 99);
    EXPECT_EQ(robot.effective.derived[Derived::RadiationResist], 100);
    EXPECT_EQ(robot.effective.derived[Derived::PoisonResist], 100);
    EXPECT_EQ(robot.effective.derived[Derived::ElectricalResist], -50);
    // Creation also writes to the base record: the race number, the matching trait flag, the age
    // and the points to hand out. The perk counter starts at 1, not 0, which is why two levels are
    // enough for a first pick at three levels per perk.
    const CharacterSheet dog = created("Dog");
    EXPECT_EQ(dog.effective.derived[Derived::LevelsPerPerk], 2);
    EXPECT_EQ(dog.base.traits[Traits::Race], 28);
    EXPECT_EQ(dog.base.optionalTraits.flags[OTraits::Dog], 1);
    EXPECT_EQ(dog.base.traits[Traits::Age], 19);
    EXPECT_EQ(dog.base.traits[Traits::StatsAvailable], 5);
    EXPECT_EQ(dog.base.traits[Traits::TagsAvailable], 3);
    EXPECT_EQ(dog.base.levSincePerk, 1);
    EXPECT_EQ(dog.base.stats, lookupRaceBaseStats(28).start);

    // The fixed bonuses and the derived formulas of a plain human.
    const CharacterSheet human = created("QEL");
    const Attributes& c = human.current;
    // The fives are the starting stats put into the formulas. Division is whole-number, so 5 + 5 /
    // 2 gives 7 action points.
    EXPECT_EQ(c.derived[Derived::MaxCarryWeight], 25 + 25 * 5);
    EXPECT_EQ(c.derived[Derived::MaxActionPoints], 5 + 5 / 2);
    EXPECT_EQ(c.derived[Derived::MaxHitPoints], 15 + 5 + 2 * 5);
    EXPECT_EQ(c.derived[Derived::SkillPerLevel], 5 + 2 * 5);
    EXPECT_EQ(c.skills[Skills::Unarmed], 30 + 2 * (5 + 5));
    EXPECT_EQ(c.skills[Skills::Gambling], 3 * 5 + 2 * 5);

    // Optional traits: the tough-skin trait and the unarmed tag of trait 20.
    CharacterSheet traits = created("QEL");
    traits.base.optionalTraits.flags[19] = 1;
    traits.base.optionalTraits.flags[20] = 1;
    traits.recalculate();
    // Compared by difference with the plain human above, so that only the effect of the two traits
    // is measured.
    EXPECT_EQ(traits.current.derived[Derived::ArmorClass], c.derived[Derived::ArmorClass] + 10);
    EXPECT_EQ(traits.current.skills[Skills::Unarmed], c.skills[Skills::Unarmed] + 20);
    EXPECT_EQ(traits.current.skills[Skills::Traps], c.skills[Skills::Traps] - 10);
}

TEST_F(CharacterSheetTest, perksAndTheirRequirements) {
    CharacterSheet sheet = created("QEL");
    // A reference into the sheet: the edits below change its current record directly and carry
    // over to later checks. Recalculating here would overwrite them.
    Attributes& a = sheet.current;
    // No rank limit.
    a.perks[16] = 40;
    EXPECT_TRUE(Perks::meetsRequirements(a, 16, 3));
    EXPECT_FALSE(Perks::meetsRequirements(a, 16, 2));
    // Strength must be below 9.
    a.stats[Stats::Strength] = 9;
    EXPECT_FALSE(Perks::meetsRequirements(a, 58, 6));
    a.stats[Stats::Strength] = 8;
    EXPECT_TRUE(Perks::meetsRequirements(a, 58, 6));
    // Below the race maximum.
    a.stats[Stats::Strength] = 10;
    // QEL has a Strength maximum of 10, so 10 is refused and 9 passes. For another race the limit
    // moves with its maximum.
    EXPECT_FALSE(Perks::meetsRequirements(a, 51, 12));
    a.stats[Stats::Strength] = 9;
    EXPECT_TRUE(Perks::meetsRequirements(a, 51, 12));
    // Rank limit, never-available rows, unknown perks.
    a.perks[0] = 1;
    EXPECT_FALSE(Perks::meetsRequirements(a, 0, 30));
    EXPECT_FALSE(Perks::meetsRequirements(a, 101, 30));
    EXPECT_FALSE(Perks::meetsRequirements(a, 111, 30));
    // Skills: either of two (mode 1).
    a.skills[Skills::Science] = 40;
    EXPECT_TRUE(Perks::meetsRequirements(a, 27, 12));
    // Both skills must drop below 40 before the perk is refused, since either one alone is enough.
    a.skills[Skills::Science] = 39;
    a.skills[Skills::Repair] = 39;
    EXPECT_FALSE(Perks::meetsRequirements(a, 27, 12));
    // Race types: excluded robots (written "Gearframe", compared as "Robot").
    const CharacterSheet robot = created("Gearframe");
    Attributes r = robot.current;
    // The robot and the human below get the same Endurance, so that stat cannot explain their
    // different answers.
    r.stats[Stats::Endurance] = 6;
    EXPECT_FALSE(Perks::meetsRequirements(r, 92, 12));
    Attributes h = sheet.current;
    h.stats[Stats::Endurance] = 6;
    EXPECT_TRUE(Perks::meetsRequirements(h, 92, 12));
    // Required race types.
    h.stats[Stats::Agility] = 6;
    EXPECT_TRUE(Perks::meetsRequirements(h, 32, 15));
    Attributes d = created("Dog").current;
    d.stats[Stats::Agility] = 6;
    EXPECT_FALSE(Perks::meetsRequirements(d, 32, 15));

    Attributes taker;
    // Two picks are used up by perks 100 and 14, which gives the 0 checked below.
    taker.traits[Traits::PerksToTake] = 2;
    taker.stats = Stats();
    taker.stats[Stats::Luck] = 4;
    takePerk(taker, 100);  // the highest stat
    EXPECT_EQ(taker.stats[Stats::Luck], 5);
    takePerk(taker, 14);  // "normalResist" +10 by its record
    EXPECT_EQ(taker.derived[Derived::NormalResist], 10);
    EXPECT_EQ(taker.traits[Traits::PerksToTake], 0);
    takePerk(taker, 96);
    EXPECT_EQ(taker.derived[Derived::FireResist], 0);
    EXPECT_EQ(taker.derived[Derived::GasResist], 15);
    takePerk(taker, 500);
    // The last two calls together use one pick, taking the count from 0 to -1: takePerk does not
    // stop at zero, and the unknown number 500 costs nothing.
    EXPECT_EQ(taker.traits[Traits::PerksToTake], -1);
}

TEST_F(CharacterSheetTest, statPointsMoveWithinTheRaceLimits) {
    CharacterSheet sheet = created("QEL");
    Stats copy;
    EXPECT_TRUE(copy.spendStatPoints(sheet, Stats::Luck, 1, true));
    EXPECT_EQ(copy[Stats::Luck], 6);
    // Creation handed out five points and one went into Luck, raising it from 5 to 6.
    EXPECT_EQ(sheet.base.traits[Traits::StatsAvailable], 4);
    sheet.recalculate();
    // The seven stats have indices 0 to 6, so 7 is refused.
    EXPECT_FALSE(copy.spendStatPoints(sheet, 7, 1, true));
    sheet.base.traits[Traits::StatsAvailable] = 0;
    EXPECT_FALSE(copy.spendStatPoints(sheet, Stats::Luck, 1, true));
    sheet.base.stats[Stats::Charisma] = 1;
    EXPECT_FALSE(copy.spendStatPoints(sheet, Stats::Charisma, -1, true));
    // The last argument switches the race limits on. With it off, Charisma may fall from 1 to 0,
    // and the point taken out goes back to the available ones.
    EXPECT_TRUE(copy.spendStatPoints(sheet, Stats::Charisma, -1, false));
    EXPECT_EQ(sheet.base.stats[Stats::Charisma], 0);
    EXPECT_EQ(sheet.base.traits[Traits::StatsAvailable], 1);
}

TEST_F(CharacterSheetTest, worthGrowsWithTheRootOfExperience) {
    Attributes a;
    EXPECT_EQ(a.getRecruitValue(), 1000);
    a.traits[Traits::Experience] = 250000;
    // 15811 is the whole part of the square root of 1000 x 250000, added to the starting 1000.
    EXPECT_EQ(a.getRecruitValue(), 1000 + 15811);
    a.optionalTraits.flags[OTraits::Gearframe] = 1;
    a.optionalTraits.flags[OTraits::Dog] = 1;
    // With these flags the fixed part rises from 1000 to 20250, while the part from experience
    // stays the same.
    EXPECT_EQ(a.getRecruitValue(), 20250 + 15811);
    a.traits[Traits::Experience] = -50;
    // Negative experience counts as none, as a root of it would not exist.
    EXPECT_EQ(a.getRecruitValue(), 20250);
}

}  // namespace

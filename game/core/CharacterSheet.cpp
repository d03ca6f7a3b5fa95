/*
 * Computes a character's numbers in three layers. The base record holds permanent choices;
 * effective is base plus starting values, racial and optional trait effects; current adds
 * temporary modifiers, stat limits and the values derived from stats. Experience, perks and bought
 * points are written to base, and a recalculation rebuilds the other two layers from scratch, so
 * effects cannot pile up. Code that changes base therefore has to recalculate before it reads
 * effective or current. Level thresholds and skill prices are shared by the level-up code here and
 * by callers that replay or validate changes.
 */
#include "game/core/CharacterSheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/math/Saturate.h"
#include "game/core/CoreInternal.h"
#include "game/core/GameData.h"

namespace {

// Perks with effects on the sheet.
constexpr int kExtraHitPointsPerk = 24;
constexpr int kScienceRepairPerk = 27;
constexpr int kMedicPerk = 28;
constexpr int kThiefPerk = 29;
constexpr int kLearningPerk = 40;
using coreinternal::kExtraTagPerk;
constexpr int kAdrenalinePerk = 43;
constexpr int kUnarmedEvasionPerk = 57;
constexpr int kBarterPerk = 60;
constexpr int kThiefSkillsPerk = 66;
constexpr int kLastStandPerk = 84;
constexpr int kHardenedPerk = 92;
constexpr int kDoubleHitPointsPerk = 94;
constexpr int kInsulatedPerk = 96;
constexpr int kProdigyPerk = 100;

// Experience beyond the threshold of this level no longer raises the level, though
// experienceForLevel still answers for higher ones.
constexpr int kLevelCap = 50;
constexpr int kTableLevels = 15;
// Entry i is the experience at which level i + 1 begins, so level 1 starts at 0 and level 15 at
// 170000.
constexpr std::int32_t kTable[kTableLevels] = {0,     1000,  2000,  4000,  7000,   10000,  15000, 20000,
                                               30000, 45000, 60000, 80000, 100000, 130000, 170000};

// Nearly all sums on a sheet go through here: the addition is done in 64 bits and then limited, so
// extreme values stop at the end of the 32-bit range instead of wrapping.
void add(std::int32_t& value, std::int64_t amount) {
    value = saturateToInt32(static_cast<std::int64_t>(value) + amount);
}

/// 170000 x 1.25^(level - 15) as a float, rounded down to two significant
/// digits. The power is formed exactly in double (5^n / 4^n), so the result
/// depends on no math library.
std::int32_t formulaThreshold(std::int32_t level) {
    double power = 1.0;
    // The bound on power ends the loop early for huge levels; the result is far beyond the 32-bit
    // range by then.
    for (std::int32_t i = kTableLevels; i < level && power < 1e30; ++i) power *= 1.25;
    const float x = static_cast<float>(170000.0 * static_cast<double>(power));
    // Level 58 is the first to exceed the range. Written as a negated comparison, so that a value
    // that is not a number would take this exit as well.
    if (!(x < 2147483647.0f)) return saturateFloatToInt32(x);
    double p = 1.0;
    while (p * 100.0 <= static_cast<double>(x)) p *= 10.0;
    // p = 10^(digits - 2): x / p lies in [10, 100).
    const float pf = static_cast<float>(p);
    // For level 16, x is 212500 and p is 10000: 21.25 is rounded down to 21, which gives 210000.
    return saturateFloatToInt32(std::floor(static_cast<double>(x) / static_cast<double>(pf)) * static_cast<double>(pf));
}

/// Thresholds of levels 0..kLevelCap + 1, computed once.
const std::array<std::int32_t, kLevelCap + 2>& thresholds() {
    // One entry more than the cap needs, because the experience missing to the next level is also
    // asked for at level 50. Entry 0 stays 0.
    static const std::array<std::int32_t, kLevelCap + 2> table = [] {
        std::array<std::int32_t, kLevelCap + 2> t{};
        for (std::int32_t level = 1; level <= kLevelCap + 1; ++level) {
            t[static_cast<std::size_t>(level)] = level <= kTableLevels ? kTable[level - 1] : formulaThreshold(level);
        }
        return t;
    }();
    return table;
}

void addAll(Attributes& a, std::initializer_list<std::pair<int, std::int32_t>> derived) {
    for (auto [index, amount] : derived) add(a.derived[index], amount);
}

void addSkills(Attributes& a, std::initializer_list<int> skills, std::int32_t amount) {
    for (int s : skills) add(a.skills[s], amount);
}

void addResistances(Attributes& a, std::int32_t n, std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t x,
                    std::int32_t el) {
    addAll(a, {{Derived::NormalResist, n},
               {Derived::EnergyResist, e},
               {Derived::FireResist, f},
               {Derived::GasResist, g},
               {Derived::ExplodeResist, x},
               {Derived::ElectricalResist, el}});
}

void addThresholds(Attributes& a, std::int32_t n, std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t x,
                   std::int32_t el) {
    addAll(a, {{Derived::NormalThresh, n},
               {Derived::EnergyThresh, e},
               {Derived::FireThresh, f},
               {Derived::GasThresh, g},
               {Derived::ExplodeThresh, x},
               {Derived::ElectricalThresh, el}});
}

// The chain stops at the first racial flag found, so a sheet with several gets the effects of one
// race.
void applyRacialEffects(Attributes& a) {
    const OTraits& t = a.optionalTraits;
    using D = Derived;
    if (t.has(OTraits::Human)) {
        addAll(a, {{D::MaxHitPoints, 15}, {D::LevelsPerPerk, -1}, {D::ElectricalResist, 10}});
    } else if (t.has(OTraits::Sereth)) {
        addAll(a, {{D::MaxHitPoints, 10}, {D::RadiationResist, 40}, {D::PoisonResist, 10}, {D::ElectricalResist, 10}});
    } else if (t.has(OTraits::Brakka)) {
        addAll(a, {{D::MaxHitPoints, 25}, {D::BonusDamage, 6}, {D::RadiationResist, 20}, {D::PoisonResist, 20}});
        addThresholds(a, 5, 2, 5, 5, 3, 2);
        addResistances(a, 25, 10, 15, 30, 10, 10);
    } else if (t.has(OTraits::Vorrak)) {
        addAll(a, {{D::MaxHitPoints, 30}, {D::BonusDamage, 3}, {D::RadiationResist, 10}});
        addThresholds(a, 5, 3, 0, 5, 2, 2);
        addResistances(a, 15, 10, 0, 25, 10, 10);
    } else if (t.has(OTraits::Gearframe)) {
        addAll(a, {{D::SkillPerLevel, 5}});
        addThresholds(a, 16, 4, 20, 0, 4, 0);
        addResistances(a, 50, 15, 55, 100, 15, -50);
        // These three are assigned, not added, and so replace what base and the starting values
        // gave. 99 levels per perk is more than the 49 level-ups the cap allows, so levelling
        // alone yields no perk.
        a.derived[D::LevelsPerPerk] = 99;
        a.derived[D::PoisonResist] = 100;
        a.derived[D::RadiationResist] = 100;
    } else if (t.has(OTraits::Dog)) {
        addAll(a, {{D::MaxHitPoints, 8}, {D::LevelsPerPerk, -2}, {D::ElectricalResist, 10}});
    }
}

// Works on the effective record, so switching a trait off in base removes its effects at the next
// recalculation. The traits are tested independently, and their amounts add up.
void applyOptionalTraitEffects(Attributes& a) {
    using D = Derived;
    using S = Skills;
    const OTraits t = a.optionalTraits;
    if (t.has(1)) {
        add(a.stats[Stats::Strength], 2);
        add(a.derived[D::MaxActionPoints], -2);
    }
    if (t.has(0)) add(a.derived[D::HealRate], 2);
    if (t.has(2)) {
        add(a.derived[D::MaxCarryWeight], -50);
        add(a.stats[Stats::Agility], 1);
    }
    if (t.has(4)) addAll(a, {{D::CriticalChance, 10}, {D::BonusDamage, -25}});
    if (t.has(5)) add(a.derived[D::BonusDamage], 25);
    if (t.has(6)) add(a.derived[D::MeleeDamage], 4);
    if (t.has(10)) {
        addSkills(a, {S::SmallGuns, S::BigGuns, S::EnergyWeapons, S::Unarmed, S::MeleeWeapons, S::Throwing}, -10);
        addSkills(a, {S::FirstAid, S::Doctor, S::Barter}, 20);
    }
    if (t.has(14)) addAll(a, {{D::SkillPerLevel, 5}, {D::LevelsPerPerk, 1}});
    if (t.has(15)) {
        for (int i = 0; i < Stats::kCount; ++i) add(a.stats[i], 1);
        a.skills.addToAll(-10);
        add(a.derived[D::SkillPerLevel], -5);
    }
    if (t.has(16)) add(a.derived[D::RadiationResist], 35);
    if (t.has(17)) {
        addSkills(a, {S::Science, S::Repair, S::Lockpick}, 20);
        add(a.stats[Stats::Perception], -1);
    }
    if (t.has(3)) {
        addSkills(a, {S::SmallGuns, S::Throwing, S::Unarmed}, 10);
        add(a.skills[S::BigGuns], -30);
    }
    if (t.has(18)) add(a.derived[D::LevelsPerPerk], -1);
    if (t.has(19)) add(a.derived[D::ArmorClass], 10);
    if (t.has(20)) {
        addSkills(a, {S::Traps, S::Repair, S::Lockpick, S::Science, S::Doctor, S::FirstAid}, -10);
        // Tags the skill in the effective record alone: it gets the tag bonus and the double step
        // in current, while base keeps its flags and its tag picks.
        a.skills.tags[S::Unarmed] = 1;
    }
    if (t.has(21)) add(a.stats[Stats::Intelligence], 2);
    if (t.has(23)) addThresholds(a, 5, 5, 5, 5, 5, 0);
    if (t.has(26)) {
        // For a Gearframe, the 30 added below meets the racial -50 and leaves -20 before other
        // effects.
        add(a.stats[Stats::Agility], -2);
        add(a.derived[D::ElectricalResist], 30);
    }
    // The extra pick shows up in effective and current but not in base, so code that counts picks
    // has to read current.
    if (t.has(25)) add(a.traits[Traits::TagsAvailable], 1);
}

// Matches by key, so a perk stored in another row with the same key has the same effect. An index
// without a record is no match.
bool perkIs(int perkIndex, int row) {
    const PerkRecord* taken = Perks::getRecord(perkIndex);
    return taken != nullptr && String(taken->key) == Perks::perkTable[row].key;
}

}  // namespace

// ---- Experience ---------------------------------------------------------------------------

std::int32_t experienceForLevel(std::int32_t level) {
    if (level < 1) return 0;
    if (level <= kLevelCap + 1) return thresholds()[static_cast<std::size_t>(level)];
    return formulaThreshold(level);
}

std::int32_t levelForExperience(std::int64_t experience) {
    if (experience < 0) return 0;
    // The thresholds rise by more than the rounding takes off, so the highest
    // one reached is the level the formula gives.
    std::int32_t level = 1;
    while (level < kLevelCap && experience >= thresholds()[static_cast<std::size_t>(level + 1)]) ++level;
    return level;
}

// ---- Effective and current records -----------------------------------------------------

void Attributes::applyTraitEffects(const Attributes& b) {
    *this = b;
    using D = Derived;
    using S = Skills;
    // Starting values each character shares. They are added after the copy from base, so b has to
    // be the plain base record; passing an effective one would count them twice. With 4 levels per
    // perk here, a Human's -1 gives 3.
    addAll(*this, {{D::MaxCarryWeight, 25},
                   {D::MaxActionPoints, 5},
                   {D::HealRate, 1},
                   {D::MeleeDamage, 1},
                   {D::SkillPerLevel, 5},
                   {D::LevelsPerPerk, 4}});
    add(skills[S::SmallGuns], 5);
    add(skills[S::Unarmed], 30);
    add(skills[S::MeleeWeapons], 20);
    add(skills[S::FirstAid], 30);
    add(skills[S::Lockpick], 10);
    add(skills[S::Traps], 10);
    applyRacialEffects(*this);
    applyOptionalTraitEffects(*this);
    // This part of the perk acts at each recalculation, while its stat point is written to base
    // once, in takePerk.
    if (perks[kProdigyPerk] != 0) add(derived[D::LevelsPerPerk], -1);
}

void Skills::addStatBonuses(const Stats& s) {
    const std::int32_t S = s[Stats::Strength], P = s[Stats::Perception], E = s[Stats::Endurance],
                       C = s[Stats::Charisma], I = s[Stats::Intelligence], A = s[Stats::Agility], L = s[Stats::Luck];
    // The entries follow the order of the skill indexes, so reordering the skills means reordering
    // this table.
    const std::int32_t bonus[kCount] = {4 * A,       2 * A, 2 * A,       2 * (S + A), 2 * (S + A),   4 * A,
                                        2 * (P + I), P + I, 3 * A,       P + A,       3 * A,         P + A,
                                        4 * I,       3 * I, 2 * (P + A), 4 * C,       3 * L + 2 * I, 2 * (E + I)};
    for (int i = 0; i < kCount; ++i) {
        add(values[static_cast<std::size_t>(i)], bonus[i]);
        // A tag is worth a flat 20 on top: with an Agility of 6, the first skill gains 24 from the
        // stat, or 44 if it is tagged.
        if (tags[static_cast<std::size_t>(i)] != 0) add(values[static_cast<std::size_t>(i)], 20);
    }
}

void Attributes::computeCurrent(const Attributes& effective, const Attributes& modifiers, bool skipStatCap) {
    *this = effective;
    using D = Derived;
    // Uses Intelligence from effective, before modifiers, so a temporary boost does not change the
    // points earned per level. With the starting 5 and an Intelligence of 8, the rate is 21.
    add(derived[D::SkillPerLevel], 2 * static_cast<std::int64_t>(effective.stats[Stats::Intelligence]));
    stats.addScaled(modifiers.stats, 1.0f);
    derived.addScaled(modifiers.derived, 1.0f);
    skills.addScaled(modifiers.skills, 1.0f);
    chems.addScaled(modifiers.chems, 1.0f);
    if (optionalTraits.has(OTraits::AdrenalineState)) add(stats[Stats::Strength], perks[kAdrenalinePerk]);
    if (!skipStatCap) {
        const RaceStats& limits = lookupRaceBaseStats(traits[Traits::Race]);
        for (int i = 0; i < Stats::kCount; ++i) {
            // Modifiers may lift a stat to 120 percent of the race's maximum, rounded down: a
            // maximum of 10 allows 12. The lower end is 1. This has to come before the lines
            // below, which derive further values from the limited stats.
            const std::int64_t m = static_cast<std::int64_t>(limits.maximum[i]) * 120 / 100;
            stats[i] = static_cast<std::int32_t>(std::max<std::int64_t>(std::min<std::int64_t>(stats[i], m), 1));
        }
    }
    const std::int64_t S = stats[Stats::Strength], E = stats[Stats::Endurance], A = stats[Stats::Agility];
    add(derived[D::MaxCarryWeight], 25 * S);
    add(derived[D::CriticalChance], stats[Stats::Luck]);
    add(derived[D::MaxActionPoints], A / 2);
    // The first extra point comes at Endurance 6, and the lower limit of 0 keeps a weak character
    // from losing healing.
    add(derived[D::HealRate], std::max<std::int64_t>((E - 3) / 3, 0));
    add(derived[D::MaxHitPoints], S + 2 * E);
    // Trait 0 gives up the resistances that come from Endurance, just as trait 5 below gives up
    // the armor class from Agility.
    if (!optionalTraits.has(0)) {
        add(derived[D::RadiationResist], 2 * E);
        add(derived[D::PoisonResist], 5 * E);
    }
    if (!optionalTraits.has(5)) add(derived[D::ArmorClass], A);
    if (optionalTraits.has(OTraits::UnarmedEvasionState)) {
        add(derived[D::ArmorClass],
            static_cast<std::int64_t>(perks[kUnarmedEvasionPerk]) * skills[Skills::Unarmed] / 8);
    }
    // Read straight from the modifiers, because their traits are not merged above; only stats,
    // derived values, skills and chems are.
    add(derived[D::ArmorClass], modifiers.traits[Traits::BonusAC]);
    // Strength counts above 6, so a Strength of 9 adds 3; with trait 21 it counts above 10.
    add(derived[D::MeleeDamage], std::max<std::int64_t>(S - (optionalTraits.has(21) ? 10 : 6), 0));
    if (optionalTraits.has(OTraits::LastStandState)) {
        const std::int64_t n = 10 * static_cast<std::int64_t>(perks[kLastStandPerk]);
        // Relies on the resistances from NormalResist to ElectricalResist standing next to each
        // other in the enumeration.
        for (int r = D::NormalResist; r <= D::ElectricalResist; ++r) add(derived[r], n);
        add(derived[D::RadiationResist], n);
        add(derived[D::PoisonResist], n);
    }
    if (optionalTraits.has(OTraits::DrunkenFightingState)) add(skills[Skills::Unarmed], 20);
    if (optionalTraits.has(13)) {
        // Comes after the stat limits and the derived values, so the shift reaches the two stats
        // themselves and the skill bonuses computed below, but nothing above.
        const std::int32_t step = optionalTraits.has(OTraits::NightState) ? 1 : -1;
        add(stats[Stats::Intelligence], step);
        add(stats[Stats::Perception], step);
    }
    // Last, so that the skills build on the final stats, with modifiers, limits and the day or
    // night shift included.
    skills.addStatBonuses(stats);
}

std::int32_t Attributes::getRecruitValue() const {
    static const std::int32_t worth[6] = {1000, 1000, 5000, 20000, 4000, 250};
    std::int64_t w = 0;
    bool any = false;
    for (int i = 0; i < 6; ++i) {
        if (optionalTraits.has(OTraits::kFirstRacial + i)) {
            w += worth[i];
            any = true;
        }
    }
    // A sheet without a racial flag counts as 1000. With 4000 experience it is worth 1000 plus
    // 1000 times the root of 4, so 3000; negative experience counts as 0.
    if (!any) w = 1000;
    const float scaled = static_cast<float>(traits[Traits::Experience]) * 0.001f;
    return saturateToInt32(w + saturateFloatToInt32(1000.0 * std::sqrt(static_cast<double>(std::max(scaled, 0.0f)))));
}

// ---- The sheet ----------------------------------------------------------------------------

void CharacterSheet::recalculate() {
    // Effective must be rebuilt before current, which starts as a copy of it.
    effective.applyTraitEffects(base);
    recalculateCurrent();
}

// Enough when only the modifiers changed; a change to base needs recalculate.
void CharacterSheet::recalculateCurrent() { current.computeCurrent(effective, modifiers, false); }

void CharacterSheet::setRaceByName(const String& raceName) {
    base.traits[Traits::Race] = gameData().findRaceIndex(raceName);
    base.optionalTraits.setByName(gameData().getTraitType(base.traits[Traits::Race]), 1);
}

void CharacterSheet::changeRace(const String& raceName, bool skipStatCap) {
    setRaceByName(raceName);
    effective.applyTraitEffects(base);
    current.computeCurrent(effective, modifiers, skipStatCap);
}

// Leaves effective and current untouched, so the caller has to recalculate afterwards. The race is
// set before the stats, because their start values are looked up by the race index.
void CharacterSheet::resetForCreation(const String& raceName) {
    base = Attributes();
    setRaceByName(raceName);
    base.stats = lookupRaceBaseStats(base.traits[Traits::Race]).start;
    base.traits[Traits::Sex] = 0;
    base.traits[Traits::Age] = 19;
    base.traits[Traits::StatsAvailable] = 5;
    base.traits[Traits::TagsAvailable] = 3;
    // The counter starts at 1 for level 1: with 4 levels per perk, the first perk comes on
    // reaching level 4 and the next at level 8.
    base.levSincePerk = 1;
}

bool CharacterSheet::addExperience(std::int32_t amount, bool learningBonus) {
    if (amount <= 0) return false;
    const std::int32_t oldLevel = levelForExperience(base.traits[Traits::Experience]);
    std::int64_t gain = amount;
    if (learningBonus && current.perks[kLearningPerk] != 0) {
        const std::int64_t b = static_cast<std::int64_t>(current.perks[kLearningPerk]) * amount * 5 / 100;
        // The bonus is at most one point: a larger one would outgrow the learning rate the perk means.
        gain += std::min<std::int64_t>(b, 1);
    }
    add(base.traits[Traits::Experience], gain);
    const std::int32_t newLevel = levelForExperience(base.traits[Traits::Experience]);
    // False means no new level, not a refusal. Base already holds the new experience, but current
    // shows it only after the next recalculation.
    if (newLevel == oldLevel) return false;
    // Read once before the loop, so a gain of several levels at a time uses the same values for
    // each of them.
    const std::int64_t E = effective.stats[Stats::Endurance];
    const std::int64_t S = current.derived[Derived::SkillPerLevel];
    const std::int32_t H = current.perks[kDoubleHitPointsPerk];
    const std::int32_t G = current.perks[kExtraHitPointsPerk];
    for (std::int32_t level = oldLevel; level < newLevel; ++level) {
        add(base.levSincePerk, 1);
        // Not a test for equality, because the interval can shrink while the counter runs, for
        // example through a trait or perk that lowers it.
        if (base.levSincePerk >= current.derived[Derived::LevelsPerPerk]) {
            base.levSincePerk = 0;
            add(base.traits[Traits::PerksToTake], 1);
        }
        add(base.traits[Traits::SkillPoints], S);
        // With an Endurance of 6 a level brings 6 hit points, or 12 if doubled. The 4 per rank of
        // the other perk are added after the doubling and are not doubled themselves.
        std::int64_t h = E / 2 + 3;
        if (H != 0) h *= 2;
        add(base.derived[Derived::MaxHitPoints], h);
        if (G >= 1) add(base.derived[Derived::MaxHitPoints], 4 * static_cast<std::int64_t>(G));
    }
    recalculate();
    return true;
}

// Returns the price of one step at this value and the distance to where the price changes. A value
// of 100 costs 2 with 25 to go.
std::int32_t skillPointBracket(std::int32_t value, std::int32_t& pointsToNextBracket) {
    static const struct {
        std::int32_t below;
        std::int32_t cost;
    } brackets[] = {{100, 1}, {125, 2}, {150, 3}, {175, 4}, {200, 5}, {300, 6}};
    for (const auto& b : brackets) {
        if (value < b.below) {
            // A damaged file can hold any skill value: the distance is taken
            // wide and kept to what the count can hold.
            pointsToNextBracket = static_cast<std::int32_t>(
                std::min<std::int64_t>(std::int64_t{b.below} - value, std::numeric_limits<std::int32_t>::max()));
            return b.cost;
        }
    }
    // From 300 up no bracket is left; the distance of 0 tells spendSkillPoints to stop.
    pointsToNextBracket = 0;
    return 1000;
}

std::int32_t skillPointCost(std::int32_t value) {
    std::int32_t ignored = 0;
    return skillPointBracket(value, ignored);
}

// Buys steps bracket by bracket and returns the points left over. A tagged skill at 95 with 10
// points takes 3 steps at price 1 to reach 101, then 3 at price 2 to reach 107, and 1 point comes
// back. Effective and current are not refreshed here.
std::int32_t CharacterSheet::spendSkillPoints(int k, std::int32_t points) {
    if (k < 0 || k >= Skills::kCount) return points;
    Attributes w;
    // A scratch record without modifiers, so that prices follow the skill's lasting value. It is
    // raised along with base, which lets the next round find the right bracket.
    w.computeCurrent(effective, Attributes(), false);
    const bool tagged = base.skills.tags[static_cast<std::size_t>(k)] != 0;
    // One round for each of the six brackets; a round ends at a bracket's edge or when the points
    // run out.
    for (int round = 0; round < 6; ++round) {
        std::int32_t toNext = 0;
        const std::int32_t cost = skillPointBracket(w.skills[k], toNext);
        if (toNext <= 0) break;
        std::int32_t n = points / cost;
        if (n <= 0) break;
        // A tagged step covers two skill points, so the number of steps is halved and rounded up:
        // a distance of 5 takes 3 steps and may end one point inside the next bracket.
        if (tagged) toNext = static_cast<std::int32_t>((std::int64_t{toNext} + 1) / 2);
        n = std::min(n, toNext);
        const std::int32_t gain = tagged ? 2 * n : n;
        add(base.skills[k], gain);
        add(w.skills[k], gain);
        points -= n * cost;
        add(base.traits[Traits::SkillPoints], -static_cast<std::int64_t>(n) * cost);
    }
    return points;
}

// A negative amount takes points back and returns them to the pool. The maximum is tested on
// effective, where trait effects count, the minimum on base, and both on the values before the
// change. The sheet is not recalculated here.
bool Stats::spendStatPoints(CharacterSheet& sheet, int i, std::int32_t amount, bool checkLimits) {
    if (i < 0 || i >= kCount) return false;
    Attributes& base = sheet.base;
    if (checkLimits) {
        const RaceStats& r = lookupRaceBaseStats(base.traits[Traits::Race]);
        if (amount > 0 && (sheet.effective.stats[i] >= r.maximum[i] || base.traits[Traits::StatsAvailable] < 1)) {
            return false;
        }
        if (amount < 0 && r.minimum[i] >= base.stats[i]) return false;
    }
    add(base.stats[i], amount);
    add(base.traits[Traits::StatsAvailable], -static_cast<std::int64_t>(amount));
    // This object receives a copy of the result, so it matches the stats in the sheet's base.
    values = base.stats.values;
    return true;
}

// ---- Perks --------------------------------------------------------------------------------

void takePerk(Attributes& a, int perkIndex) {
    // Checks nothing but that the record exists; requirements are the caller's task, through
    // meetsRequirements. The effects are written into the given record for good, so it has to be
    // base, since effective and current are rebuilt.
    const PerkRecord* record = Perks::getRecord(perkIndex);
    if (record == nullptr) return;
    add(a.perks[perkIndex], 1);
    add(a.traits[Traits::PerksToTake], -1);
    if (record->attributeName[0] != '\0' && record->attributeAmount != 0) {
        a.changeAttribute(String(record->attributeName), record->attributeAmount);
    }
    using S = Skills;
    using D = Derived;
    if (perkIs(perkIndex, kScienceRepairPerk)) {
        addSkills(a, {S::Science, S::Repair}, 10);
    } else if (perkIs(perkIndex, kMedicPerk)) {
        addSkills(a, {S::FirstAid, S::Doctor}, 10);
    } else if (perkIs(perkIndex, kThiefSkillsPerk)) {
        addSkills(a, {S::Sneak, S::Lockpick, S::Steal, S::Traps}, 10);
    } else if (perkIs(perkIndex, kThiefPerk)) {
        addSkills(a, {S::Lockpick, S::Steal}, 15);
    } else if (perkIs(perkIndex, kBarterPerk)) {
        add(a.skills[S::Barter], 20);
    } else if (perkIs(perkIndex, kHardenedPerk)) {
        add(a.derived[D::ArmorClass], 15);
        addResistances(a, 10, 10, 10, 10, 10, 10);
        addAll(a, {{D::RadiationResist, 10}, {D::PoisonResist, 10}});
    } else if (perkIs(perkIndex, kInsulatedPerk)) {
        addResistances(a, 15, 15, 0, 15, 15, 15);
        addAll(a, {{D::RadiationResist, 15}, {D::PoisonResist, 15}});
    } else if (perkIs(perkIndex, kProdigyPerk)) {
        int highest = 0;
        // The strict comparison lets the earliest stat win a tie.
        for (int i = 1; i < Stats::kCount; ++i) {
            if (a.stats[i] > a.stats[highest]) highest = i;
        }
        add(a.stats[highest], 1);
    } else if (perkIs(perkIndex, kExtraTagPerk)) {
        // Grants the pick only; the choice of the skill follows as a separate tag change.
        add(a.traits[Traits::TagsAvailable], 1);
    }
}

bool Perks::meetsRequirements(const Attributes& a, int perkIndex, std::int32_t level) {
    const PerkRecord* r = getRecord(perkIndex);
    if (r == nullptr) return false;
    // A maxRank of -1 closes the perk altogether, and 0 sets no limit to its ranks. A minLevel of
    // -1 closes it as well.
    if (r->maxRank == -1) return false;
    if (r->maxRank >= 1 && a.perks[perkIndex] >= r->maxRank) return false;
    if (r->minLevel == -1 || level < r->minLevel) return false;
    const RaceStats* limits = nullptr;
    for (int i = 0; i < Stats::kCount; ++i) {
        const std::int32_t n = r->statRequirement[static_cast<std::size_t>(i)];
        // The sign picks the test: -1000 asks for a stat below the race's maximum, another
        // negative number for one below its absolute value, and zero or more for at least that
        // much. So -6 is met by 5 but not by 6.
        if (n == -1000) {
            if (limits == nullptr) limits = &lookupRaceBaseStats(a.traits[Traits::Race]);
            if (!(a.stats[i] < limits->maximum[i])) return false;
        } else if (n < 0) {
            if (!(static_cast<std::int64_t>(a.stats[i]) < -static_cast<std::int64_t>(n))) return false;
        } else if (a.stats[i] < n) {
            return false;
        }
    }
    const String robot("Robot");
    const String gearframe("Gearframe");
    String t = gameData().getTraitType(a.traits[Traits::Race]);
    String excluded(r->excludedRaceTypes);
    String required(r->requiredRaceTypes);
    // "Gearframe" becomes "Robot" in the type and in both lists, so a table entry written either
    // way matches.
    t.replaceAll(gearframe, robot);
    excluded.replaceAll(gearframe, robot);
    required.replaceAll(gearframe, robot);
    // find looks for the type anywhere in the list text. An empty list restricts nothing.
    if (!excluded.empty() && excluded.find(t) >= 0) return false;
    if (!required.empty() && required.find(t) < 0) return false;
    // A condition with an empty skill name counts as met. In mode 1, one empty name is therefore
    // enough to pass.
    const bool first = r->skillName1[0] == '\0' || a.skills.getByName(String(r->skillName1)) >= r->skillMinimum1;
    const bool second = r->skillName2[0] == '\0' || a.skills.getByName(String(r->skillName2)) >= r->skillMinimum2;
    switch (r->skillMode) {
        case 0:
            return first;
        case 1:
            return first || second;
        case 2:
            return first && second;
        default:
            return true;
    }
}

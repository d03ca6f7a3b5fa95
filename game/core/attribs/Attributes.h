#pragma once
// The character record every rule reads: seven groups of numbers and flags
// (primary stats, record-keeping traits, derived statistics, skills with tag
// flags, optional traits, perk ranks, chem counters) and two loose fields.
// Plain values, copied freely; a default record is all zero with
// temporaryEffect set. Each group's entries are named by its name table, and
// names are compared with String equality in table order.

#include <array>
#include <cstdint>

#include "engine/string/String.h"
#include "game/entity/EntityStreamStruct.h"

class BIStream;
class BOStream;
class CharacterSheet;
class TIStream;
struct Attributes;

/// The seven primary stats.
struct Stats : EntityStreamStruct {
    static constexpr int kCount = 7;
    enum Index { Strength, Perception, Endurance, Charisma, Intelligence, Agility, Luck };
    /// "strength" ... "luck".
    static const char* const names[kCount];

    std::array<std::int32_t, kCount> values{};

    std::int32_t& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    std::int32_t operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    bool operator==(const Stats& o) const { return values == o.values; }

    /// The index of the name; -1 when unknown.
    static int findIndex(const String& name);
    /// 0 for an unknown name.
    std::int32_t getByName(const String& name) const;
    /// Nothing for an unknown name.
    void setByName(const String& name, std::int32_t value);
    /// v += other x factor, formed in floating point and truncated toward zero.
    void addScaled(const Stats& other, float factor);
    void subtractScaled(const Stats& other, float factor);
    /// v = max(a, 0) - max(b, 0).
    void assignClampedDifference(const Stats& a, const Stats& b);
    bool allNonNegative() const;
    /// "{ s, p, e, c, i, a, l }"; a wrong punctuation character leaves the stream failed.
    void readText(TIStream& in);
    /// Moves points between the sheet's base "statsAvailable" and one stat
    /// (within the race's limits when checked); on success copies the base
    /// stats into this record.
    bool spendStatPoints(CharacterSheet& sheet, int statIndex, std::int32_t amount, bool checkLimits);
    /// The seven stats as one byte each: the low byte of each value.
    void writeBytes(BOStream& out) const;
    /// Seven bytes, each an unsigned value 0..255.
    void readBytes(BIStream& in);

    void describeFields(EntityStream& stream) override;
};

/// Record-keeping traits, sex and race.
struct Traits : EntityStreamStruct {
    static constexpr int kCount = 11;
    enum Index {
        Experience,
        SkillPoints,
        TagsAvailable,
        StatsAvailable,
        PerksToTake,
        Rank,
        Reputation,
        Age,
        BonusAC,
        Sex,
        Race
    };
    static const char* const names[kCount];
    /// The described texts of sex 0, 1 and 2.
    static const char* const sexNames[3];

    std::array<std::int32_t, kCount> values{};

    std::int32_t& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    std::int32_t operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    bool operator==(const Traits& o) const { return values == o.values; }

    static int findIndex(const String& name);
    std::int32_t getByName(const String& name) const;

    void describeFields(EntityStream& stream) override;
};

/// Derived statistics.
struct Derived : EntityStreamStruct {
    static constexpr int kCount = 26;
    enum Index {
        MaxHitPoints,
        MaxCarryWeight,
        MaxActionPoints,
        RadiationResist,
        PoisonResist,
        ArmorClass,
        CriticalChance,
        Fallover,
        NormalThresh,
        EnergyThresh,
        FireThresh,
        GasThresh,
        ExplodeThresh,
        ElectricalThresh,
        NormalResist,
        EnergyResist,
        FireResist,
        GasResist,
        ExplodeResist,
        ElectricalResist,
        Camoflage,
        HealRate,
        MeleeDamage,
        BonusDamage,
        SkillPerLevel,
        LevelsPerPerk
    };
    static constexpr int kMaxActionPoints = MaxActionPoints;
    static const char* const names[kCount];

    std::array<std::int32_t, kCount> values{};

    std::int32_t& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    std::int32_t operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    bool operator==(const Derived& o) const { return values == o.values; }

    static int findIndex(const String& name);
    std::int32_t getByName(const String& name) const;
    void addScaled(const Derived& other, float factor);
    void subtractScaled(const Derived& other, float factor);
    void assignClampedDifference(const Derived& a, const Derived& b);

    void describeFields(EntityStream& stream) override;
};

/// Skill values, each with its tag flag.
struct Skills : EntityStreamStruct {
    static constexpr int kCount = 18;
    enum Index {
        SmallGuns,
        BigGuns,
        EnergyWeapons,
        Unarmed,
        MeleeWeapons,
        Throwing,
        FirstAid,
        Doctor,
        Sneak,
        Lockpick,
        Steal,
        Traps,
        Science,
        Repair,
        Pilot,
        Barter,
        Gambling,
        Outdoorsman
    };
    static const char* const names[kCount];

    std::array<std::int32_t, kCount> values{};
    std::array<std::uint8_t, kCount> tags{};

    std::int32_t& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    std::int32_t operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    bool operator==(const Skills& o) const { return values == o.values && tags == o.tags; }

    static int findIndex(const String& name);
    std::int32_t getByName(const String& name) const;
    void setByName(const String& name, std::int32_t value);
    /// The tag of a named skill; 0 when unknown.
    std::uint8_t getTag(const String& name) const;
    void setTag(const String& name, bool tagged);
    /// The arithmetic touches the values only, never the tags.
    void addScaled(const Skills& other, float factor);
    void subtractScaled(const Skills& other, float factor);
    void assignClampedDifference(const Skills& a, const Skills& b);
    bool allNonNegative() const;
    void addToAll(std::int32_t n);
    /// The bonuses the stats give the skills, then 20 more for every tagged skill.
    void addStatBonuses(const Stats& stats);

    void describeFields(EntityStream& stream) override;
};

/// Optional traits (0-26), racial flags (27-32) and state flags (33-37).
struct OTraits : EntityStreamStruct {
    static constexpr int kCount = 38;
    static constexpr int kSelectableCount = 27;
    static constexpr int kFirstRacial = 27;
    enum Flag {
        Human = 27,
        Sereth = 28,
        Brakka = 29,
        Gearframe = 30,
        Vorrak = 31,
        Dog = 32,
        AdrenalineState = 33,
        LastStandState = 34,
        UnarmedEvasionState = 35,
        DrunkenFightingState = 36,
        NightState = 37
    };
    static const char* const names[kCount];

    std::array<std::uint8_t, kCount> flags{};

    bool has(int i) const { return i >= 0 && i < kCount && flags[static_cast<std::size_t>(i)] != 0; }
    bool operator==(const OTraits& o) const { return flags == o.flags; }

    static int findIndex(const String& name);
    std::int32_t getByName(const String& name) const;
    void setByName(const String& name, std::int32_t value);
    /// 2 minus the selectable traits held; negative past two.
    int remainingPicks() const;

    void describeFields(EntityStream& stream) override;
};

/// One row of the perk table.
struct PerkRecord {
    const char* key;
    /// -1 never available; below 1 no limit; else the most ranks.
    std::int32_t maxRank;
    /// -1 never.
    std::int32_t minLevel;
    const char* attributeName;
    std::int32_t attributeAmount;
    const char* skillName1;
    std::int32_t skillMinimum1;
    /// 0 first skill, 1 either, 2 both, other none.
    std::int32_t skillMode;
    const char* skillName2;
    std::int32_t skillMinimum2;
    /// n >= 0 at least n; -1000 below the race maximum; other n < 0 below -n.
    std::array<std::int32_t, 7> statRequirement;
    const char* excludedRaceTypes;
    const char* requiredRaceTypes;
};

/// Perk ranks, one per row of the perk table.
struct Perks : EntityStreamStruct {
    static constexpr int kCount = 111;
    /// Rows from here on have no key and are never available.
    static constexpr int kKeyedCount = 101;
    static const PerkRecord perkTable[kCount];

    std::array<std::int32_t, kCount> ranks{};

    std::int32_t& operator[](int i) { return ranks[static_cast<std::size_t>(i)]; }
    std::int32_t operator[](int i) const { return ranks[static_cast<std::size_t>(i)]; }
    bool operator==(const Perks& o) const { return ranks == o.ranks; }

    static int findIndex(const String& name);
    std::int32_t getByName(const String& name) const;
    /// The row of index 0..110; null for any other.
    static const PerkRecord* getRecord(int index);
    /// Whether a character with these current values and level may take one more rank.
    static bool meetsRequirements(const Attributes& attributes, int perkIndex, std::int32_t level);
    void addRanks(const Perks& other);
    void subtractRanks(const Perks& other);

    void describeFields(EntityStream& stream) override;
};

/// Addiction counters (0-7), withdrawal (8) and drunkenness (9).
struct Chems : EntityStreamStruct {
    static constexpr int kCount = 10;
    static const char* const names[kCount];

    std::array<std::int32_t, kCount> values{};

    std::int32_t& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    std::int32_t operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    bool operator==(const Chems& o) const { return values == o.values; }

    static int findIndex(const String& name);
    std::int32_t getByName(const String& name) const;
    void addScaled(const Chems& other, float factor);
    void subtractScaled(const Chems& other, float factor);
    void assignClampedDifference(const Chems& a, const Chems& b);

    void describeFields(EntityStream& stream) override;
};

struct Attributes : EntityStreamStruct {
    /// The tag and version of the tagged binary form.
    static constexpr const char* kTag = "<attribs>";
    static constexpr std::int32_t kTaggedVersion = 3;
    /// Bytes of the plain form, and of the values alone (the tagged form's body).
    static constexpr std::int32_t kPlainSize = 792;
    static constexpr std::int32_t kValueSize = 788;

    /// Applied by an item or effect: true goes to the temporary modifiers,
    /// false to the base values for good.
    std::uint8_t temporaryEffect = 1;
    Stats stats;
    Traits traits;
    Derived derived;
    Skills skills;
    OTraits optionalTraits;
    Perks perks;
    Chems chems;
    std::int32_t levSincePerk = 0;

    bool operator==(const Attributes& o) const {
        return temporaryEffect == o.temporaryEffect && stats == o.stats && traits == o.traits && derived == o.derived &&
               skills == o.skills && optionalTraits == o.optionalTraits && perks == o.perks && chems == o.chems &&
               levSincePerk == o.levSincePerk;
    }

    /// Adds amount to one value named in the stats, skills, traits, derived
    /// or chems (first table that has it); warns and changes nothing otherwise.
    void changeAttribute(const String& name, std::int32_t amount);
    /// This record as base plus the fixed bonuses, racial, trait and perk effects.
    void applyTraitEffects(const Attributes& base);
    /// This record as effective plus modifiers, with the stat cap and the derived formulas.
    void computeCurrent(const Attributes& effective, const Attributes& modifiers, bool skipStatCap);
    /// A character's worth when recruited.
    std::int32_t getRecruitValue() const;

    void describeFields(EntityStream& stream) override;
    void writeTagged(BOStream& out) override;
    void readTagged(BIStream& in) override;
};

/// The plain binary form (version int, then the value blocks); answers the stream.
BOStream& writeAttributes(BOStream& out, const Attributes& record);
/// Reads the plain form; a short stream leaves the blocks not reached as they were.
BIStream& readAttributes(BIStream& in, Attributes& record);

#pragma once
// The character record every rule reads: seven groups of numbers and flags
// (primary stats, record-keeping traits, derived statistics, skills with tag
// flags, optional traits, perk ranks, chem counters) and two loose fields.
// Plain values, copied freely; a default record is all zero with
// temporaryEffect set. Each group's entries are named by its name table.

#include <array>
#include <cstdint>

#include "engine/string/String.h"

class BIStream;
class BOStream;

/// The seven primary stats.
struct Stats {
    static constexpr int kCount = 7;
    enum Index { Strength, Perception, Endurance, Charisma, Intelligence, Agility, Luck };
    /// "strength" ... "luck".
    static const char* const names[kCount];

    std::array<std::int32_t, kCount> values{};

    std::int32_t& operator[](int i) { return values[static_cast<std::size_t>(i)]; }
    std::int32_t operator[](int i) const { return values[static_cast<std::size_t>(i)]; }
    bool operator==(const Stats&) const = default;

    /// The seven stats as one byte each: the low byte of each value.
    void writeBytes(BOStream& out) const;
    /// Seven bytes, each an unsigned value 0..255.
    void readBytes(BIStream& in);
};

/// Record-keeping traits, sex and race.
struct Traits {
    static constexpr int kCount = 11;
    static const char* const names[kCount];
    std::array<std::int32_t, kCount> values{};
    bool operator==(const Traits&) const = default;
};

/// Derived statistics.
struct Derived {
    static constexpr int kCount = 26;
    static constexpr int kMaxActionPoints = 2;
    static const char* const names[kCount];
    std::array<std::int32_t, kCount> values{};
    bool operator==(const Derived&) const = default;
};

/// Skill values, each with its tag flag.
struct Skills {
    static constexpr int kCount = 18;
    static const char* const names[kCount];
    std::array<std::int32_t, kCount> values{};
    std::array<std::uint8_t, kCount> tags{};
    bool operator==(const Skills&) const = default;
};

/// Optional traits (0-26), racial flags (27-32) and state flags (33-37).
struct OTraits {
    static constexpr int kCount = 38;
    std::array<std::uint8_t, kCount> flags{};
    bool operator==(const OTraits&) const = default;
};

/// Perk ranks, one per row of the perk table.
struct Perks {
    static constexpr int kCount = 111;
    std::array<std::int32_t, kCount> ranks{};
    bool operator==(const Perks&) const = default;
};

/// Addiction counters (0-7), withdrawal (8) and drunkenness (9).
struct Chems {
    static constexpr int kCount = 10;
    std::array<std::int32_t, kCount> values{};
    bool operator==(const Chems&) const = default;
};

struct Attributes {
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

    bool operator==(const Attributes&) const = default;
};

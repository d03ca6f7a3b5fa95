#pragma once
// The values that property rows edit and that entity streams carry beside
// the plain numbers and texts: tint entries, inventory lists, player
// selections, quantity types, stat modifiers and random ranges, with their
// one-line texts (literal English: the editors show them as they are).

#include <cstdint>

#include "engine/image/Color.h"
#include "engine/render/TintEntry.h"
#include "engine/string/String.h"

/// One line of an inventory list: an entity template and its counts.
struct InventoryListEntry {
    String path;
    std::int32_t count = 0;
    /// The count that cannot be looted.
    std::int32_t secondCount = 0;

    bool operator==(const InventoryListEntry& o) const {
        return path == o.path && count == o.count && secondCount == o.secondCount;
    }
    bool operator!=(const InventoryListEntry& o) const { return !(*this == o); }
};

/// Which players a trigger or field means.
struct PlayerSelection {
    enum Kind : std::uint8_t { All = 0, One = 1, AlliesOf = 2, EnemiesOf = 3, NeutralTo = 4 };
    std::uint8_t kind = One;
    std::uint8_t player = 0;

    bool operator==(const PlayerSelection&) const = default;
};

/// A quantity by name ("Alive" ...) and a second name it applies to.
struct QuantityType {
    String quantity{"Alive"};
    String second;

    /// "Alive", or "Skill lockpick" for a word that names something, with a
    /// percent sign after "hitPoints".
    String toString() const;
    /// The word takes a name (attribute, trait, skill, item tag, ...).
    static bool namesSomething(const String& word);

    bool operator==(const QuantityType& o) const { return quantity == o.quantity && second == o.second; }
};

/// A change of a stat: set, add or subtract a value or a range.
struct StatModifier {
    enum Operation : std::uint8_t { Set = 0, Add = 1, Subtract = 2 };
    std::uint8_t operation = Set;
    std::int16_t low = 0;
    std::int16_t high = 0;

    /// "Set to 3", "Add 1-5", "Subtract 2"; "" for an unknown operation.
    String toString() const;

    bool operator==(const StatModifier&) const = default;
};

/// Two 16-bit bounds.
struct RandomRange {
    std::int16_t low = 0;
    std::int16_t high = 0;

    /// "Num <low> >= =< <high>".
    String toString() const;

    bool operator==(const RandomRange&) const = default;
};

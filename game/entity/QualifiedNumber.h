#pragma once
// A comparison against a random number drawn between two bounds: "less
// than", "more than" or "exactly". Trigger conditions and entity fields use
// it; the bounds may be given in either order.

#include <cstdint>

#include "engine/string/String.h"

struct QualifiedNumber {
    enum Mode : std::uint8_t { LessThan = 0, MoreThan = 1, Exactly = 2 };

    std::uint8_t mode = LessThan;
    std::int16_t bound1 = 1;
    std::int16_t bound2 = 1;

    /// Mode 0, bounds 0 and 0.
    static QualifiedNumber cleared() { return QualifiedNumber{LessThan, 0, 0}; }

    /// A number between the bounds (either order), one draw of the World's
    /// generator, truncated; the draw's scale stops just short of the larger
    /// bound ({3, 5} gives 3 or 4).
    int roll() const;
    /// "Less than 4", "More than 2-6", "Exactly 3" (bounds in stored order);
    /// "" for an unknown mode.
    String toString() const;
    /// Compares the value with a fresh roll (which is always drawn); an
    /// unknown mode is logged and answers false.
    bool test(int value) const;

    bool operator==(const QualifiedNumber&) const = default;
};

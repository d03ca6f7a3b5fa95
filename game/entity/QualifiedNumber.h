#pragma once
// A comparison against a random number drawn between two bounds: "less
// than", "more than" or "exactly". Trigger conditions and entity fields use
// it; the bounds may be given in either order.

#include <cstdint>

struct QualifiedNumber {
    enum Mode : std::uint8_t { LessThan = 0, MoreThan = 1, Exactly = 2 };

    std::uint8_t mode = LessThan;
    std::int16_t bound1 = 1;
    std::int16_t bound2 = 1;

    /// Mode 0, bounds 0 and 0.
    static QualifiedNumber cleared() { return QualifiedNumber{LessThan, 0, 0}; }

    /// A number between the bounds, from the World's generator.
    int roll() const;
    /// Compares the value with a fresh roll (which is always drawn); an
    /// unknown mode is logged and answers false.
    bool test(int value) const;

    bool operator==(const QualifiedNumber&) const = default;
};

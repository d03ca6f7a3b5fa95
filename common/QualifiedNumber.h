#pragma once
// A comparison against a random number drawn between two bounds: "less
// than", "more than" or "exactly". Trigger conditions and entity fields use
// it and the property rows edit it; the bounds may be given in either order.
// The draw belongs to the game (game/entity/QualifiedNumber.h).

#include <cstdint>

#include "engine/string/String.h"

struct QualifiedNumber {
    enum Mode : std::uint8_t { LessThan = 0, MoreThan = 1, Exactly = 2 };

    std::uint8_t mode = LessThan;
    std::int16_t bound1 = 1;
    std::int16_t bound2 = 1;

    /// Mode 0, bounds 0 and 0.
    static QualifiedNumber cleared() { return QualifiedNumber{LessThan, 0, 0}; }

    /// "Less than 4", "More than 2-6", "Exactly 3" (bounds in stored order);
    /// "" for an unknown mode.
    String toString() const;

    bool operator==(const QualifiedNumber&) const = default;
};

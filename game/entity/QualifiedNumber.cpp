/*
 * Draws a number between two bounds and compares values with such a draw.
 */
#include "game/entity/QualifiedNumber.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

int rollQualifiedNumber(const QualifiedNumber& number) {
    // Static, so that calls without a World continue one sequence instead of starting a new
    // generator each time.
    static Random withoutWorld;
    Random& random = theWorld != nullptr ? theWorld->getRandom() : withoutWorld;
    const float lo = static_cast<float>(std::min(number.bound1, number.bound2));
    const float hi = static_cast<float>(std::max(number.bound1, number.bound2));
    // The cast cuts toward zero, so a draw of -1.5 gives -1.
    return static_cast<int>(random.range(lo, hi));
}

bool testQualifiedNumber(const QualifiedNumber& number, int value) {
    // Drawn before the mode is looked at, so the generator moves on by the same amount for every
    // mode, even an invalid one.
    const int r = rollQualifiedNumber(number);
    switch (number.mode) {
        case QualifiedNumber::LessThan:
            return value < r;
        case QualifiedNumber::MoreThan:
            return value > r;
        case QualifiedNumber::Exactly:
            return value == r;
        default:
            worldLog("invalid qualified number mode");
            return false;
    }
}

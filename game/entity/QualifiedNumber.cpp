#include "game/entity/QualifiedNumber.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

int QualifiedNumber::roll() const {
    static Random withoutWorld;
    Random& random = theWorld != nullptr ? theWorld->getRandom() : withoutWorld;
    const float lo = static_cast<float>(std::min(bound1, bound2));
    const float hi = static_cast<float>(std::max(bound1, bound2));
    return static_cast<int>(random.range(lo, hi));
}

bool QualifiedNumber::test(int value) const {
    const int r = roll();
    switch (mode) {
        case LessThan:
            return value < r;
        case MoreThan:
            return value > r;
        case Exactly:
            return value == r;
        default:
            worldLog("invalid qualified number mode");
            return false;
    }
}

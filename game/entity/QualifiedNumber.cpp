#include "game/entity/QualifiedNumber.h"

#include <algorithm>
#include <cstdio>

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

String QualifiedNumber::toString() const {
    const char* word = nullptr;
    switch (mode) {
        case LessThan:
            word = "Less than";
            break;
        case MoreThan:
            word = "More than";
            break;
        case Exactly:
            word = "Exactly";
            break;
        default:
            return String();
    }
    char text[48];
    if (bound1 == bound2) {
        std::snprintf(text, sizeof text, "%s %d", word, static_cast<int>(bound1));
    } else {
        std::snprintf(text, sizeof text, "%s %d-%d", word, static_cast<int>(bound1), static_cast<int>(bound2));
    }
    return String(text);
}

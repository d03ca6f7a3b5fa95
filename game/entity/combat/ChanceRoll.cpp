#include "game/entity/combat/ChanceRoll.h"

#include <algorithm>

#include "engine/math/Random.h"
#include "engine/math/Saturate.h"
#include "game/core/CoreInternal.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"

namespace {

// Optional traits that move the critical-failure range.
using coreinternal::kJinxed;
constexpr int kFastLearner = 18;
constexpr int kSelfAware = 25;

/// 1 to 100 from one draw of the World's generator.
std::int32_t percentile() {
    // Rules only run inside a World; a stray call outside one still answers.
    static Random withoutWorld;
    Random& random = theWorld != nullptr ? theWorld->getRandom() : withoutWorld;
    return random.next() % 100 + 1;
}

}  // namespace

RollResult rollChanceCheck(EntityHandle entity, std::int32_t chance, std::int32_t bonus) {
    const std::int32_t d = percentile();
    // 96 to 100 always fails, however high the chance.
    if (chance > 95 && d > 95) chance = 95;
    const std::int64_t margin = static_cast<std::int64_t>(chance) - d;
    return evaluateRoll(entity, saturateToInt32(margin), bonus);
}

RollResult evaluateRoll(EntityHandle entity, std::int32_t margin, std::int32_t bonus) {
    const std::int64_t r = percentile();
    RollResult result;
    result.margin = margin;
    if (margin >= 0) {
        result.flags = RollResult::kSuccess;
        if (r <= static_cast<std::int64_t>(margin / 10) + bonus) result.flags |= RollResult::kCritical;
        return result;
    }
    Entity* who = entity.resolve();
    const OTraits& traits = who != nullptr ? who->getAttributes().optionalTraits : Attributes().optionalTraits;
    // A humanoid robot fails plainly unless it is self-aware.
    if (traits.has(OTraits::Gearframe) && !traits.has(kSelfAware)) return result;
    std::int64_t t = 1 - margin / 10 - bonus / 5;
    if (traits.has(kJinxed) || traits.has(kFastLearner)) t = std::clamp<std::int64_t>(2 * t, 5, 25);
    if (r <= t) result.flags |= RollResult::kCritical;
    return result;
}

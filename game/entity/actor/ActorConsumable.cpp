// What a consumable does to the one who takes it, the overdose it may bring,
// and the demeanour the actor's brain carries out.

#include <algorithm>
#include <cstdint>

#include "engine/math/Saturate.h"
#include "game/core/ActorStatus.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/combat/Reason.h"
#include "game/world/World.h"

namespace {

/// trunc(a + b) in single precision, held to int32.
std::int32_t truncSum(float a, std::int32_t b) { return saturateFloatToInt32(a + static_cast<float>(b)); }

}  // namespace

// Each sum is truncated after the old value is added, so a factor of 0.5 on 5 hit points takes 10
// to 12. The overdose comes after the healing because a fatal one sets hit points to 0, and the
// clamp to the sheet's limits comes last.
void Actor::applyConsumable(const ActorStatus& effect, float factor) {
    status.actionPoints += factor * effect.actionPoints;
    status.bandageLevel = truncSum(factor * static_cast<float>(effect.bandageLevel), status.bandageLevel);
    status.hitPoints = truncSum(factor * static_cast<float>(effect.hitPoints), status.hitPoints);
    applyOverdose(factor * static_cast<float>(effect.overdosePoints));
    applyPoison(factor * static_cast<float>(effect.poisonPoints));
    // The entity's radiation slot takes whole points.
    applyRadiation(saturateFloatToInt32(factor * static_cast<float>(effect.radPoints)));
    status.clampToAttributes(sheet.current);
}

// With Endurance 5 the limit is (5 + 5) * 20 = 200: a total of 200 still only knocks out, 201
// kills.
void Actor::applyOverdose(float amount) {
    status.overdosePoints = truncSum(amount, status.overdosePoints);
    // A negative amount lowers the total without bringing on another collapse.
    if (amount > 0.0f && isOverdosed()) {
        const std::int64_t fatal = (static_cast<std::int64_t>(sheet.current.stats[Stats::Endurance]) + 5) * 20;
        if (status.overdosePoints > fatal) {
            kill(String());
            reportCondition(String("overdoseDeath"));
        } else {
            // This sets the time to 25 before knockBack adds 0 to it and, with the fall recovery
            // perk, halves it. In the other order the halving would be overwritten.
            knockOut(true, false);
            knockBack(orientation.row(2), 0, true, false);
            reportCondition(String("overdose"));
        }
    }
    if (status.overdosePoints > 0 && theWorld != nullptr) {
        // Another dose pushes the pending time back: with the clock at 10000 and 12000 pending,
        // the result is 17000.
        nextOverdoseThink = std::max(nextOverdoseThink, static_cast<std::int64_t>(theWorld->gameClock)) + 5000;
    }
}

void Actor::setDemeanour(const String& name) {
    if (auto* brain = dynamic_cast<BaseAI*>(liveEntity(attached))) brain->setDemeanour(name);
}

String Actor::getDemeanour() {
    auto* brain = dynamic_cast<BaseAI*>(liveEntity(attached));
    return brain != nullptr ? brain->getDemeanour() : String();
}

// Appends to the list without clearing it, and leaves it untouched when there is no brain.
void Actor::getAIWeights(std::vector<AIWeight>& list) {
    auto* brain = dynamic_cast<BaseAI*>(liveEntity(attached));
    if (brain == nullptr) return;
    std::vector<std::pair<String, float>> desires;
    brain->listDesires(desires);
    for (const auto& [name, desire] : desires) list.push_back(AIWeight{name, desire});
}

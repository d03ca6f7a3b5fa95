// Healing as the brains see it: what the best item is worth, and using it.

#include <algorithm>

#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"

float Actor::getBestHealing() {
    float best = 0.0f;
    const auto consider = [&](EntityHandle item) {
        if (Entity* entity = liveEntity(item)) best = std::max(best, entity->rateHealing(ownHandle));
    };
    for (EntityHandle item : getInventory(false)) consider(item);
    consider(getHandItem(0));
    consider(getHandItem(1));
    return best;
}

float Actor::useBestHealing() { return rateHealingItems(); }

float Actor::tendWounds() {
    // An unhurt character has nothing to tend, and an item used then is wasted.
    if (!(getInjuryFraction() > 0.0f)) return 0.0f;
    return useBestHealing();
}

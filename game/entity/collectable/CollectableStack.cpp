// Stacks of items: splitting, merging, weight and the stat requirements.

#include <algorithm>
#include <limits>

#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/Collectable.h"
#include "game/world/World.h"

// Moves items between stacks, works out what a stack weighs and tests a character's stats against
// the item's requirements. Splitting and merging both limit the wanted number to what the giving
// stack holds, and that stack is removed once its count falls below one. Merging asks canMergeWith
// first, so it refuses a pair that differs in name, type, tag or path, or where either is broken,
// armed or loaded.
EntityHandle Collectable::splitStack(std::int32_t wanted) {
    if (isUnique()) {
        if (wanted < count) {
            reportWarning("game/entity/collectable/collectable", 63, "trying to split a unique item");
        }
        return ownHandle;
    }
    if (wanted <= 0 || count <= 0) return EntityHandle();
    // The copy is made before any count changes, so a failed duplicate leaves this stack as it
    // was. Asking for 8 of 5 gives the copy 5 and removes this one.
    const EntityHandle copyHandle = duplicate();
    Entity* copy = liveEntity(copyHandle);
    if (copy == nullptr) return EntityHandle();
    if (count < wanted) {
        print("trying to split off more items than exist");
        wanted = count;
    }
    copy->setCount(wanted);
    setCount(count - wanted);
    if (count < 1) remove();
    return copyHandle;
}

bool Collectable::mergeStack(EntityHandle other, std::int32_t wanted) {
    Entity* source = liveEntity(other);
    // A handle with this entity's index counts as self even when it resolves to nothing.
    if (source == this || (other.index != 0 && other.index == ownHandle.index)) {
        print("trying to merge with self - this is bad");
        return false;
    }
    if (wanted <= 0 || source == nullptr || !canMergeWith(other)) return false;
    const std::int32_t available = source->getCount();
    if (available < wanted) {
        print("trying to merge more items than exist");
        wanted = available;
    }
    // Both counts are worked out in 64 bits and saturate instead of wrapping.
    setCount(saturateToInt32(static_cast<std::int64_t>(count) + wanted));
    source->setCount(saturateToInt32(static_cast<std::int64_t>(available) - wanted));
    if (source->getCount() < 1) source->remove();
    return true;
}

bool Collectable::canMergeWith(EntityHandle other) {
    if (isUnique()) return false;
    Entity* stack = liveEntity(other);
    if (stack == nullptr || !stack->isCollectable()) return false;
    if (displayName != stack->displayName || itemType != stack->itemType) return false;
    if (tagName != stack->tagName) return false;
    if (entPath.compareNoCase(stack->entPath) != 0) return false;
    if (isBroken() || stack->isBroken()) return false;
    // An armed trap or a switched-on detector keeps its own state.
    if (isArmed() || stack->isArmed()) return false;
    // A magazine belongs to one weapon: a merged stack would keep one of two.
    return getAmmoCount() == 0 && stack->getAmmoCount() == 0;
}

// Weight 0.5 with Count 10 and NLCount 4 gives 3.0; an NLCount above Count gives 0.
float Collectable::getWeight() {
    const std::int64_t counted = std::max<std::int64_t>(static_cast<std::int64_t>(count) - nlCount, 0);
    const double total = static_cast<double>(weight) * static_cast<double>(counted);
    constexpr double kMost = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(total, -kMost, kMost));
}

bool Collectable::meetsRequirements(EntityHandle entity) {
    Entity* character = entity.resolve();
    // An entity that does not resolve is measured with default stats, not refused outright.
    const Stats& have = character != nullptr ? character->getAttributes().stats : Attributes().stats;
    for (int i = 0; i < Stats::kCount; ++i) {
        if (std::max(have[i], 0) < std::max(requirements.stats[i], 0)) return false;
    }
    return true;
}

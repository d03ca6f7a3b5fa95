// Using things: an item on a target, or empty hands on a target (loot a
// corpse or a squad mate, or let the target do its own use), and the effect
// entities consumables link to the actor while they act on it.
//
// The target of a use travels to getDefaultAction in its option as the
// handle's raw 32-bit form (EntityHandle::raw).

#include <algorithm>

#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

std::int32_t targetOption(EntityHandle target) { return static_cast<std::int32_t>(target.raw()); }

}  // namespace

ActionResult Actor::useEntity(EntityHandle item, EntityHandle target) {
    Entity* used = liveEntity(item);
    if (used == nullptr) {
        if (!isWithinReach(target) || !canSee(target)) return outOfReach(target);
        ActionResult result = checkTrapOn(target);
        if (result.code != 0) return result;
        Entity* other = target.resolve();
        if (other->isDead() || (other->isActor() && ::playerOf(other) == ::playerOf(this))) {
            if (theWorld != nullptr && theWorld->handler != nullptr) theWorld->handler->openLoot(ownHandle, target);
            interactionTarget = target;
            return result;
        }
        return other->getDefaultAction(ownHandle, targetOption(target));
    }
    if (used->isCollectable() && !hasItem(item)) return withCode(32);
    if (used->isBroken()) {
        ActionResult result = withCode(1);
        result.reason = String("brokenItem");
        return result;
    }
    EntityHandle checked = item;
    ActionResult result = checkTrapOn(checked);
    if (result.code != 0) return result;
    if (!used->isTrap() && target.resolve()->isDead()) return withCode(64);
    EntityHandle acting = item;
    if (used->isExpendable()) {
        // Every check has passed: only now does a unit leave the actor.
        if (getHandItem(activeHand) == item) {
            result = releaseHandItem(activeHand, acting);
        } else if (isEquipped(item)) {
            result = releaseHandItem(getOtherHand(), acting);
        } else {
            result = removeAny(item, acting, 1);
        }
        if (result.code != 0) return result;
    }
    result = acting.resolve()->getDefaultAction(ownHandle, targetOption(target));
    // A unit taken out for a use that was refused would otherwise lie
    // nowhere: it comes back. A trap refuses with other codes too (no room,
    // no place for the target, a trap already there); keepUnusedUnit leaves
    // one that was armed or placed.
    const bool refused = (result.code & ActionResult::kNothing) != 0 || used->isTrap();
    if (used->isExpendable() && refused && !hasItem(acting)) {
        keepUnusedUnit(acting);
    }
    return result;
}

void Actor::keepUnusedUnit(EntityHandle unit) {
    Entity* left = liveEntity(unit);
    if (left == nullptr || left->isOnMap() || left->isArmed() || liveEntity(left->attached) != nullptr ||
        static_cast<std::int64_t>(left->nextGameThink) != 0) {
        return;
    }
    addToInventory(unit, left->getCount(), 0);
}

ActionResult Actor::useItem(EntityHandle item, EntityHandle target, std::int32_t option) {
    NetCommand command;
    command.opcode = NetCommand::UseItemOn;
    command.target = target;
    command.secondary = item;
    command.setFlagsValue(0, option != 0);
    ActionResult result = queueUseItemOn(command);
    if (hasBrain() && !actionQueue.empty()) startNextAction();
    return result;
}

// ---- Effect links -------------------------------------------------------------------

void Actor::addEffectLink(EntityHandle effect) {
    if (liveEntity(effect) != nullptr) effectLinks.push_back(effect);
}

void Actor::removeEffectLink(EntityHandle effect) {
    effectLinks.erase(std::remove(effectLinks.begin(), effectLinks.end(), effect), effectLinks.end());
}

void Actor::removeEffectLinksByName(const String& tag) {
    // Ending an effect may change the list: the matches are chosen first.
    EntityHandleList ending;
    for (EntityHandle link : effectLinks) {
        Entity* effect = liveEntity(link);
        if (effect != nullptr && effect->getTagName() == tag &&
            std::find(ending.begin(), ending.end(), link) == ending.end()) {
            ending.push_back(link);
        }
    }
    for (EntityHandle link : ending) {
        if (Entity* effect = liveEntity(link)) {
            effect->applyConsumableEffect();
            effect->remove();
        }
        removeEffectLink(link);
    }
}

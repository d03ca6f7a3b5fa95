// Picking up and finishing a skill use: the order starts the manipulation
// and records what is pending; the item is taken at the animation's pick-up
// event, and the skill applies when the manipulation has played.

#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"
#include "game/world/WorldTriggerHooks.h"

using namespace actornames;

namespace {

/// Code 0 with no subject (not the default "nothing happened").
ActionResult freshResult() {
    ActionResult result;
    result.code = 0;
    return result;
}

using actorinternal::worldSeconds;

}  // namespace

ActionResult Actor::pickUp(EntityHandle item, std::int32_t amount) {
    Entity* entity = item.resolve();
    if (entity->getCount() == 1) amount = 1;
    ActionResult result = freshResult();
    if (!isWithinReach(item) || !canSee(item)) {
        // The queue walks up first; an item still out of reach is let go quietly.
        updateIdleAction();
        return result;
    }
    if (!payActionCost(String("pickup"), EntityHandle())) {
        result.code = 8;
        result.reason = String("badAP");
        updateIdleAction();
        return result;
    }
    if (amount > 0) {
        faceTowards(entity->worldPosition());
        setAction(kPickup);
        pendingPickUpItem = item;
        pendingPickUpAmount = amount;
        return result;
    }
    if (theWorld != nullptr && theWorld->handler != nullptr) theWorld->handler->requestItemQuantity(ownHandle, item);
    return result;
}

void Actor::completePickUp() {
    Entity* item = liveEntity(pendingPickUpItem);
    // Only an item lying loose is taken: never a character, a fixture or something another holder has.
    if (item == nullptr || pendingPickUpAmount <= 0 || !item->isCollectable() || item->isActor()) return;
    EntityHandle taken;
    ActionResult result = pickUpItem(pendingPickUpItem, taken, pendingPickUpAmount, false);
    // Taken once: a second pick-up event of the same sequence finds nothing pending.
    if (pendingPickUpTarget.isNull()) {
        pendingPickUpItem = EntityHandle();
        pendingPickUpAmount = -1;
    }
    if (result.code != 0 || !result.reason.empty()) result.report(ownHandle);
}

ActionResult Actor::completeSkillUse() {
    ActionResult result = freshResult();
    const float points = getActionPoints();
    const float cost = pendingSkillCost;
    EntityHandle targetHandle = pendingPickUpTarget;
    const auto endManipulation = [this, points]() {
        if (currentAction == kMagic) {
            setAction(String());
            nextEngineThink = worldSeconds() + points * 0.2f;
        }
    };
    const auto clearPending = [this]() {
        pendingPickUpTarget = pendingPickUpItem = EntityHandle();
        pendingPickUpAmount = -1;
        pendingSkillCost = 0.0f;
    };
    if (points >= cost || cost <= 0.0f) {
        const std::int32_t index = pendingPickUpAmount;
        const String skill = index >= 0 && index < Skills::kCount ? String(Skills::names[index]) : String();
        Entity* target = targetHandle.resolve();
        const std::int32_t tool = Entity::handleOption(pendingPickUpItem);
        if (skill == "steal") {
            if (target->isActor()) {
                if (theWorld != nullptr && theWorld->handler != nullptr) {
                    theWorld->handler->openSteal(ownHandle, targetHandle);
                }
            } else {
                result.code |= 64;
            }
        } else {
            Entity* trap = skill == "traps" ? liveEntity(target->trapLink) : nullptr;
            EntityHandle actedOn = trap != nullptr ? target->trapLink : targetHandle;
            result = actedOn.resolve()->applySkill(ownHandle, skill, tool);
            lastSkillTarget = actedOn;
            if (areScriptEventsEnabled() && theWorld != nullptr) {
                worldTriggerHooks().fireSkillUseEvent(theWorld->triggers, ownHandle, actedOn, skill);
            }
        }
        addActionPoints(-cost);
        clearPending();
        endManipulation();
        result.focus = EntityHandle();
        return result;
    }
    if (isWithinReach(targetHandle)) {
        // Not paid off yet: the manipulation goes on.
        setAction(kMagic);
        return result;
    }
    ActionResult outOfReach = freshResult();
    outOfReach.code = 1;
    outOfReach.subject = targetHandle;
    outOfReach.reason = String("skillOutOfReach");
    outOfReach.report(ownHandle);
    clearPending();
    endManipulation();
    return result;
}

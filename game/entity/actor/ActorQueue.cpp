// The action queue: orders that make the actor do something in the world are
// queued behind the preparation they need (walk up, stand up, crouch) and
// started one at a time; talking, using a skill and using an item on
// something are started here.

#include "game/core/Appearance.h"
#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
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

// Turn modes 1 and 2 are the turn-based ones; with no world the actor counts as being in real
// time.
bool realTime() { return theWorld == nullptr || (theWorld->turnMode != 1 && theWorld->turnMode != 2); }

/// Width plus depth of the entity's box in map units.
float boxSpan(const Entity& entity) {
    return static_cast<float>((entity.farCorner.x - entity.position.x) + (entity.farCorner.z - entity.position.z));
}

NetCommand postureCommand(std::int32_t stance) {
    NetCommand command;
    command.opcode = stance == 2 ? NetCommand::GoProne : stance == 1 ? NetCommand::Crouch : NetCommand::Stand;
    return command;
}

using actorinternal::stanceOf;

/// The skill an item is a tool for; -1 for none.
std::int32_t toolSkill(Entity& item) {
    // The first match in the order of Skills::names wins if an item serves several skills.
    for (int i = 0; i < Skills::kCount; ++i) {
        if (item.isSkillItemFor(String(Skills::names[i]))) return i;
    }
    return -1;
}

}  // namespace

// Adds the average half-widths of both boxes in world units: one 0.25 converts map units, the
// other turns width plus depth into half a mean side. Two boxes of 4 by 4 units have spans of 8
// each, so (8 + 8) * 0.0625 = 1.0.
float Actor::boxReachSum(Entity& target) { return (boxSpan(target) + boxSpan(*this)) * 0.25f * 0.25f; }

// The pick-up fields also hold a skill in progress, so passing true drops that as well as a
// pending item.
void Actor::clearQueuedActions(bool all) {
    actionQueue.clear();
    pendingUseTarget = pendingUseItem = EntityHandle();
    if (all) {
        pendingPickUpTarget = pendingPickUpItem = EntityHandle();
        pendingPickUpAmount = -1;
    }
}

void Actor::returnToIdle() {
    // The way was laid out on the map it was planned on: followed on another,
    // it walks the member off to where it was going there.
    stopMoving(false);
}

// Drops the order silently if the actor is dead, unconscious or climbing.
void Actor::queueAction(const NetCommand& command) {
    if (!isAlive() || unconscious != 0 || isClimbing()) return;
    actionQueue.emplace_back(command, 0.0f);
}

// Aims at where the target stands now; the queued move does not follow it if it walks off. Only
// the run flag is copied from the order, so its other flags are not applied to the walk.
void Actor::queueApproach(const NetCommand& ordered, Entity& target, float distance) {
    NetCommand move;
    move.opcode = NetCommand::MoveTo;
    move.actor = ordered.actor;
    move.position = target.worldPosition();
    move.setFlagsValue(0, ordered.flag(0));
    queueMoveWithin(move, distance);
}

void Actor::queueMove(const NetCommand& command) { queueMoveWithin(command, 0.0f); }

// Queues a move that ends within the given distance, wrapped in real time by the posture changes
// it needs. A crouched actor whose chosen stance is 1 and who is told to run gets Stand, MoveTo,
// Crouch.
void Actor::queueMoveWithin(const NetCommand& command, float approach) {
    // Inside a vehicle nothing is queued: a driver's order goes to the vehicle at once, with the
    // low three flag bits.
    if (Entity* ride = liveEntity(vehicle)) {
        if (ride->isDriver(ownHandle)) {
            ride->moveTo(command.position, static_cast<std::int32_t>(command.flagsValue & 7u));
        }
        // A gunner aims the mounted weapon once vehicle weapons exist; a passenger does nothing.
        return;
    }
    if (!isAlive() || unconscious != 0) return;
    // Flag 2 sets aside the points that using the active hand's item would cost.
    if (command.flag(2)) {
        if (Entity* item = liveEntity(getActiveHandItem())) reservedActionPoints = item->getUseCost(ownHandle);
    }
    const bool run = command.flag(0);
    const bool realtime = realTime();
    if (realtime && !isClimbing()) {
        // A run needs the actor standing, while a walk is made in the chosen stance, which may
        // differ from the present posture after an earlier run.
        if (run && !isStanding()) {
            queueAction(postureCommand(0));
        } else if (!run && stanceOf(posture) != selectedStance) {
            queueAction(postureCommand(selectedStance));
        }
    }
    // Appended directly because queueAction would refuse it during a climb and would store an
    // approach of zero.
    actionQueue.emplace_back(command, approach);
    // Back to the chosen stance after the run.
    if (realtime && run && selectedStance != 0) queueAction(postureCommand(selectedStance));
}

// Here the item to pick up is in command.secondary, not command.target. The walk ends one unit
// beyond touching boxes, and pickUp tests reach and sight again when its turn comes.
void Actor::queueUse(const NetCommand& command) {
    if (!isAlive() || unconscious != 0) return;
    Entity* target = liveEntity(command.secondary);
    if (target == nullptr) return;
    if (!isWithinReach(command.secondary) || !canSee(command.secondary)) {
        queueApproach(command, *target, boxReachSum(*target) + 1.0f);
    }
    actionQueue.emplace_back(command, 0.0f);
}

// Puts a walk up or a change of posture before the attack where the weapon needs it, then queues
// the attack itself.
void Actor::queueAttack(const NetCommand& command) {
    if (!isAlive() || unconscious != 0 || isClimbing()) return;
    if (Entity* ride = liveEntity(vehicle)) {
        // A gunner with hand 0 active fires the mounted weapon immediately, bypassing the queue.
        // The order ends here even when no weapon is mounted.
        if (ride->isGunner(ownHandle) && activeHand == 0) {
            if (Entity* mounted = liveEntity(equipment[0])) {
                mounted->attackEntity(command.target, static_cast<std::int32_t>(command.value()));
            }
            return;
        }
    }
    Entity* target = liveEntity(command.target);
    Entity* item = liveEntity(getActiveHandItem());
    if (target != nullptr && item != nullptr) {
        const float range = item->getCurrentWeaponMode().maximumRange;
        // Only weapons with a maximum range between 0.5 and 3 make the actor walk up; with others
        // the attack is queued from where the actor stands.
        if (range < 3.0f && range > 0.5f) {
            // The gap runs between the boxes, while the approach distance runs between centres, so
            // boxReachSum is taken off here and added back below. With centres 5 apart, a reach
            // sum of 1 and a range of 1.5, the gap is 4 and a walk is queued.
            const float gap =
                std::max((target->worldPosition() - worldPosition()).length() - boxReachSum(*target), 0.001f);
            if (gap > range) queueApproach(command, *target, item->getRange(ownHandle) + boxReachSum(*target));
        }
    }
    // If the race cannot use this item type in the present posture, the actor rises to a crouch
    // before attacking.
    if (isProne() && item != nullptr && !raceSupportsItemType(itemType, item->itemType, posture)) {
        queueAction(postureCommand(1));
    }
    actionQueue.emplace_back(command, 0.0f);
}

namespace {

/// Talk and skill orders: walk up to a target other than the actor first.
ActionResult queueWithApproach(Actor& actor, const NetCommand& command) {
    // Code 32 refuses the order with nothing queued. Code 0 only says that it was queued;
    // startNextAction reports how it went.
    if (!actor.isAlive() || actor.isUnconscious() || actor.isClimbing()) return withCode(32);
    Entity* target = liveEntity(command.target);
    if (target != nullptr && command.target != actor.getHandle() &&
        (!actor.isWithinReach(command.target) || !actor.canSee(command.target))) {
        actor.queueApproach(command, *target, actor.boxReachSum(*target) + 1.0f);
    }
    actor.actionQueue.emplace_back(command, 0.0f);
    return withCode(0);
}

}  // namespace

ActionResult Actor::queueTalk(const NetCommand& command) { return queueWithApproach(*this, command); }

ActionResult Actor::queueSkill(const NetCommand& command) { return queueWithApproach(*this, command); }

// Checks the order before queueing it and returns the refusal to the caller. An item that is no
// longer live counts as empty hands, which work only on a usable target or an actor; otherwise the
// code is 64.
ActionResult Actor::queueUseItemOn(const NetCommand& command) {
    ActionResult refused = withCode(32);
    refused.subject = ownHandle;
    if (!isAlive() || isClimbing() || unconscious != 0) return refused;
    EntityHandle targetHandle = command.target;
    Entity* target = targetHandle.resolve();
    if (liveEntity(command.secondary) == nullptr && !target->isUsable() && !target->isActor()) {
        refused.code = 64;
        return refused;
    }
    ActionResult result = withCode(0);
    if (liveEntity(command.secondary) != nullptr) {
        result = checkItemAllowed(command.secondary, 0);
        if (result.code != 0) return result;
    }
    // Set after the item check, because that check's result replaces the whole object.
    result.subject = ownHandle;
    if (Entity* live = liveEntity(command.target)) {
        if (command.target != ownHandle && (!isWithinReach(command.target) || !canSee(command.target))) {
            queueApproach(command, *live, boxReachSum(*live) + 1.0f);
        }
    }
    NetCommand queued = command;
    // A stale item is used as empty hands.
    if (liveEntity(command.secondary) == nullptr) queued.secondary = EntityHandle();
    actionQueue.emplace_back(queued, 0.0f);
    return result;
}

// Takes the oldest order off the queue, runs it and reports a failure. An order that leaves the
// actor with nothing to play ends in the idle action.
void Actor::startNextAction() {
    nextActionTime = 0.0f;
    if (actionQueue.empty()) {
        updateIdleAction();
        return;
    }
    // Copied before the erase, since a reference to the front would dangle. The copy also stays
    // valid when an order adds to the queue while it runs, as doUseItemOn does through queueSkill.
    const QueuedCommand entry = actionQueue.front();
    actionQueue.erase(actionQueue.begin());
    const NetCommand& command = entry.command;
    ActionResult result = withCode(0);
    HitChance attack;
    // Cleared because the report below reads it after every kind of order, not just attacks.
    attack.failures = 0;
    switch (command.opcode) {
        case NetCommand::MoveTo:
            moveTo(command.position, command.flag(0), entry.approach, 1.0f, 0);
            break;
        case NetCommand::Attack:
            attack = attackEntity(command.target, static_cast<std::int32_t>(command.value()), command.flag(1));
            break;
        case NetCommand::UseEntity:
            result = pickUp(command.secondary, static_cast<std::int32_t>(command.value()));
            break;
        case NetCommand::UseItemOn:
            result = doUseItemOn(command);
            break;
        case NetCommand::GoProne:
            result = doPostureCommand(kProne);
            break;
        case NetCommand::Crouch:
            result = doPostureCommand(kCrouch);
            break;
        case NetCommand::Stand:
            result = doPostureCommand(kStand);
            break;
        case NetCommand::UseSkillOn:
            result = doSkill(command);
            break;
        case NetCommand::TalkTo:
            result = doTalk(command);
            break;
        default:
            updateIdleAction();
            break;
    }
    if (result.code != 0 || !result.reason.empty()) {
        result.report(ownHandle);
    } else if (attack.failures != 0) {
        CombatResultMessage(ownHandle, attack).post();
    }
    // A posture step that did not start leaves nothing to wait for.
    const bool posture = command.opcode == NetCommand::GoProne || command.opcode == NetCommand::Crouch ||
                         command.opcode == NetCommand::Stand;
    // A zero think time is taken as nothing being scheduled. Posture orders need the second test
    // because doPostureCommand returns 0 even when the step found no room.
    if (nextEngineThink == 0.0f ||
        (posture && !(currentAction == kStand || currentAction == kCrouch || currentAction == kProne))) {
        updateIdleAction();
    }
}

ActionResult Actor::doTalk(const NetCommand& command) {
    EntityHandle targetHandle = command.target;
    // Tested again because the target may have moved since the order was queued. A failure here
    // leaves the actor sneaking.
    if (checkReach(targetHandle, 0).code != 0 || !canSee(targetHandle)) return withCode(32);
    setSneaking(false);
    Entity* target = targetHandle.resolve();
    if (targetHandle != ownHandle) faceTowards(target->worldPosition());
    updateIdleAction();
    if (theWorld == nullptr || theWorld->multiplayer != 0) return withCode(32);
    WorldHandler* handler = theWorld->handler;
    const String speech = target->getClickSpeech();
    // The first match decides: a trader who has a click speech speaks and does not open the barter
    // screen. The text "None" counts as having no speech.
    if (!speech.empty() && !(speech == "None")) {
        theWorld->sayClickSpeech(ownHandle, targetHandle);
    } else if (target->isGeneral()) {
        if (auto* general = dynamic_cast<Actor*>(target)) general->faceTowards(worldPosition());
        if (handler != nullptr) handler->openKavdexCampaign(0, 0);
    } else if (target->isRecruitMaster()) {
        if (handler != nullptr) handler->openRecruit(0, targetHandle);
    } else if (target->canBarter()) {
        if (handler != nullptr) handler->openBarter(ownHandle, targetHandle);
    } else if (target->canGamble()) {
        if (handler != nullptr) handler->openGamble(ownHandle, targetHandle);
    } else {
        return withCode(32);
    }
    return withCode(0);
}

// Starts a skill: the target, tool and skill index are stored, the cost is paid and the
// manipulation begins. completeSkillUse applies the effect afterwards. Sneaking is the exception
// and is settled here at once.
ActionResult Actor::doSkill(const NetCommand& command) {
    const std::uint32_t index = command.value();
    // The comparison is unsigned, so a negative number sent as the index is also refused.
    if (index >= static_cast<std::uint32_t>(Skills::kCount)) return withCode(64);
    const String skill(Skills::names[index]);
    EntityHandle targetHandle = command.target;
    if (index == static_cast<std::uint32_t>(Skills::Sneak)) {
        if (theWorld != nullptr) changeStamp = theWorld->nextChangeStamp();
        ActionResult result = withCode(0);
        // Sneaking is a toggle: leaving it costs nothing, entering it must be paid for and then
        // pass checkSneakAction.
        if (sneakLinkLive()) {
            setSneaking(false);
        } else if (!payActionCost(skill, EntityHandle())) {
            result = withCode(8);
        } else {
            result = checkSneakAction(command);
            if (result.code == 0) setSneaking(true);
        }
        // The event is fired for switching off and for refused attempts too, with the actor as its
        // own target.
        if (areScriptEventsEnabled() && theWorld != nullptr) {
            worldTriggerHooks().fireSkillUseEvent(theWorld->triggers, ownHandle, ownHandle, skill);
        }
        return result;
    }
    if (!isWithinReach(targetHandle) || !canSee(targetHandle) ||
        (index == static_cast<std::uint32_t>(Skills::Steal) && targetHandle == ownHandle)) {
        updateIdleAction();
        return withCode(32);
    }
    Entity* target = targetHandle.resolve();
    if (targetHandle != ownHandle) faceTowards(target->worldPosition());
    // The pick-up fields are shared with skills: the amount carries the index that
    // completeSkillUse looks up in Skills::names. The target also tells the two uses apart, since
    // completePickUp clears the fields only when it is null.
    pendingPickUpTarget = targetHandle;
    pendingPickUpItem = command.secondary;
    pendingPickUpAmount = static_cast<std::int32_t>(index);
    // Without a live item in the order, the active hand is tried, then the other one. A tool for
    // any skill is accepted; if neither hand has one, the skill is used bare-handed.
    if (liveEntity(pendingPickUpItem) == nullptr) {
        pendingPickUpItem = getActiveHandItem();
        Entity* tool = liveEntity(pendingPickUpItem);
        if (tool == nullptr || toolSkill(*tool) < 0) {
            pendingPickUpItem = getInactiveHandItem();
            tool = liveEntity(pendingPickUpItem);
            if (tool == nullptr || toolSkill(*tool) < 0) pendingPickUpItem = EntityHandle();
        }
    }
    const auto dropPending = [this](std::int32_t code) {
        pendingPickUpTarget = pendingPickUpItem = EntityHandle();
        pendingPickUpAmount = -1;
        updateIdleAction();
        return withCode(code);
    };
    // Traps are let through on a target that refuses them, because completeSkillUse may redirect
    // the skill to the trap linked to it.
    if (!target->canUseSkillOn(skill) && !(skill == "traps")) return dropPending(64);
    pendingSkillCost =
        Tables::isSkillAction(skill) ? static_cast<float>(Tables::getActionCost(skill, ownHandle)) : 0.0f;
    // Read before paying, as the payment changes the points. With 6 points and a cost of 4 the
    // debt below becomes 0; with 3 points it stays as payActionCost left it.
    const float before = status.actionPoints;
    if (!payActionCost(skill, EntityHandle())) return dropPending(8);
    // Paying a skill takes what the points cover; only the rest is still owed
    // at completion, so a fully paid skill is not charged twice.
    if (pendingSkillCost <= before) pendingSkillCost = 0.0f;
    setAction(kMagic);
    return withCode(0);
}

// Uses an item, or empty hands, on the target. Tools become skill orders, vehicles respond at
// once, and everything else is stored as pending while the manipulation plays.
ActionResult Actor::doUseItemOn(const NetCommand& command) {
    EntityHandle targetHandle = command.target;
    EntityHandle itemHandle = command.secondary;
    Entity* target = targetHandle.resolve();
    Entity* item = itemHandle.resolve();
    if (targetHandle != ownHandle) faceTowards(target->worldPosition());
    if (liveEntity(itemHandle) != nullptr) {
        // Handled ahead of the reach test because queueSkill adds its own walk up to the target.
        const std::int32_t skill = toolSkill(*item);
        if (skill >= 0) {
            NetCommand skillCommand = command;
            skillCommand.opcode = NetCommand::UseSkillOn;
            skillCommand.setFlagsValue(static_cast<std::uint32_t>(skill), command.flag(0), command.flag(1),
                                       command.flag(2));
            // The new order goes to the back of the queue, behind those already waiting. No
            // animation was started here, so the end of the sequence is signalled by hand.
            ActionResult result = queueSkill(skillCommand);
            onSequenceFinished();
            return result;
        }
    }
    const auto refuse = [this](std::int32_t code) {
        pendingUseTarget = pendingUseItem = EntityHandle();
        updateIdleAction();
        return withCode(code);
    };
    if (targetHandle != ownHandle && (!isWithinReach(targetHandle) || !canSee(targetHandle))) {
        updateIdleAction();
        return outOfReach(targetHandle);
    }
    if (targetHandle == ownHandle && !item->isUsable()) return refuse(64);
    if ((item->isCollectable() || item->isUsable()) && !item->canBeUsedBy(ownHandle, targetHandle)) return refuse(32);
    // Paid after the refusals above, so a refused use costs no points.
    if (!payActionCost(String("activate"), itemHandle)) return refuse(8);
    if (isMoving()) stopMoving(true);
    if (target->isVehicle()) {
        // The vehicle acts within this call, so nothing may stay pending for a later animation.
        pendingUseTarget = pendingUseItem = EntityHandle();
        return target->getDefaultAction(ownHandle, Entity::handleOption(targetHandle));
    }
    // Stored before the action starts, so the target and item are in place while it plays;
    // clearQueuedActions drops them.
    pendingUseTarget = targetHandle;
    pendingUseItem = itemHandle;
    setAction(kMagic);
    return withCode(0);
}

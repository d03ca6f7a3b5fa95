// The actor's command executor: every order of the lockstep protocol that
// names this actor runs here on every machine on the same tick. Commands come
// from peers, so what a command names is checked against what the acting
// player owns before anything moves.

#include <cmath>

#include "game/core/Appearance.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/world/World.h"

using namespace actornames;

namespace {

/// A position a command may send the actor to: finite and, on a map with an
/// extent, inside it (world units are a quarter of map units).
bool usablePosition(const Vector3& at) {
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z)) return false;
    if (theWorld == nullptr) return false;
    const Box3& bounds = theWorld->map.getBounds();
    if (bounds.x1 <= bounds.x0 || bounds.z1 <= bounds.z0) return true;
    const auto inside = [](float value, std::int32_t low, std::int32_t high) {
        return value * 4.0f >= static_cast<float>(low) && value * 4.0f <= static_cast<float>(high);
    };
    return inside(at.x, bounds.x0, bounds.x1) && inside(at.y, bounds.y0, bounds.y1) &&
           inside(at.z, bounds.z0, bounds.z1);
}

using actorinternal::isWreck;

/// The orders that name a position; one whose position is unusable is dropped whole.
bool carriesPosition(std::uint8_t opcode) {
    return opcode == NetCommand::MoveTo || opcode == NetCommand::AttackPosition || opcode == NetCommand::Disembark;
}

/// Lying loose on the map: placed there and held by nobody.
bool liesOnMap(Entity& item) { return !item.footprint.isZero(); }

/// The opcodes whose reaction delay applies.
bool delayed(std::uint8_t opcode) {
    switch (opcode) {
        case NetCommand::MoveTo:
        case NetCommand::Attack:
        case NetCommand::UseEntity:
        case NetCommand::UseItemOn:
        case NetCommand::GoProne:
        case NetCommand::Crouch:
        case NetCommand::Stand:
        case NetCommand::UseSkillOn:
        case NetCommand::TalkTo:
            return true;
        default:
            return false;
    }
}

/// The opcodes that do something a sneaking actor can be noticed doing; an
/// attack is checked at its impact frame instead.
bool actsVisibly(std::uint8_t opcode) {
    switch (opcode) {
        case NetCommand::MoveTo:
        case NetCommand::UseEntity:
        case NetCommand::UseItemOn:
        case NetCommand::DropItem:
        case NetCommand::GoProne:
        case NetCommand::Crouch:
        case NetCommand::Stand:
        case NetCommand::Reload:
        case NetCommand::TakeItem:
        case NetCommand::UseSkillOn:
        case NetCommand::TalkTo:
        case NetCommand::TransferItem:
        case NetCommand::StealItem:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Actor::executeCommand(const NetCommand& command) {
    if (!canActInTurn()) return;
    // Checked before anything is cleared: a dropped order changes nothing.
    if (carriesPosition(command.opcode) && !usablePosition(command.position)) return;
    clearActions(true);
    ActionResult result = withCode(0);
    HitChance attack;
    attack.failures = 0;
    bool ordered = false;
    const std::uint32_t value = command.value();
    const auto pay = [this, &result](const char* action) {
        if (payActionCost(String(action), EntityHandle())) return true;
        result.code |= 8;
        return false;
    };
    Entity* second = liveEntity(command.secondary);

    switch (command.opcode) {
        case NetCommand::MoveTo:
            queueMove(command);
            ordered = true;
            break;
        case NetCommand::Stop:
            if (itemType == "RobotScurry" && isBurrowable()) setBurrowed(!isBurrowed());
            if (isGunTurret()) setActive(!isActive());
            if (Entity* ride = liveEntity(vehicle); ride != nullptr && ride->isDriver(ownHandle)) {
                ride->stopMoving(true);
            } else {
                stopMoving(true);
            }
            break;
        case NetCommand::Attack:
            // In real time the sentry keeps at the order after the shot.
            if (Entity* brain = liveEntity(attached);
                brain != nullptr && brain->isSentryAI() && theWorld != nullptr && theWorld->turnMode == 0) {
                brain->setUserTarget(command.target, static_cast<std::int32_t>(value));
            }
            queueAttack(command);
            break;
        case NetCommand::UseEntity:
            queueUse(command);
            ordered = true;
            break;
        case NetCommand::UseItemOn:
            queueUseItemOn(command);
            break;
        case NetCommand::DropItem:
            if (pay("drop")) {
                EntityHandle dropped;
                result = dropAny(command.secondary, dropped, static_cast<std::int32_t>(value));
            }
            break;
        case NetCommand::EquipItem:
            result = executeEquip(command.secondary, static_cast<std::int32_t>(value));
            break;
        case NetCommand::UnequipItem:
            if (pay("unEquip")) {
                EntityHandle removed;
                result = unequipItem(command.secondary, removed);
                createNaturalWeapons();
            }
            break;
        case NetCommand::GoProne:
        case NetCommand::Crouch:
        case NetCommand::Stand: {
            const bool prone = command.opcode == NetCommand::GoProne;
            const bool crouch = command.opcode == NetCommand::Crouch;
            if ((prone && !appearanceSupportsPosture(itemType, kProne)) ||
                (crouch && !appearanceSupportsPosture(itemType, kCrouch))) {
                return;
            }
            selectedStance = prone ? 2 : crouch ? 1 : 0;
            queueAction(command);
            break;
        }
        case NetCommand::SetActiveHand:
            setActiveHand(static_cast<std::int32_t>(value));
            break;
        case NetCommand::CycleWeaponMode:
        case NetCommand::SetTargetedShot:
            // Only to an item the actor holds: an actor there would run this same command again.
            if (second != nullptr && !second->isActor() && holdsItem(command.secondary))
                second->executeCommand(command);
            break;
        case NetCommand::EndCharacterTurn:
            setTurnArmourBonus();
            if (theWorld != nullptr) theWorld->endTurn(ownHandle);
            break;
        case NetCommand::SetSentryMode:
        case NetCommand::SetSentryAccuracy:
        case NetCommand::SetSentryLocation:
            if (Entity* brain = liveEntity(attached)) {
                const auto setting = static_cast<std::int32_t>(value);
                if (command.opcode == NetCommand::SetSentryMode) brain->setSentryMode(setting);
                if (command.opcode == NetCommand::SetSentryAccuracy) brain->setSentryAccuracy(setting);
                if (command.opcode == NetCommand::SetSentryLocation) brain->setSentryLocation(setting);
            }
            break;
        case NetCommand::AttackPosition:
            result = checkItemAllowed(getActiveHandSlot(), 0);
            if (result.code != 0) break;
            if (Entity* ride = liveEntity(vehicle); ride != nullptr && ride->isGunner(ownHandle) && activeHand == 0) {
                attack = getHandItem(0).resolve()->attackPosition(command.position, 0);
            } else {
                attack = attackPosition(command.position, 0);
            }
            break;
        case NetCommand::Reload:
            result = reloadActiveWeapon();
            break;
        case NetCommand::GiveItem:
            result = executeGive(command.target, command.secondary, static_cast<std::int32_t>(value));
            break;
        case NetCommand::TakeItem:
            result = executeTake(command.target, command.secondary, static_cast<std::int32_t>(value));
            break;
        case NetCommand::TakeAll:
            if (!mayLootFrom(command.target)) {
                result = withCode(32);
                break;
            }
            result = checkReach(command.target, 0);
            if (result.code == 0) result = takeAllFrom(command.target);
            break;
        case NetCommand::UseSkillOn:
            // The value is stored as the pending skill: only a skill of the table gets that far.
            if (value >= static_cast<std::uint32_t>(Skills::kCount)) {
                result = withCode(64);
            } else {
                result = queueSkill(command);
            }
            ordered = true;
            break;
        case NetCommand::TalkTo:
            result = queueTalk(command);
            ordered = true;
            break;
        case NetCommand::TransferItem:
        case NetCommand::StealItem:
            result = checkReach(command.target, 0);
            if (result.code == 0 && pay("steal")) {
                result = steal(command.target, command.secondary, static_cast<std::int32_t>(value),
                               command.opcode == NetCommand::TransferItem);
            }
            break;
        case NetCommand::SetTrapTimer:
            if (second != nullptr && second->isTrap() && holdsItem(command.secondary)) {
                second->setTrapTimer(Entity::handleOption(ownHandle), static_cast<std::int32_t>(value));
            }
            break;
        case NetCommand::SetTrapCounter:
            // A remote trigger is an ordinary held item that fires through this command too.
            if (second != nullptr && (second->isTrap() || second->isTriggerTrap()) && holdsItem(command.secondary)) {
                second->setTrapCounter(Entity::handleOption(ownHandle), static_cast<std::int32_t>(value));
                // The player's frequency keypad starts from the last one used.
                if (theWorld != nullptr && playerIndex >= 0 &&
                    static_cast<std::size_t>(playerIndex) < theWorld->players.size())
                    theWorld->players[static_cast<std::size_t>(playerIndex)].frequency =
                        static_cast<std::int32_t>(value);
            }
            break;
        case NetCommand::LeaveTurnBased:
            // Leaving the turn order while enemies fight on would strand the
            // unit out of every turn: the fight ends only with none left in it.
            if (theWorld == nullptr) break;
            if (theWorld->hostilesInCombat()) {
                result.code |= 1;
                result.reason = String("enemiesInCombat");
            } else {
                theWorld->endTurnBasedCombat(ownHandle);
            }
            break;
        case NetCommand::StartTurnBased:
            if (theWorld != nullptr) theWorld->beginTurnBasedCombat(ownHandle, true);
            break;
        case NetCommand::Overwatch:
            if (getActionPointFraction() >= 1.0f) {
                if (theWorld != nullptr) theWorld->endTurn(ownHandle);
                result.reason = String("overwatchEnabled");
                setOverwatch(true);
            } else {
                result.code |= 1;
                result.reason = String("overwatchRequiresAP");
            }
            break;
        case NetCommand::CancelTargeting:
            if (theWorld != nullptr && playerIndex >= 0 &&
                static_cast<std::size_t>(playerIndex) < theWorld->players.size()) {
                theWorld->players[static_cast<std::size_t>(playerIndex)].clearMemberLastUsers();
            }
            break;
        case NetCommand::EndSquadTurn:
            setTurnArmourBonus();
            if (theWorld != nullptr) theWorld->endGroupTurn();
            break;
        case NetCommand::Rotate:
            if (value == 0) {
                rotateLeft();
            } else {
                rotateRight();
            }
            break;
        case NetCommand::Disembark:
            if (payActionCost(String("disembark"), ownHandle)) {
                if (Entity* ride = liveEntity(vehicle)) {
                    ride->setExitPoint(command.position);
                    ride->getDefaultAction(ownHandle, Entity::handleOption(EntityHandle()));
                }
            }
            break;
        default:
            // 28 and 36 are reserved; 38 and up are not orders.
            return;
    }
    finishCommand(command, result, attack, ordered);
}

void Actor::finishCommand(const NetCommand& command, ActionResult& result, const HitChance& attack, bool ordered) {
    if (delayed(command.opcode) && nextActionTime <= 0.0f && theWorld != nullptr) {
        const float most = static_cast<float>(sheet.current.derived[Derived::MaxActionPoints]);
        const float delay = theWorld->getRandom().range(0.0f, (15.0f - most) * 0.04f + 0.1f);
        if (delay <= theWorld->tickLength) {
            startNextAction();
        } else {
            nextActionTime = theWorld->nextTickTime + delay;
        }
    }
    if (actsVisibly(command.opcode) && sneakLinkLive() && result.code == 0) {
        const bool sneakSkill =
            command.opcode == NetCommand::UseSkillOn && command.value() == static_cast<std::uint32_t>(Skills::Sneak);
        if (!sneakSkill && checkSneakAction(command).code != 0) {
            setSneaking(false);
            result.reason = String("sneakRevealed");
            if (Entity* brain = liveAttachedBrain(this)) brain->onRevealed();
        }
    }
    Entity* brain = liveEntity(attached);
    if (ordered && brain != nullptr && brain->isSentryAI()) brain->resetSentry();
    if (result.code != 0 || !result.reason.empty()) {
        result.report(ownHandle);
    } else if (attack.failures != 0) {
        CombatResultMessage(ownHandle, attack).post();
    }
    if (brain != nullptr && brain->isBaseAI() && !actionQueue.empty()) startNextAction();
    if (nextEngineThink == 0.0f) updateIdleAction();
}

bool Actor::mayLootFrom(EntityHandle source) {
    Entity* entity = liveEntity(source);
    if (entity == nullptr || source == ownHandle) return false;
    if (isWreck(*entity)) return true;
    // A container is looted through itself and only while unlocked: a peer
    // naming a locked one, or the bare inventory entity some holder owns,
    // would take past the lock or the steal roll.
    if (entity->isContainer()) return entity->getInventoryHandle() != source && !entity->isLocked();
    // The load of the vehicle this character rides is the crew's to take from.
    if (entity->isVehicle() && entity->isOccupant(ownHandle)) return true;
    return entity->isActor() && entity->playerIndex == playerIndex;
}

ActionResult Actor::executeEquip(EntityHandle item, std::int32_t slot) {
    Entity* entity = liveEntity(item);
    if (entity == nullptr) return withCode(4);
    if (inventoryHas(item)) {
        Entity* weapon = liveEntity(getHandItem(slot));
        if (entity->isAmmo() && weapon != nullptr && weapon->isWeapon() && weapon->getMagazineCapacity() > 0) {
            return reloadWeapon(static_cast<std::uint8_t>(slot == 1 ? 1 : 0), item);
        }
        if (!payActionCost(String("equip"), EntityHandle())) return withCode(8);
        EntityHandle taken;
        return equip(item, taken, slot);
    }
    return equipFromOutside(item, slot);
}

ActionResult Actor::equipFromOutside(EntityHandle item, std::int32_t slot) {
    Entity* entity = liveEntity(item);
    if (entity == nullptr) return withCode(4);
    std::int32_t heldIn = -1;
    for (std::int32_t s = 0; s < kSlotCount; ++s) {
        if (equipment[static_cast<std::size_t>(s)] == item) heldIn = s;
    }
    // What another holder has, or what lies out of reach, stays where it is:
    // taking it would leave one item with two owners.
    if (heldIn < 0 && (!entity->isCollectable() || !liesOnMap(*entity) || !isWithinReach(item))) return withCode(4);
    EntityHandle displaced;
    ActionResult result;
    if (heldIn >= 0) {
        EntityHandle removed;
        result = removeFromSlot(heldIn, removed);
        if (result.code != 0) return result;
        result = putInSlot(removed, displaced, slot, 0);
        if (result.code != 0) {
            EntityHandle added;
            addToInventory(removed, added, 1, true);
        } else if (liveEntity(displaced) != nullptr) {
            EntityHandle added;
            addToInventory(displaced, added, 1, true);
        }
    } else {
        EntityHandle taken;
        result = pickUpAndEquip(item, taken, slot, false);
    }
    result.subject = EntityHandle();
    result.focus = EntityHandle();
    return result;
}

ActionResult Actor::executeGive(EntityHandle target, EntityHandle item, std::int32_t count) {
    ActionResult result = checkReach(target, 0);
    if (result.code != 0) return result;
    Entity* receiver = liveEntity(target);
    if (receiver == nullptr || target == ownHandle) return withCode(4);
    // Only the own side, the dead, a wreck or an open container take a gift
    // as it is; anyone else gets it planted, with the roll, or a peer could
    // hand a living enemy an armed mine.
    if (!mayLootFrom(target) && !(receiver->isActor() && receiver->isDead())) {
        if (!payActionCost(String("steal"), EntityHandle())) return withCode(8);
        return steal(target, item, count, true);
    }
    EntityHandle removed;
    result = removeAny(item, removed, count);
    if (result.code != 0) return result;
    result = receiver->addToInventory(removed, count, 0);
    if (result.code != 0) {
        EntityHandle back;
        addToInventory(removed, back, count, true);
    }
    return result;
}

ActionResult Actor::executeTake(EntityHandle source, EntityHandle item, std::int32_t count) {
    // A living enemy is stolen from, with its roll, never simply taken from.
    if (!mayLootFrom(source)) return withCode(32);
    ActionResult result = checkReach(source, 0);
    if (result.code != 0) return result;
    auto* holder = dynamic_cast<Actor*>(source.resolve());
    EntityHandle removed;
    if (holder != nullptr) {
        result = holder->removeAny(item, removed, count);
    } else {
        result = source.resolve()->removeFromInventory(item, count, 0);
        removed = result.subject;
    }
    if (result.code != 0) return result;
    EntityHandle added;
    result = addToInventory(removed, added, count, false);
    if (result.code != 0) source.resolve()->addToInventory(removed, count, 1);
    return result;
}

ActionResult Actor::takeAllFrom(EntityHandle other) {
    ActionResult result;
    Entity* source = liveEntity(other);
    if (source == nullptr || other == ownHandle) return result;
    for (EntityHandle handle : source->getInventory(false)) {
        Entity* item = liveEntity(handle);
        if (item == nullptr) continue;
        const std::int32_t available = item->getCount() - item->getNLCount();
        if (available < 1 || !item->canBeRemoved()) continue;
        result = source->removeFromInventory(handle, available, 0);
        if (result.code != 0) continue;
        const EntityHandle part = result.subject;
        Entity* taken = liveEntity(part);
        const std::int32_t count = taken != nullptr ? taken->getCount() : available;
        EntityHandle added;
        result = addToInventory(part, added, count, false);
        // Refused here, the item stays with its old holder.
        if (result.code != 0) source->addToInventory(part, count, 0);
    }
    return result;
}

bool Actor::isBurrowable() {
    // The floor material under the actor comes with the map's materials; no floor is gravel yet.
    return false;
}

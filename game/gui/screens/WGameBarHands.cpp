// The game bar's two hands: clicks use, switch, reload or cycle; drops move,
// give or drop the item.
#include "engine/map/MapEntity.h"
#include "engine/window/KeyState.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WNumberEntry.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/net/Client.h"

namespace {

/// What every hand handler requires: a selected actor and an item in the slot.
struct HandContext {
    Entity* actor = nullptr;
    Entity* item = nullptr;
};

// Fills both pointers or neither, so callers need to test only context.actor. A null slot, a
// handle liveEntity finds nothing for, or an actor without the kMarked flag gives the empty
// context.
HandContext handContext(EntityHandle actorHandle, WIIBase* slot) {
    HandContext context;
    Entity* actor = liveEntity(actorHandle);
    Entity* item = slot != nullptr ? liveEntity(slot->item) : nullptr;
    if (actor == nullptr || item == nullptr || (actor->mapFlags & MapEntity::kMarked) == 0) return context;
    context.actor = actor;
    context.item = item;
    return context;
}

/// The keypads open centred over the main window.
WWindow* keypadParent(WWindow* bar) {
    // Without a main window the bar's parent serves, and the bar itself only when it has no
    // parent, so the result is never null for a real bar.
    WGameMain* main = WGameMain::current();
    if (main != nullptr) return main;
    return bar->parent() != nullptr ? bar->parent() : bar;
}

// Asks the keyboard at the moment of the call; no modifiers are taken from the mouse event.
bool shiftHeld() { return isKeyDown(key::kLeftShift) || isKeyDown(key::kRightShift); }

}  // namespace

// Drops double clicks and events from any source but the bar's own two hands, then sends button 1
// to useHandItem and button 2 to the mode cycle or the reload.
void WGameBar::onHandMouse(IIMouseEvent* event) {
    if (event == nullptr || event->isDouble != 0) return;
    auto* slot = dynamic_cast<WIIHand*>(event->source);
    if (slot == nullptr || (slot != leftHand && slot != rightHand)) return;
    const HandContext context = handContext(actor, slot);
    if (context.actor == nullptr) return;
    if (event->button == 1) {
        WGameMain* main = WGameMain::current();
        if (main != nullptr && main->squadEquip != nullptr) main->squadEquip->currentItem = slot->item;
        useHandItem(slot);
    } else if (event->button == 2) {
        // As the hand's help says: on the mode's name the next mode, elsewhere a reload.
        if (slot->releasedOnMode && slot->modeCount > 1)
            cycleHandWeapon(slot);
        else
            reloadHandWeapon(slot);
    }
}

// Works on either hand without making it the active one, unlike a left click, which switches to
// the hand first.
void WGameBar::reloadHandWeapon(WIIHand* slot) {
    const HandContext context = handContext(actor, slot);
    if (context.actor == nullptr || !context.item->isWeapon()) return;
    // The order R gives, for the weapon in this hand.
    if (WGameWorld* view = WGameBar::view()) view->cancelTargetModes();
    client.queueReload(context.actor->ownHandle, context.item->ownHandle);
}

void WGameBar::useHandItem(WIIHand* slot) {
    const HandContext context = handContext(actor, slot);
    if (context.actor == nullptr) return;
    const EntityHandle self = context.actor->ownHandle;
    const std::int32_t hand = slot->handIndex;
    // Taken before the switch is queued, and kept for the rest of the method to tell a first click
    // from a second. With hand 0 current, a click on a weapon in hand 1 only queues the switch;
    // once hand 1 is current, the same click queues a reload.
    const bool active = hand == context.actor->getCurrentHand();
    WGameWorld* view = WGameBar::view();
    if (!active) {
        client.queueSetActiveHand(self, static_cast<std::uint32_t>(hand));
        if (view != nullptr) view->cancelTargetModes();
    }
    // The item is read again from the actor's hand, not from the slot. An empty hand ends the
    // click here, with any switch already queued.
    Entity* item = liveEntity(context.actor->getHandItem(hand));
    if (item == nullptr) return;
    // Each path through this block returns, so the reload at the end is reached only by items that
    // are not usable.
    if (item->isUsable()) {
        // The keypads run here, in the input handler, never inside the World's tick.
        if (item->isTriggerTrap()) {
            askTrapFrequency(keypadParent(this), client, self, item->ownHandle);
            return;
        }
        if (item->isTimerTrap()) {
            askTrapTimer(keypadParent(this), client, self, item->ownHandle);
            return;
        }
        // Without a world view no target can be picked, and the click ends with nothing queued for
        // the item.
        if (item->needsUseTarget()) {
            if (view != nullptr) view->beginItemUse();
            return;
        }
        // Switching to a trap only takes it in hand: it is set with a second click.
        if (active || !item->isTrap()) client.queueUseItemOn(self, item->ownHandle, self, false);
        return;
    }
    if (item->isWeapon() && active) client.queueReload(self, item->ownHandle);
}

void WGameBar::cycleHandWeapon(WIIHand* slot) {
    const HandContext context = handContext(actor, slot);
    if (context.actor == nullptr) return;
    // handContext vouches for the slot's item, but the weapon to cycle is the one the actor holds
    // in that hand, so it gets its own null and weapon checks.
    Entity* item = liveEntity(context.actor->getHandItem(slot->handIndex));
    if (item != nullptr && item->isWeapon())
        client.queueCycleWeaponMode(context.actor->ownHandle, item->ownHandle, shiftHeld());
}

// The target tests below are separate, not an else chain, so each must exclude the targets it does
// not mean. A target that matches none of them, such as the hand the drag began on, queues nothing
// through them.
void WGameBar::onHandDrop(IIDragDropEvent* event) {
    if (event == nullptr) return;
    auto* slot = dynamic_cast<WIIHand*>(event->source);
    if (slot == nullptr || (slot != leftHand && slot != rightHand)) return;
    const HandContext context = handContext(actor, slot);
    if (context.actor == nullptr || !context.item->canBeRemoved()) return;
    const EntityHandle self = context.actor->ownHandle;
    const EntityHandle item = context.item->ownHandle;
    WWindow* target = event->target;
    WGameWorld* view = WGameBar::view();
    // The cast gives null for a null target too, so no extra check is needed. The index test keeps
    // a drop on the same hand from queueing an equip.
    if (auto* otherHand = dynamic_cast<WIIHand*>(target);
        otherHand != nullptr && otherHand->handIndex != slot->handIndex)
        client.queueEquipItem(self, item, static_cast<std::uint32_t>(otherHand->handIndex));
    if (view != nullptr && target != nullptr && view->isSelfOrDescendant(target)) {
        // During an item drag the dragged cell holds the pointer, so WGameMain::tick refreshes
        // this pick through pickUnderPointer each frame.
        const EntityHandle under = view->hoveredEntity;
        Entity* receiver = liveEntity(under);
        // The test of getPlayer against null matters: with no player in the view, a receiver
        // without one would otherwise compare equal. Over any other entity, or none, the item is
        // dropped.
        if (receiver != nullptr && playerOf(receiver) == view->getPlayer() && view->getPlayer() != nullptr)
            client.queueGiveItemTo(self, receiver->ownHandle, item, 1);
        else
            client.queueDropItem(self, item, 1);
    }
    // squadEquip is set only while a screen that uses it is open; WGameMain clears it when the
    // screen closes.
    WGameMain* main = WGameMain::current();
    if (main != nullptr && main->squadEquip != nullptr && target != nullptr &&
        main->squadEquip->isSelfOrDescendant(target))
        client.queueUnequipItem(self, item);
    if (auto* tab = dynamic_cast<WSquadMember*>(target); tab != nullptr)
        client.queueGiveItemTo(self, tab->member, item, 1);
}

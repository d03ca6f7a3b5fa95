// The actor's items: three equipment slots (two hands and the armour), the
// inventory child, the moves between them and the ground, the equip rules,
// reach and the trap check made before an item is touched.

#include <algorithm>
#include <cmath>

#include "engine/filemanager/FileManager.h"
#include "game/core/Appearance.h"
#include "game/core/GameData.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/combat/Reason.h"
#include "game/entity/usable/Inventory.h"
#include "game/world/World.h"

namespace {

/// Each rank adds 3 strength to a weapon's requirement test.
constexpr std::int32_t kStrengthTestPerk = 67;
/// Adds 2 more for heavy and energy weapons while standing.
constexpr std::int32_t kStandingHeavyWeaponPerk = 74;

// Code 0 means success to the callers here, which test for code != 0 and pass anything else on.
ActionResult emptyResult() {
    ActionResult result;
    result.code = 0;
    return result;
}

// A rule said no: code 1 with a reason key. Missing items or holders are answered with withCode(4)
// instead, which sets no reason here.
ActionResult refused(const char* reason) {
    ActionResult result = withCode(1);
    result.reason = String(reason);
    return result;
}

// Has to pass before a slot number is cast to an unsigned index, since a negative slot would turn
// into a huge one.
bool validSlot(std::int32_t slot) { return slot >= 0 && slot < Actor::kSlotCount; }

/// The gap between two boxes: the distance of their positions less their
/// widths (map units), kept above zero.
float reachGap(Entity& a, Entity& b) {
    const Vector3 d = a.worldPosition() - b.worldPosition();
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Integer3 sa = a.farCorner - a.position;
    const Integer3 sb = b.farCorner - b.position;
    // Box sizes are in cells of a quarter unit, so a sixteenth of x plus z is the mean half-width
    // in world units. Two boxes of 4 by 4 cells contribute 0.5 each, and at a distance of 3 the
    // gap is 2. Height is not subtracted.
    const float widths = static_cast<float>(sa.x + sa.z + sb.x + sb.z) / 16.0f;
    return std::max(distance - widths, 0.001f);
}

}  // namespace

// The encumbrance messages go through this pointer, so the reporting can be exchanged without
// touching the inventory code.
void (*Actor::reasonReporter)(EntityHandle, const String&) = reportReasonKey;

// ---- Slots ------------------------------------------------------------------------

Entity* Actor::slotEntity(std::int32_t slot) {
    // A bad slot and an empty one both give null; callers that must tell them apart use validSlot
    // first.
    if (!validSlot(slot)) return nullptr;
    const EntityHandle held = equipment[static_cast<std::size_t>(slot)];
    Entity* entity = liveEntity(held);
    // Only a stale link is a change: an empty slot stays as it is.
    if (entity == nullptr && !(held == EntityHandle()))
        equipment.edit()[static_cast<std::size_t>(slot)] = EntityHandle();
    return entity;
}

// Null when the actor has no inventory child. A link to an entity that is gone is cleared on the
// way, as slotEntity does for slots.
Entity* Actor::inventoryEntity() {
    Entity* entity = liveEntity(inventory);
    if (entity == nullptr && !(inventory.get() == EntityHandle())) inventory = EntityHandle();
    return entity;
}

// Sets the running action again after the held items change. An attack in progress is left alone.
void Actor::reselectAction() {
    if (!(currentAction == actornames::kAttack)) setAction(currentAction);
}

// Puts an item that nobody here holds into a slot. What was there comes back in displaced and
// belongs to the caller from then on, who has to stow, drop or remove it. On a refusal the slot is
// unchanged and the new item is still the caller's.
ActionResult Actor::putInSlot(EntityHandle item, EntityHandle& displaced, std::int32_t slot, std::int32_t) {
    if (!validSlot(slot)) return refused("invalidSlot");
    // One holder at a time: an item the actor already carries (or the actor
    // itself) would end up owned twice.
    if (item == ownHandle || isEquipped(item) || inventoryHas(item)) return withCode(4);
    // The item rules are checked here for the armour slot; the hand slots accept an item without
    // this test.
    if (slot == 2) {
        ActionResult allowed = checkItemAllowed(item, 0);
        if (allowed.code != 0) return allowed;
    }
    bool replaced = false;
    if (slotEntity(slot) != nullptr) {
        // An old item that cannot be removed blocks the exchange before anything has changed.
        ActionResult removed = removeFromSlot(slot, displaced);
        if (removed.code != 0) return removed;
        replaced = true;
    }
    // The link is written first, so that the item is already in its slot when onEquipped runs.
    equipment.edit()[static_cast<std::size_t>(slot)] = item;
    if (Entity* entity = liveEntity(item)) entity->onEquipped(ownHandle, slot);
    // removeFromSlot set the action while the slot was empty; it is set once more now that the new
    // item is in place.
    if (replaced) reselectAction();
    return emptyResult();
}

// Emptying an empty slot succeeds and hands back a null handle, so callers must test that removed
// is live before using it.
ActionResult Actor::removeFromSlot(std::int32_t slot, EntityHandle& removed) {
    if (!validSlot(slot)) return refused("invalidSlot");
    Entity* entity = slotEntity(slot);
    // Natural weapons are made with this flag off, and other items may have it off too.
    if (entity != nullptr && !entity->canBeRemoved()) return refused("cannotRemove");
    removed = equipment[static_cast<std::size_t>(slot)];
    // The item is told while the slot still points to it; the link is cleared afterwards.
    if (entity != nullptr) entity->onUnequipped(ownHandle);
    equipment.edit()[static_cast<std::size_t>(slot)] = EntityHandle();
    // The item the mission put in the slot has left it: the actor no longer owns it, and
    // its removal must not take the item along from wherever it went.
    if (equipmentOverride[static_cast<std::size_t>(slot)] == removed)
        equipmentOverride[static_cast<std::size_t>(slot)] = EntityHandle();
    reselectAction();
    return emptyResult();
}

// A dead handle answers code 4, but a live item that is in no slot counts as success and leaves
// removed as the caller set it.
ActionResult Actor::removeEquipped(EntityHandle item, EntityHandle& removed) {
    if (liveEntity(item) == nullptr) return withCode(4);
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (equipment[static_cast<std::size_t>(slot)] == item) return removeFromSlot(slot, removed);
    }
    return emptyResult();
}

// Moves a slot's item into the inventory and puts it back if the inventory refuses it, so a
// failure loses nothing.
ActionResult Actor::unequipToInventory(std::int32_t slot, EntityHandle& item) {
    ActionResult result = removeFromSlot(slot, item);
    if (result.code != 0) return result;
    if (liveEntity(item) == nullptr) return result;
    // The original handle is kept for the way back, because addToInventory replaces item with the
    // handle the inventory answers with.
    EntityHandle taken = item;
    result = addToInventory(taken, item, 1, true);
    if (result.code != 0) {
        // Back where it was, without the armour check: it was worn a moment ago.
        item = taken;
        equipment.edit()[static_cast<std::size_t>(slot)] = taken;
        taken.resolve()->onEquipped(ownHandle, slot);
    }
    return result;
}

ActionResult Actor::unequipItem(EntityHandle item, EntityHandle& out) {
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (equipment[static_cast<std::size_t>(slot)] == item) return unequipToInventory(slot, out);
    }
    return emptyResult();
}

// Hands the removed item to the caller in subject without stowing it. unequipHand, in contrast,
// moves it to the inventory.
ActionResult Actor::unequipItem(std::int32_t slot, std::int32_t) {
    EntityHandle removed;
    ActionResult result = removeFromSlot(slot, removed);
    if (result.code == 0) result.subject = removed;
    return result;
}

// Accepts the two hands only; slot 2 is refused even though it is a valid slot.
ActionResult Actor::unequipHand(std::int32_t hand) {
    if (hand != 0 && hand != 1) return refused("invalidSlot");
    EntityHandle item;
    ActionResult result = unequipToInventory(hand, item);
    if (result.code == 0) result.subject = item;
    return result;
}

// The item must not be held by this actor yet. On success subject names the displaced item, not
// the new one, and the caller has to find a place for it.
ActionResult Actor::equipItem(EntityHandle item, std::int32_t slot, std::int32_t option) {
    EntityHandle displaced;
    ActionResult result = putInSlot(item, displaced, slot, option);
    if (result.code == 0) result.subject = displaced;
    return result;
}

// ---- Inventory ----------------------------------------------------------------------

EntityHandleList Actor::getInventory(bool all) {
    // Without an inventory the list is empty, so callers can loop over it without a test.
    Entity* holder = inventoryEntity();
    return holder != nullptr ? holder->getInventory(all) : EntityHandleList();
}

ActionResult Actor::addToInventory(EntityHandle item, EntityHandle& added, std::int32_t count, bool flag) {
    if (liveEntity(item) == nullptr) {
        print("Tried to add null entity to inventory");
        return withCode(4);
    }
    // A worn item has to leave its slot first; otherwise the actor would hold it in two places.
    if (item == ownHandle || isEquipped(item)) return withCode(4);
    Entity* holder = inventoryEntity();
    if (holder == nullptr) return withCode(4);
    // Load is compared before and after so the message appears when the limit is crossed: going
    // from free to overloaded reports once, and further items picked up while overloaded stay
    // silent.
    const bool before = isOverloaded();
    ActionResult result = holder->addToInventory(item, count, flag ? 1 : 0);
    if (result.code != 0) return result;
    // The inventory decides which handle stands for the item afterwards, so the pick-up notice
    // goes to added and not to item.
    added = result.subject;
    if (Entity* part = liveEntity(added)) part->onPickedUp(ownHandle);
    if (!before && isOverloaded()) reasonReporter(ownHandle, String("encumbered"));
    result.focus = EntityHandle();
    return result;
}

ActionResult Actor::addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) {
    EntityHandle added;
    return addToInventory(item, added, count, option != 0);
}

// Mirror of addToInventory: the message appears when the removal ends an overload. The removed
// part gets its own handle in removed, belongs to nobody here, and must be placed by the caller.
ActionResult Actor::removeFromInventory(EntityHandle item, EntityHandle& removed, std::int32_t count) {
    Entity* holder = inventoryEntity();
    if (holder == nullptr) return withCode(4);
    const bool before = isOverloaded();
    ActionResult result = holder->removeFromInventory(item, count, 0);
    if (result.code != 0) return result;
    removed = result.subject;
    if (Entity* part = liveEntity(removed)) part->onDropped(ownHandle);
    if (before && !isOverloaded()) reasonReporter(ownHandle, String("encumberedNot"));
    result.focus = EntityHandle();
    return result;
}

ActionResult Actor::removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t) {
    EntityHandle removed;
    return removeFromInventory(item, removed, count);
}

// ---- Moves ------------------------------------------------------------------------

/// An item that fits nowhere goes; the item's own line names it.
static void destroyUnstowable(Entity& item) {
    item.print("destroying item that failed invAdd");
    item.remove();
}

/// A displaced item goes into the inventory; one that fits nowhere is destroyed.
static void stowDisplaced(Actor& actor, EntityHandle displaced) {
    // Nothing was displaced from an empty slot, so there is nothing to stow.
    Entity* entity = liveEntity(displaced);
    if (entity == nullptr) return;
    EntityHandle added;
    if (actor.addToInventory(displaced, added, 1, true).code != 0) destroyUnstowable(*entity);
}

// Moves one unit from the inventory to a slot. It has to leave the inventory first, because
// putInSlot refuses an item the inventory still holds.
ActionResult Actor::equip(EntityHandle item, EntityHandle& taken, std::int32_t slot) {
    // An item that cannot be transferred is left where it is and the call still reports success,
    // with taken unchanged.
    if (Entity* entity = liveEntity(item); entity != nullptr && !entity->isTransferable()) return emptyResult();
    // One unit is taken, so a stack of three leaves two behind, and taken is the handle to use
    // from here on.
    ActionResult result = removeFromInventory(item, taken, 1);
    if (result.code != 0) return result;
    EntityHandle displaced;
    result = putInSlot(taken, displaced, slot, 0);
    // The slot refused: the unit returns to the inventory, or is destroyed if that fails as well.
    // The caller gets the slot's refusal, not the outcome of the return.
    if (result.code != 0) {
        EntityHandle back;
        if (addToInventory(taken, back, 1, true).code != 0 && liveEntity(taken) != nullptr) {
            destroyUnstowable(*taken.resolve());
        }
        return result;
    }
    // The old item is stowed after the new one is in place, so a refused exchange never moves it.
    stowDisplaced(*this, displaced);
    return result;
}

ActionResult Actor::equip(EntityHandle item, std::int32_t slot, std::int32_t) {
    EntityHandle taken;
    ActionResult result = equip(item, taken, slot);
    if (result.code == 0) result.subject = taken;
    return result;
}

ActionResult Actor::dropItem(EntityHandle item, EntityHandle& dropped, std::int32_t count) {
    ActionResult result = removeFromInventory(item, dropped, count);
    if (result.code == 0 && theWorld != nullptr) {
        // When no count was asked for, the amount the inventory reported as removed is laid down
        // instead. The World may answer with another handle, which replaces dropped.
        dropped = theWorld->dropItemAt(dropped, count > 0 ? count : result.amount, worldPosition());
    }
    return result;
}

ActionResult Actor::dropItem(EntityHandle item, std::int32_t) {
    EntityHandle dropped;
    ActionResult result = dropItem(item, dropped, 0);
    if (result.code == 0) result.subject = dropped;
    return result;
}

ActionResult Actor::dropFromSlot(std::int32_t slot, EntityHandle& dropped) {
    ActionResult result = removeFromSlot(slot, dropped);
    // An empty slot also reports success, so the handle is tested before it is put on the ground.
    if (result.code == 0 && theWorld != nullptr && liveEntity(dropped) != nullptr) {
        dropped = theWorld->dropItemAt(dropped, 1, worldPosition());
    }
    return result;
}

// Stricter than removeEquipped: an item that is in no slot is an error here.
ActionResult Actor::dropEquipped(EntityHandle item, EntityHandle& dropped) {
    if (liveEntity(item) == nullptr) return withCode(4);
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (equipment[static_cast<std::size_t>(slot)] == item) return dropFromSlot(slot, dropped);
    }
    return withCode(4);
}

// Slots are searched before the inventory. For an equipped item the count is not used.
ActionResult Actor::dropAny(EntityHandle item, EntityHandle& dropped, std::int32_t count) {
    if (isEquipped(item)) return dropEquipped(item, dropped);
    if (inventoryHas(item)) return dropItem(item, dropped, count);
    return withCode(4);
}

// The actor owns its barter inventory, so a replaced one is removed. Setting the same handle again
// must not remove the entity still in use, hence the comparison.
void Actor::setBarterInventoryHandle(EntityHandle handle) {
    if (Entity* previous = liveEntity(barterInventory); previous != nullptr && barterInventory != handle)
        previous->remove();
    barterInventory = handle;
}

ActionResult Actor::removeAny(EntityHandle item, EntityHandle& removed, std::int32_t count) {
    if (inventoryHas(item)) return removeFromInventory(item, removed, count);
    if (!isEquipped(item)) return withCode(4);
    // Part of a stack in a slot: the part leaves, the rest stays where it is held.
    Entity* held = liveEntity(item);
    // With 10 units in the slot and a count of 3, three are split off and seven stay equipped. A
    // count of 0, or of 10 and more, skips this and takes the whole item.
    if (held != nullptr && count > 0 && count < held->getCount()) {
        if (!held->canBeRemoved()) return refused("cannotRemove");
        removed = held->splitStack(count);
        // A split that gave no separate item falls through to removing the whole stack.
        if (liveEntity(removed) != nullptr && removed != item) return emptyResult();
    }
    return removeEquipped(item, removed);
}

// Checks reach first, then the trap, and only then takes the item off the map, so a refusal by
// either leaves it lying where it is.
ActionResult Actor::pickUpItem(EntityHandle item, EntityHandle& taken, std::int32_t count, bool skipReach) {
    if (!skipReach && !isWithinReach(item)) return outOfReach(item);
    EntityHandle target = item;
    ActionResult result = checkTrapOn(target);
    if (result.code != 0 || theWorld == nullptr) return result;
    EntityHandle part = theWorld->takeItemFromMap(item, count);
    // The position is noted before the inventory gets the item, so a refused one can be laid back
    // where it was found.
    const Vector3 lay = liveEntity(part) != nullptr ? part.resolve()->worldPosition() : worldPosition();
    result = addToInventory(part, taken, count, false);
    if (result.code != 0 && liveEntity(part) != nullptr) {
        // After a refusal taken names the item on the ground, although the result is still the
        // inventory's refusal.
        taken = theWorld->dropItemAt(part, count, lay);
    }
    return result;
}

// Same order of checks as pickUpItem, but for one unit that goes straight into a slot. If the slot
// refuses, the unit returns to the ground at its own position.
ActionResult Actor::pickUpAndEquip(EntityHandle item, EntityHandle& taken, std::int32_t slot, bool skipReach) {
    if (!skipReach && !isWithinReach(item)) return outOfReach(item);
    EntityHandle target = item;
    ActionResult result = checkTrapOn(target);
    if (result.code != 0 || theWorld == nullptr) return result;
    taken = theWorld->takeItemFromMap(item, 1);
    EntityHandle displaced;
    result = putInSlot(taken, displaced, slot, 0);
    if (result.code != 0) {
        if (Entity* part = liveEntity(taken)) taken = theWorld->dropItemAt(taken, 1, part->worldPosition());
        return result;
    }
    // The old item goes to the inventory, not to the ground, and is destroyed if it does not fit.
    stowDisplaced(*this, displaced);
    return result;
}

// Lets go of the item in a hand and refills the hand from a like stack. The released item comes
// back in spent for the caller to deal with.
ActionResult Actor::releaseHandItem(std::int32_t hand, EntityHandle& spent) {
    EntityHandle held = getHandItem(hand);
    Entity* heldEntity = liveEntity(held);
    if (heldEntity == nullptr) return withCode(4);
    EntityHandle replacement;
    for (EntityHandle handle : getInventory(false)) {
        Entity* like = liveEntity(handle);
        if (like == nullptr || !like->canMergeWith(held)) continue;
        EntityHandle unit;
        if (removeFromInventory(handle, unit, 1).code == 0) {
            // The unit from the stack is destroyed because a duplicate of the held item takes its
            // place. The total stays right: one held and four carried become one spent, one new in
            // hand and three carried.
            if (Entity* removed = liveEntity(unit)) removed->remove();
            replacement = heldEntity->duplicate();
        }
        // The search ends at the first matching stack, whether or not a unit came out of it.
        break;
    }
    ActionResult result = removeEquipped(held, spent);
    if (Entity* copy = liveEntity(replacement)) {
        // The duplicate was made from an item in use, so its applied mark has to be cleared before
        // it is equipped.
        copy->setBeenApplied(false);
        EntityHandle ignored;
        // A hand that kept its item cannot take the copy: it is stowed, not lost.
        if (putInSlot(replacement, ignored, hand, 0).code != 0) stowDisplaced(*this, replacement);
    }
    return result;
}

// ---- Hands and queries ------------------------------------------------------------

void Actor::setActiveHand(std::int32_t hand) {
    if (hand != 0 && hand != 1) return;
    activeHand = static_cast<std::uint8_t>(hand);
    reselectAction();
}

void Actor::toggleActiveHand() {
    // Unlike setActiveHand, toggling leaves an action in progress alone and sets it again only
    // when idle.
    activeHand = activeHand == 0 ? 1 : 0;
    if (isIdle()) reselectAction();
}

EntityHandle Actor::getHandItem(std::int32_t slot) {
    if (!validSlot(slot)) return EntityHandle();
    // The armour slot has no natural substitute and returns its link as it is, even if null. An
    // empty hand 0 gives the punch and an empty hand 1 the kick.
    if (slot == 2) return equipment[2];
    if (slotEntity(slot) != nullptr) return equipment[static_cast<std::size_t>(slot)];
    return slot == 0 ? punchWeapon : kickWeapon;
}

bool Actor::isEquipped(EntityHandle item) {
    // Without this test a null handle would match the link of an empty slot and count as equipped.
    if (liveEntity(item) == nullptr) return false;
    return std::find(equipment.begin(), equipment.end(), item) != equipment.end();
}

bool Actor::isEquippedByName(const String& tag) {
    // An empty tag would otherwise match items that carry no tag.
    if (tag.empty()) return false;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (Entity* entity = slotEntity(slot); entity != nullptr && entity->getTagName() == tag) return true;
    }
    return false;
}

bool Actor::inventoryHas(EntityHandle item) {
    Entity* holder = inventoryEntity();
    return holder != nullptr && holder->holdsItem(item);
}

bool Actor::inventoryHasByName(const String& tag) {
    Entity* holder = inventoryEntity();
    return holder != nullptr && holder->findItemNamed(tag);
}

// Adds the units in the slots to those in the inventory: 20 carried and one in hand give 21. If
// the sample is gone, the slots cannot be compared and the inventory's count is returned alone.
std::int32_t Actor::countMatching(EntityHandle kind) {
    Entity* holder = inventoryEntity();
    std::int32_t total = holder != nullptr ? holder->countMatching(kind) : 0;
    Entity* sample = liveEntity(kind);
    if (sample == nullptr) return total;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        Entity* entity = slotEntity(slot);
        if (entity != nullptr && sample->canMergeWith(equipment[static_cast<std::size_t>(slot)])) {
            total += entity->getCount();
        }
    }
    return total;
}

float Actor::getWeight() {
    const std::uint64_t epoch = helditems::epoch();
    // The kept sum is valid for one epoch and one World; a change of either forces a new sum.
    if (epoch == carriedWeightEpoch_ && theWorld == carriedWeightWorld_) return carriedWeight_;
    const float total = sumCarriedWeight();
    // Kept only when working it out changed nothing it reads (the inventory's
    // clean-up, a stale link cleared) and every part weighs by held fields.
    if (helditems::epoch() != epoch) return total;
    // Looked up directly and not through inventoryEntity, so that this check does not itself clear
    // a link.
    Entity* holder = liveEntity(inventory);
    if (holder != nullptr && (holder == this || !holder->weighsByHeldFields())) return total;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        Entity* entity = liveEntity(equipment[static_cast<std::size_t>(slot)]);
        // Something that weighs by other means could change without moving the epoch, so the sum
        // is returned but not kept. The same goes for an actor that is linked to itself.
        if (entity != nullptr && (entity == this || !entity->weighsByHeldFields())) return total;
    }
    carriedWeight_ = total;
    carriedWeightEpoch_ = epoch;
    carriedWeightWorld_ = theWorld;
    return total;
}

// Counts the inventory and the three slots. The natural weapons are in neither, so they add no
// weight.
float Actor::sumCarriedWeight() {
    Entity* holder = inventoryEntity();
    float total = holder != nullptr ? holder->getWeight() : 0.0f;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (Entity* entity = slotEntity(slot)) total += entity->getWeight();
    }
    return total;
}

// ---- Rules ------------------------------------------------------------------------

ActionResult Actor::checkItemAllowed(EntityHandle item, std::int32_t) {
    // The handle must name an existing entity, because the result is used without a test.
    Entity* entity = item.resolve();
    if (!raceSupportsItemType(itemType, entity->itemType, posture)) return refused("itemNotAllowed");
    bool meets = false;
    if (entity->isWeapon()) {
        Attributes& current = sheet.current;
        const std::int32_t strength = current.stats[Stats::Strength];
        std::int32_t bonus = 3 * current.perks[kStrengthTestPerk];
        const String& skill = entity->getCurrentWeaponMode().weaponSkill;
        if (isStanding() && current.perks[kStandingHeavyWeaponPerk] > 0 &&
            (skill == "bigGuns" || skill == "energyWeapons")) {
            bonus += 2;
        }
        // meetsRequirements reads the strength from this sheet, so the bonus is lent to it for the
        // call and taken back on the next line. With strength 5, two ranks of the first perk and
        // the standing bonus for a heavy weapon, the test sees 5 + 6 + 2 = 13. A return between
        // these lines would leave the raised value behind.
        current.stats[Stats::Strength] = strength + bonus;
        meets = entity->meetsRequirements(ownHandle);
        current.stats[Stats::Strength] = strength;
    } else {
        meets = entity->meetsRequirements(ownHandle);
    }
    if (!meets) return refused("badRequirements");
    if (entity->isBroken()) return refused("brokenItem");
    if (item.index != 0) {
        // A crippled arm matters for the item that already sits in that hand. The punch depends on
        // the left arm, and the kick on both legs.
        if (equipment[0] == item && isLeftArmCrippled(false)) return refused("leftArmBroken");
        if (equipment[1] == item && isRightArmCrippled(false)) return refused("rightArmBroken");
        if (item == punchWeapon && isLeftArmCrippled(false)) return refused("leftArmBroken");
        if (item == kickWeapon && (isLeftLegCrippled(false) || isRightLegCrippled(false))) {
            return refused("legBroken");
        }
    }
    return emptyResult();
}

// The short reach used for picking things up, at most one unit between the boxes. An entity
// without a footprint is out of reach.
bool Actor::isWithinReach(EntityHandle target) {
    Entity* entity = liveEntity(target);
    if (entity == nullptr || entity->footprint.isZero()) return false;
    return reachGap(*this, *entity) <= 1.0f;
}

// The longer reach: up to four units, but the target must also be seen. At a gap of 3 this can
// pass while isWithinReach fails.
ActionResult Actor::checkReach(EntityHandle target, std::int32_t) {
    Entity* entity = liveEntity(target);
    if (entity != nullptr && reachGap(*this, *entity) <= 4.0f && canSee(target)) return emptyResult();
    return refused("outOfRange");
}

// Run before an item is touched; a result other than 0 stops the caller. The first touch of a
// trapped item tries to detect the trap, and a found one is remembered in trapFound. Touching that
// same item again sets the trap off.
ActionResult Actor::checkTrapOn(EntityHandle& target) {
    Entity* entity = target.resolve();
    if (!entity->isLinkedToTrap()) return emptyResult();
    EntityHandle trapHandle = entity->trapLink;
    Entity* trap = trapHandle.resolve();
    if (target == trapFound) {
        // The trap is moved to the actor before it goes off, and its box and map cells must follow
        // before detonate runs.
        trap->setWorldPosition(worldPosition());
        const Vector3 foot = worldPosition() + trap->drawingOffset;
        // Four cells make one unit, and the cast drops the fraction: 10.6 becomes cell 42.
        const Integer3 corner(static_cast<std::int32_t>(foot.x * 4.0f), static_cast<std::int32_t>(foot.y * 4.0f),
                              static_cast<std::int32_t>(foot.z * 4.0f));
        // The far corner moves by the same step as the near one, which keeps the box size: with
        // corners at 10 and 14 and a new corner at 42, it becomes 46. This has to happen before
        // position is overwritten.
        trap->farCorner = trap->farCorner + (corner - trap->position);
        trap->position = corner;
        trap->updateMapCells();
        trap->detonate();
        ActionResult result = refused("trapBooby");
        result.subject = trapHandle;
        return result;
    }
    // Both outcomes refuse the touch; the reason tells the caller whether the trap was noticed.
    // Only one target is remembered, so a newly found trap replaces the earlier one.
    const bool found = trap->detectTrap(ownHandle);
    if (found) trapFound = target;
    ActionResult result = refused(found ? "trapFound" : "trapBooby");
    result.subject = trapHandle;
    return result;
}

// ---- Respawn hand-over ------------------------------------------------------------

namespace {

/// Every item of the other's inventory, whatever its flags, moves to the heir.
void moveWholeInventory(Actor& heir, EntityHandle other) {
    Entity* source = liveEntity(other);
    // Moving an inventory into itself is ruled out here.
    if (source == nullptr || other == heir.getHandle()) return;
    for (EntityHandle handle : source->getInventory(false)) {
        Entity* item = liveEntity(handle);
        if (item == nullptr) continue;
        // The whole stack leaves in one step. The handle and count used afterwards are those of
        // the removed part, not of the original item.
        ActionResult out = source->removeFromInventory(handle, item->getCount(), 0);
        if (out.code != 0) continue;
        const EntityHandle part = out.subject;
        Entity* moved = liveEntity(part);
        if (moved == nullptr) continue;
        const std::int32_t units = moved->getCount();
        EntityHandle added;
        // Refused here, the item stays with its old holder.
        if (heir.addToInventory(part, added, units, true).code != 0) source->addToInventory(part, units, 1);
    }
}

}  // namespace

// Gives this actor the other's belongings. Its own equipment and inventory are destroyed first,
// then the other's inventory is moved, then the slots one by one.
void Actor::takeOverEquipment(EntityHandle other) {
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        EntityHandle removed;
        // A slot that refuses removal leaves removed null, so its item stays in place and is not
        // destroyed.
        removeFromSlot(slot, removed);
        if (Entity* entity = liveEntity(removed)) entity->remove();
    }
    if (auto* holder = dynamic_cast<Inventory*>(inventoryEntity())) holder->clearInventory();
    moveWholeInventory(*this, other);
    Entity* source = liveEntity(other);
    if (source == nullptr) return;
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        // The other holder gives up the item before it is placed here, so it never has two owners.
        EntityHandle item = source->unequipItem(slot, 0).subject;
        if (liveEntity(item) == nullptr) continue;
        EntityHandle ignored;
        // The item goes to the same slot if possible, otherwise into the inventory with its full
        // count, and is destroyed if neither takes it.
        if (putInSlot(item, ignored, slot, 0).code != 0) {
            EntityHandle added;
            if (addToInventory(item, added, item.resolve()->getCount(), true).code != 0) item.resolve()->remove();
        }
    }
}

// Runs the take-off and put-on notices again without changing the slots. All items are taken off
// before the first is put back, so none is applied on top of another's old effect.
void Actor::reapplyEquipment() {
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (Entity* entity = slotEntity(slot)) entity->onUnequipped(ownHandle);
    }
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (Entity* entity = slotEntity(slot)) entity->onEquipped(ownHandle, slot);
    }
}

// ---- Natural weapons --------------------------------------------------------------

namespace {

/// Replaces the natural weapon with a new one from the folder's template.
void makeNaturalWeapon(Actor& actor, EntityHandle& weapon, std::int32_t index, const std::vector<String>& names,
                       const char* folder, const char* what) {
    // A bad index is logged and the old weapon stays; it is removed only once a template name is
    // known.
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
        actor.print("Incorrect %s entity returned for %s, race %s", what, actor.getDisplayName().c_str(),
                    actor.getRaceType().c_str());
        return;
    }
    if (Entity* old = liveEntity(weapon)) old->remove();
    weapon = createEntityFromFile(FileManager::makePath(String("entities/weapons/") + folder,
                                                        names[static_cast<std::size_t>(index)], String(".ent")),
                                  -1);
    if (Entity* made = liveEntity(weapon)) {
        // Keeps removeFromSlot from ever taking a natural weapon away.
        made->setCanBeRemoved(false);
    } else {
        // If the template could not be created, the handle is reset so that it does not point to
        // something unusable.
        weapon = EntityHandle();
    }
}

}  // namespace

void Actor::createNaturalWeapons() {
    const GameData& data = gameData();
    // Both indices are asked for before either weapon is replaced, so the lookups still see the
    // old pair.
    const std::int32_t punch = data.getPunchEntityIndex(ownHandle);
    const std::int32_t kick = data.getKickEntityIndex(ownHandle);
    makeNaturalWeapon(*this, punchWeapon, punch, data.punchEntities, "Punches/", "punch");
    makeNaturalWeapon(*this, kickWeapon, kick, data.kickEntities, "Kicks/", "kick");
}

// The weapon's magazine: loading, unloading, firing and the queries that
// follow the loaded ammunition; equipping fills it, unequipping empties it.

#include <algorithm>

#include "common/CommandLine.h"
#include "engine/math/Saturate.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/Weapon.h"
#include "game/world/World.h"

namespace {

// Builds a failure that carries a reason. loadAmmo passes an empty reason with kNothing when the
// rounds could not be moved.
ActionResult refused(std::int32_t code, const char* reason) {
    ActionResult result;
    result.code = code;
    result.reason = String(reason);
    return result;
}

}  // namespace

Entity* Weapon::loadedEntity() {
    // The pointer is for immediate use. Code that removes entities or moves rounds must call this
    // again, as loadAmmo does.
    Entity* entity = liveEntity(loadedAmmo);
    // Only a stale link is a change: an unloaded weapon stays as it is.
    if (entity == nullptr && !(loadedAmmo.get() == EntityHandle())) loadedAmmo = EntityHandle();
    return entity;
}

std::int32_t Weapon::getAmmoCount() {
    Entity* loaded = loadedEntity();
    return loaded != nullptr ? loaded->getCount() : 0;
}

EntityHandle Weapon::splitStack(std::int32_t wanted) {
    // Decided before the base class splits the stack, since the split may change count.
    const bool whole = wanted >= count;
    const EntityHandle part = Collectable::splitStack(wanted);
    // The copy carries a copy of the magazine; unless the whole stack moved,
    // the rounds are already counted in this one.
    auto* copy = dynamic_cast<Weapon*>(liveEntity(part));
    if (whole || copy == nullptr || copy == this) return part;
    if (Entity* magazine = copy->loadedEntity()) {
        // The copy lets go of its magazine before that entity is removed, so it isn't left with a
        // link to something gone.
        copy->loadedAmmo = EntityHandle();
        magazine->remove();
    }
    return part;
}

bool Weapon::canFire() {
    if (freeAmmunition()) return true;
    const WeaponMode& m = mode();
    if (m.enabled == 0) return false;
    // A mode that uses no rounds can fire with an empty magazine or none, but a disabled mode has
    // already been turned down.
    if (m.ammoUsage <= 0) return true;
    // A burst may start with fewer rounds than it uses.
    return getAmmoCount() > 0;
}

bool Weapon::consumeAmmo() {
    if (freeAmmunition()) return true;
    // A short burst is allowed: with three rounds left and a mode that uses five, canFire agrees
    // and the count below goes to 0, not to -2.
    if (!canFire() || mode().enabled == 0) return false;
    // The empty stack stays in the magazine until the next load or unload.
    if (Entity* loaded = loadedEntity()) loaded->setCount(std::max(loaded->getCount() - mode().ammoUsage, 0));
    return true;
}

EntityHandle Weapon::findAmmo(const EntityHandleList& items) {
    if (ammoType == "None" || items.empty()) return EntityHandle();
    Entity* loaded = loadedEntity();
    // An empty magazine takes any ammunition of the weapon's type, while one with rounds left
    // takes only what merges with them. The first match in list order is returned, not the largest
    // stack.
    const bool empty = loaded == nullptr || loaded->getCount() == 0;
    for (EntityHandle item : items) {
        Entity* entity = liveEntity(item);
        if (entity == nullptr || !entity->isAmmo() || entity->getAmmoType() != ammoType) continue;
        if (empty || loaded->canMergeWith(item)) return item;
    }
    return EntityHandle();
}

ActionResult Weapon::loadAmmo(EntityHandle ammo, EntityHandle user) {
    ActionResult result;
    result.code = 0;
    Entity* given = liveEntity(ammo);
    if (given == nullptr || !given->isAmmo()) {
        result.code |= 0x20;
        return result;
    }
    Entity* loaded = loadedEntity();
    if (loaded == nullptr || !loaded->canMergeWith(ammo)) {
        // Checked before unloading, so offering the wrong ammunition leaves the present magazine
        // in place.
        if (given->getAmmoType() != ammoType || ammoType == "None") return refused(1, "wrongAmmo");
        unloadAmmo(user, true);
        // Rounds that found no place in the inventory stay loaded.
        if (loadedEntity() != nullptr) return refused(ActionResult::kNothing, "");
    }
    // Measured after any unloading, so a swapped magazine counts as empty. With capacity 10, 7
    // rounds loaded and 20 offered, the room is 3 and 3 are taken. An overfull magazine gives
    // negative room and ends as "weaponFull".
    const std::int64_t room = static_cast<std::int64_t>(magazineCapacity) - getAmmoCount();
    const std::int32_t take = saturateToInt32(std::min<std::int64_t>(given->getCount(), room));
    if (take <= 0) return refused(1, "weaponFull");

    // The rounds leave the inventory first; only what actually left is loaded.
    Entity* holder = liveEntity(user);
    if (holder == nullptr) return refused(ActionResult::kNothing, "");
    const ActionResult removed = holder->removeFromInventory(ammo, take, 0);
    Entity* piece = removed.code == 0 ? liveEntity(removed.subject) : nullptr;
    if (piece == nullptr) return refused(ActionResult::kNothing, "");
    // Looked up again because the earlier pointer may refer to a stack that unloadAmmo has since
    // taken out of the magazine.
    loaded = loadedEntity();
    if (loaded == nullptr) {
        loadedAmmo = removed.subject;
    } else {
        // The rounds are added to the loaded stack and the piece is then removed, otherwise the
        // same rounds would exist twice.
        loaded->setCount(saturateToInt32(static_cast<std::int64_t>(loaded->getCount()) + piece->getCount()));
        piece->remove();
    }
    // Event 1 is for the weapon in hand 0; in any other case, including a weapon in neither hand,
    // event 2 is played.
    holder->playSoundEvent(holder->getHandItem(0) == ownHandle ? 1 : 2);
    return result;
}

EntityHandle Weapon::unloadAmmo(EntityHandle user, bool toInventory) {
    Entity* loaded = loadedEntity();
    if (loaded == nullptr) return EntityHandle();
    // The handle is kept aside because loadedAmmo is cleared before the return.
    const EntityHandle held = loadedAmmo;
    // A used-up stack is destroyed and not handed back, so a returned handle always had rounds in
    // it.
    if (loaded->getCount() <= 0) {
        loadedAmmo = EntityHandle();
        loaded->remove();
        return EntityHandle();
    }
    if (toInventory) {
        Entity* holder = liveEntity(user);
        // Rounds with nowhere to go stay in the magazine rather than vanish.
        if (holder == nullptr || holder->addToInventory(held, loaded->getCount(), 0).code != 0) return EntityHandle();
    }
    loadedAmmo = EntityHandle();
    // Without toInventory the stack is now attached to nothing here, and the caller has to place
    // it. A null return can mean an empty magazine or an inventory that refused, so loadAmmo
    // checks the magazine itself.
    return held;
}

String Weapon::getImpactFX() {
    Entity* loaded = loadedEntity();
    const String fx = loaded != nullptr ? loaded->getImpactFX() : String();
    // The ammunition's own effect wins, and the mode's is used when nothing is loaded or the
    // ammunition names none.
    return fx.empty() ? mode().impactFx : fx;
}

String Weapon::getImpactSound() {
    Entity* loaded = loadedEntity();
    const String sound = loaded != nullptr ? loaded->getImpactSound() : String();
    return sound.empty() ? mode().impactSoundFx : sound;
}

String Weapon::getDamageBaseType() {
    // A weapon that takes ammunition reports no base type while unloaded; its default applies only
    // to ammoType "None".
    if (ammoType == "None") return defaultBaseDamageType;
    Entity* loaded = loadedEntity();
    return loaded != nullptr ? loaded->getDamageBaseType() : String();
}

String Weapon::getDamageSpecialType() {
    // The order is the reverse of the base type: the weapon's own special type wins, and the
    // ammunition is asked only when that is "None".
    if (defaultSpecialDamageType != "None") return defaultSpecialDamageType;
    Entity* loaded = loadedEntity();
    return loaded != nullptr ? loaded->getDamageSpecialType() : String();
}

String Weapon::getAmmoVariant() {
    Entity* loaded = ammoType != "None" ? loadedEntity() : nullptr;
    return loaded != nullptr ? loaded->getAmmoVariant() : defaultAmmoVariant;
}

float Weapon::getWeight() {
    Entity* loaded = loadedEntity();
    return Collectable::getWeight() + (loaded != nullptr ? loaded->getWeight() : 0.0f);
}

bool Weapon::weighsByHeldFields() {
    Entity* loaded = liveEntity(loadedAmmo);
    // A weapon loaded with itself would weigh for ever.
    return loaded == nullptr || (loaded != this && loaded->weighsByHeldFields());
}

void Weapon::collectAttached(EntityHandleList& list) {
    Collectable::collectAttached(list);
    // loadedEntity has just cleared a stale link, so only a live magazine gets on the list.
    if (loadedEntity() != nullptr) list.push_back(loadedAmmo);
}

void Weapon::onEquipped(EntityHandle character, std::int32_t slot) {
    if (effectApplied) return;
    Collectable::onEquipped(character, slot);
    // The base class decides whether equipping took effect. If the flag is still off, neither the
    // inventory nor the magazine is touched.
    if (!effectApplied) return;
    Entity* holder = liveEntity(character);
    if (holder == nullptr) return;
    const EntityHandle ammo = findAmmo(holder->getInventory(true));
    // The result is not checked: if loading fails, the weapon is still equipped and its mode is
    // still chosen.
    if (!ammo.isNull()) loadAmmo(ammo, character);
    selectBestMode();
}

void Weapon::onUnequipped(EntityHandle character) {
    if (!effectApplied) return;
    Collectable::onUnequipped(character);
    // If the inventory won't take the rounds, they stay loaded in the unequipped weapon.
    unloadAmmo(character, true);
    effectApplied = false;
}

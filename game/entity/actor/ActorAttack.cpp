// The attacking side of the actor: the checks and starters that prepare
// currentAttack and start the attack animation, and the weapon actions
// around them. The attack itself is resolved at the animation's impact frame.

#include <algorithm>
#include <cstdint>

#include "game/core/Tables.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/combat/Attack.h"
#include "game/world/World.h"

namespace {

constexpr std::int64_t kRecentRunMs = 10000;

// Zero failures alone does not prove that an attack began: attackEntity also returns this after
// the item check refused, because that refusal has already been reported.
HitChance allZero() {
    HitChance r;
    r.failures = 0;
    return r;
}

/// The loaded rounds, at most what one attack of the current mode uses.
std::int32_t roundsFor(Entity* weapon) {
    if (weapon == nullptr) return 0;
    // With 3 rounds loaded and a mode that uses 5, the attack gets 3; with 30 loaded it gets 5.
    return std::min(weapon->getAmmoCount(), weapon->getCurrentWeaponMode().ammoUsage);
}

}  // namespace

void Actor::faceTowards(const Vector3& point) {
    // A point at the actor's own position gives a zero-length difference, which has no direction
    // to normalise, so the old facing stays.
    if (point == worldPosition()) return;
    orientation.setLookAlong((point - worldPosition()).normalised());
    updateDirectionFrame();
}

HitChance Actor::canAttackEntity(EntityHandle target, std::int32_t allowGone) {
    Entity* entity = theWorld->lookup(target);
    return checkLineOfFire(ownHandle, target, entity->worldPosition(), getActiveHandSlot(), String(), false,
                           allowGone != 0);
}

// With a null target the line of fire is tested against the bare position. The second parameter is
// ignored.
HitChance Actor::canAttackPosition(const Vector3& position, std::int32_t) {
    return checkLineOfFire(ownHandle, EntityHandle(), position, getActiveHandSlot(), String(), false, true);
}

HitChance Actor::attackEntity(EntityHandle target, std::int32_t location) {
    return attackEntity(target, location, false);
}

HitChance Actor::attackEntity(EntityHandle target, std::int32_t location, bool allowGone) {
    const EntityHandle weaponHandle = getActiveHandSlot();
    ActionResult allowed = checkItemAllowed(weaponHandle, 0);
    // A reason blocks the attack even when the code is 0. This happens before stopMoving, so a
    // refused item does not interrupt a walk.
    if (allowed.code != 0 || !allowed.reason.empty()) {
        allowed.report(ownHandle);
        return allZero();
    }
    HitChance r = canAttackEntity(target, allowGone ? 1 : 0);
    // A busy attacker leaves before stopMoving and keeps its movement; any other failure stops the
    // actor first and is returned further down.
    if ((r.failures & HitFailure::kAttackerBusy) != 0) return r;
    stopMoving(true);
    Entity* targetEntity = theWorld->lookup(target);
    if (!isFriendlyTo(target) && targetEntity->isSneaking()) {
        print("Client side cheating will cause MP games to go out of sync");
        // The flag is added to the failures already found, so a sneaking target that is not
        // friendly is refused even when the line of fire is clear.
        r.failures = static_cast<std::uint16_t>(r.failures | HitFailure::kInvalidTarget);
    }
    if (r.failures != 0) return r;

    // Starting from a fresh message keeps the damage, critical and origin of the previous attack
    // out of this one.
    currentAttack = CombatMessage();
    faceTowards(targetEntity->worldPosition());
    Entity* weapon = liveEntity(weaponHandle);
    currentAttack.attacker = ownHandle;
    currentAttack.target = target;
    currentAttack.weapon = weaponHandle;
    currentAttack.bodyLocation = location;
    currentAttack.rounds = roundsFor(weapon);
    const float height = static_cast<float>(targetEntity->farCorner.y - targetEntity->position.y);
    const Vector3& at = targetEntity->worldPosition();
    // Box heights are in map units, four to a world unit, and the aim is at half height: a box 8
    // units high is 2 world units tall, so the aim point lies 1 above its position.
    currentAttack.aimPoint = Vector3(at.x, at.y + height * 0.25f * 0.5f, at.z);
    // This comes last because onSequenceEvent resolves whatever currentAttack holds, either at the
    // impact frame or at the sequence end when the sprite has no such event.
    setAction(String("Attack"));
    return r;
}

HitChance Actor::attackPosition(const Vector3& position, std::int32_t) {
    const EntityHandle weaponHandle = getActiveHandSlot();
    // Unlike attackEntity, this halts the actor before any check, so a refused shot at a position
    // still ends its movement.
    stopMoving(true);
    HitChance r = canAttackPosition(position, 0);
    if (r.failures != 0) return r;
    currentAttack = CombatMessage();
    faceTowards(position);
    currentAttack.attacker = ownHandle;
    currentAttack.aimPoint = Vector3(position.x, position.y + 0.5f, position.z);
    currentAttack.weapon = weaponHandle;
    currentAttack.bodyLocation = Tables::findBodyLocation(String());
    currentAttack.rounds = roundsFor(liveEntity(weaponHandle));
    setAction(String("Attack"));
    return allZero();
}

ActionResult Actor::reloadActiveWeapon() {
    Entity* weapon = liveEntity(getActiveHandSlot());
    if (weapon == nullptr || !weapon->isWeapon()) return withCode(4);
    // A weapon that takes no ammunition reports success without a search or a cost.
    if (weapon->getAmmoType() == "None") return withCode(0);
    Entity* holder = liveEntity(inventory);
    const EntityHandleList items = holder != nullptr ? holder->getInventory(true) : EntityHandleList();
    const EntityHandle ammo = weapon->findAmmo(items);
    if (!ammo.isNull()) return reloadWeapon(activeHand, ammo);
    playSoundEvent(3);
    return withCode(16);
}

ActionResult Actor::reloadWith(EntityHandle ammo, std::int32_t hand) {
    return reloadWeapon(static_cast<std::uint8_t>(hand), ammo);
}

// The cost is compared before loading but paid only when loading succeeds, so a failed load is
// free. A cost of 4 with 3.5 points left returns code 8 and leaves the weapon untouched.
ActionResult Actor::reloadWeapon(std::uint8_t hand, EntityHandle ammo) {
    Entity* weapon = liveEntity(getHandItem(hand));
    if (weapon == nullptr || !weapon->isWeapon()) return withCode(4);
    const std::int32_t cost = Tables::getActionCost(String("reload"), ownHandle);
    if (static_cast<float>(cost) > getActionPoints()) return withCode(8);
    ActionResult r = weapon->loadAmmo(ammo, ownHandle);
    if (r.code == 0) addActionPoints(static_cast<float>(-cost));
    return r;
}

bool Actor::canFireActiveWeapon() {
    Entity* weapon = liveEntity(getActiveHandSlot());
    return weapon != nullptr && weapon->canFire();
}

bool Actor::ranRecently() {
    const std::int64_t now = theWorld != nullptr ? theWorld->gameClock : 0;
    // The limit itself no longer counts: a run at clock 50000 is recent up to 59999 and not at
    // 60000.
    return now - lastRunTime < kRecentRunMs;
}

// Clearing currentAttack removes its attacker, so an attack animation still playing reaches its
// impact frame without effect. Clearing lastHit also takes away the weapon that selectDeathType
// looks up for energy deaths.
void Actor::clearCombatMessages() {
    lastHit = CombatMessage();
    currentAttack = CombatMessage();
}

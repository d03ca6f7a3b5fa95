// The impact frame of an attack: where the shot leaves the actor, its
// resolution, the cost, the listeners who hear it, the attacker's own
// critical failure and the weapons a shot uses up. Every draw is one step of
// the World's generator in the order written, as lockstep play needs.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/map/MapSearch.h"
#include "engine/math/Saturate.h"
#include "engine/math/Transform.h"
#include "game/core/WeaponMode.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/combat/Critical.h"
#include "game/entity/combat/Reason.h"
#include "game/world/MissionTally.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

// The same index is used for the sheet's perk ranks and for the perk table that supplies the
// reported reason.
constexpr int kFreeAttackPerk = 98;
constexpr float kTwoPi = 6.2831855f;
constexpr std::int32_t kTauntHit = 1;
constexpr std::int32_t kTauntMissed = 2;
constexpr float kMinimumHearing = 10.0f;
constexpr float kMaximumHearing = 35.0f;

using actorinternal::controllerOf;

// Converts at four map units to the world unit, so 2.5 becomes 10. Saturation keeps a huge value
// at the integer limit, where a plain cast would be undefined.
std::int32_t mapUnits(float worldUnits) { return saturateFloatToInt32(static_cast<double>(worldUnits) * 4.0); }

/// The entities of a sphere search around the centre, in the map's order.
void collectAround(const Vector3& centre, float radius, std::vector<EntityHandle>& out) {
    SphereSearch search;
    search.centre = centre;
    search.radius = radius;
    // The box bounds the search in map units, while the centre and radius above stay in world
    // units.
    search.setBox(Box3(mapUnits(centre.x - radius), mapUnits(centre.y - radius), mapUnits(centre.z - radius),
                       mapUnits(centre.x + radius), mapUnits(centre.y + radius), mapUnits(centre.z + radius)));
    theWorld->map.runSearch(search);
    for (MapObjectCore* object : search.results) {
        // Objects that are not entities are skipped. Results are appended without clearing the
        // list, which lets alertListeners gather two spheres into one.
        if (Entity* e = entityOfMapObject(object)) out.push_back(e->getHandle());
    }
}

}  // namespace

Vector3 Actor::shotOrigin(const Integer3& hotSpot) {
    const Vector3 offset(static_cast<float>(hotSpot.x) * 0.25f, static_cast<float>(hotSpot.y) * 0.25f,
                         static_cast<float>(hotSpot.z) * 0.25f);
    Vector3 origin;
    if (currentSprite() != nullptr) {
        // The offset turns with the drawn direction of the sprite, not the exact orientation:
        // rotation 2 of 8 directions gives 2 / 8 * 6.283 = 1.571, a quarter turn.
        const float angle = static_cast<float>(animationRotation) / static_cast<float>(directionCount()) * kTwoPi;
        Matrix3 turn;
        turn.setLookAt(Vector3(0.0f, 0.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));
        turn.rotateY(angle);
        Transform(turn, worldPosition()).apply(origin, offset);
    } else {
        Transform(orientation, worldPosition()).apply(origin, offset);
    }
    return origin;
}

// Resolves the prepared attack once the animation reaches its impact. completeUnsignalledAction
// calls it with a zero hot spot when the sequence has no impact event. The order of the steps
// matters, since resolution rewrites currentAttack and the later steps read the outcome from it.
void Actor::onSequenceEvent(const Integer3& hotSpot) {
    if (currentAttack.attacker.isNull() || liveEntity(currentAttack.attacker) == nullptr) return;
    // currentAttack stays filled after its attack: an impact frame of any
    // other action must not fire it again.
    if (currentAction != actornames::kAttack) return;
    // The target may have moved since the attack began. Turning comes before shotOrigin, which
    // uses the orientation when there is no sprite.
    if (Entity* target = liveEntity(currentAttack.target)) faceTowards(target->worldPosition());
    currentAttack.origin = shotOrigin(hotSpot);

    // The weapon may leave the world during resolution (a thrown item, a
    // destroyed one): it is looked up again after every call that may do so.
    const EntityHandle weaponHandle = currentAttack.weapon;
    Entity* weapon = liveEntity(weaponHandle);
    // The mode is held as a copy, so its light, projectile and destroy settings can still be read
    // after the weapon is gone.
    const WeaponMode mode = weapon != nullptr ? weapon->getCurrentWeaponMode() : WeaponMode();
    const bool destroysItsUser = weapon != nullptr && weapon->destroysUser();
    if (destroysItsUser) status.hitPoints = 1;

    tallyMissionEvent(MissionEvent::Shot);
    resolveAttack(currentAttack, mode.spread);

    // After resolution, rounds above zero count as a hit. The attacker's controller taunts on a
    // hit, the target's on a miss.
    if (currentAttack.rounds > 0) {
        if (Entity* controller = controllerOf(this)) controller->sayTaunt(ownHandle, kTauntHit);
    } else if (Entity* target = liveEntity(currentAttack.target)) {
        if (Entity* controller = controllerOf(target)) controller->sayTaunt(currentAttack.target, kTauntMissed);
    }

    // Runs only if resolution left the user alive. The damage is one more than the remaining hit
    // points, so 2 when they are still 1. It must follow the taunts, because setting rounds to 1
    // would turn a miss into a hit.
    if (destroysItsUser && isAlive()) {
        currentAttack.target = ownHandle;
        currentAttack.damage = status.hitPoints + 1;
        currentAttack.rounds = 1;
        takeDamage(currentAttack);
    }

    weapon = liveEntity(weaponHandle);
    // A weapon that no longer exists after resolution costs nothing.
    float cost = weapon != nullptr ? static_cast<float>(weapon->getUseCost(ownHandle)) : 0.0f;
    // Overwatch shots outside the own turn are free.
    if (!canActInTurn() && isOnOverwatch()) cost = 0.0f;
    bool freeAttack = false;
    if (sheet.current.perks[kFreeAttackPerk] > 0) {
        // The draw is made whenever the perk is held, even in multiplayer, where its result is
        // then ignored. In single player 0.019 makes the attack free and 0.02 does not.
        const float u = theWorld->getRandom().range(0.0f, 1.0f);
        freeAttack = u < 0.02f && theWorld->multiplayer == 0;
    }
    if (freeAttack) {
        ReasonInfo info;
        info.code = 0;
        info.reason = Perks::perkTable[kFreeAttackPerk].key;
        info.report(ownHandle);
        cost = 0.0f;
    } else {
        // Any attack without the perk's free result ends overwatch, including an overwatch shot
        // whose cost was just set to zero. It therefore has to come after the isOnOverwatch test.
        setOverwatch(false);
    }
    addActionPoints(-cost);

    alertListeners(currentAttack);

    if (sneakLinkLive()) {
        NetCommand attack;
        attack.opcode = 2;
        const bool noticed = checkSneakAction(attack).code != 0;
        Entity* target = liveEntity(currentAttack.target);
        // Sneaking survives only if nobody noticed and no living target remains; an unnoticed kill
        // keeps the actor hidden.
        if (noticed || (target != nullptr && target->isAlive())) {
            setSneaking(false);
            reportReasonKey(ownHandle, String("sneakRevealed"));
        }
    }

    // Kept in a local because the release of a thrown weapon further down depends on it too.
    const std::uint16_t failureEffects = currentAttack.critical.failureEffects;
    if (failureEffects != 0) {
        // The weapon is looked up again after this call, and the damage type stays empty if it has
        // gone.
        const std::int32_t amount = applyCriticalFailure(currentAttack.critical, ownHandle);
        weapon = liveEntity(weaponHandle);
        const String type = weapon != nullptr ? weapon->getDamageBaseType() : String();
        // Row 2 is the facing axis, so the negated row points behind the actor.
        const Vector3 away = -orientation.row(2);
        applyDamage(ownHandle, 1, amount, 0, type, &away);
        currentAttack.post();
    } else {
        // Without a critical failure only a miss is posted from here. Ammunition is consumed in
        // this branch alone, so a critical failure does not consume it here.
        if (currentAttack.rounds <= 0) currentAttack.post();
        if ((weapon = liveEntity(weaponHandle)) != nullptr) weapon->consumeAmmo();
    }

    showMuzzleLight(mode);

    weapon = liveEntity(weaponHandle);
    // A natural weapon sits in neither hand slot, so it is never released or destroyed below.
    const bool inHand = equipment[0] == weaponHandle || equipment[1] == weaponHandle;
    if (weapon != nullptr && inHand) {
        const std::int32_t hand = equipment[1] == weaponHandle ? 1 : 0;
        EntityHandle spent;
        if (mode.hasProjectile != 0 && mode.animationName == "Throw" && weapon->isWeapon() &&
            (failureEffects & 1u) == 0) {
            // A thrown weapon leaves the hand but is not removed from the world. With failure bit
            // 1 set this branch is skipped, and the item goes only if its mode destroys it on use.
            releaseHandItem(hand, spent);
        } else if (mode.destroyOnUse != 0) {
            releaseHandItem(hand, spent);
            // The item is taken out of its slot first, so the slot does not keep a removed entity.
            if (Entity* gone = liveEntity(spent)) gone->remove();
        }
    }

    Entity* target = liveEntity(currentAttack.target);
    Player* own = playerOf(this);
    Player* theirs = playerOf(target);
    // Whether the shot hit does not matter: a human player's attack on a friendly unit of a
    // computer player is enough, unless that unit is always friendly.
    if (target != nullptr && isFriendlyTo(currentAttack.target) && own != nullptr && theirs != nullptr &&
        !target->isAlwaysFriend() && own->isHuman() && theirs->isComputer()) {
        theWorld->worsenRelation(own->index, theirs->index, 5);
    }
}

void Actor::showMuzzleLight(const WeaponMode& mode) {
    const std::int32_t row = findWeaponLight(mode.lightFx);
    // No light is made when the mode names no known row or the row has no muzzle entity.
    if (row < 0 || weaponLights[row].muzzle[0] == '\0') return;
    Entity* light = liveEntity(createEntityFromFile(String(weaponLights[row].muzzle), 0));
    if (light == nullptr) return;
    // It rides with the actor, a little ahead along its facing.
    light->setAttached(ownHandle);
    light->setLocalTransform(Transform(Matrix3(), Vector3(0.0f, 0.0f, 1.5f)));
}

// Clamps the weapon's range to the hearing limits: 2 becomes 10, 20 stays 20 and 50 becomes 35.
// Without a weapon the range is 0, so the radius is 10.
float Actor::hearingRadius(const CombatMessage& attack) {
    Entity* weapon = liveEntity(attack.weapon);
    const float range = weapon != nullptr ? weapon->getRange(attack.attacker) : 0.0f;
    // A range that is not a number is heard as near as possible.
    if (!(range >= kMinimumHearing)) return kMinimumHearing;
    return std::min(range, kMaximumHearing);
}

// Gathers entities around the attacker and, for a distant hit, around the aim point. It then tells
// those with a BaseAI attached who see either side and are hostile to at least one of them.
void Actor::alertListeners(const CombatMessage& attack) {
    Entity* attacker = liveEntity(attack.attacker);
    if (attacker == nullptr) return;
    const float radius = hearingRadius(attack);
    std::vector<EntityHandle> heard;
    collectAround(attacker->worldPosition(), radius, heard);
    if (!(attack.aimPoint == Vector3())) {
        const Integer3 extent = attacker->farCorner - attacker->position;
        const float e = static_cast<float>(extent.x + extent.z) * 0.25f;
        // Measures from about the edge of the attacker's box. A box 4 by 4 map units gives e = 2
        // and takes off 0.5, so an aim point 12 away counts as 11.5, beyond a radius of 10.
        const float d = std::abs((attacker->worldPosition() - attack.aimPoint).length() - 0.25f * e);
        // Rounds hold the result of the resolution by now, so a miss raises no second sphere at
        // the aim point.
        if (d > radius && attack.rounds >= 1) collectAround(attack.aimPoint, radius, heard);
    }
    // Hearing range from perception is left out: the sphere and the sight tests choose.
    for (EntityHandle handle : heard) {
        Entity* listener = liveEntity(handle);
        if (listener == nullptr || !listener->isActor()) continue;
        if (dynamic_cast<BaseAI*>(liveEntity(listener->attached)) == nullptr) continue;
        const bool seesAttacker = listener->lineOfSightTo(attack.attacker);
        const bool seesTarget = !attack.target.isNull() && listener->lineOfSightTo(attack.target);
        if (!seesAttacker && !seesTarget) continue;
        if (!listener->isHostileTo(attack.attacker) && !listener->isHostileTo(attack.target)) continue;
        Entity* attackerNow = liveEntity(attack.attacker);
        Entity* targetNow = liveEntity(attack.target);
        Vector3 where;
        // The attacker's position is given only to a listener who sees it; one who sees just the
        // target is sent there instead.
        if (seesAttacker && attackerNow != nullptr) {
            where = attackerNow->worldPosition();
        } else if (targetNow != nullptr) {
            where = targetNow->worldPosition();
        }
        GameEvent event(String("hearCombat"), handle, attack.attacker, where, 1.0f);
        deliverToBrainController(handle, event);
    }
}

// Passes the event to this actor's own controller, with the actor's own position as the place. An
// idle actor may then dodge.
void Actor::hearCombat(const CombatMessage& attack) {
    if (controllerOf(this) != nullptr) {
        GameEvent event(String("hearCombat"), ownHandle, attack.attacker, worldPosition(), 1.0f);
        deliverToBrainController(ownHandle, event);
    }
    if (!isIdle()) return;
    Random& random = theWorld->getRandom();
    // Half the time nothing happens, and each dodge has a chance of one quarter. The second draw
    // is made only after the first passes, so the number of generator steps depends on the actor
    // being idle and on that first value.
    if (random.range(0.0f, 1.0f) > 0.5f) {
        setAction(String(random.range(0.0f, 1.0f) > 0.5f ? "DodgeOne" : "DodgeTwo"), String());
    }
}

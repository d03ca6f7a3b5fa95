// The sentry's think: finding a target, readying a weapon that can reach it,
// and shooting, turning or walking up to it.

#include "engine/profile/Profile.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/entity/ai/SentryAI.h"
#include "game/entity/combat/Attack.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

using brainsupport::gameTime;
using brainsupport::turnBased;

namespace {

// An estimate's failure bits 0 to 7 are the top byte of its word (bits 24 to 31).
constexpr std::uint16_t kEstimateCannotFire = 0x08;  // bit 27: nothing loaded
constexpr std::uint16_t kEstimateOutOfArc = 0x10;    // bit 28: out of the weapon's reach or arc
// Bit 30 is bit 6 of the top byte, hence 0x40. canFireAtTarget takes it as not ready and does not
// try to reload.
constexpr std::uint16_t kEstimateBusy = 0x40;        // bit 30

constexpr float kThinkInterval = 0.15f;
// Half the normal interval, used once engage has accepted a target, so shots and turns follow more
// quickly.
constexpr float kShootingInterval = 0.075f;
constexpr float kAcquireInterval = 0.5f;
constexpr float kRepathInterval = 1.0f;
constexpr float kSearchRadius = 100.0f;

using brainsupport::isAliveEntity;

bool switchedOffTurret(Entity& e) { return !e.isActive() && e.isPopupTurret(); }

// Left squared because the caller only compares distances, which spares a square root.
float squaredDistance(const Entity& a, const Entity& b) {
    const Vector3 d = a.worldPosition() - b.worldPosition();
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

}  // namespace

HitChance SentryAI::estimateShot() { return estimateHitChance(attached, currentTarget); }

std::int32_t SentryAI::aimedLocation() const {
    // Command 16 stores any value: the body table has only these rows.
    return location >= 0 && location < kLocationCount ? location : 0;
}

void SentryAI::think() {
    static Profile section("Sentry");
    ProfileScope scope(&section);
    const float now = gameTime();
    // Set before the early returns, so a think that finds nothing to do still leaves the next one
    // scheduled.
    nextEngineThink = now + kThinkInterval;
    Entity* actor = liveEntity(attached);
    if (actor == nullptr || !actor->isAlive() || isOff()) return;
    if (turnBased() && (actor->canActInTurn() || !actor->isOnOverwatch())) return;
    if (actor->isKnockedDown() || actor->hasPath() || actor->isMoving() || actor->getCurrentAction() == "Attack") {
        return;
    }
    if (now > acquireTimer) {
        // Set before the search, so a failed search also waits. After a search at 10.0, thinks at
        // 10.15, 10.30 and 10.45 keep the current target, and the one at 10.60 searches again.
        acquireTimer = now + kAcquireInterval;
        if (!acquireTarget()) return;
    }
    // Also ends the think of a scout that has just reported: acquireTarget returned true but left
    // the target empty.
    if (!isAliveEntity(currentTarget)) return;
    // A target kept between acquisitions may have gone out of sight since: the
    // sentry fires only at what its character sees, as it acquires.
    if (!actor->canSee(currentTarget)) {
        currentTarget = EntityHandle();
        return;
    }
    if (!ensureWeaponReady()) return;
    // Readying may have swapped or reloaded: look everything up again.
    actor = liveEntity(attached);
    if (actor == nullptr || !isAliveEntity(currentTarget)) return;
    Entity* weapon = liveEntity(actor->getActiveHandItem());
    if (weapon == nullptr || !weapon->isWeapon()) return;
    engage(*actor, *weapon);
}

void SentryAI::engage(Entity& actor, Entity& weapon) {
    const float now = gameTime();
    HitChance e = estimateShot();
    const bool isUserTarget = currentTarget == userTarget;
    // Out of arc, only the player's ordered target is followed further, since the character may
    // walk or turn to it.
    if ((e.failures & kEstimateOutOfArc) != 0) {
        if (!isUserTarget) return;
    } else if (!isAliveEntity(userTarget) && static_cast<std::int32_t>(e.chance) < accuracy) {
        return;
    }
    Entity* target = liveEntity(currentTarget);
    if (target == nullptr || switchedOffTurret(*target)) return;
    const float range = weapon.getRange(attached);
    // A melee weapon's reach is no arc to turn into.
    if (range < 3.0f) e.failures = static_cast<std::uint16_t>(e.failures & ~kEstimateOutOfArc);
    nextEngineThink = now + kShootingInterval;
    const bool mounted = weapon.isVehicleWeapon();
    std::int32_t chance = e.chance;
    if (isUserTarget) {
        // An ordered target is shot at whatever the estimated chance, for any accuracy up to 100.
        // The failure bits can still hold the shot back.
        chance = 100;
        // A weapon with a range under 5 is carried to the ordered target. Until the gap is within
        // range the think ends here without a shot, even when it is too early to order a new path.
        if (range < 5.0f && range < brainsupport::gapBetween(&actor, target)) {
            if (repathTime < now) {
                if (auto* walker = dynamic_cast<Actor*>(&actor)) {
                    walker->moveTo(target->worldPosition(), walker->running != 0, range, 1.0f, 0);
                } else {
                    actor.moveTo(target->worldPosition(), 0);
                }
                repathTime = now + kRepathInterval;
            }
            return;
        }
    }
    // The accuracy is tested again because a living ordered target waives the first test. With
    // accuracy 33 and chance 20 against some other target, the code gets this far but does not
    // fire.
    if (e.failures == 0 && chance >= accuracy) {
        const std::int32_t aimed = weapon.isTargetedShot(attached) ? aimedLocation() : 0;
        const EntityHandle shooter = actor.getHandle();
        if (mounted) {
            weapon.attackEntity(currentTarget, aimed);
        } else {
            actor.attackEntity(currentTarget, aimed);
        }
        // The shot may have ended the shooter; ask by handle.
        Entity* after = liveEntity(shooter);
        // When an overwatch shot is fired in turn-based play, the player's view is moved to the
        // shooter, unless it is already on screen.
        if (after != nullptr && turnBased() && after->isOnOverwatch() && theWorld->handler != nullptr) {
            Player* player = playerOf(after);
            if (!theWorld->handler->isEntityOnScreen(player, shooter)) theWorld->handler->focusEntity(player, shooter);
        }
        return;
    }
    if (actor.canActInTurn()) turnTowardsTarget(actor, weapon, mounted);
}

void SentryAI::turnTowardsTarget(Entity& actor, Entity& weapon, bool mounted) {
    Entity* target = liveEntity(currentTarget);
    if (target == nullptr) return;
    // At a mounted weapon it is the weapon that turns, not the character manning it.
    Entity& turner = mounted ? weapon : actor;
    const Vector3 along = target->worldPosition() - turner.worldPosition();
    // With both at the same spot there is no direction to normalise, so the facing stays as it is.
    if (along == Vector3()) return;
    turner.orientation.setLookAlong(along.normalised());
    turner.updateDirectionFrame();
}

bool SentryAI::acquireTarget() {
    // Cleared first, so every return of false leaves the sentry without a target.
    currentTarget = EntityHandle();
    Entity* actor = liveEntity(attached);
    if (actor == nullptr) return false;
    // The player's order comes before any search. If its target is out of sight the order is kept,
    // and a later acquisition can take it up again.
    if (isEngaging() && isAliveEntity(userTarget) && actor->canSee(userTarget)) {
        currentTarget = userTarget;
        return true;
    }
    const bool scouting = isScouting();
    if (scouting) {
        float best = 0.0f;
        for (EntityHandle threat : threats) {
            Entity* t = liveEntity(threat);
            if (t == nullptr || !t->isAlive() || !actor->canSee(threat)) continue;
            const float gap = brainsupport::gapBetween(actor, t);
            // The null test lets the first visible threat in, so the starting value of 0 in best
            // is never compared.
            if (currentTarget.isNull() || gap * gap < best) {
                currentTarget = threat;
                best = gap * gap;
            }
        }
        // A scout keeps a visible threat as its target and so fires back; the search below only
        // leads to a report.
        if (!currentTarget.isNull()) return true;
    }
    NearbyEntityQuery hostiles(attached, actor->worldPosition(), kSearchRadius, 1, 0);
    float best = 0.0f;
    for (EntityHandle h : hostiles.results) {
        Entity* c = liveEntity(h);
        if (c == nullptr || !actor->canSee(h) || switchedOffTurret(*c)) continue;
        if (!(c->isActor() || (c->isVehicle() && !c->isVehicleEmpty()))) continue;
        const float d = squaredDistance(*actor, *c);
        if (currentTarget.isNull() || d < best) {
            currentTarget = h;
            best = d;
        }
    }
    if (!isAliveEntity(currentTarget)) {
        currentTarget = EntityHandle();
        return false;
    }
    if (scouting) {
        // A scout reports what it sees and leaves the choice to its player.
        if (theWorld->handler != nullptr) theWorld->handler->onMemberAlert(playerOf(actor), currentTarget, attached);
        // Emptied after the report so that think stops instead of engaging, although the search
        // counts as a success.
        currentTarget = EntityHandle();
    }
    return true;
}

bool SentryAI::ensureWeaponReady() {
    Entity* actor = liveEntity(attached);
    if (actor == nullptr) return false;
    if (!canFireAtTarget() && actor->canActInTurn() && actor->getCurrentHand() == 0) {
        Entity* held = liveEntity(actor->getHandItem(0));
        if (held != nullptr && held->isWeapon()) {
            actor->swapHands(0);
            if (!canFireAtTarget()) {
                // The swapped-in weapon is no use either, so the hands are swapped back. The
                // character is looked up anew, as the test in between may have started a reload.
                if (Entity* still = liveEntity(attached)) still->swapHands(0);
                return false;
            }
        }
    }
    actor = liveEntity(attached);
    if (actor == nullptr) return false;
    Entity* weapon = liveEntity(actor->getActiveHandItem());
    // A targeted shot needs a body location, so a stored 0 becomes 1 and stays so. Values outside
    // the table are left alone here, and aimedLocation turns them into 0 when firing.
    if (weapon != nullptr && weapon->isWeapon() && weapon->isTargetedShot(attached) && location == 0) location = 1;
    return true;
}

// More than a question: with nothing loaded it reloads the weapon in hand if ammunition is found.
// The character's active item and the current target decide the answer.
bool SentryAI::canFireAtTarget() {
    Entity* actor = liveEntity(attached);
    if (actor == nullptr) return false;
    if (actor->checkItemAllowed(actor->getActiveHandItem(), 0).code != 0) return false;
    const HitChance e = estimateShot();
    if (e.failures == 0) return true;
    if ((e.failures & kEstimateBusy) != 0) return false;
    // Other failures count as ready and are left to engage. For example, 0x10 alone returns true,
    // 0x08 goes on to the reload, and 0x48 was already refused as busy.
    if ((e.failures & kEstimateCannotFire) == 0) return true;
    Entity* weapon = liveEntity(actor->getActiveHandItem());
    Entity* holder = liveEntity(actor->getInventoryHandle());
    if (weapon == nullptr || holder == nullptr) return false;
    const EntityHandle ammo = weapon->findAmmo(holder->getInventory(true));
    if (liveEntity(ammo) == nullptr) return false;
    const ActionResult r = actor->reloadWith(ammo, actor->getCurrentHand());
    // Short of action points the weapon still counts as ready.
    if ((r.code & 0x08) != 0) return true;
    return r.code == 0;
}

// The attack demeanour: whether the character flees, answers fire, comes out
// of the ground, reloads, moves to a better position or shoots, one order a
// decision; and how it reacts to the outcome of a shot.

#include "game/core/Appearance.h"
#include "game/core/Tables.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/entity/combat/Attack.h"

using brainsupport::gapBetween;

namespace {

enum Tactic : std::int32_t { kHold = 0, kAdvance = 1, kRetreat = 2, kFlank = 3 };

// A shot record's failure bits 0 to 7 are its problem byte, bits 8 to 15 its flag byte.
constexpr std::uint16_t kBlocked = 0x01;
// Tested only against the problem byte, so 0x10 here is bit 4 of failures.
constexpr std::uint16_t kOutOfArc = 0x10;
constexpr std::uint16_t kBusy = 0x40;
constexpr std::uint16_t kShortOfPoints = 0x80;
// Tested against flagBits, which has already shifted failures down by 8: 0x02 here is bit 9 of the
// record and 0x04 is bit 10. Compared with the problem byte, they would mean something else.
constexpr std::uint16_t kDisabledFlag = 0x02;
constexpr std::uint16_t kTooCloseFlag = 0x04;

std::uint16_t problems(const HitChance& h) { return h.failures & 0xFF; }
std::uint16_t flagBits(const HitChance& h) { return (h.failures >> 8) & 0xFF; }
bool clean(const HitChance& h) { return h.failures == 0; }

/// Codes of a reload that found nothing to load.
constexpr std::int32_t kNothingToLoad = 0x04 | 0x10;

}  // namespace

HitChance BaseAI::estimateShot() { return estimateHitChance(attached, currentTarget); }

// Resets the state left by an earlier attack, then looks for a target. A hurt character that finds
// none sidesteps and returns 0.5; an unhurt one still readies its weapon. A burrowed character
// gives x back unscaled, because it is not moved.
float BaseAI::beginAttack(float x) {
    Entity* actor = attached.resolve();
    actor->stopMoving(true);
    needsNewPosition = false;
    lastWeaponCheck = 0.0f;
    suppressed = false;
    attemptSuppressed = false;
    if (!chooseTarget() && actor->getInjuryFraction() > 0.0f) {
        sidestep();
        return 0.5f;
    }
    prepareWeapon();
    if (actor->isBurrowed()) return x;
    return x * moveForAttack(0);
}

// Tries one response after another and returns at the first that uses up the decision, so the
// order of the blocks is their priority. A result of 0 follows either a raised MoveFlee, or having
// no target while checkReactions gives nothing.
float BaseAI::actAttack(float x) {
    Entity* actor = attached.resolve();
    Entity* boss = controller.resolve();
    const String flight("MoveFlee");
    if (wantsToFlee()) {
        raiseDemeanour(flight);
        return 0.0f;
    }
    // There is no real shot to judge yet, so a blocked one with chance 0 stands in: it is not
    // clean, which keeps reactToFire from clearing the state straight away. If suppressed is still
    // set afterwards the decision ends here; if it was cleared, the attack goes on below.
    if (suppressed) {
        HitChance underFire;
        underFire.chance = 0;
        underFire.failures = kBlocked;
        if (reactToFire(underFire) == 0.0f) {
            raiseDemeanour(flight);
            return 0.0f;
        }
        if (suppressed) return 1.0f;
    }
    if (!chooseTarget()) return boss->checkReactions() ? 0.5f : 0.0f;
    Entity* target = currentTarget.resolve();

    // Below ground nothing else is tried. The character surfaces when hurt and not suppressed, or
    // when it sees the target less than 10 away, and acts from the surface in a later decision.
    if (actor->isBurrowed()) {
        if ((!suppressed && actor->getInjuryFraction() > 0.0f) ||
            (actor->canSee(currentTarget) && gapBetween(actor, target) < 10.0f)) {
            actor->setBurrowed(false);
        }
        return x;
    }
    prepareWeapon();
    // The weapon may have changed hands: ask for its range afresh below.
    if (actor->isMoving()) {
        pathAttempts = 0;
        if (!(demeanourGoal == Vector3())) {
            // Squared distance from the goal of the move to where the target is now. The move is
            // planned again at 3 units or at the weapon's range, whichever is less: with range 2 a
            // target 2.5 from the goal gives 6.25, which is below 9 but above 4.
            const float moved = (demeanourGoal - target->worldPosition()).lengthSquared();
            const float range = actor->getActiveHandItem().resolve()->getRange(attached);
            if (moved >= 9.0f || moved >= range * range) return moveForAttack(0);
            return x;
        }
    }
    if (actor->hasPath() || !actor->canMove()) return x;

    pathAttempts = 0;
    if (actor->getActiveHandItem().resolve()->isWeapon() && !actor->canFireActiveWeapon()) {
        // When the reload code has either nothing-to-load bit, the empty weapon is put away, or
        // the hands are swapped if that returns a nonzero code. hasActed tells think that the
        // decision was used, so unchanged action points do not end the turn at once.
        if ((actor->reload().code & kNothingToLoad) != 0) {
            if (actor->unequipHand(actor->getCurrentHand()).code != 0) actor->swapHands(0);
        }
        hasActed = true;
        return x;
    }

    const float range = actor->getActiveHandItem().resolve()->getRange(attached);
    const float gap = gapBetween(actor, target);
    // Only weapons reaching beyond 5 count as crowded. With range 20 and gap 8, the retreat tactic
    // is too close (under 10) but hold is not (5 or more).
    const bool tooClose = mayRelocate && range > 5.0f &&
                          ((tacticIndex == kHold && gap < 5.0f) || (tacticIndex == kRetreat && gap < 10.0f));
    const HitChance h = estimateShot();
    const bool inCover = isInCover(attached);
    std::int32_t c = 0;
    // Skips the search for a move when the character is in cover with a chance of at least 30.
    // Being short of points does not rule this out.
    const bool shootAtOnce =
        (clean(h) || (problems(h) & kShortOfPoints) != 0) && h.chance >= 30 && inCover && !tooClose;
    if (!shootAtOnce) {
        // Picks the code handed to moveForAttack; 0 means stay. The second chain can overwrite the
        // first: a flanking character with the too-close flag gets 4 here, then 1, 3 or 6 below.
        // Holding in cover leaves the first choice standing.
        if (range < 5.0f) {
            c = 1;
        } else if (tooClose || (flagBits(h) & kTooCloseFlag) != 0) {
            c = 4;
        } else if (tacticIndex == kRetreat && !inCover) {
            c = 2;
        }
        if ((problems(h) & kOutOfArc) != 0 && !inCover) {
            c = 5;
        } else if (tacticIndex == kAdvance) {
            if ((problems(h) & kOutOfArc) != 0) {
                c = 5;
            } else if (mayRelocate && brainsupport::draw() < 0.8f) {
                c = 5;
            } else if (!inCover) {
                c = 1;
            }
        } else if (tacticIndex == kHold) {
            if (!inCover) c = 1;
        } else if (tacticIndex == kFlank) {
            if (!isInCover(currentTarget)) {
                c = 1;
            } else if (mayRelocate && brainsupport::draw() < 0.8f) {
                c = 6;
            } else {
                c = 3;
            }
        }
        if (c != 0) {
            const float v = moveForAttack(c) * x;
            // A move really started, so mayRelocate is cleared and the next decision skips the
            // choices that depend on it. If nothing started and the character is idle, control
            // falls through to shooting from where it stands.
            if (actor->hasPath() || actor->isMoving()) {
                boss->sayTaunt(attached, 0);
                mayRelocate = false;
                return v;
            }
            if (!actor->isIdle()) return v;
        }
    }
    // The move may have given up on a target that died meanwhile.
    target = liveEntity(currentTarget);
    if (target == nullptr) return x;

    // Two equal positions would give a zero-length direction to normalise, so the facing is then
    // left alone.
    if (!(actor->worldPosition() == target->worldPosition())) {
        actor->orientation.setLookAlong((target->worldPosition() - actor->worldPosition()).normalised());
        actor->updateDirectionFrame();
    }
    if (actor->getInjuryFraction() > 0.5f && brainsupport::draw() < 0.3f && actor->tendWounds() > 0.0f) return x;

    // Out of arc with no move chosen, as when holding in cover: a lower posture is tried even if
    // mayRelocate is false. Blocked or busy shots are excluded from this.
    const bool outOfArcInPlace = c == 0 && (problems(h) & kOutOfArc) != 0;
    if ((mayRelocate || outOfArcInPlace) && !clean(h) && (problems(h) & (kBlocked | kBusy)) == 0) {
        if (lowerPostureToShoot()) {
            if ((problems(h) & kOutOfArc) != 0) actor->refillActionPoints(false);
            mayRelocate = false;
            return x;
        }
    }
    // Holds a nearly hopeless blocked shot. Outside turn-based play think schedules itself from
    // thinkRate after the decision, so 1.5 replaces the 0.5 it set for combat.
    if (needsNewPosition && (problems(h) & kBlocked) != 0 && h.chance < 10 && tacticIndex != kAdvance) {
        mayRelocate = false;
        thinkRate = 1.5f;
        return x;
    }
    if (standUpIfNeeded(0.0f)) {
        mayRelocate = false;
        return x;
    }
    // A hidden character holds fire on a poor shot within 5 units (25 squared).
    if (actor->isHidden() && h.chance < 50 &&
        (target->worldPosition() - actor->worldPosition()).lengthSquared() < 25.0f) {
        return x;
    }

    const String location = chooseAimedLocation(h.chance);
    const HitChance s = actor->attackEntity(currentTarget, Tables::findBodyLocation(location));
    mayRelocate = clean(s) ? brainsupport::draw() < 0.8f : false;
    // With needsNewPosition clear, a failed shot is answered on the spot by posture or a sidestep.
    // Clean shots, and failures with it set, go to reactToFire.
    if (!needsNewPosition && !clean(s)) {
        if (isInCover(currentTarget) && lowerPostureToShoot()) {
            actor->refillActionPoints(false);
        } else if ((problems(s) & kOutOfArc) != 0 || (flagBits(s) & (kDisabledFlag | kTooCloseFlag)) != 0) {
            sidestep();
        }
        return x;
    }
    return reactToFire(s);
}

// Returns 1 to stay in the attack and 0 once MoveFlee has been raised. A failed shot does not
// suppress by itself: the character must also be pinned, or already suppressed from before.
float BaseAI::reactToFire(const HitChance& shot) {
    if (clean(shot)) {
        suppressed = false;
        attemptSuppressed = false;
        return 1.0f;
    }
    Entity* actor = attached.resolve();
    const std::int64_t t = controller.resolve()->getTimeSinceDamaged(attached);
    if (!suppressed) {
        // Pinned needs all of these together: three or more repeated moves, no relocation allowed,
        // an injury, damage no older than 30000, and a shot out of arc or too close.
        const bool pinned = repeatedMoves >= 3 && !mayRelocate && actor->getInjuryFraction() != 0.0f && t >= 0 &&
                            t <= 30000 && ((problems(shot) & kOutOfArc) != 0 || (flagBits(shot) & kTooCloseFlag) != 0);
        if (!pinned) return 1.0f;
        if (tryBurrow()) {
            suppressed = true;
            return 1.0f;
        }
    }
    suppressed = true;
    const String flight("MoveFlee");
    // Without a target, damage newer than 2000 means flight. At 5000 control goes on, finds
    // nothing in sight and returns 1 further down, still suppressed.
    if (!chooseTarget()) {
        if (t >= (std::int64_t{1} << 32)) {
            suppressed = false;
            return 1.0f;
        }
        if (t < 2000) {
            raiseDemeanour(flight);
            return 0.0f;
        }
    }
    if (t > 30000) {
        suppressed = false;
        return 1.0f;
    }
    const bool sees = liveEntity(currentTarget) != nullptr && actor->canSee(currentTarget);
    if (sees && isInCover(currentTarget) && !(actor->getPosture() == "Prone") &&
        appearanceSupportsPosture(actor->getRaceType(), String("Prone"))) {
        actor->lowerPosture(true);
        return 1.0f;
    }
    // An unseen target is waited out unless the last damage is at most 500 old; only then, or with
    // the target in sight, is cover sought.
    if (!sees && t > 500) return 1.0f;
    // Set once a move to cover has been ordered, so coming back here still under fire leads to
    // flight rather than a second run for cover.
    if (attemptSuppressed) {
        raiseDemeanour(flight);
        return 0.0f;
    }
    // The search box reaches 15 to each side and 2 upward. A zero vector is taken as no cover
    // found.
    const Vector3& at = actor->worldPosition();
    const Vector3 cover =
        findCover(Vector3(at.x - 15.0f, at.y, at.z - 15.0f), Vector3(at.x + 15.0f, at.y + 2.0f, at.z + 15.0f), 7);
    if (cover == Vector3()) {
        raiseDemeanour(flight);
        return 0.0f;
    }
    if (orderMove(cover, true, 0.5f, 1.5f)) {
        attemptSuppressed = true;
        return 1.0f;
    }
    raiseDemeanour(flight);
    return 0.0f;
}

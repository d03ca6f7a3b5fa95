// The brain's demeanour table: desires raised by events and eased by time,
// the choice of the strongest, and the begin and act operations of every
// demeanour but the attack's act (AttackDemeanour.cpp).

#include <algorithm>
#include <cmath>

#include "engine/report/ErrorReporter.h"
#include "game/core/GameData.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/entity/ai/GameEvent.h"
#include "game/net/NetCommand.h"
#include "game/world/Player.h"
#include "game/world/SpatialSearch.h"

using brainsupport::gameTime;
using brainsupport::gapBetween;
using brainsupport::radiusOf;
using brainsupport::turnBased;

namespace {

constexpr const char* kDemeanourSource = "game/entity/ai/base_ai_dem";

// begin runs when a demeanour takes the lead, act on every decision while it leads. Both return 0
// to give up, and chooseDemeanour then drops the desire to its base.
struct DemeanourOperations {
    const char* name;
    Demeanour::Operation begin;
    Demeanour::Operation act;
};

// Matched by name in buildDemeanourTable, so the order here is free; the order of the game data
// decides the index used for the weights.
const DemeanourOperations kOperations[] = {
    {"Attack", &BaseAI::beginAttack, &BaseAI::actAttack},
    {"MoveFlee", &BaseAI::beginFlee, &BaseAI::actFlee},
    {"MoveCover", &BaseAI::beginCover, &BaseAI::actCover},
    {"MoveWander", &BaseAI::beginWander, &BaseAI::actWander},
    {"MiscAssistHeal", &BaseAI::beginAssistHeal, &BaseAI::actAssistHeal},
    {"MiscEatCorpse", &BaseAI::beginEatCorpse, &BaseAI::actEatCorpse},
    {"MiscLayTrap", &BaseAI::beginIdle, &BaseAI::actIdle},
    {"MiscDisarmTrap", &BaseAI::beginIdle, &BaseAI::actIdle},
    {"MiscTriggerAlarm", &BaseAI::beginTriggerAlarm, &BaseAI::actTriggerAlarm},
    {"MiscInvestigate", &BaseAI::beginInvestigate, &BaseAI::actInvestigate},
};

// The game data must list exactly this many demeanours, or buildDemeanourTable refuses it.
constexpr std::size_t kDemeanourCount = 10;

using brainsupport::isAliveEntity;

/// (size of the corpse + size of the actor) in world units, plus 1.
float arrivalDistance(Entity* corpse, Entity* actor) { return radiusOf(corpse) + radiusOf(actor) + 1.0f; }

}  // namespace

// ---- Arithmetic ------------------------------------------------------------------------------

float Demeanour::raise(float stimulus) {
    // Closes part of the distance to 1: desire 0.2 with stimulus 0.5 and weight 0.8 becomes 0.2 +
    // 0.4 * 0.8 = 0.52. The nearer to 1, the smaller the gain.
    desire = desire + stimulus * natureWeight * (1.0f - desire);
    return desire;
}

void Demeanour::relax(float amount, EntityHandle controllerHandle, float factor) {
    // At its base there is nothing to ease, and the controller need not be resolved.
    if (desire == baseDesire) return;
    Entity* boss = controllerHandle.resolve();
    float m = 1.0f;
    // A move type priority of 5 eases at the normal rate, 7 at 1.4 times and 1 at 0.2 times, the
    // limits of the clamp. MoveWander ignores the priority.
    if (!(name == "MoveWander")) m = 1.0f + 0.2f * static_cast<float>(boss->getMoveTypePriority() - 5);
    m = std::clamp(m, 0.2f, 1.4f);
    float t = desire - m * amount;
    t = std::min(t, 1.0f);
    t = std::max(t, baseDesire);
    // The factor scales what is left above the base: relaxDesires passes 1 to keep it,
    // chooseDemeanour passes 0 to drop straight to the base. With base 0.1, desire 0.5, m 1.4,
    // amount 0.04 and factor 1 the result is 0.444.
    desire = baseDesire + (t - baseDesire) * factor;
    // Only a live foe holds Attack up: a unit hurt by a trap or a mine stays
    // alert while its desire relaxes, then goes back to its rounds.
    if (name == "Attack" && desire > 0.5f && boss->holdsLiveReaction()) desire = std::max(desire, 0.65f);
}

// ---- The table --------------------------------------------------------------------------------

bool BaseAI::buildDemeanourTable() {
    // Both lists are emptied first, so an unknown nature or a wrong count leaves them empty:
    // chooseDemeanour then does nothing, and onGameEvent tries to build again.
    demeanours.clear();
    rankedDemeanours.clear();
    const GameData& data = gameData();
    natureIndex = data.findNatureIndex(nature);
    if (natureIndex == -1) {
        print("Failed to find nature: %s, in AI Table", nature.c_str());
        return false;
    }
    if (data.demeanours.size() != kDemeanourCount) {
        print("Only %d of %d listed in AI Table", static_cast<int>(data.demeanours.size()),
              static_cast<int>(kDemeanourCount));
        return false;
    }
    for (std::size_t i = 0; i < kDemeanourCount; ++i) {
        const String& name = data.demeanours[i];
        const DemeanourOperations* ops = nullptr;
        for (const DemeanourOperations& candidate : kOperations) {
            if (name == candidate.name) {
                ops = &candidate;
                break;
            }
        }
        if (ops == nullptr) {
            print("Could not find demeanour function to handle: %s", name.c_str());
            return false;
        }
        Demeanour d;
        d.name = name;
        // Starting desires are stored in tenths, so 3 becomes 0.3; a list that is too short counts
        // as 0 for the rest.
        const std::int32_t start = i < data.startingDemeanours.size() ? data.startingDemeanours[i] : 0;
        d.baseDesire = static_cast<float>(start) * 0.1f;
        // With a base of 1 the desire cannot relax below the top of the scale, which keeps healing
        // foremost for this nature.
        if (name == "MiscAssistHeal" && nature == "RepairBot") d.baseDesire = 1.0f;
        // The weight depends on the demeanour's place in the game data and on the nature found
        // above, again in tenths.
        d.natureWeight = static_cast<float>(data.demeanourVersusNature(static_cast<int>(i), natureIndex)) * 0.1f;
        d.desire = d.baseDesire;
        d.begin = ops->begin;
        d.act = ops->act;
        demeanours.push_back(d);
        // The ranking holds indices into demeanours, so sorting it never moves the entries
        // themselves.
        rankedDemeanours.push_back(i);
    }
    return true;
}

// The pointer leads into the table and is lost when the table is rebuilt; an unknown name gives
// null.
Demeanour* BaseAI::findDemeanour(const String& name) {
    for (Demeanour& d : demeanours) {
        if (d.name == name) return &d;
    }
    return nullptr;
}

void BaseAI::raiseDemeanour(const String& name) {
    // A full stimulus closes natureWeight of the distance to 1: 0.2 with weight 0.5 becomes 0.6.
    // Names not in the table are ignored.
    if (Demeanour* d = findDemeanour(name)) d->raise(1.0f);
}

// ---- Decisions --------------------------------------------------------------------------------

void BaseAI::relaxDesires(float elapsed) {
    const float cycle = theWorld != nullptr ? theWorld->turnDuration : 7.0f;
    // One whole turn eases a desire by 0.04 before the priority factor; 3.5 of a turn of 7 gives
    // 0.02.
    const float amount = elapsed * 0.04f / cycle;
    for (Demeanour& d : demeanours) d.relax(amount, controller, 1.0f);
}

// Ranks the desires, begins the leader if it has changed, then lets it act. begin and act run in
// the same call, and act runs even if begin has just refused.
void BaseAI::chooseDemeanour() {
    if (demeanours.empty()) return;
    // A table read from a file may rank fewer lines than it holds.
    if (rankedDemeanours.size() != demeanours.size()) {
        rankedDemeanours.clear();
        for (std::size_t i = 0; i < demeanours.size(); ++i) rankedDemeanours.push_back(i);
    }
    // Insertion: only a strictly greater desire moves ahead, so ties keep the last order.
    for (std::size_t i = 1; i < rankedDemeanours.size(); ++i) {
        for (std::size_t j = i; j > 0; --j) {
            // The previous ranking is nearly sorted, so each entry moves forward only as far as it
            // beats its neighbour.
            if (!(demeanours[rankedDemeanours[j]].desire > demeanours[rankedDemeanours[j - 1]].desire)) break;
            std::swap(rankedDemeanours[j], rankedDemeanours[j - 1]);
        }
    }
    const std::size_t top = rankedDemeanours.front();
    // Taken before begin and the raise below, so the operations and the turn-based test see the
    // desire that won the ranking.
    highestDesire = demeanours[top].desire;
    if (!(demeanours[top].name == currentDemeanour)) {
        currentDemeanour = demeanours[top].name;
        const float begun = (this->*demeanours[top].begin)(1.0f);
        if (begun > 0.0f) {
            // The bonus keeps a demeanour that has just begun from losing the lead to a close
            // rival: 0.6 with weight 1 becomes 0.72.
            demeanours[top].raise(0.3f);
            demeanourGoal = Vector3();
            // Cleared after begin, so the attempt that begin itself counted is forgotten too.
            pathAttempts = 0;
        } else {
            // A factor of 0 puts the desire back to its base, so another demeanour can lead at the
            // next decision.
            demeanours[top].relax(0.0f, controller, 0.0f);
            // Not begun: when it leads again it must begin again.
            currentDemeanour = String();
        }
    }
    const float acted = (this->*demeanours[top].act)(1.0f);
    if (acted == 0.0f) {
        // In turn-based play a strong desire that came to nothing still costs a point and marks
        // the character as having acted.
        if (turnBased() && highestDesire > 0.6f) {
            if (Entity* actor = liveEntity(attached)) actor->addActionPoints(-1.0f);
            hasActed = true;
        }
        // currentDemeanour stays set here, unlike after a refused begin: if the same demeanour
        // leads the next decision, only its act is called.
        demeanours[top].relax(0.0f, controller, 0.0f);
    }
}

void BaseAI::onGameEvent(GameEvent& event) {
    // Hurt, the character is in the fight again whether or not it sees who hurt it.
    if (event.name == "tookDamage" && event.reporter == attached) turnsWithoutFoe = 0;
    // A brain under fire has no attention to spare.
    if (suppressed) return;
    // The table is built on the first event that gets this far, or again after a build that left
    // it empty.
    if (demeanours.empty()) buildDemeanourTable();
    float best = 0.0f;
    if (event.eventIndex >= 0) {
        const GameData& data = gameData();
        Entity* actor = liveEntity(attached);
        // The actor is part of this test because sourceIsSeenTarget uses it unchecked; it is asked
        // only after sourceLive.
        const bool sourceLive =
            liveEntity(event.source) != nullptr && actor != nullptr && liveEntity(controller) != nullptr;
        // Whether the source is a visible target does not change while the
        // demeanours react: asked at the first reacting one, kept for the rest.
        std::int8_t seenTarget = -1;
        const auto sourceIsSeenTarget = [&] {
            // -1 means not asked yet, 0 no and 1 yes. Sight is tested only for a source whose
            // rating is not zero.
            if (seenTarget < 0) seenTarget = rateTarget(event.source) != 0.0f && actor->canSee(event.source) ? 1 : 0;
            return seenTarget != 0;
        };
        for (std::size_t i = 0; i < demeanours.size(); ++i) {
            const float weight = static_cast<float>(data.demeanourVersusEvent(static_cast<int>(i), event.eventIndex));
            // Demeanours without a positive weight for this event neither rise nor draw a random
            // number.
            if (!(weight > 0.0f)) continue;
            // Weight 5 with event value 1 gives a stimulus of 0.5. best keeps the highest desire
            // reached, not the stimulus.
            best = std::max(best, demeanours[i].raise(weight * event.value * 0.1f));
            // Each reacting demeanour still draws, so the random sequence is
            // the same; a source already listed is not listed again, or a
            // relayed sighting grows the list without bound between scans
            // (a rating of the same target again changes no choice).
            if (sourceLive && sourceIsSeenTarget() && brainsupport::draw() < 0.8f &&
                std::find(visList.begin(), visList.end(), event.source) == visList.end()) {
                visList.push_back(event.source);
            }
        }
    }
    // Stays 0 if no demeanour reacted, so it reflects this event alone until chooseDemeanour sets
    // it again.
    highestDesire = best;
    const float now = gameTime();
    // The stronger the reaction, the sooner the next thought: a wait of 4 shrinks to 1 at best
    // 0.75 and to nothing at 1, and is unchanged at 0.
    nextEngineThink = now + (static_cast<float>(nextEngineThink) - now) * (1.0f - best);
}

// ---- Flight -----------------------------------------------------------------------------------

float BaseAI::beginFlee(float x) {
    Entity* actor = attached.resolve();
    Entity* boss = controller.resolve();
    if (actor->isMoving() || actor->hasPath()) actor->stopMoving(true);
    // Aggression 6 refuses to flee until the injury reaches 0.6. Suppressed units and those under
    // a "Flee" controller skip this test.
    if (!suppressed && !(boss->getControllerType() == "Flee") &&
        static_cast<float>(boss->getAggression()) * 0.1f > actor->getInjuryFraction()) {
        return 0.0f;
    }
    Vector3 point;
    const float f = boss->findFleePoint(attached, point);
    const float r = f * x;
    // A result of exactly 1 lets the unit run without a target; otherwise there must be a living
    // one to run from.
    if (f != 1.0f) {
        chooseTarget();
        if (!isAliveEntity(currentTarget)) return 0.0f;
    }
    // Standing up takes this call. The 0.5 counts as begun, although no move has been ordered yet;
    // actFlee must find the unit idle before it can call again.
    if (!actor->isStanding() && actor->canStandAt(actor->worldPosition(), 0)) {
        actor->raisePosture(true);
        return 0.5f;
    }
    if (f == 1.0f || r != 0.0f) {
        // A draw the flight makes and does not use: every machine makes it too.
        theWorld->getRandom().next();
        if (boss->isPositionAllowed(attached, point, false)) {
            ++pathAttempts;
            // The integer division raises the last argument by one on every second attempt: 0 for
            // the first, 1 for the second and third.
            const bool ordered = orderMove(point, true, 10.0f, static_cast<float>(pathAttempts / 2));
            if (ordered && actor->isMoving()) {
                // 3 is the "_Flee" row of the controller's taunt table; it is asked for only once
                // the unit is really moving.
                boss->sayTaunt(attached, 3);
                return r;
            }
        }
        // Reached when the point was not allowed or the order did not set the unit moving; after
        // more than two repeated moves it steps aside instead.
        if (repeatedMoves > 2) {
            needsNewPosition = false;
            sidestep();
        }
    }
    return r;
}

float BaseAI::actFlee(float x) {
    Entity* actor = attached.resolve();
    // While the unit is under way or busy the flight simply goes on.
    if (actor->isMoving() || actor->hasPath() || !actor->isIdle()) return x;
    chooseTarget();
    const std::int64_t t = controller.resolve()->getTimeSinceDamaged(attached);
    // Negative means no damage is remembered, either because there was none or because the event
    // has been trimmed from the controller's list, and the flight ends.
    if (t < 0) return 0.0f;
    Entity* target = liveEntity(currentTarget);
    if (t > 30000) {
        // Nothing left to run from counts as far enough.
        if (target == nullptr) return 0.0f;
        // After 30 seconds without damage a squared gap above 5000, about 70.7, is far enough to
        // stop.
        const float gap = gapBetween(actor, target);
        if (gap * gap > 5000.0f) return 0.0f;
    }
    // A foe still in sight means running again; the result of beginFlee is ignored, so a refusal
    // there does not end the flight.
    if (target != nullptr && actor->canSee(currentTarget)) {
        beginFlee(x);
        return x;
    }
    // Out of sight but not yet clear of danger, the unit crouches where it is and waits.
    if (actor->isStanding() && actor->canCrouchAt(actor->worldPosition(), 0)) actor->lowerPosture(true);
    return 0.5f;
}

// ---- Cover ------------------------------------------------------------------------------------

float BaseAI::beginCover(float x) {
    Entity* actor = attached.resolve();
    // Characters with an intelligence of 3 or less never seek cover.
    if (actor->getAttributes().stats[Stats::Intelligence] <= 3) return 0.0f;
    chooseTarget();
    Entity* target = liveEntity(currentTarget);
    if (target == nullptr || !target->isAlive() || !(targetRating >= 0.3f)) return 0.0f;
    // Cover is only for a weapon that reaches at least 5, and only at a middling proximity of 0.3
    // to 0.9.
    if (!(actor->getActiveHandItem().resolve()->getRange(attached) >= 5.0f)) return 0.0f;
    const float near = proximity(currentTarget);
    if (!(near >= 0.3f && near <= 0.9f)) return 0.0f;
    const Vector3 a = actor->worldPosition();
    const Vector3 b = target->worldPosition();
    // The search box is centred between the two and as wide as their distance: 10 apart gives 10
    // by 10, from the actor's height to 2 above it.
    const float half = (a - b).length() / 2.0f;
    const Vector3 centre = (a + b) * 0.5f;
    actor->stopMoving(true);
    const Vector3 point = findCover(Vector3(centre.x - half, a.y, centre.z - half),
                                    Vector3(centre.x + half, a.y + 2.0f, centre.z + half), 0);
    // findCover's zero vector is taken to mean that no place was found.
    if (point == Vector3()) return 0.0f;
    if (!controller.resolve()->isPositionAllowed(attached, point, false)) return 0.0f;
    ++pathAttempts;
    orderMove(point, true, 0.5f, static_cast<float>(pathAttempts / 2));
    return x;
}

float BaseAI::actCover(float x) {
    Entity* actor = attached.resolve();
    chooseTarget();
    // A living target ends the demeanour, but a move already ordered is not stopped here.
    if (isAliveEntity(currentTarget)) return 0.0f;
    // Arrived, with no living target: take the posture for shooting and finish.
    if (!actor->hasPath() && !actor->isMoving()) {
        lowerPostureToShoot();
        return 0.0f;
    }
    pathAttempts = 0;
    return x;
}

// ---- Wandering --------------------------------------------------------------------------------

float BaseAI::beginWander(float x) {
    Entity* actor = attached.resolve();
    Entity* boss = controller.resolve();
    // Wandering means the fight is over, so the suppression that makes onGameEvent ignore events
    // is lifted and the target forgotten.
    suppressed = false;
    trySneak();
    // Under a "Follow" controller the unit keeps walking, so that following does not halt at each
    // new start.
    if (!(boss->getControllerType() == "Follow")) actor->stopMoving(true);
    currentTarget = EntityHandle();
    if (!actor->canMove()) return x;
    // The pause set by actWander is still running: only the waypoint's action continues.
    if (wanderTime > gameTime()) {
        performWaypointAction(false);
        return x;
    }
    // -1 marks that no pause is set, which actWander looks for once the unit has stopped.
    wanderTime = -1.0f;
    Vector3 point = actor->worldPosition();
    const float f = boss->chooseMoveTarget(attached, point);
    const float r = f * x;
    // A zero result or a point equal to the present position means there is nowhere to go; the
    // unit then stops and returns 0.1, which is enough to keep wandering.
    if (r != 0.0f && !(point == actor->worldPosition())) {
        const bool run = (canRun() && r > 7.0f) || turnBased() || boss->getMoveTypePriority() > 8;
        // If it has to get up first, the move waits for a later call from actWander.
        if (standUpIfNeeded(0.0f)) return x;
        if (!boss->isPositionAllowed(attached, point, false)) return 0.0f;
        const std::int32_t before = pathAttempts;
        ++pathAttempts;
        // The third argument cycles from 0 to 14 with the attempts, so attempt 17 uses 16 % 15 =
        // 1; the last one grows on every second attempt.
        orderMove(point, run, static_cast<float>(before % 15), static_cast<float>(pathAttempts / 2));
        return r;
    }
    actor->stopMoving(true);
    return 0.1f;
}

float BaseAI::actWander(float x) {
    Entity* actor = attached.resolve();
    if (actor->hasPath()) return x;
    if (actor->isMoving()) {
        // Moving without a path left still counts as progress, so earlier attempts no longer
        // matter.
        pathAttempts = 0;
        return x;
    }
    if (!actor->canMove()) return x;
    // The first call after a stop sets the pause and runs the waypoint's action with true; until
    // the pause ends beginWander runs it with false.
    if (wanderTime == -1.0f) {
        wanderTime = gameTime() + controller.resolve()->getPauseTime(attached);
        performWaypointAction(true);
    }
    if (actor->isIdle() || actor->isClimbing()) return beginWander(x);
    return x;
}

// ---- Assisting, corpses, traps, alarms --------------------------------------------------------

float BaseAI::beginAssistHeal(float) {
    if (!(nature == "RepairBot")) {
        reportWarning(kDemeanourSource, 637, "AI: Non reapir bot attempting to call assist heal");
        return 0.0f;
    }
    const std::int32_t index = attached.resolve()->playerIndex;
    // playerIndex may be negative or past the list, in which case the current target is left as it
    // was.
    if (theWorld != nullptr && index >= 0 && static_cast<std::size_t>(index) < theWorld->players.size()) {
        currentTarget = theWorld->players[static_cast<std::size_t>(index)].getMemberHandle(0);
    }
    return 1.0f;
}

// Each way out returns 1, so chooseDemeanour never drops this demeanour for failing, even when
// there is nothing to repair.
float BaseAI::actAssistHeal(float) {
    Entity* actor = attached.resolve();
    if (actor->isMoving() || actor->hasPath() || !actor->isIdle()) return 1.0f;
    if (!(currentTarget.resolve()->getInjuryFraction() > 0.0f)) return 1.0f;
    const int repair = Skills::findIndex(String("repair"));
    if (repair < 0) return 1.0f;
    NetCommand command;
    command.opcode = NetCommand::UseSkillOn;
    // The command names the actor by index alone but carries the target's whole handle.
    command.actor = attached.index;
    command.target = currentTarget;
    command.setFlagsValue(static_cast<std::uint32_t>(repair));
    actor->executeCommand(command);
    return 1.0f;
}

float BaseAI::beginEatCorpse(float) {
    Entity* actor = attached.resolve();
    Entity* boss = controller.resolve();
    // Remembered so that actEatCorpse can notice when another corpse has become the nearest.
    secondaryTarget = boss->findNearestCorpse(attached, itemTag);
    Entity* corpse = liveEntity(secondaryTarget);
    if (corpse == nullptr) return 0.0f;
    // Must come before orderMove, or it would cancel the new move.
    actor->stopMoving(true);
    currentTarget = EntityHandle();
    if (!boss->isPositionAllowed(attached, corpse->worldPosition(), false)) return 0.0f;
    orderMove(corpse->worldPosition(), canRun(), arrivalDistance(corpse, actor), 0.5f);
    if (!actor->isStanding()) actor->raisePosture(true);
    return 1.0f;
}

float BaseAI::actEatCorpse(float x) {
    Entity* actor = attached.resolve();
    chooseTarget();
    // Only a unit that is already hurt breaks off for a living target rated above 0.2;
    // actInvestigate breaks off whether hurt or not.
    if (isAliveEntity(currentTarget) && targetRating > 0.2f && actor->getInjuryFraction() > 0.0f) return 0.0f;
    if (!actor->isStanding()) actor->raisePosture(true);
    const EntityHandle corpse = controller.resolve()->findNearestCorpse(attached, itemTag);
    if (liveEntity(corpse) == nullptr) return 0.0f;
    // The nearest corpse is looked up on every call; if it has changed, the approach starts over
    // with the new one.
    if (!(corpse == secondaryTarget)) return beginEatCorpse(x);
    if (actor->hasPath() || actor->isMoving() || !actor->isIdle()) return 1.0f;
    auto* walker = dynamic_cast<Actor*>(actor);
    if (walker == nullptr) return 0.0f;
    // Stopped too far away, for instance after a blocked path: order the approach again.
    if (!walker->isWithinReach(corpse)) return beginEatCorpse(x);
    if (investigating) return 1.0f;
    walker->setAction(String("Magiclow"), String());
    investigating = true;
    walker->takeAllFrom(corpse);
    // Giving up on purpose: with the items taken the desire falls to its base.
    return 0.0f;
}

float BaseAI::beginIdle(float) {
    attached.resolve()->stopMoving(true);
    currentTarget = EntityHandle();
    // Refusing to begin sends the desire back to its base, so the demeanours that use this pair
    // never stay current.
    return 0.0f;
}

float BaseAI::actIdle(float) { return 0.0f; }

// Finds the alarm nearest to the actor within 50 units, or returns an empty handle. The search
// covers the box of map cells around that sphere.
EntityHandle BaseAI::findUsableAlarm() {
    if (theWorld == nullptr) return EntityHandle();
    Entity* actor = attached.resolve();
    SphereSearch search;
    const Vector3 c = actor->worldPosition();
    constexpr float kRadius = 50.0f;
    search.centre = c;
    search.radius = kRadius;
    search.setBox(Box3(brainsupport::cellOf(c.x - kRadius), brainsupport::cellOf(c.y - kRadius),
                       brainsupport::cellOf(c.z - kRadius), brainsupport::cellOf(c.x + kRadius) + 1,
                       brainsupport::cellOf(c.y + kRadius) + 1, brainsupport::cellOf(c.z + kRadius) + 1));
    theWorld->map.runSearch(search);
    Entity* best = nullptr;
    float bestGap = 0.0f;
    for (MapObjectCore* object : search.results) {
        Entity* e = entityOfMapObject(object);
        if (e == nullptr || !e->isAlarm()) continue;
        const float gap = gapBetween(actor, e);
        // The null test lets the first alarm in; after that only a strictly nearer one replaces
        // it.
        if (best == nullptr || gap * gap < bestGap * bestGap) {
            best = e;
            bestGap = gap;
        }
    }
    // Only the nearest counts; the alarm decides whether this actor may raise it.
    if (best == nullptr || !best->canRaiseAlarm(attached)) return EntityHandle();
    return best->getHandle();
}

float BaseAI::beginTriggerAlarm(float) {
    const EntityHandle alarm = findUsableAlarm();
    if (liveEntity(alarm) == nullptr) return 0.0f;
    Entity* actor = attached.resolve();
    actor->stopMoving(true);
    // Code 0 is taken as the use being accepted; any other code makes the demeanour refuse to
    // begin.
    return actor->useEntity(EntityHandle(), alarm).code == 0 ? 1.0f : 0.0f;
}

// Lasts as long as the actor is under way and ends when it stands still.
float BaseAI::actTriggerAlarm(float) {
    Entity* actor = attached.resolve();
    return actor->isMoving() || actor->hasPath() ? 1.0f : 0.0f;
}

// ---- Investigating ----------------------------------------------------------------------------

float BaseAI::beginInvestigate(float) {
    Entity* actor = attached.resolve();
    Entity* boss = controller.resolve();
    // Cleared so that actInvestigate first examines the corpse before it follows the direction of
    // the attack.
    investigating = false;
    secondaryTarget = boss->findNearestCorpse(attached, String());
    Entity* corpse = liveEntity(secondaryTarget);
    if (corpse == nullptr) return 0.0f;
    if (!boss->isPositionAllowed(attached, corpse->worldPosition(), false)) return 0.0f;
    orderMove(corpse->worldPosition(), canRun(), arrivalDistance(corpse, actor), 0.5f);
    if (!actor->isStanding()) actor->raisePosture(true);
    return 1.0f;
}

// Works in two stages told apart by investigating: on arrival the corpse is examined and the flag
// set, and later idle calls walk the way the attack direction points.
float BaseAI::actInvestigate(float) {
    Entity* actor = attached.resolve();
    chooseTarget();
    if (isAliveEntity(currentTarget) && targetRating > 0.2f) return 0.0f;
    if (!actor->isStanding()) actor->raisePosture(true);
    if (actor->hasPath() || actor->isMoving() || !actor->isIdle()) return 1.0f;
    Entity* corpse = liveEntity(secondaryTarget);
    if (corpse == nullptr) return 0.0f;
    // The stronger the desire, the farther from the corpse it will go: 0.6 allows 30 units. This
    // also ends the second stage, whose steps lead away from the corpse.
    if ((corpse->worldPosition() - actor->worldPosition()).length() > highestDesire * 50.0f) return 0.0f;
    if (investigating) {
        const Vector3 from = corpse->getAttackDirection();
        // A zero vector gives no direction to follow, and normalising it would be meaningless.
        if (from == Vector3()) return 0.0f;
        Vector3 goal = actor->worldPosition() + from.normalised() * 10.0f;
        Entity* boss = controller.resolve();
        // Done before the permission check, so that the check and the move use the same point.
        boss->settleOnFloor(attached, goal);
        if (!boss->isPositionAllowed(attached, goal, false)) return 0.0f;
        orderMove(goal, false, 3.0f, 0.5f);
        return 1.0f;
    }
    if (auto* walker = dynamic_cast<Actor*>(actor)) walker->setAction(String("Magiclow"), String());
    investigating = true;
    return 1.0f;
}

// Moving: planning a move, following its waypoints step by step, paying
// action points in turn-based play, and waiting for or going round whatever
// blocks the way. Every step draws from the World's generator while blood is
// shown, so the steps must be the same on every machine of a game.

#include <algorithm>
#include <cmath>

#include "engine/map/MapProjection.h"
#include "engine/map/MapSearch.h"
#include "engine/math/DetMath.h"
#include "engine/math/Saturate.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"
#include "engine/sound/SoundManager.h"
#include "game/core/Appearance.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorInternal.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/combat/Reason.h"
#include "game/entity/unusable/CombatFX.h"
#include "game/entity/unusable/Physics.h"
#include "game/world/MissionTally.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

constexpr const char* kMoveSource = "game/entity/actor/actor-move";
constexpr int kPerkFastMover = 3;
using actorinternal::kPerkSilentRunning;
constexpr int kPerkCrawler = 73;

Profile& pathFindSection() {
    static Profile section("PathFind");
    return section;
}

/// Searches of more nodes than this are logged for the brains' authors.
constexpr std::int32_t kLongSearchNodes = 1500;

/// Least form of the AI controller's way point text: the controllers keep no
/// way points yet, so the log line names none.
String controllerWaypointText(Actor&) { return String(); }

using actorinternal::cellOf;
using actorinternal::isPostureName;
using actorinternal::turnBased;
using actorinternal::worldPoint;

/// A stance change on the way is the paid posture order, started now ahead of
/// whatever orders wait in the queue.
void startPostureOnTheWay(Actor& actor, std::uint8_t opcode) {
    NetCommand order;
    order.opcode = opcode;
    actor.actionQueue.insert(actor.actionQueue.begin(), QueuedCommand(order));
    actor.startNextAction();
}

Actor* liveActor(EntityHandle handle) {
    if (handle.index == 0 || theWorld == nullptr) return nullptr;
    Entity* entity = handle.peek();
    if (entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted) return nullptr;
    return dynamic_cast<Actor*>(entity);
}

}  // namespace

// ---- Boxes -------------------------------------------------------------------------------

MapObjectCore* Actor::firstTouchAt(const Vector3& at) {
    const Integer3 corner = cellOf(at + drawingOffset);
    const Integer3 extents = farCorner - position;
    TouchSearch search;
    search.includeEntities = 1;
    search.setBox(
        Box3(corner.x, corner.y, corner.z, corner.x + extents.x, corner.y + extents.y, corner.z + extents.z).ordered());
    searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    return search.result;
}

void Actor::placeAt(const Vector3& at) { placeAtPoint(at); }

void Actor::faceAlong(const Vector3& direction) {
    orientation.setLookAlong(direction);
    updateDirectionFrame();
}

bool Actor::isInDoorway() {
    MapObjectCore* touching = firstTouchAt(worldPosition());
    Entity* entity = entityOfMapObject(touching);
    return entity != nullptr && entity->isDoor();
}

// ---- Speeds and costs --------------------------------------------------------------------

float Actor::postureSpeedFactor(bool withRunning) {
    float factor = 1.5f;
    if (isClimbing()) {
        factor = 1.0f;
    } else if (withRunning && running != 0) {
        factor = 1.5f;
    } else if (isCrouching()) {
        factor = 0.85f;
    } else if (isProne()) {
        factor = 0.65f;
    }
    const Perks& perks = sheet.current.perks;
    factor *= 1.0f + 0.2f * static_cast<float>(perks[kPerkFastMover]);
    if (perks[kPerkCrawler] > 0 && isProne()) factor *= 2.0f;
    return factor;
}

float Actor::getMoveSpeedFactor() {
    const Derived& derived = sheet.current.derived;
    float factor = static_cast<float>(derived[Derived::MaxActionPoints] - 5) * 0.04f + 0.9f;
    if (isOverloaded() && derived[Derived::MaxCarryWeight] != 0) {
        factor = factor - getWeight() / static_cast<float>(derived[Derived::MaxCarryWeight]) + 1.0f;
    }
    if (isSneaking()) factor *= 0.9f;
    return factor;
}

std::int32_t Actor::getMoveCost(const Vector3& destination) {
    if (!isAlive()) return -1;
    if (destination == worldPosition()) return 0;
    float length = 0.0f;
    {
        ProfileScope scope(&pathFindSection());
        const PathPlanner estimate(position, cellOf(destination + drawingOffset), farCorner - position, this, 550, 550,
                                   false, 0.0f, canClimb != 0, true, false);
        length = estimate.remainingLength(position);
    }
    if (length == 0.0f) return -1;
    const float cost = length / postureSpeedFactor(false) + 0.01f;
    const float points = getActionPoints();
    if (cost > points) return -1;
    return saturateFloatToInt32(points) - saturateFloatToInt32(points - cost);
}

// ---- Planning a move ---------------------------------------------------------------------

void Actor::moveTo(const Vector3& destination, bool run, float radius, float budgetFactor, std::int32_t) {
    planMove(destination, run, radius, budgetFactor, false);
}

void Actor::planMove(const Vector3& destination, bool run, float radius, float budgetFactor, bool roundActors) {
    running = canRun() && run ? 1 : 0;
    if (!isAlive()) return;
    if (destination == worldPosition()) {
        if (isMoving()) stopMoving(true);
        return;
    }
    if (destination == Vector3()) {
        reportWarning(kMoveSource, 661, "Null destination given to AI");
        return;
    }
    const float arrival = std::max(0.0f, radius - 0.25f);
    std::int32_t slice = 300;
    std::int32_t minimum = 500;
    if (playerIndex >= 0 && static_cast<std::size_t>(playerIndex) < theWorld->players.size() &&
        theWorld->players[static_cast<std::size_t>(playerIndex)].isHuman()) {
        slice = 850;
        minimum = 1200;
    }
    float factor = budgetFactor;
    if (canStandAt(destination, 1)) {
        factor += 1.5f;
        if (worldPosition().y == destination.y) factor += 1.5f;
    }
    factor = std::clamp(factor, 0.5f, 3.0f);
    stopMoving(false);
    const std::int32_t distance = saturateFloatToInt32((destination - worldPosition()).length());
    const std::int64_t wanted =
        std::max<std::int64_t>(minimum, std::min<std::int64_t>(50 * std::int64_t{distance}, 3000));
    const std::int32_t nodeLimit = saturateFloatToInt32(static_cast<float>(wanted) * factor);
    // The doorway search decides only what the rest leaves open: a brain that
    // passes doors anyway, on a plan where actors cannot block, needs no answer.
    const bool passesDoors = hasBrain() && appearanceSupportsPosture(getRaceType(), String("Magic"));
    const bool actorsMayBlock = roundActors || turnBased() || distance < 2;
    const bool doorway = (!passesDoors || actorsMayBlock) && isInDoorway();
    const bool doors = passesDoors || doorway;
    const bool actorsBlock = !doorway && actorsMayBlock;
    {
        ProfileScope scope(&pathFindSection());
        pathPlanner =
            std::make_unique<PathPlanner>(position, cellOf(destination + drawingOffset), farCorner - position, this,
                                          slice, nodeLimit, true, arrival, canClimb != 0, actorsBlock, doors);
    }
    if (sneakLinkLive() && running != 0 && sheet.current.perks[kPerkSilentRunning] <= 0) {
        setSneaking(false);
        reportReasonKey(ownHandle, String("sneakRevealed"));
    }
    if (pathPlanner->finished) {
        if (!pathPlanner->isAtEnd()) tallyMissionEvent(MissionEvent::PathPlanned);
        if (pathPlanner->isAtEnd() && pathPlanner->trapped) {
            stopMoving(true);
            nudgeToward(destination);
        } else {
            startAlongPath();
        }
        return;
    }
    if (isMoving()) onSequenceFinished();
    if (!isClimbing()) faceAlong((destination - worldPosition()).normalised());
}

void Actor::nudgeToward(const Vector3& destination) {
    MapObjectCore* touching = firstTouchAt(worldPosition());
    if (touching == nullptr && worldPosition().y != destination.y) {
        const float up = destination.y > worldPosition().y ? 0.25f : -0.25f;
        placeAt(Vector3(worldPosition().x, worldPosition().y + up, worldPosition().z));
        return;
    }
    if (Entity* entity = entityOfMapObject(touching);
        entity != nullptr && (entity->isActor() || entity->isVehicle() || entity->isDoor())) {
        return;
    }
    setAction(actornames::kWalk);
    const Vector3 direction = (destination - worldPosition()).normalised();
    const Vector3 target = worldPosition() + direction * 0.25f;
    if (target == worldPosition()) return;
    faceAlong(direction);
    placeAt(target);
}

// ---- Following the plan ------------------------------------------------------------------

bool Actor::hasPath() { return pathPlanner != nullptr && !pathPlanner->finished; }

void Actor::thinkMovement() {
    if (pathPlanner && !pathPlanner->searchFinished()) {
        {
            ProfileScope scope(&pathFindSection());
            // A failed re-plan waits: its next step looks whether the way has cleared.
            if (pathPlanner->skipSearch) {
                pathPlanner->endSearch();
            } else {
                pathPlanner->runSlice();
                if (pathPlanner->searchFinished() && !pathPlanner->isAtEnd()) {
                    tallyMissionEvent(MissionEvent::PathPlanned);
                }
            }
        }
        // A long search is normal across an open map; on a waypoint route it
        // says the next waypoint is hard to reach. A note for whoever looks
        // at the actor's debug text, not a line on the player's terminal.
        if (pathPlanner->searchFinished() && pathPlanner->nodesUsed > kLongSearchNodes && hasBrain() &&
            headedToNode >= 0) {
            String note;
            note.format("used %d nodes. Waypoints: %s, Headed to Node: %d\n", pathPlanner->nodesUsed,
                        controllerWaypointText(*this).c_str(), headedToNode);
            debugText += note;
        }
    }
    if (pathPlanner) {
        if (pathPlanner->searchFinished()) stepAlongPath();
    } else if (isMoving()) {
        onSequenceFinished();
        playSoundEvent(5);
    }
}

void Actor::startAlongPath() {
    if (pathPlanner == nullptr || pathPlanner->isAtEnd() || !isAlive()) {
        stopMoving(true);
        return;
    }
    if (hasBrain()) {
        updateMoveAction();
        return;
    }
    const Integer3 end = pathPlanner->finalWaypoint();
    const Integer3 wanted = pathPlanner->requestedGoal;
    const double dx = static_cast<double>(end.x) - wanted.x;
    const double dy = static_cast<double>(end.y) - wanted.y;
    const double dz = static_cast<double>(end.z) - wanted.z;
    if (std::fabs(dy) <= 8.0 && dx * dx + dy * dy + dz * dz <= 400.0) {
        updateMoveAction();
        return;
    }
    // A partial plan that ends far from where the player clicked is refused.
    if (!isClimbing()) faceAlong(-orientation.row(2));
    stopMoving(true);
}

void Actor::updateMoveAction() {
    if (pathPlanner == nullptr || isImmobile(false)) {
        if (isMoving()) {
            updateIdleAction();
            playSoundEvent(5);
        }
        return;
    }
    const Vector3 direction = pathPlanner->directionTo(worldPosition() + drawingOffset);
    Vector3 facing = direction;
    const MapObjectCore* ladder = pathPlanner->climbObject();
    const bool climb = ladder != nullptr;
    if (climb) {
        const bool wideAlongX = ladder->farCorner.x - ladder->position.x > ladder->farCorner.z - ladder->position.z;
        facing = wideAlongX ? Vector3(0.0f, direction.y, 1.0f) : Vector3(1.0f, direction.y, 0.0f);
        if (!isStanding() && !isPostureName(currentAction)) {
            startPostureOnTheWay(*this, NetCommand::Stand);
            return;
        }
    }
    if (isPostureName(currentAction)) return;
    String chosen;
    if (climb) {
        posture = actornames::kStand;
        wantedStance = 0;
        chosen =
            pathPlanner->skipSearch ? String("Climb") : (direction.y > 0.0f ? String("Climbup") : String("Climbdown"));
    } else if (running != 0) {
        chosen = actornames::kRun;
    } else if (selectedStance == 1 && !isCrouching()) {
        startPostureOnTheWay(*this, NetCommand::Crouch);
        return;
    } else if (selectedStance == 2 && !isProne()) {
        startPostureOnTheWay(*this, NetCommand::GoProne);
        return;
    } else {
        chosen = actornames::kWalk;
    }
    facing.y = 0.0f;
    if (facing.x != 0.0f || facing.z != 0.0f) faceAlong(facing);
    if (!(chosen == currentAction)) {
        playSoundEvent(5);
        setAction(chosen);
        playSoundEvent(4);
    }
}

void Actor::stopMoving(bool full) {
    blockedTicks = 0;
    if (full) reservedActionPoints = 0;
    pathPlanner.reset();
    if (full && isMoving()) {
        playSoundEvent(5);
        onSequenceFinished();
    }
}

Vector3 Actor::getMoveDestination() {
    if (pathPlanner == nullptr) return worldPosition();
    if (!pathPlanner->finished) return worldPoint(pathPlanner->requestedGoal);
    if (pathPlanner->waypoints.empty()) return worldPosition();
    return worldPoint(pathPlanner->finalWaypoint());
}

bool Actor::isBlockerChainClimbing() {
    if (isClimbing()) return true;
    EntityHandle next = blocker;
    for (int links = 0; links < 7; ++links) {
        Actor* other = liveActor(next);
        if (other == nullptr) return false;
        if (other->isClimbing()) return true;
        next = other->getBlocker();
    }
    return false;
}

bool Actor::sidestepMutualBlock() {
    Actor* other = liveActor(blocker);
    if (other == nullptr || !(other->getBlocker() == ownHandle)) return false;
    const Vector3 target = worldPosition() + (worldPosition() - other->worldPosition()).normalised() * 0.5f;
    if (firstTouchAt(target) != nullptr) return false;
    placeAt(target);
    return true;
}

void Actor::stepAlongPath() {
    if (!isAlive() || (pathPlanner != nullptr && !pathPlanner->finished)) return;
    if (isImmobile(false) && isMoving()) {
        stopMoving(true);
        return;
    }
    if (!isReadyForAction()) return;
    if (pathPlanner == nullptr || pathPlanner->isAtEnd()) {
        stopMoving(true);
        return;
    }
    if (pathPlanner->skipSearch && !waitAfterFailedReplan()) return;
    takeStep();
}

bool Actor::waitAfterFailedReplan() {
    PathPlanner& plan = *pathPlanner;
    ++blockedTicks;
    MapObjectCore* touching = firstTouchAt(plan.blockedPosition);
    if (touching == nullptr) {
        plan.skipSearch = false;
        return true;
    }
    if (Entity* entity = entityOfMapObject(touching)) blocker = entity->getHandle();
    // The index spreads the retries of different actors over the 30 thinks.
    if ((static_cast<std::int32_t>(tileId % 6) + blockedTicks) % 30 == 0 && !isBlockerChainClimbing() &&
        !sidestepMutualBlock()) {
        // The fresh plan goes round the actors standing about: one that went
        // through them would meet the same one, fail the same re-plan and
        // wait again, for good (a squad member behind a bystander).
        planMove(worldPoint(plan.requestedGoal), running != 0, std::max(plan.radius, 0.5f), 1.0f, true);
        return false;
    }
    if (!isClimbing() && blockedTicks % (static_cast<std::int32_t>(tileId % 4) + 3) == 0) return true;
    setAction(isClimbing() ? String("Climb") : String());
    return false;
}

void Actor::takeStep() {
    if (!isMoving()) {
        startAlongPath();
        if (pathPlanner == nullptr) {
            stopMoving(true);
            return;
        }
    }
    drawBloodTrailChance();

    float step = 0.0f;
    if (!sequence.steps.empty()) {
        const std::size_t at = std::min<std::size_t>(sequenceFrame, sequence.steps.size() - 1);
        step = std::max(0.0f, sequence.steps[at]);
    }
    step *= getMoveSpeedFactor();
    if (running != 0 && status.actionPoints >= 0.0f) step *= 0.7f;
    float perPoint = turnBased() ? postureSpeedFactor(true) : 0.0f;
    // postureSpeedFactor doubles the points' reach for a prone crawler; the step doubles too.
    if (sheet.current.perks[kPerkCrawler] > 0 && isProne()) step *= 2.0f;

    PathPlanner& plan = *pathPlanner;
    plan.markPassed();
    const Vector3 from = worldPosition() + drawingOffset;
    float distance = std::fabs(step);
    const Vector3 reached = plan.advance(from, distance);
    const Vector3 next = reached - drawingOffset;
    const float pointsDelta = perPoint != 0.0f ? -(reached - from).length() / perPoint : 0.0f;
    if (turnBased() && reservedActionPoints > 0 &&
        status.actionPoints + pointsDelta < static_cast<float>(reservedActionPoints)) {
        stopMoving(true);
        return;
    }
    addActionPoints(pointsDelta);
    if (turnBased() && status.actionPoints <= 0.0f) {
        stopMoving(true);
        return;
    }
    MapObjectCore* touching = firstTouchAt(next);
    if (touching != nullptr && firstTouchAt(worldPosition()) == nullptr) {
        goRoundBlocker(touching, next, reached);
        return;
    }
    plan.skipSearch = false;
    placeAt(next);
    // Every walker's step counts: the squad's characters have no brain.
    tallyMissionEvent(MissionEvent::PathStep);
    const float at[3] = {next.x, next.y, next.z};
    const float still[3] = {0.0f, 0.0f, 0.0f};
    soundManager().setPosition3D(static_cast<std::int32_t>(tileId), at, still);
    updateMoveAction();
    blockedTicks = 0;
}

void Actor::goRoundBlocker(MapObjectCore* touching, const Vector3& next, const Vector3& reached) {
    PathPlanner& plan = *pathPlanner;
    // A step tried while waiting after a failed re-plan: the waiting counts
    // the thinks alone, or a walk that fell on the count of the fresh try
    // would skip that try every time (every third think tries to walk, and
    // the try comes every thirtieth).
    const bool waiting = plan.skipSearch;
    plan.blockedPosition = next;
    // A brain may deal with what is in the way (a door it opens) and end the step.
    if (hasBrain()) {
        Entity* mind = liveEntity(attached);
        if (mind != nullptr && mind->onPathBlocked(touching)) return;
    }
    if (!waiting) ++blockedTicks;
    Entity* entity = entityOfMapObject(touching);
    blocker = entity != nullptr ? entity->getHandle() : EntityHandle();
    Actor* other = entity != nullptr ? dynamic_cast<Actor*>(entity) : nullptr;
    const bool blockerMoving = other != nullptr && !other->isClimbing() && (other->isMoving() || other->hasPath());
    if (blockerMoving && blockedTicks < 4) return;

    const bool brain = hasBrain();
    const float toGoal = (reached - worldPoint(plan.requestedGoal)).length();
    const std::int32_t nodes = brain ? 300 : 400;
    const float radius = !brain && blockedTicks < 10 ? 0.0f : 0.5f;
    std::int32_t cut = ((blockedTicks + 2) % 9) + 1;
    if (!brain && blockerMoving) cut = ((cut + 4) % 5) + 1;
    {
        ProfileScope scope(&pathFindSection());
        plan.replan(position, nodes, nodes, cut, 0, radius);
    }
    if (plan.skipSearch) {
        if (brain || toGoal < 3.0f) {
            // Two characters each in the other's way would both stop for good.
            if (brain) sidestepMutualBlock();
            stopMoving(true);
        } else {
            plan.finished = false;
            setAction(isClimbing() ? String("Climb") : String());
        }
    }
    nextEngineThink = theWorld->nextTickTime;
}

void Actor::drawBloodTrailChance() {
    if (theWorld->gameSettings.violenceLevel <= 0) return;
    // The draw is made on every step while blood is shown, whatever it decides:
    // lockstep play needs the same draws on every machine.
    const std::int32_t r = theWorld->getRandom().next() % 100;
    if (r > 10 || itemType == "UniqueOther") return;
    const std::int32_t most = sheet.current.derived[Derived::MaxHitPoints];
    const std::int32_t threshold = most / 10;
    const bool wounded = status.hitPoints < threshold || (threshold <= 1 && status.hitPoints < most);
    if (!wounded) return;
    CombatMessage walking;
    walking.target = getHandle();
    if (CombatFX* trail = CombatFX::createRegistered()) trail->spawnBloodTrail(walking, true);
}

// ---- Falling -----------------------------------------------------------------------------

float Actor::fallOffLadder(const Vector3& push) {
    stopMoving(false);
    const Vector3 facing = orientation.row(2);
    const float lengths = facing.length() * push.length();
    double cosine = lengths > 0.0f ? static_cast<double>(facing.dot(push)) / lengths : 1.0;
    cosine = std::clamp(cosine, -1.0, 1.0);
    // acos through the deterministic atan2: every machine must choose the same fall.
    const double degrees = detmath::atan2(std::sqrt(1.0 - cosine * cosine), cosine) * 57.29578;
    if (degrees > 90.0) {
        faceAlong(-push);
        setAction(String("Fallback"));
    } else {
        faceAlong(push);
        setAction(String("Fallforward"));
    }
    applyPostureBox(true);
    unconsciousTime = 1.5f;
    // It falls until it lands.
    if (Physics* fall = Physics::createRegistered()) {
        fall->setFlags(true, true, false, true, true, true);
        fall->setMotion(Vector3(), Vector3(), 0.0f, Vector3());
        fall->setAttached(getHandle());
    }
    return 0.0f;
}

// The controller's move types: the squad's route, the unit's next move target,
// the flee point, the floor settling, the position rule and the roaming drift.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/dictionary/Dictionary.h"
#include "engine/map/MapSearch.h"
#include "engine/report/ErrorReporter.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/entity/ai/Controller.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

constexpr const char* kMoveTypesSource = "game/entity/ai/controller_types";

using brainsupport::gameTime;

/// The entity a handle names, or the null entity.
Entity* unitOf(EntityHandle handle) { return handle.resolve(); }

// True only when a live lookup succeeds: there must be a World, a handle that is not null, and an
// entity other than the null entity behind it. unitOf gives no such signal, because it answers a
// dead handle with the null entity, so callers that must tell the difference ask here.
bool names(EntityHandle handle) {
    return theWorld != nullptr && !handle.isNull() && theWorld->lookup(handle) != theWorld->getNullEntity();
}

// Row 2 of the orientation is taken as the forward axis and row 0 as the side axis. The formation,
// the flanks and the facing all rest on this convention.
Vector3 forwardOf(Entity* e) { return e->orientation.row(2); }
Vector3 sideOf(Entity* e) { return e->orientation.row(0); }

using brainsupport::gapBetween;
using brainsupport::radiusOf;

/// A draw of the World's generator moved to -0.5 .. 0.5.
float unitValue() { return static_cast<float>(theWorld->getRandom().next()) * Random::kUnitScale - 0.5f; }

/// A random direction in the ground plane.
Vector3 groundDirection() {
    // Two statements fix the order of the draws. As constructor arguments they could be evaluated
    // in either order, and the same generator state could then give different directions.
    const float x = unitValue();
    const float z = unitValue();
    return Vector3(x, 0.0f, z).normalised();
}

// Six exact zeros mean that no zone was set. applyMoveType uses this to fall back to "Anywhere"
// and to choose between the retreat and the working zone.
bool isZeroBox(const Zone& zone) {
    return zone.x0 == 0.0f && zone.y0 == 0.0f && zone.z0 == 0.0f && zone.x1 == 0.0f && zone.y1 == 0.0f &&
           zone.z1 == 0.0f;
}

/// The unit's position moved back towards the goal by the unit's radius.
Vector3 nearPoint(Entity* unit, const Vector3& goal) {
    // The vector runs from the goal to the unit, so subtracting it moves towards the goal. A unit
    // at x = 10 with radius 1 and its goal at x = 0 gives x = 9, the point of its rim nearest the
    // goal.
    const Vector3 away = (unit->worldPosition() - goal).normalised();
    return unit->worldPosition() - away * radiusOf(unit);
}

// The way still to go, measured from the unit's rim and not from its centre. A goal of exactly (0,
// 0, 0) counts as no goal and gives a zero vector, which chooseMoveTarget takes as arrived.
Vector3 goalOffset(Entity* unit) {
    const Vector3 goal = unit->getMoveGoal();
    if (goal == Vector3()) return Vector3();
    return goal - nearPoint(unit, goal);
}

// Four map units make one world unit, and the cast cuts towards zero: 2.6 becomes 10.4 and then
// 10. Used here only for the locations in warnings.
Integer3 mapPointOf(const Vector3& v) {
    return Integer3(static_cast<std::int32_t>(v.x * 4.0f), static_cast<std::int32_t>(v.y * 4.0f),
                    static_cast<std::int32_t>(v.z * 4.0f));
}

// The facing keeps its default, since getFacing asks the waypoint entity for its direction. The
// next indices are stored as read and are checked only after the whole list is built.
WaypointNode nodeFromWaypoint(Entity* waypoint) {
    WaypointNode node;
    node.position = waypoint->worldPosition();
    node.waypoint = waypoint->getHandle();
    std::vector<String> tokens;
    Dictionary::tokenize(waypoint->getNextWaypointList(), tokens);
    for (const String& token : tokens) {
        // Base 0 lets strtol read "0x10" as 16 and a leading zero as octal, so "010" gives 8. A
        // token that is no number gives 0, a link to the first node.
        node.next.push_back(static_cast<std::int32_t>(std::strtol(token.c_str(), nullptr, 0)));
    }
    return node;
}

}  // namespace

// ---- Applying a move type -------------------------------------------------------------------

void Controller::computeSquadCentre() {
    const std::vector<EntityHandle> squad = squadHandles();
    Vector3 sum;
    for (EntityHandle member : squad) sum = sum + unitOf(member)->worldPosition();
    // An empty squad gets the origin, which avoids a division by zero.
    squadCentre = squad.empty() ? Vector3() : sum * (1.0f / static_cast<float>(squad.size()));
}

// Starts the squad afresh: the zone and centre first, then an empty route, then every unit reset,
// and only then the work of the move type. For the waypoint types the units get no node here.
// Their index is -1 and their goal is their own position, so the next chooseMoveTarget finds them
// arrived and advanceNode picks their first node.
void Controller::applyMoveType() {
    if (theWorld == nullptr || commandedPlayer() == nullptr) return;
    if (isZeroBox(workingZone)) workingZone = theWorld->findZone(String("Anywhere"));
    computeSquadCentre();
    // The route goes before the units are reset. resetUnit sets each index to -1, so no unit keeps
    // an index into the old route, and the branches below can count on advanceNode choosing the
    // nearest node.
    nodes.clear();
    for (EntityHandle member : squadHandles()) resetUnit(member);

    if (moveType == "Deactivate") {
        for (EntityHandle member : squadHandles()) withdrawUnit(member);
    } else if (moveType == "Waypoints" || moveType == "RandomWaypoints") {
        // Waypoints needs the order, because the next indices are positions in the node list.
        // RandomWaypoints ignores the links and draws from all nodes, so it skips the sorting and
        // the index checks.
        const bool sorted = moveType == "Waypoints";
        EntityHandleList tagged;
        theWorld->tagIndex.findAll(moveTargetTag, tagged);
        // Leaves the route empty. The units stay reset, with their own position as goal.
        if (tagged.empty()) {
            reportWarning(kMoveTypesSource, sorted ? 91 : 157, "Controller: %d, has no waypoints", playerIndex);
            return;
        }
        if (sorted) {
            // Stable, so waypoints that share an index keep the order in which the tag index
            // returned them.
            std::stable_sort(tagged.begin(), tagged.end(), [](EntityHandle a, EntityHandle b) {
                return unitOf(a)->getWaypointIndex() < unitOf(b)->getWaypointIndex();
            });
        }
        std::int32_t expected = 0;
        for (EntityHandle handle : tagged) {
            Entity* waypoint = unitOf(handle);
            // A skipped waypoint adds no node and does not raise the expected index, which
            // therefore stays equal to the position of the next node. If waypoint 1 of 0, 1, 2 is
            // skipped, waypoint 2 lands in place 1 and is reported as "2 should be 1".
            if (waypoint->footprint.isZero() || !waypoint->isWayPoint()) {
                reportWarning(kMoveTypesSource, sorted ? 106 : 168, "Object tagged: %s, is not a bound waypoint.",
                              moveTargetTag.c_str());
                continue;
            }
            nodes.push_back(nodeFromWaypoint(waypoint));
            // A gap or a duplicate is only reported. The node stays at its place in the list, and
            // links find it by that place, not by its own index.
            if (sorted && waypoint->getWaypointIndex() != expected) {
                const Integer3 at = mapPointOf(waypoint->worldPosition());
                reportWarning(kMoveTypesSource, 116,
                              "Waypoint index: %d should be: %d, in list: %s. Location(%d, %d, %d)",
                              waypoint->getWaypointIndex(), expected, moveTargetTag.c_str(), at.x, at.y, at.z);
            }
            ++expected;
        }
        if (!sorted) return;
        const auto count = static_cast<std::int32_t>(nodes.size());
        for (std::int32_t i = 0; i < count; ++i) {
            for (std::int32_t next : nodes[static_cast<std::size_t>(i)].next) {
                // Only links past the end are reported; -1, the end of the route, passes. The link
                // itself stays. A unit that follows it gets an index out of range, setGoalFromNode
                // resets the unit, and the next advanceNode starts again from the nearest node.
                if (next < count) continue;
                const Integer3 at = mapPointOf(unitOf(nodes[static_cast<std::size_t>(i)].waypoint)->worldPosition());
                reportWarning(kMoveTypesSource, 137,
                              "Waypoint list %s, node: %d. Next node %d is larger than the list. Location(%d, %d, %d)",
                              moveTargetTag.c_str(), i, next, at.x, at.y, at.z);
            }
        }
    } else if (moveType == "Stationary") {
        // Gives every living actor a node of its own, so roaming can move one unit's node without
        // touching another's.
        for (EntityHandle member : squadHandles()) holdUnit(member);
        if (headForMapCentre) {
            computeSquadCentre();
            const Zone anywhere = theWorld->findZone(String("Anywhere"));
            const Vector3 centre((anywhere.x0 + anywhere.x1) * 0.5f, (anywhere.y0 + anywhere.y1) * 0.5f,
                                 (anywhere.z0 + anywhere.z1) * 0.5f);
            // The way to the centre has length 2 against 1 for the random part, so the heading
            // strays at most 30 degrees from the centre. Heights are left out: the drift is a
            // ground direction.
            const Vector3 towards = Vector3(centre.x - squadCentre.x, 0.0f, centre.z - squadCentre.z).normalised();
            const Vector3 wobble = groundDirection();
            driftDirection = (towards * 2.0f + wobble).normalised();
            driftDirection.y = 0.0f;
        }
    } else if (moveType == "PerimeterZone") {
        const Zone& z = workingZone;
        const float xm = (z.x0 + z.x1) * 0.5f;
        const float zm = (z.z0 + z.z1) * 0.5f;
        // Corners and edge middles in walking order around the box, starting at x0, z1. Neighbours
        // in this table must be neighbours on the edge, since each node links to the one after it.
        const float corners[8][2] = {{z.x0, z.z1}, {xm, z.z1}, {z.x1, z.z1}, {z.x1, zm},
                                     {z.x1, z.z0}, {xm, z.z0}, {z.x0, z.z0}, {z.x0, zm}};
        for (std::int32_t i = 0; i < 8; ++i) {
            WaypointNode node;
            node.position = Vector3(corners[i][0], z.y1, corners[i][1]);
            // The remainder closes the ring: node 7 leads back to node 0.
            node.next.push_back((i + 1) % 8);
            nodes.push_back(node);
        }
        // Each index is -1 after the reset, so this picks the nearest node. All eight nodes share
        // one height, so a zone top far above the unit adds the same amount to each distance and
        // does not change the choice.
        for (EntityHandle member : squadHandles()) advanceNode(member);
        for (EntityHandle member : squadHandles()) setGoalFromNode(member);
    } else if (moveType == "Follow" && followGiven) {
        // moveFollow set the target itself.
    } else if (moveType == "Follow") {
        EntityHandleList tagged;
        theWorld->tagIndex.findAll(moveTargetTag, tagged);
        // The target changes only when exactly one entity carries the tag. With none or several
        // the earlier follow target stays.
        if (tagged.size() == 1) {
            followTarget = tagged.front();
        } else if (tagged.size() > 1) {
            reportWarning(kMoveTypesSource, 252, "Too many entities with tag: %s", moveTargetTag.c_str());
        } else {
            reportWarning(kMoveTypesSource, 250, "No entities with tag: %s", moveTargetTag.c_str());
        }
    } else if (moveType == "Flee") {
        // Afterwards both zones are the same: a retreat zone that was set replaces the working
        // zone, otherwise the working zone serves as the retreat.
        if (!isZeroBox(retreatZone)) {
            workingZone = retreatZone;
        } else {
            retreatZone = workingZone;
        }
        // The order to flee takes the same way as an event from a unit. It concerns no entity, so
        // both handles are empty.
        GameEvent flee(String("overrideFlee"), EntityHandle(), EntityHandle(), Vector3(), 1.0f);
        onGameEvent(flee);
    } else {
        print("Uknown moveType: %s", moveType.c_str());
    }
}

// ---- Units ------------------------------------------------------------------------------------

bool Controller::resetUnit(EntityHandle unit) {
    if (theWorld == nullptr) return false;
    Entity* member = unitOf(unit);
    member->setMoveGoal(member->worldPosition());
    member->setWaypointIndex(-1);
    // A random delay of up to 0.5 spreads the brains' next thoughts, so that a squad reset in one
    // go does not think all at once.
    const float soon = gameTime() + theWorld->getRandom().range(0.0f, 0.5f);
    if (Entity* brain = liveEntity(member->attached); brain != nullptr && brain->isBaseAI()) {
        brain->nextEngineThink = soon;
        static_cast<BaseAI*>(brain)->setWanderTime(1.0f);
    }
    // The move type is tested because chooseMoveTarget and advanceNode also reset units when the
    // route is empty, as it is under Deactivate. Without the test they would bring withdrawn units
    // back.
    if (!member->isDeployed() && moveType != "Deactivate") member->deploy();
    return true;
}

// Brings a late member to the state applyMoveType gives the others, without rebuilding the route.
// Follow needs no step here, because chooseMoveTarget builds its node on demand.
bool Controller::addUnit(EntityHandle unit) {
    if (theWorld == nullptr) return false;
    resetUnit(unit);
    // The unit's brain takes its orders and passes its events here.
    if (Entity* member = liveEntity(unit)) {
        if (Entity* brain = liveEntity(member->attached); brain != nullptr && brain->isBaseAI()) {
            brain->setCurrentTarget(getHandle());
        }
    }
    if (moveType == "Deactivate") {
        withdrawUnit(unit);
    } else if (moveType == "Stationary") {
        holdUnit(unit);
    } else if (moveType == "Waypoints" || moveType == "RandomWaypoints" || moveType == "PerimeterZone") {
        advanceNode(unit);
        setGoalFromNode(unit);
    }
    return true;
}

void Controller::withdrawUnit(EntityHandle unit) { unitOf(unit)->withdraw(); }

// Appends a node and never reorders the list, so the indices other units hold stay valid. The
// stored facing is what getFacing returns for a stationary unit. Dead units and non-actors get no
// node and keep the index -1.
bool Controller::holdUnit(EntityHandle unit) {
    Entity* member = unitOf(unit);
    if (!member->isActor() || !member->isAlive()) return false;
    WaypointNode node;
    node.facing = forwardOf(member);
    node.position = member->worldPosition();
    node.next.push_back(-1);
    nodes.push_back(node);
    member->setWaypointIndex(static_cast<std::int32_t>(nodes.size()) - 1);
    member->setMoveGoal(member->worldPosition());
    return true;
}

// ---- The route --------------------------------------------------------------------------------

bool Controller::advanceNode(EntityHandle unit) {
    if (nodes.empty()) {
        resetUnit(unit);
        return false;
    }
    Entity* member = unitOf(unit);
    const auto count = static_cast<std::int32_t>(nodes.size());
    const std::int32_t current = member->getWaypointIndex();
    if (moveType == "RandomWaypoints") {
        std::int32_t n = theWorld->getRandom().next() % count;
        // Drawing the current node moves on by one, wrapping at the end: with 4 nodes, current 3
        // and a draw of 3, the unit goes to 0. With a single node it stays on 0.
        if (n == current) n = (n + 1) % count;
        member->setWaypointIndex(n);
        return true;
    }
    // A unit without a node, or with an index beyond a shorter route, joins at the nearest node
    // instead of following a link.
    if (current < 0 || current >= count) {
        member->setWaypointIndex(findNearestNode(unit));
        return true;
    }
    const std::vector<std::int32_t>& next = nodes[static_cast<std::size_t>(current)].next;
    const auto m = static_cast<std::int32_t>(next.size());
    std::int32_t chosen = -1;
    if (m > 0) {
        // The cast maps the draw to an index: with 3 links, 2.7 gives 2. The minimum covers a draw
        // equal to the upper bound, which would otherwise read past the end.
        const auto i =
            std::min(static_cast<std::int32_t>(theWorld->getRandom().range(0.0f, static_cast<float>(m))), m - 1);
        chosen = next[static_cast<std::size_t>(i)];
    }
    member->setWaypointIndex(chosen);
    // A node without links gives -1, which counts as a change, so the caller goes on to
    // setGoalFromNode and the unit is reset. Only a link from a node to itself returns false here.
    return chosen != current;
}

// Squared lengths are enough for comparing. Of equal distances the lower index wins, and an empty
// route gives 0, so callers make sure there are nodes.
std::int32_t Controller::findNearestNode(EntityHandle unit) {
    const Vector3 at = unitOf(unit)->worldPosition();
    std::int32_t best = 0;
    float bestDistance = 0.0f;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const float d = (nodes[i].position - at).lengthSquared();
        if (i == 0 || d < bestDistance) {
            best = static_cast<std::int32_t>(i);
            bestDistance = d;
        }
    }
    return best;
}

bool Controller::setGoalFromNode(EntityHandle unit) {
    Entity* member = unitOf(unit);
    if (!member->isActor()) {
        print("Non actor passed into findWaypoint");
        return false;
    }
    const std::int32_t index = member->getWaypointIndex();
    if (index >= 0 && index < static_cast<std::int32_t>(nodes.size())) {
        Vector3 goal = nodes[static_cast<std::size_t>(index)].position;
        // The perimeter's nodes lie at the zone's top, which may be far above
        // the floor ("Anywhere"): the unit aims at its own height, or it
        // would never arrive.
        if (moveType == "PerimeterZone") goal.y = member->worldPosition().y;
        member->setMoveGoal(goal);
        return true;
    }
    resetUnit(unit);
    return false;
}

// The distance from the node before this one in the list, which need not be the node the unit came
// from. Adding the count wraps index 0 to the last node: with 4 nodes, (4 + 0 - 1) % 4 is 3.
// Without a valid node or a link the length is 5.
float Controller::getSegmentLength(std::int32_t index) {
    const auto count = static_cast<std::int32_t>(nodes.size());
    if (index < 0 || index >= count) return 5.0f;
    const WaypointNode& before = nodes[static_cast<std::size_t>((count + index - 1) % count)];
    if (before.next.empty()) return 5.0f;
    return (before.position - nodes[static_cast<std::size_t>(index)].position).length();
}

float Controller::getArrivalRadius(EntityHandle unit) {
    float x = 0.0f;
    if (nodes.size() >= 2) {
        x = getSegmentLength(unitOf(unit)->getWaypointIndex());
    } else if (moveType == "Follow") {
        x = 2.0f;
    } else {
        x = (workingZone.x1 - workingZone.x0) + (workingZone.z1 - workingZone.z0);
    }
    // A third of the segment, held within 2 and 6: nodes 12 apart give 4, nodes 30 apart give 6,
    // and the fallback length of 5 gives 2. Follow always ends at 2.
    return std::clamp(x * 0.33333334f, 2.0f, 6.0f);
}

Vector3 Controller::getFormationPosition(EntityHandle unit, EntityHandle leader) {
    Entity* head = unitOf(leader);
    // Built on the leader's goal and not on its position, so the others head for where it is
    // going.
    Vector3 place = head->getMoveGoal() - forwardOf(head) * 1.5f;
    const Player* owner = commandedPlayer();
    const std::int32_t n = owner != nullptr ? owner->indexOfMember(unit) : -1;
    // Members fan out in pairs, even places to one side and odd ones to the other: member 1 stands
    // at -2, member 2 at +2, member 3 at -4, member 4 at +4. The first member, and a unit not in
    // the squad (-1), stay straight behind the goal.
    if (n > 0) {
        if (n % 2 == 0) {
            place = place + sideOf(head) * static_cast<float>(n);
        } else {
            place = place - sideOf(head) * static_cast<float>(n + 1);
        }
    }
    return place;
}

// The whole squad shares this one node, and each unit that asks replaces it with its own place.
// The node is therefore good only until the next unit's turn; what lasts is the goal stored on the
// unit.
bool Controller::makeFollowNode(EntityHandle unit) {
    nodes.clear();
    WaypointNode node;
    node.position = getFormationPosition(unit, followTarget);
    node.next.push_back(-1);
    nodes.push_back(node);
    Entity* member = unitOf(unit);
    member->setWaypointIndex(0);
    member->setMoveGoal(node.position);
    return names(followTarget);
}

// ---- The move target --------------------------------------------------------------------------

float Controller::chooseMoveTarget(EntityHandle unit, Vector3& target) {
    if (theWorld == nullptr) return 0.0f;
    Entity* member = unitOf(unit);
    const Vector3 at = member->worldPosition();
    const Player* owner = commandedPlayer();
    const EntityHandle leaderHandle = owner != nullptr ? owner->getMemberHandle(0) : EntityHandle();
    Entity* leader = unitOf(leaderHandle);
    // Group move overrides the move type for everyone but the first member, who leads by the move
    // type. When the leader is dead, each unit goes by the move type on its own.
    if (groupMove && leader->isAlive() && !(unit == leaderHandle)) {
        target = getFormationPosition(unit, leaderHandle);
        const float gap = gapBetween(member, leader);
        const Vector3 forward = forwardOf(leader);
        const Vector3 toLeader = leader->worldPosition() - at;
        // The leader ahead of its own facing: a positive cosine (no direction counts as ahead).
        const float cosine = forward.dot(toLeader) / (forward.length() * toLeader.length());
        // Urgent when the gap is over about 3.16 and the leader is ahead. A zero length makes the
        // cosine 0/0, which is not a number and fails every comparison, so the negated test lets
        // it count as ahead where "cosine > 0" would not.
        return gap * gap > 10.0f && !(cosine <= 0.0f) ? 10.0f : 1.0f;
    }
    if (moveType == "Stationary") {
        const Vector3 goal = member->getMoveGoal();
        // A stationary unit moves only when its goal lies more than about 1.41 beyond its rim.
        // With radius 0.5, a goal 2 away leaves 1.5, squared 2.25, and it goes; at 1.9 it leaves
        // 1.4, squared 1.96, and it stays. This is also how a roaming unit picks up the goal
        // driftUnit set.
        if (!(goal == Vector3()) && (goal - nearPoint(member, goal)).lengthSquared() > 2.0f) {
            target = goal;
            return 1.0f;
        }
        target = at;
        return 0.0f;
    }
    if (nodes.empty()) resetUnit(unit);
    bool urgent = false;
    if (moveType == "Follow") {
        if (makeFollowNode(unit)) {
            const float gap = gapBetween(member, unitOf(followTarget));
            // More than 5 away from the followed entity.
            urgent = gap * gap > 25.0f;
        }
        setGoalFromNode(unit);
    }
    Vector3 goal = member->getMoveGoal();
    Vector3 v = goalOffset(member);
    const float arrival = getArrivalRadius(unit);
    // At most one node is passed per call. If the new goal is also within the arrival radius, the
    // unit stays put this time and moves on at the next call.
    if (v.length() < arrival) {
        if (advanceNode(unit)) {
            setGoalFromNode(unit);
            goal = member->getMoveGoal();
            v = goalOffset(member);
        }
        if (v.length() < arrival) {
            target = at;
            return 0.0f;
        }
    }
    const float mobilityShare = static_cast<float>(mobility) * 0.1f;
    // With a height difference over 1 the full goal is given, never a shortened one: settleOnFloor
    // leaves points that far above or below the unit alone, so a point part of the way would keep
    // its height in between.
    if (std::fabs(v.y) > 1.0f) {
        target = goal;
        return mobilityShare;
    }
    const float d = v.length();
    // Inside the working zone, mobility sets how much of the way is taken at once, in ninths;
    // outside it the whole way is. With mobility 4 and 18 to go, the step is 8 and the
    // desirability 0.4. Goals nearer than 5 and mobility above 8 skip the shortening, so the
    // division below never meets a zero distance.
    const float step = workingZone.containsEntity(unit) ? d * static_cast<float>(mobility) * 0.11111111f : d;
    if (d < 5.0f || mobility > 8) {
        target = goal;
        return 1.0f;
    }
    target = at + v * (std::min(step, d) / d);
    settleOnFloor(unit, target);
    return urgent ? 10.0f : mobilityShare;
}

// ---- Pauses, actions and facing ---------------------------------------------------------------

float Controller::getPauseTime(EntityHandle unit) {
    if (moveType == "Stationary") {
        // Between 10 and 30, or between 1 and 3 while the squad roams, so that roaming units set
        // off again sooner.
        const float pause = theWorld != nullptr ? theWorld->getRandom().range(10.0f, 30.0f) : 10.0f;
        return randMove ? pause * 0.1f : pause;
    }
    const std::int32_t index = unitOf(unit)->getWaypointIndex();
    // The more mobile the squad, the shorter the wait: 20 at mobility 0, 10 at 5, none at 10. A
    // pause of 0 on the waypoint counts as not set and also gives this value.
    const float fallback = 20.0f - 2.0f * static_cast<float>(mobility);
    if (index < 0 || index >= static_cast<std::int32_t>(nodes.size())) return fallback;
    const float pause = unitOf(nodes[static_cast<std::size_t>(index)].waypoint)->getPauseTime();
    return pause != 0.0f ? pause : fallback;
}

String Controller::getWaypointAction(EntityHandle unit) {
    const std::int32_t index = unitOf(unit)->getWaypointIndex();
    // The index is -1 after a reset and can outlast a rebuilt route, so it is checked before each
    // use. Without a node there is no action.
    if (index < 0 || index >= static_cast<std::int32_t>(nodes.size())) return String();
    return unitOf(nodes[static_cast<std::size_t>(index)].waypoint)->getWaypointAction();
}

bool Controller::getRepeatAction(EntityHandle unit) {
    const std::int32_t index = unitOf(unit)->getWaypointIndex();
    if (index < 0 || index >= static_cast<std::int32_t>(nodes.size())) return false;
    return unitOf(nodes[static_cast<std::size_t>(index)].waypoint)->repeatsAction();
}

// A waypoint with a direction of its own comes first, then the facing kept for a stationary unit,
// which driftUnit turns with each roaming step. Otherwise the unit keeps the way it faces.
Vector3 Controller::getFacing(EntityHandle unit) {
    Entity* member = unitOf(unit);
    const std::int32_t index = member->getWaypointIndex();
    if (index < 0 || index >= static_cast<std::int32_t>(nodes.size())) return forwardOf(member);
    const WaypointNode& node = nodes[static_cast<std::size_t>(index)];
    Entity* waypoint = unitOf(node.waypoint);
    if (waypoint->usesDirection()) return forwardOf(waypoint);
    if (moveType == "Stationary") return node.facing;
    return forwardOf(member);
}

// ---- Positions ----------------------------------------------------------------------------------

bool Controller::isPositionAllowed(EntityHandle unit, const Vector3& point, bool ignoreZone) {
    // A stationary squad with a priority above 8 is pinned: every position is refused, even with
    // ignoreZone, and findFleePoint then falls through to its last candidate.
    if (moveTypePriority > 8 && moveType == "Stationary") return false;
    if (unitOf(unit)->isGunTurret()) return false;
    if (theWorld == nullptr) return false;
    const std::array<float, 4>& area = theWorld->map.getPlayArea();
    // The area holds the lower x and z, then the upper x and z. The lower edge belongs to it and
    // the upper does not. The negated form also refuses a coordinate that is not a number.
    if (!(point.x >= area[0] && point.x < area[2]) || !(point.z >= area[1] && point.z < area[3])) return false;
    if (!neverLeaveZone || ignoreZone || workingZone.name == "Anywhere") return true;
    const Zone& z = workingZone;
    const bool inside =
        point.x >= z.x0 && point.x < z.x1 && point.y >= z.y0 && point.y < z.y1 && point.z >= z.z0 && point.z < z.z1;
    // A zone whose inside flag is 0 works the other way round: the box is then the forbidden part.
    return z.inside != 0 ? inside : !inside;
}

float Controller::findFleePoint(EntityHandle unit, Vector3& point) {
    // Cleared first, so that a return of 0 never leaves an old point with the caller.
    point = Vector3();
    Entity* member = unitOf(unit);
    const EntityHandle threatHandle = findNearestThreat(unit, true);
    if (!names(threatHandle)) return 0.0f;
    Entity* threat = unitOf(threatHandle);
    const Vector3 away = member->worldPosition() - threat->worldPosition();
    const float gap = gapBetween(member, threat);
    // Threats more than about 264 away are not worth fleeing from.
    if (gap * gap > 70000.0f) return 0.0f;
    const float length = away.length();
    // Coinciding positions give no direction: only the untested last candidate is left.
    const Vector3 n = length > 0.0f ? away * (1.0f / length) : Vector3();
    // Tries 30 straight away from the threat, then the same way mirrored in x, then mirrored in z.
    // With n = (0.6, 0, 0.8) the offsets in x and z are (18, 24), (-18, 24) and (18, -24).
    if (length > 0.0f) {
        point = member->worldPosition() + n * 30.0f;
        point.y = member->worldPosition().y;
        if (isPositionAllowed(unit, point, false)) return 1.0f;
        point = member->worldPosition() + Vector3(-n.x, n.y, n.z) * 30.0f;
        if (isPositionAllowed(unit, point, false)) return 1.0f;
    }
    point = member->worldPosition() + Vector3(n.x, n.y, -n.z) * 30.0f;
    return 1.0f;
}

// Changes only the height of the point, and only when the unit cannot stand there as it is. It
// searches a column as wide as the unit through the working zone's height and puts the point on
// top of the object it picks.
void Controller::settleOnFloor(EntityHandle unit, Vector3& point) {
    Entity* member = unitOf(unit);
    if (theWorld == nullptr || std::fabs(member->worldPosition().y - point.y) > 1.0f) return;
    if (member->canStandAt(point, 1)) return;
    const float ox = drawingOffset.x;
    const float oz = drawingOffset.z;
    // The map's boxes count in quarter units and are shifted by the drawing offset, so the offset
    // is added before scaling. The column starts 6 map units, or 1.5 world units, below the zone's
    // bottom, so a floor lying just under the zone is found too.
    const auto x0 = static_cast<std::int32_t>(4.0f * (point.x + ox));
    const auto z0 = static_cast<std::int32_t>(4.0f * (point.z + oz));
    const auto y0 = static_cast<std::int32_t>(4.0f * workingZone.y0) - 6;
    const std::int32_t height = static_cast<std::int32_t>(4.0f * (workingZone.y1 - workingZone.y0)) +
                                (member->farCorner.y - member->position.y);
    ListCollision search;
    search.setBox(Box3(x0, y0, z0, x0 + (member->farCorner.x - member->position.x), y0 + height,
                       z0 + (member->farCorner.z - member->position.z)));
    // The unit's own box is no floor to stand on.
    member->searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    const MapObjectCore* chosen = nullptr;
    bool chosenPlain = false;
    for (const MapObjectCore* object : search.results) {
        // An object with neither of these flag bits beats any object with one, whatever the
        // heights; among equals the higher top wins. A plain top at 8 is taken over a flagged one
        // at 20, and the point's height becomes 2.
        const bool plain = (object->flags & 0x201) == 0;
        if (chosen == nullptr || (plain && !chosenPlain) ||
            (plain == chosenPlain && object->farCorner.y > chosen->farCorner.y)) {
            chosen = object;
            chosenPlain = plain;
        }
    }
    if (chosen == nullptr) {
        point.y = member->worldPosition().y;
        return;
    }
    point.y = static_cast<float>(chosen->farCorner.y) * 0.25f;
}

// ---- Roaming ------------------------------------------------------------------------------------

void Controller::updateMovement() {
    if (theWorld == nullptr) return;
    for (EntityHandle member : squadHandles()) driftUnit(member);
}

// Gives a new goal only to a unit that stands idle and has a node. The goal takes effect when
// chooseMoveTarget next looks at it.
void Controller::driftUnit(EntityHandle unit) {
    Entity* member = unitOf(unit);
    const std::int32_t index = member->getWaypointIndex();
    if (member->isMoving() || member->hasPath() || index < 0) return;
    const Vector3 wobble = groundDirection();
    Vector3 d = driftDirection;
    // No drift direction is set unless the squad heads for the map centre, so each unit otherwise
    // draws a heading of its own at every step.
    if (d == Vector3()) {
        const float x = unitValue();
        const float z = unitValue();
        d = Vector3(x, 0.0f, z);
    }
    const Vector3 dn = d.normalised();
    const Vector3 at = member->worldPosition();
    // The wobble shifts the point by 2, so the step ends between 8 and 12 away and units that
    // share a drift do not walk in parallel lines.
    Vector3 target = at + dn * 10.0f + Vector3(wobble.x * 2.0f, 0.0f, wobble.z * 2.0f);
    const std::array<float, 4>& area = theWorld->map.getPlayArea();
    if (!(target.x >= area[0] && target.x <= area[2]) || !(target.z >= area[1] && target.z <= area[3])) {
        target = at + dn * 5.0f;
    }
    // On a blocked floor the unit keeps its node and goal; a later call draws again.
    if (!theWorld->isFloorFree(unit, target)) return;
    // A unit whose node went with a rebuilt route only takes the goal.
    if (index < static_cast<std::int32_t>(nodes.size())) {
        nodes[static_cast<std::size_t>(index)].position = target;
        nodes[static_cast<std::size_t>(index)].facing = dn;
    }
    member->setMoveGoal(target);
}

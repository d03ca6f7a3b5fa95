/*
 * Passes script orders to the controller entities of the selected players. The describeFields()
 * methods chain from the shared base classes down, so the player field comes before any zone,
 * level or unit. Orders go out through eachController(), which calls a small function on each live
 * controller; a zone or a unit to follow is looked up before that, so one result serves all of
 * them. Orders are given once, at start, and the order to kill a unit then stays unfinished until
 * its tag matches nothing.
 */
#include "script/PlayerControlActions.h"

#include <string>

#include "engine/report/ErrorReporter.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/world/PlayerSelections.h"
#include "game/world/World.h"
#include "game/world/Zone.h"
#include "script/ActionHelpers.h"
#include "script/TaggedEntities.h"

namespace {

using actionhelpers::kShown;
using actionhelpers::number;

constexpr const char* kPlayerControlSource = "script/player-control-actions";

/// Runs control on the live controller of each selected player, in player
/// order. A stale controller handle is cleared in the player's record; a side
/// without a controller is skipped, as its null entity would ignore the call.
template <typename Control>
void eachController(const PlayerSelection& selection, Control&& control) {
    if (theWorld == nullptr) return;
    for (Player* player : selectedPlayers(selection)) {
        // A reference, so that clear() below changes the player's own record and not a copy.
        EntityHandle& handle = player->controller;
        Entity* controller = liveEntity(handle);
        if (controller == nullptr) {
            // Having no live controller is not by itself a reason to forget the handle: it is
            // cleared only if it is set and the lookup yields the null entity. A handle that still
            // leads to some other entity is kept, though the player is skipped this time.
            if (!handle.isNull() && theWorld->lookup(handle) == theWorld->getNullEntity()) handle.clear();
            continue;
        }
        control(*controller);
    }
}

}  // namespace

// ---- Shared fields -------------------------------------------------------------------------

void PlayerControlAction::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferPlayer("Player", player, PlayerSelection{}, KindPlayer, kShown);
}

String PlayerControlAction::who() const { return playerSelectionText(player); }

void PlayerZoneAction::describeFields(EntityStream& stream) {
    PlayerControlAction::describeFields(stream);
    stream.transferZoneName(zoneLabel(), zone, "Anywhere", kShown);
}

// Without a World the result is a default-built Zone. Callers need no check of their own, because
// eachController() then returns before using it.
Zone PlayerZoneAction::lookUpZone() const { return theWorld != nullptr ? theWorld->findZone(zone) : Zone(); }

void PlayerLevelAction::describeFields(EntityStream& stream) {
    PlayerControlAction::describeFields(stream);
    // The default level is 5, and the start() methods pass on whatever is stored unchanged.
    stream.transferInt(levelLabel(), level, 5, KindInt, kShown);
}

// ---- Zones and move types ------------------------------------------------------------------

String ActionPlayerRetreatZone::getDescription() { return "Set " + who() + " to Retreat to " + zone; }

void ActionPlayerRetreatZone::start() {
    // Looked up once, ahead of the loop, so that every selected controller receives the same zone.
    const Zone found = lookUpZone();
    // No move order goes with it, unlike in the stationary, perimeter and flee actions.
    eachController(player, [&](Entity& c) { c.setRetreatZone(found); });
}

String ActionPlayerMoveStateDeactivate::getDescription() { return "Deactivate " + who(); }

void ActionPlayerMoveStateDeactivate::start() {
    eachController(player, [](Entity& c) { c.moveDeactivate(); });
}

String ActionPlayerMoveStateStationary::getDescription() { return "Set " + who() + " to Stationary at " + zone; }

void ActionPlayerMoveStateStationary::start() {
    const Zone found = lookUpZone();
    eachController(player, [&](Entity& c) {
        // The zone goes in ahead of the move order, so the controller already has its new place
        // when the order arrives; perimeter and flee keep the same sequence.
        c.setWorkingZone(found);
        c.moveStationary();
    });
}

String ActionPlayerMoveStatePerimeter::getDescription() { return "Set " + who() + " to Perimeter at " + zone; }

void ActionPlayerMoveStatePerimeter::start() {
    const Zone found = lookUpZone();
    eachController(player, [&](Entity& c) {
        c.setWorkingZone(found);
        c.movePerimeterZone();
    });
}

String ActionPlayerMoveStateWander::getDescription() { return "Set " + who() + " to Wander at " + zone; }

void ActionPlayerMoveStateWander::start() { reportWarning(kPlayerControlSource, __LINE__, "Wander Zone disabled"); }

void ActionPlayerMoveStateFollow::describeFields(EntityStream& stream) {
    PlayerControlAction::describeFields(stream);
    stream.transferEntityName("Follow", unit, "", kShown);
}

String ActionPlayerMoveStateFollow::getDescription() { return "Set " + who() + " to Follow at " + unit; }

void ActionPlayerMoveStateFollow::start() {
    // The tag is resolved once, before any controller is touched, so with no match nobody's
    // movement changes. If the tag covers three units, all selected controllers follow the first
    // in the list.
    const EntityHandleList units = taggedEntities(unit);
    if (units.empty()) {
        reportWarning(kPlayerControlSource, __LINE__, "script did not specify a unit - aborting");
        return;
    }
    const EntityHandle first = units.front();
    eachController(player, [&](Entity& c) { c.moveFollow(first); });
}

void ActionPlayerMoveStateWayPoint::describeFields(EntityStream& stream) {
    PlayerControlAction::describeFields(stream);
    stream.transferEntityName("First Point", firstPoint, "", kShown);
}

String ActionPlayerMoveStateWayPoint::getDescription() { return "Set " + who() + " to WayPoint at " + firstPoint; }

void ActionPlayerMoveStateWayPoint::start() {
    // The tag text itself is handed over, not a handle, so no check for a matching entity is made
    // here.
    eachController(player, [&](Entity& c) { c.moveWaypoints(firstPoint); });
}

String ActionPlayerMoveStateFlee::getDescription() { return "Set " + who() + " to Flee at " + zone; }

void ActionPlayerMoveStateFlee::start() {
    const Zone found = lookUpZone();
    eachController(player, [&](Entity& c) {
        c.setWorkingZone(found);
        c.moveFlee();
    });
}

// ---- Priorities ------------------------------------------------------------------------------

String ActionPlayerPriorityMoveState::getDescription() {
    return "Set " + who() + " to Move State Priority " + number(level);
}

void ActionPlayerPriorityMoveState::start() {
    // The four level actions share this shape: the same level goes to each selected controller,
    // and only the setter differs.
    eachController(player, [&](Entity& c) { c.setMoveTypePriority(level); });
}

String ActionPlayerPriorityAggression::getDescription() { return "Set " + who() + " to Aggression " + number(level); }

void ActionPlayerPriorityAggression::start() {
    eachController(player, [&](Entity& c) { c.setAggression(level); });
}

String ActionPlayerPriorityCommunication::getDescription() {
    return "Set " + who() + " to Communication " + number(level);
}

void ActionPlayerPriorityCommunication::start() {
    eachController(player, [&](Entity& c) { c.setCommunicate(level); });
}

String ActionPlayerPriorityMobility::getDescription() { return "Set " + who() + " to Mobility " + number(level); }

void ActionPlayerPriorityMobility::start() {
    eachController(player, [&](Entity& c) { c.setMobility(level); });
}

void ActionPlayerPriorityKillPlayer::describeFields(EntityStream& stream) {
    PlayerControlAction::describeFields(stream);
    stream.transferPlayer("Kill Player", target, PlayerSelection{}, KindPlayer, kShown);
    stream.transferInt("With Urgency (0-10)", urgency, 5, KindInt, kShown);
}

String ActionPlayerPriorityKillPlayer::getDescription() {
    return "Set " + who() + " to Kill " + playerSelectionText(target) + " with Urgency " + number(urgency);
}

void ActionPlayerPriorityKillPlayer::start() {
    eachController(player, [&](Entity& c) { c.setAggression(urgency); });
}

void ActionPlayerPriorityKillUnit::describeFields(EntityStream& stream) {
    PlayerControlAction::describeFields(stream);
    stream.transferEntityName("Kill Unit", unit, "", kShown);
    stream.transferInt("With Urgency (0-10)", urgency, 5, KindInt, kShown);
}

String ActionPlayerPriorityKillUnit::getDescription() {
    return "Set " + who() + " to Kill " + unit + " with Urgency " + number(urgency);
}

void ActionPlayerPriorityKillUnit::start() {
    // The controller keeps the tag only; the urgency is not one of its fields.
    eachController(player, [&](Entity& c) { c.setPriorityTargetTag(unit); });
}

// Asked anew at each poll, so the action lasts while the tag still yields an entity. With two
// tagged units, losing one from the list is not enough; a tag that matches nothing finishes at the
// first poll.
bool ActionPlayerPriorityKillUnit::isFinished() { return taggedEntities(unit).empty(); }

/*
 * Carries out the trigger actions that work on units and players: experience, reputation, speech,
 * teams, ownership and placement. Most look their targets up by tag or player selection when they
 * start, so what the tag marks at that moment counts, not what it marked in the editor. Entities
 * are held as handles and resolved just before use, because the effects may change the World in
 * between. The file also holds the two shared helpers that ActionHelpers.h declares for team names
 * and tag lookups.
 */
#include "script/CharacterActions.h"

#include <algorithm>

#include "engine/report/ErrorReporter.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/world/PlayerSelections.h"
#include "game/world/World.h"
#include "script/ActionHelpers.h"
#include "script/TaggedEntities.h"
#include "script/TriggerManager.h"

using namespace actionhelpers;

namespace {

constexpr const char* kCharacterActionsSource = "script/character-actions";

}  // namespace

namespace actionhelpers {

// Leaves out teams whose mpEnabled is 0, so a place in this list is not the team's index in the
// World. Without a World the list is empty.
std::vector<String> teamsInUse() {
    std::vector<String> names;
    if (theWorld == nullptr) return names;
    for (const Team& team : theWorld->teams) {
        if (team.mpEnabled != 0) names.push_back(team.name);
    }
    return names;
}

EntityHandleList taggedOrWarn(const char* source, const String& tag, const char* warning) {
    EntityHandleList handles = taggedEntities(tag);
    // The warning goes in as an argument of "%s", so a percent sign in it is not read as a format.
    // The line reported is this one for every caller; the source and the text tell callers apart.
    if (handles.empty()) reportWarning(source, __LINE__, "%s", warning);
    return handles;
}

}  // namespace actionhelpers

// ---- Start Combat Mode -------------------------------------------------------------------------

void ActionStartCombatMode::start() {
    if (theWorld != nullptr) theWorld->beginTurnBasedCombat(EntityHandle(), false);
}

// ---- Add Reputation ----------------------------------------------------------------------------

void ActionAddReputation::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferInt("Reputation Amount", amount, 0, KindInt, kShown);
}

String ActionAddReputation::getDescription() { return "Add " + number(amount) + " reputation to main character"; }

void ActionAddReputation::start() {
    // Without a main actor nothing happens, and no warning is given.
    if (Entity* actor = TriggerManager::mainActor()) actor->addReputation(amount);
}

// ---- Add Experience ----------------------------------------------------------------------------

void ActionAddExperience::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Set Unit", unit, "", kShown);
    stream.transferInt("XP amount", amount, 0, KindInt, kShown);
}

String ActionAddExperience::getDescription() { return "Add " + number(amount) + " xp to " + unit; }

void ActionAddExperience::start() {
    // By handle: a level gained may change the World under the walk.
    for (EntityHandle handle :
         taggedOrWarn(kCharacterActionsSource, unit, "script did not specify a unit - aborting")) {
        // A unit that an earlier gain removed from the World resolves to null here and is passed
        // over.
        if (Entity* entity = liveEntity(handle)) entity->gainExperience(amount);
    }
}

// ---- Add Experience To Player ---------------------------------------------------------------------

void ActionPlayerAddExperience::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferPlayer("Player", player, PlayerSelection{}, KindPlayer, kShown);
    stream.transferInt("XP amount", amount, 0, KindInt, kShown);
}

String ActionPlayerAddExperience::getDescription() {
    return "Add " + number(amount) + " xp to " + playerSelectionText(player);
}

void ActionPlayerAddExperience::start() {
    for (Player* selected : selectedPlayers(player)) {
        // The amount has to be in the pending sum first, since shareExperience() is given no
        // amount of its own. It is added once for each selected player, not divided between them.
        selected->pendingExperience += static_cast<float>(amount);
        selected->shareExperience();
    }
}

// ---- Force Speech -------------------------------------------------------------------------------

void ActionForceSpeech::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Unit", unit, "", kShown);
    // The two kinds of speech are listed as two groups with an empty row between them, which
    // counts for the height: 2 and 3 names make 6 rows, 6 x 18 + 5 = 113 pixels.
    std::vector<String> nodes;
    if (listsChoices(stream) && theWorld != nullptr) {
        theWorld->collectSpeechNamesKind1(nodes);
        nodes.emplace_back();
        theWorld->collectSpeechNamesKind0(nodes);
    }
    stream.transferChoice("will use speech node", node, "", nodes, listsChoices(stream) ? listHeight(nodes) : 0,
                          kShown);
}

String ActionForceSpeech::getDescription() { return "Entity '" + unit + "' will use speech node '" + node + "'"; }

void ActionForceSpeech::start() {
    // Does nothing in a multiplayer game, where the speech is not even looked up.
    if (theWorld == nullptr || theWorld->multiplayer != 0) return;
    const EntityHandleList speakers = taggedEntities(unit);
    // The first node of that name is used; an unknown name ends the action silently.
    const auto found = std::find_if(theWorld->speechNodes.begin(), theWorld->speechNodes.end(),
                                    [&](const SpeechNode& candidate) { return candidate.name == node; });
    if (found == theWorld->speechNodes.end()) return;
    // A copy: speaking fires speech events, whose triggers may change the list.
    const SpeechNode spoken = *found;
    for (EntityHandle speaker : speakers) {
        // A windowed speech is tried with one speaker after another and stops at the first for
        // whom it plays. A floating one lets each tagged speaker say a line. Another kind ends the
        // walk.
        if (spoken.kind == SpeechNode::Windowed) {
            if (theWorld->playSpeech(spoken, EntityHandle(), speaker)) return;
        } else if (spoken.kind == SpeechNode::Floating) {
            theWorld->sayRandomLine(spoken, speaker);
        } else {
            return;
        }
    }
}

// ---- Change Team ------------------------------------------------------------------------------------

void ActionChangeTeam::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferPlayer("Player", player, PlayerSelection{}, KindPlayer, kShown);
    std::vector<String> teams;
    if (listsChoices(stream)) {
        teams.emplace_back("None");
        for (const String& name : teamsInUse()) teams.push_back(name);
    }
    stream.transferChoice("Team", team, "", teams, listsChoices(stream) ? listHeight(teams) : 0, kShown);
}

String ActionChangeTeam::getDescription() {
    return "Change player " + playerSelectionText(player) + "'s team to " + team;
}

void ActionChangeTeam::start() {
    if (theWorld == nullptr) return;
    // Searches the World's full list, so a team that is not in use, and therefore not offered as a
    // choice, is still found by name.
    const auto found = std::find_if(theWorld->teams.begin(), theWorld->teams.end(),
                                    [&](const Team& record) { return record.name == team; });
    if (found == theWorld->teams.end()) return;
    // The index in the World's list, not in the list of choices. If the first team is not in use
    // and the second is, the second stands first among the names in use but gets index 1 here.
    const auto position = static_cast<std::uint16_t>(found - theWorld->teams.begin());
    for (Player* selected : selectedPlayers(player)) selected->info.team = position;
}

// ---- Change Player ------------------------------------------------------------------------------------

void ActionChangePlayer::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Change Unit", unit, "", kShown);
    stream.transferPlayer("to Player", player, PlayerSelection{}, KindPlayer, kShown);
}

String ActionChangePlayer::getDescription() {
    return "Change unit " + unit + "'s player to " + playerSelectionText(player);
}

void ActionChangePlayer::start() {
    if (theWorld == nullptr) return;
    const EntityHandleList units = taggedOrWarn(kCharacterActionsSource, unit, "change player - no unit found");
    // The warning has been given by the lookup, so this just leaves.
    if (units.empty()) return;
    const PlayerList players = selectedPlayers(player);
    if (players.empty()) {
        reportWarning(kCharacterActionsSource, __LINE__, "change player - no player specified");
        return;
    }
    // Unlike the checks before it, this one does not stop the action; the first player of the
    // selection is used.
    if (players.size() > 1) {
        reportWarning(kCharacterActionsSource, __LINE__,
                      "change player - more than 1 player specified (using 1st player found)");
    }
    // Moves one unit, the first under the tag, even when the tag marks several.
    Entity* moved = liveEntity(units.front());
    if (moved == nullptr) return;
    // Indexes, not the records: a squad change must not leave a pointer behind.
    const std::int32_t target = players.front()->index;
    const std::int32_t owner = moved->playerIndex;
    // An owner outside the list, such as a negative index, means there is no squad to leave. The
    // sign is tested before the cast, which would turn -1 into a huge number.
    if (owner >= 0 && static_cast<std::size_t>(owner) < theWorld->players.size()) {
        theWorld->players[static_cast<std::size_t>(owner)].removeMember(units.front());
    }
    if (target < 0 || static_cast<std::size_t>(target) >= theWorld->players.size()) return;
    theWorld->players[static_cast<std::size_t>(target)].addMember(units.front());
    // Resolved afresh, because the squad changes above may have made the earlier pointer stale.
    // For a unit going from player 2 to player 1, the steps are: leave squad 2, join squad 1, then
    // playerIndex becomes 1.
    if (Entity* still = liveEntity(units.front())) still->playerIndex = target;
}

// ---- Move Unit -------------------------------------------------------------------------------------------

void ActionMoveUnit::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Move Unit", unit, "", kShown);
    stream.transferEntityName("To", location, "", kShown);
}

String ActionMoveUnit::getDescription() { return "Move unit " + unit + " to " + location; }

void ActionMoveUnit::start() {
    if (theWorld == nullptr) return;
    const EntityHandleList units = taggedOrWarn(kCharacterActionsSource, unit, "move unit - no unit found");
    if (units.empty()) return;
    const EntityHandleList places = taggedOrWarn(kCharacterActionsSource, location, "move unit - no location found");
    // Also needed for the loop below, whose fallback takes the first place and so requires a list
    // that is not empty.
    if (places.empty()) return;
    // Units and places pair up by order, and units beyond the last place go to the first. With 3
    // units and 2 places, units 0 and 1 go to places 0 and 1, and unit 2 goes to place 0.
    for (std::size_t i = 0; i < units.size(); ++i) {
        // A location removed since it was tagged is no place to go.
        Entity* place = liveEntity(i < places.size() ? places[i] : places.front());
        // A vanished place leaves its own unit where it stands; the units after it are still
        // moved.
        if (place != nullptr) theWorld->placeEntityAt(units[i], place->getPosition());
    }
}

/*
 * Puts mission-level script actions into effect by writing to the shared World, the mission
 * outcome or the campaign. Ending a mission and going to another share a two-step path: start()
 * clears a flag and leaves at once unless leavingWaits() is true, in which case the first
 * isFinished() call does it. The flag is set before the leaving work, so that work runs once per
 * start. Objectives and the death text are held as keys, which missionTextKeys() lists for the
 * editor.
 */
#include "script/MissionFlowActions.h"

#include <vector>

#include "common/Language.h"
#include "common/MissionOutcome.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityStream.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/CampaignServices.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "script/ActionHelpers.h"
#include "script/SpeechActions.h"
#include "script/TriggerManager.h"

namespace {

using actionhelpers::kShown;
using actionhelpers::listHeight;
using actionhelpers::listsChoices;

/// The open list of a mission text key: tall enough for a long table.
constexpr std::int32_t kMissionKeyListHeight = 300;

/// The keys of the mission's text table, sorted; only for the editor's passes.
std::vector<String> missionTextKeys(const EntityStream& stream) {
    std::vector<String> keys;
    if (listsChoices(stream) && theWorld != nullptr) theWorld->speechTexts.keys(keys);
    return keys;
}

std::vector<String> exitChoices(const EntityStream& stream) {
    if (!listsChoices(stream)) return {};
    // ActionEndMission::end() compares exitTo with these exact texts, so a renamed entry must
    // change there too. Main Menu has no test of its own: it is what remains when none matches.
    return {String("Main Menu"), String("World Map"), String("Death Screen"), String("Fail Screen"),
            String("Win Screen")};
}

}  // namespace

// ---- Add Objective ------------------------------------------------------------------------------

void ActionAddObjective::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferChoice("Add Objective", objective, "", missionTextKeys(stream), kMissionKeyListHeight, kShown);
    stream.transferBool("with popup box", popup, false, KindBool, kShown);
}

String ActionAddObjective::getDescription() { return "Add Objective " + objective; }

void ActionAddObjective::start() {
    if (theWorld == nullptr) return;
    theWorld->objectives.push_back(objective);
    // Only ever raised here: with popup false, a request that is already pending stays pending.
    if (popup) theWorld->kavdexPending = 1;
}

// ---- Complete Objective -------------------------------------------------------------------------

void ActionCompleteObjective::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferChoice("Complete Objective", objective, "", missionTextKeys(stream), kMissionKeyListHeight, kShown);
}

String ActionCompleteObjective::getDescription() { return "Complete Objective " + objective; }

void ActionCompleteObjective::start() {
    if (theWorld == nullptr) return;
    theWorld->completedObjectives.push_back(objective);
    const String text = theWorld->speechTexts.lookup(objective);
    String message = Language::interfaceTexts.Find(String("objective_complete"));
    // A key without text leaves the bare interface message; otherwise a colon and the mission's
    // own text follow it.
    if (!text.empty()) message += ": " + text;
    theWorld->announce(message, 0);
}

// ---- Set Death Text -----------------------------------------------------------------------------

void ActionSetDeathText::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferChoice("Set Death Text to", textKey, "", missionTextKeys(stream), kMissionKeyListHeight, kShown);
}

String ActionSetDeathText::getDescription() { return "Set Death Text To '" + textKey + "'"; }

// Keeps the key, not its text. A later start replaces it, and an empty key clears it.
void ActionSetDeathText::start() { deathText = textKey; }

// ---- End Mission --------------------------------------------------------------------------------

void ActionEndMission::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    const std::vector<String> choices = exitChoices(stream);
    stream.transferChoice("Exit to", exitTo, "Main Menu", choices, listHeight(choices), kShown);
}

String ActionEndMission::getDescription() { return "End Mission (" + exitTo + ")"; }

namespace {

/// A note or film shown by this pass is read before the mission is left.
bool leavingWaits() { return theWorld != nullptr && theWorld->triggers.shownToPlayerInPass; }

}  // namespace

void ActionEndMission::start() {
    ended_ = false;
    if (!leavingWaits()) end();
}

bool ActionEndMission::isFinished() {
    // Covers both the postponed end and a loaded game, where ended_ is false again; after an end
    // made in start() it does nothing.
    if (!ended_) end();
    return true;
}

void ActionEndMission::end() {
    // Set ahead of the window check, so without a window the action still counts as ended and is
    // not retried.
    ended_ = true;
    InGameWindow* main = runningGameWindow();
    if (main == nullptr) return;
    InGameWindow& window = *main;
    if (exitTo == "World Map") {
        // This exit returns before the outcome is touched, and closeGame() is not called for it.
        window.armWorldMapExit();
        return;
    }
    MissionOutcome& outcome = missionOutcome();
    // At most one of the three texts matches, and no flag is cleared here. Main Menu, empty and
    // unknown texts set none and still close the game below.
    if (exitTo == "Death Screen") outcome.dead = true;
    if (exitTo == "Fail Screen") outcome.failed = true;
    if (exitTo == "Win Screen") outcome.won = true;
    // Only the end screen's picture reads it, so each machine may take its own viewer.
    if (Player* viewer = window.getViewingPlayer()) {
        // Squad member 0 decides the picture; if its handle resolves to nothing the value becomes
        // false. Without a viewing player the earlier value stays.
        Entity* first = viewer->getActorMemberHandle(0).resolve();
        outcome.leaderIsMale = first != nullptr && first->isMale();
    }
    window.closeGame(InGameWindow::kCloseAll);
}

// ---- Goto Mission -------------------------------------------------------------------------------

void ActionGotoMission::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("mission key", missionKey, "", kShown);
}

String ActionGotoMission::getDescription() { return "Goto Mission '" + missionKey + "'"; }

void ActionGotoMission::start() {
    left_ = false;
    if (!leavingWaits()) leave();
}

bool ActionGotoMission::isFinished() {
    if (!left_) leave();
    // Nothing of this action is touched after leave: it may be gone.
    return true;
}

void ActionGotoMission::leave() {
    // Set first because this object may be destroyed further down; writing the flag after
    // exitToWorldMap() could touch freed memory.
    left_ = true;
    if (runningGameWindow() == nullptr) return;
    CampaignServices& campaign = CampaignServices::get();
    CampaignLocation mission;
    // An unknown key ends here before the campaign is changed, so the current mission goes on, and
    // left_ keeps a later poll from trying again.
    if (!campaign.findLocation(missionKey, mission)) return;
    campaign.setLocationState(mission.key, 2);
    campaign.addVisitedMission(missionKey);
    campaign.setPartyPosition(static_cast<float>(mission.x), static_cast<float>(mission.y));
    // Leaving clears the triggers, this action among them: from here on only
    // the copy of the location is used.
    campaign.exitToWorldMap();
    campaign.setPendingMission(mission.missionFile, 1);
    campaignLoopCheck() = false;
    // Looked up anew, and checked again, because the exit to the world map ran since the first
    // check.
    if (InGameWindow* window = runningGameWindow()) window->closeGame(InGameWindow::kCloseAll);
}

// ---- Toggle Exit Grids --------------------------------------------------------------------------

void ActionToggleExitGrids::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferBool("Exit Grids On", exitGridsOn, false, KindBool, kShown);
}

String ActionToggleExitGrids::getDescription() {
    return String("Turn Exit Grids '") + (exitGridsOn ? "On" : "Off") + "'";
}

void ActionToggleExitGrids::start() {
    // The setting is absolute: the bool becomes 1 or 0, and repeated starts do not flip it back.
    if (theWorld != nullptr) theWorld->exitGridsOn = exitGridsOn ? 1 : 0;
}

/*
 * Carries out the trigger actions that reach beyond the mission's map. Debrief entries gather in
 * the World's debriefList until ActionDisplayDebrief sorts them, looks up their texts and opens
 * one pop-up. Movie files go into a shared queue and start the game window's movie timer, while
 * recruits, stock, missions and encounters are handed to CampaignServices. The debrief and movie
 * actions note in start() whether there is something to wait for, and isFinished() combines that
 * flag with the shared state of the pop-up or the movies. The fields reach start() through
 * describeFields(), which passes them by name to an EntityStream.
 */
#include "script/CampaignActions.h"

#include <algorithm>
#include <vector>

#include "common/TriggerActionState.h"
#include "engine/report/ErrorReporter.h"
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

constexpr const char* kCampaignActionsSource = "script/campaign-actions";

String debriefText(const String& key) { return theWorld != nullptr ? theWorld->speechTexts.lookup(key) : String(); }

/// The parts between ";"; an empty text has none, empty parts between separators stay.
std::vector<String> semicolonList(const String& text) {
    std::vector<String> parts;
    if (!text.empty()) text.split(String(";"), parts);
    return parts;
}

// The words serve as the stored form, the editor's choices and the description alike, so a changed
// word no longer matches data written with the old one. A number outside 0 to 2 gives an empty
// text.
const char* missionStateWord(std::int32_t state) {
    switch (state) {
        case 0:
            return "Covered";
        case 1:
            return "UnCovered";
        case 2:
            return "Visited";
        default:
            return "";
    }
}

}  // namespace

// ---- Add text to Debrief text list ----------------------------------------------------------------

void ActionAddDebriefText::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Keyname", key, "", kShown);
    stream.transferInt("Position", position, 0, KindInt, kShown);
}

String ActionAddDebriefText::getDescription() {
    String text;
    text.format("Add %s to Debrief list at position:%d", key.c_str(), static_cast<int>(position));
    return text;
}

void ActionAddDebriefText::start() {
    if (theWorld != nullptr) theWorld->debriefList.push_back(DebriefEntry{position, key});
}

// ---- Display Debrief window and text ---------------------------------------------------------------

void ActionDisplayDebrief::start() {
    // Cleared first, so the early returns below leave an action that counts as finished, even if
    // an earlier start had set it waiting.
    waitsForPopup_ = false;
    if (theWorld == nullptr) return;
    std::vector<DebriefEntry>& list = theWorld->debriefList;
    if (list.empty()) {
        reportWarning(kCampaignActionsSource, __LINE__, "trigger action display debrief - debrief not set, aborting");
        return;
    }
    // Stable, so equal positions keep the order they were added in on every machine.
    std::stable_sort(list.begin(), list.end(),
                     [](const DebriefEntry& a, const DebriefEntry& b) { return a.position < b.position; });
    // Must follow the sort, since the entry with the lowest position names the title. Entries (2,
    // b), (1, a), (1, c) become a, c, b: the title is looked up as "title_a", and the body holds
    // the texts of a, c and b, a blank line after each. An empty title falls back to
    // "title_debrief".
    String title = debriefText("title_" + list.front().key);
    String body;
    for (const DebriefEntry& entry : list) body += debriefText(entry.key) + "\n\n";
    if (title.empty()) title = debriefText(String("title_debrief"));
    const bool opened = openTextPopup(title, body);
    // The window is asked for in either case, but it reads aloud just when the pop-up did open.
    if (InGameWindow* window = runningGameWindow(); opened && window != nullptr) window->readDebriefAloud();
    waitsForPopup_ = waitsForTextPopup(opened);
}

// Finished at once when start() found nothing to wait for; otherwise it holds until the pop-up is
// closed.
bool ActionDisplayDebrief::isFinished() { return !waitsForPopup_ || textPopupClosed(); }

// ---- Play Bink Movie -------------------------------------------------------------------------------

void ActionPlayBink::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Archive Title Key", titleKeys, "", kShown);
    stream.transferText("Bink File", movieFiles, "", kShown);
}

String ActionPlayBink::getDescription() { return "Play Bink Movie: " + movieFiles; }

void ActionPlayBink::start() {
    waitsForMovies_ = false;
    InGameWindow* window = runningGameWindow();
    // Titles and files pair up by place, and the files lead. With keys "t1;t2" and files "a;b;c",
    // a is archived under t1 and b under t2, while c is queued without an archive entry. Keys
    // beyond the last file are ignored.
    const std::vector<String> keys = semicolonList(titleKeys);
    const std::vector<String> files = semicolonList(movieFiles);
    CampaignServices& campaign = CampaignServices::get();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Nobody would play a queue without the game window.
        if (window != nullptr) movieQueue().push_back(files[i]);
        if (i < keys.size()) campaign.archiveMovie(keys[i], files[i]);
    }
    // In every run alike, shown or not: the pass's leaving waits on it.
    if (!files.empty() && theWorld != nullptr) theWorld->triggers.shownToPlayerInPass = true;
    // Without a window the archive entries are already made and the flag is still false, so the
    // action is finished at once.
    if (window == nullptr) return;
    // Cleared before the wait begins: a value left from earlier movies would let isFinished()
    // answer true too early.
    moviesPlayed() = false;
    window->armMovieTimer();
    if (theWorld->tickCount == 0) window->hideGameWindow();
    // Live single-player only: there the window holds the ticks until the
    // movies have played; elsewhere nobody waits on them.
    waitsForMovies_ = waitsForTextPopup(true);
}

bool ActionPlayBink::isFinished() { return !waitsForMovies_ || moviesPlayed(); }

// ---- Recruit pool and quartermaster ----------------------------------------------------------------

void ActionRecruitPool::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Tagname", tag, "", kShown);
}

String ActionRecruitPool::getDescription() { return "Modify recruits tagged " + tag + " in the RecruitPool list"; }

void ActionRecruitPool::start() {
    // Tags match without regard to case, and the walk goes on after a match, so one action can
    // change several recruits, each to the state word of its own row.
    CampaignServices& campaign = CampaignServices::get();
    for (const CampaignRecruitRow& row : campaign.recruitRows())
        if (row.tag.compareNoCase(tag) == 0) campaign.setRecruitState(row.recruit, row.stateWord);
}

void ActionQuarterMaster::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Tagname", tag, "", kShown);
}

String ActionQuarterMaster::getDescription() { return "Add items tagged " + tag + " to QuarterMaster list"; }

void ActionQuarterMaster::start() {
    CampaignServices& campaign = CampaignServices::get();
    // As with the recruits, several rows may share a tag; each match adds its own item in its own
    // count.
    for (const CampaignStockRow& row : campaign.quarterMasterRows())
        if (row.tag.compareNoCase(tag) == 0) campaign.addQuarterMasterItems(row.item, row.count);
}

// ---- Mission states --------------------------------------------------------------------------------

void ActionSetMissionState::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Set Mission", missionKey, "", kShown);
    std::vector<String> words;
    // The list is filled just for the editor's passes, where three words take 3 x 18 + 5 = 59
    // pixels. In other passes it stays empty and the height is 0.
    if (listsChoices(stream)) words = {String("Covered"), String("UnCovered"), String("Visited")};
    // The state travels as a word: the number is turned into it here, the stream may replace it,
    // and the loop below turns it back. A word such as "Done" matches none of the three, so the
    // old number stays.
    String word = missionStateWord(state);
    stream.transferChoice("State", word, "Covered", words, listsChoices(stream) ? listHeight(words) : 0, kShown);
    // Exact words only: any other leaves the state as it was.
    for (std::int32_t known = 0; known < 3; ++known)
        if (word == missionStateWord(known)) state = known;
}

String ActionSetMissionState::getDescription() {
    return "Set Mission '" + missionKey + "' to '" + missionStateWord(state) + "'";
}

void ActionSetMissionState::start() {
    CampaignServices& campaign = CampaignServices::get();
    CampaignLocation mission;
    // An unknown mission ends the action without a warning. From here on the found record's key is
    // used, not the text typed into the action.
    if (!campaign.findLocation(missionKey, mission)) return;
    campaign.setLocationState(mission.key, state);
    // Visited is kept in two places, the location's state and the list of visited missions, and
    // both have to be told.
    if (state == 2) campaign.addVisitedMission(mission.key);
}

void ActionOpenMission::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Open Mission", missionKey, "", kShown);
}

String ActionOpenMission::getDescription() { return "Open Mission '" + missionKey + "'"; }

void ActionOpenMission::start() { CampaignServices::get().queueOpenedMission(missionKey); }

void ActionMissionComplete::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Complete Mission", missionKey, "", kShown);
}

String ActionMissionComplete::getDescription() { return "Set Mission '" + missionKey + "' to complete"; }

void ActionMissionComplete::start() {
    // Comes before the checks below, so the mission counts as complete in runs without a game
    // window too; those merely skip the rank points.
    CampaignServices::get().completeMission(missionKey);
    if (theWorld == nullptr || runningGameWindow() == nullptr) {
        reportWarning(kCampaignActionsSource, __LINE__, "mission complete - not in game window");
        return;
    }
    // The rank points draw from the World's generator, so they go to a squad
    // every machine agrees on: the single-player human's, in a multiplayer game nobody's.
    if (theWorld->multiplayer != 0 || theWorld->players.size() < 2) return;
    Player& player = theWorld->players[1];
    if (!player.isHuman()) return;
    // The squad is copied and its members are resolved one by one, so the walk does not depend on
    // the player's own list staying unchanged, and a handle that no longer resolves is passed
    // over.
    const SquadList squad = player.squad;
    for (EntityHandle member : squad)
        if (Entity* entity = member.resolve()) entity->onMissionComplete(1);
}

void ActionSetRandomEncounterEnabled::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferText("Set Random Encounter", encounter, "", kShown);
    stream.transferBool("Enabled to", enabled, false, KindBool, kShown);
}

String ActionSetRandomEncounterEnabled::getDescription() {
    return String(enabled ? "Enable" : "Disable") + " RandomEncounter '" + encounter + "'";
}

void ActionSetRandomEncounterEnabled::start() { CampaignServices::get().setEncounterEnabled(encounter, enabled); }

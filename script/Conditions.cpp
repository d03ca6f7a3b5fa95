/*
 * Answers whether the things a trigger waits on hold, by comparing fields set in the editor or
 * read from a file with live game state. Each condition moves its fields through describeFields(),
 * words them in getDescription() and compares them in test(). The event tests read what
 * theWorld->triggers holds for the event under evaluation, so their answer belongs to that moment;
 * the others look at variables, timers, entities, windows or squads when called. Entities are
 * found by tag or through a player's squad and reached by handle. The tests for a single match
 * return at the first one found, while the exit grid test returns at the first failure.
 */
#include "script/Conditions.h"

#include <array>
#include <vector>

#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "game/core/WeaponMode.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityStream.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/CampaignServices.h"
#include "game/world/PlayerSelections.h"
#include "game/world/World.h"
#include "script/ActionHelpers.h"
#include "script/TaggedEntities.h"
#include "script/TriggerManager.h"

namespace {

using actionhelpers::kShown;

// Goes with __LINE__ into each warning below, so a report points at the test that raised it.
constexpr const char* kConditionsSource = "script/conditions";

/// Choice lists are built for the editor's passes only; files and runs never read them.
bool editorPass(const EntityStream& stream) {
    return stream.mode == EntityStream::Describe || stream.mode == EntityStream::Apply;
}

// Pixel sums for the drop-down: eight skills at 18 with 5 extra give 8 * 18 + 5 = 149, and an
// empty list leaves just the extra.
std::int32_t choiceListHeight(std::size_t choices, std::int32_t rowHeight, std::int32_t extra) {
    return static_cast<std::int32_t>(choices) * rowHeight + extra;
}

String quoted(const String& text) { return String("'") + text + "'"; }

/// The entity of a handle without clearing the handle when it has gone stale.
Entity* peekEntity(EntityHandle handle) { return theWorld->lookup(handle); }

// A lookup can end in the null entity or in nullptr, so both are ruled out before the deleted flag
// is read.
bool isLiveEntity(EntityHandle handle) {
    Entity* entity = peekEntity(handle);
    return entity != theWorld->getNullEntity() && entity != nullptr && !entity->deleted;
}

// Folds a missing world, a missing handler and a missing window into one nullptr, so the caller
// needs a single check.
InGameWindow* gameMain() {
    return theWorld != nullptr && theWorld->handler != nullptr ? theWorld->handler->inGameWindow() : nullptr;
}

}  // namespace

// ---- Events ----------------------------------------------------------------------------

void ConditionSpeechOccured::describeFields(EntityStream& stream) {
    std::vector<String> names;
    if (editorPass(stream) && theWorld != nullptr) theWorld->collectSpeechEventNames(names);
    stream.transferChoice("Speech Event was", event, "", names, choiceListHeight(names.size(), 18, 5), kShown);
}

String ConditionSpeechOccured::getDescription() { return String("Speech Event ") + event + " Occured"; }

bool ConditionSpeechOccured::test() {
    // An unnamed condition has to stop here, otherwise it would match whenever the manager's
    // speechEvent is empty too.
    if (event.empty() || theWorld == nullptr) return false;
    return event == theWorld->triggers.speechEvent;
}

void ConditionSkillUseOccured::describeFields(EntityStream& stream) {
    static const std::array<const char*, 8> kSkills{"sneak",    "lockpick", "steal",   "traps",
                                                    "firstAid", "doctor",   "science", "repair"};
    std::vector<String> skills;
    if (editorPass(stream)) skills.assign(kSkills.begin(), kSkills.end());
    stream.transferEntityName("Entity", user, "", kShown);
    stream.transferChoice("used Skill", skill, "", skills, choiceListHeight(skills.size(), 18, 5), kShown);
    // The skill must already have been transferred at this point, since its value decides whether
    // the stream has an "on Entity" field at all. With user "scout" and skill "sneak" the target
    // becomes "scout" without being transferred.
    if (skill == "sneak") {
        target = user;
    } else {
        stream.transferEntityName("on Entity", target, "", kShown);
    }
}

String ConditionSkillUseOccured::getDescription() {
    return quoted(user) + " used skill " + quoted(skill) + " on " + quoted(target);
}

bool ConditionSkillUseOccured::test() {
    if (theWorld == nullptr) return false;
    TriggerManager& manager = theWorld->triggers;
    // The cheap text comparison goes first, so the event handles are resolved only for the right
    // skill, and the target only once the user has matched as well. For a sneak by "scout" both
    // handles must lead to an entity tagged "scout", because describeFields() copied the user into
    // the target.
    if (skill != manager.skillName) return false;
    // Resolving clears a stale event handle, so later conditions see none.
    if (tagNameOf(manager.skillUser.resolve()) != user) return false;
    return tagNameOf(manager.skillTarget.resolve()) == target;
}

void ConditionRightClickOnTab::describeFields(EntityStream& stream) {
    stream.transferEntityName("Entity", entity, "", kShown);
}

String ConditionRightClickOnTab::getDescription() { return String("user right clicked on ") + entity + " tab"; }

bool ConditionRightClickOnTab::test() {
    if (theWorld == nullptr) return false;
    // The comparison is by tag name, so a click on any entity that shares the tag satisfies the
    // condition.
    return tagNameOf(theWorld->triggers.rightClickedEntity.resolve()) == entity;
}

// ---- Variables and timers ------------------------------------------------------------------

void ConditionVariable::describeFields(EntityStream& stream) {
    stream.transferBool("Campaign", campaign, false, KindBool, kShown);
    stream.transferText("Variable", variable, "", kShown);
    stream.transferText("is Value", value, "", kShown);
}

String ConditionVariable::getDescription() {
    return String(campaign ? "If campaign variable " : "If mission variable ") + quoted(variable) + " is " +
           quoted(value);
}

bool ConditionVariable::test() {
    if (variable.empty()) return false;
    // Stays null when the chosen scope has no variable set. A campaign condition does not fall
    // back to the mission's variables.
    VariableSet* variables = nullptr;
    if (campaign) {
        variables = CampaignServices::get().variables();
    } else if (theWorld != nullptr) {
        variables = &theWorld->variables;
    }
    // A missing set reads as empty text just like a missing variable, so a condition with an empty
    // value is true in both cases.
    const String current = variables != nullptr ? variables->get(variable) : String();
    return current.compareNoCase(value) == 0;
}

void ConditionTimer::describeFields(EntityStream& stream) {
    stream.transferText("Timer", timer, "", kShown);
    stream.transferQualifiedNumber("is", number, QualifiedNumber{}, KindQualifiedNumber, kShown);
}

String ConditionTimer::getDescription() { return String("If Timer ") + quoted(timer) + " is " + number.toString(); }

bool ConditionTimer::test() {
    // Without a world the timer counts as 0 and is still compared, so a number that accepts 0
    // gives true.
    const std::int64_t milliseconds = theWorld != nullptr ? theWorld->timers.getValue(timer) : 0;
    // The division drops the fraction: 4999 ms is tested as 4 seconds and 5000 ms as 5. The result
    // is then limited to the 32-bit range instead of wrapping.
    return testQualifiedNumber(number, saturateToInt32(milliseconds / 1000));
}

// ---- Entities ----------------------------------------------------------------------------------

void ConditionObjectScriptState::describeFields(EntityStream& stream) {
    stream.transferEntityName("Unit", unit, "", kShown);
    stream.transferBool("ScriptState", scriptState, true, KindBool, kShown);
}

String ConditionObjectScriptState::getDescription() { return String("Object Script State of ") + unit; }

bool ConditionObjectScriptState::test() {
    const EntityHandleList units = taggedEntities(unit);
    if (units.empty()) {
        reportWarning(kConditionsSource, __LINE__, "script did not specify a unit - aborting");
        return false;
    }
    // One unit in the wanted state is enough. With one active and one inactive unit under the tag,
    // the condition is true for either setting of scriptState.
    for (EntityHandle handle : units) {
        if (peekEntity(handle)->isActive() == scriptState) return true;
    }
    return false;
}

void ConditionWeaponModeEquals::describeFields(EntityStream& stream) {
    static const std::array<const char*, 10> kModes{"Single", "Burst", "Throw", "Swing", "Slash",
                                                    "Thrust", "One",   "Two",   "Three", "Four"};
    std::vector<String> modes;
    if (editorPass(stream)) modes.assign(kModes.begin(), kModes.end());
    // Added after the animation names because it is not one of them: test() derives it from the
    // mode's enabled field.
    modes.emplace_back("Reload");
    stream.transferEntityName("Weapon", weapon, "", kShown);
    stream.transferChoice("WeaponMode", mode, "Single", modes, choiceListHeight(modes.size(), 20, 0), kShown);
}

String ConditionWeaponModeEquals::getDescription() { return String("Weapon ") + weapon + " mode is " + mode; }

bool ConditionWeaponModeEquals::test() {
    const EntityHandleList weapons = taggedEntities(weapon);
    if (weapons.empty()) {
        reportWarning(kConditionsSource, __LINE__, "script did not specify a weapon - aborting");
        return true;
    }
    // One matching weapon is enough. The name is compared before the enabled field, so a weapon
    // whose "Single" mode has enabled at 0 satisfies both "Single" and "Reload".
    for (EntityHandle handle : weapons) {
        const WeaponMode& current = peekEntity(handle)->getCurrentWeaponMode();
        if (current.animationName == mode) return true;
        // A mode that cannot be used waits for a reload.
        if (current.enabled == 0 && mode == "Reload") return true;
    }
    return false;
}

// ---- World and windows --------------------------------------------------------------------------

void ConditionWorldPlayModeEquals::describeFields(EntityStream& stream) {
    std::vector<String> modes;
    if (editorPass(stream)) modes = {String("TB"), String("CTB")};
    stream.transferChoice("WorldMode", mode, "TB", modes, choiceListHeight(modes.size(), 20, 0), kShown);
}

String ConditionWorldPlayModeEquals::getDescription() { return String("World mode is ") + mode; }

bool ConditionWorldPlayModeEquals::test() {
    if (theWorld == nullptr) return false;
    // 0 answers to "CTB", 1 and 2 both answer to "TB", and another value matches neither, so the
    // two choices are not strict opposites.
    const std::int32_t turnMode = theWorld->turnMode;
    if (mode == "CTB") return turnMode == 0;
    if (mode == "TB") return turnMode == 1 || turnMode == 2;
    return false;
}

namespace {

// Ties the name kept in a condition to the id that currentWindowId() reports. A null party means
// the window is matched by id alone.
struct GuiWindow {
    const char* name;
    std::int32_t window;
    /// The window's other party, for those that have one.
    EntityHandle (InGameWindow::*party)() const;
};

// The ids skip 7 and 8, so a row's position is not its id and rows have to be searched for by
// name. A new row also shows up in the editor's list, which is built from this table.
constexpr std::array<GuiWindow, 11> kGuiWindows{{
    {"None", 0, nullptr},
    {"Inv", 1, nullptr},
    {"Main", 2, nullptr},
    {"Char", 3, nullptr},
    {"Loot", 4, &InGameWindow::lootTarget},
    {"Steal", 5, &InGameWindow::stealVictim},
    {"Barter", 6, &InGameWindow::barterTrader},
    {"Options", 9, nullptr},
    {"Talvorn", 10, nullptr},
    {"Kavdex", 11, nullptr},
    {"Speech", 12, nullptr},
}};

// Gives nullptr for a name without a row, which callers must check. The pointer stays good after
// the call because the table has static storage.
const GuiWindow* findGuiWindow(const String& name) {
    for (const GuiWindow& entry : kGuiWindows) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

}  // namespace

void ConditionGUIOpen::describeFields(EntityStream& stream) {
    std::vector<String> names;
    if (editorPass(stream)) {
        for (const GuiWindow& entry : kGuiWindows) names.emplace_back(entry.name);
    }
    stream.transferChoice("Gui", gui, "None", names, choiceListHeight(names.size(), 20, 0), kShown);
    // Looked up only after the name has been transferred, so a newly chosen or loaded window
    // decides whether "Other Unit" follows. "Loot" brings the field, "Inv" does not.
    const GuiWindow* window = findGuiWindow(gui);
    if (window != nullptr && window->party != nullptr) stream.transferEntityName("Other Unit", otherUnit, "", kShown);
}

String ConditionGUIOpen::getDescription() { return String("Gui ") + quoted(gui) + " is open"; }

// Turns the name into a table row and compares the row's id with the window now showing. "Barter"
// needs id 6 and then a trader carrying the otherUnit tag; "Inv" needs just id 1. A name with no
// row is false.
bool ConditionGUIOpen::test() {
    InGameWindow* main = gameMain();
    if (main == nullptr) return false;
    const GuiWindow* window = findGuiWindow(gui);
    if (window == nullptr) return false;
    // The speech window is asked for itself: it is open exactly while the player reads.
    if (window->window == InGameWindow::kSpeech) return main->speechOpen();
    if (main->currentWindowId() != window->window) return false;
    // The party is asked for through the row's member pointer, and only when its window is the
    // current one.
    return window->party == nullptr || carriesTag((main->*(window->party))(), otherUnit);
}

// ---- Players ------------------------------------------------------------------------------------

void ConditionAllAliveAtExitGrids::describeFields(EntityStream& stream) {
    stream.transferPlayer("Players at Exit Grid", players, PlayerSelection{}, KindPlayer, kShown);
}

String ConditionAllAliveAtExitGrids::getDescription() {
    return playerSelectionText(players) + " has all alive at exid grids";
}

bool ConditionAllAliveAtExitGrids::test() {
    if (theWorld == nullptr || theWorld->exitGridsOn == 0) return false;
    for (Player* player : selectedPlayers(players)) {
        // A selected player with an empty squad fails the whole test, whatever the other players'
        // squads do.
        if (player->squad.empty()) return false;
        Entity* mainActor = TriggerManager::mainActor();
        if (mainActor == nullptr || !mainActor->isAlive()) return false;
        // Dead members and those that are not actors are passed over, so they cannot hold the
        // squad back. In a squad of four with one dead, the other three are checked, and the first
        // to fail ends the test.
        for (EntityHandle member : player->squad) {
            Entity* entity = peekEntity(member);
            if (!entity->isActor() || !entity->isAlive()) continue;
            // A member in a vehicle leaves where the vehicle stands.
            const EntityHandle standing = isLiveEntity(entity->vehicle) ? entity->vehicle : member;
            if (!theWorld->isEntityObstructed(standing)) return false;
        }
    }
    return true;
}

void ConditionCanSee::describeFields(EntityStream& stream) {
    stream.transferPlayer("Player1", first, PlayerSelection{}, KindPlayer, kShown);
    stream.transferPlayer("Player2", second, PlayerSelection{}, KindPlayer, kShown);
}

String ConditionCanSee::getDescription() {
    return String("Player ") + playerSelectionText(first) + " can see player " + playerSelectionText(second);
}

bool ConditionCanSee::test() {
    if (theWorld == nullptr) return false;
    for (Player* viewer : selectedPlayers(first)) {
        std::vector<Entity*> sources;
        // Gathered once for each viewer and reused for every member looked at, so this stays
        // outside the inner loops.
        viewer->collectSightSources(sources);
        for (Player* seen : selectedPlayers(second)) {
            for (EntityHandle member : seen->squad) {
                // Only an answer of exactly 1 counts as seen. Two viewers against three players
                // with four members each take at most 2 * 3 * 4 = 24 queries, fewer when one
                // succeeds. Sight is checked one way, from first to second.
                if (theWorld->isVisibleToPlayer(viewer, sources, member, false) == 1) return true;
            }
        }
    }
    return false;
}

// Without a world this reads as not complete, and any nonzero flag counts as complete.
bool ConditionBrainExtractionComplete::test() { return theWorld != nullptr && theWorld->brainExtractionComplete != 0; }

bool ConditionMulitplayerTimedOut::test() { return theWorld != nullptr && theWorld->multiplayerTimedOut != 0; }

bool ConditionObjDudeAlive::test() {
    Entity* mainActor = TriggerManager::mainActor();
    return mainActor != nullptr && mainActor->isAlive();
}

/*
 * Runs trigger actions step by step and turns conditions and actions into stored records and back.
 * A registry holds one prototype for each registered class: registerTriggerProperties fills it,
 * and readTriggerProperty finds the prototype whose getName equals the stored name, clones it and
 * lets the clone read its own block. writeTriggerProperty produces the same layout of name, then
 * block, while cloneTriggerProperty sends only the block through a temporary file. The registry
 * must be filled before the first read, because with an empty one each name counts as unknown.
 */
#include "script/TriggerProperty.h"

#include <cstring>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityStream.h"
#include "game/world/World.h"
#include "script/CampaignActions.h"
#include "script/CharacterActions.h"
#include "script/Conditions.h"
#include "script/EntityActions.h"
#include "script/ItemActions.h"
#include "script/MissionFlowActions.h"
#include "script/PlayerControlActions.h"
#include "script/QuantityConditions.h"
#include "script/SpeechActions.h"
#include "script/TriggerClock.h"
#include "script/TriggerManager.h"
#include "script/VariableActions.h"
#include "script/VictoryActions.h"

namespace {

constexpr const char* kTriggerPropertySource = "script/trigger-property";

// The vector is built on the first call, so a prototype can be registered even from code that runs
// before main.
std::vector<std::unique_ptr<TriggerProperty>>& registry() {
    static std::vector<std::unique_ptr<TriggerProperty>> prototypes;
    return prototypes;
}

// Kept apart from the registry's contents, because registerTriggerProperty can also be called
// alone: a registry that is not empty does not prove that the built-in classes are in it.
bool classesRegistered = false;

using triggerclock::worldSeconds;

// Without a World the answer is false, so step takes its normal path.
bool triggersAborted() { return theWorld != nullptr && theWorld->triggers.aborted; }

}  // namespace

// ---- Actions ---------------------------------------------------------------------------

void TriggerAction::describeFields(EntityStream& stream) {
    // Progress is stored beside the settings. An action saved half-way comes back with started
    // true, so step goes on polling it and does not call start a second time.
    stream.transferBool("started", started, false, KindBool, 0);
    stream.transferBool("finished", finished, false, KindBool, 0);
    stream.transferBool("blocking", blocking, false, KindBool, 0);
    stream.transferFloat("nextTick", nextTick, 0.0f, KindFloat, 0);
}

// Makes the next step call start again. The blocking flag is a setting, not progress, so it
// survives.
void TriggerAction::reset() {
    started = false;
    finished = false;
    nextTick = 0.0f;
}

// The first call runs start, and polling begins once the clock is strictly past nextTick. With a
// pollInterval of 3 and a start at 10.0, a step at 10.0 does not poll, one at 10.1 does, and the
// next poll waits for the first step after 13.1.
bool TriggerAction::step() {
    if (!started) {
        start();
        // Leaving the mission from start clears every trigger, this one included.
        if (triggersAborted()) return false;
        // Written only after the abort check: once the triggers are cleared, no member of this
        // object may be touched.
        started = true;
        // The first poll is due as soon as the clock moves on, without waiting a whole
        // pollInterval.
        nextTick = worldSeconds();
    }
    // A finished action goes on answering true without being polled, until reset.
    if (finished) return true;
    if (nextTick < worldSeconds()) {
        // The answer waits in a local variable, because isFinished itself can end the life of this
        // object; the member is written only after the check.
        const bool done = isFinished();
        // Leaving the mission from a poll clears every trigger too.
        if (triggersAborted()) return false;
        finished = done;
        // Counted from this poll and not from the time it was due, so a late step delays the later
        // polls instead of bunching them. An interval of 0 polls whenever the clock has advanced.
        nextTick = pollInterval() + worldSeconds();
    }
    return finished;
}

// ---- Registry ----------------------------------------------------------------------------

void registerTriggerProperty(TriggerProperty* prototype) {
    // Null is dropped, so loops over the registry can use each entry unchecked. Of two prototypes
    // with the same name, readTriggerProperty finds only the earlier.
    if (prototype != nullptr) registry().emplace_back(prototype);
}

// This is the live vector: registering may move its elements and clearing destroys the prototypes,
// so keep no iterator across the first and no pointer across the second.
const std::vector<std::unique_ptr<TriggerProperty>>& triggerPropertyRegistry() { return registry(); }

void registerTriggerProperties() {
    // Without this, a second call would append another full set and list the classes twice.
    if (classesRegistered) return;
    classesRegistered = true;
    // Actions first, in the editor's order; the others join as they are built.
    registerTriggerProperty(new ActionCenterView());
    // Records are matched by name and not by position, so moving a line changes the listing but no
    // stored record, as long as the names stay distinct.
    registerTriggerProperty(new ActionPlayerRetreatZone());
    registerTriggerProperty(new ActionPlayerMoveStateDeactivate());
    registerTriggerProperty(new ActionPlayerMoveStateStationary());
    registerTriggerProperty(new ActionPlayerMoveStatePerimeter());
    registerTriggerProperty(new ActionPlayerMoveStateWander());
    registerTriggerProperty(new ActionPlayerMoveStateFollow());
    registerTriggerProperty(new ActionPlayerMoveStateWayPoint());
    registerTriggerProperty(new ActionPlayerMoveStateFlee());
    registerTriggerProperty(new ActionPlayerPriorityMoveState());
    registerTriggerProperty(new ActionPlayerPriorityAggression());
    registerTriggerProperty(new ActionPlayerPriorityCommunication());
    registerTriggerProperty(new ActionPlayerPriorityMobility());
    registerTriggerProperty(new ActionPlayerPriorityKillPlayer());
    registerTriggerProperty(new ActionPlayerPriorityKillUnit());
    registerTriggerProperty(new ActionSetVariable());
    registerTriggerProperty(new ActionSetTimer());
    registerTriggerProperty(new ActionStopTimer());
    registerTriggerProperty(new ActionShowTimer());
    registerTriggerProperty(new ActionWait());
    registerTriggerProperty(new ActionAddObjective());
    registerTriggerProperty(new ActionCompleteObjective());
    registerTriggerProperty(new ActionSetDeathText());
    registerTriggerProperty(new ActionEndMission());
    registerTriggerProperty(new ActionGotoMission());
    registerTriggerProperty(new ActionToggleExitGrids());
    registerTriggerProperty(new ActionSetClickSpeech());
    registerTriggerProperty(new ActionSetRandomSpeech());
    registerTriggerProperty(new ActionPlayWav());
    registerTriggerProperty(new ActionKillEntity());
    registerTriggerProperty(new ActionObjectScriptState());
    registerTriggerProperty(new ActionSetTeamAlignment());
    registerTriggerProperty(new ActionDisplayWorldText());
    registerTriggerProperty(new ActionStartCombatMode());
    registerTriggerProperty(new ActionAddReputation());
    registerTriggerProperty(new ActionAddExperience());
    registerTriggerProperty(new ActionPlayerAddExperience());
    registerTriggerProperty(new ActionForceSpeech());
    registerTriggerProperty(new ActionChangeTeam());
    registerTriggerProperty(new ActionChangePlayer());
    registerTriggerProperty(new ActionMoveUnit());
    registerTriggerProperty(new ActionGiveItemToNPC());
    registerTriggerProperty(new ActionGiveItemToHuman());
    registerTriggerProperty(new ActionLockDoor());
    registerTriggerProperty(new ActionJamMinimap());
    registerTriggerProperty(new ActionPingMinimap());
    registerTriggerProperty(new ActionZoneOfDeath());
    registerTriggerProperty(new ActionBrainExtraction());
    registerTriggerProperty(new ActionAddDebriefText());
    registerTriggerProperty(new ActionDisplayDebrief());
    registerTriggerProperty(new ActionPlayBink());
    registerTriggerProperty(new ActionRecruitPool());
    registerTriggerProperty(new ActionQuarterMaster());
    registerTriggerProperty(new ActionSetMissionState());
    registerTriggerProperty(new ActionOpenMission());
    registerTriggerProperty(new ActionMissionComplete());
    registerTriggerProperty(new ActionSetRandomEncounterEnabled());
    registerTriggerProperty(new ActionTheMost());
    registerTriggerProperty(new ActionTheLeast());
    registerTriggerProperty(new ActionConditional());
    registerTriggerProperty(new ActionMultiplayerTeamVictory());
    // Conditions, after every action, in the editor's order.
    registerTriggerProperty(new ConditionAlways());
    // A class registered neither here nor by a separate registerTriggerProperty call cannot be
    // read back: its record is skipped as an unknown name.
    registerTriggerProperty(new ConditionNever());
    registerTriggerProperty(new ConditionSpeechOccured());
    registerTriggerProperty(new ConditionSkillUseOccured());
    registerTriggerProperty(new ConditionVariable());
    registerTriggerProperty(new ConditionTimer());
    registerTriggerProperty(new ConditionQuantityCheckTeam());
    registerTriggerProperty(new ConditionQuantityCheckPlayer());
    registerTriggerProperty(new ConditionQuantityCheckPlayerKills());
    registerTriggerProperty(new ConditionQuantityCheckUnit());
    registerTriggerProperty(new ConditionObjectScriptState());
    registerTriggerProperty(new ConditionWeaponModeEquals());
    registerTriggerProperty(new ConditionWorldPlayModeEquals());
    registerTriggerProperty(new ConditionGUIOpen());
    registerTriggerProperty(new ConditionRightClickOnTab());
    registerTriggerProperty(new ConditionAllAliveAtExitGrids());
    registerTriggerProperty(new ConditionCanSee());
    registerTriggerProperty(new ConditionBrainExtractionComplete());
    registerTriggerProperty(new ConditionMulitplayerTimedOut());
    registerTriggerProperty(new ConditionObjDudeAlive());
}

void clearTriggerPropertyRegistry() {
    registry().clear();
    // Cleared together with the contents; otherwise the next registerTriggerProperties would
    // return early and leave the registry empty.
    classesRegistered = false;
}

// ---- Records -------------------------------------------------------------------------------

TriggerProperty* readTriggerProperty(BIStream& in) {
    String name;
    in.readString(name);
    // Null has several causes. A failed name or block leaves the stream failed, while an unknown
    // name does not by itself set that state, so a caller that must tell them apart has to look at
    // the stream.
    if (in.failed()) return nullptr;
    for (const std::unique_ptr<TriggerProperty>& prototype : registry()) {
        // Exact: a name differing only in letter case is another class.
        const String known = prototype->getName();
        // Comparing lengths first keeps memcmp within both strings and stops a mere prefix from
        // matching, such as "Wait" against a longer name that begins with it.
        if (known.length() != name.length() || std::memcmp(known.c_str(), name.c_str(), name.length()) != 0) continue;
        // The prototype stays untouched, and a clone that fails to read is freed on return; only
        // release hands it to the caller.
        std::unique_ptr<TriggerProperty> property(prototype->clone());
        if (!property) return nullptr;
        if (!property->readStream(in, false)) {
            in.setState(Stream::kFail);
            return nullptr;
        }
        return property.release();
    }
    reportWarning(kTriggerPropertySource, 90, "unknown trigger property '%s'", name.c_str());
    // A field-less reader consumes the block whole, so the next record starts in the right place.
    EntityStreamStruct skipped;
    // The result is not needed, since the answer is null either way.
    skipped.readStream(in, false);
    return nullptr;
}

bool writeTriggerProperty(BOStream& out, TriggerProperty& property) {
    // The name has to be that of a registered prototype, or reading will skip the record.
    out.writeString(property.getName());
    return property.writeStream(out, false);
}

TriggerProperty* cloneTriggerProperty(TriggerProperty& property) {
    // The name is not written here, because property.clone() already yields the right class. A
    // field that describeFields leaves out keeps its constructed value in the copy.
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        if (!property.writeStream(out, false)) return nullptr;
    }
    // Writing left the position behind the block, so the reader would otherwise find nothing to
    // read.
    file->seek(0);
    std::unique_ptr<TriggerProperty> copy(property.clone());
    // A class that does not override clone inherits the null answer and cannot be copied.
    if (!copy) return nullptr;
    BIStream in(true, file.get());
    if (!copy->readStream(in, false)) return nullptr;
    return copy.release();
}

// Writes seed inputs for fuzz_triggerproperty into the folder given: records
// fresh and with every field changed, an unknown class, a name known only in
// another letter case, a record cut short, and the program's own actions and
// conditions, fresh and with their fields changed.
#include <memory>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/SeedWriter.h"
#include "fuzz/TriggerFuzzProperties.h"
#include "script/CampaignActions.h"
#include "script/CharacterActions.h"
#include "script/Conditions.h"
#include "script/EntityActions.h"
#include "script/ItemActions.h"
#include "script/MissionFlowActions.h"
#include "script/PlayerControlActions.h"
#include "script/QuantityConditions.h"
#include "script/SpeechActions.h"
#include "script/VariableActions.h"
#include "script/VictoryActions.h"

namespace {

using triggerfuzz::EveryKindAction;
using triggerfuzz::FlagCondition;

/// A property's record, written under the name given.
std::string recordOf(TriggerProperty& property, const char* name = nullptr) {
    // The record is collected in memory, so the callers can join several into one seed or cut one
    // short.
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    // With a name, the name and the fields are written separately, which lets a record carry a
    // name that does not belong to its class, such as "Not A Class" over the fields of an
    // EveryKindAction. Without one, writeTriggerProperty writes the whole record.
    if (name != nullptr) {
        out.writeString(String(name));
        property.writeStream(out, false);
    } else {
        writeTriggerProperty(out, property);
    }
    // The length is passed along with the pointer because a record is binary: building the string
    // from the pointer alone would stop at the first zero byte.
    return std::string(file->text().c_str(), file->text().length());
}

/// Every registered condition as constructed, one record after another.
std::string freshConditions() {
    // The records come out in registry order, so the content of this seed follows whatever is
    // registered when the function runs. write() therefore registers the fuzz classes before it
    // calls this.
    std::string records;
    for (const auto& prototype : triggerPropertyRegistry()) {
        if (prototype->isAction()) continue;
        // The record is taken from a clone, which leaves the shared prototype in the registry
        // untouched; the clone is owned here and freed at the end of each pass.
        std::unique_ptr<TriggerProperty> fresh(prototype->clone());
        records += recordOf(*fresh);
    }
    return records;
}

/// The conditions with fields, each with every field changed; the fields
/// declared only for some values are present.
std::string changedConditions() {
    // Each object is a local that is filled first and written at the end, so the order of the
    // records is that of the list in the loop below and not that of the declarations. A condition
    // added here must also be added to that list, or it never reaches the seed.
    ConditionSpeechOccured speech;
    speech.event = "greeting";
    ConditionSkillUseOccured skill;
    skill.user = "thief";
    skill.skill = "lockpick";
    skill.target = "chest";
    // The same class appears twice: the lockpick use names a target, while the sneak use leaves
    // the target as constructed.
    ConditionSkillUseOccured sneak;
    sneak.user = "thief";
    sneak.skill = "sneak";
    ConditionVariable variable;
    variable.campaign = true;
    variable.variable = "town";
    variable.value = "burnt";
    ConditionTimer timer;
    timer.timer = "bomb";
    timer.number = QualifiedNumber{QualifiedNumber::MoreThan, 9, 9};
    ConditionQuantityCheckTeam team;
    team.team = "Team 1";
    team.check.number = QualifiedNumber{QualifiedNumber::Exactly, 2, 7};
    // The second text of a quantity type goes with the first: it is empty for "Alive" here, but
    // holds "hitPoints" for "Attribute" and "keycard" for "ItemsTagged" further down.
    team.check.type = QuantityType{"Alive", ""};
    team.check.zone = "yard";
    team.check.inLocation = false;
    ConditionQuantityCheckPlayer player;
    player.players = PlayerSelection{PlayerSelection::All, 0};
    player.check.type = QuantityType{"Attribute", "hitPoints"};
    ConditionQuantityCheckPlayerKills kills;
    kills.killers = PlayerSelection{PlayerSelection::EnemiesOf, 1};
    kills.number = QualifiedNumber{QualifiedNumber::LessThan, 3, 3};
    kills.victims = PlayerSelection{PlayerSelection::All, 0};
    ConditionQuantityCheckUnit unit;
    unit.unit = "guard";
    unit.check.type = QuantityType{"ItemsTagged", "keycard"};
    ConditionObjectScriptState state;
    state.unit = "switch";
    state.scriptState = false;
    ConditionWeaponModeEquals weapon;
    weapon.weapon = "rifle";
    weapon.mode = "Reload";
    ConditionWorldPlayModeEquals mode;
    mode.mode = "CTB";
    ConditionGUIOpen loot;
    loot.gui = "Loot";
    loot.otherUnit = "trader";
    ConditionRightClickOnTab tab;
    tab.entity = "medic";
    ConditionAllAliveAtExitGrids exits;
    exits.players = PlayerSelection{PlayerSelection::AlliesOf, 1};
    ConditionCanSee see;
    see.first = PlayerSelection{PlayerSelection::One, 2};
    see.second = PlayerSelection{PlayerSelection::NeutralTo, 1};
    std::string records;
    // The vector type is spelled out because the addresses have different pointer types, from
    // which a bare braced list could not deduce one element type. The pointers refer to locals and
    // are used before the function returns.
    for (TriggerProperty* p :
         std::vector<TriggerProperty*>{&speech, &skill, &sneak, &variable, &timer, &team, &player, &kills, &unit,
                                       &state, &weapon, &mode, &loot, &tab, &exits, &see}) {
        records += recordOf(*p);
    }
    return records;
}

/// Every registered action as constructed, one record after another.
std::string freshActions() {
    // The counterpart of freshConditions(): the test on isAction() is reversed, so a registered
    // prototype lands in exactly one of the two seeds.
    std::string records;
    for (const auto& prototype : triggerPropertyRegistry()) {
        if (!prototype->isAction()) continue;
        std::unique_ptr<TriggerProperty> fresh(prototype->clone());
        records += recordOf(*fresh);
    }
    return records;
}

/// The controller, entity and team actions, each with every field changed.
std::string changedControlAndEntityActions() {
    // One selection shared by the fourteen controller actions; the first loop over them at the end
    // of the function copies it into each.
    const PlayerSelection enemies{PlayerSelection::EnemiesOf, 1};
    ActionCenterView view;
    view.player = PlayerSelection{PlayerSelection::All, 0};
    view.unit = "hero";
    ActionPlayerRetreatZone retreat;
    retreat.zone = "camp";
    // Nothing is set on this one here, as it receives its player and blocking flag in the shared
    // loop below.
    ActionPlayerMoveStateDeactivate deactivate;
    ActionPlayerMoveStateStationary stationary;
    ActionPlayerMoveStatePerimeter perimeter;
    ActionPlayerMoveStateWander wander;
    ActionPlayerMoveStateFlee flee;
    // These four take their zone through their common base, so one loop sets it. The retreat
    // action is not in the list and keeps its own zone, "camp".
    for (PlayerZoneAction* zoned : std::vector<PlayerZoneAction*>{&stationary, &perimeter, &wander, &flee}) {
        zoned->zone = "yard";
    }
    ActionPlayerMoveStateFollow follow;
    follow.unit = "leader";
    ActionPlayerMoveStateWayPoint wayPoint;
    wayPoint.firstPoint = "wp1";
    ActionPlayerPriorityMoveState moveState;
    ActionPlayerPriorityAggression aggression;
    ActionPlayerPriorityCommunication communication;
    ActionPlayerPriorityMobility mobility;
    // The four levels differ, running from -1 to 15, so that the seed holds a negative value and a
    // zero beside the positive ones.
    moveState.level = 0;
    aggression.level = 15;
    communication.level = -1;
    mobility.level = 10;
    ActionPlayerPriorityKillPlayer killPlayer;
    // This target is separate from the player the action also has: the shared loop sets player to
    // the enemies of 1 and leaves target as it is here.
    killPlayer.target = PlayerSelection{PlayerSelection::NeutralTo, 3};
    killPlayer.urgency = 9;
    ActionPlayerPriorityKillUnit killUnit;
    killUnit.unit = "boss";
    killUnit.urgency = 1;
    ActionKillEntity kill;
    kill.unit = "crates";
    kill.deathType = "Bighole";
    ActionObjectScriptState state;
    state.unit = "lamp";
    state.state = false;
    ActionSetTeamAlignment alignment;
    alignment.fromTeam = 1;
    alignment.towardsTeam = 3;
    alignment.alignment = -10;
    std::string records;
    // The fields of the common base are set and the record is written in the same pass. The
    // assignments must come before recordOf(), since the record holds the values of that moment. A
    // player chosen earlier on one of these actions would be overwritten here.
    for (PlayerControlAction* control : std::vector<PlayerControlAction*>{
             &retreat, &deactivate, &stationary, &perimeter, &wander, &follow, &wayPoint, &flee, &moveState,
             &aggression, &communication, &mobility, &killPlayer, &killUnit}) {
        control->player = enemies;
        control->blocking = true;
        records += recordOf(*control);
    }
    // These four are written apart from the loop above, so the view keeps the selection it was
    // given, All, instead of the enemies of 1.
    for (TriggerProperty* p : std::vector<TriggerProperty*>{&view, &kill, &state, &alignment}) records += recordOf(*p);
    return records;
}

/// The character, item and victory actions, each with every field changed.
std::string changedCharacterItemAndVictoryActions() {
    // As in changedConditions(), the locals are filled first and written by the list at the end,
    // which alone decides what is in the seed and in which order.
    ActionStartCombatMode combat;
    combat.blocking = true;
    ActionAddReputation reputation;
    // A negative amount, where the two experience actions below carry positive ones, so both signs
    // occur in the seed.
    reputation.amount = -250;
    ActionAddExperience experience;
    experience.unit = "scouts";
    experience.amount = 1000;
    ActionPlayerAddExperience playerExperience;
    playerExperience.player = PlayerSelection{PlayerSelection::AlliesOf, 1};
    playerExperience.amount = 75;
    ActionForceSpeech speech;
    speech.unit = "mayor";
    speech.node = "greeting";
    ActionChangeTeam team;
    team.player = PlayerSelection{PlayerSelection::All, 0};
    team.team = "Rebels";
    ActionChangePlayer change;
    change.unit = "deserter";
    change.player = PlayerSelection{PlayerSelection::One, 3};
    ActionMoveUnit move;
    move.unit = "guards";
    move.location = "posts";
    ActionGiveItemToNPC toNpc;
    toNpc.unit = "trader";
    toNpc.item = "map";
    ActionGiveItemToHuman toHuman;
    toHuman.unit = "warden";
    toHuman.item = "cellkey";
    ActionLockDoor lock;
    lock.door = "gate";
    lock.lock = false;
    ActionJamMinimap jam;
    jam.jam = false;
    ActionPingMinimap ping;
    ping.unit = "beacon";
    ping.colour = ColorVector(1.0f, 0.0f, 0.5f);
    ActionZoneOfDeath zone;
    zone.location = "pit";
    zone.outside = true;
    zone.deathType = "Melt";
    ActionBrainExtraction brain;
    brain.started = true;
    ActionTheMost most;
    // The three quantity actions use different types: "Deaths" and "Alive" with an empty second
    // text, and "Attribute" with "hitPoints" as its second.
    most.quantity = QuantityType{"Deaths", ""};
    most.location = "bridge";
    most.inLocation = false;
    ActionTheLeast least;
    least.quantity = QuantityType{"Attribute", "hitPoints"};
    ActionConditional conditional;
    conditional.quantity = QuantityType{"Alive", ""};
    conditional.location = "flag";
    ActionMultiplayerTeamVictory victory;
    victory.team = "Blue";
    std::string records;
    for (TriggerProperty* p : std::vector<TriggerProperty*>{
             &combat, &reputation, &experience, &playerExperience, &speech, &team, &change, &move, &toNpc, &toHuman,
             &lock, &jam, &ping, &zone, &brain, &most, &least, &conditional, &victory}) {
        records += recordOf(*p);
    }
    return records;
}

/// The objective, mission-flow, speech and campaign actions with every field changed.
std::string changedMissionActions() {
    // Unlike the other builders, this one keeps its actions on the heap, owned by the vector, and
    // writes them in the order they were added.
    std::vector<std::unique_ptr<TriggerProperty>> actions;
    // Takes ownership of the pointer, so the caller must not delete it or add it twice. The object
    // itself does not move when the vector grows, so the raw pointer stays usable until the
    // function returns.
    auto add = [&actions](TriggerProperty* p) { actions.emplace_back(p); };
    auto* objective = new ActionAddObjective();
    objective->objective = "obj_gate";
    objective->popup = true;
    add(objective);
    auto* complete = new ActionCompleteObjective();
    complete->objective = "obj_gate";
    add(complete);
    auto* death = new ActionSetDeathText();
    death->textKey = "failure02";
    add(death);
    auto* end = new ActionEndMission();
    end->exitTo = "Win Screen";
    add(end);
    auto* go = new ActionGotoMission();
    go->missionKey = "town";
    add(go);
    auto* grids = new ActionToggleExitGrids();
    grids->exitGridsOn = true;
    add(grids);
    auto* click = new ActionSetClickSpeech();
    click->unit = "guard";
    click->node = "None";
    add(click);
    auto* idle = new ActionSetRandomSpeech();
    idle->unit = "guard";
    idle->node = "chatter";
    add(idle);
    auto* wav = new ActionPlayWav();
    wav->file = "sounds/bell.wav";
    // Negative here, as is the debrief position below, so signed fields are stored with values
    // under zero.
    wav->soundId = -3;
    wav->unit = "bell";
    wav->expiry = 4.5f;
    add(wav);
    auto* text = new ActionDisplayWorldText();
    text->textKey = "intro";
    add(text);
    auto* debrief = new ActionAddDebriefText();
    debrief->key = "deb_one";
    debrief->position = -7;
    add(debrief);
    auto* bink = new ActionPlayBink();
    // Taken apart at the semicolons, the titles give three parts with an empty one in the middle,
    // while the movie files give two; the lists therefore differ in length.
    bink->titleKeys = "intro;;outro";
    bink->movieFiles = "a.bik;b.bik";
    add(bink);
    auto* recruits = new ActionRecruitPool();
    recruits->tag = "late";
    add(recruits);
    auto* stock = new ActionQuarterMaster();
    stock->tag = "armoury";
    add(stock);
    auto* state = new ActionSetMissionState();
    state->missionKey = "farm";
    state->state = 2;
    add(state);
    auto* open = new ActionOpenMission();
    open->missionKey = "farm";
    add(open);
    auto* done = new ActionMissionComplete();
    done->missionKey = "farm";
    add(done);
    auto* encounter = new ActionSetRandomEncounterEnabled();
    encounter->encounter = "wolves";
    encounter->enabled = true;
    add(encounter);
    std::string records;
    // The records are taken after the last add(), so a field set at any point before this line
    // would still be stored.
    for (const auto& p : actions) records += recordOf(*p);
    return records;
}

bool write(const std::string& folder) {
    // This must come before the seed list is built, because freshConditions() and freshActions()
    // walk the registry while that list is being filled.
    triggerfuzz::registerFuzzProperties();
    // One object stays as constructed and the other has its fields changed below, so the two seeds
    // show the same class in both states.
    EveryKindAction fresh;
    EveryKindAction changed;
    changed.started = true;
    changed.blocking = true;
    changed.nextTick = 3.5f;
    changed.count = -12;
    changed.text = "a text";
    changed.choice = "second";
    changed.colour = ColorVector(0.25f, 0.5f, 0.75f);
    changed.player = PlayerSelection{PlayerSelection::AlliesOf, 2};
    changed.number = QualifiedNumber{QualifiedNumber::MoreThan, 3, 9};
    changed.unit = "guard";
    changed.quantity = QuantityType{"ItemsTagged", "hitPoints"};
    changed.zone = "yard";
    changed.modifier = StatModifier{StatModifier::Subtract, 2, 4};
    changed.file = "sound/alarm.wav";
    // A small condition record that follows others in the seeds: after the changed action, and
    // after the record with the unknown name.
    FlagCondition flag;
    flag.flag = true;
    flag.extra = 5;
    // Taken once the last field of changed is set, and used both whole and cut. Later edits to
    // changed would still reach the "unknown.trp" seed, which writes its record anew.
    const std::string changedRecord = recordOf(changed);
    ActionSetTimer timer;
    timer.timer = "bomb";
    timer.duration = StatModifier{StatModifier::Subtract, 4, 9};
    timer.descending = false;
    ActionWait wait;
    wait.duration = 5;
    wait.expiry = 12.5f;
    ActionSetVariable variable;
    variable.campaign = true;
    variable.variable = "town";
    variable.value = "TRUE";
    ActionStopTimer stop;
    stop.stop = false;
    ActionShowTimer show;
    show.show = true;
    // In "unknown.trp" and "othercase.trp" the oddly named record comes first and a normally named
    // one follows, so what happens after the odd name is exercised too. The cut seed keeps the
    // first half, rounded down: a record of 101 bytes would leave 50.
    std::vector<seedwriter::Seed> seeds{
        {"fresh.trp", recordOf(fresh)},
        {"changed.trp", changedRecord + recordOf(flag)},
        {"unknown.trp", recordOf(changed, "Not A Class") + recordOf(flag)},
        {"othercase.trp", recordOf(flag, "fuzz flag") + recordOf(fresh)},
        {"cut.trp", changedRecord.substr(0, changedRecord.size() / 2)},
        {"actions.trp", recordOf(timer) + recordOf(wait) + recordOf(variable) + recordOf(stop) + recordOf(show)},
        {"conditions.trp", freshConditions()},
        {"conditionschanged.trp", changedConditions()},
        {"actionsfresh.trp", freshActions()},
        {"controlactions.trp", changedControlAndEntityActions()},
        {"characteritemvictory.trp", changedCharacterItemAndVictoryActions()},
        {"missionactions.trp", changedMissionActions()},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

// The bool that write() returns goes back through seedMain(), which is handed the function and
// calls it with the folder.
int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

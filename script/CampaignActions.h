/*
 * Declares the trigger actions for debriefings, movies and the campaign's records. The public
 * fields are the settings that describeFields() exchanges with the stream, and start() acts on
 * them. The private flags belong to a running action: start() sets them and isFinished() reads
 * them.
 */
#pragma once
// The actions that tie a mission to what lies around it: the debriefing,
// movies and their archive, and the campaign's recruits, stock, missions and
// random encounters.

#include <cstdint>

#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class ActionAddDebriefText : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Add text to Debrief text list"); }
    // Gives a new action with default fields; the values of this one are not carried over. The
    // other clones here do the same.
    TriggerProperty* clone() override { return new ActionAddDebriefText(); }
    void start() override;

    // Lower positions come first in the debriefing, negative ones before 0; equal ones keep the
    // order in which they were added.
    std::int32_t position = 0;
    // Looked up as the entry's text, and with "title_" before it as the heading when this entry
    // sorts first.
    String key;
};

// Has no fields to describe: what it shows comes entirely from the World's debrief list, so the
// entries must be added before it starts.
class ActionDisplayDebrief : public TriggerAction {
public:
    String getDescription() override { return String("Display Debrief window and text"); }
    String getName() override { return String("Display Debrief window and text"); }
    TriggerProperty* clone() override { return new ActionDisplayDebrief(); }
    /// Sorts the debrief list by position and shows it in the text pop-up.
    void start() override;
    bool isFinished() override;

private:
    // False whenever start() had nothing to show, which makes isFinished() true at once.
    bool waitsForPopup_ = false;
};

class ActionPlayBink : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Play Bink Movie"); }
    TriggerProperty* clone() override { return new ActionPlayBink(); }
    /// Queues the movies, archives them and arms the game window's movie timer.
    void start() override;
    bool isFinished() override;

    // Keys separated by ";", matched by place with movieFiles; a file without a key is not
    // archived.
    String titleKeys;
    // File names separated by ";", in playing order; an empty text queues nothing.
    String movieFiles;

private:
    bool waitsForMovies_ = false;
};

class ActionRecruitPool : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Modify RecruitPool list"); }
    TriggerProperty* clone() override { return new ActionRecruitPool(); }
    void start() override;

    // Compared with the campaign's recruit rows without regard to case.
    String tag;
};

class ActionQuarterMaster : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Add items to QuarterMaster list"); }
    TriggerProperty* clone() override { return new ActionQuarterMaster(); }
    void start() override;

    String tag;
};

class ActionSetMissionState : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set Mission State"); }
    TriggerProperty* clone() override { return new ActionSetMissionState(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    // Has to name a location the campaign knows; otherwise start() changes nothing.
    String missionKey;
    /// 0 Covered, 1 UnCovered, 2 Visited; stored as its word.
    std::int32_t state = 0;
};

class ActionOpenMission : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Open Mission"); }
    TriggerProperty* clone() override { return new ActionOpenMission(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    // Handed to the campaign's queue as it stands, with no lookup in this action.
    String missionKey;
};

class ActionMissionComplete : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Mission Complete"); }
    TriggerProperty* clone() override { return new ActionMissionComplete(); }
    /// Records the mission complete and gives the squad its rank points.
    void start() override;
    float pollInterval() override { return 3.0f; }

    String missionKey;
};

class ActionSetRandomEncounterEnabled : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set Random Encounter Enable"); }
    TriggerProperty* clone() override { return new ActionSetRandomEncounterEnabled(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    String encounter;
    bool enabled = false;
};

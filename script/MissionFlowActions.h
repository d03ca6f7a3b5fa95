#pragma once
// The actions that give a mission its goals and its end: the objective lists,
// the text shown when the squad dies, ending the mission toward a screen,
// jumping to another campaign mission and the exit grids. Each does its whole
// work when it starts and finishes at its first poll; the two that leave the
// mission wait for that poll when the pass has put a note or film before the
// player, so it is read before the mission goes.

#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class ActionAddObjective : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Add Objective"); }
    TriggerProperty* clone() override { return new ActionAddObjective(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    String objective;
    bool popup = false;
};

class ActionCompleteObjective : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Complete Objective"); }
    TriggerProperty* clone() override { return new ActionCompleteObjective(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    String objective;
};

class ActionSetDeathText : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set Death Text"); }
    TriggerProperty* clone() override { return new ActionSetDeathText(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    String textKey;
};

class ActionEndMission : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("End Mission"); }
    TriggerProperty* clone() override { return new ActionEndMission(); }
    /// Sets the outcome of the screen chosen and closes the game window, or
    /// for "World Map" leaves through the window's exit timer.
    void start() override;
    bool isFinished() override;
    float pollInterval() override { return 3.0f; }

    /// Empty behaves as "Main Menu".
    String exitTo;

private:
    void end();
    /// Not stored: a game saved before the end ends when loaded.
    bool ended_ = false;
};

class ActionGotoMission : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Goto Mission"); }
    TriggerProperty* clone() override { return new ActionGotoMission(); }
    /// Marks the campaign mission visited, moves the party there and leaves
    /// the running mission so that the campaign loop starts it next.
    void start() override;
    bool isFinished() override;
    float pollInterval() override { return 3.0f; }

    String missionKey;

private:
    /// Leaving clears the triggers, this action among them.
    void leave();
    bool left_ = false;
};

class ActionToggleExitGrids : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Toggle Exit Grids"); }
    TriggerProperty* clone() override { return new ActionToggleExitGrids(); }
    void start() override;
    float pollInterval() override { return 3.0f; }

    bool exitGridsOn = false;
};

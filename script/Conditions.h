#pragma once
// The conditions a trigger waits on: events the trigger manager is
// evaluating (a skill use, a speech line, a right click on a squad tab) and
// the state of the World, the campaign and the in-game windows when tested.
// The quantity checks are in QuantityConditions.h. Registry names and texts
// are file keys and stay exactly as spelled, misspellings included.

#include "common/ToolBarValues.h"
#include "engine/string/String.h"
#include "game/entity/QualifiedNumber.h"
#include "script/TriggerProperty.h"

class ConditionAlways : public TriggerCondition {
public:
    String getDescription() override { return String("Always"); }
    String getName() override { return String("Always"); }
    bool test() override { return true; }
    TriggerProperty* clone() override { return new ConditionAlways(); }
};

class ConditionNever : public TriggerCondition {
public:
    String getDescription() override { return String("Never"); }
    String getName() override { return String("Never"); }
    bool test() override { return false; }
    TriggerProperty* clone() override { return new ConditionNever(); }
};

class ConditionSpeechOccured : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Speech Occured"); }
    /// The speech event being evaluated is this one; never with an empty name.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionSpeechOccured(); }

    String event;
};

class ConditionSkillUseOccured : public TriggerCondition {
public:
    /// "on Entity" only when the skill is not "sneak": a sneak has no target
    /// but the user, so the target is the user in every pass.
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Skill Use Occured"); }
    bool test() override;
    TriggerProperty* clone() override { return new ConditionSkillUseOccured(); }

    String user;
    String skill;
    String target;
};

class ConditionVariable : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Variable"); }
    /// Name and value compare without regard to case; a missing variable reads as "".
    bool test() override;
    TriggerProperty* clone() override { return new ConditionVariable(); }

    bool campaign = false;
    String variable;
    String value;
};

class ConditionTimer : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Timer"); }
    /// The timer's whole seconds against one fresh draw of the number.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionTimer(); }

    String timer;
    QualifiedNumber number;
};

class ConditionObjectScriptState : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Object Script State"); }
    /// False, with a warning, while no entity carries the tag.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionObjectScriptState(); }

    String unit;
    bool scriptState = true;
};

class ConditionWeaponModeEquals : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("WeaponMode is"); }
    bool isHidden() override { return true; }
    /// True, with a warning, while no entity carries the tag.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionWeaponModeEquals(); }

    String weapon;
    String mode;
};

class ConditionWorldPlayModeEquals : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("World mode of play is"); }
    bool isHidden() override { return true; }
    /// "CTB" while time runs on, "TB" during turn-based combat.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionWorldPlayModeEquals(); }

    String mode;
};

class ConditionGUIOpen : public TriggerCondition {
public:
    /// "Other Unit" only for the windows that have another party.
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Gui Open"); }
    bool isHidden() override { return true; }
    /// False without an in-game main window.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionGUIOpen(); }

    String gui{"None"};
    String otherUnit;
};

class ConditionRightClickOnTab : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Right Click on Tab"); }
    bool isHidden() override { return true; }
    bool test() override;
    TriggerProperty* clone() override { return new ConditionRightClickOnTab(); }

    String entity;
};

class ConditionAllAliveAtExitGrids : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("All Alive at Exit Grid"); }
    /// Every living squad member of the selected players (or the vehicle it
    /// rides) stands on an exit grid, the exit grids are open and the main
    /// character lives.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionAllAliveAtExitGrids(); }

    PlayerSelection players;
};

class ConditionCanSee : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Can See"); }
    /// Some first player sees some squad member of some second player.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionCanSee(); }

    PlayerSelection first;
    PlayerSelection second;
};

class ConditionBrainExtractionComplete : public TriggerCondition {
public:
    String getDescription() override { return String("Brain Extraction Complete"); }
    String getName() override { return String("Brain Extraction Complete"); }
    bool test() override;
    TriggerProperty* clone() override { return new ConditionBrainExtractionComplete(); }
};

class ConditionMulitplayerTimedOut : public TriggerCondition {
public:
    String getDescription() override { return String("MP - Game Timed Out"); }
    String getName() override { return String("MP - Game Timed Out"); }
    bool test() override;
    TriggerProperty* clone() override { return new ConditionMulitplayerTimedOut(); }
};

class ConditionObjDudeAlive : public TriggerCondition {
public:
    String getDescription() override { return String("Main Actor Alive"); }
    String getName() override { return String("Main Actor Alive"); }
    /// False without a main character (multiplayer, no human player 1).
    bool test() override;
    TriggerProperty* clone() override { return new ConditionObjDudeAlive(); }
};

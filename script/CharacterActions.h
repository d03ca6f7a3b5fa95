#pragma once
// The actions on characters, squads and sides: start turn-based combat, hand
// out reputation and experience, make a character speak, move players
// between teams, units between players and units to places. Each works at
// its start and finishes at its first poll.

#include <cstdint>

#include "common/ToolBarValues.h"
#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class ActionStartCombatMode : public TriggerAction {
public:
    String getDescription() override { return String("Start Combat Mode"); }
    String getName() override { return String("Start Combat Mode"); }
    TriggerProperty* clone() override { return new ActionStartCombatMode(); }
    /// Asks for turn-based combat without forcing it: the World refuses while
    /// it already runs or while the setting for this kind of game is off.
    void start() override;
};

class ActionAddReputation : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Add Reputation"); }
    TriggerProperty* clone() override { return new ActionAddReputation(); }
    /// Only the single-player main character has a reputation to change.
    void start() override;

    std::int32_t amount = 0;
};

class ActionAddExperience : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Add Experience"); }
    TriggerProperty* clone() override { return new ActionAddExperience(); }
    void start() override;

    String unit;
    std::int32_t amount = 0;
};

class ActionPlayerAddExperience : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Add Experience To Player"); }
    TriggerProperty* clone() override { return new ActionPlayerAddExperience(); }
    /// Adds to each selected player's pending experience, which a human
    /// player shares out at once and any other keeps.
    void start() override;

    PlayerSelection player;
    std::int32_t amount = 0;
};

class ActionForceSpeech : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Force Speech"); }
    TriggerProperty* clone() override { return new ActionForceSpeech(); }
    /// A windowed node is spoken by the first tagged unit able to; a floating
    /// node by every tagged unit. Nothing in a multiplayer game.
    void start() override;

    String unit;
    String node;
};

class ActionChangeTeam : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Change Team"); }
    TriggerProperty* clone() override { return new ActionChangeTeam(); }
    void start() override;

    PlayerSelection player;
    /// A team record's name; one that no record has changes nothing.
    String team;
};

class ActionChangePlayer : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Change Player"); }
    TriggerProperty* clone() override { return new ActionChangePlayer(); }
    /// Moves the first tagged unit into the first selected player's squad.
    void start() override;

    String unit;
    PlayerSelection player;
};

class ActionMoveUnit : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Move Unit"); }
    TriggerProperty* clone() override { return new ActionMoveUnit(); }
    /// Unit i goes to location i, or to the first location when there are
    /// fewer; a unit whose place is taken or has no floor stays.
    void start() override;

    String unit;
    String location;
};

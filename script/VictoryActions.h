#pragma once
// The actions that decide who wins a multiplayer game and end it: the side
// with the most or the least of a counted quantity, every side that reached
// the points limit, or a named team. The World marks the winners, counts
// their wins and closes the game 150 ticks later; a second victory in that
// time changes nothing.
//
// Sides: a player on team t (1 to 8) belongs to side t; a player without a
// team (team numbers above 8 count as none) is a side of its own, the
// player's index plus 9.

#include "common/ToolBarValues.h"
#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class Zone;

/// The quantity, zone and in-or-out fields of the three counting actions.
class VictoryQuantityAction : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;

    /// Constructed "Kills", declared "Alive": a new action stores its quantity.
    QuantityType quantity{"Kills", ""};
    String location{"Anywhere"};
    bool inLocation = true;

protected:
    /// The quantity field's label.
    virtual const char* quantityLabel() const = 0;
    /// "<lead> <quantity> at|not at <location> wins".
    String describe(const char* lead) const;
    /// The zone to count in, inside or outside as the fields say.
    Zone countingZone() const;
};

class ActionTheMost : public VictoryQuantityAction {
public:
    String getDescription() override { return describe("Team with the Most"); }
    String getName() override { return String("MP - Team with The Most Wins"); }
    TriggerProperty* clone() override { return new ActionTheMost(); }
    void start() override;

protected:
    const char* quantityLabel() const override { return "Team with the Most"; }
};

class ActionTheLeast : public VictoryQuantityAction {
public:
    String getDescription() override { return describe("Team with the Least"); }
    String getName() override { return String("MP - Team with The Least Wins"); }
    TriggerProperty* clone() override { return new ActionTheLeast(); }
    /// Team numbers no player has take part with 0.
    void start() override;

protected:
    const char* quantityLabel() const override { return "Team with the Least"; }
};

class ActionConditional : public VictoryQuantityAction {
public:
    String getDescription() override { return describe("Team with"); }
    String getName() override { return String("MP - Team Meeting Condition Wins"); }
    TriggerProperty* clone() override { return new ActionConditional(); }
    /// Every side whose total reached the points limit wins at once; each
    /// player's value is kept as its score either way.
    void start() override;

protected:
    const char* quantityLabel() const override { return "Team has point limit of"; }
};

class ActionMultiplayerTeamVictory : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("MP - Team Victory"); }
    TriggerProperty* clone() override { return new ActionMultiplayerTeamVictory(); }
    /// Nothing in a single-player game.
    void start() override;

    String team;
};

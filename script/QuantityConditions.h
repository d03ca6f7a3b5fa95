#pragma once
// The conditions that compare a counted quantity with a qualified number:
// of a team, of selected players, of the entities under a tag (inside or
// outside a zone), and the kills some players scored against others. Each
// test counts first and then draws exactly one number from the World's
// generator, so every machine of a game draws the same numbers.

#include "common/ToolBarValues.h"
#include "engine/string/String.h"
#include "game/entity/QualifiedNumber.h"
#include "script/TriggerProperty.h"

/// The quantity fields of the team, player and unit checks: their count is
/// made from these in a zone named "at", inside it or (inLocation clear) outside.
struct QuantityCheckFields {
    QualifiedNumber number;
    /// Constructed as "Kills"; a record without "type" reads as "Alive".
    QuantityType type{"Kills", ""};
    String zone{"Anywhere"};
    bool inLocation = true;

    /// "has", "type", "at", "inLocation", in that order.
    void describe(EntityStream& stream);
    /// "<subject> has <number> <type> at <zone>", or "not at".
    String description(const String& subject) const;
};

class ConditionQuantityCheckTeam : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Quantity - Team"); }
    /// False, without a draw, when no team has the name.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionQuantityCheckTeam(); }

    String team;
    QuantityCheckFields check;
};

class ConditionQuantityCheckPlayer : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Quantity - Player"); }
    /// The sum over the selected players; "hitPoints" their average (0 for nobody).
    bool test() override;
    TriggerProperty* clone() override { return new ConditionQuantityCheckPlayer(); }

    PlayerSelection players;
    QuantityCheckFields check;
};

class ConditionQuantityCheckPlayerKills : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Quantity - Player Kills"); }
    /// Every killer's kills of every victim, a player's own included.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionQuantityCheckPlayerKills(); }

    PlayerSelection killers;
    QualifiedNumber number;
    PlayerSelection victims;
};

class ConditionQuantityCheckUnit : public TriggerCondition {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Quantity - Unit"); }
    /// The sum over the tagged entities; "hitPoints" their average. Without
    /// any it warns and compares 0.
    bool test() override;
    TriggerProperty* clone() override { return new ConditionQuantityCheckUnit(); }

    String unit;
    QuantityCheckFields check;
};

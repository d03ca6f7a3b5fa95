#pragma once
// The actions on tagged entities and on teams: centre the view on a unit,
// kill the tagged entities, switch tagged objects on or off, and change how
// one team regards another. Each works at its start and finishes at its
// first poll.

#include <cstdint>

#include "common/ToolBarValues.h"
#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class ActionCenterView : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Center View"); }
    TriggerProperty* clone() override { return new ActionCenterView(); }
    /// Asks the game window to focus each selected player's view on the first
    /// tagged entity; the window moves only the view of the player it shows.
    void start() override;

    PlayerSelection player;
    String unit;
};

class ActionKillEntity : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Kill Entity"); }
    TriggerProperty* clone() override { return new ActionKillEntity(); }
    void start() override;

    String unit;
    /// Empty for a normal death; the editor shows that as "Normal".
    String deathType;
};

class ActionObjectScriptState : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set object script state"); }
    TriggerProperty* clone() override { return new ActionObjectScriptState(); }
    void start() override;

    String unit;
    bool state = true;
};

/// Teams are kept by index but stored by name, so a file stays right when
/// teams are reordered.
class ActionSetTeamAlignment : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Set Team Alignment Matrix"); }
    TriggerProperty* clone() override { return new ActionSetTeamAlignment(); }
    /// Writes from's view of towards in the current and the default table;
    /// towards's view of from stays.
    void start() override;

    std::int32_t fromTeam = 0;
    std::int32_t towardsTeam = 0;
    std::int32_t alignment = 0;
};

#pragma once
// The actions that steer computer sides: each calls the controller entity of
// every selected player. A human side has no controller; its null entity
// ignores the calls, as does any entity that is not a controller.

#include <cstdint>

#include "common/ToolBarValues.h"
#include "engine/string/String.h"
#include "script/TriggerProperty.h"

class Zone;

/// The player selection every member starts with; polled every 3 seconds.
class PlayerControlAction : public TriggerAction {
public:
    void describeFields(EntityStream& stream) override;
    float pollInterval() override { return 3.0f; }

    PlayerSelection player;

protected:
    /// The selection's text for the descriptions.
    String who() const;
};

/// A zone name field and its zone, looked up once per start.
class PlayerZoneAction : public PlayerControlAction {
public:
    void describeFields(EntityStream& stream) override;

    String zone{"Anywhere"};

protected:
    virtual const char* zoneLabel() const { return "At"; }
    /// The named zone; an unknown name is the whole play area.
    Zone lookUpZone() const;
};

/// A 0..10 level field (the range is not enforced).
class PlayerLevelAction : public PlayerControlAction {
public:
    void describeFields(EntityStream& stream) override;

    std::int32_t level = 5;

protected:
    virtual const char* levelLabel() const { return "Level (0-10)"; }
};

class ActionPlayerRetreatZone : public PlayerZoneAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Retreat Zone"); }
    TriggerProperty* clone() override { return new ActionPlayerRetreatZone(); }
    void start() override;

protected:
    const char* zoneLabel() const override { return "Retreat To"; }
};

class ActionPlayerMoveStateDeactivate : public PlayerControlAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Move State - Deactivate"); }
    TriggerProperty* clone() override { return new ActionPlayerMoveStateDeactivate(); }
    void start() override;
};

class ActionPlayerMoveStateStationary : public PlayerZoneAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Move State - Stationary"); }
    TriggerProperty* clone() override { return new ActionPlayerMoveStateStationary(); }
    void start() override;
};

class ActionPlayerMoveStatePerimeter : public PlayerZoneAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Move State - Perimeter"); }
    TriggerProperty* clone() override { return new ActionPlayerMoveStatePerimeter(); }
    void start() override;
};

/// Kept for old missions: it only warns and changes nothing.
class ActionPlayerMoveStateWander : public PlayerZoneAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Move State - Wander"); }
    TriggerProperty* clone() override { return new ActionPlayerMoveStateWander(); }
    void start() override;
};

class ActionPlayerMoveStateFollow : public PlayerControlAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Player Move State - Follow"); }
    TriggerProperty* clone() override { return new ActionPlayerMoveStateFollow(); }
    /// Every selected controller follows the first entity under the tag.
    void start() override;

    String unit;
};

class ActionPlayerMoveStateWayPoint : public PlayerControlAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Player Move State - WayPoint"); }
    TriggerProperty* clone() override { return new ActionPlayerMoveStateWayPoint(); }
    void start() override;

    String firstPoint;
};

class ActionPlayerMoveStateFlee : public PlayerZoneAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Move State - Flee"); }
    TriggerProperty* clone() override { return new ActionPlayerMoveStateFlee(); }
    void start() override;
};

class ActionPlayerPriorityMoveState : public PlayerLevelAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Priority - Move State"); }
    TriggerProperty* clone() override { return new ActionPlayerPriorityMoveState(); }
    void start() override;

protected:
    const char* levelLabel() const override { return "level (0-10)"; }
};

class ActionPlayerPriorityAggression : public PlayerLevelAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Priority - Aggression"); }
    TriggerProperty* clone() override { return new ActionPlayerPriorityAggression(); }
    void start() override;
};

class ActionPlayerPriorityCommunication : public PlayerLevelAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Priority - Communication"); }
    TriggerProperty* clone() override { return new ActionPlayerPriorityCommunication(); }
    void start() override;
};

class ActionPlayerPriorityMobility : public PlayerLevelAction {
public:
    String getDescription() override;
    String getName() override { return String("Player Priority - Mobility"); }
    TriggerProperty* clone() override { return new ActionPlayerPriorityMobility(); }
    void start() override;
};

/// Only the urgency reaches the controllers, as their aggression; the target
/// selection is kept and shown. Finishes at its first poll: never finishing
/// would hold a blocking trigger for the rest of the mission.
class ActionPlayerPriorityKillPlayer : public PlayerControlAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Player Priority - Kill Player"); }
    TriggerProperty* clone() override { return new ActionPlayerPriorityKillPlayer(); }
    void start() override;

    PlayerSelection target;
    std::int32_t urgency = 5;
};

class ActionPlayerPriorityKillUnit : public PlayerControlAction {
public:
    void describeFields(EntityStream& stream) override;
    String getDescription() override;
    String getName() override { return String("Player Priority - Kill Unit"); }
    TriggerProperty* clone() override { return new ActionPlayerPriorityKillUnit(); }
    void start() override;
    /// Once nothing carries the tag any more.
    bool isFinished() override;

    String unit;
    std::int32_t urgency = 5;
};

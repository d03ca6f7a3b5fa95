#pragma once
// The commander of one computer player's squad. It binds every squad
// member's brain to itself, keeps the move type and the zones, remembers the
// threats and recent events its units report, relays the events to the units
// in communication range and voices their taunts. The units are not stored:
// the controller always walks its player's squad list.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/math/Vector3.h"
#include "game/entity/Entity.h"
#include "game/entity/ai/GameEvent.h"
#include "game/world/Zone.h"

class BIStream;
class BOStream;
class Player;

/// One remembered hostile entity.
struct ThreatRecord {
    EntityHandle entity;
    /// Normally 0..10; a first report above 10 stays until the next update.
    float level = 0.0f;
    Vector3 lastPosition;

    /// A report of the level: lower keeps the smaller, else a report that does
    /// not raise a level below 9 creeps it up by 0.1. Capped at 10.
    void update(std::int32_t reported, bool lower);
};

/// One stop of the squad's route.
struct WaypointNode {
    Vector3 facing;
    Vector3 position;
    /// Indices of the nodes that may follow; -1 ends the route.
    std::vector<std::int32_t> next;
    /// The waypoint the node was made from; none for generated nodes.
    EntityHandle waypoint;
};

class Controller : public Entity {
public:
    class ClassTypeController : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    static constexpr const char* kThreatTag = "<controller>";
    static constexpr std::int32_t kThreatVersion = 1;
    static constexpr const char* kEventTag = "<gameEvent>";
    static constexpr std::int32_t kEventVersion = 0;
    /// Saved games only: what a continued game needs beyond the mission form.
    static constexpr const char* kStateTag = "<controllerState>";
    static constexpr std::int32_t kStateVersion = 0;
    /// Stored counts above these are refused before anything is read.
    static constexpr std::uint32_t kMaxStoredThreats = 1024;
    static constexpr std::uint32_t kMaxStoredEvents = 1024;
    static constexpr std::uint32_t kMaxStoredNodes = 4096;
    static constexpr std::uint32_t kMaxStoredNextIndices = 256;
    /// Threats kept after an update, events kept after a relay, and their age limit.
    static constexpr std::size_t kThreatLimit = 10;
    static constexpr std::size_t kEventLimit = 30;
    static constexpr std::int64_t kEventLifetimeMs = 120000;

    static ClassTypeController& classType();
    static Controller* createUnregistered();
    /// A Controller registered in the World's entity table; null on failure.
    static Controller* createRegistered();
    ~Controller() override;

    ClassType& getClassType() override { return classType(); }
    bool isController() override { return true; }
    void initDefaults() override;
    void start() override;
    void remove() override;
    void think() override;
    /// True while the player index names an existing computer player.
    bool isOnMap() override;
    void describeFields(EntityStream& stream) override;
    void writeTagged(BOStream& out) override;
    void readTagged(BIStream& in) override;
    void serialise(EntityBinaryStream& pair) override;

    // Squad
    /// Takes command of the player's squad: binds every member, copies the
    /// first member's frame, resolves both zones and applies the move type.
    void initController() override;
    bool addUnit(EntityHandle unit) override;
    bool removeUnit(EntityHandle unit) override;
    /// Every squad member's brain stops sleeping.
    void onAlarm(EntityHandle source) override;
    /// The unit's brain stops sleeping; true.
    bool wakeUnit(EntityHandle unit);
    /// The roaming step for every squad member.
    void updateMovement() override;

    // Settings
    void setMoveTypePriority(std::int32_t value) override { moveTypePriority = value; }
    std::int32_t getMoveTypePriority() override { return moveTypePriority; }
    void setWorkingZone(const Zone& zone) override;
    void setRetreatZone(const Zone& zone) override { retreatZone = zone; }
    Zone getWorkingZone() override { return workingZone; }
    Zone getRetreatZone() override { return retreatZone; }
    void setMoveTargetTag(const String& tag) override;
    String getMoveTargetTag() override { return moveTargetTag; }
    void setAggression(std::int32_t value) override { aggression = value; }
    std::int32_t getAggression() override { return aggression; }
    /// Kept within 0..10.
    void setCommunicate(std::int32_t value) override;
    std::int32_t getCommunicate() override { return communicate; }
    void setMobility(std::int32_t value) override { mobility = value; }
    std::int32_t getMobility() override { return mobility; }
    /// Roams (and thinks at the next update) while roam is set; towardsCentre
    /// aims the drift at the map centre.
    void setMoveFlags(bool roam, bool towardsCentre) override;
    bool isRandMove() override { return randMove; }
    String getControllerType() override { return moveType; }
    void setControllerType(const String& type) override;
    void setPriorityTargetTag(const String& tag) override { priorityTargetTag = tag; }
    String getPriorityTargetTag() override { return priorityTargetTag; }
    void moveDeactivate() override;
    void moveWaypoints(const String& tag) override;
    void moveRandomWaypoints(const String& tag);
    void moveStationary() override;
    void movePerimeterZone() override;
    /// Follows the entity the handle names (a trigger's choice); without a
    /// live one, the entity carrying the move target tag.
    void moveFollow(EntityHandle target) override;
    void moveFlee() override;
    /// Rebuilds the route and the squad's route state for the move type.
    void applyMoveType();

    // Route and unit movement
    /// The unit's goal is its position, it has no node, its brain thinks soon
    /// and it is back on the map unless the squad is deactivated.
    bool resetUnit(EntityHandle unit);
    /// Moves the unit to its next node; whether the node changed.
    bool advanceNode(EntityHandle unit);
    bool setGoalFromNode(EntityHandle unit);
    std::int32_t findNearestNode(EntityHandle unit);
    float getArrivalRadius(EntityHandle unit);
    float getSegmentLength(std::int32_t index);
    Vector3 getFormationPosition(EntityHandle unit, EntityHandle leader);
    /// A single node at the unit's formation place; whether the follow target lives.
    bool makeFollowNode(EntityHandle unit);
    /// A node at the unit's own spot (live actors only).
    bool holdUnit(EntityHandle unit);
    void withdrawUnit(EntityHandle unit);
    void driftUnit(EntityHandle unit);
    void computeSquadCentre();
    /// Desirability of the move: 0 stay, 1 ordinary, 10 urgent, or mobility x 0.1.
    float chooseMoveTarget(EntityHandle unit, Vector3& target) override;
    float findFleePoint(EntityHandle unit, Vector3& point) override;
    float getPauseTime(EntityHandle unit) override;
    String getWaypointAction(EntityHandle unit) override;
    bool getRepeatAction(EntityHandle unit) override;
    Vector3 getFacing(EntityHandle unit);
    Vector3 getUnitDirection(EntityHandle unit) override { return getFacing(unit); }
    void settleOnFloor(EntityHandle unit, Vector3& point) override;
    bool isPositionAllowed(EntityHandle unit, const Vector3& point, bool ignoreZone) override;
    float rateFlank(EntityHandle, EntityHandle) override { return 0.0f; }
    float rateRetreat(EntityHandle, EntityHandle) override { return 0.0f; }

    // Reactions, threats and taunts
    void onGameEvent(GameEvent& event) override;
    void sayTaunt(EntityHandle unit, std::int32_t situation) override;
    EntityHandle findNearestThreat(EntityHandle unit, bool alive) override;
    EntityHandle findNearestCorpse(EntityHandle unit, const String& itemTag) override;
    /// The remembered level x 0.1; 0.1 for an entity not remembered.
    float getThreatLevel(EntityHandle entity) override;
    /// Whether the latest combat event about a living entity is recent
    /// enough to react to; true when there is none, so that the target
    /// search stays whole before the first fight.
    bool checkReactions() override;
    /// As checkReactions, but false when there is no such event: a unit
    /// hurt only by a trap or a mine has no foe to hold Attack up for.
    bool holdsLiveReaction() override;
    /// Milliseconds since the unit was last hurt; -1 if never.
    std::int64_t getTimeSinceDamaged(EntityHandle unit) override;
    void rememberThreat(EntityHandle entity, std::int32_t level, bool lower);
    /// Stores the event, trims the list and delivers it by communication range.
    void relayEvent(const GameEvent& event, EntityHandle first, EntityHandle second);
    /// Gives the latest stored event to the unit's brain unless the unit
    /// sleeps and is not the one the event concerns; true.
    bool deliverEvent(EntityHandle unit);
    /// The stored events with the name's event index, oldest first.
    void collectEvents(const String& name, std::vector<GameEvent>& out);
    bool hasEventAbout(EntityHandle entity);

    /// The player commanded; null when the player index names none.
    Player* commandedPlayer();
    /// A copy of the squad list: a unit's reaction may change the squad.
    std::vector<EntityHandle> squadHandles();

    std::vector<std::unique_ptr<ThreatRecord>> threats;
    String moveType{"Stationary"};
    String moveTargetTag;
    String priorityTargetTag;
    std::int32_t moveTypePriority = 0;
    bool groupMove = false;
    bool randMove = false;
    Zone workingZone;
    Zone retreatZone;
    std::int32_t aggression = 10;
    std::int32_t communicate = 10;
    std::int32_t mobility = 10;
    EntityHandle startWaypoint;
    EntityHandle followTarget;
    std::vector<WaypointNode> nodes;
    std::deque<GameEvent> recentEvents;
    Vector3 squadCentre;
    bool neverLeaveZone = false;
    float lastTauntTime = 0.0f;
    EntityHandle lastTaunter;
    Vector3 driftDirection;
    bool headForMapCentre = false;

    /// What was last asked of the controller, for tests and diagnostics: no
    /// behaviour reads these, so they are not stored.
    std::int32_t eventsReceived = 0;
    String lastEventName;
    EntityHandle lastEventReporter;
    EntityHandle lastEventSource;
    std::int32_t tauntsAsked = 0;
    EntityHandle lastTauntUnit;
    std::int32_t lastTauntKind = 0;

private:
    /// Set while moveFollow applies the move type with a target of its own.
    bool followGiven = false;
    /// The newest combat event about a living entity; null when none.
    const GameEvent* latestLiveCombatEvent();
    bool withinReactionWindow(const GameEvent& event);
    bool readThreats(BIStream& in);
    bool readEvents(BIStream& in);
    void writeState(BOStream& out);
    void readState(BIStream& in);
};

#pragma once
// A numbered point of a route that level designers place for computer
// players. Controllers whose move type is "Waypoints" or "RandomWaypoints"
// collect the way points of their tag and walk their units along them; the
// point itself only stores and answers (index, next list, pause, action).

#include <cstdint>
#include <vector>

#include "game/entity/Entity.h"

class WayPoint : public Entity {
public:
    class ClassTypeWayPoint : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeWayPoint& classType();
    static WayPoint* createUnregistered();
    /// Null when the World's table refuses it.
    static WayPoint* createRegistered();
    /// "None", "Look Around", "Magic Low", "Magic High", "Punch", "Open Door", "Close Door".
    static const std::vector<String>& actionChoices();

    WayPoint();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    void serialise(EntityBinaryStream& pair) override;

    bool isWayPoint() override { return true; }
    float getPauseTime() override { return pauseTime; }
    std::int32_t getWaypointIndex() override { return waypointIndex; }
    String getNextWaypointList() override { return nextWaypointList; }
    String getWaypointAction() override { return action; }
    bool repeatsAction() override { return repeatAction; }
    bool usesDirection() override { return useDirection; }

    /// "Pause Time": seconds a unit waits here.
    float pauseTime = 0.0f;
    /// "Waypoint Index": the number other points name.
    std::int32_t waypointIndex = 0;
    /// "Next Waypoint List": the indices that may follow, as tokens.
    String nextWaypointList;
    /// "Action": one of actionChoices, or empty.
    String action;
    bool repeatAction = false;
    bool useDirection = false;

private:
    /// The editor tells routes apart by a colour taken from the tag.
    void tintFromTag();
    void setPassThrough() { flags = static_cast<std::uint16_t>(flags | TileFlag::kEthereal); }
};

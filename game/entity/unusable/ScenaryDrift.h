#pragma once
// Drifting scenery: an invisible spawner releases sprites (leaves, ash,
// paper) at a fixed interval, up to a number alive at once. Each mover plays
// its animation and drifts along the World's wind by its frames' step sizes,
// changes course every few seconds, turns aside when something blocks it,
// and goes when it stays stuck or drifts off the map, telling its spawner.

#include <cstdint>

#include "game/entity/Entity.h"

class ScenarySpawn : public Entity {
public:
    class ClassTypeScenarySpawn : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeScenarySpawn& classType();
    static ScenarySpawn* createUnregistered();
    static ScenarySpawn* createRegistered();

    ScenarySpawn();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    void think() override;
    void onEffectFinished() override { --liveCount; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    float speed = 1.0f;
    float frequency = 60.0f;
    String sprite;
    std::int32_t maximum = 5;
    /// Movers released and not yet gone. Not stored: a read starts again at 0,
    /// and a saved game's start counts the movers read back.
    std::int32_t liveCount = 0;
};

class ScenaryMove : public Entity {
public:
    class ClassTypeScenaryMove : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    static constexpr std::int32_t kRetries = 100;
    /// Seconds between two tries of a blocked mover.
    static constexpr float kBlockedThink = 0.066f;
    /// How far past the play rectangle a mover may drift (world units).
    static constexpr float kMargin = 10.0f;

    static ClassTypeScenaryMove& classType();
    static ScenaryMove* createUnregistered();
    static ScenaryMove* createRegistered();

    ScenaryMove();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void think() override;
    void stepAlongPath() override;
    // The spawner is not removed with its mover.
    void collectAttached(EntityHandleList&) override {}
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    void setDirection(const Vector3& way, float speedGiven);
    /// Puts the mover at the place (world units), on the map or not.
    void placeAt(const Vector3& at);

    Vector3 direction;
    float baseSpeed = 1.0f;
    float speed = 1.0f;
    std::uint8_t moving = 1;
    std::int64_t nextTurnTime = 0;
    std::int32_t retriesLeft = kRetries;

private:
    void giveUp();
    void lookAlong(const Vector3& way);
    void turnByRandomAngle(bool turnDirection);
    bool insidePlayArea(const Vector3& at) const;
};

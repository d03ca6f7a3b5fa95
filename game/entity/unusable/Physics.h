#pragma once
// An invisible entity that moves another one through the world as a simple
// body: a character knocked off its feet, a thrown weapon landing, a door part
// falling. Its owner creates it, sets its flags and motion and attaches the
// body (setAttached). Every 0.07 s of World time it integrates the motion
// (semi-implicit Euler, optional gravity) and sweeps the body's box against
// the map; a step that leaves the body where it was, or a body that is gone,
// ends it.

#include <cstdint>

#include "game/entity/Entity.h"

class Physics : public Entity {
public:
    class ClassTypePhysics : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    // physicsFlags bits
    static constexpr std::uint8_t kCollide = 0x01;
    static constexpr std::uint8_t kGravity = 0x02;
    static constexpr std::uint8_t kStopOnContact = 0x04;
    static constexpr std::uint8_t kCallerBit3 = 0x08;
    static constexpr std::uint8_t kCallerBit4 = 0x10;

    /// World units per second squared, taken off the y acceleration.
    static constexpr float kGravityPull = 9.8f;
    /// Seconds of World time between steps.
    static constexpr float kStepInterval = 0.07f;
    static constexpr int kMaxPasses = 3;

    /// The first contact of a sweep; time in seconds from the sweep's start.
    struct Contact {
        bool hit = false;
        float time = 0.0f;
        Vector3 position;
        Vector3 normal;
    };
    /// An axis-aligned box in world units.
    struct WorldBox {
        Vector3 low;
        Vector3 high;
    };

    static ClassTypePhysics& classType();
    static Physics* createUnregistered();
    static Physics* createRegistered();

    Physics();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void think() override;
    void setFlags(bool collide, bool gravity, bool stopOnContact, bool unused, bool bit3, bool bit4) override;
    void setMotion(const Vector3& velocity, const Vector3& acceleration, float restitution,
                   const Vector3& spin) override;
    /// The moved body is not the physics object's to remove.
    void collectAttached(EntityHandleList&) override {}
    /// The Entity's fields; a saved game also keeps the motion, so a fall goes on after loading.
    void describeFields(EntityStream& stream) override;

    /// The next step 0.07 s of World time from now.
    void scheduleNextStep();
    /// Moves the body by dt seconds of motion.
    void advance(Entity& body, float dt);
    /// The first object of the map the moving box meets on its way by the
    /// displacement; the body itself and objects searches pass through are skipped.
    Contact sweep(Entity& body, const Vector3& start, const WorldBox& moving, const Vector3& displacement,
                  float timeLeft) const;
    /// The time at which the moving box, travelling with the velocity, first
    /// enters the object's box; below 0 when it never does.
    static float sweptBoxTimeOfImpact(const WorldBox& moving, const Vector3& velocity, const WorldBox& object);
    /// Places the body at the point (world units), refiling it in the map.
    static void placeBody(Entity& body, const Vector3& at);
    /// The body's box at its position: half widths from its map box, its height up from its feet.
    static WorldBox bodyBox(const Entity& body, const Vector3& at);

    Vector3 velocity;
    Vector3 acceleration;
    /// Kept for callers; the motion does not read it.
    float restitutionParameter = 0.0f;
    /// Kept for callers; the motion does not read it.
    Vector3 spin;
    /// World clock (seconds) of the last step.
    float lastStepTime = 0.0f;
    std::uint8_t physicsFlags = 0;
};

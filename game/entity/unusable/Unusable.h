#pragma once
// The short-lived entity that shows a projectile in flight (a bullet, a
// rocket, a thrown object) or an effect animation in place (a flash, an
// explosion, smoke). Whoever needs one creates it, makes itself the owner
// ("Attached", setTargetHandle) and starts it with startProjectile or
// startEffect. The owner hears onProjectileStep before every step,
// onProjectileArrived once the projectile is done and onEffectFinished once
// a counted effect has played; the entity then removes itself. Frame sounds
// of its sprite play as the owner's.
//
// A projectile moves by the per-frame distances of its sequence (times
// modifier), so its speed follows the sequence. One that neither collides
// nor ends at its destination arrives once it is more than kFlightMargin
// world units outside the play area.

#include <cstdint>

#include "game/entity/Entity.h"

class Unusable : public Entity {
public:
    class ClassTypeUnusable : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    enum Kind : std::int32_t { kProjectile = 1, kCountedEffect = 2, kLoopingEffect = 3 };
    /// World units beyond the play area at which a free flight ends.
    static constexpr float kFlightMargin = 10.0f;

    static ClassTypeUnusable& classType();
    static Unusable* createUnregistered();
    static Unusable* createRegistered();

    Unusable();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    /// One removed before it reported (an explosion, the World's end) still
    /// tells its owner the effect is over, or the owner would wait for ever.
    void remove() override;
    void onSequenceFinished() override;
    void think() override;
    void playSoundEvent(std::int32_t event) override;
    bool isEffect() override { return true; }
    void stepAlongPath() override;
    void startProjectile(const Transform& start, const String& sprite, const Vector3& destination, bool collide,
                         float modifier, bool endAnimAtDest) override;
    void startEffect(const Transform& start, const String& sprite, const String& sequence, std::int32_t count) override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;
    /// The owner is not the effect's to remove.
    void collectAttached(EntityHandleList&) override {}

    void setTargetHandle(EntityHandle owner) { attached = owner; }
    /// The distance the current frame moves, before the modifier; 0 without distances.
    float frameStep() const;
    /// Places the entity at the position (world units).
    void placeAt(const Vector3& at);

    std::int32_t type = kCountedEffect;
    Vector3 destination;
    /// Further plays of a counted effect.
    std::int32_t repeat = 1;
    bool collide = false;
    float modifier = 1.0f;
    bool endAnimAtDest = true;
    /// Unit vector of flight.
    Vector3 direction;

private:
    void restartSequence();
    bool outsideFlightArea(const Vector3& at) const;
    /// Set while a finished sequence starts again, so a sequence without a
    /// frame cannot restart itself without end.
    bool restarting_ = false;
};

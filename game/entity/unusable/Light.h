#pragma once
// A light on the map. The World lists it while it lives; when the map is
// drawn the lit ones add the colour they cast on a point (emittedLight) or,
// as fog lights, lay coloured fog over it (getFogColour). A light may
// flicker through a string of brightness letters, keep to a vertical band
// and a cone, shade from one colour to another with distance, be switched by
// scripts, and follow an entity it is attached to, dying with it (or, on a
// non-actor, when its animation changes).

#include <cstdint>
#include <optional>

#include "engine/map/LightSource.h"
#include "engine/math/Transform.h"
#include "game/entity/Entity.h"

class Light : public Entity, public LightSource {
public:
    class ClassTypeLight : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    /// Time-of-day period bits in which "Night Only" lights shine (night, dawn, dusk).
    static constexpr std::uint16_t kNightPeriods = 0x61;
    /// The shortest step of the intensity string of a light read from a file, ms.
    static constexpr std::int32_t kShortestRate = 66;

    static ClassTypeLight& classType();
    static Light* createUnregistered();
    static Light* createRegistered();

    Light();

    ClassType& getClassType() override { return classType(); }
    ColorVector emittedLight(const Vector3& point, float squaredDistance) const override;
    void initDefaults() override;
    void start() override;
    void remove() override;
    void update() override;
    void think() override;
    void setLocalTransform(const Transform& t) override { localTransform = t; }
    void setAttached(EntityHandle target) override;
    bool isLight() override { return true; }
    void setActive(bool value) override { on = value; }
    bool isActive() override { return on; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;
    /// The attached entity is not the light's to remove.
    void collectAttached(EntityHandleList&) override {}

    float reachSquared() const override { return radiusSquared; }
    bool getFogColour(const Vector3& point, float squaredDistance, ColorVector& colour, float& alpha) const override;

    /// Attaches the light to the target (the "Attached" handle): it follows
    /// the target's frame from the next update.
    void setTargetHandle(EntityHandle target) { setAttached(target); }
    /// Position minus and plus the radius on each axis, world units.
    void getBounds(Vector3& minimum, Vector3& maximum) const;
    /// Whether the World lists the light as lit under the time-of-day period bits.
    bool shinesIn(std::uint16_t periods) const;
    /// The radius-derived fields from the radius; a radius that is not above
    /// 0 (or no number) reaches nothing.
    void deriveReach();

    Transform localTransform;
    bool on = true;
    bool nightOnly = false;
    float radius = 2.0f;
    std::int32_t rate = 0;
    ColorVector colour1{1.0f, 1.0f, 1.0f};
    String intensityString;
    bool repeating = true;
    bool useColour2 = false;
    ColorVector colour2{1.0f, 1.0f, 1.0f};
    bool useArc = false;
    std::int32_t arc = 360;
    float highBound = 0.0f;
    float lowBound = 0.0f;
    bool useFog = false;
    float fogAlpha = 0.0f;
    bool keepAlive = true;
    bool attachedFlag = false;
    float radiusSquared = 4.0f;
    float inverseRadiusSquared = 0.25f;
    std::int32_t intensityPosition = 0;
    String attachedSequence;

private:
    /// Black outside the band and the cone, or beyond the reach.
    bool reaches(const Vector3& point, float squaredDistance) const;
    /// The brightness of the current letter, 1 without a string.
    float letterFactor() const;
    void followAttached();
    void switchOff();
    void afterTransfers(bool reading);
    void joinWorldList();

    /// The rate a file gave before the shortest step raised it, so a mission
    /// written again keeps the file's bytes.
    std::optional<std::int32_t> rateBeforeRaise_;
};

#pragma once
// An invisible map entity that plays a one-shot effect at its own place when
// it is switched on: after an optional random delay it creates an effect
// that plays the chosen sequence of the chosen sprite once, may attach a
// light to it, and plays its sound whenever the effect's animation asks for
// one. It switches itself off after each effect.

#include <cstdint>

#include "game/entity/Entity.h"

class EffectSpawn : public Entity {
public:
    class ClassTypeEffectSpawn : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeEffectSpawn& classType();
    static EffectSpawn* createUnregistered();
    static EffectSpawn* createRegistered();

    EffectSpawn();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void think() override;
    void playSoundEvent(std::int32_t event) override;
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    void setActive(bool value) override;
    bool isActive() override { return on != 0; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    String sprite;
    String sequenceToShow{"default"};
    String light;
    String sound;
    std::int32_t randomDelay = 0;
    std::uint8_t on = 0;
};

#pragma once
// A breakable machine that can also be switched on and off: a generator, a
// reactor, a terminal. On it plays "default" and hums; off it shows "off"
// and is silent. Destroyed, it plays its death sequence and sounds, flashes
// an explosion light and kills every other entity sharing its "Tag Name"
// with "Explode", so a chain of tagged machines goes up together. It deals
// no blast damage of its own.

#include <cstdint>

#include "game/entity/unusable/Breakable.h"

class StateBreakable : public Breakable {
public:
    class ClassTypeStateBreakable : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    /// The template of the explosion light.
    static constexpr const char* kExplosionLight = "entities/lights/weapons/SmallGrenade.ent";

    static ClassTypeStateBreakable& classType();
    static StateBreakable* createUnregistered();
    static StateBreakable* createRegistered();
    static void resetExplosionSoundsForTests();

    StateBreakable();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    void think() override { advanceAnimation(); }
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    void kill(const String& cause) override;
    void setActive(bool value) override;
    bool isActive() override { return on != 0; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;
    void explode() override;

    std::uint8_t on = 1;

protected:
    void showIntactState() override {}

private:
    void blastHere();
    void finishKill();
    void switchOn();
    void hum();
    void switchOff();
    void afterTransfers();
    /// "Death" + suffix, then the numbered and the explosion fall-backs.
    void playDeathSound(const char* secondName, std::int32_t& lastVariant);
    void attachExplosionLight();

    /// The cause of a kill waiting for its turn in the explosion queue.
    String pendingCause;
};

#pragma once
// A map area that hurts whatever stands in its box while it is switched on: a
// crusher, a burner, a brain-extraction machine. Scripts and switches switch
// it (setActive); once on it hurts every entity in its box, once or again
// after every repeat interval. An animated trap plays its sprite's
// "Activated" sequence and hurts on the sequence's impact event; an
// unanimated one hurts directly. The trap is the weapon of the hit, so the
// victim asks it for the damage type. Its sound kind is the entity's
// "Item Type".

#include <cstdint>

#include "game/entity/Entity.h"

class Deathtrap : public Entity {
public:
    class ClassTypeDeathtrap : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    /// Seconds between the thinks of a switched-on unanimated trap.
    static constexpr float kThinkInterval = 0.2f;

    static ClassTypeDeathtrap& classType();
    static Deathtrap* createUnregistered();
    static Deathtrap* createRegistered();

    Deathtrap();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    void onSequenceFinished() override;
    void think() override;
    void onSequenceEvent(const Integer3& data) override;
    String getDamageBaseType() override { return damageType; }
    void setActive(bool value) override;
    bool isActive() override { return scriptState; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    /// Hurts every entity in the trap's box, pass-through ones aside.
    void hurtVictims();

    bool repeatDamage = true;
    float repeatInterval = 3.0f;
    String damageType{"normal"};
    std::int32_t damage = 10;
    bool animated = false;
    bool scriptState = false;
    /// Game clock (ms) after which the next activation may happen.
    float nextActivateTime = 0.0f;

private:
    void playActivationSound(bool brainExtractorSound);
    void afterTransfers(bool reading);

    /// Start made the unanimated trap invisible: a mission written again
    /// leaves the bit out, as its file had it.
    bool hiddenByStart_ = false;
    void scheduleNextActivation();
};

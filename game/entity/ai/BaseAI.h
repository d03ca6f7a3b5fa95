#pragma once
// The brain every character is made with. The brain and its character name
// each other through their attached handles. What lives here so far is that
// pairing and the answers the character asks of its brain; the behaviour
// comes with the AI.

#include <cstdint>

#include "game/entity/Entity.h"

class BaseAI : public Entity {
public:
    class ClassTypeBaseAI : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeBaseAI& classType();
    static BaseAI* createUnregistered();
    /// A BaseAI registered in the World's entity table; null on failure.
    static BaseAI* createRegistered();

    ClassType& getClassType() override { return classType(); }
    bool isBaseAI() override { return true; }
    void describeFields(EntityStream& stream) override;

    /// The character is told to hold still (it neither fidgets nor gets up).
    bool holdStill = false;

    // Game events and damage
    /// The controller of the player the brain's character belongs to; 0:0 without one.
    EntityHandle getController();
    /// The World's tick of the character's last hurt; -1 never. Nothing reads
    /// it yet, so it is not stored.
    std::int32_t lastHurtTick = -1;

    // Demeanour
    void setDemeanour(const String& name) { currentDemeanour = name; }
    String getDemeanour() override { return currentDemeanour; }
    /// The demeanour being carried out; empty until the first decision. The
    /// brain's stored forms and the decisions that read it come with the AI.
    String currentDemeanour;
};

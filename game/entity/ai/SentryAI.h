#pragma once
// The brain a human player's character gets at the start of a mission: it
// answers for the character while the player does not (sentry fire). What
// lives here so far is the class itself, so that players can give their
// members one; its behaviour comes with the AI.

#include <cstdint>

#include "game/entity/Entity.h"

class SentryAI : public Entity {
public:
    class ClassTypeSentryAI : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeSentryAI& classType();
    static SentryAI* createUnregistered();
    /// A SentryAI registered in the World's entity table; null on failure.
    static SentryAI* createRegistered();

    ClassType& getClassType() override { return classType(); }
    bool isSentryAI() override { return true; }
};

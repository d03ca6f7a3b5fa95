#pragma once
// Map scenery that plays its sprite's animation (a flag, a flickering screen,
// a machine), and scenery with two states: on plays "default", off plays
// "off". Scripts switch the two-state kind with setActive, switches toggle
// it by using it; characters cannot. A piece whose sprite is a brain
// extractor hums while it thinks.

#include <cstdint>

#include "game/entity/Entity.h"

class Scenary : public Entity {
public:
    class ClassTypeScenary : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
        bool plainDefaults() override { return true; }
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeScenary& classType();
    static Scenary* createUnregistered();
    static Scenary* createRegistered();

    Scenary();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void think() override { advanceAnimation(); }
    void serialise(EntityBinaryStream& pair) override;
};

class StateScenary : public Entity {
public:
    class ClassTypeStateScenary : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeStateScenary& classType();
    static StateScenary* createUnregistered();
    static StateScenary* createRegistered();

    StateScenary();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void think() override;
    /// Only a switch (the second entity of the option) toggles the state.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
    void setActive(bool value) override;
    bool isActive() override { return on != 0; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;

    std::uint8_t on = 1;

private:
    void showState();
};

/// Whether the option of a use carries a switch (the entity that passed the use on).
bool useComesFromSwitch(EntityHandle self, std::int32_t option);

#pragma once
// A test entity that exercises the entity stream: one field of nearly every
// value kind, a nested structure and a section. It can be created by name
// like any class; nothing in the game places it.

#include <cstdint>
#include <vector>

#include "game/entity/Entity.h"
#include "game/entity/EntityStream.h"

class LinkHack : public Entity {
public:
    /// The nested structure: a section and one int.
    class TestClass : public EntityStreamStruct {
    public:
        void describeFields(EntityStream& stream) override;
        std::int32_t test = 13;
    };

    class ClassTypeLinkHack : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
        bool plainDefaults() override { return true; }
    };

    static ClassTypeLinkHack& classType();
    static LinkHack* createUnregistered();
    /// Null when the World's table refuses it.
    static LinkHack* createRegistered();

    void initDefaults() override;
    void describeFields(EntityStream& stream) override;
    ClassType& getClassType() override { return classType(); }

    TestClass structTest;
    String lsttest;
    std::int32_t test = 0;
    std::int32_t secondTest = 0;
    bool btest = true;
    float rtest = 0.0f;
    ColorVector ctest;
    TintEntry sgtest;
    String sttest;
    String sprtest;
    std::vector<InventoryListEntry> invtest;
    Transform frameTest;
    Rect r2Test;
    PlayerSelection player;
    QualifiedNumber qualifiedNumber;
    EntityHandleList invlinks;
};

#pragma once
// Items with no behaviour of their own, and keys: a key is used on a door or
// other lockable object, which decides whether it fits.

#include <cstdint>

#include "game/entity/collectable/Collectable.h"

class GenericItem : public Collectable {
public:
    class ClassTypeGenericItem : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeGenericItem& classType();
    static GenericItem* createUnregistered();
    static GenericItem* createRegistered();

    GenericItem();

    ClassType& getClassType() override { return classType(); }
    void serialise(EntityBinaryStream& pair) override;
};

class Keys : public GenericItem {
public:
    class ClassTypeKeys : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeKeys& classType();
    static Keys* createUnregistered();
    static Keys* createRegistered();

    Keys();

    ClassType& getClassType() override { return classType(); }
    void serialise(EntityBinaryStream& pair) override;
    String getUseVerb() override { return String("useOn"); }
    bool needsUseTarget() override { return true; }
    bool isKey() override { return true; }
    bool isUsable() override { return true; }
    /// Hands the use to the target (in the option) with this key in the
    /// target's place; the target's answer is the key's. The key stays.
    ActionResult getDefaultAction(EntityHandle user, std::int32_t option) override;
};

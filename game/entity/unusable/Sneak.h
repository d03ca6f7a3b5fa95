#pragma once
// The marker entity that exists while a character sneaks. Its "Attached"
// handle names the sneaker; the character's sneak state is whether its link
// to a live marker holds, so removing the marker ends the sneaking.

#include "game/entity/Entity.h"

class Sneak : public Entity {
public:
    class ClassTypeSneak : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static ClassTypeSneak& classType();
    static Sneak* createUnregistered();
    /// Null when the World's table refuses it.
    static Sneak* createRegistered();

    ClassType& getClassType() override { return classType(); }
    /// The sneaker the marker follows.
    void setTargetHandle(EntityHandle sneaker) { attached = sneaker; }
    /// The sneaker is not the marker's to remove: removing the marker must
    /// end the sneaking, not take the character with it.
    void collectAttached(EntityHandleList&) override {}
};

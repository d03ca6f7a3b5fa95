#pragma once
// The item a driver holds while it drives: the vehicle's controls. The
// vehicle makes one per driver, names itself in the item's "Vehicle" handle
// and removes it when the driver leaves; the item is never placed by hand.

#include <cstdint>

#include "game/entity/collectable/Collectable.h"

class VehicleController : public Collectable {
public:
    class ClassTypeVehicleController : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;

    static ClassTypeVehicleController& classType();
    static VehicleController* createUnregistered();
    static VehicleController* createRegistered();

    VehicleController();

    ClassType& getClassType() override { return classType(); }
    String getUseVerb() override { return displayName; }
    bool isCollectable() override { return true; }
    bool isVehicleController() override { return true; }
    bool isUsable() override { return true; }
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;
};

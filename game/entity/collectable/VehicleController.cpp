/*
 * Gives the driver's control item its class object, its two ways of creation and its stored forms.
 * Loading and creating by class go through classType(), while all stored state beyond a version
 * number belongs to Collectable.
 */
#include "game/entity/collectable/VehicleController.h"

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"

Entity* VehicleController::ClassTypeVehicleController::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String VehicleController::ClassTypeVehicleController::getClassName() { return String("VehicleController"); }
// Only a vehicle makes one, for its driver.
std::int32_t VehicleController::ClassTypeVehicleController::getClassFlags() { return 0; }

VehicleController::ClassTypeVehicleController& VehicleController::classType() {
    static ClassTypeVehicleController type;
    return type;
}

VehicleController* VehicleController::createUnregistered() {
    return createOfClass<VehicleController>(classType(), false);
}
VehicleController* VehicleController::createRegistered() { return createOfClass<VehicleController>(classType(), true); }

VehicleController::VehicleController() { className = String("VehicleController"); }

// The version stands before the Collectable data in both directions. A version that cannot be
// accepted ends the read before any base field is touched.
void VehicleController::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
    } else {
        if (pair.output == nullptr) return;
        pair.output->writeInt(kBinaryVersion);
    }
    Collectable::serialise(pair);
}

// Adds only a section heading; the fields themselves come from Collectable.
void VehicleController::describeFields(EntityStream& stream) {
    stream.beginSection("VehicleController");
    Collectable::describeFields(stream);
}

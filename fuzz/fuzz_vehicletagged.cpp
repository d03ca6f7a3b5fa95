// The vehicle's "<vehicle>" record from outside bytes: a record that reads is
// written again, and that form reads back and writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzStream.h"
#include "game/entity/vehicle/Vehicle.h"

namespace {

std::string formBytes(Vehicle& vehicle) {
    return fuzzinput::bytesOf([&](BOStream& out) { vehicle.writeTagged(out); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0x7FFFFFFF) return 0;
    fuzzinput::silenceWarnings();
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Vehicle* vehicle = Vehicle::createRegistered();
    if (vehicle == nullptr) return 0;
    Ref<RamFile> file;
    BIStream in = fuzzinput::inputOver(file, data, size);
    vehicle->readTagged(in);
    if (in.failed()) return 0;
    // Every route keeps one run flag per way point.
    if (vehicle->route.size() != vehicle->routeRunFlags.size()) __builtin_trap();
    const std::string first = formBytes(*vehicle);
    Vehicle* again = Vehicle::createRegistered();
    if (again == nullptr) return 0;
    Ref<RamFile> backFile;
    BIStream back = fuzzinput::inputOver(backFile, first.data(), first.size());
    again->readTagged(back);
    if (back.failed() || formBytes(*again) != first) __builtin_trap();
    return 0;
}

// Writes seed inputs for fuzz_vehicletagged: the record of a vehicle with a
// route and a last hit, a cut copy, one claiming 0xFFFFFFFF way points and
// one with more run flags than way points.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/vehicle/Vehicle.h"

namespace {

using entityfuzz::bytesOf;

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Vehicle* vehicle = Vehicle::createRegistered();
    if (vehicle == nullptr) return false;
    vehicle->runTime = 4321;
    vehicle->lastHit.damage = 9;
    vehicle->route = {Vector3(1.0f, 0.0f, 2.0f), Vector3(3.0f, 0.0f, 4.0f)};
    vehicle->routeRunFlags = {1, 0};
    const std::string form = bytesOf([&](BOStream& out) { vehicle->writeTagged(out); });
    // The run flags (count + 2 bytes) end the record; the way points (count + 24) precede them.
    if (form.size() < 34) return false;
    std::string huge = form;
    const std::uint32_t all = 0xFFFFFFFFu;
    std::memcpy(huge.data() + huge.size() - 34, &all, 4);
    std::string moreFlags = form;
    const std::uint32_t five = 5;
    std::memcpy(moreFlags.data() + moreFlags.size() - 6, &five, 4);
    moreFlags.append(3, '\1');
    const std::vector<seedwriter::Seed> seeds{
        {"vehicle.bin", form},
        {"cut.bin", form.substr(0, form.size() / 2)},
        {"hugeroute.bin", huge},
        {"moreflags.bin", moreFlags},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

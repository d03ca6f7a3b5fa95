// Writes seed inputs for fuzz_gameevent (the event record the target reads
// behind an empty record of threats): a controller's events, a cut copy and
// one claiming more events than the bytes hold.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/ControllerSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"

namespace {

using entityfuzz::bytesOf;

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Controller* controller = controllerseeds::makeSeedController();
    if (controller == nullptr) return false;
    controller->threats.clear();
    const std::string form = bytesOf([&](BOStream& out) { controller->writeTagged(out); });
    const std::size_t eventsAt = form.find(Controller::kEventTag);
    if (eventsAt == std::string::npos) return false;
    const std::string events = form.substr(eventsAt);
    // "<gameEvent>", NUL, "0", NUL, then the count.
    const std::size_t countAt = std::strlen(Controller::kEventTag) + 3;
    if (events.size() < countAt + 4) return false;
    std::string many = events;
    const std::int32_t huge = 0x10000000;
    std::memcpy(many.data() + countAt, &huge, 4);
    std::string negative = events;
    const std::int32_t minus = -1;
    std::memcpy(negative.data() + countAt, &minus, 4);
    const std::vector<seedwriter::Seed> seeds{
        {"events.bin", events},
        {"cut.bin", events.substr(0, events.size() - 5)},
        {"manyevents.bin", many},
        {"negative.bin", negative},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

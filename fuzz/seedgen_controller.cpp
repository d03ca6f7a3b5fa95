// Writes seed inputs for fuzz_controller: the saved-game and mission forms of
// a controller with every record filled, a cut copy, one without the event
// record and one claiming more threats than the bytes hold.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/ControllerSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/EntityFiles.h"

namespace {

using entityfuzz::bytesOf;

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Controller* controller = controllerseeds::makeSeedController();
    if (controller == nullptr) return false;
    const std::string mission = bytesOf([&](BOStream& out) { controller->writeTagged(out); });
    entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    const std::string form = bytesOf([&](BOStream& out) { controller->writeTagged(out); });
    // "<controller>", NUL, "1", NUL, then the count.
    const std::size_t countAt = std::strlen(Controller::kThreatTag) + 3;
    if (form.size() < countAt + 4) return false;
    std::string many = form;
    const std::int32_t huge = 0x10000000;
    std::memcpy(many.data() + countAt, &huge, 4);
    const std::size_t eventsAt = form.find(Controller::kEventTag);
    if (eventsAt == std::string::npos) return false;
    const std::vector<seedwriter::Seed> seeds{
        {"saved.bin", form},
        {"mission.bin", mission},
        {"cut.bin", form.substr(0, form.size() / 2)},
        {"noevents.bin", form.substr(0, eventsAt)},
        {"manythreats.bin", many},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

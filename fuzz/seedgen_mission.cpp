// Writes seed inputs for fuzz_mission: generated missions, one of an old
// container version, and a cut copy.
#include <string>
#include <vector>

#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/world/MissionGenerator.h"

namespace {

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    std::vector<seedwriter::Seed> seeds;
    for (std::int32_t entities : {0, 6}) {
        entityfuzz::ScopedWorld world;
        missiongen::Options options;
        options.entities = entities;
        options.mapSize = 256;
        const String bytes = missiongen::missionBytes(*world.operator->(), options);
        missiongen::removeAllEntities(*world.operator->());
        if (bytes.empty()) return false;
        const std::string mission(bytes.c_str(), bytes.length());
        seeds.push_back({entities == 0 ? "empty.mis" : "mission.mis", mission});
        if (entities != 0) seeds.push_back({"cut.mis", mission.substr(0, mission.size() * 2 / 3)});
    }
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

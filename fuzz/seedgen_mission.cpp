// Writes seed inputs for fuzz_mission: generated missions, missions of old
// container versions (an uncompressed body of version 4, a compressed body
// without the outer length of version 12), and a cut copy.
#include <string>
#include <vector>

#include "engine/file/CompressFile.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/status/Status.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/world/MissionGenerator.h"
#include "tests/support/ByteBuilder.h"

namespace {

/// Version 4: the header, then the map's body of the same version, uncompressed.
std::string version4Mission() {
    mapfiletest::MapBytes map;
    map.version = 4;
    map.regions = {{}, {}, {}, {}};
    const std::string whole = map.build().str();
    const std::string mapHeader = std::string("<mapManager>\0", 13) + "4" + std::string(1, '\0');
    return std::string("<world>\0", 8) + "4" + std::string(1, '\0') + whole.substr(mapHeader.size());
}

/// Version 12: the header, then the compressing file's length and zlib data of
/// the map record, the old preamble (a header, the play area, 12 bytes) and
/// the entity chunk.
std::string version12Mission(World& world) {
    Status status;
    testsupport::ByteBuilder preamble;
    preamble.cstr("<old>").cstr("1").i32(0).i32(0).i32(0).i32(256).i32(128).i32(256).fill(12, 0);
    const std::string fixed = entityfuzz::bytesOf([&](BOStream& out) { world.map.write(out, nullptr, 0, 200, 1000); }) +
                              preamble.str() +
                              entityfuzz::bytesOf([&](BOStream& out) { world.writeEntities(out, status); });
    Ref<StringFile> file = makeRef<StringFile>();
    {
        Ref<CompressFile> compress = makeRef<CompressFile>();
        if (!compress->open(file.get())) return std::string();
        compress->write(fixed.data(), static_cast<std::int32_t>(fixed.size()));
        compress->close();
    }
    const std::string data(file->text().c_str(), file->text().length());
    return std::string("<world>\0", 8) + "12" + std::string(1, '\0') + data;
}

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    std::vector<seedwriter::Seed> seeds;
    for (std::int32_t entities : {0, 6}) {
        entityfuzz::ScopedWorld world;
        missiongen::Options options;
        options.entities = entities;
        options.mapSize = 256;
        const String bytes = missiongen::missionBytes(*world.operator->(), options);
        const std::string old = entities != 0 ? version12Mission(*world.operator->()) : std::string();
        missiongen::removeAllEntities(*world.operator->());
        if (bytes.empty()) return false;
        const std::string mission(bytes.c_str(), bytes.length());
        seeds.push_back({entities == 0 ? "empty.mis" : "mission.mis", mission});
        if (entities != 0) {
            seeds.push_back({"cut.mis", mission.substr(0, mission.size() * 2 / 3)});
            seeds.push_back({"old12.mis", old});
        }
    }
    seeds.push_back({"old4.mis", version4Mission()});
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

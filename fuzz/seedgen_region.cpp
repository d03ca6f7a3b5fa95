// Writes seed inputs for fuzz_region into the folder given: "<region>"
// records of every version (the old instance forms included), instances
// reaching into the neighbouring regions and off the grid, and damaged
// copies (a count beyond the bytes, a cut record, a wrong tag or version).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/tests/MapFileBytes.h"
#include "fuzz/SeedWriter.h"

using mapfiletest::ByteBuilder;
using mapfiletest::InstanceBytes;
using seedwriter::Seed;

namespace {

/// Instances near the middle region's origin (256, 0, 256), one reaching
/// into the next region, one far off the grid.
std::vector<InstanceBytes> instances() {
    InstanceBytes near;
    near.x = 260;
    near.z = 270;
    near.x1 = 266;
    near.z1 = 276;
    InstanceBytes reaching = near;
    reaching.tileId = 2;
    reaching.x = 500;
    reaching.x1 = 540;
    reaching.y1 = 40;
    reaching.autoGroup = 3;
    reaching.drawOrder = 9;
    InstanceBytes off = near;
    off.x = -100000;
    off.x1 = 2147483647;
    off.z1 = -5;
    return {near, reaching, off};
}

std::string record(const std::vector<InstanceBytes>& list, std::int32_t version) {
    ByteBuilder b;
    mapfiletest::region(b, list, version);
    return b.str();
}

bool writeAll(const std::string& folder) {
    const std::string current = record(instances(), 8);
    std::vector<Seed> seeds{
        {"v8", current},
        {"v8_empty", record({}, 8)},
        {"cut_record", current.substr(0, current.size() - 20)},
        {"cut_count", current.substr(0, 12)},
    };
    for (std::int32_t version = 1; version <= 7; ++version) {
        // Versions 1 and 2 store offsets from the origin in bytes.
        std::vector<InstanceBytes> list = instances();
        if (version <= 2) {
            for (InstanceBytes& i : list) {
                i.x = 4;
                i.z = 9;
                i.x1 = 10;
                i.z1 = 15;
            }
        }
        seeds.push_back({version == 1   ? "v1"
                         : version == 2 ? "v2"
                         : version == 3 ? "v3"
                         : version == 4 ? "v4"
                         : version == 5 ? "v5"
                         : version == 6 ? "v6"
                                        : "v7",
                         record(list, version)});
    }

    std::string hugeCount = current;
    hugeCount[14] = static_cast<char>(0x7F);  // the count's high byte
    seeds.push_back({"count_beyond_bytes", hugeCount});
    std::string wrongTag = current;
    wrongTag[1] = 'R';
    seeds.push_back({"wrong_tag", wrongTag});
    seeds.push_back({"version_9", record(instances(), 9)});
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

// Writes seed inputs for fuzz_actortagged: the tagged block of a full actor,
// blocks of each older version, and a cut copy.
#include <string>
#include <vector>

#include "fuzz/ActorSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"

namespace {

using entityfuzz::bytesOf;

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Actor* actor = actorseeds::makeSeedActor();
    if (actor == nullptr) return false;
    const std::string block = bytesOf([&](BOStream& out) { actor->writeTagged(out); });
    std::vector<seedwriter::Seed> seeds{
        {"actor.bin", block},
        {"cut.bin", block.substr(0, block.size() / 2)},
    };
    // The same block claiming an older version carries fewer parts.
    const struct {
        char version;
        const char* name;
    } older[] = {{'1', "version1.bin"}, {'2', "version2.bin"}, {'3', "version3.bin"}};
    for (const auto& o : older) {
        std::string bytes = block;
        bytes[8] = o.version;
        seeds.push_back({o.name, bytes});
    }
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

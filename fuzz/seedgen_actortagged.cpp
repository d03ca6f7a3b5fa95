// Writes seed inputs for fuzz_actortagged: the tagged block of a full actor,
// blocks of each older version, a saved game's block, and cut copies.
#include <string>
#include <vector>

#include "fuzz/ActorSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/EntityFiles.h"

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
    // A saved game's block adds what the actor is in the middle of doing.
    const std::string saved = [&] {
        const entityfiles::FlagScope savedGame(entityfiles::savedGameStreaming(), true);
        return bytesOf([&](BOStream& out) { actor->writeTagged(out); });
    }();
    seeds.push_back({"saved.bin", saved});
    seeds.push_back({"savedcut.bin", saved.substr(0, block.size() + 20)});
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

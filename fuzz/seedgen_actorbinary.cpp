// Writes seed inputs for fuzz_actorbinary: the binary block of a full actor
// with its brain, inventory and an item, and a cut copy.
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
    Entity* item = entityfuzz::PlainEntity::type().create(true);
    item->displayName = "item";
    actor->addToInventory(item->getHandle(), 1, 0);
    const std::string block = bytesOf([&](BOStream& out) { actor->writeBinary(out, true); });
    const std::vector<seedwriter::Seed> seeds{
        {"actor.bin", block},
        {"cut.bin", block.substr(0, block.size() * 2 / 3)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

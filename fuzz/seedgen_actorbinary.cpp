// Writes seed inputs for fuzz_actorbinary: the binary block of a full actor
// with its brain, inventory and an item, a saved game's block, and cut copies.
#include <string>
#include <vector>

#include "fuzz/ActorSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/collectable/Collectable.h"

namespace {

using entityfuzz::bytesOf;

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Actor* actor = actorseeds::makeSeedActor();
    if (actor == nullptr) return false;
    // Two stacks that do not merge: a reload lists them the other way round.
    for (const char* name : {"item", "other item"}) {
        Collectable* item = Collectable::createRegistered();
        if (item == nullptr) return false;
        item->displayName = name;
        item->setCount(2);
        actor->addToInventory(item->getHandle(), 2, 0);
    }
    const std::string block = bytesOf([&](BOStream& out) { actor->writeBinary(out, true); });
    // A saved game's own entities write the form that adds the running state.
    const std::string saved = [&] {
        const entityfiles::FlagScope savedGame(entityfiles::savedGameStreaming(), true);
        return bytesOf([&](BOStream& out) { actor->writeBinary(out, false); });
    }();
    const std::vector<seedwriter::Seed> seeds{
        {"actor.bin", block},
        {"cut.bin", block.substr(0, block.size() * 2 / 3)},
        {"saved.bin", saved},
        {"savedcut.bin", saved.substr(0, saved.size() - 30)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

// Writes seed inputs for fuzz_braintagged: the form of a brain with every
// stored field set, a cut copy and one claiming more desires than the table.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/BrainSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/EntityFiles.h"

namespace {

using entityfuzz::bytesOf;

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    brainseeds::setAiTable();
    entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    BaseAI* brain = brainseeds::makeSeedBrain();
    if (brain == nullptr) return false;
    const std::string form = bytesOf([&](BOStream& out) { brain->writeTagged(out); });
    if (form.size() < 44) return false;
    std::string more = form;
    const std::uint32_t eleven = 11;
    std::memcpy(more.data() + more.size() - 44, &eleven, 4);
    more.append(4, '\0');
    const std::vector<seedwriter::Seed> seeds{
        {"brain.bin", form},
        {"cut.bin", form.substr(0, form.size() / 2)},
        {"moredesires.bin", more},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

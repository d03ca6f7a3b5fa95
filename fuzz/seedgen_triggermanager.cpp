// Writes seed inputs for fuzz_triggermanager into the folder given.
#include <string>

#include "fuzz/SeedWriter.h"
#include "fuzz/TriggerListSeeds.h"

namespace {

bool write(const std::string& folder) { return seedwriter::writeSeeds(folder, triggerseeds::lists()); }

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

// Writes seed inputs for fuzz_ruletables: the starter rule files, both in one
// text, and damaged copies.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"
#include "game/core/GameData.h"

namespace {

bool write(const std::string& folder) {
    const std::string ai = starterAiTableText();
    const std::string races = starterRaceTableText();
    const std::vector<seedwriter::Seed> seeds{
        {"aitable.txt", ai},
        {"races.txt", races},
        {"both.txt", ai + races},
        {"cut.txt", (ai + races).substr(0, ai.size() + races.size() / 2)},
        {"shapes.txt",
         "statbase_Human = {{1,2,3};{4},{}}\r\nlocmap_Humanoid = {1,,2;3}\r\n"
         "punch_table = {{0} {0 5 1 0 0 0 9 9} {x y}}\r\nnatures = {}\r\n"},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

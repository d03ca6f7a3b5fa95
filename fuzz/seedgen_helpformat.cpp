// Writes seed inputs for fuzz_helpformat into the folder given: the argument
// list byte, then a help text used as a format.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

using seedwriter::Seed;

namespace {

std::string seed(char list, const std::string& format) { return std::string(1, list) + format; }

bool writeAll(const std::string& folder) {
    const std::vector<Seed> seeds{
        {"squadmember", seed(0, "%s\n%d/%d hit points\nSlot %d")},
        {"squadmember_dead", seed(1, "%s (dead)")},
        {"useskill", seed(2, "Use %s on %s: %d%%")},
        {"percent", seed(0, "100% sure %% %")},
        {"hostile", seed(0, "%s %n %x %p %5d %.3s %-s %*d")},
        {"too_many", seed(1, "%s %s %s %d")},
        {"wrong_kind", seed(0, "%d %s")},
        {"plain", seed(3, "no conversions at all")},
        {"empty", seed(3, "")},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

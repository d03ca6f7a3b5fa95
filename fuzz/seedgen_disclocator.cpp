// Writes seed inputs for fuzz_disclocator into the folder given: "cd.cfg",
// the mission table and mission names to ask about, joined by NUL bytes.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

// Joins a config, a mission table and a list of mission names into one input, with a NUL between
// neighbours. writeAll sets varied configs against one shared table and name list, and main passes
// it to the seed writer's entry point. The separator is built by count, since a "\0" literal would
// become an empty string and the parts would run together.
std::string files(const std::string& config, const std::string& table, const std::string& names) {
    return config + std::string(1, '\0') + table + std::string(1, '\0') + names;
}

bool writeAll(const std::string& folder) {
    const std::string table =
        "// mission to disc\n"
        "\"missions/assault/uphill battle.mis\" = 1\n"
        "m2.mis 2x\n"
        "alias.mis b\n"
        "b 2\n"
        "loop.mis loop.mis\n"
        "big.mis 99999999999\n"
        "neg.mis -3\n"
        "Upper.MIS 3\n";
    // M2.MIS and upper.mis differ from their table rows in case only, unlisted.mis has no row, and
    // the doubled newline ends the list with an empty name.
    const std::string names = "missions/assault/uphill battle.mis\nM2.MIS\nalias.mis\nloop.mis\nbig.mis\n"
                              "neg.mis\nupper.mis\nunlisted.mis\n\n";
    const std::vector<seedwriter::Seed> seeds = {
        {"full", files("cdPath = \"/d:/\"\ninstallType = full\n", table, names)},
        {"small", files("cdPath = \"/d:/\" installType = small", table, names)},
        {"relative_large", files("cdPath = discs\ninstallType = large\n", table, names)},
        {"capital_small", files("cdPath = x installType = Small", table, names)},
        {"no_cd_path", files("installType = medium", table, names)},
        {"config_only", "cdPath = {/e:/game} installType = {medium}"},
        {"unclosed_brace", files("cdPath = {a {b", "x {y {z", "x\n")},
        {"unclosed_quote", files("cdPath = \"open", "m \"open", "m\n")},
        {"include", files("#include \"campaigns/mission_to_cd.txt\" installType = large cdPath = d", table, names)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

// Writes seed inputs for fuzz_portraitlist into the folder given: a plain
// list, carriage returns and empty lines, an over-long line, a list past its
// limit, bytes without line ends and a NUL inside a name.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

bool writeAll(const std::string& folder) {
    std::string full;
    for (int i = 0; i < 1100; ++i) full += "name" + std::to_string(i) + "\n";
    std::string nul = "before";
    nul += '\0';
    nul += "after\nnext\n";
    const std::vector<seedwriter::Seed> seeds = {
        {"plain", "qel_m1\nqel_m2\nqel_m3\n"},
        {"crlf_and_empty", "\r\n\nfirst\r\n\r\n\nsecond\r\nlast"},
        {"long_line", std::string(600, 'x').append("\nshort\n")},
        {"too_many", full},
        {"no_line_end", std::string(300, 'y')},
        {"nul_inside", nul},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

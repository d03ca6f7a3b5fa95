// Writes seed inputs for fuzz_png into the folder given: every colour type at
// every bit depth, plain and interlaced (made with libpng), and truncated
// copies.
#include <string>

#include "engine/format/tests/FormatFixtures.h"
#include "fuzz/SeedWriter.h"

using formatfixtures::encodePng;
using formatfixtures::patternPng;
using seedwriter::writeSeed;

namespace {

bool writeAll(const std::string& folder) {
    const int depths[][2] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                             {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    bool ok = true;
    for (const auto& [colorType, depth] : depths) {
        for (bool interlaced : {false, true}) {
            const std::string name = "type" + std::to_string(colorType) + "_depth" + std::to_string(depth) +
                                     (interlaced ? "_interlaced" : "");
            const std::string file = encodePng(patternPng(9, 7, colorType, depth, interlaced));
            ok = !file.empty() && writeSeed(folder, name, file) && ok;
        }
    }
    const std::string large = encodePng(patternPng(40, 30, 6, 8, true));
    ok = writeSeed(folder, "truncated", large.substr(0, large.size() / 2)) && ok;
    ok = writeSeed(folder, "no_end", large.substr(0, large.size() - 12)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

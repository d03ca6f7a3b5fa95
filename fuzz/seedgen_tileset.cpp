// Writes seed inputs for fuzz_tileset into the folder given: sets of known
// and on-disk tiles in several white-space layouts, quoted words, a header in
// other letter case, unknown names, names that climb out of the data tree,
// and more names than the set holds.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

using seedwriter::Seed;

namespace {

bool writeAll(const std::string& folder) {
    const std::string plain = "SavedTileSetV1.0\ntiles/a.til\ntiles/deep/b.til\n";
    std::vector<Seed> seeds{
        {"plain", plain},
        {"spaces", "SavedTileSetV1.0 tiles/a.til TILES/DEEP/B.TIL"},
        {"carriage_returns", "SavedTileSetV1.0\rtiles/a.til\r\r\ntiles/deep/b.til\r\n"},
        {"blank_lines", "SavedTileSetV1.0\n\n\n\ttiles/a.til\n\n"},
        {"quoted", "SavedTileSetV1.0 \"tiles/a.til\" \"\" \"tiles/deep/b.til\" \"unterminated"},
        {"header_case", "savedtilesetv1.0\ntiles/a.til\n"},
        {"header_only", "SavedTileSetV1.0"},
        {"unknown", "SavedTileSetV1.0\ntiles/none.til\nnothing\n"},
        {"climbing", "SavedTileSetV1.0\n../tiles/a.til\ntiles/../../a.til\n/tiles/a.til\n"},
        {"cut", plain.substr(0, plain.size() - 7)},
        {"five_hundred",
         [] {
             std::string text = "SavedTileSetV1.0\n";
             for (int i = 0; i < 500; ++i) text += i % 2 == 0 ? "tiles/a.til\n" : "tiles/deep/b.til\n";
             return text;
         }()},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

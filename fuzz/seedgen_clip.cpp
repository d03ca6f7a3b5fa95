// Writes seed inputs for fuzz_clip into the folder given: clip files of both
// versions naming tiles the map knows, tiles only found on disk, a tile only
// a folder search finds (with the dialog choosing and cancelling), lines
// that do not parse, and cut copies.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

using seedwriter::Seed;

namespace {

// The last byte of a seed picks the dialog's answer: odd (a tab) chooses the
// search folder, even ("\n") cancels.
bool writeAll(const std::string& folder) {
    const std::string known =
        "SavedClipV1.4\r\n"
        "Integer3( 1, 2, 3 ) \"tiles/a.til\"\r\n"
        "Integer3( -40, 128, 2147483647 ) \"TILES/A.til\"\r\n";
    const std::string onDisk = "SavedClipV1.4\r\nInteger3( 9, 0, 9 ) \"tiles/deep/b.til\"\r\n";
    const std::string searched = "SavedClipV1.4\r\nInteger3( 5, 6, 7 ) \"elsewhere/b.til\"\r\n";
    const std::string old =
        "SavedClipV1.3\r\nInteger3( 1, 1, 1 ) \"xxxxtiles/a.til\"\r\nInteger3( 2, 2, 2 ) \"yyyyTILES/deep/b.til\"\r\n";
    std::vector<Seed> seeds{
        {"known", known},
        {"on_disk", onDisk},
        {"searched_cancel", searched},
        {"searched_choose", searched + "\t"},
        {"old_version", old},
        {"short_old_name", "SavedClipV1.3\r\nInteger3( 2, 2, 2 ) \"ab\"\r\n"},
        {"missing_name", "SavedClipV1.4\r\nInteger3( 1, 2, 3 )\r\n"},
        {"bad_position", "SavedClipV1.4\r\nInteger3( 1; 2, 3 ) \"tiles/a.til\"\r\n"},
        {"wrong_version", "SavedClipV1.5\r\n"},
        {"only_version", "SavedClipV1.4"},
        {"cut", known.substr(0, known.size() - 9)},
        {"many",
         [] {
             std::string text = "SavedClipV1.4\r\n";
             for (int i = 0; i < 200; ++i) text += "Integer3( " + std::to_string(i) + ", 0, 0 ) \"tiles/a.til\"\r\n";
             return text;
         }()},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

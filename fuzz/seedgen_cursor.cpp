// Writes seed inputs for fuzz_cursor into the folder given: cursor texts in
// the forms the style file and the cursor set use, and broken ones.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

bool writeAll(const std::string& folder) {
    const std::vector<seedwriter::Seed> seeds = {
        {"quoted", "Cursor(\"gui/cursor/arrow.zar\", Point(0, 0))"},
        {"bare", "Cursor( gui/cursor/move.zar , Point(-3, 12))"},
        {"bare_comma", "Cursor(gui/cursor/move.zar, Point(3, 12))"},
        {"quoted_space", "Cursor(\"gui/cursor/my cursor\",Point(7,7))"},
        {"large_numbers", "Cursor(\"c\", Point(99999999999999, -99999999999999))"},
        {"unclosed_quote", "Cursor(\"gui/cursor/arrow.zar, Point(0, 0))"},
        {"one_coordinate", "Cursor(\"c\", Point(4))"},
        {"no_closer", "Cursor(\"c\", Point(4, 5)"},
        {"braces", "{Cursor(\"c\", Point(1, 2))}"},
        // Valid texts whose name no image answers or no quoted form can hold.
        {"empty_name", "Cursor(\"\", Point(1,2))"},
        {"bare_quote_mark", "Cursor(a\"b , Point(1, 2))"},
        {"dotted_name", "Cursor(\"c.png\", Point(1, 2))"},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, &writeAll); }

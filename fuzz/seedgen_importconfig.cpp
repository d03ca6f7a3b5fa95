// Writes seed inputs for fuzz_importconfig into the folder given: sprite and
// tile import configurations as the renderers write them, and damaged ones.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

// Holds a fixed set of import configuration texts and passes them to the seed writer, whose entry
// point calls this function with the target folder. The texts differ in how a value is wrapped
// (braces, quotes or nothing), in line breaks and comments, and in how complete the numbers are.
bool writeImportConfigSeeds(const std::string& folder) {
    // Some numbers probe the parsing: 0x10 is 16 in C notation and 010 is 8, 99999999999 is beyond
    // a 32-bit integer's 2147483647, and Point(5) and Point(,) lack coordinates.
    const std::vector<seedwriter::Seed> seeds = {
        {"sprite", "bounding_box_size = {Integer3(24, 60, 24)}\nfoot_position = {Point(16, 58)}\nmaterial = glass\n"},
        {"sprite_quoted",
         "bounding_box_size \"Integer3(300, 20, 30)\" foot_position \"Point(-5, 7)\" material "
         "\"metal_thick\""},
        {"sprite_comments",
         "// render settings\nbounding_box_size = {Integer3( 8 , 8 , 8 )} /* x y z */\n"
         "foot_position = {Point(0x10, 010)}\n"},
        {"tile",
         "bounding_box_size = {Integer3(64, 96, 64)}\nfoot_position = {Point(32, 80)}\ntype = Floor\n"
         "material = Stone\ncover = 0\n"},
        {"tile_names",
         "bounding_box_size = {Integer3(300, 0, 16)}\nfoot_position = {Point(12, 60)}\ntype = floor\n"
         "material = \"Snow\"\ncover = x\n"},
        {"unbraced", "bounding_box_size = Integer3(1, 2, 3)\nfoot_position = Point(1, 2)\n"},
        {"short_point", "foot_position = {Point(5)}\nbounding_box_size = {Integer3(1, 2)}\n"},
        {"overflow", "bounding_box_size = {Integer3(99999999999, -99999999999, 1)}\nfoot_position = {Point(,)}\n"},
        {"bare", "Integer3(7, 8, 9) Point(1, 2)"},
        {"empty", ""},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeImportConfigSeeds); }

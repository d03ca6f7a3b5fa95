// Writes seed inputs for fuzz_testrects into the folder given: a few
// rectangles as a developer writes them, white space of every kind, the
// int32 limits, and damaged values (a missing number, an unclosed value, a
// number too large, a lower-case name).
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

using seedwriter::Seed;

namespace {

bool writeAll(const std::string& folder) {
    std::string many;
    for (int i = 0; i < 60; ++i) {
        many += "Rect(" + std::to_string(i * 8) + ", " + std::to_string(i * 3) + ", " + std::to_string(i * 8 + 40) +
                ", " + std::to_string(i * 3 + 24) + ")\r\n";
    }
    const std::vector<Seed> seeds{
        {"three", "Rect(1000, 1000, 1010, 1010)\r\nRect(2000,2000,2010,2010) Rect( 3000 , 3000, 3005, 3005 )\n"},
        {"overlapping", "Rect(0,0,100,100)\nRect(50,50,150,150)\nRect(20,-20,30,300)\nRect(10,10,5,5)\n"},
        {"limits", "Rect(2147483647,-2147483648,-2147483648,2147483647) Rect(+0,-0,+1,-1)"},
        {"many", many},
        {"missing_number", "Rect(1,2,3,4) Rect(5,6,,8) Rect(9,9,9,9)"},
        {"unclosed", "Rect(1,2,3,4) Rect(5,6,7,8"},
        {"too_large", "Rect(1,2,3,4) Rect(99999999999999999999,0,0,0)"},
        {"lower_case", "rect(1,2,3,4)"},
        {"empty", ""},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

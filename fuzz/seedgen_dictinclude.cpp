// Writes seed inputs for fuzz_dictinclude into the folder given: included text
// tables that include again (themselves, other names, nothing), with entries
// around the includes, and malformed includes.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

bool writeAll(const std::string& folder) {
    const std::vector<seedwriter::Seed> seeds = {
        {"plain", "a = 1 b=2 {c d} = {x y}\r\n"},
        {"self", "a 1 #include \"fuzz.cfg\" b 2"},
        {"others", "#include one.cfg x 1 #include {two.cfg} y 2 #include \"three.cfg\""},
        {"chain", "#include a #include b #include c #include d #include e #include f #include g #include h k v"},
        {"saved_form", "{#include} = {x}\r\n{=} = {=}\r\n{a} = {1}\r\n"},
        {"no_name", "a 1 #include"},
        {"bad_command", "a 1 #define x b 2"},
        {"unclosed_inner_brace", "#include x k {a {b"},
        {"unclosed_quote", "#include \"x"},
        {"binary", std::string("#include \x01\xff k v\0after", 22)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

// Writes seed inputs for fuzz_dictionary into the folder given: text tables in
// every layout the parser knows, and malformed ones.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

/// A starter data file's bytes; empty when it cannot be read.
std::string starterDictionaryFile(const char* name) {
    std::string path = QEL_STARTER_DATA;
    path.append("/").append(name);
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// The multiplayer item table's form with the given number of templates.
std::string itemList(std::size_t count) {
    std::string text = "MultiplayerItems = {\n";
    for (std::size_t i = 0; i < count; ++i) text += "  \"entities/items/i" + std::to_string(i) + ".ent\"\n";
    return text + "}\n";
}

bool writeAll(const std::string& folder) {
    const std::vector<seedwriter::Seed> seeds = {
        {"starter_keys", starterDictionaryFile("keys.cfg")},
        {"starter_multiplayer_items", starterDictionaryFile("tables/multiplayer items.txt")},
        // The item list's cap is 10,000 templates: at it and beyond it.
        {"multiplayer_items_at_cap", itemList(10000)},
        {"multiplayer_items_past_cap", itemList(10001)},
        {"multiplayer_items_outside", "MultiplayerItems = { \"../x.ent\" \"/abs.ent\" \"c:x.ent\" a.ent = }"},
        {"entries", "a = 1 b=2 {c d} = {x y}\r\nkey value // note\nkey2 value2\n"},
        {"comments", "/* head */ a 1 /* two\nlines */ b 2 // tail\n c /* unclosed"},
        {"quoted", "k \"a\\\"b\" t \"tab\\there\\n\" \"spaced key\" = \"spaced value\" e \"\""},
        {"blocks", "k = {line one,\nline two} n {a {b} c} e {a \\} b} c {x // c\n y /* z */}"},
        {"words", "k ab//c\nd w a\\tb h a#b s a,b;c"},
        {"commands", "#include \"other.cfg\" a 1 #include x b 2 #define y"},
        {"saved_form", "{a/b} = {x\\//y}\r\n{b} = {2}\r\n{b} = {}\r\n{c} = {\\{\\}\\\\\\n}\r\n"},
        {"equal_keys", "x 1 x 2 x = 3 y = = z"},
        {"errors", "a 1 = 2"},
        {"empty_tokens", "} {} \"\" a 1 \"\""},
        {"unclosed_quote", "a 1 b \"xy\\"},
        {"unclosed_inner_brace", "x 1\nk {a\n{b"},
        {"unclosed_outer_brace", "k {abc"},
        {"trailing_backslash", "k \\"},
        {"binary", std::string("k \x01\x02\xff v\0after", 13)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

// Writes seed inputs for fuzz_dictionary into the folder given: text tables in
// every layout the parser knows, and malformed ones.
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool writeSeed(const std::string& folder, const char* name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    struct Seed {
        const char* name;
        std::string bytes;
    };
    const std::vector<Seed> seeds = {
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
    for (const Seed& seed : seeds) {
        if (!writeSeed(folder, seed.name, seed.bytes)) {
            std::fprintf(stderr, "cannot write seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}

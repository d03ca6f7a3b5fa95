// Writes seed inputs for fuzz_language into the folder given. Each seed is up
// to four files joined by NUL bytes: the checked tables, the first part of the
// game table, the filter's word list and the first error file.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

// Joins language texts, written here as literals, into seeds with a NUL between the parts. The
// separator goes in only before the second and later parts, so a single part stays plain text and
// an empty part still keeps its place: "a", "", "b" becomes a, NUL, NUL, b. The function writeAll
// gathers the seeds in one list and passes it to writeSeeds in a single call.
std::string files(const std::vector<std::string>& parts) {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined.push_back('\0');
        joined += parts[i];
    }
    return joined;
}

bool writeAll(const std::string& folder) {
    const std::string interface =
        "// interface texts\r\n"
        "title = \"QEL Tactics\"\r\n"
        "copyright = {Starter data, damn fine}\r\n"
        "log_printScreen = \"Screenshot saved.\"\r\n"
        "insertCD = \"Please insert\" titleCD1 = \"disc 1.\"\r\n"
        "sentinel = \"!\"\r\n";
    // One entry gives desc_ ahead of its name_, and several names hold path characters such as
    // ../, a slash or a colon.
    const std::string items =
        "name_rock = Rock desc_rock = {A plain rock.}\n"
        "name_guard = Guard desc_guard = \"Keeps watch.\"\n"
        "desc_mouseDebacle = x name_mouseDebacle = Mouse\n"
        "name_../escape = bad name_a/b = bad name_c:d = bad name_.. = bad\n"
        "sentinel = !\n";
    // Forty equal lines of seven bytes, 280 in all. The filter_growth seed puts them in the third
    // part, so the empty second part there must stay.
    std::string doubling;
    for (int i = 0; i < 40; ++i) doubling += "a = aa\n";

    // Seeds given without a call to files are one part with no NUL in them.
    const std::vector<seedwriter::Seed> seeds = {
        {"starter", files({interface, "str = Strength\nsentinel = !\n", "damn = \"darn\"\n",
                           "err_generic = {Something went wrong.}\nsentinel = !\n"})},
        {"interface_only", interface},
        {"no_sentinel", "title = x\n"},
        {"double_bang", "title = x sentinel = !!\n"},
        {"empty_sentinel", "sentinel\n"},
        {"items_and_help_pages", files({items, "", "Rock = Stone\n", "rock = {An error about a rock}"})},
        {"filter_growth", files({"title = aaaa sentinel = !", "", doubling})},
        {"filter_empties_texts", files({"title = abc sentinel = !", "", "abc = {}\nb = \"\"\n"})},
        {"unclosed_brace", "title = {a {b\n"},
        {"unclosed_quote", "sentinel = ! title = \"open\n"},
        {"include_self", "#include \"locale/gui/gui_text.txt\" sentinel = !"},
        {"include_other_parts",
         files({"#include \"locale/gui/help_text.txt\" #include \"locale/game/stat.txt\" title = t",
                "sentinel = !"})},
        {"bad_command", "#define x sentinel = !"},
        {"many_parts", files({"sentinel = !", "a b", "c d", "e f", "ignored after the fourth"})},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

// Writes seed inputs for fuzz_editpaste into the folder given: each box kind
// with short and long limits, key scripts with Home, End, arrows, Insert and
// Delete, and clipboards of plain text, accented and wide UTF-8, control
// characters and broken sequences.
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

using seedwriter::Seed;

namespace {

std::string seed(int kind, int maxLength, int width, const std::string& keys, const std::string& clipboard) {
    std::string bytes;
    bytes.push_back(static_cast<char>(kind));
    bytes.push_back(static_cast<char>(maxLength));
    bytes.push_back(static_cast<char>(width));
    bytes += keys;
    bytes.push_back('\0');
    bytes += clipboard;
    return bytes;
}

bool writeAll(const std::string& folder) {
    const std::string home("\x1E"), end("\x1F"), left("\x18"), right("\x19"), insert("\x0D"), del("\x0E");
    const std::vector<Seed> seeds{
        {"text_plain", seed(0, 20, 80, home + right + right, "hello world")},
        {"text_full", seed(0, 12, 40, end, "a much longer paste than the room left")},
        {"text_utf8", seed(0, 200, 120, home, "caf\xC3\xA9 \xE2\x86\x92 na\xC3\xAFve \xF0\x9F\x98\x80")},
        {"text_controls", seed(0, 50, 60, insert + "ab",
                               std::string("a\tb\nc\rd\x7F"
                                           "e\0f",
                                           12))},
        {"text_broken_utf8", seed(0, 50, 60, del + left, "\xC3\x28\xA0\xA1\xE2\x28\xA1\xF0\x90\x28\xBC")},
        {"int_digits", seed(1, 5, 30, home, "12345678")},
        {"int_letters", seed(1, 50, 30, end + "7", "+-12ab")},
        {"float_exponent", seed(2, 80, 50, home, "1e99999")},
        {"float_nan", seed(2, 80, 50, end, "nan inf -0.0e-999")},
        // ".3" commits as "0.3": longer than the limit asked for.
        {"float_short_limit", seed(2, 2, 2, "a.3\t", ".3")},
        {"ctrl_keys", seed(0, 30, 200, "\xC3\xD6\xD8\xC3", "xyz")},
        {"tiny", seed(0, 1, 0, "", "")},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

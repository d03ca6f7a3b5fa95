// Writes seed inputs for fuzz_textscan into the folder given. The first byte
// of each seed is the control byte (flags, width, kind of file); the rest is
// the text, or a binary stream with a tagged header.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/SeedWriter.h"

namespace {

/// A seed of the control byte and the text after it. Built in place: g++ 12
/// misreads a one-byte string + literal temporary at -O2 as an overrun.
std::string controlled(char control, const char* text) {
    std::string seed(1, control);
    seed += text;
    return seed;
}

std::string u32(std::uint32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return bytes;
}

bool writeAll(const std::string& folder) {
    const std::string nul(1, '\0');
    const std::vector<seedwriter::Seed> seeds = {
        {"values",
         controlled('\x00', "42 -17 0x1F 017 3.5 1e+006 \"quoted words\" TRUE false\r\nline two\n-2.5 .5 12abc")},
        {"putback", controlled('\x80', "-x 2e 0x 0xg +- 1e+x 09 \xff \"unterminated")},
        {"long_numbers", controlled('\x08', "12345678901234567890 000000000000000001 99999999999 1e999 1e-999")},
        {"raw_lines", controlled('\x01', "abc\r\ndef\n\n\"\"\tword")},
        {"hex_flags", controlled('\x02', "ff 7fffffff 100000000 -1 zz")},
        {"header", std::string(1, '\x80') + "<zar>" + nul + "4" + nul + u32(5) + "hello" + u32(7) + u32(0)},
        {"big_length", std::string(1, '\x00') + "<t>" + nul + "12345" + u32(0x01000001) + "abc"},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

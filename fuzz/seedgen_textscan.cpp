// Writes seed inputs for fuzz_textscan into the folder given. The first byte
// of each seed is the control byte (flags, width, kind of file); the rest is
// the text, or a binary stream with a tagged header.
#include <cstdint>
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

std::string u32(std::uint32_t v) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string nul(1, '\0');
    struct Seed {
        const char* name;
        std::string bytes;
    };
    const std::vector<Seed> seeds = {
        {"values",
         std::string(1, '\x00') + "42 -17 0x1F 017 3.5 1e+006 \"quoted words\" TRUE false\r\nline two\n-2.5 .5 12abc"},
        {"putback", std::string(1, '\x80') + "-x 2e 0x 0xg +- 1e+x 09 \xff \"unterminated"},
        {"long_numbers", std::string(1, '\x08') + "12345678901234567890 000000000000000001 99999999999 1e999 1e-999"},
        {"raw_lines", std::string(1, '\x01') + "abc\r\ndef\n\n\"\"\tword"},
        {"hex_flags", std::string(1, '\x02') + "ff 7fffffff 100000000 -1 zz"},
        {"header", std::string(1, '\x80') + "<zar>" + nul + "4" + nul + u32(5) + "hello" + u32(7) + u32(0)},
        {"big_length", std::string(1, '\x00') + "<t>" + nul + "12345" + u32(0x01000001) + "abc"},
    };
    for (const Seed& seed : seeds) {
        if (!writeSeed(folder, seed.name, seed.bytes)) {
            std::fprintf(stderr, "cannot write seed %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}

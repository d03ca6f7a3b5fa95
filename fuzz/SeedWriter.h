#pragma once
// What the seed generators share: writing seed files into the output folder
// named on the command line, the main that checks for that folder, and a
// repeatable byte source for seed content.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace seedwriter {

/// The same bytes on every run for a given start, so seeds do not change.
class SeedBytes {
public:
    explicit SeedBytes(std::uint32_t seed) : state_(seed) {}
    std::uint8_t next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state_ >> 24);
    }

private:
    std::uint32_t state_;
};

/// Writes one seed file into the folder; false when it cannot.
inline bool writeSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

struct Seed {
    const char* name;
    std::string bytes;
};

/// Writes the seeds in order; stops and says which at the first that cannot be written.
inline bool writeSeeds(const std::string& folder, const std::vector<Seed>& seeds) {
    for (const Seed& seed : seeds) {
        if (!writeSeed(folder, seed.name, seed.bytes)) {
            std::fprintf(stderr, "cannot write seed %s\n", seed.name);
            return false;
        }
    }
    return true;
}

/// A seed generator's main: takes the output folder as its one argument and
/// hands it to write. Exits 0 when every seed was written, 1 when one was
/// not, 2 on a wrong command line.
inline int seedMain(int argc, char** argv, bool (*write)(const std::string& folder)) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    return write(argv[1]) ? 0 : 1;
}

}  // namespace seedwriter

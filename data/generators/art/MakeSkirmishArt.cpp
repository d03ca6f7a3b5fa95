// Writes the skirmish's pictures (tiles and the fighters' sprite) under the
// starter data folder. With --check, compares the files already there with
// what it would write and fails when one differs or is missing.
//
//   make_skirmish_art <data folder>          writes the files
//   make_skirmish_art --check <data folder>  exit 0 when every file is current
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SkirmishArt.h"

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_skirmish_art [--check] <data folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[argc - 1]);
    int status = 0;
    for (const skirmishart::ArtFile& art : skirmishart::artFiles()) {
        const std::filesystem::path file = root / art.path;
        if (art.bytes.empty()) {
            std::fprintf(stderr, "make_skirmish_art: %s could not be drawn\n", art.path.c_str());
            return 1;
        }
        if (check) {
            std::ifstream in(file, std::ios::binary);
            const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (have != art.bytes) {
                std::fprintf(stderr,
                             "make_skirmish_art: %s is not what the generator writes; run make_skirmish_art %s\n",
                             file.string().c_str(), argv[argc - 1]);
                status = 1;
            }
            continue;
        }
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(art.bytes.data(), static_cast<std::streamsize>(art.bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_skirmish_art: %s not written\n", file.string().c_str());
            status = 1;
        }
    }
    return status;
}

// Writes the starter rule tables "tables/aitable.txt" and "tables/races.txt"
// into a data folder. With --check, compares the files already there with
// what it would write.
//
//   make_starter_tables <data folder>          writes the files
//   make_starter_tables --check <data folder>  exit 0 when they are current
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/core/GameData.h"

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_starter_tables [--check] <data folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[argc - 1]) / "tables";
    const struct {
        const char* name;
        const char* text;
    } files[] = {{"aitable.txt", starterAiTableText()}, {"races.txt", starterRaceTableText()}};
    for (const auto& f : files) {
        const std::filesystem::path file = folder / f.name;
        const std::string wanted(f.text);
        if (check) {
            std::ifstream in(file, std::ios::binary);
            const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (have != wanted) {
                std::fprintf(stderr,
                             "make_starter_tables: %s is not what the generator writes; run make_starter_tables %s\n",
                             file.string().c_str(), argv[argc - 1]);
                return 1;
            }
            continue;
        }
        std::filesystem::create_directories(folder);
        std::ofstream out(file, std::ios::binary);
        out.write(wanted.data(), static_cast<std::streamsize>(wanted.size()));
        if (!out) return 1;
    }
    return 0;
}

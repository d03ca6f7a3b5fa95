// Writes the starter data's movies: the starter clip "movie/starter.avi" and
// the title menu's intro clips. With --check, compares the files already in
// the folder with what it would write.
//
//   make_starter_movie <data folder>
//   make_starter_movie --check <data folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "StarterClip.h"

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <data folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[argc - 1]) / "movie";
    if (!check) std::filesystem::create_directories(folder);
    int failures = 0;
    for (const starterclip::MovieFile& movie : starterclip::kMovieFiles) {
        const std::filesystem::path path = folder / movie.name;
        const std::string bytes = starterclip::clipBytes(movie.width, movie.height, movie.frames);
        if (check) {
            std::ifstream in(path, std::ios::binary);
            const std::string present((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.is_open() || present != bytes) {
                std::fprintf(stderr, "%s is not current: run make_starter_movie on the data folder\n",
                             path.string().c_str());
                ++failures;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

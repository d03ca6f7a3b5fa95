#pragma once
// The main of a generator that writes entity or character files made in a
// World of its own: `tool [--check] <data folder>` writes them, or with
// --check compares the files already there with what it would write.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "game/entity/EntityRegistry.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace entitygenerator {

/// One file: its path under the data folder, and its bytes made in the World
/// (empty when they could not be made).
struct GeneratedFile {
    std::string path;
    std::function<std::string(World&)> bytes;
};

inline int generateFiles(int argc, char** argv, const char* tool, const std::vector<GeneratedFile>& files) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] <data folder>\n", tool);
        return 2;
    }
    World world;
    {
        const CurrentWorld current(&world);
        world.reset();
    }
    registerEntityClasses();
    buildEntityClassNameTable();
    const std::filesystem::path root = std::filesystem::path(argv[argc - 1]);
    for (const GeneratedFile& generated : files) {
        const std::filesystem::path file = root / generated.path;
        const std::string wanted = generated.bytes(world);
        if (wanted.empty()) {
            std::fprintf(stderr, "%s: could not write %s\n", tool, generated.path.c_str());
            return 1;
        }
        if (check) {
            std::ifstream in(file, std::ios::binary);
            const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (have != wanted) {
                std::fprintf(stderr, "%s: %s is not what the generator writes; run %s %s\n", tool,
                             file.string().c_str(), tool, argv[argc - 1]);
                return 1;
            }
            continue;
        }
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary);
        out.write(wanted.data(), static_cast<std::streamsize>(wanted.size()));
        if (!out) return 1;
    }
    return 0;
}

}  // namespace entitygenerator

// Writes the starter data's demo mission, made by the mission generator.
// With --check, compares the file already in the folder with what it would
// write and fails when it differs or is missing.
//
//   make_demo_mission <data folder>          writes <data folder>/missions/demo.mis
//   make_demo_mission --check <data folder>  exit 0 when it is current
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/world/MissionGenerator.h"
#include "game/world/World.h"

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_demo_mission [--check] <data folder>\n");
        return 2;
    }
    const std::filesystem::path file = std::filesystem::path(argv[argc - 1]) / "missions" / "demo.mis";
    World world;
    missiongen::Options options;
    options.name = "Demo";
    options.entities = 40;
    options.seed = 2024;
    options.speechFile = "missions/demo_speech.txt";
    // Things that stand on the map and keep their place in the file (the
    // stream test class keeps neither).
    options.entityClass = "SpawnPoint";
    options.filed = true;
    const String bytes = missiongen::missionBytes(world, options);
    missiongen::removeAllEntities(world);
    if (bytes.empty()) {
        std::fprintf(stderr, "make_demo_mission: the generator made no mission\n");
        return 1;
    }
    const std::string wanted(bytes.c_str(), bytes.length());
    if (check) {
        std::ifstream in(file, std::ios::binary);
        const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (have != wanted) {
            std::fprintf(stderr, "make_demo_mission: %s is not what the generator writes; run make_demo_mission %s\n",
                         file.string().c_str(), argv[argc - 1]);
            return 1;
        }
        return 0;
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(wanted.data(), static_cast<std::streamsize>(wanted.size()));
    return out ? 0 : 1;
}

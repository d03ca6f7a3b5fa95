// Writes the starter data's triggers mission, "missions/triggers.mis", and
// its text table under a data folder; with --check, compares them with what
// it would write and fails when one differs or is missing.
//
//   make_triggers_mission --starter <data folder>
//   make_triggers_mission --check <data folder>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TriggersMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"

namespace {

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

/// The mission's bytes, made with the folder as the search path (the
/// templates are read from it); empty on failure.
std::string generate(const std::filesystem::path& root) {
    fileManager().setSearchPath(String(root.string().c_str()));
    Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    registerEntityClasses();
    gameData().load();
    std::string bytes;
    {
        World world;
        bytes = triggersgen::missionBytes(world);
        missiongen::removeAllEntities(world);
    }
    gameData().resetForTests();
    fileManager().resetForTests();
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--starter") != 0 && std::strcmp(argv[1], "--check") != 0)) {
        std::fprintf(stderr, "usage: make_triggers_mission --starter|--check <data folder>\n");
        return 2;
    }
    const bool check = std::strcmp(argv[1], "--check") == 0;
    const std::filesystem::path root(argv[2]);
    const std::string mission = generate(root);
    if (mission.empty()) {
        std::fprintf(stderr, "make_triggers_mission: the generator made no mission\n");
        return 1;
    }
    const std::pair<std::filesystem::path, std::string> files[] = {
        {root / triggersgen::kMissionPath, mission}, {root / triggersgen::kSpeechPath, triggersgen::speechText()}};
    int status = 0;
    for (const auto& [file, wanted] : files) {
        if (!check) {
            if (writeFile(file, wanted)) continue;
            std::fprintf(stderr, "make_triggers_mission: %s not written\n", file.string().c_str());
            status = 1;
            continue;
        }
        if (fileBytes(file) == wanted) continue;
        std::fprintf(stderr,
                     "make_triggers_mission: %s is not what the generator writes; run make_triggers_mission "
                     "--starter %s\n",
                     file.string().c_str(), root.string().c_str());
        status = 1;
    }
    return status;
}

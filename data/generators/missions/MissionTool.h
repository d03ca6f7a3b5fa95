#pragma once
// What the mission generator programs share: writing a file, building a
// mission with the data folder as the search path, and writing or checking
// the files a generator makes ("--starter" or "--check").

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "data/generators/gui/GeneratorOutputs.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"

namespace missiontool {

inline bool writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

/// What fill(World&) returns, made with the folder as the search path (the
/// templates, sprites and rule tables are read from it, then from the
/// folder after it when one is given); the World's entities are removed afterwards.
template <class Fill>
std::string generate(const std::filesystem::path& root, Fill fill, const std::filesystem::path& after = {}) {
    std::string search = root.string();
    if (!after.empty()) search += ";" + after.string();
    fileManager().setSearchPath(String(search.c_str()));
    Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    registerEntityClasses();
    // The character templates check their race and nature against the rule tables.
    gameData().load();
    std::string bytes;
    {
        World world;
        bytes = fill(world);
        missiongen::removeAllEntities(world);
    }
    gameData().resetForTests();
    fileManager().resetForTests();
    return bytes;
}

/// Writes each file (its path under the folder, its bytes), or with check
/// compares it with what is there; the process's exit code.
inline int writeOrCheck(const char* tool, const std::filesystem::path& root, bool check,
                        const std::vector<std::pair<std::string, std::string>>& files) {
    int status = 0;
    for (const auto& [path, wanted] : files) {
        const std::filesystem::path file = root / path;
        if (!check) {
            if (writeFile(file, wanted)) continue;
            std::fprintf(stderr, "%s: %s not written\n", tool, file.string().c_str());
            status = 1;
            continue;
        }
        if (starter::readFile(file) == wanted) continue;
        std::fprintf(stderr, "%s: %s is not what the generator writes; run %s --starter %s\n", tool,
                     file.string().c_str(), tool, root.string().c_str());
        status = 1;
    }
    return status;
}

}  // namespace missiontool

#pragma once
// The generated skirmish written to a folder for a smoke test run: player 1
// a human squad with loaded rifles, player 2 a hostile computer side. The
// characters' sprite comes from the starter data.

#include <filesystem>
#include <fstream>
#include <string>

#include "data/generators/missions/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"

namespace smokemission {

/// Writes "missions/skirmish.mis" and its speech file under root; false on failure.
inline bool writeSkirmish(const std::filesystem::path& root) {
    skirmishgen::Options options;
    std::filesystem::create_directories(root / "missions");
    std::ofstream(root / options.speechFile.c_str(), std::ios::binary) << skirmishgen::speechText();
    fileManager().setSearchPath(String(QEL_STARTER_DATA));
    const Dictionary::FileOpener previous =
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    registerEntityClasses();
    std::string bytes;
    {
        World world;
        bytes = skirmishgen::missionBytes(world, options);
        missiongen::removeAllEntities(world);
    }
    Dictionary::setFileOpener(previous);
    fileManager().resetForTests();
    std::ofstream(root / "missions" / "skirmish.mis", std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty();
}

}  // namespace smokemission

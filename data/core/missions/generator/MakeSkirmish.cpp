// Writes a generated skirmish mission, its speech texts and its fighters'
// sprite under a data folder: <folder>/<mission>, <mission> with
// "_speech.txt" for ".mis", and <folder>/sprites/skirmisher.spr.
//
//   make_skirmish_mission <data folder> <mission path> [characters per side]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/filemanager/FileManager.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"

namespace {

// Creates missing parent folders, then replaces whatever the file held. Binary mode keeps line
// ends as they are in the bytes, and the result is the stream's state after the write, so a file
// that could not be opened also gives false.
bool writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_skirmish_mission <data folder> <mission path> [characters per side]\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    skirmishgen::Options options;
    // Text that is not a number comes out of atoi as 0, so the range check below turns it away
    // too.
    if (argc == 4) options.perSide = std::atoi(argv[3]);
    if (options.perSide <= 0 || options.perSide > 16) {
        std::fprintf(stderr, "make_skirmish_mission: 1 to 16 characters per side\n");
        return 2;
    }
    // "missions/a.mis" becomes "missions/a_speech.txt"; a path without the ending just gets the
    // suffix. The length test keeps the subtraction from wrapping on short paths.
    std::string speech = argv[2];
    if (speech.size() > 4 && speech.compare(speech.size() - 4, 4, ".mis") == 0) speech.resize(speech.size() - 4);
    speech += "_speech.txt";
    // The mission's header records this path as it stands, relative to the data folder.
    options.speechFile = speech.c_str();
    if (!writeFile(root / speech, skirmishgen::speechText())) {
        std::fprintf(stderr, "make_skirmish_mission: %s not written\n", speech.c_str());
        return 1;
    }
    // The characters take their sprite from the folder, so it is written first.
    const std::string sprite = skirmishgen::spriteBytes();
    if (sprite.empty() || !writeFile(root / options.spritePath.c_str(), sprite)) {
        std::fprintf(stderr, "make_skirmish_mission: the sprite was not written\n");
        return 1;
    }
    // Search path and opener must be in place before the mission is made, because each fighter's
    // sprite is set by its path under the folder.
    fileManager().setSearchPath(String(root.string().c_str()));
    Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    registerEntityClasses();
    int status = 0;
    {
        World world;
        const std::string bytes = skirmishgen::missionBytes(world, options);
        // Runs after a failed build too, since that can leave entities behind; the bytes are
        // already a separate string.
        missiongen::removeAllEntities(world);
        if (bytes.empty()) {
            std::fprintf(stderr, "make_skirmish_mission: the generator made no mission\n");
            status = 1;
        } else if (!writeFile(root / argv[2], bytes)) {
            std::fprintf(stderr, "make_skirmish_mission: %s not written\n", argv[2]);
            status = 1;
        }
    }
    // Failures above only set the status, so this is reached either way, after the World's scope
    // has ended.
    fileManager().resetForTests();
    return status;
}

// Writes the starter data's sound files for the level editor's imports: a
// mission sound table of two ambient emitters, each heard in a zone of its
// own, and a sound zone file holding those two zones.
// With --check, compares the files already in the folder with what it would
// write and fails when either differs or is missing.
//
//   make_demo_sounds <data folder>          writes missions/demo_sounds.txt and missions/demo.szn
//   make_demo_sounds --check <data folder>  exit 0 when both are current
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor/SoundZoneFile.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"

namespace {

const char* const kSoundTable =
    "ambientSoundTable = \"hum rattle\"\n"
    "\n"
    "hum_file_0 = \"sound/game/rbtPowerNodesDefault.wav\"\n"
    "hum_zone = \"engine_room\"\n"
    "hum_useRadius = 1\n"
    "hum_position = \"(80, 128, 80)\"\n"
    "hum_minDist = 5\n"
    "hum_maxDist = 30\n"
    "hum_volume = 80\n"
    "\n"
    "rattle_numOfFiles = 2\n"
    "rattle_file_0 = \"sound/game/lockRattle.wav\"\n"
    "rattle_file_1 = \"sound/game/doorMetalClose.wav\"\n"
    "rattle_zone = \"vault\"\n"
    "rattle_looping = 0\n"
    "rattle_minTime = 10\n"
    "rattle_maxTime = 40\n"
    "rattle_volumeVar = 0.2\n";

Zone soundZone(const char* name, float x0, float z0, float x1, float z1, float red, float green, float blue) {
    Zone zone;
    zone.name = name;
    zone.x0 = x0;
    zone.y0 = 0.0f;
    zone.z0 = z0;
    zone.x1 = x1;
    zone.y1 = 48.0f;
    zone.z1 = z1;
    zone.red = red;
    zone.green = green;
    zone.blue = blue;
    zone.soundZone = 1;
    return zone;
}

std::string zoneFileBytes() {
    const ZoneList zones{soundZone("engine_room", 10.0f, 10.0f, 30.0f, 30.0f, 0.2f, 0.6f, 1.0f),
                         soundZone("vault", 40.0f, 40.0f, 56.0f, 52.0f, 1.0f, 0.5f, 0.1f)};
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!soundzonefile::writeSoundZones(out, zones)) return std::string();
    return std::string(file->text().c_str(), file->text().length());
}

bool current(const std::filesystem::path& path, const std::string& wanted) {
    std::ifstream in(path, std::ios::binary);
    const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return have == wanted;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_demo_sounds [--check] <data folder>\n");
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[argc - 1]) / "missions";
    const std::string zones = zoneFileBytes();
    if (zones.empty()) {
        std::fprintf(stderr, "make_demo_sounds: the zones could not be written\n");
        return 1;
    }
    const std::vector<std::pair<std::filesystem::path, std::string>> files{
        {folder / "demo_sounds.txt", kSoundTable},
        {folder / "demo.szn", zones},
    };
    for (const auto& [path, bytes] : files) {
        if (check) {
            if (!current(path, bytes)) {
                std::fprintf(stderr, "make_demo_sounds: %s is not what the generator writes; run make_demo_sounds %s\n",
                             path.string().c_str(), argv[argc - 1]);
                return 1;
            }
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) return 1;
    }
    return 0;
}

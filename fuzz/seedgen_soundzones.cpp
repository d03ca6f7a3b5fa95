// Writes seed inputs for fuzz_soundzones into the folder given: files of
// zones of both stored versions, empty and long names, no zones, a count
// beyond the bytes, cut files, another tag and a damaged zone header.
#include <string>
#include <vector>

#include "editor/SoundZoneFile.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "fuzz/SeedWriter.h"

using seedwriter::Seed;

namespace {

Zone seedZone(const char* name, float at, std::uint8_t sound) {
    Zone zone;
    zone.name = name;
    zone.x0 = at;
    zone.z0 = at;
    zone.x1 = at + 8.0f;
    zone.y1 = 16.0f;
    zone.z1 = at + 4.0f;
    zone.soundZone = sound;
    return zone;
}

std::string bytesOf(const Ref<StringFile>& file) { return std::string(file->text().c_str(), file->text().length()); }

std::string zoneFile(const ZoneList& zones) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    soundzonefile::writeSoundZones(out, zones);
    return bytesOf(file);
}

/// A file whose zones are stored in version 1, without the sound byte.
std::string oldZoneFile() {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    StreamHeader(String(soundzonefile::kTag), soundzonefile::kVersion).write(out);
    out.writeUInt(1);
    StreamHeader(String("<world_zone>"), 1).write(out);
    out.writeFloat(1.0f).writeFloat(0.5f).writeFloat(0.0f);
    out.writeString(String("cellar"));
    for (const float value : {2.0f, 0.0f, 2.0f, 10.0f, 8.0f, 10.0f}) out.writeFloat(value);
    return bytesOf(file);
}

bool writeAll(const std::string& folder) {
    const std::string two = zoneFile({seedZone("engine_room", 10.0f, 1), seedZone("vault", 40.0f, 1)});
    std::string counted = two;
    counted[15] = '\x09';
    std::string badZone = two;
    badZone[20] = 'X';
    std::string otherTag = two;
    otherTag[1] = 'S';
    std::vector<Seed> seeds{
        {"two", two},
        {"none", zoneFile({})},
        {"plain_and_sound", zoneFile({seedZone("", 0.0f, 0), seedZone("Anywhere", -3.0f, 1)})},
        {"long_name", zoneFile({seedZone(std::string(300, 'n').c_str(), 5.0f, 1)})},
        {"old_version", oldZoneFile()},
        {"count_beyond_bytes", counted},
        {"bad_zone_header", badZone},
        {"other_tag", otherTag},
        {"cut_in_zone", two.substr(0, two.size() - 5)},
        {"cut_in_count", two.substr(0, 17)},
        {"header_only", two.substr(0, 15)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, writeAll); }

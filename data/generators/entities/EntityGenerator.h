#pragma once
// The main of a generator that writes entity or character files made in a
// World of its own: `tool [--check] <data folder>` writes them, or with
// --check compares the files already there with what it would write.
// An entity template is written as it reads back: loading one names its own
// path and fills what its sprite, the rule tables and its start give it, so
// the file holds that too and a template read and written again stays the same.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace entitygenerator {

/// The age a starter character without one of its own is given: a new
/// character's, inside the 16 to 65 the character window allows.
inline constexpr std::int32_t kStarterAge = 19;

/// Writes a starter character's stats and hit points, with the action points
/// and carrying weight all of them have, into the base of its sheet, and
/// makes the current sheet the same; anything else set on the base before
/// goes along, and an age of 0 becomes the starter age.
inline void fillCharacterSheet(Actor& actor, const std::int32_t (&stats)[Stats::kCount], std::int32_t hitPoints) {
    Attributes& sheet = actor.sheet.base;
    if (sheet.traits[Traits::Age] == 0) sheet.traits[Traits::Age] = kStarterAge;
    for (int s = 0; s < Stats::kCount; ++s) sheet.stats[s] = stats[s];
    sheet.derived[Derived::MaxHitPoints] = hitPoints;
    sheet.derived[Derived::MaxActionPoints] = 10;
    sheet.derived[Derived::MaxCarryWeight] = 150;
    actor.sheet.current = sheet;
    actor.status.hitPoints = hitPoints;
    actor.status.actionPoints = 10.0f;
}

/// One file: its path under the data folder, and its bytes made in the World
/// (empty when they could not be made).
struct GeneratedFile {
    std::string path;
    std::function<std::string(World&)> bytes;
};

/// Where the World's generator stands when a template is read back, as a
/// mission load starts it: what a start draws is then the same everywhere.
inline constexpr std::uint32_t kReadBackSeed = 0;

/// The bytes the writer (an entity or a character file) gives for the entity,
/// which is then removed from the World; empty when the write fails.
inline std::string writtenAndRemoved(World& world, Entity& entity, bool (*write)(BOStream&, EntityHandle)) {
    Ref<StringFile> file = makeRef<StringFile>();
    bool written = false;
    {
        BOStream out(true, file.get());
        written = write(out, entity.getHandle());
    }
    entity.remove();
    world.flushDeletedEntities();
    if (!written) return std::string();
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

/// The bytes of a template as it writes after being read from the given bytes
/// by path; empty when it cannot be read or written.
inline std::string asReadBack(World& world, const std::string& path, const std::string& bytes) {
    const CurrentWorld current(&world);
    // What a start draws from the World's generator must not hang on the files read before.
    world.reset();
    world.getRandom().seed = kReadBackSeed;
    Ref<RamFile> source = makeRef<RamFile>();
    source->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, source.get());
    in.seek(0);
    Entity* entity = liveEntity(readEntityFile(in, String(path.c_str()), false, -1));
    if (entity == nullptr) return std::string();
    return writtenAndRemoved(world, *entity, writeEntityFile);
}

inline bool isEntityTemplate(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".ent") == 0;
}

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
    // Reading a template back takes sprites, rule tables and natural weapons from the data folder.
    Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
    fileManager().setSearchPath(String(root.string().c_str()));
    gameData().load();
    for (const GeneratedFile& generated : files) {
        const std::filesystem::path file = root / generated.path;
        std::string wanted = generated.bytes(world);
        // A character's first read gains its natural weapons, and with them in hand it stands otherwise
        // the next time: read back until the bytes hold still.
        for (int pass = 0; pass < 3 && !wanted.empty() && isEntityTemplate(generated.path); ++pass) {
            std::string again = asReadBack(world, generated.path, wanted);
            if (again == wanted) break;
            wanted = std::move(again);
        }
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

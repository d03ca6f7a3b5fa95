// Writes the starter data's ready-made multiplayer characters: one character
// file (".chr") beside the template path of a few of the built-in
// multiplayer characters (entities/mplayer), so local and network games
// have squads to offer and spawn. With --check, compares the files already
// there with what it would write.
//
//   make_starter_characters <data folder>          writes the files
//   make_starter_characters --check <data folder>  exit 0 when they are current
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

struct ReadyMade {
    const char* name;
    const char* displayName;
};

// Names from the built-in multiplayer character list.
const ReadyMade kCharacters[] = {
    {"mp_hm04", "Hale"},
    {"mp_hf02", "Fenna"},
    {"mp_br01", "Brak"},
};

std::string characterBytes(World& world, const ReadyMade& c) {
    const CurrentWorld current(&world);
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return std::string();
    actor->entPath = String("entities/mplayer/") + c.name + ".ent";
    actor->displayName = c.displayName;
    // A fresh entity's first think is spread at random; the file must not be.
    actor->nextEngineThink = 0.0f;
    Ref<StringFile> file = makeRef<StringFile>();
    bool written = false;
    {
        BOStream out(true, file.get());
        written = writeCharacterFile(out, actor->getHandle());
    }
    actor->remove();
    world.flushDeletedEntities();
    if (!written) return std::string();
    const String text = file->text();
    return std::string(text.c_str(), text.length());
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_starter_characters [--check] <data folder>\n");
        return 2;
    }
    World world;
    {
        const CurrentWorld current(&world);
        world.reset();
    }
    registerEntityClasses();
    buildEntityClassNameTable();
    const std::filesystem::path root = std::filesystem::path(argv[argc - 1]) / "entities" / "mplayer";
    for (const ReadyMade& c : kCharacters) {
        const std::filesystem::path file = root / (std::string(c.name) + ".chr");
        const std::string wanted = characterBytes(world, c);
        if (wanted.empty()) {
            std::fprintf(stderr, "make_starter_characters: could not write %s\n", c.name);
            return 1;
        }
        if (check) {
            std::ifstream in(file, std::ios::binary);
            const std::string have((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (have != wanted) {
                std::fprintf(stderr,
                             "make_starter_characters: %s is not what the generator writes; run "
                             "make_starter_characters %s\n",
                             file.string().c_str(), argv[argc - 1]);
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

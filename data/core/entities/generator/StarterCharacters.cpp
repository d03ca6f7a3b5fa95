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
#include <string>
#include <vector>

#include "EntityGenerator.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

struct ReadyMade {
    const char* name;
    const char* displayName;
    std::int32_t sex;  // 0 male, 1 female
};

// Names from the built-in multiplayer character list.
const ReadyMade kCharacters[] = {
    {"mp_hm04", "Hale", 0},
    {"mp_hf02", "Fenna", 1},
    {"mp_br01", "Brak", 0},
};

// The starter data draws one figure for every fighter; the sprite the race
// would choose is not in it.
const String kReadyMadeSprite("sprites/skirmisher.spr");
// A nature the starter AI table lists: a brain whose nature it lacks builds
// no demeanours and says so every time it tries.
const String kReadyMadeNature("Aggressive");

std::string characterBytes(World& world, const ReadyMade& c) {
    const CurrentWorld current(&world);
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return std::string();
    actor->entPath = String("entities/mplayer/") + c.name + ".ent";
    actor->displayName = c.displayName;
    actor->itemType = "Human";
    actor->sheet.base.traits[Traits::Sex] = c.sex;
    actor->sheet.current.traits[Traits::Sex] = c.sex;
    if (!actor->setSprite(kReadyMadeSprite)) return std::string();
    if (auto* brain = dynamic_cast<BaseAI*>(liveEntity(actor->attached))) brain->nature = kReadyMadeNature;
    // A fresh entity's first think is spread at random; the file must not be.
    actor->nextEngineThink = 0.0f;
    return entitygenerator::writtenAndRemoved(world, *actor, writeCharacterFile);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<entitygenerator::GeneratedFile> files;
    for (const ReadyMade& c : kCharacters) {
        files.push_back({std::string("entities/mplayer/") + c.name + ".chr",
                         [&c](World& world) { return characterBytes(world, c); }});
    }
    return entitygenerator::generateFiles(argc, argv, "make_starter_characters", files);
}

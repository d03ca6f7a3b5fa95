// Writes the starter data's ready-made multiplayer characters: one character
// file (".chr") beside the template path of every built-in multiplayer
// character (entities/mplayer), with its sheet and kit, so local and network
// games have squads of many prices to offer and spawn. With --check, compares
// the files already there with what it would write.
//
//   make_starter_characters <data folder>          writes the files
//   make_starter_characters --check <data folder>  exit 0 when they are current
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EntityGenerator.h"
#include "ReadyMadeCharacters.h"
#include "StarterKits.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"

namespace {

// Written with the fighters' sprite; a game gives each the body its race,
// sex and armour choose where the starter data has one.
const String kReadyMadeSprite("sprites/skirmisher.spr");
// A nature the starter AI table lists: a brain whose nature it lacks builds
// no demeanours and says so every time it tries.
const String kReadyMadeNature("Aggressive");

bool hasSheet(const readymade::Character& c) {
    for (std::int32_t stat : c.stats)
        if (stat != 0) return true;
    return false;
}

std::string characterBytes(World& world, const readymade::Character& c) {
    const CurrentWorld current(&world);
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return std::string();
    actor->entPath = String("entities/mplayer/") + c.name + ".ent";
    actor->displayName = c.displayName;
    actor->itemType = c.race;
    actor->sheet.base.traits[Traits::Sex] = c.sex;
    if (hasSheet(c)) {
        actor->sheet.base.traits[Traits::Experience] = c.experience;
        entitygenerator::fillCharacterSheet(*actor, c.stats, c.hitPoints);
    } else {
        actor->sheet.current = actor->sheet.base;
    }
    if (!actor->setSprite(kReadyMadeSprite)) return std::string();
    if (auto* brain = dynamic_cast<BaseAI*>(liveEntity(actor->attached))) brain->nature = kReadyMadeNature;
    if (!starterkits::equip(*actor, c.kit)) {
        actor->remove();
        world.flushDeletedEntities();
        return std::string();
    }
    // A fresh entity's first think is spread at random; the file must not be.
    actor->nextEngineThink = 0.0f;
    return entitygenerator::writtenAndRemoved(world, *actor, writeCharacterFile);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<entitygenerator::GeneratedFile> files;
    for (const readymade::Character& c : readymade::kCharacters) {
        files.push_back({readymade::characterPath(c), [&c](World& world) { return characterBytes(world, c); }});
    }
    return entitygenerator::generateFiles(argc, argv, "make_starter_characters", files);
}

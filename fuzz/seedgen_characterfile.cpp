// Writes seed inputs for fuzz_characterfile: a character file of each kind,
// a bare character delta, cut copies, and a built-in character whose entity
// file nests far past the readers' limit.
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/core/CharacterDelta.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/tests/NestedEntityBytes.h"

namespace {

using entityfuzz::bytesOf;

// Registers the classes and opens the world before the first actor is made. The world lives until
// the function returns, so the actors' handles can be used by the writers below.
bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    CharacterDelta delta;
    delta.raceName = "Sereth";
    delta.name = "Ash";
    delta.displayName = "ash01";
    delta.stats[0] = 6;
    // The delta's fields are filled by hand, so the list of changes has to be given by hand too.
    // The words for race, names and stats carry zeros, as their values sit in the fields above,
    // while those for skill points and experience carry their numbers themselves, such as 500.
    delta.changes = {packChangeWord(ChangeRace, 0, 0),           packChangeWord(ChangeName, 0, 0),
                     packChangeWord(ChangeDisplayName, 0, 0),    packChangeWord(ChangeHairColour, 0, 0),
                     packChangeWord(ChangeStats, 0, 0),          packChangeWord(ChangeSkillPoints, 3, 2),
                     packChangeWord(ChangeExperienceLow, 0, 500)};
    Actor* made = Actor::createRegistered();
    made->applyCharacterDelta(delta, 0);
    const std::string character = bytesOf([&](BOStream& out) { writeCharacterFile(out, made->getHandle()); });
    // This actor gets an entity path and a level but no delta, unlike the one above.
    Actor* builtIn = Actor::createRegistered();
    builtIn->entPath = "entities/mplayer/mp_br01.ent";
    builtIn->level = 2;
    const std::string multiplayer = bytesOf([&](BOStream& out) { writeCharacterFile(out, builtIn->getHandle()); });
    // The delta on its own, without the character file that the first seed puts around it.
    const std::string bare = bytesOf([&](BOStream& out) { delta.write(out); });
    // The cut built-in file loses just its last 7 bytes, so the damage sits at its very end. The
    // deep seed keeps what stands before the first "<entity>" and puts the nested entity files in
    // place of the rest.
    const std::vector<seedwriter::Seed> seeds{
        {"delta.chr", character},
        {"builtin.chr", multiplayer},
        {"delta.bin", bare},
        {"cut.chr", character.substr(0, character.size() / 2)},
        {"cutbuiltin.chr", multiplayer.substr(0, multiplayer.size() - 7)},
        {"deep.chr",
         multiplayer.substr(0, multiplayer.find("<entity>")) + nestedentity::nestedEntityFiles("Actor", 8000)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

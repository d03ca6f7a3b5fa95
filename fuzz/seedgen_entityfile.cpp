// Writes seed inputs for fuzz_entityfile: an actor's entity file and binary
// form, entity files of a plain entity and of an entity with an attached one
// that points back, binary forms, numbered references, cut copies, entity
// files and references nested far past the readers' limit, and entities
// naming a sprite whose frames hold no direction; the items' entity files
// and binary forms, an actor carrying a capture object, and a brain.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/ActorSeeds.h"
#include "fuzz/BrainSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/ItemSeeds.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/tests/NestedEntityBytes.h"

namespace {

using entityfuzz::bytesOf;

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Entity* a = entityfuzz::PlainEntity::type().create(true);
    Entity* b = entityfuzz::PlainEntity::type().create(true);
    a->displayName = "actor";
    a->tagName = "tag";
    a->worldPosition = Vector3(3.0f, 0.0f, 4.0f);
    a->updateMapCells();
    b->displayName = "brain";
    a->attached = b->getHandle();
    b->attached = a->getHandle();
    const std::string file = bytesOf([&](BOStream& out) { writeEntityFile(out, a->getHandle()); });
    const std::string plain = bytesOf([&](BOStream& out) { writeEntityFile(out, b->getHandle()); });
    const std::string binary = bytesOf([&](BOStream& out) { a->writeBinary(out, true); });
    Entity* turned = entityfuzz::PlainEntity::type().create(true);
    turned->spritePath = "sprites/fuzz/nodir.spr";
    turned->animationRotation = 3;
    const std::string noDirections = bytesOf([&](BOStream& out) { writeEntityFile(out, turned->getHandle()); });
    const std::string noDirectionsBinary = bytesOf([&](BOStream& out) { turned->writeBinary(out, true); });
    turned->spritePath = "sprites/fuzz/eight.spr";
    const std::string eight = bytesOf([&](BOStream& out) { writeEntityFile(out, turned->getHandle()); });
    world->beginStreamNumbering();
    const std::string references = bytesOf([&](BOStream& out) {
        writeEntityReference(out, a->getHandle(), false);
        writeEntityReference(out, a->getHandle(), false);
        writeEntityReference(out, EntityHandle(), true);
    });
    Actor* actor = actorseeds::makeSeedActor();
    if (actor == nullptr) return false;
    const std::string actorFile = bytesOf([&](BOStream& out) { writeEntityFile(out, actor->getHandle()); });
    const std::string actorBinary = bytesOf([&](BOStream& out) { actor->writeBinary(out, true); });
    std::vector<seedwriter::Seed> seeds{
        {"actor.ent", actorFile},
        {"actor.bin", actorBinary},
        {"attached.ent", file},
        {"plain.ent", plain},
        {"binary.bin", binary},
        {"references.bin", references},
        {"cut.ent", file.substr(0, file.size() / 2)},
        {"cutbinary.bin", binary.substr(0, binary.size() - 9)},
        {"deep.ent", nestedentity::nestedEntityFiles("PlainEntity", 8000)},
        {"deepreferences.bin", nestedentity::nestedReferences("PlainEntity", 8000)},
        {"nodirections.ent", noDirections},
        {"nodirections.bin", noDirectionsBinary},
        {"eightdirections.ent", eight},
    };
    Actor* carrier = actorseeds::makeSeedActor();
    if (carrier == nullptr) return false;
    const std::vector<Entity*> items = itemseeds::makeSeedItems(*carrier);
    if (items.empty()) return false;
    // Seed names are kept by pointer until the seeds are written.
    std::deque<std::string> names;
    for (Entity* item : items) {
        std::string stem = "item_" + std::string(item->className.c_str());
        // Two items of one class get names of their own.
        while (std::find(names.begin(), names.end(), stem + ".ent") != names.end()) stem += "_2";
        names.push_back(stem + ".ent");
        seeds.push_back(
            {names.back().c_str(), bytesOf([&](BOStream& out) { writeEntityFile(out, item->getHandle()); })});
        // As a reference the class name travels too, so the item classes read their own forms.
        names.push_back(stem + "_ref.bin");
        seeds.push_back({names.back().c_str(),
                         bytesOf([&](BOStream& out) { writeEntityReference(out, item->getHandle(), true); })});
    }
    seeds.push_back({"carrier.ent", bytesOf([&](BOStream& out) { writeEntityFile(out, carrier->getHandle()); })});
    // A brain with its desires: its fields, and as a reference that names its class.
    brainseeds::setAiTable();
    BaseAI* brain = brainseeds::makeSeedBrain();
    if (brain == nullptr) return false;
    seeds.push_back({"brain.ent", bytesOf([&](BOStream& out) { writeEntityFile(out, brain->getHandle()); })});
    seeds.push_back(
        {"brain_ref.bin", bytesOf([&](BOStream& out) { writeEntityReference(out, brain->getHandle(), true); })});
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

// Writes seed inputs for fuzz_entityfile: an actor's entity file and binary
// form, entity files of a plain entity and of an entity with an attached one
// that points back, binary forms, numbered references, cut copies, entity
// files and references nested far past the readers' limit, and entities
// naming a sprite whose frames hold no direction; the items' entity files
// and binary forms, an actor carrying a capture object, and a brain; an
// inventory's entity file with three stacks, and inventory files whose list
// count is beyond the cap or beyond the block's records.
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
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/tests/NestedEntityBytes.h"
#include "game/entity/usable/Inventory.h"

namespace {

using entityfuzz::bytesOf;
using nestedentity::ByteBuilder;
using nestedentity::text;

/// An Inventory entity file whose block holds "IListSz" and one link record.
std::string inventoryWithCount(std::int32_t count, const std::string& link) {
    return ByteBuilder().cstr("<entity>").cstr("2").raw(text("Inventory")).cstr("<esh>").cstr("1").u32(3).str() +
           ByteBuilder().raw(text("IListSz")).i32(KindInt).u32(4).i32(count).str() + link + nestedentity::esbinRecord();
}

/// An inventory holding three stacks, one of them partly not lootable.
bool inventorySeeds(std::vector<seedwriter::Seed>& seeds) {
    Inventory* inventory = Inventory::createRegistered();
    if (inventory == nullptr) return false;
    const char* const kinds[] = {"ration", "flask", "bolt"};
    for (std::int32_t i = 0; i < 3; ++i) {
        Collectable* item = Collectable::createRegistered();
        if (item == nullptr) return false;
        item->displayName = kinds[i];
        item->count = 1 + 2 * i;
        item->setNLCount(i == 2 ? 1 : 0);
        if (inventory->addToInventory(item->getHandle(), item->count, 1).code != 0) return false;
    }
    const std::string file = bytesOf([&](BOStream& out) { writeEntityFile(out, inventory->getHandle()); });
    Collectable* single = Collectable::createRegistered();
    if (single == nullptr) return false;
    const std::string item = bytesOf([&](BOStream& out) { writeEntityFile(out, single->getHandle()); });
    const std::string link = ByteBuilder()
                                 .raw(text("ILink0"))
                                 .i32(KindText)
                                 .u32(static_cast<std::uint32_t>(item.size() + 4))
                                 .raw(text(item))
                                 .str();
    seeds.push_back({"inventory.ent", file});
    seeds.push_back({"inventory_fullcount.ent", inventoryWithCount(-1, link)});
    seeds.push_back({"inventory_pastrecords.ent", inventoryWithCount(40, link)});
    return true;
}

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    Entity* a = entityfuzz::PlainEntity::type().create(true);
    Entity* b = entityfuzz::PlainEntity::type().create(true);
    a->displayName = "actor";
    a->tagName = "tag";
    a->setWorldPosition(Vector3(3.0f, 0.0f, 4.0f));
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
    // A squad member's sentry: its fields, and as a reference that carries its member along.
    SentryAI* sentry = brainseeds::makeSeedSentry(*carrier, *actor);
    if (sentry == nullptr) return false;
    seeds.push_back({"sentry.ent", bytesOf([&](BOStream& out) { writeEntityFile(out, sentry->getHandle()); })});
    seeds.push_back(
        {"sentry_ref.bin", bytesOf([&](BOStream& out) { writeEntityReference(out, sentry->getHandle(), true); })});
    if (!inventorySeeds(seeds)) return false;
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

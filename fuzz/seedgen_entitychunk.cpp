// Writes seed inputs for fuzz_entitychunk: chunks of a table with free slots,
// a template path, attached entities and sprites (one whose frames hold no
// direction), the table with an actor, the table with items and an actor
// carrying a capture object (also as a saved game writes it), and a cut copy.
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/status/Status.h"
#include "engine/stream/BOStream.h"
#include "fuzz/ActorSeeds.h"
#include "fuzz/BrainSeeds.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/ItemSeeds.h"
#include "fuzz/SeedWriter.h"
#include "game/entity/EntityFiles.h"

namespace {

bool write(const std::string& folder) {
    entityfuzz::registerClasses();
    entityfuzz::ScopedWorld world;
    std::vector<Entity*> entities;
    for (int i = 0; i < 6; ++i) {
        Entity* e = entityfuzz::PlainEntity::type().create(true);
        e->displayName = "e";
        e->entPath = "entities/none.ent";
        entities.push_back(e);
    }
    entities[0]->attached = entities[1]->getHandle();
    entities[1]->attached = entities[0]->getHandle();
    entities[2]->spritePath = "sprites/fuzz/nodir.spr";
    entities[2]->animationRotation = 5;
    entities[4]->spritePath = "sprites/fuzz/eight.spr";
    entities[3]->remove();
    world->flushDeletedEntities();
    Status status;
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!world->writeEntities(out, status)) return false;
    const std::string chunk(file->text().c_str(), file->text().length());
    // The same table with an actor, its brain and inventory.
    if (actorseeds::makeSeedActor() == nullptr) return false;
    Ref<StringFile> withActor = makeRef<StringFile>();
    BOStream actorOut(true, withActor.get());
    if (!world->writeEntities(actorOut, status)) return false;
    const std::string actors(withActor->text().c_str(), withActor->text().length());
    Actor* carrier = actorseeds::makeSeedActor();
    if (carrier == nullptr || itemseeds::makeSeedItems(*carrier).empty()) return false;
    Ref<StringFile> withItems = makeRef<StringFile>();
    BOStream itemsOut(true, withItems.get());
    if (!world->writeEntities(itemsOut, status)) return false;
    const std::string items(withItems->text().c_str(), withItems->text().length());
    // A saved game also carries the fields only a continued game needs (a door's move under way).
    Ref<StringFile> saved = makeRef<StringFile>();
    BOStream savedOut(true, saved.get());
    {
        const entityfiles::FlagScope savedFields(entityfiles::savedGameStreaming(), true);
        if (!world->writeEntities(savedOut, status)) return false;
    }
    const std::string savedItems(saved->text().c_str(), saved->text().length());
    // A squad member's sentry keeping watch on the carrier.
    Actor* member = actorseeds::makeSeedActor();
    if (member == nullptr || brainseeds::makeSeedSentry(*member, *carrier) == nullptr) return false;
    Ref<StringFile> watched = makeRef<StringFile>();
    BOStream watchedOut(true, watched.get());
    {
        const entityfiles::FlagScope savedFields(entityfiles::savedGameStreaming(), true);
        if (!world->writeEntities(watchedOut, status)) return false;
    }
    const std::string savedSentry(watched->text().c_str(), watched->text().length());
    const std::vector<seedwriter::Seed> seeds{
        {"table.chunk", chunk},
        {"actors.chunk", actors},
        {"items.chunk", items},
        {"saveditems.chunk", savedItems},
        {"savedsentry.chunk", savedSentry},
        {"cut.chunk", chunk.substr(0, chunk.size() / 3)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

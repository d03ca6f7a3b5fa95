// Writes seed inputs for fuzz_savedata: the state chunk of a World with turn
// groups, readable entries, cached sight answers, entities filed in the map
// with boxes of their own, a light list, tags and armed traps, with and
// without the server block, and a cut copy.
#include <string>
#include <vector>

#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "fuzz/EntityFuzzWorld.h"
#include "fuzz/SeedWriter.h"
#include "game/net/Client.h"
#include "game/net/LocalServer.h"

namespace {

std::string chunkOf(World& world, Client* client) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    world.writeSaveData(out, client);
    return std::string(file->text().c_str(), file->text().length());
}

bool write(const std::string& folder) {
    entityfuzz::ScopedWorld world;
    world->tickCount = 77;
    world->gameClock = 5000;
    TurnGroup group;
    group.key = 2.0f;
    group.members = {EntityHandle{3, 1}, EntityHandle{4, 2}};
    world->turnGroups = {group, TurnGroup()};
    world->addDataEntry(String("title"), String("line one"));
    world->addDataEntry(String("title"), String("line two"));
    world->losCache.entries[(3u << 16) | 4u] = LosEntry{1, 1};
    world->losCache.entries[(4u << 16) | 9u] = LosEntry{0, 0};
    // Filed last first, one with a drawing offset, one off the map.
    for (std::int32_t i = 0; i < 3; ++i) {
        Entity* entity = entityfuzz::PlainEntity::type().create(true);
        entity->setWorldPosition(Vector3(10.0f + 4.0f * static_cast<float>(i), 0.0f, 12.0f));
        entity->farCorner = entity->position + Integer3(4 + i, 8, 4);
    }
    const auto& table = world->table();
    table[2].entity->updateMapCells();
    table[1].entity->drawingOffset = Vector3(-0.5f, 0.0f, -0.5f);
    table[1].entity->updateMapCells();
    // Lights registered out of table order.
    world->addLight(EntityHandle{3, table[3].serial});
    world->addLight(EntityHandle{1, table[1].serial});
    world->addTagName(String("pair"), EntityHandle{2, table[2].serial});
    world->addTagName(String("pair"), EntityHandle{1, table[1].serial});
    world->addTrapHandle(EntityHandle{3, table[3].serial});
    Client client;
    LocalServer server(client);
    const std::string withServer = chunkOf(*world.operator->(), &client);
    const std::vector<seedwriter::Seed> seeds{
        {"server.sgd", withServer},
        {"alone.sgd", chunkOf(*world.operator->(), nullptr)},
        {"cut.sgd", withServer.substr(0, withServer.size() / 2)},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

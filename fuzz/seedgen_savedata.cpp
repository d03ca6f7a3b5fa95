// Writes seed inputs for fuzz_savedata: the state chunk of a World with turn
// groups, readable entries, cached sight answers, entities filed in the map
// with boxes of their own, a light list, tags and armed traps, with and
// without the server block, a cut copy, the chunk laid out at version 6 with
// no continuation block (as another writer saves it) and an earlier build's
// version 6 with the continuation fields inline.
#include <cstdint>
#include <cstring>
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

/// The chunk with its version-5 header made version 6 and the continuation
/// block replaced by what is given.
std::string asVersionSix(const std::string& chunk, const std::string& continuation) {
    const std::string five(
        "<sgd>\0"
        "5\0",
        8);
    const std::size_t block = chunk.find(std::string("<sgc>\0", 6));
    const std::size_t server = chunk.find(std::string("<SSG>\0", 6), block);
    if (chunk.compare(0, five.size(), five) != 0 || block == std::string::npos || server == std::string::npos)
        return std::string();
    return std::string(
               "<sgd>\0"
               "6\0",
               8) +
           chunk.substr(five.size(), block - five.size()) + continuation + chunk.substr(server);
}

/// Wind, wind speed, three clocks and the sky state, as little-endian bytes.
std::string inlineContinuation() {
    std::string bytes;
    const auto add = [&bytes](const void* value, std::size_t size) {
        bytes.append(static_cast<const char*>(value), size);
    };
    for (const float f : {0.6f, 0.0f, -0.8f, 2.5f}) add(&f, sizeof f);
    for (const std::int64_t clock : {std::int64_t{9000}, std::int64_t{3600000}, std::int64_t{0}})
        add(&clock, sizeof clock);
    const std::uint16_t sky = 3;
    add(&sky, sizeof sky);
    return bytes;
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
        {"version6.sgd", asVersionSix(withServer, std::string())},
        {"inline6.sgd", asVersionSix(withServer, inlineContinuation())},
    };
    return seedwriter::writeSeeds(folder, seeds);
}

}  // namespace

int main(int argc, char** argv) { return seedwriter::seedMain(argc, argv, write); }

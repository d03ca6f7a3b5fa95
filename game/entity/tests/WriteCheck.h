#pragma once
// Writing a save, the state checksum, the network sync state or the editor's
// field list is a read of the game. These helpers run every such write over a
// World and say what, if anything, it changed.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ToolBarParam.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/World.h"

namespace writecheck {

/// Every live entity's deep tagged form with the fields only saved games carry.
inline std::string deepDump(World& world) {
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    std::string out;
    for (std::size_t i = 0; i < world.table().size(); ++i) {
        Entity* entity = world.table()[i].entity;
        if (entity == world.getNullEntity()) continue;
        out += persisttest::written([&](BOStream& stream) { writeEntityFile(stream, entity->getHandle()); });
    }
    return out;
}

/// A saved game, the checksum twice, every entity's sync state and field list.
inline void writeEverything(World& world) {
    persisttest::savedGameBytes(world);
    world.stateChecksum();
    world.stateChecksum();
    for (std::size_t i = 0; i < world.table().size(); ++i) {
        Entity* entity = world.table()[i].entity;
        if (entity == world.getNullEntity()) continue;
        persisttest::written([&](BOStream& stream) { entity->writeSyncState(stream); });
        std::vector<ToolBarParam> fields;
        entity->describe(fields, false);
    }
}

/// What the writes changed in the World: empty when nothing.
inline std::string changedByWrites(World& world) {
    const std::string before = deepDump(world);
    const std::uint32_t sumBefore = world.stateChecksum();
    writeEverything(world);
    const std::uint32_t sumAfter = world.stateChecksum();
    const std::string after = deepDump(world);
    std::string changes;
    if (before != after) changes += "the entities' fields changed; ";
    if (sumBefore != sumAfter) changes += "the checksum changed; ";
    if (world.stateChecksum() != sumAfter) changes += "two checksums in a row differ; ";
    return changes;
}

}  // namespace writecheck

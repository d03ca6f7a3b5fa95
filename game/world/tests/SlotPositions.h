#pragma once
// The check that every occupied slot of an entity table holds its occupant's
// position, bit for bit: a write that went past the setter shows up here.

#include <cstring>
#include <string>

#include "game/entity/Entity.h"
#include "game/world/World.h"

namespace worldtest {

/// The first slot whose copy differs from its occupant's position, described;
/// empty when every occupied slot agrees.
inline std::string staleSlotPosition(const World& world) {
    const std::vector<EntityTableSlot>& table = world.table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Entity* entity = table[i].entity;
        if (entity == nullptr || entity == world.getNullEntity()) continue;
        const Vector3& kept = table[i].position;
        const Vector3& real = entity->worldPosition();
        if (std::memcmp(&kept, &real, sizeof(Vector3)) != 0) {
            return "slot " + std::to_string(i) + " (" + entity->className.c_str() + ") keeps (" +
                   std::to_string(kept.x) + ", " + std::to_string(kept.y) + ", " + std::to_string(kept.z) +
                   ") but stands at (" + std::to_string(real.x) + ", " + std::to_string(real.y) + ", " +
                   std::to_string(real.z) + ")";
        }
    }
    return std::string();
}

}  // namespace worldtest

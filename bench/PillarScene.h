#pragma once
// The World the line-of-fire benchmarks share: a 2048-unit map with pillars
// in two rows beside the line z = kLineZ, and two units on that line placed
// by the benchmark. Header-only.

#include <cstdint>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace benchscene {

constexpr std::int32_t kLineZ = 1024;

struct PillarWorld {
    PillarWorld() {
        for (std::int32_t x = 16; x < 2032; x += 8) {
            for (std::int32_t z : {kLineZ - 12, kLineZ + 8}) {
                pillars.push_back(maptest::placeTile(world.map, 1, {x, 0, z}, {x + 4, 40, z + 4}));
            }
        }
    }
    ~PillarWorld() { scoped.endMission(); }
    PillarWorld(const PillarWorld&) = delete;
    PillarWorld& operator=(const PillarWorld&) = delete;

    /// Registers a unit one map unit wide and ten high at a world position.
    Entity* add(Entity* unit, const Vector3& at) {
        unit->initDefaults();
        world.registerEntity(unit);
        unit->setWorldPosition(at);
        unit->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), 0, static_cast<std::int32_t>(at.z * 4.0f));
        unit->farCorner = unit->position + Integer3(1, 10, 1);
        unit->updateMapCells();
        return unit;
    }

    worldtest::ScopedWorld scoped{Box3(0, 0, 0, 2048, 256, 2048)};
    World& world = *scoped;
    /// The pillars beside the line.
    std::vector<MapObjectCore*> pillars;
    Entity* a = nullptr;
    Entity* b = nullptr;
};

}  // namespace benchscene

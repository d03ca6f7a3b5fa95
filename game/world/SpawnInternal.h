#pragma once
// What the World's spawning of squads and its encounters share.

#include "engine/map/EntityHandle.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"

namespace spawninternal {

/// The source their warnings name.
inline constexpr const char* kSpawnSource = "game/world/world-spawn";

/// The entity of the handle (a stale handle is cleared); null for none.
inline Entity* resolvedEntity(EntityHandle& handle) {
    Entity* entity = handle.resolve();
    return entity == theWorld->getNullEntity() ? nullptr : entity;
}

}  // namespace spawninternal

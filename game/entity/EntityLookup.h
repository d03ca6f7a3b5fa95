#pragma once
// Looking entities up again by handle, for code that holds no pointer across
// calls that may remove one.

#include <cstddef>
#include <cstdint>

#include "game/entity/ActionResult.h"
#include "game/entity/Entity.h"
#include "game/world/Player.h"
#include "game/world/World.h"

/// The entity a handle names while it is in the table and not being deleted; else null.
inline Entity* liveEntity(EntityHandle handle) {
    if (handle.index == 0 || theWorld == nullptr) return nullptr;
    Entity* entity = theWorld->lookup(handle);
    // A slot reserved while a table is read holds no entity yet.
    return entity == nullptr || entity == theWorld->getNullEntity() || entity->deleted ? nullptr : entity;
}

/// The player the entity belongs to; null without one.
inline Player* playerOf(Entity* entity) {
    if (entity == nullptr || theWorld == nullptr) return nullptr;
    const std::int32_t index = entity->playerIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return nullptr;
    return &theWorld->players[static_cast<std::size_t>(index)];
}

/// The player's first squad member that is a living actor; a null handle without
/// one. In single player, player 1's is the main character.
inline EntityHandle firstLivingMember(const Player& player) {
    return theWorld != nullptr ? theWorld->firstLivingMember(player) : EntityHandle();
}

/// A result carrying only the code.
inline ActionResult withCode(std::int32_t code) {
    ActionResult result;
    result.code = code;
    return result;
}

/// The refusal of a target out of reach or out of sight; it names the target.
inline ActionResult outOfReach(EntityHandle target) {
    ActionResult result = withCode(256);
    result.subject = target;
    return result;
}

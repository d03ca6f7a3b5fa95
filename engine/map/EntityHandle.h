#pragma once
// A reference to an entity: its slot in the World's entity table and the
// slot's serial when the reference was taken. Removing an entity bumps its
// slot's serial, so every handle to it goes stale at once and resolves to the
// null entity of slot 0, a complete entity with default answers.
//
// The stored and sent 32-bit form (raw) has the serial in the low half and
// the index in the high half. The index comes first in memory so that the map,
// which knows only table indexes, can name an entity as EntityHandle{index}.
//
// Header-only data beside the map, which names entities by it; the look-ups
// are in the World (EntityTable.cpp), which the map never calls.

#include <cstdint>
#include <vector>

class Entity;

struct EntityHandle {
    /// The entity table slot; 0 is the null entity.
    std::uint16_t index = 0;
    /// Must equal the slot's serial for the handle to be valid.
    std::uint16_t serial = 0;

    static constexpr EntityHandle fromRaw(std::uint32_t raw) {
        return EntityHandle{static_cast<std::uint16_t>(raw >> 16), static_cast<std::uint16_t>(raw & 0xFFFFu)};
    }
    constexpr std::uint32_t raw() const { return (std::uint32_t{index} << 16) | serial; }

    /// 0:0, no entity.
    constexpr bool isNull() const { return index == 0 && serial == 0; }
    /// Sets 0:0 and answers the handle.
    EntityHandle& clear() {
        index = 0;
        serial = 0;
        return *this;
    }

    /// The entity of the slot when the serials agree and the index lies inside
    /// the table; otherwise the handle becomes 0:0 and the null entity is
    /// answered. Never null while a World exists.
    Entity* resolve();
    /// The same as resolve.
    Entity* deref() { return resolve(); }
    /// resolve without clearing a stale handle.
    Entity* peek() const;
    /// Null gives 0:0; otherwise the entity's table index and that slot's current serial.
    EntityHandle& setFromEntity(const Entity* entity);
    static EntityHandle of(const Entity* entity) { return EntityHandle().setFromEntity(entity); }

    friend constexpr bool operator==(const EntityHandle&, const EntityHandle&) = default;
};

static_assert(sizeof(EntityHandle) == 4, "a handle is one 32-bit word");

using EntityHandleList = std::vector<EntityHandle>;

// The entity's schedule as the World's tick sees it: which entities may
// sleep. The wake-up every schedule write sends belongs to the World's table.

#include "game/entity/EntitySchedule.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/entity/Entity.h"

namespace {

/// The function the object's vtable runs for update. Under the Itanium C++
/// ABI a pointer to a virtual member function holds one plus the byte offset
/// of its vtable entry; an override is a different entry value.
const void* updateEntry(const Entity& entity) {
    void (Entity::*member)() = &Entity::update;
    struct {
        std::uintptr_t pointer;
        std::ptrdiff_t adjust;
    } parts;
    static_assert(sizeof member == sizeof parts);
    std::memcpy(&parts, &member, sizeof parts);
    const void* const* vtable = nullptr;
    std::memcpy(&vtable, reinterpret_cast<const char*>(&entity) + parts.adjust, sizeof vtable);
    return vtable[(parts.pointer - 1) / sizeof(void*)];
}

}  // namespace

bool Entity::isIdleWithPlainUpdate(const Entity& plain) const {
    if (nextEngineThink != 0.0f || nextGameThink != 0 || doFadeDest) return false;
    return updateEntry(*this) == updateEntry(plain);
}

/*
 * Holds the single hook table, replaced whole on each set, and forwards schedule wake-ups to the
 * current World.
 */
#include "game/world/WorldEntityHooks.h"

#include "game/entity/Entity.h"
#include "game/entity/EntitySchedule.h"
#include "game/world/World.h"

namespace {

WorldEntityHooks& installedWorldEntityHooks() {
    // Constructed on first call, so hooks can be installed even during static initialisation.
    static WorldEntityHooks hooks;
    return hooks;
}

}  // namespace

const WorldEntityHooks& worldEntityHooks() { return installedWorldEntityHooks(); }

void setWorldEntityHooks(const WorldEntityHooks& hooks) { installedWorldEntityHooks() = hooks; }

// The schedule's wake-up lands in the World's own table.
void wakeEntitySlot(const Entity* owner) {
    // Without a current World the wake-up is dropped.
    if (theWorld != nullptr) theWorld->wakeSlot(owner->tileId, owner);
}

// A trap going off: the least form of the explosion. The trap disarms, its
// blast reaches what stands within its radius, and it leaves the world
// unless it is reusable. Finding, disarming and attacking traps, and the
// explosion's effects and sounds, are not built yet.

#include <cmath>

#include "game/core/Attack.h"
#include "game/core/Messages.h"
#include "game/entity/collectable/Trap.h"
#include "game/world/World.h"

void Trap::detonate() {
    // A blast that reaches the trap itself must not set it off again.
    if (exploded) return;
    exploded = true;
    const EntityHandle self = ownHandle;
    disarm();
    if (theWorld != nullptr && std::isfinite(damageRadius) && damageRadius > 0.0f) {
        CombatMessage blast;
        blast.attacker = owner;
        blast.weapon = self;
        blast.target = self;
        blast.origin = worldPosition;
        blast.aimPoint = worldPosition;
        blast.rounds = 1;
        applyAttackHit(blast, 1.0f);
    }
    // The blast may have removed the trap already.
    Entity* still = theWorld != nullptr ? theWorld->lookup(self) : nullptr;
    if (still != this || deleted) return;
    if (!reusable) remove();
}

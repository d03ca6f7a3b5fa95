#pragma once
// The one blast of traps and breakable scenery: every entity whose position
// lies within the radius and whose upper body the source can reach by a
// clear line takes a message the source fills. A blast may set off another
// source inside its loop; past a nesting depth the explosions wait in a
// queue, run in arrival order when the deepest one returns, so chains of
// mines cannot exhaust the stack.

#include <cstdint>
#include <functional>

#include "engine/map/EntityHandle.h"
#include "engine/math/Vector3.h"

class CombatMessage;
class Entity;

namespace blast {

/// Explosions nested deeper than this wait in the queue.
constexpr std::int32_t kMaxDepth = 16;

/// Runs the explosion of the entity now, or queues it when the nesting is
/// too deep. The entity is looked up again when a queued explosion runs: a
/// source gone by then does nothing.
void explodeNested(EntityHandle source, void (*explosion)(Entity&));

/// The current nesting depth (tests watch it).
std::int32_t depth();
/// The deepest nesting reached since the last reset (tests watch it).
std::int32_t deepestReached();
void resetDeepest();

/// Fills the message for one victim; answers false to spare it.
using Filler = std::function<bool(CombatMessage&, Entity& victim)>;

/// The blast around the centre: a sphere search in world units (the radius
/// itself included), then a line from the centre to 0.9 of each victim's
/// height that must not be blocked. The victim's own map object never
/// blocks its line. Victims are gathered as handles first: a victim may be
/// deleted by an earlier one's explosion.
void strike(const Vector3& centre, float radius, const Filler& fill);

/// True when the line from the centre to 0.9 of the victim's height is clear.
bool lineClear(const Vector3& centre, Entity& victim);

/// The damage arithmetic shared by both sources, from the rolled value:
/// multiplier, then threshold x armour, then the resistance percentage x
/// armour; a negative result is 0.
std::int32_t blastDamage(std::int32_t roll, float damageMultiplier, float armourMultiplier, std::int32_t threshold,
                         std::int32_t resistance);

/// The light an explosion flashes with.
inline constexpr const char* kFlashTemplate = "entities/lights/weapons/SmallGrenade.ent";

/// Makes the explosion's flash at the place, set on the entity when it lives
/// (the flash then follows it).
void flash(const Vector3& at, EntityHandle follow);

}  // namespace blast

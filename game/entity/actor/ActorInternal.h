#pragma once
// Small pieces the actor's sources share: the World's mode and time, map
// cells, posture words, and the entities and players around an actor.

#include <cstddef>
#include <cstdint>

#include "engine/map/MapProjection.h"
#include "engine/math/Integer3.h"
#include "engine/math/Vector3.h"
#include "engine/string/String.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityWorldClock.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace actorinternal {

/// The perk that keeps a running sneaker silent.
inline constexpr int kPerkSilentRunning = 13;

using entityclock::turnBased;
using entityclock::worldSeconds;

/// The map cell of a point in world units.
inline Integer3 cellOf(const Vector3& p) {
    return {MapProjection::truncate(p.x * 4.0f), MapProjection::truncate(p.y * 4.0f),
            MapProjection::truncate(p.z * 4.0f)};
}

/// The world point of a map cell's corner.
inline Vector3 worldPoint(const Integer3& cell) {
    return {static_cast<float>(cell.x) * 0.25f, static_cast<float>(cell.y) * 0.25f, static_cast<float>(cell.z) * 0.25f};
}

inline bool isPostureName(const String& name) {
    return name == actornames::kStand || name == actornames::kCrouch || name == actornames::kProne ||
           name == actornames::kDeath;
}

/// 0 standing, 1 crouching, 2 for anything else.
inline std::int32_t stanceOf(const String& posture) {
    if (posture == actornames::kStand) return 0;
    if (posture == actornames::kCrouch) return 1;
    return 2;
}

/// A dead actor or a destroyed vehicle.
inline bool isWreck(Entity& entity) { return (entity.isActor() || entity.isVehicle()) && !entity.isAlive(); }

/// The entity, or the null entity whose answers are the defaults.
inline Entity* entityOrNull(EntityHandle handle) {
    if (Entity* entity = liveEntity(handle)) return entity;
    return theWorld != nullptr ? theWorld->getNullEntity() : nullptr;
}

/// The controller of the unit's brain; null without either.
inline Entity* controllerOf(Entity* unit) {
    if (unit == nullptr) return nullptr;
    auto* brain = dynamic_cast<BaseAI*>(liveEntity(unit->attached));
    return brain != nullptr ? liveEntity(brain->getController()) : nullptr;
}

}  // namespace actorinternal

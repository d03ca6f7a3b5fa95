#pragma once
// What the entity stream asks of the entity framework and the World above
// it. The stream is built below the character rules, which keep their
// records in it; the framework fills these in when its first entity is made
// (installEntityLibraryHooks). Until then the stream knows no entity: a
// handle names nothing, an attached entity is neither written nor read, and
// the read-level and template flags keep their resting values.

#include <cstdint>
#include <vector>

#include "engine/map/EntityHandle.h"
#include "game/entity/Entity.h"

class BIStream;
class BOStream;
class String;
struct Vector3;

struct EntityStreamHooks {
    /// The entity a handle names, or null.
    Entity* (*peek)(EntityHandle handle) = nullptr;
    /// A line for the World's log.
    void (*log)(const char* line) = nullptr;
    /// Whether a position lies where the map can place an entity.
    bool (*placeable)(const Vector3& position) = nullptr;

    // The entity readers' shared state (entityfiles).
    bool (*readRefused)() = nullptr;
    /// Opens one reader level; false when it lies past the limit. Every call
    /// is matched by one endReadLevel, innermost first.
    bool (*beginReadLevel)() = nullptr;
    void (*endReadLevel)() = nullptr;
    bool& (*templateOverride)() = nullptr;
    bool& (*legacyRead)() = nullptr;
    std::vector<Entity*>& (*writeChain)() = nullptr;
    std::vector<EntityHandle>& (*readChain)() = nullptr;
    std::int32_t (*distanceInWriteChain)(const Entity* entity) = nullptr;
    EntityHandle (*atReadDistance)(std::int32_t distance) = nullptr;
    void (*removeReplaced)(EntityHandle replaced, EntityHandle owner) = nullptr;

    // Entity files and classes.
    bool (*writeEntityFile)(BOStream& out, EntityHandle handle) = nullptr;
    EntityHandle (*readEntityFromStream)(BIStream& in, bool applyTemplate) = nullptr;
    EntityHandle (*createEntityFromFile)(const String& path, std::int32_t level) = nullptr;
    /// The class's index in the registry; -1 when unknown.
    std::int32_t (*findClassIndex)(const String& name) = nullptr;
    /// The registered class at the index; null when there is none.
    Entity::ClassType* (*classAt)(std::int32_t index) = nullptr;
    bool (*isAttached)(Entity& owner, EntityHandle handle) = nullptr;
    void (*loadTemplate)(Entity& entity) = nullptr;
};

/// The hooks in force; every member is set, to the resting answers until the
/// entity framework installs its own.
const EntityStreamHooks& entityStreamHooks();
/// Replaces the hooks; members left null keep their resting answers.
void setEntityStreamHooks(const EntityStreamHooks& hooks);

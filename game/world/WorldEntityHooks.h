#pragma once
// What the World asks of the entity framework above it: making, filing and
// reading entities, and the few entity operations its own passes need. The
// entity library installs these at start-up (a program that links it pulls
// the installer in), so the World never calls into it by name.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/map/EntityHandle.h"

class BIStream;
class BOStream;
struct Color;
class Entity;
class Light;
class SpawnPoint;
class String;
struct ActionResult;
struct Vector3;

struct WorldEntityHooks {
    // Classes and making.
    /// Lets entities be created by class name.
    void (*registerClasses)() = nullptr;
    /// A plain entity (the World's null entity), owned by the caller.
    Entity* (*makePlain)() = nullptr;
    std::int32_t (*findClassIndex)(const String& name) = nullptr;
    /// A registered entity of a class index; null when it cannot be made.
    Entity* (*createOfClass)(std::int32_t classIndex) = nullptr;
    EntityHandle (*createFromFile)(const String& path, std::int32_t level) = nullptr;
    /// A registered spawn point of the type, filed on the map at the point; null when it cannot be made.
    Entity* (*makeSpawnPoint)(const String& type, const Vector3& at) = nullptr;
    /// A character file's or an entity file's contents as a new entity.
    EntityHandle (*readFile)(BIStream& in, bool characterFile) = nullptr;
    /// A squad's computer brain and a member's sentry brain, registered.
    Entity* (*makeController)() = nullptr;
    Entity* (*makeSentry)() = nullptr;

    // The entity chunk of missions and saved games.
    /// The class names in use, rebuilt first when asked.
    std::vector<String>& (*classNameTable)(bool rebuild) = nullptr;
    bool (*writeByClassIndex)(BOStream& out, EntityHandle handle) = nullptr;
    bool (*readByClassIndex)(BIStream& in, Entity*& out, std::uint16_t tableIndex) = nullptr;
    bool (*readOfStoredClass)(BIStream& in, Entity*& out, std::uint16_t stored, std::uint16_t tableIndex) = nullptr;
    EntityHandle (*readReference)(BIStream& in) = nullptr;
    /// Held for a pass that applies templates to the read entities.
    std::shared_ptr<void> (*templatePass)() = nullptr;
    /// Held while the entities write or read the fields only saved games hold.
    std::shared_ptr<void> (*savedGameFields)(bool savedGame) = nullptr;
    void (*loadTemplate)(Entity& entity) = nullptr;
    /// Held while the loaded entities start: the files they make entities
    /// from are read once each.
    std::shared_ptr<void> (*fileCache)() = nullptr;
    void (*markReachable)(Entity& entity) = nullptr;
    bool (*writeFieldValues)(Entity& entity, BOStream& out) = nullptr;

    // Place, sight and speech.
    void (*placeAtPoint)(Entity& entity, const Vector3& at) = nullptr;
    void (*updateMapCells)(Entity& entity) = nullptr;
    void (*updateDirectionFrame)(Entity& entity) = nullptr;
    std::int32_t (*attitude)(Entity& entity, EntityHandle other) = nullptr;
    std::int32_t (*testVisibility)(Entity& entity, EntityHandle target, bool senseClose, bool ignoreHidden) = nullptr;
    bool (*isIdleWithPlainUpdate)(const Entity& entity, const Entity& plain) = nullptr;
    void (*sayText)(Entity& entity, const String& text, const Color& colour) = nullptr;
    String (*displayName)(Entity* entity) = nullptr;
    void (*reportReasonKey)(EntityHandle entity, const String& key) = nullptr;
    void (*reportResult)(ActionResult& result, EntityHandle focusCharacter) = nullptr;

    // Kinds the World looks into.
    /// The entity as a light / spawn point; null when it is none.
    Light* (*asLight)(Entity* entity) = nullptr;
    SpawnPoint* (*asSpawnPoint)(Entity* entity) = nullptr;
    bool (*lightShinesIn)(const Light& light, std::uint16_t periods) = nullptr;
    void (*lightBounds)(const Light& light, Vector3& minimum, Vector3& maximum) = nullptr;
    /// A vehicle's crew, kept in their seats or released; false when the
    /// entity is no vehicle.
    bool (*vehicleCrew)(Entity& vehicle, bool keepSeats, EntityHandleList& crew) = nullptr;
};

/// The hooks in force; a World cannot be made before they are installed.
const WorldEntityHooks& worldEntityHooks();
void setWorldEntityHooks(const WorldEntityHooks& hooks);

/*
 * Fills a table of callbacks through which the World reaches the entity library, and installs it
 * during static initialisation. Some entries are library functions themselves; others are small
 * lambdas that call a method, narrow a type or create an object. Entries that stand for a
 * temporary setting return a shared_ptr<void>, which the caller holds for as long as the setting
 * should last. The flag at the end is initialised by building the table and handing it to
 * setWorldEntityHooks, so nothing has to call into this code by name.
 */
#include <memory>
#include <vector>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/ActionResult.h"
#include "game/entity/CharacterFiles.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/SentryAI.h"
#include "game/entity/combat/CombatText.h"
#include "game/entity/combat/Reason.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/WorldEntityHooks.h"

namespace {

/// The flags a template pass over read entities holds.
struct TemplatePassScope {
    // Members are built in this order and destroyed in reverse, so the flag scope opens before the
    // cache scope and closes after it.
    entityfiles::FlagScope override{entityfiles::templateOverride(), true};
    entityfiles::TemplateCacheScope cache;
};

/// The display name of an entity that was never given one.
constexpr const char* kUnnamedDisplayName = "Object";

/// A mission's template pass: a character keeps the names it was placed with
/// (a level editor's or a generator's), which its template cannot know.
void applyMissionTemplate(Entity& entity) {
    // Anything but an actor takes its template whole, names included.
    if (!entity.isActor()) {
        entity.loadTemplate();
        return;
    }
    // Copied before the load, because loadTemplate may overwrite both names on the entity.
    const String placedName = entity.displayName;
    const String placedCustomName = entity.customName;
    entity.loadTemplate();
    // The two names are judged separately: a character placed as "Object" with a custom name takes
    // the template's display name but keeps its custom name.
    if (placedName != kUnnamedDisplayName) entity.displayName = placedName;
    if (!placedCustomName.empty()) entity.customName = placedCustomName;
}

// The table is built here as a whole and returned by value; an entry without an assignment below
// keeps what WorldEntityHooks starts it with.
WorldEntityHooks entityLibraryWorldHooks() {
    WorldEntityHooks h;
    h.registerClasses = registerEntityClasses;
    h.makePlain = []() -> Entity* { return new Entity(); };
    h.findClassIndex = findEntityClassIndex;
    h.createOfClass = [](std::int32_t classIndex) -> Entity* {
        Entity::ClassType* type = entityClassAt(classIndex);
        // An index without a class answers null; otherwise the class makes its registered form.
        return type != nullptr ? type->create(true) : nullptr;
    };
    h.createFromFile = createEntityFromFile;
    h.readFile = [](BIStream& in, bool characterFile) {
        return characterFile ? readCharacterFile(in, 0) : readEntityFromStream(in, false);
    };
    h.makeController = []() -> Entity* { return Controller::createRegistered(); };
    h.makeSentry = []() -> Entity* { return SentryAI::createRegistered(); };

    h.classNameTable = [](bool rebuild) -> std::vector<String>& {
        // Rebuilding comes before the reference is handed out, so the caller sees the new names.
        // It gets the library's own table, not a copy.
        if (rebuild) buildEntityClassNameTable();
        return entityClassNameTable();
    };
    h.writeByClassIndex = writeEntityByClassIndex;
    h.readByClassIndex = readEntityByClassIndex;
    h.readOfStoredClass = readEntityOfStoredClass;
    h.readReference = readEntityReference;
    // The shared_ptr remembers how to destroy a TemplatePassScope although its type is void.
    // Dropping the last copy ends the pass, so a caller that ignores the result ends it at once.
    h.templatePass = [] { return std::shared_ptr<void>(std::make_shared<TemplatePassScope>()); };
    // Takes the value to hold, so a caller can also switch the flag off for a nested stretch by
    // passing false.
    h.savedGameFields = [](bool savedGame) {
        return std::shared_ptr<void>(
            std::make_shared<entityfiles::FlagScope>(entityfiles::savedGameStreaming(), savedGame));
    };
    h.loadTemplate = applyMissionTemplate;
    h.fileCache = [] { return std::shared_ptr<void>(std::make_shared<entityfiles::TemplateCacheScope>()); };
    h.markReachable = [](Entity& entity) { entity.markReachable(); };
    h.writeFieldValues = [](Entity& entity, BOStream& out) { return entity.writeFieldValues(out); };

    h.placeAtPoint = [](Entity& entity, const Vector3& at) { entity.placeAtPoint(at); };
    h.updateMapCells = [](Entity& entity) { entity.updateMapCells(); };
    h.updateDirectionFrame = [](Entity& entity) { entity.updateDirectionFrame(); };
    h.attitude = [](Entity& entity, EntityHandle other) { return entity.getAttitude(other); };
    h.testVisibility = [](Entity& entity, EntityHandle target, bool senseClose, bool ignoreHidden) {
        return entity.testVisibility(target, senseClose, ignoreHidden);
    };
    h.isIdleWithPlainUpdate = [](const Entity& entity, const Entity& plain) {
        return entity.isIdleWithPlainUpdate(plain);
    };
    h.sayText = [](Entity& entity, const String& text, const Color& colour) { entity.sayText(text, colour); };
    h.displayName = entityDisplayName;
    h.reportReasonKey = reportReasonKey;
    h.reportResult = [](ActionResult& result, EntityHandle focusCharacter) { result.report(focusCharacter); };

    // A null pointer or an entity of another class gives null, so the caller must test the answer,
    // not the argument.
    h.asLight = [](Entity* entity) { return dynamic_cast<Light*>(entity); };
    h.asSpawnPoint = [](Entity* entity) { return dynamic_cast<SpawnPoint*>(entity); };
    h.makeSpawnPoint = [](const String& type, const Vector3& at) -> Entity* {
        SpawnPoint* point = SpawnPoint::createRegistered();
        // Nothing has been set up yet at this point, so a refused point needs no undoing.
        if (point == nullptr) return nullptr;
        point->type = type;
        point->setWorldPosition(at);
        // On the map like a mission's own spawn point, so the mission's end takes it down as one.
        point->position = Integer3(static_cast<std::int32_t>(at.x * 4.0f), static_cast<std::int32_t>(at.y * 4.0f),
                                   static_cast<std::int32_t>(at.z * 4.0f));
        // The box is one cell wide each way, at four cells to a world unit. A point at (2.5, 0,
        // 3.3) gets position (10, 0, 13) and far corner (11, 1, 14). The casts cut toward zero, so
        // -0.3 becomes cell -1, not -2.
        point->farCorner = point->position + Integer3(1, 1, 1);
        // Runs last, once both corners hold their final values.
        point->updateMapCells();
        return point;
    };
    h.lightShinesIn = [](const Light& light, std::uint16_t periods) { return light.shinesIn(periods); };
    h.lightBounds = [](const Light& light, Vector3& minimum, Vector3& maximum) { light.getBounds(minimum, maximum); };
    h.vehicleCrew = [](Entity& entity, bool keepSeats, EntityHandleList& crew) {
        auto* vehicle = dynamic_cast<Vehicle*>(&entity);
        // For an entity that is no vehicle the crew list is left as the caller passed it; only the
        // false answer tells.
        if (vehicle == nullptr) return false;
        // Both branches replace the whole list: with keepSeats the occupants are only listed,
        // without it the list is what releaseAll hands back.
        crew = keepSeats ? vehicle->getOccupantHandles() : vehicle->releaseAll();
        return true;
    };
    return h;
}

}  // namespace

// Every program that links this library keeps this object (the library's
// link options name the flag), so the World finds its entity hooks before
// main runs.
extern "C" {
// The lambda runs for its side effect, and the value is true once the hooks are set. C linkage
// keeps the name unmangled, so link options can spell it as it stands here.
bool qelEntityWorldHooksInstalled = [] {
    setWorldEntityHooks(entityLibraryWorldHooks());
    return true;
}();
}

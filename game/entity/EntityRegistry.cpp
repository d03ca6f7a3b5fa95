#include "game/entity/EntityRegistry.h"

#include <cstdint>
#include <map>

#include "engine/map/MapObjectCore.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityStream.h"
#include "game/entity/LinkHack.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/WayPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/SentryAI.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/Armour.h"
#include "game/entity/collectable/CaptureItem.h"
#include "game/entity/collectable/Consumable.h"
#include "game/entity/collectable/GenericItem.h"
#include "game/entity/collectable/ReadableItem.h"
#include "game/entity/collectable/SkillKit.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/VehicleController.h"
#include "game/entity/collectable/VehicleWeapon.h"
#include "game/entity/collectable/Weapon.h"
#include "game/entity/unusable/Breakable.h"
#include "game/entity/unusable/CombatFX.h"
#include "game/entity/unusable/Deathtrap.h"
#include "game/entity/unusable/EffectSpawn.h"
#include "game/entity/unusable/Light.h"
#include "game/entity/unusable/Overlay.h"
#include "game/entity/unusable/Physics.h"
#include "game/entity/unusable/Radiation.h"
#include "game/entity/unusable/Scenary.h"
#include "game/entity/unusable/ScenaryDrift.h"
#include "game/entity/unusable/Sneak.h"
#include "game/entity/unusable/StateBreakable.h"
#include "game/entity/unusable/Unusable.h"
#include "game/entity/usable/Alarm.h"
#include "game/entity/usable/Container.h"
#include "game/entity/usable/Door.h"
#include "game/entity/usable/Inventory.h"
#include "game/entity/usable/PowerNode.h"
#include "game/entity/usable/RotatingDoor.h"
#include "game/entity/usable/Switch.h"
#include "game/entity/usable/Usable.h"
#include "game/entity/vehicle/Vehicle.h"

namespace {

struct Registry {
    std::vector<Entity::ClassType*> classes;
    std::map<String, std::int32_t> byName;
    std::vector<String> nameTable;
    /// Changes whenever the classes do, so answers kept from before are dropped.
    std::uint32_t generation = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

std::int32_t registerEntityClass(Entity::ClassType* type) {
    Registry& r = registry();
    if (type == nullptr) return -1;
    const String name = type->getClassName();
    const auto index = static_cast<std::int32_t>(r.classes.size());
    if (!r.byName.emplace(name, index).second) {
        reportWarning("game/entity/entity_registry", 0, "entity class %s is registered already", name.c_str());
        return -1;
    }
    r.classes.push_back(type);
    ++r.generation;
    return static_cast<std::int32_t>(r.classes.size());
}

std::int32_t findEntityClassIndex(const String& name) {
    const Registry& r = registry();
    const auto found = r.byName.find(name);
    return found == r.byName.end() ? -1 : found->second;
}

Entity::ClassType* entityClassAt(std::int32_t index) {
    const Registry& r = registry();
    if (index < 0 || static_cast<std::size_t>(index) >= r.classes.size()) return nullptr;
    return r.classes[static_cast<std::size_t>(index)];
}

std::int32_t entityClassCount() { return static_cast<std::int32_t>(registry().classes.size()); }

void buildEntityClassNameTable() {
    Registry& r = registry();
    r.nameTable.resize(r.classes.size());
    for (std::size_t i = 0; i < r.classes.size(); ++i) r.nameTable[i] = r.classes[i]->getClassName();
}

std::vector<String>& entityClassNameTable() { return registry().nameTable; }

namespace {

/// A class index kept with the very text it was found for (held, so never
/// changed or reused), the registry and the case mode of name comparisons as
/// they were: saves and loads ask for the same few classes once per entity.
struct KeptClassIndex {
    String name;
    std::uint32_t generation = 0;
    decltype(String::caseSensitivity) caseMode{};
    std::int32_t index = -1;

    bool answers(const String& asked) const {
        return generation == registry().generation && caseMode == String::caseSensitivity &&
               name.c_str() == asked.c_str();
    }
    static KeptClassIndex lookUp(const String& asked) {
        return {asked, registry().generation, String::caseSensitivity, findEntityClassIndex(asked)};
    }
};

/// The class index of a class being written.
std::int32_t classIndexForWriting(const String& name) {
    static constexpr std::size_t kKept = 64;
    thread_local KeptClassIndex answers[kKept];
    KeptClassIndex& kept = answers[(reinterpret_cast<std::uintptr_t>(name.c_str()) / 16) % kKept];
    if (!kept.answers(name)) kept = KeptClassIndex::lookUp(name);
    return kept.index;
}

}  // namespace

bool writeEntityByClassIndex(BOStream& out, EntityHandle handle) {
    Entity* entity = handle.resolve();
    if (entity == nullptr || entity->tileId == 0 || handle.index == 0) {
        out.writeUShort(kNoEntityClass);
        return !out.failed();
    }
    const std::int32_t index = classIndexForWriting(entity->getClassType().sharedClassName());
    if (index < 0) return false;
    out.writeUShort(static_cast<std::uint16_t>(index));
    if (out.failed()) return false;
    return entity->writeStream(out, false);
}

namespace {

/// The class index of a file's class name table entry.
std::int32_t classIndexOfStored(const std::vector<String>& names, std::uint16_t stored) {
    thread_local std::vector<KeptClassIndex> answers;
    if (stored >= names.size()) return -1;
    const String& name = names[stored];
    if (stored < answers.size() && answers[stored].answers(name)) return answers[stored].index;
    const KeptClassIndex found = KeptClassIndex::lookUp(name);
    // Only as many entries as there are classes are kept: a damaged table may be far longer.
    if (stored < registry().classes.size() * 2 + 16) {
        if (stored >= answers.size()) answers.resize(std::size_t{stored} + 1);
        answers[stored] = found;
    }
    return found.index;
}

}  // namespace

bool readEntityByClassIndex(BIStream& in, Entity*& out, std::uint16_t tableIndex) {
    out = nullptr;
    std::uint16_t stored = 0;
    in.readUShort(stored);
    if (in.failed()) return false;
    return readEntityOfStoredClass(in, out, stored, tableIndex);
}

bool readEntityOfStoredClass(BIStream& in, Entity*& out, std::uint16_t stored, std::uint16_t tableIndex) {
    out = nullptr;
    if (stored == kNoEntityClass) return true;
    const std::int32_t index = classIndexOfStored(entityClassNameTable(), stored);
    if (index < 0) {
        // Skipped by its record sizes, so the entities after it still read.
        EntityStream::skipBlock(in);
        return false;
    }
    Entity::ClassType* type = entityClassAt(index);
    Entity* entity = type->create(false);
    entity->tileId = tableIndex;
    // Made with its defaults; with the slot known, only the handle is new
    // where setting them again would change nothing else.
    if (type->plainDefaults()) {
        entity->setHandleFromSlot();
    } else {
        entity->initDefaults();
    }
    entity->uniqueId = MapObjectCore::newUniqueId();
    if (!entity->readStream(in, false)) {
        // Never filed in the table: removing it would name whatever holds
        // the slot, so it is destroyed here.
        entity->destroyAndDelete(Entity::kFreeMemory);
        return false;
    }
    out = entity;
    return true;
}

void registerEntityClasses() {
    Entity::ClassType* const classes[] = {
        &LinkHack::classType(), &Controller::classType(), &SentryAI::classType(), &Actor::classType(),
        &SpawnPoint::classType(), &BaseAI::classType(), &Inventory::classType(),
        // Items.
        &Collectable::classType(), &Armour::classType(), &GenericItem::classType(), &Keys::classType(),
        &CaptureItem::classType(), &CaptureInvItem::classType(), &Sneak::classType(), &Weapon::classType(),
        &Ammo::classType(), &Trap::classType(), &TrapTrigger::classType(),
        // Scenery.
        &Breakable::classType(),
        // Consumables, kits and readable items.
        &Consumable::classType(), &Lockpick::classType(), &RepairObject::classType(), &SkillConsumable::classType(),
        &Book::classType(), &Datashard::classType(), &Geiger::classType(),
        // Usable objects.
        &Usable::classType(), &Door::classType(), &Switch::classType(), &ScienceSwitch::classType(),
        &PowerNode::classType(), &RotatingDoor::classType(),
        // Projectiles and effects.
        &Unusable::classType(),
        // Item holders placed on the map.
        &Container::classType(),
        // Route points, alarms and radiation zones.
        &WayPoint::classType(), &Alarm::classType(), &Radiation::classType(),
        // Lights and death traps.
        &Light::classType(), &Deathtrap::classType(),
        // Bodies thrown through the air, and what attacks show.
        &Physics::classType(), &CombatFX::classType(),
        // Overlays, scenery, switchable breakables, effect spawners, drifting scenery.
        &Overlay::classType(), &Scenary::classType(), &StateScenary::classType(), &StateBreakable::classType(),
        &EffectSpawn::classType(), &ScenarySpawn::classType(), &ScenaryMove::classType(),
        // Vehicles and the controls their drivers hold.
        &Vehicle::classType(), &VehicleController::classType(),
        // Vehicle turrets.
        &VehicleWeapon::classType()};
    // Classes are only ever appended: stored class indices keep their meaning.
    for (Entity::ClassType* type : classes) {
        if (findEntityClassIndex(type->getClassName()) < 0) registerEntityClass(type);
    }
    installCombatEffects();
}

void resetEntityRegistryForTests() {
    Registry& r = registry();
    r.classes.clear();
    r.byName.clear();
    r.nameTable.clear();
    ++r.generation;
}

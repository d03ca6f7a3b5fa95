// Entity construction, class object, lifecycle (start, update, removal),
// attachment bookkeeping, the entity's own random sequence and destruction.

#include "game/entity/Entity.h"

#include <algorithm>
#include <type_traits>

#include "engine/map/MapSearch.h"
#include "game/entity/EntityLibraryHooks.h"
#include "game/world/World.h"

// ---- Class object and factories ---------------------------------------------

Entity* Entity::ClassType::create(bool registered) { return registered ? createRegistered() : createUnregistered(); }
String Entity::ClassType::getClassName() { return String("Entity"); }
std::int32_t Entity::ClassType::getClassFlags() { return 0; }

bool Entity::ClassType::plainDefaults() { return false; }

const String& Entity::ClassType::sharedClassName() {
    if (sharedClassName_.empty()) sharedClassName_ = getClassName();
    return sharedClassName_;
}

const String& Entity::initialText(InitialText which) {
    static const String texts[] = {String("Entity"), String("Object"), String("None")};
    return texts[which];
}

Entity::ClassType& Entity::classType() {
    static ClassType type;
    return type;
}

Entity::ClassType& Entity::getClassType() { return classType(); }

// The first entity brings the framework's answers to the libraries below it.
Entity::Entity() { installEntityLibraryHooks(); }

Entity::~Entity() = default;

// Copy-assignment would write the position of an entity in a table past its
// slot's copy (and take the other's slot index): entities are never assigned.
static_assert(!std::is_copy_assignable_v<Entity>);

void Entity::positionChanged() {
    if (theWorld != nullptr) theWorld->followPosition(tileId, this, worldPosition());
}

Entity* Entity::setUpNewEntity(Entity* entity, ClassType& type, bool registered) {
    entity->className = type.sharedClassName();
    entity->initDefaults();
    if (registered && (theWorld == nullptr || !theWorld->registerEntity(entity))) {
        entity->destroyAndDelete(kFreeMemory);
        return nullptr;
    }
    return entity;
}

Entity* Entity::createUnregistered() { return createOfClass<Entity>(classType(), false); }

Entity* Entity::createRegistered() { return createOfClass<Entity>(classType(), true); }

void Entity::destroyAndDelete(std::uint32_t flags) {
    if ((flags & kFreeMemory) != 0) {
        delete this;
    } else {
        this->~Entity();
    }
}

// ---- Defaults and start ---------------------------------------------------------

void Entity::setHandleFromSlot() {
    ownHandle = EntityHandle::of(this);
    if (tileId == 0) ownHandle.clear();
}

void Entity::initDefaults() {
    BaseEntity::initDefaults();
    setHandleFromSlot();
    templateApplied = false;
    doFadeDest = false;
    nextGameThink = 0;
    playerIndex = 0;
    seed = 0;
    saveNumber = -1;
    gsid = 0;
    xpflag = false;
    tickSelected = false;
    mapFlags = 0;
    nextEngineThink = 0.0f;
    pendingSoundEvent = -1;
    frameShown = false;
    renderFlags = static_cast<std::uint8_t>(renderFlags & ~1u);
    lightCacheTick = -1;
    lightLevel = 1.0f;
    overlay.clear();
    vehicle.clear();
    broken = false;
}

void Entity::start() {
    if (!deleted && !tagName.empty() && theWorld != nullptr) {
        // setTagName may have filed the entity already: it is filed once.
        theWorld->removeTagName(tagName, ownHandle);
        theWorld->addTagName(tagName, ownHandle);
    }
    if (trapLink.index != 0 && trapLink.peek() != nullptr && trapLink.peek() != theWorld->getNullEntity()) {
        trapLink.resolve()->linkTrigger(EntityHandle(), ownHandle, 0);
    }
}

// ---- Per tick ----------------------------------------------------------------------

void Entity::update() {
    if (theWorld == nullptr) return;
    if (nextEngineThink != 0.0f && !(nextEngineThink > theWorld->nextTickTime)) {
        nextEngineThink = 0.0f;
        think();
    }
    // The timer is not cleared: onTimer moves or clears it, or it fires again next tick.
    if (nextGameThink != 0 && nextGameThink <= theWorld->gameClock) onTimer();
    // An entity that is to disappear goes at its next tick. Whether the map
    // shows it is the drawing's business: a run that draws and its replay,
    // which does not, must remove it at the same tick.
    if (doFadeDest) remove();
}

// ---- Removal ----------------------------------------------------------------------

void Entity::removeDeferred() {
    if (theWorld != nullptr && theWorld->multiplayer != 0) {
        remove();
    } else {
        doFadeDest = true;
    }
}

void Entity::remove() {
    if (deleted || removing || theWorld == nullptr) return;
    // Attachments may point back (a character and its brain are attached to
    // each other): the flag makes each entity's removal run once.
    removing = true;
    EntityHandleList attachments;
    collectAttached(attachments);
    for (EntityHandle& handle : attachments) handle.resolve()->remove();
    theWorld->removeTagName(tagName, ownHandle);
    MapManager& map = theWorld->map;
    if (map.getRender() != nullptr) map.invalidateObject(this);
    map.removeObject(this);
    EntityHandle self = ownHandle;
    theWorld->queueEntityDeletion(self);
    removing = false;
}

void Entity::destroyTouching() {
    if (deleted || theWorld == nullptr) return;
    ListCollision search;
    search.setBox(Box3(position.x, position.y, position.z, farCorner.x, farCorner.y, farCorner.z).ordered());
    searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    for (MapObjectCore* object : search.results) {
        if (object->isTileInstance()) continue;
        static_cast<Entity*>(static_cast<MapEntity*>(object))->removeNow(String("explode"));
    }
}

// ---- Attachments ---------------------------------------------------------------------

void Entity::collectAttached(EntityHandleList& list) {
    if (attached.index != 0 && theWorld != nullptr && theWorld->lookup(attached) != theWorld->getNullEntity()) {
        list.push_back(attached);
    }
}

void Entity::markReachable() {
    reachable = true;
    EntityHandleList attachments;
    collectAttached(attachments);
    for (EntityHandle& handle : attachments) {
        Entity* entity = handle.resolve();
        if (entity != nullptr && !entity->reachable) entity->markReachable();
    }
}

bool Entity::isAttached(EntityHandle handle) {
    if (handle.index == 0 || theWorld == nullptr || theWorld->lookup(handle) == theWorld->getNullEntity()) {
        return false;
    }
    EntityHandleList attachments;
    collectAttached(attachments);
    return std::find(attachments.begin(), attachments.end(), handle) != attachments.end();
}

// ---- Random sequence -------------------------------------------------------------------

Random& Entity::getRandom() {
    static Random withoutWorld;
    Random& generator = theWorld != nullptr ? theWorld->getRandom() : withoutWorld;
    seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(seed) + tileId);
    generator.seed = static_cast<std::uint32_t>(seed);
    return generator;
}

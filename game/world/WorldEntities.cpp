// The entity table: registration, removal requests, the flush at the end of
// a tick, whole-table operations, queries, save numbers, and the handle
// look-ups.

#include <algorithm>

#include "engine/map/MapSearch.h"
#include "engine/report/ErrorReporter.h"
#include "game/entity/Entity.h"
#include "game/entity/HeldField.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

// ---- Handles ----------------------------------------------------------------

Entity* EntityHandle::resolve() {
    if (theWorld == nullptr) return nullptr;
    Entity* entity = theWorld->lookup(*this);
    // A handle that ends at the null entity is wiped in place, which is why this method is not
    // const. The caller still receives the null entity, and gets nullptr when no World is current.
    if (entity == theWorld->getNullEntity()) clear();
    return entity;
}

// The same look-up as resolve, but a stale handle keeps its index and serial.
Entity* EntityHandle::peek() const { return theWorld != nullptr ? theWorld->lookup(*this) : nullptr; }

EntityHandle& EntityHandle::setFromEntity(const Entity* entity) {
    if (entity == nullptr) return clear();
    index = entity->tileId;
    serial = 0;
    // With no current World, or with an index past the table's end, the handle keeps serial 0.
    if (theWorld != nullptr && index < theWorld->table().size()) serial = theWorld->table()[index].serial;
    return *this;
}

EntityHandle World::handleOfSlot(std::size_t index) const {
    if (index >= entityTable.size()) return EntityHandle();
    return EntityHandle{static_cast<std::uint16_t>(index), entityTable[index].serial};
}

// ---- Registration and removal ----------------------------------------------

std::uint8_t EntityTableSlot::actorKindOf(Entity& entity) {
    // The slot's copy of the kind is written at registration. An entity whose answer can change is
    // marked kAskActor, since a stored yes or no could go stale.
    if (entity.isActorAnswerChangeable()) return kAskActor;
    return entity.isActor() ? kActor : kNotActor;
}

bool World::growTable() {
    // A World never reset (or after endMission) has no slot 0 yet: the null
    // entity takes it before anything is registered, so 0:0 names no entity.
    if (entityTable.empty()) resetNullEntity();
    const std::size_t size = entityTable.size();
    if (size >= kMaxTableSize) return false;
    // The size doubles, but is at least kInitialTableSize and at most kMaxTableSize. The resize
    // may move the slots, so a reference into the table must not be held across this call.
    std::size_t grown = size * 2 < kInitialTableSize ? kInitialTableSize : size * 2;
    grown = std::min(grown, kMaxTableSize);
    entityTable.resize(grown);
    nearbyFiled_ = false;
    helditems::touch();
    // Chained from the top down, so the list runs upwards from the first new slot.
    for (std::size_t i = grown; i-- > size;) {
        // An empty slot points at the null entity, not at nullptr, because the passes over the
        // table compare with nullEntity. If 100 slots grow to 200, slot 199 links to the old head,
        // slot 100 links to 101, and the head ends at 100.
        entityTable[i] = EntityTableSlot{nullEntity, freeSlotHead, 0, true, EntityTableSlot::kNotActor, Vector3()};
        freeSlotHead = static_cast<std::uint16_t>(i);
    }
    return true;
}

bool World::registerEntity(Entity* entity) {
    if (entity == nullptr) return false;
    // Head 0 means that the free list is empty. It can stand for that because slot 0 belongs to
    // the null entity and is not handed out.
    if (freeSlotHead == 0 && !growTable()) {
        reportWarning("game/world/world-entities", 140, "entity table full: %s not registered",
                      entity->className.c_str());
        return false;
    }
    if (freeSlotHead >= entityTable.size()) {
        reportFatal("game/world/world-entities", 150, "Invalid entity allocation index");
        return false;
    }
    const std::uint16_t index = freeSlotHead;
    // Taken after growTable, whose resize would leave an earlier reference dangling.
    EntityTableSlot& slot = entityTable[index];
    entity->tileId = index;
    freeSlotHead = slot.nextFree;
    slot.nextFree = 0;
    slot.entity = entity;
    slot.position = entity->worldPosition();
    // No handle filed by x names a newcomer: its moves bound nothing.
    slot.filedX = EntityTableSlot::kUnfiled;
    slot.asleep = false;
    slot.actorKind = EntityTableSlot::actorKindOf(*entity);
    helditems::touch();
    // Registration leaves the serial as it is. It steps once when removal is queued and once on
    // release, so a slot filled at serial 5 and removed that way goes to its next entity at serial
    // 7.
    entity->ownHandle = EntityHandle{index, slot.serial};
    return true;
}

void World::queueEntityDeletion(EntityHandle& handle) {
    Entity* entity = lookup(handle);
    // A handle that names nothing ends at the null entity and is ignored. The deleted flag keeps
    // an entity from being queued twice, which would free it twice.
    if (entity == nullEntity || handle.index == 0 || entity->deleted) return;
    pendingDeletions.push_back(entity);
    entity->deleted = true;
    // A serial that wraps makes old handles name the slot again: the nearby filing may not hold.
    if (++entityTable[handle.index].serial == 0) nearbyFiled_ = false;
    helditems::touch();
}

void World::flushDeletedEntities() {
    // Entities lie far apart in memory: the ones deleted next are fetched while this one goes.
    constexpr std::size_t kFetchAhead = 8;
    // The queue is tested afresh on each turn, so a removal queued while another entity is being
    // destroyed goes in the same flush.
    while (!pendingDeletions.empty()) {
        if (pendingDeletions.size() > kFetchAhead) {
            // Index 8 is the ninth in line and reaches the front after eight more turns. The
            // prefetches are hints and change no result.
            const Entity* ahead = pendingDeletions[kFetchAhead];
            __builtin_prefetch(ahead);
            __builtin_prefetch(&ahead->className);
        }
        Entity* entity = pendingDeletions.front();
        pendingDeletions.pop_front();
        // This has to come before the release, which frees the entity the map is asked to replace.
        map.replaceObject(entity, nullEntity);
        releaseEntitySlot(entity);
    }
}

void World::releaseEntitySlot(Entity* entity) {
    if (entity == nullptr || entity == nullEntity || entity->tileId == 0) return;
    // Copied out first, because the entity's memory is gone after destroyAndDelete.
    const std::uint16_t index = entity->tileId;
    entity->destroyAndDelete(Entity::kFreeMemory);
    if (index >= entityTable.size()) return;
    EntityTableSlot& slot = entityTable[index];
    slot.entity = nullEntity;
    slot.asleep = true;
    slot.actorKind = EntityTableSlot::kNotActor;
    if (++slot.serial == 0) nearbyFiled_ = false;
    helditems::touch();
    // The slot goes on the front of the list, so the last one freed is the first reused: after 5
    // and then 9 are released, the next registration takes 9 and the one after it 5.
    slot.nextFree = freeSlotHead;
    freeSlotHead = index;
}

World::FreeSlots World::freeSlots() const {
    FreeSlots state;
    state.tableSize = entityTable.size();
    std::vector<bool> seen(entityTable.size(), false);
    // The list is in the order registration would hand the slots out. The seen marks end the walk
    // if the chain ever loops back on itself.
    for (std::size_t index = freeSlotHead; index != 0 && index < entityTable.size() && !seen[index];
         index = entityTable[index].nextFree) {
        seen[index] = true;
        state.list.push_back(EntityHandle{static_cast<std::uint16_t>(index), entityTable[index].serial});
    }
    return state;
}

// Rebuilds the free list in the wanted order and returns the state from before, in the same form,
// so it can be passed back in later. Slots holding an entity keep their place and their serial.
World::FreeSlots World::replaceFreeSlots(const FreeSlots& wanted) {
    FreeSlots replaced = freeSlots();
    if (wanted.tableSize > entityTable.size() && wanted.tableSize <= kMaxTableSize) {
        for (std::size_t i = entityTable.size(); i < wanted.tableSize; ++i)
            entityTable.push_back(EntityTableSlot{nullEntity, 0, 0, true, EntityTableSlot::kNotActor, Vector3()});
    } else if (wanted.tableSize > 0 && wanted.tableSize < entityTable.size() &&
               std::all_of(entityTable.begin() + static_cast<std::ptrdiff_t>(wanted.tableSize), entityTable.end(),
                           [this](const EntityTableSlot& slot) { return slot.entity == nullEntity; })) {
        // The table is cut only when every slot beyond the wanted size is empty. Otherwise it
        // keeps its size and the extra free slots are chained behind the wanted ones.
        entityTable.resize(wanted.tableSize);
    }
    std::vector<bool> placed(entityTable.size(), false);
    std::vector<std::uint16_t> order;
    const auto take = [&](const EntityHandle& slot, bool withSerial) {
        // Slot 0, slots out of range, occupied slots and slots already taken are passed over, so
        // no slot enters the chain twice.
        if (slot.index == 0 || slot.index >= entityTable.size() || placed[slot.index] ||
            entityTable[slot.index].entity != nullEntity)
            return;
        placed[slot.index] = true;
        // With the wanted serial restored, the next entity in this slot gets the handle that the
        // recorded state would have given it.
        if (withSerial) entityTable[slot.index].serial = slot.serial;
        order.push_back(slot.index);
    };
    for (const EntityHandle& slot : wanted.list) take(slot, true);
    for (const EntityHandle& slot : replaced.list) take(slot, false);
    // Free slots on no list (a grown table's) end it, lowest first.
    for (std::size_t i = 1; i < entityTable.size(); ++i)
        take(EntityHandle{static_cast<std::uint16_t>(i), entityTable[i].serial}, false);
    freeSlotHead = 0;
    // Linked from the back so that the head ends on the first entry: for the order 4, 7, 2, slot 2
    // links to 0, 7 to 2, 4 to 7, and the head is 4.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        entityTable[*it].nextFree = freeSlotHead;
        freeSlotHead = *it;
    }
    // Serials changed: the nearby filing may name them.
    nearbyFiled_ = false;
    helditems::touch();
    return replaced;
}

// ---- Whole table ------------------------------------------------------------

void World::resetNullEntity() {
    // Every tick ends here. No handle reaches slot 0 or the null entity, so
    // no carried weight reads what is reset: the held-item count stays.
    const std::uint64_t held = helditems::epoch();
    nullEntity->initDefaults();
    nullEntity->className = "nullEntity";
    nullEntity->tileId = 0;
    nullEntity->ownHandle = EntityHandle();
    // Code that skips deleted entities, such as findEntityById, thereby skips the null entity too.
    nullEntity->deleted = true;
    if (entityTable.empty()) entityTable.resize(1);
    entityTable[0] = EntityTableSlot{nullEntity, 0, 0, false, EntityTableSlot::kNotActor, nullEntity->worldPosition()};
    helditems::changes = held;
}

void World::clearEntityTable() {
    nearbyFiled_ = false;
    freeSlotHead = 0;
    // This drops the slots without destroying what they hold, so destroyAllEntities has to run
    // first, as in resetEntities. It also creates slot 0 when the table was empty.
    entityTable.resize(1);
    helditems::touch();
    resetNullEntity();
}

void World::destroyAllEntities() {
    // Removals queue in the current World: while this one tears its table down it must be that World.
    const CurrentWorld current(this);
    for (std::size_t i = 1; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        // Entities off the map wait for the second pass. Whatever is still in the table after the
        // flush was not taken along by anything on the map.
        if (entity != nullEntity && entity->isOnMap()) entity->remove();
    }
    flushDeletedEntities();
    for (std::size_t i = 1; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        if (entity == nullEntity) continue;
        // Removing an entity that is attached to nothing and off the map is
        // only reached here: the mission forgot it.
        worldLog("Leak: %d x <%s> %s", std::max(1, static_cast<int>(entity->getCount())), entity->className.c_str(),
                 entity->displayName.c_str());
        entity->remove();
    }
    // The entities must be flushed before the table is cleared, because their release still writes
    // to the slots.
    flushDeletedEntities();
    entityTable.clear();
    nearbyFiled_ = false;
    helditems::touch();
    freeSlotHead = 0;
}

void World::resetEntities() {
    destroyAllEntities();
    clearEntityTable();
    // destroyAllEntities made this World current only until it returned, so it is set again for
    // the control changes below.
    const CurrentWorld current(this);
    for (Player& player : players) {
        if (!player.isComputer()) continue;
        // Leaving Computer and coming back makes the lost controller again.
        player.setControlType(Player::Uncontrolled);
        player.setControlType(Player::Computer);
    }
}

// ---- Queries ----------------------------------------------------------------

std::int32_t World::countEntities() const {
    std::int32_t count = 0;
    // An entity queued for removal still counts until the flush empties its slot.
    for (const EntityTableSlot& slot : entityTable) count += slot.entity != nullEntity ? 1 : 0;
    return count;
}

void World::collectAllEntities(EntityHandleList& out) const {
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        // Handles are appended and the list is not cleared first. Entities waiting for the flush
        // are included, under their slot's present serial.
        if (entityTable[i].entity != nullEntity) out.push_back(handleOfSlot(i));
    }
}

EntityHandle World::findEntityById(std::int32_t id) const {
    for (std::size_t i = 0; i < entityTable.size(); ++i) {
        const Entity* entity = entityTable[i].entity;
        if (entity != nullptr && !entity->deleted && entity->uniqueId == id) return handleOfSlot(i);
    }
    return EntityHandle();
}

EntityHandle World::singlePlayerLeader() const {
    if (multiplayer != 0 || players.size() < 2 || !players[1].isHuman()) return EntityHandle();
    return firstLivingMember(players[1]);
}

EntityHandle World::firstLivingMember(const Player& player) const {
    // The loop has no upper bound: it ends at the first null handle. Members that are gone, dead
    // or not actors are skipped and do not end the search.
    for (std::int32_t i = 0;; ++i) {
        const EntityHandle member = player.getMemberHandle(i);
        if (member.isNull()) return EntityHandle();
        Entity* entity = member.index == 0 ? nullptr : lookup(member);
        if (entity == nullptr || entity == nullEntity || entity->deleted) continue;
        if (entity->isActor() && entity->isAlive()) return member;
    }
}

EntityHandle World::findNextEntityWithSameName(EntityHandle handle) const {
    const Entity* entity = lookup(handle);
    const std::size_t size = entityTable.size();
    if (size == 0) return EntityHandle();
    const std::size_t start = entity->tileId;
    for (std::size_t step = 1; step <= size; ++step) {
        // The search wraps round and reaches the starting slot last: from slot 3 of 5 it visits 4,
        // 0, 1, 2, 3. An entity with a unique name therefore gets its own handle back.
        const std::size_t i = (start + step) % size;
        const Entity* candidate = entityTable[i].entity;
        if (candidate != nullEntity && candidate->className == entity->className) return handleOfSlot(i);
    }
    return EntityHandle();
}

bool World::boxOnExitGrid(const Box3& box, std::int32_t* stamp) {
    ListCollision search;
    search.setBox(box);
    search.includeEthereal = 1;
    search.includeTrellis = 1;
    // Copied out before the search runs, so the entity tested by isEntityObstructed carries this
    // search's stamp while it goes on.
    if (stamp != nullptr) *stamp = search.stamp;
    map.runSearch(search);
    for (const MapObjectCore* object : search.results) {
        // A tile instance carries the blocking bit by being one: the exit grids
        // are floor tiles, and no map file stores the bit for them.
        const bool blocks = (object->collisionFlags & 1) != 0 || object->isTileInstance();
        if (blocks && (object->flags & 0x100) != 0) return true;
    }
    return false;
}

bool World::isEntityObstructed(EntityHandle handle) {
    Entity* entity = lookup(handle);
    if (entity == nullEntity) return false;
    // The box starts 3 units below the entity's position, so the floor beneath it is searched as
    // well.
    Box3 box(entity->position.x, entity->position.y - 3, entity->position.z, entity->farCorner.x, entity->farCorner.y,
             entity->farCorner.z);
    return boxOnExitGrid(box, &entity->searchStamp);
}

bool World::isExitGridPoint(const Vector3& point) {
    // The finite checks must come before the casts, as converting NaN or infinity to an integer is
    // undefined.
    if (exitGridsOn == 0 || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
    // Map cells are a quarter of a world unit. Floor keeps negative points in the right cell: -1.3
    // becomes -5.2 and then -6, where a bare cast would give -5.
    const auto x = static_cast<std::int32_t>(std::floor(point.x * 4.0f));
    const auto y = static_cast<std::int32_t>(std::floor(point.y * 4.0f));
    const auto z = static_cast<std::int32_t>(std::floor(point.z * 4.0f));
    return boxOnExitGrid(Box3(x, y - 3, z, x + 1, y + 1, z + 1), nullptr);
}

void World::collectTagNames(std::vector<String>& out) const {
    for (const EntityTableSlot& slot : entityTable) {
        const Entity* entity = slot.entity;
        if (entity == nullEntity || entity->tagName.empty()) continue;
        // Tags that differ only in case count as one, and the first spelling stays. Names already
        // in the list on entry are compared too.
        const bool known = std::any_of(out.begin(), out.end(),
                                       [entity](const String& tag) { return tag.compareNoCase(entity->tagName) == 0; });
        if (!known) out.push_back(entity->tagName);
    }
}

// ---- Save numbers -------------------------------------------------------------

void World::addStreamEntity(EntityHandle handle) {
    const Entity* entity = lookup(handle);
    // An entity that cannot be found is still stored, as 0, so that later entries keep their
    // numbers.
    streamEntities.push_back(entity == nullEntity ? 0u : entity->tileId);
}

EntityHandle World::lookupStreamEntity(std::int32_t number) const {
    if (number <= 0 || static_cast<std::size_t>(number) >= streamEntities.size()) return EntityHandle();
    const std::uint32_t index = streamEntities[static_cast<std::size_t>(number)];
    // The slot may have been emptied since it was numbered. If it has been refilled, the handle
    // names its present holder.
    if (index == 0 || index >= entityTable.size() || entityTable[index].entity == nullEntity) return EntityHandle();
    return handleOfSlot(index);
}

// ---- Tag index ----------------------------------------------------------------

void EntityTagIndex::add(const String& tag, EntityHandle handle) {
    if (tag.empty()) return;
    const Entries::iterator added = entries_.emplace(tag, handle);
    // The iterator is kept under tag and raw handle, so remove can erase the entry without walking
    // all those with the same tag.
    positions_[{tag, handle.raw()}].push_back(added);
}

void EntityTagIndex::remove(const String& tag, EntityHandle handle) {
    if (tag.empty()) return;
    // The handle must have the same raw value as when it was added, otherwise nothing is found and
    // the entry stays.
    const auto found = positions_.find({tag, handle.raw()});
    if (found == positions_.end()) return;
    // A pair added more than once has several entries, and they all go together.
    for (const Entries::iterator& at : found->second) entries_.erase(at);
    positions_.erase(found);
}

void EntityTagIndex::findAll(const String& tag, EntityHandleList& out) const {
    // Earlier contents are dropped even when the tag is empty. The handles are returned as they
    // were stored, without a check that they still name an entity.
    out.clear();
    if (tag.empty()) return;
    auto [first, last] = entries_.equal_range(tag);
    for (; first != last; ++first) out.push_back(first->second);
}

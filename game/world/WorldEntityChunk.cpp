// The entity chunk of missions and saved games: the class names in use, the
// table's size and free list, and every slot with its free-list link, serial
// and entity. Slots and serials are stored, so every handle kept elsewhere in
// the file is valid again after reading.

#include <algorithm>

#include "engine/report/ErrorReporter.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/HeldField.h"
#include "game/world/CurrentWorld.h"
#include "game/world/World.h"
#include "game/world/WorldEntityHooks.h"

namespace {

const char* const kChunkTag = "<entity_file>";
constexpr std::int32_t kChunkVersion = 3;
/// A String is at least its length word; a reference at least its header and number.
constexpr std::uint64_t kSmallestString = 4;
constexpr std::uint64_t kSmallestReference = 14;
/// How many slots ahead a pass over the table fetches the entities it reaches next.
constexpr std::size_t kFetchAhead = 8;
/// A slot's free-list link, serial and class index.
constexpr std::int32_t kSlotHeadBytes = 6;

std::uint16_t littleEndian16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

/// Progress through a phase from base to base + scale. The counters start at 1
/// and a stored live count may be anything: the value never passes the
/// phase's end, and a live count of 0 divides nothing.
std::int32_t progressOf(std::int32_t done, std::int32_t live, std::int32_t scale, std::int32_t base) {
    const std::int64_t divisor = std::max(live, 1);
    const std::int64_t value = done * static_cast<std::int64_t>(scale) / divisor + base;
    return static_cast<std::int32_t>(std::min<std::int64_t>(value, base + scale));
}

}  // namespace

bool World::writeEntities(BOStream& out, Status& status) {
    const CurrentWorld current(this);
    StreamHeader(String(kChunkTag), kChunkVersion).write(out);
    const WorldEntityHooks& hooks = worldEntityHooks();
    const std::vector<String>& names = hooks.classNameTable(true);
    out.writeUInt(static_cast<std::uint32_t>(names.size()));
    for (const String& name : names) out.writeString(name);
    flushDeletedEntities();
    if (entityTable.empty()) resetNullEntity();

    const auto size = static_cast<std::uint16_t>(entityTable.size());
    std::int32_t live = 0;
    for (std::size_t k = 1; k < entityTable.size(); ++k) live += entityTable[k].entity != nullEntity ? 1 : 0;
    out.writeUShort(size);
    out.writeUShort(static_cast<std::uint16_t>(live));
    out.writeUShort(freeSlotHead);
    std::int32_t n = 0;
    std::int32_t last = 0;
    for (std::size_t k = 1; k < entityTable.size(); ++k) {
        if (n != last) {
            status.setProgress(progressOf(n, live, 800, 200), 1000);
            last = n;
        }
        const EntityTableSlot& slot = entityTable[k];
        if (slot.entity != nullEntity) ++n;
        out.writeUShort(slot.nextFree);
        out.writeUShort(slot.serial);
        if (!hooks.writeByClassIndex(out, handleOfSlot(k))) return false;
    }
    return !out.failed();
}

bool World::readEntities(BIStream& in, bool applyTemplates, Status& status) {
    const CurrentWorld current(this);
    StreamHeader head;
    head.read(in);
    if (!(head.tag == kChunkTag)) return false;

    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kSmallestString, 0xFFFFu)) return false;
    const WorldEntityHooks& hooks = worldEntityHooks();
    std::vector<String>& names = hooks.classNameTable(false);
    names.assign(count, String());
    for (String& name : names) in.readString(name);
    if (in.failed()) return false;
    if (head.version > kChunkVersion) return readEntityReferences(in, status);
    if (head.version < 2) {
        std::uint32_t oldCount = 0;
        in.readUInt(oldCount);
        if (in.failed() || !streamlimits::countFits(in, oldCount, kSmallestString, 0xFFFFFFFFu)) return false;
        String ignored;
        for (std::uint32_t i = 0; i < oldCount && !in.failed(); ++i) in.readString(ignored);
    }
    std::uint16_t size = 0;
    in.readUShort(size);
    std::uint16_t live = size;
    if (head.version > 2) in.readUShort(live);
    std::uint16_t head16 = 0;
    in.readUShort(head16);
    // Slot 0 is always there: a table of no slots cannot be right.
    if (in.failed() || size == 0) return false;

    // The chunk replaces the table: whatever it held goes first.
    flushDeletedEntities();
    for (std::size_t i = 1; i < entityTable.size(); ++i) {
        Entity* entity = entityTable[i].entity;
        if (entity == nullptr || entity == nullEntity) continue;
        map.removeObject(entity);
        removeTagName(entity->tagName, entity->getHandle());
        entity->destroyAndDelete(Entity::kFreeMemory);
    }
    entityTable.assign(size, EntityTableSlot{nullptr, 0, 0, false, EntityTableSlot::kNotActor, Vector3()});
    nearbyFiled_ = false;
    helditems::touch();
    freeSlotHead = head16;
    resetNullEntity();

    const std::int32_t scale = applyTemplates ? 400 : 800;
    std::int32_t n = 1;
    std::int32_t last = 1;
    for (std::size_t j = 1; j < size && !in.failed(); ++j) {
        if (n != last) {
            status.setProgress(progressOf(n, live, scale, 200), 1000);
            last = n;
        }
        EntityTableSlot& slot = entityTable[j];
        Entity* entity = nullptr;
        bool read = false;
        std::int32_t available = 0;
        if (const std::uint8_t* at = in.bytesInMemory(available); at != nullptr && available >= kSlotHeadBytes) {
            // The slot's link, serial and class index taken at once where they lie.
            slot.nextFree = littleEndian16(at);
            slot.serial = littleEndian16(at + 2);
            const std::uint16_t stored = littleEndian16(at + 4);
            in.skipInMemory(kSlotHeadBytes, 2);
            helditems::touch();
            read = hooks.readOfStoredClass(in, entity, stored, static_cast<std::uint16_t>(j));
        } else {
            in.readUShort(slot.nextFree);
            in.readUShort(slot.serial);
            helditems::touch();
            if (in.failed()) break;
            read = hooks.readByClassIndex(in, entity, static_cast<std::uint16_t>(j));
        }
        if (read) {
            slot.entity = entity != nullptr ? entity : nullEntity;
            keepSlotPosition(slot, slot.entity->worldPosition());
            if (entity != nullptr) {
                slot.actorKind = EntityTableSlot::actorKindOf(*entity);
                ++n;
            }
        }
    }
    // Failed slots become empty, so the table never holds a null pointer.
    for (EntityTableSlot& slot : entityTable) {
        if (slot.entity != nullptr) continue;
        reportWarning("game/world/world-entities", 275, "entity read failure");
        slot.entity = nullEntity;
    }
    helditems::touch();
    repairFreeList();
    if (in.failed()) return false;

    if (applyTemplates) {
        const std::shared_ptr<void> pass = hooks.templatePass();
        std::int32_t m = 1;
        std::int32_t lastM = 1;
        for (std::size_t k = 1; k < entityTable.size(); ++k) {
            if (m != lastM) {
                status.setProgress(progressOf(m, live, 400, 600), 1000);
                lastM = m;
            }
            // The entities lie far apart in memory: the next ones are fetched while this one is done.
            if (k + kFetchAhead < entityTable.size()) __builtin_prefetch(&entityTable[k + kFetchAhead].entity->entPath);
            Entity* entity = entityTable[k].entity;
            if (entity == nullEntity) continue;
            hooks.loadTemplate(*entity);
            ++m;
        }
    }
    return true;
}

bool World::readEntityReferences(BIStream& in, Status& status) {
    streamEntities.assign(1, 0u);
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, kSmallestReference, 0xFFFFFFFFu)) return false;
    for (std::uint32_t i = 0; i < count && !in.failed(); ++i) {
        status.setFraction(static_cast<float>(i) / static_cast<float>(count));
        worldEntityHooks().readReference(in);
    }
    return !in.failed();
}

void World::repairFreeList() {
    const std::size_t size = entityTable.size();
    std::vector<bool> seen(size, false);
    bool sound = true;
    for (std::size_t index = freeSlotHead; index != 0; index = entityTable[index].nextFree) {
        // In range, only empty slots, and never the same slot twice.
        if (index >= size || seen[index] || entityTable[index].entity != nullEntity) {
            sound = false;
            break;
        }
        seen[index] = true;
    }
    if (sound) return;
    reportWarning("game/world/world-entities", __LINE__, "entity free list rebuilt");
    freeSlotHead = 0;
    for (std::size_t i = size; i-- > 1;) {
        EntityTableSlot& slot = entityTable[i];
        if (slot.entity != nullEntity) continue;
        slot.nextFree = freeSlotHead;
        freeSlotHead = static_cast<std::uint16_t>(i);
    }
}

void World::beginStreamNumbering() {
    nextSaveNumber = 1;
    for (EntityTableSlot& slot : entityTable) {
        if (slot.entity != nullptr) slot.entity->saveNumber = -1;
    }
}

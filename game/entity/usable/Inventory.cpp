#include "game/entity/usable/Inventory.h"

#include <algorithm>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/world/World.h"

namespace {

ActionResult done(EntityHandle subject, std::int32_t amount) {
    ActionResult result;
    result.code = 0;
    result.subject = subject;
    result.amount = amount;
    return result;
}

}  // namespace

Entity* Inventory::ClassTypeInventory::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Inventory::ClassTypeInventory::getClassName() { return String("Inventory"); }
std::int32_t Inventory::ClassTypeInventory::getClassFlags() { return kInline; }

Inventory::ClassTypeInventory& Inventory::classType() {
    static ClassTypeInventory type;
    return type;
}

Inventory* Inventory::createUnregistered() { return createOfClass<Inventory>(classType(), false); }

Inventory* Inventory::createRegistered() { return createOfClass<Inventory>(classType(), true); }

void Inventory::describeFields(EntityStream& stream) {
    Entity::describeFields(stream);
    stream.transferEntityList("Items", items, EntityHandleList(), 0);
}

void Inventory::serialise(EntityBinaryStream& pair) {
    Entity::serialise(pair);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        std::uint32_t count = 0;
        in.readUInt(count);
        // Every reference takes at least one byte.
        if (in.failed() || !streamlimits::countFits(in, count, 1, kMaxItems)) {
            in.setState(Stream::kFail);
            return;
        }
        for (EntityHandle handle : items) {
            if (Entity* item = liveEntity(handle)) item->remove();
        }
        items.assign(count, EntityHandle());
        for (EntityHandle& handle : items) {
            streamOwnedEntity(pair, handle);
            if (in.failed()) return;
        }
        return;
    }
    if (pair.output == nullptr) return;
    pair.output->writeUInt(static_cast<std::uint32_t>(items.size()));
    for (EntityHandle& handle : items) streamOwnedEntity(pair, handle);
}

void Inventory::collectAttached(EntityHandleList& list) {
    Entity::collectAttached(list);
    for (EntityHandle handle : items) {
        if (liveEntity(handle) != nullptr && std::find(list.begin(), list.end(), handle) == list.end()) {
            list.push_back(handle);
        }
    }
}

EntityHandleList Inventory::getInventory(bool) {
    EntityHandleList live;
    for (EntityHandle handle : items) {
        if (liveEntity(handle) != nullptr) live.push_back(handle);
    }
    return live;
}

ActionResult Inventory::addToInventory(EntityHandle item, std::int32_t count, std::int32_t) {
    Entity* entity = liveEntity(item);
    if (entity == nullptr || item == ownHandle || std::find(items.begin(), items.end(), item) != items.end()) {
        return ActionResult();
    }
    const std::int32_t held = entity->getCount();
    if (count > 0 && count < held) {
        const EntityHandle part = entity->splitStack(count);
        if (liveEntity(part) == nullptr) return ActionResult();
        items.push_back(part);
        return done(part, count);
    }
    items.push_back(item);
    return done(item, held);
}

ActionResult Inventory::removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t) {
    const auto at = std::find(items.begin(), items.end(), item);
    Entity* entity = liveEntity(item);
    if (at == items.end() || entity == nullptr) return ActionResult();
    const std::int32_t held = entity->getCount();
    if (count > 0 && count < held) {
        const EntityHandle part = entity->splitStack(count);
        if (liveEntity(part) == nullptr) return ActionResult();
        return done(part, count);
    }
    items.erase(at);
    return done(item, held);
}

void Inventory::destroyContents() {
    const EntityHandleList held = items;
    items.clear();
    for (EntityHandle handle : held) {
        if (Entity* item = liveEntity(handle)) item->remove();
    }
}

std::int32_t Inventory::countOf(EntityHandle kind) {
    Entity* sample = liveEntity(kind);
    if (sample == nullptr) return 0;
    std::int32_t total = 0;
    for (EntityHandle handle : getInventory(false)) {
        if (sample->canMergeWith(handle)) total += handle.resolve()->getCount();
    }
    return total;
}

bool Inventory::hasItem(EntityHandle item) {
    return liveEntity(item) != nullptr && std::find(items.begin(), items.end(), item) != items.end();
}

bool Inventory::hasItemNamed(const String& tag) {
    if (tag.empty()) return false;
    for (EntityHandle handle : getInventory(false)) {
        if (handle.resolve()->getTagName() == tag) return true;
    }
    return false;
}

float Inventory::getWeight() {
    float total = 0.0f;
    for (EntityHandle handle : getInventory(false)) total += handle.resolve()->getWeight();
    return total;
}

// The inventory's field list. Files and saved games carry the held items as
// numbered links ("IListSz", "ILink%d", "ILinkCnt%d"): whole entity files in
// deep forms, table handles in shallow ones. A template read over an
// inventory adds the template's items; the editors see an "Items" list of
// template paths and counts, and applying an edited list makes the items
// again from their templates.

#include <algorithm>
#include <cstdio>
#include <unordered_set>
#include <utility>

#include "engine/report/ErrorReporter.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/usable/Inventory.h"
#include "game/world/World.h"

namespace {

constexpr const char* kSource = "game/entity/usable/inventory";

/// The keys of one item link. They are written at run time, so they are
/// held writable: the streams never take them for unchanging literals.
struct LinkKeys {
    explicit LinkKeys(std::int32_t i) {
        std::snprintf(link, sizeof link, "ILink%d", static_cast<int>(i));
        std::snprintf(count, sizeof count, "ILinkCnt%d", static_cast<int>(i));
    }
    char link[24];
    char count[24];
};

/// The handle names an entity whose fields are being read around this
/// inventory: a link back to it in a file is no item.
bool namesReader(EntityHandle handle, EntityHandle self) {
    if (handle == self) return true;
    const EntityHandleList& chain = entityfiles::readChain();
    return std::find(chain.begin(), chain.end(), handle) != chain.end();
}

/// Removes items read for the list that the list did not take.
void removeAll(const EntityHandleList& made) {
    for (EntityHandle handle : made) {
        if (Entity* orphan = liveEntity(handle)) orphan->remove();
    }
}

}  // namespace

void Inventory::describeFields(EntityStream& s) {
    Entity::describeFields(s);
    switch (s.mode) {
        case EntityStream::Write:
            writeItemLinks(s);
            return;
        case EntityStream::Read:
            if (s.templateRead || entityfiles::templateOverride()) {
                readTemplateItems(s);
            } else {
                readItemLinks(s);
            }
            return;
        default:
            transferEditorList(s);
            return;
    }
}

void Inventory::writeItemLinks(EntityStream& s) {
    // Gone items are left out: validation would drop them before any use.
    EntityHandleList live;
    for (EntityHandle handle : items) {
        if (liveEntity(handle) != nullptr) live.push_back(handle);
    }
    auto size = static_cast<std::int32_t>(live.size());
    s.transferInt("IListSz", size, 0, KindInt, 0);
    for (std::int32_t i = 0; i < size; ++i) {
        LinkKeys keys(i);
        EntityHandle handle = live[static_cast<std::size_t>(i)];
        s.transferEntity(keys.link, handle, false);
        Entity* item = liveEntity(handle);
        std::int32_t count = item != nullptr ? item->getCount() : 0;
        s.transferInt(keys.count, count, 1, KindInt, 0);
    }
}

bool Inventory::readLinkCount(EntityStream& s, std::int32_t& size) {
    size = 0;
    s.transferInt("IListSz", size, 0, KindInt, 0);
    // Every link is a record of its own: a count the block cannot hold is damage.
    if (size >= 0 && static_cast<std::uint32_t>(size) <= kMaxItems && static_cast<std::size_t>(size) <= s.keys.size()) {
        return true;
    }
    reportWarning(kSource, __LINE__, "inventory list count %d out of range", static_cast<int>(size));
    s.damaged = true;
    size = 0;
    return false;
}

void Inventory::readItemLinks(EntityStream& s) {
    std::int32_t size = 0;
    itemsReadFromFile = false;
    if (!readLinkCount(s, size)) return;
    itemsReadFromFile = size > 0;
    std::unordered_set<std::uint32_t> listed;
    for (EntityHandle handle : items) listed.insert(handle.raw());
    bool changed = false;
    for (std::int32_t i = 0; i < size; ++i) {
        LinkKeys keys(i);
        EntityHandle handle;
        s.transferEntity(keys.link, handle, false);
        // A shallow read names slots that may not be filled yet: only the
        // handle itself can be checked here, validation does the rest.
        if (handle.index == 0 || namesReader(handle, ownHandle) || !listed.insert(handle.raw()).second) continue;
        items.edit().push_back(handle);
        changed = true;
    }
    if (changed) ++revision;
}

void Inventory::readTemplateItems(EntityStream& s) {
    const bool fromFile = std::exchange(itemsReadFromFile, false);
    if (theWorld == nullptr || theWorld->editorOpen != 0) return;
    for (EntityHandle handle : EntityHandleList(items)) {
        if (Entity* item = liveEntity(handle)) item->loadTemplate();
    }
    if (theWorld->startMode == 0 || fromFile) return;
    std::int32_t size = 0;
    if (!readLinkCount(s, size)) return;
    // Read whole before any is added: a read that fails part way adds nothing.
    EntityHandleList made;
    std::vector<std::int32_t> counts;
    {
        const entityfiles::FlagScope plain(entityfiles::templateOverride(), false);
        for (std::int32_t i = 0; i < size; ++i) {
            LinkKeys keys(i);
            EntityHandle handle;
            s.transferEntity(keys.link, handle, false);
            std::int32_t count = 1;
            s.transferInt(keys.count, count, 1, KindInt, 0);
            if (liveEntity(handle) == nullptr || namesReader(handle, ownHandle)) continue;
            made.push_back(handle);
            counts.push_back(count);
        }
        if (s.damaged || entityfiles::readRefused()) {
            removeAll(made);
            return;
        }
        // Each add lists its stack first: adding the last first keeps the template's order.
        for (std::size_t i = made.size(); i-- > 0;) {
            Entity* item = liveEntity(made[i]);
            if (item == nullptr) continue;
            item->setCount(counts[i]);
            if (addToInventory(made[i], counts[i], 1).code != 0) {
                reportWarning(kSource, 382, "failed to add stream item to inventory");
                if (Entity* orphan = liveEntity(made[i])) orphan->remove();
            }
        }
    }
}

void Inventory::transferEditorList(EntityStream& s) {
    s.beginSection("Inventory");
    std::vector<InventoryListEntry> list;
    if (s.mode == EntityStream::Describe || s.mode == EntityStream::Apply) {
        list = buildListEntries();
    } else if (s.mode == EntityStream::ValueWrite) {
        // The World's state checksum is made of these values: who holds what belongs in it.
        list = heldListEntries();
    }
    const bool edited = s.mode == EntityStream::Apply && s.counter == s.targetIndex && s.newValue != nullptr;
    s.transferInventoryList("Items", list, {}, 3);
    // Only an edit of the list itself makes the items again: every other
    // edit would replace each held item with a fresh one from its template.
    if (edited) rebuildFromList(list);
}

std::vector<InventoryListEntry> Inventory::heldListEntries() {
    std::vector<InventoryListEntry> entries;
    for (EntityHandle handle : items) {
        Entity* item = liveEntity(handle);
        if (item == nullptr) continue;
        InventoryListEntry entry;
        entry.path = item->entPath;
        entry.count = item->getCount();
        entry.secondCount = item->getNLCount();
        entries.push_back(entry);
    }
    return entries;
}

void Inventory::rebuildFromList(const std::vector<InventoryListEntry>& entries) {
    clearInventory();
    // Each add lists its stack first: adding the last first keeps the edited order.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const EntityHandle handle = createEntityFromFile(entry->path, -1);
        Entity* item = liveEntity(handle);
        if (item == nullptr) continue;
        if (!item->isCollectable()) {
            item->remove();
            continue;
        }
        item->setCount(entry->count);
        item->setNLCount(entry->secondCount);
        // An item the list cannot take belongs to nobody.
        if (addToInventory(handle, entry->count, 1).code != 0) {
            if (Entity* orphan = liveEntity(handle)) orphan->remove();
        }
    }
}

/*
 * Keeps an ordered list of entity handles and carries out adding, splitting off, counting and
 * saving on it, while the items themselves stay entities looked up through liveEntity. A handle
 * can outlive its item, so each walk over the list checks for null, and validate erases the dead
 * entries before questions that need a current list. Adding first tries to merge into a listed
 * stack and otherwise puts a new stack at the front, which is why loading adds items from last to
 * first. Changes to the list's content raise revision, so that a reader can notice them by
 * comparing numbers.
 */
#include "game/entity/usable/Inventory.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/world/World.h"

namespace {

// Code 0 means success, and callers such as serialise take any other code as a refusal. The
// failure results start from this one too, so they share its location of -1.
ActionResult started() {
    ActionResult result;
    result.code = 0;
    result.location = -1;
    return result;
}

ActionResult failed(std::int32_t code, const char* reason = nullptr) {
    ActionResult result = started();
    result.code = code;
    if (reason != nullptr) result.reason = String(reason);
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

void Inventory::initDefaults() {
    ++revision;
    Entity::initDefaults();
}

void Inventory::remove() {
    Entity::remove();
    clearInventory();
}

void Inventory::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        std::int32_t version = 0;
        in.readInt(version);
        if (in.failed()) return;
        if (version != kBinaryVersion) {
            reportWarning("game/entity/usable/inventory", 340, "incorrect version");
            // The rest is another layout: nothing after it can be read.
            in.setState(Stream::kFail);
            return;
        }
        std::uint32_t count = 0;
        in.readUInt(count);
        // Every reference takes at least one byte.
        if (in.failed() || !streamlimits::countFits(in, count, 1, kMaxItems)) {
            in.setState(Stream::kFail);
            return;
        }
        // The handles are gathered here before any is added, so a stream that fails part way
        // leaves the inventory's own list untouched.
        EntityHandleList read;
        for (std::uint32_t i = 0; i < count; ++i) {
            EntityHandle handle;
            streamOwnedEntity(pair, handle);
            if (in.failed()) {
                // What was read belongs to nobody.
                for (EntityHandle made : read) {
                    if (Entity* orphan = liveEntity(made)) orphan->remove();
                }
                return;
            }
            read.push_back(handle);
        }
        // Adding puts each new stack at the front: adding the last first
        // gives back the written order, so a reload changes nothing.
        for (auto at = read.rbegin(); at != read.rend(); ++at) {
            const EntityHandle handle = *at;
            Entity* item = liveEntity(handle);
            if (item == nullptr) continue;
            // Passing the item's full count makes addToInventory take the whole stack, so it is
            // merged or listed under its own handle and never split.
            if (addToInventory(handle, item->getCount(), 1).code != 0) {
                reportWarning("game/entity/usable/inventory", 382, "failed to add stream item to inventory");
                // The add may have left the item anywhere; it belongs to nobody now.
                if (Entity* orphan = liveEntity(handle)) orphan->remove();
            }
        }
        return;
    }
    if (pair.output == nullptr) return;
    pair.output->writeInt(kBinaryVersion);
    // The count includes stale handles, so the loop must write a reference for each entry, live or
    // not; skipping one would make the reader run past the end of the list.
    pair.output->writeUInt(static_cast<std::uint32_t>(items.size()));
    for (EntityHandle handle : items) streamOwnedEntity(pair, handle);
}

// The set starts with what the list already holds, so an item collected earlier, or met twice
// here, is not appended again.
void Inventory::collectAttached(EntityHandleList& list) {
    Entity::collectAttached(list);
    // Writing asks this once per held item: a search of the list for each would make that cubic.
    std::unordered_set<std::uint32_t> present;
    for (EntityHandle handle : list) present.insert(handle.raw());
    for (EntityHandle handle : items) {
        if (liveEntity(handle) != nullptr && present.insert(handle.raw()).second) list.push_back(handle);
    }
}

// Works in two passes: items with a count below 1 are removed from the World first, then each
// handle that no longer finds a live entity is erased. Calling it can therefore change the World
// as well as the list.
void Inventory::validate() {
    // Asked on every weight question: a list with nothing to drop is left without copying it.
    bool clean = true;
    for (EntityHandle handle : items) {
        Entity* item = liveEntity(handle);
        if (item == nullptr || item->getCount() < 1) {
            clean = false;
            break;
        }
    }
    if (clean) return;
    // Removing an item may remove others; work on a copy of the list.
    const EntityHandleList listed = items.get();
    for (EntityHandle handle : listed) {
        // Looked up afresh for each handle, because removing an earlier item may have taken this
        // one with it.
        Entity* item = liveEntity(handle);
        if (item != nullptr && item->getCount() < 1) {
            print("inventory list item was invalid");
            item->remove();
        }
    }
    for (auto at = items.begin(); at != items.end();) {
        if (liveEntity(*at) == nullptr) {
            at = items.edit().erase(at);
            ++revision;
        } else {
            ++at;
        }
    }
}

EntityHandleList Inventory::getInventory(bool) {
    validate();
    return items.get();
}

// Checks come before any change, so a refused item or count leaves the list as it was. A unique
// item skips the merge and gets an entry of its own. The last parameter is ignored.
ActionResult Inventory::addToInventory(EntityHandle item, std::int32_t count, std::int32_t) {
    Entity* entity = liveEntity(item);
    if (entity == nullptr) return failed(4);
    if (count < 1) {
        print("trying to add less than 1 item to inventory");
        return failed(1, "badCount");
    }
    if (!entity->isCollectable()) {
        print("trying to add non-collectable to inventory");
        return failed(4);
    }
    // Listing a held item a second time would hand it out twice.
    if (containsItem(item)) return failed(4);
    ActionResult result = started();
    if (!entity->isUnique()) {
        validate();
        // Walks a copy, so a change to the list during mergeStack cannot upset the loop.
        for (EntityHandle stack : EntityHandleList(items)) {
            Entity* listed = liveEntity(stack);
            if (listed != nullptr && listed->mergeStack(item, count)) {
                result.subject = stack;
                ++revision;
                return result;
            }
        }
    }
    // A whole stack is listed as it is: a copy would only change its handle.
    const EntityHandle made = count >= entity->getCount() ? item : entity->splitStack(count);
    if (liveEntity(made) == nullptr) return failed(4);
    items.edit().insert(items.begin(), made);
    ++revision;
    result.subject = made;
    return result;
}

// Zero is refused, but a negative or too large count means the whole stack. From a stack of 5, a
// count of 2 splits off 2 and leaves the original listed; 5, 9 or -1 takes all 5 and unlists the
// handle. The caller must place the returned part, since nothing here does.
ActionResult Inventory::removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t) {
    if (count == 0) return failed(1, "badCount");
    Entity* entity = liveEntity(item);
    if (entity == nullptr || !ownsItem(item)) {
        print("trying to remove non-existant item from inventory");
        return failed(4);
    }
    const std::int32_t held = entity->getCount();
    if (count > held || count < 1) {
        print("remove count was not consistent with item count");
        count = held;
    }
    const EntityHandle part = count == held ? item : entity->splitStack(count);
    Entity* split = liveEntity(part);
    if (split == nullptr) return failed(4);
    split->setNLCount(0);
    // Only a whole stack has an entry to erase; a part split off has a handle that was never
    // listed.
    if (part == item) {
        const auto at = std::find(items.begin(), items.end(), part);
        if (at != items.end()) items.edit().erase(at);
    }
    ++revision;
    ActionResult result = started();
    result.subject = part;
    return result;
}

// Loops over a copy because removing an item may alter the list, then leaves it to validate to
// erase the dead handles.
void Inventory::clearInventory() {
    for (EntityHandle handle : EntityHandleList(items)) {
        if (Entity* item = liveEntity(handle)) item->remove();
    }
    validate();
}

// Sums in 64 bits and caps the result: two matching stacks of 2,000,000,000 answer 2,147,483,647
// instead of wrapping negative.
std::int32_t Inventory::countMatching(EntityHandle kind) {
    Entity* sample = liveEntity(kind);
    if (sample == nullptr) return 0;
    std::int64_t total = 0;
    for (EntityHandle handle : items) {
        Entity* item = liveEntity(handle);
        if (item != nullptr && sample->canMergeWith(handle)) total += item->getCount();
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(total, std::numeric_limits<std::int32_t>::max()));
}

bool Inventory::holdsItem(EntityHandle item) {
    validate();
    return containsItem(item);
}

// Changes nothing, so a handle whose item is gone still answers true until validate drops it;
// holdsItem validates first.
bool Inventory::containsItem(EntityHandle item) {
    return !item.isNull() && std::find(items.begin(), items.end(), item) != items.end();
}

bool Inventory::findItemNamed(const String& tag) {
    // Without this test an empty tag would match any held item that has no tag name.
    if (tag.empty()) return false;
    validate();
    for (EntityHandle handle : items) {
        if (Entity* item = liveEntity(handle); item != nullptr && item->getTagName() == tag) return true;
    }
    return false;
}

// Adds each item's own answer without multiplying by its count, unlike getValueBase.
float Inventory::getWeight() {
    validate();
    float total = 0.0f;
    for (EntityHandle handle : items) {
        if (Entity* item = liveEntity(handle)) total += item->getWeight();
    }
    return total;
}

// A stale or empty entry answers false because getWeight would then change the list through
// validate. The test against this must precede the nested call, or an inventory listing itself
// would recurse without end. An empty list answers true.
bool Inventory::weighsByHeldFields() {
    for (EntityHandle handle : items) {
        Entity* item = liveEntity(handle);
        if (item == nullptr || item->getCount() < 1 || item == this || !item->weighsByHeldFields()) return false;
    }
    return true;
}

std::int32_t Inventory::getValueBase() {
    std::int64_t total = 0;
    for (EntityHandle handle : items) {
        if (Entity* item = liveEntity(handle)) {
            // Widened before multiplying: 100,000 units worth 50,000 each make 5,000,000,000,
            // which the clamp below turns into 2,147,483,647.
            total += static_cast<std::int64_t>(item->getCount()) * item->getValueBase();
        }
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::vector<InventoryListEntry> Inventory::buildListEntries() {
    // Validating may remove items; a caller that must leave the World alone uses heldListEntries
    // directly.
    validate();
    return heldListEntries();
}

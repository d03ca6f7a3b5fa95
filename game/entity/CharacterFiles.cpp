/*
 * Saves an actor to a stream or file and builds an actor back from one. The write side picks one
 * of two forms by asking whether the actor is a built-in multiplayer character, and the read side
 * branches on the byte stored for that choice. In the delta form the items travel as two parallel
 * lists, paths and counts, whose first three places are the hand slots, so writer and reader must
 * agree on that order. Loading goes from the record to a registered actor, then its items, then
 * its start. The file-level functions only wrap the stream-level ones.
 */
#include "game/entity/CharacterFiles.h"

#include <optional>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/core/CharacterDelta.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityFilesInternal.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

const char* const kCharacterTag = "<character>";
constexpr std::int32_t kCharacterVersion = 1;
constexpr std::uint8_t kBuiltInCharacter = 0;
constexpr std::uint8_t kDeltaCharacter = 1;
constexpr std::int32_t kHandSlots = 3;

// Default values, an empty path and count 0, stand for a hand slot with nothing to save.
struct ItemEntry {
    String path;
    std::int32_t count = 0;
};

// The position in the result carries the slot number. With only slot 1 filled and one inventory
// item, the list is empty, hand item, empty, inventory item.
std::vector<ItemEntry> multiplayerItemsOf(Entity& actor) {
    std::vector<ItemEntry> items;
    for (std::int32_t slot = 0; slot < kHandSlots; ++slot) {
        const EntityHandle hand = actor.getHandItem(slot);
        Entity* item = liveEntity(hand);
        if (item != nullptr && isMultiplayerItem(hand)) {
            items.push_back({item->entPath, item->getCount()});
        } else {
            // Skipping the slot instead would shift later items into the wrong hand. The count of
            // 0 makes restoreItems pass over this entry.
            items.push_back({});
        }
    }
    for (const EntityHandle handle : actor.getInventory(false)) {
        Entity* item = liveEntity(handle);
        if (item != nullptr && isMultiplayerItem(handle)) items.push_back({item->entPath, item->getCount()});
    }
    return items;
}

/// A list count from the file, refused when the bytes left cannot hold it.
bool readCount(BIStream& in, std::uint32_t& count, std::int64_t bytesEach) {
    in.readUInt(count);
    if (in.failed()) return false;
    const std::int64_t left = in.bytesLeft();
    // Tested before the caller resizes its vector, so a damaged count cannot demand a huge
    // allocation. With 10 bytes left and 4 bytes each, 2 is accepted and 3 is refused. A negative
    // bytesLeft skips the test.
    if (left >= 0 && static_cast<std::int64_t>(count) > left / bytesEach) {
        in.setState(Stream::kFail);
        return false;
    }
    return true;
}

/// Gives the actor the multiplayer items of the lists. An item that does not
/// end up with the actor is removed again rather than left in the world.
void restoreItems(Entity& actor, const std::vector<String>& paths, const std::vector<std::int32_t>& counts) {
    // Unequal lists can't be paired, and fewer than three entries lack the hand slots, so nothing
    // is restored.
    if (paths.size() != counts.size() || paths.size() < kHandSlots) return;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const bool hand = i < kHandSlots;
        // A hand entry must have count 1, while an inventory entry may have any positive count.
        if (hand ? counts[i] != 1 : counts[i] <= 0) continue;
        // The paths come from outside (a file, another player): only the
        // listed templates are ever opened. A path saved with the data
        // tree's full folder is the listed one once that prefix is gone.
        String path = paths[i];
        entityfiles::stripCorePrefix(path);
        if (!isMultiplayerItemPath(path)) continue;
        const EntityHandle handle = createEntityFromFile(path, -1);
        Entity* item = liveEntity(handle);
        if (item == nullptr) continue;
        bool kept = false;
        if (hand) {
            kept = isMultiplayerItem(handle) && actor.equipItem(handle, static_cast<std::int32_t>(i), 0).code == 0;
        } else {
            item->setCount(counts[i]);
            kept = isMultiplayerItem(handle) && actor.addToInventory(handle, counts[i], 0).code == 0;
        }
        if (!kept) item->remove();
    }
}

}  // namespace

// A failure after the header leaves a partial record in the stream, so the caller has to discard
// the output on false.
bool writeCharacterFile(BOStream& out, EntityHandle handle) {
    Entity* actor = liveEntity(handle);
    if (actor == nullptr || !actor->isActor()) return false;
    const std::uint8_t kind = isMultiplayerCharacter(handle) ? kBuiltInCharacter : kDeltaCharacter;
    StreamHeader(String(kCharacterTag), kCharacterVersion).write(out);
    out.writeByte(kind);
    if (kind == kBuiltInCharacter) return writeEntityFile(out, handle) && !out.failed();

    CharacterData* data = actor->getCharacterData();
    CharacterData none;
    // An actor without character data writes a default record, which keeps the item lists where
    // the reader expects them.
    if (!(data != nullptr ? data : &none)->write(out)) return false;
    const std::vector<ItemEntry> items = multiplayerItemsOf(*actor);
    out.writeUInt(static_cast<std::uint32_t>(items.size()));
    for (const ItemEntry& item : items) out.writeString(item.path);
    // The length is repeated because the reader takes each list with its own count. Two inventory
    // items give 5, five paths, 5, five counts.
    out.writeUInt(static_cast<std::uint32_t>(items.size()));
    for (const ItemEntry& item : items) out.writeInt(item.count);
    return !out.failed();
}

EntityHandle readCharacterFile(BIStream& in, std::int32_t deltaOption) {
    StreamHeader head;
    head.read(in);
    std::uint8_t kind = 0;
    if (head.tag == kCharacterTag) in.readByte(kind);
    if (!(head.tag == kCharacterTag) || in.failed()) {
        worldLog("Invalid file format");
        return EntityHandle();
    }
    if (kind == kBuiltInCharacter) {
        const EntityHandle handle = readEntityFromStream(in, false);
        Entity* entity = liveEntity(handle);
        if (entity == nullptr) return EntityHandle();
        // Only a character may come out of a character file.
        if (!entity->isActor()) {
            entity->remove();
            return EntityHandle();
        }
        return handle;
    }
    if (kind != kDeltaCharacter) {
        worldLog("Invalid file format");
        return EntityHandle();
    }
    CharacterDelta delta;
    // Read before the actor exists, so a damaged delta leaves nothing to remove.
    if (!delta.read(in)) return EntityHandle();
    Actor* actor = Actor::createRegistered();
    if (actor == nullptr) return EntityHandle();
    const EntityHandle handle = actor->getHandle();
    if (!actor->applyCharacterDelta(delta, deltaOption)) {
        actor->remove();
        return EntityHandle();
    }

    std::vector<String> paths;
    std::vector<std::int32_t> counts;
    std::uint32_t n = 0;
    if (readCount(in, n, 4)) {
        paths.resize(n);
        for (String& path : paths) in.readString(path);
    }
    std::uint32_t m = 0;
    // A failure in the first list skips the second, since the stream position no longer means
    // anything.
    if (!in.failed() && readCount(in, m, 4)) {
        counts.resize(m);
        for (std::int32_t& count : counts) in.readInt(count);
    }
    // Both lists are read in full before the first item is created, so damage never leaves a
    // partly equipped actor.
    if (in.failed()) {
        // The character itself was read: it comes without its items.
        reportWarning(entityfiles::kRegistrySource, __LINE__, "character file: item lists damaged, no items restored");
    } else {
        restoreItems(*actor, paths, counts);
    }

    // The flag is shared by all actors, so it is raised only around this start and lowered
    // straight after. The items are already in place by then.
    Actor::characterLoading() = 1;
    actor->start();
    Actor::characterLoading() = 0;
    return handle;
}

bool saveCharacterFile(const String& path, EntityHandle handle) {
    Entity* entity = liveEntity(handle);
    if (entity == nullptr || !entity->isActor()) return false;
    Ref<File> file = fileManager().openRef(path, 2);
    if (!file) return false;
    BOStream out(true, file.get());
    // The order matters: commit is reached only when the whole record was written and the stream
    // is still sound.
    return writeCharacterFile(out, handle) && !out.failed() && file->commit();
}

EntityHandle loadCharacterFile(const String& path, std::int32_t deltaOption) {
    const std::optional<String> read = entityfiles::readWholeFile(path);
    if (!read) return EntityHandle();
    const String& bytes = *read;
    // The text, the RamFile and the stream are declared in this order so that they are destroyed
    // in reverse, each after its user.
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.c_str(), static_cast<std::int32_t>(bytes.length()));
    BIStream in(true, file.get());
    in.seek(0);
    return readCharacterFile(in, deltaOption);
}

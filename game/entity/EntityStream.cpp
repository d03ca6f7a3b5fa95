// The "<esh>" block: reading its record table, writing and reading whole
// blocks, the drivers of every mode, and the transfers with rules of their
// own (entity references, template paths, nested structures, 64-bit values,
// sections and groups).

#include "game/entity/EntityStream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <typeinfo>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/file/SubFile.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "engine/stream/TOStream.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStreamHooks.h"

// ---- Hooks ------------------------------------------------------------------------

namespace {

/// The answers of a stream that knows no entity.
EntityStreamHooks restingStreamHooks() {
    EntityStreamHooks h;
    h.peek = [](EntityHandle) -> Entity* { return nullptr; };
    h.log = [](const char*) {};
    h.placeable = [](const Vector3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    h.readRefused = [] { return false; };
    h.beginReadLevel = [] { return true; };
    h.endReadLevel = [] {};
    h.templateOverride = []() -> bool& {
        static bool resting = false;
        return resting;
    };
    h.legacyRead = []() -> bool& {
        static bool resting = false;
        return resting;
    };
    h.writeChain = []() -> std::vector<Entity*>& {
        static std::vector<Entity*> chain;
        return chain;
    };
    h.readChain = []() -> std::vector<EntityHandle>& {
        static std::vector<EntityHandle> chain;
        return chain;
    };
    h.distanceInWriteChain = [](const Entity*) { return std::int32_t{0}; };
    h.atReadDistance = [](std::int32_t) { return EntityHandle(); };
    h.removeReplaced = [](EntityHandle, EntityHandle) {};
    h.writeEntityFile = [](BOStream&, EntityHandle) { return false; };
    h.readEntityFromStream = [](BIStream&, bool) { return EntityHandle(); };
    h.createEntityFromFile = [](const String&, std::int32_t) { return EntityHandle(); };
    h.findClassIndex = [](const String&) { return std::int32_t{-1}; };
    h.classAt = [](std::int32_t) -> Entity::ClassType* { return nullptr; };
    h.isAttached = [](Entity&, EntityHandle) { return false; };
    h.loadTemplate = [](Entity&) {};
    return h;
}

EntityStreamHooks& installedStreamHooks() {
    static EntityStreamHooks hooks = restingStreamHooks();
    return hooks;
}

template <typename Hook>
void takeHook(Hook& into, Hook given) {
    if (given != nullptr) into = given;
}

/// One level of the entity readers for a scope, through the hooks.
class StreamReadLevel {
public:
    StreamReadLevel() : allowed_(entityStreamHooks().beginReadLevel()) {}
    ~StreamReadLevel() { entityStreamHooks().endReadLevel(); }
    StreamReadLevel(const StreamReadLevel&) = delete;
    StreamReadLevel& operator=(const StreamReadLevel&) = delete;
    bool allowed() const { return allowed_; }

private:
    bool allowed_;
};

}  // namespace

const EntityStreamHooks& entityStreamHooks() { return installedStreamHooks(); }

void setEntityStreamHooks(const EntityStreamHooks& given) {
    EntityStreamHooks& h = installedStreamHooks();
    takeHook(h.peek, given.peek);
    takeHook(h.log, given.log);
    takeHook(h.placeable, given.placeable);
    takeHook(h.readRefused, given.readRefused);
    takeHook(h.beginReadLevel, given.beginReadLevel);
    takeHook(h.endReadLevel, given.endReadLevel);
    takeHook(h.templateOverride, given.templateOverride);
    takeHook(h.legacyRead, given.legacyRead);
    takeHook(h.writeChain, given.writeChain);
    takeHook(h.readChain, given.readChain);
    takeHook(h.distanceInWriteChain, given.distanceInWriteChain);
    takeHook(h.atReadDistance, given.atReadDistance);
    takeHook(h.removeReplaced, given.removeReplaced);
    takeHook(h.writeEntityFile, given.writeEntityFile);
    takeHook(h.readEntityFromStream, given.readEntityFromStream);
    takeHook(h.createEntityFromFile, given.createEntityFromFile);
    takeHook(h.findClassIndex, given.findClassIndex);
    takeHook(h.classAt, given.classAt);
    takeHook(h.isAttached, given.isAttached);
    takeHook(h.loadTemplate, given.loadTemplate);
}

namespace {

const char* const kBlockTag = "<esh>";
constexpr std::int32_t kBlockVersion = 1;
constexpr char kTaggedKey[] = "esbin";
/// Key (at least its length word), kind and size.
constexpr std::uint64_t kSmallestRecord = 12;

/// FNV-1a over the key up to its first NUL with A-Z folded: keys that
/// String's comparison finds equal in either case mode hash alike.
std::uint32_t keyHash(const char* text, std::size_t length) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < length && text[i] != '\0'; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

/// The record key equals the name as String's operator== finds it.
bool sameKey(const String& key, bool withoutNul, FieldName name) {
    if (String::caseSensitivity <= 0) return key == name.text;
    // A key with a NUL inside never equals a name, which ends at its first.
    return withoutNul && key.length() == name.length && std::memcmp(key.c_str(), name.text, name.length) == 0;
}

/// Key tables of finished runs, kept for the next: one block is read per
/// entity and nested structure, and each would otherwise allocate its own.
struct KeyStorage {
    std::vector<EntityStream::KeyRecord> keys;
    std::vector<std::uint32_t> slots;
    std::vector<String> misses;
    std::vector<EntityStream::PlanStep> plan;
};

std::vector<KeyStorage>& spareKeyStorage() {
    thread_local std::vector<KeyStorage> spare;
    return spare;
}

/// Tables kept at most, spare ones and those of kept runs each.
constexpr std::size_t kKeptTables = 32;
/// A damaged file's huge table is not kept.
constexpr std::size_t kLargestKeptTable = 4096;
/// Long keys are not kept, as a damaged file must not pin them.
constexpr std::size_t kLongestKeptKey = 64;

/// Puts a kept run's table among the spares before the run makes another,
/// so that a later block of its keys takes it again (see reusesKeyTable):
/// a holder's nested structures are blocks of several key sets in turn.
/// Once the spares are full, the one set aside longest ago gives its
/// storage to the new table.
void setAsideKeyTable(EntityStream& run) {
    if (run.keySlots.empty() || run.keys.empty()) return;
    std::vector<KeyStorage>& spare = spareKeyStorage();
    thread_local std::size_t evicted = 0;
    KeyStorage* into = nullptr;
    if (spare.size() < kKeptTables) {
        into = &spare.emplace_back();
    } else {
        into = &spare[evicted++ % spare.size()];
    }
    run.keys.swap(into->keys);
    run.keySlots.swap(into->slots);
    run.missedKeys.swap(into->misses);
    run.plan.swap(into->plan);
}

bool& keptReadRunsOn() {
    thread_local bool on = true;
    return on;
}

std::vector<std::unique_ptr<EntityStream>>& keptReadRuns() {
    thread_local std::vector<std::unique_ptr<EntityStream>> runs;
    return runs;
}

std::size_t& takenReadRuns() {
    thread_local std::size_t taken = 0;
    return taken;
}

/// A read run from those kept for the next blocks, with the key table of
/// the block it read last: one run is taken for each block being read, a
/// nested one while its holder's is in use, so the same run mostly reads
/// blocks of the same keys, and a new one for each block would be set up,
/// filled and torn down for its few records.
class KeptReadRun {
public:
    KeptReadRun() {
        std::vector<std::unique_ptr<EntityStream>>& runs = keptReadRuns();
        std::size_t& taken = takenReadRuns();
        if (taken >= kKeptTables) {
            own_ = std::make_unique<EntityStream>();
            run_ = own_.get();
            return;
        }
        if (taken == runs.size()) {
            runs.push_back(std::make_unique<EntityStream>());
            runs.back()->keptRun = true;
        }
        run_ = runs[taken].get();
        ++taken;
    }
    ~KeptReadRun() {
        if (!own_) --takenReadRuns();
    }
    KeptReadRun(const KeptReadRun&) = delete;
    KeptReadRun& operator=(const KeptReadRun&) = delete;

    EntityStream& run() const { return *run_; }

private:
    EntityStream* run_ = nullptr;
    std::unique_ptr<EntityStream> own_;
};

/// Lends a run the storage of an earlier one for its key table, and takes it back.
class BorrowedKeyStorage {
public:
    explicit BorrowedKeyStorage(EntityStream& run) : run_(run) {
        std::vector<KeyStorage>& spare = spareKeyStorage();
        if (spare.empty()) return;
        run_.keys.swap(spare.back().keys);
        run_.keySlots.swap(spare.back().slots);
        run_.missedKeys.swap(spare.back().misses);
        run_.plan.swap(spare.back().plan);
        spare.pop_back();
    }
    ~BorrowedKeyStorage() {
        std::vector<KeyStorage>& spare = spareKeyStorage();
        if (spare.size() >= kKeptTables || run_.keys.capacity() > kLargestKeptTable ||
            run_.keySlots.capacity() > kLargestKeptTable)
            return;
        // The table stays filled: the next block of the same keys takes it as it is.
        for (const EntityStream::KeyRecord& record : run_.keys) {
            if (record.key.length() > kLongestKeptKey) {
                run_.dropKeyTable();
                break;
            }
        }
        spare.emplace_back();
        spare.back().keys.swap(run_.keys);
        spare.back().slots.swap(run_.keySlots);
        spare.back().misses.swap(run_.missedKeys);
        spare.back().plan.swap(run_.plan);
    }
    BorrowedKeyStorage(const BorrowedKeyStorage&) = delete;
    BorrowedKeyStorage& operator=(const BorrowedKeyStorage&) = delete;

private:
    EntityStream& run_;
};

EntityHandle ownerOf(EntityStreamStruct& object) {
    const Entity* entity = object.streamedEntity();
    return entity != nullptr ? entity->getHandle() : EntityHandle();
}

}  // namespace

// ---- Record access ------------------------------------------------------------------

namespace {

/// Moves past a block's header held in memory as StreamHeader::read would,
/// when it is exactly the block tag with its version; false, with nothing
/// read, for anything else, which the plain header read then judges.
/// The length of a block tag with its version at the start of bytes held in
/// memory, or 0 when they do not start with one.
std::int32_t blockTagLengthInMemory(const std::uint8_t* at, std::int32_t available) {
    static constexpr char kTagBytes[] = "<esh>";
    constexpr std::int32_t kTagWithNul = sizeof kTagBytes;
    if (at == nullptr || available <= kTagWithNul || std::memcmp(at, kTagBytes, kTagWithNul) != 0) return 0;
    const std::int32_t reach = std::min(available - kTagWithNul, StreamHeader::kMaxVersionBytes);
    const void* versionEnd = std::memchr(at + kTagWithNul, 0, static_cast<std::size_t>(reach));
    if (versionEnd == nullptr) return 0;
    return static_cast<std::int32_t>(static_cast<const std::uint8_t*>(versionEnd) - at) + 1;
}

bool skipBlockTagInMemory(BIStream& in) {
    std::int32_t available = 0;
    const std::int32_t header = blockTagLengthInMemory(in.bytesInMemory(available), available);
    if (header == 0) return false;
    in.skipInMemory(header, 1);
    return true;
}

}  // namespace

namespace {
bool loadBlockInMemory(EntityStream& run, BIStream& in);
}  // namespace

bool EntityStream::loadEntityStreamKeys(BIStream& in) {
    // The table in keys (a run before this one's) is kept until this block's
    // table is known: a block of the very same keys reuses it.
    nextKey = 0;
    nextMiss = 0;
    planStep = 0;
    inputMemory = nullptr;
    inputMemorySize = 0;
    blockEnd = -1;
    if (loadBlockInMemory(*this, in)) return true;
    if (!skipBlockTagInMemory(in)) {
        StreamHeader head;
        head.read(in);
        if (in.failed()) {
            dropKeyTable();
            damaged = true;
            return false;
        }
        if (head.tag != kBlockTag) {
            dropKeyTable();
            return false;
        }
    }
    std::uint32_t count = 0;
    in.readUInt(count);
    // From here on the block's end is known only from its own table: a table
    // that cannot be right fails the stream, so nobody reads on from inside it.
    if (in.failed() || !streamlimits::countFits(in, count, kSmallestRecord, 0xFFFFFFFFu)) {
        dropKeyTable();
        in.setState(Stream::kFail);
        damaged = true;
        return false;
    }
    if (loadKeysInMemory(in, count)) return true;
    startKeyTable(count);
    return loadKeysPlain(in, count);
}

void EntityStream::dropKeyTable() {
    keys.clear();
    keySlots.clear();
    missedKeys.clear();
    plan.clear();
}

void EntityStream::startKeyTable(std::uint32_t count) {
    if (keptRun) setAsideKeyTable(*this);
    madeKeyTable = true;
    keys.clear();
    missedKeys.clear();
    plan.clear();
    std::size_t slots = 16;
    while (slots < std::size_t{count} * 2) slots *= 2;
    keySlots.assign(slots, 0);
    keys.reserve(count);
}

bool EntityStream::loadKeysPlain(BIStream& in, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        String key;
        std::int32_t kind = 0;
        std::uint32_t size = 0;
        in.readString(key);
        in.readInt(kind);
        const std::int32_t position = in.tell();
        in.readUInt(size);
        const std::int64_t left = in.bytesLeft();
        if (in.failed() || (left >= 0 && size > left)) {
            in.setState(Stream::kFail);
            damaged = true;
            return false;
        }
        in.seek(position + 4 + static_cast<std::int32_t>(size));
        const std::uint32_t hash = keyHash(key.c_str(), key.length());
        addKey(std::move(key), hash, kind, position);
    }
    return true;
}

namespace {

std::uint32_t littleEndian32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

/// The keys met lately, by keyHash: a block's keys are the same few names
/// again and again, and a String shared from here costs no allocation. Only
/// keys of the very same bytes are shared, so what is read is unchanged.
class KeyTexts {
public:
    String textOf(const std::uint8_t* bytes, std::uint32_t length, std::uint32_t hash) {
        String text;
        assignText(text, bytes, length, hash);
        return text;
    }
    /// textOf into a String already there: a shared text only changes its count.
    void assignText(String& out, const std::uint8_t* bytes, std::uint32_t length, std::uint32_t hash) {
        String& held = slots_[hash % kSlots];
        if (held.length() == length && sameShortBytes(held.c_str(), bytes, length)) {
            out = held;
            return;
        }
        String made;
        if (length > 0) {
            made.resize(length, '\0');
            std::memcpy(&made[0], bytes, length);
        }
        // Long texts are not kept: a damaged file must not pin large blocks.
        if (length <= kLongestKept) held = made;
        out = std::move(made);
    }

private:
    static constexpr std::size_t kSlots = 256;
    static constexpr std::uint32_t kLongestKept = 64;
    String slots_[kSlots];
};

KeyTexts& keyTexts() {
    thread_local KeyTexts texts;
    return texts;
}

/// Longer texts are made for their record alone: hashing them to share would cost more than it saves.
constexpr std::uint32_t kLongestSharedText = 64;

/// The field values met lately, apart from the keys. Their slot is chosen
/// by a few bytes only: a value is shared only when all of it matches.
KeyTexts& valueTexts() {
    thread_local KeyTexts texts;
    return texts;
}

std::uint32_t valueSlot(const std::uint8_t* bytes, std::uint32_t length) {
    return length * 2654435761u + bytes[0] * 31u + bytes[length - 1] * 131u + bytes[length / 2];
}

}  // namespace

namespace {

/// One walk of takeKeptKeys. Predicted, it steps over each payload by the
/// size the record had in the block read before (the usual case, as blocks
/// of these keys mostly hold values of the same sizes), so the walk need
/// not wait for each size read from the block; it fails when any size
/// differs. Otherwise it steps by the sizes read and keeps them.
template <bool kPredicted>
bool walkKeptKeys(std::vector<EntityStream::KeyRecord>& keys, const std::uint8_t* block, std::int32_t available,
                  std::int32_t start, std::int32_t& tableLength) {
    const auto end = static_cast<std::uint64_t>(available);
    std::uint64_t at = 0;
    std::uint32_t sizesDiffer = 0;
    for (EntityStream::KeyRecord& record : keys) {
        // Key length, kind and size, then the key and the payload.
        if (end - at < 12) return false;
        const std::uint32_t keyLength = record.key.length();
        if (littleEndian32(block + at) != keyLength || end - at - 12 < keyLength ||
            !sameShortBytes(record.key.c_str(), block + at + 4, keyLength))
            return false;
        at += 4 + std::uint64_t{keyLength};
        const std::uint32_t size = littleEndian32(block + at + 4);
        record.entry.kind = static_cast<std::int32_t>(littleEndian32(block + at));
        record.entry.position = static_cast<std::int32_t>(start + static_cast<std::int64_t>(at) + 4);
        at += 8;
        std::uint32_t step = size;
        if constexpr (kPredicted) {
            sizesDiffer |= size ^ record.payloadSize;
            step = record.payloadSize;
        } else {
            record.payloadSize = size;
        }
        if (step > end - at) return false;
        at += step;
    }
    if (sizesDiffer != 0) return false;
    tableLength = static_cast<std::int32_t>(at);
    return true;
}

/// The block's table when its keys are the kept table's, in order and byte
/// for byte, and every record lies within the available bytes: the table
/// takes the block's kinds and positions and tableLength its length. False
/// for anything else, with the kinds and positions left to be filled again.
bool takeKeptKeys(std::vector<EntityStream::KeyRecord>& keys, const std::uint8_t* block, std::int32_t available,
                  std::int32_t start, std::int32_t& tableLength) {
    return walkKeptKeys<true>(keys, block, available, start, tableLength) ||
           walkKeptKeys<false>(keys, block, available, start, tableLength);
}

/// Checks the table of count records at block (available bytes, its first
/// byte at file offset start) whole and takes it into the run's key table;
/// false, with nothing taken, for a table the plain read must judge, which
/// knows where it stops. The table's length goes into tableLength.
bool takeKeysInMemory(EntityStream& run, const std::uint8_t* block, std::int32_t available, std::int32_t start,
                      std::uint32_t count, std::int32_t& tableLength) {
    // A block of the kept table's keys takes it as it is (see reusesKeyTable);
    // any other is checked whole below.
    std::vector<EntityStream::KeyRecord>& keys = run.keys;
    if (count > 0 && String::caseSensitivity > 0 && !run.keySlots.empty() && keys.size() == count &&
        takeKeptKeys(keys, block, available, start, tableLength))
        return true;
    std::uint64_t at = 0;
    const auto end = static_cast<std::uint64_t>(available);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (end - at < 4) return false;
        const std::uint32_t length = littleEndian32(block + at);
        if (length > BIStream::kMaxStringLength || end - at - 4 < std::uint64_t{length} + 8) return false;
        at += 4 + std::uint64_t{length} + 8;
        if (littleEndian32(block + at - 4) > end - at) return false;
        at += littleEndian32(block + at - 4);
    }
    tableLength = static_cast<std::int32_t>(at);
    if (run.reusesKeyTable(block, count)) {
        at = 0;
        for (EntityStream::KeyRecord& record : keys) {
            at += 4 + std::uint64_t{littleEndian32(block + at)};
            record.entry.kind = static_cast<std::int32_t>(littleEndian32(block + at));
            record.entry.position = static_cast<std::int32_t>(start + static_cast<std::int64_t>(at) + 4);
            at += 8 + std::uint64_t{littleEndian32(block + at + 4)};
        }
        return true;
    }
    run.startKeyTable(count);
    at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t length = littleEndian32(block + at);
        const std::uint8_t* bytes = block + at + 4;
        const std::uint32_t hash = keyHash(reinterpret_cast<const char*>(bytes), length);
        String key = keyTexts().textOf(bytes, length, hash);
        at += 4 + std::uint64_t{length};
        const auto kind = static_cast<std::int32_t>(littleEndian32(block + at));
        const auto position = static_cast<std::int32_t>(start + static_cast<std::int64_t>(at) + 4);
        at += 8 + std::uint64_t{littleEndian32(block + at + 4)};
        run.addKey(std::move(key), hash, kind, position);
    }
    return true;
}

/// A whole block head held in memory, taken at once where the plain reads
/// would take it without a fault: the tag with its version, the record
/// count and the record table. False, with nothing read, for anything else,
/// which the plain reads then judge.
bool loadBlockInMemory(EntityStream& run, BIStream& in) {
    std::int32_t available = 0;
    std::int32_t base = 0;
    const std::uint8_t* at = in.bytesInMemory(available, base);
    const std::int32_t header = blockTagLengthInMemory(at, available);
    if (header == 0 || available - header < 4) return false;
    const std::uint32_t count = littleEndian32(at + header);
    const std::int32_t left = available - header - 4;
    // The count check of the plain read, against the bytes after the count.
    if (std::uint64_t{count} * kSmallestRecord > static_cast<std::uint64_t>(left)) return false;
    std::int32_t tableLength = 0;
    if (!takeKeysInMemory(run, at + header + 4, left, base + header + 4, count, tableLength)) return false;
    in.skipInMemory(header + 4 + tableLength, 4);
    run.blockEnd = base + header + 4 + tableLength;
    // Record positions are offsets in the file: its block from the start.
    run.inputMemory = at - base;
    run.inputMemorySize = base + available;
    return true;
}

}  // namespace

bool EntityStream::loadKeysInMemory(BIStream& in, std::uint32_t count) {
    std::int32_t available = 0;
    std::int32_t start = 0;
    const std::uint8_t* block = in.bytesInMemory(available, start);
    if (block == nullptr) return false;
    std::int32_t tableLength = 0;
    if (!takeKeysInMemory(*this, block, available, start, count, tableLength)) return false;
    in.skipInMemory(tableLength, 4);
    blockEnd = start + tableLength;
    // Record positions are offsets in the file: its block from the start.
    inputMemory = block - start;
    inputMemorySize = start + available;
    return true;
}

namespace {

/// The table's keys are the block's, in the same order and byte for byte.
bool keysMatch(const std::vector<EntityStream::KeyRecord>& keys, const std::uint8_t* block, std::uint32_t count) {
    if (keys.size() != count) return false;
    std::uint64_t at = 0;
    for (const EntityStream::KeyRecord& record : keys) {
        const std::uint32_t length = littleEndian32(block + at);
        if (record.key.length() != length ||
            (length > 0 && std::memcmp(record.key.c_str(), block + at + 4, length) != 0))
            return false;
        at += 4 + std::uint64_t{length};
        at += 8 + std::uint64_t{littleEndian32(block + at + 4)};
    }
    return true;
}

}  // namespace

bool EntityStream::reusesKeyTable(const std::uint8_t* block, std::uint32_t count) {
    // A table kept from a block of the same keys finds each key where a new
    // one would, and has no duplicates to report. Only the case-sensitive
    // mode it was made in (the usual one) may take it: another mode's
    // comparison could find keys equal that it kept apart.
    if (count == 0 || String::caseSensitivity <= 0) return false;
    if (!keySlots.empty() && keysMatch(keys, block, count)) return true;
    for (KeyStorage& spare : spareKeyStorage()) {
        if (!spare.slots.empty() && keysMatch(spare.keys, block, count)) {
            keys.swap(spare.keys);
            keySlots.swap(spare.slots);
            missedKeys.swap(spare.misses);
            plan.swap(spare.plan);
            return true;
        }
    }
    return false;
}

void EntityStream::addKey(String&& key, std::uint32_t hash, std::int32_t kind, std::int32_t position) {
    // The first of equal keys is the one found.
    const std::size_t mask = keySlots.size() - 1;
    std::size_t slot = hash & mask;
    for (; keySlots[slot] != 0; slot = (slot + 1) & mask) {
        if (keys[keySlots[slot] - 1].key == key) {
            String line;
            line.format("duplicate key %s in entity stream", key.c_str());
            entityStreamHooks().log(line.c_str());
            return;
        }
    }
    const bool withoutNul = std::memchr(key.c_str(), 0, key.length()) == nullptr;
    keys.push_back({std::move(key), KeyEntry{kind, position}, withoutNul});
    keySlots[slot] = static_cast<std::uint32_t>(keys.size());
}

namespace {

/// The rest of findKey, apart so that the usual answers take no more than
/// they need: a field found out of order, or missing where it was not
/// missing before.
[[gnu::noinline]] const EntityStream::KeyEntry* findKeyByHash(EntityStream& run, FieldName name) {
    const std::size_t mask = run.keySlots.size() - 1;
    for (std::size_t slot = keyHash(name.text, name.length) & mask; run.keySlots[slot] != 0; slot = (slot + 1) & mask) {
        const std::size_t index = run.keySlots[slot] - 1;
        const EntityStream::KeyRecord& record = run.keys[index];
        if (sameKey(record.key, record.withoutNul, name)) {
            run.nextKey = index + 1;
            return &record.entry;
        }
    }
    if (String::caseSensitivity > 0 && run.nextMiss == run.missedKeys.size() &&
        run.missedKeys.size() < EntityStream::kMissesKept && name.length <= EntityStream::kLongestMissKept) {
        run.missedKeys.emplace_back(name.text);
        ++run.nextMiss;
    }
    return nullptr;
}

}  // namespace

namespace {

bool& lookupPlansOn() {
    thread_local bool on = true;
    return on;
}

}  // namespace

void EntityStream::setLookupPlans(bool on) {
    lookupPlansOn() = on;
    for (KeyStorage& spare : spareKeyStorage()) spare.plan.clear();
    for (const std::unique_ptr<EntityStream>& run : keptReadRuns()) run->plan.clear();
}

void EntityStream::setKeptReadRuns(bool on) {
    keptReadRunsOn() = on;
    // Not in the middle of a read, where runs are in use.
    if (takenReadRuns() == 0) keptReadRuns().clear();
    spareKeyStorage().clear();
}

// restartRun sets every member but the key table by hand, for speed: a member
// added to EntityStream must be set there too, and this size then changes.
static_assert(sizeof(EntityStream) == 256, "a new member of EntityStream must be reset in restartRun");

void EntityStream::restartRun() {
    properties.clear();
    newValue = nullptr;
    previousValue = nullptr;
    nextMiss = 0;
    nextKey = 0;
    planStep = 0;
    targetIndex = 0;
    input = nullptr;
    output = nullptr;
    textOutput = nullptr;
    deep = false;
    templateRead = false;
    levelEditor = false;
    counter = 0;
    mode = -1;
    columnMask = nullptr;
    header = false;
    owner = EntityHandle();
    depth = 0;
    inputMemory = nullptr;
    inputMemorySize = 0;
    blockEnd = -1;
    damaged = false;
    warnedNested = false;
    madeKeyTable = false;
}

void EntityStream::finishKeptRun() {
    input = nullptr;
    inputMemory = nullptr;
    inputMemorySize = 0;
    owner = EntityHandle();
    if (keys.capacity() > kLargestKeptTable || keySlots.capacity() > kLargestKeptTable) {
        std::vector<KeyRecord>().swap(keys);
        std::vector<std::uint32_t>().swap(keySlots);
        std::vector<String>().swap(missedKeys);
        std::vector<PlanStep>().swap(plan);
        return;
    }
    // A table taken as it was kept was looked at when it was made.
    if (!madeKeyTable) return;
    for (const KeyRecord& record : keys) {
        if (record.key.length() > kLongestKeptKey) {
            dropKeyTable();
            return;
        }
    }
}

const EntityStream::KeyEntry* EntityStream::findKeyPlanned(FieldName name) {
    if (!lookupPlansOn()) return findKeyUnplanned(name);
    // A name the plan does not know by its address (unstable) is looked up
    // again where the plan has one too; anything else ends the plan here,
    // and this run's lookups from here on become its rest.
    bool inStep = false;
    if (planStep < plan.size()) {
        inStep = !name.stable && plan[planStep].name == nullptr;
        if (!inStep) plan.resize(planStep);
    }
    const KeyEntry* found = findKeyUnplanned(name);
    if (inStep) {
        ++planStep;
        return found;
    }
    // Only a table of the case-sensitive mode is kept for the next block.
    if (String::caseSensitivity > 0 && !keySlots.empty() && plan.size() < kLongestPlan) {
        PlanStep step;
        step.name = name.stable ? name.text : nullptr;
        step.record = found != nullptr ? static_cast<std::int32_t>(nextKey - 1) : -1;
        step.nextKey = nextKey;
        step.nextMiss = nextMiss;
        plan.push_back(step);
        planStep = plan.size();
    }
    return found;
}

const EntityStream::KeyEntry* EntityStream::findKeyOutOfOrder(FieldName name) {
    // findKey compared the next record and miss already in the case-sensitive mode.
    const bool compared = String::caseSensitivity > 0;
    if (!compared && nextKey < keys.size()) {
        const KeyRecord& next = keys[nextKey];
        if (sameKey(next.key, next.withoutNul, name)) {
            ++nextKey;
            return &next.entry;
        }
    }
    if (keySlots.empty()) return nullptr;
    // A field the table lacks is asked for in the same place by every block
    // of these keys; only in the case mode the answer was found in.
    if (!compared && String::caseSensitivity > 0 && nextMiss < missedKeys.size() &&
        sameKey(missedKeys[nextMiss], true, name)) {
        ++nextMiss;
        return nullptr;
    }
    return findKeyByHash(*this, name);
}

bool EntityStream::skipBlock(BIStream& in) {
    EntityStream walker;
    return walker.loadEntityStreamKeys(in) && !walker.damaged;
}

bool EntityStream::openRecord(FieldName name, std::int32_t kind, std::int32_t fixedSize, std::uint32_t& size,
                              std::int32_t& payloadStart) {
    return openFoundRecord(findKey(name), kind, fixedSize, size, payloadStart);
}

bool EntityStream::openFoundRecord(const KeyEntry* found, std::int32_t kind, std::int32_t fixedSize,
                                   std::uint32_t& size, std::int32_t& payloadStart) {
    if (found == nullptr || found->kind != kind || input == nullptr) return false;
    const std::int32_t position = found->position;
    if (inputMemory != nullptr && input->good() && position >= 0 && position <= inputMemorySize - 4) {
        // What the plain reads below give, without reading the size through the file.
        size = littleEndian32(inputMemory + position);
        payloadStart = position + 4;
        input->seek(payloadStart);
    } else {
        input->seek(position);
        input->readUInt(size);
        payloadStart = input->tell();
    }
    if ((fixedSize >= 0 && size != static_cast<std::uint32_t>(fixedSize)) || size > kMaxPayloadSize) {
        input->seek(payloadStart + static_cast<std::int32_t>(std::min(size, kMaxPayloadSize)));
        return false;
    }
    return !input->failed();
}

bool EntityStream::textInMemory(std::int32_t payloadStart, std::uint32_t size, String& out) const {
    if (size < 4) return false;
    const std::uint8_t* at = inputMemory + payloadStart;
    const std::uint32_t length = littleEndian32(at);
    if (length != size - 4 || length > BIStream::kMaxStringLength) return false;
    if (length > kLongestSharedText) {
        String text;
        text.resize(length, '\0');
        std::memcpy(&text[0], at + 4, length);
        out = std::move(text);
        return true;
    }
    // Values repeat from entity to entity as keys do: a shared one allocates nothing.
    if (length == 0) {
        out = String();
        return true;
    }
    valueTexts().assignText(out, at + 4, length, valueSlot(at + 4, length));
    return true;
}

bool EntityStream::readTextRecord(FieldName name, std::int32_t kind, String& out, const char* def) {
    std::uint32_t size = 0;
    std::int32_t start = 0;
    const KeyEntry* found = findKey(name);
    if (payloadInMemory(found, kind, -1, size, start) && textInMemory(start, size, out)) return true;
    if (openFoundRecord(found, kind, -1, size, start)) {
        input->readString(out);
        if (closeRecord(size, start)) return true;
    }
    takeDefaultText(out, def);
    return false;
}

void EntityStream::takeDefaultText(String& out, const char* def) {
    // A field left at its default is not written, so most entities read it
    // from here: a shared text allocates nothing.
    const std::size_t length = def != nullptr ? std::strlen(def) : 0;
    if (length == 0) {
        if (!out.empty()) out = String();
        return;
    }
    if (length > kLongestSharedText) {
        out = def;
        return;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(def);
    const auto size = static_cast<std::uint32_t>(length);
    valueTexts().assignText(out, bytes, size, valueSlot(bytes, size));
}

bool EntityStream::closeRecord(std::uint32_t size, std::int32_t payloadStart) {
    const std::int32_t end = payloadStart + static_cast<std::int32_t>(size);
    if (input->failed()) {
        // The next record is still found by its key: the stream must stay usable.
        input->clearState();
        damaged = true;
        input->seek(end);
        return false;
    }
    if (input->tell() != end) {
        input->seek(end);
        return false;
    }
    return true;
}

void EntityStream::writeRecordHead(FieldName name, std::int32_t kind, std::uint32_t size) {
    // The key as writeString writes it, without a String made for each record.
    output->writeUInt(name.length);
    output->write(name.text, static_cast<std::int32_t>(name.length));
    // Kind and size in one write.
    output->writeUInt64(static_cast<std::uint32_t>(kind) | (std::uint64_t{size} << 32));
    ++counter;
}

EntityStream::Payload EntityStream::openStringPayload(FieldName name, std::int32_t kind, Ref<SubFile>& view,
                                                      std::int32_t& end) {
    return openFoundStringPayload(findKey(name), kind, view, end);
}

EntityStream::Payload EntityStream::openFoundStringPayload(const KeyEntry* found, std::int32_t kind, Ref<SubFile>& view,
                                                           std::int32_t& end) {
    if (found == nullptr || found->kind != kind || input == nullptr) return PayloadMissing;
    std::uint32_t size = 0;
    std::int32_t start = 0;
    std::uint32_t length = 0;
    if (payloadInMemory(found, kind, -1, size, start) && size >= 4 && littleEndian32(inputMemory + start) == size - 4) {
        // The length word read where it lies; the view begins after it.
        end = start + static_cast<std::int32_t>(size);
        length = size - 4;
    } else {
        if (!openFoundRecord(found, kind, -1, size, start)) return PayloadDamaged;
        end = start + static_cast<std::int32_t>(size);
        if (size >= 4) input->readUInt(length);
    }
    if (size < 4 || input->failed() || length != size - 4) {
        if (input->failed()) input->clearState();
        input->seek(end);
        return PayloadDamaged;
    }
    // The payload is read where it lies: a level that copied it would copy
    // every level inside it again.
    input->seek(start + 4);
    if (!view) view = makeRef<SubFile>();
    if (!view->open(input->file(), static_cast<std::int32_t>(length))) {
        input->seek(end);
        return PayloadDamaged;
    }
    return PayloadPresent;
}

bool EntityStream::readStringRecord(FieldName name, std::int32_t kind, String& out) {
    return readTextRecord(name, kind, out, nullptr);
}

// ---- Blocks ----------------------------------------------------------------------------

bool EntityStream::readEntityStreamBlock(EntityStreamStruct& object, BIStream& in, bool deep, bool templateRead,
                                         std::int32_t depth) {
    const StreamReadLevel level;
    if (!level.allowed()) {
        in.setState(Stream::kFail);
        return false;
    }
    const auto readWith = [&](EntityStream& s) {
        s.input = &in;
        s.deep = deep;
        s.templateRead = templateRead;
        s.owner = ownerOf(object);
        s.mode = Read;
        s.depth = depth;
        s.loadEntityStreamKeys(in);
        const std::int32_t end = s.blockEnd >= 0 ? s.blockEnd : in.tell();
        object.describeFields(s);
        object.readTaggedBlock(s);
        in.seek(end);
        return !in.failed() && !s.damaged && !entityStreamHooks().readRefused();
    };
    if (!keptReadRunsOn()) {
        EntityStream s;
        const BorrowedKeyStorage storage(s);
        return readWith(s);
    }
    const KeptReadRun kept;
    EntityStream& s = kept.run();
    s.restartRun();
    const bool read = readWith(s);
    s.finishKeptRun();
    return read;
}

void EntityStream::readEmptyBlock(EntityStreamStruct& object, bool deep, bool templateRead, std::int32_t depth) {
    Ref<StringFile> none = makeRef<StringFile>();
    BIStream in(true, none.get());
    in.seek(0);
    readEntityStreamBlock(object, in, deep, templateRead, depth);
}

bool EntityStream::writeEntityStreamBlock(EntityStreamStruct& object, BOStream& out, bool deep, std::int32_t depth) {
    EntityStream s;
    s.output = &out;
    s.deep = deep;
    s.owner = ownerOf(object);
    s.mode = Write;
    s.depth = depth;
    // StreamHeader(kBlockTag, kBlockVersion).write(out), without a String made for each block.
    static_assert(kBlockVersion == 1, "the header's bytes spell the version");
    static constexpr char kBlockHeader[] =
        "<esh>\0"
        "1";
    out.write(kBlockHeader, sizeof kBlockHeader);
    const std::int32_t countAt = out.tell();
    out.writeUInt(0);
    object.describeFields(s);
    object.writeTaggedBlock(s);
    const std::int32_t end = out.tell();
    out.seek(countAt);
    out.writeUInt(static_cast<std::uint32_t>(s.counter));
    out.seek(end);
    return !out.failed();
}

bool EntityStream::runValueWrite(EntityStreamStruct& object, BOStream& out) {
    EntityStream s;
    s.output = &out;
    s.owner = ownerOf(object);
    s.mode = ValueWrite;
    object.describeFields(s);
    object.writeTaggedBlock(s);
    return !out.failed();
}

// ---- Drivers -----------------------------------------------------------------------------

void EntityStreamStruct::describeFields(EntityStream&) {}
void EntityStreamStruct::writeTagged(BOStream&) {}
void EntityStreamStruct::readTagged(BIStream&) {}

void EntityStreamStruct::applyProperty(std::int32_t index, const ToolBarParam& newValue, ToolBarParam& previous,
                                       bool levelEditor) {
    EntityStream s;
    s.mode = EntityStream::Apply;
    s.targetIndex = index;
    s.newValue = &newValue;
    s.previousValue = &previous;
    s.levelEditor = levelEditor;
    describeFields(s);
}

void EntityStreamStruct::describe(std::vector<ToolBarParam>& list, bool levelEditor) {
    EntityStream s;
    s.properties = list;
    s.mode = EntityStream::Describe;
    s.levelEditor = levelEditor;
    describeFields(s);
    list = s.properties;
}

bool EntityStreamStruct::readStream(BIStream& in, bool deep) {
    return EntityStream::readEntityStreamBlock(*this, in, deep, false);
}

bool EntityStreamStruct::writeStream(BOStream& out, bool deep) {
    return EntityStream::writeEntityStreamBlock(*this, out, deep);
}

bool EntityStreamStruct::dumpText(TOStream& out, const std::vector<std::uint8_t>& mask, bool header) {
    std::vector<std::uint8_t> columns = mask;
    EntityStream s;
    s.mode = EntityStream::TextDump;
    s.textOutput = &out;
    s.columnMask = &columns;
    s.header = header;
    describeFields(s);
    out.write("\r\n", 2);
    if (header) {
        const char* rule = "------------------------------------------------------\r\n\r\n";
        out.write(rule, static_cast<std::int32_t>(std::strlen(rule)));
    }
    return !out.failed();
}

void EntityStreamStruct::toggleDumpColumn(std::vector<std::uint8_t>& mask, std::int32_t index) {
    EntityStream s;
    s.mode = EntityStream::ToggleColumn;
    s.targetIndex = index;
    s.columnMask = &mask;
    describeFields(s);
}

void EntityStreamStruct::listDumpColumns(std::vector<ToolBarParam>& list, std::vector<std::uint8_t>& mask) {
    EntityStream s;
    s.properties = list;
    s.mode = EntityStream::ListColumns;
    s.columnMask = &mask;
    describeFields(s);
    list = s.properties;
}

void EntityStreamStruct::writeTaggedBlock(EntityStream& stream) {
    // As with a file of its own, a failure of the extra data's stream stays there.
    if (stream.writeStructRecordInPlace(kTaggedKey, false, [this](BOStream& out) { writeTagged(out); })) return;
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream extra(true, file.get());
    writeTagged(extra);
    const String bytes = file->text();
    stream.writeRecordHead(kTaggedKey, KindStruct, bytes.length() + 4);
    stream.output->writeString(bytes);
}

namespace {

/// The empty extra-data stream most blocks read: one stream over one empty
/// file, set back to its start before each use. A read inside another's
/// (a class reading entities in its readTagged) takes a stream of its own.
class EmptyTaggedInput {
public:
    EmptyTaggedInput() {
        Held& held = shared();
        if (held.busy) {
            own_.emplace(true, held.file.get());
            own_->seek(0);
            return;
        }
        held.busy = true;
        held.in.restart();
        taken_ = &held;
    }
    ~EmptyTaggedInput() {
        if (taken_ != nullptr) taken_->busy = false;
    }
    EmptyTaggedInput(const EmptyTaggedInput&) = delete;
    EmptyTaggedInput& operator=(const EmptyTaggedInput&) = delete;

    BIStream& stream() { return taken_ != nullptr ? taken_->in : *own_; }

private:
    struct Held {
        // Nothing writes to it: every reader sees no bytes.
        Ref<StringFile> file = makeRef<StringFile>();
        BIStream in{true, file.get()};
        bool busy = false;
    };
    static Held& shared() {
        thread_local Held held;
        return held;
    }
    Held* taken_ = nullptr;
    std::optional<BIStream> own_;
};

}  // namespace

void EntityStreamStruct::readTaggedBlock(EntityStream& stream) {
    // Most blocks hold no extra data, or an empty record of it: known from
    // the record where it lies, without a text made for it.
    const EntityStream::KeyEntry* found = stream.findKey(kTaggedKey);
    std::uint32_t size = 0;
    std::int32_t start = 0;
    if (found == nullptr ||
        (stream.payloadInMemory(found, KindStruct, 4, size, start) && littleEndian32(stream.inputMemory + start) == 0)) {
        EmptyTaggedInput none;
        readTagged(none.stream());
        return;
    }
    String bytes;
    if (!stream.payloadInMemory(found, KindStruct, -1, size, start) || !stream.textInMemory(start, size, bytes)) {
        if (stream.openFoundRecord(found, KindStruct, -1, size, start)) {
            stream.input->readString(bytes);
            if (!stream.closeRecord(size, start)) bytes = String();
        }
    }
    if (bytes.empty()) {
        // Most classes have no extra data, and an absent block is every class's to accept.
        EmptyTaggedInput none;
        readTagged(none.stream());
        return;
    }
    const Ref<StringFile> file = makeRef<StringFile>(bytes);
    BIStream extra(true, file.get());
    extra.seek(0);
    readTagged(extra);
    // A block its class could not read makes the whole read fail, so loaders
    // refuse the file; an absent block is every class's to accept.
    if (!bytes.empty() && extra.failed()) stream.damaged = true;
}

// ---- Transfers with rules of their own -------------------------------------------------------

namespace {

/// The entity a handle names, or null for no entity (stale, null or deleted).
Entity* streamableEntity(EntityHandle handle) {
    Entity* entity = entityStreamHooks().peek(handle);
    if (entity == nullptr || entity->tileId == 0 || entity->deleted) return nullptr;
    return entity;
}

}  // namespace

void EntityStream::writeAttachedEntity(FieldName name, EntityHandle& handle) {
    Entity* target = streamableEntity(handle);
    Entity* ownerEntity = streamableEntity(owner);
    if (target == nullptr || ownerEntity == nullptr || !entityStreamHooks().isAttached(*ownerEntity, handle)) return;
    // An entity whose file is being written around this one is named by its
    // distance, or a character and its brain would write each other forever.
    if (const std::int32_t distance = entityStreamHooks().distanceInWriteChain(target); distance > 0) {
        writeRecordHead(name, KindEntity, 4);
        output->writeUShort(0);
        output->writeUShort(static_cast<std::uint16_t>(distance));
        return;
    }
    const entityfiles::ChainScope<Entity*> chain(entityStreamHooks().writeChain(), ownerEntity);
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    if (!entityStreamHooks().writeEntityFile(out, handle)) return;
    const String bytes = file->text();
    writeRecordHead(name, KindText, bytes.length() + 4);
    output->writeString(bytes);
}

void EntityStream::readAttachedEntity(FieldName name, EntityHandle& handle) {
    const KeyEntry* found = findKey(name);
    if (found == nullptr) return;
    if (found->kind == KindEntity) {
        // A link back to an entity being read around this one.
        std::uint32_t size = 0;
        std::int32_t start = 0;
        if (!openRecord(name, KindEntity, 4, size, start)) return;
        EntityHandle back;
        input->readUShort(back.index);
        input->readUShort(back.serial);
        if (closeRecord(size, start) && back.index == 0) handle = entityStreamHooks().atReadDistance(back.serial);
        return;
    }
    Ref<SubFile> view;
    std::int32_t end = 0;
    if (openStringPayload(name, KindText, view, end) != PayloadPresent) return;
    entityStreamHooks().removeReplaced(handle, owner);
    {
        const entityfiles::ChainScope<EntityHandle> chain(entityStreamHooks().readChain(), owner);
        BIStream in(true, view.get());
        in.seek(0);
        handle = entityStreamHooks().readEntityFromStream(in, false);
    }
    input->seek(end);
}

void EntityStream::overrideAttachedEntity(FieldName name, EntityHandle& handle) {
    if (findKey(name) == nullptr) {
        entityStreamHooks().removeReplaced(handle, owner);
        return;
    }
    Ref<SubFile> view;
    std::int32_t end = 0;
    if (openStringPayload(name, KindText, view, end) != PayloadPresent) return;
    BIStream in(true, view.get());
    in.seek(0);
    overrideFromImage(in, handle);
    input->seek(end);
}

void EntityStream::overrideFromImage(BIStream& in, EntityHandle& handle) {
    StreamHeader head;
    head.read(in);
    Entity* current = streamableEntity(handle);
    if (!(head.tag == "<entity>") || head.version < 1 || head.version > 2) {
        reportWarning("game/entity/estream", __LINE__, "Invalid file format");
        if (current == nullptr) return;
        const EntityHandle fresh = entityStreamHooks().createEntityFromFile(current->entPath, -1);
        if (streamableEntity(fresh) != nullptr) {
            entityStreamHooks().removeReplaced(current->getHandle(), owner);
            handle = fresh;
        }
        return;
    }
    String className;
    in.readString(className);
    const std::int32_t index = in.failed() ? -1 : entityStreamHooks().findClassIndex(className);
    // An image of a class this program does not have leaves the entity as it was.
    if (index < 0) return;
    Entity::ClassType* type = entityStreamHooks().classAt(index);
    if (type == nullptr) return;
    if (current == nullptr || &current->getClassType() != type) {
        if (current != nullptr) entityStreamHooks().removeReplaced(current->getHandle(), owner);
        current = type->create(true);
        handle = current != nullptr ? current->getHandle() : EntityHandle();
        if (current == nullptr) return;
    }
    {
        const bool inventory = current->className == "Inventory";
        const entityfiles::FlagScope override(entityStreamHooks().templateOverride(),
                                              inventory ? entityStreamHooks().templateOverride() : false);
        readEntityStreamBlock(*current, in, true, true, depth + 1);
    }
    if (current->entPath.empty()) return;
    const EntityHandle fresh = entityStreamHooks().createEntityFromFile(current->entPath, -1);
    Entity* made = streamableEntity(fresh);
    if (made != nullptr && !(made->getClassType().getClassName() == current->getClassType().getClassName())) {
        entityStreamHooks().removeReplaced(current->getHandle(), owner);
        handle = fresh;
        return;
    }
    entityStreamHooks().loadTemplate(*current);
    if (made != nullptr) made->remove();
}

void EntityStream::transferEntity(FieldName name, EntityHandle& handle, bool force) {
    const bool override = entityStreamHooks().templateOverride();
    if (override && !force) return;
    const bool legacy = entityStreamHooks().legacyRead();
    switch (mode) {
        case Write:
            if (!deep) {
                writeRecordHead(name, KindEntity, 4);
                output->writeUShort(handle.index);
                output->writeUShort(handle.serial);
            } else if (legacy) {
                transferInline(name, handle);
            } else {
                writeAttachedEntity(name, handle);
            }
            return;
        case Read: {
            if (override) {
                overrideAttachedEntity(name, handle);
                return;
            }
            if (deep) {
                if (legacy) {
                    transferInline(name, handle);
                } else {
                    readAttachedEntity(name, handle);
                }
                return;
            }
            if (templateRead) return;
            std::uint32_t size = 0;
            std::int32_t start = 0;
            if (!openRecord(name, KindEntity, 4, size, start)) {
                handle.clear();
                return;
            }
            EntityHandle read;
            input->readUShort(read.index);
            input->readUShort(read.serial);
            if (closeRecord(size, start)) {
                handle = read;
            } else {
                handle.clear();
            }
            return;
        }
        case ValueWrite:
            // The state checksum sees whom the entity names, not only what it owns.
            output->writeUShort(handle.index);
            output->writeUShort(handle.serial);
            return;
        default:
            transferInline(name, handle);
            return;
    }
}

void EntityStream::transferInline(FieldName name, EntityHandle& handle) {
    // Owned entities of the brain, controller, overlay and inventory classes
    // show inline in their owner's rows and columns, and in old files.
    Entity* entity = entityStreamHooks().peek(handle);
    if (entity == nullptr || entity->tileId == 0) return;
    if ((entity->getClassType().getClassFlags() & Entity::ClassType::kInline) == 0) return;
    transferStruct(name, entity, false);
}

void EntityStream::transferEntityPath(FieldName name, EntityHandle& handle, std::int32_t flags) {
    if (mode == Read || mode == Write) {
        if (!entityStreamHooks().templateOverride()) {
            transferEntity(name, handle, false);
            return;
        }
        if ((flags & kInstanceField) != 0) return;
        transferEntity(name, handle, true);
        if (Entity* entity = streamableEntity(handle); entity != nullptr) entity->setCount(1);
        return;
    }
    // The editor selection holds in every other mode, the print columns included.
    if (!selects(flags)) return;
    Entity* entity = entityStreamHooks().peek(handle);
    String path = entity != nullptr ? entity->entPath : String();
    const bool target = mode == Apply && counter == targetIndex;
    transferString(name, path, "", KindEntityPath, {}, 0, flags);
    // Only the edited field's entity is made again, from its new template.
    if (target && entity != nullptr && !(path == entity->entPath)) {
        if (entity->tileId != 0) entity->remove();
        handle.clear();
        if (!path.empty()) {
            handle = entityStreamHooks().createEntityFromFile(path, -1);
            if (Entity* made = streamableEntity(handle); made != nullptr) made->setCount(1);
        }
    }
}

void EntityStream::runNested(EntityStreamStruct& nested) {
    EntityStream inner;
    inner.properties = properties;
    inner.newValue = newValue;
    inner.previousValue = previousValue;
    inner.targetIndex = targetIndex;
    inner.textOutput = textOutput;
    inner.deep = deep;
    inner.templateRead = templateRead;
    inner.levelEditor = levelEditor;
    inner.counter = counter;
    inner.mode = mode;
    inner.columnMask = columnMask;
    inner.header = header;
    inner.owner = owner;
    inner.depth = depth + 1;
    nested.describeFields(inner);
    counter = inner.counter;
    if (mode == Describe || mode == ListColumns) properties = std::move(inner.properties);
}

namespace {

/// A payload view, with a stream over it, taken from those kept for the
/// next nested block: one is read per entity at least, and each would
/// allocate its own. A kept view is handed out only while nobody else holds
/// it, and lets go of the file it looked into once its block is read.
class KeptPayloadView {
public:
    KeptPayloadView() {
        std::vector<std::unique_ptr<Kept>>& kept = keptViews();
        for (const std::unique_ptr<Kept>& entry : kept) {
            if (entry->view->refCount() == kKeptOwners) {
                kept_ = entry.get();
                view_ = entry->view;
                return;
            }
        }
        view_ = makeRef<SubFile>();
        if (kept.size() < kKept) {
            kept.push_back(std::make_unique<Kept>(view_));
            kept_ = kept.back().get();
        }
    }
    ~KeptPayloadView() {
        own_.reset();
        if (view_->refCount() == (kept_ != nullptr ? kKeptOwners + 1 : 1)) view_->close();
    }
    KeptPayloadView(const KeptPayloadView&) = delete;
    KeptPayloadView& operator=(const KeptPayloadView&) = delete;

    Ref<SubFile>& view() { return view_; }
    /// A stream over the opened view, as a new one at its start.
    BIStream& stream() {
        if (kept_ != nullptr) {
            kept_->in.restart();
            return kept_->in;
        }
        own_.emplace(true, view_.get());
        own_->seek(0);
        return *own_;
    }

private:
    struct Kept {
        explicit Kept(const Ref<SubFile>& made) : view(made), in(true, made.get()) {}
        Ref<SubFile> view;
        BIStream in;
    };
    static constexpr std::size_t kKept = EntityStream::kMaxNestingDepth + 2;
    /// References to a free kept view: the list's and its stream's.
    static constexpr std::int32_t kKeptOwners = 2;
    static std::vector<std::unique_ptr<Kept>>& keptViews() {
        thread_local std::vector<std::unique_ptr<Kept>> views;
        return views;
    }
    Kept* kept_ = nullptr;
    Ref<SubFile> view_;
    std::optional<BIStream> own_;
};

}  // namespace

namespace {

bool& nestedInPlaceOn() {
    thread_local bool on = true;
    return on;
}

/// A stream over a nested block's bytes in its holder's memory, as a view
/// of the holder's file would show them, from those kept for the next
/// block: nearly every entity holds nested structures, and a view and
/// stream made for each would cost more than its few records. Blocks nest
/// inside blocks, so the kept streams are taken and given back in turn.
class NestedBlockInput {
public:
    NestedBlockInput(const std::uint8_t* bytes, std::int32_t length) {
        std::vector<std::unique_ptr<Kept>>& kept = keptInputs();
        std::size_t& taken = takenInputs();
        if (taken < kKept) {
            if (taken == kept.size()) kept.push_back(std::make_unique<Kept>());
            // A stream whose file somebody took hold of is left to them.
            if (kept[taken]->file->refCount() != kKeptOwners) kept[taken] = std::make_unique<Kept>();
            held_ = kept[taken].get();
            ++taken;
        } else {
            own_ = std::make_unique<Kept>();
            held_ = own_.get();
        }
        held_->file->openReadOnly(bytes, length);
        held_->in.restart();
    }
    ~NestedBlockInput() {
        // Nothing keeps looking into the holder's memory once the block is read.
        held_->file->close();
        if (!own_) --takenInputs();
    }
    NestedBlockInput(const NestedBlockInput&) = delete;
    NestedBlockInput& operator=(const NestedBlockInput&) = delete;

    BIStream& stream() { return held_->in; }

private:
    struct Kept {
        Ref<RamFile> file = makeRef<RamFile>();
        BIStream in{true, file.get()};
    };
    static constexpr std::size_t kKept = 2 * EntityStream::kMaxNestingDepth;
    /// References to a kept file nobody else holds: its own and its stream's.
    static constexpr std::int32_t kKeptOwners = 2;
    static std::vector<std::unique_ptr<Kept>>& keptInputs() {
        thread_local std::vector<std::unique_ptr<Kept>> inputs;
        return inputs;
    }
    static std::size_t& takenInputs() {
        thread_local std::size_t taken = 0;
        return taken;
    }
    Kept* held_ = nullptr;
    std::unique_ptr<Kept> own_;
};

}  // namespace

void EntityStream::setNestedInPlace(bool on) { nestedInPlaceOn() = on; }

void EntityStream::readNested(FieldName name, EntityStreamStruct& nested) {
    const KeyEntry* found = findKey(name);
    Payload payload = PayloadMissing;
    bool read = false;
    std::uint32_t size = 0;
    std::int32_t start = 0;
    if (nestedInPlaceOn() && payloadInMemory(found, KindStruct, -1, size, start) && size >= 4 &&
        littleEndian32(inputMemory + start) == size - 4) {
        // What openStringPayload finds present, read from the same bytes
        // without a view into the holder's file.
        payload = PayloadPresent;
        {
            NestedBlockInput nestedInput(inputMemory + start + 4, static_cast<std::int32_t>(size - 4));
            read = readEntityStreamBlock(nested, nestedInput.stream(), deep, templateRead, depth + 1);
        }
        input->seek(start + static_cast<std::int32_t>(size));
    } else {
        KeptPayloadView kept;
        std::int32_t end = 0;
        payload = openFoundStringPayload(found, KindStruct, kept.view(), end);
        if (payload == PayloadPresent) {
            read = readEntityStreamBlock(nested, kept.stream(), deep, templateRead, depth + 1);
            input->seek(end);
        }
    }
    if (payload == PayloadPresent && (read || entityStreamHooks().readRefused())) return;
    if (payload != PayloadMissing && !warnedNested) {
        // The block is read on its own: the object that holds it keeps its fields.
        reportWarning("game/entity/estream", __LINE__, "damaged nested block %s: its fields take their defaults",
                      name.text);
        warnedNested = true;
    }
    // A missing record gives an empty block: every nested field its default.
    readEmptyBlock(nested, deep, templateRead, depth + 1);
}

template <typename WriteBody>
bool EntityStream::writeStructRecordInPlace(FieldName name, bool passOnFailure, WriteBody writeBody) {
    // Only into a text held in memory, which grows as far as the record needs
    // and can go back to fill in the sizes; the payload is written where it
    // belongs instead of copied there.
    std::int32_t ignored = 0;
    File* file = output->file();
    if (file == nullptr || file->memoryBlock(ignored) == nullptr || !output->good()) return false;
    // The usual StringFile itself is known without a search of the class tree.
    if (typeid(*file) != typeid(StringFile) && dynamic_cast<StringFile*>(file) == nullptr) return false;
    // The sizes of an empty payload, which most extra data is.
    writeRecordHead(name, KindStruct, 4);
    const std::int32_t sizeAt = output->tell() - 4;
    output->writeUInt(0);
    const std::int32_t bodyAt = output->tell();
    if (output->failed() || sizeAt < 0) {
        // As the copy does: the payload is still made, whatever making it changes.
        Ref<StringFile> scratch = makeRef<StringFile>();
        BOStream out(true, scratch.get());
        writeBody(out);
        return true;
    }
    {
        // The payload is written to a stream of its own, as it would be to its own file.
        BOStream out(true, output->file());
        writeBody(out);
        if (passOnFailure && out.failed()) output->setState(out.state());
    }
    const std::int32_t end = output->tell();
    const auto length = static_cast<std::uint32_t>(end - bodyAt);
    if (length == 0 && output->good()) return true;
    output->seek(sizeAt);
    output->writeUInt(length + 4);
    output->writeUInt(length);
    output->seek(end);
    return true;
}

void EntityStream::transferStruct(FieldName name, EntityStreamStruct* nested, bool noEditor) {
    if (nested == nullptr) return;
    const bool tooDeep = depth + 1 > kMaxNestingDepth;
    switch (mode) {
        case Apply:
        case Describe:
            if (!noEditor && !tooDeep) runNested(*nested);
            return;
        case Read:
            // Past the limit nothing more is read: a block cannot hold
            // structures without end.
            if (!tooDeep) readNested(name, *nested);
            return;
        case Write: {
            if (tooDeep) return;
            const auto writeBlock = [this, nested](BOStream& out) {
                writeEntityStreamBlock(*nested, out, deep, depth + 1);
            };
            if (writeStructRecordInPlace(name, true, writeBlock)) return;
            Ref<StringFile> file = makeRef<StringFile>();
            BOStream out(true, file.get());
            writeEntityStreamBlock(*nested, out, deep, depth + 1);
            const String bytes = file->text();
            writeRecordHead(name, KindStruct, bytes.length() + 4);
            output->writeString(bytes);
            return;
        }
        case ValueWrite:
            return;
        case TextDump:
        case ToggleColumn:
        case ListColumns:
            if (!tooDeep) runNested(*nested);
            return;
        default:
            return;
    }
}

void EntityStream::transferInt64(FieldName name, std::int64_t& value, std::int64_t def) {
    const String lowName = String(name.text) + "Lo";
    const String highName = String(name.text) + "Hi";
    auto low = static_cast<std::int32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
    auto high = static_cast<std::int32_t>(static_cast<std::uint64_t>(value) >> 32);
    transferInt(lowName.c_str(), low, static_cast<std::int32_t>(static_cast<std::uint64_t>(def) & 0xFFFFFFFFu), KindInt,
                0);
    transferInt(highName.c_str(), high, static_cast<std::int32_t>(static_cast<std::uint64_t>(def) >> 32), KindInt, 0);
    value = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) |
                                      static_cast<std::uint32_t>(low));
}

void EntityStream::beginHeader(FieldName name, std::int32_t type) {
    if (levelEditor) return;
    switch (mode) {
        case Describe:
        case ListColumns:
            properties.resize(static_cast<std::size_t>(counter) + 1);
            properties[static_cast<std::size_t>(counter)].setHeader(type, String(name.text), String());
            ++counter;
            return;
        case Apply:
        case TextDump:
        case ToggleColumn:
            ++counter;
            return;
        default:
            return;
    }
}

void EntityStream::beginSection(FieldName name) { beginHeader(name, ToolBarParam::Section); }

void EntityStream::beginGroup(FieldName name) { beginHeader(name, ToolBarParam::Group); }

// The loop that reads a block with a field table: bind the block's records
// to the entries, check what the transfers could judge otherwise, then apply.

#include "game/entity/EntityFieldTable.h"

#include <cstring>
#include <memory>
#include <vector>

#include "engine/stream/BIStream.h"
#include "game/entity/EntityStreamHooks.h"

namespace {

constexpr char kTaggedRecordKey[] = "esbin";
constexpr std::uint32_t kTaggedRecordKeyLength = sizeof kTaggedRecordKey - 1;
/// A record of the block bound to no field of the table.
constexpr std::int32_t kUnboundRecord = -1;
/// The record of the extra binary data.
constexpr std::int32_t kTaggedRecord = -2;

std::uint32_t fieldTableWord(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

/// A field's record in the block being read. Without member initialisers: a block's records start zeroed, as one fill.
struct BoundRecord {
    /// The payload, from the start of the outermost block.
    std::uint32_t offset;
    std::uint32_t size;
    /// 0 where the field has no record, which reads as a record of another kind does.
    std::int32_t kind;
    /// A nested structure's block: where its records start among the bound ones.
    std::uint32_t nestedBase;
};

/// The keys of the latest block a table read, in order, with the field each
/// is bound to: blocks of a kind have the same keys, which are then matched
/// a word at a time instead of looked up.
struct KeyLayout {
    const EntityFieldTable* table = nullptr;
    std::vector<std::uint8_t> keyBytes;
    std::vector<std::uint32_t> keyStarts;
    std::vector<std::uint32_t> keyLengths;
    std::vector<std::int32_t> fieldOfRecord;
    /// The latest whole block bound at the top level, with its records as
    /// offsets into it, and the depth it was bound at: a block of the very
    /// same bytes binds the same, so it takes them after one comparison.
    std::vector<std::uint8_t> lastBlock;
    std::vector<BoundRecord> lastBound;
    /// The texts its records gave, by record, once read: the same bytes give the same text.
    std::vector<String> lastTexts;
    std::vector<std::uint8_t> lastTextKnown;
    std::int32_t lastDepth = -1;
};

struct FieldTableScratch {
    std::vector<BoundRecord> bound;
    /// Held apart: a nested block's table adds its own while its holder's is in use.
    std::vector<std::unique_ptr<KeyLayout>> layouts;
    bool enabled = true;
};

FieldTableScratch& fieldTableScratch() {
    thread_local FieldTableScratch scratch;
    return scratch;
}

KeyLayout& layoutOf(const EntityFieldTable& table) {
    std::vector<std::unique_ptr<KeyLayout>>& layouts = fieldTableScratch().layouts;
    for (const std::unique_ptr<KeyLayout>& layout : layouts) {
        if (layout->table == &table) return *layout;
    }
    layouts.push_back(std::make_unique<KeyLayout>());
    layouts.back()->table = &table;
    return *layouts.back();
}

/// The field of the table a key names, kTaggedRecord or kUnboundRecord.
std::int32_t fieldNamed(const EntityFieldTable& table, const std::uint8_t* key, std::uint32_t length) {
    if (length == kTaggedRecordKeyLength && std::memcmp(key, kTaggedRecordKey, length) == 0) return kTaggedRecord;
    const std::vector<FieldEntry>& entries = table.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FieldEntry& entry = entries[i];
        if (entry.codec != FieldCodec::Section && entry.name.length == length &&
            std::memcmp(entry.name.text, key, length) == 0)
            return static_cast<std::int32_t>(i);
    }
    return kUnboundRecord;
}

/// The payload of a text record is one the transfer reads without a fault.
bool cleanText(const std::uint8_t* payload, std::uint32_t size) {
    return size >= 4 && size <= EntityStream::kMaxPayloadSize && fieldTableWord(payload) == size - 4 &&
           size - 4 <= BIStream::kMaxStringLength;
}

bool cleanInventoryList(const std::uint8_t* payload, std::uint32_t size) {
    if (size < 4 || size > EntityStream::kMaxPayloadSize) return false;
    const std::uint32_t count = fieldTableWord(payload);
    if (count > (size - 4) / 12) return false;
    std::uint32_t at = 4;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (size - at < 12) return false;
        const std::uint32_t length = fieldTableWord(payload + at + 8);
        if (length > BIStream::kMaxStringLength || length > size - at - 12) return false;
        at += 12 + length;
    }
    return at == size;
}

bool cleanEntityList(const std::uint8_t* payload, std::uint32_t size) {
    if (size < 4 || size > EntityStream::kMaxPayloadSize) return false;
    const std::uint32_t count = fieldTableWord(payload);
    return count <= (size - 4) / 4 && 4 + std::uint64_t{count} * 4 == size;
}

/// Checks a record bound to the entry where the transfer could judge it
/// otherwise than the loop reads it, and binds a nested block; false where
/// the field list must read the block.
bool checkRecord(std::vector<BoundRecord>& bound, const FieldEntry& entry, BoundRecord& record, const std::uint8_t* top,
                 std::int32_t depth);

/// Binds the records of the block at the start of the bytes to the table's
/// fields, appending one bound record per entry; false where the field list
/// must read the block.
bool bindBlock(std::vector<BoundRecord>& bound, const EntityFieldTable& table, const std::uint8_t* top,
               const std::uint8_t* bytes, std::int32_t available, std::int32_t depth, std::int32_t& blockLength) {
    // The usual tag and version, else whatever the field list's check accepts.
    static constexpr char kUsualHeader[] =
        "<esh>\0"
        "1";
    const std::int32_t header = available > 8 && std::memcmp(bytes, kUsualHeader, sizeof kUsualHeader) == 0
                                    ? static_cast<std::int32_t>(sizeof kUsualHeader)
                                    : EntityStream::blockTagLength(bytes, available);
    if (header == 0 || available - header < 4) return false;
    const std::uint32_t count = fieldTableWord(bytes + header);
    const std::int32_t left = available - header - 4;
    if (std::uint64_t{count} * 12 > static_cast<std::uint64_t>(left)) return false;
    const std::uint8_t* block = bytes + header + 4;
    const auto end = static_cast<std::uint64_t>(left);

    const std::size_t base = bound.size();
    const std::vector<FieldEntry>& entries = table.entries();
    bound.resize(base + entries.size());
    KeyLayout& layout = layoutOf(table);
    bool sameLayout = layout.fieldOfRecord.size() == count;
    std::uint64_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (end - at < 4) return false;
        const std::uint32_t length = fieldTableWord(block + at);
        if (length > BIStream::kMaxStringLength || end - at - 4 < std::uint64_t{length} + 8) return false;
        const std::uint8_t* key = block + at + 4;
        const auto kind = static_cast<std::int32_t>(fieldTableWord(key + length));
        const std::uint32_t size = fieldTableWord(key + length + 4);
        at += 12 + std::uint64_t{length};
        if (size > end - at) return false;
        if (sameLayout && (layout.keyLengths[i] != length ||
                           !sameShortBytes(layout.keyBytes.data() + layout.keyStarts[i], key, length)))
            sameLayout = false;
        if (!sameLayout) {
            // A new kind of block: its keys must hold no NUL and no two may
            // be alike, as the field list would report them.
            if (std::memchr(key, 0, length) != nullptr) return false;
            std::uint64_t before = 0;
            for (std::uint32_t j = 0; j < i; ++j) {
                const std::uint32_t otherLength = fieldTableWord(block + before);
                if (otherLength == length && std::memcmp(block + before + 4, key, length) == 0) return false;
                before += 12 + std::uint64_t{otherLength} + fieldTableWord(block + before + 8 + otherLength);
            }
        }
        const std::int32_t field = sameLayout ? layout.fieldOfRecord[i] : fieldNamed(table, key, length);
        if (field == kTaggedRecord) {
            // Only an empty block of extra data is read here.
            if (kind == KindStruct && (size != 4 || fieldTableWord(block + at) != 0)) return false;
        } else if (field >= 0) {
            BoundRecord record{static_cast<std::uint32_t>(block + at - top), size, kind, 0};
            const FieldEntry& entry = entries[static_cast<std::size_t>(field)];
            if (entry.fixedSize < 0 && kind == entry.kind && !checkRecord(bound, entry, record, top, depth))
                return false;
            bound[base + static_cast<std::size_t>(field)] = record;
        }
        at += size;
    }
    if (!sameLayout) {
        // Keep this block's keys for the next.
        KeyLayout& kept = layout;
        kept.keyBytes.clear();
        kept.keyStarts.clear();
        kept.keyLengths.clear();
        kept.fieldOfRecord.clear();
        std::uint64_t walk = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t length = fieldTableWord(block + walk);
            const std::uint8_t* key = block + walk + 4;
            kept.keyStarts.push_back(static_cast<std::uint32_t>(kept.keyBytes.size()));
            kept.keyLengths.push_back(length);
            kept.keyBytes.insert(kept.keyBytes.end(), key, key + length);
            kept.fieldOfRecord.push_back(fieldNamed(table, key, length));
            walk += 12 + std::uint64_t{length} + fieldTableWord(key + length + 4);
        }
    }
    blockLength = header + 4 + static_cast<std::int32_t>(at);
    return true;
}

bool checkRecord(std::vector<BoundRecord>& bound, const FieldEntry& entry, BoundRecord& record, const std::uint8_t* top,
                 std::int32_t depth) {
    const std::uint8_t* payload = top + record.offset;
    switch (entry.codec) {
        case FieldCodec::Text:
            return cleanText(payload, record.size);
        case FieldCodec::InventoryList:
            return cleanInventoryList(payload, record.size);
        case FieldCodec::EntityList:
            return cleanEntityList(payload, record.size);
        case FieldCodec::Struct: {
            if (depth + 1 > EntityStream::kMaxNestingDepth) return true;
            if (!cleanText(payload, record.size)) return false;
            record.nestedBase = static_cast<std::uint32_t>(bound.size());
            std::int32_t nestedLength = 0;
            return bindBlock(bound, *entry.nested, top, payload + 4, static_cast<std::int32_t>(record.size - 4),
                             depth + 1, nestedLength);
        }
        default:
            return true;
    }
}

/// The table's fields from the bound records (null: an empty block, every
/// field at its default), as the transfers would read them.
/// What the entries of one block read from: its bound records, the outermost
/// block's bytes, and the texts the records gave before, where they are kept.
struct ApplySource {
    const BoundRecord* bound;
    const std::uint8_t* top;
    String* texts;
    std::uint8_t* textKnown;
};

void applyBlock(const ApplySource& source, const EntityFieldTable& table, EntityStreamStruct& object,
                const BoundRecord* records, std::int32_t depth);

/// A text record's value, from the kept texts where it was read before.
bool readText(const ApplySource& source, const BoundRecord& record, String& value) {
    const auto index = static_cast<std::size_t>(&record - source.bound);
    if (source.texts != nullptr && source.textKnown[index] != 0) {
        value = source.texts[index];
        return true;
    }
    if (!EntityStream::textFromBytes(source.top + record.offset, record.size, value)) return false;
    if (source.texts != nullptr) {
        source.texts[index] = value;
        source.textKnown[index] = 1;
    }
    return true;
}

/// One entry whose payload is not of a fixed size.
void applyVariable(const ApplySource& source, const FieldEntry& entry, EntityStreamStruct& object,
                   const BoundRecord* record, std::int32_t depth) {
    const std::uint8_t* payload = record != nullptr ? source.top + record->offset : nullptr;
    switch (entry.codec) {
        case FieldCodec::Text: {
            auto& value = *static_cast<String*>(entry.member(object));
            if (record != nullptr && readText(source, *record, value)) return;
            value = entry.textDefault;
            return;
        }
        case FieldCodec::InventoryList: {
            auto& value = *static_cast<std::vector<InventoryListEntry>*>(entry.member(object));
            if (record == nullptr) {
                const auto& def = *static_cast<const std::vector<InventoryListEntry>*>(entry.def);
                if (def.empty()) {
                    value.clear();
                } else {
                    value = def;
                }
                return;
            }
            const std::uint8_t* at = payload;
            value.resize(fieldTableWord(at));
            at += 4;
            for (InventoryListEntry& item : value) {
                item.count = static_cast<std::int32_t>(fieldTableWord(at));
                item.secondCount = static_cast<std::int32_t>(fieldTableWord(at + 4));
                const std::uint32_t length = fieldTableWord(at + 8);
                String path;
                if (length > 0) {
                    path.resize(length, '\0');
                    std::memcpy(&path[0], at + 12, length);
                }
                item.path = std::move(path);
                at += 12 + length;
            }
            return;
        }
        case FieldCodec::EntityList: {
            auto& value = *static_cast<EntityHandleList*>(entry.member(object));
            if (record == nullptr) {
                const auto& def = *static_cast<const EntityHandleList*>(entry.def);
                if (def.empty()) {
                    value.clear();
                } else {
                    value = def;
                }
                return;
            }
            // The transfer appends to what the list holds.
            const std::uint32_t count = fieldTableWord(payload);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t word = fieldTableWord(payload + 4 + 4 * i);
                EntityHandle handle;
                handle.index = static_cast<std::uint16_t>(word & 0xFFFFu);
                handle.serial = static_cast<std::uint16_t>(word >> 16);
                value.push_back(handle);
            }
            return;
        }
        case FieldCodec::Struct: {
            if (depth + 1 > EntityStream::kMaxNestingDepth) return;
            EntityStreamStruct& nested = *entry.nestedMember(object);
            // Each nested block is a reader level of its own, as with the field list.
            const EntityStreamHooks& hooks = entityStreamHooks();
            if (hooks.beginReadLevel())
                applyBlock(source, *entry.nested, nested,
                           record != nullptr ? source.bound + record->nestedBase : nullptr, depth + 1);
            hooks.endReadLevel();
            return;
        }
        default:
            return;
    }
}

void applyBlock(const ApplySource& source, const EntityFieldTable& table, EntityStreamStruct& object,
                const BoundRecord* records, std::int32_t depth) {
    // Bounds held apart: the calls through the entries could change anything the compiler cannot see.
    const FieldEntry* const first = table.entries().data();
    const std::size_t count = table.entries().size();
    const std::uint8_t* const top = source.top;
    for (std::size_t i = 0; i < count; ++i) {
        const FieldEntry& entry = first[i];
        const BoundRecord* record = nullptr;
        if (records != nullptr && records[i].kind == entry.kind) record = &records[i];
        if (entry.fixedSize >= 0) {
            void* value = entry.member(object);
            if (record != nullptr && record->size == static_cast<std::uint32_t>(entry.fixedSize) &&
                entry.readFixed(value, top + record->offset))
                continue;
            entry.setDefault(value, entry.def);
        } else if (entry.codec != FieldCodec::Section) {
            applyVariable(source, entry, object, record, depth);
        }
    }
}

}  // namespace

namespace {

/// Blocks longer than this are not kept for comparison.
constexpr std::int32_t kLongestKeptBlock = 4096;

/// Where the entries of the block at the top level read from (bound null
/// where the field list must read it); a block of the very same bytes as the
/// one before takes that one's records and texts.
ApplySource bindTopBlock(const EntityFieldTable& table, const std::uint8_t* bytes, std::int32_t available,
                         std::int32_t depth, std::int32_t& blockLength) {
    KeyLayout& layout = layoutOf(table);
    const auto kept = static_cast<std::int32_t>(layout.lastBlock.size());
    // A bind reads no byte past the block's end: the same bytes bind alike.
    if (kept > 0 && layout.lastDepth == depth && available >= kept &&
        std::memcmp(bytes, layout.lastBlock.data(), static_cast<std::size_t>(kept)) == 0) {
        blockLength = kept;
        return {layout.lastBound.data(), bytes, layout.lastTexts.data(), layout.lastTextKnown.data()};
    }
    std::vector<BoundRecord>& bound = fieldTableScratch().bound;
    bound.clear();
    if (!bindBlock(bound, table, bytes, bytes, available, depth, blockLength))
        return {nullptr, nullptr, nullptr, nullptr};
    layout.lastBlock.clear();
    layout.lastBound.clear();
    layout.lastTexts.clear();
    layout.lastTextKnown.clear();
    if (blockLength > kLongestKeptBlock) return {bound.data(), bytes, nullptr, nullptr};
    layout.lastBlock.assign(bytes, bytes + blockLength);
    layout.lastBound = bound;
    layout.lastTexts.resize(bound.size());
    layout.lastTextKnown.assign(bound.size(), 0);
    layout.lastDepth = depth;
    return {layout.lastBound.data(), bytes, layout.lastTexts.data(), layout.lastTextKnown.data()};
}

}  // namespace

bool EntityFieldTable::readBlock(EntityStreamStruct& object, BIStream& in, std::int32_t depth, bool& read) const {
    if (!withoutTaggedData_ || String::caseSensitivity <= 0) return false;
    std::int32_t available = 0;
    std::int32_t position = 0;
    const std::uint8_t* bytes = in.bytesInMemory(available, position);
    if (bytes == nullptr) return false;
    std::int32_t blockLength = 0;
    const ApplySource source = bindTopBlock(*this, bytes, available, depth, blockLength);
    if (source.bound == nullptr) return false;
    applyBlock(source, *this, object, source.bound, depth);
    in.skipInMemory(blockLength, 4);
    read = !in.failed() && !entityStreamHooks().readRefused();
    return true;
}

void EntityFieldTable::setEnabled(bool on) { fieldTableScratch().enabled = on; }

bool EntityFieldTable::enabled() { return fieldTableScratch().enabled; }

#pragma once
// The context of one run of a field list (EntityStreamStruct::describeFields)
// and the transfers the field lists call. One transfer handles one field in
// the run's mode; the container is the "<esh>" block of keyed records:
//
//   "<esh>" NUL "1" NUL, uint32 record count, then per record:
//   String key, int32 kind, uint32 payload size, payload
//
// Records are found by key, so any version reads any other: unknown keys are
// skipped, missing or damaged ones give the field its default. Every count
// and size is checked against the bytes left before anything is read or
// allocated; a block whose record table cannot be right reads as empty and
// fails its stream, since where it ends is unknown. A damaged nested block
// gives only its own fields their defaults. Embedded entity files and nested
// blocks are read in place, and every way the readers enter themselves
// counts towards one depth limit (entityfiles::ReadLevel).
//
// The transfers are implemented in EntityStreamTransfers.cpp, the blocks and
// drivers in EntityStream.cpp.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "common/ToolBarParam.h"
#include "common/ToolBarValues.h"
#include "engine/image/Color.h"
#include "engine/image/Rect.h"
#include "engine/map/EntityHandle.h"
#include "engine/math/Transform.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/string/String.h"
#include "game/entity/EntityStreamStruct.h"
#include "game/entity/QualifiedNumber.h"

class BOStream;
class SubFile;
class TOStream;

/// A field's name with its length, which the compiler works out for the
/// usual literal name: keys are then compared a word at a time, never past
/// either text's end. A literal's text never changes, so a lookup plan may
/// know it by its address (stable); text behind a pointer or in a writable
/// array may change from one read to the next. A null name is the empty one.
struct FieldName {
    template <std::size_t N>
    consteval FieldName(const char (&literal)[N])  // NOLINT(google-explicit-constructor)
        : text(literal), length(0), stable(true) {
        while (length < N && literal[length] != '\0') ++length;
    }
    template <std::size_t N>
    FieldName(char (&buffer)[N])  // NOLINT(google-explicit-constructor)
        : text(buffer), length(lengthWithin(buffer, N)), stable(false) {}
    template <typename Pointer>
    requires(std::is_same_v<Pointer, const char*> || std::is_same_v<Pointer, char*>)
        FieldName(Pointer name)  // NOLINT(google-explicit-constructor)
        : text(name != nullptr ? name : ""), length(static_cast<std::uint32_t>(std::strlen(text))), stable(false) {}
    FieldName(std::nullptr_t)  // NOLINT(google-explicit-constructor)
        : text(""), length(0), stable(false) {}

    const char* text;
    std::uint32_t length;
    bool stable;

private:
    static std::uint32_t lengthWithin(const char* buffer, std::size_t size) {
        const void* end = std::memchr(buffer, 0, size);
        return static_cast<std::uint32_t>(end != nullptr ? static_cast<const char*>(end) - buffer : size);
    }
};

/// The bytes are equal. Keys and values are short, where a call to memcmp
/// costs more than comparing a word at a time, then what is left in at most
/// three steps.
inline bool sameShortBytes(const void* left, const void* right, std::uint32_t length) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    std::uint32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y) return false;
    }
    if (i + 4 <= length) {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::memcpy(&x, a + i, 4);
        std::memcpy(&y, b + i, 4);
        if (x != y) return false;
        i += 4;
    }
    if (i + 2 <= length) {
        std::uint16_t x = 0;
        std::uint16_t y = 0;
        std::memcpy(&x, a + i, 2);
        std::memcpy(&y, b + i, 2);
        if (x != y) return false;
        i += 2;
    }
    return i == length || a[i] == b[i];
}

/// The value kind of every stream field, stored in each record.
enum EntityStreamKind : std::int32_t {
    KindBool = 1,
    KindFloat = 2,
    KindInt = 3,
    KindText = 4,
    KindColor = 5,
    KindTint = 6,
    KindInventoryList = 7,
    KindSpritePath = 8,
    KindChoice = 9,
    KindEntityPath = 10,
    KindStruct = 11,
    KindEntity = 12,
    KindFrame = 13,
    KindRect = 14,
    KindEntityList = 15,
    KindImagePath = 16,
    KindPlayer = 17,
    KindQualifiedNumber = 18,
    KindUnitName = 19,
    KindQuantityType = 20,
    KindZoneName = 21,
    KindStatModifier = 22,
    KindRandomRange = 23,
    KindNone = 24,
    KindMissionPath = 25,
    KindSoundPath = 26,
};

class EntityStream {
public:
    enum Mode : std::int32_t {
        Apply = 0,
        Describe = 1,
        Read = 2,
        Write = 3,
        ValueWrite = 4,
        TextDump = 5,
        ToggleColumn = 6,
        ListColumns = 7,
    };

    /// Field flags.
    static constexpr std::int32_t kInstanceField = 1;
    static constexpr std::int32_t kTemplateField = 2;
    static constexpr std::int32_t kNotInValueWrite = 4;

    /// Payloads larger than this are never read.
    static constexpr std::uint32_t kMaxPayloadSize = 16000000;
    /// Nested blocks inside nested blocks stop here; deeper ones are left out of every run.
    static constexpr std::int32_t kMaxNestingDepth = 16;
    /// The width of a text dump cell.
    static constexpr std::size_t kCellWidth = 15;

    struct KeyEntry {
        std::int32_t kind = 0;
        /// Stream offset of the record's size field.
        std::int32_t position = 0;
    };

    EntityStream() = default;

    // ---- Transfers (EntityStreamTransfers.cpp) --------------------------------
    void transferBool(FieldName name, bool& value, bool def, std::int32_t kind, std::int32_t flags);
    void transferFloat(FieldName name, float& value, float def, std::int32_t kind, std::int32_t flags);
    void transferInt(FieldName name, std::int32_t& value, std::int32_t def, std::int32_t kind, std::int32_t flags);
    void transferPlayer(FieldName name, PlayerSelection& value, PlayerSelection def, std::int32_t kind,
                        std::int32_t flags);
    void transferQualifiedNumber(FieldName name, QualifiedNumber& value, QualifiedNumber def, std::int32_t kind,
                                 std::int32_t flags);
    void transferColor(FieldName name, ColorVector& value, ColorVector def, std::int32_t flags);
    void transferTint(FieldName name, TintEntry& value, TintEntry def, std::int32_t flags);
    void transferInventoryList(FieldName name, std::vector<InventoryListEntry>& value,
                               const std::vector<InventoryListEntry>& def, std::int32_t flags);
    void transferFrame(FieldName name, Transform& value, const Transform& def, std::int32_t flags);
    void transferRect(FieldName name, Rect& value, Rect def, std::int32_t flags);
    void transferEntityList(FieldName name, EntityHandleList& value, const EntityHandleList& def, std::int32_t flags);
    void transferString(FieldName name, String& value, const char* def, std::int32_t kind,
                        const std::vector<String>& choices, std::int32_t listHeight, std::int32_t flags);
    void transferChoice(FieldName name, String& value, const char* def, const std::vector<String>& choices,
                        std::int32_t listHeight, std::int32_t flags);
    void transferText(FieldName name, String& value, const char* def, std::int32_t flags);
    void transferSpritePath(FieldName name, String& value, const char* def, std::int32_t flags);
    void transferImagePath(FieldName name, String& value, const char* def, std::int32_t flags);
    void transferUnitName(FieldName name, String& value, const char* def, std::int32_t flags);
    void transferZoneName(FieldName name, String& value, const char* def, std::int32_t flags);
    void transferMissionPath(FieldName name, String& value, const char* def, std::int32_t flags);
    void transferSoundPath(FieldName name, String& value, const char* def, std::int32_t flags);
    void transferQuantityType(FieldName name, QuantityType& value, const QuantityType& def, std::int32_t flags);
    void transferStatModifier(FieldName name, StatModifier& value, const StatModifier& def, std::int32_t flags);
    void transferRandomRange(FieldName name, RandomRange& value, const RandomRange& def, std::int32_t flags);
    /// The names trigger properties declare their fields by.
    void transferEntityName(FieldName name, String& value, const char* def, std::int32_t flags) {
        transferUnitName(name, value, def, flags);
    }
    void transferSetModifier(FieldName name, StatModifier& value, const StatModifier& def, std::int32_t flags) {
        transferStatModifier(name, value, def, flags);
    }
    void transferKind26Text(FieldName name, String& value, const char* def, std::int32_t flags) {
        transferSoundPath(name, value, def, flags);
    }

    // ---- Transfers with their own rules (EntityStream.cpp) ----------------------
    /// An entity handle (kind 12), written whatever its value.
    void transferEntity(FieldName name, EntityHandle& handle, bool force);
    /// The template path of the entity the handle names: an entity handle
    /// in files, the path (kind 10) for the editors.
    void transferEntityPath(FieldName name, EntityHandle& handle, std::int32_t flags);
    /// A nested structure: its fields are a complete block inside one record
    /// (kind 11), and part of this object's numbering for the editors.
    void transferStruct(FieldName name, EntityStreamStruct* nested, bool noEditor);
    /// Two int fields, name + "Lo" and name + "Hi".
    void transferInt64(FieldName name, std::int64_t& value, std::int64_t def);
    void beginSection(FieldName name);
    void beginGroup(FieldName name);

    // ---- Blocks and runners (EntityStream.cpp) -----------------------------------
    static bool readEntityStreamBlock(EntityStreamStruct& object, BIStream& in, bool deep, bool templateRead,
                                      std::int32_t depth = 0);
    static bool writeEntityStreamBlock(EntityStreamStruct& object, BOStream& out, bool deep, std::int32_t depth = 0);
    /// The values alone (mode 4): no header, keys or kinds.
    static bool runValueWrite(EntityStreamStruct& object, BOStream& out);
    /// Every field of the object at its default, as from a block without records.
    static void readEmptyBlock(EntityStreamStruct& object, bool deep, bool templateRead, std::int32_t depth);
    /// Fills the key map from a block's record table; the stream ends after
    /// the block. A table that cannot be right leaves the map empty and fails
    /// the stream: the block's end is not known.
    bool loadEntityStreamKeys(BIStream& in);
    /// The records of loadEntityStreamKeys, read one value at a time.
    bool loadKeysPlain(BIStream& in, std::uint32_t count);
    /// The records of loadEntityStreamKeys taken in place from a file held
    /// in memory; false, with nothing read, where only the plain read applies.
    bool loadKeysInMemory(BIStream& in, std::uint32_t count);
    /// Empties the key table and sizes it for a block of count records.
    void startKeyTable(std::uint32_t count);
    /// Empties the key table: the block has none.
    void dropKeyTable();
    /// Takes a kept table (this run's or a spare one) whose keys are the
    /// block's table held in memory, checked whole before; its records'
    /// kinds and positions are then still to be filled in.
    bool reusesKeyTable(const std::uint8_t* block, std::uint32_t count);
    /// Walks past one block without reading any field; false when it could not.
    static bool skipBlock(BIStream& in);
    /// The text of a value in a dump cell.
    static String valueText(const void* value, std::int32_t kind);

    // ---- Members of the run ---------------------------------------------------
    /// The block's records in stream order, the first of equal keys only.
    struct KeyRecord {
        String key;
        KeyEntry entry;
        /// The key holds no NUL before its end, so a C comparison finds it.
        bool withoutNul = true;
        /// The payload size of the record in the block read last with this table.
        std::uint32_t payloadSize = 0;
    };
    std::vector<KeyRecord> keys;
    /// Files the record under its key (hash: keyHash of it) unless the key is there already.
    void addKey(String&& key, std::uint32_t hash, std::int32_t kind, std::int32_t position);
    /// The record of a key; null when the block has none.
    const KeyEntry* findKey(FieldName name) {
        // A block of a kept table is asked for the same literal names in the
        // same order as the block before it: that run's lookups answer them.
        if (planStep < plan.size()) {
            const PlanStep& step = plan[planStep];
            if (name.stable && step.name == name.text) {
                ++planStep;
                nextKey = step.nextKey;
                nextMiss = step.nextMiss;
                return step.record >= 0 ? &keys[static_cast<std::size_t>(step.record)].entry : nullptr;
            }
        }
        return findKeyPlanned(name);
    }
    /// One lookup of a run over a key table: the literal name asked (null
    /// for any other name, which is looked up again each time), the record
    /// found (-1: none), and where the lookup left the cursors.
    struct PlanStep {
        const char* name = nullptr;
        std::int32_t record = -1;
        std::size_t nextKey = 0;
        std::size_t nextMiss = 0;
    };
    /// The lookups of the latest run over this key table, in order; emptied
    /// with the table. The next run follows them while it asks the same.
    std::vector<PlanStep> plan;
    std::size_t planStep = 0;
    static constexpr std::size_t kLongestPlan = 512;
    /// Lookup plans on (the usual) or off on this thread, for the tests that
    /// compare reads with and without them; switching drops the plans kept.
    static void setLookupPlans(bool on);
    /// Nested blocks held in memory read where they lie (the usual) or
    /// through a view of their holder's file, on this thread, for the tests
    /// that compare the two.
    static void setNestedInPlace(bool on);
    std::vector<ToolBarParam> properties;
    const ToolBarParam* newValue = nullptr;
    ToolBarParam* previousValue = nullptr;
    /// Open-addressed index of keys by keyHash (record index + 1; 0 free), a power of two long.
    std::vector<std::uint32_t> keySlots;
    /// Names found missing from this key table, in the order they were asked for.
    std::vector<String> missedKeys;
    std::size_t nextMiss = 0;
    static constexpr std::size_t kMissesKept = 64;
    static constexpr std::size_t kLongestMissKept = 64;
    /// Fields are read in the order they were written: the next lookup most
    /// likely wants the record after the last one found.
    std::size_t nextKey = 0;
    std::int32_t targetIndex = 0;
    BIStream* input = nullptr;
    BOStream* output = nullptr;
    TOStream* textOutput = nullptr;
    /// Entity references to attached entities travel as whole entity files.
    bool deep = false;
    /// Instance fields are skipped (a template is being read).
    bool templateRead = false;
    /// Modes 0 and 1: the level editor's fields (instance), else the entity editor's (template).
    bool levelEditor = false;
    std::int32_t counter = 0;
    std::int32_t mode = -1;
    std::vector<std::uint8_t>* columnMask = nullptr;
    bool header = false;
    /// The entity whose block is read or written; 0:0 for other objects.
    EntityHandle owner;
    /// How deep this block is nested in others.
    std::int32_t depth = 0;
    /// The input file's bytes when it is held in memory (record positions
    /// index them), else null: record sizes are then read in place.
    const std::uint8_t* inputMemory = nullptr;
    std::int32_t inputMemorySize = 0;
    /// Where the block ends when its head was taken from memory, else -1
    /// (the stream's position after loadEntityStreamKeys tells).
    std::int32_t blockEnd = -1;
    /// Set when a damaged record table or payload was met; the driver then answers false.
    bool damaged = false;
    /// A damaged nested block was reported in this run.
    bool warnedNested = false;
    /// The run is kept for the blocks after its own (see setKeptReadRuns):
    /// a table it must replace is set aside for a later block of its keys.
    bool keptRun = false;
    /// The key table was made in this run, not taken as it was kept.
    bool madeKeyTable = false;
    /// Read runs kept from block to block with their key tables (the usual),
    /// or a new run for each block, on this thread, for the tests that
    /// compare the two; switching drops the runs and tables kept.
    static void setKeptReadRuns(bool on);

private:
    /// The members of a new run, the key table aside, for a kept run's next block.
    void restartRun();
    /// Lets go of what the finished run only borrowed, and of a table not worth keeping.
    void finishKeptRun();
    friend class EntityStreamStruct;
    /// The name equals the text, which holds no NUL: lengths first, then
    /// the bytes a word at a time, as both hold length bytes.
    static bool sameText(FieldName name, const String& text) {
        return text.length() == name.length && sameShortBytes(name.text, text.c_str(), name.length);
    }
    /// findKey where the plan did not answer: the lookup itself, kept in
    /// the plan or the plan's rest given up for it.
    const KeyEntry* findKeyPlanned(FieldName name);
    /// The lookup without a plan.
    const KeyEntry* findKeyUnplanned(FieldName name) {
        // Fields are asked for in the order they were written, and a block of
        // these keys lacks the same fields in the same places: the usual
        // answers are the next record or the next remembered miss.
        if (String::caseSensitivity > 0) {
            if (nextKey < keys.size()) {
                const KeyRecord& next = keys[nextKey];
                if (next.withoutNul && sameText(name, next.key)) {
                    ++nextKey;
                    return &next.entry;
                }
            }
            if (nextMiss < missedKeys.size() && !keySlots.empty() && sameText(name, missedKeys[nextMiss])) {
                ++nextMiss;
                return nullptr;
            }
        }
        return findKeyOutOfOrder(name);
    }
    /// The rest of findKey once the next record and the next miss were
    /// compared (in the case-sensitive mode, with a name) and were not the one.
    const KeyEntry* findKeyOutOfOrder(FieldName name);
    template <typename T>
    friend struct TransferOf;

    /// The editor shows the field (modes 0 and 1).
    bool selects(std::int32_t flags) const;
    /// Resizes the property list to counter + 1 records.
    void growProperties();
    /// Finds the record and reads its size: false (the field takes its
    /// default, the stream past the record) when it is missing, of another
    /// kind, of a wrong fixed size or too large.
    bool openRecord(FieldName name, std::int32_t kind, std::int32_t fixedSize, std::uint32_t& size,
                    std::int32_t& payloadStart);
    /// openRecord for a record already looked up (null: missing).
    bool openFoundRecord(const KeyEntry* found, std::int32_t kind, std::int32_t fixedSize, std::uint32_t& size,
                         std::int32_t& payloadStart);
    /// The payload of a found record as openRecord would accept it, when it
    /// lies whole in the input's memory: its size and start, the stream left
    /// where it is. False, with nothing done, where openFoundRecord must judge.
    [[gnu::always_inline]] bool payloadInMemory(const KeyEntry* found, std::int32_t kind, std::int32_t fixedSize,
                                                std::uint32_t& size, std::int32_t& payloadStart) const {
        // The conditions of openFoundRecord's in-memory branch, and a payload
        // that ends within the memory, so nothing read from it can come up short.
        if (found == nullptr || found->kind != kind || input == nullptr || inputMemory == nullptr || !input->good())
            return false;
        const std::int32_t position = found->position;
        if (position < 0 || position > inputMemorySize - 4) return false;
        const std::uint8_t* at = inputMemory + position;
        const std::uint32_t stored = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                                     (static_cast<std::uint32_t>(at[2]) << 16) |
                                     (static_cast<std::uint32_t>(at[3]) << 24);
        if (fixedSize >= 0 ? stored != static_cast<std::uint32_t>(fixedSize) : stored > kMaxPayloadSize) return false;
        if (stored > static_cast<std::uint32_t>(inputMemorySize - position - 4)) return false;
        size = stored;
        payloadStart = position + 4;
        return true;
    }
    /// A String payload in memory (see payloadInMemory) whose length word
    /// matches its record: the text, as readString gives it. False, with out
    /// untouched, for anything the plain read must judge.
    bool textInMemory(std::int32_t payloadStart, std::uint32_t size, String& out) const;
    /// out set to def (empty when null), as a missing text record leaves its field.
    static void takeDefaultText(String& out, const char* def);
    /// The string record of the kind read from memory when it lies there,
    /// else the plain way; def (or empty when null) when missing or damaged.
    bool readTextRecord(FieldName name, std::int32_t kind, String& out, const char* def);
    /// After a payload: true when exactly size bytes were consumed and the
    /// stream is sound; otherwise the stream is moved past the record.
    bool closeRecord(std::uint32_t size, std::int32_t payloadStart);
    /// Writes key, kind and size of a record and counts it.
    void writeRecordHead(FieldName name, std::int32_t kind, std::uint32_t size);
    enum Payload { PayloadMissing, PayloadDamaged, PayloadPresent };
    /// The String payload of a kind-4 or kind-11 record as a view on the
    /// input, which stands at the payload; end is the record's end.
    Payload openStringPayload(FieldName name, std::int32_t kind, Ref<SubFile>& view, std::int32_t& end);
    /// openStringPayload for a record already looked up (null: missing).
    Payload openFoundStringPayload(const KeyEntry* found, std::int32_t kind, Ref<SubFile>& view, std::int32_t& end);
    /// A nested block read on its own: damaged, it gives every nested field
    /// its default (one warning per run) and the holder keeps its fields.
    void readNested(FieldName name, EntityStreamStruct& nested);
    /// The String payload of a kind-4 or kind-11 record (empty when missing or damaged).
    bool readStringRecord(FieldName name, std::int32_t kind, String& out);
    void writeTextCell(const String& text);
    /// Runs the nested object's field list on a copy of this context in the same mode.
    void runNested(EntityStreamStruct& nested);
    /// A kind-11 record, the String of what writeBody writes to a stream of
    /// its own, written straight into the output with its sizes filled in
    /// after; false (nothing written) where only a copy can do. passOnFailure:
    /// a failure of that stream fails the output too.
    template <typename WriteBody>
    bool writeStructRecordInPlace(FieldName name, bool passOnFailure, WriteBody writeBody);
    // The forms of entity references (transferEntity).
    void transferInline(FieldName name, EntityHandle& handle);
    void writeAttachedEntity(FieldName name, EntityHandle& handle);
    void readAttachedEntity(FieldName name, EntityHandle& handle);
    void overrideAttachedEntity(FieldName name, EntityHandle& handle);
    void overrideFromImage(BIStream& in, EntityHandle& handle);
    void beginHeader(FieldName name, std::int32_t type);
};

#pragma once
// A class's field list written down as data: one entry per transfer its
// describeFields makes, in the same order, with the member it fills and its
// default. A block read with the table takes every value straight from the
// file's bytes in one loop, where the field list would run the transfers
// one call at a time; whatever the loop cannot read exactly as the
// transfers would (a damaged or unusual block, a template read, another
// case mode) is left to the field list, before anything has been changed.
// The table must say what describeFields says: the tests read with both.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "game/entity/EntityStream.h"

class BIStream;

/// How a table entry's payload is read.
enum class FieldCodec : std::uint8_t {
    Section,
    Bool,
    Int,
    Float,
    Color,
    Tint,
    Player,
    QualifiedNumber,
    Rect,
    Frame,
    Text,
    InventoryList,
    EntityList,
    Struct,
};

class EntityFieldTable;

/// The class and value type of a member pointer.
template <typename Pointer>
struct FieldMemberOf;
template <typename Owner, typename V>
struct FieldMemberOf<V Owner::*> {
    using Class = Owner;
    using Value = V;
};

struct FieldEntry {
    FieldName name = nullptr;
    std::int32_t kind = KindNone;
    std::int32_t flags = 0;
    FieldCodec codec = FieldCodec::Section;
    /// The member the field fills, in the object the table belongs to.
    void* (*member)(EntityStreamStruct& object) = nullptr;
    /// The default: a value of the member's type, or the text (char) for texts.
    const void* def = nullptr;
    /// The nested structure's table, and the structure in the object.
    const EntityFieldTable* nested = nullptr;
    EntityStreamStruct* (*nestedMember)(EntityStreamStruct& object) = nullptr;
    /// Fixed-size codecs: the payload size, the read where the payload
    /// lies (false: the value takes its default) and the default's copy.
    std::int32_t fixedSize = -1;
    bool (*readFixed)(void* value, const std::uint8_t* at) = nullptr;
    void (*setDefault)(void* value, const void* def) = nullptr;
    /// A text's default as a String, shared by every value that takes it.
    String textDefault = String();
};

/// What a fixed-size codec's entries read and set with.
struct FixedFieldOps {
    std::int32_t size = -1;
    bool (*read)(void* value, const std::uint8_t* at) = nullptr;
    void (*setDefault)(void* value, const void* def) = nullptr;
};
/// The operations of a fixed-size codec, read as the transfers read it; size -1 for any other codec.
FixedFieldOps fixedFieldOps(FieldCodec codec);

class EntityFieldTable {
public:
    /// readTagged of an empty stream changes nothing for the class.
    explicit EntityFieldTable(bool withoutTaggedData) : withoutTaggedData_(withoutTaggedData) {}

    template <auto Member>
    EntityFieldTable& add(FieldName name, FieldCodec codec, std::int32_t kind, std::int32_t flags,
                          typename FieldMemberOf<decltype(Member)>::Value def) {
        using Value = typename FieldMemberOf<decltype(Member)>::Value;
        auto held = std::make_shared<const Value>(std::move(def));
        const FieldEntry entry{name, kind, flags, codec, &memberAddress<Member>, held.get(), nullptr, nullptr};
        return push(entry, std::move(held));
    }
    /// A text field: the default is the text the transfer is given.
    template <auto Member>
    EntityFieldTable& addText(FieldName name, std::int32_t kind, std::int32_t flags, const char* def) {
        FieldEntry entry{name, kind, flags, FieldCodec::Text, &memberAddress<Member>, def, nullptr, nullptr};
        if (def != nullptr) entry.textDefault = def;
        return push(entry, nullptr);
    }
    template <auto Member>
    EntityFieldTable& addStruct(FieldName name, const EntityFieldTable& nested) {
        return push(
            {name, KindStruct, 0, FieldCodec::Struct, &memberAddress<Member>, nullptr, &nested, &structAddress<Member>},
            nullptr);
    }
    /// A section or group heading: nothing in the file.
    EntityFieldTable& addHeading() { return push({}, nullptr); }

    const std::vector<FieldEntry>& entries() const { return entries_; }
    bool withoutTaggedData() const { return withoutTaggedData_; }

    /// Reads the block at the stream's position into the object, which owns
    /// the table, as EntityStream::readEntityStreamBlock would at the depth
    /// (the block's own level already open); false, with nothing read or
    /// changed, where the field list must read it. read answers the block's result.
    bool readBlock(EntityStreamStruct& object, BIStream& in, std::int32_t depth, bool& read) const;

    /// Tables on (the usual) or off on this thread, for the tests that
    /// compare reads with and without them.
    static void setEnabled(bool on);
    static bool enabled();

private:
    template <auto Member>
    static void* memberAddress(EntityStreamStruct& object) {
        using Class = typename FieldMemberOf<decltype(Member)>::Class;
        return &(static_cast<Class&>(object).*Member);
    }
    template <auto Member>
    static EntityStreamStruct* structAddress(EntityStreamStruct& object) {
        using Class = typename FieldMemberOf<decltype(Member)>::Class;
        return &(static_cast<Class&>(object).*Member);
    }
    EntityFieldTable& push(FieldEntry entry, std::shared_ptr<const void> held) {
        const FixedFieldOps ops = fixedFieldOps(entry.codec);
        entry.fixedSize = ops.size;
        entry.readFixed = ops.read;
        entry.setDefault = ops.setDefault;
        entries_.push_back(entry);
        if (held) defaults_.push_back(std::move(held));
        return *this;
    }

    std::vector<FieldEntry> entries_;
    std::vector<std::shared_ptr<const void>> defaults_;
    bool withoutTaggedData_;
};

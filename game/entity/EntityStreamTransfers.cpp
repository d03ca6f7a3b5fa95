// The field transfers: one generic transfer over the value type, with each
// type's payload, size, equality, text and property record in its traits.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/TOStream.h"
#include "game/entity/EntityStream.h"
#include "game/entity/EntityStreamHooks.h"

namespace {

/// No fixed payload size.
constexpr std::int32_t kVariable = -1;

/// Reads a fixed-size payload where it lies in memory, checked in bounds
/// before, giving the values BIStream's reads of the same bytes give.
class InPlaceReader {
public:
    // Holds no length and has no failed state, so the caller must have shown that the whole
    // payload lies in memory from this address. TransferOf::read does so against Traits::fixedSize
    // before it builds one. The read names match BIStream's, which lets one templated Traits::read
    // serve both sources.
    explicit InPlaceReader(const std::uint8_t* at) : at_(at) {}
    void readByte(std::uint8_t& v) { take(v); }
    void readSignedByte(std::int8_t& v) { take(v); }
    void readShort(std::int16_t& v) { take(v); }
    void readUShort(std::uint16_t& v) { take(v); }
    void readInt(std::int32_t& v) { take(v); }
    void readUInt(std::uint32_t& v) { take(v); }
    void readFloat(float& v) { take(v); }

private:
    // Assembles the value low byte first in an unsigned integer of the same width, then copies the
    // bits over, so neither the alignment of the payload nor the byte order of the machine
    // matters, and a float keeps its exact bits. The bytes FE FF read as a 16-bit value give
    // 0xFFFE, which is -2 when signed.
    template <typename T>
    void take(T& value) {
        using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t,
                                        std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>;
        Bits bits = 0;
        // The inner cast widens the byte to Bits before the shift, so for four-byte values a top
        // byte of 0x80 is shifted by 24 as unsigned rather than into the sign of an int. The outer
        // cast narrows the result again, since shifts of the smaller types are done in int.
        for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<Bits>(static_cast<Bits>(at_[i]) << (8 * i));
        std::memcpy(&value, &bits, sizeof(T));
        // Successive reads walk through the payload, so a trait must read its members in the order
        // its write puts them out.
        at_ += sizeof(T);
    }
    // Borrowed from the stream's memory; it has to stay valid only while one field is being read.
    const std::uint8_t* at_;
};

// ---- Value traits: payload, size, equality, property record, text ---------------

template <typename T>
struct ValueTraits;

// Stored as one byte. Any nonzero byte reads as true, so a stored 2 is accepted and would be
// written back as 1.
template <>
struct ValueTraits<bool> {
    static constexpr std::int32_t fixedSize = 1;
    static std::uint32_t size(const bool&) { return 1; }
    static void write(BOStream& out, const bool& v) { out.writeByte(v ? 1 : 0); }
    // Templated on the source because TransferOf::read calls it with an InPlaceReader as well as
    // with a BIStream; a trait with a positive fixedSize has to accept both. The size argument is
    // unused here, as a fixed payload has one length.
    template <typename In>
    static bool read(In& in, bool& v, std::uint32_t) {
        std::uint8_t byte = 0;
        in.readByte(byte);
        v = byte != 0;
        return true;
    }
    static bool equal(const bool& a, const bool& b) { return a == b; }
    static constexpr std::int32_t tag = ToolBarParam::CheckBox;
    static void toRecord(ToolBarParam& r, const bool& v) { r.setBool(v); }
    static void fromRecord(const ToolBarParam& r, bool& v) { v = r.getBool(); }
    static String text(const bool& v) { return String(v ? "true" : "false"); }
};

// The comparison is exact, with no tolerance: a value a hair away from the default is still
// written. A NaN equals nothing, so it is written too, while -0.0 equals a default of 0.0 and is
// left out.
template <>
struct ValueTraits<float> {
    static constexpr std::int32_t fixedSize = 4;
    static std::uint32_t size(const float&) { return 4; }
    static void write(BOStream& out, const float& v) { out.writeFloat(v); }
    template <typename In>
    static bool read(In& in, float& v, std::uint32_t) {
        in.readFloat(v);
        return true;
    }
    static bool equal(const float& a, const float& b) { return a == b; }
    // The tag becomes the type of the property record in Describe mode. A tag other than Blank is
    // also what makes Describe fill in the label and the value.
    static constexpr std::int32_t tag = ToolBarParam::FloatBox;
    static void toRecord(ToolBarParam& r, const float& v) { r.setFloat(v); }
    static void fromRecord(const ToolBarParam& r, float& v) { v = r.getFloat(); }
    static String text(const float& v) {
        String s;
        s.format("%f", static_cast<double>(v));
        return s;
    }
};

template <>
struct ValueTraits<std::int32_t> {
    static constexpr std::int32_t fixedSize = 4;
    static std::uint32_t size(const std::int32_t&) { return 4; }
    static void write(BOStream& out, const std::int32_t& v) { out.writeInt(v); }
    template <typename In>
    static bool read(In& in, std::int32_t& v, std::uint32_t) {
        in.readInt(v);
        return true;
    }
    static bool equal(const std::int32_t& a, const std::int32_t& b) { return a == b; }
    static constexpr std::int32_t tag = ToolBarParam::IntBox;
    static void toRecord(ToolBarParam& r, const std::int32_t& v) { r.setInt(v); }
    static void fromRecord(const ToolBarParam& r, std::int32_t& v) { v = r.getInt(); }
    static String text(const std::int32_t& v) {
        String s;
        s.format("%d", static_cast<int>(v));
        return s;
    }
};

/// Values without a text form print "###".
String noText() { return String("###"); }

// The payload is kind and then player, one byte each; changing that order or width would change
// the meaning of files already written.
template <>
struct ValueTraits<PlayerSelection> {
    static constexpr std::int32_t fixedSize = 2;
    static std::uint32_t size(const PlayerSelection&) { return 2; }
    static void write(BOStream& out, const PlayerSelection& v) {
        out.writeByte(v.kind);
        out.writeByte(v.player);
    }
    template <typename In>
    static bool read(In& in, PlayerSelection& v, std::uint32_t) {
        in.readByte(v.kind);
        in.readByte(v.player);
        return true;
    }
    static bool equal(const PlayerSelection& a, const PlayerSelection& b) { return a == b; }
    static constexpr std::int32_t tag = ToolBarParam::PlayerSelect;
    static void toRecord(ToolBarParam& r, const PlayerSelection& v) { r.player = v; }
    static void fromRecord(const ToolBarParam& r, PlayerSelection& v) { v = r.player; }
    static String text(const PlayerSelection&) { return noText(); }
};

// Written member by member, 1 + 2 + 2 = 5 bytes, so padding inside the struct never reaches the
// stream. The two bounds are signed 16-bit values.
template <>
struct ValueTraits<QualifiedNumber> {
    static constexpr std::int32_t fixedSize = 5;
    static std::uint32_t size(const QualifiedNumber&) { return 5; }
    static void write(BOStream& out, const QualifiedNumber& v) {
        out.writeByte(v.mode);
        out.writeShort(v.bound1);
        out.writeShort(v.bound2);
    }
    template <typename In>
    static bool read(In& in, QualifiedNumber& v, std::uint32_t) {
        in.readByte(v.mode);
        in.readShort(v.bound1);
        in.readShort(v.bound2);
        return true;
    }
    static bool equal(const QualifiedNumber& a, const QualifiedNumber& b) { return a == b; }
    static constexpr std::int32_t tag = ToolBarParam::QualifiedNumberEditor;
    static void toRecord(ToolBarParam& r, const QualifiedNumber& v) { r.qualifiedNumber = v; }
    static void fromRecord(const ToolBarParam& r, QualifiedNumber& v) { v = r.qualifiedNumber; }
    static String text(const QualifiedNumber&) { return noText(); }
};

// Three floats of four bytes make the 12. The write is reused for the colour inside a TintEntry
// and for the translation of a Transform, so a change to this layout changes those payloads as
// well.
template <>
struct ValueTraits<ColorVector> {
    static constexpr std::int32_t fixedSize = 12;
    static std::uint32_t size(const ColorVector&) { return 12; }
    static void write(BOStream& out, const ColorVector& v) {
        out.writeFloat(v.r);
        out.writeFloat(v.g);
        out.writeFloat(v.b);
    }
    template <typename In>
    static bool read(In& in, ColorVector& v, std::uint32_t) {
        in.readFloat(v.r);
        in.readFloat(v.g);
        in.readFloat(v.b);
        return true;
    }
    static bool equal(const ColorVector& a, const ColorVector& b) { return a == b; }
    static constexpr std::int32_t tag = ToolBarParam::ColorPicker;
    static void toRecord(ToolBarParam& r, const ColorVector& v) { r.colour = v; }
    static void fromRecord(const ToolBarParam& r, ColorVector& v) { v = r.colour; }
    static String text(const ColorVector&) { return noText(); }
};

// The colour's 12 bytes come first, then two floats: 12 + 4 + 4 = 20.
template <>
struct ValueTraits<TintEntry> {
    static constexpr std::int32_t fixedSize = 20;
    static std::uint32_t size(const TintEntry&) { return 20; }
    static void write(BOStream& out, const TintEntry& v) {
        ValueTraits<ColorVector>::write(out, v.color);
        out.writeFloat(v.levelA);
        out.writeFloat(v.levelS);
    }
    template <typename In>
    static bool read(In& in, TintEntry& v, std::uint32_t size) {
        // The size handed on is that of the whole tint, not of the colour; the colour's read
        // ignores it.
        ValueTraits<ColorVector>::read(in, v.color, size);
        in.readFloat(v.levelA);
        in.readFloat(v.levelS);
        return true;
    }
    static bool equal(const TintEntry& a, const TintEntry& b) { return a == b; }
    static constexpr std::int32_t tag = ToolBarParam::SegmentColorPicker;
    static void toRecord(ToolBarParam& r, const TintEntry& v) { r.tint = v; }
    static void fromRecord(const ToolBarParam& r, TintEntry& v) { v = r.tint; }
    static String text(const TintEntry&) { return noText(); }
};

// The payload is an entry count followed by two integers and a path for each entry. The size is
// announced in the record head before the payload is written, so inventoryListPayloadSize has to
// agree with write byte for byte.
template <>
struct ValueTraits<std::vector<InventoryListEntry>> {
    using List = std::vector<InventoryListEntry>;
    static constexpr std::int32_t fixedSize = kVariable;
    static std::uint32_t size(const List& v) { return inventoryListPayloadSize(v); }
    static void write(BOStream& out, const List& v) {
        out.writeUInt(static_cast<std::uint32_t>(v.size()));
        for (const InventoryListEntry& e : v) {
            out.writeInt(e.count);
            out.writeInt(e.secondCount);
            out.writeString(e.path);
        }
    }
    // Takes a BIStream alone, since a variable-size payload is never read through InPlaceReader.
    static bool read(BIStream& in, List& v, std::uint32_t size) {
        std::uint32_t n = 0;
        in.readUInt(n);
        // Each entry takes at least 12 bytes: a count that cannot fit is damage.
        if (in.failed() || size < 4 || n > (size - 4) / 12) return false;
        // Allocation waits for the check above, so a damaged count cannot ask for more entries
        // than the record could hold: a payload of 28 bytes allows (28 - 4) / 12 = 2. Testing for
        // a size below 4 first keeps the unsigned subtraction from wrapping round.
        v.resize(n);
        for (InventoryListEntry& e : v) {
            in.readInt(e.count);
            in.readInt(e.secondCount);
            in.readString(e.path);
            // The list may be half filled at this point. Returning false is enough, because
            // TransferOf::read then puts the default in its place.
            if (in.failed()) return false;
        }
        return true;
    }
    static bool equal(const List& a, const List& b) { return a == b; }
    static constexpr std::int32_t tag = ToolBarParam::InventoryList;
    static void toRecord(ToolBarParam& r, const List& v) { assignInventoryList(r.inventoryList, v); }
    static void fromRecord(const ToolBarParam& r, List& v) { assignInventoryList(v, r.inventoryList); }
    static String text(const List&) { return noText(); }
};

/// Kinds without a property record leave the blank record and change nothing.
struct NoRecord {
    // With a Blank tag, Describe leaves the grown record as it is but still counts the field, so
    // the numbering of the fields after it does not depend on whether this kind can be edited.
    static constexpr std::int32_t tag = ToolBarParam::Blank;
    template <typename T>
    static void toRecord(ToolBarParam&, const T&) {}
    template <typename T>
    static void fromRecord(const ToolBarParam&, T&) {}
};

// Twelve floats make the 48 bytes: the matrix row by row, 36 bytes, then the translation.
template <>
struct ValueTraits<Transform> : NoRecord {
    static constexpr std::int32_t fixedSize = 48;
    static std::uint32_t size(const Transform&) { return 48; }
    static void write(BOStream& out, const Transform& v) {
        for (const auto& row : v.matrix.m) {
            for (float f : row) out.writeFloat(f);
        }
        // ColorVector serves here merely as a carrier of three floats; x, y and z go out in that
        // order, which is how read takes them back.
        ValueTraits<ColorVector>::write(out, ColorVector(v.translation.x, v.translation.y, v.translation.z));
    }
    template <typename In>
    static bool read(In& in, Transform& v, std::uint32_t) {
        for (auto& row : v.matrix.m) {
            for (float& f : row) in.readFloat(f);
        }
        in.readFloat(v.translation.x);
        in.readFloat(v.translation.y);
        in.readFloat(v.translation.z);
        // A frame that cannot place the entity on the map is damage.
        for (const auto& row : v.matrix.m) {
            for (float f : row) {
                if (!std::isfinite(f)) return false;
            }
        }
        // The map's own test decides on the translation, through the hooks in force. A refusal
        // makes the whole frame fall back to the default, matrix included, so a good rotation is
        // not kept with a position that was refused.
        return entityStreamHooks().placeable(v.translation);
    }
    static bool equal(const Transform& a, const Transform& b) { return a == b; }
    static String text(const Transform&) { return noText(); }
};

// Four signed integers in the order left, top, right, bottom, 16 bytes in all. The corners are not
// checked against each other on reading.
template <>
struct ValueTraits<Rect> : NoRecord {
    static constexpr std::int32_t fixedSize = 16;
    static std::uint32_t size(const Rect&) { return 16; }
    static void write(BOStream& out, const Rect& v) {
        out.writeInt(v.left);
        out.writeInt(v.top);
        out.writeInt(v.right);
        out.writeInt(v.bottom);
    }
    template <typename In>
    static bool read(In& in, Rect& v, std::uint32_t) {
        in.readInt(v.left);
        in.readInt(v.top);
        in.readInt(v.right);
        in.readInt(v.bottom);
        return true;
    }
    static bool equal(const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }
    static String text(const Rect&) { return noText(); }
};

// A count and then four bytes for each handle, index before serial, so a list of three handles
// takes 4 + 4 * 3 = 16 bytes.
template <>
struct ValueTraits<EntityHandleList> : NoRecord {
    static constexpr std::int32_t fixedSize = kVariable;
    static std::uint32_t size(const EntityHandleList& v) { return 4 + 4 * static_cast<std::uint32_t>(v.size()); }
    static void write(BOStream& out, const EntityHandleList& v) {
        out.writeUInt(static_cast<std::uint32_t>(v.size()));
        for (const EntityHandle& h : v) {
            out.writeUShort(h.index);
            out.writeUShort(h.serial);
        }
    }
    /// Appends to what the list holds.
    static bool read(BIStream& in, EntityHandleList& v, std::uint32_t size) {
        std::uint32_t n = 0;
        in.readUInt(n);
        // The limit is found by dividing the size rather than multiplying the count, since 4 * n
        // could overflow 32 bits for a damaged count. A 16-byte payload admits at most (16 - 4) /
        // 4 = 3 handles.
        if (in.failed() || size < 4 || n > (size - 4) / 4) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            EntityHandle h;
            in.readUShort(h.index);
            in.readUShort(h.serial);
            v.push_back(h);
        }
        return true;
    }
    static bool equal(const EntityHandleList& a, const EntityHandleList& b) { return a == b; }
    static String text(const EntityHandleList&) { return noText(); }
};

// Each string costs four bytes beside its characters, which gives the 8: strings of 3 and 5
// characters take 8 + 3 + 5 = 16 bytes.
template <>
struct ValueTraits<QuantityType> {
    static constexpr std::int32_t fixedSize = kVariable;
    static std::uint32_t size(const QuantityType& v) { return 8 + v.quantity.length() + v.second.length(); }
    static void write(BOStream& out, const QuantityType& v) {
        out.writeString(v.quantity);
        out.writeString(v.second);
    }
    static bool read(BIStream& in, QuantityType& v, std::uint32_t) {
        in.readString(v.quantity);
        in.readString(v.second);
        return true;
    }
    // Never reports a match, so a comparison could not suppress the record. The transfer of this
    // type also sets recordOnly, which has Write skip the comparison altogether.
    static bool equal(const QuantityType&, const QuantityType&) { return false; }
    static constexpr std::int32_t tag = ToolBarParam::QuantityTypeEditor;
    static void toRecord(ToolBarParam& r, const QuantityType& v) { r.quantity = v; }
    static void fromRecord(const ToolBarParam& r, QuantityType& v) { v = r.quantity; }
    static String text(const QuantityType&) { return noText(); }
};

// The same 1 + 2 + 2 layout as QualifiedNumber, with the operation byte ahead of the low and high
// values.
template <>
struct ValueTraits<StatModifier> {
    static constexpr std::int32_t fixedSize = 5;
    static std::uint32_t size(const StatModifier&) { return 5; }
    static void write(BOStream& out, const StatModifier& v) {
        out.writeByte(v.operation);
        out.writeShort(v.low);
        out.writeShort(v.high);
    }
    template <typename In>
    static bool read(In& in, StatModifier& v, std::uint32_t) {
        in.readByte(v.operation);
        in.readShort(v.low);
        in.readShort(v.high);
        return true;
    }
    static bool equal(const StatModifier&, const StatModifier&) { return false; }
    static constexpr std::int32_t tag = ToolBarParam::SetModifier;
    static void toRecord(ToolBarParam& r, const StatModifier& v) { r.modifier = v; }
    static void fromRecord(const ToolBarParam& r, StatModifier& v) { v = r.modifier; }
    static String text(const StatModifier&) { return noText(); }
};

// Two signed 16-bit ends, low first. They are taken as stored; the read does not put them in
// order.
template <>
struct ValueTraits<RandomRange> {
    static constexpr std::int32_t fixedSize = 4;
    static std::uint32_t size(const RandomRange&) { return 4; }
    static void write(BOStream& out, const RandomRange& v) {
        out.writeShort(v.low);
        out.writeShort(v.high);
    }
    template <typename In>
    static bool read(In& in, RandomRange& v, std::uint32_t) {
        in.readShort(v.low);
        in.readShort(v.high);
        return true;
    }
    static bool equal(const RandomRange&, const RandomRange&) { return false; }
    static constexpr std::int32_t tag = ToolBarParam::RandomEditor;
    static void toRecord(ToolBarParam& r, const RandomRange& v) { r.random = v; }
    static void fromRecord(const ToolBarParam& r, RandomRange& v) { v = r.random; }
    static String text(const RandomRange&) { return noText(); }
};

/// How a transfer departs from the common steps.
struct TransferRules {
    /// Written whatever the value; no print column.
    bool recordOnly = false;
    /// Read even when a template is read over an instance field.
    bool readInTemplate = false;
};

}  // namespace

/// The generic transfer of one field.
template <typename T>
struct TransferOf {
    using Traits = ValueTraits<T>;

    // Carries one field through whichever mode the stream is in. The counter is the field's number
    // within the pass: Apply and Describe count just the fields that selects accepts, while the
    // print modes count each field that has a column. With a template field A followed by instance
    // fields B and C, the level editor numbers B as 0 and C as 1, but the columns are A 0, B 1, C
    // 2. An index is therefore valid only in the kind of pass that gave it.
    static void run(EntityStream& s, FieldName name, T& value, const T& def, std::int32_t kind, std::int32_t flags,
                    TransferRules rules) {
        switch (s.mode) {
            case EntityStream::Apply:
                // Leaving before the count is what keeps the numbering in step with Describe,
                // which skips the same fields. Apply has to run with the same levelEditor setting
                // as the Describe pass the index came from.
                if (!s.selects(flags)) return;
                if (s.counter == s.targetIndex && s.newValue != nullptr) {
                    // The old value has to be saved before the next statement overwrites it, or
                    // the caller would get the new value back as the previous one.
                    if (s.previousValue != nullptr) Traits::toRecord(*s.previousValue, value);
                    Traits::fromRecord(*s.newValue, value);
                }
                // Counted whether or not this field was the target, so later fields keep their
                // numbers.
                ++s.counter;
                return;
            case EntityStream::Describe: {
                if (!s.selects(flags)) return;
                // Makes room for this field's record before it is indexed below; the reference r
                // stays good only until a later field grows the vector again.
                s.growProperties();
                if (Traits::tag != ToolBarParam::Blank) {
                    ToolBarParam& r = s.properties[static_cast<std::size_t>(s.counter)];
                    r.type = Traits::tag;
                    r.label = name.text;
                    r.secondText = String();
                    Traits::toRecord(r, value);
                }
                ++s.counter;
                return;
            }
            case EntityStream::Read:
                read(s, name, value, def, kind, flags, rules);
                return;
            case EntityStream::Write:
                // A value equal to its default leaves no record: an integer of 5 with a default of
                // 5 writes nothing. Reading falls back to the default it is given, so changing a
                // default in a field list also changes what older files without that record load
                // as.
                if (!rules.recordOnly && Traits::equal(value, def)) return;
                // The size goes out ahead of the payload, so Traits::size must give exactly the
                // number of bytes Traits::write produces for the same value.
                s.writeRecordHead(name, kind, Traits::size(value));
                Traits::write(*s.output, value);
                return;
            case EntityStream::ValueWrite:
                // This mode writes a size and a value without name or kind, and values equal to
                // their defaults are not left out. The result therefore depends on the order of
                // the field list, and fields meant to stay out of it need the kNotInValueWrite
                // flag.
                if ((flags & EntityStream::kNotInValueWrite) != 0) return;
                s.output->writeUInt(Traits::size(value));
                Traits::write(*s.output, value);
                return;
            case EntityStream::TextDump:
                // Returns without counting, as the column modes below do. If one of them counted
                // such a field and the other did not, the mask would switch the wrong columns.
                if (rules.recordOnly) return;
                // A missing mask, or one too short to reach this field, means the column is off;
                // the field is still counted.
                if (s.columnMask != nullptr && static_cast<std::size_t>(s.counter) < s.columnMask->size() &&
                    (*s.columnMask)[static_cast<std::size_t>(s.counter)] != 0) {
                    s.writeTextCell(s.header ? String(name.text) : Traits::text(value));
                }
                ++s.counter;
                return;
            case EntityStream::ToggleColumn:
            case EntityStream::ListColumns:
                if (rules.recordOnly) return;
                columnStep(s, name);
                return;
            default:
                return;
        }
    }

    // Tries the cheapest source first: the payload in memory without touching the stream, then an
    // opened record whose bytes lie in memory, then the stream itself. Whichever is used, a record
    // that cannot be opened or a payload that is refused ends in the default, so a partly read
    // value does not stay in the field.
    static void read(EntityStream& s, FieldName name, T& value, const T& def, std::int32_t kind, std::int32_t flags,
                     TransferRules rules) {
        // The field keeps the value it holds and is not reset to the default, so reading a
        // template leaves what belongs to the instance alone. Transfers with readInTemplate go on
        // regardless.
        if (s.templateRead && (flags & EntityStream::kInstanceField) != 0 && !rules.readInTemplate) return;
        std::uint32_t size = 0;
        std::int32_t start = 0;
        const EntityStream::KeyEntry* found = s.findKey(name);
        // Has to be decided at compile time: the variable-size traits have no read that accepts an
        // InPlaceReader, so a plain if would not compile for them.
        if constexpr (Traits::fixedSize > 0) {
            // The record lies whole in memory: read where it lies, the stream
            // left alone, as every other read places it first.
            if (s.payloadInMemory(found, kind, Traits::fixedSize, size, start)) {
                InPlaceReader in(s.inputMemory + start);
                // A read can refuse after it has already stored members, as Transform does for a
                // position that cannot be placed, hence the default is put back here.
                if (!Traits::read(in, value, size)) value = def;
                return;
            }
        }
        if (!s.openFoundRecord(found, kind, Traits::fixedSize, size, start)) {
            value = def;
            return;
        }
        if constexpr (Traits::fixedSize > 0) {
            // The usual file held in memory: the value straight from its bytes.
            if (s.inputMemory != nullptr && start >= 0 && start <= s.inputMemorySize - Traits::fixedSize) {
                // The bound above subtracts the payload size from the memory size instead of
                // adding it to start, so a large start cannot overflow. With 100 bytes in memory,
                // a 12-byte payload may start at 88 at the latest.
                InPlaceReader in(s.inputMemory + start);
                const bool complete = Traits::read(in, value, size);
                // Reading from memory did not move the stream, so it is placed just past the
                // payload, where reading through it would have left it, before closeRecord runs.
                s.input->seek(start + Traits::fixedSize);
                // closeRecord stands first in the condition so that it runs even when the payload
                // was refused; swapping the two operands would leave such a record open.
                if (!s.closeRecord(size, start) || !complete) value = def;
                return;
            }
        }
        // Variable-size payloads come here, and fixed ones when the stream has no memory view or
        // the payload does not lie wholly inside it.
        const bool complete = Traits::read(*s.input, value, size);
        if (!s.closeRecord(size, start) || !complete) value = def;
    }

    static void columnStep(EntityStream& s, FieldName name);
};

/// Modes 6 and 7, shared by every transfer that has a print column.
void columnStepOf(EntityStream& s, FieldName name);

// Defined outside the struct because columnStepOf is declared only after it. The step needs the
// field's name but not its type, so one function serves all value types and the strings.
template <typename T>
void TransferOf<T>::columnStep(EntityStream& s, FieldName name) {
    columnStepOf(s, name);
}

// ---- EntityStream members ------------------------------------------------------

bool EntityStream::selects(std::int32_t flags) const {
    // A field with both flags shows in both editors under possibly different numbers; one with
    // neither shows in none and is not counted by Apply or Describe.
    return levelEditor ? (flags & kInstanceField) != 0 : (flags & kTemplateField) != 0;
}

// Sizes the list to end at the current field. As resize also cuts, a pass has to start with its
// counter at the place where its first record belongs.
void EntityStream::growProperties() { properties.resize(static_cast<std::size_t>(counter) + 1); }

// Each cell has the same width, so columns line up from row to row: a comma, a blank, the text,
// then blanks up to kCellWidth. The text "abc" gives ", abc" and padding.
void EntityStream::writeTextCell(const String& text) {
    if (textOutput == nullptr) return;
    char cell[kCellWidth];
    std::memset(cell, ' ', sizeof cell);
    cell[0] = ',';
    // Two places go to the comma and the blank, so longer text is cut at kCellWidth - 2. No
    // terminator is stored; the write below is given the length.
    const std::size_t n = std::min<std::size_t>(text.length(), kCellWidth - 2);
    std::memcpy(cell + 2, text.c_str(), n);
    textOutput->write(cell, static_cast<std::int32_t>(kCellWidth));
}

// Counts exactly the fields TextDump counts, so the index of a check box, its byte in the mask and
// the printed column are one number.
void columnStepOf(EntityStream& s, FieldName name) {
    std::vector<std::uint8_t>* mask = s.columnMask;
    const auto at = static_cast<std::size_t>(s.counter);
    if (s.mode == EntityStream::ToggleColumn) {
        if (s.counter == s.targetIndex && mask != nullptr) {
            // Columns between the old end and the target are added switched off. Toggling index 5
            // on an empty mask makes six entries with only the last one on.
            if (mask->size() < at + 1) mask->resize(at + 1, 0);
            (*mask)[at] = (*mask)[at] == 0 ? 1 : 0;
        }
    } else {
        // Without a mask the check boxes are still listed; there is just nothing to clear.
        if (mask != nullptr) {
            if (mask->size() < at + 1) mask->resize(at + 1, 0);
            (*mask)[at] = 0;
        }
        s.properties.resize(at + 1);
        ToolBarParam& r = s.properties[at];
        // Starts from a fresh record, since the vector may already hold one here and its other
        // members would otherwise linger.
        r = ToolBarParam();
        r.type = ToolBarParam::CheckBox;
        r.label = name.text;
        // Agrees with the mask byte cleared above; box and mask have to start out the same because
        // later changes to the mask are toggles.
        r.setBool(false);
    }
    ++s.counter;
}

// ---- The typed transfers -----------------------------------------------------------

void EntityStream::transferBool(FieldName name, bool& value, bool def, std::int32_t kind, std::int32_t flags) {
    // The kind is passed in rather than fixed by the type, and is what the record carries and what
    // reading checks for. The empty rules select the common steps: left out when equal to the
    // default, given a print column, and skipped as an instance field in a template read.
    TransferOf<bool>::run(*this, name, value, def, kind, flags, {});
}
void EntityStream::transferFloat(FieldName name, float& value, float def, std::int32_t kind, std::int32_t flags) {
    TransferOf<float>::run(*this, name, value, def, kind, flags, {});
}
void EntityStream::transferInt(FieldName name, std::int32_t& value, std::int32_t def, std::int32_t kind,
                               std::int32_t flags) {
    TransferOf<std::int32_t>::run(*this, name, value, def, kind, flags, {});
}
void EntityStream::transferPlayer(FieldName name, PlayerSelection& value, PlayerSelection def, std::int32_t kind,
                                  std::int32_t flags) {
    TransferOf<PlayerSelection>::run(*this, name, value, def, kind, flags, {});
}
void EntityStream::transferQualifiedNumber(FieldName name, QualifiedNumber& value, QualifiedNumber def,
                                           std::int32_t kind, std::int32_t flags) {
    TransferOf<QualifiedNumber>::run(*this, name, value, def, kind, flags, {});
}
void EntityStream::transferColor(FieldName name, ColorVector& value, ColorVector def, std::int32_t flags) {
    // The kind is fixed here, so callers cannot pair this value type with a kind that has another
    // payload.
    TransferOf<ColorVector>::run(*this, name, value, def, KindColor, flags, {});
}
void EntityStream::transferTint(FieldName name, TintEntry& value, TintEntry def, std::int32_t flags) {
    TransferOf<TintEntry>::run(*this, name, value, def, KindTint, flags, {});
}
void EntityStream::transferInventoryList(FieldName name, std::vector<InventoryListEntry>& value,
                                         const std::vector<InventoryListEntry>& def, std::int32_t flags) {
    TransferRules rules;
    // An inventory list is read from a template even when it is flagged as an instance field,
    // unlike the other transfers here, whose instance fields keep their values then.
    rules.readInTemplate = true;
    TransferOf<std::vector<InventoryListEntry>>::run(*this, name, value, def, KindInventoryList, flags, rules);
}
void EntityStream::transferFrame(FieldName name, Transform& value, const Transform& def, std::int32_t flags) {
    // Frames have no property record: the editor's list gets a blank one, and applying a value to
    // its index leaves the frame unchanged.
    TransferOf<Transform>::run(*this, name, value, def, KindFrame, flags, {});
}
void EntityStream::transferRect(FieldName name, Rect& value, Rect def, std::int32_t flags) {
    TransferOf<Rect>::run(*this, name, value, def, KindRect, flags, {});
}
void EntityStream::transferEntityList(FieldName name, EntityHandleList& value, const EntityHandleList& def,
                                      std::int32_t flags) {
    TransferOf<EntityHandleList>::run(*this, name, value, def, KindEntityList, flags, {});
}
void EntityStream::transferQuantityType(FieldName name, QuantityType& value, const QuantityType& def,
                                        std::int32_t flags) {
    TransferRules rules;
    // The record is written whatever the value, and the field takes no column number. Clearing
    // this would shift the columns of the fields after it.
    rules.recordOnly = true;
    TransferOf<QuantityType>::run(*this, name, value, def, KindQuantityType, flags, rules);
}
void EntityStream::transferStatModifier(FieldName name, StatModifier& value, const StatModifier& def,
                                        std::int32_t flags) {
    TransferRules rules;
    rules.recordOnly = true;
    TransferOf<StatModifier>::run(*this, name, value, def, KindStatModifier, flags, rules);
}
void EntityStream::transferRandomRange(FieldName name, RandomRange& value, const RandomRange& def, std::int32_t flags) {
    TransferRules rules;
    rules.recordOnly = true;
    TransferOf<RandomRange>::run(*this, name, value, def, KindRandomRange, flags, rules);
}

// ---- Strings ----------------------------------------------------------------------------

namespace {

/// The record field that holds a string kind's value.
String* stringField(ToolBarParam& r, std::int32_t kind) {
    // Returns a pointer into the given record, so it lives no longer than the record does. Kinds
    // that are not strings give null, which transferString tests before using the result. A new
    // string kind needs an entry here, in stringTag and in valueText.
    switch (kind) {
        case KindText:
            return &r.text;
        case KindSpritePath:
            return &r.spritePath;
        case KindChoice:
            return &r.choice;
        case KindEntityPath:
            return &r.entityPath;
        case KindImagePath:
            return &r.imagePath;
        case KindUnitName:
            return &r.unitName;
        case KindZoneName:
            return &r.zoneName;
        case KindMissionPath:
            return &r.missionPath;
        case KindSoundPath:
            return &r.soundPath;
        default:
            return nullptr;
    }
}

// The cast only lets the const overload share the switch; nothing is modified, and the result is
// const again.
const String* stringField(const ToolBarParam& r, std::int32_t kind) {
    return stringField(const_cast<ToolBarParam&>(r), kind);
}

// Picks the editor control for a string kind. It has to cover the same kinds as stringField, or
// Describe would store a value in a record typed Blank.
std::int32_t stringTag(std::int32_t kind) {
    switch (kind) {
        case KindText:
            return ToolBarParam::EditBox;
        case KindSpritePath:
            return ToolBarParam::SpriteBrowser;
        case KindChoice:
            return ToolBarParam::PullDownList;
        case KindEntityPath:
            return ToolBarParam::EntityBrowser;
        case KindImagePath:
            return ToolBarParam::ImageBrowser;
        case KindUnitName:
            return ToolBarParam::UnitSelect;
        case KindZoneName:
            return ToolBarParam::Location;
        case KindMissionPath:
            return ToolBarParam::MissionBrowser;
        case KindSoundPath:
            return ToolBarParam::SoundBrowser;
        default:
            return ToolBarParam::Blank;
    }
}

}  // namespace

// The string counterpart of TransferOf::run, kept apart because one C++ type stands for many
// kinds: the kind given at run time selects the record field and the control. Counting and
// selection must follow the generic transfer step for step, since strings and other fields share
// one numbering within a pass.
void EntityStream::transferString(FieldName name, String& value, const char* def, std::int32_t kind,
                                  const std::vector<String>& choices, std::int32_t listHeight, std::int32_t flags) {
    switch (mode) {
        case Apply:
            if (!selects(flags)) return;
            if (counter == targetIndex && newValue != nullptr) {
                if (previousValue != nullptr) {
                    if (String* field = stringField(*previousValue, kind)) *field = value;
                }
                // The previous value has been saved by now. A kind without a string field leaves
                // the value unchanged, though the field is still counted below.
                if (const String* field = stringField(*newValue, kind)) value = *field;
            }
            ++counter;
            return;
        case Describe: {
            if (!selects(flags)) return;
            growProperties();
            ToolBarParam& r = properties[static_cast<std::size_t>(counter)];
            // A choice also needs its options and the height of its list, which setChoice takes
            // together with the label and value. The other kinds fill in one string and a type.
            if (kind == KindChoice) {
                r.setChoice(String(name.text), value, choices, listHeight, String());
            } else if (String* field = stringField(r, kind)) {
                r.type = stringTag(kind);
                r.label = name.text;
                r.secondText = String();
                *field = value;
            }
            ++counter;
            return;
        }
        case Read: {
            // String transfers have no rule to override this: an instance string keeps its value
            // whenever a template is read.
            if (templateRead && (flags & kInstanceField) != 0) return;
            readTextRecord(name, kind, value, def);
            return;
        }
        case Write:
            if (value == def) return;
            // The payload is a four-byte length and the characters, so "abc" is announced as 7
            // bytes.
            writeRecordHead(name, kind, 4 + value.length());
            output->writeString(value);
            return;
        case ValueWrite:
            if ((flags & kNotInValueWrite) != 0) return;
            output->writeUInt(4 + value.length());
            output->writeString(value);
            return;
        case TextDump:
            // The same mask test as in the generic transfer: a column beyond the end of the mask
            // counts as off.
            if (columnMask != nullptr && static_cast<std::size_t>(counter) < columnMask->size() &&
                (*columnMask)[static_cast<std::size_t>(counter)] != 0) {
                writeTextCell(header ? String(name.text) : value);
            }
            ++counter;
            return;
        case ToggleColumn:
        case ListColumns:
            columnStepOf(*this, name);
            return;
        default:
            return;
    }
}

void EntityStream::transferChoice(FieldName name, String& value, const char* def, const std::vector<String>& choices,
                                  std::int32_t listHeight, std::int32_t flags) {
    // Choices are stored as their text, not as an index into the options, so reordering the
    // options does not change what a saved file means.
    transferString(name, value, def, KindChoice, choices, listHeight, flags);
}

// Each use below defines one member that fixes the kind and passes no options and a list height of
// 0, which matter only to KindChoice.
#define QEL_PLAIN_STRING_TRANSFER(function, kind)                                                     \
    void EntityStream::function(FieldName name, String& value, const char* def, std::int32_t flags) { \
        transferString(name, value, def, kind, {}, 0, flags);                                         \
    }
QEL_PLAIN_STRING_TRANSFER(transferText, KindText)
QEL_PLAIN_STRING_TRANSFER(transferSpritePath, KindSpritePath)
QEL_PLAIN_STRING_TRANSFER(transferImagePath, KindImagePath)
QEL_PLAIN_STRING_TRANSFER(transferUnitName, KindUnitName)
QEL_PLAIN_STRING_TRANSFER(transferZoneName, KindZoneName)
QEL_PLAIN_STRING_TRANSFER(transferMissionPath, KindMissionPath)
QEL_PLAIN_STRING_TRANSFER(transferSoundPath, KindSoundPath)
#undef QEL_PLAIN_STRING_TRANSFER

String EntityStream::valueText(const void* value, std::int32_t kind) {
    // The pointer is cast by kind without a check, so the caller must pass the address of a value
    // of the matching type: KindInt with an int32_t of 42 gives "42", but the address of a float
    // would be read as an integer.
    switch (kind) {
        case KindBool:
            return ValueTraits<bool>::text(*static_cast<const bool*>(value));
        case KindFloat:
            return ValueTraits<float>::text(*static_cast<const float*>(value));
        case KindInt:
            return ValueTraits<std::int32_t>::text(*static_cast<const std::int32_t*>(value));
        // These kinds differ in their editor control and record, not in storage: each is a String,
        // returned here as a copy.
        case KindText:
        case KindSpritePath:
        case KindChoice:
        case KindEntityPath:
        case KindImagePath:
        case KindUnitName:
        case KindZoneName:
        case KindMissionPath:
        case KindSoundPath:
            return *static_cast<const String*>(value);
        // Other kinds give the placeholder without the pointer being read.
        default:
            return noText();
    }
}

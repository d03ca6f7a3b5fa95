// Blocks read and written in place in memory must give what the plain
// reads and copies give. A record table: the same keys, kinds and
// positions, verdict, stream state and position, and duplicate reports, on
// random and damaged tables in either case mode. Nested blocks and extra
// data written straight into their holder: the same bytes, at every depth.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/EntityStream.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using testsupport::ByteBuilder;

/// A RamFile that does not show its memory: the table is read the plain way.
class PlainRamFile : public RamFile {
public:
    const std::uint8_t* memoryBlock(std::int32_t&) override { return nullptr; }
};

/// A StringFile that does not show its memory: nested blocks are copied in.
class PlainStringFile : public StringFile {
public:
    const std::uint8_t* memoryBlock(std::int32_t&) override { return nullptr; }
};

/// A structure of random fields, extra data and nested structures.
struct Node : EntityStreamStruct {
    // One description serves writing and reading alike. The number of children is not stored as a
    // field: the loop runs over the children the object already has, so a target for reading must
    // be built with the same shape first, as blankNodeLike does.
    void describeFields(EntityStream& s) override {
        s.transferInt("value", value, 3, KindInt, 0);
        s.transferText("text", text, "def", 0);
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Sixteen bytes just hold the longest key: five letters, up to ten digits of a
            // non-negative int, and the closing NUL.
            char key[16];
            std::snprintf(key, sizeof key, "child%d", static_cast<int>(i));
            s.transferStruct(key, children[i].get(), false);
        }
        // Comes after the children on purpose of order: a nested block that took up a wrong number
        // of bytes would shift this record too, so the comparison also covers what follows a
        // nested block.
        s.transferFloat("speed", speed, 1.0f, KindFloat, 0);
    }
    // Writes nothing when extra is 0. With extra 2 and value 4 it writes the ints 0 and 4. Node
    // does not override readTagged and printedNode leaves extra out, so this data is compared only
    // as written bytes.
    void writeTagged(BOStream& out) override {
        for (std::int32_t i = 0; i < extra; ++i) out.writeInt(i * value);
    }
    std::int32_t value = 3;
    String text{"def"};
    float speed = 1.0f;
    std::int32_t extra = 0;
    std::vector<std::unique_ptr<Node>> children;
};

// Builds a tree by recursion, drawing from the caller's generator, so a fixed seed in the test
// fixes the sequence of numbers used. With deepChain set, the line of first children reaches depth
// kMaxNestingDepth + 3, because the node at kMaxNestingDepth + 2 is the last one that must have a
// child.
std::unique_ptr<Node> randomNode(std::mt19937& rng, int depth, bool deepChain) {
    auto node = std::make_unique<Node>();
    // Gives 0 to 4. The 3 among them is the default in describeFields, so both a value at its
    // default and values away from it turn up.
    node->value = static_cast<std::int32_t>(rng() % 5);
    if (rng() % 2 == 0) node->text = String(std::string(rng() % 12, static_cast<char>('a' + rng() % 26)).c_str());
    node->speed = rng() % 3 == 0 ? 1.0f : static_cast<float>(rng() % 100) / 7.0f;
    node->extra = static_cast<std::int32_t>(rng() % 3);
    // A deep chain goes past the depth blocks may nest to.
    const bool chain = deepChain && depth < EntityStream::kMaxNestingDepth + 3;
    // A chain node has one or two children, so the chain cannot break off early. Other nodes have
    // none to two down to depth 3 and none below that, which ends the recursion.
    const std::uint32_t children = chain ? 1 + rng() % 2 : (depth > 3 ? 0 : rng() % 3);
    // Only the first child carries the chain on. If both did, the number of nodes could double at
    // every level of the chain.
    for (std::uint32_t i = 0; i < children; ++i) node->children.push_back(randomNode(rng, depth + 1, chain && i == 0));
    return node;
}

/// Int fields under the given names, each away from its default so it is written.
struct NamedFields : EntityStreamStruct {
    // names and values run in parallel, so values must hold at least as many entries as names. The
    // default is -1, so a value of -1 would count as being at its default.
    void describeFields(EntityStream& s) override {
        for (std::size_t i = 0; i < names.size(); ++i) s.transferInt(names[i].c_str(), values[i], -1, KindInt, 0);
    }
    std::vector<std::string> names;
    std::vector<std::int32_t> values;
};

// The file type picks the path under test: StringFile leaves its memory open to the writer,
// PlainStringFile hides it. The rest is the same for both, so any difference in the returned bytes
// comes from that path.
template <typename FileType>
std::string writtenInto(EntityStreamStruct& root) {
    Ref<FileType> file = makeRef<FileType>();
    BOStream out(true, file.get());
    // Something before the block, as in a mission file.
    out.writeUInt(0xABCD);
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in
    // a function that returns a string.
    EXPECT_TRUE(EntityStream::writeEntityStreamBlock(root, out, false));
    // The length is passed because the block holds zero bytes. Built from the pointer alone, the
    // string would end at the first of them, and the comparison would cover only the start.
    return std::string(file->text().c_str(), file->text().length());
}

// Builds a table in steps that can each go wrong by chance: header, count, records, then damage to
// the finished bytes. The result may be empty, when the cut leaves nothing and no tail is added.
std::string randomTable(std::mt19937& rng) {
    // Few names for up to 19 records, so duplicates are common. The pairs that differ only in case
    // make the case mode matter. The last entry, read as a C string, would stop at its NUL, so its
    // text is built apart below.
    static const char* const names[] = {"a", "A", "speed", "Speed", "name", "x", "", "esbin", "structTest", "k\0z"};
    ByteBuilder out;
    // Mostly the block's own header; sometimes another tag, case or version.
    switch (rng() % 8) {
        case 0:
            out.cstr("<ESH>").cstr("1");
            break;
        case 1:
            out.cstr("<esh>").raw("12345");
            break;
        case 2:
            out.cstr("<es");
            break;
        case 3:
            out.cstr("<esh>").cstr("");
            break;
        default:
            out.cstr("<esh>").cstr("1");
            break;
    }
    const std::uint32_t count = rng() % 20;
    // Sometimes a count the records do not bear out.
    out.u32(rng() % 8 == 0 ? count + rng() % 3 : count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t pick = rng() % 10;
        const std::string key = pick == 9 ? std::string("k\0z", 3) : std::string(names[pick]);
        out.u32(static_cast<std::uint32_t>(key.size())).raw(key);
        out.i32(static_cast<std::int32_t>(rng() % 26));
        const std::uint32_t size = rng() % 9;
        // About one size in thirty claims 1000 bytes more than follow. Nineteen records with keys
        // of at most 10 characters and 8 bytes of data stay below 600 bytes, so such a record runs
        // past the end of the table wherever it stands.
        out.u32(rng() % 30 == 0 ? size + 1000 : size);
        out.fill(size, static_cast<std::uint8_t>(rng()));
    }
    std::string bytes = out.str();
    // Damage: a flipped byte or a cut.
    if (!bytes.empty() && rng() % 4 == 0) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    // The new length is below the old one, so a cut drops at least one byte and may drop them all.
    // It can fall inside the header, a key or a record's data.
    if (!bytes.empty() && rng() % 4 == 0) bytes.resize(rng() % bytes.size());
    // Zero to four bytes of tail. After a whole table they let a read that goes too far show in
    // the position. After a cut they stand where the lost bytes were.
    bytes.append(rng() % 5, 'T');
    return bytes;
}

// Plain values that can be compared after the stream and its file are gone. A key "a" of kind 4 at
// position 20 stands in keys as "a:4@20;", so order, duplicates and positions are all covered by
// one string.
struct Outcome {
    bool loaded = false;
    bool damaged = false;
    std::string keys;
    std::int32_t state = 0;
    std::int32_t position = 0;
    std::size_t warnings = 0;
};

Outcome load(File& file) {
    // Made before the stream and the read, so that warnings given during loading fall inside its
    // lifetime.
    testsupport::WarningCapture warnings;
    BIStream in(true, &file);
    EntityStream s;
    Outcome outcome;
    outcome.loaded = s.loadEntityStreamKeys(in);
    outcome.damaged = s.damaged;
    for (const EntityStream::KeyRecord& record : s.keys) {
        // The length keeps the bytes after a NUL in a key. Without it "k\0z" would print as "k",
        // and a reader that cut the key there would go unnoticed.
        outcome.keys += std::string(record.key.c_str(), record.key.length()) + ":" + std::to_string(record.entry.kind) +
                        "@" + std::to_string(record.entry.position) + ";";
    }
    // Must be taken before clearState, which wipes it. The position is asked for after the clear,
    // so that a failed read does not stand in the way of comparing where the stream stopped.
    outcome.state = in.state();
    in.clearState();
    outcome.position = in.tell();
    outcome.warnings = warnings.count();
    return outcome;
}

}  // namespace

// Each round loads the same bytes twice, once from a file that shows its memory and once from one
// that does not. Many tables are broken, so the test does not ask that loading succeeds, only that
// both ways agree.
TEST(InPlaceBlockTest, aRecordTableReadInPlaceEqualsThePlainRead) {
    std::mt19937 rng(52);
    // The mode is shared by the whole program, so it is put back at the end. The checks in the
    // loop are EXPECT, which lets a failing round run on to that line.
    const std::int32_t savedMode = String::caseSensitivity;
    for (int round = 0; round < 3000; ++round) {
        // Set before both loads, so the two compare keys under the same rule.
        String::caseSensitivity = rng() % 2 == 0 ? 1 : 0;
        const std::string bytes = randomTable(rng);
        Ref<RamFile> memory = makeRef<RamFile>();
        // The size is given apart because the table may hold zero bytes. The string is declared
        // before both files and so outlives them.
        memory->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        Ref<PlainRamFile> plain = makeRef<PlainRamFile>();
        plain->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        const Outcome fast = load(*memory);
        const Outcome reference = load(*plain);
        EXPECT_EQ(fast.loaded, reference.loaded) << "round " << round;
        EXPECT_EQ(fast.damaged, reference.damaged) << "round " << round;
        EXPECT_EQ(fast.keys, reference.keys) << "round " << round;
        EXPECT_EQ(fast.state, reference.state) << "round " << round;
        EXPECT_EQ(fast.position, reference.position) << "round " << round;
        EXPECT_EQ(fast.warnings, reference.warnings) << "round " << round;
    }
    String::caseSensitivity = savedMode;
}

TEST(InPlaceBlockTest, nestedBlocksWrittenInPlaceEqualTheCopiedOnes) {
    std::mt19937 rng(89);
    for (int round = 0; round < 500; ++round) {
        // Every tenth round, 50 of the 500, uses a chain that passes the depth limit. The same
        // tree is then written twice, so writing must leave its fields as they were.
        std::unique_ptr<Node> root = randomNode(rng, 0, round % 10 == 0);
        const std::string inPlace = writtenInto<StringFile>(*root);
        const std::string copied = writtenInto<PlainStringFile>(*root);
        ASSERT_EQ(inPlace, copied) << "round " << round;
    }
}

TEST(InPlaceBlockTest, extraDataWhoseStreamFailsLeavesTheHolderWrittenAsWithACopy) {
    // The extra data is written to a stream of its own: its failure stays
    // there, in place as when copied from a file of its own.
    struct FailingExtra : EntityStreamStruct {
        void describeFields(EntityStream& s) override { s.transferInt("value", value, 0, KindInt, 0); }
        // The order of the three writes carries the check: one int before the write that fails the
        // stream and one after it, so the bytes show what was kept and what was dropped.
        void writeTagged(BOStream& out) override {
            out.writeInt(7);
            StreamHeader(String(), 1).write(out);
            out.writeInt(8);
        }
        std::int32_t value = 5;
    };
    FailingExtra object;
    const std::string inPlace = writtenInto<StringFile>(object);
    EXPECT_EQ(inPlace, writtenInto<PlainStringFile>(object));
    // A size of 4, low byte first, then the int 7. The size shows that the 8 after the failure was
    // not counted in. The field value cannot match by chance, since it holds 5. The explicit
    // length 8 is needed because the pattern holds zero bytes.
    EXPECT_NE(inPlace.find(std::string("\x04\0\0\0\x07\0\0\0", 8)), std::string::npos);
}

TEST(InPlaceBlockTest, recordHeadsHaveTheLayoutOfTheirParts) {
    // Key length and bytes, kind and size: read back the plain way, short
    // and long keys alike.
    std::mt19937 rng(81);
    for (int round = 0; round < 300; ++round) {
        NamedFields object;
        const std::uint32_t count = rng() % 6;
        for (std::uint32_t i = 0; i < count; ++i) {
            // One name in four has 100 to 299 letters, the others 0 to 19. With the index added
            // below, even a name of no letters becomes one character long and is not empty.
            const std::size_t length = rng() % 4 == 0 ? 100 + rng() % 200 : rng() % 20;
            std::string name(length, 'k');
            for (char& c : name) c = static_cast<char>('a' + rng() % 26);
            // Distinct names, so every record is its own key.
            name += std::to_string(i);
            object.names.push_back(name);
            // Between 0 and 999, so it cannot equal the default -1. A field left out at its
            // default would break the count of records checked below.
            object.values.push_back(static_cast<std::int32_t>(rng() % 1000));
        }
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        ASSERT_TRUE(EntityStream::writeEntityStreamBlock(object, out, false));
        const std::string bytes(file->text().c_str(), file->text().length());
        Ref<PlainRamFile> plain = makeRef<PlainRamFile>();
        plain->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BIStream in(true, plain.get());
        EntityStream s;
        ASSERT_TRUE(s.loadEntityStreamKeys(in)) << "round " << round;
        // The fields, then the extra-data record.
        ASSERT_EQ(s.keys.size(), object.names.size() + 1) << "round " << round;
        for (std::size_t i = 0; i < object.names.size(); ++i) {
            EXPECT_EQ(std::string(s.keys[i].key.c_str(), s.keys[i].key.length()), object.names[i]) << "round " << round;
            EXPECT_EQ(s.keys[i].entry.kind, KindInt) << "round " << round;
            // Loading has moved the stream on and may have left a state behind. Both are reset for
            // each record, so one reading does not depend on the one before.
            in.clearState();
            // The position of an entry is that of its size, with the data right behind it. The
            // block starts at the beginning of this file, with nothing written in front.
            in.seek(s.keys[i].entry.position);
            std::uint32_t size = 0;
            std::int32_t value = 0;
            in.readUInt(size);
            in.readInt(value);
            EXPECT_EQ(size, 4u) << "round " << round;
            EXPECT_EQ(value, object.values[i]) << "round " << round;
        }
        // NamedFields writes no extra data, yet the record is there and comes last. This is why
        // one more key than names is expected.
        EXPECT_EQ(s.keys.back().key, "esbin") << "round " << round;
    }
}

namespace {

/// A field of each kind read in place, strings short and long, extra data
/// with a count in front, and nested structures.
struct Rich : EntityStreamStruct {
    // As in Node, the children are taken from the object and not from the block, so a target needs
    // the right shape before it is read.
    void describeFields(EntityStream& s) override {
        s.transferInt("value", value, 3, KindInt, 0);
        s.transferBool("flag", flag, false, KindBool, 0);
        s.transferFloat("speed", speed, 1.0f, KindFloat, 0);
        s.transferColor("colour", colour, ColorVector(1.0f, 1.0f, 1.0f), 0);
        s.transferTint("tint", tint, TintEntry(), 0);
        s.transferRect("box", box, Rect(), 0);
        s.transferPlayer("player", player, PlayerSelection{PlayerSelection::One, 0}, KindPlayer, 0);
        s.transferText("text", text, "def", 0);
        s.transferSpritePath("sprite", sprite, "", 0);
        s.transferChoice("choice", choice, nullptr, {}, 0, 0);
        s.transferInventoryList("items", items, {}, 0);
        for (std::size_t i = 0; i < children.size(); ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "child%d", static_cast<int>(i));
            s.transferStruct(key, children[i].get(), false);
        }
    }
    // With nothing to write it leaves out the count as well. The values 5 and 6 give three ints:
    // 2, 5, 6.
    void writeTagged(BOStream& out) override {
        if (tagged.empty()) return;
        out.writeUInt(static_cast<std::uint32_t>(tagged.size()));
        for (const std::int32_t v : tagged) out.writeInt(v);
    }
    // Old values are dropped first, so a target used before does not keep them. The count starts
    // at 0, so the loop does not run if the count cannot be read.
    void readTagged(BIStream& in) override {
        tagged.clear();
        std::uint32_t count = 0;
        in.readUInt(count);
        // The limit of 64 stops a damaged count from driving a long loop. randomRich makes at most
        // 3 values, so sound blocks stay well below it.
        for (std::uint32_t i = 0; i < count && i < 64 && !in.failed(); ++i) {
            std::int32_t v = 0;
            in.readInt(v);
            // Checked again after the read, so a value that could not be read is not kept. A count
            // of 3 with only two ints behind it gives two values.
            if (!in.failed()) tagged.push_back(v);
        }
    }

    // These starting values match the defaults passed in describeFields, so a field that
    // randomRich leaves alone is at its default when written.
    std::int32_t value = 3;
    bool flag = false;
    float speed = 1.0f;
    ColorVector colour{1.0f, 1.0f, 1.0f};
    TintEntry tint;
    Rect box;
    PlayerSelection player{PlayerSelection::One, 0};
    String text{"def"};
    String sprite;
    String choice;
    std::vector<InventoryListEntry> items;
    std::vector<std::int32_t> tagged;
    std::vector<std::unique_ptr<Rich>> children;
};

// Four of the six cases take a common text, one gives a text of 65 to 164 equal letters, and one
// gives four bytes with a NUL second.
std::string randomText(std::mt19937& rng) {
    // Mostly a few texts met again and again, sometimes a long one or one with a NUL.
    static const char* const common[] = {"", "op1", "string test", "sprites/a.spr", "Object"};
    switch (rng() % 6) {
        case 0:
            return std::string(65 + rng() % 100, static_cast<char>('a' + rng() % 26));
        case 1:
            return std::string("n\0ul", 4);
        default:
            return common[rng() % 5];
    }
}

// Each single field is changed with a chance of one in three, so blocks differ in which records
// they hold. Children are made down to depth 3, at most two to a node, which limits a tree to 1 +
// 2 + 4 + 8 = 15 nodes.
std::unique_ptr<Rich> randomRich(std::mt19937& rng, int depth) {
    auto node = std::make_unique<Rich>();
    const auto pick = [&rng] { return rng() % 3 == 0; };
    if (pick()) node->value = static_cast<std::int32_t>(rng());
    if (pick()) node->flag = true;
    if (pick()) node->speed = static_cast<float>(rng() % 1000) / 7.0f;
    if (pick()) node->colour = ColorVector(0.5f, static_cast<float>(rng() % 9), 0.25f);
    if (pick()) node->tint = TintEntry{ColorVector(0.1f, 0.2f, 0.3f), 0.5f, static_cast<float>(rng() % 5)};
    if (pick()) node->box = Rect(1, 2, static_cast<std::int32_t>(rng() % 50), 4);
    if (pick()) node->player = PlayerSelection{PlayerSelection::AlliesOf, static_cast<std::uint8_t>(rng() % 9)};
    const std::string text = randomText(rng);
    // Built with the length, so a NUL inside stays. The sprite, choice and item paths below go
    // through c_str, which shortens the same text to "n".
    node->text = String(text.data(), static_cast<std::uint32_t>(text.size()));
    if (pick()) node->sprite = String(randomText(rng).c_str());
    if (pick()) node->choice = String(randomText(rng).c_str());
    for (std::uint32_t i = rng() % 3; i > 0; --i) node->items.push_back({String(randomText(rng).c_str()), 2, 1});
    for (std::uint32_t i = rng() % 4; i > 0; --i) node->tagged.push_back(static_cast<std::int32_t>(rng()));
    const std::uint32_t children = depth > 2 ? 0 : rng() % 3;
    for (std::uint32_t i = 0; i < children; ++i) node->children.push_back(randomRich(rng, depth + 1));
    return node;
}

/// A tree of the same shape at other values, so a read must set or default every field.
std::unique_ptr<Rich> blankLike(const Rich& shape) {
    auto node = std::make_unique<Rich>();
    // Neither the default 3 nor a likely written value. If the block has no such record, the read
    // must bring the field back to 3, and a -77 in the printed result shows that it did not.
    node->value = -77;
    node->flag = true;
    node->text = "before";
    node->sprite = "before";
    // An entry already present shows whether reading replaces the list or adds to it.
    node->items.push_back({String("before"), 1, 1});
    for (const auto& child : shape.children) node->children.push_back(blankLike(*child));
    return node;
}

// Compares floats by their bits: 1.0f prints as 1065353216. Zero and minus zero stay apart, and
// two NaNs of the same bits, which damaged data can give, count as equal.
std::string bitsOf(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return std::to_string(bits);
}

std::string quoted(const String& s) { return "'" + std::string(s.c_str(), s.length()) + "'"; }

// Puts the fields, extra values and children into one string, so one comparison covers the tree
// and a failure shows both sides. Brackets, quotes and separators keep neighbouring values from
// running together.
std::string printed(const Rich& n) {
    std::string out = std::to_string(n.value) + "," + (n.flag ? "T" : "F") + "," + bitsOf(n.speed) + ",";
    for (const float f : {n.colour.r, n.colour.g, n.colour.b, n.tint.color.r, n.tint.color.g, n.tint.color.b,
                          n.tint.levelA, n.tint.levelS})
        out += bitsOf(f) + ",";
    out += std::to_string(n.box.left) + "," + std::to_string(n.box.top) + "," + std::to_string(n.box.right) + "," +
           std::to_string(n.box.bottom) + ",";
    out += std::to_string(n.player.kind) + "," + std::to_string(n.player.player) + ",";
    out += quoted(n.text) + quoted(n.sprite) + quoted(n.choice) + "[";
    for (const InventoryListEntry& e : n.items) out += quoted(e.path) + std::to_string(e.count) + ";";
    out += "]<";
    for (const std::int32_t v : n.tagged) out += std::to_string(v) + ";";
    out += ">{";
    for (const auto& child : n.children) out += printed(*child) + "|";
    return out + "}";
}

struct BlockRead {
    bool verdict = false;
    std::string fields;
    std::int32_t state = 0;
    std::int32_t position = 0;
    std::size_t warnings = 0;
};

BlockRead readInto(File& file, Rich& target) {
    testsupport::WarningCapture warnings;
    BIStream in(true, &file);
    std::uint32_t before = 0;
    // Steps over the int written in front, so the block is read from offset 4. The damage in the
    // tests starts at offset 4 too, so this read has its bytes.
    in.readUInt(before);
    BlockRead outcome;
    outcome.verdict = EntityStream::readEntityStreamBlock(target, in, false, false);
    // Printed whatever the verdict is, so the fields filled before a failure are compared as well.
    outcome.fields = printed(target);
    outcome.state = in.state();
    in.clearState();
    outcome.position = in.tell();
    outcome.warnings = warnings.count();
    return outcome;
}

}  // namespace

TEST(InPlaceBlockTest, wholeBlocksReadInPlaceEqualThePlainRead) {
    // Fields, texts shared between reads, extra data and nested blocks read
    // where they lie must give what the plain reads give, on sound and on
    // damaged blocks, in either case mode.
    std::mt19937 rng(5252);
    const std::int32_t savedMode = String::caseSensitivity;
    for (int round = 0; round < 2000; ++round) {
        String::caseSensitivity = rng() % 4 == 0 ? 0 : 1;
        std::unique_ptr<Rich> written = randomRich(rng, 0);
        Ref<StringFile> out = makeRef<StringFile>();
        BOStream writer(true, out.get());
        writer.writeUInt(0xABCD);
        ASSERT_TRUE(EntityStream::writeEntityStreamBlock(*written, writer, false));
        std::string bytes(out->text().c_str(), out->text().length());
        const bool damage = rng() % 2 == 0;
        // The flips and the cut are drawn separately, each with an even chance. A quarter of the
        // rounds marked as damaged therefore keep their bytes, and only rounds without the mark
        // are held to a full match.
        if (damage && rng() % 2 == 0) {
            for (std::uint32_t flips = 1 + rng() % 3; flips > 0; --flips) {
                // The offset runs from 4 to the last byte. Three in four new bytes lie between 0
                // and 7, which can turn a length, kind or count into another small number that a
                // reader may follow further than a wild one.
                bytes[4 + rng() % (bytes.size() - 4)] = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 8);
            }
        }
        if (damage && rng() % 2 == 0) bytes.resize(4 + rng() % (bytes.size() - 4));

        Ref<RamFile> memory = makeRef<RamFile>();
        memory->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        Ref<PlainRamFile> plain = makeRef<PlainRamFile>();
        plain->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // Two targets of their own, since a shared one would carry the result of the first read
        // into the second.
        std::unique_ptr<Rich> fastTarget = blankLike(*written);
        std::unique_ptr<Rich> plainTarget = blankLike(*written);
        const BlockRead fast = readInto(*memory, *fastTarget);
        const BlockRead reference = readInto(*plain, *plainTarget);
        EXPECT_EQ(fast.verdict, reference.verdict) << "round " << round;
        EXPECT_EQ(fast.fields, reference.fields) << "round " << round;
        EXPECT_EQ(fast.state, reference.state) << "round " << round;
        EXPECT_EQ(fast.position, reference.position) << "round " << round;
        EXPECT_EQ(fast.warnings, reference.warnings) << "round " << round;
        if (!damage) {
            EXPECT_TRUE(fast.verdict) << "round " << round;
            EXPECT_EQ(fast.fields, printed(*written)) << "round " << round;
        }
    }
    String::caseSensitivity = savedMode;
}

namespace {

/// The fields of a tree of nodes, every level.
std::string printedNode(const Node& n) {
    std::string out = std::to_string(n.value) + "," + quoted(n.text) + "," + bitsOf(n.speed) + "{";
    for (const auto& child : n.children) out += printedNode(*child) + "|";
    return out + "}";
}

/// A tree of the same shape at other values, so a read must set or default every field.
std::unique_ptr<Node> blankNodeLike(const Node& shape) {
    auto node = std::make_unique<Node>();
    node->value = -77;
    node->text = "before";
    node->speed = -1.0f;
    for (const auto& child : shape.children) node->children.push_back(blankNodeLike(*child));
    return node;
}

/// The read of an entity stream block at offset 4 of the file, with nested
/// blocks read in place or through views.
BlockRead readWithNested(File& file, EntityStreamStruct& target, bool inPlace,
                         std::string (*print)(EntityStreamStruct&)) {
    // A setting of the whole class, not of one stream, so it is made before the read and set to
    // true again at the end. Tests that do not touch it then run with nested blocks read in place.
    EntityStream::setNestedInPlace(inPlace);
    testsupport::WarningCapture warnings;
    BIStream in(true, &file);
    // The file is read more than once.
    in.seek(0);
    std::uint32_t before = 0;
    in.readUInt(before);
    BlockRead outcome;
    outcome.verdict = EntityStream::readEntityStreamBlock(target, in, false, false);
    // Taken as a function over the base type, so trees of Node and of Rich can share this helper.
    // It must match the target, because the printers cast without a check.
    outcome.fields = print(target);
    outcome.state = in.state();
    in.clearState();
    outcome.position = in.tell();
    outcome.warnings = warnings.count();
    EntityStream::setNestedInPlace(true);
    return outcome;
}

// Works on its own copy. The bytes must number more than 4, or the remainder would divide by zero.
// Half of the copies miss the flips and two thirds miss the cut, so about one in three comes back
// unchanged.
std::string damagedCopy(std::mt19937& rng, std::string bytes) {
    // Damage mostly inside the nested blocks, which lie after the holder's first records.
    if (rng() % 2 == 0) {
        for (std::uint32_t flips = 1 + rng() % 3; flips > 0; --flips) {
            bytes[4 + rng() % (bytes.size() - 4)] = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 8);
        }
    }
    if (rng() % 3 == 0) bytes.resize(4 + rng() % (bytes.size() - 4));
    return bytes;
}

template <typename Tree>
std::string writtenTree(Tree& tree) {
    Ref<StringFile> out = makeRef<StringFile>();
    BOStream writer(true, out.get());
    writer.writeUInt(0xABCD);
    EXPECT_TRUE(EntityStream::writeEntityStreamBlock(tree, writer, false));
    return std::string(out->text().c_str(), out->text().length());
}

std::string printedRich(EntityStreamStruct& s) { return printed(static_cast<Rich&>(s)); }

void expectSameRead(const BlockRead& fast, const BlockRead& reference, int round) {
    EXPECT_EQ(fast.verdict, reference.verdict) << "round " << round;
    EXPECT_EQ(fast.fields, reference.fields) << "round " << round;
    EXPECT_EQ(fast.state, reference.state) << "round " << round;
    EXPECT_EQ(fast.position, reference.position) << "round " << round;
    EXPECT_EQ(fast.warnings, reference.warnings) << "round " << round;
}

}  // namespace

TEST(InPlaceBlockTest, nestedBlocksReadWhereTheyLieEqualTheReadThroughViews) {
    // Both reads from memory: only the way into nested blocks differs. On
    // sound and damaged blocks, in either case mode, and on chains nested
    // past the depth limit.
    std::mt19937 rng(7331);
    const std::int32_t savedMode = String::caseSensitivity;
    const auto printRich = [](EntityStreamStruct& s) { return printed(static_cast<Rich&>(s)); };
    const auto printNode = [](EntityStreamStruct& s) { return printedNode(static_cast<Node&>(s)); };
    for (int round = 0; round < 1500; ++round) {
        String::caseSensitivity = rng() % 4 == 0 ? 0 : 1;
        // One round in three uses a chain of Node, the others a tree of Rich. Just one of the two
        // pointers below is set, and the same flag decides which is used from there on.
        const bool chain = round % 3 == 0;
        std::unique_ptr<Rich> rich = chain ? nullptr : randomRich(rng, 0);
        std::unique_ptr<Node> node = chain ? randomNode(rng, 0, true) : nullptr;
        const std::string written = chain ? writtenTree(*node) : writtenTree(*rich);
        const bool damage = rng() % 3 != 0;
        const std::string bytes = damage ? damagedCopy(rng, written) : written;
        Ref<RamFile> memory = makeRef<RamFile>();
        memory->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        BlockRead fast;
        BlockRead reference;
        if (chain) {
            std::unique_ptr<Node> fastTarget = blankNodeLike(*node);
            std::unique_ptr<Node> viewTarget = blankNodeLike(*node);
            fast = readWithNested(*memory, *fastTarget, true, printNode);
            reference = readWithNested(*memory, *viewTarget, false, printNode);
            if (!damage) {
                // Read down to the limit, and not a level further.
                const Node* level = fastTarget.get();
                // Both pointers follow the first children, the line on which randomNode builds the
                // chain. They reach the end together because blankNodeLike copied the shape.
                const Node* written = node.get();
                for (int depth = 0; level != nullptr; ++depth) {
                    // At depth kMaxNestingDepth the written value is expected, one level deeper
                    // the -77 set by blankNodeLike. Written values are 0 to 4, so the two cannot
                    // be mixed up. The levels left unread do not spoil the verdict, which must
                    // still be true.
                    const std::int32_t expected = depth <= EntityStream::kMaxNestingDepth ? written->value : -77;
                    EXPECT_EQ(level->value, expected) << "round " << round << " depth " << depth;
                    level = level->children.empty() ? nullptr : level->children.front().get();
                    written = written->children.empty() ? nullptr : written->children.front().get();
                }
            }
        } else {
            std::unique_ptr<Rich> fastTarget = blankLike(*rich);
            std::unique_ptr<Rich> viewTarget = blankLike(*rich);
            fast = readWithNested(*memory, *fastTarget, true, printRich);
            reference = readWithNested(*memory, *viewTarget, false, printRich);
            if (!damage) {
                EXPECT_EQ(fast.fields, printed(*rich)) << "round " << round;
            }
        }
        expectSameRead(fast, reference, round);
        if (!damage) {
            EXPECT_TRUE(fast.verdict) << "round " << round;
        }
    }
    String::caseSensitivity = savedMode;
}

TEST(InPlaceBlockTest, blocksReadByKeptRunsEqualThoseReadByNewRuns) {
    // One sequence of blocks of many key sets, sound and damaged, in either
    // case mode, read with the runs and tables kept from each block to the
    // next, and again with a new run for each block.
    std::mt19937 rng(4242);
    const std::int32_t savedMode = String::caseSensitivity;
    struct Case {
        std::int32_t caseMode = 1;
        std::unique_ptr<Rich> written;
        std::string bytes;
        bool damaged = false;
    };
    // The blocks are made before the first pass, so both passes read the same bytes in the same
    // order. That order matters, since what is kept from one block is there when the next is read.
    std::vector<Case> cases(1500);
    for (Case& c : cases) {
        c.caseMode = rng() % 4 == 0 ? 0 : 1;
        c.written = randomRich(rng, 0);
        const std::string sound = writtenTree(*c.written);
        c.damaged = rng() % 3 != 0;
        c.bytes = c.damaged ? damagedCopy(rng, sound) : sound;
    }
    const auto readAll = [&cases](bool keptRuns) {
        EntityStream::setKeptReadRuns(keptRuns);
        std::vector<BlockRead> reads;
        for (const Case& c : cases) {
            // The mode changes between blocks within a pass, so what was kept under one mode meets
            // blocks read under the other.
            String::caseSensitivity = c.caseMode;
            Ref<RamFile> memory = makeRef<RamFile>();
            memory->openReadOnly(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
            std::unique_ptr<Rich> target = blankLike(*c.written);
            reads.push_back(readWithNested(*memory, *target, true, printedRich));
        }
        // Set back to true after each pass, so the pass without kept runs does not affect tests
        // that come later.
        EntityStream::setKeptReadRuns(true);
        return reads;
    };
    const std::vector<BlockRead> kept = readAll(true);
    const std::vector<BlockRead> fresh = readAll(false);
    String::caseSensitivity = savedMode;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        expectSameRead(kept[i], fresh[i], static_cast<int>(i));
        if (!cases[i].damaged) {
            EXPECT_EQ(kept[i].fields, printed(*cases[i].written)) << "round " << i;
        }
    }
}

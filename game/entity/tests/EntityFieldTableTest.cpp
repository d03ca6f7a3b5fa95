// A block read through a class's field table gives what its field list
// gives: the same values, the same answer and the same place in the stream,
// for sound blocks and for every kind of damage the loop must leave to the
// field list. A table that says other than its field list is caught.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "game/entity/EntityFieldTable.h"
#include "game/entity/LinkHack.h"
#include "game/entity/tests/StreamTestSupport.h"
#include "game/world/WorldLog.h"
#include "game/world/tests/WorldFixture.h"

namespace fieldtabletest {

// Writes the lowest byte first whatever the machine's own order: 0x00010004 becomes 04 00 01 00.
// Signed values are cast to unsigned by the callers, so -1 becomes four FF bytes.
void putWord(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}
std::string word(std::uint32_t value) {
    std::string out;
    putWord(out, value);
    return out;
}
// The bits are copied, not converted: 2.25f is 0x40100000 and gives the bytes 00 00 10 40. That
// also lets a NaN through for the frame case.
std::string floatBytes(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return word(bits);
}
std::string floats(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) out += floatBytes(v);
    return out;
}
/// A String payload: its length word, then its bytes.
std::string text(const std::string& bytes) { return word(static_cast<std::uint32_t>(bytes.size())) + bytes; }

// Kind and payload are independent, and nothing checks that they fit, so a test can pair any kind
// with any bytes. The payload is given without the record's own length word, which rawBlock adds.
struct RawRecord {
    std::string key;
    std::int32_t kind;
    std::string payload;
};

/// An "<esh>" block of the records, as the writer lays one out.
std::string rawBlock(const std::vector<RawRecord>& records) {
    // The length 8 is needed because the text holds NULs; without it the string would end after
    // "<esh>". The literal is split so that the digit 1 is not taken as part of the octal escape
    // before it.
    std::string out(
        "<esh>\0"
        "1\0",
        8);
    // The record count takes bytes 8 to 11, right after the tag. The case with a count past the
    // end overwrites exactly these four bytes.
    putWord(out, static_cast<std::uint32_t>(records.size()));
    for (const RawRecord& r : records) {
        out += text(r.key);
        putWord(out, static_cast<std::uint32_t>(r.kind));
        // The first four bytes of text() are the length word, and the payload follows. A text
        // field therefore has two lengths: "changed text" has an inner length of 12 and a record
        // length of 16.
        out += text(r.payload).substr(0, 4) + r.payload;
    }
    return out;
}

// The inner block is 32 bytes: 12 of header and count, 8 of key, 4 of kind, 4 of length and 4 of
// value. With its own length word the payload is 36 bytes, and rawBlock puts that 36 in front when
// it becomes a record.
std::string nestedTest(std::int32_t value) {
    return text(rawBlock({{"test", KindInt, word(static_cast<std::uint32_t>(value))}}));
}

/// Every field of the object: its block and its values.
std::string snapshot(EntityStreamStruct& object) {
    return streamtest::block(object) + "|" + streamtest::values(object);
}

/// What one read of the bytes left: the fields, the answer and the position.
struct ReadOutcome {
    std::string fields;
    bool answer = false;
    std::int32_t position = 0;
};

// The table switch is static, so it is turned back on straight after the read, and both kinds of
// read take their snapshot under the same setting. The fields are recorded even when the answer is
// false, since a failed read must also leave the same values behind.
ReadOutcome readInto(EntityStreamStruct& object, const std::string& bytes, bool tables, std::int32_t depth = 0) {
    EntityFieldTable::setEnabled(tables);
    BIStream in = streamtest::inputOver(bytes);
    ReadOutcome outcome;
    outcome.answer = EntityStream::readEntityStreamBlock(object, in, false, false, depth);
    outcome.position = in.tell();
    EntityFieldTable::setEnabled(true);
    outcome.fields = snapshot(object);
    return outcome;
}

ReadOutcome readInto(LinkHack& entity, const std::string& bytes, bool tables, std::int32_t depth = 0) {
    // A list read appends: start from one that holds something.
    entity.invlinks = {EntityHandle{2, 7}};
    // The cast picks the overload for the base type; without it this function would call itself
    // without end.
    ReadOutcome outcome = readInto(static_cast<EntityStreamStruct&>(entity), bytes, tables, depth);
    // The nested structure's values are not among the entity's own.
    outcome.fields += "|" + streamtest::values(entity.structTest);
    return outcome;
}

/// One int field, whose table gives it another default than its field list does.
class MisdeclaredField : public EntityStreamStruct {
public:
    // The field list gives 10 as the default where the table below gives 11. That difference is
    // deliberate and must stay, or the last test has nothing to catch.
    void describeFields(EntityStream& stream) override { stream.transferInt("count", count, 10, KindInt, 3); }
    const EntityFieldTable* fieldTable() const override {
        // Built once, on the first call, and shared by all objects of the class, so it must not
        // depend on the state of one object.
        static const EntityFieldTable table = [] {
            EntityFieldTable made(true);
            made.add<&MisdeclaredField::count>("count", FieldCodec::Int, KindInt, 3, 11);
            return made;
        }();
        return &table;
    }
    // Starts at neither default, so a 10 or 11 after a read must have come from that read.
    std::int32_t count = 0;
};

struct BlockCase {
    const char* name;
    std::string bytes;
};

std::vector<BlockCase> blockCases() {
    const std::string esbin = text("");
    // One well-formed record for each field, from which the other cases are made. The order
    // counts: the case with another order picks records by index, where 5 is ctest and 15 is
    // esbin. Each invlinks word holds two halves, so 4 | (1u << 16) is 0x00010004.
    const std::vector<RawRecord> sound = {
        {"structTest", KindStruct, nestedTest(31)},
        {"lsttest", KindChoice, text("op3")},
        {"test", KindInt, word(static_cast<std::uint32_t>(-8))},
        {"btest", KindBool, std::string(1, '\0')},
        {"rtest", KindFloat, floatBytes(2.25f)},
        {"ctest", KindColor, floats({0.1f, 0.2f, 0.3f})},
        {"sgtest", KindTint, floats({0.5f, 0.25f, 0.125f, 0.75f, 0.875f})},
        {"sttest", KindText, text("changed text")},
        {"sprtest", KindSpritePath, text("sprites/thing.spr")},
        {"invtest", KindInventoryList,
         word(2) + word(3) + word(1) + text("entities/a.ent") + word(1) + word(0) + text("entities/b.ent")},
        {"frameTest", KindFrame, floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3})},
        {"r2Test", KindRect, word(static_cast<std::uint32_t>(-1)) + word(2) + word(30) + word(40)},
        {"player", KindPlayer, std::string("\x03\x03", 2)},
        {"qualifiedNumber", KindQualifiedNumber, std::string("\x02\x04\x00\xFA\xFF", 5)},
        {"invlinks", KindEntityList, word(2) + word(4 | (1u << 16)) + word(9 | (2u << 16))},
        {"esbin", KindStruct, esbin},
    };
    // Works on a copy and keeps the record's place. The replacement may carry another key, which
    // is how a field is made to go missing. A key that matches no record changes nothing, so a
    // misspelt one would quietly test the sound block again.
    const auto with = [&sound](const char* key, RawRecord replacement) {
        std::vector<RawRecord> records = sound;
        for (RawRecord& r : records) {
            if (r.key == key) r = replacement;
        }
        return rawBlock(records);
    };
    // The extra record goes last, so a duplicate key comes after the original.
    const auto plus = [&sound](RawRecord extra) {
        std::vector<RawRecord> records = sound;
        records.push_back(extra);
        return rawBlock(records);
    };
    std::vector<BlockCase> cases;
    // Must stay first: the nesting test takes its bytes from the front of this list and expects
    // the 31 stored in structTest.
    cases.push_back({"every field set", rawBlock(sound)});
    cases.push_back({"no records", rawBlock({})});
    cases.push_back({"records in another order", rawBlock({sound[5], sound[2], sound[0], sound[15], sound[7]})});
    cases.push_back({"an unknown record", plus({"unknown", KindInt, word(4)})});
    // The size is still the right four bytes, so only the kind can give the mismatch away; the
    // next case keeps the kind and doubles the size.
    cases.push_back({"a fixed field of another kind", with("test", {"test", KindFloat, word(4)})});
    cases.push_back({"a fixed field of another size", with("rtest", {"rtest", KindFloat, word(4) + word(5)})});
    // 1e30 is a finite number, so a check for finite values alone would let this frame pass. The
    // case after it holds a NaN instead.
    cases.push_back({"a frame off the map",
                     with("frameTest", {"frameTest", KindFrame, floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 1e30f, 0, 0})})});
    cases.push_back(
        {"a frame that is not finite",
         with("frameTest", {"frameTest", KindFrame,
                            floats({std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3})})});
    // The text has four bytes but its length word says 3, so one byte is left over. The next case
    // errs the other way, with 40 announced and four present.
    cases.push_back({"a text whose length word is short", with("sttest", {"sttest", KindText, word(3) + "text"})});
    cases.push_back(
        {"a text whose length word runs past its record", with("sttest", {"sttest", KindText, word(40) + "text"})});
    cases.push_back({"a text of another kind", with("sttest", {"sttest", KindChoice, text("text")})});
    // Two bytes cannot even hold the four-byte length word, so reading that word would already run
    // past the record.
    cases.push_back({"a text record too short for its length", with("sttest", {"sttest", KindText, "ab"})});
    // Three handles need 16 bytes with the count, but the record has 8. The case after it has 12
    // where one handle needs 8.
    cases.push_back(
        {"an entity list whose count runs past it", with("invlinks", {"invlinks", KindEntityList, word(3) + word(4)})});
    cases.push_back({"an entity list with bytes to spare",
                     with("invlinks", {"invlinks", KindEntityList, word(1) + word(4) + word(5)})});
    // The entry is sound up to its path, which announces 50 bytes and has three.
    cases.push_back({"an inventory list whose path runs past it",
                     with("invtest", {"invtest", KindInventoryList, word(1) + word(3) + word(1) + word(50) + "abc"})});
    cases.push_back(
        {"an inventory list with bytes to spare",
         with("invtest", {"invtest", KindInventoryList, word(1) + word(3) + word(1) + text("abc") + "xyzw"})});
    // The block now holds test twice, first as -8 and then as 77, so both readers must settle on
    // the same one.
    cases.push_back({"a duplicate key", plus({"test", KindInt, word(77)})});
    // The explicit length keeps the NUL in the key. It is as long as "test", but a comparison that
    // stops at a NUL would see only "te".
    cases.push_back({"a key with a NUL inside", plus({std::string("te\0t", 4), KindInt, word(77)})});
    cases.push_back({"extra binary data", with("esbin", {"esbin", KindStruct, text("data")})});
    cases.push_back({"extra binary data of another kind", with("esbin", {"esbin", KindInt, word(0)})});
    cases.push_back({"a nested structure missing", with("structTest", {"other", KindInt, word(1)})});
    cases.push_back({"a nested structure of another kind", with("structTest", {"structTest", KindInt, word(1)})});
    // The nested tag is right and the length fits, but the count promises nine records and none
    // follow. The damage shows only once the inner block is read.
    cases.push_back({"a nested block that is damaged", with("structTest", {"structTest", KindStruct,
                                                                           text(std::string("<esh>\0"
                                                                                            "1\0",
                                                                                            8) +
                                                                                word(9))})});
    cases.push_back({"a nested block without its tag",
                     with("structTest", {"structTest", KindStruct, text("plain bytes, no block")})});
    // The length word says 2 while the block behind it has 12 bytes, a header and a count of zero.
    cases.push_back({"a nested payload whose length word is wrong",
                     with("structTest", {"structTest", KindStruct, word(2) + rawBlock({})})});
    const std::string whole = rawBlock(sound);
    // The nine bytes come off the esbin record, so the records before it are still whole when the
    // reader meets the damage.
    cases.push_back({"a block cut short", whole.substr(0, whole.size() - 9)});
    // Only the count is replaced, 16 by 5000; the records themselves stay as they were.
    cases.push_back({"a record count past the end", whole.substr(0, 8) + word(5000) + whole.substr(12)});
    // The new tag is as long as the old one, so everything after it keeps its place and only the
    // tag differs.
    cases.push_back({"a block of another tag", "<xyz>" + whole.substr(5)});
    cases.push_back({"no bytes at all", std::string()});
    return cases;
}

class EntityFieldTableTest : public ::testing::Test {
protected:
    // The switch outlives the test object, so it is set again here in case a read was left by an
    // exception before readInto could restore it. The text queue is emptied so that nothing queued
    // by one test reaches the next.
    void TearDown() override {
        EntityFieldTable::setEnabled(true);
        clearEntityTextQueueForTests();
    }
    worldtest::ScopedWorld world;
};

// The two entities go through the same cases in the same order, one with the tables off and one
// with them on. They differ only in that switch, so any difference in answer, position or fields
// comes from the table.
TEST_F(EntityFieldTableTest, readsEveryBlockAsTheFieldListDoes) {
    LinkHack* plain = LinkHack::createRegistered();
    LinkHack* tabled = LinkHack::createRegistered();
    for (const BlockCase& c : blockCases()) {
        SCOPED_TRACE(c.name);
        // Twice each, so that a second block of the same keys takes what the first left.
        for (int pass = 0; pass < 2; ++pass) {
            // Both are reset before each pass, so that a value left by the previous block cannot
            // hide a field that this one failed to set.
            plain->initDefaults();
            tabled->initDefaults();
            const ReadOutcome expected = readInto(*plain, c.bytes, false);
            const ReadOutcome got = readInto(*tabled, c.bytes, true);
            EXPECT_EQ(got.answer, expected.answer);
            EXPECT_EQ(got.position, expected.position);
            // Compared as a plain condition, so a failure prints the short message and not two
            // long strings of raw bytes.
            EXPECT_TRUE(got.fields == expected.fields) << "the table read other values";
        }
    }
}

TEST_F(EntityFieldTableTest, keepsTheNestingLimitAsTheFieldListDoes) {
    // At the deepest levels the nested structure is past the limit and keeps what it holds.
    const std::string bytes = blockCases().front().bytes;
    LinkHack* plain = LinkHack::createRegistered();
    LinkHack* tabled = LinkHack::createRegistered();
    // The value one below the limit is the last depth at which the nested structure is still read;
    // at the limit itself it is skipped.
    for (const std::int32_t depth : {0, EntityStream::kMaxNestingDepth - 1, EntityStream::kMaxNestingDepth}) {
        SCOPED_TRACE(depth);
        // 77 differs from the 31 in the block, so the value afterwards shows whether the nested
        // structure was read or kept.
        plain->structTest.test = 77;
        tabled->structTest.test = 77;
        const ReadOutcome expected = readInto(*plain, bytes, false, depth);
        const ReadOutcome got = readInto(*tabled, bytes, true, depth);
        EXPECT_EQ(got.answer, expected.answer);
        EXPECT_EQ(got.position, expected.position);
        EXPECT_TRUE(got.fields == expected.fields);
        EXPECT_EQ(tabled->structTest.test, depth < EntityStream::kMaxNestingDepth ? 31 : 77);
    }
}

TEST_F(EntityFieldTableTest, readsWhatTheEntityWrote) {
    LinkHack* source = LinkHack::createRegistered();
    source->lsttest = "op3";
    source->structTest.test = 40;
    source->invtest = {InventoryListEntry{String("entities/a.ent"), 3, 1}};
    source->invlinks = {EntityHandle{4, 1}};
    source->frameTest.matrix.setRotationY(0.5f);
    // These bytes come from the entity's own writer, not from rawBlock, so the table is also
    // tested on the real layout and not just on the one built by hand.
    const std::string bytes = streamtest::block(*source);
    LinkHack* plain = LinkHack::createRegistered();
    LinkHack* tabled = LinkHack::createRegistered();
    const ReadOutcome expected = readInto(*plain, bytes, false);
    const ReadOutcome got = readInto(*tabled, bytes, true);
    EXPECT_TRUE(expected.answer);
    EXPECT_TRUE(got.fields == expected.fields);
    // Checked against the source's values as well, since two readers that failed in the same way
    // would still agree with each other.
    EXPECT_EQ(tabled->structTest.test, 40);
    EXPECT_EQ(std::string(tabled->lsttest.c_str()), "op3");
}

TEST_F(EntityFieldTableTest, aTableThatSaysOtherThanItsFieldListIsCaught) {
    // The comparison above sees a table that drifted from describeFields:
    // here the field is missing from the block, and the table's default is not the list's.
    MisdeclaredField plain;
    MisdeclaredField tabled;
    // A block with no records makes both reads fall back on their defaults, the one place where
    // this table and its field list disagree.
    const std::string bytes = rawBlock({});
    const ReadOutcome expected = readInto(plain, bytes, false);
    const ReadOutcome got = readInto(tabled, bytes, true);
    EXPECT_EQ(plain.count, 10);
    EXPECT_EQ(tabled.count, 11);
    EXPECT_FALSE(got.fields == expected.fields);
    // Where the block has the field, both read it.
    const std::string stored = rawBlock({{"count", KindInt, word(5)}});
    // With 5 stored, neither default is used and the difference disappears. A comparison over
    // blocks that hold the field would therefore miss a wrong default, which is why the block
    // cases also include one with no records.
    EXPECT_TRUE(readInto(tabled, stored, true).fields == readInto(plain, stored, false).fields);
}

}  // namespace fieldtabletest

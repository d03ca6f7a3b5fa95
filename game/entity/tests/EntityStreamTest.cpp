// The "<esh>" block and the field transfers: exact bytes, damaged records,
// template reads, nested blocks, value-only writes, text dumps, and the
// editor numbering of describe and apply.

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/stream/StreamHeader.h"
#include "game/entity/EntityLibraryHooks.h"
#include "game/entity/EntityStream.h"
#include "game/entity/tests/StreamTestSupport.h"
#include "game/world/WorldLog.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/WarningCapture.h"

namespace {

using streamtest::block;
using streamtest::dumpRow;
using streamtest::readBlock;
using streamtest::values;
using testsupport::ByteBuilder;

/// No fields, no extra data.
struct Empty : EntityStreamStruct {};

/// Three plain fields and a list, with flags that split the two editors.
struct Plain : EntityStreamStruct {
    // The order of these calls is the order of the records, the dump columns and the editor rows.
    // In the last argument bit 1 puts a field in the level editor and marks it as belonging to the
    // instance, bit 2 puts it in the entity editor; the third argument is the default that decides
    // whether a record is written.
    void describeFields(EntityStream& s) override {
        s.transferBool("flag", flag, false, KindBool, 1);
        s.transferInt("count", count, 7, KindInt, 2);
        s.transferFloat("speed", speed, 1.5f, KindFloat, 3 | EntityStream::kNotInValueWrite);
        s.transferText("name", name, "nobody", 2);
        s.transferInventoryList("items", items, {}, 1);
    }
    // The starting values equal the defaults given in describeFields, so a fresh Plain writes no
    // field records at all.
    bool flag = false;
    std::int32_t count = 7;
    float speed = 1.5f;
    String name{"nobody"};
    std::vector<InventoryListEntry> items;
};

/// Extra data beside the fields.
struct Tagged : Plain {
    // The extra data is one int with no key or size of its own; the stream wraps it in the "esbin"
    // record.
    void writeTagged(BOStream& out) override { out.writeInt(extra); }
    void readTagged(BIStream& in) override {
        std::int32_t read = 0;
        in.readInt(read);
        // A failed read gives -1, which differs from the 99 of a fresh object, so the tests can
        // tell an empty stream from data that was read and from a reader that was not called.
        extra = in.failed() ? -1 : read;
        ++readTaggedCalls;
    }
    // No transfer call names this member, so reading resets it only through readTagged.
    std::int32_t extra = 99;
    int readTaggedCalls = 0;
};

std::string headerBytes() { return ByteBuilder().cstr("<esh>").cstr("1").str(); }

/// The "esbin" record with no extra data.
std::string emptyTagged() { return ByteBuilder().u32(5).raw("esbin").i32(11).u32(4).u32(0).str(); }

// A record is key length, key, kind, payload size, payload. The size lets a reader step over a
// payload it cannot use, and it is taken from the payload here, so a record with a false size has
// to be built by hand.
std::string record(const std::string& key, std::int32_t kind, const std::string& payload) {
    return ByteBuilder()
               .u32(static_cast<std::uint32_t>(key.size()))
               .raw(key)
               .i32(kind)
               .u32(static_cast<std::uint32_t>(payload.size()))
               .str() +
           payload;
}

// The count comes from the list, and no "esbin" record is added; callers that want one append
// emptyTagged() themselves.
std::string blockOfRecords(const std::vector<std::string>& records) {
    std::string bytes = headerBytes() + ByteBuilder().u32(static_cast<std::uint32_t>(records.size())).str();
    for (const std::string& r : records) bytes += r;
    return bytes;
}

// The tests compare blocks with bytes put together by hand, or read such bytes back, so a change
// of the format shows here even if writer and reader change together.
class EntityStreamTest : public ::testing::Test {
protected:
    // Duplicate keys reach the world's log through the entity hooks, which
    // otherwise only the first entity made installs: a test run alone has none.
    void SetUp() override { installEntityLibraryHooks(); }
    // The queue of entity texts is shared by all tests, so it is emptied here and nothing from one
    // test reaches the next.
    void TearDown() override { clearEntityTextQueueForTests(); }
};

// A field equal to its default has no record, but the record for the extra data is written even
// when there is none, hence a count of 1 for both structures.
TEST_F(EntityStreamTest, minimalBlockIsTheHeaderAndOneEmptyTaggedRecord) {
    Empty empty;
    EXPECT_EQ(block(empty), headerBytes() + ByteBuilder().u32(1).str() + emptyTagged());
    Plain plain;
    EXPECT_EQ(block(plain), headerBytes() + ByteBuilder().u32(1).str() + emptyTagged()) << "fields at their defaults";
}

// count and speed keep their defaults and are left out, so four records remain: flag, name, items
// and "esbin". An entry of the list is written as its two numbers and then its text, though the
// text comes first in the structure.
TEST_F(EntityStreamTest, changedFieldsAreKeyedRecordsInFieldOrder) {
    Tagged t;
    t.flag = true;
    t.name = "Ann";
    t.items = {InventoryListEntry{String("a.ent"), 2, 1}};
    // The "esbin" payload has a length of its own inside the record's size: 4 for the length and 4
    // for the int 99, so the record says 8.
    const std::string expected = headerBytes() + ByteBuilder().u32(4).str() +
                                 record("flag", 1, ByteBuilder().u8(1).str()) +
                                 record("name", 4, ByteBuilder().u32(3).raw("Ann").str()) +
                                 record("items", 7, ByteBuilder().u32(1).i32(2).i32(1).u32(5).raw("a.ent").str()) +
                                 record("esbin", 11, ByteBuilder().u32(4).i32(99).str());
    EXPECT_EQ(block(t), expected);
}

TEST_F(EntityStreamTest, readingGivesMissingFieldsTheirDefaultsAndCallsReadTagged) {
    Tagged source;
    // Only count differs from its default, so the block holds this one field and the extra data;
    // every other field of the target must get its value from the default.
    source.count = 12;
    const std::string bytes = block(source);
    Tagged target;
    // The target starts with values that are neither the defaults nor the source's, so a field
    // that the read leaves untouched is noticed.
    target.flag = true;
    target.name = "kept?";
    target.speed = 9.0f;
    target.extra = 5;
    EXPECT_TRUE(readBlock(target, bytes));
    EXPECT_EQ(target.count, 12);
    EXPECT_FALSE(target.flag) << "absent: the default, not the old value";
    EXPECT_EQ(std::string(target.name.c_str()), "nobody");
    EXPECT_EQ(target.speed, 1.5f);
    EXPECT_EQ(target.extra, 99);
    EXPECT_EQ(target.readTaggedCalls, 1);

    Tagged withoutTagged;
    // A table with no records is still a good block: the read succeeds, and readTagged runs once
    // and finds nothing, which gives -1.
    EXPECT_TRUE(readBlock(withoutTagged, blockOfRecords({})));
    EXPECT_EQ(withoutTagged.readTaggedCalls, 1) << "called with an empty stream";
    EXPECT_EQ(withoutTagged.extra, -1);
}

// A bad record costs just its own field. The table gives the place of every record, so count is
// found from its own entry however the payload before it turned out.
TEST_F(EntityStreamTest, damagedRecordsGiveDefaultsAndTheNextFieldStillReads) {
    const std::string goodCount = record("count", 3, ByteBuilder().i32(42).str());
    struct Case {
        const char* name;
        std::string flagRecord;
    };
    // A bool takes one byte of kind 1. The second case has the right kind but four bytes, the
    // third has none, and each has to be refused before the value is taken.
    const Case cases[] = {
        {"wrong kind", record("flag", 3, ByteBuilder().i32(1).str())},
        {"wrong fixed size", record("flag", 1, ByteBuilder().u32(1).str())},
        {"empty payload", record("flag", 1, "")},
        {"string kind for a bool", record("flag", 4, ByteBuilder().u32(1).raw("x").str())},
    };
    for (const Case& c : cases) {
        Plain p;
        // Set to the opposite of the default, so that the default must really be written on a
        // refused record.
        p.flag = true;
        readBlock(p, blockOfRecords({c.flagRecord, goodCount}));
        EXPECT_FALSE(p.flag) << c.name;
        EXPECT_EQ(p.count, 42) << c.name;
    }
    // A payload over 16,000,000 bytes is never read, even when it is really there.
    {
        Plain p;
        p.name = "kept?";
        // The string's own length, 16000001 - 4, fits the payload exactly, so apart from its size
        // nothing is wrong with this record and only the limit can refuse it.
        const std::string huge(16000001, 'x');
        readBlock(
            p, blockOfRecords({record("name", 4, ByteBuilder().u32(16000001 - 4).str() + huge.substr(4)), goodCount}));
        EXPECT_EQ(std::string(p.name.c_str()), "nobody") << "oversize";
        EXPECT_EQ(p.count, 42) << "oversize";
    }
    // Payloads that do not consume exactly their size.
    struct ListCase {
        const char* name;
        std::string payload;
    };
    // Each payload disagrees with its record's size in another way: a million entries with no
    // bytes behind the count, 4 bytes left over after an empty list, a text of 50 with 2 bytes
    // there, and no room for the count itself.
    const ListCase lists[] = {
        {"count beyond the payload", ByteBuilder().u32(1000000).str()},
        {"payload longer than its entries", ByteBuilder().u32(0).u32(0).str()},
        {"path running past the payload", ByteBuilder().u32(1).i32(1).i32(0).u32(50).raw("ab").str()},
        {"no count", ""},
    };
    for (const ListCase& c : lists) {
        Plain p;
        // The old entry must go as well: a list that fails to read ends up empty, neither kept nor
        // half filled.
        p.items = {InventoryListEntry{String("old"), 1, 1}};
        readBlock(p, blockOfRecords({record("items", 7, c.payload), goodCount}));
        EXPECT_TRUE(p.items.empty()) << c.name;
        EXPECT_EQ(p.count, 42) << c.name;
    }
}

// Fields get their defaults in every case, but the answer differs. A wrong tag answers true and
// leaves the stream usable, while a table that cannot fit answers false and leaves the stream
// failed.
TEST_F(EntityStreamTest, impossibleRecordTablesReadAsEmpty) {
    const std::string good = record("count", 3, ByteBuilder().i32(42).str());
    struct Case {
        const char* name;
        std::string bytes;
        bool answers;
    };
    const Case cases[] = {
        {"wrong tag", ByteBuilder().cstr("<ESH>").cstr("1").u32(1).str() + good, true},
        {"huge record count", headerBytes() + ByteBuilder().u32(0xFFFFFFF0u).str() + good, false},
        {"record size past the end", headerBytes() + ByteBuilder().u32(1).u32(5).raw("count").i32(3).u32(1000).str(),
         false},
        {"nothing at all", "", false},
    };
    for (const Case& c : cases) {
        Plain p;
        // 3 is neither the default 7 nor the 42 in the record, so the check tells a reset from an
        // untouched field and from a record that was read after all.
        p.count = 3;
        BIStream in = streamtest::inputOver(c.bytes);
        EXPECT_EQ(EntityStream::readEntityStreamBlock(p, in, false, false), c.answers) << c.name;
        EXPECT_EQ(p.count, 7) << c.name;
        // The block's end is unknown once its own table cannot be right:
        // nobody may read on from somewhere inside it.
        EXPECT_EQ(in.failed(), !c.answers) << c.name;
    }
}

// The holder has two damaged blocks with good fields on both sides. Its own fields must still be
// read and the whole read succeeds, and only the first damaged block is reported.
TEST_F(EntityStreamTest, aDamagedNestedBlockGivesOnlyItsFieldsTheirDefaultsAndWarnsOnce) {
    struct Two : EntityStreamStruct {
        void describeFields(EntityStream& s) override {
            s.transferInt("before", before, 0, KindInt, 2);
            s.transferStruct("inner", &inner, false);
            s.transferStruct("second", &second, false);
            s.transferInt("after", after, 0, KindInt, 2);
        }
        std::int32_t before = 0;
        Tagged inner;
        Tagged second;
        std::int32_t after = 0;
    };
    const std::string impossibleTable = headerBytes() + ByteBuilder().u32(0xFFFFFFF0u).str();
    // This table is sound, since each record lies inside the block, but the text in "name" claims
    // 0xFFFFFF characters with 2 there. The good count of 5 before it must be given up too, which
    // is why the test expects 7.
    const std::string damagedRecord =
        blockOfRecords({record("count", 3, ByteBuilder().i32(5).str()),
                        record("name", 4, ByteBuilder().u32(0xFFFFFF).raw("ab").str()), emptyTagged()});
    // A nested block is stored as a length and then its bytes, inside a record that has its own
    // size as well.
    const auto asString = [](const std::string& bytes) {
        return ByteBuilder().u32(static_cast<std::uint32_t>(bytes.size())).str() + bytes;
    };
    struct Case {
        const char* what;
        std::string second;
    };
    const Case cases[] = {
        {"table that cannot be right", record("second", 11, asString(impossibleTable))},
        {"record that fails its read", record("second", 11, asString(damagedRecord))},
        {"string shorter than its record", record("second", 11, asString(impossibleTable) + "xx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = blockOfRecords({record("before", 3, ByteBuilder().i32(1).str()),
                                                  record("inner", 11, asString(impossibleTable)), c.second,
                                                  record("after", 3, ByteBuilder().i32(2).str()), emptyTagged()});
        testsupport::WarningCapture warnings;
        Two two;
        // Values that are not the defaults are put in the nested structures, so the checks for 7
        // show a reset and not just an untouched member.
        two.inner.count = 40;
        two.second.count = 41;
        two.second.extra = 5;
        EXPECT_TRUE(readBlock(two, bytes)) << "the holder keeps its own fields";
        EXPECT_EQ(two.before, 1);
        EXPECT_EQ(two.after, 2);
        EXPECT_EQ(two.inner.count, 7);
        EXPECT_EQ(two.second.count, 7);
        EXPECT_EQ(two.second.extra, -1);
        // Both nested blocks are damaged in every case, yet one warning is expected, and it names
        // inner, the one read first.
        EXPECT_EQ(warnings.count(), 1u);
        EXPECT_TRUE(warnings.contains("damaged nested block inner"));
    }
}

// Whatever the cut, a field holds the whole stored value or its default. A name cut in the middle
// or a list with one of its two entries would be a fault.
TEST_F(EntityStreamTest, truncationAtEveryOffsetNeverCrashesAndKeepsWholeRecords) {
    Tagged source;
    source.flag = true;
    source.count = 1234;
    source.name = "a fairly long name";
    source.items = {InventoryListEntry{String("x.ent"), 3, 0}, InventoryListEntry{String("y.ent"), 1, 1}};
    const std::string bytes = block(source);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        Tagged target;
        // The answer is not checked, because it may differ with the place of the cut; only the
        // state of the fields is fixed.
        readBlock(target, bytes.substr(0, cut));
        EXPECT_TRUE(target.count == 1234 || target.count == 7) << cut;
        EXPECT_TRUE(target.items.size() == 2 || target.items.empty()) << cut;
        const std::string name = target.name.c_str();
        EXPECT_TRUE(name == "a fairly long name" || name == "nobody") << cut;
    }
    // The uncut block is read last, to show that the bytes used above were good and the defaults
    // came from the cuts.
    Tagged whole;
    EXPECT_TRUE(readBlock(whole, bytes));
    EXPECT_EQ(whole.count, 1234);
}

// The first record wins, so count is 1 and not 2, and the second one is named in a single warning.
TEST_F(EntityStreamTest, duplicateKeyUsesTheFirstAndIsLoggedOnce) {
    testsupport::WarningCapture warnings;
    Plain p;
    readBlock(p, blockOfRecords(
                     {record("count", 3, ByteBuilder().i32(1).str()), record("count", 3, ByteBuilder().i32(2).str())}));
    EXPECT_EQ(p.count, 1);
    ASSERT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("duplicate key count in entity stream"));
}

// The third argument of readBlock asks for a template read. flag carries bit 1 and keeps the
// target's own false although the block says true; count carries bit 2 and is read; items carries
// bit 1 as well but is read all the same.
TEST_F(EntityStreamTest, templateReadSkipsInstanceFieldsButNotInventoryLists) {
    Plain source;
    source.flag = true;
    source.count = 3;
    source.items = {InventoryListEntry{String("t.ent"), 1, 0}};
    const std::string bytes = block(source);
    Plain target;
    target.count = 100;
    ASSERT_TRUE(readBlock(target, bytes, true));
    EXPECT_FALSE(target.flag) << "instance field kept its value";
    EXPECT_EQ(target.count, 3);
    EXPECT_EQ(target.items.size(), 1u) << "an inventory list is read anyway";
}

/// A structure with a nested structure that has extra data.
struct Outer : EntityStreamStruct {
    // after follows the nested block, so it reads correctly only if the nested read leaves the
    // outer one as it found it.
    void describeFields(EntityStream& s) override {
        s.transferInt("before", before, 0, KindInt, 2);
        s.transferStruct("inner", &inner, false);
        s.transferInt("after", after, 0, KindInt, 2);
    }
    std::int32_t before = 0;
    Tagged inner;
    std::int32_t after = 0;
};

TEST_F(EntityStreamTest, nestedBlockRoundTripsAndAMissingOneResetsToDefaults) {
    Outer source;
    source.before = 1;
    source.after = 2;
    source.inner.count = 55;
    source.inner.extra = 66;
    const std::string bytes = block(source);
    Outer copy;
    ASSERT_TRUE(readBlock(copy, bytes));
    EXPECT_EQ(copy.inner.count, 55);
    EXPECT_EQ(copy.inner.extra, 66);
    EXPECT_EQ(copy.after, 2);

    // The block below has no "inner" record. The nested structure may not keep the old 9s and
    // "old" then: its fields go back to their defaults and its readTagged runs on an empty stream.
    Outer reset;
    reset.inner.count = 9;
    reset.inner.extra = 9;
    reset.inner.name = "old";
    ASSERT_TRUE(readBlock(reset, blockOfRecords({record("after", 3, ByteBuilder().i32(4).str())})));
    EXPECT_EQ(reset.inner.count, 7);
    EXPECT_EQ(std::string(reset.inner.name.c_str()), "nobody");
    EXPECT_EQ(reset.inner.extra, -1) << "readTagged saw an empty stream";
    EXPECT_EQ(reset.after, 4);
}

/// Notes what its empty extra data looks like on entry, can read a block of
/// its own while it holds that stream, then reads from it.
struct EmptyExtraProbe : EntityStreamStruct {
    void readTagged(BIStream& in) override {
        // The state is noted before anything else touches the stream, since the reads further down
        // would change it.
        goodOnEntry = in.good();
        positionOnEntry = in.tell();
        if (inner != nullptr) {
            EmptyExtraProbe* next = inner;
            // Cleared before the nested read starts, so that the nested block is read only once
            // even if this reader were entered again.
            inner = nullptr;
            innerRead = streamtest::readBlock(*next, innerBytes);
            goodAfterInner = in.good();
        }
        std::int32_t value = 0;
        // The read is expected to fail, which leaves this stream in a failed state; a stream
        // shared between blocks would carry that over to the next reader.
        in.readInt(value);
        failedAfterRead = in.failed();
    }
    // The starting values are the opposite of what a good run leaves, with -1 for the position
    // where 0 is expected, so a reader that never ran cannot pass.
    bool goodOnEntry = false;
    std::int32_t positionOnEntry = -1;
    bool goodAfterInner = false;
    bool failedAfterRead = false;
    bool innerRead = false;
    EmptyExtraProbe* inner = nullptr;
    std::string innerBytes;
};

TEST_F(EntityStreamTest, everyBlockWithoutExtraDataReadsAFreshEmptyStreamOfItsOwn) {
    // A block with no records has no extra data either, so every read of it takes the path with
    // the empty stream.
    const std::string bytes = blockOfRecords({});
    // One read after another: a stream the last reader left failed must not reach the next.
    for (int i = 0; i < 3; ++i) {
        // A new probe for every turn: only the state inside the reading code can carry over from
        // one turn to the next.
        EmptyExtraProbe probe;
        ASSERT_TRUE(readBlock(probe, bytes)) << i;
        EXPECT_TRUE(probe.goodOnEntry) << i;
        EXPECT_EQ(probe.positionOnEntry, 0) << i;
        EXPECT_TRUE(probe.failedAfterRead) << "nothing to read in it " << i;
    }
    // A read inside the reader's own: the inner reader's failed read stays in its own stream.
    EmptyExtraProbe innermost;
    EmptyExtraProbe outer;
    outer.inner = &innermost;
    outer.innerBytes = bytes;
    ASSERT_TRUE(readBlock(outer, bytes));
    EXPECT_TRUE(outer.innerRead);
    EXPECT_TRUE(innermost.goodOnEntry) << "the inner read has a fresh stream too";
    EXPECT_TRUE(innermost.failedAfterRead);
    EXPECT_TRUE(outer.goodAfterInner) << "the inner read must not touch the outer's stream";
}

// This form has no header, no count and no keys, just size and value for each field in order, and
// then the "esbin" record. The name takes 10 bytes, 4 for its length and 6 for "nobody", and the
// empty list takes 4 for its count.
TEST_F(EntityStreamTest, valueOnlyWriteHasEveryFieldWithItsSize) {
    Plain p;
    const std::string expected =
        ByteBuilder().u32(1).u8(0).u32(4).i32(7).u32(10).u32(6).raw("nobody").u32(4).u32(0).str() + emptyTagged();
    EXPECT_EQ(values(p), expected) << "speed has flag bit 2 and is left out";
}

// The q, m and r fields have records even at their defaults, while a and b are left out, so the
// count is 4 with "esbin". In the text dump it is the other way round: only a and b have columns.
TEST_F(EntityStreamTest, recordOnlyKindsAreWrittenAtTheirDefaultsAndHaveNoColumn) {
    struct Kinds : EntityStreamStruct {
        void describeFields(EntityStream& s) override {
            s.transferInt("a", a, 0, KindInt, 2);
            s.transferQuantityType("q", q, QuantityType(), 2);
            s.transferStatModifier("m", m, StatModifier(), 2);
            s.transferRandomRange("r", r, RandomRange(), 2);
            s.transferInt("b", b, 0, KindInt, 2);
        }
        std::int32_t a = 0;
        QuantityType q;
        StatModifier m;
        RandomRange r;
        std::int32_t b = 0;
    };
    Kinds k;
    const std::string expected = headerBytes() + ByteBuilder().u32(4).str() +
                                 record("q", 20, ByteBuilder().u32(5).raw("Alive").u32(0).str()) +
                                 record("m", 22, ByteBuilder().u8(0).i16(0).i16(0).str()) +
                                 record("r", 23, ByteBuilder().i16(0).i16(0).str()) + emptyTagged();
    EXPECT_EQ(block(k), expected);
    std::vector<ToolBarParam> list;
    std::vector<std::uint8_t> mask;
    k.listDumpColumns(list, mask);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(std::string(list[1].label.c_str()), "b") << "b keeps the column it would have without them";
    k.b = 8;
    // The mask counts columns and not fields, so b is number 1 although it is the fifth field
    // described.
    mask = {0, 1};
    // A cell is ", " and the value filled up to 13 characters: ", 8" is 3 characters and 12 blanks
    // make it 15.
    EXPECT_EQ(dumpRow(k, mask), ", 8" + std::string(12, ' ') + "\r\n");
}

// Longer values are cut and shorter ones filled up to 13 characters after the comma and blank: the
// text of 20 letters ends at "m". A colour has no text form and shows ###.
TEST_F(EntityStreamTest, textCellsAreFifteenCharacters) {
    struct Texts : EntityStreamStruct {
        void describeFields(EntityStream& s) override {
            s.transferBool("on", on, false, KindBool, 0);
            s.transferFloat("f", f, 0.0f, KindFloat, 0);
            s.transferText("t", t, "", 0);
            s.transferColor("c", c, ColorVector(), 0);
        }
        bool on = true;
        float f = 0.5f;
        String t{"abcdefghijklmnopqrst"};
        ColorVector c;
    };
    Texts x;
    EXPECT_EQ(dumpRow(x, {1, 1, 1, 1}), ", true         , 0.500000     , abcdefghijklm, ###          \r\n");
    // A mask shorter than the number of columns is allowed; the columns past its end count as
    // switched off.
    EXPECT_EQ(dumpRow(x, {0, 1}), ", 0.500000     \r\n");
    // With the last argument true the row shows the labels instead of the values, still under the
    // same mask, followed by a line of dashes and an empty line.
    EXPECT_EQ(dumpRow(x, {1, 0, 0, 1}, true),
              ", on           , c            \r\n------------------------------------------------------\r\n\r\n");
}

TEST_F(EntityStreamTest, columnsAreListedClearedAndToggled) {
    Plain p;
    std::vector<ToolBarParam> list;
    // All columns start switched on, so the zeros expected below show that listing them clears the
    // choice.
    std::vector<std::uint8_t> mask{1, 1, 1, 1, 1, 1};
    p.listDumpColumns(list, mask);
    ASSERT_EQ(list.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].type, ToolBarParam::CheckBox);
        EXPECT_FALSE(list[i].getBool());
        EXPECT_EQ(mask[i], 0);
    }
    EXPECT_EQ(std::string(list[4].label.c_str()), "items");
    std::vector<std::uint8_t> fresh;
    // Toggling a column past the end of the mask makes the mask longer, with zeros in between:
    // index 3 on an empty mask gives four entries. Toggling back leaves that length.
    p.toggleDumpColumn(fresh, 3);
    EXPECT_EQ(fresh, (std::vector<std::uint8_t>{0, 0, 0, 1}));
    p.toggleDumpColumn(fresh, 3);
    EXPECT_EQ(fresh, (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

/// Fields split between the editors, with a section and a group.
struct Edited : EntityStreamStruct {
    // level has bit 1 only and appears in the level editor, template and stuff have bit 2 and
    // appear in the entity editor, and mood with 3 appears in both.
    void describeFields(EntityStream& s) override {
        s.beginSection("Main");
        s.transferInt("level", level, 0, KindInt, 1);
        s.transferInt("template", templ, 0, KindInt, 2);
        s.beginGroup("More");
        s.transferChoice("mood", mood, "calm", {String("calm"), String("angry")}, 40, 3);
        s.transferInventoryList("stuff", stuff, {}, 2);
    }
    std::int32_t level = 1;
    std::int32_t templ = 2;
    String mood{"calm"};
    std::vector<InventoryListEntry> stuff{InventoryListEntry{String("a"), 1, 0}};
};

// The row number is all that links an edited value to its field, so describe and applyProperty
// must count alike. The entity editor has Main, template, More, mood and stuff as 0 to 4; the
// level editor has level and mood as 0 and 1.
TEST_F(EntityStreamTest, describeAndApplyAgreeOnIndexesInEachEditor) {
    Edited e;
    std::vector<ToolBarParam> entityEditor;
    e.describe(entityEditor, false);
    ASSERT_EQ(entityEditor.size(), 5u);
    EXPECT_EQ(entityEditor[0].type, ToolBarParam::Section);
    EXPECT_EQ(entityEditor[1].type, ToolBarParam::IntBox);
    EXPECT_EQ(entityEditor[1].getInt(), 2);
    EXPECT_EQ(entityEditor[2].type, ToolBarParam::Group);
    EXPECT_EQ(entityEditor[3].type, ToolBarParam::PullDownList);
    EXPECT_EQ(entityEditor[3].listHeight, 40);
    ASSERT_EQ(entityEditor[3].choices.size(), 2u);
    EXPECT_EQ(std::string(entityEditor[3].choices[1].c_str()), "angry");
    EXPECT_EQ(entityEditor[4].inventoryList.size(), 1u);

    std::vector<ToolBarParam> levelEditor;
    e.describe(levelEditor, true);
    ASSERT_EQ(levelEditor.size(), 2u) << "no sections or groups in the level editor";
    EXPECT_EQ(std::string(levelEditor[0].label.c_str()), "level");
    EXPECT_EQ(std::string(levelEditor[1].label.c_str()), "mood");

    // Each index given back reaches the field it described.
    ToolBarParam edited = entityEditor[3];
    edited.choice = "angry";
    // The list of choices may be missing from what comes back; only the chosen text is needed to
    // set the field.
    edited.choices.clear();
    ToolBarParam previous;
    // Index 3 is mood in the entity editor. previous receives the value from before the change,
    // and template is checked afterwards to show that no neighbour was hit.
    e.applyProperty(3, edited, previous, false);
    EXPECT_EQ(std::string(e.mood.c_str()), "angry");
    EXPECT_EQ(std::string(previous.choice.c_str()), "calm");
    EXPECT_EQ(e.templ, 2);
    ToolBarParam level = levelEditor[0];
    level.setInt(77);
    // The same call with the level editor's numbering: 0 is level here, while in the entity editor
    // 0 is the heading Main.
    e.applyProperty(0, level, previous, true);
    EXPECT_EQ(e.level, 77);
    EXPECT_EQ(previous.getInt(), 1);
    ToolBarParam list = entityEditor[4];
    e.applyProperty(4, list, previous, false);
    EXPECT_EQ(e.stuff, entityEditor[4].inventoryList) << "unchanged list applied back";
}

// 0x123456789ABC needs both halves, 0x1234 and 0x56789ABC. For -5 the high half is all ones and
// the low half has its top bit set, so joining them must keep the sign without spoiling the other
// half.
TEST_F(EntityStreamTest, sixtyFourBitValuesTravelAsTwoInts) {
    struct Wide : EntityStreamStruct {
        void describeFields(EntityStream& s) override { s.transferInt64("clock", clock, 0); }
        std::int64_t clock = 0;
    };
    Wide w;
    w.clock = 0x123456789ABCLL;
    Wide copy;
    ASSERT_TRUE(readBlock(copy, block(w)));
    EXPECT_EQ(copy.clock, 0x123456789ABCLL);
    w.clock = -5;
    ASSERT_TRUE(readBlock(copy, block(w)));
    EXPECT_EQ(copy.clock, -5);
}

// Unlike the plain fields, a handle at its null value still has a record, of two 16-bit zeros, so
// the block holds two records with "esbin".
TEST_F(EntityStreamTest, entityHandlesAreWrittenEvenWhenNull) {
    struct Linked : EntityStreamStruct {
        void describeFields(EntityStream& s) override { s.transferEntity("Attached", attached, false); }
        EntityHandle attached;
    };
    Linked none;
    const std::string expected = headerBytes() + ByteBuilder().u32(2).str() +
                                 record("Attached", 12, ByteBuilder().u16(0).u16(0).str()) + emptyTagged();
    EXPECT_EQ(block(none), expected);
    Linked some;
    some.attached = EntityHandle{7, 3};
    Linked copy;
    // The copy starts with a handle that is neither null nor the stored one, so both reads below
    // have to overwrite it, the second with null.
    copy.attached = EntityHandle{1, 1};
    ASSERT_TRUE(readBlock(copy, block(some)));
    EXPECT_EQ(copy.attached, (EntityHandle{7, 3}));
    ASSERT_TRUE(readBlock(copy, block(none)));
    EXPECT_TRUE(copy.attached.isNull());
}

// A read adds the stored handles behind those already there and keeps their order. A caller that
// wants only the stored ones must empty the list first; inventory lists, tested next, are replaced
// instead.
TEST_F(EntityStreamTest, entityListsAppendToWhatTheyHold) {
    struct Links : EntityStreamStruct {
        void describeFields(EntityStream& s) override { s.transferEntityList("links", links, {}, 0); }
        EntityHandleList links;
    };
    Links source;
    source.links = {EntityHandle{1, 0}, EntityHandle{2, 5}};
    Links target;
    target.links = {EntityHandle{9, 9}, EntityHandle{8, 8}};
    ASSERT_TRUE(readBlock(target, block(source)));
    EXPECT_EQ(target.links,
              (EntityHandleList{EntityHandle{9, 9}, EntityHandle{8, 8}, EntityHandle{1, 0}, EntityHandle{2, 5}}));
}

TEST_F(EntityStreamTest, inventoryListReadReplacesTheWholeVector) {
    Plain source;
    source.items = {InventoryListEntry{String("a"), 1, 0}, InventoryListEntry{String("b"), 2, 0},
                    InventoryListEntry{String("c"), 3, 1}};
    Plain target;
    // Five old entries against three stored ones: a read that only wrote over the front would
    // leave two of the old ones at the end.
    target.items.assign(5, InventoryListEntry{String("z"), 9, 9});
    ASSERT_TRUE(readBlock(target, block(source)));
    EXPECT_EQ(target.items, source.items);
    Plain none;
    target.items = source.items;
    // Built by hand because an empty list equals the default and the writer would leave it out;
    // here the record is present and its count is 0.
    const std::string emptyList = blockOfRecords({record("items", 7, ByteBuilder().u32(0).str())});
    ASSERT_TRUE(readBlock(target, emptyList));
    EXPECT_TRUE(target.items.empty());
}

/// A structure that holds itself: only the nesting limit ends its runs.
struct Loop : EntityStreamStruct {
    // self points back to the object being described, so each level writes or reads the same n
    // again and describes the next level below it.
    void describeFields(EntityStream& s) override {
        s.transferInt("n", n, 0, KindInt, 2);
        s.transferStruct("self", this, false);
    }
    std::int32_t n = 0;
};

TEST_F(EntityStreamTest, nestingIsLimitedInDepth) {
    Loop loop;
    loop.n = 3;
    const std::string bytes = block(loop);
    EXPECT_GT(bytes.size(), 0u);
    Loop copy;
    EXPECT_TRUE(readBlock(copy, bytes));
    // Every level reads into the same n, and the innermost does so last, so 3 also shows that
    // stopping at the limit does not reset the object.
    EXPECT_EQ(copy.n, 3);
    std::vector<ToolBarParam> rows;
    loop.describe(rows, false);
    // Each level gives one row for n, and the outermost counts as well, hence the limit plus one.
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(EntityStream::kMaxNestingDepth + 1));
}

// The record table against the ordered map it stands for: random tables with
// duplicates and keys differing only in case, read and looked up in either
// case mode, find the same records and log the same duplicates.
TEST_F(EntityStreamTest, recordTableFindsWhatAnOrderedMapFindsOnRandomTables) {
    // With 13 names and up to 23 records, equal keys turn up often, and names such as "ab", "aB"
    // and "Ab" are equal only when case is ignored. "esbin" and the empty name are looked up like
    // any other key.
    const char* const names[] = {"a", "A", "b", "ab", "aB", "Ab", "count", "Count", "COUNT", "x1", "x2", "esbin", ""};
    constexpr std::size_t kNames = sizeof(names) / sizeof(names[0]);
    std::uint32_t seed = 3131;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const std::int32_t savedMode = String::caseSensitivity;
    for (int round = 0; round < 400; ++round) {
        // The mode is chosen before the tables are built and stays for the whole round, because
        // both the map's order and the stream's lookups depend on how two Strings compare.
        String::caseSensitivity = next() % 2 == 0 ? 1 : 0;
        std::vector<std::string> records;
        std::vector<std::string> keys;
        const std::size_t count = next() % 24;
        for (std::size_t i = 0; i < count; ++i) {
            keys.push_back(names[next() % kNames]);
            // The payload's content does not matter, as only the table is read; lengths from 0 to
            // 5 move the records behind it.
            std::string payload(next() % 6, 'p');
            records.push_back(record(keys.back(), static_cast<std::int32_t>(next() % 4), payload));
        }
        const std::string bytes = blockOfRecords(records);

        // The reference: the first of equal keys, as an ordered map keeps it.
        std::map<String, EntityStream::KeyEntry> reference;
        std::size_t duplicates = 0;
        {
            BIStream in = streamtest::inputOver(bytes);
            StreamHeader head;
            head.read(in);
            std::uint32_t n = 0;
            in.readUInt(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                String key;
                std::int32_t kind = 0;
                std::uint32_t size = 0;
                in.readString(key);
                in.readInt(kind);
                // The position kept for a record is that of its size field, not of the payload, so
                // it is taken after the kind and before the size is read.
                const std::int32_t position = in.tell();
                in.readUInt(size);
                // Steps over the 4 bytes of the size and then the payload, to the start of the
                // next record.
                in.seek(position + 4 + static_cast<std::int32_t>(size));
                // emplace leaves an entry that is already there alone, so the first of equal keys
                // stays and each later one counts as a duplicate.
                if (!reference.emplace(key, EntityStream::KeyEntry{kind, position}).second) ++duplicates;
            }
        }

        testsupport::WarningCapture warnings;
        EntityStream s;
        // A second stream over the same bytes, so the table is loaded from the start and not from
        // where the reference loop stopped.
        BIStream in = streamtest::inputOver(bytes);
        ASSERT_TRUE(s.loadEntityStreamKeys(in)) << "round " << round;
        EXPECT_EQ(warnings.count(), duplicates) << "round " << round;
        // Lookups in stream order, then in random order, absent names included.
        std::vector<std::string> queries = keys;
        for (int i = 0; i < 12; ++i) queries.push_back(names[next() % kNames]);
        queries.push_back("missing");
        for (const std::string& name : queries) {
            const EntityStream::KeyEntry* found = s.findKey(name.c_str());
            const auto expected = reference.find(String(name.c_str()));
            // This has to end the test on a mismatch, since the lines below use both the pointer
            // and the map entry.
            ASSERT_EQ(found != nullptr, expected != reference.end()) << "round " << round << " key " << name;
            if (found == nullptr) continue;
            EXPECT_EQ(found->kind, expected->second.kind) << "round " << round << " key " << name;
            EXPECT_EQ(found->position, expected->second.position) << "round " << round << " key " << name;
        }
    }
    String::caseSensitivity = savedMode;
}

TEST_F(EntityStreamTest, oneRunReadingTablesOfRepeatedKeysFindsWhatAnOrderedMapFinds) {
    // A run keeps its key table and the names it missed for the next block
    // of the same keys: kinds, positions, case mode and queries vary here.
    const std::vector<std::vector<std::string>> layouts = {
        {"flag", "count", "speed"}, {"flag", "count", "sped"}, {"a", "A", "b"}, {"a", "a", "b"}, {"count"}, {}};
    const char* const asked[] = {"flag", "count", "speed", "sped", "a", "A", "b", "B", "missing", ""};
    std::uint32_t seed = 77;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const std::int32_t savedMode = String::caseSensitivity;
    // One stream object serves every round, unlike in the test before, so what it kept from
    // earlier tables is there when the next one is loaded.
    EntityStream s;
    for (int round = 0; round < 600; ++round) {
        String::caseSensitivity = next() % 5 == 0 ? 0 : 1;
        const std::vector<std::string>& keys = layouts[next() % layouts.size()];
        std::vector<std::string> records;
        for (const std::string& key : keys)
            records.push_back(record(key, static_cast<std::int32_t>(next() % 3), std::string(next() % 5, 'p')));
        const std::string bytes = blockOfRecords(records);

        std::map<String, EntityStream::KeyEntry> reference;
        std::size_t duplicates = 0;
        // The records start after the header and the 4 bytes of the record count.
        std::int32_t at = static_cast<std::int32_t>(headerBytes().size()) + 4;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // From the start of a record come 4 bytes of key length, the key and 4 bytes of kind,
            // and then the size field. For "count" that is 4 + 5 + 4 = 13 bytes on.
            const std::int32_t position = at + 4 + static_cast<std::int32_t>(keys[i].size()) + 4;
            // The kind begins 4 bytes before that position, and its first byte is enough: the
            // values here are 0 to 2 and the low byte is stored first.
            const std::int32_t kind =
                static_cast<std::int32_t>(static_cast<std::uint8_t>(records[i][position - at - 4]));
            if (!reference.emplace(String(keys[i].c_str()), EntityStream::KeyEntry{kind, position}).second)
                ++duplicates;
            at += static_cast<std::int32_t>(records[i].size());
        }

        testsupport::WarningCapture warnings;
        BIStream in = streamtest::inputOver(bytes);
        ASSERT_TRUE(s.loadEntityStreamKeys(in)) << "round " << round;
        EXPECT_EQ(warnings.count(), duplicates) << "round " << round;
        // The same few queries in a few orders, so misses repeat where they were met.
        const std::size_t order = next() % 3;
        for (std::size_t q = 0; q < std::size(asked); ++q) {
            // Forwards, backwards, or in steps of three. With ten names the steps go 0, 3, 6, 9,
            // 2, 5, 8, 1, 4, 7, so every name is still asked once.
            const char* name = asked[order == 0   ? q
                                     : order == 1 ? std::size(asked) - 1 - q
                                                  : (q * 3) % std::size(asked)];
            const EntityStream::KeyEntry* found = s.findKey(name);
            const auto expected = reference.find(String(name));
            ASSERT_EQ(found != nullptr, expected != reference.end()) << "round " << round << " key " << name;
            if (found == nullptr) continue;
            EXPECT_EQ(found->kind, expected->second.kind) << "round " << round << " key " << name;
            EXPECT_EQ(found->position, expected->second.position) << "round " << round << " key " << name;
        }
    }
    String::caseSensitivity = savedMode;
}

/// The names the lookup-plan test asks for, each a literal where it is asked,
/// in the order of their texts in the test.
const EntityStream::KeyEntry* askByLiteral(EntityStream& s, std::size_t which) {
    // Each literal keeps its address for the whole program, so asking through this switch gives
    // findKey the same pointer for the same name in every run.
    switch (which) {
        case 0:
            return s.findKey("flag");
        case 1:
            return s.findKey("count");
        case 2:
            return s.findKey("speed");
        case 3:
            return s.findKey("sped");
        case 4:
            return s.findKey("a");
        case 5:
            return s.findKey("A");
        case 6:
            return s.findKey("b");
        case 7:
            return s.findKey("B");
        case 8:
            return s.findKey("missing");
        default:
            return s.findKey("");
    }
}

TEST_F(EntityStreamTest, literalNamesFollowTheLastRunOverTheSameKeysAndFindWhatAnOrderedMapFinds) {
    // A run over a kept key table answers the literal names asked in the
    // order of the run before from that run's lookups. Orders change, runs
    // stop part way, and names written at run time into one buffer change
    // their text at the same address: every answer must still be the
    // table's own.
    const std::vector<std::vector<std::string>> layouts = {
        {"flag", "count", "speed"}, {"flag", "count", "sped"}, {"a", "A", "b"}, {"a", "a", "b"}, {"count"}, {}};
    // The order must match the cases of askByLiteral, because the expected answer is looked up
    // with the text at the same index.
    const char* const texts[] = {"flag", "count", "speed", "sped", "a", "A", "b", "B", "missing", ""};
    std::uint32_t seed = 4242;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const std::int32_t savedMode = String::caseSensitivity;
    EntityStream s;
    // The longest name, "missing", needs 8 bytes with its end mark, so each text fits whole.
    char written[16] = {};
    for (int round = 0; round < 900; ++round) {
        String::caseSensitivity = next() % 7 == 0 ? 0 : 1;
        // In about two thirds of the rounds the layout is 0 for 40 rounds and then 1 for 40, so
        // the same keys come many times in a row; the other rounds break in with any layout.
        const std::vector<std::string>& keys = layouts[next() % 3 == 0 ? next() % layouts.size() : round / 40 % 2];
        std::vector<std::string> records;
        for (const std::string& key : keys)
            records.push_back(record(key, static_cast<std::int32_t>(next() % 3), std::string(next() % 5, 'p')));
        std::map<String, EntityStream::KeyEntry> reference;
        std::int32_t at = static_cast<std::int32_t>(headerBytes().size()) + 4;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::int32_t position = at + 4 + static_cast<std::int32_t>(keys[i].size()) + 4;
            const std::int32_t kind =
                static_cast<std::int32_t>(static_cast<std::uint8_t>(records[i][position - at - 4]));
            reference.emplace(String(keys[i].c_str()), EntityStream::KeyEntry{kind, position});
            at += static_cast<std::int32_t>(records[i].size());
        }

        const std::string bytes = blockOfRecords(records);
        BIStream in = streamtest::inputOver(bytes);
        ASSERT_TRUE(s.loadEntityStreamKeys(in)) << "round " << round;
        // Mostly one order, so that runs repeat the one before; now and then
        // another, or a run that stops early.
        const std::size_t order = next() % 4 == 0 ? next() % 3 : 0;
        // One round in five asks only the first 0 to 9 names, so the run after it follows one that
        // was never finished.
        const std::size_t asked = next() % 5 == 0 ? next() % std::size(texts) : std::size(texts);
        const bool writtenNames = next() % 3 == 0;
        for (std::size_t q = 0; q < asked; ++q) {
            const std::size_t which = order == 0   ? q
                                      : order == 1 ? std::size(texts) - 1 - q
                                                   : (q * 3) % std::size(texts);
            const EntityStream::KeyEntry* found = nullptr;
            if (writtenNames && q % 2 == 1) {
                // The round number shifts the text, so the same place in a run finds another name
                // at the same address. An answer remembered by address alone would be wrong here.
                std::snprintf(written, sizeof written, "%s", texts[(which + round) % std::size(texts)]);
                found = s.findKey(written);
            } else {
                found = askByLiteral(s, which);
            }
            // For a name from the buffer the text is taken from the buffer itself, as it is not
            // the one at index which.
            const char* name = writtenNames && q % 2 == 1 ? written : texts[which];
            const auto expected = reference.find(String(name));
            ASSERT_EQ(found != nullptr, expected != reference.end()) << "round " << round << " key " << name;
            if (found == nullptr) continue;
            EXPECT_EQ(found->kind, expected->second.kind) << "round " << round << " key " << name;
            EXPECT_EQ(found->position, expected->second.position) << "round " << round << " key " << name;
        }
    }
    String::caseSensitivity = savedMode;
}

// Nine blocks are read from one stream with no seek between them, so each read must also stop
// exactly at the end of its block for the next to begin in the right place.
TEST_F(EntityStreamTest, blocksOfTheSameKeysReadInTurnEachGiveTheirOwnValues) {
    // Entities of one class are blocks of the same keys, one after another,
    // whose texts change length from one to the next: each block read must
    // find its own records, and a missing text its default.
    struct Case {
        const char* name;  // null: the record is missing
        std::int32_t count;
        float speed;
    };
    // Short and long texts alternate, and two blocks lack the name, so neither the positions nor
    // the set of keys can be carried over unchecked from the block before.
    const Case cases[] = {{"Ann", 1, 2.0f},       {"Bartholomew", 2, 3.0f}, {"Bo", 3, 4.0f}, {"", 4, 5.0f},
                          {nullptr, 5, 6.0f},     {"Bartholomew", 6, 7.0f}, {"Bo", 7, 8.0f}, {nullptr, 8, 9.0f},
                          {"a longer name than any before it", 9, 10.0f}};
    // The text comes last: where the table ends depends on its length alone.
    const auto bytesOf = [](const Case& c) {
        std::vector<std::string> records{record("flag", 1, ByteBuilder().u8(1).str()),
                                         record("count", 3, ByteBuilder().i32(c.count).str()),
                                         record("speed", 2, ByteBuilder().f32(c.speed).str())};
        if (c.name != nullptr) {
            const std::string name(c.name);
            records.push_back(
                record("name", 4, ByteBuilder().u32(static_cast<std::uint32_t>(name.size())).raw(name).str()));
        } else {
            records.push_back(record("nameless", 4, ByteBuilder().u32(0).str()));
        }
        return blockOfRecords(records);
    };
    std::string file;
    for (const Case& c : cases) file += bytesOf(c);
    Ref<RamFile> memory = makeRef<RamFile>();
    memory->openReadOnly(file.data(), static_cast<std::int32_t>(file.size()));
    BIStream in(true, memory.get());
    in.seek(0);
    std::vector<Plain> read(std::size(cases));
    for (std::size_t i = 0; i < read.size(); ++i) {
        EXPECT_TRUE(EntityStream::readEntityStreamBlock(read[i], in, false, false)) << "block " << i;
    }
    // The checks wait until all blocks are read, so a later read that disturbed an earlier entity
    // would show as well.
    for (std::size_t i = 0; i < read.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_TRUE(read[i].flag) << "block " << i;
        // A record with an empty text gives an empty name; only a missing record gives "nobody".
        EXPECT_EQ(std::string(read[i].name.c_str()), c.name != nullptr ? c.name : "nobody") << "block " << i;
        EXPECT_EQ(read[i].count, c.count) << "block " << i;
        EXPECT_EQ(read[i].speed, c.speed) << "block " << i;
    }
    // The defaults read are the entities' own: changing one leaves the others.
    read[4].name += " changed";
    EXPECT_EQ(std::string(read[7].name.c_str()), "nobody");
    EXPECT_EQ(std::string(read[4].name.c_str()), "nobody changed");
}

}  // namespace

/*
 * Checks the binary streams and their Stream base by comparing exact bytes, state bits and file
 * positions. Input is built with ByteBuilder or written by a BOStream into a StringFile, then read
 * by a BIStream. The position lies in the file and not in the stream, so a test that writes and
 * then reads through a second stream has to seek to 0 in between. In the tables each row is one
 * edge case, and its what text names the row when a check fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/tests/TestFiles.h"
#include "tests/support/ByteBuilder.h"

using testsupport::ByteBuilder;

namespace {

/// A StringFile holding exactly these bytes.
Ref<StringFile> fileOf(const std::string& bytes) {
    String text;
    // The bytes are copied by count, so NULs inside them survive; building the String from a char
    // pointer would stop at the first one. Empty input skips the copy, as there is no first
    // character to point at.
    if (!bytes.empty()) {
        text.resize(static_cast<std::uint32_t>(bytes.size()), '\0');
        std::memcpy(&text[0], bytes.data(), bytes.size());
    }
    return makeRef<StringFile>(text);
}

Ref<StringFile> fileOf(const ByteBuilder& bytes) { return fileOf(bytes.str()); }

}  // namespace

// --- tagged headers ---------------------------------------------------------

TEST(StreamHeaderTest, writesTagNulDecimalVersionNul) {
    auto file = makeRef<StringFile>();
    BOStream out(true, file.get());
    StreamHeader("<zar>", 4).write(out);
    EXPECT_TRUE(out.good());
    EXPECT_EQ(bytesOf(file->text()), ByteBuilder().cstr("<zar>").cstr("4").str());
    // Five tag characters, a NUL, one digit and a NUL make 8.
    EXPECT_EQ(file->text().length(), 8u);

    BIStream in(true, file.get());
    in.seek(0);
    StreamHeader header;
    header.read(in);
    EXPECT_EQ(header.tag, "<zar>");
    EXPECT_EQ(header.version, 4);
    EXPECT_TRUE(in.good());
}

TEST(StreamHeaderTest, writesNegativeVersionWithMinusSign) {
    auto file = makeRef<StringFile>();
    BOStream out(true, file.get());
    // Near the lower limit: a minus sign and two digits still fit the three characters a version
    // may have, so -99 is the lowest one that can be written.
    StreamHeader("<t>", -12).write(out);
    EXPECT_EQ(bytesOf(file->text()), ByteBuilder().cstr("<t>").cstr("-12").str());
}

TEST(StreamHeaderTest, refusesToWriteHeadersThatCannotBeReadBack) {
    struct Case {
        const char* what;
        StreamHeader header;
    };
    // Each row is one step past what the reader accepts. It looks for the version's NUL within
    // four bytes, which leaves three characters: "1000" and "-100" have four. A tag has to end
    // within 500 bytes including its NUL, so 499 characters is the longest.
    const std::vector<Case> cases = {
        {"version of four digits", StreamHeader("<map>", 1000)},
        {"version below -99", StreamHeader("<map>", -100)},
        {"empty tag", StreamHeader("", 1)},
        {"tag of 500 bytes", StreamHeader(String(std::string(500, 'a').c_str()), 1)},
    };
    for (const Case& c : cases) {
        auto file = makeRef<StringFile>();
        BOStream out(true, file.get());
        c.header.write(out);
        // Fail alone, without bad, and an empty file: the header is refused before its first byte
        // is written, so no half header is left behind.
        EXPECT_EQ(out.state(), Stream::kFail) << c.what;
        EXPECT_EQ(file->text().length(), 0u) << c.what;
    }
}

TEST(StreamHeaderTest, readsVersionDigitsAndRefusesLongOnes) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* tag;
        std::int32_t version;
        std::int32_t state;
        // The file position after the read, which shows how far the reader went even when it found
        // no usable version.
        std::int32_t bytesTaken;
    };
    // Has to outlive the table, whose 499-byte row keeps a pointer into it.
    const std::string longTag(499, 'a');
    // A malformed version is no stream error: it reads as 0, or as the digits before the first
    // other character, and the state stays 0. The byte counts follow from the format: "tag" and
    // its NUL take 4, "12" and its NUL 3, so 7. With "12345" the reader gives up after four
    // version bytes, at 8. After an empty or unterminated tag the version is not read, so those
    // rows stop at 1 and 500.
    const std::vector<Case> cases = {
        {"two digits", ByteBuilder().cstr("tag").cstr("12").str(), "tag", 12, 0, 7},
        {"three digits", ByteBuilder().cstr("tag").cstr("999").str(), "tag", 999, 0, 8},
        {"five digits, no NUL in four", ByteBuilder().cstr("tag").cstr("12345").str(), "tag", 0, 0, 8},
        {"negative", ByteBuilder().cstr("tag").cstr("-7").str(), "tag", -7, 0, 7},
        {"leading space", ByteBuilder().cstr("tag").cstr(" 3").str(), "tag", 3, 0, 7},
        {"digits then letter", ByteBuilder().cstr("tag").cstr("9x").str(), "tag", 9, 0, 7},
        {"no digits", ByteBuilder().cstr("tag").cstr("abc").str(), "tag", 0, 0, 8},
        {"empty tag reads nothing more", ByteBuilder().u8(0).cstr("5").str(), "", 0, 0, 1},
        {"499-byte tag", ByteBuilder().cstr(longTag).cstr("1").str(), longTag.c_str(), 1, 0, 502},
        {"no NUL in 500 bytes", std::string(600, 'a'), "", 0, 0, 500},
        {"end inside the tag", "ta", "ta", 0, Stream::kEnd | Stream::kFail, 2},
        {"end before the version", ByteBuilder().cstr("tag").str(), "tag", 0, Stream::kEnd | Stream::kFail, 4},
    };
    for (const Case& c : cases) {
        auto file = fileOf(c.bytes);
        BIStream in(true, file.get());
        // Starts with values no row expects, so a field the reader leaves untouched shows up as a
        // failure.
        StreamHeader header("old", 77);
        header.read(in);
        EXPECT_EQ(header.tag, c.tag) << c.what;
        EXPECT_EQ(header.version, c.version) << c.what;
        EXPECT_EQ(in.state(), c.state) << c.what;
        EXPECT_EQ(file->tell(), c.bytesTaken) << c.what;
    }
}

// --- reading ---------------------------------------------------------------

TEST(BIStreamTest, shortReadStoresZeroSetsEndAndFailAndSticks) {
    // Three bytes for a four-byte integer. The target becomes 0 and not the partial value
    // 0x030201, while gcount still tells that 3 bytes were taken.
    auto file = fileOf(ByteBuilder().u8(1).u8(2).u8(3));
    BIStream in(true, file.get());
    std::int32_t value = 99;
    in.readInt(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(in.gcount(), 3);
    EXPECT_EQ(in.state(), Stream::kEnd | Stream::kFail);

    // The state is now failed, so later reads take nothing, yet they still overwrite their
    // targets: a caller that ignores the state sees 0 or an empty text, never its old value.
    std::uint8_t byte = 7;
    in.readByte(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(in.gcount(), 0);
    String text("kept?");
    in.readString(text);
    EXPECT_EQ(text, "");
}

TEST(BIStreamTest, readsNothingOnceFailed) {
    auto file = fileOf(ByteBuilder().u32(5).u32(6));
    BIStream in(true, file.get());
    // The file still has 8 good bytes, so the 0, the unmoved position and the -1 from peek can
    // only come from the fail bit.
    in.setState(Stream::kFail);
    std::uint32_t value = 1;
    in.readUInt(value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(file->tell(), 0);
    EXPECT_EQ(in.peek(), -1);
}

TEST(BIStreamTest, readStringTable) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
        std::int32_t state;
    };
    // Two kinds of failure differ in what they do to the target. A length up to the cap of
    // 16777216 is accepted, and if the bytes then run out the target is emptied and end and fail
    // are set; the partial "abc" is not delivered. A length above the cap is refused at once: fail
    // without end, and the target keeps "old".
    const std::vector<Case> cases = {
        {"length 0", ByteBuilder().u32(0).str(), "", 0},
        {"bytes with a NUL", ByteBuilder().u32(3).raw(std::string("a\0b", 3)).str(), std::string("a\0b", 3), 0},
        {"exactly the bytes left", ByteBuilder().u32(2).raw("xy").str(), "xy", 0},
        {"more than the bytes left", ByteBuilder().u32(5).raw("abc").str(), "", Stream::kEnd | Stream::kFail},
        {"at the cap with few bytes", ByteBuilder().u32(16777216).raw("abc").str(), "", Stream::kEnd | Stream::kFail},
        {"length cut short", ByteBuilder().u8(1).u8(0).str(), "", Stream::kEnd | Stream::kFail},
        {"above the cap keeps the target", ByteBuilder().u32(16777217).raw("abc").str(), "old", Stream::kFail},
        {"huge length keeps the target", ByteBuilder().u32(0xFFFFFFFFu).str(), "old", Stream::kFail},
    };
    for (const Case& c : cases) {
        auto file = fileOf(c.bytes);
        BIStream in(true, file.get());
        String value("old");
        in.readString(value);
        // Compared as whole byte strings, so the row with a NUL in the middle is checked past that
        // NUL.
        EXPECT_EQ(bytesOf(value), c.expected) << c.what;
        EXPECT_EQ(in.state(), c.state) << c.what;
    }
}

TEST(BIStreamTest, readStringOverFileThatCannotTellItsSizeStillStopsAtTheEnd) {
    class NoSizeFile : public ForwardOnlyFile {
    public:
        using ForwardOnlyFile::ForwardOnlyFile;
        std::int32_t size() override { return -1; }
    };
    // With size() answering -1 the length cannot be checked against the bytes left. The reader has
    // to find the end by reading, and the outcome must match the table row for the same bytes in a
    // StringFile.
    auto file = makeRef<NoSizeFile>(ByteBuilder().u32(16777216).raw("abc").str());
    BIStream in(true, file.get());
    String value("old");
    in.readString(value);
    EXPECT_EQ(value, "");
    EXPECT_EQ(in.state(), Stream::kEnd | Stream::kFail);

    // The other side: an unknown size alone must not make a complete string fail.
    auto whole = makeRef<NoSizeFile>(ByteBuilder().u32(3).raw("abc").str());
    BIStream wholeIn(true, whole.get());
    wholeIn.readString(value);
    EXPECT_EQ(value, "abc");
    EXPECT_TRUE(wholeIn.good());
}

TEST(BIStreamTest, peekedByteIsDeliveredFirstAndCountedAsLeft) {
    auto file = fileOf(ByteBuilder().u32(2).raw("hi").u16(0x1234));
    BIStream in(true, file.get());
    // Holds the first byte of the length. If readString missed it, the length would start one byte
    // late, as 00 00 00 'h', and come out as 0x68000000.
    EXPECT_EQ(in.peek(), 2);
    String text;
    in.readString(text);
    EXPECT_EQ(text, "hi");
    // The low byte of 0x1234, stored first. The string took 4 + 2 bytes, so tell gives 6 although
    // the file already holds byte 6 as its look-ahead.
    EXPECT_EQ(in.peek(), 0x34);
    EXPECT_EQ(in.tell(), 6);
    std::uint16_t value = 0;
    in.readUShort(value);
    EXPECT_EQ(value, 0x1234);
    EXPECT_TRUE(in.good());
}

TEST(BIStreamTest, restartLeavesWhatANewStreamOverTheSameFileWould) {
    auto file = fileOf(ByteBuilder().u32(7).u16(3));
    BIStream used(true, file.get());
    std::uint32_t first = 0;
    used.readUInt(first);
    EXPECT_EQ(used.peek(), 3) << "a look-ahead held when it restarts";
    // Every format field is moved off its default, so a field that restart forgot would differ
    // from the fresh stream below.
    used.setFlags(Stream::kHexadecimal);
    used.setPrecision(2);
    used.setFill('*');
    used.setWidth(9);
    std::uint64_t past = 0;
    // Asks for 8 bytes where 2 are left, so that restart also has state bits and a gcount to
    // reset.
    used.readUInt64(past);
    ASSERT_TRUE(used.failed());

    used.restart();
    BIStream fresh(true, file.get());
    fresh.seek(0);
    EXPECT_EQ(used.state(), fresh.state());
    EXPECT_EQ(used.flags(), fresh.flags());
    EXPECT_EQ(used.precision(), fresh.precision());
    EXPECT_EQ(used.fill(), fresh.fill());
    EXPECT_EQ(used.width(), fresh.width());
    EXPECT_EQ(used.gcount(), fresh.gcount());
    EXPECT_EQ(used.tell(), 0);
    std::uint32_t again = 0;
    used.readUInt(again);
    EXPECT_EQ(again, 7u);

    BIStream none;
    none.restart();
    EXPECT_TRUE(none.isBad()) << "no file: as attach leaves it";
}

// --- writing and round trips ------------------------------------------------

TEST(BOStreamTest, everyValueKindHasItsLittleEndianBytesAndReadsBack) {
    auto file = makeRef<StringFile>();
    BOStream out(true, file.get());
    out.writeBool(true)
        .writeChar('Q')
        .writeByte(0xFE)
        .writeSignedByte(-2)
        .writeShort(-300)
        .writeUShort(0xBEEF)
        .writeInt(-123456789)
        .writeUInt(0xDEADBEEFu)
        .writeLong(-5)
        .writeULong(7)
        .writeInt64(-1234567890123LL)
        .writeUInt64(0x0102030405060708ULL)
        .writeFloat(-1.5f)
        .writeDouble(0.1)
        .writeString("text");
    ASSERT_TRUE(out.good());

    // The expected bytes are put together without BOStream, so a wrong byte order shared by writer
    // and reader cannot cancel out. The two 0xFE bytes are the unsigned 0xFE and the signed -2,
    // longs take 4 bytes, and 0x3FB999999999999A is the IEEE double nearest to 0.1.
    ByteBuilder expected;
    expected.u8(1).u8('Q').u8(0xFE).u8(0xFE).i16(-300).u16(0xBEEF).i32(-123456789).u32(0xDEADBEEFu).i32(-5).u32(7);
    expected.u64(static_cast<std::uint64_t>(-1234567890123LL)).u64(0x0102030405060708ULL).f32(-1.5f);
    expected.u64(0x3FB999999999999AULL).u32(4).raw("text");
    EXPECT_EQ(bytesOf(file->text()), expected.str());

    BIStream in(true, file.get());
    in.seek(0);
    bool b = false;
    char c = 0;
    std::uint8_t u8 = 0;
    std::int8_t i8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int32_t l = 0;
    std::uint32_t ul = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    String s;
    // The reads have to follow the order of the writes: the bytes carry no type marks, so one read
    // of the wrong width would shift all that follow.
    in.readBool(b).readChar(c).readByte(u8).readSignedByte(i8).readShort(i16).readUShort(u16).readInt(i32);
    in.readUInt(u32).readLong(l).readULong(ul).readInt64(i64).readUInt64(u64).readFloat(f).readDouble(d);
    in.readString(s);
    EXPECT_TRUE(in.good());
    EXPECT_TRUE(b);
    EXPECT_EQ(c, 'Q');
    EXPECT_EQ(u8, 0xFE);
    EXPECT_EQ(i8, -2);
    EXPECT_EQ(i16, -300);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i32, -123456789);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(l, -5);
    EXPECT_EQ(ul, 7u);
    EXPECT_EQ(i64, -1234567890123LL);
    EXPECT_EQ(u64, 0x0102030405060708ULL);
    EXPECT_EQ(f, -1.5f);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(s, "text");

    // One more read has to hit the end, which proves that the reads above used up every byte
    // written.
    std::uint8_t past = 9;
    in.readByte(past);
    EXPECT_EQ(in.state(), Stream::kEnd | Stream::kFail);
}

TEST(BOStreamTest, nullFileGivesBadStreamWhoseWritesFail) {
    BOStream out(false, nullptr);
    // The stream was bad already; the write adds fail, so a caller who tests only for failure
    // notices it too.
    EXPECT_EQ(out.state(), Stream::kBad);
    out.writeInt(5);
    EXPECT_EQ(out.state(), Stream::kBad | Stream::kFail);

    BOStream unattached;
    EXPECT_EQ(unattached.state(), Stream::kBad);
    BIStream in(false, nullptr);
    std::int32_t value = 3;
    in.readInt(value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(in.state(), Stream::kBad | Stream::kFail);
}

TEST(BOStreamTest, shortWriteSetsFailAndBadAndLaterWritesDoNothing) {
    // Room for one 4-byte integer and half of another: the second write finds 2 bytes left and
    // comes up short.
    std::uint8_t block[6] = {};
    auto file = makeRef<RamFile>();
    file->open(block, sizeof block);
    BOStream out(true, file.get());
    out.writeInt(0x11111111);
    EXPECT_TRUE(out.good());
    out.writeInt(0x22222222);
    EXPECT_EQ(out.state(), Stream::kFail | Stream::kBad);
    // Rewinds and clears the block so that a third write that got through would have room and
    // leave 0x33 in block[0]. The 0 there shows that the state stopped it, not a full file.
    file->seek(0);
    std::memset(block, 0, sizeof block);
    out.writeInt(0x33333333);
    EXPECT_EQ(block[0], 0);
}

TEST(BOStreamTest, writeResetsWidthAndUnitBufferingDropsTheLookAhead) {
    auto file = makeRef<StringFile>(String("abcd"));
    BOStream out(true, file.get());
    out.setWidth(9);
    out.addFlags(Stream::kUnitBuffering);
    file->peek();
    // Makes sure there is a look-ahead to lose; otherwise the last check would pass without
    // proving anything.
    ASSERT_TRUE(file->hasLookAhead());
    out.writeByte(1);
    EXPECT_EQ(out.width(), 0);
    EXPECT_FALSE(file->hasLookAhead());
}

// --- the stream base --------------------------------------------------------

TEST(StreamTest, twoRetainingStreamsReleaseTheFileAndTheLastOneDestroysIt) {
    bool destroyed = false;
    auto* file = new WatchedFile(destroyed);
    {
        BIStream first(true, file);
        {
            BOStream second(true, file);
            // The creator's reference and one for each stream. The release below gives up the
            // creator's, the inner scope ends the second stream's, and the file dies with the
            // first stream.
            EXPECT_EQ(file->refCount(), 3);
            file->release();
        }
        EXPECT_FALSE(destroyed);
        EXPECT_EQ(file->refCount(), 1);
    }
    EXPECT_TRUE(destroyed);
}

TEST(StreamTest, adoptingStreamTakesTheCallersReference) {
    bool destroyed = false;
    {
        // With retain false the stream takes over the reference that new created, so the count
        // stays 1 and nobody else has to release it.
        BOStream out(false, new WatchedFile(destroyed));
        EXPECT_EQ(out.file()->refCount(), 1);
    }
    EXPECT_TRUE(destroyed);
}

TEST(StreamTest, attachResetsFormatAndStateAndCopiesShareTheFile) {
    auto file = makeRef<StringFile>(String("abc"));
    BIStream in;
    EXPECT_EQ(in.state(), Stream::kBad);
    in.setPrecision(3);
    in.setWidth(4);
    in.attach(true, file.get());
    EXPECT_EQ(in.state(), 0);
    EXPECT_EQ(in.flags(), Stream::kSkipWhite);
    EXPECT_EQ(in.precision(), 6);
    EXPECT_EQ(in.width(), 0);

    // A copy, unlike attach, takes over state and format as they are. The count of 3 further down
    // is the local Ref and the two streams.
    in.setState(Stream::kEnd);
    in.setPrecision(9);
    BIStream copy(in);
    EXPECT_EQ(copy.file(), file.get());
    EXPECT_EQ(copy.state(), Stream::kEnd);
    EXPECT_EQ(copy.precision(), 9);
    EXPECT_EQ(file->refCount(), 3);
}

TEST(StreamTest, seekFailureSetsFailAndKeepsEnd) {
    auto file = fileOf(ByteBuilder().u8(1));
    BIStream in(true, file.get());
    std::int32_t value = 0;
    in.readInt(value);
    ASSERT_EQ(in.state(), Stream::kEnd | Stream::kFail);
    // The argument is the state left afterwards: end stays and fail goes, so the fail seen below
    // comes from the refused seek.
    in.clearState(Stream::kEnd);
    EXPECT_EQ(in.seek(-5), -1);
    EXPECT_EQ(in.state(), Stream::kEnd | Stream::kFail);

    BIStream none;
    EXPECT_EQ(none.tell(), -1);
    EXPECT_EQ(none.seek(0), -1);
    EXPECT_EQ(none.state(), Stream::kBad | Stream::kFail);
}

TEST(StreamTest, seekAndTellCountAHeldLookAheadAsUnread) {
    auto file = fileOf(std::string("abcdef"));
    BIStream in(true, file.get());
    char c = 0;
    in.readChar(c);
    EXPECT_EQ(in.peek(), 'b');
    // The file has already fetched 'b', but tell counts it as unread and answers 1, not 2.
    EXPECT_EQ(in.tell(), 1);
    in.readChar(c);
    EXPECT_EQ(c, 'b');

    EXPECT_EQ(in.peek(), 'c');
    // The seek starts from the unread 'c' at 2, so 2 + 2 gives 4 and the next character is 'e'.
    // Counting the held byte as read would give 5 and 'f'.
    EXPECT_EQ(in.seekRelative(2), 4);
    in.readChar(c);
    EXPECT_EQ(c, 'e');

    EXPECT_EQ(in.peek(), 'f');
    EXPECT_EQ(in.seek(1), 1);
    in.readChar(c);
    EXPECT_EQ(c, 'b');

    EXPECT_EQ(in.peek(), 'c');
    // Gives the held 'c' back to the file, so it is delivered by the next read and not lost.
    EXPECT_EQ(in.sync(), 0);
    EXPECT_FALSE(file->hasLookAhead());
    in.readChar(c);
    EXPECT_EQ(c, 'c');
    EXPECT_TRUE(in.good());
}

TEST(StreamTest, copyToAndCopyFromMoveEveryByte) {
    // NUL and 0xFF are the bytes a copy loop could mistake for an end: the one ends C strings, the
    // other equals -1 as a signed char.
    auto source = fileOf(ByteBuilder().raw("xyz").u8(0).u8(0xFF));
    auto target = makeRef<StringFile>();
    BIStream in(true, source.get());
    in.copyTo(target.get());
    EXPECT_TRUE(in.good());
    EXPECT_EQ(bytesOf(target->text()), ByteBuilder().raw("xyz").u8(0).u8(0xFF).str());

    // The first copy left the source at its end; without this the second one would copy nothing.
    source->seek(0);
    auto copy = makeRef<StringFile>();
    BOStream out(true, copy.get());
    out.copyFrom(source.get());
    EXPECT_TRUE(out.good());
    EXPECT_EQ(bytesOf(copy->text()), bytesOf(source->text()));
}

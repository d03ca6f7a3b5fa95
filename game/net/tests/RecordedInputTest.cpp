/*
 * Checks recorded window input from the bytes of a single record up to playing it back into a
 * window manager. Files that must be refused are assembled field by field with appendRecord and
 * inputFile, so counts, tag and version can be made wrong one at a time, while the round trips go
 * through the recorder's own writer. A refused file has to fail the stream and also leave no
 * entries behind. In the last test, presses sent to the manager are gathered by recordTick into
 * one entry per tick, and playTick hands the front entry back when its tick comes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindow.h"
#include "engine/gui/WWindowManager.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/window/MouseEvent.h"
#include "game/net/RecordedInput.h"
#include "game/net/tests/PackedFiles.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

using testsupport::ByteBuilder;

namespace {

using packedfiletest::bytesOf;
using packedfiletest::readInto;

// The values are picked to show mistakes in width, sign and byte order: a key above 0x7F, negative
// y and wheel, and a time whose eight bytes all differ.
InputRecord sampleRecord(std::int32_t kind, std::int32_t x) {
    InputRecord r;
    r.kind = kind;
    r.key = 0x81;
    r.character = 'q';
    r.modifiers = 0x3008;
    r.x = x;
    r.y = -2;
    r.wheel = -3;
    r.time = 0x0102030405060708;
    return r;
}

/// "inprec" version 1 and the body compressed as the writer does.
std::string inputFile(const std::string& body, const char* tag = "inprec", const char* version = "1") {
    return packedfiletest::fileWithBody(body, tag, version);
}

// Follows the field order of InputRecord::write by hand: 4 + 1 + 1 + 2 + 4 + 4 + 4 + 8 = 28 bytes.
// A change to the record's layout has to be repeated here.
void appendRecord(ByteBuilder& b, const InputRecord& r) {
    b.i32(r.kind)
        .u8(r.key)
        .u8(r.character)
        .u16(r.modifiers)
        .i32(r.x)
        .i32(r.y)
        .i32(r.wheel)
        .u64(static_cast<std::uint64_t>(r.time));
}

TEST(InputRecordTest, writesTheTwentyEightBytesLittleEndianFieldByField) {
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        sampleRecord(6, 0x11223344).write(out);
    }
    ByteBuilder expected;
    // The lengths are given because the literals contain zero bytes, at which a plain conversion
    // would stop. Low bytes come first: modifiers 0x3008 become 08 30, and y = -2 becomes fe ff ff
    // ff.
    expected.raw(std::string("\x06\0\0\0\x81q\x08\x30\x44\x33\x22\x11\xfe\xff\xff\xff\xfd\xff\xff\xff", 20))
        .raw(std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
    EXPECT_EQ(bytesOf(*file), expected.str());
    EXPECT_EQ(bytesOf(*file).size(), InputRecord::kSize);

    auto in = makeRef<RamFile>();
    const std::string bytes = bytesOf(*file);
    in->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream stream(true, in.get());
    InputRecord back;
    EXPECT_TRUE(back.read(stream));
    EXPECT_EQ(back, sampleRecord(6, 0x11223344));
    EXPECT_FALSE(back.read(stream));  // nothing left
}

TEST(RecordedInputTest, aFileReadsBackAsItWasWritten) {
    RecordedInput input;
    input.entries.push_back({3, {}, {sampleRecord(0, 1), sampleRecord(4, 2)}});
    // An entry without records is kept, and ticks may leave gaps, here from 3 to 9.
    input.entries.push_back({9, {}, {}});
    input.entries.push_back({10, {}, {sampleRecord(6, 3)}});
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        input.write(out);
        EXPECT_FALSE(out.failed());
    }
    RecordedInput back;
    ASSERT_TRUE(readInto(back, bytesOf(*file)));
    EXPECT_EQ(back.entries, input.entries);
    // The tag and version stand uncompressed at the front, 7 + 2 bytes with their NULs. The
    // literal is in two pieces because \0 directly followed by 1 would be read as one octal
    // escape.
    EXPECT_EQ(bytesOf(*file).substr(0, 9), std::string("inprec\0"
                                                       "1\0",
                                                       9));
}

TEST(RecordedInputTest, aDamagedFileLoadsNothing) {
    ByteBuilder good;
    // One entry: the entry count, tick 5, twelve zero bytes, a record count of 1, then the record.
    good.u32(1).i32(5).fill(12, 0).u32(1);
    appendRecord(good, sampleRecord(2, 4));
    // The undamaged body has to load first; otherwise the refusals below could come from a mistake
    // in how it is built.
    ASSERT_TRUE(readInto(*std::make_unique<RecordedInput>(), inputFile(good.str())));

    ByteBuilder manyEntries;
    // Claims 1000 entries but holds the 20 bytes of one.
    manyEntries.u32(1000).i32(5).fill(12, 0).u32(0);
    ByteBuilder manyRecords;
    manyRecords.u32(1).i32(5).fill(12, 0).u32(2);
    appendRecord(manyRecords, sampleRecord(2, 4));
    ByteBuilder hugeCount;
    hugeCount.u32(0xFFFFFFFFu);
    // Takes three bytes off the record's time, leaving 25 of its 28.
    const std::string cut = good.str().substr(0, good.str().size() - 3);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"entries beyond the bytes", inputFile(manyEntries.str())},
        {"records beyond the bytes", inputFile(manyRecords.str())},
        {"count beyond the cap", inputFile(hugeCount.str())},
        {"cut record", inputFile(cut)},
        {"other tag", inputFile(good.str(), "inprex")},
        {"version 2", inputFile(good.str(), "inprec", "2")},
        {"version 0", inputFile(good.str(), "inprec", "0")},
        {"no body", std::string("inprec\0"
                                "1\0",
                                9)},
        {"nothing", std::string()},
    };
    for (const auto& [name, bytes] : cases) {
        RecordedInput input;
        // Put in beforehand so that the check for emptiness proves a failed read clears what the
        // record held.
        input.entries.push_back({1, {}, {}});
        EXPECT_FALSE(readInto(input, bytes)) << name;
        EXPECT_TRUE(input.entries.empty()) << name;
    }
}

// Empty entries compress to almost nothing: a small file must not claim
// more of them than ten hours of ticks.
TEST(RecordedInputTest, moreEntriesThanTheCapAreRefusedWithAMessage) {
    testsupport::WarningCapture warnings;
    auto emptyEntries = [](std::uint32_t count) {
        ByteBuilder body;
        body.u32(count);
        std::string bytes = body.str();
        ByteBuilder one;
        // Each empty entry is 20 bytes before compression, so one more than the cap makes a body
        // of about 10 MB.
        one.i32(1).fill(12, 0).u32(0);
        bytes.reserve(bytes.size() + one.str().size() * count);
        for (std::uint32_t i = 0; i < count; ++i) bytes += one.str();
        return inputFile(bytes);
    };
    RecordedInput input;
    EXPECT_FALSE(readInto(input, emptyEntries(RecordedInput::kMaxEntries + 1)));
    EXPECT_TRUE(input.entries.empty());
    EXPECT_TRUE(warnings.contains("Recorded input refused: 524289 entries, more than 524288"));
    // The same kind of entries in a smaller number load, so it was the count that caused the
    // refusal. The object can be read into again after a refused file.
    EXPECT_TRUE(readInto(input, emptyEntries(1000)));
    EXPECT_EQ(input.entries.size(), 1000u);
}

TEST(RecordedInputTest, aFileOfMoreRecordsThanTheWholeCapLoadsNothing) {
    // Two entries within the cap of one entry, together one record beyond the file's.
    const std::uint32_t half = static_cast<std::uint32_t>(RecordedInput::kMaxTotalRecords / 2);
    ByteBuilder body;
    // The count is widened to size_t before it is multiplied, so the product is not limited to 32
    // bits.
    body.u32(2).i32(1).fill(12, 0).u32(half).fill(std::size_t{half} * InputRecord::kSize, 0);
    body.i32(2).fill(12, 0).u32(half + 1).fill(std::size_t{half + 1} * InputRecord::kSize, 0);
    RecordedInput input;
    EXPECT_FALSE(readInto(input, inputFile(body.str())));
    EXPECT_TRUE(input.entries.empty());
}

TEST(RecordedInputTest, savesLastInpInTheReplaysFolderAndLoadsItByName) {
    testsupport::TempDrive drive;
    // The file manager is shared by the whole process, so it is reset before and after; otherwise
    // the temporary folder would stay in the search path of later tests.
    fileManager().resetForTests();
    fileManager().setSearchPath(String(drive.path().string().c_str()));
    RecordedInput input;
    input.entries.push_back({7, {}, {sampleRecord(1, 8)}});
    ASSERT_TRUE(input.saveLast());
    EXPECT_TRUE(drive.exists("replays/last.inp"));
    RecordedInput back;
    // The name is given without its folder; load looks in the replays folder by itself.
    EXPECT_TRUE(back.load(String("last.inp")));
    EXPECT_EQ(back.entries, input.entries);
    EXPECT_FALSE(back.load(String("missing.inp")));
    // The entries loaded just before are gone: a failed load does not keep the old recording.
    EXPECT_TRUE(back.entries.empty());
    fileManager().resetForTests();
}

/// Counts the presses that reach it and where.
class WPressed : public WWindow {
public:
    // Covers 100 by 100 from the manager's origin, so the presses at x = 1, 2 and 3 fall inside
    // it.
    explicit WPressed(WWindow* parent) : WWindow(parent, Rect(0, 0, 100, 100)) {}
    bool onMousePress(const Point& p, std::uint8_t, std::uint16_t) override {
        xs.push_back(p.x);
        return true;
    }
    std::vector<std::int32_t> xs;
};

TEST(RecordedInputTest, recordsPerTickAndPlaysEachEntryOnItsTick) {
    WWindowManager manager(nullptr, nullptr);
    manager.setSize(Point(200, 200));
    auto* window = new WPressed(&manager);
    manager.recordingInput = true;
    MousePressEvent early(1, 1, 1, 0, 0);
    manager.evtMousePress(&early);  // before the first tick: dropped

    RecordedInput recorded;
    // The first call adds no entry, it only throws away what came before: three calls leave two
    // entries.
    recorded.recordTick(manager, 4);
    MousePressEvent a(2, 0, 1, 0, 0);
    MousePressEvent b(3, 0, 1, 0, 0);
    manager.evtMousePress(&a);
    // Tick 4 again, this time with press a waiting, which makes the first entry.
    recorded.recordTick(manager, 4);
    manager.evtMousePress(&b);
    recorded.recordTick(manager, 6);
    EXPECT_TRUE(manager.recordingInput);
    // recordTick empties the manager's list but leaves recording on, so the next tick starts with
    // nothing left over.
    EXPECT_TRUE(manager.inputRecords.empty());
    ASSERT_EQ(recorded.entries.size(), 2u);
    EXPECT_EQ(recorded.entries[0].tick, 4);
    ASSERT_EQ(recorded.entries[0].records.size(), 1u);
    EXPECT_EQ(recorded.entries[0].records[0].x, 2);
    EXPECT_EQ(recorded.entries[1].tick, 6);

    // Recording is turned off and the live presses are cleared, so that xs then shows only what
    // playback delivers.
    manager.recordingInput = false;
    window->xs.clear();
    // The front entry is for tick 4, so at tick 3 nothing is played and the entry stays.
    EXPECT_FALSE(recorded.playTick(manager, 3));
    EXPECT_TRUE(recorded.playTick(manager, 4));
    EXPECT_EQ(window->xs, (std::vector<std::int32_t>{2}));
    // A passed tick's entry would block; here the next one waits for tick 6.
    EXPECT_FALSE(recorded.playTick(manager, 5));
    EXPECT_TRUE(recorded.playTick(manager, 6));
    EXPECT_EQ(window->xs, (std::vector<std::int32_t>{2, 3}));
    EXPECT_TRUE(recorded.empty());

    // An entry for a tick already passed stays in front and blocks the rest.
    recorded.entries.push_back({2, {}, {}});
    recorded.entries.push_back({5, {}, {}});
    // There is an entry for tick 5, but only the front one is considered, and that is for tick 2.
    EXPECT_FALSE(recorded.playTick(manager, 5));
    EXPECT_EQ(recorded.entries.size(), 2u);
}

}  // namespace

/*
 * Tests what the File base class adds on top of a concrete file's read, write and seek. A single
 * look-ahead byte is shared by peek, getc, next, skip, putc and readBytes, so the cases mix these
 * calls and check which byte comes next and whether the look-ahead survives. The rest covers the
 * formatted output of printf and the default relative seeks.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/file/StringFile.h"
#include "engine/file/tests/RecordingFile.h"
#include "engine/object/Ref.h"

namespace {

Ref<StringFile> fileOver(const char* text) { return makeRef<StringFile>(String(text)); }

}  // namespace

TEST(FileLookAheadTest, getcAfterPeekReturnsThePeekedByteThenTheNext) {
    auto file = fileOver("abc");
    EXPECT_EQ(file->peek(), 'a');
    EXPECT_EQ(file->peek(), 'a');
    EXPECT_EQ(file->getc(), 'a');
    EXPECT_EQ(file->getc(), 'b');
    EXPECT_FALSE(file->hasLookAhead());
}

TEST(FileLookAheadTest, nextOnAFreshFileReturnsTheSecondByte) {
    auto file = fileOver("xyz");
    // next drops the current byte, reading it first if none is held, and then loads the following
    // one. On "xyz" it passes over 'x' and answers 'y', which stays as the look-ahead, so another
    // next gives 'z'.
    EXPECT_EQ(file->next(), 'y');
    EXPECT_EQ(file->lookAhead(), 'y');
    EXPECT_EQ(file->next(), 'z');
    EXPECT_EQ(file->next(), -1);
}

TEST(FileLookAheadTest, skipDropsTheLookAheadOrOneByte) {
    auto file = fileOver("abcd");
    file->skip();
    EXPECT_EQ(file->peek(), 'b');
    // Here 'b' is held from the peek, so skip only drops it. The first skip had nothing held and
    // read 'a' away.
    file->skip();
    EXPECT_EQ(file->getc(), 'c');
}

TEST(FileLookAheadTest, bytesAbove127ComeBackUnsignedAndTheEndAsMinusOne) {
    auto file = makeRef<StringFile>(String("\xff"));
    // As a signed char this byte would be -1 and could not be told from the end.
    EXPECT_EQ(file->getc(), 255);
    EXPECT_EQ(file->getc(), -1);
    EXPECT_EQ(file->peek(), -1);
}

TEST(FileLookAheadTest, putcOfMinusOneWritesNothingAndAnswersZero) {
    filetest::RecordingFile file;
    // -1 is the end answer of getc, not a byte, so it writes nothing and is no error.
    EXPECT_EQ(file.putc(-1), 0);
    EXPECT_TRUE(file.writeSizes.empty());
    // Success answers 0, not the number of bytes written.
    EXPECT_EQ(file.putc('A'), 0);
    EXPECT_EQ(file.bytes(), "A");
}

TEST(FileLookAheadTest, putcAnswersMinusOneWhenTheByteIsNotTaken) {
    filetest::RecordingFile file;
    file.failWritesAfter = 0;
    EXPECT_EQ(file.putc('A'), -1);
}

TEST(FileLookAheadTest, putcDropsTheLookAhead) {
    filetest::RecordingFile file("ab");
    EXPECT_EQ(file.peek(), 'a');
    file.putc('Z');
    EXPECT_FALSE(file.hasLookAhead());
}

TEST(FileLookAheadTest, readBytesDeliversTheLookAheadFirst) {
    filetest::RecordingFile file("0123456789");
    EXPECT_EQ(file.peek(), '0');
    char out[6] = {};
    EXPECT_EQ(file.readBytes(out, 5), 5);
    EXPECT_EQ(std::string(out, 5), "01234");
    // The file itself was asked for the four bytes after the look-ahead.
    EXPECT_EQ(file.readSizes.back(), 4);
    EXPECT_FALSE(file.hasLookAhead());
}

TEST(FileLookAheadTest, readBytesOfZeroDeliversNothingAndKeepsTheLookAhead) {
    filetest::RecordingFile file("ab");
    file.peek();
    char out[1];
    EXPECT_EQ(file.readBytes(out, 0), 0);
    EXPECT_EQ(file.lookAhead(), 'a');
}

TEST(FileLookAheadTest, readBytesCountsAFailedReadAsNothing) {
    filetest::RecordingFile file("ab");
    file.peek();
    file.failReads = true;
    char out[4];
    // The peeked byte counts as 1 and the failing read adds 0; its -1 must not be added to the
    // total.
    EXPECT_EQ(file.readBytes(out, 4), 1);
    EXPECT_EQ(out[0], 'a');
    EXPECT_EQ(file.readBytes(out, 4), 0);
}

TEST(FilePrintfTest, cutsALongTextTo2047Characters) {
    filetest::RecordingFile file;
    const std::string longText(3000, 'q');
    file.printf("%s", longText.c_str());
    EXPECT_EQ(file.bytes(), std::string(2047, 'q'));
}

TEST(FilePrintfTest, writesTheTextWithoutATerminator) {
    filetest::RecordingFile file;
    EXPECT_EQ(file.printf("%d-%s", 42, "x"), 4);
    EXPECT_EQ(file.bytes(), "42-x");
    // Exactly 2047 characters is the longest text that is written uncut.
    const std::string exact(2047, 'e');
    file.printf("%s", exact.c_str());
    EXPECT_EQ(file.size(), 4 + 2047);
}

TEST(FilePrintfTest, writesNumbersAndPointersInTheProgramsForms) {
    filetest::RecordingFile file;
    const void* none = nullptr;
    file.printf("%g %.2e %p", 1e6, 0.5, none);
    // Exponents have three digits and a null pointer is 0x with eight digits. Common C libraries
    // print 1e+06 for the first number, so the host's printf alone would not give this text on
    // every platform.
    EXPECT_EQ(file.bytes(), "1e+006 5.00e-001 0x00000000");
}

TEST(FileBaseTest, defaultSeeksGoThroughSeek) {
    // The base seek refuses, so the relative forms refuse too.
    class NoSeekFile : public File {
    public:
        std::int32_t read(void*, std::int32_t) override { return 0; }
        std::int32_t write(const void*, std::int32_t) override { return 0; }
        // With size 10 and position 3 the relative targets, 4 and 9, lie inside the file, so the
        // refusals below come from the base seek.
        std::int32_t size() override { return 10; }
        std::int32_t tell() override { return 3; }
    };
    auto file = makeRef<NoSeekFile>();
    EXPECT_EQ(file->seek(1), -1);
    EXPECT_EQ(file->seekRelative(1), -1);
    EXPECT_EQ(file->seekFromEnd(-1), -1);
    EXPECT_EQ(file->flush(), 0);
    EXPECT_EQ(file->className(), "File");

    filetest::RecordingFile recording("0123456789");
    recording.seek(4);
    EXPECT_EQ(recording.seekRelative(2), 6);
    EXPECT_EQ(recording.seekFromEnd(-3), 7);
    // The position is 7, so the target is -1 and is refused.
    EXPECT_EQ(recording.seekRelative(-8), -1);
    // Adding INT32_MAX to a positive position does not fit in 32 bits, and the sum must be refused
    // instead of wrapping.
    EXPECT_EQ(recording.seekRelative(INT32_MAX), -1);
}

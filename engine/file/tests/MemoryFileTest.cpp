/*
 * Contrasts two in-memory files. StringFile owns a text that grows with writes and detaches from
 * other holders of the same String, while RamFile works directly on a caller's block whose size is
 * fixed. Both refuse negative positions, but they differ past the end: StringFile accepts such a
 * seek, RamFile answers -1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"

TEST(StringFileTest, writingPastTheEndGrowsADetachedCopy) {
    const String original("abc");
    auto file = makeRef<StringFile>(original);
    ASSERT_EQ(file->seek(2), 2);
    EXPECT_EQ(file->write("XY", 2), 2);
    EXPECT_EQ(file->text(), "abXY");
    EXPECT_EQ(file->size(), 4);
    EXPECT_EQ(file->tell(), 4);
    EXPECT_EQ(original, "abc");
}

TEST(StringFileTest, writingFarPastTheEndFillsTheGapWithNul) {
    auto file = makeRef<StringFile>(String("ab"));
    EXPECT_EQ(file->seek(5), 5);
    EXPECT_EQ(file->write("Z", 1), 1);
    ASSERT_EQ(file->size(), 6);
    // The gap is offsets 2 to 4, so six bytes are compared by memcmp; a C string comparison would
    // stop at the first NUL.
    EXPECT_EQ(std::memcmp(file->text().c_str(), "ab\0\0\0Z", 6), 0);
}

TEST(StringFileTest, overwritingInsideASharedTextLeavesTheOtherHolderAlone) {
    const String original("hello");
    auto file = makeRef<StringFile>(original);
    file->seek(1);
    file->write("A", 1);
    EXPECT_EQ(file->text(), "hAllo");
    EXPECT_EQ(original, "hello");
}

TEST(StringFileTest, manySmallWritesBuildTheText) {
    auto file = makeRef<StringFile>();
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        file->write(&c, 1);
        expected += c;
    }
    EXPECT_EQ(std::string(file->text().c_str(), file->text().length()), expected);
}

TEST(StringFileTest, readsStopAtTheEndAndSeeksHaveNoUpperBound) {
    auto file = makeRef<StringFile>(String("abcdef"));
    char out[8] = {};
    EXPECT_EQ(file->read(out, 4), 4);
    EXPECT_EQ(file->read(out, 8), 2);
    EXPECT_EQ(file->read(out, 8), 0);
    EXPECT_EQ(file->seek(100), 100);
    EXPECT_EQ(file->read(out, 8), 0);
    EXPECT_EQ(file->seekFromEnd(-1), 5);
    // 5 - 10 is negative, so the seek is refused and the position stays at 5 instead of being
    // clamped to 0.
    EXPECT_EQ(file->seekRelative(-10), -1);
    EXPECT_EQ(file->tell(), 5);
    EXPECT_EQ(file->seek(-1), -1);
    EXPECT_EQ(file->className(), "StringFile");
}

TEST(StringFileTest, refusesAWriteThatWouldPassTheLongestText) {
    auto file = makeRef<StringFile>();
    ASSERT_EQ(file->seek(INT32_MAX - 1), INT32_MAX - 1);
    // The write would end at 2147483646 + 3, past INT32_MAX, so it has to be refused before
    // anything is stored; a 32-bit sum would wrap to a negative end.
    EXPECT_EQ(file->write("abc", 3), -1);
    EXPECT_EQ(file->size(), 0);
}

class RamFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i) block[i] = static_cast<char>('0' + i);
        file = makeRef<RamFile>();
        ASSERT_TRUE(file->open(block, 10));
    }

    // The file points into this array without copying it, so the block must live as long as the
    // file is open on it.
    char block[10];
    Ref<RamFile> file;
};

TEST_F(RamFileTest, seekPastTheEndAnswersMinusOneButKeepsThePosition) {
    // The -1 does not mean that nothing happened: the position has moved to 12, and reads from
    // there deliver 0 bytes.
    EXPECT_EQ(file->seek(12), -1);
    EXPECT_EQ(file->tell(), 12);
    char out[4];
    EXPECT_EQ(file->read(out, 4), 0);
    EXPECT_EQ(file->seek(10), 10);
    EXPECT_EQ(file->seekFromEnd(1), -1);
}

TEST_F(RamFileTest, negativeSeeksAreRefusedAndLeaveThePosition) {
    file->seek(3);
    EXPECT_EQ(file->seek(-1), -1);
    EXPECT_EQ(file->seekRelative(-4), -1);
    EXPECT_EQ(file->seekFromEnd(-11), -1);
    EXPECT_EQ(file->tell(), 3);
    // 3 + INT32_MAX does not fit in 32 bits; unlike a plain seek past the end, this one leaves the
    // position alone.
    EXPECT_EQ(file->seekRelative(INT32_MAX), -1);
    EXPECT_EQ(file->tell(), 3);
}

TEST_F(RamFileTest, writesAreClampedToTheBlock) {
    file->seek(5);
    EXPECT_EQ(file->write("abcdefgh", 8), 5);
    EXPECT_EQ(std::string(block, 10), "01234abcde");
    EXPECT_EQ(file->size(), 10);
    EXPECT_EQ(file->write("z", 1), 0);
}

TEST_F(RamFileTest, readsCopyInPlaceFromTheBlock) {
    char out[16] = {};
    file->seek(7);
    EXPECT_EQ(file->read(out, 16), 3);
    EXPECT_EQ(std::string(out, 3), "789");
    EXPECT_EQ(file->data(), reinterpret_cast<const std::uint8_t*>(block));
}

TEST_F(RamFileTest, closeLeavesAnEmptyFileAndReadOnlyRefusesWrites) {
    file->close();
    char out[2];
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(file->read(out, 2), 0);

    const char constant[3] = {'a', 'b', 'c'};
    ASSERT_TRUE(file->openReadOnly(constant, 3));
    EXPECT_EQ(file->write("x", 1), -1);
    EXPECT_EQ(file->read(out, 2), 2);
    EXPECT_FALSE(file->open(nullptr, 5));
    EXPECT_FALSE(file->open(block, -1));
    // A failed open also lets go of the block opened before it, so the size is 0 and not 3.
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(file->className(), "RamFile");
}

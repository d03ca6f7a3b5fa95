/*
 * Feeds small byte sequences to a ChecksumFile and compares its four packed 8-bit running sums.
 * The seed supplies the starting sums, and the file only takes writes, so reads and seeks are
 * refused.
 */
#include <gtest/gtest.h>

#include "engine/file/ChecksumFile.h"
#include "engine/object/Ref.h"

TEST(ChecksumFileTest, sumsRunningTotalsOfTheBytes) {
    auto file = makeRef<ChecksumFile>(0);
    const unsigned char bytes[] = {1, 2, 3};
    EXPECT_EQ(file->write(bytes, 1), 1);
    EXPECT_EQ(file->checksum(), 0x01010101u);
    file->write(bytes + 1, 1);
    // Each sum adds the one below it, lowest byte first. Byte 1 makes them 1, 1, 1, 1; byte 2 then
    // gives 3, 4, 5, 6.
    EXPECT_EQ(file->checksum(), 0x06050403u);
    file->write(bytes + 2, 1);
    EXPECT_EQ(file->checksum(), 353307142u);
    EXPECT_EQ(file->count(), 3u);
    EXPECT_EQ(file->tell(), 3);
    EXPECT_EQ(file->size(), 3);
}

TEST(ChecksumFileTest, sumsWrapModulo256AndStartFromTheSeed) {
    auto file = makeRef<ChecksumFile>(0x04030201u);
    const unsigned char bytes[] = {0xFF};
    file->write(bytes, 1);
    // s1 = 0x01 + 0xFF = 0x00, s2 = 0x02, s3 = 0x05, s4 = 0x09.
    EXPECT_EQ(file->checksum(), 0x09050200u);
    file->reset(0xAABBCCDDu);
    EXPECT_EQ(file->checksum(), 0xAABBCCDDu);
    // reset replaces the sums but leaves the byte count.
    EXPECT_EQ(file->count(), 1u);
}

TEST(ChecksumFileTest, isWriteOnlyAndCannotSeek) {
    auto file = makeRef<ChecksumFile>();
    char out[1];
    EXPECT_EQ(file->read(out, 1), -1);
    EXPECT_EQ(file->seek(0), -1);
    EXPECT_EQ(file->seekRelative(0), -1);
    EXPECT_EQ(file->seekFromEnd(0), -1);
    EXPECT_EQ(file->flush(), 0);
    EXPECT_EQ(file->className(), "ChecksumFile");
}

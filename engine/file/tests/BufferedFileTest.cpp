/*
 * Exercises BufferedFile over a RecordingFile, which keeps the bytes it receives and the sizes of
 * the reads and writes made on it, so the tests can check grouping as well as content. A case
 * passes the inner file and a window size to open, moves bytes through the buffer, then compares
 * with the inner file. Written bytes may stay in the window until a flush or close, so the inner
 * content is compared only after close. The last cases cover failing inner writes, refused opens
 * and the reference held on the inner file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/file/BufferedFile.h"
#include "engine/file/tests/RecordingFile.h"
#include "engine/object/Ref.h"

namespace {

// The period 23 shares no factor with the power-of-two windows used below, so bytes one window
// apart differ and a window stored or read at the wrong offset shows up.
std::string pattern(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>('a' + i % 23);
    return bytes;
}

}  // namespace

TEST(BufferedFileTest, oneByteWritesReachTheInnerFileInWholeWindows) {
    auto inner = makeRef<filetest::RecordingFile>();
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 4096));
    const std::string bytes = pattern(10000);
    for (char c : bytes) ASSERT_EQ(buffered->write(&c, 1), 1);
    // 10000 is 2 * 4096 + 1808, so two full windows have gone out and 1808 bytes wait for close.
    EXPECT_EQ(inner->writeSizes, (std::vector<std::int32_t>{4096, 4096}));
    EXPECT_EQ(buffered->heldBytes(), 1808);
    EXPECT_EQ(inner->seeks, 0);
    EXPECT_TRUE(buffered->close());
    EXPECT_EQ(inner->writeSizes, (std::vector<std::int32_t>{4096, 4096, 1808}));
    EXPECT_EQ(inner->bytes(), bytes);
}

TEST(BufferedFileTest, flushTwiceWritesTheHeldBytesOnce) {
    auto inner = makeRef<filetest::RecordingFile>();
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 64));
    buffered->write("hello", 5);
    EXPECT_EQ(buffered->flush(), 0);
    // The first flush leaves nothing pending, so the second must not send "hello" again, and the
    // "!" that follows still lands at offset 5.
    EXPECT_EQ(buffered->flush(), 0);
    buffered->write("!", 1);
    buffered->close();
    EXPECT_EQ(inner->bytes(), "hello!");
}

TEST(BufferedFileTest, sizeCountsWrittenBytesStillHeld) {
    auto inner = makeRef<filetest::RecordingFile>();
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 64));
    buffered->write("abcdef", 6);
    EXPECT_EQ(buffered->size(), 6);
    // The inner file need not have seen the six bytes yet, so the end is counted from the buffered
    // size: 6 - 2 = 4.
    EXPECT_EQ(buffered->seekFromEnd(-2), 4);
}

TEST(BufferedFileTest, writesAfterASeekBackLandWhereSought) {
    auto inner = makeRef<filetest::RecordingFile>();
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 8));
    const std::string bytes = pattern(30);
    buffered->write(bytes.data(), 30);
    // 30 bytes are three windows of 8 and a tail of 6. Moving away must not lose that tail, nor
    // let it land at the new position.
    buffered->seek(2);
    buffered->write("XY", 2);
    buffered->seek(30);
    buffered->write("!", 1);
    ASSERT_TRUE(buffered->close());
    std::string expected = bytes + "!";
    expected[2] = 'X';
    expected[3] = 'Y';
    EXPECT_EQ(inner->bytes(), expected);
}

TEST(BufferedFileTest, readsFillWholeWindowsAndFollowSeeks) {
    const std::string bytes = pattern(10000);
    auto inner = makeRef<filetest::RecordingFile>(bytes);
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 4096));
    std::string got;
    char c;
    while (buffered->read(&c, 1) == 1) got += c;
    EXPECT_EQ(got, bytes);
    // The final 0 is the inner read that finds the end. It makes the buffered read answer 0, which
    // ends the loop.
    EXPECT_EQ(inner->readSizes, (std::vector<std::int32_t>{4096, 4096, 1808, 0}));

    EXPECT_EQ(buffered->seek(5000), 5000);
    char out[10];
    ASSERT_EQ(buffered->read(out, 10), 10);
    EXPECT_EQ(std::string(out, 10), bytes.substr(5000, 10));
    // The ten bytes just read leave the position at 5010, and 5010 - 20 = 4990.
    ASSERT_EQ(buffered->seekRelative(-20), 4990);
    ASSERT_EQ(buffered->read(out, 10), 10);
    EXPECT_EQ(std::string(out, 10), bytes.substr(4990, 10));
}

TEST(BufferedFileTest, aReadLargerThanTheWindowCrossesWindows) {
    const std::string bytes = pattern(100);
    auto inner = makeRef<filetest::RecordingFile>(bytes);
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 16));
    std::string out(150, '\0');
    // Running into the end gives a short count, not -1: six windows of 16 plus 4 bytes make the
    // 100.
    EXPECT_EQ(buffered->read(out.data(), 150), 100);
    EXPECT_EQ(out.substr(0, 100), bytes);
}

TEST(BufferedFileTest, readsAfterWritesSeeTheWrittenBytes) {
    auto inner = makeRef<filetest::RecordingFile>();
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 8));
    const std::string bytes = pattern(20);
    buffered->write(bytes.data(), 20);
    // The last 4 of the 20 bytes fill no window of 8, so switching from writing to reading must
    // keep them readable.
    buffered->seek(0);
    std::string out(20, '\0');
    EXPECT_EQ(buffered->read(out.data(), 20), 20);
    EXPECT_EQ(out, bytes);
}

TEST(BufferedFileTest, positionsAreOffsetsFromTheBase) {
    auto inner = makeRef<filetest::RecordingFile>("0123456789");
    // The inner position at open becomes offset 0 of the buffered file. Its size is then 10 - 4 =
    // 6, and seek(5) means inner offset 9, where one byte is left.
    inner->seek(4);
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 4));
    char out[3];
    ASSERT_EQ(buffered->read(out, 3), 3);
    EXPECT_EQ(std::string(out, 3), "456");
    EXPECT_EQ(buffered->size(), 6);
    buffered->seek(5);
    EXPECT_EQ(buffered->read(out, 3), 1);
    EXPECT_EQ(out[0], '9');
}

TEST(BufferedFileTest, aFailingInnerWriteIsReported) {
    auto inner = makeRef<filetest::RecordingFile>();
    inner->failWritesAfter = 0;
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(inner.get(), 4));
    // Two bytes fit in the window of 4, so this succeeds although the inner file takes no writes.
    // The next four overflow the window, and only then can the failure be answered.
    EXPECT_EQ(buffered->write("ab", 2), 2);
    EXPECT_EQ(buffered->write("cdef", 4), -1);
    buffered->write("x", 1);
    EXPECT_FALSE(buffered->close());
}

TEST(BufferedFileTest, closedOrRefusedAnswersFailure) {
    auto buffered = makeRef<BufferedFile>();
    char out[2];
    EXPECT_EQ(buffered->read(out, 2), -1);
    EXPECT_EQ(buffered->write("a", 1), -1);
    EXPECT_EQ(buffered->seek(0), -1);
    EXPECT_EQ(buffered->size(), -1);
    EXPECT_EQ(buffered->flush(), -1);
    // Unlike the other calls on a closed file, tell answers 0 and not -1.
    EXPECT_EQ(buffered->tell(), 0);
    auto inner = makeRef<filetest::RecordingFile>();
    EXPECT_FALSE(buffered->open(nullptr, 4096));
    EXPECT_FALSE(buffered->open(inner.get(), 0));
    // A refused open keeps no reference, so the count is just the test's own.
    EXPECT_EQ(inner->refCount(), 1);
    ASSERT_TRUE(buffered->open(inner.get(), 16));
    EXPECT_EQ(inner->refCount(), 2);
    // Destroying the file without a close must also release the inner file.
    buffered.reset();
    EXPECT_EQ(inner->refCount(), 1);
}

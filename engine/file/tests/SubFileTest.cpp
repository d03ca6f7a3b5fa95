/*
 * Checks SubFile, a window onto part of another file. The window begins where the inner file
 * stands when open is called, so each test seeks the inner file first; after that, positions count
 * from the window's start, and reads and writes are cut at its end. The inner file is shared and
 * held by reference until close.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/file/RamFile.h"
#include "engine/file/SubFile.h"
#include "engine/file/tests/RecordingFile.h"
#include "engine/object/Ref.h"

namespace {

// Each byte's value is its own offset, so the bytes read show where in the inner file they came
// from; counts up to 256 keep the values distinct.
std::string numbered(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// A failed read gives an empty string, just like the end of the range, so tests that must tell -1
// from 0 call read directly.
std::string readAll(File& file, std::int32_t count) {
    std::string out(static_cast<std::size_t>(count), '\0');
    const std::int32_t got = file.read(out.data(), count);
    out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return out;
}

}  // namespace

TEST(SubFileTest, positionsCountFromWhereTheInnerFileStood) {
    auto inner = makeRef<filetest::RecordingFile>(numbered(200));
    inner->seek(100);
    auto sub = makeRef<SubFile>();
    ASSERT_TRUE(sub->open(inner.get(), 20));
    EXPECT_EQ(sub->tell(), 0);
    EXPECT_EQ(inner->tell(), 100);
    EXPECT_EQ(sub->seekFromEnd(0), 20);
    // Seeking the window moves the inner file too: 100 + 20 = 120.
    EXPECT_EQ(inner->tell(), 120);
    EXPECT_EQ(sub->size(), 20);
    EXPECT_EQ(sub->seek(5), 5);
    EXPECT_EQ(sub->seekRelative(3), 8);
    EXPECT_EQ(sub->seekRelative(-9), -1);
    EXPECT_EQ(sub->tell(), 8);
    EXPECT_EQ(sub->className(), "SubFile");
}

TEST(SubFileTest, startOffsetsTheFirstRead) {
    auto inner = makeRef<filetest::RecordingFile>(numbered(50));
    inner->seek(10);
    auto sub = makeRef<SubFile>();
    ASSERT_TRUE(sub->open(inner.get(), 20, 4));
    EXPECT_EQ(sub->tell(), 4);
    // The window begins at 10 and the start offset is 4, so the first bytes are 14 and 15.
    EXPECT_EQ(readAll(*sub, 2), std::string("\x0e\x0f"));
}

TEST(SubFileTest, readsStopAtTheEndOfTheRange) {
    auto inner = makeRef<filetest::RecordingFile>(numbered(100));
    inner->seek(30);
    auto sub = makeRef<SubFile>();
    ASSERT_TRUE(sub->open(inner.get(), 10));
    EXPECT_EQ(readAll(*sub, 50), numbered(40).substr(30));
    EXPECT_EQ(readAll(*sub, 50), "");
    // Inner offset 30 + 15 = 45 does hold data, but it lies outside the ten-byte window, so the
    // read must give nothing.
    sub->seek(15);
    EXPECT_EQ(readAll(*sub, 5), "");
}

TEST(SubFileTest, writesStayInsideTheRange) {
    auto inner = makeRef<filetest::RecordingFile>(std::string(10, '.'));
    inner->seek(2);
    auto sub = makeRef<SubFile>();
    ASSERT_TRUE(sub->open(inner.get(), 4));
    EXPECT_EQ(sub->write("ABCDEF", 6), 4);
    EXPECT_EQ(inner->bytes(), "..ABCD....");
}

TEST(SubFileTest, twoSubFilesOverOneFileReadTheirOwnBytesWhenInterleaved) {
    const std::string bytes = numbered(120);
    auto inner = makeRef<RamFile>();
    // The RamFile reads straight from this string's storage, so bytes must outlive it and stay
    // unchanged.
    ASSERT_TRUE(inner->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size())));
    auto first = makeRef<SubFile>();
    auto second = makeRef<SubFile>();
    inner->seek(10);
    ASSERT_TRUE(first->open(inner.get(), 30));
    inner->seek(70);
    ASSERT_TRUE(second->open(inner.get(), 30));

    std::string fromFirst, fromSecond;
    for (int i = 0; i < 6; ++i) {
        fromFirst += readAll(*first, 5);
        fromSecond += readAll(*second, 5);
        // Someone else moving the inner file does not disturb either.
        inner->seek(0);
    }
    EXPECT_EQ(fromFirst, bytes.substr(10, 30));
    EXPECT_EQ(fromSecond, bytes.substr(70, 30));
}

TEST(SubFileTest, closedOrUnopenedAnswersFailure) {
    auto sub = makeRef<SubFile>();
    char out[4];
    // Without an inner file a read answers -1, not the 0 that marks the end of a range, while tell
    // and size still answer 0.
    EXPECT_EQ(sub->read(out, 4), -1);
    EXPECT_EQ(sub->write("a", 1), -1);
    EXPECT_EQ(sub->seek(0), -1);
    EXPECT_EQ(sub->flush(), -1);
    EXPECT_EQ(sub->tell(), 0);
    EXPECT_EQ(sub->size(), 0);
    EXPECT_FALSE(sub->open(nullptr, 10));
}

TEST(SubFileTest, holdsItsInnerFileUntilClosed) {
    auto inner = makeRef<filetest::RecordingFile>(numbered(10));
    auto sub = makeRef<SubFile>();
    ASSERT_TRUE(sub->open(inner.get(), 5));
    EXPECT_EQ(inner->refCount(), 2);
    sub->close();
    EXPECT_EQ(inner->refCount(), 1);
    EXPECT_EQ(sub->tell(), 0);
    EXPECT_EQ(sub->size(), 0);
}

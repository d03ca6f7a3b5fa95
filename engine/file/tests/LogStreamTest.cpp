/*
 * Checks the process-wide current log file: whatever setLogStream is given receives plain log
 * writes and reported warnings alike, and null brings back the DebugFile instance on standard
 * output. Ownership is followed through refCount, since the stream keeps a reference of its own.
 */
#include <gtest/gtest.h>

#include "engine/file/BufferedFile.h"
#include "engine/file/LogStream.h"
#include "engine/file/StringFile.h"
#include "engine/file/tests/RecordingFile.h"
#include "engine/object/Ref.h"
#include "engine/report/ErrorReporter.h"
#include "engine/report/LogStream.h"

class LogStreamTest : public ::testing::Test {
protected:
    // The current file outlives a test body, so clearing it here drops the stream's reference and
    // keeps a later test from writing into this one's file.
    void TearDown() override { setLogStream(nullptr); }
};

TEST_F(LogStreamTest, standardOutputUntilAFileIsSet) {
    EXPECT_EQ(getLogStream(), &DebugFile::instance());
    EXPECT_EQ(getLogStream()->className(), "DebugFile");
}

TEST_F(LogStreamTest, aSetFileIsRetainedAndReceivesLogWrites) {
    auto file = makeRef<StringFile>();
    setLogStream(file.get());
    EXPECT_EQ(getLogStream(), file.get());
    EXPECT_EQ(file->refCount(), 2);
    logStreamWrite("one ");
    reportWarning("file/test", 12, "two %d", 2);
    EXPECT_EQ(file->text(), "one file/test(12): warning: two 2\n");

    setLogStream(nullptr);
    EXPECT_EQ(file->refCount(), 1);
    EXPECT_EQ(getLogStream(), &DebugFile::instance());
    testing::internal::CaptureStdout();
    logStreamWrite("back");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "back");
    EXPECT_EQ(file->text(), "one file/test(12): warning: two 2\n");
}

TEST_F(LogStreamTest, replacingTheFileReleasesThePreviousOne) {
    auto first = makeRef<StringFile>();
    auto second = makeRef<StringFile>();
    setLogStream(first.get());
    setLogStream(second.get());
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(second->refCount(), 2);
    // Setting the current file again must not add a reference: the count stays at 2, one for the
    // local Ref and one for the stream.
    setLogStream(second.get());
    EXPECT_EQ(second->refCount(), 2);
    logStreamWrite("x");
    EXPECT_EQ(first->text(), "");
    EXPECT_EQ(second->text(), "x");
}

TEST_F(LogStreamTest, theDebugFileWritesToStandardOutputAndSurvivesReleases) {
    DebugFile& file = DebugFile::instance();
    testing::internal::CaptureStdout();
    EXPECT_EQ(file.write("abc", 3), 3);
    EXPECT_EQ(file.printf("%d", 7), 1);
    file.flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc7");
    setLogStream(&file);
    setLogStream(nullptr);
    EXPECT_GE(file.refCount(), 1);
    EXPECT_EQ(file.size(), 0);
    EXPECT_EQ(file.tell(), 0);
}

TEST_F(LogStreamTest, eachLineReachesTheFileBehindABuffer) {
    auto disk = makeRef<filetest::RecordingFile>();
    auto buffered = makeRef<BufferedFile>();
    ASSERT_TRUE(buffered->open(disk.get(), 4096));
    setLogStream(buffered.get());
    logStreamWrite("line\n");
    // Five bytes are far below the 4096-byte window and the test never flushes, so they arrive
    // here only if the log write pushes a finished line through.
    EXPECT_EQ(disk->bytes(), "line\n");
}

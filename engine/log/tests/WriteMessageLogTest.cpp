/*
 * Runs writeMessageLog against a temporary drive C and reads the resulting file back. Each test
 * starts with an empty log and a reset file manager. The tests that expect a file set a search
 * path first; the last one sets none and expects no file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/filemanager/FileManager.h"
#include "engine/log/MessageLog.h"
#include "tests/support/TempDrive.h"

namespace {

// Drive C at a fresh folder; the file manager over an unrelated search path.
class WriteMessageLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetMessageLogForTests();
        fileManager().resetForTests();
    }
    void TearDown() override {
        resetMessageLogForTests();
        fileManager().resetForTests();
    }

    // Both folders are built before SetUp and destroyed after TearDown, so they outlast the file
    // manager's use of them.
    testsupport::TempDrive drive;
    testsupport::TempDir elsewhere;
};

TEST_F(WriteMessageLogTest, writesTheStoredTextsToQelLogOnDriveC) {
    fileManager().setSearchPath(String(elsewhere.path().c_str()));
    // These 48 characters outnumber the 25 bytes written below, so any left over would show in the
    // comparison.
    drive.write("qel_log.txt", "an older, longer log that must be truncated away");
    for (const char* text : {"first\n", "", "second", "third\r\n", "\n"}) addLogMessage(String(text));
    writeMessageLog();
    EXPECT_EQ(drive.read("qel_log.txt"), "first\r\nsecond\r\nthird\r\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "qel_log.txt"));
}

TEST_F(WriteMessageLogTest, anEmptyLogLeavesAnEmptyFile) {
    fileManager().setSearchPath(String(elsewhere.path().c_str()));
    writeMessageLog();
    EXPECT_EQ(drive.read("qel_log.txt"), "");
}

TEST_F(WriteMessageLogTest, withoutDevicesNothingIsWritten) {
    addLogMessage(String("lost"));
    writeMessageLog();
    EXPECT_FALSE(drive.exists("qel_log.txt"));
}

}  // namespace

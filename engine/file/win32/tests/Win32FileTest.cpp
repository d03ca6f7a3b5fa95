/*
 * Exercises Win32File and Win32MmapFile on real files in a temporary folder. Win32File takes over
 * an opened descriptor and passes reads, writes and seeks on to it; Win32MmapFile takes one only
 * when its open succeeds. Results are checked through the file object and, for writes, by reading
 * the folder again.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/file/win32/Win32File.h"
#include "engine/file/win32/Win32MmapFile.h"
#include "engine/object/Ref.h"
#include "platform/fs/Fs.h"
#include "tests/support/TempDir.h"
#include "tests/support/WarningCapture.h"

namespace {

// A failed open is recorded but does not stop the test, so the caller goes on with the descriptor
// as it is.
platform::FileDescriptor openHost(const testsupport::TempDir& dir, const char* name, platform::OpenMode mode) {
    platform::FileDescriptor descriptor;
    EXPECT_TRUE(descriptor.open((dir.path() / name).string(), mode));
    return descriptor;
}

TEST(Win32FileTest, readsWritesAndSeeksOnTheDescriptor) {
    testsupport::TempDir dir;
    const auto file = makeRef<Win32File>(openHost(dir, "f.bin", platform::OpenMode::ReadWriteNew));
    EXPECT_EQ(file->write("0123456789", 10), 10);
    EXPECT_EQ(file->size(), 10);
    EXPECT_EQ(file->tell(), 10);
    EXPECT_EQ(file->seek(2), 2);
    char buffer[4] = {};
    EXPECT_EQ(file->read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    // The read of 3 bytes from 2 left the position at 5, and 5 - 4 = 1.
    EXPECT_EQ(file->seekRelative(-4), 1);
    EXPECT_EQ(file->seekFromEnd(-1), 9);
    // From position 9 of 10 just one byte is left, so a read of 4 comes back short, and the next
    // answers 0 for the end.
    EXPECT_EQ(file->read(buffer, 4), 1);
    EXPECT_EQ(file->read(buffer, 4), 0);
    // A refused seek answers -1 and must leave the position alone; tell() below still gives the 10
    // reached by the last read.
    EXPECT_EQ(file->seek(-1), -1);
    EXPECT_EQ(file->seekRelative(-100), -1);
    EXPECT_EQ(file->seekFromEnd(INT32_MAX), -1);
    EXPECT_EQ(file->tell(), 10);
    EXPECT_EQ(file->read(buffer, -1), -1);
    EXPECT_EQ(file->flush(), 0);
    EXPECT_EQ(dir.read("f.bin"), "0123456789");
}

TEST(Win32FileTest, aReadOnlyDescriptorRefusesWrites) {
    testsupport::TempDir dir;
    dir.write("r.txt", "abc");
    const auto file = makeRef<Win32File>(openHost(dir, "r.txt", platform::OpenMode::Read));
    EXPECT_EQ(file->write("x", 1), -1);
    EXPECT_EQ(dir.read("r.txt"), "abc");
}

TEST(Win32MmapFileTest, keepsTheDescriptorOnlyOnSuccess) {
    testsupport::TempDir dir;
    dir.write("m.bin", "mapped bytes");
    platform::FileDescriptor descriptor = openHost(dir, "m.bin", platform::OpenMode::Read);
    const auto file = makeRef<Win32MmapFile>();
    {
        testsupport::WarningCapture warnings;
        EXPECT_FALSE(file->open(descriptor, 4));  // append must never be served by a read-only view
        EXPECT_TRUE(warnings.contains("Memory mapped write currently unsupported"));
    }
    // The refused open left the descriptor with the caller, which is why the same one can be
    // passed again.
    EXPECT_TRUE(descriptor.isOpen());
    ASSERT_TRUE(file->open(descriptor, 1));
    EXPECT_FALSE(descriptor.isOpen());
    EXPECT_TRUE(file->isMapped());
    EXPECT_EQ(file->size(), 12);
    char buffer[6] = {};
    EXPECT_EQ(file->read(buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "mapped");
    file->close();
    EXPECT_FALSE(file->isMapped());
    EXPECT_EQ(file->size(), 0);

    testsupport::WarningCapture warnings;
    platform::FileDescriptor closed;
    EXPECT_FALSE(file->open(closed, 1));
    EXPECT_TRUE(warnings.contains("_getOsfhandle() failed"));
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/file/BufferedFile.h"
#include "engine/file/win32/Win32File.h"
#include "engine/file/win32/Win32FileDevice.h"
#include "engine/file/win32/Win32MmapFile.h"
#include "engine/object/Ref.h"
#include "platform/fs/Fs.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

namespace fs = std::filesystem;

std::string text(const String& s) { return std::string(s.c_str(), s.length()); }

std::vector<std::string> texts(const std::vector<String>& list) {
    std::vector<std::string> out;
    for (const String& s : list) out.push_back(text(s));
    return out;
}

// Drive C at a fresh folder, and a device rooted at its "core" folder.
class Win32FileDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { drive.write("core/readme.txt", "hello"); }

    String root() const { return String((drive.path() / "core").c_str()); }
    Ref<File> open(const char* path, std::int32_t mode) { return Ref<File>::adopt(device->open(String(path), mode)); }

    testsupport::TempDrive drive;
    Ref<Win32FileDevice> device = makeRef<Win32FileDevice>(root());
};

TEST(Win32FileDeviceResolveTest, rootGetsItsSeparatorAndAbsolutePathsBypassIt) {
    const struct {
        const char* root;
        const char* path;
        const char* resolved;
    } cases[] = {
        {"d:/game/core", "gui/x.png", "d:/game/core/gui/x.png"},
        {"d:/game/core", "/c:/qel.cfg", "c:/qel.cfg"},
        {"d:/game/core/", "\\data\\x", "data\\x"},
        {"d:\\game\\core\\", "a.txt", "d:\\game\\core\\a.txt"},
        {"", "a.txt", "a.txt"},
    };
    for (const auto& c : cases) {
        const Win32FileDevice device{String(c.root)};
        EXPECT_EQ(text(device.resolve(String(c.path))), c.resolved) << c.root << " " << c.path;
    }
    EXPECT_EQ(text(Win32FileDevice(String("d:/game/core")).root()), "d:/game/core/");
    EXPECT_EQ(text(Win32FileDevice(String("")).root()), "");
}

TEST(Win32FileDeviceDriveTest, aDriveRootServesRelativeAndDrivePaths) {
    testsupport::TempDrive c('C');
    testsupport::TempDrive d('D');
    d.write("game/core/gui/x.png", "png");
    c.write("qel.cfg", "cfg");
    const auto device = makeRef<Win32FileDevice>(String("d:/game/core"));
    const Ref<File> relative = Ref<File>::adopt(device->open(String("gui/x.png"), 1));
    ASSERT_TRUE(relative);
    EXPECT_EQ(testsupport::readRest(*relative), "png");
    const Ref<File> absolute = Ref<File>::adopt(device->open(String("/c:/qel.cfg"), 1));
    ASSERT_TRUE(absolute);
    EXPECT_EQ(testsupport::readRest(*absolute), "cfg");
    // Also as "/C:\" and as a bare drive path: never a folder named "c:".
    EXPECT_TRUE(device->exists(String("/C:\\QEL.CFG")));
    EXPECT_TRUE(device->exists(String("c:/qel.cfg")));
    EXPECT_FALSE(fs::exists(d.path() / "game/core/c:"));
}

TEST_F(Win32FileDeviceTest, writesToDriveCLandInItsFolder) {
    {
        const Ref<File> file = open("/c:/qel_log.txt", 2);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write("log", 3), 3);
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(drive.read("qel_log.txt"), "log");
    EXPECT_FALSE(fs::exists(drive.path() / "core/c:"));
    EXPECT_FALSE(fs::exists(fs::current_path() / "c:"));
}

TEST_F(Win32FileDeviceTest, openModesReadWriteAndAppend) {
    {
        const Ref<File> file = open("readme.txt", 1);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->className(), "BufferedFile");
        EXPECT_EQ(testsupport::readRest(*file), "hello");
        // The window takes the byte; the disk refuses it when it is passed on.
        file->write("x", 1);
        EXPECT_EQ(file->flush(), -1);
    }
    EXPECT_EQ(drive.read("core/readme.txt"), "hello");
    {
        const Ref<File> file = open("new.txt", 2);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write("abc", 3), 3);
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(drive.read("core/new.txt"), "abc");
    {
        const Ref<File> file = open("new.txt", 2);  // truncates
        ASSERT_TRUE(file);
        EXPECT_EQ(file->write("z", 1), 1);
        EXPECT_TRUE(file->commit());
    }
    EXPECT_EQ(drive.read("core/new.txt"), "z");
    for (const std::int32_t mode : {4, 6}) {
        const Ref<File> file = open("new.txt", mode);
        ASSERT_TRUE(file) << mode;
        EXPECT_EQ(file->write("+", 1), 1);
    }
    EXPECT_EQ(drive.read("core/new.txt"), "z++");
    {
        const Ref<File> file = open("readme.txt", 3);  // read and write, truncated
        ASSERT_TRUE(file);
        EXPECT_EQ(file->size(), 0);
        EXPECT_EQ(file->write("again", 5), 5);
        EXPECT_EQ(file->seek(0), 0);
        EXPECT_EQ(testsupport::readRest(*file), "again");
    }
    const fs::perms perms = fs::status(drive.path() / "core/new.txt").permissions();
    EXPECT_NE(perms & fs::perms::owner_read, fs::perms::none);
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(Win32FileDeviceTest, badModesAreRefusedWithAWarningAndMissingFilesSilently) {
    for (const std::int32_t mode : {0, 5, 7, 8, 13, 15, 16, 17, -1, -7}) {
        testsupport::WarningCapture warnings;
        EXPECT_FALSE(open("readme.txt", mode)) << mode;
        EXPECT_EQ(warnings.count(), 1u) << mode;
        EXPECT_TRUE(warnings.contains("Bad open flags")) << mode;
    }
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(open("missing.txt", 1));
    EXPECT_FALSE(open("missing.txt", 9));
    EXPECT_FALSE(open("nofolder/x.txt", 2));
    EXPECT_FALSE(open("", 1));
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_FALSE(fs::exists(drive.path() / "core/missing.txt"));
}

TEST_F(Win32FileDeviceTest, modeNineMapsFilesUpToTenMebibytes) {
    std::string bytes(1 << 20, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    drive.write("core/one.bin", bytes);
    testsupport::WarningCapture warnings;
    const Ref<File> file = open("one.bin", 9);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->className(), "Win32MmapFile");
    EXPECT_EQ(file->size(), 1 << 20);
    EXPECT_EQ(testsupport::readRest(*file), bytes);
    EXPECT_EQ(file->write("x", 1), -1);
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(Win32FileDeviceTest, modeNineFallsBackSilentlyAboveTenMebibytes) {
    const fs::path big = drive.path() / "core/big.bin";
    drive.write("core/big.bin", "");
    fs::resize_file(big, 20u << 20);  // sparse: costs no disk
    const fs::path edge = drive.path() / "core/edge.bin";
    drive.write("core/edge.bin", "");
    fs::resize_file(edge, 10u << 20);
    testsupport::WarningCapture warnings;
    const Ref<File> file = open("big.bin", 9);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->className(), "BufferedFile");
    EXPECT_EQ(file->size(), 20 << 20);
    const Ref<File> exactly = open("edge.bin", 9);
    ASSERT_TRUE(exactly);
    EXPECT_EQ(exactly->className(), "Win32MmapFile");
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(Win32FileDeviceTest, modeNineOnAnEmptyFileWarnsAndBuffers) {
    drive.write("core/empty.bin", "");
    testsupport::WarningCapture warnings;
    const Ref<File> file = open("empty.bin", 9);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->className(), "BufferedFile");
    EXPECT_EQ(file->size(), 0);
    EXPECT_EQ(warnings.count(), 1u);
    EXPECT_TRUE(warnings.contains("Failed CreateFileMapping()"));
}

TEST_F(Win32FileDeviceTest, writingModesWithTheMapFlagWarnAndStillWrite) {
    const struct {
        std::int32_t mode;
        const char* expected;
    } cases[] = {{10, "w"}, {11, "w"}, {12, "hellow"}, {14, "hellow"}};
    for (const auto& c : cases) {
        drive.write("core/w.txt", "hello");
        testsupport::WarningCapture warnings;
        {
            const Ref<File> file = open("w.txt", c.mode);
            ASSERT_TRUE(file) << c.mode;
            EXPECT_EQ(file->className(), "BufferedFile") << c.mode;
            EXPECT_EQ(file->write("w", 1), 1) << c.mode;
            EXPECT_TRUE(file->commit()) << c.mode;
        }
        EXPECT_EQ(drive.read("core/w.txt"), c.expected) << c.mode;
        EXPECT_EQ(warnings.count(), 1u) << c.mode;
        EXPECT_TRUE(warnings.contains("Memory mapped write currently unsupported")) << c.mode;
    }
}

TEST_F(Win32FileDeviceTest, namesAreFoundWithoutRegardToCaseAndWritesReuseTheCase) {
    drive.write("core/Data/Gui/Title.PNG", "title");
    const Ref<File> file = open("data/gui/title.png", 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(testsupport::readRest(*file), "title");
    EXPECT_TRUE(device->exists(String("DATA\\GUI\\TITLE.PNG")));
    FileInfo info;
    EXPECT_TRUE(device->stat(String("dAtA/gUi"), info));
    EXPECT_TRUE(info.isFolder());
    {
        const Ref<File> written = open("DATA/GUI/New.txt", 2);
        ASSERT_TRUE(written);
        EXPECT_EQ(written->write("n", 1), 1);
        EXPECT_TRUE(written->commit());
    }
    EXPECT_EQ(drive.read("core/Data/Gui/New.txt"), "n");
    EXPECT_FALSE(fs::exists(drive.path() / "core/DATA"));
    EXPECT_TRUE(device->makeFolder(String("data/NewFolder")));
    EXPECT_TRUE(fs::is_directory(drive.path() / "core/Data/NewFolder"));
}

TEST_F(Win32FileDeviceTest, pathsClimbingAboveTheRootAreRefused) {
    drive.write("secret.txt", "secret");
    drive.write("core/sub/x.txt", "x");
    for (const char* path : {"../secret.txt", "sub/../../secret.txt", "..\\secret.txt", "/c:/../secret.txt"}) {
        EXPECT_FALSE(open(path, 1)) << path;
        EXPECT_FALSE(open(path, 2)) << path;
        EXPECT_FALSE(device->exists(String(path))) << path;
        FileInfo info;
        EXPECT_FALSE(device->stat(String(path), info)) << path;
        EXPECT_FALSE(device->remove(String(path))) << path;
        String out("untouched");
        EXPECT_FALSE(device->fullPath(String(path), out, false)) << path;
        EXPECT_EQ(text(out), path);
    }
    EXPECT_FALSE(device->makeFolder(String("../escaped")));
    EXPECT_FALSE(fs::exists(drive.path() / "escaped"));
    EXPECT_EQ(drive.read("secret.txt"), "secret");
    // Going down and back up within the root is fine.
    const Ref<File> file = open("sub/../sub/x.txt", 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(testsupport::readRest(*file), "x");
}

TEST_F(Win32FileDeviceTest, listingSlashGivesTheMappedDrivesAsFolders) {
    testsupport::TempDrive d('D');
    FolderListing listing;
    listing.add(String("before"), FileInfo());
    ASSERT_TRUE(device->getFolder(String("/"), listing, String()));
    std::vector<std::string> expected = {"before"};
    for (const platform::DriveInfo& drive : platform::drives()) expected.push_back(std::string(1, drive.letter) + ":");
    EXPECT_EQ(texts(listing.names), expected);
    EXPECT_EQ(std::vector<std::string>(expected.begin() + 1, expected.end()), texts(listing.folders));
    ASSERT_EQ(listing.infos.size(), expected.size());
    for (std::size_t i = 1; i < listing.infos.size(); ++i) {
        EXPECT_EQ(listing.infos[i].flags, FileInfo::kDriveFixed);
        EXPECT_EQ(listing.infos[i].modified, 0);
    }
    EXPECT_NE(std::find(expected.begin(), expected.end(), "C:"), expected.end());
    EXPECT_NE(std::find(expected.begin(), expected.end(), "D:"), expected.end());
    FolderListing backslash;
    EXPECT_TRUE(device->getFolder(String("\\"), backslash, String()));
    EXPECT_EQ(texts(backslash.names), std::vector<std::string>(expected.begin() + 1, expected.end()));
}

TEST_F(Win32FileDeviceTest, listingAFolderSortsIgnoringCaseAndMarksFolders) {
    drive.write("core/list/b.QEL", "1");
    drive.write("core/list/A.qel", "2");
    drive.write("core/list/c.txt", "3");
    drive.write("core/list/Sub/inner.txt", "4");
    fs::create_symlink(drive.path() / "core/list/Sub", drive.path() / "core/list/link");
    FolderListing listing;
    ASSERT_TRUE(device->getFolder(String("LIST"), listing, String()));
    EXPECT_EQ(texts(listing.names), (std::vector<std::string>{"A.qel", "b.QEL", "c.txt", "link", "Sub"}));
    EXPECT_EQ(texts(listing.folders), (std::vector<std::string>{"Sub"}));
    EXPECT_EQ(listing.infos[4].flags, FileInfo::kFolder);
    EXPECT_EQ(listing.infos[3].flags, 0u);  // a link is never walked into
    EXPECT_GT(listing.infos[0].modified, 0);

    FolderListing archives;
    ASSERT_TRUE(device->getFolder(String("list/"), archives, String("*.qel")));
    EXPECT_EQ(texts(archives.names), (std::vector<std::string>{"A.qel", "b.QEL"}));
    EXPECT_FALSE(device->getFolder(String("missing"), archives, String()));
    EXPECT_FALSE(device->getFolder(String("readme.txt"), archives, String()));
    EXPECT_EQ(archives.size(), 2u);
}

TEST_F(Win32FileDeviceTest, statRemoveAndFolders) {
    FileInfo info;
    info.flags = 99;
    EXPECT_FALSE(device->stat(String("missing"), info));
    EXPECT_EQ(info.flags, 0u);
    ASSERT_TRUE(device->stat(String("readme.txt"), info));
    EXPECT_EQ(info.flags, 0u);
    EXPECT_GT(info.modified, 0);
    EXPECT_GT(info.created, 0);

    EXPECT_TRUE(device->makeFolder(String("made")));
    EXPECT_FALSE(device->makeFolder(String("made")));
    ASSERT_TRUE(device->stat(String("made"), info));
    EXPECT_EQ(info.flags, FileInfo::kFolder);
    EXPECT_TRUE(device->exists(String("made")));
    EXPECT_FALSE(device->remove(String("made")));
    EXPECT_TRUE(device->removeFolder(String("made")));
    EXPECT_FALSE(device->exists(String("made")));

    EXPECT_TRUE(device->remove(String("README.TXT")));
    EXPECT_FALSE(device->exists(String("readme.txt")));
    EXPECT_FALSE(device->remove(String("readme.txt")));
}

TEST_F(Win32FileDeviceTest, fullPathIsADrivePathInsideAMappedDrive) {
    String out("untouched");
    EXPECT_FALSE(device->fullPath(String("missing.txt"), out, true));
    EXPECT_EQ(text(out), "untouched");
    ASSERT_TRUE(device->fullPath(String("missing.txt"), out, false));
    EXPECT_EQ(text(out), "c:/core/missing.txt");
    ASSERT_TRUE(device->fullPath(String("README.txt"), out, true));
    EXPECT_EQ(text(out), "c:/core/readme.txt");
    ASSERT_TRUE(device->fullPath(String("."), out, false));
    EXPECT_EQ(text(out), "c:/core");
    ASSERT_TRUE(device->fullPath(String("/c:/"), out, true));
    EXPECT_EQ(text(out), "c:/");

    // Outside every drive the host's own absolute path.
    testsupport::TempDir elsewhere;
    elsewhere.write("x.txt", "x");
    const auto other = makeRef<Win32FileDevice>(String(elsewhere.path().c_str()));
    ASSERT_TRUE(other->fullPath(String("x.txt"), out, true));
    EXPECT_EQ(text(out), (elsewhere.path() / "x.txt").string());
}

TEST_F(Win32FileDeviceTest, filesOutliveTheirDevice) {
    Ref<File> file = open("readme.txt", 1);
    ASSERT_TRUE(file);
    device.reset();
    EXPECT_EQ(testsupport::readRest(*file), "hello");
}

TEST_F(Win32FileDeviceTest, classNames) {
    EXPECT_EQ(device->className(), "Win32FileDevice");
    EXPECT_EQ(FileDevice().className(), "FileDevice");
    platform::FileDescriptor descriptor;
    ASSERT_TRUE(descriptor.open((drive.path() / "core/readme.txt").string(), platform::OpenMode::Read));
    EXPECT_EQ(Win32File(std::move(descriptor)).className(), "Win32File");
    EXPECT_EQ(Win32MmapFile().className(), "Win32MmapFile");
}

TEST(FileDeviceTest, theBaseAnswersFailureToEverything) {
    FileDevice device;
    FileInfo info;
    FolderListing listing;
    String out("kept");
    EXPECT_EQ(device.open(String("x"), 1), nullptr);
    EXPECT_FALSE(device.remove(String("x")));
    EXPECT_FALSE(device.stat(String("x"), info));
    EXPECT_FALSE(device.makeFolder(String("x")));
    EXPECT_FALSE(device.removeFolder(String("x")));
    EXPECT_FALSE(device.getFolder(String("x"), listing, String()));
    EXPECT_FALSE(device.fullPath(String("x"), out, false));
    EXPECT_FALSE(device.exists(String("x")));
    EXPECT_EQ(text(out), "kept");
}

}  // namespace

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file/FileDevice.h"
#include "engine/file/win32/Win32File.h"
#include "engine/file/win32/Win32FileDevice.h"
#include "engine/object/Ref.h"
#include "platform/fs/Fs.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDrive.h"
#include "tests/support/WarningCapture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes past a byte limit fail as on a full disk, for the scope.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

class Win32FileSaveTest : public ::testing::Test {
protected:
    void SetUp() override { drive.write("core/save.dat", old); }

    String root() const { return String((drive.path() / "core").c_str()); }
    Ref<File> open(const char* path, std::int32_t mode) { return Ref<File>::adopt(device->open(String(path), mode)); }
    fs::path core() const { return drive.path() / "core"; }

    const std::string old = "the previous save";
    testsupport::TempDrive drive;
    Ref<Win32FileDevice> device = makeRef<Win32FileDevice>(root());
};

TEST_F(Win32FileSaveTest, aSaveReplacesTheOldFileOnlyWhenCommitted) {
    Ref<File> save = open("save.dat", 2);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->write("new bytes", 9), 9);
    EXPECT_EQ(save->flush(), 0);
    // The old file is still there, by name, for readers and listings.
    EXPECT_EQ(drive.read("core/save.dat"), old);
    {
        const Ref<File> reader = open("save.dat", 1);
        ASSERT_TRUE(reader);
        EXPECT_EQ(testsupport::readRest(*reader), old);
    }
    FolderListing listing;
    ASSERT_TRUE(device->getFolder(String(""), listing, String("*.*")));
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing.names[0], "save.dat");
    EXPECT_EQ(entriesOf(core()).size(), 2u);  // the temporary file is beside it

    EXPECT_TRUE(save->commit());
    EXPECT_EQ(drive.read("core/save.dat"), "new bytes");
    save.reset();
    EXPECT_EQ(drive.read("core/save.dat"), "new bytes");
    EXPECT_EQ(entriesOf(core()), std::vector<std::string>{"save.dat"});
}

TEST_F(Win32FileSaveTest, aSaveReleasedWithoutCommitKeepsTheOldFile) {
    // A writer that gives up half-way (its own data failed, not the disk) just lets go.
    for (const char* path : {"save.dat", "fresh.dat"}) {
        testsupport::WarningCapture warnings;
        Ref<File> save = open(path, 2);
        ASSERT_TRUE(save) << path;
        EXPECT_EQ(save->write("part of", 7), 7);
        EXPECT_EQ(save->flush(), 0);
        save.reset();
        EXPECT_EQ(drive.read("core/save.dat"), old) << path;
        EXPECT_EQ(entriesOf(core()), std::vector<std::string>{"save.dat"}) << path;
        EXPECT_TRUE(warnings.contains("previous file is kept")) << path;
    }
}

TEST_F(Win32FileSaveTest, aSaveThatCannotMakeItsTemporaryFailsAndLeavesTheOldFile) {
    testsupport::WarningCapture warnings;
    platform::injectDiskFailureForTests(1);
    const Ref<File> save = open("save.dat", 2);
    platform::injectDiskFailureForTests(0);
    EXPECT_FALSE(save) << "written in place, the old file would be cut before the new one is safe";
    EXPECT_EQ(drive.read("core/save.dat"), old);
    EXPECT_EQ(entriesOf(core()), std::vector<std::string>{"save.dat"});
    EXPECT_TRUE(warnings.contains("No space left on device")) << "the reason is told";
}

TEST_F(Win32FileSaveTest, aFailureAtAnyStepKeepsTheOldFileWhole) {
    struct Case {
        const char* name;
        const char* saved;  ///< the name the save opens
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"the file itself", "save.dat", {"save.dat"}},
        {"through a link to it", "link.dat", {"link.dat", "save.dat"}},
    };
    const std::string bytes(3 * Win32FileDevice::kBufferSize + 5, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool linked = std::string(c.saved) == "link.dat";
        if (linked) fs::create_symlink("save.dat", core() / "link.dat");
        const auto save = [&] {
            Ref<File> file = open(c.saved, 2);
            return file &&
                   file->write(bytes.data(), static_cast<std::int32_t>(bytes.size())) ==
                       static_cast<std::int32_t>(bytes.size()) &&
                   file->commit();
        };
        platform::injectDiskFailureForTests(0);
        ASSERT_TRUE(save());
        const int steps = platform::diskStepsForTests();
        EXPECT_GE(steps, 6) << "the temporary, four writes, a flush and the rename";
        for (int step = 1; step <= steps; ++step) {
            drive.write("core/save.dat", old);
            testsupport::WarningCapture warnings;
            platform::injectDiskFailureForTests(step);
            EXPECT_FALSE(save()) << step;
            platform::injectDiskFailureForTests(0);
            EXPECT_EQ(drive.read("core/save.dat"), old) << step;
            EXPECT_EQ(fs::is_symlink(core() / "link.dat"), linked) << step;
            EXPECT_EQ(entriesOf(core()), c.entries) << step;
        }
    }
}

TEST_F(Win32FileSaveTest, aNameThatJustFitsStillSavesBesideItself) {
    const std::string name(platform::kMaxNameBytes - 4, 'n');
    const std::string path = name + ".sav";
    drive.write("core/" + path, old);
    Ref<File> save = open(path.c_str(), 2);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->write("x", 1), 1);
    EXPECT_EQ(drive.read("core/" + path), old);
    EXPECT_TRUE(save->commit());
    EXPECT_EQ(drive.read("core/" + path), "x");
}

TEST_F(Win32FileSaveTest, anotherInstancesSweepJustBeforeTheRenameCannotTakeTheSave) {
    // Another instance writing into the folder sweeps the temporaries no one holds.
    Win32File::setBeforeReplaceHookForTests([this] { platform::removeStaleTemporaries(core().string()); });
    Ref<File> save = open("save.dat", 2);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->write("new bytes", 9), 9);
    const bool committed = save->commit();
    Win32File::setBeforeReplaceHookForTests(nullptr);
    EXPECT_TRUE(committed);
    EXPECT_EQ(drive.read("core/save.dat"), "new bytes");
}

TEST_F(Win32FileSaveTest, newFilesAndNamesInOtherCaseLeaveNoTemporaryFiles) {
    for (const char* path : {"fresh.txt", "SAVE.DAT", "/c:/top.txt"}) {
        const Ref<File> save = open(path, 2);
        ASSERT_TRUE(save) << path;
        EXPECT_EQ(save->write(path, 3), 3);
        EXPECT_TRUE(save->commit()) << path;
    }
    // A name differing only in case replaces the existing file, as a truncating open did.
    EXPECT_EQ(entriesOf(core()), (std::vector<std::string>{"fresh.txt", "save.dat"}));
    EXPECT_EQ(drive.read("core/fresh.txt"), "fre");
    EXPECT_EQ(drive.read("core/save.dat"), "SAV");
    EXPECT_EQ(entriesOf(drive.path()), (std::vector<std::string>{"core", "top.txt"}));
}

TEST_F(Win32FileSaveTest, aFailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
    testsupport::WarningCapture warnings;
    {
        const FileSizeLimit limit(Win32FileDevice::kBufferSize);
        Ref<File> save = open("save.dat", 2);
        ASSERT_TRUE(save);
        const std::string bytes(3 * Win32FileDevice::kBufferSize, 'x');
        save->write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        EXPECT_FALSE(save->commit());
        save.reset();
    }
    EXPECT_EQ(drive.read("core/save.dat"), old);
    EXPECT_EQ(entriesOf(core()), std::vector<std::string>{"save.dat"});
    EXPECT_TRUE(warnings.contains("failed"));
}

TEST_F(Win32FileSaveTest, aFailureOnlyAtTheLastFlushStillKeepsTheOldFile) {
    testsupport::WarningCapture warnings;
    {
        const FileSizeLimit limit(10);
        Ref<File> save = open("save.dat", 2);
        ASSERT_TRUE(save);
        // Held in the window until the release passes it on.
        EXPECT_EQ(save->write("more than ten bytes", 19), 19);
        EXPECT_FALSE(save->commit());
        save.reset();
    }
    EXPECT_EQ(drive.read("core/save.dat"), old);
    EXPECT_EQ(entriesOf(core()), std::vector<std::string>{"save.dat"});
}

TEST_F(Win32FileSaveTest, aSaveThroughALinkReplacesTheLinksTargetAndTheLinkStaysALink) {
    struct Case {
        const char* name;
        const char* target;                ///< what the link names
        const char* targetFile;            ///< where that is below the drive
        std::vector<std::string> entries;  ///< the link's folder after the save
    };
    fs::create_directories(core() / "saves");
    const Case cases[] = {
        {"beside the link", "save.dat", "core/save.dat", {"link.dat", "save.dat", "saves"}},
        {"in another folder", "saves/slot.dat", "core/saves/slot.dat", {"link.dat", "save.dat", "saves"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drive.write(c.targetFile, old);
        fs::remove(core() / "link.dat");
        fs::create_symlink(c.target, core() / "link.dat");
        {
            Ref<File> save = open("link.dat", 2);
            ASSERT_TRUE(save);
            EXPECT_EQ(save->write("through", 7), 7);
            EXPECT_EQ(save->flush(), 0);
            EXPECT_EQ(drive.read(c.targetFile), old) << "the target stays whole until the save is committed";
            EXPECT_TRUE(save->commit());
        }
        EXPECT_TRUE(fs::is_symlink(core() / "link.dat"));
        EXPECT_EQ(fs::read_symlink(core() / "link.dat"), fs::path(c.target));
        EXPECT_EQ(drive.read(c.targetFile), "through");
        EXPECT_EQ(entriesOf(core()), c.entries);
    }
}

TEST_F(Win32FileSaveTest, permissionsFollowTheUmaskForNewFilesAndAreKeptForOldOnes) {
    fs::permissions(core() / "save.dat", fs::perms(0640));
    const mode_t previous = ::umask(027);
    for (const char* path : {"save.dat", "fresh.txt"}) {
        const Ref<File> save = open(path, 2);
        ASSERT_TRUE(save) << path;
        EXPECT_EQ(save->write("x", 1), 1);
        EXPECT_TRUE(save->commit()) << path;
    }
    ::umask(previous);
    EXPECT_EQ(fs::status(core() / "save.dat").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(core() / "fresh.txt").permissions(), fs::perms(0640));
}

TEST_F(Win32FileSaveTest, aReadOnlyFileIsStillRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write anything";
    fs::permissions(core() / "save.dat", fs::perms(0444));
    EXPECT_FALSE(open("save.dat", 2));
    EXPECT_EQ(drive.read("core/save.dat"), old);
    EXPECT_EQ(entriesOf(core()), std::vector<std::string>{"save.dat"});
}

TEST_F(Win32FileSaveTest, otherModesStillWorkInPlace) {
    const Ref<File> file = open("save.dat", 3);
    ASSERT_TRUE(file);
    EXPECT_EQ(fs::file_size(core() / "save.dat"), 0u);  // truncated at once
    EXPECT_EQ(entriesOf(core()), std::vector<std::string>{"save.dat"});
}

TEST_F(Win32FileSaveTest, listingsLeaveOutTemporaryNames) {
    drive.write("core/.save.dat.qel-tmp-Ab12Cd", "partial");
    drive.write("core/.plain", "kept");
    FolderListing listing;
    ASSERT_TRUE(device->getFolder(String(""), listing, String("*.*")));
    ASSERT_EQ(listing.size(), 2u);
    EXPECT_EQ(listing.names[0], ".plain");
    EXPECT_EQ(listing.names[1], "save.dat");
}

TEST_F(Win32FileSaveTest, writingAFolderSweepsTheTemporariesACrashLeftThere) {
    drive.write("core/.old.dat.qel-tmp-Ab12Cd", "left by a crash");
    drive.write("core/sub/.deep.dat.qel-tmp-Ab12Cd", "another folder");
    Ref<File> inProgress = open("save.dat", 2);
    ASSERT_TRUE(inProgress);
    EXPECT_EQ(entriesOf(core()).size(), 3u);  // the new save's temporary is there too

    // Any write into the folder sweeps; a save still in progress keeps its file.
    for (const std::int32_t mode : {2, 3, 4, 6}) {
        drive.write("core/.old.dat.qel-tmp-Ab12Cd", "left by a crash");
        const Ref<File> other = open("other.txt", mode);
        ASSERT_TRUE(other) << mode;
        EXPECT_FALSE(fs::exists(core() / ".old.dat.qel-tmp-Ab12Cd")) << mode;
    }
    EXPECT_EQ(entriesOf(core()).size(), 4u);  // other.txt, save.dat, sub and the save in progress
    EXPECT_TRUE(fs::exists(core() / "sub/.deep.dat.qel-tmp-Ab12Cd"));
    inProgress.reset();
    EXPECT_EQ(entriesOf(core()), (std::vector<std::string>{"other.txt", "save.dat", "sub"}));

    // Reading sweeps nothing; the folder's own sweep does.
    EXPECT_TRUE(open("sub/.deep.dat.qel-tmp-Ab12Cd", 1));
    EXPECT_TRUE(fs::exists(core() / "sub/.deep.dat.qel-tmp-Ab12Cd"));
    EXPECT_EQ(device->removeStaleSaves(String("SUB")), 1);
    EXPECT_FALSE(fs::exists(core() / "sub/.deep.dat.qel-tmp-Ab12Cd"));
    EXPECT_EQ(device->removeStaleSaves(String("missing")), 0);
    EXPECT_EQ(device->removeStaleSaves(String("../..")), 0);
}

TEST(Win32FileSaveDirectTest, aSaveFileIsMarkedFailedByAFailedWrite) {
    testsupport::TempDir dir;
    const std::string target = (dir.path() / "t.bin").string();
    platform::FileDescriptor descriptor;
    std::string temporary;
    ASSERT_TRUE(descriptor.createTemporaryBeside(target, temporary));
    testsupport::WarningCapture warnings;
    {
        const Ref<Win32File> file = makeRef<Win32File>(std::move(descriptor), temporary, target);
        EXPECT_FALSE(file->saveFailed());
        EXPECT_EQ(file->write(nullptr, 3), -1);
        EXPECT_TRUE(file->saveFailed());
    }
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_EQ(warnings.count(), 1u);
}

}  // namespace

namespace {

TEST_F(Win32FileSaveTest, commitAnswersWhetherTheSaveTookItsPlace) {
    testsupport::WarningCapture warnings;
    const Ref<File> blocked = open("taken.dat", 2);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->write("abc", 3), 3);
    // A folder takes the file's place meanwhile: the rename over it fails.
    fs::create_directories(core() / "taken.dat" / "inside");
    EXPECT_FALSE(blocked->commit()) << "a save that could not replace the target has failed";
    EXPECT_TRUE(fs::is_directory(core() / "taken.dat"));

    const Ref<File> saved = open("fresh.dat", 2);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->write("abc", 3), 3);
    EXPECT_TRUE(saved->commit());
    EXPECT_TRUE(fs::exists(core() / "fresh.dat")) << "in place before the file is released";
}

}  // namespace

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/fs/Fs.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::FileDescriptor;

TEST(TemporaryFileTest, isMadeBesideThePathUnderAFreshHiddenName) {
    testsupport::TempDir dir;
    const std::string target = (dir.path() / "save.dat").string();
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
        FileDescriptor file;
        std::string temporary;
        ASSERT_TRUE(file.createTemporaryBeside(target, temporary));
        EXPECT_EQ(fs::path(temporary).parent_path(), dir.path());
        const std::string name = fs::path(temporary).filename().string();
        EXPECT_EQ(name.rfind(".save.dat.qel-tmp-", 0), 0u) << name;
        EXPECT_TRUE(platform::isTemporaryName(name)) << name;
        EXPECT_EQ(file.write("x", 1), 1);
        EXPECT_TRUE(file.flush());
        made.insert(temporary);
    }
    EXPECT_EQ(made.size(), 20u);
    EXPECT_FALSE(fs::exists(target));
}

TEST(TemporaryFileTest, takesTheTargetsPermissionsOrTheUmasksOnes) {
    testsupport::TempDir dir;
    dir.write("old.txt", "old");
    fs::permissions(dir.path() / "old.txt", fs::perms(0604));
    const mode_t previous = ::umask(077);
    FileDescriptor a;
    FileDescriptor b;
    std::string forOld;
    std::string forNew;
    const bool madeA = a.createTemporaryBeside((dir.path() / "old.txt").string(), forOld);
    const bool madeB = b.createTemporaryBeside((dir.path() / "new.txt").string(), forNew);
    ::umask(previous);
    ASSERT_TRUE(madeA);
    ASSERT_TRUE(madeB);
    EXPECT_EQ(fs::status(forOld).permissions(), fs::perms(0604));
    EXPECT_EQ(fs::status(forNew).permissions(), fs::perms(0600));
}

TEST(TemporaryFileTest, failsWithoutAFolderOrAName) {
    testsupport::TempDir dir;
    FileDescriptor file;
    std::string temporary;
    EXPECT_FALSE(file.createTemporaryBeside((dir.path() / "missing/x.txt").string(), temporary));
    EXPECT_FALSE(file.createTemporaryBeside((dir.path() / "").string(), temporary));
    EXPECT_FALSE(file.createTemporaryBeside("", temporary));
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TemporaryFileTest, temporaryNamesAreToldApartFromDataNames) {
    const struct {
        const char* name;
        bool temporary;
    } cases[] = {
        {".save.dat.qel-tmp-Ab12Cd", true}, {".x.qel-tmp-000000", true}, {"save.dat.qel-tmp-Ab12Cd", false},
        {".qel-tmp-Ab12Cd", false},         {".x.qel-tmp-Ab12C", false}, {".x.qel-tmp-Ab12Cd7", false},
        {".x.qel-tmp-Ab_2Cd", false},       {"save.dat", false},         {".hidden", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::isTemporaryName(c.name), c.temporary) << c.name;
}

TEST(TemporaryFileTest, writabilityFollowsPermissions) {
    testsupport::TempDir dir;
    dir.write("f.txt", "x");
    const std::string path = (dir.path() / "f.txt").string();
    EXPECT_TRUE(platform::isWritable(path));
    EXPECT_FALSE(platform::isWritable((dir.path() / "missing").string()));
    fs::permissions(path, fs::perms(0444));
    // The superuser may write anything.
    if (::geteuid() != 0) {
        EXPECT_FALSE(platform::isWritable(path));
    }
}

}  // namespace

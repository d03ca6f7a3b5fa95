/*
 * Exercises the temporary files that a save writes beside its target: their names, permissions and
 * removal when left over. The name makes a file a candidate for the sweep, and an open descriptor,
 * in this process or another, keeps it from being removed. The counts returned by the sweep
 * therefore change when a descriptor is closed or its process ends. The last test checks, apart
 * from that, when a path counts as writable.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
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
    // Collects the full paths, so a name handed out twice would leave fewer than 20.
    std::set<std::string> made;
    for (int i = 0; i < 20; ++i) {
        FileDescriptor file;
        std::string temporary;
        ASSERT_TRUE(file.createTemporaryBeside(target, temporary));
        EXPECT_EQ(fs::path(temporary).parent_path(), dir.path());
        const std::string name = fs::path(temporary).filename().string();
        // Only the start is compared, since the last characters differ from file to file.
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
    // A mask of 077 would cut 0604 down to 0600, so the old file's mode survives only if it is set
    // explicitly. The new file has no model and gets what the mask leaves.
    const mode_t previous = ::umask(077);
    FileDescriptor a;
    FileDescriptor b;
    std::string forOld;
    std::string forNew;
    // The results are stored and asserted only after the mask is restored. A failing ASSERT
    // returns at once and would leave 077 in force for later tests.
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
    // Joining an empty name leaves a path that ends in a separator, so there is a folder but no
    // file name to build on.
    EXPECT_FALSE(file.createTemporaryBeside((dir.path() / "").string(), temporary));
    EXPECT_FALSE(file.createTemporaryBeside("", temporary));
    EXPECT_FALSE(file.isOpen());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(TemporaryFileTest, temporaryNamesAreToldApartFromDataNames) {
    // A temporary name needs a leading dot, a target name, the marker and then exactly six letters
    // or digits. ".qel-tmp-Ab12Cd" lacks the target name, and the others fail by one character too
    // few, one too many or an underscore.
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

TEST(TemporaryFileTest, sweepRemovesTheTemporariesNoSaveHoldsAndNothingElse) {
    testsupport::TempDir dir;
    // Left by a save that never finished, as after a crash.
    dir.write(".a.txt.qel-tmp-Ab12Cd", "stale");
    dir.write(".b.txt.qel-tmp-000000", "");
    dir.write("keep.txt", "data");
    dir.write("save.dat.qel-tmp-Ab12Cd", "not hidden, not ours");
    dir.write("outside/.x.qel-tmp-AAAAAA", "in a sub-folder");
    // The names of this link and of the folder below fit the pattern, but neither is a regular
    // file, so the sweep has to look at the kind of entry and not just at its name.
    fs::create_symlink(dir.path() / "keep.txt", dir.path() / ".l.qel-tmp-LLLLLL");
    fs::create_directory(dir.path() / ".f.qel-tmp-FFFFFF");
    FileDescriptor inProgress;
    std::string live;
    ASSERT_TRUE(inProgress.createTemporaryBeside((dir.path() / "live.txt").string(), live));

    // The two are .a.txt and .b.txt; the one for live.txt is still open.
    EXPECT_EQ(platform::removeStaleTemporaries(dir.path().string()), 2);

    EXPECT_FALSE(fs::exists(dir.path() / ".a.txt.qel-tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(dir.path() / ".b.txt.qel-tmp-000000"));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_EQ(dir.read("keep.txt"), "data");
    EXPECT_TRUE(fs::exists(dir.path() / "save.dat.qel-tmp-Ab12Cd"));
    EXPECT_TRUE(fs::exists(dir.path() / "outside/.x.qel-tmp-AAAAAA"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / ".l.qel-tmp-LLLLLL"));
    EXPECT_TRUE(fs::is_directory(dir.path() / ".f.qel-tmp-FFFFFF"));

    // Once its save lets go of it, the temporary is stale too.
    inProgress.close();
    EXPECT_EQ(platform::removeStaleTemporaries(dir.path().string()), 1);
    EXPECT_FALSE(fs::exists(live));
    // A folder that does not exist counts as nothing to remove.
    EXPECT_EQ(platform::removeStaleTemporaries((dir.path() / "missing").string()), 0);
}

TEST(TemporaryFileTest, aSaveInAnotherProcessKeepsItsTemporary) {
    testsupport::TempDir dir;
    // One pipe reports that the child has made its file, the other tells the child when to end.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The descriptor stays open while the child waits in read. _exit runs no destructors, so the
    // temporary is left as it would be after a crash.
    if (child == 0) {
        FileDescriptor file;
        std::string temporary;
        const char made = file.createTemporaryBeside((dir.path() / "other.txt").string(), temporary) ? 'y' : 'n';
        (void)!::write(ready[1], &made, 1);
        char go;
        (void)!::read(done[0], &go, 1);
        ::_exit(0);
    }
    char made = 'n';
    ASSERT_EQ(::read(ready[0], &made, 1), 1);
    ASSERT_EQ(made, 'y');
    EXPECT_EQ(platform::removeStaleTemporaries(dir.path().string()), 0);
    // The single entry is the child's temporary, which shows that the sweep had something to
    // spare.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    (void)!::write(done[1], "x", 1);
    // The wait has to come before the next sweep, because the child keeps its descriptor until it
    // has ended.
    int status = 0;
    ::waitpid(child, &status, 0);
    // The process ended without finishing its save: what it left is stale.
    EXPECT_EQ(platform::removeStaleTemporaries(dir.path().string()), 1);
    for (const int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

TEST(TemporaryFileTest, writabilityFollowsPermissions) {
    testsupport::TempDir dir;
    dir.write("f.txt", "x");
    const std::string path = (dir.path() / "f.txt").string();
    EXPECT_TRUE(platform::isWritable(path));
    EXPECT_FALSE(platform::isWritable((dir.path() / "missing").string()));
    // Mode 0444 takes the write permission from the owner as well.
    fs::permissions(path, fs::perms(0444));
    // The superuser may write anything.
    if (::geteuid() != 0) {
        EXPECT_FALSE(platform::isWritable(path));
    }
}

}  // namespace

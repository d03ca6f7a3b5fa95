/*
 * Turns paths written in any letter case into host paths and back, on real temporary folders. A
 * plain path is matched against the disk one component at a time below a root; a drive path first
 * picks its root from the drive letter or from a redirected folder. Folder listings and the drive
 * table outlive a single call, so the fixtures clear them before and after each test, and a
 * changed environment counts only after a reset. The last tests compare locations after following
 * links and check name lengths.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fs/Fs.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::ResolveResult;

// Gives each test a small tree with mixed-case names and an empty name cache. The cache belongs to
// the process and not to this object, so it has to be cleared on both sides of a test.
class ResolveTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::invalidateNameCache();
        dir.write("Data/Gui/Title.PNG", "title");
        dir.write("Data/readme.txt", "readme");
        root = dir.path().string();
    }
    void TearDown() override { platform::invalidateNameCache(); }

    // Joins the text without asking the resolver, so a wrongly spelt result cannot also turn up in
    // the expected value.
    std::string host(const std::string& relative) const { return root + "/" + relative; }

    testsupport::TempDir dir;
    std::string root;
};

TEST_F(ResolveTest, findsMixedCaseNamesComponentByComponent) {
    // Empty and "." components are skipped, and ".." takes back the component before it:
    // "data/gui/../README.TXT" is looked up as README.TXT in Data.
    const struct {
        const char* asked;
        const char* found;
    } cases[] = {
        {"Data/Gui/Title.PNG", "Data/Gui/Title.PNG"},  {"data/gui/title.png", "Data/Gui/Title.PNG"},
        {"DATA/GUI/TITLE.PNG", "Data/Gui/Title.PNG"},  {"data//./gui/title.png", "Data/Gui/Title.PNG"},
        {"data/gui/../README.TXT", "Data/readme.txt"}, {"dAtA", "Data"},
    };
    for (const auto& c : cases) {
        const auto r = platform::resolvePath(root, c.asked);
        EXPECT_EQ(r.result, ResolveResult::Found) << c.asked;
        EXPECT_EQ(r.path, host(c.found)) << c.asked;
    }
    // A root written with its separator gives the same paths.
    EXPECT_EQ(platform::resolvePath(root + "/", "data/readme.txt").path, host("Data/readme.txt"));
}

TEST_F(ResolveTest, missingNamesKeepTheCaseOfWhatExists) {
    // A missing path still comes back as a host path that can be used to create the file. The part
    // that exists takes the spelling of the disk and the rest keeps the caller's:
    // "DATA/GUI/NewFolder/x.txt" becomes "Data/Gui/NewFolder/x.txt". A file in the place of a
    // folder also counts as missing.
    const struct {
        const char* asked;
        const char* path;
    } cases[] = {
        {"data/new.txt", "Data/new.txt"},
        {"DATA/GUI/NewFolder/x.txt", "Data/Gui/NewFolder/x.txt"},
        {"other/file", "other/file"},
        {"data/readme.txt/below", "Data/readme.txt/below"},
    };
    for (const auto& c : cases) {
        const auto r = platform::resolvePath(root, c.asked);
        EXPECT_EQ(r.result, ResolveResult::Missing) << c.asked;
        EXPECT_EQ(r.path, host(c.path)) << c.asked;
    }
}

TEST_F(ResolveTest, anExactNameWinsOverOtherCases) {
    // Needs a file system that tells case apart, since this name differs from readme.txt in
    // nothing else.
    dir.write("Data/README.TXT", "upper");
    EXPECT_EQ(platform::resolvePath(root, "data/README.TXT").path, host("Data/README.TXT"));
    EXPECT_EQ(platform::resolvePath(root, "data/readme.txt").path, host("Data/readme.txt"));
    // Neither spelt exactly: the first in name order.
    EXPECT_EQ(platform::resolvePath(root, "data/ReadMe.txt").path, host("Data/README.TXT"));
}

TEST_F(ResolveTest, refusesToClimbAboveTheRoot) {
    // Depth is what counts: "data/gui/../../.." goes down two and up three. "./../Data" is refused
    // although it would lead back to the root, because it leaves it on the way. Data holds no
    // "data" folder, so the refusal does not depend on the components existing.
    for (const char* path : {"..", "../x", "data/../../x", "data/gui/../../..", "./../Data"}) {
        const auto r = platform::resolvePath(root + "/Data", path);
        EXPECT_EQ(r.result, ResolveResult::Refused) << path;
        EXPECT_TRUE(r.path.empty()) << path;
    }
    // Going up is allowed as long as the path stays at or below the root. Ending on the root
    // itself gives the root as it was passed in.
    const auto inside = platform::resolvePath(root + "/Data", "gui/../readme.txt");
    EXPECT_EQ(inside.result, ResolveResult::Found);
    EXPECT_EQ(inside.path, host("Data/readme.txt"));
    const auto rootItself = platform::resolvePath(root, "data/..");
    EXPECT_EQ(rootItself.result, ResolveResult::Found);
    EXPECT_EQ(rootItself.path, root);
}

TEST_F(ResolveTest, noticesFilesMadeAfterAFolderWasRead) {
    // This failed lookup leaves the listing of Data in the cache, so the steps below have an
    // outdated answer to overcome.
    EXPECT_EQ(platform::resolvePath(root, "data/later.txt").result, ResolveResult::Missing);
    EXPECT_GT(platform::nameCacheSize(), 0u);

    // Through this layer.
    platform::FileDescriptor f;
    // The file is spelt "Later.txt" but asked for as "later.txt", so it can be found only through
    // a listing that knows of it, not by its exact name.
    ASSERT_TRUE(f.open(host("Data/Later.txt"), platform::OpenMode::WriteNew));
    f.close();
    auto r = platform::resolvePath(root, "data/later.txt");
    EXPECT_EQ(r.result, ResolveResult::Found);
    EXPECT_EQ(r.path, host("Data/Later.txt"));

    // A rename has to make the old name disappear and the new one appear, so both are looked up
    // afterwards.
    EXPECT_TRUE(platform::renamePath(host("Data/Later.txt"), host("Data/Renamed.txt")));
    EXPECT_EQ(platform::resolvePath(root, "data/later.txt").result, ResolveResult::Missing);
    EXPECT_EQ(platform::resolvePath(root, "data/renamed.TXT").path, host("Data/Renamed.txt"));

    EXPECT_TRUE(platform::removeFile(host("Data/Renamed.txt")));
    EXPECT_EQ(platform::resolvePath(root, "data/renamed.txt").result, ResolveResult::Missing);

    // Behind its back: the folder's changed time gives it away.
    std::ofstream(dir.path() / "Data" / "Outside.txt") << "x";
    // The stream above is a temporary object, closed at the end of its statement, so the file is
    // complete before this lookup.
    r = platform::resolvePath(root, "data/outside.txt");
    EXPECT_EQ(r.result, ResolveResult::Found);
    EXPECT_EQ(r.path, host("Data/Outside.txt"));
}

TEST_F(ResolveTest, invalidationForgetsFolders) {
    // Each of the three folders is read for a name not spelt as on the disk.
    platform::resolvePath(root, "data/gui/nothing.png");
    // The three are the root, Data and Data/Gui.
    EXPECT_EQ(platform::nameCacheSize(), 3u);
    // With a path, only that folder is dropped and the count falls from 3 to 2; without one,
    // everything goes.
    platform::invalidateNameCache(host("Data/Gui"));
    EXPECT_EQ(platform::nameCacheSize(), 2u);
    platform::invalidateNameCache();
    EXPECT_EQ(platform::nameCacheSize(), 0u);
}

TEST_F(ResolveTest, walksThroughLinksInsideTheRoot) {
    fs::create_directory_symlink(dir.path() / "Data", dir.path() / "Alias");
    // The name of the link is corrected like any other, but the link is not replaced by its
    // target: the result says Alias, not Data.
    const auto r = platform::resolvePath(root, "alias/gui/title.png");
    EXPECT_EQ(r.result, ResolveResult::Found);
    EXPECT_EQ(r.path, host("Alias/Gui/Title.PNG"));
}

// Takes all QEL_DRIVE_ variables out of the environment for the length of a test and puts them
// back afterwards, so settings of the machine cannot change the results.
class DriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            const std::string name = std::string("QEL_DRIVE_") + letter;
            // The value is copied into a string before unsetenv, after which the pointer from
            // getenv may no longer be used.
            if (const char* value = std::getenv(name.c_str())) saved.emplace_back(name, value);
            ::unsetenv(name.c_str());
        }
        platform::resetDrives();
    }
    void TearDown() override {
        // Everything is unset before the saved values return, so a variable that only the test had
        // set does not stay behind. The reset comes last, or the next reader would keep the test's
        // drives.
        for (char letter = 'A'; letter <= 'Z'; ++letter) ::unsetenv((std::string("QEL_DRIVE_") + letter).c_str());
        for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
        platform::resetDrives();
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(DriveTest, driveCIsTheCurrentFolderByDefault) {
    const auto current = platform::currentFolder();
    ASSERT_TRUE(current.has_value());
    const auto list = platform::drives();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].letter, 'C');
    // Drive folders are kept with a closing separator, whereas the current folder comes without
    // one.
    EXPECT_EQ(list[0].folder, *current + "/");
    EXPECT_EQ(platform::driveFolder('c'), *current + "/");
    EXPECT_FALSE(platform::driveFolder('d').has_value());
    EXPECT_FALSE(platform::driveFolder('#').has_value());
}

TEST_F(DriveTest, environmentMapsDrivesAndResolvesTheirPaths) {
    testsupport::TempDir c, d;
    c.write("Qel.cfg", "settings");
    c.write("User/Save/one.sav", "save");
    d.write("x.txt", "d");
    // Forces the table to be read before the variables change. Without this call the first read
    // would come later and already see the new folders.
    platform::drives();
    ::setenv("QEL_DRIVE_C", c.path().c_str(), 1);
    ::setenv("QEL_DRIVE_D", (d.path().string() + "/").c_str(), 1);
    ::setenv("QEL_DRIVE_Q", "", 1);
    // Read once: a change shows only after the reset.
    EXPECT_NE(platform::driveFolder('C'), c.path().string() + "/");
    platform::resetDrives();

    const auto list = platform::drives();
    // C was set without a closing separator and D with one, yet both are listed with exactly one.
    // Q has an empty value and gets no drive.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].letter, 'C');
    EXPECT_EQ(list[0].folder, c.path().string() + "/");
    EXPECT_EQ(list[1].letter, 'D');
    EXPECT_EQ(list[1].folder, d.path().string() + "/");

    auto r = platform::resolveDrivePath("/c:/qel.cfg");
    EXPECT_EQ(r.result, ResolveResult::Found);
    EXPECT_EQ(r.path, c.path().string() + "/Qel.cfg");
    // Folders on the way are corrected to User/Save, while the new file name stays as asked.
    r = platform::resolveDrivePath("C:/user/save/new.sav");
    EXPECT_EQ(r.result, ResolveResult::Missing);
    EXPECT_EQ(r.path, c.path().string() + "/User/Save/new.sav");
    EXPECT_EQ(platform::resolveDrivePath("/d:/X.TXT").path, d.path().string() + "/x.txt");
    EXPECT_EQ(platform::resolveDrivePath("/c:").path, c.path().string() + "/");

    // Three different reasons give the same result: climbing above the drive's folder, a letter
    // without a folder, and a path without a drive letter.
    EXPECT_EQ(platform::resolveDrivePath("/c:/../etc/passwd").result, ResolveResult::Refused);
    EXPECT_EQ(platform::resolveDrivePath("/q:/x").result, ResolveResult::Refused);
    EXPECT_EQ(platform::resolveDrivePath("core/x").result, ResolveResult::Refused);
}

TEST_F(DriveTest, hostPathsTurnBackIntoDrivePaths) {
    testsupport::TempDir c;
    // E lies inside C, so a path below it belongs to both drives. Nothing is created under C here,
    // so the answers come without the files existing.
    const std::string inner = c.path().string() + "/games/e";
    ::setenv("QEL_DRIVE_C", c.path().c_str(), 1);
    ::setenv("QEL_DRIVE_E", inner.c_str(), 1);
    platform::resetDrives();

    EXPECT_EQ(platform::toDrivePath(c.path().string() + "/core/gui/x.png"), "c:/core/gui/x.png");
    EXPECT_EQ(platform::toDrivePath(c.path().string()), "c:/");
    // The deepest drive folder wins.
    EXPECT_EQ(platform::toDrivePath(inner + "/save/a.sav"), "e:/save/a.sav");
    // "games/else" starts with the letters of "games/e" but is another folder: only whole
    // components count.
    EXPECT_EQ(platform::toDrivePath(c.path().string() + "/games/else"), "c:/games/else");
    EXPECT_FALSE(platform::toDrivePath(c.path().string() + "x/y").has_value());
}

TEST_F(DriveTest, aRedirectedFolderAnswersFromItsOwnHostFolderBothWays) {
    testsupport::TempDir c, own;
    c.write("$$current$$/shared.sav", "shared");
    c.write("$$current$$x/beside.sav", "beside");
    own.write("Save.cam", "own");
    ::setenv("QEL_DRIVE_C", c.path().c_str(), 1);
    platform::resetDrives();
    // Must follow the reset, which ends redirections. The folder is named in upper case with a
    // closing slash, while the lookups below use other cases.
    platform::redirectDriveFolder("c:/$$CURRENT$$/", own.path().string());

    const std::string root = own.path().string() + "/";
    // The redirected folder hides the one on the drive completely: shared.sav exists only there
    // and is reported missing, with no second look. The redirection belongs to drive C, so the
    // same folder name on D is refused like any path on a drive without a folder.
    struct {
        const char* drivePath;
        ResolveResult result;
        std::string host;
    } cases[] = {
        {"/c:/$$current$$/save.cam", ResolveResult::Found, root + "Save.cam"},
        {"c:/$$Current$$//new.sav", ResolveResult::Missing, root + "new.sav"},
        {"/c:/$$current$$/", ResolveResult::Found, root},
        {"/c:/$$current$$/shared.sav", ResolveResult::Missing, root + "shared.sav"},
        // Only that folder: a name it begins is another.
        {"/c:/$$current$$x/beside.sav", ResolveResult::Found, c.path().string() + "/$$current$$x/beside.sav"},
        // The redirected folder is a root: ".." climbs nowhere from it.
        {"/c:/$$current$$/../qel.cfg", ResolveResult::Refused, ""},
        {"/d:/$$current$$/x.sav", ResolveResult::Refused, ""},
    };
    for (const auto& item : cases) {
        const auto resolved = platform::resolveDrivePath(item.drivePath);
        EXPECT_EQ(resolved.result, item.result) << item.drivePath;
        EXPECT_EQ(resolved.path, item.host) << item.drivePath;
    }
    // The way back uses the spelling given when the folder was redirected, not the one found on
    // the disk.
    EXPECT_EQ(platform::toDrivePath(root + "a/b.sav"), "c:/$$CURRENT$$/a/b.sav");

    // Ended, the folder answers from the drive again; a reset ends it too.
    platform::redirectDriveFolder("c:/$$current$$", "");
    // It was set as "$$CURRENT$$/" and ended as "$$current$$", so neither case nor the closing
    // slash matters for ending it.
    EXPECT_EQ(platform::resolveDrivePath("/c:/$$current$$/shared.sav").path,
              c.path().string() + "/$$current$$/shared.sav");
    // Redirected once more so that only the reset can end it; otherwise the last lookup would
    // succeed without showing anything.
    platform::redirectDriveFolder("c:/$$current$$", own.path().string());
    platform::resetDrives();
    EXPECT_EQ(platform::resolveDrivePath("/c:/$$current$$/shared.sav").result, ResolveResult::Found);
}

}  // namespace

namespace {

TEST(LiesWithinTest, linksAreFollowedBeforeTheRootIsCompared) {
    testsupport::TempDir outside;
    testsupport::TempDir drive;
    outside.write("target.txt", "outside");
    drive.write("inside.txt", "inside");
    drive.write("sub/file.txt", "inside");
    const std::string root = drive.path().string();
    fs::create_symlink(outside.path() / "target.txt", drive.path() / "out.txt");
    fs::create_symlink(outside.path(), drive.path() / "outFolder");
    fs::create_symlink(drive.path() / "inside.txt", drive.path() / "in.txt");
    fs::create_symlink(drive.path() / "sub", drive.path() / "inFolder");
    // The target does not exist, so a check that follows only links to existing files would take
    // this one for a new name inside the root.
    fs::create_symlink(outside.path() / "missing.txt", drive.path() / "dangling.txt");
    fs::create_symlink(drive.path(), outside.path() / "toDrive");
    // What exists is followed and the missing rest is added to it: inFolder/new.txt ends up in sub
    // and is inside, outFolder/new.txt is not. "new/../../x" climbs out even though "new" does not
    // exist, and the root's name with a "2" added is a neighbour, not a folder below.
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {root + "/inside.txt", true},
        {root + "/new/deeper/name.txt", true},
        {root, true},
        {root + "/in.txt", true},
        {root + "/inFolder/new.txt", true},
        {root + "/out.txt", false},
        {root + "/outFolder/new.txt", false},
        {root + "/outFolder", false},
        {root + "/dangling.txt", false},
        {root + "/new/../../x", false},
        {root + "2/x", false},
        {outside.path().string() + "/toDrive/inside.txt", true},
        {outside.path().string() + "/target.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::liesWithin(root, c.path), c.inside) << c.path;
    // A root reached through a link is the folder it leads to.
    EXPECT_TRUE(platform::liesWithin(outside.path().string() + "/toDrive", root + "/inside.txt"));
}

TEST(LiesWithinTest, namesOverTheHostsLimitsDoNotFit) {
    // Exactly at the limit a name fits, and one byte more does not, whether the long name stands
    // in the middle or at the end.
    const std::string longest(platform::kMaxNameBytes, 'a');
    EXPECT_TRUE(platform::fitsNameLimits("/c/" + longest + "/x"));
    EXPECT_FALSE(platform::fitsNameLimits("/c/" + longest + "a/x"));
    EXPECT_FALSE(platform::fitsNameLimits("/c/x/" + longest + "b"));
    // Each component has only 8 characters, so the total length alone can make this path fail; cut
    // to 4000 characters it fits.
    std::string deep;
    while (deep.size() <= platform::kMaxPathBytes) deep += "/abcdefgh";
    EXPECT_FALSE(platform::fitsNameLimits(deep));
    EXPECT_TRUE(platform::fitsNameLimits(deep.substr(0, 4000)));
}

}  // namespace

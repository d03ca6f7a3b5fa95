/*
 * Makes instance folders under one shared folder of a real temporary directory, removes them
 * through their owner or through the sweep for abandoned ones, and looks at what is left on the
 * disk. The sweep returns how many folders it removed, so each expected count depends on which
 * owners still live at that step. A forked child stands for another run, and a pipe keeps the two
 * processes in step. The last test sets two holds on one folder against each other and reads the
 * messages of the one that waits.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/fs/Fs.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Looks one level deep only. A set makes comparisons independent of the order in which the
// directory is read.
std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(InstanceFolderTest, eachInstanceGetsAFolderOfItsOwnAndRemovesItWithEverythingBelow) {
    testsupport::TempDir shared;
    shared.write("outside/keep.txt", "keep");
    platform::InstanceFolder first;
    platform::InstanceFolder second;
    // One root ends with a separator and the other does not; both must be accepted.
    ASSERT_TRUE(first.make(shared.path().string() + "/"));
    ASSERT_TRUE(second.make(shared.path().string()));
    ASSERT_NE(first.path(), second.path());
    EXPECT_EQ(fs::path(first.path()).parent_path(), shared.path());
    // Three entries are "outside" and the two instance folders.
    EXPECT_EQ(entriesOf(shared.path()).size(), 3u) << "nothing left under the name a folder is made as";

    const fs::path own(first.path());
    fs::create_directories(own / "sub/deeper");
    std::ofstream(own / "sub/deeper/m1.sav") << "mission";
    // The link leads to a sibling folder, so a removal that followed it would delete keep.txt.
    fs::create_directory_symlink(shared.path() / "outside", own / "link");
    // Both are in use: nothing of theirs is abandoned.
    EXPECT_EQ(platform::removeAbandonedInstanceFolders(shared.path().string()), 0);
    EXPECT_TRUE(fs::exists(own / "sub/deeper/m1.sav"));

    first.remove();
    EXPECT_TRUE(first.path().empty());
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(entriesOf(shared.path()), (std::set<std::string>{"outside", fs::path(second.path()).filename().string()}));
    EXPECT_TRUE(fs::exists(shared.path() / "outside/keep.txt")) << "a link goes, not what it leads to";
}

TEST(InstanceFolderTest, theFolderOfAProcessThatEndedWithoutRemovingItIsAbandoned) {
    testsupport::TempDir shared;
    // The number after "run." is where a process id stands, as the search for the child's folder
    // below shows. A process 1 normally exists, yet this folder is expected to go, so a live
    // number in the name does not keep a folder.
    shared.write("run.1.abcdef/x.txt", "left by a process long gone");
    shared.write("notes/x.txt", "not an instance folder");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child answers 'n' on failure too, so the parent never waits for nothing. It then pauses
    // with its folder object alive until it is killed.
    if (child == 0) {
        platform::InstanceFolder folder;
        const bool made = folder.make(shared.path().string());
        if (made) std::ofstream(fs::path(folder.path()) / "m1.sav") << "the child's mission";
        (void)!::write(ready[1], made ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char made = 'n';
    ASSERT_EQ(::read(ready[0], &made, 1), 1);
    ASSERT_EQ(made, 'y');
    platform::InstanceFolder own;
    ASSERT_TRUE(own.make(shared.path().string()));
    fs::path childFolder;
    for (const auto& entry : fs::directory_iterator(shared.path())) {
        const std::string name = entry.path().filename().string();
        // A search that may only start at 0 is a prefix test. The dot after the id keeps child 12
        // from matching "run.123.".
        if (name.rfind("run." + std::to_string(child) + ".", 0) == 0) childFolder = entry.path();
    }
    ASSERT_FALSE(childFolder.empty());

    // While the child runs its folder stays; killed, it took its hold with it.
    EXPECT_EQ(platform::removeAbandonedInstanceFolders(shared.path().string()), 1) << "the long gone one";
    EXPECT_TRUE(fs::exists(childFolder / "m1.sav"));
    ::kill(child, SIGKILL);
    // Sending the signal does not wait for the process to end. Only after waitpid is its hold
    // surely gone, so the sweep must come later.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(platform::removeAbandonedInstanceFolders(shared.path().string()), 1);
    EXPECT_FALSE(fs::exists(childFolder));
    EXPECT_TRUE(fs::exists(own.path()));
    EXPECT_TRUE(fs::exists(shared.path() / "notes/x.txt"));
    ::close(ready[0]);
    ::close(ready[1]);
}

// Another run that clears the shared folder holds it alone for a moment; one
// stopped there must not keep a start waiting in silence for ever.
TEST(FolderHoldTest, aStartWaitingOnAFolderHeldAloneSaysSoAndGivesUpWithALine) {
    testsupport::TempDir shared;
    platform::FolderHold clearing;
    // Two hold objects exclude each other even inside one process, so this test needs no child.
    ASSERT_TRUE(clearing.holdAlone(shared.path().string()));
    platform::FolderHold starting;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(starting.share(shared.path().string()));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(starting.holds());
    EXPECT_NE(said.find("Waiting for another run of the program to release " + shared.path().string()),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("Gave up waiting for " + shared.path().string()), std::string::npos) << said;

    // Once the other run is done the folder is shared at once, without a word.
    clearing.release();
    // The object whose wait failed is used again, so giving up must leave it fit for another try.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(starting.share(shared.path().string()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

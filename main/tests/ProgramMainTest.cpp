/*
 * Runs the whole program inside the test binary and checks what it leaves on disk, in the log and
 * in its exit status. A test usually installs a front-end function, calls programMain, and lets
 * that function act while the managers are up; checks on the exit clean-up follow once programMain
 * returns or throws. The front end, exit hook, reporters and profiler are process-wide, so the
 * fixture puts them back after each test. Tests with several instances fork real processes that
 * share one drive folder and use pipes to force the interleaving they need. A few tests need no
 * run and call the argument list, reporters or debug stream directly.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "common/CommandLine.h"
#include "engine/exception/Exception.h"
#include "engine/file/File.h"
#include "engine/file/LogStream.h"
#include "engine/filemanager/FileManager.h"
#include "engine/gui/WWindowManager.h"
#include "engine/log/MessageLog.h"
#include "engine/profile/Profile.h"
#include "engine/report/ErrorReporter.h"
#include "game/core/GameData.h"
#include "game/save_header/SaveHeader.h"
#include "main/ProgramMain.h"
#include "main/Win32DebugStream.h"
#include "main_menu/FrontEnd.h"
#include "platform/fs/Fs.h"
#include "platform/os/Os.h"
#include "std_app/tests/AppFixture.h"

namespace {

namespace fs = std::filesystem;

/// What the exit hook throws instead of ending the test binary.
struct ProcessExit {
    // The status handed to the exit hook; the fatal-error tests expect 3.
    int code;
};

// Fixture for tests that run the program or its reporters. Its constructor and destructor bracket
// the process-wide hooks, so a test may replace the front end or reporters without undoing it.
class ProgramMainTest : public apptest::AppFixture {
protected:
    ProgramMainTest() {
        // Throwing unwinds out of the code that asked to exit, so control comes back to the test's
        // catch block instead of ending the binary.
        platform::setExitHook([](int code) { throw ProcessExit{code}; });
    }
    ~ProgramMainTest() override {
        // The installed function may capture locals of the finished test by reference, so it must
        // not outlive that test.
        setFrontEndForTests(nullptr);
        platform::setExitHook(nullptr);
        installDefaultReporters();
        resetProgramForTests();
        Profiler::resetForTests();
    }

    /// The program's reporters, with the log stream still captured.
    void installProgramReporters() {
        // The order matters: the capture stream is set last, so it stays in force whatever stream
        // the program's installation chooses.
        installReporters();
        setLogStream(log.get());
    }

    // Builds the list as main would get it, with the program name in front. For example,
    // {"-nosound"} becomes argv {"qel", "-nosound"} and then the list "exeName", "-nosound", "".
    static std::vector<String> arguments(std::initializer_list<const char*> words) {
        std::vector<const char*> argv{"qel"};
        argv.insert(argv.end(), words.begin(), words.end());
        return makeArgumentList(static_cast<int>(argv.size()), argv.data());
    }

    // Copies by length, not up to the first zero byte, so a zero inside the log would show up in a
    // comparison.
    std::string logText() const { return std::string(log->text().c_str(), log->text().length()); }
    /// The regular files below a folder of the drive, at any depth.
    std::vector<std::string> filesBelow(const std::string& relative) const {
        // Paths come back relative to the drive root, such as "$$current$$/sub/x.bin". The folder
        // has to exist, because the iterator throws otherwise. A link to a directory counts as a
        // directory here and is not descended into, so files behind it are not listed.
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(drive.path() / relative)) {
            if (!entry.is_directory()) found.push_back(entry.path().lexically_relative(drive.path()).string());
        }
        return found;
    }
};

// The list is one longer than argc: 1 gives 2 entries and 4 gives 5. Entry 0 is the fixed text
// "exeName" whatever argv[0] holds, and blanks or tabs inside an argument survive unsplit.
TEST(ArgumentListTest, exeNameThenTheArgumentsThenOneEmptyString) {
    const char* none[] = {"qel"};
    const std::vector<String> empty = makeArgumentList(1, none);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_STREQ(empty[0].c_str(), "exeName");
    EXPECT_TRUE(empty[1].empty());

    const char* some[] = {"qel", "-mission", "missions/a b.mis", "\tx"};
    const std::vector<String> list = makeArgumentList(4, some);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_STREQ(list[1].c_str(), "-mission");
    EXPECT_STREQ(list[2].c_str(), "missions/a b.mis");
    EXPECT_STREQ(list[3].c_str(), "\tx");
    EXPECT_TRUE(list[4].empty());
}

// The empty last entry gives an option that expects a value something to read even when it ends
// the line. The start state is global and this test has no fixture, hence the reset before and
// after.
TEST(ArgumentListTest, aValueOptionAtTheEndTakesTheTrailingEmptyString) {
    resetStartStateForTests();
    const char* argv[] = {"qel", "-mission"};
    parseCommandLine(makeArgumentList(2, argv));
    EXPECT_TRUE(startState().startMissionPath.empty());
    resetStartStateForTests();
}

TEST_F(ProgramMainTest, aNormalRunEmptiesTheTemporaryFolderButKeepsItsFoldersAndLinkedFiles) {
    drive.write("$$current$$/old.txt", "old");
    drive.write("$$current$$/sub/deeper/x.bin", "x");
    drive.write("outside/keep.txt", "keep");
    // A sweep that followed this link would delete outside/keep.txt, which the test checks
    // afterwards.
    fs::create_directory_symlink(drive.path() / "outside", drive.path() / "$$current$$/link");
    std::string noteDuringRun;
    // The note has to be read while the program runs, since the exit clean-up removes it with the
    // other files.
    setFrontEndForTests([&](WWindowManager*) { noteDuringRun = drive.read("$$current$$/warning.txt"); });

    programMain(arguments({}));

    EXPECT_EQ(noteDuringRun, "anything placed in this folder will be automatically deleted.");
    EXPECT_TRUE(filesBelow("$$current$$").empty());
    EXPECT_TRUE(fs::is_directory(drive.path() / "$$current$$/sub/deeper"));
    EXPECT_EQ(drive.read("outside/keep.txt"), "keep");
    // The player's folders are on drive C, never in the data tree.
    EXPECT_TRUE(fs::is_directory(drive.path() / "user/save"));
    EXPECT_TRUE(fs::is_directory(drive.path() / "user/char"));
    EXPECT_FALSE(fs::exists(drive.path() / "core/user"));
    EXPECT_TRUE(drive.exists("qel_log.txt"));
}

TEST_F(ProgramMainTest, anInstanceQuittingLeavesTheTemporaryFilesOfAnotherStillRunning) {
    // The other instance, started earlier in the same working folder, is in a campaign.
    fs::create_directories(drive.path() / "$$current$$");
    drive.write("$$current$$/m1.sav", "the running campaign's mission");
    // A shared hold lets programMain join the folder too, but keeps its exit clean-up from getting
    // the folder alone, so the sweep is skipped.
    platform::FolderHold other;
    ASSERT_TRUE(other.share((drive.path() / "$$current$$").string()));
    programMain(arguments({}));
    EXPECT_EQ(drive.read("$$current$$/m1.sav"), "the running campaign's mission");

    // Once it has quit, the next exit empties the folder.
    other.release();
    programMain(arguments({}));
    EXPECT_FALSE(drive.exists("$$current$$/m1.sav"));
}

// Instance A holds the shared folder alone in its exit clean-up; B, started
// meanwhile, gives up waiting, works in a folder of its own below it and
// saves there. A's sweep then empties the folder but leaves B's files.
TEST_F(ProgramMainTest, anExitCleanUpLeavesTheFilesOfAnInstanceThatGaveUpWaitingForIt) {
    const fs::path shared = drive.path() / "$$current$$";
    fs::create_directories(shared);
    drive.write("$$current$$/left.txt", "left by A's run");
    // Each pipe carries one byte in one direction: go tells B that A holds the folder, saved tells
    // A that B's file is written, swept tells B that A has cleared the folder. Index 0 is the read
    // end, 1 the write end.
    int go[2];
    int saved[2];
    int swept[2];
    for (int* fds : {go, saved, swept}) ASSERT_EQ(::pipe(fds), 0);
    // The fork comes after the pipes, so both processes inherit them, and before either
    // programMain, so each process starts an instance of its own. The child leaves through _exit,
    // which keeps it from running the rest of the test or the fixture's destructor.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char token;
        if (::read(go[0], &token, 1) != 1) ::_exit(10);
        // Exit codes tell the failures apart: 10 means A's signal did not arrive, 11 that B's
        // front end stopped before its final check, 12 that the file read back differs from what
        // was saved.
        int result = 11;
        setFrontEndForTests([&](WWindowManager*) {
            const std::string mission = "B's mission";
            // B names the file by the usual shared path, although its own folder lies below the
            // shared one. Mode 2 opens for writing here, and mode 1 below for reading.
            const Ref<File> file = fileManager().openRef(String("/c:/$$current$$/depot.sav"), 2);
            if (!file ||
                file->write(mission.data(), static_cast<std::int32_t>(mission.size())) !=
                    static_cast<std::int32_t>(mission.size()) ||
                !file->commit())
                return;
            (void)!::write(saved[1], "s", 1);
            if (::read(swept[0], &token, 1) != 1) return;
            const Ref<File> again = fileManager().openRef(String("/c:/$$current$$/depot.sav"), 1);
            // A missing file or a negative size gives an empty string, which differs from the
            // mission and so ends as 12.
            std::string bytes(again ? static_cast<std::size_t>(std::max(again->size(), 0)) : 0u, '\0');
            if (again) again->read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            result = bytes == mission ? 0 : 12;
        });
        programMain(arguments({}));
        ::_exit(result);
    }
    // A, running, comes to its exit clean-up and has taken the folder alone
    // when B starts; it stalls there until B has saved, then sweeps.
    bool sweptLeftFile = false;
    // A does its clean-up steps by hand inside the front end, because the test must pause between
    // taking the folder and sweeping it. Any early return leaves sweptLeftFile false, which the
    // check after the run reports.
    setFrontEndForTests([&](WWindowManager*) {
        // The hold must be taken before the go byte is sent, or B could start early enough to
        // share the folder.
        if (!temporaryFolderHoldForTests().holdAlone(shared.string())) return;
        (void)!::write(go[1], "g", 1);
        char token;
        if (::read(saved[0], &token, 1) != 1) return;
        clearTempFolder();
        // Checked at once, so that the result belongs to this sweep and not to the one at the end
        // of A's run.
        sweptLeftFile = !drive.exists("$$current$$/left.txt");
        (void)!::write(swept[1], "w", 1);
    });
    programMain(arguments({}));
    EXPECT_TRUE(sweptLeftFile) << "A's sweep ran";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "12: B's saved mission was lost";
    for (int* fds : {go, saved, swept}) {
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

/// One of two instances that take turns over pipes: the other has its turn
/// between any two steps of this one.
struct TakingTurns {
    // Read end of the pipe the other instance writes to; out is the write end of the pipe the
    // other reads.
    int in;
    int out;
    void pass() const { (void)!::write(out, "t", 1); }
    // Blocks until the other passes. A pass made earlier is kept in the pipe, so it does not
    // matter which side gets there first.
    bool wait() const {
        char token;
        return ::read(in, &token, 1) == 1;
    }
};

/// What one instance found, as its exit code.
enum InstanceResult { kAllOwn = 0, kHeldTheOthersMission = 1, kSaveFailed = 2, kLoadFailed = 3 };

/// A running campaign whose left location's working file names the instance
/// and round; each round saves the game and loads it back.
int playSavingCampaign(const std::string& name, bool first, const TakingTurns& turns, int rounds) {
    // With two instances, alpha writes round 0 and passes, bravo writes round 0 and passes, alpha
    // saves, loads and passes, then bravo does the same. Both working files therefore exist before
    // either save, which is when a shared file would be mixed up.
    Campaign campaign;
    CoreMission location;
    location.name = "Depot";
    location.missionFile = "missions/depot.mis";
    campaign.coreMissions = {location};
    // The grid size is set before resizeGrid, which takes no arguments and works from these
    // fields.
    campaign.gridWidth = campaign.gridHeight = 1;
    campaign.resizeGrid();
    const String campaignFile(("user/" + name + ".cam").c_str());
    // Saved before missionFile changes below, so the campaign file on disk keeps the original
    // mission path while the running campaign points at the working file.
    if (!campaign.save(campaignFile, nullptr, false)) return kSaveFailed;
    campaignFilePath = campaignFile;
    campaign.coreMissions[0].missionFile = "/c:/$$current$$/depot.sav";
    const String savePath(("user/save/" + name + ".sav").c_str());
    int result = kAllOwn;
    if (!first) turns.wait();
    for (int round = 0; round < rounds; ++round) {
        // Leaving the location writes its state, as saveCurrentMission does.
        const std::string mission = name + "'s depot, round " + std::to_string(round);
        {
            // The inner block drops this reference before the turn is passed, so the file is not
            // held open while the other instance acts.
            const Ref<File> file = fileManager().openRef(String("/c:/$$current$$/depot.sav"), 2);
            if (!file ||
                file->write(mission.data(), static_cast<std::int32_t>(mission.size())) !=
                    static_cast<std::int32_t>(mission.size()) ||
                !file->commit())
                return kSaveFailed;
        }
        turns.pass();
        turns.wait();
        SaveHeader header;
        if (!campaign.saveGame(savePath, nullptr, header, nullptr, false)) return kSaveFailed;
        Campaign loaded;
        // Loading is expected to bring the working file back from the save, so the bytes read next
        // come from the save and not just from the write above.
        if (!loaded.loadGame(savePath, nullptr)) return kLoadFailed;
        const Ref<File> restored = fileManager().openRef(loaded.coreMissions[0].missionFile, 1);
        std::string bytes(restored ? static_cast<std::size_t>(std::max(restored->size(), 0)) : 0u, '\0');
        if (!restored || restored->read(bytes.data(), static_cast<std::int32_t>(bytes.size())) !=
                             static_cast<std::int32_t>(bytes.size()))
            return kLoadFailed;
        // The text includes the round, so a mission left from an earlier round counts as wrong
        // too. The result is not reset, so one bad round marks the whole run.
        if (bytes != mission) result = kHeldTheOthersMission;
        turns.pass();
        // No wait after the last round: bravo passes last, and alpha has no further turn to give
        // back.
        if (round + 1 < rounds) turns.wait();
    }
    return result;
}

TEST_F(ProgramMainTest, twoInstancesInOneWorkingFolderEachSaveTheirOwnRunningCampaign) {
    // Each writes its mission while the other has written its own and not yet saved.
    int toBravo[2];
    int toAlpha[2];
    ASSERT_EQ(::pipe(toBravo), 0);
    ASSERT_EQ(::pipe(toAlpha), 0);
    constexpr int kRounds = 20;
    // The pipes are crossed: alpha reads toAlpha and writes toBravo, bravo the reverse. Exactly
    // one has first set; if both waited at the start, neither would move.
    const struct {
        const char* name;
        bool first;
        TakingTurns turns;
    } instances[] = {{"alpha", true, {toAlpha[0], toBravo[1]}}, {"bravo", false, {toBravo[0], toAlpha[1]}}};
    std::vector<pid_t> children;
    for (const auto& instance : instances) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Starts as a failure, so a child whose front end does not run cannot report success.
            int result = kSaveFailed;
            setFrontEndForTests([&](WWindowManager*) {
                result = playSavingCampaign(instance.name, instance.first, instance.turns, kRounds);
            });
            programMain(arguments({}));
            ::_exit(result);
        }
        children.push_back(child);
    }
    // Reaping waits until both are forked, because alpha blocks in its first round until bravo has
    // taken a turn.
    for (std::size_t i = 0; i < children.size(); ++i) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
        ASSERT_TRUE(WIFEXITED(status)) << instances[i].name;
        EXPECT_EQ(WEXITSTATUS(status), kAllOwn) << instances[i].name << " (1: a save held the other's mission)";
    }
    for (const int fd : {toBravo[0], toBravo[1], toAlpha[0], toAlpha[1]}) ::close(fd);

    // Each instance's save loads in a third, with that instance's mission.
    std::vector<std::string> missions;
    setFrontEndForTests([&](WWindowManager*) {
        for (const auto& instance : instances) {
            Campaign loaded;
            const std::string name = instance.name;
            // A save that fails to load adds nothing, so the comparison of the two missions below
            // fails on the length.
            if (!loaded.loadGame(String(("user/save/" + name + ".sav").c_str()), nullptr)) continue;
            EXPECT_STREQ(loaded.coreMissions[0].missionFile.c_str(), "/c:/$$current$$/depot.sav");
            // Both saves name the same working file, so its content is read here, before the next
            // load replaces it.
            const Ref<File> file = fileManager().openRef(loaded.coreMissions[0].missionFile, 1);
            std::string bytes(file ? static_cast<std::size_t>(std::max(file->size(), 0)) : 0u, '\0');
            if (file) file->read(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            missions.push_back(bytes);
        }
    });
    programMain(arguments({}));
    // Rounds count from 0, so 20 rounds end with ", round 19".
    const std::string last = ", round " + std::to_string(kRounds - 1);
    EXPECT_EQ(missions, (std::vector<std::string>{"alpha's depot" + last, "bravo's depot" + last}));
    // Both removed their own folders at exit.
    for (const auto& entry : fs::directory_iterator(drive.path() / "$$current$$"))
        EXPECT_FALSE(entry.is_directory()) << entry.path();
}

TEST_F(ProgramMainTest, theTemporaryFolderLosesTheUnfinishedSavesItHidesToo) {
    drive.write("$$current$$/sub/deeper/x.bin", "x");
    // The files are made during the run, so it is the exit clean-up that has to find them. One
    // lies beside its finished x.bin, the others have no finished file next to them.
    setFrontEndForTests([&](WWindowManager*) {
        // As a crash of another run, or a save that never finished, leaves them.
        drive.write("$$current$$/.late.txt.qel-tmp-Ab12Cd", "partial");
        drive.write("$$current$$/sub/deeper/.x.bin.qel-tmp-Ab12Cd", "partial");
        drive.write("$$current$$/sub/.only.qel-tmp-Ab12Cd", "partial");
    });
    programMain(arguments({}));
    // The listing walks the real directory, not the program's file manager, so names the program
    // hides would still appear.
    EXPECT_EQ(filesBelow("$$current$$"), std::vector<std::string>{});
}

TEST_F(ProgramMainTest, whenInitFailsNoUserFolderIsMadeAndTheRunEndsNormally) {
    // A failed load must make programMain return without calling the exit hook; a ProcessExit
    // would escape and fail the test. The log file is still written.
    gameData().setLoadFailsForTests(true);
    bool ran = false;
    setFrontEndForTests([&](WWindowManager*) { ran = true; });
    programMain(arguments({}));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(fs::exists(drive.path() / "user"));
    EXPECT_FALSE(fs::exists(drive.path() / "core/user"));
    EXPECT_FALSE(fs::exists(drive.path() / "$$current$$"));
    EXPECT_TRUE(drive.exists("qel_log.txt"));
}

TEST_F(ProgramMainTest, anEscapedExceptionIsLoggedWrittenCleanedUpAndFatal) {
    installProgramReporters();
    setFrontEndForTests([&](WWindowManager*) {
        drive.write("$$current$$/scratch.txt", "scratch");
        // The %s must come out unchanged everywhere, which shows that the message is not used as a
        // format string on its way to the logs.
        throw XRuntime(String("boom %s"));
    });
    try {
        // No sound: a machine without an audio device logs that, and this log is pinned whole.
        programMain(arguments({"-nosound"}));
        FAIL() << "the process did not end";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, 3);
    }
    // The message log holds just the warning; the fatal line is looked for in the captured stream.
    // The stored text ends in "\n", while the file has "\r\n".
    ASSERT_EQ(messageLog().size(), 1u);
    EXPECT_STREQ(messageLog()[0].c_str(), "main(572): warning: boom %s\n");
    EXPECT_EQ(drive.read("qel_log.txt"), "main(572): warning: boom %s\r\n");
    EXPECT_TRUE(filesBelow("$$current$$").empty());
    const std::string text = logText();
    EXPECT_NE(text.find("main(572): warning: boom %s\n"), std::string::npos);
    EXPECT_NE(text.find("main(577): **fatal error**: boom %s\n"), std::string::npos);
}

TEST_F(ProgramMainTest, otherThrowsPassThroughMain) {
    // A standard exception is not turned into a warning and fatal box as XRuntime is, but reaches
    // the caller with its type intact.
    setFrontEndForTests([](WWindowManager*) { throw std::runtime_error("not ours"); });
    EXPECT_THROW(programMain(arguments({})), std::runtime_error);
}

TEST_F(ProgramMainTest, theMessageLogFileEndsEveryTextWithCarriageReturnLineFeed) {
    installProgramReporters();
    setFrontEndForTests([](WWindowManager*) {
        reportWarning("test", 1, "first");
        reportWarning("test", 2, "two\nlines");
    });
    programMain(arguments({"-nosound"}));
    // The carriage return is added at the end of a message, not at line breaks within it:
    // "two\nlines" keeps its bare "\n" and then ends in "\r\n".
    EXPECT_EQ(drive.read("qel_log.txt"), "test(1): warning: first\r\ntest(2): warning: two\nlines\r\n");
}

TEST_F(ProgramMainTest, profilingReportsAtExit) {
    // One tick gives the profiler a named entry to report; the front end would otherwise return
    // with nothing ticked.
    setFrontEndForTests([](WWindowManager* windows) { windows->tick(); });
    programMain(arguments({"-profile"}));
    EXPECT_TRUE(Profiler::on());
    EXPECT_NE(logText().find("WWindowManager::tick"), std::string::npos);
}

TEST_F(ProgramMainTest, aRepeatedWarningIsStoredAndWrittenOnce) {
    installProgramReporters();
    // Six reports with the same source, line and text must leave one entry in the message log and
    // one line in the stream.
    for (int i = 0; i < 6; ++i) reportWarning("test", 9, "same");
    EXPECT_EQ(messageLog().size(), 1u);
    const std::string text = logText();
    EXPECT_EQ(text, "test(9): warning: same\n");
}

TEST_F(ProgramMainTest, aFatalReportDuringTheFatalBoxReturnsAtOnce) {
    installProgramReporters();
    try {
        fatalErrorBox("first\n");
        FAIL() << "the process did not end";
    } catch (const ProcessExit& exit) {
        EXPECT_EQ(exit.code, 3);
    }
    // The exit hook threw out of the first box, so that box still counts as open. The second call
    // returns 1 without exiting, and its text does not reach the log.
    EXPECT_EQ(fatalErrorBox("second\n"), 1);
    EXPECT_EQ(logText(), "first\n");
}

TEST(Win32DebugStreamTest, shortWritesGoInOnePieceAndLongOnesByteByByte) {
    std::vector<std::string> pieces;
    // The callback records each piece the stream hands on, so the number of pieces shows how a
    // write was split.
    auto stream = makeRef<Win32DebugStream>([&](const char* text) { pieces.emplace_back(text); });

    const std::string shortText(1023, 'a');
    EXPECT_EQ(stream->write(shortText.data(), 1023), 1023);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0], shortText);

    pieces.clear();
    // One byte past the limit: 1023 bytes arrive as one piece, 1024 as 1024 pieces of one
    // character.
    const std::string longText(1024, 'b');
    EXPECT_EQ(stream->write(longText.data(), 1024), 1024);
    ASSERT_EQ(pieces.size(), 1024u);
    EXPECT_EQ(pieces[0], "b");

    pieces.clear();
    // A negative length is returned as it came and nothing is handed on. The stream is write-only:
    // reads give 0 bytes, and size, tell and seek give -1.
    EXPECT_EQ(stream->write(shortText.data(), -1), -1);
    EXPECT_TRUE(pieces.empty());
    char buffer[4];
    EXPECT_EQ(stream->read(buffer, 4), 0);
    EXPECT_EQ(stream->size(), -1);
    EXPECT_EQ(stream->tell(), -1);
    EXPECT_EQ(stream->seek(0), -1);
}

}  // namespace

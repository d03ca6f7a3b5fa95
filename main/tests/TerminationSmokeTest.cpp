// Termination requests (SIGTERM, SIGHUP) as a logout or a service manager
// sends them: in a game window or a run that nobody watches the first ends
// the program as Exit does, settings written, whatever screen is in front or
// the run waits on, in a process of its own. The game windows are skipped
// where no Xvfb is installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main/tests/ProgramProcess.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/TempDrive.h"

extern char** environ;

namespace {

using programprocess::Process;

/// The program's own answer to the signals for the test's length.
class CloseSignals {
public:
    // The reset comes first, so a request left over from an earlier test or loop round is not
    // taken for one made in this scope.
    CloseSignals() {
        platform::resetCloseRequestsForTests();
        platform::installCloseSignals();
    }
    // Puts SIGTERM, SIGHUP and SIGXFSZ back to their default action, not to whatever was set
    // before. From then on a SIGTERM kills the test process outright, so none may be raised once
    // this scope has closed.
    ~CloseSignals() {
        platform::resetCloseRequestsForTests();
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
    }
};

class TerminationSmokeTest : public apptest::AppFixture {};

// Plays the watched skirmish once per signal. The frame hook raises the signal inside the test
// process, and the second callback only watches whether the program ends in time.
TEST_F(TerminationSmokeTest, inAGameWindowTheFirstRequestOrALogoutEndsTheProgram) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    struct Case {
        const char* name;
        int signal;  ///< raised in the game
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"a logout's SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds share one drive: without this, the check for the settings file in the second
        // round would pass on the file of the first.
        std::filesystem::remove(drive.path() / "qel.cfg");
        const CloseSignals signals;
        std::atomic<bool> asked{false};
        std::atomic<bool> endedBySignal{false};
        setWatchedFrameHookForTests([&](Client&) {
            if (theWorld == nullptr || asked || theWorld->tickCount < 30) return;
            // Set before the signal is raised, so that later frames return early and a round makes
            // a single request.
            asked = true;
            ::raise(c.signal);
        });
        watchedrun::playMission(
            QEL_STARTER_DATA, "missions/skirmish.mis", "100000", [&](const std::atomic<bool>& ended) {
                // Waits up to 3000 x 50 ms = 150 s for the request, then up to 200 x 50 ms = 10 s
                // for the program to end. A program that has already ended leaves both loops at
                // once.
                for (int wait = 0; wait < 3000 && !ended && !asked; ++wait) platform::sleepMs(50);
                for (int wait = 0; wait < 200 && !ended; ++wait) platform::sleepMs(50);
                // Read once the wait is over: a program that ends later than this counts as one
                // that went on.
                endedBySignal = ended.load();
            });
        EXPECT_TRUE(asked) << "the game never reached tick 30";
        EXPECT_TRUE(endedBySignal) << "the program went on";
        EXPECT_TRUE(std::filesystem::exists(drive.path() / "qel.cfg"))
            << "the settings are written as Exit writes them";
    }
}

TEST_F(TerminationSmokeTest, aRunNobodyWatchesEndsOnTheFirstRequestWithItsSettingsWritten) {
    const CloseSignals signals;
    // -1 until the request, then the tick it was made at. It serves both as the once-only guard in
    // the hook and as proof that the run got as far as tick 30.
    std::int32_t askedAt = -1;
    setFrontEndFrameHookForTests([&](Client&) {
        if (theWorld == nullptr || askedAt >= 0 || theWorld->tickCount < 30) return;
        askedAt = theWorld->tickCount;
        ::raise(SIGTERM);
    });
    const char* line[] = {"qel",    "-path", QEL_STARTER_DATA, "-nosound", "-mission", "missions/outpost.mis",
                          "-ticks", "100000"};
    // The count has to match the eight entries of the array above.
    programMain(makeArgumentList(8, line));
    // The hook holds references to this test's locals, so it is taken out before they go.
    setFrontEndFrameHookForTests({});
    ASSERT_GE(askedAt, 0);
    bool ended = false;
    // Only the start of the line is compared, since the tick number that follows is left open.
    for (const std::string& line : logLines())
        if (line.rfind("Mission: ended by a termination request at tick", 0) == 0) ended = true;
    EXPECT_TRUE(ended) << "the run went on to its end";
    EXPECT_TRUE(std::filesystem::exists(drive.path() / "qel.cfg")) << "the settings are written as Exit writes them";
}


// Starts the real program once per case, waits for the line that shows it is at the wanted stage,
// sends the signal and judges the exit status, the output and the files left behind.
TEST(TerminationProgramTest, aHeadlessRunEndsOnARequestAsExitDoesWhateverItWaitsOn) {
    struct Case {
        const char* name;
        const char* peer;                  ///< a netpeer --host or --join before the program, or null
        std::vector<std::string> options;  ///< after the data; "<host>" is the peer's address
        const char* running;               ///< what the program prints once it waits or plays
        /// What it prints on the request; a mission run may take it while it
        /// still loads (the line of one that ticks is the test above's).
        const char* ended;
        // Cases that name no signal send SIGTERM; only the last one overrides it.
        int signal = SIGTERM;
    };
    const Case cases[] = {
        {"a mission run", nullptr, {"-mission", "missions/outpost.mis", "-ticks", "100000000"},
         "Done: new WWindowManager()", nullptr},
        {"a host in its lobby without guests", nullptr, {"-host", "-mission", "missions/demo.mis"},
         "Network game: hosting on ", "Network game: ended by a termination request"},
        {"a joiner waiting for the host's start", "--host", {"-join", "<host>"},
         "Network game: joined, waiting for the host's start", "Network game: ended by a termination request"},
        {"a host playing with a guest", "--join", {"-host", "-mission", "missions/demo.mis", "-ticks", "100000000"},
         "Network game: player ", "Network game: ended by a termination request"},
        {"a logout in a mission run", nullptr, {"-mission", "missions/outpost.mis", "-ticks", "100000000"},
         "Done: new WWindowManager()", nullptr, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new drive for each case, so the settings and working files checked at the end can only
        // come from this case.
        const testsupport::TempDrive drive;
        const std::filesystem::path& folder = drive.path();
        std::vector<std::string> line{QEL_PROGRAM, "-path", QEL_STARTER_DATA, "-nosound"};
        std::unique_ptr<Process> peer;
        std::string hostAddress;
        // The order of the two processes depends on the role. A hosting peer must be up first,
        // because the program's own command line needs its address; a joining peer can start only
        // after the program has printed where it hosts.
        if (c.peer != nullptr && std::string(c.peer) == "--host") {
            // Three players: the program's join leaves it waiting for the third.
            peer = std::make_unique<Process>(folder, "peer",
                                             std::vector<std::string>{QEL_NETPEER, "--host", QEL_STARTER_DATA,
                                                                      "missions/demo.mis", "600", "--players", "3"});
            const std::optional<std::string> address = peer->await("hosting on ");
            ASSERT_TRUE(address) << peer->printed();
            hostAddress = *address;
        }
        for (const std::string& option : c.options) line.push_back(option == "<host>" ? hostAddress : option);
        Process program(folder, "qel", line);
        ASSERT_TRUE(program.started());
        if (c.peer != nullptr && std::string(c.peer) == "--join") {
            const std::optional<std::string> address = program.await("Network game: hosting on ");
            ASSERT_TRUE(address) << program.printed();
            peer = std::make_unique<Process>(
                folder, "peer",
                std::vector<std::string>{QEL_NETPEER, "--join", *address, QEL_STARTER_DATA, "100000000"});
        }
        // A signal sent before this line appears would test the start of the program instead of
        // the stage the case names.
        ASSERT_TRUE(program.await(c.running)) << program.printed();
        program.signal(c.signal);
        const int status = program.end();
        // Taken after the end, so that lines printed in answer to the signal are included.
        const std::string printed = program.printed();
        ASSERT_NE(status, -1) << "the program went on\n" << printed;
        // An exit status of 0 alone is not enough: a process killed by the signal's default action
        // has not exited normally, and WIFEXITED tells the two apart.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << printed;
        if (c.ended != nullptr) {
            EXPECT_NE(printed.find(c.ended), std::string::npos) << printed;
        }
        EXPECT_TRUE(std::filesystem::exists(folder / "qel.cfg")) << "the settings are written as Exit writes them";
        const std::filesystem::path working = folder / "$$current$$";
        // The folder may be gone or merely empty. Existence is tested first because is_empty
        // throws on a missing path.
        EXPECT_TRUE(!std::filesystem::exists(working) || std::filesystem::is_empty(working))
            << "the working files are removed";
    }
}

}  // namespace

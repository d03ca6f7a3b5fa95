// Termination requests (SIGTERM, SIGHUP) as a logout or a service manager
// sends them: in a game window the first closes the game as its close button
// does and the next ends the program as Exit does, settings written; a run
// that nobody watches ends on the first. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <string>

#include "game/gui/screens/WGameMain.h"
#include "game/world/World.h"
#include "main/ProgramMain.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/HeadlessMission.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// The program's own answer to the signals for the test's length.
class CloseSignals {
public:
    CloseSignals() {
        platform::resetCloseRequestsForTests();
        platform::installCloseSignals();
    }
    ~CloseSignals() {
        platform::resetCloseRequestsForTests();
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
        ::signal(SIGXFSZ, SIG_DFL);
    }
};

class TerminationSmokeTest : public apptest::AppFixture {};

TEST_F(TerminationSmokeTest, inAGameWindowTheFirstRequestClosesTheGameAndALogoutOrTheNextEndsTheProgram) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    struct Case {
        const char* name;
        int signal;              ///< raised in the game
        bool closesOnlyTheGame;  ///< else it ends the program at once
    };
    const Case cases[] = {{"SIGTERM", SIGTERM, true}, {"a logout's SIGHUP", SIGHUP, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(drive.path() / "qel.cfg");
        const CloseSignals signals;
        std::atomic<bool> asked{false};
        std::atomic<bool> gameClosed{false};
        std::atomic<bool> endedBySignal{false};
        setWatchedFrameHookForTests([&](Client&) {
            if (theWorld == nullptr || asked || theWorld->tickCount < 30) return;
            asked = true;
            ::raise(c.signal);
        });
        watchedrun::playMission(
            QEL_STARTER_DATA, "missions/skirmish.mis", "100000", [&](const std::atomic<bool>& ended) {
                for (int wait = 0; wait < 3000 && !ended && !(asked && WGameMain::current() == nullptr); ++wait)
                    platform::sleepMs(50);
                if (c.closesOnlyTheGame) {
                    // The title menu is back; the next request ends the program.
                    for (int wait = 0; wait < 20 && !ended; ++wait) platform::sleepMs(50);
                    gameClosed = asked && WGameMain::current() == nullptr && !ended;
                    if (!gameClosed) return;
                    ::raise(SIGTERM);
                }
                for (int wait = 0; wait < 200 && !ended; ++wait) platform::sleepMs(50);
                endedBySignal = ended.load();
            });
        EXPECT_TRUE(asked) << "the game never reached tick 30";
        if (c.closesOnlyTheGame) EXPECT_TRUE(gameClosed) << "the first request left the game open or ended the program";
        EXPECT_TRUE(endedBySignal) << "the program went on";
        EXPECT_TRUE(std::filesystem::exists(drive.path() / "qel.cfg"))
            << "the settings are written as Exit writes them";
    }
}

TEST_F(TerminationSmokeTest, aRunNobodyWatchesEndsOnTheFirstRequestWithItsSettingsWritten) {
    const CloseSignals signals;
    std::int32_t askedAt = -1;
    setFrontEndFrameHookForTests([&](Client&) {
        if (theWorld == nullptr || askedAt >= 0 || theWorld->tickCount < 30) return;
        askedAt = theWorld->tickCount;
        ::raise(SIGTERM);
    });
    const char* line[] = {"qel",    "-path", QEL_STARTER_DATA, "-nosound", "-mission", "missions/outpost.mis",
                          "-ticks", "100000"};
    programMain(makeArgumentList(8, line));
    setFrontEndFrameHookForTests({});
    ASSERT_GE(askedAt, 0);
    bool ended = false;
    for (const std::string& line : logLines())
        if (line.rfind("Mission: ended by a termination request at tick", 0) == 0) ended = true;
    EXPECT_TRUE(ended) << "the run went on to its end";
    EXPECT_TRUE(std::filesystem::exists(drive.path() / "qel.cfg")) << "the settings are written as Exit writes them";
}

}  // namespace

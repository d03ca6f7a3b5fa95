// A network game hosted on the command line in a window: the game draws no
// view, so the window says so for the whole game, read from the X server's
// own screen while a joiner plays with it. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "main/tests/ProgramProcess.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "tests/support/TempDrive.h"

namespace {

using programprocess::Process;

/// Lit pixels inside the program's window on the server's screen; -1 when
/// the screen cannot be read or shows no window. The server's own ground is
/// a weave of single pixels, so the window is where black runs of a whole
/// row of text or more are: their bounding box, in which anything drawn is lit.
int litPixelsInWindow() {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!platform::xtest::screenImage(pixels, width, height)) return -1;
    constexpr int kRun = 64;
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        int run = 0;
        for (int x = 0; x < width; ++x) {
            run = (pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu) == 0 ? run + 1 : 0;
            if (run < kRun) continue;
            left = std::min(left, x - run + 1);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return -1;
    int lit = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if ((pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFFu) != 0) ++lit;
    return lit;
}

/// The game's length: some twenty seconds at the game's own pace.
constexpr const char* kTicks = "300";

TEST(NetworkGameWindowSmokeTest, aHostOnTheCommandLineShowsItsNoticeInItsWindowWhileTheGameRuns) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    const testsupport::TempDrive drive;
    Process host(drive.path(), "qel",
                 {QEL_PROGRAM, "-path", QEL_STARTER_DATA, "-nosound", "-window", "-host", "-mission",
                  "missions/demo.mis", "-ticks", kTicks},
                 true);
    ASSERT_TRUE(host.started());
    const auto address = host.await("Network game: hosting on ");
    ASSERT_TRUE(address) << host.printed();
    Process joiner(drive.path(), "peer", {QEL_NETPEER, "--join", *address, QEL_STARTER_DATA, kTicks});
    // Each player's squad is named once the game runs.
    ASSERT_TRUE(host.await("Network game: player ")) << host.printed();
    int lit = -1;
    // The game runs for tens of seconds: the notice must be on the screen well within them.
    for (int wait = 0; wait < 40 && lit <= 0; ++wait) {
        platform::sleepMs(100);
        lit = litPixelsInWindow();
    }
    EXPECT_GT(lit, 200) << "the window stayed black while the game ran";
    EXPECT_NE(host.printed().find("Network game: player "), std::string::npos);
    const int status = host.end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << host.printed();
    EXPECT_NE(host.printed().find(std::string("Network game missions/demo.mis: tick ") + kTicks + ","),
              std::string::npos)
        << host.printed();
}

}  // namespace

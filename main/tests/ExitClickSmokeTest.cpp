// The program as a user runs it, on a private X server without a window
// manager, in its default full-screen mode: a click the server delivers on
// Exit ends it. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "main/tests/ProgramRun.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

class ExitClickSmokeTest : public apptest::AppFixture {};

TEST_F(ExitClickSmokeTest, aClickOnExitInTheDefaultFullScreenEndsTheProgram) {
    // Under CI the front end would end by itself; this run must wait for the click.
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    std::atomic<bool> clicked{false};
    std::atomic<bool> escaped{false};
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        // The title menu's Exit is 232 x 41 at (550, 448) of the 800 x 600
        // screen, one empty row below "Credits"; fitted to 1024 x 768 its
        // centre is at (852, 600).
        constexpr int kExitX = 852, kExitY = 600;
        std::uint32_t pixel = 0;
        for (int wait = 0; wait < 600 && !ended; ++wait) {
            if (platform::xtest::screenPixel(kExitX - 40, kExitY, pixel) && pixel != 0) break;
            platform::sleepMs(50);
        }
        platform::sleepMs(300);
        for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
            platform::xtest::movePointer(kExitX, kExitY);
            platform::sleepMs(100);
            platform::xtest::clickButton(1);
            clicked = true;
            for (int wait = 0; wait < 40 && !ended; ++wait) platform::sleepMs(50);
        }
        // The click missed: Escape ends the run so that the test fails instead of hanging.
        for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
            escaped = true;
            platform::xtest::pressKey(0xFF1B);
            platform::sleepMs(100);
        }
    });

    EXPECT_TRUE(clicked);
    EXPECT_FALSE(escaped);
    bool waitedForTheClick = false, endedByFrames = false;
    for (const std::string& line : logLines()) {
        if (line.rfind("Title menu: Exit or Escape quits", 0) == 0) waitedForTheClick = true;
        if (line.rfind("Title menu: done after", 0) == 0) endedByFrames = true;
    }
    EXPECT_TRUE(waitedForTheClick);
    EXPECT_FALSE(endedByFrames) << "the click ended it";
}

}  // namespace

// The program as a user runs it, on a private X server without a window
// manager, in its default full-screen mode: a click the server delivers on
// Exit ends it. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "main/ProgramMain.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testsupport::EnvironmentScope;

class ExitClickSmokeTest : public apptest::AppFixture {};

TEST_F(ExitClickSmokeTest, aClickOnExitInTheDefaultFullScreenEndsTheProgram) {
    testsupport::SystemLibraryLeaksIgnored systemLeaks;
    testsupport::VirtualDisplay display;  // 1024 x 768, no window manager
    if (!display.running()) GTEST_SKIP() << display.problem();
    EnvironmentScope backend("QEL_BACKEND", "sdl");
    // Under CI the front end would end by itself; this run must wait for the click.
    EnvironmentScope ci("CI", nullptr);
    platform::resetWindowBackendForTests();

    std::atomic<bool> ended{false};
    std::atomic<bool> clicked{false};
    std::atomic<bool> escaped{false};
    std::thread user([&] {
        // The title menu's Exit is 232 x 41 at (550, 379) of the 800 x 600
        // screen, one empty row below "Campaign Editor", "Level Editor",
        // "Entity Editor", "PNG To ZAR", "Options" and "Credits"; fitted to
        // 1024 x 768 its centre is at (852, 511).
        constexpr int kExitX = 852, kExitY = 511;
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
    const std::vector<String> arguments =
        makeArgumentList(4, std::vector<const char*>{"qel", "-path", QEL_STARTER_DATA, "-nosound"}.data());
    programMain(arguments);
    ended = true;
    user.join();
    platform::resetWindowBackendForTests();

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

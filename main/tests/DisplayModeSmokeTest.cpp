// A screen mode picked in the options on a private X server without a window
// manager, as a user does: the options opened and cancelled twice from the
// title menu, then the 1024 x 768 x 32 row. The new mode shows drawn and takes
// keys: Escape, as Cancel, goes back to the mode before with the title menu
// drawn, and a second Escape ends the program. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

#include "main/tests/ProgramRun.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// The 800 x 600 frame fitted to the server's 1024 x 768 screen.
constexpr double kFit = 1.28;

int fitted(int frame) { return static_cast<int>(frame * kFit); }

void clickFrame(int x, int y) {
    platform::xtest::movePointer(fitted(x), fitted(y));
    platform::sleepMs(150);
    platform::xtest::clickButton(1);
    platform::sleepMs(600);
}

/// How many points of a 32-pixel grid over the screen (left of x) are not black.
int litPoints(int right = 1024) {
    int lit = 0;
    for (int y = 16; y < 768; y += 32) {
        for (int x = 16; x < right; x += 32) {
            std::uint32_t pixel = 0;
            if (platform::xtest::screenPixel(x, y, pixel) && (pixel & 0xFFFFFF) > 0x080808) ++lit;
        }
    }
    return lit;
}

class DisplayModeSmokeTest : public apptest::AppFixture {};

TEST_F(DisplayModeSmokeTest, aModePickedAfterTwoCancelledVisitsShowsDrawnAndAnswersEscape) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    int litTitle = 0, litNewMode = 0, litBack = 0;
    // The 800 x 600 options centred in a 1024 x 768 frame leave its left strip black.
    int leftStripNewMode = -1, leftStripBack = -1;
    bool escapes = false;
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        for (int wait = 0; wait < 600 && !ended && litPoints() < 300; ++wait) platform::sleepMs(50);
        platform::sleepMs(300);
        litTitle = litPoints();
        // In the 800 x 600 frame: the title menu's Options, the options' Cancel,
        // the Display tab and the fourth row of its mode list.
        for (int visit = 0; visit < 2 && !ended; ++visit) {
            clickFrame(666, 327);
            clickFrame(655, 564);
        }
        clickFrame(666, 327);
        clickFrame(195, 31);
        clickFrame(115, 188);
        // Each change is read once the screen shows it (10 s at most): a
        // fixed wait read the old mode whenever the machine was busy.
        for (int wait = 0; wait < 200 && !ended; ++wait) {
            litNewMode = litPoints();
            leftStripNewMode = litPoints(100);
            if (litNewMode > 300 && leftStripNewMode == 0) break;
            platform::sleepMs(50);
        }
        platform::xtest::pressKey(0xFF1B);
        for (int wait = 0; wait < 200 && !ended; ++wait) {
            litBack = litPoints();
            leftStripBack = litPoints(100);
            if (litBack > 300 && leftStripBack > 40) break;
            platform::sleepMs(50);
        }
        for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
            platform::xtest::pressKey(0xFF1B);
            for (int wait = 0; wait < 40 && !ended; ++wait) platform::sleepMs(50);
        }
        escapes = ended;
        // Whatever went wrong, the run must end for the test to report it.
        for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
            platform::xtest::movePointer(fitted(666), fitted(468));
            platform::xtest::clickButton(1);
            platform::sleepMs(100);
        }
    });

    EXPECT_GT(litTitle, 300) << "the title menu shows";
    EXPECT_GT(litNewMode, 300) << "the options show drawn at the new mode";
    EXPECT_EQ(leftStripNewMode, 0) << "the frame is 1024 x 768, the options centred in it";
    EXPECT_GT(leftStripBack, 40) << "the 800 x 600 title menu fills the screen again";
    EXPECT_GT(litBack, 300) << "Escape took the mode back and the title menu shows";
    EXPECT_TRUE(escapes) << "the second Escape ended the program";
}

}  // namespace

// Fifty screen-mode changes as a player makes them on a private X server
// without a window manager: the program started in a window, the options'
// Display page picks each of the four full-screen modes in turn, and Cancel
// (Escape) takes the window back; then full-screen modes picked one after
// another without the window between. After every change the program's window is
// in the server's own window list and shows drawn pixels. A mode the machine
// refuses leaves the window as it was, says so in a box and stores nothing.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Options.h"
#include "main/tests/ProgramRun.h"
#include "platform/gfx/Gfx.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using platform::xtest::ShownWindow;

/// The program's window: the largest one the server shows.
std::optional<ShownWindow> programWindow() {
    std::optional<ShownWindow> found;
    for (const ShownWindow& shown : platform::xtest::shownWindows()) {
        if (shown.width < 320 || shown.height < 240) continue;
        if (!found || shown.width * shown.height > found->width * found->height) found = shown;
    }
    return found;
}

/// How many points of a 32-pixel grid over the window are not black.
int litPoints(const ShownWindow& window) {
    int lit = 0;
    for (int y = 16; y < window.height; y += 32) {
        for (int x = 16; x < window.width; x += 32) {
            std::uint32_t pixel = 0;
            if (platform::xtest::screenPixel(window.x + x, window.y + y, pixel) && (pixel & 0xFFFFFF) > 0x080808) ++lit;
        }
    }
    return lit;
}

/// What a change left: the window the server lists (none when it lost it) and its drawn points.
struct Shown {
    bool listed = false;
    int width = 0;
    int height = 0;
    int lit = 0;
};

/// Waits until the server lists a window of the size with most of it drawn (3 s at most).
Shown awaitWindow(int width, int height) {
    Shown last;
    for (int wait = 0; wait < 60; ++wait) {
        platform::sleepMs(50);
        const std::optional<ShownWindow> window = programWindow();
        last = Shown{};
        if (!window) continue;
        last = {true, window->width, window->height, litPoints(*window)};
        const int points = (window->width / 32) * (window->height / 32);
        if (window->width == width && window->height == height && last.lit > points / 3) break;
    }
    return last;
}

/// Clicks a point of the title menu's 800 x 600, which the program centres
/// on a screen of a larger mode; a full-screen mode fills the server's
/// screen, scaled.
void clickWindow(int x, int y, int modeWidth = 800, int modeHeight = 600) {
    const std::optional<ShownWindow> window = programWindow();
    if (!window) return;
    x = (x + (modeWidth - 800) / 2) * window->width / modeWidth;
    y = (y + (modeHeight - 600) / 2) * window->height / modeHeight;
    platform::xtest::movePointer(window->x + x, window->y + y);
    platform::sleepMs(120);
    platform::xtest::clickButton(1);
    platform::sleepMs(400);
}

// In the 800 x 600 window: the title menu's Options, the Display tab and the
// mode list's rows (800 x 600 and 1024 x 768 at 16 bits, then both at 32).
constexpr int kOptionsX = 666, kOptionsY = 327;
constexpr int kDisplayTabX = 195, kDisplayTabY = 31;
constexpr int kRowX = 115, kFirstRowY = 134, kRowHeight = 18;
struct Mode {
    int width, height, depth;
};
constexpr Mode kRows[] = {{800, 600, 16}, {1024, 768, 16}, {800, 600, 32}, {1024, 768, 32}};
/// The private server's screen.
constexpr int kScreenWidth = 1024, kScreenHeight = 768;

void openDisplayPage() {
    clickWindow(kOptionsX, kOptionsY);
    clickWindow(kDisplayTabX, kDisplayTabY);
}

class DisplayModeSwitchTest : public apptest::AppFixture {};

TEST_F(DisplayModeSwitchTest, fiftyChangesKeepTheWindowShownAndARefusedModeChangesNothing) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr int kRounds = 25;
    std::vector<Shown> picked(kRounds), back(kRounds);
    Shown afterRefusal;
    Mode storedBefore{}, storedAfter{};
    bool ended = false;
    std::vector<const char*> line = programrun::starterData();
    line.push_back("-window");
    programrun::run(line, [&](const std::atomic<bool>& programEnded) {
        awaitWindow(800, 600);
        for (int round = 0; round < kRounds && !programEnded; ++round) {
            const int row = round % 4;
            openDisplayPage();
            clickWindow(kRowX, kFirstRowY + kRowHeight * row);
            // Full screen fills the server's screen whatever the mode: waiting
            // for a window of the mode's own size ran out its time for 800 x 600.
            picked[round] = awaitWindow(kScreenWidth, kScreenHeight);
            // Cancel takes the mode the options were opened in back: the window.
            platform::xtest::pressKey(0xFF1B);
            back[round] = awaitWindow(800, 600);
        }
        // The machine refuses 1024 x 768 x 16 from now on.
        platform::gfx::hooks().refuseMode = [](std::int32_t width, std::int32_t height, std::int32_t bits) {
            return width == 1024 && height == 768 && bits == 16;
        };
        openDisplayPage();
        const Options& options = Options::instance();
        storedBefore = {options.width, options.height, options.bpp};
        clickWindow(kRowX, kFirstRowY + kRowHeight * 1);
        afterRefusal = awaitWindow(800, 600);
        storedAfter = {options.width, options.height, options.bpp};
        // The box's OK, the options' Cancel, then the title menu's Escape ends the program.
        for (int attempt = 0; attempt < 6 && !programEnded; ++attempt) {
            platform::xtest::pressKey(attempt == 0 ? 0xFF0D : 0xFF1B);
            for (int wait = 0; wait < 20 && !programEnded; ++wait) platform::sleepMs(50);
        }
        ended = programEnded;
        for (int attempt = 0; attempt < 100 && !programEnded; ++attempt) {
            platform::xtest::pressKey(0xFF1B);
            platform::sleepMs(100);
        }
    });
    platform::gfx::hooks().refuseMode = nullptr;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Mode& mode = kRows[round % 4];
        // Full screen fills the server's 1024 x 768 screen whatever the mode.
        EXPECT_TRUE(picked[round].listed) << "the window is lost after the change to the mode";
        EXPECT_EQ(picked[round].width, kScreenWidth) << mode.width << " x " << mode.height;
        EXPECT_EQ(picked[round].height, kScreenHeight);
        EXPECT_GT(picked[round].lit, 300) << "the mode shows drawn";
        EXPECT_TRUE(back[round].listed) << "the window is lost after the change back";
        EXPECT_EQ(back[round].width, 800);
        EXPECT_EQ(back[round].height, 600);
        EXPECT_GT(back[round].lit, 200) << "the window shows drawn";
    }
    EXPECT_TRUE(afterRefusal.listed) << "the refused mode lost the window";
    EXPECT_EQ(afterRefusal.width, 800);
    EXPECT_EQ(afterRefusal.height, 600);
    EXPECT_GT(afterRefusal.lit, 200);
    bool boxShown = false;
    for (const std::string& logged : logLines())
        if (logged.find("The screen cannot show that mode") != std::string::npos) boxShown = true;
    EXPECT_TRUE(boxShown) << "the refusal is told in a box";
    EXPECT_TRUE(ended) << "the program answered its keys and ended";
    EXPECT_EQ(storedAfter.width, storedBefore.width) << "the refused mode is not stored";
    EXPECT_EQ(storedAfter.height, storedBefore.height);
    EXPECT_EQ(storedAfter.depth, storedBefore.depth);
}

TEST_F(DisplayModeSwitchTest, fullScreenModesFollowEachOtherAndCancelTakesTheWindowBack) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // From the window to full screen, then from one full-screen mode straight
    // to the next, the options left open between: a depth alone, a smaller
    // size, both, a larger size; Cancel then takes the window back.
    constexpr int kSequence[] = {1, 3, 2, 0, 1};
    constexpr int kRounds = 4;
    std::vector<std::vector<Shown>> picked(kRounds);
    std::vector<std::vector<Mode>> taken(kRounds);
    std::vector<Shown> back(kRounds);
    bool ended = false;
    std::vector<const char*> line = programrun::starterData();
    line.push_back("-window");
    programrun::run(line, [&](const std::atomic<bool>& programEnded) {
        awaitWindow(800, 600);
        for (int round = 0; round < kRounds && !programEnded; ++round) {
            openDisplayPage();
            int modeWidth = 800, modeHeight = 600;
            for (const int row : kSequence) {
                // The options lie on the title menu, which the program centres on the screen.
                clickWindow(kRowX, kFirstRowY + kRowHeight * row, modeWidth, modeHeight);
                modeWidth = kRows[row].width;
                modeHeight = kRows[row].height;
                picked[round].push_back(awaitWindow(kScreenWidth, kScreenHeight));
                // Full screen looks the same whatever the mode: the settings tell which one the click took.
                const Options& options = Options::instance();
                taken[round].push_back({options.width, options.height, options.bpp});
            }
            platform::xtest::pressKey(0xFF1B);
            back[round] = awaitWindow(800, 600);
        }
        for (int attempt = 0; attempt < 100 && !programEnded; ++attempt) {
            platform::xtest::pressKey(0xFF1B);
            platform::sleepMs(100);
        }
        ended = programEnded;
    });

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_EQ(picked[round].size(), std::size(kSequence));
        for (std::size_t change = 0; change < picked[round].size(); ++change) {
            const Mode& mode = kRows[kSequence[change]];
            SCOPED_TRACE(std::to_string(mode.width) + " x " + std::to_string(mode.height) + " x " +
                         std::to_string(mode.depth));
            const Shown& shown = picked[round][change];
            EXPECT_TRUE(shown.listed) << "the window is lost after the change";
            EXPECT_EQ(shown.width, kScreenWidth);
            EXPECT_EQ(shown.height, kScreenHeight);
            EXPECT_GT(shown.lit, 300) << "the mode shows drawn";
            EXPECT_EQ(taken[round][change].width, mode.width) << "the row's mode was taken";
            EXPECT_EQ(taken[round][change].height, mode.height);
            EXPECT_EQ(taken[round][change].depth, mode.depth);
        }
        EXPECT_TRUE(back[round].listed) << "the window is lost after Cancel";
        EXPECT_EQ(back[round].width, 800);
        EXPECT_EQ(back[round].height, 600);
        EXPECT_GT(back[round].lit, 200) << "the window shows drawn";
    }
    EXPECT_TRUE(ended) << "the program answered its keys and ended";
}

}  // namespace

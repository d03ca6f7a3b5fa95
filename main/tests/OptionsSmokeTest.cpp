// The options window in the program's real window on a private X server,
// over the starter data: a click on the title menu's Options shows the top
// strip, the game page and the tabs; a click on the display tab shows the
// display page. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;

// Centres on the 1024 x 768 screen of places on the 800 x 600 one (x 1.28):
// the title menu's Options row (232 x 41 at (550, 307)) and Exit (at (550, 448)),
// the display tab (141..241, 5..61) and Done (232 x 41 at (290, 545)).
constexpr int kOptionsRow[2] = {852, 419};
constexpr int kExitRow[2] = {852, 600};
constexpr int kDisplayTab[2] = {244, 42};
constexpr int kDoneButton[2] = {520, 723};
/// A pixel of the game tab inside the tab strip, clear of its label: lit while
/// the game tab is selected, dark otherwise, and unlike the title picture.
constexpr int kTabProbe[2] = {45, 63};

struct Place {
    int x, y;
};
/// Places of the top strip and the bottom strip that no control covers.
constexpr Place kTopPlaces[] = {{10, 30}, {380, 30}, {790, 10}};
constexpr Place kBottomPlaces[] = {{100, 570}, {790, 590}};
/// Places on a page (page coordinates; the page starts at y 57) that no control covers.
constexpr Place kGamePagePlaces[] = {{20, 20}, {360, 240}, {700, 470}, {85, 148}, {600, 440}};
constexpr Place kDisplayPagePlaces[] = {{20, 20}, {700, 470}, {380, 365}};
/// The display page's cursor knob panel, where the game page shows its plate.
constexpr Place kDisplayOnly = {380, 365};
constexpr int kPageTop = 57;

void clickAt(const int (&place)[2]) {
    platform::xtest::movePointer(place[0], place[1]);
    platform::sleepMs(100);
    platform::xtest::clickButton(1);
    // Off every control, so that no help text covers the pages.
    platform::sleepMs(100);
    platform::xtest::movePointer(screenprobe::kWidth - 2, screenprobe::kHeight - 2);
}

/// Waits until the screen pixel differs from the one given; false when it never does.
bool waitForChange(int x, int y, std::uint32_t before, const std::atomic<bool>& ended) {
    for (int wait = 0; wait < 200 && !ended; ++wait) {
        std::uint32_t now = 0;
        if (platform::xtest::screenPixel(x, y, now) && channelDistance(now, Color::fromWord(before)) > 30) return true;
        platform::sleepMs(50);
    }
    return false;
}

class OptionsSmokeTest : public apptest::AppFixture {};

TEST_F(OptionsSmokeTest, optionsShowsTheGamePageAndTheDisplayTabShowsItsPage) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 2, screenprobe::kHeight - 2);

    bool windowOpened = false, pageSwitched = false, tookShots = false;
    FittedShot gameShot, displayShot;
    const programrun::User user = [&](const std::atomic<bool>& ended) {
        std::uint32_t pixel = 0;
        for (int wait = 0; wait < 600 && !ended; ++wait) {
            if (platform::xtest::screenPixel(kExitRow[0] - 40, kExitRow[1], pixel) && pixel != 0) break;
            platform::sleepMs(50);
        }
        platform::sleepMs(300);
        std::uint32_t before = 0;
        platform::xtest::screenPixel(kTabProbe[0], kTabProbe[1], before);
        clickAt(kOptionsRow);
        windowOpened = waitForChange(kTabProbe[0], kTabProbe[1], before, ended);
        platform::sleepMs(500);
        const bool tookGame = gameShot.take();
        platform::xtest::screenPixel(kTabProbe[0], kTabProbe[1], before);
        clickAt(kDisplayTab);
        pageSwitched = waitForChange(kTabProbe[0], kTabProbe[1], before, ended);
        platform::sleepMs(500);
        tookShots = tookGame && displayShot.take();
        clickAt(kDoneButton);
        platform::sleepMs(500);
        for (int attempt = 0; attempt < 5 && !ended; ++attempt) {
            clickAt(kExitRow);
            for (int wait = 0; wait < 40 && !ended; ++wait) platform::sleepMs(50);
        }
        // Still running: Escape ends it, so that the test fails instead of hanging.
        for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
            platform::xtest::pressKey(0xFF1B);
            platform::sleepMs(100);
        }
    };

    struct Compared {
        std::string what;
        Place at;
        std::uint32_t screen;
        Color picture;
    };
    std::vector<Compared> compared;
    int displayOnlyDistance = 0;
    setFrontEndForTests([&](WWindowManager* windows) {
        setFrontEndForTests(nullptr);
        runFrontEnd(windows);
        if (!tookShots) return;
        // Compared here, where the data can still be read.
        PictureSample top("gui/back/options_top.zar"), bottom("gui/back/options_bot.zar");
        PictureSample gamePage("gui/back/options_game.zar"), displayPage("gui/back/options_display.zar");
        PictureSample gameTab("gui/btn/optionstab1.zar"), displayTab("gui/btn/optionstab2.zar");
        if (!top.image || !bottom.image || !gamePage.image || !displayPage.image || !gameTab.image || !displayTab.image)
            return;
        for (const Place& p : kTopPlaces) {
            compared.push_back({"top strip, game", p, gameShot.at(p.x, p.y), top.at(p.x, p.y)});
            compared.push_back({"top strip, display", p, displayShot.at(p.x, p.y), top.at(p.x, p.y)});
        }
        for (const Place& p : kBottomPlaces)
            compared.push_back({"bottom strip", p, gameShot.at(p.x, p.y), bottom.at(p.x, p.y - 540)});
        for (const Place& p : kGamePagePlaces)
            compared.push_back({"game page", p, gameShot.at(p.x, p.y + kPageTop), gamePage.at(p.x, p.y)});
        for (const Place& p : kDisplayPagePlaces)
            compared.push_back({"display page", p, displayShot.at(p.x, p.y + kPageTop), displayPage.at(p.x, p.y)});
        // The tab group at (26, 5) draws the selected tab's strip.
        const Place tab = {kTabProbe[0] * 100 / 128, kTabProbe[1] * 100 / 128};
        compared.push_back({"game tab lit", tab, gameShot.at(tab.x, tab.y), gameTab.at(tab.x - 26, tab.y - 5)});
        compared.push_back(
            {"display tab lit", tab, displayShot.at(tab.x, tab.y), displayTab.at(tab.x - 26, tab.y - 5)});
        const Color gameThere = gamePage.at(kDisplayOnly.x, kDisplayOnly.y);
        displayOnlyDistance = channelDistance(displayPage.at(kDisplayOnly.x, kDisplayOnly.y).word(), gameThere);
    });
    programrun::run(programrun::starterData(), user);

    EXPECT_TRUE(windowOpened) << "the click on Options changed the screen";
    EXPECT_TRUE(pageSwitched) << "the click on the display tab changed the tabs";
    ASSERT_TRUE(tookShots);
    ASSERT_FALSE(compared.empty()) << "the pictures of the data could not be read";
    for (const Compared& c : compared) {
        EXPECT_LE(channelDistance(c.screen, c.picture), kPictureTolerance)
            << c.what << " at (" << c.at.x << ", " << c.at.y << ")";
    }
    EXPECT_GT(displayOnlyDistance, 3 * kPictureTolerance) << "the two pages differ where the display page is checked";
}

}  // namespace

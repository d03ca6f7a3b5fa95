// The starter clip as a user sees it on a private X server: queued in the
// skirmish as the "Play Bink Movie" action queues it, it fills the window,
// centred, in its four colours over black; a click ends it and the game
// view comes back. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "common/TriggerActionState.h"
#include "game/gui/screens/WGameMain.h"
#include "game/world/World.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "platform/os/Os.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

Color clipColour(std::uint32_t rgb) {
    return Color(static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                 static_cast<std::uint8_t>(rgb >> 16), 255);
}

/// Where the clip's four quarters land on an 800 x 600 screen (the clip is 320 x 240, centred).
struct ClipSpot {
    int x, y;
    std::uint32_t rgb;
};
constexpr ClipSpot kClipSpots[] = {
    {250, 190, 0xFF0000}, {550, 190, 0x00FF00}, {250, 410, 0x0000FF}, {550, 410, 0xFFFFFF}};

bool showsClip(const screenprobe::FittedShot& shot) {
    for (const ClipSpot& spot : kClipSpots)
        if (screenprobe::channelDistance(shot.at(spot.x, spot.y), clipColour(spot.rgb)) >
            screenprobe::kPictureTolerance)
            return false;
    return true;
}

class MovieSmokeTest : public apptest::AppFixture {};

TEST_F(MovieSmokeTest, theStarterClipFillsTheWindowCentredAndAClickBringsTheGameBack) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kQueueTick = 10, kTicksAfter = 8;
    std::atomic<bool> queued{false}, done{false};
    std::atomic<std::int32_t> resumedAt{-1};
    screenprobe::FittedShot movieShot, gameShot;
    bool movieSeen = false;
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || main == nullptr || done) return;
        const std::int32_t tick = theWorld->tickCount;
        if (tick == kQueueTick && !queued) {
            // As the action does: queue the file, hold the game until it has played, arm the timer.
            movieQueue().push_back(String("movie/starter.avi"));
            moviesPlayed() = false;
            main->armMovieTimer();
            queued = true;
        }
        if (queued && movieSeen && resumedAt < 0) resumedAt = tick;
        if (resumedAt >= 0 && tick >= resumedAt + kTicksAfter) {
            gameShot.take();
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "missions/skirmish.mis", "20000", [&](const std::atomic<bool>& ended) {
        for (int wait = 0; wait < 3000 && !ended && !queued; ++wait) platform::sleepMs(50);
        for (int look = 0; look < 600 && !ended && !movieSeen; ++look) {
            if (movieShot.take() && showsClip(movieShot)) {
                movieSeen = true;
                break;
            }
            platform::sleepMs(25);
        }
        if (movieSeen) {
            platform::xtest::movePointer(512, 384);
            platform::xtest::clickButton(1);
        }
        for (int wait = 0; wait < 3000 && !ended && !done; ++wait) platform::sleepMs(50);
    });

    ASSERT_TRUE(movieSeen) << "the clip never showed";
    // Black around the clip: the window covers the whole screen.
    for (const auto& [x, y] : {std::pair{100, 100}, std::pair{700, 500}, std::pair{239, 300}, std::pair{561, 300}})
        EXPECT_LE(screenprobe::channelDistance(movieShot.at(x, y), clipColour(0)), screenprobe::kPictureTolerance)
            << x << "," << y;
    ASSERT_TRUE(done) << "the game did not go on after the click";
    EXPECT_FALSE(showsClip(gameShot)) << "the game view is back";
    EXPECT_TRUE(movieQueue().empty());
    EXPECT_TRUE(moviesPlayed());
}

}  // namespace

// The in-game main window as a user sees it over the starter skirmish, on a
// private X server: the characters in the world view above the game bar, the
// bar's picture in the bottom 128 rows, and the bar across the whole screen
// once the display changes to a wider mode (where the bar's children leave it
// uncovered). Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/display/Display.h"
#include "engine/display/DisplayEvents.h"
#include "engine/event/EventManager.h"
#include "engine/gui/WWindowManager.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/world/World.h"
#include "main/tests/CharacterProbe.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

constexpr int kBarHeight = 128;

/// The bar's picture as the program's formats read it.
struct BarPicture {
    std::vector<Color> pixels;
    int width = 0;

    void read() {
        const screenprobe::PictureSample sample("gui/back/game_bar_long.zar");
        if (!sample.image || sample.image->height() < kBarHeight) return;
        width = static_cast<int>(sample.image->width());
        for (int y = 0; y < kBarHeight; ++y) {
            for (int x = 0; x < width; ++x) pixels.push_back(sample.at(x, y));
        }
    }
    /// The picture is centred on the bar, clipped where the bar is narrower.
    Color at(int barWidth, int x, int y) const {
        const int column = x - (barWidth - width) / 2;
        return column < 0 || column >= width ? Color() : pixels[static_cast<std::size_t>(y * width + column)];
    }
};

/// The screen rectangles of the bar's visible children (its tabs, boxes,
/// hands and buttons lie over the picture), in the bar's own coordinates.
std::vector<Rect> barChildren() {
    std::vector<Rect> covered;
    WGameMain* main = WGameMain::current();
    if (main == nullptr || main->gameBar == nullptr) return covered;
    for (WWindow* child = main->gameBar->firstChild(); child != nullptr; child = child->next()) {
        if (child->isVisible()) covered.push_back(child->rect());
    }
    return covered;
}

/// Of the bar's rows on a screen read through `at`, the share of pixels not
/// under a child that show the bar's picture centred on a bar that wide.
template <typename At>
double barPictureShare(const BarPicture& bar, int barWidth, const std::vector<Rect>& covered, int barTop, int left,
                       int right, At at) {
    int matching = 0, seen = 0;
    for (int y = 0; y < kBarHeight; y += 3) {
        for (int x = left; x < right; x += 3) {
            bool under = false;
            for (const Rect& r : covered) under = under || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (under) continue;
            ++seen;
            const Color want = bar.at(barWidth, x, y);
            matching += screenprobe::channelDistance(at(x, barTop + y), want) <= screenprobe::kPictureTolerance ? 1 : 0;
        }
    }
    return seen == 0 ? 0.0 : static_cast<double>(matching) / seen;
}

class GameMainSmokeTest : public apptest::AppFixture {};

TEST_F(GameMainSmokeTest, theSkirmishShowsAboveTheBarAndTheBarSpansTheScreenAfterAResize) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kShotTick = 40, kResizeTick = 50, kWideTick = 70;
    screenprobe::CharacterFrame characters;
    screenprobe::FittedShot fitted;
    BarPicture bar;
    std::vector<std::uint32_t> wide;
    std::vector<Rect> narrowChildren, wideChildren;
    int wideWidth = 0, wideHeight = 0;
    std::int32_t windowWidth = 0;
    std::atomic<bool> done{false};
    bool resized = false;
    setWatchedFrameHookForTests([&](Client&) {
        if (theWorld == nullptr || done) return;
        if (theWorld->tickCount == kShotTick && characters.points.empty()) {
            characters.capture();
            fitted.take();
            bar.read();
            narrowChildren = barChildren();
        }
        if (theWorld->tickCount == kResizeTick && !resized && WGameMain::current() != nullptr) {
            resized = true;
            Display* screen = WGameMain::current()->windowManager()->display();
            Image* image = screen->getScreenImage();
            const std::int32_t depth = image != nullptr ? image->format().bitsPerPixel : 0;
            if (screen->setMode(1024, 768, depth)) {
                DisplayChangeEvent change(screen);
                eventManager().postEvent(&change);
            }
        }
        if (theWorld->tickCount == kWideTick && WGameMain::current() != nullptr) {
            windowWidth = WGameMain::current()->width();
            platform::xtest::screenImage(wide, wideWidth, wideHeight);
            wideChildren = barChildren();
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "missions/skirmish.mis", "20000",
                            watchedrun::waitFor(done, screenprobe::kWidth / 2, screenprobe::kHeight / 3));

    ASSERT_TRUE(done) << "the run did not reach tick " << kWideTick;
    ASSERT_EQ(fitted.width, screenprobe::kWidth);
    ASSERT_GT(bar.width, 0) << "the starter data draws the bar's picture";

    // At 800 x 600 the view holds the top 472 rows, with characters drawn in it.
    int shown = 0;
    for (const Point& p : characters.points) {
        if (characters.onScreen(p) && characters.outlinePixelsAround(p) > 20) ++shown;
    }
    EXPECT_GE(shown, 1) << "no character drawn above the bar";
    const auto fittedAt = [&](int x, int y) { return fitted.at(x, y); };
    EXPECT_GT(barPictureShare(bar, 800, narrowChildren, 600 - kBarHeight, 0, 800, fittedAt), 0.85);
    EXPECT_LT(barPictureShare(bar, 800, narrowChildren, 600 - 2 * kBarHeight, 0, 800, fittedAt), 0.5)
        << "the view is not the bar";

    // At 1024 x 768 the bar lies along the new bottom and reaches the right edge.
    ASSERT_EQ(wideWidth, 1024);
    ASSERT_EQ(wideHeight, 768);
    EXPECT_EQ(windowWidth, 1024);
    const auto wideAt = [&](int x, int y) {
        return wide[static_cast<std::size_t>(y) * 1024u + static_cast<std::size_t>(x)];
    };
    EXPECT_GT(barPictureShare(bar, 1024, wideChildren, 768 - kBarHeight, 0, 1024, wideAt), 0.85);
    EXPECT_GT(barPictureShare(bar, 1024, wideChildren, 768 - kBarHeight, 800, 1024, wideAt), 0.85)
        << "past the old width";
}

}  // namespace

// The title menu's intro in the program's real window on a private X server,
// over the starter data: both movies of its play list open and show their
// picture (the starter clip's coloured quarters), and the log holds no
// warning of a movie that could not be opened. Skipped where no Xvfb is
// installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "common/FrontEndState.h"
#include "data/generators/movie/StarterClip.h"
#include "engine/event/EventCallback.h"
#include "engine/image/Color.h"
#include "engine/time/TimeManager.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "platform/os/Os.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;

/// Pixels of the shot within the tolerance of the colour.
int pixelsNear(const FittedShot& shot, std::uint32_t rgb) {
    const Color colour(static_cast<int>(rgb >> 16 & 0xFF), static_cast<int>(rgb >> 8 & 0xFF),
                       static_cast<int>(rgb & 0xFF), 255);
    int n = 0;
    for (std::uint32_t pixel : shot.pixels) n += channelDistance(pixel, colour) <= kPictureTolerance ? 1 : 0;
    return n;
}

/// Takes the laid-out title menu, then plays the intro over it from a timer,
/// as an event would (modally, as its operation does), and quits once it has
/// ended.
class IntroRunner : public WWindow {
public:
    static constexpr int kIntroFrame = 25;

    explicit IntroRunner(WWindow* parent) : WWindow(parent, Rect()) {
        introTimer_.callback = EventCallback(this, &IntroRunner::onIntro);
    }
    ~IntroRunner() override { introTimer_.stop(); }
    void tick() override {
        if (++frames_ != kIntroFrame) return;
        tookTitle = title.take();
        introTimer_.start(1, false);
    }
    void onIntro(Event*) {
        auto* menus = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (auto* menu = menus != nullptr ? dynamic_cast<WMainMenu*>(menus->screen()) : nullptr) {
            menu->onIntroMovie();
            introEnded = true;
        }
        quitApplicationOf(this);
    }

    FittedShot title;
    bool tookTitle = false, introEnded = false;

private:
    int frames_ = 0;
    RepeatTimer introTimer_;
};

class IntroSmokeTest : public apptest::AppFixture {};

TEST_F(IntroSmokeTest, theIntroPlaysBothMoviesOfTheStarterDataWithoutAWarning) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    bool tookTitle = false, introEnded = false;
    FittedShot title, movie;
    std::atomic<bool> movieSeen{false};
    programrun::frontEndWith<IntroRunner>([&](IntroRunner& runner) {
        tookTitle = runner.tookTitle;
        introEnded = runner.introEnded;
        title = runner.title;
    });
    programrun::run(programrun::starterData(), [&](const std::atomic<bool>& ended) {
        // The clip's red and green quarters on the screen, while the intro plays.
        for (int look = 0; look < 1200 && !ended && !movieSeen; ++look) {
            if (movie.take() && pixelsNear(movie, starterclip::kTopLeft) > 1000 &&
                pixelsNear(movie, starterclip::kTopRight) > 1000)
                movieSeen = true;
            platform::sleepMs(25);
        }
    });

    ASSERT_TRUE(tookTitle) << "the title menu never showed";
    EXPECT_TRUE(introEnded) << "the intro's window never closed";
    EXPECT_TRUE(movieSeen) << "no movie picture showed";
    EXPECT_LT(pixelsNear(title, starterclip::kTopLeft), 1000) << "the title menu alone has no such red";
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find("Couldn't open bink file"), std::string::npos) << line;
}

}  // namespace

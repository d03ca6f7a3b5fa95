// F1 and the credits in the program's real window on a private X server,
// over the starter data: F1 on the title menu shows the single-player menu
// (the title picture and its two button faces), and the credits roller
// shows its picture while its text scrolls. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/FrontEndState.h"
#include "engine/gui/WWindowManager.h"
#include "engine/time/Clock.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WCreditsRoller.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/WSingleMain.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;

/// Presses F1 on the title menu and takes the single-player menu; then puts
/// the credits roller over a new title menu and takes it twice, a second apart.
class SinglePlayerScreenGrab : public WWindow {
public:
    static constexpr int kF1Frame = 25;
    static constexpr int kLastFrame = 400;

    explicit SinglePlayerScreenGrab(WWindow* parent) : WWindow(parent, Rect()) {}
    void tick() override {
        ++frames_;
        auto* menus = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (menus == nullptr) return;
        if (frames_ == kF1Frame) platform::xtest::pressKey(0xFFBE);  // F1
        if (!tookSingle && dynamic_cast<WSingleMain*>(menus->screen()) != nullptr) {
            singleShown = true;
            // A few frames for it to be drawn.
            if (++singleFrames_ == 4) {
                tookSingle = single.take();
                auto* title = new WMainMenu(menus);
                title->layout();
                roller_ =
                    new WCreditsRoller(title, String("gui/back/render1.jpg"), String("locale/gui/credits.txt"), false);
            }
        }
        if (roller_ != nullptr && !tookFirst && ++rollerFrames_ == 4) {
            tookFirst = creditsFirst.take();
            firstAt_ = currentTimeMs();
        }
        if (tookFirst && !tookSecond && currentTimeMs() - firstAt_ >= 1000) tookSecond = creditsSecond.take();
        if (tookSecond || frames_ == kLastFrame) quitApplicationOf(this);
    }

    FittedShot single, creditsFirst, creditsSecond;
    bool singleShown = false, tookSingle = false, tookFirst = false, tookSecond = false;

private:
    int frames_ = 0;
    int singleFrames_ = 0;
    int rollerFrames_ = 0;
    std::int64_t firstAt_ = 0;
    WCreditsRoller* roller_ = nullptr;
};

class SinglePlayerSmokeTest : public apptest::AppFixture {};

TEST_F(SinglePlayerSmokeTest, f1ShowsTheSinglePlayerMenuAndTheCreditsScrollOverTheirPicture) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool frontEndRan = false;
    bool singleShown = false, tookShots = false;
    int pictureMatches = 0, buttonDiffers = 0, creditsPictureMatches = 0, scrolledDiffers = 0, places = 0;
    programrun::frontEndWith<SinglePlayerScreenGrab>([&](SinglePlayerScreenGrab& grab) {
        frontEndRan = true;
        singleShown = grab.singleShown;
        tookShots = grab.tookSingle && grab.tookFirst && grab.tookSecond;
        const FittedShot single = grab.single, first = grab.creditsFirst, second = grab.creditsSecond;
        if (!tookShots) return;
        PictureSample title("gui/back/title_screen.jpg"), credits("gui/back/render1.jpg");
        if (!title.image || !credits.image) return;
        // Left of the button column the menu shows its picture.
        for (int y = 20; y < 560; y += 20) {
            for (int x = 20; x < 520; x += 20) {
                ++places;
                pictureMatches += channelDistance(single.at(x, y), title.at(x, y)) <= kPictureTolerance ? 1 : 0;
                creditsPictureMatches += channelDistance(first.at(x, y), credits.at(x, y)) <= kPictureTolerance ? 1 : 0;
            }
        }
        // The two faces: "Tutorials" at (550, 50) and Back one row below.
        for (const int top : {50, 97}) {
            for (int y = top + 2; y < top + 39; ++y)
                for (int x = 552; x < 780; ++x)
                    buttonDiffers += channelDistance(single.at(x, y), title.at(x, y)) > 30 ? 1 : 0;
        }
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) scrolledDiffers += first.at(x, y) != second.at(x, y) ? 1 : 0;
    });
    programrun::run({"-path", QEL_STARTER_DATA});

    ASSERT_TRUE(frontEndRan);
    EXPECT_TRUE(singleShown) << "F1 opens the single-player menu";
    ASSERT_TRUE(tookShots);
    ASSERT_GT(places, 0) << "the pictures of the data could not be read";
    EXPECT_GT(pictureMatches, places * 9 / 10) << "the single-player menu's picture";
    constexpr int kRowArea = 228 * 37;
    EXPECT_GT(buttonDiffers, 2 * kRowArea * 3 / 4) << "the two button faces";
    EXPECT_GT(creditsPictureMatches, places * 3 / 4) << "the credits picture under its text";
    EXPECT_GT(scrolledDiffers, 100) << "a second later the text has moved up";
}

}  // namespace

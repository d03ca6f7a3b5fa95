// F1 and the credits in the program's real window on a private X server,
// over the starter data: F1 on the title menu shows the single-player menu
// (the title picture and its two button faces), the credits roller shows
// its picture while its text scrolls, and every roller of the starter texts
// is still scrolling a second after it opened. Skipped where no Xvfb is installed.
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
/// each roller (the credits, the quotes, the two caption texts) over a new
/// title menu in turn, takes it a few frames in and again a second later,
/// and notes whether it was still open then.
class SinglePlayerScreenGrab : public WWindow {
public:
    static constexpr int kF1Frame = 25;
    static constexpr int kLastFrame = 900;
    static constexpr int kRollers = 4;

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
                title_ = new WMainMenu(menus);
                title_->layout();
                openRoller();
            }
        }
        if (roller_ != nullptr && !tookFirst[shown_] && ++rollerFrames_ == 4) {
            tookFirst[shown_] = first[shown_].take();
            firstAt_ = currentTimeMs();
        }
        if (roller_ != nullptr && tookFirst[shown_] && currentTimeMs() - firstAt_ >= 1000) {
            tookSecond[shown_] = second[shown_].take();
            openASecondLater[shown_] = rollerOpen();
            if (openASecondLater[shown_]) roller_->close(0);
            roller_ = nullptr;
            if (++shown_ < kRollers) openRoller();
        }
        if (shown_ == kRollers || frames_ == kLastFrame) quitApplicationOf(this);
    }

    FittedShot single, first[kRollers], second[kRollers];
    bool singleShown = false, tookSingle = false;
    bool tookFirst[kRollers] = {}, tookSecond[kRollers] = {}, openASecondLater[kRollers] = {};

private:
    void openRoller() {
        rollerFrames_ = 0;
        if (shown_ == 0) {
            roller_ =
                new WCreditsRoller(title_, String("gui/back/render1.jpg"), String("locale/gui/credits.txt"), false);
        } else if (shown_ == 1) {
            roller_ = new WQuotesRoller(title_);
        } else if (shown_ == 2) {
            roller_ = new WCreditsRoller(title_, String("gui/back/trainstation.jpg"),
                                         String("gui/back/screenshot_captions.txt"), true);
        } else {
            roller_ =
                new WCreditsRoller(title_, String("gui/back/ratty.jpg"), String("gui/back/render_captions.txt"), true);
        }
    }
    /// Still among the title menu's windows and not closing: a roller that
    /// ran out of text is gone by now.
    bool rollerOpen() const {
        for (WWindow* child = title_->firstChild(); child != nullptr; child = child->next())
            if (child == roller_) return !child->hasState(kDeletePending);
        return false;
    }
    int frames_ = 0;
    int singleFrames_ = 0;
    int rollerFrames_ = 0;
    int shown_ = 0;
    std::int64_t firstAt_ = 0;
    WMainMenu* title_ = nullptr;
    WCreditsRoller* roller_ = nullptr;
};

class SinglePlayerSmokeTest : public apptest::AppFixture {};

TEST_F(SinglePlayerSmokeTest, f1ShowsTheSinglePlayerMenuAndTheCreditsScrollOverTheirPicture) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool frontEndRan = false;
    bool singleShown = false, tookShots = false;
    int pictureMatches = 0, buttonDiffers = 0, creditsPictureMatches = 0, places = 0;
    int scrolledDiffers[SinglePlayerScreenGrab::kRollers] = {};
    bool openASecondLater[SinglePlayerScreenGrab::kRollers] = {};
    programrun::frontEndWith<SinglePlayerScreenGrab>([&](SinglePlayerScreenGrab& grab) {
        frontEndRan = true;
        singleShown = grab.singleShown;
        tookShots = grab.tookSingle;
        for (int r = 0; r < SinglePlayerScreenGrab::kRollers; ++r) {
            tookShots = tookShots && grab.tookFirst[r] && grab.tookSecond[r];
            openASecondLater[r] = grab.openASecondLater[r];
        }
        if (!tookShots) return;
        const FittedShot& single = grab.single;
        PictureSample title("gui/back/title_screen.jpg"), credits("gui/back/render1.jpg");
        if (!title.image || !credits.image) return;
        // Left of the button column the menu shows its picture.
        for (int y = 20; y < 520; y += 20) {
            for (int x = 20; x < 520; x += 20) {
                ++places;
                pictureMatches += channelDistance(single.at(x, y), title.at(x, y)) <= kPictureTolerance ? 1 : 0;
                creditsPictureMatches +=
                    channelDistance(grab.second[0].at(x, y), credits.at(x, y)) <= kPictureTolerance ? 1 : 0;
            }
        }
        // The two faces: "Tutorials" at (550, 50) and Back one row below.
        for (const int top : {50, 97}) {
            for (int y = top + 2; y < top + 39; ++y)
                for (int x = 552; x < 780; ++x)
                    buttonDiffers += channelDistance(single.at(x, y), title.at(x, y)) > 30 ? 1 : 0;
        }
        for (int r = 0; r < SinglePlayerScreenGrab::kRollers; ++r)
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) scrolledDiffers[r] += grab.first[r].at(x, y) != grab.second[r].at(x, y);
    });
    programrun::run({"-path", QEL_STARTER_DATA});

    ASSERT_TRUE(frontEndRan);
    EXPECT_TRUE(singleShown) << "F1 opens the single-player menu";
    ASSERT_TRUE(tookShots);
    ASSERT_GT(places, 0) << "the pictures of the data could not be read";
    EXPECT_GT(pictureMatches, places * 9 / 10) << "the single-player menu's picture";
    constexpr int kRowArea = 228 * 37;
    EXPECT_GT(buttonDiffers, 2 * kRowArea * 3 / 4) << "the two button faces";
    EXPECT_GT(creditsPictureMatches, places * 3 / 4) << "a second later the credits picture is still there";
    const char* names[SinglePlayerScreenGrab::kRollers] = {"credits", "quotes", "screenshot captions",
                                                           "render captions"};
    for (int r = 0; r < SinglePlayerScreenGrab::kRollers; ++r) {
        SCOPED_TRACE(names[r]);
        // Scrolled, not closed: the text is long enough to be read.
        EXPECT_TRUE(openASecondLater[r]) << "the roller is still open a second later";
        EXPECT_GT(scrolledDiffers[r], 100) << "and its text has moved up";
    }
}

}  // namespace

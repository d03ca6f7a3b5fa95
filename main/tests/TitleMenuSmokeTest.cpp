// The front end in the program's real window on a private X server, over the
// starter data: the first screen is the title menu (its picture, the Exit
// button one empty row below "Credits", the title line at its foot), and
// the title menu's theme plays, and after a death returnFromGame shows the
// death picture while its music plays, on SDL's disk audio driver. Skipped
// where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "common/FrontEndState.h"
#include "common/MissionOutcome.h"
#include "engine/gui/WWindowManager.h"
#include "engine/sound/SoundManager.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WEndScreen.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"
#include "tests/support/EnvironmentScope.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;
using testsupport::EnvironmentScope;

/// Places in the picture that no widget covers, off the mouse pointer's way.
constexpr int kPicturePlaces[][2] = {{100, 100}, {250, 200}, {60, 300}, {100, 450}, {700, 515}, {300, 520}};

/// Takes the title menu, opens the end screen of a death through
/// returnFromGame and takes it a few frames later, then quits.
class FrontEndScreenGrab : public WWindow {
public:
    static constexpr int kTitleFrame = 25;
    static constexpr int kEndFrame = kTitleFrame + 6;

    explicit FrontEndScreenGrab(WWindow* parent) : WWindow(parent, Rect()) {}
    void tick() override {
        ++frames_;
        auto* menus = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (menus == nullptr) return;
        if (frames_ == kTitleFrame) {
            titleShown = dynamic_cast<WMainMenu*>(menus->screen()) != nullptr;
            titleMusicPlaying = soundManager().isMusicPlaying();
            tookTitle = title.take();
            missionOutcome().dead = true;
            returnFromGame(menus, String(), false, false);
            musicPlaying = soundManager().isMusicPlaying();
        }
        if (frames_ == kEndFrame) {
            endStillShown = dynamic_cast<WEndScreen*>(menus->screen()) != nullptr;
            tookEnd = end.take();
            quitApplicationOf(this);
        }
    }

    FittedShot title, end;
    bool titleShown = false, titleMusicPlaying = false, tookTitle = false, musicPlaying = false, endStillShown = false,
         tookEnd = false;

private:
    int frames_ = 0;
};

class TitleMenuSmokeTest : public apptest::AppFixture {};

TEST_F(TitleMenuSmokeTest, theFirstScreenIsTheTitleMenuAndADeathShowsTheDeathPicture) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    // The music plays into a file, in real time: the end screen waits for it.
    EnvironmentScope audio("SDL_AUDIODRIVER", "disk");
    const std::string audioFile = (drive.path() / "music.raw").string();
    EnvironmentScope audioOut("SDL_DISKAUDIOFILE", audioFile.c_str());
    // The pointer off the places looked at.
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool frontEndRan = false;
    bool titleShown = false, titleMusicPlaying = false, musicPlaying = false, endStillShown = false, tookShots = false;
    std::vector<Color> titlePicture, deathPicture;
    std::vector<std::uint32_t> titleAt, deathAt;
    int exitDiffers = 0, emptyRowDiffers = 0, footerInk = 0, footerInkAtItsStart = 0;
    programrun::frontEndWith<FrontEndScreenGrab>([&](FrontEndScreenGrab& grab) {
        frontEndRan = true;
        titleShown = grab.titleShown;
        titleMusicPlaying = grab.titleMusicPlaying;
        musicPlaying = grab.musicPlaying;
        endStillShown = grab.endStillShown;
        tookShots = grab.tookTitle && grab.tookEnd;
        const FittedShot titleShot = grab.title, endShot = grab.end;
        if (!tookShots) return;
        // Compared here, where the data can still be read.
        PictureSample title("gui/back/title_screen.jpg"), death("gui/back/deathscreen.jpg");
        if (!title.image || !death.image) return;
        for (const auto& place : kPicturePlaces) {
            titlePicture.push_back(title.at(place[0], place[1]));
            deathPicture.push_back(death.at(place[0], place[1]));
            titleAt.push_back(titleShot.at(place[0], place[1]));
            deathAt.push_back(endShot.at(place[0], place[1]));
        }
        // Exit is 232 x 41 at (550, 448), below the three big rows "Single
        // Player", "Multiplayer" and "Load Game", the four smaller ones of the
        // editors and "PNG To ZAR", then "Options" and "Credits"; the row
        // above it stays empty.
        for (int y = 450; y < 487; ++y) {
            for (int x = 552; x < 780; ++x) {
                exitDiffers += channelDistance(titleShot.at(x, y), title.at(x, y)) > 30 ? 1 : 0;
                emptyRowDiffers += channelDistance(titleShot.at(x, y - 47), title.at(x, y - 47)) > 30 ? 1 : 0;
            }
        }
        // The title line from (10, 568) to (790, 580), white.
        for (int y = 568; y < 580; ++y) {
            for (int x = 10; x < 400; ++x) {
                const std::uint32_t p = titleShot.at(x, y);
                const bool ink = (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;
                footerInk += ink ? 1 : 0;
                footerInkAtItsStart += ink && x < 30 ? 1 : 0;
            }
        }
    });
    programrun::run({"-path", QEL_STARTER_DATA});

    ASSERT_TRUE(frontEndRan);
    EXPECT_TRUE(titleShown) << "the first screen is the title menu";
    ASSERT_TRUE(tookShots);
    ASSERT_EQ(titleAt.size(), std::size(kPicturePlaces)) << "the pictures of the data could not be read";
    for (std::size_t i = 0; i < titleAt.size(); ++i) {
        SCOPED_TRACE("at (" + std::to_string(kPicturePlaces[i][0]) + ", " + std::to_string(kPicturePlaces[i][1]) + ")");
        EXPECT_LE(channelDistance(titleAt[i], titlePicture[i]), kPictureTolerance) << "the title picture";
        EXPECT_LE(channelDistance(deathAt[i], deathPicture[i]), kPictureTolerance) << "the death picture";
    }
    constexpr int kRowArea = 228 * 37;
    EXPECT_GT(exitDiffers, kRowArea * 3 / 4) << "the Exit button's face on its row";
    EXPECT_LT(emptyRowDiffers, kRowArea / 20) << "the empty row shows the picture";
    EXPECT_GT(footerInk, 100) << "the title line";
    EXPECT_GT(footerInkAtItsStart, 0) << "the title line starts at x 10";
    EXPECT_TRUE(titleMusicPlaying) << "the title menu's theme";
    EXPECT_TRUE(musicPlaying) << "the death music";
    EXPECT_TRUE(endStillShown) << "the end screen waits for its music";
}

}  // namespace

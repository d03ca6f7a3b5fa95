// The multiplayer squad selection in the program's real window on a private
// X server, over the starter data: the client's squad step, run from the
// title menu as a joined game runs it, opens the front end's screen over its
// background picture with the ready-made characters' portraits listed;
// hiring the first and Done hand that one character to the client.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "common/FrontEndState.h"
#include "common/WQELButton.h"
#include "engine/event/EventCallback.h"
#include "engine/gui/WButton.h"
#include "engine/gui/WListBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/time/TimeManager.h"
#include "game/gui/screens/WPortrait.h"
#include "game/net/Client.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/recruit/WMultiRecruit.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;

/// Places of the background no widget covers, in the screen's coordinates;
/// the last lies in the chat's well, where the single-player screen has none.
constexpr int kSquadBackPlaces[][2] = {{15, 300}, {395, 470}, {590, 300}, {300, 470}, {200, 575}};

WMultiRecruit* squadScreenOn(WWindow* root) {
    for (WWindow* child = root->firstChild(); child != nullptr; child = child->next())
        if (auto* screen = dynamic_cast<WMultiRecruit*>(child)) return screen;
    return nullptr;
}

/// Runs a client's squad step once the title menu shows, takes the screen,
/// then clicks the first candidate it can hire, Hire and Done through the X
/// server, a few frames apart for the clicks to arrive.
class SquadScreenGrab : public WWindow {
public:
    static constexpr int kStepFrame = 25;
    static constexpr int kShotFrame = 6;
    static constexpr int kClickFrames = 5;
    static constexpr int kLastFrame = 900;

    explicit SquadScreenGrab(WWindow* parent) : WWindow(parent, Rect()) {}
    void tick() override {
        ++frames_;
        if (frames_ == kLastFrame) quitApplicationOf(this);
        auto* menus = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (menus == nullptr) return;
        if (inStep_) {
            watchScreen(menus);
            return;
        }
        if (frames_ != kStepFrame) return;
        inStep_ = true;
        // Run from the event queue as a key's handler would: ticks go on under the screen's modal run.
        TimerTickEvent step;
        EventCallback(this, &SquadScreenGrab::runSquadStep).post(&step);
    }
    void runSquadStep(Event*) {
        Client client;
        client.localGame = false;
        chosen = client.prepareSquad();
        handedOver = client.outgoingSetup.size();
        inStep_ = false;
        quitApplicationOf(this);
    }

    FittedShot shot;
    Point origin;
    Rect firstRow;
    String firstPortrait;
    std::size_t rows = 0;
    bool took = false, chosen = false;
    std::size_t handedOver = 0;
    std::vector<Color> back = std::vector<Color>(800 * 600);
    bool backRead = false;
    bool doneClicked = false;
    /// The rows clicked, and those a click could not reach.
    int rowsClicked = 0, rowsOutOfReach = 0;

private:
    void watchScreen(WWindow* root) {
        WMultiRecruit* screen = squadScreenOn(root);
        if (screen == nullptr) return;
        ++screenFrames_;
        if (screenFrames_ == kShotFrame) {
            takeScreen(*screen);
            nextClick_ = screenFrames_ + kClickFrames;
            return;
        }
        if (screenFrames_ != nextClick_) return;
        nextClick_ = screenFrames_ + kClickFrames;
        // The first ready-made character the game's points pay for: the
        // screen hires nobody they cannot.
        if (screen->memberCount() > 0 || candidate_ >= rows) {
            if (!doneClicked) doneClicked = screenprobe::clickControl(*screen->doneButton);
            return;
        }
        if (!rowChosen_) {
            WListItem* row = screen->list->itemAt(static_cast<std::int32_t>(candidate_));
            rowChosen_ = row != nullptr && screenprobe::clickControl(*row);
            if (rowChosen_) {
                ++rowsClicked;
            } else {
                ++rowsOutOfReach;
                ++candidate_;
            }
            return;
        }
        screenprobe::clickControl(*screen->hireButton);
        rowChosen_ = false;
        ++candidate_;
    }
    void takeScreen(WMultiRecruit& screen) {
        took = shot.take();
        PictureSample picture(std::string(WMultiRecruit::kBackground).append(".zar").c_str());
        backRead = static_cast<bool>(picture.image);
        if (backRead) {
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) back[static_cast<std::size_t>(y * 800 + x)] = picture.at(x, y);
        }
        origin = screen.screenOrigin();
        rows = screen.list->items().size();
        if (auto* row = dynamic_cast<WRecruitItem*>(screen.list->itemAt(0))) {
            const Point o = row->screenOrigin();
            firstRow = Rect(o.x, o.y, o.x + row->width(), o.y + row->height());
            firstPortrait = row->portrait->imageName();
        }
    }

    int frames_ = 0;
    int screenFrames_ = 0;
    int nextClick_ = 0;
    std::size_t candidate_ = 0;
    bool rowChosen_ = false;
    bool inStep_ = false;
};

class MultiRecruitSmokeTest : public apptest::AppFixture {};

TEST_F(MultiRecruitSmokeTest, theSquadStepShowsTheScreenOverItsPictureWithTheReadyMadePortraitsAndDoneHandsOneOver) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool frontEndRan = false;
    FittedShot shot;
    Point origin;
    Rect firstRow;
    String firstPortrait;
    std::size_t rows = 0, handedOver = 0;
    bool took = false, chosen = false, backRead = false, doneClicked = false;
    int rowsClicked = 0, rowsOutOfReach = 0;
    std::vector<Color> back;
    programrun::frontEndWith<SquadScreenGrab>([&](SquadScreenGrab& grab) {
        frontEndRan = true;
        shot = grab.shot;
        origin = grab.origin;
        firstRow = grab.firstRow;
        firstPortrait = grab.firstPortrait;
        rows = grab.rows;
        took = grab.took;
        chosen = grab.chosen;
        handedOver = grab.handedOver;
        backRead = grab.backRead;
        back = grab.back;
        doneClicked = grab.doneClicked;
        rowsClicked = grab.rowsClicked;
        rowsOutOfReach = grab.rowsOutOfReach;
    });
    programrun::run({"-path", QEL_STARTER_DATA});

    ASSERT_TRUE(frontEndRan);
    ASSERT_TRUE(took) << "the squad screen never showed";
    EXPECT_GT(rowsClicked, 0) << "no candidate's row could be clicked (" << rowsOutOfReach << " out of reach)";
    EXPECT_TRUE(doneClicked) << "Done lies under another window";
    EXPECT_TRUE(chosen) << "Done ends the squad step with a squad";
    EXPECT_EQ(handedOver, 1u) << "the one character hired";
    EXPECT_EQ(rows, 39u) << "the starter data's ready-made characters";
    EXPECT_FALSE(firstPortrait.empty());

    ASSERT_TRUE(backRead) << "the screen's picture could not be read";
    const auto backAt = [&back](int x, int y) { return back[static_cast<std::size_t>(y * 800 + x)]; };
    int backMatches = 0;
    for (const auto& p : kSquadBackPlaces) {
        const std::uint32_t pixel = shot.at(origin.x + p[0], origin.y + p[1]);
        backMatches += channelDistance(pixel, backAt(p[0], p[1])) <= kPictureTolerance ? 1 : 0;
    }
    EXPECT_EQ(backMatches, static_cast<int>(std::size(kSquadBackPlaces))) << "the screen's background picture";
    int portraitInk = 0;
    for (int y = firstRow.top + 10; y < firstRow.bottom - 10; y += 2) {
        for (int x = firstRow.left + 10; x < firstRow.right - 10; x += 2) {
            const int onBack = channelDistance(shot.at(x, y), backAt(x - origin.x, y - origin.y));
            portraitInk += onBack > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(portraitInk, 300) << "a ready-made character's portrait in the list";
    EXPECT_EQ(firstRow.left - origin.x, 39) << "the list's first row";
}

}  // namespace

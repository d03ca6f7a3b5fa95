// The skill chooser, the in-game menu and the chat bar as a user sees them in
// a tutorial mission on a private X server: a click on the SKL button shows the chooser
// over its picture with eight skill buttons and their counters, one on the
// MNU button the menu with its six buttons, and in a multiplayer game (the same
// mission over the loopback transport, flagged as one) the team chat key
// shows the chat bar just above the game bar. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/WQELButton.h"
#include "common/WQELSpinner.h"
#include "engine/gui/WButton.h"
#include "engine/map/MapEntity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WChat.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameMenu.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WTalVorn.h"
#include "game/world/World.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// The "Y" key the starter bindings give to team chat.
constexpr unsigned long kTeamChatKeySymbol = 0x79;

// Right and bottom are exclusive: a window at (10, 20) sized 30 x 40 gives 10, 20, 40, 60. These
// are display coordinates, as the shots use, not the server's larger ones.
Rect windowOnScreen(const WWindow* w) {
    const Point o = w->screenOrigin();
    return Rect(o.x, o.y, o.x + w->width(), o.y + w->height());
}

// Takes the pixel apart from its lowest byte up, so 0x00332211 passes 0x11, 0x22 and 0x33 in that
// order; the top byte is dropped and alpha is fixed at 255.
Color menuShotColour(const screenprobe::FittedShot& shot, int x, int y) {
    const std::uint32_t p = shot.at(x, y);
    return Color(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p >> 16),
                 255);
}

// The largest single channel difference decides, so one channel too far off fails the match
// however close the others are. Alpha is not compared.
bool nearPicture(const Color& a, const Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <= screenprobe::kPictureTolerance;
}

/// How many points of the picture's top row, stepped by 4, the shot shows at the window's top.
int pictureTopMatches(const screenprobe::FittedShot& shot, const Rect& at, const char* picture) {
    const screenprobe::PictureSample sample(picture);
    // Minus one for a picture that did not load fails each "more than" check on the result.
    if (!sample.image) return -1;
    int matches = 0;
    // Both ends are left out by 4 pixels and row 1 is read on both sides. A picture 400 wide gives
    // x = 4 to 392, so 98 points at most.
    for (int x = 4; x < sample.image->width() - 4; x += 4)
        matches += nearPicture(menuShotColour(shot, at.left + x, at.top + 1), sample.at(x, 1)) ? 1 : 0;
    return matches;
}

/// The visible child windows of a kind, on the screen.
template <typename Kind>
std::vector<Rect> visibleChildren(WWindow& parent) {
    // Looks at direct children only, in sibling order. The cast also accepts classes derived from
    // Kind, and children of no width are left out.
    std::vector<Rect> found;
    for (WWindow* child = parent.firstChild(); child != nullptr; child = child->next())
        if (dynamic_cast<Kind*>(child) != nullptr && child->isVisible() && child->width() > 0)
            found.push_back(windowOnScreen(child));
    return found;
}

class InGameMenusSmokeTest : public apptest::AppFixture {};

// The frame hook steps through phases: 0 marks a squad member and asks for the first click, 1
// records the chooser, 2 the menu, 3 the chat bar. The input callback given to playMission acts as
// the user and learns what to do through the atomics. Shots and rectangles are only stored during
// the run and are judged after playMission returns.
TEST_F(InGameMenusSmokeTest, theSkillChooserTheMenuAndTheChatBarShowOverTheGame) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kSelectTick = 10, kFramesShown = 15;
    screenprobe::FittedShot chooserShot, menuShot, chatShot;
    Rect chooserRect, menuRect, chatRect;
    std::vector<Rect> skillButtons, counters, menuButtons;
    int gameBarTop = -1;
    int phase = 0, frames = 0;
    // What the user clicks next, on the server's screen; (-1, -1) for nothing yet.
    std::atomic<int> clickX{-1}, clickY{-1};
    // A running count rather than a flag, so the input side can compare it with the clicks it has
    // made and no request is taken twice.
    std::atomic<int> clicksWanted{0};
    std::atomic<bool> chatKeyWanted{false};
    // Scales the button's centre from 800 x 600 to the server's 1024 x 768: a centre at x 720
    // becomes 921. The count must go up last, since the input side reads the coordinates as soon
    // as it sees the new count.
    const auto wantClick = [&](const WWindow* button) {
        const Rect r = windowOnScreen(button);
        clickX = static_cast<int>((r.left + r.right) / 2 * 128 / 100);
        clickY = static_cast<int>((r.top + r.bottom) / 2 * 128 / 100);
        ++clicksWanted;
    };
    std::atomic<bool> done{false};
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || done || main == nullptr || main->gameBar == nullptr) return;
        watchedrun::closeHint();
        Player* viewer = main->worldView->getPlayer();
        // At or after the tick, not exactly on it, so a frame that misses tick 10 or has no viewer
        // yet just leaves the start to a later one.
        if (phase == 0 && theWorld->tickCount >= kSelectTick && viewer != nullptr) {
            if (Entity* member = liveEntity(viewer->getActorMemberHandle(0))) member->mapFlags |= MapEntity::kMarked;
            wantClick(main->gameBar->skillButton);
            phase = 1;
            frames = 0;
        } else if (phase == 1 && main->skillChooser != nullptr && ++frames == kFramesShown) {
            // Frames count only while the chooser exists, so the shot comes on the fifteenth such
            // frame; the phase change below keeps it from being taken again.
            chooserShot.take();
            chooserRect = windowOnScreen(main->skillChooser);
            // Hidden buttons are skipped, so the later count of eight is of visible ones.
            for (WImageButton* button : main->skillChooser->skillButtons)
                if (button->isVisible()) skillButtons.push_back(windowOnScreen(button));
            for (WQELSpinnerLarge* counter : main->skillChooser->skillValues)
                if (counter->isVisible()) counters.push_back(windowOnScreen(counter));
            wantClick(main->gameBar->menuButton);
            phase = 2;
            frames = 0;
        } else if (phase == 2 && main->currentWindowId() == InGameWindow::kGameMenu && ++frames == kFramesShown) {
            // If no placement holds a menu, the phase still moves on, and the empty button list
            // fails the count of six afterwards.
            for (const WindowPlacement& entry : main->placements) {
                if (auto* menu = dynamic_cast<WGameMenu*>(entry.window)) {
                    menuShot.take();
                    menuRect = windowOnScreen(menu);
                    menuButtons = visibleChildren<WQELButton>(*menu);
                }
            }
            main->openWindow(InGameWindow::kGameView);
            // Set before chatKeyWanted, so that the first key press already meets a multiplayer
            // game.
            theWorld->multiplayer = 1;
            phase = 3;
            frames = 0;
            chatKeyWanted = true;
        } else if (phase == 3 && !main->placements.empty() &&
                   dynamic_cast<WChat*>(main->placements.back().window) != nullptr && ++frames == kFramesShown) {
            chatShot.take();
            chatRect = windowOnScreen(main->placements.back().window);
            gameBarTop = windowOnScreen(main->gameBar).top;
            // Put back before done is set, so the flag covers only the chat phase.
            theWorld->multiplayer = 0;
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "campaigns/missions/tutorials/tut1.mis", "20000",
                            [&](const std::atomic<bool>& ended) {
                                platform::xtest::movePointer(screenprobe::kWidth - 4, 4);
                                // The SKL button, then the MNU button, each once it is wanted.
                                for (int clicked = 0; clicked < 2 && !ended;) {
                                    // Handles one request per pass; the second arrives only after
                                    // the hook has recorded the chooser.
                                    if (clicksWanted > clicked) {
                                        platform::sleepMs(100);
                                        platform::xtest::movePointer(clickX, clickY);
                                        platform::sleepMs(100);
                                        platform::xtest::clickButton(1);
                                        ++clicked;
                                    }
                                    platform::sleepMs(50);
                                }
                                // Waits at most 3000 x 50 ms, or 150 seconds, and stops early when
                                // the run ends.
                                for (int wait = 0; wait < 3000 && !ended && !chatKeyWanted; ++wait)
                                    platform::sleepMs(50);
                                for (int wait = 0; wait < 3000 && !ended && !done; ++wait) {
                                    // Pressed again about once a second until the hook has its
                                    // shot, so one lost press does not fail the test.
                                    if (wait % 20 == 0) platform::xtest::pressKey(kTeamChatKeySymbol);
                                    platform::sleepMs(50);
                                }
                            });

    // Reaching phase 3 means only that the menu stage is over; done, checked next, tells whether
    // the bar itself was recorded.
    ASSERT_EQ(phase, 3) << "the run did not reach the chat bar";
    ASSERT_TRUE(done) << "the team chat key showed no bar";

    ASSERT_EQ(chooserShot.width, screenprobe::kWidth);
    EXPECT_EQ(skillButtons.size(), 8u);
    EXPECT_EQ(counters.size(), 8u);
    for (const Rect& button : skillButtons) {
        EXPECT_GT(button.width(), 0);
        // Tests each button's top left corner only, not its whole area.
        EXPECT_TRUE(chooserRect.contains(Point(button.left, button.top)));
    }
    EXPECT_GT(pictureTopMatches(chooserShot, chooserRect, "gui/back/talvorn.zar"), 30) << "the chooser's picture";
    const screenprobe::PictureSample skillFace("gui/btn/skill_up.zar");
    ASSERT_TRUE(skillFace.image);
    // The count above is an EXPECT and lets the test go on, so this guards the index 0 below.
    ASSERT_FALSE(skillButtons.empty());
    EXPECT_TRUE(nearPicture(menuShotColour(chooserShot, skillButtons[0].left + 1, skillButtons[0].top + 10),
                            skillFace.at(1, 10)))
        << "the first skill button's frame";

    ASSERT_EQ(menuShot.width, screenprobe::kWidth);
    EXPECT_EQ(menuButtons.size(), 6u);
    EXPECT_GT(pictureTopMatches(menuShot, menuRect, "gui/back/menu.zar"), 50) << "the menu's picture";

    ASSERT_EQ(chatShot.width, screenprobe::kWidth);
    // Since bottom is exclusive, equality means the bar touches the game bar with neither gap nor
    // overlap.
    EXPECT_EQ(chatRect.bottom, gameBarTop) << "just above the game bar";
    // More than 150 matches at steps of 4 can only come from a picture wider than 608 pixels.
    EXPECT_GT(pictureTopMatches(chatShot, chatRect, "gui/back/chat_bar.zar"), 150) << "the bar's picture";
}

}  // namespace

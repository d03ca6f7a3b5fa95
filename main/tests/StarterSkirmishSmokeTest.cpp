// The starter data's skirmish as a user runs it with -mission and a display,
// on a private X server: the map shows with the characters drawn where they
// stand, they move between two screenshots, and Escape ends the run with its
// result line. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/gui/WListBox.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WGameMain.h"
#include "game/world/World.h"
#include "main/tests/CharacterProbe.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "script/TriggerManager.h"
#include "script/WLiveTriggerMenu.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::kFigureBottom;
using screenprobe::kFigureLeft;
using screenprobe::kFigureRight;
using screenprobe::kFigureTop;
using screenprobe::kHeight;
using screenprobe::kWidth;

using StarterFrame = screenprobe::CharacterFrame;

class StarterSkirmishSmokeTest : public apptest::AppFixture {};

TEST_F(StarterSkirmishSmokeTest, theStarterSkirmishShowsItsCharactersWhereTheyStandAndTheyMove) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    // Under CI the view would not stay open; this run ends by Escape.

    // Two screenshots a few seconds of game time apart, once the sides walk their patrols.
    constexpr std::int32_t kFirstTick = 40, kSecondTick = 100;
    StarterFrame first, second;
    std::atomic<bool> shot{false};
    // Escape asks whether to quit: the user answers yes, and the next Escape leaves the title menu.
    setWatchedFrameHookForTests([&](Client&) {
        if (theWorld == nullptr) return;
        if (theWorld->tickCount == kFirstTick) first.capture();
        if (theWorld->tickCount == kSecondTick) {
            second.capture();
            shot = true;
        }
    });
    // The pointer away from the scrolling edges.
    watchedrun::playMission(QEL_STARTER_DATA, "missions/skirmish.mis", "20000",
                            watchedrun::waitFor(shot, kWidth - 100, kHeight - 100));

    ASSERT_TRUE(shot) << "the run did not reach tick " << kSecondTick;
    ASSERT_EQ(first.width, kWidth);
    ASSERT_EQ(second.width, kWidth);
    ASSERT_EQ(first.points.size(), 8u);
    ASSERT_EQ(second.points.size(), 8u);
    // Every character on the screen is drawn where it stands; the view shows some.
    for (const StarterFrame* frame : {&first, &second}) {
        int shown = 0;
        for (std::size_t i = 0; i < frame->points.size(); ++i) {
            if (!frame->onScreen(frame->points[i])) continue;
            ++shown;
            EXPECT_GT(frame->outlinePixelsAround(frame->points[i]), 20)
                << "tick " << frame->tick << ", character " << i << " at " << frame->points[i].x << ","
                << frame->points[i].y;
        }
        EXPECT_GE(shown, 2) << "tick " << frame->tick;
    }
    // They walk: some stand elsewhere on the ground, and the picture changed where they stand.
    int walked = 0, changedWhereTheyStand = 0;
    for (std::size_t i = 0; i < first.points.size(); ++i) {
        const Vector3 step = second.positions[i] - first.positions[i];
        if (step.x * step.x + step.z * step.z > 1.0f) ++walked;
        const Point p = second.points[i];
        if (!second.onScreen(p)) continue;
        int changed = 0;
        for (int y = p.y + kFigureTop; y < p.y + kFigureBottom; ++y) {
            for (int x = p.x + kFigureLeft; x < p.x + kFigureRight; ++x) changed += first.at(x, y) != second.at(x, y);
        }
        if (changed > 50) ++changedWhereTheyStand;
    }
    EXPECT_GE(walked, 2);
    EXPECT_GE(changedWhereTheyStand, 1);

    bool inWindow = false, resultLine = false;
    long long tick = -1, gameClock = -1;
    for (const std::string& line : logLines()) {
        if (line.find("Mission window: ") != std::string::npos) inWindow = true;
        if (line.rfind("Mission missions/skirmish.mis: tick ", 0) == 0) {
            resultLine = true;
            std::sscanf(line.c_str(), "Mission missions/skirmish.mis: tick %lld, game clock %lld ms", &tick,
                        &gameClock);
        }
    }
    EXPECT_TRUE(inWindow);
    ASSERT_TRUE(resultLine);
    // The quit leaves the game for the title menu: the line tells the game that was played.
    EXPECT_GE(tick, kSecondTick);
    EXPECT_GT(gameClock, 1000);
}

// Over the running skirmish the user presses Ctrl+F2, then Ctrl+F3: the live
// trigger view and the live variable view open over the game as children of
// its window, each listing every trigger or variable of the mission, and the
// game runs on beneath them.
TEST_F(StarterSkirmishSmokeTest, controlF2AndControlF3OpenTheLiveTriggerAndVariableViewsWithTheirRows) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kRunningTick = 20;
    constexpr unsigned long kControlL = 0xFFE3, kF2 = 0xFFBF, kF3 = 0xFFC0;
    std::atomic<bool> running{false};
    std::atomic<int> triggerRows{-1}, variableRows{-1}, triggers{-1}, variables{-1};
    std::atomic<std::int32_t> tickWithBoth{-1}, lastTick{0};
    std::atomic<std::uint32_t> titleColour{0};
    // Read by the user's thread only once the trigger view has been seen.
    Point triggerViewAt;
    std::vector<std::uint32_t> shownPixels;
    int shownWidth = 0, shownHeight = 0;
    setWatchedFrameHookForTests([&](Client& client) {
        if (theWorld == nullptr) return;
        lastTick = theWorld->tickCount;
        if (theWorld->tickCount >= kRunningTick) running = true;
        auto* game = dynamic_cast<WWindow*>(client.gameMainWindow());
        if (game == nullptr) return;
        for (WWindow* child = game->firstChild(); child != nullptr; child = child->next()) {
            if (auto* view = dynamic_cast<WLiveTriggerMenu*>(child)) {
                triggerRows = static_cast<int>(view->listBox()->items().size());
                triggers = static_cast<int>(theWorld->triggers.getTriggers().size());
                const Style* style = view->style();
                if (style != nullptr) titleColour = Style::toColor(style->color_titlebarFill).word() & 0xFFFFFF;
                triggerViewAt = Point(game->rect().left + view->rect().left, game->rect().top + view->rect().top);
            }
            if (auto* view = dynamic_cast<WLiveVarMenu*>(child)) {
                variableRows = static_cast<int>(view->variablesList()->items().size());
                variables = static_cast<int>(theWorld->variables.size());
            }
        }
        if (triggerRows >= 0 && variableRows >= 0 && tickWithBoth < 0) tickWithBoth = theWorld->tickCount;
    });
    std::atomic<std::int32_t> tickAfterBoth{-1};
    const auto user = [&](const std::atomic<bool>& ended) {
        platform::xtest::movePointer(kWidth - 100, kHeight - 100);
        for (int wait = 0; wait < 3000 && !ended && !running; ++wait) platform::sleepMs(50);
        platform::xtest::pressChord({kControlL}, kF2);
        for (int wait = 0; wait < 200 && !ended && triggerRows < 0; ++wait) platform::sleepMs(50);
        // The view's frame and rows as the server shows them, before the second view covers it.
        platform::sleepMs(700);
        if (!ended) platform::xtest::screenImage(shownPixels, shownWidth, shownHeight);
        platform::xtest::pressChord({kControlL}, kF3);
        for (int wait = 0; wait < 200 && !ended && variableRows < 0; ++wait) platform::sleepMs(50);
        // A moment with both open, so the game is seen to run on beneath them.
        platform::sleepMs(1500);
        tickAfterBoth = lastTick.load();
    };
    watchedrun::playMission(QEL_STARTER_DATA, "missions/skirmish.mis", "20000", user);

    ASSERT_TRUE(running) << "the skirmish did not reach tick " << kRunningTick;
    ASSERT_GE(triggerRows, 0) << "Ctrl+F2 opened no live trigger view";
    ASSERT_GE(variableRows, 0) << "Ctrl+F3 opened no live variable view";
    EXPECT_GT(triggers, 0);
    EXPECT_EQ(triggerRows, triggers) << "a row for every trigger";
    EXPECT_EQ(variableRows, variables) << "a row for every mission variable";
    ASSERT_GE(tickWithBoth, kRunningTick);
    // The trigger view's title bar and its first row on the screen.
    ASSERT_EQ(shownWidth, kWidth);
    const auto pixelAt = [&](int x, int y) {
        return shownPixels[static_cast<std::size_t>((triggerViewAt.y + y) * shownWidth + triggerViewAt.x + x)] &
               0xFFFFFF;
    };
    EXPECT_EQ(pixelAt(10, 8), titleColour.load()) << "the view's title bar";
    std::set<std::uint32_t> rowColours;
    for (int y = 32; y < 46; ++y)
        for (int x = 12; x < 200; ++x) rowColours.insert(pixelAt(x, y));
    EXPECT_GE(rowColours.size(), 2u) << "the first trigger's row";
    EXPECT_GT(tickAfterBoth, tickWithBoth) << "the views watch; the game goes on";
}

}  // namespace

// The program as a user runs it with -mission and a display, on a private X
// server: the generated skirmish shows in the in-game window while it runs,
// the view on the player's squad, the characters drawn where they stand and
// moving between two screenshots; Escape ends it and the result line is
// printed. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/entity/actor/Actor.h"
#include "game/gui/screens/WGameMain.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "main/tests/CharacterProbe.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/SkirmishFolder.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::CharacterFrame;
using screenprobe::kWidth;

class WatchedMissionSmokeTest : public apptest::AppFixture {
protected:
    /// Writes the generated skirmish under a folder of the drive; answers the folder.
    std::filesystem::path writeSkirmish() {
        const std::filesystem::path root = drive.path() / "watched";
        return smokemission::writeSkirmish(root) ? root : std::filesystem::path();
    }
};

TEST_F(WatchedMissionSmokeTest, theRunningSkirmishShowsItsCharactersWhereTheyStandAndTheyMove) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    const std::filesystem::path folder = writeSkirmish();
    ASSERT_FALSE(folder.empty());
    // Under CI the view would not stay open; this run ends by Escape.

    // A few ticks in, the player's squad walks a few steps, in the view the
    // mission opens with; two screenshots as it goes.
    constexpr std::int32_t kOrderTick = 20, kFirstTick = 20, kSecondTick = 60;
    std::atomic<bool> ordered{false}, shot{false};
    CharacterFrame first, second;
    // Escape asks whether to quit: the user answers yes, and the next Escape leaves the title menu.
    setWatchedFrameHookForTests([&](Client& client) {
        if (theWorld == nullptr) return;
        if (theWorld->tickCount == kFirstTick) first.capture();
        if (theWorld->tickCount == kSecondTick) {
            second.capture();
            shot = true;
        }
        if (ordered || theWorld->tickCount < kOrderTick) return;
        for (const Player& player : theWorld->players) {
            if (player.index != 1) continue;
            for (EntityHandle member : player.squad) {
                Entity* entity = theWorld->lookup(member);
                if (entity == theWorld->getNullEntity()) continue;
                client.queueMoveTo(member, entity->worldPosition() + Vector3(6.0f, 0.0f, 0.0f), 0);
            }
        }
        ordered = true;
    });

    // The pointer away from the characters and from the scrolling edges.
    watchedrun::playMission(folder.string() + ";" + QEL_STARTER_DATA, "missions/skirmish.mis", "100000",
                            watchedrun::waitFor(shot, kWidth - 100, screenprobe::kHeight - 100));

    EXPECT_TRUE(ordered);
    ASSERT_TRUE(shot) << "the run did not reach tick " << kSecondTick;
    ASSERT_EQ(first.width, kWidth);
    ASSERT_EQ(second.width, kWidth);
    ASSERT_EQ(first.points.size(), second.points.size());
    // Every character in the view is drawn where it stands; the view opens on some.
    for (const CharacterFrame* frame : {&first, &second}) {
        int shown = 0;
        for (const Point& p : frame->points) {
            if (!frame->onScreen(p)) continue;
            ++shown;
            EXPECT_GT(frame->outlinePixelsAround(p), 20) << "tick " << frame->tick << " at " << p.x << "," << p.y;
        }
        EXPECT_GE(shown, 1) << "tick " << frame->tick;
    }
    // The squad walks: its members stand elsewhere, and the picture changed where they stand.
    int walked = 0, changedWhereTheyStand = 0;
    for (std::size_t i = 0; i < first.points.size(); ++i) {
        const Vector3 step = second.positions[i] - first.positions[i];
        if (step.x * step.x + step.z * step.z > 1.0f) ++walked;
        const Point p = second.points[i];
        if (!second.onScreen(p)) continue;
        int changed = 0;
        for (int y = p.y + screenprobe::kFigureTop; y < p.y + screenprobe::kFigureBottom; ++y) {
            for (int x = p.x + screenprobe::kFigureLeft; x < p.x + screenprobe::kFigureRight; ++x)
                changed += first.at(x, y) != second.at(x, y);
        }
        if (changed > 50) ++changedWhereTheyStand;
    }
    EXPECT_GE(walked, 1);
    EXPECT_GE(changedWhereTheyStand, 1);

    bool inWindow = false, resultLine = false;
    for (const std::string& line : logLines()) {
        if (line.find("Mission window: ") != std::string::npos) {
            inWindow = true;
            // The hint names the keys the window answers to.
            EXPECT_NE(line.find("Ctrl+F4 lists the entities"), std::string::npos) << line;
        }
        if (line.rfind("Mission missions/skirmish.mis: tick ", 0) == 0) resultLine = true;
    }
    EXPECT_TRUE(inWindow);
    EXPECT_TRUE(resultLine);
}

TEST_F(WatchedMissionSmokeTest, aRunGivenTicksClosesItsWindowOnceTheyAreRun) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    const std::filesystem::path folder = writeSkirmish();
    ASSERT_FALSE(folder.empty());

    // Nobody touches the game: after its ticks it must not stand still until a key is pressed.
    std::atomic<int> questions{0};
    std::atomic<bool> reached{false};
    WGameMain::quitQuestion() = [&](WWindow*) {
        ++questions;
        return 1;
    };
    setWatchedFrameHookForTests([&](Client&) {
        if (theWorld != nullptr && theWorld->tickCount >= 30) reached = true;
    });
    const std::string search = folder.string() + ";" + QEL_STARTER_DATA;
    programrun::run({"-path", search.c_str(), "-nosound", "-mission", "missions/skirmish.mis", "-ticks", "40"},
                    [&](const std::atomic<bool>& ended) {
                        for (int wait = 0; wait < 600 && !reached && !ended; ++wait) platform::sleepMs(100);
                        // Time for the last ticks and the window's close; then Escape leaves what is left.
                        platform::sleepMs(3000);
                        for (int attempt = 0; attempt < 100 && !ended; ++attempt) {
                            platform::xtest::pressKey(0xFF1B);
                            platform::sleepMs(200);
                        }
                    });
    WGameMain::quitQuestion() = nullptr;
    platform::resetWindowBackendForTests();

    EXPECT_TRUE(reached);
    EXPECT_EQ(questions, 0) << "the game window was still open after its ticks";
    bool said = false, resultLine = false;
    for (const std::string& line : logLines()) {
        if (line.find("Mission window: 40 ticks run, the window closes") != std::string::npos) said = true;
        if (line.rfind("Mission missions/skirmish.mis: tick ", 0) == 0) resultLine = true;
    }
    EXPECT_TRUE(said);
    EXPECT_TRUE(resultLine);
}

}  // namespace

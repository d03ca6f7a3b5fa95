// The recruit screen as a user sees it on a private X server: in the starter
// campaign's first mission, with the outpost's recruits in the campaign's
// pool, talking to the recruit master opens window 8 over its background
// picture with the recruits' portraits in the candidate list.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "data/generators/campaigns/CampaignMissions.h"
#include "engine/gui/WListBox.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WPortrait.h"
#include "game/world/World.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "main_menu/recruit/WSingleRecruit.h"
#include "platform/window/tests/RealWindow.h"
#include "script/TaggedEntities.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;

/// Places of the screen's background that no widget covers, in the screen's own coordinates.
constexpr int kRecruitBackPlaces[][2] = {{15, 300}, {395, 470}, {590, 300}, {300, 520}, {100, 580}};

/// What the outpost's start does in a campaign: the campaign's rows for it fill the pool.
bool poolStarterRecruits() {
    Campaign starter;
    if (theCampaign == nullptr || !starter.load(String("campaigns/qel.cam"), nullptr, false, false, false))
        return false;
    for (const RecruitRow& row : starter.recruitRows) {
        if (row.tag == String(campaignmissiongen::kOutpostRecruitTag))
            theCampaign->setRecruitState(row.templatePath, row.stateWord);
    }
    return !theCampaign->recruitPool.empty();
}

class RecruitSmokeTest : public apptest::AppFixture {};

TEST_F(RecruitSmokeTest, theRecruitMasterOpensTheScreenOverItsPictureWithTheRecruitsPortraitsListed) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kOpenTick = 8;
    constexpr int kSelectFrame = 5, kPointerAwayFrame = 10, kShotFrame = 15;
    FittedShot shot;
    bool pooled = false, opened = false, took = false;
    int framesOpen = 0;
    Point screenOrigin;
    Rect firstRow;
    String firstPortrait;
    std::size_t rows = 0;
    bool clicked = false, backRead = false;
    std::int32_t selectedRow = -1;
    std::vector<Color> backPixels(800 * 600);
    const auto backAt = [&backPixels](int x, int y) { return backPixels[static_cast<std::size_t>(y * 800 + x)]; };
    std::atomic<bool> done{false};
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || done || main == nullptr) return;
        if (!opened && theWorld->tickCount >= kOpenTick) {
            opened = true;
            pooled = poolStarterRecruits();
            const EntityHandleList recruiters = taggedEntities(String(campaignmissiongen::kOutpostRecruiterTag));
            // What the world event of a talk to him does.
            if (!recruiters.empty()) main->openRecruit(0, recruiters.front());
        }
        auto* screen = dynamic_cast<WSingleRecruit*>(main->recruit);
        if (screen == nullptr) return;
        ++framesOpen;
        if (framesOpen == kSelectFrame) {
            // The first row clicked shows its portrait lit.
            if (WListItem* row = screen->list->itemAt(0)) clicked = screenprobe::clickControl(*row);
        }
        if (framesOpen == kPointerAwayFrame)
            platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);
        if (framesOpen != kShotFrame) return;
        selectedRow = screen->list->getSelectedIndex();
        took = shot.take();
        // The pictures read while the program's managers still run.
        PictureSample back((std::string(WSingleRecruit::kBackground) + ".zar").c_str());
        backRead = static_cast<bool>(back.image);
        if (backRead) {
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x) backPixels[static_cast<std::size_t>(y * 800 + x)] = back.at(x, y);
        }
        screenOrigin = screen->screenOrigin();
        rows = screen->list->items().size();
        if (auto* row = dynamic_cast<WRecruitItem*>(screen->list->itemAt(0))) {
            const Point o = row->screenOrigin();
            firstRow = Rect(o.x, o.y, o.x + row->width(), o.y + row->height());
            firstPortrait = row->portrait->imageName();
        }
        done = true;
        main->openWindow(InGameWindow::kGameView);
    });
    watchedrun::playMission(QEL_STARTER_DATA, campaignmissiongen::missionPath(0), "100000",
                            [&](const std::atomic<bool>& ended) {
                                for (int wait = 0; wait < 3000 && !ended && !done; ++wait) platform::sleepMs(50);
                            });

    ASSERT_TRUE(pooled) << "the starter campaign's recruits could not be pooled";
    ASSERT_TRUE(opened) << "the mission never reached the tick";
    ASSERT_TRUE(took) << "the recruit screen never showed";
    ASSERT_GE(rows, 2u) << "the recruits offered";
    EXPECT_TRUE(clicked) << "the first row lies under another window";
    EXPECT_EQ(selectedRow, 0) << "the click chose the first row";
    ASSERT_FALSE(firstPortrait.empty());

    ASSERT_TRUE(backRead);
    int backMatches = 0;
    for (const auto& p : kRecruitBackPlaces) {
        const std::uint32_t pixel = shot.at(screenOrigin.x + p[0], screenOrigin.y + p[1]);
        backMatches += channelDistance(pixel, backAt(p[0], p[1])) <= kPictureTolerance ? 1 : 0;
    }
    EXPECT_EQ(backMatches, static_cast<int>(std::size(kRecruitBackPlaces))) << "the screen's background picture";
    // The portrait covers the list's well: its head and chest differ from the background there.
    int portraitInk = 0;
    for (int y = firstRow.top + 10; y < firstRow.bottom - 10; y += 2) {
        for (int x = firstRow.left + 10; x < firstRow.right - 10; x += 2) {
            const int onBack = channelDistance(shot.at(x, y), backAt(x - screenOrigin.x, y - screenOrigin.y));
            portraitInk += onBack > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(portraitInk, 300) << "a candidate's portrait in the list";
    EXPECT_EQ(firstRow.left - screenOrigin.x, 39) << "the list's first row";
}

}  // namespace

// The world map screen as a player sees it: the application on the starter
// data in a real window through SDL on a private X server, the screen on the
// root over a campaign made here; read back from the server's screen.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map_screen/WCampaignWindow.h"
#include "common/CommandLine.h"
#include "common/WQELSpinner.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "game/net/Client.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "std_app/tests/ServerScreen.h"

namespace {

class CampaignWindowSmokeTest : public apptest::AppFixture {
protected:
    bool start() { return apptest::startFullScreen(app, drive, QEL_STARTER_DATA); }

    GameApplication app;
};

TEST_F(CampaignWindowSmokeTest, theScreenShowsItsBackTheExploredMapAndTheDate) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());

    theCampaign = new Campaign();  // the application's to delete
    Campaign& campaign = *theCampaign;
    campaign.gridWidth = 12;
    campaign.gridHeight = 10;
    campaign.cellSize = 75;
    campaign.resizeGrid();
    Image32 cell(Point(75, 75));
    cell.rect(Rect(0, 0, 75, 75), Color(60, 140, 90, 255), true, nullptr);
    Ref<ImageZAR> picture = makeRef<ImageZAR>(cell, true);
    for (auto& column : campaign.grid)
        for (CampaignTile& tile : column) tile.image = picture;
    campaign.partyX = 300.0f;
    campaign.partyY = 260.0f;

    Client client;
    auto* screen = new WCampaignWindow(app.windowManager()->root(), client, nullptr);
    // Centred on the 1024 x 768 display.
    const auto onScreen = [](int x, int y) { return Point(112 + x, 84 + y); };
    const Point explored = onScreen(27 + 350, 23 + 240);
    apptest::ServerScreen shot;
    ASSERT_TRUE(apptest::waitForServerScreen(
        app, explored, [](std::uint32_t p) { return p == 0x5A8C3C; }, shot))
        << "the explored cell never showed";
    const Point metal = onScreen(720, 480);
    EXPECT_TRUE(apptest::screenPixelIs(shot.at(metal.x, metal.y), 112, 104, 84)) << "the back's metal";
    const Point unknown = onScreen(27 + 100, 23 + 500);
    EXPECT_TRUE(apptest::screenPixelIs(shot.at(unknown.x, unknown.y), 0, 0, 0)) << "an unknown cell";
    const Point month = onScreen(672 + 12, 17 + 5);
    EXPECT_TRUE(apptest::screenPixelIs(shot.at(month.x, month.y), 255, 255, 255)) << "the month plate";
    const Point dial = onScreen(697 + 20, 55 + 20);
    EXPECT_TRUE(apptest::screenPixelIs(shot.at(dial.x, dial.y), 36, 36, 36)) << "the hour dial's hand";
    // The time counter's last digit stands in the date's recess, clear of its rim: the
    // recess's own colour beside the counter's box as left of the day's.
    const Point inRecess = onScreen(screen->daySpinner()->rect().left - 2, 25);
    const WWindow& time = *screen->timeSpinner();
    for (int x = time.rect().right; x < time.rect().right + 2; ++x) {
        for (int y = time.rect().top; y < time.rect().bottom; y += 4) {
            const Point beside = onScreen(x, y);
            EXPECT_EQ(shot.at(beside.x, beside.y), shot.at(inRecess.x, inRecess.y))
                << "beside the time counter at " << x << ", " << y;
        }
    }

    screen->close(0);
    app.uninit();
}

}  // namespace

// The world map view as a player sees it: the application on the starter
// data, full screen in a real window through SDL on a private X server, a
// test window holding the view where the world map screen puts it, over a
// campaign made here; read back from the server's screen. Skipped where no
// Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "campaign/Campaign.h"
#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map/WorldMapOwner.h"
#include "common/CommandLine.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "std_app/tests/ServerScreen.h"

namespace {

/// The world map screen's place for the owner: it enters nothing and has no editor values.
class SmokeMapOwner : public WWindow, public WorldMapOwner {
public:
    SmokeMapOwner(WWindow* parent, const Rect& rect) : WWindow(parent, rect) {}
    void enterMission(const String&, std::int32_t) override {}
    std::int32_t cellValue(std::int32_t, std::int32_t) override { return -1; }
    std::int32_t cellTotal(std::int32_t, std::int32_t) override { return 0; }
    ColorVector weightColour(std::int32_t) override { return ColorVector::white; }
    void mapClick(float, float, std::uint8_t, std::uint16_t) override {}
};

using MapScreen = apptest::ServerScreen;

testing::AssertionResult screenColour(std::uint32_t pixel, int red, int green, int blue, int tolerance = 2) {
    const int r = static_cast<int>(pixel >> 16 & 0xFF), g = static_cast<int>(pixel >> 8 & 0xFF),
              b = static_cast<int>(pixel & 0xFF);
    if (std::abs(r - red) <= tolerance && std::abs(g - green) <= tolerance && std::abs(b - blue) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << r << ", " << g << ", " << b << ") is not (" << red << ", " << green
                                       << ", " << blue << ")";
}

class WorldMapSmokeTest : public apptest::AppFixture {
protected:
    /// Starts the application on the starter data in a 1024 x 768 full screen,
    /// which the 1024 x 768 server shows pixel for pixel.
    bool start() { return apptest::startFullScreen(app, drive, QEL_STARTER_DATA); }
    /// The running campaign (the application's to delete): a 12 x 10 grid of
    /// 75-pixel cells of one colour, every cell unknown.
    Campaign& makeCampaign(Color ground) {
        theCampaign = new Campaign();
        Campaign& campaign = *theCampaign;
        campaign.gridWidth = 12;
        campaign.gridHeight = 10;
        campaign.cellSize = 75;
        campaign.resizeGrid();
        Image32 cell(Point(75, 75));
        cell.rect(Rect(0, 0, 75, 75), ground, true, nullptr);
        Ref<ImageZAR> picture = makeRef<ImageZAR>(cell, true);
        for (auto& column : campaign.grid)
            for (CampaignTile& tile : column) tile.image = picture;
        return campaign;
    }
    /// Draws frames until the server's screen passes the test, then reads it whole.
    bool waitForScreen(const std::function<bool(std::uint32_t)>& ready, Point probe, MapScreen& screen) {
        return apptest::waitForServerScreen(app, probe, ready, screen);
    }

    GameApplication app;
};

TEST_F(WorldMapSmokeTest, theViewShowsExploredCellsUnknownOnesBlackTheGreenMarkerAndTheFrame) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());
    ASSERT_EQ(platform::windowBackend(), platform::WindowBackend::Sdl);

    // The party in cell (4, 3): that cell explored, the ring around it seen, the rest unknown.
    Campaign& campaign = makeCampaign(Color(60, 140, 90, 255));
    campaign.partyX = 300.0f;
    campaign.partyY = 260.0f;
    auto* owner = new SmokeMapOwner(app.windowManager()->root(), Rect(0, 0, 800, 600));
    // Where the world map screen holds it; the screen is at the display's top left.
    auto* view = new WWorldWindow(owner, Rect(27, 23, 630, 580), false);
    for (std::int32_t i = 0; i < WWorldWindow::kImageCount; ++i) ASSERT_NE(view->image(i), nullptr) << i;
    ASSERT_FLOAT_EQ(campaign.viewX, 0.0f);
    ASSERT_FLOAT_EQ(campaign.viewY, 0.0f);
    const auto onScreen = [](int x, int y) { return Point(27 + x, 23 + y); };

    MapScreen screen;
    const Point explored = onScreen(350, 240);
    ASSERT_TRUE(waitForScreen([](std::uint32_t p) { return p == 0x5A8C3C; }, explored, screen))
        << "the explored cell never showed";
    ASSERT_EQ(screen.width, 1024);

    EXPECT_TRUE(screenColour(screen.at(explored.x, explored.y), 90, 140, 60)) << "explored: the cell's own pixels";
    const Point seen = onScreen(420, 180);
    EXPECT_TRUE(screenColour(screen.at(seen.x, seen.y), 45, 70, 30, 3)) << "seen: the cell at half";
    for (const Point unknown : {onScreen(100, 500), onScreen(560, 60), onScreen(500, 260)})
        EXPECT_TRUE(screenColour(screen.at(unknown.x, unknown.y), 0, 0, 0)) << unknown.x << ", " << unknown.y;
    const Point party = onScreen(300, 260);
    EXPECT_TRUE(screenColour(screen.at(party.x, party.y), 0, 204, 0)) << "the party marker, green";
    // The frame's metal beside the view's four corners (the corner pictures sit at (24, 13),
    // (589, 14), (25, 541) and (589, 541)); clear inside the brackets, where the map shows.
    for (const Point metal : {Point(31, 35), Point(625, 35), Point(31, 567), Point(625, 567)})
        EXPECT_TRUE(screenColour(screen.at(metal.x, metal.y), 112, 104, 84)) << metal.x << ", " << metal.y;
    EXPECT_TRUE(screenColour(screen.at(49, 43), 0, 0, 0)) << "an unknown cell inside the top-left bracket";

    owner->close(0);
    app.uninit();
}

}  // namespace

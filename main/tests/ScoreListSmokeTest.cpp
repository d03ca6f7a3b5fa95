// The multiplayer score list and end-of-game screen in the program's real
// window on a private X server, over the starter data and a World of four
// players on two teams: the list's panel, the end screen's win picture, the
// viewer's team bar green and the other red, and the end screen's dark list
// background where the list stands. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/WWindowManager.h"
#include "game/gui/screens/WMultiEndScreen.h"
#include "game/gui/screens/WPlayerList.h"
#include "game/net/Client.h"
#include "game/net/PlayerInfo.h"
#include "game/net/SessionScreens.h"
#include "game/viewer/GameWindowRecord.h"
#include "game/world/ScoreTable.h"
#include "game/world/World.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;

/// Takes the screen once the window has been drawn for a while, then closes it.
class ScoreWindowShot : public WWindow {
public:
    ScoreWindowShot(WWindow* parent, WWindow* shown, FittedShot& shot, bool& took)
        : WWindow(parent, Rect()), shown_(shown), shot_(shot), took_(took) {}
    void tick() override {
        if (++frames_ != 20) return;
        took_ = shot_.take();
        shown_->close(0);
        close(0);
    }

private:
    WWindow* shown_;
    FittedShot& shot_;
    bool& took_;
    int frames_ = 0;
};

/// The in-game view of the first player.
class FirstPlayerView : public GameWorldView {
public:
    Player* viewingPlayer() override { return &theWorld->players[1]; }
    void centreOnEntity(EntityHandle) override {}
};

/// Players 1 to 4, human and in the game: 1 and 2 on team 1, 3 and 4 on team 2.
void seatFourPlayers(World& world) {
    world.resizePlayers(5);
    for (int i = 1; i <= 4; ++i) {
        Player& player = world.players[static_cast<std::size_t>(i)];
        player.controlType = Player::Human;
        player.info.inUse = 1;
        player.info.setName(String(("player" + std::to_string(i)).c_str()));
        player.info.team = static_cast<std::uint16_t>(i <= 2 ? 1 : 2);
        player.info.setupBytes5to6[0] = 1;
        playerinfo::setPlayerId(player.info, i);
        player.wins = i;
    }
    world.teams[1].name = "Hawks";
    world.teams[2].name = "Vipers";
    world.mplayerHeader.pointsLimitOn = 0;
    world.scoreTable.reset();
}

/// Where the team bars of a list lie, in the screen's 800 x 600 coordinates.
struct TeamBars {
    int greenPixels = 0, redPixels = 0;
    int greenTop = -1, redTop = -1;
};

/// Looks for the bars across the list's rows, right of the markers and names.
TeamBars findTeamBars(const FittedShot& shot, int listLeft, int listTop, int listBottom) {
    TeamBars bars;
    for (int y = listTop; y < listBottom; ++y) {
        for (int x = listLeft + 100; x < listLeft + 300; ++x) {
            const std::uint32_t p = shot.at(x, y);
            const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            if (g > 200 && r < 60 && b < 60) {
                ++bars.greenPixels;
                if (bars.greenTop < 0) bars.greenTop = y;
            }
            if (r > 200 && g < 60 && b < 60) {
                ++bars.redPixels;
                if (bars.redTop < 0) bars.redTop = y;
            }
        }
    }
    return bars;
}

class ScoreListSmokeTest : public apptest::AppFixture {};

TEST_F(ScoreListSmokeTest, theScoreListAndTheEndScreenShowTheirPicturesAndTeamBars) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    FittedShot listShot, endShot;
    bool tookList = false, tookEnd = false, panelRead = false;
    Rect listAt;
    // The panel and the win picture where no widget covers them, and the
    // dark background's places, each with the screen's pixel and the picture's.
    struct Place {
        int x, y;
        std::uint32_t screen;
        Color picture;
    };
    std::vector<Place> panelPlaces, winPlaces, darkPlaces;
    setFrontEndForTests([&](WWindowManager* windows) {
        WWindow* root = windows->root();
        seatFourPlayers(*theWorld);
        Client client;
        client.ownPlayerId = 1;
        playerinfo::setPlayerId(client.ownPlayer, 1);
        // The score list lives in the game window; the end screen comes after it.
        StandInScreen::script("WGameMain", StandInScreen::kOk, [&] {
            // The game window only looks at the view; the test holds it.
            const auto view = std::make_shared<FirstPlayerView>();
            dynamic_cast<GameWindowRecord&>(*client.gameMainWindow()).setWorldView(view);
            auto* list = new WPlayerList(root, false, client);
            list->centreInParent();
            listAt = list->rect();
            new ScoreWindowShot(root, list, listShot, tookList);
            list->execute();
        });
        client.runGameWindow();
        StandInScreen::dropScript("WGameMain");
        auto* end = new WMultiEndScreen(root, String("gui/back/winscreen.jpg"), true, client);
        new ScoreWindowShot(root, end, endShot, tookEnd);
        end->execute();

        PictureSample panel("gui/back/player_list.zar"), win("gui/back/winscreen.jpg");
        panelRead = panel.image && win.image;
        if (!panelRead || !tookList || !tookEnd) return;
        // The panel's frame, its title band's corner and its plate under the well.
        for (const Point at : {Point(1, 200), Point(14, 45), Point(300, 445)})
            panelPlaces.push_back(
                {at.x, at.y, listShot.at(listAt.left + at.x, listAt.top + at.y), panel.at(at.x, at.y)});
        for (const Point at : {Point(60, 100), Point(100, 560), Point(740, 400)})
            winPlaces.push_back({at.x, at.y, endShot.at(at.x, at.y), win.at(at.x, at.y)});
        // Below the six rows of the list, black at alpha 150 over the picture.
        for (const Point at : {Point(130, 400), Point(400, 480), Point(600, 500)}) {
            const Color under = win.at(at.x, at.y);
            const auto dimmed = [](std::uint8_t c) { return static_cast<std::uint8_t>(c * 105 / 255); };
            darkPlaces.push_back(
                {at.x, at.y, endShot.at(at.x, at.y), Color(dimmed(under.b), dimmed(under.g), dimmed(under.r), 255)});
        }
    });
    programrun::run(programrun::starterData());

    ASSERT_TRUE(tookList && tookEnd);
    ASSERT_TRUE(panelRead);
    EXPECT_EQ(listAt, Rect(95, 70, 705, 530)) << "the 610 x 460 panel in the middle";
    for (const Place& p : panelPlaces) {
        EXPECT_LE(channelDistance(p.screen, p.picture), kPictureTolerance)
            << "the panel at (" << p.x << ", " << p.y << ")";
    }
    for (const Place& p : winPlaces) {
        EXPECT_LE(channelDistance(p.screen, p.picture), kPictureTolerance)
            << "the win picture at (" << p.x << ", " << p.y << ")";
    }
    for (const Place& p : darkPlaces) {
        EXPECT_LE(channelDistance(p.screen, p.picture), kPictureTolerance)
            << "the dark list background at (" << p.x << ", " << p.y << ")";
    }

    // Rows of 18 pixels: the viewer's team bar first, green; the other team's
    // bar after two player rows, red. The list box of the score list stands
    // at (30, 120) of the panel, the end screen's at (125, 200).
    struct ListCase {
        const char* name;
        const FittedShot& shot;
        int left, top;
    };
    const ListCase lists[] = {
        {"score list", listShot, listAt.left + 30, listAt.top + 120},
        {"end screen", endShot, 125, 200},
    };
    for (const ListCase& c : lists) {
        SCOPED_TRACE(c.name);
        const TeamBars bars = findTeamBars(c.shot, c.left, c.top, c.top + 120);
        EXPECT_GT(bars.greenPixels, 1500) << "the viewer's team bar";
        EXPECT_GT(bars.redPixels, 1500) << "the other team's bar";
        EXPECT_GE(bars.greenTop, c.top);
        EXPECT_LE(bars.greenTop, c.top + 6);
        EXPECT_GE(bars.redTop, c.top + 3 * 18);
        EXPECT_LE(bars.redTop, c.top + 3 * 18 + 6);
    }
}

}  // namespace

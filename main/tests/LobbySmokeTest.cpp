// F10 on the title menu in the program's real window on a private X server,
// over the starter data: the lobby of a local game shows its background, the
// starter mission's description in the console green, opening with the line
// that the player only watches that mission, and Leave brings the title menu
// again. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/FrontEndState.h"
#include "common/Language.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/gui/WWindowManager.h"
#include "engine/style/Style.h"
#include "game/gui/setup/WGameSetup.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/FrontEnd.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

using screenprobe::channelDistance;
using screenprobe::FittedShot;
using screenprobe::kPictureTolerance;
using screenprobe::PictureSample;

WGameSetup* lobbyOn(WWindow* root) {
    for (WWindow* child = root->firstChild(); child != nullptr; child = child->next())
        if (auto* lobby = dynamic_cast<WGameSetup*>(child)) return lobby;
    return nullptr;
}

/// Presses F10, takes the lobby, leaves it and waits for the title menu.
class LobbyScreenGrab : public WWindow {
public:
    static constexpr int kF10Frame = 25;
    static constexpr int kLastFrame = 600;

    explicit LobbyScreenGrab(WWindow* parent) : WWindow(parent, Rect()) {}
    void tick() override {
        ++frames_;
        auto* menus = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (menus == nullptr) return;
        if (frames_ == kF10Frame) platform::xtest::pressKey(0xFFC7);  // F10
        WGameSetup* lobby = lobbyOn(menus);
        if (lobby != nullptr && !tookLobby && ++lobbyFrames_ == 4) {
            tookLobby = lobbyShot.take();
            lobbyOrigin = lobby->screenOrigin();
            green = Style::toColor(lobby->style()->color_consoleGreen);
            // What the pane shows before any scrolling: the lines from its offset down to its bottom.
            const WTextList& pane = *lobby->descriptionList;
            std::int32_t top = -pane.scrollOffset();
            for (const MarkupLine& line : pane.markup().lines()) {
                if (top >= 0 && top + line.height <= pane.height()) shownDescription += line.text.c_str();
                top += line.height;
            }
            watchLine = Language::interfaceTexts.Find(String("gameSetupLocalWatch")).c_str();
            description = lobby->descriptionList->rect();
            local = lobby->isLocalGame();
            startsOnStarterMission =
                lobby->missionPath() == WGameSetup::kDefaultMission && lobby->missionHeader().maxPlayers == 4;
            lobby->onLeaveGame(nullptr);
            left = true;
        }
        if (left && lobby == nullptr && dynamic_cast<WMainMenu*>(menus->screen()) != nullptr) {
            titleAgain = true;
            quitApplicationOf(this);
        }
        if (frames_ == kLastFrame) quitApplicationOf(this);
    }

    FittedShot lobbyShot;
    Point lobbyOrigin;
    Rect description;
    Color green;
    /// The description's lines the pane shows as it opens, and the local game's line that the player only watches.
    std::string shownDescription, watchLine;
    bool tookLobby = false, left = false, titleAgain = false, local = false, startsOnStarterMission = false;

private:
    int frames_ = 0;
    int lobbyFrames_ = 0;
};

/// A text as the pane's lines hold it, wherever they wrap.
std::string withoutSpaces(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n') out += c;
    return out;
}

class LobbySmokeTest : public apptest::AppFixture {};

TEST_F(LobbySmokeTest, f10ShowsTheLocalLobbyWithTheMissionsDescriptionAndLeaveReturns) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool frontEndRan = false;
    bool tookLobby = false, titleAgain = false, local = false, starterMission = false;
    int places = 0, matches = 0, descriptionGreen = 0;
    std::string shown, watch;
    programrun::frontEndWith<LobbyScreenGrab>([&](LobbyScreenGrab& grab) {
        frontEndRan = true;
        tookLobby = grab.tookLobby;
        titleAgain = grab.titleAgain;
        local = grab.local;
        starterMission = grab.startsOnStarterMission;
        shown = withoutSpaces(grab.shownDescription);
        watch = withoutSpaces(grab.watchLine);
        const FittedShot shot = grab.lobbyShot;
        const Point at = grab.lobbyOrigin;
        const Rect text = grab.description;
        const Color green = grab.green;
        if (!tookLobby) return;
        PictureSample background("gui/back/game_setup.zar");
        if (!background.image) return;
        // Between the player list and the description: the background's plate.
        for (int y = 150; y < 300; y += 10) {
            for (int x = 440; x < 500; x += 5) {
                ++places;
                matches += channelDistance(shot.at(at.x + x, at.y + y), background.at(x, y)) <= kPictureTolerance;
            }
        }
        // The description's first line: the game type's name after its label.
        for (int y = text.top; y < text.top + 16; ++y)
            for (int x = text.left; x < text.right; ++x)
                descriptionGreen += channelDistance(shot.at(at.x + x, at.y + y), green) <= kPictureTolerance;
    });
    programrun::run({"-path", QEL_STARTER_DATA});

    ASSERT_TRUE(frontEndRan);
    ASSERT_TRUE(tookLobby) << "F10 opens the lobby";
    EXPECT_TRUE(local) << "a local game";
    EXPECT_TRUE(starterMission) << "the lobby polls the session and reads the starter mission's header";
    EXPECT_TRUE(titleAgain) << "Leave brings the title menu";
    ASSERT_GT(places, 0) << "the lobby's picture could not be read";
    EXPECT_GT(matches, places * 9 / 10) << "the lobby's background";
    EXPECT_GT(descriptionGreen, 10) << "the description's first line in console green";
    // The starter mission brings no squad of the player's: before Start the pane says he only watches.
    ASSERT_NE(watch.find("Youwatchthisgame"), std::string::npos) << watch;
    EXPECT_NE(shown.find(watch), std::string::npos) << "shown before any scrolling: " << shown;
}

}  // namespace

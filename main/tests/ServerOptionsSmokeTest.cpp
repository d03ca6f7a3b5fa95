// The host's rules window in the program's real window on a private X
// server, over the starter data: F10 opens the lobby of a local game, a
// click on its options button shows the window's background and its knobs'
// pictures, Cancel and Leave bring the title menu again. Skipped where no
// Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/FrontEndState.h"
#include "common/WQELButton.h"
#include "engine/gui/WWindowManager.h"
#include "game/gui/options/WRadioButton.h"
#include "game/gui/setup/WGameOptionsWindow.h"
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

WGameSetup* hostLobbyOn(WWindow* root) {
    for (WWindow* child = root->firstChild(); child != nullptr; child = child->next())
        if (auto* lobby = dynamic_cast<WGameSetup*>(child)) return lobby;
    return nullptr;
}

WGameOptionsWindow* rulesWindowOn(WWindow* lobby) {
    for (WWindow* child = lobby->firstChild(); child != nullptr; child = child->next())
        if (auto* window = dynamic_cast<WGameOptionsWindow*>(child)) return window;
    return nullptr;
}

/// A knob as the screen shot caught it: where its picture was drawn and which.
struct ShownKnob {
    Point corner;
    std::int32_t value = -1;
};

/// F10, then a real click on the lobby's options button; takes the rules
/// window, cancels it, leaves the lobby and waits for the title menu.
class RulesWindowGrab : public WWindow {
public:
    static constexpr int kF10Frame = 25;
    static constexpr int kLastFrame = 900;
    static constexpr int kClickEvery = 60;

    explicit RulesWindowGrab(WWindow* parent) : WWindow(parent, Rect()) {}
    void tick() override {
        ++frames_;
        auto* menus = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (menus == nullptr) return;
        if (frames_ == kF10Frame) platform::xtest::pressKey(0xFFC7);  // F10
        WGameSetup* lobby = hostLobbyOn(menus);
        WGameOptionsWindow* rules = lobby != nullptr ? rulesWindowOn(lobby) : nullptr;
        if (lobby != nullptr && rules == nullptr && !tookRules && lobby->optionsButton != nullptr &&
            ++lobbyFrames_ % kClickEvery == 4) {
            // The button's middle on the 1024 x 768 screen the 800 x 600 one is fitted to.
            const WQELButton& button = *lobby->optionsButton;
            const Point at = button.screenOrigin();
            platform::xtest::movePointer((at.x + button.width() / 2) * 128 / 100,
                                         (at.y + button.height() / 2) * 128 / 100);
            platform::xtest::clickButton(1);
            // Off every control again, so that no help text covers the window.
            platform::xtest::movePointer(screenprobe::kWidth - 2, screenprobe::kHeight - 2);
        }
        if (rules != nullptr && !tookRules && ++rulesFrames_ == 6) {
            tookRules = shot.take();
            origin = rules->screenOrigin();
            for (WRadioButton* knob :
                 {rules->turnBasedKnob, rules->bandwidthKnob, rules->sightKnob, rules->violenceKnob})
                if (knob != nullptr) knobs.push_back({knob->screenOrigin(), knob->value});
            rules->onCancel(nullptr);
        }
        if (tookRules && rules == nullptr && lobby != nullptr && !left) {
            lobby->onLeaveGame(nullptr);
            left = true;
        }
        if (left && lobby == nullptr && dynamic_cast<WMainMenu*>(menus->screen()) != nullptr) {
            titleAgain = true;
            quitApplicationOf(this);
        }
        if (frames_ == kLastFrame) quitApplicationOf(this);
    }

    FittedShot shot;
    Point origin;
    std::vector<ShownKnob> knobs;
    bool tookRules = false, left = false, titleAgain = false;

private:
    int frames_ = 0;
    int lobbyFrames_ = 0;
    int rulesFrames_ = 0;
};

class ServerOptionsSmokeTest : public apptest::AppFixture {};

TEST_F(ServerOptionsSmokeTest, theHostsOptionsButtonShowsTheRulesWindowWithItsKnobs) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 2, screenprobe::kHeight - 2);

    bool frontEndRan = false;
    bool tookRules = false, titleAgain = false;
    int backgroundPlaces = 0, backgroundMatches = 0, lobbyDiffers = 0;
    int knobPlaces = 0, knobMatches = 0;
    std::size_t knobsShown = 0, knobCount = 0;
    programrun::frontEndWith<RulesWindowGrab>([&](RulesWindowGrab& grab) {
        frontEndRan = true;
        tookRules = grab.tookRules;
        titleAgain = grab.titleAgain;
        const FittedShot shot = grab.shot;
        const Point at = grab.origin;
        const std::vector<ShownKnob> knobs = grab.knobs;
        knobCount = knobs.size();
        if (!tookRules) return;
        // Compared here, where the data can still be read.
        PictureSample background("gui/back/server_options.zar");
        PictureSample lobby("gui/back/game_setup.zar");
        if (!background.image || !lobby.image) return;
        // The foot of each knob's panel, below its labels: the rules window's
        // own colour, where the lobby has its plain plate.
        for (int top : {90, 200, 310, 420}) {
            for (int y = top + 92; y < top + 102; y += 3) {
                for (int x = 36; x < 170; x += 6) {
                    ++backgroundPlaces;
                    backgroundMatches +=
                        channelDistance(shot.at(at.x + x, at.y + y), background.at(x, y)) <= kPictureTolerance;
                    lobbyDiffers += channelDistance(lobby.at(x, y).word(), background.at(x, y)) > kPictureTolerance;
                }
            }
        }
        // Each knob's picture where it is opaque.
        for (const ShownKnob& knob : knobs) {
            if (knob.value < 0) continue;
            const std::string name = "gui/btn/radio" + std::to_string(knob.value + 1) + ".zar";
            PictureSample picture(name.c_str());
            if (!picture.image) return;
            ++knobsShown;
            const Point corner(knob.corner.x + 95, knob.corner.y + 40);
            for (int y = 2; y < picture.image->height() - 2; y += 2) {
                for (int x = 2; x < picture.image->width() - 2; x += 2) {
                    const Color wanted = picture.at(x, y);
                    if (wanted.a != 255) continue;
                    // Only where the fitting to the screen cannot pick a neighbour's colour.
                    bool even = true;
                    for (const auto& [dx, dy] : {std::pair{-2, 0}, std::pair{2, 0}, std::pair{0, -2}, std::pair{0, 2}})
                        even = even && picture.at(x + dx, y + dy) == wanted;
                    if (!even) continue;
                    ++knobPlaces;
                    knobMatches += channelDistance(shot.at(corner.x + x, corner.y + y), wanted) <= kPictureTolerance;
                }
            }
        }
    });
    programrun::run({"-path", QEL_STARTER_DATA});

    ASSERT_TRUE(frontEndRan);
    ASSERT_TRUE(tookRules) << "the click on the lobby's options button opens the rules window";
    EXPECT_TRUE(titleAgain) << "Cancel and Leave bring the title menu";
    ASSERT_GT(backgroundPlaces, 0) << "the window's picture could not be read";
    EXPECT_EQ(lobbyDiffers, backgroundPlaces) << "the places tell the window from the lobby";
    EXPECT_GT(backgroundMatches, backgroundPlaces * 9 / 10) << "the rules window's background";
    EXPECT_GE(knobCount, 3u) << "turn-based, bandwidth, sight and violence unless it is locked";
    EXPECT_EQ(knobsShown, knobCount) << "every knob shows a position";
    ASSERT_GT(knobPlaces, 0);
    EXPECT_GT(knobMatches, knobPlaces * 9 / 10) << "the knobs' pictures";
}

}  // namespace

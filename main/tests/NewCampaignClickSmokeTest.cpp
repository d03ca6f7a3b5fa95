// A new campaign started the way a player starts one, with the mouse alone,
// in the program's real window on a private X server over the starter data:
// the title menu's Single Player button, the single-player menu's New
// Campaign, then Select on the character selection; the campaign's first
// mission comes up. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include "campaign/Campaign.h"
#include "common/FrontEndState.h"
#include "engine/gui/WWindowManager.h"
#include "game/gui/screens/WGameMain.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main_menu/WCharacterSelection.h"
#include "main_menu/WMainMenu.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/WSingleMain.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

/// Clicks through the menus at the places the buttons stand on the screen,
/// each once its screen has had a few frames to be drawn.
class NewCampaignClicks : public WWindow {
public:
    static constexpr int kLastFrame = 1500;

    explicit NewCampaignClicks(WWindow* parent) : WWindow(parent, Rect()) {}
    void tick() override {
        ++frames_;
        auto* menus = dynamic_cast<WMenuManager*>(frontEndState().guiRoot);
        if (WGameMain::current() != nullptr) {
            // The campaign's first mission: the game window is up.
            gameShown = true;
            campaignLoaded = theCampaign != nullptr && !theCampaign->isEmpty();
            quitApplicationOf(this);
            return;
        }
        if (frames_ >= kLastFrame) {
            quitApplicationOf(this);
            return;
        }
        if (menus == nullptr) return;
        WWindow* screen = menus->screen();
        if (auto* title = dynamic_cast<WMainMenu*>(screen);
            title != nullptr && title->singlePlayerButton() != nullptr) {
            clickOnce(0, title->singlePlayerButton());
        } else if (auto* single = dynamic_cast<WSingleMain*>(screen); single != nullptr) {
            singleShown = true;
            clickOnce(1, single->newCampaignButton());
        } else if (auto* selection = dynamic_cast<WCharacterSelection*>(screen); selection != nullptr) {
            selectionShown = true;
            clickOnce(2, selection->selectButton);
        }
    }

    bool singleShown = false, selectionShown = false, gameShown = false, campaignLoaded = false;

private:
    /// A click at the button's centre on the screen (fitted from 800 x 600 to
    /// 1024 x 768), after the step's screen has stood for a few frames.
    void clickOnce(int step, WWindow* button) {
        if (button == nullptr || clicked_[step]) return;
        if (step != shownStep_) {
            shownStep_ = step;
            shownFor_ = 0;
        }
        if (++shownFor_ < 6) return;
        Point at(button->width() / 2, button->height() / 2);
        for (WWindow* w = button; w != nullptr && w->parent() != nullptr; w = w->parent()) {
            at.x += w->rect().left;
            at.y += w->rect().top;
        }
        platform::xtest::movePointer(at.x * 128 / 100, at.y * 128 / 100);
        platform::xtest::clickButton(1);
        clicked_[step] = true;
    }

    int frames_ = 0;
    int shownStep_ = -1;
    int shownFor_ = 0;
    bool clicked_[3] = {};
};

class NewCampaignClickSmokeTest : public apptest::AppFixture {};

TEST_F(NewCampaignClickSmokeTest, singlePlayerNewCampaignAndSelectWithTheMouseStartTheCampaign) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();
    platform::xtest::movePointer(screenprobe::kWidth - 4, screenprobe::kHeight - 4);

    bool frontEndRan = false, singleShown = false, selectionShown = false, gameShown = false, campaignLoaded = false;
    programrun::frontEndWith<NewCampaignClicks>([&](NewCampaignClicks& clicks) {
        frontEndRan = true;
        singleShown = clicks.singleShown;
        selectionShown = clicks.selectionShown;
        gameShown = clicks.gameShown;
        campaignLoaded = clicks.campaignLoaded;
    });
    programrun::run({"-path", QEL_STARTER_DATA});

    ASSERT_TRUE(frontEndRan);
    EXPECT_TRUE(singleShown) << "a click on Single Player opens the single-player menu";
    EXPECT_TRUE(selectionShown) << "a click on New Campaign shows the character selection";
    EXPECT_TRUE(gameShown) << "a click on Select starts the campaign's first mission";
    EXPECT_TRUE(campaignLoaded);
}

}  // namespace

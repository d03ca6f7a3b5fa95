// The game bar as a user sees it in a tutorial mission on a private X server:
// the view above the 128-pixel bar and its picture, a tab for each squad
// member with its name and a green hit-point bar, the large portrait with
// hit points and armour class once one member is selected, the two hands and
// the stance and sentry boxes. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/WQELText.h"
#include "engine/map/MapEntity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WSquadMember.h"
#include "game/world/World.h"
#include "main/tests/ProgramRun.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/os/Os.h"
#include "platform/window/XTestInput.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

constexpr int kBarTop = 600 - 128;

/// What the bar showed at the shot, in the program's 800 x 600 screen.
struct BarShot {
    screenprobe::FittedShot screen;
    std::vector<Rect> tabs;
    std::vector<Rect> covered;
    Rect portrait, hitPoints, armorClass, leftHand, rightHand, standBox, sentryBox;
    bool portraitShown = false;
    bool textsShown = false;
    std::string hitPointsText;

    static Rect onScreen(const WWindow* w) {
        const Point o = w->screenOrigin();
        return Rect(o.x, o.y, o.x + w->width(), o.y + w->height());
    }
    void take(WGameBar& bar) {
        screen.take();
        for (WSquadMember* tab : bar.memberSlots) {
            if (tab->isVisible()) tabs.push_back(onScreen(tab));
        }
        for (WWindow* child = bar.firstChild(); child != nullptr; child = child->next()) {
            if (child->isVisible()) covered.push_back(onScreen(child));
        }
        portrait = onScreen(bar.portrait);
        portraitShown = bar.portrait->isVisible() && bar.portrait->portraitImage() != nullptr;
        textsShown = bar.hitPointsText->isVisible() && bar.armorClassText->isVisible();
        hitPointsText = bar.hitPointsText->text().c_str();
        hitPoints = onScreen(bar.hitPointsText);
        armorClass = onScreen(bar.armorClassText);
        leftHand = onScreen(bar.leftHand);
        rightHand = onScreen(bar.rightHand);
        standBox = onScreen(bar.standBox);
        sentryBox = onScreen(bar.sentryBoxes[0]);
    }
    Color colourAt(int x, int y) const {
        const std::uint32_t p = screen.at(x, y);
        return Color(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8),
                     static_cast<std::uint8_t>(p >> 16), 255);
    }
};

/// A picture of the data, to compare a region of the screen with.
struct DataPicture {
    std::vector<Color> pixels;
    int width = 0, height = 0;
    explicit DataPicture(const char* name) {
        const screenprobe::PictureSample sample(name);
        if (!sample.image) return;
        width = sample.image->width();
        height = sample.image->height();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) pixels.push_back(sample.at(x, y));
        }
    }
    bool has(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Color at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

/// The share of the region's pixels (every other one) for which `test` holds.
template <typename Test>
double regionShare(const Rect& r, Test test) {
    int yes = 0, seen = 0;
    for (int y = r.top; y < r.bottom; y += 2) {
        for (int x = r.left; x < r.right; x += 2) {
            ++seen;
            yes += test(x, y) ? 1 : 0;
        }
    }
    return seen == 0 ? 0.0 : static_cast<double>(yes) / seen;
}

class GameBarSmokeTest : public apptest::AppFixture {};

TEST_F(GameBarSmokeTest, aTutorialShowsTheSquadTabsThePortraitTheHandsAndTheBoxesOverTheBarsPicture) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kSelectTick = 10, kShotTick = 40;
    BarShot shot;
    std::atomic<bool> done{false};
    String hint;
    std::int32_t hintTick = -1;
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || done || main == nullptr || main->gameBar == nullptr) return;
        if (String closed = watchedrun::closeHint(); !closed.empty() && hint.empty()) {
            hint = closed;
            hintTick = theWorld->tickCount;
        }
        Player* viewer = main->worldView->getPlayer();
        if (theWorld->tickCount == kSelectTick && viewer != nullptr) {
            // One member selected, as a click on its tab would leave it.
            watchedrun::selectOnlyFirstMember(*viewer);
        }
        if (theWorld->tickCount == kShotTick) {
            shot.take(*main->gameBar);
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "campaigns/missions/tutorials/tut1.mis", "20000",
                            watchedrun::waitFor(done));

    ASSERT_TRUE(done) << "the run did not reach tick " << kShotTick;
    // The tutorial greets the player with its hint, which held the game until it was closed.
    EXPECT_EQ(hint, String("Moving Out\n\nClick the ground to walk there; drag a band to select several. Walk "
                           "into the square the four flags mark."));
    EXPECT_GE(hintTick, 0);
    EXPECT_LT(hintTick, 3);
    ASSERT_EQ(shot.screen.width, screenprobe::kWidth);
    const DataPicture background("gui/back/game_bar_long.zar");
    ASSERT_GT(background.width, 0);
    const int offset = (800 - background.width) / 2;
    const auto near = [](const Color& a, const Color& b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) <=
               screenprobe::kPictureTolerance;
    };
    const auto showsBackground = [&](int x, int y) {
        return background.has(x - offset, y - kBarTop) &&
               near(shot.colourAt(x, y), background.at(x - offset, y - kBarTop));
    };

    // The bar's picture where no child lies over it, and not above the bar.
    const double uncovered = regionShare(Rect(0, kBarTop, 800, 600), [&](int x, int y) {
        for (const Rect& r : shot.covered) {
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        }
        return showsBackground(x, y);
    });
    EXPECT_GT(uncovered, 0.85);
    EXPECT_LT(regionShare(Rect(0, kBarTop - 128, 800, kBarTop), showsBackground), 0.5) << "the view is not the bar";

    // A tab for each of the tutorial's two members, a name on it and a green bar.
    ASSERT_EQ(shot.tabs.size(), 2u);
    for (const Rect& tab : shot.tabs) {
        int green = 0;
        for (int x = tab.left + 9; x < tab.left + 70; x += 2) {
            const Color c = shot.colourAt(x, tab.top + 22);
            green += c.g > 100 && c.g > c.r + 50 && c.g > c.b + 50 ? 1 : 0;
        }
        EXPECT_GT(green, 25) << "the hit-point bar of the tab at " << tab.left;
        int ink = 0;
        for (int y = tab.top + 5; y < tab.top + 15; ++y) {
            const Color face = shot.colourAt(tab.left + 3, y);
            for (int x = tab.left + 5; x < tab.right - 5; ++x) ink += near(shot.colourAt(x, y), face) ? 0 : 1;
        }
        EXPECT_GT(ink, 10) << "the name on the tab at " << tab.left;
    }

    // The selected member's portrait, tinted green, with its hit points and armour class.
    ASSERT_TRUE(shot.portraitShown);
    EXPECT_GT(regionShare(shot.portrait,
                          [&](int x, int y) {
                              const Color c = shot.colourAt(x, y);
                              return c.g > 120 && c.g > c.r + 60;
                          }),
              0.2);
    ASSERT_TRUE(shot.textsShown);
    EXPECT_EQ(shot.hitPointsText.rfind("HP ", 0), 0u) << shot.hitPointsText;
    for (const Rect& text : {shot.hitPoints, shot.armorClass}) {
        EXPECT_GT(regionShare(text, [&](int x, int y) { return !showsBackground(x, y); }), 0.05)
            << "text at " << text.top;
    }

    // The hands show their faces, the inactive one at half brightness.
    const DataPicture leftFace("gui/btn/lhand_up.zar"), rightFace("gui/btn/rhand_up.zar");
    ASSERT_GT(leftFace.width, 0);
    const auto showsFace = [&](const DataPicture& face, const Rect& hand) {
        return regionShare(hand, [&](int x, int y) {
            const int px = x - hand.left, py = y - hand.top;
            if (!face.has(px, py)) return false;
            const Color full = face.at(px, py);
            const Color half(full.b / 2, full.g / 2, full.r / 2, 255);
            return near(shot.colourAt(x, y), full) || near(shot.colourAt(x, y), half);
        });
    };
    EXPECT_GT(showsFace(leftFace, shot.leftHand), 0.6);
    EXPECT_GT(showsFace(rightFace, shot.rightHand), 0.6);
    const DataPicture standing("gui/btn/stand_dn.zar");
    ASSERT_GT(standing.width, 0);
    EXPECT_GT(regionShare(shot.standBox,
                          [&](int x, int y) {
                              const int px = x - shot.standBox.left, py = y - shot.standBox.top;
                              return standing.has(px, py) && near(shot.colourAt(x, y), standing.at(px, py));
                          }),
              0.8)
        << "a standing member checks the stand box";
    EXPECT_GT(regionShare(shot.sentryBox, [&](int x, int y) { return !showsBackground(x, y); }), 0.5);
}

}  // namespace

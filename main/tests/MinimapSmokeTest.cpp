// The minimap, the accuracy pop-up and the turn panel as a user sees them on a
// private X server: green walls in the skirmish's minimap once the view is
// near them; in a tutorial mission the white markers of the own squad and the
// blue frame of the view in the minimap; the accuracy
// picture with its four coloured choices after a right click on a sentry box;
// the turn panel at the view's bottom-right once turn-based play has begun.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gui/WButton.h"
#include "engine/map/MapEntity.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/Tile.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WAccuracy.h"
#include "game/gui/screens/WEndCombat.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WMinimap.h"
#include "game/world/World.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

Rect overlayRectOf(const WWindow* w) {
    const Point o = w->screenOrigin();
    return Rect(o.x, o.y, o.x + w->width(), o.y + w->height());
}

/// Pixels of the region (in the program's screen) within the tolerance of the colour.
int overlayPixelsNear(const screenprobe::FittedShot& shot, const Rect& r, const Color& colour) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x)
            count += screenprobe::channelDistance(shot.at(x, y), colour) <= screenprobe::kPictureTolerance ? 1 : 0;
    }
    return count;
}

/// Colours are blue, green, red, alpha.
Color overlayColour(int r, int g, int b) {
    return Color(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r), 255);
}

struct OverlayShots {
    screenprobe::FittedShot minimapShot, accuracyShot, panelShot;
    Rect minimap, accuracy, panel, view;
    std::vector<Rect> choices;
    bool minimapShown = false;
};

class MinimapSmokeTest : public apptest::AppFixture {};

TEST_F(MinimapSmokeTest, theMinimapTheAccuracyPopUpAndTheTurnPanelShowInTheRealWindow) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kSelectTick = 10, kMinimapTick = 30, kAccuracyTick = 34, kAccuracyShotTick = 38,
                           kTurnTick = 42;
    OverlayShots shots;
    std::atomic<bool> done{false};
    std::int32_t panelShotTick = -1;
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || done || main == nullptr || main->gameBar == nullptr) return;
        watchedrun::closeHint();
        WGameBar& bar = *main->gameBar;
        Player* viewer = main->worldView->getPlayer();
        const std::int32_t tick = theWorld->tickCount;
        if (tick == kSelectTick && viewer != nullptr) {
            if (Entity* member = liveEntity(viewer->getActorMemberHandle(0))) member->mapFlags |= MapEntity::kMarked;
            if (!bar.minimapShown()) bar.toggleMapText();
        }
        if (tick == kMinimapTick) {
            bar.minimap->refresh();
            shots.minimapShown = bar.minimap->isVisible();
            shots.minimap = overlayRectOf(bar.minimap);
            shots.minimapShot.take();
        }
        if (tick == kAccuracyTick) {
            // A right button press and release on the first sentry box.
            bar.sentryBoxes[0]->onMousePress(Point(2, 2), 2, 0);
            bar.sentryBoxes[0]->onMouseRelease(Point(2, 2), 2, 0);
        }
        if (tick == kAccuracyShotTick) {
            for (WWindow* child = bar.firstChild(); child != nullptr; child = child->next()) {
                if (dynamic_cast<WAccuracy*>(child) == nullptr) continue;
                shots.accuracy = overlayRectOf(child);
                for (WWindow* c = child->firstChild(); c != nullptr; c = c->next())
                    shots.choices.push_back(overlayRectOf(c));
                shots.accuracyShot.take();
                child->tryClose(16);
            }
        }
        if (tick == kTurnTick) main->toggleTurnBased();
        if (tick > kTurnTick && theWorld->turnMode != 0 && panelShotTick < 0) panelShotTick = tick + 4;
        if (tick == panelShotTick) {
            for (WWindow* child = main->worldView->firstChild(); child != nullptr; child = child->next()) {
                if (dynamic_cast<WEndCombat*>(child) != nullptr && child->isVisible())
                    shots.panel = overlayRectOf(child);
            }
            shots.view = overlayRectOf(main->worldView);
            shots.panelShot.take();
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "campaigns/missions/tutorials/tut1.mis", "20000",
                            watchedrun::waitFor(done));

    // The minimap: green walls, the own squad's white markers and the view's blue frame.
    ASSERT_TRUE(shots.minimapShown);
    ASSERT_EQ(shots.minimapShot.width, screenprobe::kWidth);
    EXPECT_GT(overlayPixelsNear(shots.minimapShot, shots.minimap, overlayColour(255, 255, 255)), 3) << "own markers";
    EXPECT_GT(overlayPixelsNear(shots.minimapShot, shots.minimap, overlayColour(0, 0, 255)), 40) << "the view's frame";

    // The accuracy picture with its four choices, each in its own colour.
    ASSERT_EQ(shots.choices.size(), 4u);
    const Color bands[] = {overlayColour(192, 212, 0), overlayColour(220, 182, 0), overlayColour(248, 118, 0),
                           overlayColour(248, 0, 0)};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_GT(overlayPixelsNear(shots.accuracyShot, shots.choices[i], bands[i]), 3) << "choice " << i;
        for (std::size_t j = 0; j < 4; ++j) {
            if (j != i) {
                EXPECT_EQ(overlayPixelsNear(shots.accuracyShot, shots.choices[i], bands[j]), 0) << i << " in " << j;
            }
        }
    }
    const screenprobe::PictureSample accuracy("gui/back/accuracy.zar");
    ASSERT_TRUE(accuracy.image);
    EXPECT_LE(screenprobe::channelDistance(shots.accuracyShot.at(shots.accuracy.left + 2, shots.accuracy.top + 4),
                                           accuracy.at(2, 4)),
              screenprobe::kPictureTolerance);

    // The turn panel's background at the view's bottom-right corner.
    ASSERT_TRUE(done) << "turn-based play did not begin";
    ASSERT_GT(shots.panel.right, shots.panel.left);
    EXPECT_EQ(shots.panel.right, shots.view.right);
    EXPECT_EQ(shots.panel.bottom, shots.view.bottom);
    const screenprobe::PictureSample ownTurn("gui/back/end_turn.zar");
    const screenprobe::PictureSample otherTurn("gui/back/other_turn.zar");
    ASSERT_TRUE(ownTurn.image && otherTurn.image);
    int matching = 0, seen = 0;
    for (int y = 1; y < 5; ++y) {
        for (int x = 1; x < 118; x += 3) {
            const std::uint32_t p = shots.panelShot.at(shots.panel.left + x, shots.panel.top + y);
            ++seen;
            matching += std::min(screenprobe::channelDistance(p, ownTurn.at(x, y)),
                                 screenprobe::channelDistance(p, otherTurn.at(x, y))) <= screenprobe::kPictureTolerance
                            ? 1
                            : 0;
        }
    }
    EXPECT_GT(matching, seen * 8 / 10);
}

TEST_F(MinimapSmokeTest, theSkirmishsWallsShowGreenInTheMinimap) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kToWallTick = 10, kRefreshTick = 14, kWallShotTick = 18;
    screenprobe::FittedShot wallShot;
    Rect minimap;
    bool wallFound = false;
    std::atomic<bool> done{false};
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || done || main == nullptr || main->gameBar == nullptr) return;
        WGameBar& bar = *main->gameBar;
        if (theWorld->tickCount == kToWallTick) {
            if (!bar.minimapShown()) bar.toggleMapText();
            // The view goes to a wall, as a user scrolls there.
            theWorld->map.forEachTile([&](MapObjectCore& tile) {
                Tile* kind = theWorld->map.getTile(tile.tileId);
                if (kind == nullptr && tile.tileId != 0 && theWorld->map.loadTile(tile.tileId))
                    kind = theWorld->map.getTile(tile.tileId);
                if (wallFound || kind == nullptr || kind->kind != static_cast<std::uint8_t>(TileKind::Wall)) return;
                wallFound = true;
                main->worldView->centreOn(Vector3(static_cast<float>(tile.position.x) * 0.25f,
                                                  static_cast<float>(tile.position.y) * 0.25f,
                                                  static_cast<float>(tile.position.z) * 0.25f));
            });
        }
        if (theWorld->tickCount == kRefreshTick) bar.minimap->refresh();
        if (theWorld->tickCount == kWallShotTick) {
            minimap = overlayRectOf(bar.minimap);
            wallShot.take();
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "missions/skirmish.mis", "20000", watchedrun::waitFor(done));

    ASSERT_TRUE(done);
    ASSERT_TRUE(wallFound);
    ASSERT_EQ(wallShot.width, screenprobe::kWidth);
    // Thin walls are smoothed by the reduction: bright green, whatever its exact shade.
    int green = 0;
    for (int y = minimap.top; y < minimap.bottom; ++y) {
        for (int x = minimap.left; x < minimap.right; ++x) {
            const std::uint32_t p = wallShot.at(x, y);
            const int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF);
            const int b = static_cast<int>(p & 0xFF);
            green += g >= 150 && r < 100 && b < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(green, 20) << "walls";
}

}  // namespace

// The perk chooser as a user sees it over the starter skirmish, on a private
// X server: its background, its rows and the description panel with the
// highlighted perk's picture. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "common/WQELListBox.h"
#include "engine/gui/WPicture.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/pick/WKavDesc.h"
#include "game/gui/pick/WPickList.h"
#include "game/gui/screens/WGameMain.h"
#include "game/net/Client.h"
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

/// The light screen of the chooser's background under the description panel.
const Color kPickScreen(152, 196, 190, 255);

class PickPerkSmokeTest : public apptest::AppFixture {};

TEST_F(PickPerkSmokeTest, theChooserShowsItsRowsAndThePictureOfTheHighlightedPerk) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr std::int32_t kOpenTick = 30, kShotTick = 45;
    screenprobe::FittedShot shot;
    std::atomic<bool> done{false};
    bool opened = false;
    std::size_t rows = 0;
    bool pictureShown = false;
    Point corner;
    String chosen;
    setWatchedFrameHookForTests([&](Client&) {
        if (theWorld == nullptr || done || WGameMain::current() == nullptr) return;
        if (theWorld->tickCount >= kOpenTick && !opened) {
            opened = true;
            EntityHandle fighter;
            for (const Player& player : theWorld->players)
                if (fighter.isNull()) fighter = firstLivingMember(player);
            Entity* entity = liveEntity(fighter);
            if (entity == nullptr) return;
            // The chooser a level-up at level 3 opens; shown here without its modal loop.
            auto* chooser = new WPickPerk(WGameMain::current(), chosen, entity->getAttributes(), 3, false);
            rows = chooser->choices->items().size();
            pictureShown = chooser->description->picture->isVisible();
            corner = chooser->screenOrigin();
        }
        if (opened && theWorld->tickCount >= kShotTick) {
            shot.take();
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "missions/skirmish.mis", "20000", watchedrun::waitFor(done));

    ASSERT_TRUE(done) << "the run did not reach tick " << kShotTick;
    ASSERT_EQ(shot.width, screenprobe::kWidth);
    ASSERT_GE(rows, 3u);
    ASSERT_TRUE(pictureShown) << "the first perk has a starter picture";

    // The background: the light screen below the panel's texts.
    int screenPixels = 0;
    for (int x = 320; x < 460; x += 4) {
        screenPixels += screenprobe::channelDistance(shot.at(corner.x + x, corner.y + 196), kPickScreen) <= 24 ? 1 : 0;
    }
    EXPECT_GE(screenPixels, 30) << "the background's screen";

    // The rows: lit text in the list's first lines, over the dark well.
    int lit = 0;
    for (int y = 47; y < 47 + 3 * WPickList::kRowHeight; ++y) {
        for (int x = 40; x < 200; ++x) {
            const std::uint32_t p = shot.at(corner.x + x, corner.y + y);
            lit += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) > 240 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 40) << "no row text";

    // The picture: the emblem in its box at the panel's right edge, not the screen colour.
    const int boxLeft = 310 + WKavDesc::kWidth - 120, boxTop = 20 + 47;
    int ink = 0, seen = 0;
    for (int y = boxTop + 40; y < boxTop + 85; y += 3) {
        for (int x = boxLeft + 35; x < boxLeft + 85; x += 3) {
            ++seen;
            ink += screenprobe::channelDistance(shot.at(corner.x + x, corner.y + y), kPickScreen) > 40 ? 1 : 0;
        }
    }
    EXPECT_GT(ink, seen * 3 / 4) << "no picture in the panel";
}

}  // namespace

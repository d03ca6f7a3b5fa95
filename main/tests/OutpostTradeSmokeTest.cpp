// The outpost mission as a user meets its trader on a private X server:
// talking to the trader opens the speech window at the foot of the screen
// with the trader's portrait and the barter and gamble buttons (no recruit),
// and the barter button brings up the squad equipment screen, the trader's
// panel and the offer tables over their pictures.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "common/WQELButton.h"
#include "engine/map/MapEntity.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WBarter.h"
#include "game/gui/screens/WGameMain.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WKavdexScreen.h"
#include "game/gui/screens/WPortrait.h"
#include "game/gui/screens/WSpeech.h"
#include "game/gui/screens/WSquadEquip.h"
#include "game/viewer/WKavdex.h"
#include "game/world/World.h"
#include "main/tests/ScreenProbe.h"
#include "main/tests/WatchedRun.h"
#include "main_menu/WatchedMission.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/tests/AppFixture.h"

namespace {

// Gives the window's place in screen coordinates: its origin on the screen plus its width and
// height. The frame hooks call it while the windows are up and keep the result by value, so the
// checks after the run need no window. The window must not be null.
Rect outpostScreenRect(const WWindow* w) {
    const Point o = w->screenOrigin();
    return Rect(o.x, o.y, o.x + w->width(), o.y + w->height());
}

// Unpacks the shot's word with the lowest byte as the first channel: 0x00C8641E gives 30, 100,
// 200. The top byte is dropped and alpha is set to 255.
Color outpostShotColour(const screenprobe::FittedShot& shot, int x, int y) {
    const std::uint32_t p = shot.at(x, y);
    return Color(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p >> 16),
                 255);
}

/// Points of the picture's row between the columns (those on the screen)
/// whose shot colour matches the picture's.
/// pictureLeft: the picture's column drawn at the window's left edge.
int matchingRow(const screenprobe::FittedShot& shot, const Rect& placed, const screenprobe::PictureSample& picture,
                int row, int from, int to, int pictureLeft = 0) {
    int matches = 0;
    // Starts no further left than the screen's own edge: for a window at left -100 the first
    // column is 100, which lies on screen column 0. Every fourth column is sampled, so a span of
    // 800 yields 200 matches at best; the thresholds in the tests count samples, not pixels.
    for (int x = std::max(from, -placed.left); x < to && placed.left + x < 800; x += 4) {
        const Color seen = outpostShotColour(shot, placed.left + x, placed.top + row);
        const Color drawn = picture.at(pictureLeft + x, row);
        // The channel that is furthest off decides, so a point matches only when red, green and
        // blue all lie within the tolerance.
        const int off = std::max({std::abs(seen.r - drawn.r), std::abs(seen.g - drawn.g), std::abs(seen.b - drawn.b)});
        matches += off <= screenprobe::kPictureTolerance ? 1 : 0;
    }
    return matches;
}

class OutpostTradeSmokeTest : public apptest::AppFixture {};

// The hook works as a chain of steps across frames: leave the briefing, order the talk, photograph
// the speech window and press barter, photograph the trade screen. It only records into the
// locals; the checks run once the mission has returned.
TEST_F(OutpostTradeSmokeTest, talkingToTheTraderShowsTheSpeechWindowAndItsBarterButtonTheTradeScreen) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    // Frames, not ticks: the windows pause the World.
    constexpr int kShotFrames = 20;
    // The hook captures these locals by reference, so they must stay alive until playMission has
    // returned.
    screenprobe::FittedShot speechShot, tradeShot;
    Rect speechRect, equipRect, panelRect, tableRect;
    EntityHandle traderHandle, portraitShows;
    bool offersBarter = false, offersGamble = false, offersRecruit = false, tradeOpen = false;
    int speechFrames = 0, tradeFrames = 0;
    bool talked = false;
    // Ends the run through waitFor and also turns the hook off, so nothing recorded is overwritten
    // by later frames.
    std::atomic<bool> done{false};
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || done || main == nullptr || main->worldView == nullptr) return;
        // The mission opens on its briefing in the wrist computer: what its Start Mission button does.
        if (main->kavdex != nullptr && WKavdex::remembered().startMissionMode) {
            main->kavdex->onBackPressed(nullptr);
            return;
        }
        Player* viewer = main->worldView->getPlayer();
        if (!talked) {
            if (theWorld->tickCount < 10 || viewer == nullptr || viewer->squad.empty()) return;
            // Looks through this player's squad by tag name and keeps a handle, not a pointer, for
            // use in later frames. If no trader is found the handle stays null and the next frame
            // searches again.
            for (EntityHandle member : theWorld->players[2].squad) {
                Entity* other = liveEntity(member);
                if (other != nullptr && other->getTagName() == "Trader") traderHandle = other->ownHandle;
            }
            // Taking the first member is valid because an empty squad has already returned above.
            Entity* leader = liveEntity(*viewer->squad.begin());
            if (leader == nullptr || traderHandle.isNull()) return;
            leader->mapFlags |= MapEntity::kMarked;
            // What a click on the trader does.
            talked = main->worldView->orderTalk(traderHandle, 0);
            // A refused order ends the run at once; the first assertion after the run then reports
            // it.
            if (!talked) done = true;
            return;
        }
        // The counter advances only while the speech window is up without the barter panel, since
        // && stops before the increment otherwise. Testing for equality makes the block run once,
        // on the 20th such frame, when the window has had time to be drawn.
        if (main->speech != nullptr && main->barter == nullptr && ++speechFrames == kShotFrames) {
            // The shot, the rectangle and the button states belong to the same frame and must be
            // taken before onBarter changes the screen.
            speechShot.take();
            speechRect = outpostScreenRect(main->speech);
            portraitShows = main->speech->portrait->getEntity();
            offersBarter = main->speech->barterButton->isVisible();
            offersGamble = main->speech->gambleButton->isVisible();
            offersRecruit = main->speech->recruitButton->isVisible();
            // What the barter button does.
            main->speech->onBarter(nullptr);
            return;
        }
        if (main->barter != nullptr && ++tradeFrames == kShotFrames) {
            tradeShot.take();
            // If either window is absent the rectangles stay unset, and the assertion on tradeOpen
            // stops the test before they are used.
            tradeOpen = main->squadEquip != nullptr && main->barterTable != nullptr;
            if (tradeOpen) {
                equipRect = outpostScreenRect(main->squadEquip);
                panelRect = outpostScreenRect(main->barter);
                tableRect = outpostScreenRect(main->barterTable);
            }
            done = true;
        }
    });
    watchedrun::playMission(QEL_STARTER_DATA, "missions/outpost.mis", "20000", watchedrun::waitFor(done));

    ASSERT_TRUE(talked) << "no order to talk to the trader";
    // Fewer than 20 frames means that the speech shot was never taken, so the checks below would
    // have nothing to read.
    ASSERT_GE(speechFrames, kShotFrames) << "talking showed no speech window";
    EXPECT_EQ(portraitShows, traderHandle) << "the trader's portrait";
    EXPECT_TRUE(offersBarter);
    EXPECT_TRUE(offersGamble);
    EXPECT_FALSE(offersRecruit);
    const screenprobe::PictureSample speechPicture("gui/back/speech.zar");
    ASSERT_TRUE(speechPicture.image);
    EXPECT_EQ(speechRect.bottom, 600) << "at the foot of the screen";
    EXPECT_EQ(speechRect.right, 800) << "its buttons on the screen";
    EXPECT_EQ(speechRect.left, 0) << "the picture's left edge, wider than the screen, cut off";
    // The picture's overhang is cut off at its left, so window column 0 shows picture column cut.
    // With a picture 1024 wide in a window of 800, that would be column 224.
    const int cut = speechPicture.image->width() - speechRect.width();
    // Row 1 over 800 columns gives 200 samples, of which more than 120 must match.
    EXPECT_GT(matchingRow(speechShot, speechRect, speechPicture, 1, 0, speechRect.width(), cut), 120)
        << "the speech window's picture shows";

    ASSERT_TRUE(done) << "the barter button opened no trade screen";
    ASSERT_TRUE(tradeOpen);
    EXPECT_EQ(equipRect.left, 0) << "the squad equipment screen at the left of the column";
    EXPECT_EQ(panelRect.right, 800) << "the trader's panel at its right";
    const screenprobe::PictureSample equipPicture("gui/back/lequip.zar");
    const screenprobe::PictureSample tablePicture("gui/back/barter.zar");
    ASSERT_TRUE(equipPicture.image);
    ASSERT_TRUE(tablePicture.image);
    // Beside the table it keeps its inventory column: 190 pixels, sampled every fourth.
    EXPECT_LE(equipRect.right, tableRect.left) << "the squad equipment screen ends where the table begins";
    // A column 190 wide gives 48 samples, so more than 40 leaves room for only a few misses.
    EXPECT_GT(matchingRow(tradeShot, equipRect, equipPicture, 1, 0, equipRect.width()), 40)
        << "the squad equipment screen shows";
    // Columns 12 to 128 give 29 samples, as do 292 to 408 for the other table; more than 20 must
    // match in each.
    EXPECT_GT(matchingRow(tradeShot, tableRect, tablePicture, 23, 12, 128), 20) << "the player's offer table shows";
    EXPECT_GT(matchingRow(tradeShot, tableRect, tablePicture, 23, 292, 408), 20) << "the trader's offer table shows";
}

TEST_F(OutpostTradeSmokeTest, theMissionOpensOnItsBriefingAndTheWristComputersMapShowsItsMarkers) {
    realwindow::Session display;
    if (!display.running()) GTEST_SKIP() << display.problem();

    constexpr int kShotFrames = 20;
    screenprobe::FittedShot mapShot;
    Rect wristRect, startRect;
    std::string briefing, startLabel;
    std::size_t markers = 0;
    int mapFrames = 0;
    bool opensOnBriefing = false;
    std::atomic<bool> done{false};
    setWatchedFrameHookForTests([&](Client&) {
        WGameMain* main = WGameMain::current();
        if (theWorld == nullptr || done || main == nullptr) return;
        if (main->kavdex == nullptr) {
            done = true;  // it did not open at the start
            return;
        }
        // Reads the briefing's state and texts before showMap turns the page. Until the state is
        // found as expected, the following frames check it again.
        if (!opensOnBriefing) {
            const WKavdex::Memory& state = WKavdex::remembered();
            opensOnBriefing = state.page == WKavdex::kDialoguePage && state.showingList == 0 &&
                              state.startMissionMode && main->kavdex->backButton->isVisible();
            // The texts are copied into std::string, so they can be compared after the window is
            // gone.
            briefing = main->kavdex->pageSource().c_str();
            startLabel = main->kavdex->backButton->label().c_str();
            // This rectangle is relative to the button's parent, unlike wristRect, which is in
            // screen coordinates.
            startRect = main->kavdex->backButton->rect();
            // What its map button does.
            main->kavdex->showMap(nullptr);
            return;
        }
        // Counts the frames after the one that asked for the map and takes the shot on the 20th.
        if (++mapFrames < kShotFrames) return;
        mapShot.take();
        wristRect = outpostScreenRect(main->kavdex);
        markers = theWorld->minimapObjectives.size();
        done = true;
    });
    watchedrun::playMission(QEL_STARTER_DATA, "missions/outpost.mis", "20000", watchedrun::waitFor(done));

    ASSERT_TRUE(opensOnBriefing) << "the outpost did not open on its briefing in the wrist computer";
    // A search with rfind from position 0 can match only at the very start, so this tests the
    // prefix.
    EXPECT_EQ(briefing.rfind("The outpost on the old road", 0), 0u) << briefing;
    EXPECT_EQ(startLabel, "Start Mission");
    EXPECT_EQ(startRect, Rect(450, 415, 550, 435));
    ASSERT_EQ(markers, 4u);
    ASSERT_FALSE(mapShot.pixels.empty());
    // The marker positions below are relative to the map's corner, so the map's offset within the
    // wrist computer is added to the window's place on the screen.
    const int mapLeft = wristRect.left + WKavdexScreen::kMapLeft, mapTop = wristRect.top + WKavdexScreen::kMapTop;
    // Objective 1, the trader, selected: white; objective 2, the road, red.
    const Color trader = outpostShotColour(mapShot, mapLeft + 340, mapTop + 180);
    // High green tells the white marker from a red one, whose green the loop below requires to be
    // under 90.
    EXPECT_GT(trader.g, 200) << "the selected objective marker";
    int redPixels = 0;
    // Scans 21 columns across the marker, 245 to 265, because a ring is hollow and its centre need
    // not be red; one red pixel is enough.
    for (int x = mapLeft + 255 - 10; x <= mapLeft + 255 + 10; ++x) {
        const Color c = outpostShotColour(mapShot, x, mapTop + 20);
        redPixels += c.r > 180 && c.g < 90 ? 1 : 0;
    }
    EXPECT_GT(redPixels, 0) << "the second objective's red ring";
}

}  // namespace

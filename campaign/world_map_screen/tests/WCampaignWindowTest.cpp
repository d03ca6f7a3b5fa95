// The world map screen: the date on each visit and during travel, the list of
// visited locations, the keys, quick save and quick load.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "campaign/world_map/WWorldWindow.h"
#include "campaign/world_map_screen/tests/CampaignScreenFixture.h"
#include "common/CommandLine.h"
#include "common/FrontEndState.h"
#include "common/WQELMessageBox.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/event/EventManager.h"
#include "engine/file/LogStream.h"
#include "engine/file/StringFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/image/Image32.h"
#include "engine/image/ImageZAR.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"
#include "game/core/GameTime.h"
#include "game/gui/saveload/WSaveLoad.h"
#include "game/save_header/SaveHeader.h"
#include "tests/support/WarningCapture.h"

namespace {

using campaignscreentest::CampaignScreenTest;
using campaignscreentest::kAlt;
using campaignscreentest::kAutoRepeat;
using campaignscreentest::kControl;
using campaignscreentest::kLeft;
using campaignscreentest::kLetterL;
using campaignscreentest::kLetterR;
using campaignscreentest::kLetterS;

/// The calendar of a campaign clock.
GameTime calendarOf(std::int64_t clock) {
    GameTime time;
    // Expected dates in the tests come from this conversion, so they follow GameTime and not
    // hand-written calendar values.
    time.fromMilliseconds(clock, true);
    time.toCalendar();
    return time;
}

/// The first whole day whose clock, one date step later, falls in the month.
std::int64_t clockBeforeMonth(std::int32_t month) {
    const std::int64_t day = GameTime::gameHoursToClock(24);
    // The step is added before the month is compared because building the screen moves the clock
    // on by that much. The loop has no upper limit, so the month must be one the calendar yields,
    // 1 to 12.
    for (std::int64_t clock = 0;; clock += day) {
        if (calendarOf(clock + WCampaignWindow::kDateStepMs).month == month) return clock;
    }
}

/// The modal boxes and screens in the window, front first, the screens over
/// its children included.
template <class T>
T* openOn(WWindow& window) {
    // Depth first from the last child backwards: a child is tested before its own children, and
    // its whole subtree before the sibling behind it. The window found still belongs to the tree.
    for (WWindow* child = window.lastChild(); child != nullptr; child = child->previous()) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
        if (auto* inner = openOn<T>(*child)) return inner;
    }
    return nullptr;
}

class CampaignWindowTest : public CampaignScreenTest {
protected:
    // Runs before the base fixture's destructor, so the path is already restored when the screen
    // is deleted.
    ~CampaignWindowTest() override { campaignFilePath = ownCampaignPath_; }

    /// The campaign saved as the world map's own file, which a quick save names.
    bool saveTheCampaignFile() {
        fileManager().makeFolder(String("/c:/$$current$$/"));
        drive.write("campaigns/readme.txt", "campaign files");
        // The path changes only after the save has succeeded. On false campaignFilePath is as it
        // was, and the tests assert the result before they rely on a quick save.
        if (!campaign.save(String("campaigns/world.cam"), nullptr, false)) return false;
        campaignFilePath = "campaigns/world.cam";
        return true;
    }

private:
    /// The path the process had, given back whatever the test did.
    const String ownCampaignPath_ = campaignFilePath;
};

TEST_F(CampaignWindowTest, eachBuildAdvancesTheClockOneStepAndShowsItsMonthPictureAndHourDial) {
    campaign.gameClock = 1000;
    openScreen();
    openScreen();
    // The first build takes the clock from 1000 to 401000 and the second to 801000, with no travel
    // between them.
    EXPECT_EQ(campaign.gameClock, 1000 + 800000) << "two visits without travel";

    struct Case {
        std::int32_t month;
        std::int32_t picture;
    } cases[] = {{1, 0}, {6, 5}, {12, 11}};
    for (const Case& c : cases) {
        // The clock is set one step short of the wanted date, and the build's own step carries it
        // into the month.
        campaign.gameClock = clockBeforeMonth(c.month);
        WCampaignWindow& shown = openScreen();
        const GameTime now = calendarOf(campaign.gameClock);
        ASSERT_EQ(now.month, c.month);
        EXPECT_EQ(shown.monthIndex(), c.picture) << c.month;
        ASSERT_NE(shown.monthImage(shown.monthIndex()), nullptr);
        // The fixture gives month picture n a width of 10 + n and hour picture n a width of 40 +
        // n, so the width proves which file was loaded. Month 6 has index 5 and a picture 15 wide.
        EXPECT_EQ(shown.monthImage(shown.monthIndex())->width(), 10 + c.picture) << "gui/misc/months/%02d";
        EXPECT_EQ(shown.hourIndex(), now.hours);
        EXPECT_EQ(shown.hourImage(shown.hourIndex())->width(), 40 + now.hours) << "gui/misc/hourdial/%02d";
        EXPECT_EQ(shown.daySpinner()->value(), now.days);
        EXPECT_EQ(shown.yearSpinner()->value(), now.year);
        // The time counter holds hours and minutes as one number: 13:05 reads 1305.
        EXPECT_EQ(shown.timeSpinner()->value(), now.hours * 100 + now.minutes);
    }
}

/// Where one journey ended and the date it ended on.
struct Arrival {
    float partyX = 0.0f;
    std::int64_t clock = 0;
    // The time counter's value, hours * 100 + minutes, read after the last timers have run.
    std::int32_t shownTime = 0;
    // Frames used until the party stopped. A value equal to the limit in journey() means it did
    // not arrive in time.
    std::int32_t frames = 0;
};

// Moves two clocks together: now, which the map's travel is measured by, and ticks, which the
// engine's timers run on. If one lagged, the counters and the party would disagree for reasons
// that have nothing to do with the frame rate.
class CampaignTravelClockTest : public CampaignWindowTest {
protected:
    /// The screen open on the window manager, the party sent 450 pixels east
    /// over full-speed ground and the frames run at the rate until it stops:
    /// the engine clock, the timers and the window tree, as the program's loop runs them.
    Arrival journey(int framesPerSecond) {
        // Position, clock and ground are set anew for each journey, so a second run in the same
        // test starts exactly where the first did.
        campaign.background = worldmaptest::solidPicture(Point(300, 225), Color(0, 0, 255, 255));
        campaign.partyX = 100.0f;
        campaign.partyY = 100.0f;
        campaign.gameClock = 0;
        WCampaignWindow& shown = openScreen();
        passGuard();
        shown.worldView()->setDestination(550.0f, 100.0f);
        Arrival arrival;
        const std::int64_t start = now;
        const std::uint32_t startTicks = ticks;
        // Stops after 60 seconds of simulated time, so a party that gets stuck fails the caller's
        // frame check instead of hanging the test.
        while (shown.worldView()->isTravelling() && arrival.frames < 60 * framesPerSecond) {
            ++arrival.frames;
            // Computed from the frame count and not summed up, so that rounding does not pile up.
            // At 240 frames a second frame 24 lies at 100 ms, whereas 24 steps cut to 4 ms would
            // reach just 96.
            const std::int64_t elapsed = std::int64_t{arrival.frames} * 1000 / framesPerSecond;
            now = start + elapsed;
            ticks = startTicks + static_cast<std::uint32_t>(elapsed);
            // Timers and their events come before the window tick that moves the party, so the
            // counters show the previous frame's clock. That is why one more round of timers
            // follows the loop.
            timeManager().processEvents();
            eventManager()._flushEvents();
            manager.tick();
        }
        // The counters catch up at the next frame's timers.
        ticks += 1000 / static_cast<std::uint32_t>(framesPerSecond);
        // The windows are not ticked here and now stands still, so the counters can catch up
        // without the party or the date moving on.
        timeManager().processEvents();
        eventManager()._flushEvents();
        arrival.partyX = campaign.partyX;
        arrival.clock = campaign.gameClock;
        arrival.shownTime = shown.timeSpinner()->value();
        return arrival;
    }
};

// The ctest entry world_map_travel_clock runs this: the date moves with the
// way the party covers, so the same journey ends on the same date however
// fast the machine draws its frames; the counters show that date.
TEST_F(CampaignTravelClockTest, oneJourneyAtTwoFrameRatesEndsOnOneDate) {
    const Arrival slow = journey(24);
    const Arrival fast = journey(240);
    ASSERT_LT(slow.frames, 60 * 24) << "the party arrived";
    ASSERT_LT(fast.frames, 60 * 240) << "the party arrived";
    // Makes sure that the two runs really differed: 7.5 seconds take about 180 frames at 24 a
    // second and about 1800 at 240.
    EXPECT_GT(fast.frames, 5 * slow.frames);
    // At 60 pixels a second the slow run covers 2.5 pixels in a frame, so 3 pixels of tolerance
    // allow for about one frame of travel.
    EXPECT_NEAR(slow.partyX, 550.0f, 3.0f);
    EXPECT_NEAR(fast.partyX, 550.0f, 3.0f);
    // 450 pixels at 60 a second: 7.5 s of travel, a date step each 1/60 s,
    // and the step built with the screen.
    const std::int64_t expected = 450 * WCampaignWindow::kDateStepMs + WCampaignWindow::kDateStepMs;
    // The expected clock is 450 * 400000 + 400000 = 180400000. The tolerance of 1000 is far below
    // a single date step, so one step too many or too few fails.
    EXPECT_NEAR(static_cast<double>(slow.clock), static_cast<double>(expected), 1000.0);
    EXPECT_NEAR(static_cast<double>(fast.clock), static_cast<double>(slow.clock), 1000.0)
        << "one arrival date, to the game second";
    for (const Arrival& arrival : {slow, fast})
        EXPECT_EQ(arrival.shownTime, calendarOf(arrival.clock).hours * 100 + calendarOf(arrival.clock).minutes)
            << "the counters show the date arrived at";
}

TEST_F(CampaignWindowTest, theDateStandsStillWhileThePartyStandsOrTheViewIsPaused) {
    campaign.background = worldmaptest::solidPicture(Point(300, 225), Color(0, 0, 255, 255));
    campaign.partyX = 100.0f;
    WCampaignWindow& shown = openScreen();
    const std::int64_t built = campaign.gameClock;
    // Thirty frames of 33 ms, about a second, with no destination set: time passes for the view
    // but not for the campaign.
    for (int frame = 0; frame < 30; ++frame) {
        now += 33;
        shown.worldView()->tick();
    }
    EXPECT_EQ(campaign.gameClock, built) << "no travel, no time";
    shown.worldView()->setDestination(550.0f, 100.0f);
    now += 33;
    shown.worldView()->tick();
    EXPECT_EQ(campaign.gameClock, built) << "the first step only samples the ground";
    now += 33;
    shown.worldView()->tick();
    // A date step of 400000 for each 1/60 second makes 24000 clock milliseconds per real one, so a
    // frame of 33 ms adds 792000.
    EXPECT_NEAR(static_cast<double>(campaign.gameClock - built), 33.0 * 24000.0, 100.0);
    const std::int64_t moving = campaign.gameClock;
    shown.worldView()->paused = true;
    // Half a second would add 12000000 to the clock if the pause were ignored, far more than
    // rounding could explain. The party still has a destination, so the pause alone stops the
    // date.
    now += 500;
    shown.worldView()->tick();
    EXPECT_EQ(campaign.gameClock, moving) << "a paused view keeps the date";
}

TEST_F(CampaignWindowTest, aClockAtTheEndOfTheDatesShowsTheLastYearAndTravelKeepsItThere) {
    campaign.background = worldmaptest::solidPicture(Point(300, 225), Color(0, 0, 255, 255));
    for (const std::int64_t clock :
         {GameTime::kLatestClockMs - WCampaignWindow::kDateStepMs, GameTime::kLatestClockMs}) {
        // From the first clock the build's own step lands exactly on the latest date. From the
        // second it would go past it, and the clock has to stay where it is.
        SCOPED_TRACE(clock);
        // The previous pass moved the party, so it goes back to the start to have the same way
        // ahead.
        campaign.partyX = 100.0f;
        campaign.gameClock = clock;
        WCampaignWindow& shown = openScreen();
        EXPECT_EQ(campaign.gameClock, GameTime::kLatestClockMs);
        shown.worldView()->setDestination(550.0f, 100.0f);
        for (int frame = 1; frame <= 30; ++frame) {
            now += 33;
            shown.worldView()->tick();
            // Called by hand because this test does not run the engine's timers, and the counters
            // would otherwise keep the date of the build.
            shown.onDateTimer(nullptr);
        }
        EXPECT_EQ(campaign.gameClock, GameTime::kLatestClockMs) << "the date stops at its end";
        EXPECT_EQ(shown.yearSpinner()->value(), calendarOf(GameTime::kLatestClockMs).year);
        // The line above compares the counter with the same conversion that calendarOf uses. These
        // bounds also fail when both are wrong together, for example on a year that has wrapped
        // round.
        EXPECT_GE(shown.yearSpinner()->value(), GameTime::kLastYear - 1);
        EXPECT_LE(shown.yearSpinner()->value(), GameTime::kLastYear);
    }
}

// A wall of impassable ground from the map's top to its bottom: a click
// beyond it brings the party to the wall, and the line under the map says why
// it stopped there.
TEST_F(CampaignWindowTest, aClickBeyondGroundNoneCanCrossSaysWhyThePartyStopped) {
    Language::interfaceTexts.insert(String("worldMap_noWay"), String("No way leads there"));
    Image32 terrain(Point(300, 225));
    {
        // The inner scope ends the lock before the finished terrain is packed into the ImageZAR.
        ImageLock lock(terrain);
        for (std::int32_t y = 0; y < 225; ++y)
            for (std::int32_t x = 0; x < 300; ++x)
                terrain.setPixel(Point(x, y), Color(0, 0, x >= 100 && x < 110 ? 0 : 255, 255));
    }
    campaign.background = makeRef<ImageZAR>(terrain, true);
    WCampaignWindow& shown = openScreen();
    // The map position (300, 100) minus the view's offset gives the point inside the map window.
    // It lies on the far side of the wall, which the bounds below place at x 200.
    click(shown.worldView(),
          Point(static_cast<int>(300.0f - campaign.viewX), static_cast<int>(100.0f - campaign.viewY)));
    ASSERT_TRUE(shown.worldView()->isTravelling());
    // At most 200 frames of 100 ms, so a party that never gives up ends the loop and fails the
    // next check.
    for (int frame = 0; frame < 200 && shown.worldView()->isTravelling(); ++frame) {
        now += 100;
        manager.tick();
    }
    EXPECT_FALSE(shown.worldView()->isTravelling());
    EXPECT_GT(campaign.partyX, 190.0f) << "at the wall";
    EXPECT_LT(campaign.partyX, 200.0f) << "not in it";
    // One more frame after the stop, so the check does not depend on whether the screen or the map
    // is ticked first within a frame.
    manager.tick();
    ASSERT_NE(shown.savedLine(), nullptr);
    EXPECT_TRUE(shown.savedLine()->isVisible());
    EXPECT_STREQ(shown.savedLine()->text().c_str(), "No way leads there");
}

TEST_F(CampaignWindowTest, visitedRowsShowTheirLocationAndAClickSendsThePartyThereAndClearsTheSelection) {
    CoreMission depot;
    depot.name = "depot";
    depot.locX = 400;
    depot.locY = 300;
    depot.color = ColorVector(1.0f, 0.5f, 0.0f);
    campaign.coreMissions = {depot};
    // The second name has no core mission behind it. Its row still takes its place in the list,
    // but without text, colour or destination.
    campaign.visitedMissions = {String("depot"), String("nowhere")};
    WCampaignWindow& shown = openScreen();
    WListBox& list = *shown.missionList();
    ASSERT_EQ(list.items().size(), 2u);
    auto& known = static_cast<WMissionItem&>(*list.itemAt(0));
    auto& unknown = static_cast<WMissionItem&>(*list.itemAt(1));
    EXPECT_STREQ(known.itemText().c_str(), "Depot") << "the generic mission text";
    EXPECT_TRUE(known.hasColour);
    EXPECT_FLOAT_EQ(known.colour.g, 0.5f);
    EXPECT_EQ(known.height(), WMissionItem::kHeight);
    EXPECT_STREQ(unknown.itemText().c_str(), "");
    EXPECT_FALSE(unknown.hasColour) << "drawn in the list's own colour";

    click(&unknown, Point(10, 5));
    // Flushes until the queue reports nothing more, so the row's click and whatever its handler
    // posts are done before the checks.
    while (eventManager()._flushEvents()) {
    }
    EXPECT_FALSE(shown.worldView()->isTravelling()) << "no location of that name";
    // The selection is cleared even though the click led nowhere, as it is for a known place
    // below.
    EXPECT_EQ(list.getSelected(), nullptr);

    click(&known, Point(10, 5));
    while (eventManager()._flushEvents()) {
    }
    EXPECT_TRUE(shown.worldView()->isTravelling());
    EXPECT_FLOAT_EQ(shown.worldView()->destinationX(), 400.0f);
    EXPECT_FLOAT_EQ(shown.worldView()->destinationY(), 300.0f);
    EXPECT_EQ(list.getSelected(), nullptr);
}

TEST_F(CampaignWindowTest, enteringALocationStoresItInTheCampaignAndClosesWithFour) {
    WCampaignWindow& shown = openScreen();
    testsupport::WarningCapture warnings;
    // With an empty path the mission stays unset and the screen stays open, so the same screen can
    // be used for the real entry below.
    shown.enterMission(String(), 1);
    EXPECT_TRUE(campaign.currentMissionFile.empty()) << "an empty path does nothing";

    std::int32_t result = 0;
    // The log goes to a file in memory. The stream gets a bare pointer, so it is reset to null
    // while this reference still keeps the file alive.
    const Ref<StringFile> log = makeRef<StringFile>();
    setLogStream(log.get());
    // Queued first so that it runs inside the modal loop of execute(), which then returns the
    // value the screen closed with.
    then([&] { shown.enterMission(String("missions/depot.mis"), 3); });
    result = shown.execute();
    setLogStream(nullptr);
    // Without this the fixture's destructor would delete the screen a second time.
    screen = nullptr;  // closed, the manager deletes it
    EXPECT_EQ(result, WCampaignWindow::kEntered);
    EXPECT_STREQ(campaign.currentMissionFile.c_str(), "missions/depot.mis");
    EXPECT_EQ(campaign.missionKind, 3);
    EXPECT_TRUE(campaign.carryClock);
    EXPECT_FALSE(warnings.contains("entering mission")) << "what the program does is no warning";
    EXPECT_NE(std::string(log->text().c_str()).find("entering mission 'missions/depot.mis'"), std::string::npos)
        << "the log says it";
}

TEST_F(CampaignWindowTest, arrowsScrollWhileHeldAndRepeatsAndTheCheatKeyWithoutTheSwitchDoNothing) {
    makeGrid(20, 16);
    campaign.partyX = 1200.0f;
    WCampaignWindow& shown = openScreen();
    const float start = campaign.viewX;
    // The three steps below move the view 50 pixels each, so it needs at least 150 to its left.
    // The party at x 1200 on the wide grid provides that.
    ASSERT_GE(start, 150.0f);
    EXPECT_TRUE(press(kLeft, 0));
    EXPECT_NE(shown.worldView()->scrollTimer().period, 0u) << "the view's timer scrolls";
    // The repeat is taken, so it goes no further, but it adds no step of its own. Scrolling comes
    // from the timer for as long as the key is held.
    EXPECT_TRUE(press(kLeft, kAutoRepeat));
    for (int step = 0; step < 3; ++step) shown.worldView()->onScrollTimer(nullptr);
    EXPECT_FLOAT_EQ(campaign.viewX, start - 150.0f) << "three steps while held, none for the repeat";
    EXPECT_TRUE(shown.onKeyRelease(kLeft, 0, 0));
    // The timer may run twice after the release before it has to be stopped. The resting position
    // is read only then, and a third call must not change it.
    shown.worldView()->onScrollTimer(nullptr);
    shown.worldView()->onScrollTimer(nullptr);
    EXPECT_EQ(shown.worldView()->scrollTimer().period, 0u) << "stops once released";
    const float stopped = campaign.viewX;
    shown.worldView()->onScrollTimer(nullptr);
    EXPECT_FLOAT_EQ(campaign.viewX, stopped);

    struct Case {
        bool cheats;
        std::uint16_t modifiers;
        bool toggles;
    } cases[] = {
        {true, kControl, true}, {false, kControl, false}, {true, kControl | kAutoRepeat, false}, {true, 0, false}};
    // The start state outlives this test, so the switch is put back at the end for those that
    // follow.
    const bool saved = startState().cheatsEnabled;
    for (const Case& c : cases) {
        // Set before the screen is built, because the cheat button is there or not from the start.
        // Encounters are switched on again for each case, so a toggle shows as false.
        startState().cheatsEnabled = c.cheats;
        encountersEnabled = true;
        openScreen();
        EXPECT_EQ(screen->cheatButton() != nullptr, c.cheats);
        press(kLetterR, c.modifiers);
        EXPECT_EQ(encountersEnabled, !c.toggles) << c.cheats << " " << c.modifiers;
    }
    startState().cheatsEnabled = saved;
}

TEST_F(CampaignWindowTest, quickSaveWaitsForTheGuardAndAnEncounterAndWritesACampaignSaveOfTheMapAndDate) {
    ASSERT_TRUE(saveTheCampaignFile());
    campaign.partyX = 222.0f;
    campaign.partyY = 111.0f;
    WCampaignWindow& shown = openScreen();
    const std::int64_t clock = campaign.gameClock;
    const std::filesystem::path written = drive.path() / "quicksave.sav";

    // The refused presses come before the valid one, so a missing file proves the refusal. Later
    // the file would exist anyway.
    press(kLetterS, kAlt);
    EXPECT_FALSE(std::filesystem::exists(written)) << "within 100 ms of opening";
    passGuard();
    press(kLetterS, kAlt | kAutoRepeat);
    EXPECT_FALSE(std::filesystem::exists(written)) << "a repeated press";
    press(kLetterS, kAlt);
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(campaign.gameClock, clock) << "saving changes nothing";
    EXPECT_FALSE(shown.isBusy());
    EXPECT_FALSE(shown.worldView()->paused);
    // A second quick save therefore has to wait for the guard again.
    EXPECT_NE(shown.guardTimer().period, 0u) << "the guard starts again";

    SaveHeader header;
    ASSERT_TRUE(header.readFromFile(String("/c:/quicksave.sav")));
    EXPECT_NE(header.campaignSave, 0);
    // Loaded into a second campaign, so the position and clock must come from the file and cannot
    // be left over from the running one.
    Campaign loaded;
    ASSERT_TRUE(loaded.loadGame(String("/c:/quicksave.sav"), nullptr));
    EXPECT_FLOAT_EQ(loaded.partyX, 222.0f);
    EXPECT_FLOAT_EQ(loaded.partyY, 111.0f);
    EXPECT_EQ(loaded.gameClock, clock);
}

TEST_F(CampaignWindowTest, aGameQuickSavedOnTheMapMeetsWhatTheMapWouldHaveRolledWhateverDayItIsLoaded) {
    addForce("raiders", "evil", true, 300);
    addForce("dogs", "evil", true, 300);
    ASSERT_TRUE(saveTheCampaignFile());
    /// The meetings the next twenty rolls on the way bring, as the map rolls them.
    const auto meetingsAhead = [this](WWorldWindow& map) {
        // Takes its rolls from the map's own generator and so moves it on. Two calls on one screen
        // give different stretches of the sequence.
        std::vector<std::vector<std::string>> meetings;
        for (int roll = 0; roll < 20; ++roll) {
            std::vector<std::string> forces;
            for (const String& force :
                 WWorldWindow::rollForces(campaign, tileAt(100.0f, 100.0f).forceWeights, 2.0f, map.random()))
                forces.emplace_back(force.c_str());
            meetings.push_back(forces);
        }
        return meetings;
    };
    WCampaignWindow& shown = openScreen();
    // Some rolls made on the way before the save.
    for (int roll = 0; roll < 7; ++roll)
        WWorldWindow::rollForces(campaign, tileAt(100.0f, 100.0f).forceWeights, 2.0f, shown.worldView()->random());
    passGuard();
    press(kLetterS, kAlt);
    ASSERT_TRUE(std::filesystem::exists(drive.path() / "quicksave.sav"));
    // Read after the save: the file holds the generator as it stood after seven rolls, and these
    // twenty are what follows. A load that merely seeded from the day would start seven rolls
    // earlier.
    const std::vector<std::vector<std::string>> straight = meetingsAhead(*shown.worldView());

    // Loaded on another day, the map goes on with the rolls it was saved with.
    WWorldWindow::setCalendarClockForTests([] { return std::int64_t{7654321}; });
    // The game is loaded before the screen is built, since the new map takes over the saved
    // generator when it starts.
    ASSERT_TRUE(campaign.loadGame(String("/c:/quicksave.sav"), nullptr));
    WCampaignWindow& loaded = openScreen();
    EXPECT_EQ(meetingsAhead(*loaded.worldView()), straight);
    // The next screen (after a place) seeds its rolls from the day again.
    WCampaignWindow& next = openScreen();
    // The saved rolls serve one screen only. This screen and the one opened after it share the
    // fixed day, so they agree with each other but not with the save.
    const std::vector<std::vector<std::string>> nextDays = meetingsAhead(*next.worldView());
    EXPECT_NE(nextDays, straight);
    EXPECT_EQ(meetingsAhead(*openScreen().worldView()), nextDays) << "the day's rolls";
}

// F6 and F7 save and load here as in a mission; the screen says when the
// quick save was written, and a save that cannot be written says so.
TEST_F(CampaignWindowTest, f6QuickSavesWithALineThatFadesAndAFailedSaveSaysSo) {
    ASSERT_TRUE(saveTheCampaignFile());
    Language::gameTexts.insert(String("mission_quickSaved"), String("Quick save written"));
    Language::interfaceTexts.insert(String("saveFile_fail"), String("The file could not be saved"));
    const auto key = [this](std::uint8_t code) {
        KeyPressEvent down(0, 0, code, 0);
        // Sent through the window manager and not straight to the screen, so the test also covers
        // the way a real key press takes.
        manager.evtKeyPress(&down);
        eventManager()._flushEvents();
    };
    constexpr std::uint8_t kF6 = 134;
    constexpr std::uint8_t kF7 = 135;
    testsupport::WarningCapture warnings;
    WCampaignWindow& shown = openScreen();
    passGuard();
    const std::filesystem::path written = drive.path() / "quicksave.sav";
    key(kF6);
    ASSERT_TRUE(std::filesystem::exists(written));
    ASSERT_NE(shown.savedLine(), nullptr);
    EXPECT_TRUE(shown.savedLine()->isVisible());
    EXPECT_STREQ(shown.savedLine()->text().c_str(), "Quick save written");
    // The line runs on now, not on the engine ticks: 2900 ms after the save it still shows, and at
    // 3001 ms it is gone.
    now += WCampaignWindow::kSavedLineMs - 100;
    manager.tick();
    EXPECT_TRUE(shown.savedLine()->isVisible()) << "a while";
    now += 101;
    manager.tick();
    EXPECT_FALSE(shown.savedLine()->isVisible()) << "the line goes after a while";

    // A folder where the file goes: the save cannot be written.
    std::filesystem::remove(written);
    std::filesystem::create_directory(written);
    // The first save started the guard again, and without this the second F6 would be ignored
    // instead of failing.
    passGuard();
    // The failed save opens a modal box and does not return until it closes, so the answer has to
    // be queued before the key is pressed.
    then([&] {
        if (auto* box = openOn<WQELMessageBox>(manager)) box->close(16);
    });
    key(kF6);
    EXPECT_TRUE(warnings.contains("The file could not be saved"));
    EXPECT_FALSE(shown.savedLine()->isVisible()) << "no line for a failed save";
    std::filesystem::remove(written);

    // The content is no real save. Quick load here just checks for the file, hands over its path
    // and leaves; reading it is up to the front end.
    drive.write("quicksave.sav", "a saved game");
    passGuard();
    then([&] { key(kF7); });
    EXPECT_EQ(shown.execute(), WCampaignWindow::kLeave);
    screen = nullptr;
    EXPECT_STREQ(frontEndState().pendingLoadPath.c_str(), "/c:/quicksave.sav");
    // The front end's state is shared between tests, so the path is cleared again.
    frontEndState().pendingLoadPath = String();
}

// The line under a quick save lies on the map, clear of the frame's riveted
// corners, and not past the map's well onto the screen's metal.
TEST_F(CampaignWindowTest, theQuickSaveLineLiesInsideTheMapClearOfTheFramesCorners) {
    for (const char* corner :
         {"gui/back/wm_BL.zar", "gui/back/wm_TL.zar", "gui/back/wm_TR.zar", "gui/back/wm_BR.zar"}) {
        std::ifstream in(std::string(QEL_STARTER_DATA "/") + corner, std::ios::binary);
        // The real corner pictures are put in before the screen opens, because the corners' sizes
        // decide where the line may lie.
        pictures.set(corner, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    ASSERT_TRUE(saveTheCampaignFile());
    Language::gameTexts.insert(String("mission_quickSaved"), String("Quick save written"));
    WCampaignWindow& shown = openScreen();
    passGuard();
    KeyPressEvent f6(0, 0, 134, 0);
    manager.evtKeyPress(&f6);
    eventManager()._flushEvents();
    ASSERT_NE(shown.savedLine(), nullptr);
    ASSERT_TRUE(shown.savedLine()->isVisible());
    const Rect line = shown.savedLine()->rect();
    const Rect map = shown.worldView()->rect();
    // A rectangle equals its intersection with the map exactly when it lies wholly inside it.
    EXPECT_EQ(line.intersected(map), line) << "the line reaches past the map";
    for (const std::int32_t corner : {WWorldWindow::kFrameBottomLeft, WWorldWindow::kFrameTopLeft,
                                      WWorldWindow::kFrameTopRight, WWorldWindow::kFrameBottomRight}) {
        const Rect bracket = shown.worldView()->frameCornerRect(corner);
        // An empty corner would pass the overlap check below without testing anything.
        ASSERT_FALSE(bracket.isEmpty()) << corner << ": the starter corner picture";
        EXPECT_TRUE(line.intersected(bracket).isEmpty()) << corner << ": the line lies on the corner";
    }
}

TEST_F(CampaignWindowTest, duringAnEncounterCtrlSStillOpensTheSaveScreenWhileAltSDoesNothing) {
    addForce("raiders", "bad", true, 10000);
    WCampaignWindow& shown = openScreen();
    passGuard();
    // Whether a check brings an encounter depends on the seed, so up to 200 seeds are tried until
    // one shows. The next check is set just before the present clock to make it due each time.
    for (std::uint32_t seed = 0; shown.isViewIdle() && seed < 200; ++seed) {
        shown.worldView()->random().seed = seed;
        campaign.nextEncounterCheck = campaign.gameClock - 1;
        shown.worldView()->checkEncounter(400.0f);
    }
    ASSERT_FALSE(shown.isViewIdle());
    press(kLetterS, kAlt);
    EXPECT_FALSE(std::filesystem::exists(drive.path() / "quicksave.sav"));

    WSaveLoad* opened = nullptr;
    WWindow* over = nullptr;
    then([&] {
        opened = openOn<WSaveLoad>(manager);
        // The parent is noted before the close, while the save screen still hangs in the window
        // tree.
        if (opened != nullptr) over = opened->parent();
        if (opened != nullptr) opened->close(WSaveLoad::kResultCancel);
    });
    press(kLetterS, kControl);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->saveMode);
    EXPECT_TRUE(opened->worldMapSave);
    // Beside the world map, on the front end's root, it would replace it.
    EXPECT_EQ(over, &shown) << "the save screen lies over the world map";
}

TEST_F(CampaignWindowTest, quickLoadLeavesWithTheFileOrSaysThereIsNone) {
    testsupport::WarningCapture warnings;
    WCampaignWindow& shown = openScreen();
    passGuard();
    // Without a file the key press opens a message box and waits in it, so its closing is queued
    // beforehand.
    then([&] {
        if (auto* box = openOn<WQELMessageBox>(manager)) box->close(16);
    });
    press(kLetterL, kAlt);
    EXPECT_TRUE(warnings.contains("No quick save yet"));
    EXPECT_TRUE(frontEndState().pendingLoadPath.empty());

    drive.write("quicksave.sav", "a saved game");
    std::int32_t result = 0;
    // This press closes the screen, so it runs inside execute(), which returns the result. The key
    // press alone would not show it.
    then([&] { press(kLetterL, kAlt); });
    result = shown.execute();
    screen = nullptr;
    EXPECT_EQ(result, WCampaignWindow::kLeave);
    EXPECT_STREQ(frontEndState().pendingLoadPath.c_str(), "/c:/quicksave.sav");
    frontEndState().pendingLoadPath = String();
}

TEST_F(CampaignWindowTest, aScreenNobodyWatchesLeavesWithSixteenAtItsLastFrameAndAWatchedOneStays) {
    for (const std::int32_t frames : {0, 3}) {
        SCOPED_TRACE(frames);
        WCampaignWindow& shown = openScreen();
        shown.leaveAfterFrames(frames);
        for (int frame = 1; frame <= 5; ++frame) {
            // With 0 the screen stays open through all five frames. With 3 it is marked for
            // deletion in the third and remains so in the fourth and fifth.
            shown.tick();
            const bool closed = shown.hasState(WWindow::kDeletePending);
            EXPECT_EQ(closed, frames > 0 && frame >= frames) << "frame " << frame;
        }
        if (frames > 0) {
            EXPECT_EQ(shown.result(), WCampaignWindow::kLeave);
            screen = nullptr;  // closed, the manager deletes it
        }
    }
}

TEST_F(CampaignWindowTest, toughGuyModeRefusesBothSaves) {
    campaign.toughGuy = true;
    testsupport::WarningCapture warnings;
    openScreen();
    passGuard();
    // Two answers are queued because each of the two key presses opens a box of its own and waits
    // for it.
    then([&] {
        if (auto* box = openOn<WQELMessageBox>(manager)) box->close(16);
    });
    then([&] {
        if (auto* box = openOn<WQELMessageBox>(manager)) box->close(16);
    });
    press(kLetterS, kAlt);
    press(kLetterS, kControl);
    // Ctrl+S is refused before a save screen is built, not by the save screen itself.
    EXPECT_EQ(openOn<WSaveLoad>(manager), nullptr);
    EXPECT_FALSE(std::filesystem::exists(drive.path() / "quicksave.sav"));
    EXPECT_TRUE(warnings.contains("Not in tough-guy mode"));
}

}  // namespace

namespace {

TEST_F(CampaignWindowTest, thePointerAtTheScreensEdgeScrollsOnlyOnAFullScreenDisplay) {
    makeGrid(20, 16);
    campaign.partyX = 700.0f;
    campaign.partyY = 500.0f;
    // Full screen first: the window manager has heard no pointer event yet.
    for (const bool fullScreen : {true, false}) {
        SCOPED_TRACE(fullScreen ? "full screen" : "in a window");
        // The manager lets go of the old display before the reference is replaced, which may
        // destroy it. The screen is built afterwards, on the new one.
        manager.closeDisplay();
        display = makeRef<HeadlessDisplay>(fullScreen);
        ASSERT_TRUE(display->setMode(800, 600, 0));
        ASSERT_TRUE(manager.openDisplay(display.get()));
        WCampaignWindow& shown = openScreen();
        const Point origin = shown.screenOrigin();
        const auto pointAt = [&](Point local) {
            MouseMoveEvent move(origin.x + local.x, origin.y + local.y, 0, 0);
            manager.evtMouseMove(&move);
            manager.tick();
        };
        manager.tick();
        EXPECT_EQ(shown.worldView()->scrollTimer().period, 0u) << "no pointer event yet: no scroll to the corner";

        pointAt(Point(0, 300));
        // One check serves both passes: the timer must run on the full screen display and must
        // stand still in a window.
        EXPECT_EQ(shown.worldView()->scrollTimer().period != 0, fullScreen) << "left edge";
        const float before = campaign.viewX;
        shown.worldView()->onScrollTimer(nullptr);
        EXPECT_EQ(campaign.viewX < before, fullScreen);

        // From the edge onto the map in one move: the map, not the frame, hears it.
        const Rect& map = shown.worldView()->rect();
        pointAt(Point((map.left + map.right) / 2, (map.top + map.bottom) / 2));
        EXPECT_EQ(shown.worldView()->scrollTimer().period, 0u) << "the pointer on the middle of the map";
        // Position as well as timer is checked: three more frames must not move the view once the
        // pointer has left the edge.
        const float kept = campaign.viewX;
        for (int frame = 0; frame < 3; ++frame) manager.tick();
        EXPECT_EQ(campaign.viewX, kept) << "the map stays where it was";

        pointAt(Point(400, 300));
        EXPECT_EQ(shown.worldView()->scrollTimer().period, 0u) << "away from the edges";
        pointAt(Point(shown.width() - 1, shown.height() - 1));
        EXPECT_EQ(shown.worldView()->scrollTimer().period != 0, fullScreen) << "bottom-right corner";
    }
}

// In a window the pointer cannot reach past the screen's edge, so the map
// scrolls while the pointer rests on the map's own edge.
TEST_F(CampaignWindowTest, inAWindowThePointerOnTheMapsEdgeScrollsTheMapThatWay) {
    // The grid is larger than the view and the party stands well inside it, so the map has room to
    // scroll in all four directions.
    makeGrid(20, 16);
    campaign.partyX = 700.0f;
    campaign.partyY = 500.0f;
    // A window as large as the screen, so every edge of the map is within reach.
    manager.closeDisplay();
    display = makeRef<HeadlessDisplay>(false);
    ASSERT_TRUE(display->setMode(800, 600, 0));
    ASSERT_TRUE(manager.openDisplay(display.get()));
    WCampaignWindow& shown = openScreen();
    WWorldWindow& map = *shown.worldView();
    const auto pointAt = [&](Point local) {
        // Measured from the map's corner and not the screen's, since in a window the band lies
        // along the map's own border. The points used are 2 to 4 pixels from an edge, within the
        // 12 of kMapEdgeBand.
        const Point origin = map.screenOrigin();
        MouseMoveEvent move(origin.x + local.x, origin.y + local.y, 0, 0);
        manager.evtMouseMove(&move);
        manager.tick();
    };
    struct Case {
        const char* name;
        Point local;
        float dx;
        float dy;
    } const cases[] = {
        {"the right edge", Point(map.width() - 4, map.height() / 2), 50.0f, 0.0f},
        {"the left edge", Point(3, map.height() / 2), -50.0f, 0.0f},
        {"the top edge", Point(map.width() / 2, 2), 0.0f, -50.0f},
        {"the bottom edge", Point(map.width() / 2, map.height() - 3), 0.0f, 50.0f},
        {"the middle", Point(map.width() / 2, map.height() / 2), 0.0f, 0.0f},
    };
    // The cases run on one screen without a reset, so a direction left over from the previous edge
    // would show up as movement on the wrong axis.
    for (const Case& c : cases) {
        pointAt(c.local);
        EXPECT_EQ(map.scrollTimer().period != 0, c.dx != 0.0f || c.dy != 0.0f) << c.name;
        const float x = campaign.viewX;
        const float y = campaign.viewY;
        // Called for the middle as well, where the timer is stopped, to show that a late call does
        // not move the map either.
        map.onScrollTimer(nullptr);
        EXPECT_FLOAT_EQ(campaign.viewX - x, c.dx) << c.name;
        EXPECT_FLOAT_EQ(campaign.viewY - y, c.dy) << c.name;
    }
}

}  // namespace

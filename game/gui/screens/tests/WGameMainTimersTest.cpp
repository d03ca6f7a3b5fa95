// The main window's clock, its timers and what its tick does each frame, on
// a clock stepped by hand: the countdown and mission-timer texts, the end of
// a game between machines, the movies, the encounter exit over exit grids,
// the scroll flags, and the window's start and end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Language.h"
#include "common/TriggerActionState.h"
#include "engine/display/HeadlessDisplay.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/gui/WText.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WMessageDisplay.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/gui/screens/tests/ScopedGameCursors.h"
#include "game/world/CampaignServices.h"
#include "game/world/MissionFile.h"
#include "script/TriggerManager.h"

namespace {

/// An encounter mission of a campaign; counts its world-map exits.
class EncounterServices : public CampaignServices {
public:
    bool isEncounterMission() const override { return encounter; }
    void exitToWorldMap() override { ++exits; }
    bool encounter = true;
    int exits = 0;
};

/// Set up before the main window: its timers start on the hand-stepped clock,
/// and a style outlives the window manager that may take it.
struct TimersFirst {
    controltest::ManualTicks clock;
    Style style;
};

class GameMainTimersTest : protected TimersFirst, public gamemaintest::GameMainTest {
protected:
    GameMainTimersTest() { Language::interfaceTexts.parse("misc_observer = \"Observer\"\n", String("test")); }
    ~GameMainTimersTest() override {
        CampaignServices::install(nullptr);
        moviesPlayed() = true;
        movieQueue().clear();
        Language::interfaceTexts = Dictionary();
        saveGameMode = false;
    }

    /// A new window over the fresh World the last one left (a saved game's
    /// when loadedSave), the viewer's player 1 with units at the positions.
    void rebuild(bool loadedSave = false, const std::vector<Vector3>& positions = {Vector3(10.0f, 0.0f, 10.0f)}) {
        delete main;
        theWorld->map.createGrid(Box3(0, 0, 0, 512, 256, 512));
        theWorld->map.setReady(true);
        theWorld->map.setPlayArea(Box3(0, 0, 0, 2000, 64, 2000));
        worldtest::makePlayers(*theWorld, 3);
        theWorld->players[1].info.networkId = kOwnId;
        theWorld->players[1].startPosition = Vector3(120.0f, 0.0f, 140.0f);
        members.clear();
        for (const Vector3& at : positions) {
            members.push_back(worldtest::TestUnit::create(at));
            worldtest::give(*theWorld, members.back(), 1);
        }
        // The World's reset clears the flag: a loaded game sets it after.
        saveGameMode = loadedSave;
        main = new WGameMain(&manager, client);
    }
    /// Moves the clock on by ms and delivers what the timers posted; a timer
    /// fires once the clock has passed its due time.
    void advance(std::uint32_t ms) {
        now += ms;
        clock.runTo(now);
        flush();
    }
    std::string clockShown() const {
        return main->clockText->isVisible() ? std::string(main->clockText->text().c_str()) : std::string("(hidden)");
    }
    std::string barText() const {
        std::string text;
        for (const MarkupLine& line : main->gameBar->messageList()->markup().lines()) text += line.text.c_str();
        return text;
    }

    std::uint32_t now = 0;
    /// The viewer's units of the last rebuild.
    std::vector<worldtest::TestUnit*> members;
};

TEST_F(GameMainTimersTest, theClockShowsTheCountdownOrTheFirstShownTimerAndHidesWithoutOne) {
    struct Case {
        const char* what;
        bool multiplayer;
        bool observer;
        std::int64_t countdownMs;  // -1: no time limit
        bool shownTimer;           // single player: a shown 75 s timer after a hidden one
        const char* shows;
    };
    const Case cases[] = {
        {"a countdown", true, false, 75000, false, "1:15"},
        {"an observer's countdown", true, true, 75000, false, "Observer - 1:15"},
        {"no countdown", true, false, -1, false, "(hidden)"},
        {"an observer without countdown", true, true, -1, false, "Observer"},
        {"a shown mission timer", false, false, -1, true, "1:15"},
        {"no shown mission timer", false, false, -1, false, "(hidden)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world->multiplayer = c.multiplayer ? 1 : 0;
        client.ownPlayer.observer = c.observer ? 1 : 0;
        world->gameSettings.gameTimeLimitOn = c.countdownMs >= 0;
        world->countdownEnd = world->gameClock + c.countdownMs;
        world->timers.removeAll();
        world->timers.start(String("hidden"), 30, true);
        world->timers.start(String("shown"), 75, true);
        world->timers.showTimer(String("shown"), c.shownTimer);
        advance(101);
        EXPECT_EQ(clockShown(), c.shows);
    }
    world->multiplayer = 0;
    world->timers.removeAll();
    advance(101);
    EXPECT_EQ(clockShown(), "(hidden)") << "the clock runs every 100 ms";
}

TEST_F(GameMainTimersTest, theEndOfAJoinedGameGoesBackToTheSetupAndAHostStays) {
    client.localGame = true;
    main->endGameTimer.start(1, false);
    advance(2);
    EXPECT_FALSE(client.staySession);
    EXPECT_FALSE(main->hasState(WWindow::kDeletePending)) << "the host's window stays";

    client.localGame = false;
    main->endGameTimer.start(1, false);
    advance(2);
    EXPECT_TRUE(client.staySession);
    EXPECT_TRUE(main->hasState(WWindow::kDeletePending));
    EXPECT_EQ(main->result(), 16);
    manager.flushDeletes();
    main = nullptr;
}

TEST_F(GameMainTimersTest, theMovieTimerWithNothingQueuedShowsTheWindowAndRunsNoTriggerPass) {
    moviesPlayed() = false;
    movieQueue().clear();
    main->hideGameWindow();
    main->armMovieTimer();
    const std::int32_t passes = world->triggers.updateCount();
    advance(2);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(moviesPlayed());
    EXPECT_EQ(main->movieTimer.period, 0u) << "stopped";
    EXPECT_EQ(world->triggers.updateCount(), passes);
    EXPECT_EQ(world->paused, 0);
}

TEST_F(GameMainTimersTest, anEncounterIsLeftOnceWhenEveryLivingMemberOrItsVehicleStandsOnAnExitGrid) {
    EncounterServices services;
    CampaignServices::install(&services);
    struct Case {
        const char* what;
        bool secondAlive;
        bool secondInVehicle;
        bool gridUnderSecond;
        bool gridUnderVehicle;
        bool multiplayer;
        bool exitArmedToo;  // a trigger's world-map exit due in the same frame
        bool leaves;
    };
    const Case cases[] = {
        {"a living member off the grid", true, false, false, false, false, false, false},
        {"a dead member off the grid", false, false, false, false, false, false, true},
        {"a member in a vehicle off the grid", true, true, true, false, false, false, false},
        {"the vehicle on a grid", true, true, false, true, false, false, true},
        {"out of the vehicle, off the grid", true, false, false, true, false, false, false},
        {"everyone on a grid between machines", true, false, true, true, true, false, false},
        {"everyone on a grid", true, false, true, true, false, false, true},
        {"everyone on a grid with the exit armed", true, false, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two members at map height 10 (world 2.5), a vehicle apart; an exit grid under the first.
        rebuild(false, {Vector3(10.0f, 2.5f, 10.0f), Vector3(30.0f, 2.5f, 30.0f)});
        // An encounter's exit grids are on from its start.
        theWorld->exitGridsOn = 1;
        worldtest::TestUnit* vehicle = worldtest::TestUnit::create(Vector3(50.0f, 2.5f, 50.0f));
        vehicle->actor = false;
        const auto gridUnder = [](float x, float z) {
            const auto cx = static_cast<std::int32_t>(x * 4.0f), cz = static_cast<std::int32_t>(z * 4.0f);
            return maptest::placeTile(theWorld->map, 1, {cx - 8, 9, cz - 8}, {cx + 8, 10, cz + 8}, TileFlag::kExit);
        };
        ASSERT_NE(gridUnder(10.0f, 10.0f), nullptr);
        if (c.gridUnderSecond) {
            ASSERT_NE(gridUnder(30.0f, 30.0f), nullptr);
        }
        if (c.gridUnderVehicle) {
            ASSERT_NE(gridUnder(50.0f, 50.0f), nullptr);
        }
        members[1]->alive = c.secondAlive;
        if (c.secondInVehicle) members[1]->vehicle = vehicle->getHandle();
        theWorld->multiplayer = c.multiplayer ? 1 : 0;
        services.exits = 0;
        // The World's frame runs the window's hook after each of its ticks.
        theWorld->tickCount = 1;
        const auto tickTo = [this](std::int32_t last) {
            for (; theWorld->tickCount <= last; ++theWorld->tickCount) main->afterTick();
        };
        tickTo(13);
        advance(5000);
        EXPECT_EQ(services.exits, 0) << "checked every second of game time, not of the window's clock";
        if (c.exitArmedToo) main->armWorldMapExit();
        tickTo(14);
        EXPECT_EQ(theWorld->holdsTicks(), c.leaves || c.exitArmedToo) << "no tick runs past the one that left";
        advance(2);
        EXPECT_EQ(services.exits, c.leaves ? 1 : 0);
        tickTo(28);
        advance(2);
        EXPECT_EQ(services.exits, c.leaves ? 1 : 0) << "once";
        EXPECT_FALSE(theWorld->holdsTicks());
        theWorld->multiplayer = 0;
    }
}

TEST_F(GameMainTimersTest, theScreenEdgesScrollOnlyInFullScreenAndAnUnboundKeyNeverHoldsItsScroll) {
    gamemaintest::ScopedGameCursors cursors;
    for (Ref<Cursor>& slot : gameCursors.scroll) slot = makeRef<Cursor>(Ref<Image>(), Point(0, 0));
    struct Case {
        bool fullScreen;
        Point mouse;
        bool up, down, left, right;
    };
    const Case cases[] = {
        {true, {0, 300}, false, false, true, false},     {true, {799, 300}, false, false, false, true},
        {true, {400, 0}, true, false, false, false},     {true, {400, 599}, false, true, false, false},
        {true, {0, 0}, true, false, true, false},        {true, {1, 300}, false, false, false, false},
        {true, {798, 598}, false, false, false, false},  {false, {0, 300}, false, false, false, false},
        {false, {799, 599}, false, false, false, false},
    };
    // Before the pointer's first event its place is not known: the view stays
    // where the mission opened it, however long the user leaves the mouse.
    {
        manager.setStyle(&style);
        Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(true);
        ASSERT_TRUE(display->setMode(800, 600, 0));
        ASSERT_TRUE(manager.openDisplay(display.get()));
        main->tick();
        EXPECT_EQ(main->worldView->edgeScrollCursor(), nullptr) << "no pointer event yet";
        manager.closeDisplay();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mouse.x) + "," + std::to_string(c.mouse.y) +
                     (c.fullScreen ? " full" : " window"));
        manager.setStyle(&style);
        Ref<HeadlessDisplay> display = makeRef<HeadlessDisplay>(c.fullScreen);
        ASSERT_TRUE(display->setMode(800, 600, 0));
        ASSERT_TRUE(manager.openDisplay(display.get()));
        move(c.mouse);
        main->tick();
        Cursor* const arrow = gameCursors.scrollCursor(c.up, c.down, c.left, c.right);
        EXPECT_EQ(main->worldView->edgeScrollCursor(), arrow);
        EXPECT_EQ(main->cursor(), arrow) << "the frame shows the scroll's arrow";
        move(Point(400, 300));
        main->tick();
        EXPECT_EQ(main->worldView->edgeScrollCursor(), nullptr);
        EXPECT_EQ(main->cursor(), nullptr) << "and takes it away when the scroll stops";
        manager.closeDisplay();
    }

    // A flag switched on for an unbound key goes off at the next frame, even
    // with the key state of code 0 set.
    std::uint16_t modifiers = 0;
    updateKeyState(0, 1, modifiers);
    main->scrollKeys[2] = 0;
    main->worldView->centreOn(Vector3(50.0f, 0.0f, 50.0f));
    main->worldView->setKeyScrollLeft(true);
    // Held past the key's repeat delay, a step each period.
    for (int step = 0; step < 8; ++step) advance(100);
    const float held = main->worldView->viewCentre().x;
    advance(100);
    ASSERT_NE(main->worldView->viewCentre().x, held) << "until a frame, the flag scrolls";
    main->tick();
    advance(500);
    const Vector3 settled = main->worldView->viewCentre();
    advance(500);
    EXPECT_EQ(main->worldView->viewCentre().x, settled.x) << "no scroll after its one latched step";
    updateKeyState(0, 0, modifiers);
}

// A pointer resting over the view shows what a click there would do now,
// though the world changed under it without a move of the mouse.
TEST_F(GameMainTimersTest, aRestingPointerOverTheViewFollowsWhatChangedUnderIt) {
    gamemaintest::ScopedGameCursors cursors;
    move(Point(400, 300));
    main->tick();
    Cursor* const before = main->worldView->cursor();
    main->worldView->skillTargeting = 1;
    main->tick();
    EXPECT_EQ(main->worldView->cursor(), gameCursors.cancelUse.get()) << "nothing under it to use the skill on";
    EXPECT_NE(main->worldView->cursor(), before);
    main->worldView->skillTargeting = 0;
}

TEST_F(GameMainTimersTest, aLoadedSaveKeepsItsViewAndTheWindowArmsItsTimersAndTakesThePendingChat) {
    EncounterServices services;
    CampaignServices::install(&services);
    client.chatLog = String("<p+>earlier line<p->\n");
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "a saved game" : "a fresh mission");
        services.encounter = loaded;
        rebuild(loaded);
        const Vector3 centre = main->worldView->viewCentre();
        EXPECT_EQ(centre.x == 120.0f && centre.z == 140.0f, !loaded) << "the viewer's start, unless loaded";
        EXPECT_EQ(main->quickSaveCooldown.period, 100u);
        EXPECT_EQ(main->quickSaveCooldown.repeat, 0);
        EXPECT_EQ(main->clockTimer.period, 100u);
        EXPECT_EQ(main->clockTimer.repeat, 1);
        EXPECT_NE(barText().find("earlier line"), std::string::npos) << "the pending chat in the bar's list";
    }
    saveGameMode = false;
    main->onChatMessage(kOwnId, String("<p+>hi<p->"), String("me: hi"), false);
    EXPECT_TRUE(client.chatLog.empty());

    main->onParentResized(Point(1024, 768));
    EXPECT_EQ(main->clockText->rect(), Rect(372, 30, 652, 50));
    EXPECT_EQ(main->gameBar->rect(), Rect(0, 640, 1024, 768));
    EXPECT_EQ(main->messageDisplay->rect(), Rect(0, 0, 1024, 155));

    // Its end leaves the timer list as it found it.
    main->movieTimer.start(1, false);
    main->exitTimer.start(1, false);
    main->endGameTimer.start(1, false);
    delete main;
    main = nullptr;
    EXPECT_EQ(timeManager().repeatEntryCount(), 0u);
    EXPECT_EQ(timeManager().oneShotCount(), 0u);
}

TEST_F(GameMainTimersTest, theClientSendsReadyOnlyOnceTheViewHasGlidedOntoItsTarget) {
    main->worldView->centreOn(Vector3(50.0f, 0.0f, 50.0f));
    client.setupReceived = true;
    main->worldView->glideTo(Vector3(300.0f, 0.0f, 300.0f));
    ASSERT_TRUE(main->worldView->isGliding());
    client.checkViewSettled();
    EXPECT_TRUE(client.setupReceived) << "no Ready while the view glides";
    for (int step = 0; step < 200 && main->worldView->isGliding(); ++step) {
        main->worldView->tick();
        advance(20);
    }
    ASSERT_FALSE(main->worldView->isGliding());
    client.checkViewSettled();
    EXPECT_FALSE(client.setupReceived) << "Ready sent once it has arrived";
}

}  // namespace

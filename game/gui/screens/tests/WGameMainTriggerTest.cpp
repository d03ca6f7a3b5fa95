// What the mission-flow triggers ask of the main window: its one-shot
// world-map exit and movie timers, hiding until the movies, and the ticks it
// holds meanwhile.

#include <gtest/gtest.h>

#include "common/TriggerActionState.h"
#include "engine/sound/SoundManager.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/world/CampaignServices.h"

namespace {

using gamemaintest::GameMainTest;

/// Counts the campaign's world-map exits.
class ExitCountingServices : public CampaignServices {
public:
    void exitToWorldMap() override { ++exits; }
    int exits = 0;
};

class GameMainTriggerTest : public GameMainTest {
protected:
    GameMainTriggerTest() { CampaignServices::install(&services); }
    ~GameMainTriggerTest() override {
        CampaignServices::install(nullptr);
        moviesPlayed() = true;
        movieQueue().clear();
    }

    /// Moves the clock past a due time and delivers what the timers posted.
    void runTo(std::uint32_t ms) {
        clock.runTo(ms);
        flush();
    }

    controltest::ManualTicks clock;
    ExitCountingServices services;
};

TEST_F(GameMainTriggerTest, theWorldMapExitHoldsTheTicksUntilItsTimerLeavesOnce) {
    EXPECT_FALSE(world->holdsTicks());
    main->armWorldMapExit();
    EXPECT_TRUE(world->holdsTicks()) << "no tick before the exit";
    runTo(2);
    EXPECT_EQ(services.exits, 1);
    EXPECT_FALSE(world->holdsTicks()) << "the timer is spent";
    runTo(50);
    EXPECT_EQ(services.exits, 1) << "one shot";
    // A lockstep game does not leave for a world map, and is not held.
    world->multiplayer = 1;
    main->armWorldMapExit();
    runTo(60);
    EXPECT_EQ(services.exits, 1);
    EXPECT_FALSE(world->holdsTicks());
    world->multiplayer = 0;
}

TEST_F(GameMainTriggerTest, theMovieTimerShowsTheWindowSetsTheFlagAndTakesTheQueue) {
    moviesPlayed() = false;
    movieQueue() = {String("intro.bik")};
    main->hideGameWindow();
    main->armMovieTimer();
    EXPECT_FALSE(main->isVisible());
    EXPECT_TRUE(world->holdsTicks()) << "a live single-player game waits for the movies";
    world->multiplayer = 1;
    EXPECT_FALSE(world->holdsTicks()) << "nobody waits in a lockstep game";
    world->multiplayer = 0;
    runTo(2);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(moviesPlayed());
    EXPECT_TRUE(movieQueue().empty());
    EXPECT_FALSE(world->holdsTicks());
}

TEST_F(GameMainTriggerTest, afterTheMoviesTheMusicMayRunAgainAndTheWorldIsUnpaused) {
    moviesPlayed() = false;
    movieQueue() = {String("movie/none.avi")};
    soundManager().setMusicActive(true);
    const std::int32_t pausesBefore = world->pauseCount;
    main->armMovieTimer();
    runTo(2);
    EXPECT_TRUE(movieQueue().empty());
    EXPECT_TRUE(soundManager().musicWanted()) << "the movies stopped the music and let it go on";
    EXPECT_EQ(world->pauseCount, pausesBefore);
    EXPECT_EQ(world->paused, 0);
    // An empty queue changes neither.
    soundManager().setMusicActive(false);
    main->armMovieTimer();
    runTo(4);
    EXPECT_FALSE(soundManager().musicWanted());
    soundManager().setMusicActive(true);
}

TEST_F(GameMainTriggerTest, anOpenTextPopUpHoldsOnlyALiveSinglePlayerGame) {
    textPopupClosed() = false;
    EXPECT_TRUE(world->holdsTicks());
    world->replaying = true;
    EXPECT_FALSE(world->holdsTicks());
    world->replaying = false;
    textPopupClosed() = true;
    EXPECT_FALSE(world->holdsTicks());
}

}  // namespace

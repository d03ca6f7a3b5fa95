/*
 * Checks how a multiplayer game is decided and brought to its end. A test fills the player slots
 * with join(), which gives each player one living unit, then provokes an ending by dropping a
 * player, killing a unit, adding points or running out the clock. The fixture's tick() lets the
 * world judge the situation, after which the winner flags, the win counts and the recorded
 * messages are compared. An endTick of -1 means that no end is pending; a victory sets it 150
 * ticks ahead, and reaching it starts the next game of a series or ends the mission.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/CommandLine.h"
#include "common/Language.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/world/AmbientSound.h"
#include "game/world/ScoreTable.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

using worldtest::TestUnit;

/// A squad member that the entity snapshot can carry: a registered class that keeps its actor flag.
class SeriesUnit : public TestUnit {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new SeriesUnit(), *this, registered); }
        String getClassName() override { return String("SeriesUnit"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // The base fields go first and the actor flag is added after them. Without it a unit restored
    // from the snapshot would not get back the flag that join() set.
    void describeFields(EntityStream& stream) override {
        Entity::describeFields(stream);
        stream.transferBool("actorKind", actor, true, KindBool, 3);
    }
};

/// Records the interface sounds the countdown plays.
class BeepOutput : public AmbientSoundOutput {
public:
    // Installs itself on construction and keeps the output it replaced, which the destructor puts
    // back. The fixture holds it as a member, so each test hears only its own sounds.
    BeepOutput() { previous_ = setAmbientSoundOutput(this); }
    ~BeepOutput() override { setAmbientSoundOutput(previous_); }
    // Joins owner and file into one string, such as "-1 sound/game/guiCountDown.wav", so that a
    // test can compare whole lists.
    void play(std::int32_t owner, const String& file, bool, std::int32_t) override {
        plays.push_back(std::to_string(owner) + " " + file.c_str());
    }
    std::vector<std::string> plays;

private:
    AmbientSoundOutput* previous_;
};

/// The game window: the viewing player, the announcements and the mission end.
class VictoryHandler : public worldtest::RecordingHandler {
public:
    void showMessage(const String& text, std::int32_t, bool, std::uint32_t) override { shown.push_back(text.c_str()); }
    // The viewer decides which text is shown: "won" if that player is among the winners, otherwise
    // "lost".
    Player* getViewingPlayer() override { return viewer; }
    void onMissionEnd() override { ++missionEnds; }
    Player* viewer = nullptr;
    std::vector<std::string> shown;
    int missionEnds = 0;
};

class VictoryTest : public testing::Test {
protected:
    // The interface texts are shared by the whole process, so they are copied here, before the
    // body replaces them, and restored in the destructor.
    VictoryTest() : savedTexts_(Language::interfaceTexts) {
        resetCountdownBeep();
        registerEntityClasses();
        if (findEntityClassIndex(String("SeriesUnit")) < 0) registerEntityClass(&SeriesUnit::type());
        Language::interfaceTexts.clear();
        EXPECT_TRUE(Language::interfaceTexts.parse("misc_victory = \"won\" misc_failure = \"lost\"", String("t")));
        world->multiplayer = 1;
        world->handler = &handler;
        world->gameSettings.numGames = 1;
        world->gameSettings.pointsLimit = 3;
        world->gameSettings.gameTimeLimitOn = false;
        // Beyond tick 1, where a series takes its snapshot. The test that needs the snapshot sets
        // the count back to 1 itself.
        world->tickCount = 5;
    }
    ~VictoryTest() override {
        // The units are removed while the world still exists. A test whose units are already gone
        // must clear the list first, or this would touch deleted objects.
        for (TestUnit* unit : units) unit->remove();
        world->flushDeletedEntities();
        Language::interfaceTexts = savedTexts_;
    }

    /// Present human players 1.. with the given teams, each with one living unit.
    void join(const std::vector<int>& teamOfPlayer) {
        // One slot more than there are teams given, because slot 0 is not used for a joined
        // player: join({3, 3, 5}) makes four slots and fills 1 to 3. Hence units[i] belongs to
        // player i + 1.
        worldtest::makePlayers(*world, static_cast<int>(teamOfPlayer.size()) + 1, {});
        for (std::size_t i = 0; i < teamOfPlayer.size(); ++i) {
            Player& player = world->players[i + 1];
            player.controlType = Player::Human;
            player.info.inUse = 1;
            player.info.team = static_cast<std::uint16_t>(teamOfPlayer[i]);
            player.info.setupBytes5to6[0] = teamOfPlayer[i] != 0 ? 1 : 0;
            auto* unit = static_cast<TestUnit*>(SeriesUnit::type().create(true));
            unit->setWorldPosition(Vector3(10.0f + 3.0f * static_cast<float>(i), 0.0f, 10.0f));
            unit->actor = true;
            worldtest::give(*world, unit, static_cast<int>(i) + 1);
            units.push_back(unit);
        }
        world->scoreTable.reset();
        // Points into world->players, so it is taken again after each makePlayers.
        handler.viewer = &world->players[1];
    }

    // Lists the winners by ascending player index, so the expected lists have to be written in
    // that order.
    std::vector<int> winners() {
        std::vector<int> out;
        for (std::size_t i = 0; i < world->players.size(); ++i) {
            if (world->players[i].winner != 0) out.push_back(static_cast<int>(i));
        }
        return out;
    }

    // Runs the countdown alone, not a whole world tick, so units neither think nor get flushed.
    // The count is raised afterwards: a victory found at tick 6 sets endTick to 156.
    void tick() {
        world->updateCountdown();
        ++world->tickCount;
    }

    worldtest::ScopedWorld world;
    VictoryHandler handler;
    BeepOutput output;
    std::vector<TestUnit*> units;

private:
    Dictionary savedTexts_;
};

TEST_F(VictoryTest, theLastConnectedTeamWinsTheSeriesAndALaterVictoryIsIgnored) {
    world->gameSettings.numGames = 3;
    join({3, 3, 5});
    tick();
    EXPECT_EQ(world->endTick, -1) << "two sides alive, three players connected";
    world->players[3].info.inUse = 0;
    // Gives the leaving player something to lose: the checks below expect the score and the kills
    // to be wiped.
    world->players[3].score = 7;
    world->players[3].killCounts = {1, 2};
    const std::int32_t at = world->tickCount;
    tick();
    EXPECT_EQ(winners(), (std::vector<int>{1, 2}));
    EXPECT_EQ(world->players[3].score, 0);
    EXPECT_TRUE(world->players[3].killCounts.empty());
    // The count goes straight to numGames, although only one game was decided, because just one
    // team is left to play.
    EXPECT_EQ(world->gamesPlayed, 3) << "no further game";
    EXPECT_EQ(world->endTick, at + 150);
    EXPECT_EQ(handler.shown, std::vector<std::string>{"won"});

    // Another condition before the end: nothing changes.
    world->declareVictory(playerSideId(3, 5));
    EXPECT_EQ(world->players[1].wins, 1);
    EXPECT_EQ(world->players[3].wins, 0);
    EXPECT_EQ(world->endTick, at + 150);
    EXPECT_EQ(handler.shown.size(), 1u);

    // Jumps to the end tick instead of running 150 ticks. Reaching it reports the mission end once
    // and moves endTick another 100 ticks on.
    world->tickCount = at + 150;
    tick();
    EXPECT_EQ(world->gamesPlayed, 4);
    EXPECT_EQ(handler.missionEnds, 1);
    EXPECT_EQ(world->endTick, at + 250);
    EXPECT_EQ(winners(), (std::vector<int>{1, 2}));
}

TEST_F(VictoryTest, theLastSideStandingWinsAndTheOthersAreToldTheyLost) {
    join({0, 0, 4});
    tick();
    EXPECT_EQ(world->endTick, -1);
    // Team 0 means no team, so players 1 and 2 are separate sides. With players 1 and 3 dead only
    // player 2 is left, and the viewer, player 1, is told of the defeat.
    units[0]->alive = false;
    units[2]->alive = false;
    tick();
    EXPECT_EQ(winners(), (std::vector<int>{2}));
    EXPECT_EQ(handler.shown, std::vector<std::string>{"lost"});
    EXPECT_EQ(world->players[2].wins, 1);
}

TEST_F(VictoryTest, playersWithATeamNumberAbove8AreSidesOfTheirOwn) {
    join({12, 12});
    tick();
    EXPECT_EQ(world->endTick, -1) << "two players without a real team are two sides";
    // The side comes from the player here, not from the team number 12, so two players who both
    // give 12 do not become allies.
    EXPECT_EQ(playerSideId(1, 12), 10);
    units[1]->alive = false;
    tick();
    EXPECT_EQ(winners(), (std::vector<int>{1}));
    EXPECT_EQ(handler.shown, std::vector<std::string>{"won"});
}

TEST_F(VictoryTest, thePointsLimitDeclaresEveryPlayerWithTheBestScore) {
    struct Case {
        std::int32_t gameType;
        bool ends;
    };
    for (const Case c : {Case{MPlayerHeader::Skirmish, true}, Case{MPlayerHeader::CaptureTheFlag, true},
                         Case{MPlayerHeader::Normal, false}, Case{MPlayerHeader::Assault, false}}) {
        SCOPED_TRACE(c.gameType);
        // All cases share one world. A pending end or an old winner flag would make the next case
        // look decided already.
        world->endTick = -1;
        for (Player& player : world->players) player.winner = 0;
        world->mplayerHeader.gameType = c.gameType;
        join({3, 3, 5});
        tick();
        ASSERT_EQ(world->endTick, -1);
        // Players 1 and 2 share team 3: three kills of the enemy, or three flag points.
        world->players[1].killCounts = {0, 0, 0, 2};
        // The index is the victim's player number: entry 3 counts kills of player 3, of team 5.
        // Together 2 + 1 kills reach the limit of 3.
        world->players[2].killCounts = {0, 0, 0, 1};
        // Kills and flag points are both set in each case, so the game type alone decides whether
        // the limit applies.
        world->teams[3].points = 3;
        tick();
        EXPECT_EQ(world->endTick != -1, c.ends);
        if (c.ends) {
            EXPECT_EQ(winners(), (std::vector<int>{1, 2}));
        }
        world->teams[3].points = 0;
        for (TestUnit* unit : units) unit->remove();
        world->flushDeletedEntities();
        // The flush has deleted the units, so the pointers must go before the next join or the
        // destructor uses them.
        units.clear();
    }
}

TEST_F(VictoryTest, theTimeLimitEndsTheGameByItsType) {
    struct Case {
        std::int32_t gameType;
        std::vector<int> winners;
        bool timedOut;
    };
    const Case cases[] = {{MPlayerHeader::Assault, {2}, false},
                          {MPlayerHeader::Normal, {}, true},
                          {MPlayerHeader::ScavengerHunt, {}, true},
                          {MPlayerHeader::CaptureTheFlag, {1}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameType);
        world->endTick = -1;
        world->multiplayerTimedOut = 0;
        world->mplayerHeader.gameType = c.gameType;
        join({1, 2});
        for (Player& player : world->players) player.winner = 0;
        world->teams[1].name = "team_defenders";
        world->teams[2].name = "team_attackers";
        // A single point against none is enough to decide the flag game for team 1.
        world->teams[1].points = c.gameType == MPlayerHeader::CaptureTheFlag ? 1 : 0;
        world->gameSettings.gameTimeLimitOn = true;
        // The end lies at the present clock, so the time is up on the very next tick.
        world->countdownEnd = world->gameClock;
        tick();
        EXPECT_EQ(winners(), c.winners);
        EXPECT_EQ(world->multiplayerTimedOut, c.timedOut ? 1 : 0);
        EXPECT_EQ(world->endTick == -1, c.timedOut);
        world->teams[1].points = 0;
        for (TestUnit* unit : units) unit->remove();
        world->flushDeletedEntities();
        units.clear();
    }
}

TEST_F(VictoryTest, theCountdownBeepsOncePerSecondInTheLastTenSeconds) {
    join({1, 2});
    world->gameSettings.gameTimeLimitOn = true;
    // The 13 ticks see 12000, 11000 and so on down to 0 ms left, and nine of them beep. The clock
    // is moved by hand because tick() leaves it alone.
    world->countdownEnd = world->gameClock + 12000;
    for (int second = 0; second < 13; ++second) {
        tick();
        world->gameClock += 1000;
    }
    EXPECT_EQ(output.plays, std::vector<std::string>(9, "-1 sound/game/guiCountDown.wav"));
}

// A dead unit makes a victory due from the start, so each guard alone holds it back. The last
// tick, with both guards lifted, proves that by ending the game.
TEST_F(VictoryTest, nothingRunsInSinglePlayerOrWithNoEndGame) {
    join({1, 2});
    units[0]->alive = false;
    world->multiplayer = 0;
    tick();
    EXPECT_EQ(world->endTick, -1);
    world->multiplayer = 1;
    startState().noEndGame = true;
    tick();
    startState().noEndGame = false;
    EXPECT_EQ(world->endTick, -1);
    tick();
    EXPECT_NE(world->endTick, -1);
}

TEST_F(VictoryTest, aSeriesRestartsFromTheTickOneSnapshotAndEndsWithTheMostWins) {
    world->gameSettings.numGames = 3;
    join({1, 2});
    // The snapshot that later games restart from is taken at this tick; without it the series
    // could not go on.
    world->tickCount = 1;
    tick();
    ASSERT_TRUE(world->snapshotFile);
    const int gameWinners[] = {1, 2, 1};
    for (int game = 0; game < 3; ++game) {
        world->players[1].winner = 0;
        world->players[2].winner = 0;
        // Team and player numbers are the same here, so one number serves for both. The wins come
        // out as 2 to 1 for player 1.
        world->declareVictory(playerSideId(gameWinners[game], gameWinners[game]));
        world->tickCount = world->endTick;
        tick();
        if (game < 2) {
            EXPECT_EQ(world->endTick, -1) << "the next game starts";
            EXPECT_EQ(handler.missionEnds, 0);
        }
    }
    EXPECT_EQ(world->gamesPlayed, 3);
    EXPECT_EQ(world->players[1].wins, 2);
    EXPECT_EQ(world->players[2].wins, 1);
    EXPECT_EQ(winners(), std::vector<int>{1});
    EXPECT_EQ(handler.missionEnds, 1);
    // Each restart replaced the entities by those of the snapshot, so the old pointers must not
    // reach the destructor.
    units.clear();
}

TEST_F(VictoryTest, gamesWonEarlierInTheSessionCountInTheTableButDoNotDecideThisGame) {
    join({0, 0});
    world->players[1].info.networkId = 11;
    world->players[2].info.networkId = 12;
    // Player 1 brings two wins and loses this game. Were they counted for the result, 2 to 1 would
    // make player 1 the winner; they may show only in the table.
    world->carryGamesWon(11, 2);
    world->carryGamesWon(12, 0);
    world->carryGamesWon(99, 5);  // nobody of this game
    tick();
    units[0]->alive = false;
    tick();
    ASSERT_EQ(winners(), std::vector<int>{2});
    world->tickCount = world->endTick;
    tick();
    EXPECT_EQ(handler.missionEnds, 1);
    EXPECT_EQ(winners(), std::vector<int>{2}) << "the earlier games are not this game's";
    std::vector<std::pair<int, int>> shown;
    for (const auto& row : world->getPlayerStats().rows) shown.emplace_back(row->playerIndex, row->wins);
    // Sorted so that the check does not depend on the order of the table's rows.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}}));
}

TEST_F(VictoryTest, theTickEndsWithTheCountdown) {
    join({1, 2});
    units[0]->alive = false;
    // Uses the full tick, unlike the other tests, to show that it runs the countdown by itself.
    world->tickStep();
    EXPECT_NE(world->endTick, -1);
}

}  // namespace

// The multiplayer victory actions: which side each declares the winner, the
// points limit, a named team, single-player games, a second victory while
// the first game is closing, their stored forms and a stored trigger in the World.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/CommandLine.h"
#include "common/Language.h"
#include "script/VictoryActions.h"
#include "script/tests/ActionFixture.h"

namespace {

using actiontest::ActionTest;

/// A game window that shows one player and keeps the messages it is given.
class MessageViewHandler : public WorldHandler {
public:
    // Decides whose point of view a victory or failure message is given from.
    Player* getViewingPlayer() override { return viewer; }
    // Keeps a copy of the text and ignores the other arguments, so the tests compare wording
    // alone.
    void showMessage(const String& text, std::int32_t, bool, std::uint32_t) override {
        messages.emplace_back(text.c_str());
    }
    // Points into the World's player list, so the tests set it again after each setUpPlayers.
    Player* viewer = nullptr;
    std::vector<std::string> messages;
};

/// One player of a case: its team (0 none) and its kills.
struct Side {
    std::uint16_t team;
    int kills;
};

// Builds players with chosen teams and kills, runs an action to its end and reads the result back
// from the winner flags, the win counts and endTick. Those are reset in setUpPlayers, so one test
// can play several games in turn.
class VictoryActionsTest : public ActionTest {
protected:
    // The game has to count as multiplayer, since a named team's victory does nothing in a
    // single-player one.
    VictoryActionsTest() { world->multiplayer = 1; }

    /// Player 0 is the scenery, without a team or kills; the sides follow from player 1.
    void setUpPlayers(const std::vector<Side>& sides) {
        // One more than the sides, for the scenery: two sides make three players, and sides[0]
        // becomes player 1.
        makePlayers(static_cast<int>(sides.size()) + 1);
        for (std::size_t i = 0; i < sides.size(); ++i) {
            Player& player = world->players[i + 1];
            player.info.team = sides[i].team;
            player.winner = 0;
            player.wins = 0;
            player.score = 0;
            // Kills are kept as a list of positions, one per kill, so the length of the list is
            // the count. The place itself is the same for all of them.
            player.killPositions.assign(static_cast<std::size_t>(sides[i].kills), Vector3(10.0f, 0.0f, 10.0f));
        }
        // Player 0 sits in team 8 so that it never forms a side of its own.
        world->players[0].info.team = 8;
        // -1 stands for a game with no end scheduled. Tests that expect the game to go on check
        // that it is still there.
        world->endTick = -1;
    }
    /// The players flagged as winners, from player 1.
    std::vector<int> winners() const {
        std::vector<int> out;
        // Starts at 1 to pass over the scenery, so the numbers match the order of the sides.
        for (std::size_t i = 1; i < theWorld->players.size(); ++i) {
            if (theWorld->players[i].winner != 0) out.push_back(static_cast<int>(i));
        }
        return out;
    }
};

// ---- Fields and texts --------------------------------------------------------------------------

TEST_F(VictoryActionsTest, descriptionsAndStoredFormsAndANewActionCountsKills) {
    // The constructor sets "Kills" while the declared default of the field is "Alive". A copy
    // through the stored form must tell the two apart, or a new action would come back counting
    // the living.
    ActionTheMost most;
    EXPECT_STREQ(most.quantity.quantity.c_str(), "Kills");
    EXPECT_STREQ(most.getDescription().c_str(), "Team with the Most Kills at Anywhere wins");
    ActionTheMost mostCopy = copyOf(most);
    EXPECT_STREQ(mostCopy.quantity.quantity.c_str(), "Kills") << "differs from the declared default, so stored";
    most.quantity = QuantityType{"Alive", ""};
    EXPECT_STREQ(copyOf(most).quantity.quantity.c_str(), "Alive")
        << "\"Alive\" is the declared default: not stored, and a missing record reads as it";
    ActionTheLeast least;
    // Quantity, place and the "not at" switch all differ from a new action, so the text of the
    // copy shows that each of them was stored.
    least.quantity = QuantityType{"Deaths", ""};
    least.location = "bridge";
    least.inLocation = false;
    ActionTheLeast leastCopy = copyOf(least);
    EXPECT_STREQ(leastCopy.getDescription().c_str(), "Team with the Least Deaths not at bridge wins");
    ActionConditional conditional;
    EXPECT_STREQ(conditional.getDescription().c_str(), "Team with Kills at Anywhere wins");
    ActionMultiplayerTeamVictory team;
    team.team = "Red";
    EXPECT_STREQ(copyOf(team).getDescription().c_str(), "Team Red wins");
    for (TriggerAction* action : std::vector<TriggerAction*>{&most, &least, &conditional, &team}) {
        EXPECT_EQ(action->pollInterval(), 0.0f);
        // clone() returns a new object that the caller owns. The equal name shows that the copy is
        // the same kind of action.
        std::unique_ptr<TriggerProperty> fresh(action->clone());
        EXPECT_EQ(fresh->getName(), action->getName());
    }
}

// ---- Who wins -----------------------------------------------------------------------------------------

TEST_F(VictoryActionsTest, eachCountingActionDeclaresTheSideItsRuleFinds) {
    // Runs each rule on a small table of sides and compares the flagged players. A side is a team,
    // with its members' kills summed, or a single player without a valid team.
    struct Case {
        const char* name;
        // A factory rather than an object, so every case runs a fresh action with no state left
        // from an earlier one. The loop below takes ownership of what it returns.
        std::function<TriggerAction*()> make;
        std::vector<Side> sides;
        std::int32_t pointsLimit;
        std::vector<int> winners;
    };
    const auto most = [] { return new ActionTheMost(); };
    const auto least = [] { return new ActionTheLeast(); };
    const auto limit = [] { return new ActionConditional(); };
    // Worked sums: in "team members add up" team 1 has 2 + 2 = 4 against 3, so players 1 and 3 win
    // together. With just teams 1 and 2 in play, the unused team numbers share the least count of
    // 0, and a tie names nobody. Once teams 1 to 8 all have kills, team 2 is smallest with 3. Two
    // players of team 12 with 6 each stay at 6, not 12, and miss the limit of 10.
    const std::vector<Case> cases{
        {"most: 5 against 3", most, {{1, 5}, {2, 3}}, 0, {1}},
        {"most: a tie leaves no winner", most, {{1, 4}, {2, 4}}, 0, {}},
        {"most: a later larger sum beats an earlier tie", most, {{1, 4}, {2, 4}, {3, 6}}, 0, {3}},
        {"most: team members add up", most, {{1, 2}, {2, 3}, {1, 2}}, 0, {1, 3}},
        {"most: a player without a team beats the teams", most, {{1, 5}, {2, 3}, {0, 7}}, 0, {3}},
        {"most: a player without a team must beat, not equal", most, {{1, 5}, {2, 3}, {0, 5}}, 0, {1}},
        {"least: team numbers nobody has tie at 0", least, {{1, 5}, {2, 3}}, 0, {}},
        {"least: with every team the strictly smallest",
         least,
         {{1, 5}, {2, 3}, {3, 4}, {4, 6}, {5, 7}, {6, 8}, {7, 9}, {8, 10}},
         0,
         {2}},
        {"limit: only the side that reached it", limit, {{1, 10}, {2, 9}}, 10, {1}},
        {"limit: every side that reached it", limit, {{1, 12}, {2, 11}}, 10, {1, 2}},
        {"limit: a side's players add up", limit, {{1, 6}, {1, 4}, {0, 9}}, 10, {1, 2}},
        // Team numbers above 8 are no team: the side declared is the side marked.
        {"most: a team above 8 wins as a player of its own", most, {{12, 7}, {1, 5}, {2, 3}}, 0, {1}},
        {"limit: players of a team above 8 do not add up", limit, {{12, 6}, {12, 6}, {1, 10}}, 10, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also sets endTick back to -1. Without it the game closed by the case before would still
        // be closing, and a further victory would change nothing.
        setUpPlayers(c.sides);
        world->gameSettings.pointsLimit = c.pointsLimit;
        std::unique_ptr<TriggerAction> action(c.make());
        EXPECT_GE(secondsToFinish(*action), 0);
        EXPECT_EQ(winners(), c.winners);
        // The end is scheduled 150 ticks ahead, and this holds for the ties without a winner too.
        EXPECT_EQ(world->endTick, world->tickCount + 150) << "the game closes";
        for (int winner : c.winners) EXPECT_EQ(world->players[static_cast<std::size_t>(winner)].wins, 1);
    }
    EXPECT_EQ(warnings.count(), 0u);
}

// The same action gives the viewing player a failure text at a tie and a victory text when that
// player's side wins.
TEST_F(VictoryActionsTest, aTieIsAFailureForTheLocalPlayerAndATeamlessWinnerIsItsOwnSide) {
    MessageViewHandler window;
    // The World holds a plain pointer to a local object, so it is cleared at the end of the test,
    // before the window is destroyed.
    world->handler = &window;
    setUpPlayers({{1, 4}, {2, 4}});
    window.viewer = &world->players[1];
    ActionTheMost tie;
    EXPECT_GE(secondsToFinish(tie), 0);
    EXPECT_EQ(window.messages,
              std::vector<std::string>{Language::interfaceTexts.lookup(String("misc_failure")).c_str()});
    EXPECT_TRUE(winners().empty());

    // Player 2 has no team and wins with 7 against 5. Its side number is 2 + 9 = 11, beyond the
    // team numbers 1 to 8, so it cannot be mistaken for a team.
    setUpPlayers({{1, 5}, {0, 7}});
    window.viewer = &world->players[2];
    // Drops the failure text of the first game, so the list compared below holds the second game's
    // message alone.
    window.messages.clear();
    ActionTheMost most;
    EXPECT_GE(secondsToFinish(most), 0);
    EXPECT_EQ(winners(), std::vector<int>{2}) << "side 2 + 9";
    EXPECT_EQ(window.messages,
              std::vector<std::string>{Language::interfaceTexts.lookup(String("misc_victory")).c_str()});
    world->handler = nullptr;
}

TEST_F(VictoryActionsTest, unreachedLimitKeepsTheScoresAndClearsTheFlagsWithoutEndingTheGame) {
    setUpPlayers({{1, 3}, {2, 4}});
    // A flag left from before: neither 3 nor 4 kills reach 10, so nobody wins, yet the action must
    // still clear it.
    world->players[1].winner = 1;
    world->gameSettings.pointsLimit = 10;
    ActionConditional action;
    EXPECT_GE(secondsToFinish(action), 0);
    // setUpPlayers left the scores at 0, so these values were written by the action from the
    // kills.
    EXPECT_EQ(world->players[1].score, 3);
    EXPECT_EQ(world->players[2].score, 4);
    EXPECT_TRUE(winners().empty());
    EXPECT_EQ(world->endTick, -1);
}

// Runs the same action first in a single-player game, where it finishes without effect, then in a
// multiplayer one, where both members of team 2 win.
TEST_F(VictoryActionsTest, aNamedTeamWinsInAMultiplayerGameOnly) {
    setUpPlayers({{1, 0}, {2, 0}, {2, 0}});
    world->teams[2].name = "Red";
    world->multiplayer = 0;
    ActionMultiplayerTeamVictory action;
    action.team = "Red";
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_TRUE(winners().empty());
    EXPECT_EQ(world->endTick, -1) << "a single-player game goes on";
    EXPECT_EQ(world->teams[2].won, 0);

    world->multiplayer = 1;
    // The action has already finished once; it is reset before it runs a second time.
    action.reset();
    EXPECT_GE(secondsToFinish(action), 0);
    EXPECT_EQ(winners(), (std::vector<int>{2, 3}));
    EXPECT_EQ(world->teams[2].won, 1);

    // A name no team has ends the game with the flags as they were.
    setUpPlayers({{1, 0}, {2, 0}});
    // Two marks are planted to tell the flags apart: an unknown name leaves the players' winner
    // flags alone but clears the teams' won flags.
    world->players[1].winner = 1;
    world->teams[2].won = 1;
    ActionMultiplayerTeamVictory unknown;
    unknown.team = "Green";
    EXPECT_GE(secondsToFinish(unknown), 0);
    EXPECT_EQ(winners(), std::vector<int>{1});
    EXPECT_EQ(world->teams[2].won, 0);
    EXPECT_EQ(world->endTick, world->tickCount + 150);
}

// Once an end is scheduled the first result stands: neither another winner nor a rule without one
// may alter flags, win counts or the end tick.
TEST_F(VictoryActionsTest, aSecondVictoryWhileTheGameClosesChangesNothing) {
    setUpPlayers({{1, 5}, {2, 3}});
    ActionTheMost first;
    EXPECT_GE(secondsToFinish(first), 0);
    const std::int32_t end = world->endTick;
    // 100 is less than the 150 ticks until the end, so the game is still closing. An action that
    // scheduled the end again would move it 100 ticks later, and the last check would show it.
    world->tickCount += 100;
    world->teams[2].name = "Blue";
    ActionMultiplayerTeamVictory second;
    second.team = "Blue";
    EXPECT_GE(secondsToFinish(second), 0);
    // Alone this would end in a tie at 0, because most team numbers have no players. If it took
    // effect, the flag of player 1 would not survive.
    ActionTheLeast third;
    EXPECT_GE(secondsToFinish(third), 0);
    EXPECT_EQ(winners(), std::vector<int>{1});
    EXPECT_EQ(world->players[1].wins, 1);
    EXPECT_EQ(world->players[2].wins, 0);
    EXPECT_EQ(world->endTick, end);
}

// ---- In the World ----------------------------------------------------------------------------------------

TEST_F(VictoryActionsTest, aStoredTriggerEndsTheGameForTheSideWithTheMostKills) {
    // The World's own end-of-game checks stay out of the way.
    startState().noEndGame = true;
    // Team 2 has 6 kills against 5 for the player without a team, so the team wins.
    setUpPlayers({{1, 2}, {2, 6}, {0, 5}});
    auto* action = new ActionTheMost();
    action->quantity = QuantityType{"Kills", ""};
    runStoredTrigger({action});
    EXPECT_EQ(winners(), std::vector<int>{2});
    EXPECT_EQ(world->players[2].wins, 1);
    // setUpPlayers left endTick at -1, so a positive value means the trigger scheduled the end.
    EXPECT_GT(world->endTick, 0);
    // A multiplayer game keeps its triggers for the next round.
    EXPECT_EQ(world->triggers.getTriggers().size(), 1u);
    // The start state is shared beyond this test; left as it is, noEndGame would carry over into
    // later ones.
    resetStartStateForTests();
}

}  // namespace

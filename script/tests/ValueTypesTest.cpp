// The small value records of trigger properties: their one-line texts, the
// qualified number's roll, and which players a player selection names.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/ToolBarValues.h"
#include "game/entity/QualifiedNumber.h"
#include "game/world/PlayerSelections.h"
#include "game/world/tests/WorldFixture.h"

namespace {

// Each record's text is built once and compared with a literal. The first number picks the words,
// so for QualifiedNumber 0 gives "Less than", 1 "More than" and 2 "Exactly", while a kind outside
// the set, such as 7, gives an empty text. Two equal bounds shrink to one number; unequal ones
// print in their stored order, so {0, 5, 3} reads "5-3" and is not sorted. RandomRange differs and
// repeats equal bounds. QuantityType matches its name with case: "Skill" shows its second field,
// "skill" does not.
TEST(ValueTypesTest, texts) {
    const struct {
        String text;
        const char* expected;
    } cases[] = {
        {QualifiedNumber{2, 4, 4}.toString(), "Exactly 4"},
        {QualifiedNumber{0, 5, 3}.toString(), "Less than 5-3"},
        {QualifiedNumber{1, -2, 6}.toString(), "More than -2-6"},
        {QualifiedNumber{7, 1, 2}.toString(), ""},
        {QualifiedNumber{}.toString(), "Less than 1"},
        {StatModifier{}.toString(), "Set to 0"},
        {StatModifier{1, 2, 5}.toString(), "Add 2-5"},
        {StatModifier{2, -3, -3}.toString(), "Subtract -3"},
        {StatModifier{7, 1, 2}.toString(), ""},
        {RandomRange{}.toString(), "Num 0 >= =< 0"},
        {RandomRange{4, 4}.toString(), "Num 4 >= =< 4"},
        {QuantityType{"Alive", "lockpick"}.toString(), "Alive"},
        {QuantityType{"Skill", "lockpick"}.toString(), "Skill lockpick"},
        {QuantityType{"ItemsTagged", "hitPoints"}.toString(), "ItemsTagged hitPoints%"},
        {QuantityType{"Kills", "hitPoints"}.toString(), "Kills"},
        {QuantityType{"skill", "lockpick"}.toString(), "skill"},
        {QuantityType{"ItemsTaggedEquipped", "x"}.toString(), "ItemsTaggedEquipped x"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.text.c_str(), c.expected);
}

// Both orders of the same two bounds must give the same set of results, so a record stored as 5-3
// rolls like one stored as 3-5.
TEST(ValueTypesTest, aRollDrawsOnceBetweenTheBoundsInEitherOrder) {
    worldtest::ScopedWorld world;
    for (const QualifiedNumber& number : {QualifiedNumber{0, 5, 3}, QualifiedNumber{0, 3, 5}}) {
        std::set<int> seen;
        // Both passes start from the same seed, which makes the 400 rolls repeatable.
        world->getRandom().seed = 1;
        for (int i = 0; i < 400; ++i) {
            // The seed is unsigned 32-bit, so the expected step below wraps instead of
            // overflowing. From seed 1 the next one must be 1 * 214013 + 2531011 = 2745024.
            const std::uint32_t before = world->getRandom().seed;
            seen.insert(rollQualifiedNumber(number));
            // One draw of the World's generator per roll.
            EXPECT_EQ(world->getRandom().seed, before * 214013u + 2531011u);
        }
        // The draw's scale stops short of the larger bound.
        EXPECT_EQ(seen, (std::set<int>{3, 4}));
    }
}

// Four named players with fixed team relations, set up afresh for each test. Player 0 is given no
// team here and keeps the one it was created with.
class PlayerSelectionTest : public testing::Test {
protected:
    PlayerSelectionTest() {
        world->resizePlayers(4);
        const char* names[] = {"Nature", "Red", "Blue", "Green"};
        for (std::size_t i = 0; i < 4; ++i) world->players[i].name = names[i];
        // Players 1 and 2 on allied teams 1 and 2; player 3 on team 3, hostile to both.
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        world->players[3].info.team = 3;
        // Hostile is the base value for every pair of teams; the alliance is then written over it.
        world->relations.fill(-10);
        // The table has nine entries per row, indexed by team * 9 + other team. The two directions
        // are separate entries, here 11 and 19, so an alliance needs both.
        world->relations[1 * 9 + 2] = 5;
        world->relations[2 * 9 + 1] = 5;
    }

    // Joins the indexes of the selected players in the order they are returned, so "123" means
    // players 1, 2 and 3. This stays readable because the fixture has single-digit indexes.
    std::string selected(std::uint8_t kind, std::uint8_t player) {
        std::string out;
        for (Player* p : selectedPlayers(PlayerSelection{kind, player})) out += std::to_string(p->index);
        return out;
    }

    worldtest::ScopedWorld world;
};

TEST_F(PlayerSelectionTest, textsAndSelections) {
    // selected() prints each player's own index field, so it has to match the position in the
    // list.
    for (std::size_t i = 0; i < world->players.size(); ++i) world->players[i].index = static_cast<std::int32_t>(i);
    const struct {
        std::uint8_t kind;
        std::uint8_t player;
        const char* text;
        const char* players;
    } cases[] = {
        {0, 5, "All players", "0123"},
        {1, 3, "Green", "3"},
        {2, 1, "Allies of Red", "2"},
        {2, 0, "Allies of Nature", ""},
        {3, 1, "Enemies of Red", "3"},
        {3, 0, "Enemies of Nature", ""},
        {4, 0, "Neutral to Nature", "123"},
        {4, 3, "Neutral to Green", "0"},
        {9, 1, "", ""},
        // A reference player the World does not have: no name; only "Neutral to" selects.
        {1, 4, "", ""},
        {2, 4, "Allies of ", ""},
        {3, 200, "Enemies of ", ""},
        {4, 4, "Neutral to ", "0123"},
    };
    // In the cases "Allies of" and "Neutral to" leave out the reference player itself, and "All
    // players" ignores the player number, here 5. The kinds are cast to int in the messages
    // because an 8-bit value would print as a character.
    for (const auto& c : cases) {
        const PlayerSelection selection{c.kind, c.player};
        EXPECT_STREQ(playerSelectionText(selection).c_str(), c.text) << int(c.kind) << "/" << int(c.player);
        EXPECT_EQ(selected(c.kind, c.player), c.players) << int(c.kind) << "/" << int(c.player);
    }
}

}  // namespace

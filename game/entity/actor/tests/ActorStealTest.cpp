// Stealing and planting: the difficulty the victim sets, the transfer on
// success and what a caught thief sets off.
#include <gtest/gtest.h>

#include <vector>

#include "engine/dictionary/Dictionary.h"
#include "game/core/GameData.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/viewer/WorldHandler.h"

namespace {

using itemtest::ActorItemsTest;
using itemtest::LimbActor;
using itemtest::TestItem;

/// A thief whose rolls the test decides and counts.
class Thief : public LimbActor {
public:
    // Ten hit points let the thief act. With 0, steal refuses with code 32 before any roll, as
    // aThiefWhoCannotActDrawsNothing shows.
    static Thief* make() {
        auto* actor = Entity::createOfClass<Thief>(Actor::classType(), true);
        actor->createChildren();
        actor->status.hitPoints = 10;
        return actor;
    }
    // Stands in for the random roll: it stores both arguments and hands back the margin the test
    // chose, so a test can check what was rolled against what and still fix the outcome.
    std::int32_t rollAgainst(std::int32_t a, std::int32_t b) override {
        rolls.push_back({a, b});
        return margin;
    }
    // Ignores which stat is asked for and only counts the call. The count tells a failed charisma
    // roll from one that was not made, since both leave the thief without an excuse.
    bool rollStat(const String&, std::int32_t) override {
        ++statRolls;
        return charismaPasses;
    }
    bool isSneaking() override { return sneaking; }
    // A margin of 0 is already a win and -1 is already a loss, so the tests for success and for
    // being caught sit on either side of that edge.
    std::int32_t margin = 0;
    bool charismaPasses = false;
    bool sneaking = false;
    // Pairs in the order of the arguments: the thief's skill first, then the difficulty, as in
    // {60, 50}.
    std::vector<std::pair<std::int32_t, std::int32_t>> rolls;
    int statRolls = 0;
};

// Records the request to close windows instead of acting on it, so a test can see which player it
// was made for.
class WindowsHandler : public WorldHandler {
public:
    void closeGameWindows(Player* player) override { closedFor.push_back(player); }
    // Compared by address with an element of world->players, so that list must not be resized
    // between the theft and the check.
    std::vector<Player*> closedFor;
};

class ActorStealTest : public ActorItemsTest {
protected:
    // The base fixture has to run first, because the world used here comes from it, and the player
    // list must be resized before its entries are touched. Players 1 and 2 get different teams, so
    // a theft between them is one against a stranger. The skills, the perception and the item's
    // weight set below are the inputs behind the difficulty of 50 that the tests expect.
    void SetUp() override {
        ActorItemsTest::SetUp();
        Dictionary races;
        races.parse(starterRaceTableText(), String("races"));
        // This fills game data shared beyond this fixture, which is why TearDown resets it.
        gameData().readRaceTables(races);
        world->players.resize(3);
        world->players[1].setControlType(Player::Human);
        world->players[2].setControlType(Player::Computer);
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        world->handler = &handler;
        thief = Thief::make();
        thief->posture = actornames::kStand;
        thief->playerIndex = 1;
        thief->sheet.current.skills[Skills::Steal] = 60;
        place(thief, Vector3(0.0f, 0.0f, 0.0f));
        victim = LimbActor::make();
        victim->posture = actornames::kStand;
        victim->playerIndex = 2;
        victim->sheet.current.stats[Stats::Perception] = 5;
        victim->sheet.current.skills[Skills::Steal] = 40;
        // The thief stands at the origin and the victim 5 units along +Z, so looking along -Z
        // means facing the thief and +Z means turning its back.
        place(victim, Vector3(0.0f, 0.0f, 5.0f));
        victim->orientation.setLookAlong(Vector3(0.0f, 0.0f, -1.0f));  // towards the thief
        item = TestItem::make();
        item->weight = 2.5f;
    }
    // The world's handler points at a member of this fixture, so it is detached before the base
    // fixture takes its own things down.
    void TearDown() override {
        world->handler = nullptr;
        gameData().resetForTests();
        ActorItemsTest::TearDown();
    }
    // True when the inventory took the item, which addToInventory reports as code 0. Tests assert
    // on it, because a theft of an item that was never handed over ends in a different refusal.
    static bool give(Actor* holder, Entity* thing) {
        EntityHandle added;
        return holder->addToInventory(thing->getHandle(), added, 1, false).code == 0;
    }
    WindowsHandler handler;
    Thief* thief = nullptr;
    LimbActor* victim = nullptr;
    TestItem* item = nullptr;
};

// The rows differ so that single parts can be read off. Turning the back takes 25 from 50, and the
// perk then takes 5 more for the weight, which leaves 20. With the perk, facing makes no
// difference: 20 both ways. Sneaking takes off 25, and an unconscious victim a further 100, so 25
// becomes -75: the result may be negative and is not clamped at zero.
TEST_F(ActorStealTest, theDifficultyCountsWatchfulnessWeightFacingSneakingAndSleep) {
    struct Case {
        const char* name;
        bool weightless;  // the thief holds the perk that ignores weight and facing
        bool facesThief;
        bool sneaking;
        bool unconscious;
        std::int32_t difficulty;
    };
    const Case cases[] = {
        {"watched", false, true, false, false, 50},      {"sneaking", false, true, true, false, 25},
        {"asleep too", false, true, true, true, -75},    {"perk", true, true, false, false, 20},
        {"back turned", false, false, false, false, 25}, {"perk, back turned", true, false, false, false, 20},
    };
    for (const Case& c : cases) {
        // The same two actors serve all rows, so perk, sneaking, consciousness and facing are set
        // anew on each pass and no row inherits from the one before.
        thief->sheet.current.perks[31] = c.weightless ? 1 : 0;
        thief->sneaking = c.sneaking;
        victim->unconscious = c.unconscious ? 1 : 0;
        victim->orientation.setLookAlong(Vector3(0.0f, 0.0f, c.facesThief ? -1.0f : 1.0f));
        EXPECT_EQ(thief->stealDifficulty(*victim, item->getHandle()), c.difficulty) << c.name;
    }
}

TEST_F(ActorStealTest, aWonRollMovesTheItemAndEarnsTheReward) {
    ASSERT_TRUE(give(victim, item));
    thief->margin = 0;
    const std::int32_t before = thief->sheet.base.traits[Traits::Experience];
    // The call moves the item at once but only carries the reward in its result. The experience is
    // credited when the result is reported to the thief.
    ActionResult result = thief->steal(victim->getHandle(), item->getHandle(), 1, false);
    EXPECT_EQ(result.code, 0);
    // Reported as the executor does: the thief has its experience.
    result.report(thief->getHandle());
    EXPECT_EQ(thief->sheet.base.traits[Traits::Experience], before + 15);
    EXPECT_TRUE(thief->inventoryHas(item->getHandle()));
    EXPECT_FALSE(victim->inventoryHas(item->getHandle()));
    // Must stop the test on failure, since the next line indexes the first roll.
    ASSERT_EQ(thief->rolls.size(), 1u);
    // 60 is the thief's steal skill and 50 the difficulty of the "watched" row above.
    EXPECT_EQ(thief->rolls[0], std::make_pair(60, 50));

    // Planting moves it back the other way, for the same reward.
    ActionResult planted = thief->steal(victim->getHandle(), item->getHandle(), 1, true);
    EXPECT_EQ(planted.code, 0);
    planted.report(thief->getHandle());
    // 15 for the theft and 15 for the plant. The plant depends on the theft before it, which left
    // the item with the thief.
    EXPECT_EQ(thief->sheet.base.traits[Traits::Experience], before + 30);
    EXPECT_TRUE(victim->inventoryHas(item->getHandle()));
}

TEST_F(ActorStealTest, theOwnSideAlwaysSucceedsAfterTheRollIsDrawn) {
    ASSERT_TRUE(give(victim, item));
    victim->playerIndex = thief->playerIndex;
    // Against a stranger this margin would be a failure. Here the theft still succeeds, yet one
    // roll is recorded: the result is overruled, not the draw skipped.
    thief->margin = -90;
    const ActionResult result = thief->steal(victim->getHandle(), item->getHandle(), 1, false);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(thief->rolls.size(), 1u);
    EXPECT_TRUE(thief->inventoryHas(item->getHandle()));
}

TEST_F(ActorStealTest, anItemNotHeldIsRefusedWithoutExperience) {
    for (bool plant : {false, true}) {
        // A winning margin, so the refusal can only come from the item, which neither actor was
        // given.
        thief->margin = 50;
        const std::int32_t before = thief->sheet.base.traits[Traits::Experience];
        ActionResult result = thief->steal(victim->getHandle(), item->getHandle(), 1, plant);
        EXPECT_EQ(result.code, 4) << plant;
        EXPECT_EQ(result.value, 0) << "a refusal must not farm experience";
        // Reporting the refusal has to be harmless as well, hence the second look at the
        // experience afterwards.
        result.report(thief->getHandle());
        EXPECT_EQ(thief->sheet.base.traits[Traits::Experience], before) << plant;
    }
}

TEST_F(ActorStealTest, givingToALivingStrangerIsAPlantWithItsRollAndToASquadMateIsPlain) {
    ASSERT_TRUE(give(thief, item));
    thief->status.actionPoints = 10.0f;
    thief->sheet.current.derived[Derived::MaxActionPoints] = 10;
    thief->margin = -50;
    // Brings the victim within reach. The assertion below proves it, so that the refusal that
    // follows comes from the lost roll and not from the distance.
    place(victim, Vector3(0.0f, 0.0f, 0.5f));
    ASSERT_EQ(thief->checkReach(victim->getHandle(), 0).code, 0);
    ActionResult refused = thief->executeGive(victim->getHandle(), item->getHandle(), 1);
    EXPECT_NE(refused.code, 0);
    EXPECT_EQ(thief->rolls.size(), 1u) << "the plant roll";
    EXPECT_TRUE(thief->inventoryHas(item->getHandle())) << "a failed plant keeps the item";
    EXPECT_FALSE(victim->inventoryHas(item->getHandle()));

    LimbActor* mate = LimbActor::make();
    mate->posture = actornames::kStand;
    mate->playerIndex = thief->playerIndex;
    place(mate, Vector3(0.5f, 0.0f, 0.0f));
    // Drops the roll of the failed plant, so that an empty list means the gift to the squad mate
    // drew none.
    thief->rolls.clear();
    EXPECT_EQ(thief->executeGive(mate->getHandle(), item->getHandle(), 1).code, 0);
    EXPECT_TRUE(thief->rolls.empty()) << "no roll among the squad";
    EXPECT_TRUE(mate->inventoryHas(item->getHandle()));
}

TEST_F(ActorStealTest, aThiefWhoCannotActDrawsNothing) {
    ASSERT_TRUE(give(victim, item));
    // Being unable to act is tested before the roll, so not even a losing roll is recorded and the
    // item stays put.
    thief->status.hitPoints = 0;
    const ActionResult result = thief->steal(victim->getHandle(), item->getHandle(), 1, false);
    EXPECT_EQ(result.code, 32);
    EXPECT_TRUE(thief->rolls.empty());
    EXPECT_TRUE(victim->inventoryHas(item->getHandle()));
}

TEST_F(ActorStealTest, aCaughtThiefClosesItsWindowsAndWorsensRelations) {
    struct Case {
        const char* name;
        bool talker;  // holds the perk that may talk the victim out of it
        bool charismaPasses;
        std::int32_t controlType;  // the thief's player
        bool worsened;
    };
    const Case cases[] = {
        {"human thief", false, false, Player::Human, true},
        {"talks its way out", true, true, Player::Human, false},
        {"talk fails", true, false, Player::Human, true},
        {"computer thief", false, false, Player::Computer, false},
    };
    for (const Case& c : cases) {
        // A new thief per row starts with no stat rolls counted. The victim is shared and keeps
        // the items of earlier rows, because a caught thief takes nothing.
        Thief* t = Thief::make();
        t->posture = actornames::kStand;
        t->playerIndex = 1;
        // The smallest failure there is, and already enough to be caught.
        t->margin = -1;
        t->sheet.current.perks[99] = c.talker ? 1 : 0;
        t->charismaPasses = c.charismaPasses;
        world->players[1].setControlType(c.controlType);
        // Both directions start at 0, because the check at the end takes any other value in either
        // direction as worsened.
        world->setRelation(0, 1, 2);
        world->setRelation(0, 2, 1);
        handler.closedFor.clear();
        TestItem* thing = TestItem::make();
        ASSERT_TRUE(give(victim, thing));

        const ActionResult result = t->steal(victim->getHandle(), thing->getHandle(), 1, false);
        EXPECT_EQ(result.code, 1) << c.name;
        EXPECT_EQ(std::string(result.reason.c_str()), "stealCaught") << c.name;
        EXPECT_TRUE(victim->inventoryHas(thing->getHandle())) << c.name;
        // The windows close in all four rows, including the thief who talks its way out and the
        // computer's thief. Only the change in relations depends on the row.
        ASSERT_EQ(handler.closedFor.size(), 1u) << c.name;
        EXPECT_EQ(handler.closedFor[0], &world->players[1]) << c.name;
        EXPECT_EQ(t->statRolls, c.talker ? 1 : 0) << "the charisma roll only for the perk: " << c.name;
        const bool changed = world->getRelation(1, 2) != 0 || world->getRelation(2, 1) != 0;
        EXPECT_EQ(changed, c.worsened) << c.name;
    }
}

}  // namespace

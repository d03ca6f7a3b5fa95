// An enemy that lost the squad in turns: after a few of its own turns with no
// foe in sight it stands down, so it no longer holds the squad in the fight
// and END COMBAT is taken; a saved game keeps how far it had got.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/core/GameData.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/GameEvent.h"
#include "game/entity/ai/tests/BrainFixture.h"
#include "game/entity/ai/tests/StreamBytes.h"
#include "game/world/Player.h"
#include "game/world/tests/WorldFixture.h"

namespace {

/// A character that takes its turns as the World gives them: a brain (when
/// one is attached) speaks for it, and what it sees is set by the test.
class Fighter : public Entity {
public:
    static Fighter* create(std::int32_t player, const Vector3& at) {
        auto* f = static_cast<Fighter*>(Entity::setUpNewEntity(new Fighter(), Entity::classType(), true));
        f->playerIndex = player;
        f->setWorldPosition(at);
        // On the map for the squad queries; the map never linked it.
        f->footprint = MapFootprint{0, 0, 1, 1};
        f->sheet.stats[Stats::Perception] = 6;
        f->sheet.stats[Stats::Intelligence] = 6;
        theWorld->players[static_cast<std::size_t>(player)].squad.push_back(f->getHandle());
        return f;
    }
    void remove() override {
        footprint = MapFootprint();
        Entity::remove();
    }
    ~Fighter() override { footprint = MapFootprint(); }
    bool isActor() override { return true; }
    bool hasBrain() override { return liveEntity(attached) != nullptr; }
    bool isAlive() override { return true; }
    bool lineOfSightTo(EntityHandle) override { return sees; }
    const Attributes& getAttributes() override { return sheet; }
    bool canActInTurn() override { return !(theWorld->turnMode == 1 || theWorld->turnMode == 2) || havingTurn; }
    void setHavingTurn(bool value) override { havingTurn = value; }
    bool isHavingTurn() override { return havingTurn; }
    bool canMove() override { return true; }
    bool isIdle() override { return true; }
    bool isStanding() override { return true; }
    float getActionPoints() override { return points; }
    float getActionPointFraction() override { return points / 10.0f; }
    void addActionPoints(float amount) override { points += amount; }
    void refillActionPoints(bool) override { points = 10.0f; }

    Attributes sheet;
    bool sees = true;
    bool havingTurn = false;
    float points = 10.0f;
};

class StandDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        braintest::setStarterAiTable();
        world->players.resize(3);
        for (std::int32_t i = 0; i < 3; ++i) world->players[static_cast<std::size_t>(i)].index = i;
        world->players[1].setControlType(Player::Computer);
        world->players[2].setControlType(Player::Human);
        world->players[2].info.team = 2;
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        controller = static_cast<Controller*>(world->lookup(world->players[1].controller));
        enemy = Fighter::create(1, Vector3(50.0f, 0.0f, 50.0f));
        member = Fighter::create(2, Vector3(58.0f, 0.0f, 50.0f));
        brain = BaseAI::createRegistered();
        brain->attached = enemy->getHandle();
        enemy->attached = brain->getHandle();
        brain->nature = String("Aggressive");
        ASSERT_TRUE(controller->addUnit(enemy->getHandle()));
        world->getRandom().seed = 5;
        world->nextTickTime = 10.0f;
    }
    void TearDown() override { gameData().resetForTests(); }

    /// Ticks of a quarter second until the squad's turn comes, the brain thinking when due.
    void untilTheSquadsTurn() {
        for (int step = 0; step < 400; ++step) {
            const Player* current = world->currentTurnPlayer();
            if (world->turnMode == 0 || (current != nullptr && current->index == 2)) return;
            world->nextTickTime += 0.25f;
            if (static_cast<float>(brain->nextEngineThink) <= world->nextTickTime) brain->think();
        }
        ADD_FAILURE() << "the enemy never ended its turn";
    }

    /// The squad's turns, each ended by END TURN: for each, whether END COMBAT
    /// is refused then (an enemy holds the fight), after the enemy's turns ended so far.
    struct SquadTurn {
        int enemyTurns;
        bool refused;
    };
    std::vector<SquadTurn> squadTurns(int count, const std::function<void(int)>& between = nullptr) {
        std::vector<SquadTurn> out;
        for (int turn = 0; turn < count; ++turn) {
            untilTheSquadsTurn();
            // The squad acts first in every round: the enemy has had as many turns.
            out.push_back({turn, world->hostilesInCombat()});
            if (between) between(turn);
            world->nextTickTime += 5.0f;
            world->endGroupTurn();
        }
        return out;
    }

    /// The enemy saw the member and the fight went into turns; then the
    /// member stepped out of its sight, far off.
    void seenThenLost() {
        brain->scanSurroundings();
        ASSERT_TRUE(brain->isInCombat()) << "the sighting alerts the brain";
        world->beginTurnBasedCombat(member->getHandle(), true);
        ASSERT_NE(world->turnMode, 0);
        enemy->sees = false;
        member->setWorldPosition(Vector3(50.0f, 0.0f, 110.0f));
    }

    worldtest::ScopedWorld world;
    Controller* controller = nullptr;
    Fighter* enemy = nullptr;
    Fighter* member = nullptr;
    BaseAI* brain = nullptr;
};

TEST_F(StandDownTest, anEnemyThatLostTheSquadForThreeOfItsTurnsNoLongerHoldsTheFight) {
    seenThenLost();
    const std::vector<SquadTurn> turns = squadTurns(10);
    for (const SquadTurn& t : turns) {
        EXPECT_EQ(t.refused, t.enemyTurns < BaseAI::kTurnsToStandDown)
            << "after " << t.enemyTurns << " of the enemy's turns with no foe in sight";
    }
    EXPECT_FALSE(brain->isInCombat()) << "its desires went back to their base";
    untilTheSquadsTurn();
    EXPECT_FALSE(world->holdsFightOpen(enemy->getHandle())) << "nor is it drawn as one to find";
    EXPECT_TRUE(world->endTurnBasedCombat(member->getHandle()));
    EXPECT_EQ(world->turnMode, 0);

    // The member seen again: the enemy is back in the fight at its next look.
    world->beginTurnBasedCombat(member->getHandle(), true);
    enemy->sees = true;
    member->setWorldPosition(Vector3(58.0f, 0.0f, 50.0f));
    const std::vector<SquadTurn> again = squadTurns(2);
    EXPECT_TRUE(again.back().refused);
    EXPECT_EQ(brain->turnsWithoutFoe, 0);
}

// Hurt by a foe it cannot see, an enemy that stood down is in the fight again.
TEST_F(StandDownTest, anEnemyThatStoodDownIsBackInTheFightWhenHurt) {
    seenThenLost();
    ASSERT_FALSE(squadTurns(BaseAI::kTurnsToStandDown + 1).back().refused);
    GameEvent hurt(String("tookDamage"), enemy->getHandle(), member->getHandle(), member->worldPosition(), 1.0f);
    controller->onGameEvent(hurt);
    EXPECT_EQ(brain->turnsWithoutFoe, 0);
    EXPECT_TRUE(squadTurns(2).back().refused);
}

// A game saved while the enemy has lost the squad for some turns goes on as
// the game never saved: the stand-down comes after the same turns.
TEST_F(StandDownTest, aSavedGameKeepsTheTurnsTheEnemyHasGoneWithoutAFoe) {
    seenThenLost();
    const auto reloadTheBrain = [&](int turn) {
        if (turn != 1) return;
        ASSERT_EQ(brain->turnsWithoutFoe, 1);
        std::string bytes;
        {
            entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), true);
            bytes = streambytes::bytesOf([&](BOStream& out) { brain->writeStream(out, false); });
        }
        BaseAI* loaded = BaseAI::createRegistered();
        {
            entityfiles::FlagScope loading(entityfiles::savedGameStreaming(), true);
            streambytes::Input input(bytes);
            ASSERT_TRUE(loaded->readStream(input.in, false));
        }
        brain->attached = EntityHandle();
        brain->remove();
        enemy->attached = loaded->getHandle();
        ASSERT_EQ(loaded->attached, enemy->getHandle());
        brain = loaded;
    };
    const std::vector<SquadTurn> turns = squadTurns(6, reloadTheBrain);
    for (const SquadTurn& t : turns) {
        EXPECT_EQ(t.refused, t.enemyTurns < BaseAI::kTurnsToStandDown)
            << "after " << t.enemyTurns << " of the enemy's turns with no foe in sight";
    }

    // A record written before the count was kept (version 2) still reads, the count from nothing.
    brain->turnsWithoutFoe = 2;
    entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), true);
    std::string saved = streambytes::bytesOf([&](BOStream& out) { brain->writeTagged(out); });
    const std::string tag = std::string(BaseAI::kTaggedTag) + '\0';
    ASSERT_EQ(saved.substr(0, tag.size() + 2), tag + "3" + '\0');
    BaseAI* fromVersion3 = BaseAI::createRegistered();
    fromVersion3->nature = brain->nature;
    {
        streambytes::Input input(saved);
        fromVersion3->readTagged(input.in);
        EXPECT_FALSE(input.in.failed());
    }
    EXPECT_EQ(fromVersion3->turnsWithoutFoe, 2);
    saved[tag.size()] = '2';
    saved.resize(saved.size() - 4);
    BaseAI* fromVersion2 = BaseAI::createRegistered();
    fromVersion2->nature = brain->nature;
    streambytes::Input input(saved);
    fromVersion2->readTagged(input.in);
    EXPECT_FALSE(input.in.failed());
    EXPECT_EQ(input.in.tell(), static_cast<std::int32_t>(saved.size()));
    EXPECT_EQ(fromVersion2->turnsWithoutFoe, 0);
    EXPECT_EQ(fromVersion2->currentDemeanour, brain->currentDemeanour) << "the rest of the record reads as before";
    fromVersion2->remove();
    fromVersion3->remove();
}

}  // namespace

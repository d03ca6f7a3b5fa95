// The fog of war: visibility to a player under the multiplayer line-of-sight
// setting, and whose eyes count.
#include <gtest/gtest.h>

#include "common/CommandLine.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/world/World.h"
#include "game/world/WorldMapServices.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

using worldtest::ScopedWorld;
using worldtest::TestUnit;

namespace {

// Sets up three players with one unit each: players 1 and 3 share team 1, and player 2 is alone on
// team 2 and hostile to player 1. The tests move or flag these units, change the settings and ask
// again.
class FogTest : public ::testing::Test {
protected:
    void SetUp() override {
        worldtest::makePlayers(*world, 4, {1, 2, 3});
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        world->players[3].info.team = 1;
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        world->setRelation(10, 1, 3);
        // The eye is 10 units from the enemy, but about 113 from the ally at (90, 90). That is
        // past the 100 units a sight line reaches, so neither team mate sees the other's
        // surroundings by accident.
        eye = add(1, Vector3(10.0f, 0.0f, 10.0f));
        ally = add(3, Vector3(90.0f, 0.0f, 90.0f));
        enemy = add(2, Vector3(20.0f, 0.0f, 10.0f));
        eye->setPerception(5);
        ally->setPerception(5);
    }

    TestUnit* add(int player, const Vector3& at) {
        TestUnit* unit = TestUnit::create(at, Integer3(1, 8, 1));
        worldtest::give(*world, unit, player);
        return unit;
    }

    // The eyes are gathered anew on each call, so a changed setting, team or control type counts
    // at the next question without any reset.
    std::vector<Entity*> sourcesOf(int player) {
        std::vector<Entity*> sources;
        world->collectTeamSightSources(&world->players[static_cast<std::size_t>(player)], sources);
        return sources;
    }

    // The result is a grade, not a flag: 0 is unseen, 1 is seen and 2 is sensed at close range
    // without a clear line. Compare it with the exact number, since a plain truth test would merge
    // the last two.
    std::uint8_t visible(int player, Entity* target, bool requireLiving = false) {
        return world->isVisibleToPlayer(&world->players[static_cast<std::size_t>(player)], sourcesOf(player),
                                        target->getHandle(), requireLiving);
    }

    ScopedWorld world;
    TestUnit* eye = nullptr;
    TestUnit* ally = nullptr;
    TestUnit* enemy = nullptr;
};

TEST_F(FogTest, aFadingEntityIsInvisibleEvenToItsOwnHumanPlayer) {
    EXPECT_EQ(visible(1, eye), 1);
    eye->doFadeDest = true;
    EXPECT_EQ(visible(1, eye), 0);
    // With no player and no eyes the enemy below is still visible, so the 0 here can come from
    // nothing but the fade.
    EXPECT_EQ(world->isVisibleToPlayer(nullptr, {}, eye->getHandle(), false), 0);
    eye->doFadeDest = false;
    EXPECT_EQ(world->isVisibleToPlayer(nullptr, {}, enemy->getHandle(), false), 1) << "no player sees everything";
}

// The local reveal-all switch (-d) opens this machine's view only: the rule
// the triggers and turn groups ask stays as on every other machine, and the
// map's view (by slot) shows everything but a fading entity.
TEST_F(FogTest, theRevealAllSwitchOpensTheViewAndLeavesTheRuleAlone) {
    Player* player = &world->players[1];
    const EntityHandle far = enemy->getHandle();
    WorldMapServices services;
    // The switch is reached through a free function and not through the world, so the test turns
    // it off again itself before it ends.
    startState().revealAll = true;
    EXPECT_EQ(world->isVisibleToPlayer(player, {}, far, false), 0) << "the rule reads no local switch";
    EXPECT_EQ(world->isVisibleInView(player, {}, far, false), 1);
    EXPECT_EQ(services.isVisibleToPlayer(player, {}, EntityHandle{enemy->tileId}), 1) << "the map draws it";
    enemy->doFadeDest = true;
    EXPECT_EQ(world->isVisibleInView(player, {}, far, false), 0);
    enemy->doFadeDest = false;
    startState().revealAll = false;
    EXPECT_EQ(world->isVisibleInView(player, {}, far, false), 0);
}

TEST_F(FogTest, theMapSeesAnOwnMemberInASlotThatHeldAnotherEntityBefore) {
    // The map asks by slot alone; an entity made in a freed slot has a new
    // serial, and its own player must still see it drawn.
    const std::uint16_t slot = enemy->tileId;
    enemy->remove();
    world->flushDeletedEntities();
    TestUnit* member = nullptr;
    // Nothing here relies on the order in which free slots are handed out: units are made until
    // one lands in the old slot, 64 at most. The ones that miss stay in the world as further units
    // of player 1.
    for (int tries = 0; tries < 64 && (member == nullptr || member->tileId != slot); ++tries)
        member = add(1, Vector3(40.0f, 0.0f, 40.0f));
    ASSERT_EQ(member->tileId, slot);
    // In a slot used for the first time the case would prove nothing, so the test stops here
    // unless the serial shows reuse.
    ASSERT_NE(member->getHandle().serial, 0) << "the slot was used before";
    WorldMapServices services;
    EXPECT_EQ(services.isVisibleToPlayer(&world->players[1], {}, EntityHandle{member->tileId}), 1);
    EXPECT_EQ(services.isVisibleToPlayer(&world->players[2], {}, EntityHandle{member->tileId}), 0)
        << "another side without eyes on it";
}

TEST_F(FogTest, sightLineSeesSenseCloseGivesTwoAndAWallHides) {
    EXPECT_EQ(visible(1, enemy), 1);
    // A wall between: the enemy at 4 units is sensed, at 10 not.
    maptest::placeTile(world->map, 1, {50, 0, 30}, {52, 40, 50});
    // Tiles are placed in map units, four to a world unit, so the wall spans x 12.5 to 13 and z
    // 7.5 to 12.5. It cuts the line along z 10 from the eye at x 10 to the enemy at x 14, and
    // later at x 20.
    enemy->setWorldPosition(Vector3(14.0f, 0.0f, 10.0f));
    enemy->updateMapCells();
    // The cache still holds the clear answer from before the wall and the move. It does not notice
    // either, so without this the old answer would be returned.
    world->losCache.clear();
    EXPECT_EQ(visible(1, enemy), 2);
    enemy->setWorldPosition(Vector3(20.0f, 0.0f, 10.0f));
    enemy->updateMapCells();
    world->losCache.clear();
    EXPECT_EQ(visible(1, enemy), 0);
    enemy->alive = false;
    EXPECT_EQ(visible(1, enemy, true), 0) << "the dead are left out when the living are asked for";
    EXPECT_EQ(world->isVisibleToPlayer(&world->players[1], {}, enemy->getHandle(), false), 0) << "no eyes";
}

TEST_F(FogTest, teamSightAddsControlledTeamMatesButNotForTeamZero) {
    world->multiplayer = 1;
    world->gameSettings.lineOfSightType = 0;
    EXPECT_EQ(sourcesOf(1), std::vector<Entity*>{eye});
    world->gameSettings.lineOfSightType = 1;
    EXPECT_EQ(sourcesOf(1), (std::vector<Entity*>{eye, ally}));
    // Sharing the team is not enough: a mate whose player is uncontrolled lends no eyes.
    world->players[3].controlType = Player::Uncontrolled;
    EXPECT_EQ(sourcesOf(1), std::vector<Entity*>{eye});
    world->players[3].controlType = Player::Human;
    // Both players now have the same team number, 0, yet share nothing, because 0 means no team.
    world->players[1].info.team = 0;
    world->players[3].info.team = 0;
    EXPECT_EQ(sourcesOf(1), std::vector<Entity*>{eye});
    world->multiplayer = 0;
    // The teams are put back to 1 so that the multiplayer flag is the one thing left that can take
    // the ally's eyes away.
    world->players[1].info.team = 1;
    world->players[3].info.team = 1;
    EXPECT_EQ(sourcesOf(1), std::vector<Entity*>{eye}) << "team sight is a multiplayer setting";
}

TEST_F(FogTest, allSightShowsEveryoneButHiddenEnemiesWhateverTheDistance) {
    world->multiplayer = 1;
    world->gameSettings.lineOfSightType = 2;
    // This is about 156 units from player 1's own unit, well past the reach of a sight line.
    enemy->setWorldPosition(Vector3(120.0f, 0.0f, 120.0f));
    enemy->updateMapCells();
    EXPECT_EQ(visible(1, enemy), 1);
    enemy->hiddenNow = true;
    EXPECT_EQ(visible(1, enemy), 0);
    ally->hiddenNow = true;
    EXPECT_EQ(visible(1, ally), 1) << "a friend is seen even when hidden";
}

TEST_F(FogTest, observersSeeEverythingUnlessAlliesOnly) {
    world->multiplayer = 1;
    world->players[2].info.observer = 1;
    world->gameSettings.spectateAlliesOnly = false;
    // Out of the observer's only eyes' range of the ally.
    enemy->setWorldPosition(Vector3(5.0f, 0.0f, 5.0f));
    EXPECT_EQ(visible(2, eye), 1);
    // Player 2 has no team mates, and its unit at (5, 5) is about 120 units from the ally, so with
    // the observer's privilege gone no eyes reach that far.
    world->gameSettings.spectateAlliesOnly = true;
    EXPECT_EQ(visible(2, ally), 0) << "allies-only spectators see with their team's eyes";
}

}  // namespace

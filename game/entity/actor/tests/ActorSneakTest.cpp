/*
 * Checks what an actor is told when it tries a command while sneaking, and the marker entity that
 * stands for the sneaking state. The fixture pins down light, skill, posture and relations, and
 * observers are placed at measured distances along z, so each expected answer follows from a range
 * worked out by hand. Answers are compared as one string of code and reason. Later tests give an
 * observer a brain, to show that facing and targeting count besides distance.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/map/tests/MapTestScene.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/Sneak.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"

namespace {

using worldtest::TestUnit;

class ActorSneakTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        // The light source is a static function pointer shared by all entities. The old one is
        // kept and put back in TearDown, or later tests would go on reading this fixture's light.
        // The lambda captures nothing, as a plain function pointer requires, which is why light is
        // a static member.
        previousLight = Entity::lightIndexSource;
        Entity::lightIndexSource = [](Entity&) { return light; };
        light = 1.0f;
        worldtest::makePlayers(*world, 3);
        world->resetRelations();
        // Hostility is set in both directions between players 1 and 2. Player 0 keeps the reset
        // relation and serves as the side that is not hostile.
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        actor = Actor::createRegistered();
        actor->playerIndex = 1;
        actor->status.hitPoints = 10;
        actor->posture = actornames::kStand;
        actor->setWorldPosition(Vector3(50.0f, 1.0f, 50.0f));
        // The box around the point in quarter units: 50.0 is 200, so x and z run from 199 to 201,
        // and height 1.0 gives 4.
        actor->position = Integer3(199, 4, 199);
        actor->farCorner = Integer3(201, 13, 201);
        actor->sheet.current.skills[Skills::Sneak] = 50;
    }
    void TearDown() override {
        Entity::lightIndexSource = previousLight;
        PersistTest::TearDown();
    }

    /// An observer of a player with perception 5, dz world units from the actor on the z axis.
    TestUnit* observer(float dz, int player = 2) {
        TestUnit* unit = TestUnit::create(Vector3(50.0f, 1.0f, 50.0f + dz));
        unit->setPerception(5);
        worldtest::give(*world, unit, player);
        return unit;
    }

    static NetCommand command(std::uint8_t opcode, bool run = false, std::uint32_t value = 0) {
        NetCommand c;
        c.opcode = opcode;
        c.setFlagsValue(value, run);
        return c;
    }

    // Code, a space, then the reason. An empty reason leaves the trailing space, so "0 " (let
    // through without a reason) stays distinct from "0 sneak".
    static std::string outcome(const ActionResult& r) { return std::to_string(r.code) + " " + r.reason.c_str(); }

    static inline float light = 1.0f;
    float (*previousLight)(Entity&) = nullptr;
    Actor* actor = nullptr;
};

// With skill 50, light 1.0, perception 5 and no sneak skill on the other side,
// an observer's range is 80 / 150 × 27 = 14.4 for a standing, plain action;
// the actor's 2 × 2 box pulls its point 0.25 towards the observer.

TEST_F(ActorSneakTest, theRangeDecidesAndCloseHostilesStopTheSneak) {
    // The distance used is 0.25 less than the one listed. At 14.0 that is 13.75, inside 14.4; at
    // 15.0 it is 14.75, outside but within four ranges, 57.6. Multiplayer's 28.8 takes in 19.75,
    // while 57.75 is past the undoubled 57.6. Dropping reaches 17.28 and equipping 15.84, so 15.75
    // is caught and 15.95 is not.
    const struct {
        const char* name;
        float distance;
        int player;
        bool multiplayer;
        std::uint8_t opcode;
        const char* expected;
    } cases[] = {
        {"within range", 14.0f, 2, false, NetCommand::Stop, "1 failedSneak"},
        {"beyond range, hostile within four ranges", 15.0f, 2, false, NetCommand::Stop, "1 cannotSneak"},
        {"beyond range, not hostile", 15.0f, 0, false, NetCommand::Stop, "0 sneak"},
        {"multiplayer doubles the range", 20.0f, 2, true, NetCommand::Stop, "1 failedSneak"},
        {"multiplayer leaves four ranges as they are", 58.0f, 2, true, NetCommand::Stop, "0 sneak"},
        {"four ranges", 57.0f, 2, false, NetCommand::Stop, "1 cannotSneak"},
        {"dropping counts 1.2", 17.0f, 2, false, NetCommand::DropItem, "1 failedSneak"},
        {"equipping counts 1.1", 16.0f, 2, false, NetCommand::EquipItem, "1 failedSneak"},
        {"equipping, just beyond", 16.2f, 2, false, NetCommand::EquipItem, "1 cannotSneak"},
    };
    for (const auto& c : cases) {
        // Observers of earlier cases are taken out of the squads, so that only this case's
        // observer decides the answer.
        for (Player& player : world->players) player.squad.clear();
        world->multiplayer = c.multiplayer ? 1 : 0;
        observer(c.distance, c.player);
        EXPECT_EQ(outcome(actor->checkSneakAction(command(c.opcode))), c.expected) << c.name;
    }
}

TEST_F(ActorSneakTest, postureCommandsAndMovesAreSilentOrGiveAwayAtOnce) {
    // At 2.75 units the observer is well inside the range of any checked action, so "0 " can only
    // mean that the command was let through without a check.
    observer(3.0f);
    const struct {
        const char* name;
        const char* posture;
        NetCommand command;
        const char* expected;
    } cases[] = {
        {"going prone", "Stand", command(NetCommand::GoProne), "0 "},
        {"crouching from standing", "Stand", command(NetCommand::Crouch), "0 "},
        {"crouching from prone is checked", "Prone", command(NetCommand::Crouch), "1 failedSneak"},
        {"walking", "Stand", command(NetCommand::MoveTo), "0 "},
        {"running", "Stand", command(NetCommand::MoveTo, true), "1 failedSneak"},
        {"firing a gun", "Stand", command(NetCommand::Attack), "1 failedSneak"},
    };
    Entity* gun = Actor::createRegistered();
    gun->itemType = String("Gun");
    for (const auto& c : cases) {
        actor->posture = String(c.posture);
        // Only the attack case holds the gun; the other cases must run with an empty hand.
        actor->equipment.edit()[0] = c.command.opcode == NetCommand::Attack ? gun->getHandle() : EntityHandle();
        EXPECT_EQ(outcome(actor->checkSneakAction(c.command)), c.expected) << c.name;
    }
    actor->equipment.edit()[0] = EntityHandle();
    // The same running command failed in the table above with the observer in the same place, so
    // the perk entry alone makes the difference.
    actor->sheet.current.perks[13] = 1;
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::MoveTo, true))), "0 ") << "the perk runs silently";
}

TEST_F(ActorSneakTest, aGunGivesAwayWithNobodyAroundWhileBareHandsAreCheckedDouble) {
    Entity* gun = Actor::createRegistered();
    gun->itemType = String("Gun");
    actor->equipment.edit()[0] = gun->getHandle();
    // No observer exists yet, so the gun itself gives the actor away and not a range check. The
    // same attack with an empty hand then passes.
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::Attack))), "1 failedSneak");
    actor->equipment.edit()[0] = EntityHandle();
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::Attack))), "0 sneak");
    // Twice the range of 14.4: 28.8 reaches an observer at 28.
    observer(28.0f);
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::AttackPosition))), "1 failedSneak");
    // The same observer at 27.75 is beyond the plain range of 14.4 but within 57.6, which shows
    // that the doubling belongs to the attack alone.
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::Stop))), "1 cannotSneak");
}

TEST_F(ActorSneakTest, withoutSkillTheActorCannotSneak) {
    actor->sheet.current.skills[Skills::Sneak] = 0;
    // Going prone passes without a check at skill 50, so failing here shows that a missing skill
    // is decided before the kind of command.
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::GoProne))), "1 cannotSneak");
}

TEST_F(ActorSneakTest, aBrainFacingAwayMissesAndOneTargetingTheActorGivesItAway) {
    TestUnit* watcher = observer(10.0f);
    auto* brain = BaseAI::createUnregistered();
    // Defaults first, then registration, and only then is the handle taken for the observer to
    // hold.
    brain->initDefaults();
    ASSERT_TRUE(world->registerEntity(brain));
    watcher->attached = brain->getHandle();
    // The observer stands at +z and faces +z: its back is to the actor.
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::Stop))), "0 sneak");
    brain->currentTarget = actor->getHandle();
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::Stop))), "1 failedSneak");
    // Out of sight behind a wall, the brain's target still gives the actor away.
    ASSERT_NE(maptest::placeTile(world->map, 1, {180, 0, 215}, {220, 40, 217}), nullptr);
    watcher->setPerception(0);
    world->losCache.clear();
    // Proves first that the observer cannot see the actor, so the failure that follows can come
    // only from the brain's target.
    EXPECT_EQ(watcher->testVisibility(actor->getHandle(), true, true), 0);
    EXPECT_EQ(outcome(actor->checkSneakAction(command(NetCommand::Stop))), "1 failedSneak");
}

TEST_F(ActorSneakTest, theMarkerComesAndGoesWithoutTakingTheActor) {
    EXPECT_FALSE(actor->isSneaking());
    actor->setSneaking(true);
    ASSERT_TRUE(actor->isSneaking());
    // The marker points back at the actor through its attached handle, and so its removal must be
    // shown below to leave the actor undeleted.
    Entity* marker = actor->sneakLink.resolve();
    EXPECT_EQ(marker->getClassType().getClassName(), "Sneak");
    EXPECT_EQ(marker->attached, actor->getHandle());
    const EntityHandle link = actor->sneakLink;
    actor->setSneaking(true);
    EXPECT_EQ(actor->sneakLink, link) << "already sneaking";
    actor->setSneaking(false);
    EXPECT_FALSE(actor->isSneaking());
    EXPECT_EQ(actor->renderFlags & 1, 1) << "fades back in";
    EXPECT_FALSE(actor->deleted);
    // The handle keeps its value after the marker is gone, so code that asks whether the actor
    // sneaks must use isSneaking and not test the link for being empty.
    EXPECT_EQ(actor->sneakLink, link) << "left to go stale";
}

}  // namespace

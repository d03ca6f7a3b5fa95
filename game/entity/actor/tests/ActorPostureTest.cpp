/*
 * Checks how an actor changes between standing, crouching and prone, stances 0, 1 and 2.
 * setPosture() moves one step at a time towards the wanted stance, and lowerPosture() or
 * raisePosture() takes the next step. Each step swaps the sheet's modifiers and refits the box,
 * while forcePosture() skips the steps and leaves the box alone. doPostureCommand() adds the
 * action point price on top. The last test covers burrowing and the sneaking that follows from it.
 */
#include <gtest/gtest.h>

#include "engine/map/tests/MapTestScene.h"
#include "game/core/Tables.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/World.h"

namespace {

using actornames::kCrouch;
using actornames::kProne;
using actornames::kStand;

// Starts from an empty set, so it holds the crouch modifiers alone and can be compared with what
// the actor has.
Attributes crouchSet() {
    Attributes set;
    Tables::makeCrouchModifiers(set);
    return set;
}

Attributes proneSet() {
    Attributes set;
    Tables::makeProneModifiers(set);
    return set;
}

// The actor's box is nine cells high, from 4 to 13. Crouching lowers the top to 9 and lying to 6,
// which are the far corners the tests expect.
class ActorPostureTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        actor = Actor::createRegistered();
        actor->status.hitPoints = 10;
        actor->posture = kStand;
        actor->setWorldPosition(Vector3(50.0f, 1.0f, 50.0f));
        actor->position = Integer3(199, 4, 199);
        actor->farCorner = Integer3(201, 13, 201);
        actor->standHeight = 9;
    }

    /// The modifier groups a posture set touches, as the actor holds them.
    static bool holds(const Attributes& modifiers, const Attributes& set) {
        // Compared for equality, so modifiers of an earlier posture left in place beside the new
        // ones would show up.
        return modifiers.derived == set.derived && modifiers.skills.values == set.skills.values;
    }

    Actor* actor = nullptr;
};

// After the first step the actor crouches but still wants stance 2, which is how the next step
// knows to go on. Back at standing the modifiers must be empty again, not merely offset.
TEST_F(ActorPostureTest, standingToProneGoesThroughCrouchingOneStepAtATime) {
    actor->setPosture(kProne);
    EXPECT_EQ(actor->posture, kCrouch);
    EXPECT_EQ(actor->wantedStance, 2);
    EXPECT_EQ(actor->selectedStance, 0);
    EXPECT_TRUE(holds(actor->sheet.modifiers, crouchSet()));
    EXPECT_EQ(actor->farCorner, Integer3(201, 9, 201));
    EXPECT_FLOAT_EQ(actor->drawingOffset.x, -0.25f);
    // The next step, once the first has played.
    actor->lowerPosture(false);
    EXPECT_EQ(actor->posture, kProne);
    EXPECT_TRUE(holds(actor->sheet.modifiers, proneSet()));
    EXPECT_EQ(actor->farCorner, Integer3(201, 6, 201));
    actor->setPosture(kStand);
    EXPECT_EQ(actor->posture, kCrouch);
    actor->raisePosture(true);
    EXPECT_EQ(actor->posture, kStand);
    EXPECT_EQ(actor->selectedStance, 0);
    EXPECT_TRUE(holds(actor->sheet.modifiers, Attributes{}));
}

// The tile is placed only after the crouch, so it is the second step that finds no room. The
// wanted stance stays 2 while posture and modifiers stay those of crouching.
TEST_F(ActorPostureTest, withNoRoomToLieTheActorStaysCrouched) {
    actor->setPosture(kProne);
    ASSERT_EQ(actor->posture, kCrouch);
    // Something at the feet, where a lying body would go.
    ASSERT_NE(maptest::placeTile(world->map, 1, {199, 4, 199}, {200, 5, 200}), nullptr);
    actor->lowerPosture(false);
    EXPECT_EQ(actor->posture, kCrouch);
    EXPECT_EQ(actor->wantedStance, 2);
    EXPECT_TRUE(holds(actor->sheet.modifiers, crouchSet()));
}

// The two stances start at values that do not fit standing, so any reset on the way would be seen.
// An unknown posture name is ignored as well.
TEST_F(ActorPostureTest, theSamePostureDoesNothing) {
    actor->selectedStance = 2;
    actor->wantedStance = 1;
    actor->setPosture(kStand);
    EXPECT_EQ(actor->selectedStance, 2);
    EXPECT_EQ(actor->wantedStance, 1);
    EXPECT_EQ(actor->farCorner, Integer3(201, 13, 201));
    actor->setPosture(String("Dance"));
    EXPECT_EQ(actor->posture, kStand);
}

// The top of the box stays at the lying height although the actor now stands, so a caller that
// needs the standing box has to refit it. A name that is no posture changes nothing.
TEST_F(ActorPostureTest, forcingStandFromProneDropsTheModifiersButKeepsTheBox) {
    actor->setPosture(kCrouch);
    actor->lowerPosture(true);
    ASSERT_EQ(actor->posture, kProne);
    const Integer3 lying = actor->farCorner;
    actor->forcePosture(kStand);
    EXPECT_EQ(actor->posture, kStand);
    EXPECT_EQ(actor->selectedStance, 0);
    EXPECT_EQ(actor->wantedStance, 0);
    EXPECT_TRUE(holds(actor->sheet.modifiers, Attributes{}));
    EXPECT_EQ(actor->farCorner, lying);
    actor->forcePosture(String("Death"));
    EXPECT_EQ(actor->posture, kStand);
}

// A stance step costs 2 points here: standing to prone would take 4 of the 3 held and is refused
// with code 8, while crouching leaves 1. Asking for the present posture is free.
TEST_F(ActorPostureTest, postureCommandsPayOrPutTheStanceBack) {
    for (int i = 0; i < 7; ++i) actor->sheet.base.stats[i] = 6;
    actor->sheet.recalculate();
    // Posture sets clamp the points to the recalculated maximum.
    ASSERT_GE(actor->sheet.current.derived[Derived::MaxActionPoints], 3);
    world->turnMode = 1;
    actor->status.actionPoints = 3.0f;
    EXPECT_EQ(actor->doPostureCommand(kStand).code, 0);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 3.0f);
    // Prone from standing costs twice the stance cost: more than 3 points.
    actor->selectedStance = 2;
    const ActionResult refused = actor->doPostureCommand(kProne);
    EXPECT_EQ(refused.code, 8);
    EXPECT_TRUE(refused.subject.isNull());
    EXPECT_EQ(refused.amount, -1);
    EXPECT_EQ(actor->selectedStance, 0);
    EXPECT_EQ(actor->posture, kStand);
    EXPECT_EQ(actor->doPostureCommand(kCrouch).code, 0);
    EXPECT_EQ(actor->posture, kCrouch);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 1.0f);
    // Real time: free, but still needs a whole point.
    world->turnMode = 0;
    EXPECT_EQ(actor->doPostureCommand(kProne).code, 0);
    EXPECT_EQ(actor->posture, kProne);
    EXPECT_FLOAT_EQ(actor->status.actionPoints, 1.0f);
    // Half a point is less than the whole one that real time asks for, though it would not be
    // spent.
    actor->status.actionPoints = 0.5f;
    actor->selectedStance = 0;
    EXPECT_EQ(actor->doPostureCommand(kCrouch).code, 8);
    EXPECT_EQ(actor->selectedStance, 0);
}

}  // namespace

namespace {

// setBurrowed() only starts the animation, and the actor counts as burrowed once its action is the
// burrowed one. No frames are played here, so the test sets that action itself.
TEST_F(ActorPostureTest, burrowedActorsCountAsSneaking) {
    writeSprite("sprites/burrower.spr", {{"default", {0}}, {"StandBurrowIn", {1, 2}}, {"StandBurrowOut", {2, 1}}});
    ASSERT_TRUE(actor->setSprite("sprites/burrower.spr"));
    EXPECT_FALSE(actor->isSneaking());
    actor->setBurrowed(true);
    EXPECT_EQ(actor->currentAction, actornames::kBurrowIn);
    EXPECT_FALSE(actor->isBurrowed());
    actor->currentAction = actornames::kBurrowed;
    EXPECT_TRUE(actor->isBurrowed());
    EXPECT_TRUE(actor->isSneaking());
    actor->setBurrowed(false);
    EXPECT_EQ(actor->currentAction, actornames::kBurrowOut);
    // A live marker entity means sneaking; a removed one does not.
    Entity* marker = persisttest::Recorder::make(persisttest::Recorder::itemType());
    actor->sneakLink = marker->getHandle();
    EXPECT_TRUE(actor->isSneaking());
    EntityHandle gone = marker->getHandle();
    // The handle stays in sneakLink, so sneaking has to depend on whether the entity is still live
    // and not on the handle being set.
    world->queueEntityDeletion(gone);
    EXPECT_FALSE(actor->isSneaking());
}

}  // namespace

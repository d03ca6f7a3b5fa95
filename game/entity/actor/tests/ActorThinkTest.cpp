/*
 * Drives an actor's per-tick update and checks what it does with time: status clocks, animation
 * steps, queued actions, turn ends and ricochet sounds. The fixture freezes the world at one
 * moment and makes an actor fit to act; a test then changes the clock or the actor and runs
 * update, thinkNow or a world tick. Two clocks are in play, the tick time in float seconds for
 * thinking and animation, and the game clock in integer milliseconds for status deadlines.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/Tables.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/TurnGroup.h"
#include "game/world/World.h"

namespace {

using namespace actornames;

// Tick time in seconds. SetUp gives the game clock 10000 milliseconds, the same moment, so both
// clocks agree when a test starts.
constexpr float kNow = 10.0f;

// Builds the same modifier set on each call, so what one call added can be taken off again with
// another.
Attributes drunkSet() {
    Attributes set;
    Tables::makeDrunkModifiers(set);
    return set;
}

class ActorThinkTest : public persisttest::PersistTest {
protected:
    // The base set-up comes first because the clocks are written into its world, and the actor is
    // made last, with the clocks already set.
    void SetUp() override {
        PersistTest::SetUp();
        world->nextTickTime = kNow;
        world->gameClock = 10000;
        actor = makeActor();
    }

    // Hit points above 0 let the status clocks run, and 10 action points keep the turn from ending
    // by itself. Tests that need another state override these values.
    Actor* makeActor() {
        Actor* a = Actor::createRegistered();
        a->sheet.current.derived[Derived::MaxActionPoints] = 20;
        a->status.hitPoints = 10;
        a->status.actionPoints = 10.0f;
        a->posture = kStand;
        a->playerIndex = 1;
        a->nextEngineThink = 0.0f;
        return a;
    }

    void giveSprite(const std::vector<persisttest::SequenceSpec>& sequences, const std::string& path) {
        PersistTest::giveSprite(*actor, path, sequences);
    }

    /// Runs the think through the actor's update, as a tick does.
    void thinkNow() {
        // A think scheduled for exactly the tick time counts as due, so one update runs one think.
        actor->nextEngineThink = world->nextTickTime;
        actor->update();
    }

    /// The actor runs without a brain: a player's character.
    void removeBrain(Actor& a) {
        // The links are cut on both sides, the brain's own before it is removed, so neither keeps
        // a handle to the other. The actor must still have its brain when this is called.
        Entity* brain = world->lookup(a.attached);
        brain->attached = EntityHandle();
        brain->remove();
        a.attached = EntityHandle();
    }

    Actor* actor = nullptr;
};

TEST_F(ActorThinkTest, theStatusClocksRunOnlyWhileTheActorHasHitPoints) {
    // The deadlines below are set to 9000 with the clock at 10000, so they are overdue in both
    // passes and only the hit points decide. With 10 hit points the glow deadline moves to 10000 +
    // 10000 = 20000; with 0 it stays at 9000.
    for (const std::int32_t hitPoints : {0, 10}) {
        actor->status.hitPoints = hitPoints;
        actor->status.poisonPoints = 30;
        actor->nextPoisonThink = 9000;
        actor->addModifiers(drunkSet(), 1.0f);
        actor->stunned = 1;
        actor->stunEndTime = 9000;
        actor->status.overdosePoints = 5;
        actor->nextOverdoseThink = 9000;
        actor->nextGlowTime = 9000;
        actor->update();
        const bool runs = hitPoints > 0;
        EXPECT_EQ(actor->status.poisonPoints < 30, runs) << hitPoints;
        EXPECT_EQ(actor->stunned, runs ? 0 : 1) << hitPoints;
        EXPECT_EQ(actor->sheet.modifiers == Attributes(), runs) << hitPoints;
        EXPECT_EQ(actor->status.overdosePoints < 5, runs) << hitPoints;
        EXPECT_EQ(actor->nextGlowTime, runs ? 20000 : 9000) << hitPoints;
        // Without hit points the update leaves the modifiers on. They are taken off here, or the
        // next pass would add a second set on top and the comparison with an empty set would be
        // off.
        if (!runs) actor->removeModifiers(drunkSet(), 1.0f);
    }
}

TEST_F(ActorThinkTest, aDeadlineHasPassedOnlyOneMillisecondAfterIt) {
    // The comparison is strict: with a deadline of 10000, clock 10000 does nothing and 10001
    // fires. The next glow time counts from the clock, not from the old deadline, giving 20001.
    const struct {
        std::int64_t clock;
        bool poisonTicks;
        std::int64_t glowAfter;
    } cases[] = {
        {10000, false, 10000},
        {10001, true, 20001},
    };
    for (const auto& c : cases) {
        world->gameClock = c.clock;
        actor->status.poisonPoints = 30;
        actor->nextPoisonThink = 10000;
        actor->nextGlowTime = 10000;
        actor->update();
        EXPECT_EQ(actor->status.poisonPoints < 30, c.poisonTicks) << c.clock;
        EXPECT_EQ(actor->nextGlowTime, c.glowAfter) << c.clock;
    }
}

TEST_F(ActorThinkTest, theGlowIsLookedAtEveryTenSecondsFromTheFirstUpdate) {
    world->gameClock = 70;  // the first tick
    std::vector<std::int64_t> looked;
    for (int tick = 0; tick < 450; ++tick) {
        const std::int64_t before = actor->nextGlowTime;
        actor->update();
        // A look is recognised by the deadline having moved, as the update reports nothing itself.
        if (actor->nextGlowTime != before) looked.push_back(world->gameClock);
        world->gameClock += 70;
    }
    // The clock advances in steps of 70, so a look falls on the first tick past the deadline.
    // After the look at 70 the deadline is 10070; tick 10010 is too early and 10080 is the next.
    // From there 20080 gives 20090, and 20090 + 10000 gives 30100.
    EXPECT_EQ(looked, (std::vector<std::int64_t>{70, 10080, 20090, 30100}));
}

TEST_F(ActorThinkTest, aHeldSpriteStandsStillWhileTheActorGoesOnThinking) {
    giveSprite({{"StandFidget", {0, 1, 2, 3, 4, 5}}}, "sprites/hold.spr");
    actor->setAction(kFidget);
    ASSERT_EQ(actor->animationFrame, 0);
    // The hold ends one second after the think, so the frame must stay at 0, yet the next think is
    // still scheduled one sequence delay ahead. A hold that stopped the scheduling too would never
    // be released.
    actor->actionHoldUntil = kNow + 1.0f;
    thinkNow();
    EXPECT_EQ(actor->animationFrame, 0);
    EXPECT_FLOAT_EQ(actor->nextEngineThink, kNow + static_cast<float>(actor->sequenceDelay) * 0.001f);
    actor->actionHoldUntil = kNow;  // not later than now: released
    thinkNow();
    EXPECT_EQ(actor->animationFrame, 1);
}

TEST_F(ActorThinkTest, theQuickPosturePerkStepsAPostureChangeTwice) {
    giveSprite({{"StandCrouch", {0, 1, 2, 3, 4, 5}}, {"StandFidget", {0, 1, 2, 3, 4, 5}}}, "sprites/perk.spr");
    const struct {
        const char* name;
        int rank;
        const String& action;
        int frame;
    } cases[] = {
        {"posture step", 0, kCrouch, 1},
        {"posture step with the perk", 1, kCrouch, 2},
        {"another action with the perk", 1, kFidget, 1},
    };
    for (const auto& c : cases) {
        actor->posture = kStand;
        // A rank of 1 in perk 75 doubles the step of a posture change, from frame 1 to frame 2,
        // and leaves the fidget at one frame per think. Six frames keep the sequence from ending
        // within the test.
        actor->sheet.current.perks[75] = c.rank;
        actor->setAction(c.action);
        thinkNow();
        EXPECT_EQ(actor->animationFrame, c.frame) << c.name;
    }
}

TEST_F(ActorThinkTest, anIdlePlayerCharacterWithoutActionPointsEndsItsTurn) {
    Actor* partner = makeActor();
    persisttest::Recorder* other = persisttest::Recorder::make();
    const struct {
        const char* name;
        std::int32_t turnMode;
        float points;
        bool brain;
        // A reference member bound to a String() temporary is fine here, because brace
        // initialisation of the table extends the temporary's life to that of the table.
        const String& action;
        bool target;
        bool ends;
    } cases[] = {
        {"idle, below 1 point", 1, 0.5f, false, String(), false, true},
        {"fallen, below 1 point", 2, 0.5f, false, kFallenback, false, true},
        {"climbing, below 1 point", 1, 0.5f, false, kClimb, false, true},
        {"1 point left", 1, 1.0f, false, String(), false, false},
        {"run by a brain", 1, 0.5f, true, String(), false, false},
        {"talking to someone", 1, 0.5f, false, String(), true, false},
        {"walking", 1, 0.5f, false, kWalk, false, false},
        {"real time", 0, 0.5f, false, String(), false, false},
    };
    removeBrain(*partner);
    for (const auto& c : cases) {
        if (!c.brain) removeBrain(*actor);
        world->turnMode = c.turnMode;
        // The group is rebuilt for each case with both actors in turn. The partner keeps its turn,
        // which shows that only the acting member's turn ends, not the group's.
        world->turnGroups.assign(1, TurnGroup());
        world->turnGroups[0].addMember(actor->getHandle());
        world->turnGroups[0].addMember(partner->getHandle());
        world->currentTurnGroup = 0;
        actor->havingTurn = partner->havingTurn = 1;
        actor->status.actionPoints = c.points;
        actor->currentAction = c.action;
        actor->interactionTarget = c.target ? other->getHandle() : EntityHandle();
        thinkNow();
        EXPECT_EQ(actor->havingTurn == 0, c.ends) << c.name;
        EXPECT_EQ(partner->havingTurn, 1) << c.name;
        // A case may have taken the brain away and changed the action, target and turn, so the
        // next one begins with a new actor.
        actor->remove();
        actor = makeActor();
    }
    world->turnMode = 0;
}

TEST_F(ActorThinkTest, queuedActionsStartOnceTheReactionDelayHasPassed) {
    // At tick time 10, an action time of 9.99 has passed: the crouch starts, the queue empties and
    // the time resets to 0. At 10.5 the command and the time are both left as they were.
    const struct {
        float nextActionTime;
        bool starts;
    } cases[] = {{kNow - 0.01f, true}, {kNow + 0.5f, false}};
    for (const auto& c : cases) {
        actor->posture = kStand;
        actor->currentAction = kFidget;
        NetCommand crouch;
        crouch.opcode = NetCommand::Crouch;
        actor->actionQueue.assign(1, crouch);
        actor->nextActionTime = c.nextActionTime;
        thinkNow();
        EXPECT_EQ(actor->posture == kCrouch, c.starts) << c.nextActionTime;
        EXPECT_EQ(actor->actionQueue.empty(), c.starts) << c.nextActionTime;
        EXPECT_EQ(actor->nextActionTime, c.starts ? 0.0f : c.nextActionTime) << c.nextActionTime;
        // The first case leaves the actor crouching, so it is put back on its feet at once,
        // without a posture action.
        actor->forcePosture(kStand);
    }
}

TEST_F(ActorThinkTest, theWorldsTickRunsTheThinkAndOneRicochetSoundPlaysAtATime) {
    // While the delay is above 0 a think only counts it down, 2 to 1, and keeps the sounds. At 0
    // it uses up one sound, 3 to 2, and with none left neither number drops below 0.
    const struct {
        std::int32_t delay;
        std::int32_t sounds;
        std::int32_t delayAfter;
        std::int32_t soundsAfter;
    } cases[] = {{2, 3, 1, 3}, {0, 3, 0, 2}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        actor->ricochetDelay = c.delay;
        actor->ricochetSounds = c.sounds;
        actor->nextEngineThink = world->nextTickTime;
        world->tick();
        EXPECT_EQ(actor->ricochetDelay, c.delayAfter) << c.delay << " " << c.sounds;
        EXPECT_EQ(actor->ricochetSounds, c.soundsAfter) << c.delay << " " << c.sounds;
    }
}

TEST_F(ActorThinkTest, aMoveWithoutAPathStopsAndRests) {
    giveSprite({{"StandWalk", {0, 1, 2, 3, 4, 5}}, {"StandBreathe", {0, 1}}}, "sprites/walk.spr");
    // The walk is set as an action only, with no path behind it, so the think has nowhere to go
    // and must fall back to resting instead of walking on the spot.
    actor->setAction(kWalk);
    thinkNow();
    EXPECT_FALSE(actor->isMoving());
    EXPECT_TRUE(actor->isIdle());
}

}  // namespace

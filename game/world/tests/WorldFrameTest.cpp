// The fixed-step frame: ticks gated by command frames, the elapsed-time cap,
// fast-forward and backlog factors, stalls, pause, the game clock, the
// reseeding of the generator and the order of a tick's work.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "game/entity/Entity.h"
#include "game/net/Client.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"
#include "game/world/WorldPauseHolder.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "script/TriggerManager.h"

namespace {

using worldtest::CountingEntity;
using worldtest::ScopedWorld;

/// A server that records its steps.
class RecordingServer : public Server {
public:
    // Only records the call and sends nothing to the client, so command frames arrive solely
    // through the test. The size of steps is the number of server calls.
    void tick(float dt, bool singleStep, std::int32_t tick) override {
        steps.push_back(dt);
        lastSingleStep = singleStep;
        lastTick = tick;
    }
    std::vector<float> steps;
    bool lastSingleStep = false;
    std::int32_t lastTick = -1;
};

/// A client whose server is always just in time: executing the frame of a
/// tick brings the frame of the next one, while frames are left to send.
class FeedingClient : public Client {
public:
    bool executeFrame() override {
        // The base runs first because it moves nextFrameTick on; the frame received below must be
        // the one for that new tick. Feeding one at a time also keeps a backlog from forming,
        // which would speed the world up.
        const bool executed = Client::executeFrame();
        if (toSend > 0) {
            --toSend;
            receiveFrame(CommandFrame{nextFrameTick, 0});
        }
        return executed;
    }
    int toSend = 0;
};

class WorldFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts real time at 0, so the first frameAt(ms) accounts for exactly ms milliseconds, up
        // to the cap.
        world->lastFrameTime = 0;
        client.started = true;
        // Every tick here waits for its frame, the first one included.
        client.nextFrameTick = 0;
    }
    // The text queue is not part of the fixture's world, so texts left by one test are cleared
    // before the next.
    void TearDown() override { clearEntityTextQueueForTests(); }

    /// Lets the next n ticks run, their frames arriving one at a time.
    void deliver(int n) {
        if (n <= 0) return;
        // Only the first frame is queued here; executeFrame brings the other n - 1. deliver(100)
        // thus allows 100 ticks from the present one, after which the world stalls.
        client.receiveFrame(CommandFrame{world->tickCount, 0});
        client.toSend = n - 1;
    }
    /// Runs one frame at the given real time.
    void frameAt(std::int64_t ms) { world->frame(ms, client, &server); }

    ScopedWorld world;
    FeedingClient client;
    RecordingServer server;
};

TEST_F(WorldFrameTest, atSixtyFramesASecondATickRunsOnEveryFourthOrFifthFrame) {
    deliver(100);
    std::vector<int> framesWithTick;
    int previousTicks = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        // Whole milliseconds: 16, 33, 50, 66 and so on. A tick lasts 70 ms and a frame about 16.7,
        // which makes 4.2 frames a tick and so gaps of 4 or 5.
        frameAt(frame * 1000 / 60);
        if (world->tickCount != previousTicks) framesWithTick.push_back(frame);
        previousTicks = world->tickCount;
    }
    ASSERT_GE(framesWithTick.size(), 2u);
    EXPECT_EQ(framesWithTick[0], 1) << "the first frame passes 0.0001 s";
    for (std::size_t i = 1; i < framesWithTick.size(); ++i) {
        const int gap = framesWithTick[i] - framesWithTick[i - 1];
        EXPECT_TRUE(gap == 4 || gap == 5) << "gap " << gap << " before frame " << framesWithTick[i];
    }
    EXPECT_EQ(world->frameCount, 60);
}

TEST_F(WorldFrameTest, aLongFrameAccountsForATenthOfASecondOnly) {
    deliver(100);
    frameAt(2000);
    EXPECT_FLOAT_EQ(world->tickTimeAccumulator, 0.1f);
    EXPECT_EQ(world->tickCount, 2) << "ticks due at 0.0001 and 0.07";
    // The frame time moves on by the full 2 s although only 0.1 s was counted, so the rest is
    // dropped and not caught up later.
    EXPECT_EQ(world->lastFrameTime, 2000);
}

// A 50 ms frame adds 0.05 s times the factor. Fast-forward gives 0.25, more than the 0.1 s cap, so
// the cap limits the elapsed time and not the product.
TEST_F(WorldFrameTest, speedFactors) {
    struct Case {
        const char* name;
        std::int32_t turnMode;
        bool fastForward;
        int backlogFrames;
        float expected;
    };
    const Case cases[] = {
        {"real time", 0, false, 1, 0.05f},
        {"fast-forward ignored in real time", 0, true, 1, 0.05f},
        {"turn-based fast-forward", 1, true, 1, 0.25f},
        {"turn mode 2 fast-forward", 2, true, 1, 0.25f},
        {"turn-based without fast-forward", 2, false, 1, 0.05f},
        {"two frames queued", 0, false, 2, 0.05f * 1.5f},
        {"three frames queued", 0, false, 3, 0.05f * 1.75f},
    };
    for (const Case& c : cases) {
        ScopedWorld fresh;
        // A plain Client, not the feeding one, so that the backlog stays at the number of frames
        // the case queues.
        Client gate;
        gate.started = true;
        fresh->lastFrameTime = 0;
        fresh->turnMode = c.turnMode;
        fresh->turnFastForward = c.fastForward ? 1 : 0;
        // Far in the future: no tick runs, so the accumulator shows the factor.
        fresh->nextTickTime = 100.0f;
        for (int i = 0; i < c.backlogFrames; ++i) gate.receiveFrame(CommandFrame{i, 0});
        fresh->frame(50, gate, nullptr);
        EXPECT_FLOAT_EQ(fresh->tickTimeAccumulator, c.expected) << c.name;
    }
}

TEST_F(WorldFrameTest, withoutTheNextCommandFrameTheWorldStallsAndDropsTheTime) {
    // No frame was delivered, so each call finds its tick due but not allowed. The elapsed time is
    // thrown away each time; otherwise 100 frames of it would burst out as ticks once frames
    // arrive.
    for (int frame = 1; frame <= 100; ++frame) frameAt(frame * 50);
    EXPECT_EQ(world->tickCount, 0);
    EXPECT_EQ(world->tickTimeAccumulator, 0.0f);
    EXPECT_EQ(world->frameCount, 0);
    EXPECT_EQ(server.steps.size(), 100u) << "the server still runs";
    deliver(10);
    frameAt(5050);
    // The last stalled frame was at 5000 ms, so this one counts 50 ms: enough for the tick due at
    // 0.0001 s, not for the one at 0.07.
    EXPECT_EQ(world->tickCount, 1) << "normal pace once frames arrive";
    EXPECT_FLOAT_EQ(world->tickTimeAccumulator, 0.05f);
}

TEST_F(WorldFrameTest, noTickBeforeTheClientStartsOrWithoutAMission) {
    deliver(10);
    // Before the start neither world nor server steps, yet the frame time still moves to 50. An
    // unready map returns earlier and leaves even that unchanged.
    client.started = false;
    frameAt(50);
    EXPECT_EQ(world->tickCount, 0);
    EXPECT_TRUE(server.steps.empty());
    client.started = true;
    world->map.setReady(false);
    frameAt(100);
    EXPECT_EQ(world->tickCount, 0);
    EXPECT_EQ(world->lastFrameTime, 50) << "an unloaded map leaves the frame time alone";
}

TEST_F(WorldFrameTest, singleStepRunsExactlyOneTickPerFrame) {
    deliver(10);
    client.singleStep = true;
    // Puts the next tick 50 s away, so neither frame could run one by elapsed time. Single step
    // ignores that and still waits for its command frame.
    world->nextTickTime = 50.0f;
    frameAt(10);
    frameAt(20);
    EXPECT_EQ(world->tickCount, 2);
    EXPECT_TRUE(server.lastSingleStep);
}

TEST_F(WorldFrameTest, pauseNestsAndStopsOnlySinglePlayer) {
    deliver(100);
    // setPaused returns the number of pauses held. Two were taken and one given back, so the world
    // remains paused until the last call.
    EXPECT_EQ(world->setPaused(true), 1);
    EXPECT_EQ(world->setPaused(true), 2);
    EXPECT_EQ(world->setPaused(false), 1);
    EXPECT_EQ(world->paused, 1);
    frameAt(100);
    EXPECT_EQ(world->tickCount, 0);
    EXPECT_EQ(world->frameCount, 0);
    // A paused frame leaves the frame time alone as well, unlike a stalled one.
    EXPECT_EQ(world->lastFrameTime, 0);
    world->multiplayer = 1;
    frameAt(200);
    EXPECT_GT(world->tickCount, 0) << "multiplayer ticks go on while paused";
    world->multiplayer = 0;
    EXPECT_EQ(world->setPaused(false), 0);
    EXPECT_EQ(world->paused, 0);
}

TEST(WorldPauseHolderTest, givesItsPauseBackOnlyToTheWorldItPaused) {
    ScopedWorld first;
    // The holder takes at most one pause however often it is set, and remembers which world it was
    // taken from.
    WorldPauseHolder holder;
    holder.set(true);
    holder.set(true);
    EXPECT_EQ(first->pauseCount, 1) << "one pause at most";
    {
        // The World is replaced while the pause is held: the new one owes it nothing.
        ScopedWorld second;
        second->setPaused(true);  // someone else's pause, which must outlive ours
        // The held pause belongs to the first world, so the second keeps its count of 1. From here
        // on the holder is free and can pause the second world itself.
        holder.set(false);
        EXPECT_FALSE(holder.holds());
        EXPECT_EQ(second->pauseCount, 1);
        EXPECT_EQ(second->paused, 1);
        holder.set(true);
        EXPECT_EQ(second->pauseCount, 2);
        holder.set(false);
        EXPECT_EQ(second->pauseCount, 1);
    }
    // A reset drops every pause, the one held included: nothing is given back twice.
    holder.set(true);
    first->reset();
    // The reset has already dropped the count to 0, so the holder must notice that its pause is
    // gone. Going to -1 would leave the next setPaused(true) without effect.
    holder.set(false);
    EXPECT_EQ(first->pauseCount, 0);
    first->setPaused(true);
    EXPECT_EQ(first->paused, 1) << "the count did not go below zero";
}

TEST_F(WorldFrameTest, gameClockAfterAThousandTicks) {
    deliver(1000);
    client.singleStep = true;  // one tick per frame: every step of the clock is seen
    std::map<std::int64_t, int> stepCounts;
    std::int64_t previous = world->gameClock;
    for (int frame = 1; world->tickCount < 1000; ++frame) {
        frameAt(frame * 70);
        ++stepCounts[world->gameClock - previous];
        previous = world->gameClock;
    }
    // The clock starts at 1 and moves in whole milliseconds: 829 steps of 69 and 171 steps of 70
    // make 69171, which gives 69172.
    EXPECT_EQ(world->gameClock, 69172);
    EXPECT_EQ(stepCounts.size(), 2u);
    EXPECT_EQ(stepCounts[69], 829);
    EXPECT_EQ(stepCounts[70], 171);
}

TEST_F(WorldFrameTest, gameClockStandsStillInTurnModes) {
    deliver(20);
    // A combat that lasts: one unit of the human player, whose turn never ends.
    worldtest::makePlayers(*world, 2);
    worldtest::TestUnit* unit = worldtest::TestUnit::create(Vector3(10.0f, 0.0f, 10.0f));
    worldtest::give(*world, unit, 1);
    // Set before the combat begins, so that it starts in turn mode; the check on turnMode confirms
    // it.
    world->gameSettings.turnBasedSingle = 1;
    world->beginTurnBasedCombat(EntityHandle(), false);
    ASSERT_EQ(world->turnMode, 1);
    for (int frame = 1; frame <= 10; ++frame) frameAt(frame * 100);
    EXPECT_GT(world->tickCount, 5);
    // Still its starting value of 1, although more than five ticks have run.
    EXPECT_EQ(world->gameClock, 1);
}

TEST_F(WorldFrameTest, eachTickIsSeededWithThePreviousFramesSeedPlusTheTick) {
    std::vector<std::uint32_t> seeds;
    CountingEntity* e = CountingEntity::create();
    // Due at the very first tick. From there thinkEveryTick moves the time on by one tick length,
    // so each tick records one seed.
    e->nextEngineThink = 0.0001f;
    e->thinkEveryTick = true;
    e->onThink = [&seeds](CountingEntity&) { seeds.push_back(theWorld->getRandom().seed); };
    // Queued by hand because deliver() sends only seed 0. A frame's seed takes effect one tick
    // later: the 1000 of tick 0 gives tick 1 the seed 1001, and the 2000 of tick 1 gives tick 2
    // the seed 2002.
    client.receiveFrame(CommandFrame{0, 1000});
    client.receiveFrame(CommandFrame{1, 2000});
    client.receiveFrame(CommandFrame{2, 3000});
    frameAt(100);
    frameAt(200);
    ASSERT_EQ(seeds.size(), 3u);
    EXPECT_EQ(seeds[0], 0u + 0u) << "tick 0: the reset baseSeed";
    EXPECT_EQ(seeds[1], 1000u + 1u);
    EXPECT_EQ(seeds[2], 2000u + 2u);
}

TEST_F(WorldFrameTest, lineOfSightCacheIsEmptiedEveryFifthTick) {
    deliver(11);
    world->reseedRandom();
    // Read after the reseeding, so that the difference counts only what the ticks clear.
    const int before = world->losCache.clears;
    // The limit of 20 frames ends the loop even if the world stalls; the check after it then
    // reports the missing ticks.
    for (int frame = 1; frame <= 20 && world->tickCount < 11; ++frame) frameAt(frame * 70);
    ASSERT_EQ(world->tickCount, 11);
    EXPECT_EQ(world->losCache.clears - before, 3) << "ticks 0, 5 and 10";
    EXPECT_FALSE(world->losCache.frameRunning);
}

TEST_F(WorldFrameTest, tickUpdatesEveryEntityRunsTriggersAndFlushes) {
    deliver(1);
    CountingEntity* a = CountingEntity::create();
    CountingEntity* b = CountingEntity::create();
    CountingEntity* spawned = nullptr;
    a->nextEngineThink = 0.0001f;
    a->onThink = [&spawned](CountingEntity& self) {
        // Made during the update: updated in the same tick.
        spawned = CountingEntity::create();
        spawned->nextEngineThink = 0.0001f;
        // An entity may remove itself while thinking, because the deletion is only queued and
        // carried out later in the tick.
        self.remove();
    };
    // Taken beforehand, since the tick deletes the entity and the pointer a is no longer usable.
    // The handle then leads to the null entity.
    const EntityHandle aHandle = a->getHandle();
    frameAt(10);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->thinks, 1);
    EXPECT_EQ(aHandle.peek(), world->getNullEntity());
    EXPECT_EQ(world->pendingDeletionCount(), 0u) << "flushed within the tick";
    // The removed entity is gone; b and the spawned one are left.
    EXPECT_EQ(world->countEntities(), 2);
    EXPECT_EQ(world->triggers.updateCount(), 1);
    (void)b;
}

TEST_F(WorldFrameTest, recoveryEveryThirdTickAndHealingEveryGameHour) {
    deliver(7);
    CountingEntity* actor = CountingEntity::create();
    CountingEntity* scenery = CountingEntity::create();
    actor->actor = true;
    // Above the upper bound, to show that the recovery amount uses 5 and not 9.
    world->gameSettings.ctbSpeed = 9.0f;
    for (int frame = 1; world->tickCount < 7; ++frame) frameAt(frame * 70);
    ASSERT_EQ(actor->recoveries.size(), 3u) << "ticks 0, 3 and 6";
    EXPECT_FLOAT_EQ(actor->recoveries[0], world->recoveryFraction * 5.0f) << "speed clamped to 5";
    EXPECT_TRUE(scenery->recoveries.empty());
    EXPECT_TRUE(actor->heals.empty()) << "not an hour yet";
    // One hour in milliseconds. Ticks 0 to 6 stayed far below it, so this single step heals
    // exactly one period.
    world->gameClock = 3600000;
    world->tickStep();
    ASSERT_EQ(actor->heals.size(), 1u);
    EXPECT_FLOAT_EQ(actor->heals[0], 1.0f);
    EXPECT_TRUE(scenery->heals.empty());
}

/// An entity whose answer to isActor() is settled before it joins the table,
/// as every game class's is; its recoveries go to a shared log by slot.
class SettledEntity : public CountingEntity {
public:
    static SettledEntity* create(bool isAnActor, std::vector<std::uint16_t>& log) {
        auto* entity = new SettledEntity();
        // Set before registerEntity, because the world may rely on a settled answer from then on.
        // CountingEntity::create registers first, which would be too late here.
        entity->actor = isAnActor;
        entity->log = &log;
        entity->initDefaults();
        if (!theWorld->registerEntity(entity)) {
            delete entity;
            return nullptr;
        }
        return entity;
    }
    bool isActorAnswerChangeable() override { return false; }
    // Logs the slot number, so the list shows both who recovered and in which order.
    void applyPeriodicRecovery(float) override { log->push_back(tileId); }
    std::vector<std::uint16_t>* log = nullptr;
};

/// A changeable entity logging to the same list.
class FlippingEntity : public CountingEntity {
public:
    void applyPeriodicRecovery(float) override { log->push_back(tileId); }
    std::vector<std::uint16_t>* log = nullptr;
};

// Compares the world's choice of actors with a plain walk over the table, through 60 rounds of
// random changes. Settled and changeable entities are mixed, because the world can remember the
// answer of the first but has to ask the second again.
TEST_F(WorldFrameTest, recoveryVisitsTheActorsOfThePlainTableWalkInTableOrder) {
    // Makes recovery run on every tick, so that each round is checked.
    world->recoveryInterval = 1;
    std::vector<std::uint16_t> log;
    std::vector<EntityHandle> live;
    std::vector<EntityHandle> flipping;
    std::uint32_t seed = 99;
    // A small generator with a fixed start, so a failing round can be repeated. It yields 0 to n -
    // 1 and divides by n, which must therefore not be 0; the check for an empty list below sees to
    // that.
    auto pick = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 60; ++round) {
        // Registrations, removals that free slots for reuse, and flipped answers.
        for (std::uint32_t k = pick(6); k > 0; --k) {
            const std::uint32_t what = pick(4);
            // 0 makes a settled actor, 1 a settled non-actor, 2 deletes a random entity and 3
            // makes a changeable one. A 2 with nothing alive falls through to the last branch.
            if (what < 2) {
                live.push_back(SettledEntity::create(what == 0, log)->getHandle());
            } else if (what == 2 && !live.empty()) {
                const std::size_t at = pick(static_cast<std::uint32_t>(live.size()));
                world->queueEntityDeletion(live[at]);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                auto* entity = new FlippingEntity();
                entity->log = &log;
                entity->initDefaults();
                ASSERT_TRUE(world->registerEntity(entity));
                live.push_back(entity->getHandle());
                flipping.push_back(entity->getHandle());
            }
        }
        // Flushed in about half of the rounds, so the tick also meets entities that are queued for
        // deletion but still in the table.
        if (pick(2) == 0) world->flushDeletedEntities();
        for (const EntityHandle handle : flipping) {
            Entity* entity = world->lookup(handle);
            // Handles of deleted entities stay in the list and lead to the null entity, which is
            // no FlippingEntity; the cast is valid only after that check.
            if (entity != world->getNullEntity()) static_cast<FlippingEntity*>(entity)->actor = pick(2) == 0;
        }
        // The plain walk: every slot's entity asked in table order.
        std::vector<std::uint16_t> expected;
        for (std::size_t i = 1; i < world->table().size(); ++i) {
            Entity* entity = world->table()[i].entity;
            if (entity != world->getNullEntity() && entity->isActor())
                expected.push_back(static_cast<std::uint16_t>(i));
        }
        log.clear();
        world->tickStep();
        ASSERT_EQ(log, expected) << "round " << round;
    }
    // Guards the test itself: with a small table the rounds would have compared very little.
    EXPECT_GT(world->table().size(), 20u);
}

TEST_F(WorldFrameTest, multiplayerHealingEveryThirtySecondsAndAfterAnEarlierSave) {
    world->multiplayer = 1;
    CountingEntity* actor = CountingEntity::create();
    actor->actor = true;
    world->gameClock = 1000;
    // Later than the clock, as after loading an earlier save. Without special treatment healing
    // would wait until the clock had passed 5000 by a whole period.
    world->lastPeriodicUpdate = 5000;
    world->tickStep();
    ASSERT_EQ(actor->heals.size(), 1u) << "a clock before the last update heals one period at once";
    EXPECT_FLOAT_EQ(actor->heals[0], 1.0f);
    // The first healing set the last update to 1000. At 30999 only 29999 ms have passed, at 31000
    // the full 30000.
    world->gameClock = 30999;
    world->tickStep();
    EXPECT_EQ(actor->heals.size(), 1u);
    world->gameClock = 31000;
    world->tickStep();
    ASSERT_EQ(actor->heals.size(), 2u);
    EXPECT_FLOAT_EQ(actor->heals[1], 1.0f);
}

TEST_F(WorldFrameTest, windTurnsWithinThirtyDegreesAndKeepsItsSpeedInRange) {
    for (int i = 0; i < 200; ++i) {
        const Vector3 before = world->windDirection.normalised();
        // Makes a change due in each of the 200 steps, so that the bounds are tried with many
        // random values.
        world->nextWindChange = 0;
        world->nextTickTime = static_cast<float>(i) + 0.5f;
        world->tickStep();
        EXPECT_GE(world->windSpeed, 0.5f);
        EXPECT_LE(world->windSpeed, 1.8f);
        const Vector3 after = world->windDirection.normalised();
        // For unit vectors the dot product is the cosine of the angle between them, so at most 30
        // degrees means at least about 0.866. The small allowance covers rounding.
        EXPECT_GE(before.dot(after), std::cos(30.0f * 0.017453292f) - 1e-4f);
        // The direction is not a unit vector: its length carries the speed, so the two must change
        // together.
        EXPECT_NEAR(world->windDirection.length(), world->windSpeed, 1e-4f);
        EXPECT_GE(world->nextWindChange, static_cast<std::int64_t>(world->nextTickTime));
        // The next change lies at most 4 s ahead. Both bounds are cut to whole seconds because
        // nextWindChange is an integer.
        EXPECT_LE(world->nextWindChange, static_cast<std::int64_t>(world->nextTickTime + 4.0f));
    }
}

TEST_F(WorldFrameTest, nullEntityIsRebuiltAfterEveryTick) {
    deliver(1);
    // A stale handle acted on the null entity during the tick.
    world->getNullEntity()->breakItem();
    // Stale handles all lead to this one shared entity, so a change made through one would show
    // through the others if it lasted.
    world->getNullEntity()->nextGameThink = 5;
    frameAt(10);
    EXPECT_FALSE(world->getNullEntity()->isBroken());
    EXPECT_EQ(world->getNullEntity()->nextGameThink, 0);
    // Being marked as deleted is the null entity's normal state, so the rebuilding has to restore
    // it.
    EXPECT_TRUE(world->getNullEntity()->deleted);
}

}  // namespace

// The tick that skips sleeping entities against the plain tick that updates
// every one: random tables of entities that think, run timers, schedule each
// other, spawn, remove themselves at once or after fading, and some with
// their own update, must give the same events in the same order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "game/entity/Entity.h"
#include "game/world/World.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using worldtest::ScopedWorld;

// State shared by the scene and its entities. One generator feeds both the setup and the entities'
// own choices, so two runs draw alike only while their entities act in the same order; one event
// out of place changes what follows it.
struct Script {
    std::mt19937 random;
    std::vector<std::string> log;
    // Removed entities keep their entry, so users of a handle drawn from here must expect the null
    // entity.
    std::vector<EntityHandle> handles;
    /// Thinks and timers only log.
    bool quiet = false;
};

// Entities reach the script through this pointer, so it has to be set before the first spawn or
// roll and stay set until their World is gone.
Script* script = nullptr;

// Each call uses up one draw, and n must not be zero.
std::uint32_t roll(std::uint32_t n) { return static_cast<std::uint32_t>(script->random() % n); }

// Built from the same product as nextTickTime in runScene, so a schedule meets its tick exactly
// and not one rounding step beside it. With 0 it gives the running tick.
float tickTimeIn(std::uint32_t ticks) { return static_cast<float>(theWorld->tickCount + ticks) * theWorld->tickLength; }

void note(const Entity& entity, const char* what) {
    script->log.push_back(std::to_string(theWorld->tickCount) + " " + std::to_string(entity.uniqueId) + " " + what);
}

class ScriptedActor : public Entity {
public:
    static ScriptedActor* spawn(std::int32_t id, bool ticker);
    void think() override {
        note(*this, "think");
        act();
    }
    void onTimer() override {
        note(*this, "timer");
        // Half the timers are cleared, while the others leave the time as it stood.
        if (roll(2) == 0) nextGameThink = 0;
        act();
    }
    // Draws 0 to 5 do something and 6 to 8 nothing.
    void act() {
        // Returns before the roll, so a quiet entity neither draws nor changes a schedule.
        if (script->quiet) return;
        switch (roll(9)) {
        case 0: nextEngineThink = tickTimeIn(roll(4)); break;
        case 1: nextGameThink = theWorld->gameClock + roll(300); break;
        case 2: {
            // Wakes another one, before or after this one in the table.
            Entity* other = script->handles[roll(static_cast<std::uint32_t>(script->handles.size()))].resolve();
            if (other != nullptr && other != theWorld->getNullEntity()) other->nextEngineThink = tickTimeIn(roll(3));
            break;
        }
        case 3: {
            // The id follows the number of handles: after the 60 first entities the first child
            // gets 61.
            ScriptedActor* child = spawn(static_cast<std::int32_t>(script->handles.size()) + 1, roll(8) == 0);
            // Due in the tick that is running, so both kinds of tick must agree on whether a child
            // made halfway through still gets its turn.
            if (child != nullptr && roll(2) == 0) child->nextEngineThink = tickTimeIn(0);
            break;
        }
        case 4: remove(); break;
        case 5: removeDeferred(); break;
        default: break;
        }
    }
};

/// Works every tick through an update of its own: never skipped.
class Ticker : public ScriptedActor {
public:
    void update() override {
        note(*this, "update");
        Entity::update();
    }
};

// Until registration succeeds the entity belongs to this function, which deletes it on refusal and
// returns null. Its handle is recorded only after that.
ScriptedActor* ScriptedActor::spawn(std::int32_t id, bool ticker) {
    ScriptedActor* entity = ticker ? new Ticker() : new ScriptedActor();
    entity->initDefaults();
    entity->uniqueId = id;
    if (!theWorld->registerEntity(entity)) {
        delete entity;
        return nullptr;
    }
    script->handles.push_back(entity->getHandle());
    return entity;
}

// Plain strings and numbers, so two runs can be compared after their Worlds are gone.
struct SceneRun {
    std::vector<std::string> log;
    std::vector<std::string> finalTable;
    std::size_t asleep = 0;
};

SceneRun runScene(std::uint32_t seed, bool sleeping) {
    Script scene{std::mt19937(seed), {}, {}, false};
    script = &scene;
    SceneRun run;
    {
        // The block ends the World before script is cleared, since entities may still log while
        // they are removed.
        ScopedWorld world;
        // The one setting in which the two runs of a seed differ, made before the first entity
        // exists.
        world->sleepIdleEntities = sleeping;
        for (std::int32_t i = 1; i <= 60; ++i) {
            ScriptedActor* entity = ScriptedActor::spawn(i, roll(8) == 0);
            if (roll(3) == 0) entity->nextEngineThink = tickTimeIn(roll(5));
            if (roll(6) == 0) entity->nextGameThink = 1 + roll(400);
        }
        for (int tick = 0; tick < 80; ++tick) {
            world->tick();
            // The test moves all three clocks itself. At 70 a tick, a timer set 299 ahead is
            // passed by the fifth tick.
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
            world->gameClock += 70;
            // Schedules set from outside the tick, as commands and triggers do.
            if (roll(4) == 0) {
                Entity* entity = scene.handles[roll(static_cast<std::uint32_t>(scene.handles.size()))].resolve();
                if (entity != world->getNullEntity()) entity->nextGameThink = world->gameClock;
            }
        }
        for (std::size_t i = 0; i < world->table().size(); ++i) {
            const EntityTableSlot& slot = world->table()[i];
            // Free slots sleep too, so those holding the null entity are left out of the count.
            run.asleep += slot.asleep && slot.entity != world->getNullEntity() ? 1 : 0;
            const Entity* entity = slot.entity;
            // The serial shows a slot reused a different number of times, and the schedules show
            // differences that had not yet led to an event.
            run.finalTable.push_back(std::to_string(slot.serial) + " " + std::to_string(entity->uniqueId) + " " +
                                     std::to_string(static_cast<float>(entity->nextEngineThink)) + " " +
                                     std::to_string(static_cast<std::int64_t>(entity->nextGameThink)) + " " +
                                     std::to_string(static_cast<int>(entity->doFadeDest)));
        }
        EntityHandleList all;
        world->collectAllEntities(all);
        for (EntityHandle& handle : all) handle.resolve()->remove();
        world->flushDeletedEntities();
    }
    run.log = std::move(scene.log);
    script = nullptr;
    return run;
}

TEST(SleepingTickTest, sameEventsAsThePlainTickOnRandomTables) {
    std::size_t asleep = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const SceneRun plain = runScene(seed, false);
        const SceneRun sleeping = runScene(seed, true);
        // Two nearly empty logs would agree without proving much, so the plain run has to show
        // real activity first.
        ASSERT_GT(plain.log.size(), 100u) << "seed " << seed;
        ASSERT_EQ(sleeping.log, plain.log) << "seed " << seed;
        ASSERT_EQ(sleeping.finalTable, plain.finalTable) << "seed " << seed;
        EXPECT_EQ(plain.asleep, 0u);
        asleep += sleeping.asleep;
    }
    EXPECT_GT(asleep, 0u) << "some entities must have slept, or the test shows nothing";
}

TEST(SleepingTickTest, aSleepingEntityWakesWhenItsScheduleIsWrittenOrItsSlotReused) {
    Script scene{std::mt19937(7), {}, {}, true};
    script = &scene;
    {
        ScopedWorld world;
        ScriptedActor* entity = ScriptedActor::spawn(1, false);
        // With nothing scheduled, this tick puts the entity to sleep.
        world->tick();
        ASSERT_TRUE(world->table()[entity->tileId].asleep);
        world->nextTickTime = 0.07f;
        entity->nextEngineThink = 0.07f;
        EXPECT_FALSE(world->table()[entity->tileId].asleep);
        world->tick();
        // The log says tick 0 because only nextTickTime was moved on, not tickCount.
        EXPECT_EQ(scene.log.front(), "0 1 think");

        // Freed, then taken by a new entity: the slot is awake for it.
        const std::size_t index = entity->tileId;
        entity->remove();
        world->flushDeletedEntities();
        // The freed slot falls asleep only in a tick, and it must be asleep before its reuse can
        // show the waking.
        world->tick();
        EXPECT_TRUE(world->table()[index].asleep) << "a free slot sleeps";
        ScriptedActor* next = ScriptedActor::spawn(2, false);
        ASSERT_EQ(next->tileId, index);
        EXPECT_FALSE(world->table()[index].asleep);
        next->remove();
        world->flushDeletedEntities();
    }
    script = nullptr;
}

}  // namespace

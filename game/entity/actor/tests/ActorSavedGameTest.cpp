// A game saved while actors are busy (walking a plan, working through queued
// orders, waiting on a pick-up or a skill's cost) continues as if it had not
// stopped; the older stored forms still read, with the old defaults.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "engine/map/tests/MapTestScene.h"
#include "engine/status/Status.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/world/MissionFile.h"
#include "game/world/MissionGenerator.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"

namespace {

// Fixture for the save tests: a floor, a wall, three players and helpers that fill the world with
// busy actors and drive its clock. A round places actors, ticks, saves, ticks on, loads and ticks
// again. Actors are looked up through the stored handles after a load, because raw pointers from
// before it must not be relied on.
class ActorSavedGameTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        // Tile boxes are in quarter units, so the floor's top at 8 is world height 2.0, where the
        // actors are put. The wall below covers x 27 to 27.5 and z 20 to 30, across the line from
        // x 25 to x 30 at z 25.
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
        // A wall across the walker's straight way, so its plan has turns.
        ASSERT_NE(maptest::placeTile(world->map, 2, {108, 8, 80}, {110, 30, 120}), nullptr);
        worldtest::makePlayers(*world, 3, {1});
    }

    // Builds by hand an actor that can walk at once: sprite sequences, hit points, posture, action
    // points and carry weight. The box has to be set before updateMapCells, which enters the actor
    // into the map by it.
    Actor* place(const Vector3& at, int player) {
        Actor* a = Actor::createRegistered();
        giveSprite(*a, "sprites/mover.spr",
                   {{"StandWalk", {0, 1}},
                    {"StandRun", {0, 1}},
                    {"StandClimbup", {0, 1}},
                    {"StandClimb", {0, 1}},
                    {"StandFallforward", {0, 1}},
                    {"StandFallback", {0, 1}},
                    {"CrouchBreathe", {0, 1}},
                    {"StandCrouch", {0, 1}},
                    {"CrouchStand", {0, 1}}},
                   3.0f);
        a->playerIndex = player;
        a->status.hitPoints = 10;
        a->posture = actornames::kStand;
        a->standHeight = 9;
        a->setWorldPosition(at);
        a->drawingOffset = Vector3(-0.25f, 0.0f, -0.25f);
        // The box is centred on the point in quarter units: x 25.0 becomes 100, less 1 gives 99,
        // and the far corner is 101. Height 2.0 gives 8 and the top 17, in step with the
        // standHeight of 9.
        a->position =
            Integer3(static_cast<int>(at.x * 4) - 1, static_cast<int>(at.y * 4), static_cast<int>(at.z * 4) - 1);
        a->farCorner = a->position + Integer3(2, 9, 2);
        a->sheet.current.derived[Derived::MaxActionPoints] = 10;
        a->sheet.current.derived[Derived::MaxCarryWeight] = 100;
        // As a mission's read gives it: the orientation of its stored rotation.
        a->orientToRotation(a->directionCount());
        a->updateMapCells();
        // Due at the world's coming tick, so the actor starts thinking at the same point of every
        // round; the test sets the clock back to 0 before placing it.
        a->nextEngineThink = world->nextTickTime;
        return a;
    }

    /// The walker on its way round the wall, and the worker with two queued
    /// moves, a pick-up waiting for its approach and a skill's cost to pay.
    void makeBusyActors() {
        Actor* walker = place(Vector3(25.0f, 2.0f, 25.0f), 2);
        walker->moveTo(Vector3(30.0f, 2.0f, 25.0f), false, 0.0f, 1.0f, 0);
        walker->setMoveGoal(Vector3(30.0f, 2.0f, 25.0f));
        Actor* worker = place(Vector3(25.0f, 2.0f, 40.0f), 2);
        Actor* item = place(Vector3(40.0f, 2.0f, 50.0f), 0);
        // The moves wait in the worker's own queue, each a complete command with its actor index.
        // The way goes along x first and then along z, so there is a second leg to lose if the
        // queue were not saved.
        for (const Vector3& to : {Vector3(35.0f, 2.0f, 40.0f), Vector3(35.0f, 2.0f, 50.0f)}) {
            NetCommand move;
            move.opcode = NetCommand::MoveTo;
            move.actor = worker->getHandle().index;
            move.position = to;
            worker->queueMove(move);
        }
        // These values are set directly rather than reached through play, so that each pending
        // field holds something other than its empty state when the game is saved.
        worker->selectedStance = 1;
        worker->wantedStance = 1;
        worker->pendingPickUpTarget = item->getHandle();
        worker->pendingPickUpItem = item->getHandle();
        worker->pendingPickUpAmount = 3;
        worker->pendingSkillCost = 2.5f;
        worker->reservedActionPoints = 2;
        walkerHandle = walker->getHandle();
        workerHandle = worker->getHandle();
        // Has to come last: the controller's threat, event and taunt refer to the two handles
        // stored just above.
        makeRoamingController();
    }

    /// The computer side's controller, roaming, with a threat, an event and a
    /// recent taunt to remember.
    void makeRoamingController() {
        Player& cpu = world->players[2];
        // The same world serves several rounds, so the field is first put back by hand. That makes
        // the call below a change from uncontrolled to computer in each round, whatever the round
        // before left.
        cpu.controlType = Player::Uncontrolled;
        cpu.setControlType(Player::Computer);
        auto* controller = dynamic_cast<Controller*>(cpu.controller.resolve());
        ASSERT_NE(controller, nullptr);
        controller->setMoveFlags(true, true);
        controller->start();
        controller->rememberThreat(walkerHandle, 6, false);
        controller->recentEvents.push_back(
            GameEvent(String("seeTarget"), workerHandle, walkerHandle, Vector3(1.0f, 2.0f, 3.0f), 6.0f));
        controller->lastTauntTime = world->nextTickTime;
        controller->lastTaunter = workerHandle;
        controller->priorityTargetTag = String("walker");
        controllerHandle = controller->getHandle();
    }

    // Advances tick by tick and does nothing if the count has already reached the end. The time is
    // the count times the tick length, not a running sum, so it depends on the count alone: a run
    // resumed at tick 40 gets the same floats as one that started at 0.
    void tickTo(std::int32_t end) {
        while (world->tickCount < end) {
            world->tick();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    }

    std::string saveGame() { return persisttest::savedGameBytes(*world); }

    // Tick, clock and random state are passed beside the bytes, so a caller has to note all three
    // at the moment of saving, before the world ticks on.
    void loadGame(const std::string& bytes, std::int32_t tick, std::int64_t clock, const Random& random) {
        persisttest::loadSavedGame(*world, bytes, tick, clock, random);
    }

    /// Each slot's field values, so a difference names its entity.
    std::vector<std::string> fieldsOfSlots() {
        std::vector<std::string> slots;
        for (const EntityTableSlot& slot : world->table()) {
            slots.push_back(persisttest::written([&](BOStream& out) { slot.entity->writeFieldValues(out); }));
        }
        return slots;
    }

    // Null when the handle no longer resolves or names an entity that is not an actor, so the
    // tests assert on it before reading fields.
    Actor* actorAt(EntityHandle handle) { return dynamic_cast<Actor*>(handle.resolve()); }

    EntityHandle walkerHandle;
    EntityHandle workerHandle;
    EntityHandle controllerHandle;
};

// Each round saves part way, runs on to tick 160 and notes the result, then loads the save, checks
// that it equals the saved moment, and runs to 160 again. Both runs must end with the same
// checksum, positions and think time.
TEST_F(ActorSavedGameTest, busyActorsSavedPartWayContinueAsARunStraightThrough) {
    constexpr std::int32_t kEnd = 160;
    for (const std::int32_t saveAt : {3, 12, 40}) {
        SCOPED_TRACE(saveAt);
        world->tickCount = 0;
        world->nextTickTime = 0.0f;
        makeBusyActors();
        tickTo(saveAt);
        ASSERT_NE(actorAt(workerHandle), nullptr);
        const std::size_t queued = actorAt(workerHandle)->actionQueue.size();
        const Vector3 walkerGoal = actorAt(walkerHandle)->getMoveGoal();
        const Vector3 workerGoal = actorAt(workerHandle)->getMoveGoal();
        // A zero goal would make the later comparison of goals pass without proving anything.
        EXPECT_FALSE(walkerGoal == Vector3()) << "the walker is headed somewhere";
        const std::string bytes = saveGame();
        // A copy by value, needed because the straight run goes on drawing numbers from the
        // world's own generator before the load.
        const Random random = world->getRandom();
        const std::int64_t clock = world->gameClock;
        const std::uint32_t atSave = world->stateChecksum();
        const std::vector<std::string> slotsAtSave = fieldsOfSlots();
        tickTo(kEnd);
        const std::uint32_t straight = world->stateChecksum();
        const float controllerThink = static_cast<float>(controllerHandle.resolve()->nextEngineThink);
        // A controller that had stopped early would show the same old think time in both runs, and
        // the comparison would pass. Its next think must therefore lie no further back than 3.0
        // before the end.
        EXPECT_GT(controllerThink, static_cast<float>(kEnd) * world->tickLength - 3.0f)
            << "the controller kept thinking";
        const Vector3 walkerEnd = actorAt(walkerHandle)->worldPosition();
        const Vector3 workerEnd = actorAt(workerHandle)->worldPosition();

        loadGame(bytes, saveAt, clock, random);
        // Expected rather than asserted, so that on a mismatch the loop below still runs and names
        // the slot and byte that differ.
        EXPECT_EQ(world->stateChecksum(), atSave);
        const std::vector<std::string> slotsLoaded = fieldsOfSlots();
        ASSERT_EQ(slotsLoaded.size(), slotsAtSave.size());
        for (std::size_t i = 0; i < slotsLoaded.size(); ++i) {
            if (slotsLoaded[i] == slotsAtSave[i]) continue;
            // Stops at the first differing byte, or at the end of the shorter string when one is
            // the beginning of the other.
            std::size_t at = 0;
            while (at < slotsLoaded[i].size() && at < slotsAtSave[i].size() && slotsLoaded[i][at] == slotsAtSave[i][at])
                ++at;
            // Prints 60 bytes starting 40 before the difference: at byte 100 that is 60 to 119, at
            // byte 25 it starts from 0.
            ADD_FAILURE() << "slot " << i << " differs at byte " << at << " of " << slotsAtSave[i].size() << ": saved "
                          << testing::PrintToString(slotsAtSave[i].substr(at > 40 ? at - 40 : 0, 60)) << " loaded "
                          << testing::PrintToString(slotsLoaded[i].substr(at > 40 ? at - 40 : 0, 60));
        }
        ASSERT_NE(actorAt(workerHandle), nullptr);
        EXPECT_EQ(actorAt(workerHandle)->actionQueue.size(), queued);
        EXPECT_EQ(actorAt(walkerHandle)->getMoveGoal(), walkerGoal);
        EXPECT_EQ(actorAt(workerHandle)->getMoveGoal(), workerGoal);
        auto* controller = dynamic_cast<Controller*>(controllerHandle.resolve());
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->lastTaunter, workerHandle);
        EXPECT_EQ(controller->priorityTargetTag, "walker");
        EXPECT_TRUE(controller->headForMapCentre);
        EXPECT_EQ(controller->threats.size(), 1u);
        EXPECT_EQ(controller->recentEvents.size(), 1u);
        tickTo(kEnd);
        EXPECT_EQ(world->stateChecksum(), straight);
        EXPECT_EQ(static_cast<float>(controllerHandle.resolve()->nextEngineThink), controllerThink);
        EXPECT_EQ(actorAt(walkerHandle)->worldPosition(), walkerEnd);
        EXPECT_EQ(actorAt(workerHandle)->worldPosition(), workerEnd);
        // The next round places its actors on the same spots and needs them empty.
        missiongen::removeAllEntities(*world);
    }
}

TEST_F(ActorSavedGameTest, aWalkerWaitingAfterAFailedReplanIsStillThereInAGameSavedAtAnyTick) {
    // The walker's goal walled in after its plan was made (a door shut on it):
    // at the wall each re-plan fails, and it waits, tries again and waits.
    // A player's character runs without a brain, which would give the move up at the wall.
    Actor* walker = place(Vector3(25.0f, 2.0f, 25.0f), 1);
    // The link is cut from both ends. The brain lets go of the walker before it is removed, and
    // the walker's own handle is cleared so that it does not name a removed entity.
    Entity* brain = world->lookup(walker->attached);
    ASSERT_NE(brain, nullptr);
    brain->attached = EntityHandle();
    brain->remove();
    walker->attached = EntityHandle();
    walker->moveTo(Vector3(40.0f, 2.0f, 25.0f), false, 0.0f, 1.0f, 0);
    walker->setMoveGoal(Vector3(40.0f, 2.0f, 25.0f));
    walkerHandle = walker->getHandle();
    // Ticks singly until the plan is finished, at most 100 times, and keeps the count as the
    // starting tick for the saves below.
    std::int32_t planned = 0;
    while (walker->pathPlanner != nullptr && !walker->pathPlanner->finished && planned < 100) tickTo(++planned);
    ASSERT_TRUE(walker->pathPlanner != nullptr && walker->pathPlanner->finished) << "the way was found";
    // Walls thicker than a step, which lands beyond a thin one.
    for (const auto& [from, to] : {std::pair{Integer3(128, 8, 66), Integer3(146, 30, 132)},
                                   std::pair{Integer3(172, 8, 66), Integer3(190, 30, 132)},
                                   std::pair{Integer3(146, 8, 66), Integer3(172, 30, 84)},
                                   std::pair{Integer3(146, 8, 114), Integer3(172, 30, 132)}}) {
        // The four boxes form a closed ring 18 cells thick. Its inside is x 146 to 172 and z 84 to
        // 114, and the goal at 160, 100 lies within it, so no way in remains.
        ASSERT_NE(maptest::placeTile(world->map, 2, from, to), nullptr);
    }
    // Saved and loaded again after every tick, as a player who saves often plays.
    std::int32_t mostBlocked = 0;
    // Every tick goes on from the game just loaded, so a field lost in saving would disturb the
    // following ticks instead of showing only once.
    for (std::int32_t tick = planned + 1; tick <= planned + 150; ++tick) {
        tickTo(tick);
        const std::string bytes = saveGame();
        const std::uint32_t atSave = world->stateChecksum();
        loadGame(bytes, tick, world->gameClock, world->getRandom());
        ASSERT_NE(actorAt(walkerHandle), nullptr) << "the walker is gone from the game saved at tick " << tick;
        ASSERT_EQ(world->stateChecksum(), atSave) << "the game saved at tick " << tick << " is not the one saved";
        // The maximum over the run is kept, since the count on the last tick alone need not show
        // that the walker waited.
        mostBlocked = std::max(mostBlocked, actorAt(walkerHandle)->blockedTicks);
    }
    EXPECT_GT(mostBlocked, 3) << "the walker waited at the wall";
    EXPECT_GT(actorAt(walkerHandle)->worldPosition().x, 30.0f) << "the walker came round the first wall";
    // The ring's outer face is at cell 128, x 32.0, so a walker held outside it stays below 33,
    // while passing 30 shows it got beyond the first wall at 27.5.
    EXPECT_LT(actorAt(walkerHandle)->worldPosition().x, 33.0f) << "and stopped outside the walled-in goal";
}

}  // namespace

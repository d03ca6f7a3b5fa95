/*
 * Checks how a GameEvent gets its index, name and time stamp, and what a Controller keeps of the
 * events handed to it. The fixture fills the global event table with two names and sets the world
 * clock before each test, so an index is simply a position in that table. Captured warnings tell a
 * known name from an unknown one. The global data is reset again after each test.
 */
#include <gtest/gtest.h>

#include "game/core/GameData.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/ai/GameEvent.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

class GameEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameData().resetForTests();
        // Order matters: seeTarget takes index 0 and tookDamage index 1, the value expected of
        // eventIndex below.
        gameData().events = {String("seeTarget"), String("tookDamage")};
        // Differs from the -1 of an empty event, so a matching stamp shows that the clock was
        // read.
        world->gameClock = 4321;
    }
    void TearDown() override { gameData().resetForTests(); }

    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
};

TEST_F(GameEventTest, anEmptyEventHasNoIndexNoEntitiesAndNoTime) {
    const GameEvent event;
    EXPECT_EQ(event.eventIndex, -1);
    EXPECT_TRUE(event.name.empty());
    EXPECT_TRUE(event.reporter.isNull());
    EXPECT_TRUE(event.source.isNull());
    EXPECT_FLOAT_EQ(event.value, 1.0f);
    EXPECT_EQ(event.timeStamp, -1);
}

TEST_F(GameEventTest, anEventIsIndexedByNameAndStampedWithTheWorldClock) {
    const GameEvent event(String("tookDamage"), EntityHandle{1, 2}, EntityHandle{1, 3}, Vector3(1.0f, 2.0f, 3.0f),
                          1.0f);
    EXPECT_EQ(event.eventIndex, 1);
    EXPECT_EQ(event.reporter, (EntityHandle{1, 2}));
    EXPECT_EQ(event.position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(event.timeStamp, 4321);
    EXPECT_EQ(warnings.count(), 0u);
}

TEST_F(GameEventTest, anUnknownNameIsWarnedAboutAndStillTravels) {
    GameEvent event;
    event.set(String("TookDamage"), EntityHandle(), EntityHandle(), Vector3(), 1.0f);
    EXPECT_EQ(event.eventIndex, -1) << "names compare with case";
    EXPECT_EQ(event.name, "TookDamage");
    EXPECT_TRUE(warnings.contains("Unknown event created: TookDamage"));
}

TEST_F(GameEventTest, aControllerRemembersWhatItIsToldAndSays) {
    Controller* controller = Controller::createRegistered();
    GameEvent event(String("seeTarget"), EntityHandle{1, 2}, EntityHandle{1, 3}, Vector3(), 1.0f);
    controller->onGameEvent(event);
    controller->sayTaunt(EntityHandle{1, 2}, 7);
    ASSERT_EQ(controller->recentEvents.size(), 1u);
    EXPECT_EQ(controller->recentEvents.back().name, "seeTarget");
    EXPECT_TRUE(controller->lastTaunter.isNull()) << "a stale unit says nothing";
    // Nothing without a unit to deliver for.
    deliverToBrainController(EntityHandle{7, 9}, event);
    EXPECT_EQ(controller->recentEvents.size(), 1u);
    EntityHandle handle = controller->getHandle();
    // The test registered this controller itself, so it also queues the deletion and flushes it at
    // once.
    world->queueEntityDeletion(handle);
    world->flushDeletedEntities();
}

}  // namespace

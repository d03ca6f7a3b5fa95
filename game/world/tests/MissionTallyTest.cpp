/*
 * Checks that events tallied without naming a World count in the current one, print with wording
 * that fits each count, and return to zero when that World is reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/world/MissionTally.h"
#include "game/world/tests/WorldFixture.h"

namespace {

TEST(MissionTallyTest, countsIntoTheCurrentWorldNamesEveryEventAndStartsAgainWithTheWorld) {
    worldtest::ScopedWorld world;
    for (int i = 0; i < 3; ++i) tallyMissionEvent(MissionEvent::Shot);
    tallyMissionEvent(MissionEvent::DoorOpened);
    tallyMissionEvent(MissionEvent::PathStep);
    EXPECT_EQ(world->tally.count(MissionEvent::Shot), 3);
    EXPECT_EQ(world->tally.count(MissionEvent::Hit), 0);
    // A count of 1 takes the singular, 0 and 3 the plural.
    EXPECT_EQ(std::string(world->tally.text().c_str()),
              "3 shots, 0 hits, 0 deaths, 1 door opened, 0 traps set off, 0 traps found, 0 paths planned, "
              "1 step along a path");
    world->reset();
    EXPECT_EQ(world->tally.count(MissionEvent::Shot), 0) << "a mission loaded afresh counts from nothing";
}

}  // namespace

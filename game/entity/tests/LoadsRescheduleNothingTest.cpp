// A saved game's load restores each entity's schedule as it was saved; only a
// mission's start sets a first think. Radiation pulses and sneak checks.

#include <gtest/gtest.h>

#include <functional>

#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/CaptureItem.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/Radiation.h"
#include "game/entity/unusable/Sneak.h"
#include "game/world/MissionFile.h"

namespace {

// Checks that restoring an entity keeps what the save held, while a mission's start sets it anew.
// The first test compares startRestored, run under the loading flags, with a plain start for two
// kinds of entity. The second carries an object away from home, saves and loads the World, and
// sends the object back.
class LoadsRescheduleNothingTest : public persisttest::PersistTest {};

TEST_F(LoadsRescheduleNothingTest, aLoadedZoneOrWatcherKeepsItsNextThinkAndAMissionStartsSoon) {
    const std::vector<std::pair<const char*, std::function<Entity*()>>> kinds = {
        {"Radiation", [] { return Radiation::createRegistered(); }},
        {"Sneak", [] { return Sneak::createRegistered(); }},
    };
    for (const auto& [name, make] : kinds) {
        SCOPED_TRACE(name);
        world->gameClock = 7100;
        Entity* loaded = make();
        loaded->nextGameThink = 15070;
        {
            // Both scopes end before the placed entity is started below, so that one starts as in
            // a mission.
            const entityfiles::FlagScope loading(saveGameMode, true);
            const WorldStateReadScope reading;
            loaded->startRestored();
        }
        EXPECT_EQ(loaded->nextGameThink, 15070) << "the pulse or check stays where the save had it";
        Entity* placed = make();
        placed->nextGameThink = 15070;
        placed->start();
        // The clock stands at 7100, so the next tick is 7101 and the 15070 set before the start is
        // replaced.
        EXPECT_EQ(placed->nextGameThink, 7101) << "a mission's entity thinks on the next tick";
    }
}

TEST_F(LoadsRescheduleNothingTest, aCaptureObjectCarriedAwayKeepsItsHomeThroughASavedGame) {
    CaptureItem* flag = CaptureItem::createRegistered();
    flag->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
    flag->start();
    // Kept because the load brings the object back under the same handle; the old pointer is not
    // used after it.
    const EntityHandle handle = flag->getHandle();
    // Carried off by someone when the game is saved.
    flag->setWorldPosition(Vector3(30.0f, 0.0f, 12.0f));
    const std::string bytes = persisttest::savedGameBytes(*world);
    const Random random = world->getRandom();
    persisttest::loadSavedGame(*world, bytes, world->tickCount, world->gameClock, random);
    auto* back = dynamic_cast<CaptureItem*>(liveEntity(handle));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->worldPosition(), Vector3(30.0f, 0.0f, 12.0f));
    // The home was set by start, before the object was moved, so it has to come out of the save.
    back->restorePosition();
    EXPECT_EQ(back->worldPosition(), Vector3(10.0f, 0.0f, 10.0f)) << "sent home, it goes where the mission had it";
}

}  // namespace

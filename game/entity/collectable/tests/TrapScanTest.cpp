// The scan of an armed pressure mine: found by sight, stepped on by a moving
// character, passed by one with the light-step perk, never set off by one
// standing still; the alert scan's longer reach.

#include <gtest/gtest.h>

#include "engine/math/Random.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/collectable/tests/ItemFixture.h"
#include "game/world/Player.h"

namespace {

using itemtest::ItemTest;
using itemtest::Wearer;

/// A character whose movement the test sets.
class Walker : public Wearer {
public:
    static Walker* make() {
        auto* walker = Entity::createOfClass<Walker>(Actor::classType(), true);
        if (walker != nullptr) {
            walker->createChildren();
            // Hit points above 0, so that the character counts as alive.
            walker->status.hitPoints = 20;
        }
        return walker;
    }
    bool isMoving() override { return moving; }
    bool canActInTurn() override { return true; }
    /// A player's character: no AI brain.
    bool hasBrain() override { return false; }
    // Really ends the movement, so a scan that stops the walker also keeps it from stepping on the
    // mine later; the count lets a test see that it was stopped.
    void stopMoving(bool) override {
        moving = false;
        ++stops;
    }
    bool moving = false;
    int stops = 0;
};

class TrapScanTest : public ItemTest {
protected:
    void SetUp() override {
        ItemTest::SetUp();
        // The tests use players 1 and 2, so the list needs at least three entries.
        if (world->players.size() < 3) world->players.resize(3);
        // A fixed current time: a last alert at 0 then lies 100 in the past, and one at this value
        // has only just happened.
        world->nextTickTime = 100.0f;
    }
    static void place(Entity& entity, const Vector3& at) {
        entity.setWorldPosition(at);
        entity.farCorner = entity.position + Integer3(4, 4, 4);
        entity.footprint = MapFootprint{1, 1, 1, 1};
        entity.updateMapCells();
    }
    Walker* walker(const Vector3& at, bool moving, bool running) {
        Walker* w = Walker::make();
        w->playerIndex = 1;
        w->moving = moving;
        w->running = running ? 1 : 0;
        w->sheet.current.stats.setByName(String("perception"), 6);
        place(*w, at);
        // The squad list holds handles that outlive a removed walker, which is why the loops below
        // clear it at the start of each round.
        world->players[1].squad.push_back(w->getHandle());
        return w;
    }
    /// A hidden armed mine of player 2 at (20, 0, 20); alert false: the last alert was just now.
    Trap* mine(bool alert) {
        Trap* trap = Trap::createRegistered();
        trap->itemType = String("Pressure Mine");
        trap->damageRadius = 0.0f;
        place(*trap, Vector3(20.0f, 0.0f, 20.0f));
        trap->arm(EntityHandle(), EntityHandle(), true);
        // Set after arming, which was given no layer; player 2 makes the mine foreign to the
        // walkers of player 1.
        trap->playerIndex = 2;
        trap->lastAlertTime = alert ? 0.0f : world->nextTickTime;
        return trap;
    }
};

TEST_F(TrapScanTest, contactScansFollowMovementAndRunning) {
    struct Case {
        const char* name;
        bool moving, running;
        bool armedAfter, hiddenAfter;
    } cases[] = {
        {"standing still: found, never set off", false, false, true, false},
        {"walking: found first, so not stepped on in this scan", true, false, true, false},
        {"running: no sight test, set off on contact", true, true, false, false},
    };
    for (const Case& c : cases) {
        // Drops the previous round's walker, so the new mine scans for its own visitor only.
        world->players[1].squad.clear();
        Trap* trap = mine(false);
        Walker* w = walker(Vector3(20.0f, 0.0f, 20.0f), c.moving, c.running);
        trap->think();
        EXPECT_EQ(trap->isArmed(), c.armedAfter) << c.name;
        if (c.armedAfter) {
            // Checked only while the mine is armed, since after an explosion the flag has no
            // meaning for the test.
            EXPECT_EQ(trap->trapHidden, c.hiddenAfter) << c.name;
            // A mine that has not gone off schedules its next scan a quarter of a second on.
            EXPECT_EQ(trap->nextEngineThink, world->nextTickTime + 0.25f) << c.name;
        }
        // Being shown the mine halts a walker. A runner gets no sight test and so is not halted,
        // and one standing still has no movement to stop.
        EXPECT_EQ(w->stops, c.moving && !c.running ? 1 : 0) << c.name;
        // Removed at once instead of at the next flush, so it cannot still be on the map in the
        // following round.
        w->removeNow(String("test"));
    }
}

TEST_F(TrapScanTest, aVisibleMineGoesOffUnderAWalkerButAStandingOneNever) {
    Trap* trap = mine(false);
    // Already visible, so there is no discovery that could stop the walker first; movement alone
    // decides between the two scans.
    trap->trapHidden = false;
    Walker* w = walker(Vector3(20.0f, 0.0f, 20.0f), false, false);
    trap->think();
    EXPECT_TRUE(trap->isArmed());
    w->moving = true;
    trap->think();
    EXPECT_FALSE(trap->isArmed());
}

TEST_F(TrapScanTest, theLightStepPerkPassesFourTimesInFive) {
    int passed = 0;
    for (std::uint32_t i = 1; i <= 30; ++i) {
        world->players[1].squad.clear();
        Trap* trap = mine(false);
        // A visible mine and a running visitor leave the perk as the only thing that can prevent
        // the explosion, and its draw as the first one.
        trap->trapHidden = false;
        Walker* w = walker(Vector3(20.0f, 0.0f, 20.0f), true, true);
        w->sheet.current.perks[58] = 1;
        const std::uint32_t seed = i * 2654435761u;
        world->getRandom().seed = seed;
        // Repeats that draw: r above 0.2 passes, which is four times in five.
        const float r = static_cast<float>(Random(seed).next()) / 32767.0f;
        trap->think();
        EXPECT_EQ(trap->isArmed(), r > 0.2f) << "r " << r;
        passed += trap->isArmed() ? 1 : 0;
        w->removeNow(String("test"));
    }
    // About 24 of the 30 should pass; asking for more than half leaves room for the fixed seeds.
    EXPECT_GT(passed, 15);
}

TEST_F(TrapScanTest, onlyAnAlertScanFindsAMineFiveUnitsAway) {
    for (const bool alert : {false, true}) {
        world->players[1].squad.clear();
        Trap* trap = mine(alert);
        // 5 units away and standing still: too far for a contact scan, and no danger of setting
        // the mine off when it is found.
        Walker* w = walker(Vector3(25.0f, 0.0f, 20.0f), false, false);
        trap->think();
        // Only the alert scan uncovers the mine; the other leaves it hidden.
        EXPECT_EQ(trap->trapHidden, !alert) << "alert " << alert;
        EXPECT_TRUE(trap->isArmed());
        w->removeNow(String("test"));
    }
}

}  // namespace

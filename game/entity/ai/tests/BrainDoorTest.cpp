// A brain works real doors: the one in its path when it is closed, unlocked and
// in reach, and the one near a way point whose action opens or closes it.

#include <gtest/gtest.h>

#include "game/entity/actor/Actor.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/usable/Door.h"
#include "game/world/Player.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

// A real Actor with two changes: sight never fails, and each stop order is counted before it takes
// effect. Movement and item use stay the Actor's own, so a door is opened through the same code as
// in play.
class Walker : public Actor {
public:
    // The walker is created under Actor's class type, as the test type has none of its own. It is
    // not on the map yet; the fixture's walker() places it.
    static Walker* make() {
        auto* walker = Entity::createOfClass<Walker>(Actor::classType(), true);
        walker->createChildren();
        walker->status.hitPoints = 10;
        return walker;
    }
    bool lineOfSightTo(EntityHandle) override { return true; }
    // The count goes up first and the call is passed on, so the walker still stops for real while
    // a test can check how often it was told to.
    void stopMoving(bool full) override {
        ++stops;
        Actor::stopMoving(full);
    }
    int stops = 0;
};

/// What a way point names as its action.
class Post : public Entity {
public:
    String getWaypointAction() override { return action; }
    String action;
};

class BrainDoorTest : public itemtest::ActorItemsTest {
protected:
    // The base SetUp runs first because the lines after it use its world. A failed assertion on
    // the controller ends SetUp, and the test body is then skipped, so tests can use the pointer
    // unchecked.
    void SetUp() override {
        ActorItemsTest::SetUp();
        worldtest::makePlayers(*world, 3, {1});
        world->players[1].setControlType(Player::Computer);
        controller = dynamic_cast<Controller*>(world->players[1].controller.resolve());
        ASSERT_NE(controller, nullptr);
    }
    /// A closed door 2 x 3 world units wide, half a unit deep, its corner at (10, 0, 10).
    Door* door() {
        Door* d = Door::createRegistered();
        d->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
        // Map cells are a quarter of a world unit: 10.0 becomes cell 40, and the extent of 8 x 12
        // x 2 cells gives 2 x 3 x 0.5 units. Both corners must be set before updateMapCells files
        // the door under them.
        d->position = Integer3(40, 0, 40);
        d->farCorner = d->position + Integer3(8, 12, 2);
        d->updateMapCells();
        d->start();
        return d;
    }
    /// A character of the computer side with its brain.
    Walker* walker(const Vector3& at) {
        Walker* w = Walker::make();
        place(w, at);
        w->updateMapCells();
        w->playerIndex = 1;
        world->players[1].squad.push_back(w->getHandle());
        BaseAI* brain = BaseAI::createRegistered();
        // The link is made in both directions, since the brain finds its body through attached and
        // brainOf() goes the other way, from body to brain.
        brain->attached = w->getHandle();
        w->attached = brain->getHandle();
        brain->controller = controller->getHandle();
        return w;
    }
    // Gives null when nothing is attached or the attached entity is not a BaseAI; walker() sets
    // the link for all bodies used here.
    static BaseAI* brainOf(Walker* w) { return dynamic_cast<BaseAI*>(w->attached.resolve()); }

    Controller* controller = nullptr;
};

TEST_F(BrainDoorTest, aBlockedPathOpensOnlyAClosedUnlockedDoorInReach) {
    // The door fills z from 10.0 to 10.5, so a walker at 9.5 stands half a unit from it and one at
    // 14.0 is 3.5 units away. Each refused row differs from the first in one condition, which ties
    // the refusal to that condition.
    const struct {
        const char* name;
        Vector3 at;
        bool locked, opened, aDoor;
        bool answer, opensIt;
    } cases[] = {
        {"closed, in reach", Vector3(10.0f, 0.0f, 9.5f), false, false, true, true, true},
        {"locked", Vector3(10.0f, 0.0f, 9.5f), true, false, true, false, false},
        {"already open", Vector3(10.0f, 0.0f, 9.5f), false, true, true, false, false},
        {"out of reach", Vector3(10.0f, 0.0f, 14.0f), false, false, true, false, false},
        {"not a door", Vector3(10.0f, 0.0f, 9.5f), false, false, false, false, false},
    };
    for (const auto& c : cases) {
        Door* d = door();
        d->lockable = true;
        d->setLocked(c.locked);
        if (c.opened) d->setActive(true);
        // Read after the row's setup, so a refused use is compared with the state the door really
        // had: shut in the locked row, open in the row that opened it.
        const bool wasOpen = d->isOpen();
        Walker* w = walker(c.at);
        // In the last row the blocker is a second walker while a usable door still stands in
        // reach. The door has to stay shut, which shows that the brain acts on the entity it is
        // given.
        Entity* in = c.aDoor ? static_cast<Entity*>(d) : static_cast<Entity*>(walker(Vector3(10.0f, 0.0f, 9.0f)));
        BaseAI* brain = brainOf(w);
        EXPECT_EQ(brain->onPathBlocked(in), c.answer) << c.name;
        EXPECT_EQ(brain->blockObject, in->getHandle()) << c.name << ": the blocker is remembered";
        EXPECT_EQ(d->isOpen(), c.opensIt ? true : wasOpen) << c.name;
        EXPECT_EQ(w->stops, c.opensIt ? 1 : 0) << c.name << ": the walker stops only after a use that worked";
    }
    // A null blocker is a valid call and answers false.
    EXPECT_FALSE(brainOf(walker(Vector3(20.0f, 0.0f, 20.0f)))->onPathBlocked(nullptr));
}

TEST_F(BrainDoorTest, aWaypointActionOpensOrClosesTheDoorNearby) {
    // One post serves all rows: its node is added once, each walker is pointed at index 0, and
    // only the action text changes.
    Post* post = static_cast<Post*>(Entity::setUpNewEntity(new Post(), Entity::classType(), true));
    controller->nodes.push_back(WaypointNode{Vector3(), Vector3(), {-1}, post->getHandle()});
    const struct {
        const char* name;
        const char* action;
        bool opened, locked;
        bool openAfter;
    } cases[] = {
        {"open a closed door", "Open Door", false, false, true},
        {"a locked door stays shut", "Open Door", false, true, false},
        {"an open door stays open", "Open Door", true, false, true},
        {"close an open door", "Close Door", true, false, false},
        {"a closed door stays closed", "Close Door", false, false, false},
    };
    for (const auto& c : cases) {
        Door* d = door();
        // The door is opened before the lock is set. No row asks for both, so the lock only ever
        // meets a shut door.
        if (c.opened) d->setActive(true);
        d->lockable = true;
        d->setLocked(c.locked);
        Walker* w = walker(Vector3(10.0f, 0.0f, 9.5f));
        w->setWaypointIndex(0);
        post->action = String(c.action);
        // Created after the row's setup, so only warnings from the way point action are counted.
        // Refusing a locked door or finding nothing to do must stay silent too.
        testsupport::WarningCapture warnings;
        brainOf(w)->performWaypointAction(true);
        EXPECT_EQ(d->isOpen(), c.openAfter) << c.name;
        EXPECT_EQ(warnings.count(), 0u) << c.name;
        // The brain is not told which door to use and looks for one nearby, so a door left from an
        // earlier row could be picked instead of this row's.
        d->remove();
        w->remove();
    }
}

}  // namespace

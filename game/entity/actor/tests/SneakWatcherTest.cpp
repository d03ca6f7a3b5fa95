// The sneak watcher: the sneaker's own limits (no skill, running), each
// observer's score (distance, facing, perception, multiplayer), sleeping,
// burrowed and alerted observers, who counts as an observer, the event the
// noticing side's controller hears, and a watcher started by a sneaking
// character in a running World.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/entity/EntityLookup.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/ai/BaseAI.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/unusable/Sneak.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"

namespace {

using worldtest::TestUnit;

/// An observer whose sight, action and consciousness the test sets.
class Observer : public TestUnit {
public:
    bool lineOfSightTo(EntityHandle) override { return sight; }
    String getCurrentAction() override { return action; }
    bool isUnconscious() override { return unconscious; }
    bool sight = true;
    String action;
    bool unconscious = false;
};

class SneakWatcherTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        previousLight = Entity::lightIndexSource;
        Entity::lightIndexSource = [](Entity&) { return 1.0f; };
        worldtest::makePlayers(*world, 4);
        world->resetRelations();
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        sneaker = Actor::createRegistered();
        sneaker->playerIndex = 1;
        sneaker->status.hitPoints = 10;
        sneaker->posture = actornames::kStand;
        at(Vector3(50.0f, 1.0f, 50.0f));
        sneaker->sheet.current.skills[Skills::Sneak] = 50;
        // Walking: not one of the idle actions.
        sneaker->currentAction = String("Walk");
        watcher = Sneak::createRegistered();
        watcher->setTargetHandle(sneaker->getHandle());
    }
    void TearDown() override {
        Entity::lightIndexSource = previousLight;
        PersistTest::TearDown();
    }
    /// The sneaker at a point, with a 2 x 2 map-unit footprint (its point is pulled 0.25 to an observer).
    void at(const Vector3& p) {
        sneaker->setWorldPosition(p);
        sneaker->position = Integer3(static_cast<std::int32_t>(p.x * 4) - 1, static_cast<std::int32_t>(p.y * 4),
                                     static_cast<std::int32_t>(p.z * 4) - 1);
        sneaker->farCorner = sneaker->position + Integer3(2, 9, 2);
    }
    /// An observer of perception 5 at the sneaker's position moved dz along z.
    Observer* observer(float dz, int player = 2, std::int32_t perception = 5) {
        auto* unit = new Observer();
        unit->initDefaults();
        EXPECT_TRUE(world->registerEntity(unit));
        moveTo(*unit, sneaker->worldPosition() + Vector3(0.0f, 0.0f, dz));
        unit->setPerception(perception);
        worldtest::give(*world, unit, player);
        return unit;
    }
    /// Files the unit on the map (the nearby query takes only bound units), a 1 x 4 x 1 box at the point.
    static void moveTo(Entity& unit, const Vector3& p) {
        unit.setWorldPosition(p);
        unit.position = Integer3(static_cast<std::int32_t>(p.x * 4.0f), static_cast<std::int32_t>(p.y * 4.0f),
                                 static_cast<std::int32_t>(p.z * 4.0f));
        unit.farCorner = unit.position + Integer3(1, 4, 1);
        unit.updateScreenExtents();
        unit.updateMapCells();
    }
    /// Gives the observer a brain commanded by its player's controller, facing +z.
    BaseAI* brainFor(Entity& unit) {
        BaseAI* brain = BaseAI::createRegistered();
        brain->attached = unit.getHandle();
        unit.attached = brain->getHandle();
        Player& owner = world->players[static_cast<std::size_t>(unit.playerIndex)];
        if (liveEntity(owner.controller) == nullptr) {
            Controller* c = Controller::createRegistered();
            c->playerIndex = unit.playerIndex;
            owner.controller = c->getHandle();
        }
        brain->setCurrentTarget(owner.controller);
        return brain;
    }
    /// Turned to face along the direction (x, z).
    static void face(Entity& unit, float x, float z) {
        const Vector3 forward = Vector3(x, 0.0f, z).normalised();
        unit.orientation = Matrix3(Vector3(forward.z, 0.0f, -forward.x), Vector3(0.0f, 1.0f, 0.0f), forward);
    }

    float (*previousLight)(Entity&) = nullptr;
    Actor* sneaker = nullptr;
    Sneak* watcher = nullptr;
};

// With skill 50, light 1.0 and perception 5, a standing walker is noticed
// where the effective distance is below (5 + 4) x 3 x 80 / 150 = 14.4.

TEST_F(SneakWatcherTest, theScoreAgainstTheEffectiveDistanceDecides) {
    const struct {
        const char* name;
        float distance;
        int player;
        bool multiplayer;
        const char* posture;
        const char* action;
        bool hidden;
    } cases[] = {
        {"within the score", 14.6f, 2, false, "Stand", "Walk", false},
        {"beyond it", 14.7f, 2, false, "Stand", "Walk", true},
        {"another player watches too", 14.0f, 3, false, "Stand", "Walk", false},
        {"the sneaker's own side does not", 2.0f, 1, false, "Stand", "Walk", true},
        {"multiplayer doubles every score", 29.0f, 2, true, "Stand", "Walk", false},
        {"multiplayer, beyond twice", 29.1f, 2, true, "Stand", "Walk", true},
        {"crouching counts 0.8", 11.8f, 2, false, "Crouch", "Walk", true},
        {"crouching, within", 11.7f, 2, false, "Crouch", "Walk", false},
        {"prone counts 0.6", 8.95f, 2, false, "Prone", "Walk", true},
        {"prone, within", 8.8f, 2, false, "Prone", "Walk", false},
        {"standing idle counts 1.5", 21.8f, 2, false, "Stand", "Breathe", false},
        {"standing idle, beyond", 21.9f, 2, false, "Stand", "", true},
        {"nobody within 60", 60.5f, 2, true, "Stand", "Breathe", true},
    };
    for (const auto& c : cases) {
        for (Player& player : world->players) player.squad.clear();
        world->multiplayer = c.multiplayer ? 1 : 0;
        sneaker->posture = String(c.posture);
        sneaker->currentAction = String(c.action);
        observer(c.distance, c.player);
        EXPECT_EQ(watcher->checkHidden(), c.hidden) << c.name;
    }
}

TEST_F(SneakWatcherTest, withoutSkillOrRunningWithoutThePerkTheSneakerIsRevealedWhoeverIsAround) {
    EXPECT_TRUE(watcher->checkHidden()) << "nobody around";
    sneaker->currentAction = String("Run");
    EXPECT_FALSE(watcher->checkHidden());
    sneaker->sheet.current.perks[13] = 1;
    EXPECT_TRUE(watcher->checkHidden()) << "the perk lets it run";
    sneaker->sheet.current.skills[Skills::Sneak] = 0;
    EXPECT_FALSE(watcher->checkHidden());

    sneaker->sneakLink = watcher->getHandle();
    ASSERT_TRUE(sneaker->isSneaking());
    watcher->start();
    EXPECT_EQ(static_cast<std::int64_t>(watcher->nextGameThink), world->gameClock + 1);
    const EntityHandle handle = watcher->getHandle();
    world->gameClock += 1;
    world->tick();
    EXPECT_EQ(liveEntity(handle), nullptr) << "revealed at the first check";
    EXPECT_FALSE(sneaker->isSneaking());
}

TEST_F(SneakWatcherTest, anObserverFacingAwayScoresNothingAndSideOnScoresLess) {
    Observer* o = observer(3.0f);
    brainFor(*o);
    face(*o, 0.0f, 1.0f);
    EXPECT_TRUE(watcher->checkHidden()) << "180 degrees: facing 0";
    world->multiplayer = 1;
    EXPECT_TRUE(watcher->checkHidden()) << "twice nothing is nothing";
    world->multiplayer = 0;
    face(*o, 0.0f, -1.0f);
    EXPECT_FALSE(watcher->checkHidden()) << "facing the sneaker";
    // Side on (90 degrees): 1 - 30/120 = 0.75 of 14.4 is 10.8.
    for (Player& player : world->players) player.squad.clear();
    Observer* side = observer(11.1f);
    brainFor(*side);
    face(*side, 1.0f, 0.0f);
    EXPECT_TRUE(watcher->checkHidden()) << "10.85 away";
    moveTo(*side, sneaker->worldPosition() + Vector3(0.0f, 0.0f, 10.9f));
    EXPECT_FALSE(watcher->checkHidden()) << "10.65 away";
}

TEST_F(SneakWatcherTest, sleepingUnconsciousBlindAndBurrowedObserversAndKeenEyes) {
    Observer* o = observer(5.0f);
    BaseAI* brain = brainFor(*o);
    face(*o, 0.0f, -1.0f);
    brain->sleeping = true;
    EXPECT_TRUE(watcher->checkHidden()) << "asleep";
    brain->sleeping = false;
    o->unconscious = true;
    EXPECT_TRUE(watcher->checkHidden()) << "unconscious";
    o->unconscious = false;
    o->sight = false;
    EXPECT_TRUE(watcher->checkHidden()) << "out of sight, even within its close-by reach of 6";
    o->sight = true;
    o->action = String("Burrowed");
    EXPECT_FALSE(watcher->checkHidden()) << "burrowed, within 10";

    for (Player& player : world->players) player.squad.clear();
    Observer* far = observer(14.0f, 2, 4);
    far->action = String("Burrowed");
    far->attributes.perks[93] = 1;
    EXPECT_TRUE(watcher->checkHidden()) << "burrowed beyond 10 notices nothing";
    far->action = String();
    // Perception 4 x 1.25 = 5 scores 14.4 again.
    EXPECT_FALSE(watcher->checkHidden());
    far->attributes.perks[93] = 0;
    EXPECT_TRUE(watcher->checkHidden()) << "perception 4 scores 12.8";
}

TEST_F(SneakWatcherTest, anAlertedBrainHuntingTheSneakerRevealsItWithoutSightOrScore) {
    Observer* o = observer(55.0f);
    BaseAI* brain = brainFor(*o);
    face(*o, 0.0f, 1.0f);
    o->sight = false;
    EXPECT_TRUE(watcher->checkHidden());
    brain->currentTarget = sneaker->getHandle();
    EXPECT_TRUE(watcher->checkHidden()) << "not alerted";
    brain->highestDesire = 0.9f;
    EXPECT_FALSE(watcher->checkHidden());
    brain->currentTarget = EntityHandle();
    EXPECT_TRUE(watcher->checkHidden()) << "alerted, but by someone else";
}

TEST_F(SneakWatcherTest, theNoticingSidesControllerHearsTheSneakerAndTheSneakersBrainIsTold) {
    Observer* o = observer(5.0f);
    BaseAI* brain = brainFor(*o);
    face(*o, 0.0f, -1.0f);
    auto* controller = static_cast<Controller*>(liveEntity(world->players[2].controller));
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(watcher->checkHidden());
    EXPECT_EQ(controller->lastEventName, "hearCombat");
    EXPECT_EQ(controller->lastEventReporter, o->getHandle());
    EXPECT_EQ(controller->lastEventSource, sneaker->getHandle());
    (void)brain;

    watcher->nextGameThink = world->gameClock;
    watcher->onTimer();
    EXPECT_EQ(liveEntity(watcher->getHandle()), nullptr) << "removed";
    EXPECT_EQ(static_cast<std::int64_t>(watcher->nextGameThink), 0);
}

TEST_F(SneakWatcherTest, anObserverAtTheOriginMeasuresItsDistanceLikeAnyOther) {
    at(Vector3(10.0f, 0.0f, 10.0f));
    // Perception 1 scores (1 + 4) x 3 x 80 / 150 = 8; the sneaker stands 14.1 away.
    auto* o = new Observer();
    o->initDefaults();
    ASSERT_TRUE(world->registerEntity(o));
    moveTo(*o, Vector3());
    o->setPerception(1);
    worldtest::give(*world, o, 2);
    EXPECT_TRUE(watcher->checkHidden());
    o->setPerception(10);
    EXPECT_FALSE(watcher->checkHidden()) << "perception 10 scores 22.4";
}

TEST_F(SneakWatcherTest, aSneakingCharacterIsWatchedThroughWorldTicksUntilSomeoneNotices) {
    watcher->remove();
    world->flushDeletedEntities();
    sneaker->setSneaking(true);
    ASSERT_TRUE(sneaker->isSneaking());
    auto run = [&](std::int64_t ms) {
        for (std::int64_t t = 0; t < ms; t += 100) {
            world->gameClock += 100;
            world->tick();
        }
    };
    run(12000);
    EXPECT_TRUE(sneaker->isSneaking()) << "nobody around";
    Observer* o = observer(30.0f);
    run(6000);
    EXPECT_TRUE(sneaker->isSneaking()) << "too far to notice";
    moveTo(*o, sneaker->worldPosition() + Vector3(0.0f, 0.0f, 10.0f));
    run(6000);
    EXPECT_FALSE(sneaker->isSneaking()) << "noticed within five seconds";
}

}  // namespace

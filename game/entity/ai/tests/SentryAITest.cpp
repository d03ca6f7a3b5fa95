// The sentry brain between test doubles: a squad member of a human player,
// hostiles of another player, a gun whose answers the test sets and a game
// window that records alerts and view moves. The hit estimate is scripted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/ai/SentryAI.h"
#include "game/entity/ai/tests/BrainFixture.h"
#include "game/entity/ai/tests/StreamBytes.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/MissionFile.h"

namespace {

using braintest::Body;
using braintest::estimateOf;

// Passed as the second argument of estimateOf. With this bit set the sentry turns towards a user
// target and gives up its think for another one.
constexpr std::uint16_t kOutOfArc = 0x10;
// With this bit the sentry tries a reload from the inventory before it may fire. Combined with
// 0x40 it refuses without trying one.
constexpr std::uint16_t kNothingLoaded = 0x08;

/// A character whose turn, overwatch, hands and inventory the test sets.
class Member : public Body {
public:
    // Unlike Hostile::create, this adds nothing to the player's squad; a test ties the member to
    // the sentry by handle instead.
    static Member* create(std::int32_t player, const Vector3& at) {
        auto* m = static_cast<Member*>(Entity::setUpNewEntity(new Member(), Entity::classType(), true));
        m->playerIndex = player;
        m->place(at);
        m->sheet.stats[Stats::Perception] = 6;
        return m;
    }
    bool canActInTurn() override { return ownTurn; }
    bool isOnOverwatch() override { return overwatch; }
    bool isKnockedDown() override { return knockedDown; }
    String getCurrentAction() override { return String(action.c_str()); }
    // Only records the order. The member stays where it is, so the reason for moving persists from
    // one think to the next.
    void moveTo(const Vector3& destination, std::int32_t) override { moves.push_back(destination); }
    // The mask keeps any hand number inside the two slots: 2 reads slot 0 and -1 reads slot 1.
    EntityHandle getHandItem(std::int32_t hand) override { return hands[hand & 1]; }
    EntityHandle getActiveHandItem() override { return hands[activeHand]; }
    std::int32_t getCurrentHand() override { return activeHand; }
    // Flips between the two hands whatever hand is asked for, so an even number of swaps ends on
    // the starting hand. The counter tells a swap that was undone from no swap at all.
    ActionResult swapHands(std::int32_t) override {
        ++swaps;
        activeHand ^= 1;
        return withCode(0);
    }
    ActionResult checkItemAllowed(EntityHandle, std::int32_t) override { return withCode(allowedCode); }
    EntityHandle getInventoryHandle() override { return bag; }
    // Notes the request and answers with the code the test chose. No ammunition leaves the bag, so
    // the same item can be offered again in the next case.
    ActionResult reloadWith(EntityHandle ammo, std::int32_t hand) override {
        reloaded.push_back({ammo, hand});
        return withCode(reloadCode);
    }
    // Target and location go into two lists that grow together, unless a test clears just one of
    // them.
    HitChance attackEntity(EntityHandle target, std::int32_t location) override {
        attacks.push_back(target);
        locations.push_back(location);
        return shot;
    }
    bool ownTurn = true;
    bool overwatch = false;
    bool knockedDown = false;
    std::string action = "Stand";
    // Null handles until a test arms them; SetUp fills slot 0 only.
    EntityHandle hands[2];
    std::int32_t activeHand = 0;
    std::int32_t allowedCode = 0;
    EntityHandle bag;
    std::vector<Vector3> moves;
    std::vector<std::pair<EntityHandle, std::int32_t>> reloaded;
    std::vector<std::int32_t> locations;
};

/// A gun or a mounted vehicle weapon.
class Weapon : public Entity {
public:
    static Weapon* create() {
        return static_cast<Weapon*>(Entity::setUpNewEntity(new Weapon(), Entity::classType(), true));
    }
    bool isWeapon() override { return true; }
    float getRange(EntityHandle) override { return range; }
    bool isTargetedShot(EntityHandle) override { return targeted; }
    bool isVehicleWeapon() override { return mounted; }
    // Takes the first item whatever it is, so any entity placed in the bag serves as ammunition.
    // An empty bag gives a null handle, which scripts having nothing to reload with.
    EntityHandle findAmmo(const EntityHandleList& items) override {
        return items.empty() ? EntityHandle() : items.front();
    }
    // Kept apart from the member's own list, so a test can tell whether the mounted gun or its
    // gunner took the shot.
    HitChance attackEntity(EntityHandle target, std::int32_t location) override {
        attacks.push_back({target, location});
        return HitChance();
    }
    // Reaches past the 20 units between member and hostile in SetUp, so by default no move is
    // needed before a shot.
    float range = 30.0f;
    bool targeted = false;
    bool mounted = false;
    std::vector<std::pair<EntityHandle, std::int32_t>> attacks;
};

/// An inventory holder.
class Bag : public Entity {
public:
    static Bag* create() { return static_cast<Bag*>(Entity::setUpNewEntity(new Bag(), Entity::classType(), true)); }
    EntityHandleList getInventory(bool) override { return items; }
    EntityHandleList items;
};

/// A hostile that is a pop-up turret or a vehicle.
class Hostile : public Body {
public:
    // The player number must already be an index into the world's players, so SetUp resizes them
    // first. The handle stays in the squad after a test sets alive to false; from then on that
    // flag is what keeps the hostile from being acquired.
    static Hostile* create(std::int32_t player, const Vector3& at) {
        auto* h = static_cast<Hostile*>(Entity::setUpNewEntity(new Hostile(), Entity::classType(), true));
        h->playerIndex = player;
        h->place(at);
        // The search for hostiles walks the players' squads.
        theWorld->players[static_cast<std::size_t>(player)].squad.push_back(h->getHandle());
        return h;
    }
    // One flag answers both isActor and isVehicle, so a hostile is exactly one of the two.
    bool isActor() override { return !vehicle; }
    // Tests set the flag after registration.
    bool isActorAnswerChangeable() override { return true; }
    bool isVehicle() override { return vehicle; }
    bool isVehicleEmpty() override { return empty; }
    bool isPopupTurret() override { return popup; }
    bool isActive() override { return active; }
    bool vehicle = false;
    bool empty = false;
    bool popup = false;
    bool active = true;
};

// Replaces estimateShot alone, so acquiring, turning, reloading and firing run the real SentryAI
// code on an estimate the test picks.
class ScriptedSentry : public SentryAI {
public:
    static ScriptedSentry* create() { return Entity::createOfClass<ScriptedSentry>(SentryAI::classType(), true); }
    HitChance estimateShot() override { return estimate; }
    // A chance of 60 with no flags set clears the default accuracy of 33, so a sentry fires unless
    // a test changes something.
    HitChance estimate = estimateOf(60, 0, 0);
};

class Window : public WorldHandler {
public:
    void onMemberAlert(Player* player, EntityHandle target, EntityHandle member) override {
        alerts.push_back({player, target, member});
    }
    bool isEntityOnScreen(Player*, EntityHandle) override { return onScreen; }
    void focusEntity(Player*, EntityHandle entity) override { focused.push_back(entity); }
    struct Alert {
        Player* player;
        EntityHandle target;
        EntityHandle member;
    };
    std::vector<Alert> alerts;
    std::vector<EntityHandle> focused;
    // While true, a shot on overwatch leaves the view alone; false makes the sentry focus the
    // firing member.
    bool onScreen = true;
};

class SentryAITest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before Hostile::create, which indexes this vector by player number.
        world->players.resize(3);
        for (std::int32_t i = 0; i < 3; ++i) world->players[static_cast<std::size_t>(i)].index = i;
        world->players[1].setControlType(Player::Human);
        world->players[2].info.team = 2;
        // Set in both directions, so neither player's relation to the other is left at its
        // default.
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        world->handler = &window;
        world->turnMode = 0;
        member = Member::create(1, Vector3(50.0f, 0.0f, 50.0f));
        hostile = Hostile::create(2, Vector3(50.0f, 0.0f, 70.0f));
        gun = Weapon::create();
        member->hands[0] = gun->getHandle();
        bag = Bag::create();
        member->bag = bag->getHandle();
        sentry = ScriptedSentry::create();
        // Sentry and member name each other through attached. A test that swaps in another member
        // only has to change the sentry's side.
        sentry->attached = member->getHandle();
        member->attached = sentry->getHandle();
        sentry->mode = SentryAI::kOn;
        // Well above zero, so an acquireTimer that a test sets to 0 lies in the past and the next
        // think looks for a target.
        world->nextTickTime = 10.0f;
    }
    // Members are destroyed in reverse order, so the window goes before the world. Clearing the
    // pointer here keeps the world from holding a handler that no longer exists while it is torn
    // down.
    void TearDown() override { world->handler = nullptr; }

    /// One think at the current time, then the clock moves a tick on.
    void think() {
        // Called directly, without waiting for nextEngineThink. The clock moves 0.05 afterwards,
        // so twenty calls cover one second.
        sentry->think();
        world->nextTickTime += 0.05f;
    }

    worldtest::ScopedWorld world;
    testsupport::WarningCapture warnings;
    Window window;
    Member* member = nullptr;
    Hostile* hostile = nullptr;
    Weapon* gun = nullptr;
    Bag* bag = nullptr;
    ScriptedSentry* sentry = nullptr;
};

TEST_F(SentryAITest, startsOffWithDefaultAimAndItsFirstThinkWithinASecond) {
    SentryAI* fresh = SentryAI::createRegistered();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getSentryMode(), 0);
    EXPECT_EQ(fresh->getSentryAccuracy(), 33);
    EXPECT_EQ(fresh->getSentryLocation(), 1);
    EXPECT_TRUE(fresh->currentTarget.isNull());
    // The span is half open: with the clock at 10, a first think at 10 is accepted and one at 11
    // is not.
    EXPECT_GE(static_cast<float>(fresh->nextEngineThink), world->nextTickTime);
    EXPECT_LT(static_cast<float>(fresh->nextEngineThink), world->nextTickTime + 1.0f);
}

TEST_F(SentryAITest, aSentryReadFromASavedGameDrawsNothingFromTheWorldsGenerator) {
    // Its stored think time comes with its record; a draw would move every later one.
    const entityfiles::FlagScope loading(saveGameMode, true);
    // Both scopes stay open to the end of the test, so the sentry below is created as if during
    // the reading of a saved game.
    const WorldStateReadScope reading;
    // An unchanged seed rules out even a single draw, whatever the drawn value would have been
    // used for.
    const auto before = world->getRandom().seed;
    ASSERT_NE(SentryAI::createRegistered(), nullptr);
    EXPECT_EQ(world->getRandom().seed, before);
}

TEST_F(SentryAITest, engagesByModeOverwatchAndTurn) {
    // Turn mode 0 is real time, where the sentry's mode decides. In modes 1 and 2 overwatch
    // decides instead, and only outside the actor's own turn: the off sentry fires in the third
    // case, while the one that is on stays quiet in the last.
    const struct {
        const char* name;
        std::int32_t mode;
        bool overwatch;
        std::int32_t turnMode;
        bool ownTurn;
        bool shoots;
    } cases[] = {
        {"off in real time", 0, false, 0, true, false},
        {"on in real time", 2, false, 0, true, true},
        {"off but on overwatch engages", 0, true, 1, false, true},
        {"scout on overwatch engages", 1, true, 2, false, true},
        {"nothing in the actor's own turn", 2, true, 1, true, false},
        {"nothing off overwatch in turn play", 2, false, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        member->attacks.clear();
        sentry->mode = c.mode;
        member->overwatch = c.overwatch;
        member->ownTurn = c.ownTurn;
        world->turnMode = c.turnMode;
        // Puts the next acquisition in the past, so this case searches at once and does not wait
        // out the interval begun by the case before it.
        sentry->acquireTimer = 0.0f;
        think();
        EXPECT_EQ(member->attacks.size(), c.shoots ? 1u : 0u);
        if (c.shoots && !member->attacks.empty()) {
            EXPECT_EQ(member->attacks[0], hostile->getHandle());
        }
        // Holds for the scout case as well: on overwatch a scout shoots and reports nothing.
        EXPECT_TRUE(window.alerts.empty());
    }
}

// Between two acquisitions the sentry keeps its target; a target that went
// out of its character's sight meanwhile (a foe walking off in the
// computer's turn) is not fired at, and is taken again once seen.
TEST_F(SentryAITest, aWatcherFiresOnlyAtATargetItStillSees) {
    const struct {
        const char* name;
        bool userTarget;
    } cases[] = {{"the nearest hostile", false}, {"the player's own target", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world->turnMode = 1;
        // Off, so overwatch alone is what lets the sentry fire here.
        sentry->mode = SentryAI::kOff;
        member->overwatch = true;
        member->ownTurn = false;
        member->sees = true;
        member->attacks.clear();
        sentry->acquireTimer = 0.0f;
        if (c.userTarget) sentry->setUserTarget(hostile->getHandle(), 0);
        think();
        ASSERT_EQ(member->attacks.size(), 1u) << "seen: fired at";
        member->sees = false;
        // Five thinks advance the clock by 0.25. That must stay short of the next acquisition, as
        // the check below confirms, or the test would not cover the time between two searches.
        for (int i = 0; i < 5; ++i) think();
        EXPECT_LT(world->nextTickTime, sentry->acquireTimer) << "still inside one acquisition";
        EXPECT_EQ(member->attacks.size(), 1u) << "out of sight: no shot";
        EXPECT_TRUE(sentry->currentTarget.isNull());
        member->sees = true;
        // Steps just past the timer so that the next think may acquire again.
        world->nextTickTime = sentry->acquireTimer + 0.1f;
        think();
        EXPECT_EQ(member->attacks.size(), 2u) << "seen again: fired at";
        // Keeps one case's targets, above all an ordered one, from reaching the next case.
        sentry->clearTargets();
    }
}

TEST_F(SentryAITest, aBusyOrMovingCharacterIsLeftAlone) {
    const struct {
        const char* name;
        // Lambdas without captures convert to a plain function pointer, which lets each row carry
        // its own change to the member.
        void (*set)(Member&);
    } cases[] = {
        {"knocked down", [](Member& m) { m.knockedDown = true; }},
        {"pending path", [](Member& m) { m.path = true; }},
        {"moving", [](Member& m) { m.moving = true; }},
        {"attacking", [](Member& m) { m.action = "Attack"; }},
        {"dead", [](Member& m) { m.alive = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new member for each case, because the states set below are not undone. The sentry is
        // attached to it anew, and the gun is shared by handle.
        Member* m = Member::create(1, Vector3(40.0f, 0.0f, 50.0f));
        m->hands[0] = gun->getHandle();
        sentry->attached = m->getHandle();
        c.set(*m);
        sentry->acquireTimer = 0.0f;
        think();
        EXPECT_TRUE(m->attacks.empty());
    }
}

TEST_F(SentryAITest, aScoutReportsAnUnhurtHostileAndFiresBackAtItsAttacker) {
    sentry->mode = SentryAI::kScout;
    think();
    ASSERT_EQ(window.alerts.size(), 1u);
    EXPECT_EQ(window.alerts[0].player, &world->players[1]);
    EXPECT_EQ(window.alerts[0].target, hostile->getHandle());
    EXPECT_EQ(window.alerts[0].member, member->getHandle());
    // The scout only reports: it neither shoots nor keeps the hostile as its target.
    EXPECT_TRUE(member->attacks.empty());
    EXPECT_TRUE(sentry->currentTarget.isNull());

    // Listing the hostile as an attacker is what changes the scout's answer from an alert to a
    // shot.
    sentry->addThreat(hostile->getHandle());
    EXPECT_EQ(static_cast<float>(sentry->nextEngineThink), world->nextTickTime) << "thinks at the next tick";
    world->nextTickTime += 1.0f;
    think();
    ASSERT_EQ(member->attacks.size(), 1u);
    EXPECT_EQ(member->attacks[0], hostile->getHandle());
    // Still the one alert from the first think; firing back adds none.
    EXPECT_EQ(window.alerts.size(), 1u);
}

TEST_F(SentryAITest, aUserTargetOutOfArcIsTurnedToWhileAnyOtherEndsTheThink) {
    sentry->estimate = estimateOf(60, kOutOfArc, 0);
    const Matrix3 before = member->orientation;
    think();
    EXPECT_TRUE(member->attacks.empty());
    EXPECT_EQ(member->orientation, before) << "another target out of arc ends the think";

    // Lies 20 units along x from the member at (50, 0, 50), so the direction to it is (1, 0, 0),
    // the facing expected below.
    Hostile* ordered = Hostile::create(2, Vector3(70.0f, 0.0f, 50.0f));
    sentry->setUserTarget(ordered->getHandle(), 0);
    world->nextTickTime += 1.0f;
    think();
    EXPECT_TRUE(member->attacks.empty());
    Matrix3 facing;
    facing.setLookAlong(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(member->orientation, facing);
    EXPECT_EQ(sentry->userTarget, ordered->getHandle()) << "kept";

    // The arc flag is gone, but a chance of 5 is far below the default accuracy of 33. The shot
    // can therefore only come from the rule that raises a user target's chance.
    sentry->estimate = estimateOf(5, 0, 0);
    think();
    ASSERT_EQ(member->attacks.size(), 1u) << "the user target's chance counts as 100";
    EXPECT_EQ(member->attacks[0], ordered->getHandle());
}

TEST_F(SentryAITest, aMountedWeaponTurnsAndShootsInsteadOfItsGunner) {
    gun->mounted = true;
    // On the line from the gunner to the hostile at z 70. The offset from the gun is (0, 0, 18),
    // which gives the facing (0, 0, 1).
    gun->setWorldPosition(Vector3(50.0f, 0.0f, 52.0f));
    sentry->estimate = estimateOf(60, kOutOfArc, 0);
    sentry->setUserTarget(hostile->getHandle(), 0);
    // Taken before the think, so the test can show that the gun turned and the gunner did not.
    const Matrix3 gunnerFacing = member->orientation;
    think();
    Matrix3 facing;
    facing.setLookAlong(Vector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(gun->orientation, facing);
    EXPECT_EQ(member->orientation, gunnerFacing);
    sentry->estimate = estimateOf(60, 0, 0);
    think();
    ASSERT_EQ(gun->attacks.size(), 1u);
    EXPECT_EQ(gun->attacks[0].first, hostile->getHandle());
    EXPECT_TRUE(member->attacks.empty());
}

TEST_F(SentryAITest, aShortRangeUserTargetGetsAtMostOneMoveOrderASecond) {
    // Far short of the 20 units to the hostile, so the sentry has to order a move and cannot
    // shoot.
    gun->range = 1.5f;
    sentry->setUserTarget(hostile->getHandle(), 0);
    for (int i = 0; i < 10; ++i) think();  // half a second
    ASSERT_EQ(member->moves.size(), 1u);
    EXPECT_EQ(member->moves[0], hostile->worldPosition());
    EXPECT_TRUE(member->attacks.empty());
    // That makes 22 thinks. The last runs 21 × 0.05 = 1.05 seconds after the first, just past the
    // one-second gap, so exactly one more order is due.
    for (int i = 0; i < 12; ++i) think();
    EXPECT_EQ(member->moves.size(), 2u);
}

TEST_F(SentryAITest, accuracyDecidesTheShotAndAboveAHundredNothingFires) {
    // A shot needs a chance of at least the accuracy: 50 passes 50, 49 does not, and accuracy 0
    // lets even a chance of 0 through. A user target counts as 100, so it passes an accuracy of
    // 100 despite an estimate of 95, while 101 stays out of its reach.
    const struct {
        std::int32_t accuracy;
        std::uint8_t chance;
        bool user;
        bool shoots;
    } cases[] = {
        {0, 1, false, true},   {0, 0, false, true},     {50, 49, false, false}, {50, 50, false, true},
        {100, 95, true, true}, {101, 95, false, false}, {101, 95, true, false},
    };
    for (const auto& c : cases) {
        // The chance is cast to int because a uint8_t would be streamed as a character and not as
        // a number.
        SCOPED_TRACE(testing::Message() << c.accuracy << " / " << int(c.chance) << (c.user ? " user" : ""));
        member->attacks.clear();
        // Has to come before setUserTarget below, or it would wipe the order just given.
        sentry->clearTargets();
        sentry->accuracy = c.accuracy;
        sentry->estimate = estimateOf(c.chance, 0, 0);
        if (c.user) sentry->setUserTarget(hostile->getHandle(), 0);
        sentry->acquireTimer = 0.0f;
        think();
        EXPECT_EQ(member->attacks.size(), c.shoots ? 1u : 0u);
    }
}

TEST_F(SentryAITest, switchedOffPopupTurretsAndEmptyVehiclesAreNeverAcquired) {
    // Takes the hostile from SetUp out of the search, so only the one made by each case can be
    // acquired.
    hostile->alive = false;
    const struct {
        const char* name;
        bool vehicle, empty, popup, active;
        bool acquired;
    } cases[] = {
        {"switched-off pop-up turret", false, false, true, false, false},
        {"switched-on pop-up turret", false, false, true, true, true},
        {"empty vehicle", true, true, false, true, false},
        {"occupied vehicle", true, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Hostile* h = Hostile::create(2, Vector3(60.0f, 0.0f, 50.0f));
        h->vehicle = c.vehicle;
        h->empty = c.empty;
        h->popup = c.popup;
        h->active = c.active;
        EXPECT_EQ(sentry->acquireTarget(), c.acquired);
        EXPECT_EQ(sentry->currentTarget, c.acquired ? h->getHandle() : EntityHandle());
        // It remains in the squad list, so without this the next case could acquire it in place of
        // its own hostile.
        h->alive = false;
    }
}

TEST_F(SentryAITest, aVehicleIsAcquiredOnlyWithSomeoneAboard) {
    hostile->alive = false;
    // A real Vehicle and not the Hostile double, so that being empty follows from its driver and
    // not from a flag the test sets.
    Vehicle* car = Vehicle::createRegistered();
    ASSERT_NE(car, nullptr);
    car->playerIndex = 2;
    car->status.hitPoints = 50;
    car->setWorldPosition(Vector3(60.0f, 0.0f, 50.0f));
    car->position = Integer3(238, 0, 198);
    // Derived from position, so it must be set after it: (238, 0, 198) gives (242, 4, 202). Both
    // corners have to be in place before the map cells are updated.
    car->farCorner = car->position + Integer3(4, 4, 4);
    car->updateMapCells();
    // The search walks the squads, so the car is listed by hand, as Hostile::create does for its
    // own.
    world->players[2].squad.push_back(car->getHandle());
    // Guards the check that follows: a dead car would also be refused, but not for being empty.
    ASSERT_TRUE(car->isAlive());
    EXPECT_FALSE(sentry->acquireTarget()) << "an empty vehicle";
    Hostile* driver = Hostile::create(2, Vector3(60.0f, 0.0f, 50.0f));
    driver->alive = false;  // seen only through the vehicle
    car->driver = driver->getHandle();
    EXPECT_TRUE(sentry->acquireTarget());
    EXPECT_EQ(sentry->currentTarget, car->getHandle());
}

TEST_F(SentryAITest, aSwitchedOffPopupTurretOrderedAsTargetIsNotShot) {
    hostile->popup = true;
    hostile->active = false;
    // An ordered target is handed over directly and not found by acquireTarget, so the rule for
    // switched-off turrets has to hold on this path too.
    sentry->setUserTarget(hostile->getHandle(), 0);
    think();
    EXPECT_TRUE(member->attacks.empty());
}

TEST_F(SentryAITest, aRepeatedThreatAddsNothingButClearsBothTargets) {
    sentry->addThreat(hostile->getHandle());
    // Both targets are set after the first report, so the repeated one has something to clear.
    sentry->currentTarget = hostile->getHandle();
    sentry->userTarget = hostile->getHandle();
    sentry->addThreat(hostile->getHandle());
    EXPECT_EQ(sentry->threats, EntityHandleList{hostile->getHandle()});
    EXPECT_TRUE(sentry->currentTarget.isNull());
    EXPECT_TRUE(sentry->userTarget.isNull());

    Hostile* far = Hostile::create(2, Vector3(50.0f, 0.0f, 100.0f));
    sentry->addThreat(far->getHandle());
    ASSERT_EQ(sentry->threats.size(), 2u);
    far->place(Vector3(50.0f, 0.0f, 150.0f));  // beyond 40 and the gun's 30
    hostile->alive = false;
    Hostile* third = Hostile::create(2, Vector3(55.0f, 0.0f, 50.0f));
    // This report does the pruning: the hostile, now dead, and the one moved away both go, which
    // leaves the newcomer alone in the list.
    sentry->addThreat(third->getHandle());
    EXPECT_EQ(sentry->threats, EntityHandleList{third->getHandle()}) << "the dead and the distant are dropped";
    third->alive = false;
    // The entry from the earlier report stays although its owner is now dead: a report about a
    // dead attacker leaves the list as it was, without the pruning seen above.
    sentry->addThreat(third->getHandle());
    EXPECT_EQ(sentry->threats, EntityHandleList{third->getHandle()}) << "a dead attacker is not listed";
}

TEST_F(SentryAITest, withNothingLoadedTheWeaponFiresOnlyAfterAReloadFromTheInventory) {
    sentry->estimate = estimateOf(60, kNothingLoaded, 0);
    // Set by hand because canFireAtTarget is called directly, with no think before it to acquire a
    // target.
    sentry->currentTarget = hostile->getHandle();
    EXPECT_FALSE(sentry->canFireAtTarget()) << "no ammunition anywhere";
    EXPECT_TRUE(member->reloaded.empty());
    think();
    EXPECT_TRUE(member->attacks.empty());

    Entity* rounds = Bag::create();
    bag->items.push_back(rounds->getHandle());
    // Reload codes 0, 8 and 9 let the sentry go on to fire, while 1 stops it. In each case exactly
    // one reload is asked for, with the item from the bag.
    const struct {
        std::int32_t code;
        bool ready;
    } reloads[] = {{0, true}, {1, false}, {8, true}, {9, true}};
    for (const auto& r : reloads) {
        member->reloadCode = r.code;
        member->reloaded.clear();
        EXPECT_EQ(sentry->canFireAtTarget(), r.ready) << r.code;
        ASSERT_EQ(member->reloaded.size(), 1u);
        EXPECT_EQ(member->reloaded[0].first, rounds->getHandle());
    }
    // Both bits are set, yet the reload list stays empty: the busy state is settled before a
    // reload is tried.
    sentry->estimate = estimateOf(60, 0x40 | kNothingLoaded, 0);
    member->reloaded.clear();
    EXPECT_FALSE(sentry->canFireAtTarget()) << "a busy attacker";
    EXPECT_TRUE(member->reloaded.empty());
    member->allowedCode = 1;
    // No flags remain, so only the refused item can make this call fail.
    sentry->estimate = estimateOf(60, 0, 0);
    EXPECT_FALSE(sentry->canFireAtTarget()) << "an item the actor may not use";
}

TEST_F(SentryAITest, aWeaponThatCannotFireIsSwappedForTheOtherHandsOrSwappedBack) {
    Weapon* other = Weapon::create();
    member->hands[1] = other->getHandle();
    sentry->currentTarget = hostile->getHandle();
    // The estimate is the same for either hand, so the second weapon is no better and the sentry
    // swaps back. The active hand goes 0, 1, 0, which is two swaps.
    sentry->estimate = estimateOf(60, 0x40, 0);
    EXPECT_FALSE(sentry->ensureWeaponReady());
    EXPECT_EQ(member->swaps, 2);
    EXPECT_EQ(member->activeHand, 0);
    // Outside the actor's own turn no swap is tried, and the call then answers true although the
    // estimate still blocks the shot. A true result is thus no promise that the weapon can fire.
    member->ownTurn = false;
    EXPECT_TRUE(sentry->ensureWeaponReady()) << "no swap tried: goes on";
    EXPECT_EQ(member->swaps, 2);
    gun->targeted = true;
    // Location 0 is no aimed part. A gun that takes targeted shots cannot use it, so the sentry
    // falls back to 1, the value a new sentry starts with.
    sentry->location = 0;
    sentry->estimate = estimateOf(60, 0, 0);
    EXPECT_TRUE(sentry->ensureWeaponReady());
    EXPECT_EQ(sentry->location, 1) << "a targeted shot aims somewhere";
}

TEST_F(SentryAITest, aimedLocationsOutsideTheBodyTableShootAtNone) {
    gun->targeted = true;
    // Of these, 8 is the highest location still aimed at; 9, 536870911 and -1 all fall back to 0.
    // The fallback applies only when shooting, so the stored value stays as it was given.
    const struct {
        std::int32_t stored;
        std::int32_t aimed;
    } cases[] = {{3, 3}, {8, 8}, {9, 0}, {(1 << 29) - 1, 0}, {-1, 0}};
    for (const auto& c : cases) {
        member->locations.clear();
        world->nextTickTime += 1.0f;
        sentry->setUserTarget(hostile->getHandle(), c.stored);
        EXPECT_EQ(sentry->getSentryLocation(), c.stored) << "stored as given";
        think();
        ASSERT_EQ(member->locations.size(), 1u) << c.stored;
        EXPECT_EQ(member->locations[0], c.aimed) << c.stored;
    }
    gun->targeted = false;
    member->locations.clear();
    world->nextTickTime += 1.0f;
    // Location 4 would be valid for a targeted shot, so the 0 expected below comes from the weapon
    // and not from the range check.
    sentry->setUserTarget(hostile->getHandle(), 4);
    think();
    ASSERT_EQ(member->locations.size(), 1u);
    EXPECT_EQ(member->locations[0], 0) << "an untargeted shot aims at none";
}

TEST_F(SentryAITest, anOverwatchShotOffScreenFocusesTheView) {
    world->turnMode = 1;
    member->ownTurn = false;
    member->overwatch = true;
    window.onScreen = false;
    think();
    ASSERT_EQ(member->attacks.size(), 1u);
    // The view goes to the member that fired, not to the target.
    EXPECT_EQ(window.focused, std::vector<EntityHandle>{member->getHandle()});
    window.onScreen = true;
    world->nextTickTime += 1.0f;
    think();
    EXPECT_EQ(window.focused.size(), 1u);
}

TEST_F(SentryAITest, respawnClearsTargetsButKeepsThreats) {
    sentry->addThreat(hostile->getHandle());
    sentry->setUserTarget(hostile->getHandle(), 0);
    sentry->currentTarget = hostile->getHandle();
    sentry->respawn();
    EXPECT_TRUE(sentry->currentTarget.isNull());
    EXPECT_TRUE(sentry->userTarget.isNull());
    // The attacker stays known across the respawn, while both current aims are dropped.
    EXPECT_EQ(sentry->threats.size(), 1u);
}

// ---- Stored forms

std::string binaryOf(SentryAI& sentry) {
    Ref<StringFile> file = makeRef<StringFile>();
    BOStream out(true, file.get());
    sentry.writeBinary(out, false);
    // The length is passed explicitly because the binary form contains zero bytes, and a plain C
    // string would end at the first one.
    return std::string(file->text().c_str(), file->text().length());
}

using streambytes::Input;

// Returns the sentry it was given, so creating and reading fit in one expression. EXPECT is used
// because a fatal ASSERT cannot stand in a function that returns a value.
SentryAI* readInto(SentryAI* sentry, const std::string& form) {
    Input input(form);
    EXPECT_TRUE(sentry->readBinary(input.in));
    return sentry;
}

TEST_F(SentryAITest, theBinaryFormHoldsTheFieldsInOrderAndRefusesAnotherVersion) {
    SentryAI* stored = SentryAI::createRegistered();
    stored->displayName = "Watch";
    stored->repathTime = 2.5f;
    // Mode 1, accuracy 70 and location 5 all differ from a new sentry's 0, 33 and 1, so a field
    // that is not read back shows up as a mismatch.
    stored->mode = 1;
    stored->accuracy = 70;
    stored->location = 5;
    stored->nextGameThink = 777;
    const std::string form = binaryOf(*stored);
    ASSERT_GE(form.size(), 4u);
    // The form opens with version 1 in four bytes, lowest byte first. The explicit length is
    // needed since the literal holds zero bytes.
    EXPECT_EQ(form.substr(0, 4), std::string("\x01\x00\x00\x00", 4));

    SentryAI* copy = readInto(SentryAI::createRegistered(), form);
    EXPECT_EQ(copy->displayName, "Watch");
    EXPECT_EQ(copy->repathTime, 2.5f);
    EXPECT_EQ(copy->mode, 1);
    EXPECT_EQ(copy->accuracy, 70);
    EXPECT_EQ(copy->location, 5);
    EXPECT_EQ(static_cast<std::int64_t>(copy->nextGameThink), 777);
    // Writing the copy must give the same bytes, which also covers stored fields that are not
    // compared by name above.
    EXPECT_EQ(binaryOf(*copy), form);

    std::string other = form;
    // Changing the lowest byte turns version 1 into version 2.
    other[0] = 2;
    SentryAI* third = SentryAI::createRegistered();
    // Set to something other than the default, so the test can see that a refused record leaves
    // the sentry as it was.
    third->accuracy = 12;
    Input input(other);
    EXPECT_FALSE(third->readBinary(input.in));
    EXPECT_EQ(third->accuracy, 12);
    EXPECT_TRUE(warnings.contains("incorrect version"));
}

TEST_F(SentryAITest, theKeyedFormShowsOnlyTheNameAndCarriesEveryField) {
    SentryAI* stored = SentryAI::createRegistered();
    std::vector<ToolBarParam> rows;
    stored->describe(rows, false);
    std::vector<std::string> labels;
    for (const ToolBarParam& row : rows) labels.push_back(row.label.c_str());
    // The editor is offered the display name alone; the other fields travel unseen.
    EXPECT_EQ(labels, (std::vector<std::string>{"Name", "Display Name"}));

    stored->displayName = "Watch";
    stored->mode = 2;
    // Zero is not the default of 33, so a keyed form that dropped zero values would bring back the
    // wrong accuracy.
    stored->accuracy = 0;
    // The value 536870911 is far outside the body table, but it must travel unchanged, since the
    // range matters only when a shot is aimed.
    stored->location = (1 << 29) - 1;
    stored->repathTime = 4.0f;
    stored->nextGameThink = 99;
    const std::string form = persisttest::written([&](BOStream& out) { stored->writeStream(out, false); });
    SentryAI* copy = SentryAI::createRegistered();
    Input input(form);
    ASSERT_TRUE(copy->readStream(input.in, false));
    EXPECT_EQ(copy->displayName, "Watch");
    EXPECT_EQ(copy->mode, 2);
    EXPECT_EQ(copy->accuracy, 0);
    EXPECT_EQ(copy->location, (1 << 29) - 1);
    EXPECT_EQ(copy->repathTime, 4.0f);
    EXPECT_EQ(static_cast<std::int64_t>(copy->nextGameThink), 99);
}

TEST_F(SentryAITest, readingNeverRemovesTheTargets) {
    // Comes from a new sentry, so the targets it stores are null and reading it replaces both
    // handles set below.
    const std::string form = binaryOf(*SentryAI::createRegistered());
    sentry->currentTarget = hostile->getHandle();
    sentry->userTarget = hostile->getHandle();
    sentry->attached = EntityHandle();
    readInto(sentry, form);
    // Overwriting a target handle must not touch the entity it names: the hostile is neither
    // marked as deleted nor lost to lookup.
    EXPECT_FALSE(hostile->deleted);
    EXPECT_NE(world->lookup(hostile->getHandle()), world->getNullEntity());
    EXPECT_TRUE(sentry->currentTarget.isNull());
}

TEST_F(SentryAITest, aSavedGameKeepsTheThinkTimerAndThreatsAMissionDoesNot) {
    SentryAI* stored = SentryAI::createRegistered();
    stored->threats.push_back(hostile->getHandle());
    stored->acquireTimer = 12.5f;
    stored->nextEngineThink = 11.25f;
    std::string saved;
    {
        // The flag is consulted while writing, so this scope has to close before the mission form
        // is made below.
        entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
        saved = binaryOf(*stored);
    }
    const std::string mission = binaryOf(*stored);
    EXPECT_GT(saved.size(), mission.size());
    SentryAI* continued = nullptr;
    {
        // Reading needs the same flag as writing, because the saved record holds extra data that a
        // mission record lacks.
        entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
        continued = readInto(SentryAI::createRegistered(), saved);
    }
    EXPECT_EQ(continued->threats, EntityHandleList{hostile->getHandle()});
    EXPECT_EQ(continued->acquireTimer, 12.5f);
    EXPECT_EQ(static_cast<float>(continued->nextEngineThink), 11.25f);
    SentryAI* fresh = readInto(SentryAI::createRegistered(), mission);
    EXPECT_TRUE(fresh->threats.empty());
    // The timer is missing from the mission form, so it keeps a new sentry's 0 and not the stored
    // 12.5.
    EXPECT_EQ(fresh->acquireTimer, 0.0f);

    std::string huge = saved;
    const std::uint32_t many = 0xFFFFFFFFu;
    // The saved form ends with the threat count and its entries. With one threat stored, the
    // four-byte count begins eight bytes from the end; a second threat in this test would move it.
    std::memcpy(huge.data() + huge.size() - 8, &many, 4);
    SentryAI* refused = SentryAI::createRegistered();
    // Stays open for the read below. Without it the record would be read as a mission's and the
    // altered count would not be looked at.
    entityfiles::FlagScope scope(entityfiles::savedGameStreaming(), true);
    Input input(huge);
    EXPECT_FALSE(refused->readBinary(input.in)) << "a threat count the record cannot hold";
    // The refused count must leave no partly filled list behind.
    EXPECT_TRUE(refused->threats.empty());
}

}  // namespace

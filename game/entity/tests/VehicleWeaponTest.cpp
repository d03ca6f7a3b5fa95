// The vehicle turret: turning, aiming, firing for its gunner, the gunner's
// attack orders through World ticks, and its stored forms and saved games.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/map/tests/MapTestScene.h"
#include "engine/status/Status.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/actor/ActorSounds.h"
#include "game/entity/collectable/Ammo.h"
#include "game/entity/collectable/VehicleWeapon.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/net/NetCommand.h"
#include "game/world/MissionFile.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

// Radians in one degree: multiplying by it turns degrees into radians, and degreesOf divides by it
// to go back.
constexpr float kAimDegree = 0.017453292f;
// Stands in makeTurret's Attack frame list just before 8, 0, 4, the same three numbers a later
// test hands straight to onSequenceEvent.
constexpr std::int16_t kImpactWithData = -43;

float degreesOf(float radians) { return radians / kAimDegree; }

/// How far the head's heading is from the angle (degrees), the short way round.
float offBy(float radians, float degrees) {
    // The remainder drops whole turns and the min takes the shorter side. A head at 359.9 checked
    // against 0 has a gap of 359.9 and a result of 0.1, so a heading just short of a full turn
    // still counts as 0.
    const float gap = std::fmod(std::fabs(degreesOf(radians) - degrees), 360.0f);
    return std::min(gap, 360.0f - gap);
}

/// A character that sees everything and has no brain, so only orders move it.
class Crew : public Actor {
public:
    // The C++ object is a Crew, but it is registered under Actor's own class type, so class
    // lookups see a plain Actor while the two overrides below still apply.
    static Crew* make() {
        auto* crew = Entity::createOfClass<Crew>(Actor::classType(), true);
        crew->createChildren();
        return crew;
    }
    bool hasBrain() override { return false; }
    // Answers yes for whatever handle it is given, so sight is not a reason for an attack to fail
    // in these tests.
    bool lineOfSightTo(EntityHandle) override { return true; }
};

// Collects the positional sounds as text in playing order, so a test can compare the whole list at
// once.
class TurretSoundLog : public ActorSoundOutput {
public:
    void play3D(std::int32_t, const String& name, const Vector3&, bool, std::int32_t preset) override {
        // One entry reads like "sound/game/vehTurret_Attack.wav@3": the name, then the preset. The
        // position and the other arguments are dropped.
        played.push_back(std::string(name.c_str()) + "@" + std::to_string(preset));
    }
    std::vector<std::string> played;
};

// Sets up two opposed players and a vehicle with a linked turret, but no crew. A test that needs
// the turret to fire calls crewUp first; the tests of refusal leave it out.
class VehicleWeaponTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        worldtest::makePlayers(*world, 3, {1});
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        // The relation is set once in each direction, 1 towards 2 and 2 towards 1. Crew members
        // belong to player 1 and the characters from enemyAt to player 2.
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        world->turnMode = 0;
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
        ride = Vehicle::createRegistered();
        giveSprite(*ride, "sprites/vehicle.spr", {{"Parked", {0}}, {"Idle", {0}}, {"Broken", {0}}});
        // The immobility test counts on this 40: a fifth of it is 8 hit points, and the test goes
        // down to 5.
        ride->attributes.derived[Derived::MaxHitPoints] = 40;
        ride->status.hitPoints = 40;
        place(*ride, kVehicleAt, Integer3(8, 8, 12));
        // This comes to (18.5, 2, 20). crewUp puts the driver exactly there and the gunner one
        // unit further along z, so moving the vehicle means moving those positions too.
        ride->exitPoint = Vector3(kVehicleAt.x - 1.5f, kVehicleAt.y, kVehicleAt.z);
        turret = makeTurret();
        // The link goes both ways. Boarding the vehicle has to find the turret to give it a
        // gunner, and a shot has to find the vehicle to name its driver as the attacker.
        ride->mainWeapon = turret->getHandle();
        turret->vehicle = ride->getHandle();
    }

    void TearDown() override {
        // The log that a test installs lives on that test's stack, so the global pointer is
        // cleared before anything later could play a sound through it.
        setActorSoundOutput(nullptr);
        PersistTest::TearDown();
    }

    // The order matters: the far corner is computed from the position, so the position is set
    // first, and the map cells are updated last, when both corners of the box are final.
    static void place(Entity& entity, const Vector3& at, Integer3 size) {
        entity.drawingOffset = Vector3();
        entity.setWorldPosition(at);
        entity.farCorner = entity.position + size;
        entity.updateMapCells();
    }

    /// A turret with one round-a-shot mode, 40 rounds loaded, facing +z (heading 0).
    VehicleWeapon* makeTurret() {
        VehicleWeapon* weapon = VehicleWeapon::createRegistered();
        // In the Attack list the event sits between frame 0 and frame 1. Starting the action
        // therefore does not fire; the next think reaches the event and spends the round, and the
        // one after it ends the sequence and parks the turret.
        giveSprite(*weapon, "sprites/turret.spr",
                   {{"Parked", {0}}, {"Attack", {0, kImpactWithData, 8, 0, 4, 1}}, {"Broken", {0}}});
        weapon->ammoType = Ammo::ammoTypes()[Ammo::kDefaultType];
        weapon->magazineCapacity = 50;
        WeaponMode& mode = weapon->modes[0];
        mode.enabled = 1;
        // One round a shot is why the tests look for 39 rounds left out of 40 after firing once.
        mode.ammoUsage = 1;
        // Enemies stand ten units away and the aimed points no further, so range does not refuse a
        // shot.
        mode.maximumRange = 60.0f;
        mode.actionCostType = String("Ranged Burst");
        mode.displayName = String("Cannon");
        Ammo* rounds = Ammo::createRegistered();
        rounds->count = 40;
        weapon->loadedAmmo = rounds->getHandle();
        // The turret shares the vehicle's position, so headings worked out from kVehicleAt are
        // also the turret's own.
        weapon->setWorldPosition(kVehicleAt);
        return weapon;
    }

    // Makes a standing, living character with a full 30 action points. The box is set last and its
    // height of 8 matches standHeight.
    Crew* crewMember(std::int32_t player, const Vector3& at) {
        Crew* a = Crew::make();
        a->playerIndex = player;
        a->status.hitPoints = 30;
        a->posture = actornames::kStand;
        a->standHeight = 8;
        a->sheet.current.skills[Skills::Pilot] = 40;
        a->sheet.current.derived[Derived::MaxActionPoints] = 30;
        a->status.actionPoints = 30.0f;
        place(*a, at, Integer3(2, 8, 2));
        return a;
    }

    /// A driver and a gunner aboard; the gunner holds the turret.
    void crewUp() {
        // Boarding order decides the seats: the first aboard drives and the second becomes the
        // gunner, which the asserts below confirm before a test relies on it.
        driver = crewMember(1, Vector3(18.5f, 2.0f, 20.0f));
        gunner = crewMember(1, Vector3(18.5f, 2.0f, 21.0f));
        ASSERT_EQ(ride->getDefaultAction(driver->getHandle(), 0).code, 0);
        ASSERT_EQ(ride->getDefaultAction(gunner->getHandle(), 0).code, 0);
        ASSERT_TRUE(ride->isGunner(gunner->getHandle()));
        ASSERT_EQ(turret->attached, gunner->getHandle());
    }

    /// An enemy at the heading (degrees) from the turret, ten units away.
    Crew* enemyAt(float degrees) {
        // Heading 0 looks along +z, so the sine goes to x and the cosine to z. An angle of 90
        // gives (30, 2, 20), and 180 gives (20, 2, 10), directly behind a new turret.
        const float a = degrees * kAimDegree;
        return crewMember(2, Vector3(kVehicleAt.x + 10.0f * std::sin(a), 2.0f, kVehicleAt.z + 10.0f * std::cos(a)));
    }

    // Asks the turret each time, so the value is current after every think or tick.
    std::int32_t roundsLeft() { return turret->getAmmoCount(); }

    // Moves the world on by hand: the tick runs with the old count, then the count goes up and the
    // next tick time is derived from it. The saved-game tests compare runs by this count, so it
    // has to rise by one for each tick.
    void tick(int count) {
        for (int i = 0; i < count; ++i) {
            world->tick();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    }

    static constexpr Vector3 kVehicleAt{20.0f, 2.0f, 20.0f};
    Vehicle* ride = nullptr;
    VehicleWeapon* turret = nullptr;
    Crew* driver = nullptr;
    Crew* gunner = nullptr;
};

// ---- Turning ----------------------------------------------------------------------------------

TEST_F(VehicleWeaponTest, theHeadTurnsFiveDegreesAStepTheShortWayAndLandsExactly) {
    struct Case {
        float from;
        float to;
        std::vector<float> headings;
    };
    // From 10 to 350 the short way is 20 degrees down through 0, hence four steps. From 0 to 12
    // the last step covers just 2 degrees instead of overshooting to 15. From 90 to 90 still takes
    // one step, because a step is what marks the turn as done.
    const Case cases[] = {
        {10.0f, 350.0f, {5.0f, 0.0f, 355.0f, 350.0f}},
        {350.0f, 10.0f, {355.0f, 0.0f, 5.0f, 10.0f}},
        {0.0f, 12.0f, {5.0f, 10.0f, 12.0f}},
        {90.0f, 90.0f, {90.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        turret->orientation.setRotationY(c.from * kAimDegree);
        const float a = c.to * kAimDegree;
        // moveTo takes a point in the world, not an angle, so the wanted heading is turned into a
        // point ten units out. It clears destReached even when the head already faces that way.
        turret->moveTo(kVehicleAt + Vector3(10.0f * std::sin(a), 0.0f, 10.0f * std::cos(a)), 0);
        for (std::size_t i = 0; i < c.headings.size(); ++i) {
            // Checked before each step, so the flag may become true in the last listed step and no
            // sooner.
            EXPECT_FALSE(turret->destReached) << "step " << i;
            turret->turnStep();
            EXPECT_LT(offBy(turret->currentHeading(), c.headings[i]), 1e-3f) << "step " << i;
        }
        EXPECT_TRUE(turret->destReached);
        turret->turnStep();
        EXPECT_LT(offBy(turret->currentHeading(), c.headings.back()), 1e-3f) << "a reached head stays";
    }
}

TEST_F(VehicleWeaponTest, headingsAreMeasuredFromZAndWrapIntoOneTurn) {
    // The arguments are the x and z offsets. A zero offset has no direction and is defined to give
    // heading 0.
    EXPECT_EQ(VehicleWeapon::headingOf(0.0f, 0.0f), 0.0f);
    EXPECT_NEAR(VehicleWeapon::headingOf(1.0f, 0.0f), 90.0f * kAimDegree, 1e-6f);
    // Pointing along -x gives 270 and not -90: headings stay in the range of one positive turn.
    EXPECT_NEAR(VehicleWeapon::headingOf(-1.0f, 0.0f), 270.0f * kAimDegree, 1e-5f);
    EXPECT_NEAR(VehicleWeapon::headingOf(0.0f, -1.0f), 180.0f * kAimDegree, 1e-5f);
}

// ---- Aiming and firing ------------------------------------------------------------------------

TEST_F(VehicleWeaponTest, aTargetNinetyDegreesOffIsShotAtAboutEighteenStepsLaterWithTheStoredLocation) {
    crewUp();
    Crew* enemy = enemyAt(90.0f);
    // The result has no failures although nothing has been fired yet; an attack on a target off to
    // the side is accepted and kept in target and targetLoc until the head arrives.
    const HitChance first = turret->attackEntity(enemy->getHandle(), 3);
    EXPECT_EQ(first.failures, 0);
    EXPECT_FALSE(turret->destReached) << "only the turn starts";
    EXPECT_EQ(turret->currentAction, "Parked");
    EXPECT_EQ(turret->target, enemy->getHandle());
    EXPECT_EQ(turret->targetLoc, 3);
    int steps = 0;
    // Ninety degrees at five a step makes 18 thinks, and the bounds below allow one more. The
    // limit of 40 ends the loop if the turret never fires.
    while (turret->currentAction != "Attack" && steps < 40) {
        turret->think();
        ++steps;
    }
    EXPECT_GE(steps, 18);
    EXPECT_LE(steps, 19);
    // The location given to attackEntity waited in targetLoc through the turn and is now part of
    // the prepared shot.
    EXPECT_EQ(turret->message.bodyLocation, 3);
    EXPECT_EQ(turret->message.target, enemy->getHandle());
    EXPECT_EQ(turret->message.weapon, turret->getHandle());
    EXPECT_EQ(turret->message.attacker, driver->getHandle()) << "the vehicle's driver is the attacker";
    EXPECT_TRUE(turret->target.isNull()) << "nothing pending once it fires";
    // Read before the firing frame, because that frame, not the start of the Attack action, takes
    // the points. The cost must be above zero or the comparison below would prove nothing.
    const float points = gunner->status.actionPoints;
    const std::int32_t cost = turret->getActionCost(gunner->getHandle());
    ASSERT_GT(cost, 0);
    turret->think();  // the firing frame
    EXPECT_EQ(roundsLeft(), 39);
    EXPECT_FLOAT_EQ(gunner->status.actionPoints, points - static_cast<float>(cost)) << "the gunner pays";
    EXPECT_FLOAT_EQ(driver->status.actionPoints, 30.0f);
    turret->think();
    EXPECT_EQ(turret->currentAction, "Parked") << "the end of the shot parks a live, mobile turret";
}

TEST_F(VehicleWeaponTest, aTargetTenDegreesOffIsShotAtOnceWithoutTurning) {
    crewUp();
    Crew* enemy = enemyAt(10.0f);
    // Ten degrees is close enough to fire without turning. The copy shows that the head did not
    // move by even part of a step.
    const Matrix3 before = turret->orientation;
    const HitChance r = turret->attackEntity(enemy->getHandle(), 0);
    EXPECT_EQ(r.failures, 0);
    EXPECT_TRUE(turret->destReached);
    EXPECT_EQ(turret->orientation, before);
    EXPECT_EQ(turret->currentAction, "Attack");
    turret->think();
    EXPECT_EQ(roundsLeft(), 39);
}

TEST_F(VehicleWeaponTest, aPointOffToTheSideIsTurnedToAndThenShotAt) {
    crewUp();
    // A point along -x from the turret, which is heading 270. The short way there is 90 degrees
    // down from 0, well inside the 40 thinks allowed.
    const Vector3 point = kVehicleAt + Vector3(-10.0f, 0.0f, 0.0f);
    EXPECT_EQ(turret->attackPosition(point, 0).failures, 0);
    // vff stays set while a shot at a point waits for the turn, and is cleared once the shot is
    // prepared. The point then travels in message.aimPoint, with no target entity.
    EXPECT_TRUE(turret->vff);
    for (int i = 0; i < 40 && turret->currentAction != "Attack"; ++i) turret->think();
    ASSERT_EQ(turret->currentAction, "Attack");
    EXPECT_LT(offBy(turret->currentHeading(), 270.0f), 1e-3f);
    EXPECT_FALSE(turret->vff);
    EXPECT_TRUE(turret->message.target.isNull());
    EXPECT_EQ(turret->message.aimPoint, point);
    turret->think();
    EXPECT_EQ(roundsLeft(), 39);
}

TEST_F(VehicleWeaponTest, anEmptyMagazineStopsTheShotAndChargesNothing) {
    crewUp();
    Crew* enemy = enemyAt(0.0f);
    ASSERT_EQ(turret->attackEntity(enemy->getHandle(), 0).failures, 0);
    ASSERT_EQ(turret->currentAction, "Attack");
    // The magazine is emptied after the attack was accepted and the action begun, so this tries
    // the check made at the firing frame and not the one made when attacking.
    turret->loadedEntity()->setCount(0);
    const float points = gunner->status.actionPoints;
    const std::int32_t hitPoints = enemy->status.hitPoints;
    turret->think();
    EXPECT_FLOAT_EQ(gunner->status.actionPoints, points);
    EXPECT_EQ(enemy->status.hitPoints, hitPoints);
}

// With no gunner, a target straight ahead is refused at once with a failure. One off to the side
// is accepted, since at first it is just a turn, and is refused when the head gets there.
TEST_F(VehicleWeaponTest, withoutAGunnerEveryAlignedAttackIsRefused) {
    Crew* enemy = enemyAt(0.0f);
    ASSERT_TRUE(turret->attached.isNull());
    EXPECT_NE(turret->attackEntity(enemy->getHandle(), 0).failures, 0);
    EXPECT_NE(turret->attackPosition(enemy->worldPosition(), 0).failures, 0);
    EXPECT_EQ(turret->currentAction, "Parked");
    EXPECT_TRUE(turret->message.attacker.isNull());
    // A turn still runs, and the attack at its end is refused as well.
    Crew* aside = enemyAt(90.0f);
    EXPECT_EQ(turret->attackEntity(aside->getHandle(), 0).failures, 0);
    // The turn takes about 18 thinks. Thirty leave enough over for a shot to show up in the action
    // or the round count if the late refusal did not happen.
    for (int i = 0; i < 30; ++i) turret->think();
    EXPECT_TRUE(turret->destReached);
    EXPECT_EQ(turret->currentAction, "Parked");
    EXPECT_EQ(roundsLeft(), 40);
}

TEST_F(VehicleWeaponTest, anImmobileVehicleRefusesAttacksButATurnAlreadyBegunEnds) {
    crewUp();
    Crew* enemy = enemyAt(90.0f);
    turret->moveTo(enemy->worldPosition(), 0);
    ride->status.hitPoints = 5;  // below a fifth of 40
    ASSERT_TRUE(ride->isImmobile(false));
    // The new target is straight ahead, yet the turn to 90 degrees goes on afterwards: the refused
    // attack does not replace the destination.
    const HitChance r = turret->attackEntity(enemyAt(0.0f)->getHandle(), 0);
    // This refusal differs from the one without a gunner: failures is 0 and the chance is 0, so
    // failures alone does not tell a caller that a shot is coming.
    EXPECT_EQ(r.failures, 0);
    EXPECT_EQ(r.chance, 0);
    EXPECT_EQ(turret->currentAction, "Parked");
    // Steps the head directly and does not go through think, so the result shows that turning
    // itself does not depend on the vehicle being mobile.
    for (int i = 0; i < 30; ++i) turret->turnStep();
    EXPECT_TRUE(turret->destReached);
    EXPECT_LT(offBy(turret->currentHeading(), 90.0f), 1e-3f);
}

TEST_F(VehicleWeaponTest, aFiringFrameWithoutAPreparedShotOnlyReports) {
    crewUp();
    testsupport::WarningCapture warnings;
    // Calls the event by hand with no attack before it, so no shot has been prepared. It must warn
    // and leave the magazine alone.
    turret->onSequenceEvent(Integer3(8, 0, 4));
    EXPECT_TRUE(warnings.contains("onSequenceRelease called with no combat info set."));
    EXPECT_EQ(roundsLeft(), 40);
}

TEST_F(VehicleWeaponTest, theActionsSoundAtTheTurretAndAMissingSequenceParks) {
    TurretSoundLog log;
    setActorSoundOutput(&log);
    // The action is written straight into the field, which skips setAction's check of the sprite;
    // otherwise "Death" would turn into "Parked" before its sound played. "Parked" itself is
    // silent, so four actions give three sounds.
    for (const char* action : {"Parked", "Attack", "Broken", "Death"}) {
        turret->currentAction = String(action);
        turret->playSoundEvent(0);
    }
    EXPECT_EQ(log.played,
              (std::vector<std::string>{"sound/game/vehTurret_Attack.wav@3", "sound/game/vehTurret_Death1.wav@3",
                                        "sound/game/vehTurret_Death3.wav@3"}));
    turret->setAction(String("Death"));
    EXPECT_EQ(turret->currentAction, "Parked") << "the turret's sprite has no \"Death\"";
    turret->setAction(String("Broken"));
    EXPECT_EQ(turret->currentAction, "Broken");
}

TEST_F(VehicleWeaponTest, aNewTurretIsParkedPlaceableAndNamesItsMode) {
    // Gets neither a sprite nor a mode from makeTurret, so what is checked on it is what
    // createRegistered sets up itself.
    VehicleWeapon* fresh = VehicleWeapon::createRegistered();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->currentAction, "Parked");
    EXPECT_TRUE(fresh->destReached);
    EXPECT_TRUE(fresh->isVehicleWeapon());
    EXPECT_TRUE(fresh->isWeapon());
    EXPECT_TRUE(fresh->needsUseTarget());
    EXPECT_NE(fresh->mapFlags & 0x02, 0);
    EXPECT_EQ(VehicleWeapon::classType().getClassFlags() & Entity::ClassType::kPlaceable,
              Entity::ClassType::kPlaceable);
    // The verb is the display name of the mode, which makeTurret set, so the fixture's turret is
    // asked here and not the fresh one.
    EXPECT_EQ(turret->getUseVerb(), "Cannon");
}

// ---- Orders through the World -----------------------------------------------------------------

TEST_F(VehicleWeaponTest, aGunnersAttackOrderTurnsTheTurretInWorldTicksAndFires) {
    crewUp();
    Crew* enemy = enemyAt(180.0f);
    NetCommand attack;
    attack.opcode = NetCommand::Attack;
    attack.target = enemy->getHandle();
    // The body location starts at bit 3 of the flags: 2 shifted by 3 is 16, and the turret reads
    // it back as location 2.
    attack.flagsValue = 2u << 3;
    gunner->executeCommand(attack);
    // No tick has run yet, so the order itself starts the turn and the ticks below carry it out.
    EXPECT_FALSE(turret->destReached);
    EXPECT_EQ(turret->targetLoc, 2);
    // Half a turn is 36 steps of five degrees. The loop stops at the first spent round, so exactly
    // one shot has been fired when the count is checked.
    for (int i = 0; i < 80 && roundsLeft() == 40; ++i) tick(1);
    EXPECT_EQ(roundsLeft(), 39);
    EXPECT_LT(offBy(turret->currentHeading(), 180.0f), 1e-3f);
    EXPECT_EQ(turret->message.bodyLocation, 2);
    EXPECT_LT(gunner->status.actionPoints, 30.0f);
    EXPECT_EQ(turret->worldPosition(), ride->worldPosition()) << "the turret sits on its vehicle";
}

TEST_F(VehicleWeaponTest, aGunnersOrderToFireAtAPointTurnsTheTurretThereAndFires) {
    crewUp();
    NetCommand attack;
    attack.opcode = NetCommand::AttackPosition;
    // Eight units along +x, which is heading 90 from the turret.
    attack.position = kVehicleAt + Vector3(8.0f, 0.0f, 0.0f);
    gunner->executeCommand(attack);
    EXPECT_TRUE(turret->vff);
    for (int i = 0; i < 80 && roundsLeft() == 40; ++i) tick(1);
    EXPECT_EQ(roundsLeft(), 39);
    EXPECT_LT(offBy(turret->currentHeading(), 90.0f), 1e-3f);
    EXPECT_EQ(turret->message.aimPoint, attack.position);
}

TEST_F(VehicleWeaponTest, anOrderFromSomeoneElseDoesNotTurnTheTurret) {
    crewUp();
    Crew* enemy = enemyAt(180.0f);
    NetCommand attack;
    attack.opcode = NetCommand::Attack;
    attack.target = enemy->getHandle();
    // The driver sits in the same vehicle but is not the character attached to the turret, so the
    // order leaves the turret's destination and target alone.
    driver->executeCommand(attack);
    EXPECT_TRUE(turret->destReached);
    EXPECT_TRUE(turret->target.isNull());
}

// ---- Saved games ------------------------------------------------------------------------------

class VehicleWeaponSaveTest : public VehicleWeaponTest {
protected:
    /// The gunner orders an attack on an enemy behind the turret.
    void orderAttackBehind() {
        crewUp();
        // Within the points a loaded character's own sheet gives it.
        gunner->sheet.current.derived[Derived::MaxActionPoints] = 5;
        // The test later expects fewer than 5 points, so the shot has to be paid for out of these.
        gunner->status.actionPoints = 5.0f;
        turret->modes[0].actionCostType = String("H2H (Punch)");
        Crew* enemy = enemyAt(180.0f);
        enemy->status.hitPoints = 500;
        NetCommand attack;
        attack.opcode = NetCommand::Attack;
        attack.target = enemy->getHandle();
        // Location 4, stored from bit 3 up: 4 shifted by 3 is 32.
        attack.flagsValue = 4u << 3;
        gunner->executeCommand(attack);
        // Handles are kept because the checks after a load look the entities up again and do not
        // use the pointers from before it.
        turretHandle = turret->getHandle();
        gunnerHandle = gunner->getHandle();
    }

    std::string saveGame() { return persisttest::savedGameBytes(*world); }

    // The tick, clock and random state are passed beside the bytes. All three must be taken at the
    // moment of saving, or the second run would part from the first.
    void loadGame(const std::string& bytes, std::int32_t tickAt, std::int64_t clock, const Random& random) {
        persisttest::loadSavedGame(*world, bytes, tickAt, clock, random);
    }

    // Looks the turret up anew at each call. The result is null if the handle now names an entity
    // of another type.
    VehicleWeapon* turretNow() { return dynamic_cast<VehicleWeapon*>(liveEntity(turretHandle)); }

    /// Saves where the condition first holds, runs on to the end, loads the
    /// save and runs to the end again: both runs end alike.
    void saveWhereAndContinue(const std::function<bool()>& saveHere) {
        // Both runs stop at this same tick, which makes their checksums comparable. It leaves room
        // for the 36 steps of the turn and the shot after them.
        constexpr std::int32_t kEnd = 70;
        orderAttackBehind();
        while (!saveHere() && world->tickCount < kEnd) tick(1);
        // If the condition never held, the loop above ran to the end, and the test stops here
        // instead of saving a game with nothing left to happen.
        ASSERT_LT(world->tickCount, kEnd);
        const std::int32_t savedAt = world->tickCount;
        const std::string bytes = saveGame();
        const Random random = world->getRandom();
        const std::int64_t clock = world->gameClock;
        const std::uint32_t atSave = world->stateChecksum();
        // A checksum tells that something differs but not what, so the bytes of each entity are
        // kept too, to name the slot and the place.
        std::vector<std::string> slotsAtSave;
        for (const EntityTableSlot& slot : world->table())
            slotsAtSave.push_back(persisttest::written([&](BOStream& out) { slot.entity->writeFieldValues(out); }));
        struct Head {
            String action;
            Vector3 dest;
            bool reached;
            EntityHandle target;
            std::int32_t location;
            Matrix3 orientation;
            CombatMessage message;
        };
        const VehicleWeapon& t = *turretNow();
        // Copied by value, since the turret goes on changing while the first run finishes.
        const Head saved{t.currentAction, t.dest, t.destReached, t.target, t.targetLoc, t.orientation, t.message};
        while (world->tickCount < kEnd) tick(1);
        const std::uint32_t straight = world->stateChecksum();
        const std::int32_t rounds = turretNow()->getAmmoCount();
        const float points = liveEntity(gunnerHandle)->getActionPoints();
        // Without a shot in the first run, two runs that both did nothing would match and prove
        // nothing.
        EXPECT_EQ(rounds, 39) << "the straight run fired once";
        EXPECT_LT(points, 5.0f) << "and charged the gunner";

        loadGame(bytes, savedAt, clock, random);
        // Compared before any tick, so a difference here comes from saving or loading and not from
        // the simulation.
        EXPECT_EQ(world->stateChecksum(), atSave);
        for (std::size_t i = 0; i < world->table().size() && i < slotsAtSave.size(); ++i) {
            const std::string now =
                persisttest::written([&](BOStream& out) { world->table()[i].entity->writeFieldValues(out); });
            if (now == slotsAtSave[i]) continue;
            // Counts the bytes that agree from the start, which gives the offset of the first
            // difference.
            std::size_t at = 0;
            while (at < now.size() && at < slotsAtSave[i].size() && now[at] == slotsAtSave[i][at]) ++at;
            // Prints 80 bytes of each version, starting 60 before the difference: at offset 100
            // that is bytes 40 to 119. Offsets up to 60 start at 0, so the subtraction cannot
            // wrap.
            ADD_FAILURE() << "slot " << i << " " << world->table()[i].entity->className.c_str() << " differs at " << at
                          << ": saved " << testing::PrintToString(slotsAtSave[i].substr(at > 60 ? at - 60 : 0, 80))
                          << " loaded " << testing::PrintToString(now.substr(at > 60 ? at - 60 : 0, 80));
        }
        VehicleWeapon* loaded = turretNow();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->currentAction, saved.action);
        EXPECT_EQ(loaded->dest, saved.dest);
        EXPECT_EQ(loaded->destReached, saved.reached);
        EXPECT_EQ(loaded->target, saved.target);
        EXPECT_EQ(loaded->targetLoc, saved.location);
        EXPECT_EQ(loaded->orientation, saved.orientation);
        EXPECT_TRUE(loaded->message == saved.message);
        EXPECT_EQ(loaded->attached, gunnerHandle);
        while (world->tickCount < kEnd) tick(1);
        EXPECT_EQ(turretNow()->getAmmoCount(), rounds);
        EXPECT_FLOAT_EQ(liveEntity(gunnerHandle)->getActionPoints(), points);
        // The resumed run must end with the same checksum as the uninterrupted one, which covers
        // the whole world and not just the turret.
        EXPECT_EQ(world->stateChecksum(), straight);
    }

    EntityHandle turretHandle;
    EntityHandle gunnerHandle;
};

TEST_F(VehicleWeaponSaveTest, aGameSavedMidTurnTurnsOnAndFiresAsIfNeverStopped) {
    // At least 12 ticks in and still turning, so the save holds a head partway round and a target
    // that is still pending.
    saveWhereAndContinue([&] { return world->tickCount >= 12 && !turretNow()->destReached; });
}

TEST_F(VehicleWeaponSaveTest, aGameSavedWithTheShotPreparedFiresItAfterLoading) {
    // Saves at the first tick that shows the Attack action, when the target has already moved into
    // the message. The loaded game can fire only if that message was kept.
    saveWhereAndContinue([&] { return turretNow()->currentAction == "Attack"; });
}

// ---- Stored forms -----------------------------------------------------------------------------

using persisttest::binaryOf;
using persisttest::readBinary;

TEST_F(VehicleWeaponTest, theBinaryFormKeepsTheTurnAndThePendingTarget) {
    Crew* enemy = enemyAt(90.0f);
    turret->currentAction = String("Broken");
    turret->dest = Vector3(1.5f, 2.0f, -3.25f);
    turret->destReached = false;
    turret->target = enemy->getHandle();
    turret->targetLoc = 5;
    turret->vff = true;
    // Numbering starts afresh before the write. Before the read, streamEntities is cut back to a
    // single zero entry, so nothing else is left in it from earlier.
    world->beginStreamNumbering();
    const std::string bytes = binaryOf(*turret);
    // The copy starts parked, at rest and without a target, so the values found below must have
    // come from the bytes.
    VehicleWeapon* copy = makeTurret();
    world->streamEntities.assign(1, 0u);
    ASSERT_TRUE(readBinary(*copy, bytes));
    EXPECT_EQ(copy->currentAction, "Broken");
    EXPECT_EQ(copy->dest, Vector3(1.5f, 2.0f, -3.25f));
    EXPECT_FALSE(copy->destReached);
    Entity* named = liveEntity(copy->target);
    ASSERT_NE(named, nullptr) << "a target written whole comes back as an entity";
    EXPECT_TRUE(named->isActor());
    EXPECT_EQ(copy->targetLoc, 5);
    EXPECT_TRUE(copy->vff);

    // Reading names another target; the one named before stays in the world.
    const std::string none = binaryOf(*makeTurret());
    // Taken before the second read replaces copy->target, because the test still has to find that
    // entity afterwards.
    const EntityHandle before = copy->target;
    ASSERT_TRUE(readBinary(*copy, none));
    EXPECT_TRUE(copy->target.isNull());
    EXPECT_NE(liveEntity(before), nullptr);
    EXPECT_NE(liveEntity(enemy->getHandle()), nullptr);
}

TEST_F(VehicleWeaponTest, anOwnedWriteLeavesOutAForeignTargetAndAnotherVersionIsRefused) {
    Crew* enemy = enemyAt(90.0f);
    turret->target = enemy->getHandle();
    VehicleWeapon* copy = makeTurret();
    // The extra true asks for the owned form. The enemy does not belong to the turret, so its
    // handle is left out and the copy reads back no target.
    ASSERT_TRUE(readBinary(*copy, binaryOf(*turret, true)));
    EXPECT_TRUE(copy->target.isNull());

    std::string bytes = binaryOf(*turret);
    // The first byte holds the version, and 2 is not one the reader accepts.
    bytes[0] = 2;
    testsupport::WarningCapture warnings;
    // A marker that would be overwritten if the read went on past the version.
    copy->targetLoc = 9;
    EXPECT_FALSE(readBinary(*copy, bytes));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    EXPECT_EQ(copy->targetLoc, 9) << "nothing more is read";
}

TEST_F(VehicleWeaponTest, anAimPointThatIsNotANumberLeavesTheHeadAtRest) {
    // A heading worked out from NaN is NaN too, and comparisons with it are false, so a head could
    // never arrive there. The read puts in a zero point and marks the turn as done.
    turret->dest = Vector3(std::nanf(""), 0.0f, 1.0f);
    turret->destReached = false;
    VehicleWeapon* copy = makeTurret();
    ASSERT_TRUE(readBinary(*copy, binaryOf(*turret)));
    EXPECT_TRUE(copy->destReached);
    EXPECT_EQ(copy->dest, Vector3());
    const Matrix3 before = copy->orientation;
    copy->turnStep();
    EXPECT_EQ(copy->orientation, before);
}

TEST_F(VehicleWeaponTest, theFieldListKeepsTheTurretStateAndASavedGameThePreparedShot) {
    turret->dest = Vector3(4.0f, 2.0f, 6.0f);
    turret->destReached = false;
    turret->targetLoc = 4;
    turret->vff = true;
    turret->currentAction = String("Attack");
    turret->message.attacker = turret->getHandle();
    turret->message.bodyLocation = 6;
    for (const bool savedGame : {false, true}) {
        SCOPED_TRACE(savedGame);
        // Declared before both the write and the read, so each pass uses the same setting in both
        // directions.
        const entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), savedGame);
        const std::string block =
            persisttest::written([&](BOStream& out) { EntityStream::writeEntityStreamBlock(*turret, out, false); });
        EXPECT_NE(block.find("destreached"), std::string::npos);
        EXPECT_EQ(block.find("Weapon Item Type"), block.rfind("Weapon Item Type")) << "listed once";
        VehicleWeapon* copy = makeTurret();
        BIStream in = persisttest::over(block);
        ASSERT_TRUE(EntityStream::readEntityStreamBlock(*copy, in, false, false));
        EXPECT_EQ(copy->dest, Vector3(4.0f, 2.0f, 6.0f));
        EXPECT_FALSE(copy->destReached);
        EXPECT_EQ(copy->targetLoc, 4);
        EXPECT_TRUE(copy->vff);
        EXPECT_EQ(copy->currentAction, "Attack");
        // The prepared shot is written just for saved games. In the other pass the copy keeps the
        // 0 it was created with, although the turret held 6.
        EXPECT_EQ(copy->message.bodyLocation, savedGame ? 6 : 0) << "only a saved game keeps the shot";
    }
}

TEST_F(VehicleWeaponTest, aDamagedShotBlockFailsTheRead) {
    std::string tagged = persisttest::written([&](BOStream& out) {
        const entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), true);
        turret->writeTagged(out);
    });
    // Cuts the end off the block, so reading starts normally and then runs out of data.
    tagged.resize(tagged.size() - 3);
    testsupport::WarningCapture warnings;
    BIStream in = persisttest::over(tagged);
    // Set after the block was written, so it differs from the stored value. Finding 7 afterwards
    // shows that a failed read leaves the message as it was.
    turret->message.bodyLocation = 7;
    turret->readTagged(in);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(turret->message.bodyLocation, 7);
    const std::string nothing;
    BIStream empty = persisttest::over(nothing);
    turret->readTagged(empty);
    EXPECT_FALSE(empty.failed()) << "an absent block is accepted";
}

TEST_F(VehicleWeaponTest, aSavedGamesBinaryFormKeepsTheFrameOfTheTurretAndTheVehicle) {
    // Ten frames, so advancing twice stays inside the sequence and does not reach its end, which
    // could change the action.
    const std::vector<std::int16_t> longRun = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    giveSprite(*turret, "sprites/slowturret.spr", {{"Parked", longRun}, {"Broken", longRun}});
    giveSprite(*ride, "sprites/slowvehicle.spr", {{"Parked", longRun}, {"Idle", longRun}, {"Broken", longRun}});
    turret->setAction(String("Broken"));
    ride->setAction(String("Idle"), String());
    for (Entity* moving : {static_cast<Entity*>(turret), static_cast<Entity*>(ride)}) {
        moving->advanceAnimation();
        moving->advanceAnimation();
        // The frame must have left 0, or a copy that simply starts at its first frame would pass
        // as well.
        ASSERT_GT(moving->sequenceFrame, 0);
    }
    const entityfiles::FlagScope saved(entityfiles::savedGameStreaming(), true);
    VehicleWeapon* turretBack = makeTurret();
    // The copy gets the same sprite before reading, so the stored sequence name and frame refer to
    // something it has.
    giveSprite(*turretBack, "sprites/slowturret.spr", {{"Parked", longRun}, {"Broken", longRun}});
    ASSERT_TRUE(persisttest::readBinary(*turretBack, persisttest::binaryOf(*turret)));
    EXPECT_EQ(turretBack->sequenceName, "Broken");
    EXPECT_EQ(turretBack->sequenceFrame, turret->sequenceFrame) << "the turret goes on from its frame";
    Vehicle* rideBack = Vehicle::createRegistered();
    giveSprite(*rideBack, "sprites/slowvehicle.spr", {{"Parked", longRun}, {"Idle", longRun}, {"Broken", longRun}});
    ASSERT_TRUE(persisttest::readBinary(*rideBack, persisttest::binaryOf(*ride)));
    EXPECT_EQ(rideBack->sequenceName, "Idle");
    EXPECT_EQ(rideBack->sequenceFrame, ride->sequenceFrame) << "the vehicle goes on from its frame";
}

}  // namespace

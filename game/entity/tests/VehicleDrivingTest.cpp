// Driving vehicles: standing still, steering and reversing, speed limits, way
// points, climbing, falling and landing, running over and crashing, turns,
// orders through the driver, and a stored drive that goes on alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/map/MapObjectCore.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/math/DetMath.h"
#include "engine/math/Saturate.h"
#include "engine/math/Transform.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/net/NetCommand.h"
#include "game/world/SpatialSearch.h"
#include "game/world/TurnGroup.h"
#include "game/world/tests/UnitFixture.h"

namespace {

// Radians in one degree. Tables below give angles in degrees and multiply by this before calling
// the vehicle, whose headings are in radians; dividing by it, as degreesOf does, goes the other
// way.
constexpr double kHeadingDegree = detmath::kPi / 180.0;

/// A vehicle that keeps the sound events it plays.
class DrivenVehicle : public Vehicle {
public:
    // The object is a DrivenVehicle but runs under Vehicle's class type, so the code under test
    // treats it as an ordinary vehicle. The children are made in a second step, and only if
    // creation gave an object.
    static DrivenVehicle* make() {
        auto* vehicle = Entity::createOfClass<DrivenVehicle>(Vehicle::classType(), true);
        if (vehicle != nullptr) vehicle->createChildren();
        return vehicle;
    }
    // Replaces the playing of the sound: the event number is appended, so a test can check which
    // events came and in what order.
    void playSoundEvent(std::int32_t event) override { sounds.push_back(event); }
    std::vector<std::int32_t> sounds;
};

/// Something in the vehicle's way that counts the blows it takes.
class Obstacle : public Entity {
public:
    // The class type through which obstacles are made. It hands itself to setUpNewEntity, so the
    // new object is tied to the same type that getClassType later returns.
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new Obstacle(), *this, registered); }
        String getClassName() override { return String("DrivingObstacle"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // One shared instance, built at the first call. Both obstacle() and getClassType go through
    // it, so an obstacle's type compares equal wherever it is asked for.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // Answers from a plain field, so one class can stand for a person, a vehicle or a dead thing.
    // Because the answer may change after registration, isActorAnswerChangeable has to return
    // true.
    bool isActor() override { return actor; }
    // Tests set the flag after registration.
    bool isActorAnswerChangeable() override { return true; }
    bool isVehicle() override { return vehicleKind; }
    bool isAlive() override { return true; }
    bool isKnockedDown() override { return knockedDown; }
    // Does no damage. It counts the blow, keeps the message for later checks and stamps it from
    // the counter shared by the obstacles. If one step strikes two obstacles, they get consecutive
    // stamps such as 7 and 8, which shows who was struck first.
    void takeDamage(const CombatMessage& hit) override {
        ++blows;
        lastBlow = hit;
        lastBlowOrder = ++blowsDealt;
    }

    bool actor = true;
    bool vehicleKind = false;
    bool knockedDown = false;
    std::int32_t blows = 0;
    CombatMessage lastBlow;
    /// When the last blow came, counted over every obstacle.
    std::int32_t lastBlowOrder = 0;
    // Runs on from test to test because it is static. Tests that hash lastBlowOrder set it to 0
    // first; otherwise their hash would depend on which tests ran before.
    static inline std::int32_t blowsDealt = 0;
};

/// A brain that notes the vehicles it is warned of; its body is an obstacle.
class WarnedBrain : public Obstacle {
public:
    // Keeps the handle of the vehicle that gave the warning. An empty list means this brain was
    // not warned.
    void onVehicleApproach(EntityHandle vehicle) override { warnings.push_back(vehicle); }
    std::vector<EntityHandle> warnings;
};

/// A character in a squad, with a brain.
class Walker : public Obstacle {
public:
    // The answer that makes the vehicle look for a brain. The tests put the handle of a
    // WarnedBrain into the walker's attached field, and the warning arrives there, not at the
    // walker.
    bool hasBrain() override { return true; }
};

// Shared set-up for the driving tests. World units are four map units long, so a map coordinate of
// 80 is 20.0 in the world. Most tests call stepAlongPath directly instead of ticking the world,
// which ties each expectation to an exact number of steps.
class VehicleDrivingTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        worldtest::makePlayers(*world, 3, {1});
        // Real time. With turn mode on, a vehicle only moves while it has its turn, so the one
        // test that needs turns switches it on itself.
        world->turnMode = 0;
        // A floor under the first region: its top is map y 8, so vehicles stand at y 2.0.
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
    }

    /// Files the entity with a box of that size (map units) centred under its position.
    static void place(Entity& entity, const Vector3& at, Integer3 size) {
        // An eighth of the size is half of it in world units. A size of 6 x 8 x 14 gives an offset
        // of (-0.75, 0, -1.75), which centres the box in x and z and leaves its bottom at the
        // entity's height.
        entity.drawingOffset =
            Vector3(static_cast<float>(size.x) * -0.125f, 0.0f, static_cast<float>(size.z) * -0.125f);
        entity.setWorldPosition(at);
        const Vector3 foot = at + entity.drawingOffset;
        // Box corner in map units, cut towards zero by the cast. An entity at (20, 2, 20) with
        // size 6 x 8 x 14 has its foot at (19.25, 2, 18.25), so position is (77, 8, 73) and
        // farCorner (83, 16, 87).
        entity.position = Integer3(static_cast<std::int32_t>(foot.x * 4.0f), static_cast<std::int32_t>(foot.y * 4.0f),
                                   static_cast<std::int32_t>(foot.z * 4.0f));
        entity.farCorner = entity.position + size;
        // Last, because the entity is filed in the map's cells by the box written just above.
        // Called earlier, it would file the old box.
        entity.updateMapCells();
    }

    /// A vehicle facing +z with the driving sequences, 1.5 x 3.5 as its default box.
    DrivenVehicle* vehicle(const Vector3& at = Vector3(20.0f, 2.0f, 20.0f)) {
        DrivenVehicle* v = DrivenVehicle::make();
        // One frame for each sequence is enough: the tests only compare the name of the current
        // action.
        giveSprite(*v, "sprites/vehicle.spr",
                   {{"Parked", {0}}, {"Idle", {0}}, {"Driving", {0}}, {"Reversing", {0}}, {"Broken", {0}}});
        // Forty hit points put the limit for driving, a fifth of the maximum, at 8. The test of
        // the immobile vehicle goes just below it with 7.
        v->attributes.derived[Derived::MaxHitPoints] = 40;
        v->status.hitPoints = 40;
        // No rotation: row 2, the forward axis, is +z and the heading is 0. The expected angles
        // and lanes below start from this.
        v->orientation = Matrix3();
        place(*v, at, Integer3(6, 8, 14));
        return v;
    }

    /// A character seated as the driver, off the map.
    Actor* seatDriver(Vehicle& v) {
        // The driver needs hit points above zero, since the vehicle refuses orders when its driver
        // has none.
        Actor* a = Actor::createRegistered();
        a->playerIndex = 1;
        a->status.hitPoints = 20;
        place(*a, Vector3(60.0f, 2.0f, 60.0f), Integer3(2, 8, 2));
        v.setDriver(a->getHandle());
        // Placing the driver filed him on the map, so he is taken off again once seated. Left
        // there, he would be an extra body at (60, 60) that a vehicle could meet.
        world->map.removeObject(a);
        return a;
    }

    // The cast holds because Obstacle::Type::create makes nothing but Obstacle objects. The new
    // one is a standing person until the test changes its flags.
    Obstacle* obstacle(const Vector3& at, Integer3 size) {
        auto* o = static_cast<Obstacle*>(Obstacle::type().create(true));
        place(*o, at, size);
        return o;
    }

    // Steps the vehicle alone; no world tick runs in between, so no other entity acts and no time
    // passes for the world.
    static void steps(Vehicle& v, int count) {
        for (int i = 0; i < count; ++i) v.stepAlongPath();
    }

    // Signed speed along the forward axis: positive when driving forwards, negative when backing
    // up. Sideways and, on level ground, vertical motion do not count.
    static float ahead(Vehicle& v) { return v.orientation.row(2).dot(v.velocity); }

    // The heading in degrees, measured from +z towards +x. A small turn to the other side reads as
    // just under 360, so callers that want a signed angle fold it.
    static double degreesOf(Vehicle& v) { return v.heading() / kHeadingDegree; }
};

// ---- Standing, steering and reversing ----------------------------------------------------------

TEST_F(VehicleDrivingTest, aParkedVehicleWithoutARouteStaysWhereItIs) {
    DrivenVehicle* v = vehicle();
    const Vector3 at = v->worldPosition();
    // The second round gives the same vehicle a leftover velocity. With no route it must be
    // dropped at once, without moving the vehicle even a little, hence the exact comparison of
    // positions.
    for (const Vector3& drift : {Vector3(), Vector3(0.3f, 0.0f, 0.5f)}) {
        v->velocity = drift;
        steps(*v, 20);
        EXPECT_EQ(v->worldPosition(), at);
        EXPECT_EQ(v->velocity, Vector3());
        EXPECT_EQ(v->currentAction, "Parked");
    }
    EXPECT_TRUE(v->sounds.empty());
}

// The order asks for running, but a point behind is approached in reverse and reverse has no
// running gear. The choice of reverse belongs to the order: it lasts while the vehicle backs up
// and is made anew by the next moveTo.
TEST_F(VehicleDrivingTest, aPointBehindIsReachedInReverseWithoutRunningUntilTheNextOrder) {
    DrivenVehicle* v = vehicle();
    seatDriver(*v);
    const Vector3 behind(21.0f, 2.0f, 8.0f);  // about 175 degrees off the heading
    v->moveTo(behind, Vehicle::kMoveRun);
    EXPECT_TRUE(v->reverse);
    EXPECT_FALSE(v->run) << "backing up is never run";
    // One step is enough to take up the reversing sequence, and the start sound must have been
    // played exactly once by then.
    steps(*v, 1);
    EXPECT_EQ(v->currentAction, "Reversing");
    EXPECT_EQ(v->sounds, std::vector<std::int32_t>{Vehicle::kDriveStartSound});
    const float startZ = v->worldPosition().z;
    steps(*v, 30);
    EXPECT_LT(v->worldPosition().z, startZ) << "it backs towards the point";
    EXPECT_LT(ahead(*v), 0.0f);
    // The tail points at the point: the heading is that of the way from the point to the vehicle.
    const Vector3 away = v->worldPosition() - behind;
    EXPECT_NEAR(v->heading(), Vehicle::headingOf(away.x, away.z), 1e-4);
    EXPECT_TRUE(v->reverse);

    // This point lies ahead again. No step is taken before the checks, so moveTo itself has to
    // clear reverse, change the sequence and play the gear change.
    v->moveTo(Vector3(21.0f, 2.0f, 60.0f), 0);
    EXPECT_FALSE(v->reverse) << "the next order decides again";
    EXPECT_EQ(v->currentAction, "Driving");
    EXPECT_EQ(v->sounds.back(), Vehicle::kGearChangeSound);
}

// Calls turnTowards once from heading 0 and measures how far it got. The rate is 10 degrees a step
// at walking pace and 15 when running; a difference smaller than the rate is covered whole.
TEST_F(VehicleDrivingTest, aTurnStepIsLimitedByTheRateAndTakesTheShortWay) {
    struct Case {
        const char* name;
        double target;  // degrees from the heading, clockwise seen from +y
        bool run;
        double turned;  // degrees of the first step
    };
    const Case cases[] = {
        {"walking pace", 90.0, false, 10.0},
        {"running", 90.0, true, 15.0},
        {"190 degrees is 170 the other way", 190.0, false, -10.0},
        {"a small difference lands at once", 4.0, false, 4.0},
    };
    for (const Case& c : cases) {
        DrivenVehicle* v = vehicle();
        // Set directly on the vehicle. turnTowards is called without an order, so no driver is
        // needed here.
        v->run = c.run;
        const double target = c.target * kHeadingDegree;
        // A point 20 units away in the wanted direction. Heading 0 is +z and 90 degrees is +x, so
        // sine goes into x and cosine into z.
        const Vector3 point = v->worldPosition() + Vector3(static_cast<float>(std::sin(target)) * 20.0f, 0.0f,
                                                           static_cast<float>(std::cos(target)) * 20.0f);
        v->turnTowards(point);
        double turned = degreesOf(*v);
        // Folds the heading into a signed turn. For the 190 degree target the step goes the other
        // way and leaves the heading at 350, which becomes -10.
        if (turned > 180.0) turned -= 360.0;
        EXPECT_NEAR(turned, c.turned, 1e-3) << c.name;
        // Only the 4 degree case arrives in a single step. The others have most of their turn
        // still ahead of them, so turnReached must stay false.
        EXPECT_EQ(v->turnReached, std::fabs(c.turned) < 5.0) << c.name;
        v->remove();
    }
}

// Turns until turnReached and compares with the target heading itself. The last step must set the
// exact heading instead of adding one more increment, or small errors would stay in the
// orientation.
TEST_F(VehicleDrivingTest, aTurnOfAnySizeEndsExactlyOnItsTargetHeading) {
    for (const Vector3& offset : {Vector3(7.0f, 0.0f, 3.0f), Vector3(-5.0f, 0.0f, -11.0f), Vector3(0.1f, 0.0f, -9.0f),
                                  Vector3(-3.0f, 0.0f, 0.0f)}) {
        DrivenVehicle* v = vehicle();
        const Vector3 target = v->worldPosition() + offset;
        const double wanted = Vehicle::headingOf(target.x - v->worldPosition().x, target.z - v->worldPosition().z);
        int count = 0;
        // The bound only keeps a turn that never arrives from hanging the test. The widest turn
        // possible, 180 degrees, takes 18 steps.
        while (!v->turnReached && count < 40) {
            v->turnTowards(target);
            ++count;
        }
        ASSERT_TRUE(v->turnReached);
        EXPECT_NEAR(v->heading(), wanted, 1e-6);
        const Matrix3 exact = Vehicle::headingRotation(wanted);
        // Compared exactly: the final forward axis must be the one headingRotation builds for the
        // target, not merely close to it.
        EXPECT_EQ(v->orientation.row(2), exact.row(2));
        // Steps of 10 degrees and one for the rest.
        double difference = std::fabs(wanted);
        // Takes the short way round. The offset (-3, 0, 0) has a heading of 270 degrees, which
        // leaves 90 to turn.
        if (difference > detmath::kPi) difference = 2.0 * detmath::kPi - difference;
        // The tiny subtraction keeps rounding from adding a step when the turn is a whole multiple
        // of 10 degrees. For 90 degrees the quotient may come out a hair above 9, and ceil would
        // then make it 10.
        EXPECT_EQ(count, static_cast<int>(std::ceil(difference / (10.0 * kHeadingDegree) - 1e-9))) << offset.x;
        // Once there it stays there.
        v->turnTowards(target);
        EXPECT_TRUE(v->turnReached);
        EXPECT_EQ(v->orientation.row(2), exact.row(2));
        v->remove();
    }
}

// A step works out the forward axis's heading and the wanted one together: each must be the
// heading worked out alone, in every quarter, on the axes and at a standstill.
TEST(VehicleHeadingTest, headingsWorkedOutTogetherAreEachTheHeadingAlone) {
    // Besides each quarter and the axes, the table holds the zero vector, a negative zero,
    // components almost on an axis and one very large against a small one. These are the inputs
    // where a shared calculation could part from the single one.
    const float directions[][2] = {{7.0f, 3.0f},    {-5.0f, -11.0f},
                                   {0.1f, -9.0f},   {-3.0f, 0.0f},
                                   {3.0f, 0.0f},    {0.0f, 0.0f},
                                   {0.0f, -2.0f},   {0.0f, 2.0f},
                                   {-0.0f, 5.0f},   {1e-30f, -1.0f},
                                   {-4.0f, 1e-30f}, {1.0f, 1.0f},
                                   {-1.0f, -1.0f},  {0.70710677f, 0.70710677f},
                                   {-6.0f, 6.0f},   {2.5e6f, -3.0f},
                                   {-0.3f, 0.3f}};
    const std::size_t count = std::size(directions);
    for (std::size_t i = 0; i < count; ++i) {
        // Pairs each direction with each, itself included and in both places, so neither result
        // may depend on its partner or on being first or second.
        for (std::size_t j = 0; j < count; ++j) {
            const float* a = directions[i];
            const float* b = directions[j];
            // A start value that is the heading of none of the directions, so an output left
            // unwritten fails the comparison.
            double first = -1.0;
            double second = -1.0;
            Vehicle::headingsOf(a[0], a[1], b[0], b[1], first, second);
            // Exact equality, not nearness: the combined calculation may replace the single one
            // only if no drive changes by it.
            EXPECT_EQ(first, Vehicle::headingOf(a[0], a[1])) << a[0] << " " << a[1];
            EXPECT_EQ(second, Vehicle::headingOf(b[0], b[1])) << b[0] << " " << b[1];
        }
    }
}

// ---- Speed and way points --------------------------------------------------------------------

TEST_F(VehicleDrivingTest, forwardSpeedStopsAtTheLimitOfTheGearAndThePerk) {
    // The limit is 3.0 walking and 6.0 running, and the perk raises both by a fifth: 3.0 * 1.2 =
    // 3.6 and 6.0 * 1.2 = 7.2.
    struct Case {
        const char* name;
        bool run;
        bool perk;
        float limit;
    };
    const Case cases[] = {
        {"walking", false, false, 3.0f},
        {"running", true, false, 6.0f},
        {"walking with the driving perk", false, true, 3.6f},
        {"running with the driving perk", true, true, 7.2f},
    };
    for (const Case& c : cases) {
        DrivenVehicle* v = vehicle(Vector3(20.0f, 2.0f, 10.0f));
        Actor* d = seatDriver(*v);
        // The perk is written to the driver, as it is his skill that counts and not the vehicle's.
        // The assertion after it makes sure getAttributes sees it; otherwise the perk cases would
        // be testing a driver without one.
        d->sheet.current.perks[72] = c.perk ? 1 : 0;
        ASSERT_EQ(d->getAttributes().perks[72], c.perk ? 1 : 0);
        v->moveTo(Vector3(20.0f, 2.0f, 240.0f), c.run ? Vehicle::kMoveRun : 0);
        // The highest forward speed of the drive must equal the limit. That checks two things at
        // once: the vehicle gets up to the limit, and it does not go beyond it on the way.
        float fastest = 0.0f;
        for (int i = 0; i < 60; ++i) {
            v->stepAlongPath();
            fastest = std::max(fastest, ahead(*v));
        }
        EXPECT_FLOAT_EQ(fastest, c.limit) << c.name;
        // Both are removed because the next case starts at the same place and would otherwise run
        // into this one's vehicle.
        v->remove();
        d->remove();
    }
}

TEST_F(VehicleDrivingTest, aWayPointIsReachedWithinThreeUnitsCountingTheHeight) {
    struct Case {
        const char* name;
        Vector3 first;
        bool reached;
    };
    const Case cases[] = {
        {"2.9 ahead", Vector3(20.0f, 2.0f, 22.9f), true},
        {"2.5 ahead but 2.0 above", Vector3(20.0f, 4.0f, 22.5f), false},
        {"3.0 ahead", Vector3(20.0f, 2.0f, 23.0f), false},
    };
    for (const Case& c : cases) {
        DrivenVehicle* v = vehicle();
        Actor* d = seatDriver(*v);
        v->moveTo(c.first, 0);
        // Appended, so the route holds two points. Only this one asks for running, which makes the
        // run flag tell whether the vehicle has gone on to it.
        v->moveTo(Vector3(20.0f, 2.0f, 80.0f), Vehicle::kMoveRun | Vehicle::kMoveAppend);
        // Without acceleration the vehicle stays where it is, so the step judges exactly the
        // distance given in the table.
        v->acceleration = 0.0f;
        v->stepAlongPath();
        // A point that is reached leaves the route, and the next one becomes the destination with
        // its own run flag.
        EXPECT_EQ(v->route.size(), c.reached ? 1u : 2u) << c.name;
        EXPECT_EQ(v->destination, c.reached ? Vector3(20.0f, 2.0f, 80.0f) : c.first) << c.name;
        EXPECT_EQ(v->run, c.reached) << c.name << ": the next point's run flag";
        v->remove();
        d->remove();
    }
}

// ---- Climbing, crashing, falling -------------------------------------------------------------

TEST_F(VehicleDrivingTest, aStepOfOneMapUnitIsClimbedAndAHigherOneEndsInACrash) {
    // The same drive against a kerb of one map unit, 0.25 high, and one of two. The first lifts
    // the vehicle, the second stops it like a wall.
    for (int rise : {1, 2}) {
        // Side by side, each on its own lane.
        const float x = rise == 1 ? 20.0f : 60.0f;
        DrivenVehicle* v = vehicle(Vector3(x, 2.0f, 20.0f));
        seatDriver(*v);
        const std::int32_t lane = static_cast<std::int32_t>(x * 4.0f);
        // The kerb is 16 units wide around the lane and starts at map z 90, which is 22.5. The
        // vehicle's front starts at 20 + 1.75 = 21.75, so it has a short run-up.
        ASSERT_NE(maptest::placeTile(world->map, 1, {lane - 8, 8, 90}, {lane + 8, 8 + rise, 120}), nullptr);
        v->moveTo(Vector3(x, 2.0f, 120.0f), 0);
        float highest = v->worldPosition().y;
        Vector3 before;
        for (int i = 0; i < 80 && !v->destinationReached; ++i) {
            // Taken before each step, so after the loop it holds the place from which the last
            // step started. A step that crashes must leave the vehicle exactly there.
            before = v->worldPosition();
            v->stepAlongPath();
            highest = std::max(highest, v->worldPosition().y);
        }
        if (rise == 1) {
            EXPECT_FLOAT_EQ(highest, 2.25f) << "up one map unit";
            EXPECT_GT(v->worldPosition().z, 23.0f);
        } else {
            EXPECT_TRUE(v->destinationReached) << "the crash abandons the route";
            EXPECT_EQ(v->worldPosition(), before) << "the crashing step does not move";
            EXPECT_EQ(v->velocity, Vector3());
            // With a driver still seated, a stopped vehicle shows Idle. Parked is what the tests
            // see on a vehicle that has no driver.
            EXPECT_EQ(v->currentAction, "Idle");
            // The front, 1.75 ahead of the centre, has not reached the kerb's near edge at 22.5.
            EXPECT_LT(v->worldPosition().z + 1.75f, 22.5f);
            EXPECT_EQ(highest, 2.0f);
        }
        v->remove();
    }
}

// Each step first adds gravity to the speed and then moves by the new speed. After step 1 the
// speed is -0.588 and the drop 0.0353; after step 7 the speed is -4.116 and the drops add up to
// 0.988.
TEST_F(VehicleDrivingTest, aFallGainsGravityEachStepBouncesOnTheFloorAndComesToRestOnIt) {
    // From 3.1 seven steps of falling end 0.112 above the floor, within its map cell.
    DrivenVehicle* v = vehicle(Vector3(20.0f, 3.1f, 20.0f));
    v->acceleration = 0.0f;
    float fall = 0.0f;
    for (int step = 1; step <= 7; ++step) {
        const float y = v->worldPosition().y;
        v->stepAlongPath();
        fall -= 9.8f * 0.06f;
        EXPECT_FLOAT_EQ(v->velocity.y, fall) << step;
        EXPECT_FLOAT_EQ(v->worldPosition().y, y + fall * 0.06f) << step;
    }
    // The cell above the floor spans 2.0 to 2.25. The next step has to find the vehicle in it, or
    // it would go on falling instead of bouncing.
    ASSERT_LT(v->worldPosition().y, 2.25f);
    v->stepAlongPath();
    // The speed is turned round and cut to 0.3 of its size: -4.116 becomes about 1.235. No gravity
    // is added in the step that bounces.
    EXPECT_FLOAT_EQ(v->velocity.y, fall * -0.3f) << "faster than 1.0: it bounces";
    // Enough steps for the bounces to die out. From then on the height may not change at all, or a
    // parked vehicle would slowly sink or creep upwards.
    steps(*v, 100);
    EXPECT_EQ(v->velocity, Vector3());
    EXPECT_EQ(v->position.y, 8) << "resting on the floor's top";
    const float y = v->worldPosition().y;
    steps(*v, 3);
    EXPECT_EQ(v->worldPosition().y, y);
}

// The vehicle stands on the floor here, so the step starts supported. A descent slower than 1.0 is
// simply ended; from 1.0 on it bounces with 0.3 of the speed, so -3.0 gives 0.9. The case of
// exactly -1.0 fixes on which side the limit falls.
TEST_F(VehicleDrivingTest, aSupportedVehicleStopsASlowDescentAndBouncesAFastOne) {
    struct Case {
        float down;
        float after;
    };
    for (const Case& c : {Case{-0.5f, 0.0f}, Case{-0.99f, 0.0f}, Case{-3.0f, 0.9f}, Case{-1.0f, 0.3f}}) {
        DrivenVehicle* v = vehicle();
        v->velocity = Vector3(0.0f, c.down, 0.0f);
        v->stepAlongPath();
        EXPECT_FLOAT_EQ(v->velocity.y, c.after) << c.down;
        v->remove();
    }
}

// ---- Running over ------------------------------------------------------------------------------

TEST_F(VehicleDrivingTest, whatStandsInTheWayIsStruckOrBlocksByItsSizeAndTheSpeed) {
    // The race name that marks a large creature. An obstacle is given it as its itemType, which is
    // the only difference between the large cases and the plain person.
    const String large(GameData::raceTable[21].name);
    struct Case {
        const char* name;
        bool vehicleKind;
        bool large;
        bool knockedDown;
        float speed;
        bool run;
        bool struck;
        bool blocks;
    };
    // The speeds lie on either side of two limits taken from the walking speed of 3.0. Large
    // creatures are tried at 1.2 and 1.6 around half of it, vehicles at 2.5 and 4.0 around the
    // whole. Being struck and blocking are separate answers: a person is struck and driven over, a
    // heavy thing struck hard enough still stops the vehicle.
    const Case cases[] = {
        {"a person, slowly", false, false, false, 1.0f, false, true, false},
        {"a person lying down", false, false, true, 1.0f, false, false, false},
        {"a large creature below half the top speed", false, true, false, 1.2f, false, false, true},
        {"a large creature at half the top speed", false, true, false, 1.6f, false, true, true},
        {"a vehicle below the top speed", true, false, false, 2.5f, false, false, true},
        {"a vehicle at the top speed", true, false, false, 4.0f, true, true, true},
    };
    for (const Case& c : cases) {
        DrivenVehicle* v = vehicle();
        // The sprite's box reaches further than the collision box, as the vehicle sprites' boxes do.
        place(*v, v->worldPosition(), Integer3(8, 8, 18));
        seatDriver(*v);
        // Inside the front of the footprint: what blocks is met where it stands, wedged against the vehicle.
        Obstacle* o = obstacle(Vector3(20.0f, 2.0f, 22.0f), Integer3(4, 8, 4));
        o->actor = !c.vehicleKind;
        o->vehicleKind = c.vehicleKind;
        o->knockedDown = c.knockedDown;
        if (c.large) o->itemType = large;
        v->moveTo(Vector3(20.0f, 2.0f, 80.0f), c.run ? Vehicle::kMoveRun : 0);
        // Keeps the speed at the value set in the next line, so each case is judged at the speed
        // in its table row. The order is given first because without a route the velocity would be
        // dropped.
        v->acceleration = 0.0f;
        v->velocity = Vector3(0.0f, 0.0f, c.speed);
        int blowsWhileOverlapping = 0;
        for (int i = 0; i < 30 && !v->destinationReached; ++i) {
            const std::int32_t blows = o->blows;
            v->stepAlongPath();
            if (o->blows > blows) ++blowsWhileOverlapping;
        }
        EXPECT_EQ(o->blows > 0, c.struck) << c.name;
        EXPECT_EQ(v->destinationReached, c.blocks) << c.name;
        if (c.blocks) {
            // Blocked means not moved at all, not stopped after a short push.
            EXPECT_EQ(v->worldPosition().z, 20.0f) << c.name;
        }
        if (c.struck && !c.blocks) {
            EXPECT_GE(o->blows, 3) << c.name << ": struck on every overlapping step";
            // The vehicle is the weapon and its driver the attacker, so the blow is credited to
            // the person at the wheel.
            EXPECT_EQ(o->lastBlow.weapon, v->getHandle());
            EXPECT_EQ(o->lastBlow.attacker, v->driver);
            EXPECT_GT(o->lastBlow.damage, 0) << c.name;
        }
        o->remove();
        v->remove();
    }
}

// The vehicle belongs to player 1 and the walkers to player 2. At speed 2.0 the warned area is
// centred 1.6 * 2.0 = 3.2 ahead, at z 23.2, with a radius of about 2.35. The walker at z 23.5 is
// inside; the one at z 12 is far outside.
TEST_F(VehicleDrivingTest, theBrainsOfSquadMembersAheadOfAMovingVehicleAreWarned) {
    DrivenVehicle* v = vehicle();
    v->playerIndex = 1;
    seatDriver(*v);
    struct Case {
        const char* name;
        Vector3 at;
        bool warned;
    };
    const Case cases[] = {
        {"ahead, in the vehicle's way", Vector3(20.5f, 2.0f, 23.5f), true},
        {"behind it", Vector3(20.0f, 2.0f, 12.0f), false},
    };
    for (const Case& c : cases) {
        auto* body = new Walker();
        body->initDefaults();
        // Registered before its handle is used below, as the brain is too: the squad and the
        // attached field refer to them by handle.
        ASSERT_TRUE(world->registerEntity(body));
        place(*body, c.at, Integer3(2, 8, 2));
        auto* brain = new WarnedBrain();
        brain->initDefaults();
        ASSERT_TRUE(world->registerEntity(brain));
        body->attached = brain->getHandle();
        world->players[2].addMember(body->getHandle());
        v->moveTo(Vector3(20.0f, 2.0f, 60.0f), 0);
        // Set after the order, since the warned area depends on the velocity and a vehicle that
        // has just been ordered off would still stand.
        v->velocity = Vector3(0.0f, 0.0f, 2.0f);
        v->stepAlongPath();
        EXPECT_EQ(!brain->warnings.empty(), c.warned) << c.name;
        if (c.warned) {
            EXPECT_EQ(brain->warnings.front(), v->getHandle());
        }
        // Taken out of the squad before it is removed, so the list does not keep the handle of an
        // entity that is gone when the next case runs.
        world->players[2].removeMember(body->getHandle());
        body->remove();
        brain->remove();
    }
}

// Checks warnEntitiesAhead against the straightforward way of doing it: run the nearby query for
// the area ahead and collect the brains of what it finds. Any shortcut inside the vehicle must
// warn the same brains.
TEST_F(VehicleDrivingTest, theBrainsWarnedAreThoseTheNearbyQueryOfTheWayAheadFinds) {
    DrivenVehicle* v = vehicle();
    v->playerIndex = 1;
    seatDriver(*v);
    // Squad members with brains on a grid around the vehicle, on two sides.
    std::vector<WarnedBrain*> brains;
    for (int i = 0; i < 11; ++i) {
        for (int k = 0; k < 11; ++k) {
            auto* body = new Walker();
            body->initDefaults();
            ASSERT_TRUE(world->registerEntity(body));
            place(*body, Vector3(14.0f + static_cast<float>(i) * 1.2f, 2.0f, 14.0f + static_cast<float>(k) * 1.2f),
                  Integer3(2, 8, 2));
            auto* brain = new WarnedBrain();
            brain->initDefaults();
            ASSERT_TRUE(world->registerEntity(brain));
            body->attached = brain->getHandle();
            // The two sides alternate like the fields of a chessboard, so members of the vehicle's
            // own side and of the other stand next to each other wherever the area falls.
            world->players[(i + k) % 2 == 0 ? 1 : 2].addMember(body->getHandle());
            brains.push_back(brain);
        }
    }
    struct Case {
        Vector3 at;
        Vector3 velocity;
    };
    // Standing, crawling, and at speed in several directions, some reaching past the grid; and
    // from outside it, towards it, where no one stands near the vehicle itself.
    const Case cases[] = {{Vector3(20.0f, 2.0f, 20.0f), Vector3()},
                          {Vector3(20.0f, 2.0f, 20.0f), Vector3(0.0f, 0.0f, 0.3f)},
                          {Vector3(20.0f, 2.0f, 20.0f), Vector3(0.0f, 0.0f, 2.0f)},
                          {Vector3(20.0f, 2.0f, 20.0f), Vector3(-1.7f, 0.0f, 0.4f)},
                          {Vector3(20.0f, 2.0f, 20.0f), Vector3(2.5f, 0.0f, -2.5f)},
                          {Vector3(20.0f, 2.0f, 20.0f), Vector3(0.0f, -1.0f, 5.0f)},
                          {Vector3(20.0f, 2.0f, 20.0f), Vector3(-6.0f, 0.0f, -6.0f)},
                          {Vector3(20.0f, 2.0f, 4.0f), Vector3(0.0f, 0.0f, 6.0f)},
                          {Vector3(40.0f, 2.0f, 40.0f), Vector3(-5.0f, 0.0f, -4.0f)},
                          {Vector3(40.0f, 2.0f, 4.0f), Vector3(0.0f, 0.0f, 3.0f)}};
    // Total over the cases. The check at the end keeps the test from passing on empty lists alone.
    int warned = 0;
    for (const Case& c : cases) {
        const Vector3& velocity = c.velocity;
        v->setWorldPosition(c.at);
        v->velocity = velocity;
        // The plain way: the query of the way ahead, asked every time.
        const Vector3 centre = v->worldPosition() + velocity * 1.6f;
        const float radius = velocity.length() * 1.1764705f;
        std::vector<EntityHandle> expected;
        // A standing vehicle has radius 0 and warns nobody; the query is not even asked.
        if (radius != 0.0f) {
            const NearbyEntityQuery query(v->getHandle(), centre, radius, 1, 4);
            for (EntityHandle handle : query.results) {
                Entity* found = liveEntity(handle);
                // The warning goes to the handle in attached, so that is what has to be collected
                // here, not the body found by the query.
                if (found != nullptr && found->hasBrain()) expected.push_back(found->attached);
            }
        }
        // Brains are used again for each case, so old warnings must go before the vehicle is
        // asked.
        for (WarnedBrain* brain : brains) brain->warnings.clear();
        // Called directly instead of through a step, which would also move the vehicle and change
        // its velocity away from the values used for the expected list.
        v->warnEntitiesAhead();
        std::vector<EntityHandle> got;
        for (WarnedBrain* brain : brains) {
            if (!brain->warnings.empty()) got.push_back(brain->getHandle());
        }
        // The query and the grid list their finds in different orders. Sorting both by index
        // compares who was warned and leaves the order open.
        const auto byIndex = [](EntityHandle a, EntityHandle b) { return a.index < b.index; };
        std::sort(expected.begin(), expected.end(), byIndex);
        std::sort(got.begin(), got.end(), byIndex);
        EXPECT_EQ(got, expected) << c.at.x << " " << c.at.z << " " << velocity.x << " " << velocity.z;
        warned += static_cast<int>(got.size());
    }
    EXPECT_GT(warned, 20);
}

// The wall begins at map z 96, which is 24.0, and is three units high. The front starts at 21.75,
// so the vehicle meets it after 2.25 units. The speed of 5.0 is above the 3.0 of walking pace and
// within the 6.0 of running.
TEST_F(VehicleDrivingTest, aRunningCrashAboveTheTopSpeedDamagesTheVehicle) {
    DrivenVehicle* v = vehicle();
    seatDriver(*v);
    ASSERT_NE(maptest::placeTile(world->map, 1, {60, 8, 96}, {100, 20, 100}), nullptr);
    v->moveTo(Vector3(20.0f, 2.0f, 80.0f), Vehicle::kMoveRun);
    v->acceleration = 0.0f;
    v->velocity = Vector3(0.0f, 0.0f, 5.0f);
    for (int i = 0; i < 30 && !v->destinationReached; ++i) v->stepAlongPath();
    EXPECT_TRUE(v->destinationReached);
    EXPECT_LT(v->status.hitPoints, 40) << "a crash at run speed above the top speed hurts";
    // Searched for in the whole list because the drive also plays other sounds before the crash.
    EXPECT_NE(std::find(v->sounds.begin(), v->sounds.end(), Vehicle::kCrashSound), v->sounds.end());
    EXPECT_EQ(v->collisionMaterial, "Wall");
}

// ---- Orders, drivers and turns -----------------------------------------------------------------

TEST_F(VehicleDrivingTest, ordersAreRefusedWithoutADriverAbleToDrive) {
    struct Case {
        const char* name;
        bool seated;
        bool unconscious;
        bool dead;
    };
    for (const Case& c : {Case{"no driver", false, false, false}, Case{"unconscious", true, true, false},
                          Case{"dead", true, false, true}}) {
        DrivenVehicle* v = vehicle();
        if (c.seated) {
            Actor* d = seatDriver(*v);
            d->unconscious = c.unconscious ? 1 : 0;
            if (c.dead) d->status.hitPoints = 0;
        }
        v->moveTo(Vector3(20.0f, 2.0f, 60.0f), 0);
        EXPECT_TRUE(v->destinationReached) << c.name;
        EXPECT_TRUE(v->route.empty()) << c.name;
        steps(*v, 5);
        EXPECT_EQ(v->worldPosition(), Vector3(20.0f, 2.0f, 20.0f)) << c.name;
        v->remove();
    }
}

// A stored route has an upper limit on its points, so moveTo stops appending there. Five orders
// more than that are given, and then the full route is written and read back to show that the
// limit itself still fits.
TEST_F(VehicleDrivingTest, aRouteStopsGrowingAtWhatAStoredRouteMayHoldAndPointsOffTheGridAreRefused) {
    DrivenVehicle* v = vehicle();
    seatDriver(*v);
    for (std::uint32_t i = 0; i < Vehicle::kMaxRoutePoints + 5; ++i) {
        v->moveTo(Vector3(20.0f, 2.0f, 30.0f + static_cast<float>(i % 50)), Vehicle::kMoveAppend);
    }
    EXPECT_EQ(v->route.size(), Vehicle::kMaxRoutePoints) << "a longer route would not read back";
    const std::string tagged = persisttest::written([&](BOStream& out) { v->writeTagged(out); });
    DrivenVehicle* copy = DrivenVehicle::make();
    BIStream in = persisttest::over(tagged);
    copy->readTagged(in);
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(copy->route.size(), Vehicle::kMaxRoutePoints);

    // Not a number, infinite, and too large for an int32 map coordinate. The option is 0, which
    // normally replaces the route, so an unchanged size shows that the point is refused before the
    // old route is cleared.
    for (const Vector3& off :
         {Vector3(std::nanf(""), 2.0f, 30.0f), Vector3(20.0f, 2.0f, INFINITY), Vector3(1.0e30f, 2.0f, 30.0f)}) {
        v->moveTo(off, 0);
        EXPECT_EQ(v->route.size(), Vehicle::kMaxRoutePoints) << "refused, the route kept";
    }
}

// Losing the driver is not a crash: the vehicle keeps its speed for the moment, gives up the route
// and slows down over several steps.
TEST_F(VehicleDrivingTest, aVehicleWhoseDriverLeavesBrakesToAStop) {
    DrivenVehicle* v = vehicle();
    Actor* d = seatDriver(*v);
    v->moveTo(Vector3(20.0f, 2.0f, 200.0f), 0);
    steps(*v, 20);
    ASSERT_GT(ahead(*v), 2.0f);
    d->remove();
    // Carries the driver's deletion through before the vehicle steps again, so its driver handle
    // no longer leads to a living driver.
    world->flushDeletedEntities();
    steps(*v, 30);
    EXPECT_TRUE(v->destinationReached);
    EXPECT_EQ(v->velocity, Vector3());
    EXPECT_EQ(v->currentAction, "Parked");
}

// In turn mode the vehicle stands still outside its turn, even with a route. Arriving and ending
// the turn are two separate steps: the first reaches the destination, the next finds nothing left
// to do and gives the turn up.
TEST_F(VehicleDrivingTest, inTurnModeTheVehicleMovesOnlyInItsTurnAndEndsItOnceThere) {
    DrivenVehicle* v = vehicle();
    DrivenVehicle* other = vehicle(Vector3(60.0f, 2.0f, 20.0f));
    seatDriver(*v);
    world->turnMode = 1;
    // The second group gives the world somebody to pass the turn on to. The index 0 set below
    // makes the tested vehicle's group the current one.
    world->turnGroups = {TurnGroup(v->getHandle(), EntityHandle()), TurnGroup(other->getHandle(), EntityHandle())};
    world->currentTurnGroup = 0;
    // The order is accepted at this point and only the movement waits; the destination is 6 units
    // ahead and counts as reached within 3.
    v->moveTo(Vector3(20.0f, 2.0f, 26.0f), 0);
    v->setHavingTurn(false);
    steps(*v, 10);
    EXPECT_EQ(v->worldPosition(), Vector3(20.0f, 2.0f, 20.0f)) << "not its turn";
    v->setHavingTurn(true);
    int count = 0;
    while (!v->destinationReached && count < 100) {
        v->stepAlongPath();
        ++count;
    }
    EXPECT_GT(v->worldPosition().z, 20.0f);
    EXPECT_TRUE(v->isHavingTurn()) << "the arriving step does not end the turn";
    v->stepAlongPath();
    EXPECT_FALSE(v->isHavingTurn()) << "the step after arriving ends it";
    // Back to real time before the fixture takes the world down.
    world->turnMode = 0;
}

// Placed 3 units above the floor, where a working vehicle would fall. The first order is given
// while it still has 40 hit points and is accepted. Below a fifth of them, 8, it neither moves nor
// falls nor takes another order, so the destination stays the first one.
TEST_F(VehicleDrivingTest, anImmobileVehicleNeitherDrivesNorFalls) {
    DrivenVehicle* v = vehicle(Vector3(20.0f, 5.0f, 20.0f));
    seatDriver(*v);
    v->moveTo(Vector3(20.0f, 5.0f, 60.0f), 0);
    v->status.hitPoints = 7;  // below a fifth of 40
    steps(*v, 10);
    EXPECT_EQ(v->worldPosition(), Vector3(20.0f, 5.0f, 20.0f));
    v->moveTo(Vector3(20.0f, 5.0f, 30.0f), 0);
    EXPECT_EQ(v->destination, Vector3(20.0f, 5.0f, 60.0f)) << "the order is refused";
}

TEST_F(VehicleDrivingTest, theOccupantsAndTheWeaponGoWhereTheVehicleGoes) {
    DrivenVehicle* v = vehicle();
    Actor* d = seatDriver(*v);
    Actor* passenger = Actor::createRegistered();
    place(*passenger, Vector3(70.0f, 2.0f, 70.0f), Integer3(2, 8, 2));
    // The result 0 means the passenger was taken in; the assertion stops the test here if there
    // was no seat.
    ASSERT_EQ(v->addPassenger(passenger->getHandle()), 0);
    // Taken off the map like the driver, so his box does not lie about at (70, 70) while he rides.
    world->map.removeObject(passenger);
    v->moveTo(Vector3(20.0f, 2.0f, 60.0f), 0);
    steps(*v, 15);
    ASSERT_GT(v->worldPosition().z, 21.0f);
    EXPECT_EQ(d->worldPosition(), v->worldPosition());
    EXPECT_EQ(passenger->worldPosition(), v->worldPosition());
    // An empty footprint means he is filed in no map cell. Moving him along with the vehicle must
    // change his position without filing him again, or the vehicle would meet its own driver.
    EXPECT_TRUE(d->footprint.isZero()) << "a seated driver stays off the map";
}

// ---- Through the World -----------------------------------------------------------------------

/// A character without a brain.
class BrainlessRider : public Actor {
public:
    // Made under Actor's class type, in the same way as DrivenVehicle. The hit points matter: at
    // zero he would count as unable to drive.
    static BrainlessRider* make() {
        auto* rider = Entity::createOfClass<BrainlessRider>(Actor::classType(), true);
        rider->createChildren();
        rider->status.hitPoints = 10;
        return rider;
    }
    bool hasBrain() override { return false; }
};

// The whole way of an order: the command goes to the rider, who passes it to the vehicle he
// drives, and the vehicle then moves by its own thinking inside World::tick. No test code calls
// stepAlongPath here.
TEST_F(VehicleDrivingTest, theDriversMoveOrderDrivesTheVehicleThroughWorldTicks) {
    DrivenVehicle* v = vehicle();
    BrainlessRider* rider = BrainlessRider::make();
    place(*rider, Vector3(60.0f, 2.0f, 60.0f), Integer3(2, 8, 2));
    rider->playerIndex = 1;
    v->setDriver(rider->getHandle());
    world->map.removeObject(rider);
    // Sets the vehicle's next think a little ahead of the world's clock, so the ticks below reach
    // it and start the drive.
    v->nextEngineThink = world->nextTickTime + 0.07f;
    NetCommand move;
    move.opcode = NetCommand::MoveTo;
    move.position = Vector3(26.0f, 2.0f, 50.0f);
    rider->executeCommand(move);
    // Runs on while the vehicle still moves, because it brakes after the destination counts as
    // reached. The bound ends the test if it never arrives.
    for (int i = 0; i < 3000 && (v->isMoving() || !v->destinationReached); ++i) {
        world->tick();
        ++world->tickCount;
        // Worked out from the tick count each time instead of adding tickLength, so rounding does
        // not build up over thousands of ticks.
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    EXPECT_TRUE(v->destinationReached);
    EXPECT_LT((v->worldPosition() - move.position).length(), 4.5f) << "reached within 3.0, then it brakes";
    EXPECT_EQ(v->currentAction, "Idle");
    EXPECT_EQ(rider->worldPosition(), v->worldPosition());
}

TEST_F(VehicleDrivingTest, aMoveOrderGivenToTheVehicleDrivesItAndAStopOrderStopsIt) {
    DrivenVehicle* v = vehicle();
    seatDriver(*v);
    NetCommand move;
    move.opcode = NetCommand::MoveTo;
    move.position = Vector3(20.0f, 2.0f, 50.0f);
    // This flag of the move command becomes the run option of the order, as the check of run below
    // shows.
    move.setFlagsValue(0, true);
    v->executeCommand(move);
    EXPECT_FALSE(v->destinationReached);
    EXPECT_TRUE(v->run);
    steps(*v, 10);
    EXPECT_GT(v->worldPosition().z, 20.0f);
    NetCommand stop;
    stop.opcode = NetCommand::Stop;
    // A stop order ends the drive at once: velocity is zero right after the command, without
    // braking steps, and the route is given up.
    v->executeCommand(stop);
    EXPECT_TRUE(v->destinationReached);
    EXPECT_EQ(v->velocity, Vector3());
    EXPECT_EQ(v->currentAction, "Idle");
}

/// The drive state a stored vehicle must bring back.
struct DriveState {
    Vector3 at;
    Vector3 velocity;
    Vector3 forward;
    Vector3 destination;
    std::size_t points = 0;
    bool run = false;
    bool reverse = false;
    bool reached = false;
    std::string action;
    // Compares member by member, floats exactly. A read-back drive that is off by the last bit
    // fails.
    bool operator==(const DriveState&) const = default;
};

// Found by GoogleTest through its name and the argument's type. It makes a failed comparison print
// readable values instead of raw bytes.
void PrintTo(const DriveState& s, std::ostream* out) {
    *out << "at " << s.at.x << "," << s.at.y << "," << s.at.z << " velocity " << s.velocity.x << "," << s.velocity.y
         << "," << s.velocity.z << " forward " << s.forward.x << "," << s.forward.z << " points " << s.points << " run "
         << s.run << " reverse " << s.reverse << " reached " << s.reached << " " << s.action;
}

// The values are matched to the members by position, so this list and the members of DriveState
// must keep the same order. The action is copied into a std::string and outlives the vehicle,
// which is removed before the last comparison.
DriveState stateOf(Vehicle& v) {
    return {v.worldPosition(), v.velocity,           v.orientation.row(2),   v.destination, v.route.size(), v.run,
            v.reverse,         v.destinationReached, v.currentAction.c_str()};
}

// One drive is run twice from the same moment: first straight on with the vehicle itself, then
// with a copy read from the record. Both must end in the same state after 60 steps, so whatever
// influences a step has to be in the record.
TEST_F(VehicleDrivingTest, aDriveSavedPartWayGoesOnExactlyAsTheOneThatWasNotSaved) {
    DrivenVehicle* v = vehicle();
    seatDriver(*v);
    v->moveTo(Vector3(30.0f, 2.0f, 40.0f), Vehicle::kMoveRun);
    v->moveTo(Vector3(10.0f, 2.0f, 60.0f), Vehicle::kMoveAppend);
    steps(*v, 17);
    ASSERT_FALSE(v->destinationReached);

    // Switches streaming to the saved-game form until the end of the test, so writing and reading
    // back use the same form.
    const entityfiles::FlagScope saving(entityfiles::savedGameStreaming(), true);
    const std::string saved = persisttest::written(
        [&](BOStream& out) { ASSERT_TRUE(EntityStream::writeEntityStreamBlock(*v, out, false, 0)); });
    // Taken after the write and before the next step, so it describes exactly what the record
    // holds.
    const DriveState atSave = stateOf(*v);
    steps(*v, 60);
    const DriveState straight = stateOf(*v);
    ASSERT_NE(straight.points, atSave.points) << "the drive passes a way point after the save";

    // The vehicle read back from the saved record takes over the driver and drives on.
    v->driver = EntityHandle();
    // The first vehicle must be gone before the copy drives, or the copy would meet it on the way.
    // Its driver was unseated beforehand, so that he stays available for the copy.
    v->remove();
    world->flushDeletedEntities();
    DrivenVehicle* copy = DrivenVehicle::make();
    BIStream in = persisttest::over(saved);
    ASSERT_TRUE(EntityStream::readEntityStreamBlock(*copy, in, false, false));
    // Files the copy on the map at the place it has read, before it takes its first step.
    copy->updateMapCells();
    EXPECT_EQ(stateOf(*copy), atSave);
    steps(*copy, 60);
    EXPECT_EQ(stateOf(*copy), straight);
}

// Compares overlapsFootprintOf with a slow reference on 20000 random boxes and frames. The answers
// must agree in each case, also where box and footprint only just touch.
TEST_F(VehicleDrivingTest, theFootprintTestAgreesWithMeasuringEveryCornerOfTheBox) {
    DrivenVehicle* v = vehicle();
    // The reference: it takes the eight corners of the box into the vehicle's frame and compares
    // the rectangle around them with half the width and length on each side. Touching counts as
    // meeting. It is the rectangle around the corners that is tested, so a box turned against the
    // vehicle may count as met slightly before it really touches.
    auto footprintMeetsByEveryCorner = [v](const MapObjectCore& object) {
        const Transform frame(v->orientation, v->worldPosition());
        float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
        for (int i = 0; i < 8; ++i) {
            // The low three bits of i choose near or far in x, y and z. For i = 5, binary 101, the
            // corner has the far x, the near y and the far z. The factor 0.25 turns map units into
            // world units.
            const Vector3 corner(static_cast<float>((i & 1) != 0 ? object.farCorner.x : object.position.x) * 0.25f,
                                 static_cast<float>((i & 2) != 0 ? object.farCorner.y : object.position.y) * 0.25f,
                                 static_cast<float>((i & 4) != 0 ? object.farCorner.z : object.position.z) * 0.25f);
            Vector3 local;
            frame.applyInverse(local, corner);
            // The first corner sets both extremes. Starting from the zeros above would wrongly
            // include the vehicle's own centre in the rectangle.
            minX = i == 0 ? local.x : std::min(minX, local.x);
            maxX = i == 0 ? local.x : std::max(maxX, local.x);
            minZ = i == 0 ? local.z : std::min(minZ, local.z);
            maxZ = i == 0 ? local.z : std::max(maxZ, local.z);
        }
        return maxX >= -v->width * 0.5f && minX <= v->width * 0.5f && maxZ >= -v->length * 0.5f &&
               minZ <= v->length * 0.5f;
    };
    std::uint32_t seed = 99u;
    auto next = [&seed](std::uint32_t range) {
        // A plain linear congruential generator, wrapping at 32 bits. The lowest bits of such a
        // generator repeat after a short time, so the result is taken from bit 8 upwards.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>((seed >> 8) % range);
    };
    MapObjectCore box;
    int met = 0;
    for (int i = 0; i < 20000; ++i) {
        // Level headings, whole quarter turns, and tilted frames with any factors up to one.
        if (i % 3 == 0) {
            v->orientation = Vehicle::headingRotation(next(3600) * 0.1 * kHeadingDegree);
        } else if (i % 3 == 1) {
            v->orientation = Vehicle::headingRotation(next(4) * 90.0 * kHeadingDegree);
        } else {
            for (int row = 0; row < 3; ++row) {
                // Factors from -1 to 1 that need not form a rotation. With such frames the height
                // of a corner also changes its local x and z, which level headings never show.
                v->orientation.setRow(
                    row, Vector3(next(201) * 0.01f - 1.0f, next(201) * 0.01f - 1.0f, next(201) * 0.01f - 1.0f));
            }
        }
        v->setWorldPosition(Vector3(20.0f + next(400) * 0.01f, 2.0f, 20.0f + next(400) * 0.01f));
        // The boxes start between 18.0 and 21.75 and the vehicle stands between 20.0 and 24.0, so
        // near misses and hits are both common.
        box.position = Integer3(72 + static_cast<std::int32_t>(next(16)), 4 + static_cast<std::int32_t>(next(8)),
                                72 + static_cast<std::int32_t>(next(16)));
        // Sizes run from 0 to 11 units, so boxes that are flat in one or more directions are tried
        // too.
        box.farCorner =
            box.position + Integer3(static_cast<std::int32_t>(next(12)), static_cast<std::int32_t>(next(12)),
                                    static_cast<std::int32_t>(next(12)));
        const bool want = footprintMeetsByEveryCorner(box);
        met += want ? 1 : 0;
        ASSERT_EQ(v->overlapsFootprintOf(box), want) << "case " << i;
    }
    EXPECT_GT(met, 2000) << "both answers are met often";
    EXPECT_LT(met, 18000);
}

// Checks footprintBox against a reference that converts each coordinate in double and saturates
// it. The interesting places are far outside any map, where a plain cast from float to int32 would
// be undefined.
TEST_F(VehicleDrivingTest, theFootprintBoxIsThePlainOneWithEveryCoordinateSaturatedInDouble) {
    DrivenVehicle* v = vehicle();
    // As first written: the corners' extremes, each times four in double, saturated into int32.
    auto plainBox = [v](const Vector3& at) {
        const auto toMap = [](float value) { return saturateFloatToInt32(static_cast<double>(value) * 4.0); };
        // Half the length along the forward axis and half the width along the side axis. The
        // absolute values of their components add up to how far the turned rectangle reaches in x
        // and z, so no corner has to be worked out.
        const Vector3 halfLength = v->orientation.row(2) * (v->length * 0.5f);
        const Vector3 halfWidth = v->orientation.row(0) * (v->width * 0.5f);
        // The brackets fix the order of the float operations. Near the edge of the range a
        // different order rounds differently, and the comparison below is exact.
        const float lowX = (at.x - std::fabs(halfLength.x)) - std::fabs(halfWidth.x);
        const float highX = (at.x + std::fabs(halfLength.x)) + std::fabs(halfWidth.x);
        const float lowZ = (at.z - std::fabs(halfLength.z)) - std::fabs(halfWidth.z);
        const float highZ = (at.z + std::fabs(halfLength.z)) + std::fabs(halfWidth.z);
        // The far corner is one unit past the unit in which the edge falls. For a 1.5 wide vehicle
        // at x 20 with heading 0, the edges 19.25 and 20.75 give 77 and 83 + 1 = 84.
        return Box3(toMap(lowX), toMap(at.y), toMap(lowZ), toMap(highX) + 1, toMap(at.y + v->height) + 1,
                    toMap(highZ) + 1);
    };
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Coordinates near the edges of the map units' range, below it, and no numbers at all. (Far
    // corners at the top of the range would overflow on the unit added past them.)
    const float coordinates[] = {20.0f,         -3.3f,    0.0f,     536870880.0f, -536870880.0f, 268435460.5f,
                                 -536870912.0f, -1.0e30f, -3.0e38f, -kInf,        kNaN};
    const double headings[] = {0.0, 37.5, 90.0, 211.25};
    for (const double degrees : headings) {
        v->orientation = Vehicle::headingRotation(degrees * kHeadingDegree);
        for (std::size_t i = 0; i < std::size(coordinates); ++i) {
            for (const float y : {2.0f, -0.1f, -536870912.0f, -1.0e30f, kNaN}) {
                // z takes the entry five places further on, wrapping round. With 11 entries, x and
                // z then never use the same entry, and each entry gets its turn in both places.
                const Vector3 at(coordinates[i], y, coordinates[(i + 5) % std::size(coordinates)]);
                ASSERT_EQ(v->footprintBox(at), plainBox(at)) << degrees << " " << at.x << " " << at.y << " " << at.z;
            }
        }
    }
}

// ---- A long drive pinned step by step ---------------------------------------------------------

/// FNV-1a over the bytes of every value fed to it.
struct TraceHash {
    // Feeds the raw bytes of the value. Equal values can have different bytes, as 0.0 and -0.0 do,
    // so the hash is stricter than a comparison with ==. Types with padding must be fed member by
    // member, since padding bytes have no fixed content.
    template <typename T>
    void add(const T& value) {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
    }
    // Chosen over the template for vectors, so only the three components enter the hash and the
    // result does not depend on how Vector3 is laid out.
    void add(const Vector3& v) {
        add(v.x);
        add(v.y);
        add(v.z);
    }
    // The closing zero is fed as well, so the split between two texts counts: "ab" then "c" gives
    // another hash than "a" then "bc".
    void addText(const char* text) {
        for (; *text != '\0'; ++text) add(*text);
        add('\0');
    }
    std::uint64_t hash = 14695981039346656037ull;
};

/// The long drive with the probes answered from the ground search where they may be, and
/// with every probe searching the map, the plain way.
class VehicleLongDriveTest : public VehicleDrivingTest, public ::testing::WithParamInterface<bool> {};

// Runs each test of the suite twice, with the reuse of the ground search on and off. The pinned
// hashes are the same for both runs, which is what proves that the reuse changes no result.
INSTANTIATE_TEST_SUITE_P(GroundSearchReuse, VehicleLongDriveTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "reused" : "plain");
                         });

// Three thousand steps over random kerbs, walls and obstacles, with the whole visible state hashed
// after each step. A difference in a single bit at any step changes the final hash and usually the
// rest of the drive with it.
TEST_P(VehicleLongDriveTest, aLongDriveOverRandomGroundKeepsItsTraceBitForBit) {
    // A fixed generator: the ground, the things on it and the orders come out alike on every build,
    // as long as no statement draws twice where the order is the compiler's (z is drawn first).
    std::uint32_t seed = 12345u;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // Kerbs one or two units high, and walls, on the floor of the first region.
    for (int i = 0; i < 24; ++i) {
        // Between 16 and 215 map units. Both are drawn in statements of their own, as the order of
        // the draws decides the whole landscape.
        const auto x = static_cast<std::int32_t>(16 + next(200));
        const auto z = static_cast<std::int32_t>(16 + next(200));
        // Each third one is a wall of 12 units, 3.0 high; the others are kerbs of one or two
        // units. The wall draws no number for its height, so changing this choice shifts all later
        // draws.
        const auto rise = static_cast<std::int32_t>(i % 3 == 2 ? 12 : 1 + next(2));
        // The start stays clear.
        if (std::abs(x - 112) < 40 && std::abs(z - 112) < 40) continue;
        // Two draws in one statement are allowed here because the parts of a braced list are
        // evaluated from left to right. In a call with round brackets the order would be open.
        ASSERT_NE(maptest::placeTile(world->map, 1, {x, 8, z},
                                     {x + 4 + static_cast<std::int32_t>(next(24)), 8 + rise,
                                      z + 4 + static_cast<std::int32_t>(next(24))}),
                  nullptr);
    }
    std::vector<Obstacle*> obstacles;
    for (int i = 0; i < 16; ++i) {
        const float z = 6.0f + static_cast<float>(next(52));
        const Vector3 at(6.0f + static_cast<float>(next(52)), 2.0f, z);
        if (std::fabs(at.x - 32.0f) < 6.0f && std::fabs(at.z - 32.0f) < 6.0f) continue;
        Obstacle* o = obstacle(at, Integer3(2 + static_cast<std::int32_t>(next(4)), 8, 2));
        o->actor = i % 4 != 0;
        // One in four has the flag that the last of these drives toggles to make a thing ethereal,
        // so the steps have to deal with such things as well.
        if (i % 4 == 1) o->flags |= 0x0001;
        obstacles.push_back(o);
    }
    // Half a unit above the floor, so the trace begins with a fall and its bounces.
    DrivenVehicle* v = vehicle(Vector3(32.0f, 2.5f, 32.0f));
    seatDriver(*v);
    v->maxRunSpeed = 40.0f;
    v->reuseGroundSearch = GetParam();

    TraceHash trace;
    // What each step struck, in the order struck.
    TraceHash strikes;
    // The stamps go into the strikes hash, so the shared counter has to start at the same number
    // in both runs.
    Obstacle::blowsDealt = 0;
    int idle = 0;
    for (int step = 0; step < 3000; ++step) {
        // Now and then it stands a while without orders, or is lifted to fall.
        if (v->destinationReached && idle == 0 && next(3) == 0) {
            idle = 1 + static_cast<int>(next(30));
            if (next(2) == 0) {
                Vector3 moved = v->worldPosition();
                // Lifts it by 0.1 to 2.0 units, in steps of 0.1, so falls of many heights enter
                // the trace.
                moved.y += 0.1f * static_cast<float>(1 + next(20));
                v->setWorldPosition(moved);
            }
        }
        // Counted down before the next check, so the orders come in the same step in which the
        // wait ends.
        if (idle > 0) --idle;
        if (v->destinationReached && idle == 0) {
            const int points = 1 + static_cast<int>(next(3));
            for (int p = 0; p < points; ++p) {
                const float z = 4.0f + static_cast<float>(next(5600)) * 0.01f;
                const Vector3 to(4.0f + static_cast<float>(next(5600)) * 0.01f, 2.0f, z);
                // The first point replaces the old route and the one or two after it are appended,
                // so the drives also pass way points without stopping.
                std::int32_t option = p == 0 ? 0 : Vehicle::kMoveAppend;
                if (next(3) == 0) option |= Vehicle::kMoveRun;
                v->moveTo(to, option);
            }
        }
        v->stepAlongPath();
        trace.add(v->worldPosition());
        trace.add(v->velocity);
        for (int row = 0; row < 3; ++row) trace.add(v->orientation.row(row));
        trace.add(v->destinationReached);
        trace.add(v->route.size());
        trace.addText(v->collisionMaterial.c_str());
        for (Obstacle* o : obstacles) {
            // Hashed after each step and not just at the end: the count tells how often an
            // obstacle was struck, the stamp in which order among the others.
            strikes.add(o->blows);
            strikes.add(o->lastBlowOrder);
        }
    }
    // The final totals go into the first hash, so it covers the strikes as well as the path.
    for (Obstacle* o : obstacles) trace.add(o->blows);
    // Pinned before the drive step was made faster: any change of result shows here.
    EXPECT_EQ(trace.hash, 0x6dcdcb7e8e23405full);
    EXPECT_EQ(strikes.hash, 0x2983367c0fd5b01bull) << "pinned from every probe searching the map";
    // Most moves stay over the cells of the ground search, the others are probed by a ground search
    // at their end; the plain way asks neither.
    if (GetParam()) {
        // The counters show that the reuse really took place. Without them this run would pass
        // just as well if each probe still searched the map.
        EXPECT_GT(v->probesFromGround, 1000u);
        EXPECT_GT(v->groundSearchesAhead, 100u);
    } else {
        EXPECT_EQ(v->probesFromGround, 0u);
        EXPECT_EQ(v->groundSearchesAhead, 0u);
    }
}

// Here the order of the blows is the subject. People do not stop the vehicle, so it ploughs
// through the crowd and strikes several in one step, and an answer from kept results must list
// them in the same order as a search of the map.
TEST_P(VehicleLongDriveTest, aDriveThroughACrowdStrikesWhatItMeetsInTheOrderASearchOfItsBoxMeetsIt) {
    // People of every size, long ones reaching over several map cells, close together: each step
    // runs over several, and the order of the blows is the order of the walk of the step's box.
    std::uint32_t seed = 777u;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    std::vector<Obstacle*> crowd;
    for (int i = 0; i < 90; ++i) {
        const float z = 8.0f + static_cast<float>(next(4800)) * 0.01f;
        const Vector3 at(8.0f + static_cast<float>(next(4800)) * 0.01f, 2.0f, z);
        const bool longOne = i % 3 == 0;
        const auto across = static_cast<std::int32_t>(2 + next(6));
        // Each third person is 16 to 47 units long, which is 4 to nearly 12 in the world. Such
        // boxes lie in several map cells, so a walk over the cells comes upon them more than once.
        const auto along = static_cast<std::int32_t>(longOne ? 16 + next(32) : 2 + next(6));
        // Even numbers lie along x and odd ones along z, so the long boxes cross each other and
        // the vehicle's way in both directions.
        crowd.push_back(obstacle(at, i % 2 == 0 ? Integer3(along, 8, across) : Integer3(across, 8, along)));
    }
    DrivenVehicle* v = vehicle(Vector3(32.0f, 2.0f, 32.0f));
    seatDriver(*v);
    v->reuseGroundSearch = GetParam();
    Obstacle::blowsDealt = 0;
    TraceHash strikes;
    for (int step = 0; step < 1500; ++step) {
        if (v->destinationReached) {
            // Drawn before the coordinates, and z before x, each in its own statement, to keep the
            // sequence fixed.
            const std::int32_t option = next(2) == 0 ? Vehicle::kMoveRun : 0;
            const float z = 8.0f + static_cast<float>(next(4800)) * 0.01f;
            v->moveTo(Vector3(8.0f + static_cast<float>(next(4800)) * 0.01f, 2.0f, z), option);
        }
        v->stepAlongPath();
        strikes.add(v->worldPosition());
        // The stamps of the whole crowd after each step. Two people struck in swapped order
        // exchange their stamps, and the hash changes even though the number of blows is the same.
        for (Obstacle* o : crowd) strikes.add(o->lastBlowOrder);
    }
    EXPECT_GT(Obstacle::blowsDealt, 800) << "several struck at many steps";
    // Pinned from every probe searching the map.
    EXPECT_EQ(strikes.hash, 0x56785bdb1a10d9c7ull);
    if (GetParam()) {
        EXPECT_GT(v->probesFromGround, 500u);
        EXPECT_GT(v->groundSearchesAhead, 50u);
    }
}

}  // namespace

namespace {

// The vehicle may keep what it found on the map and use it again in later steps. This test alters
// the surroundings between steps in five ways, some reported to the map and some not, and requires
// the same trace as with a fresh search each time.
TEST_P(VehicleLongDriveTest, thingsChangingAroundTheVehicleBetweenStepsAreMetAsASearchOfTheMapMeetsThem) {
    // Between steps the things beside the way are moved, lifted off the map and put back, made
    // ethereal or taller in place (which no relink shows), and a kerb's flags change through the
    // map: a step after any of them meets what a new search of the map meets.
    std::uint32_t seed = 4242u;
    auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    // A kerb from x 24 to 26 and z 24 to 40, one unit high, so it can be climbed. It lies within
    // the area the orders cover, so the vehicle crosses it again and again.
    MapObjectCore* kerb = maptest::placeTile(world->map, 1, {96, 8, 96}, {104, 9, 160});
    ASSERT_NE(kerb, nullptr);
    std::vector<Obstacle*> things;
    for (int i = 0; i < 24; ++i) {
        const Integer3 size(2 + static_cast<std::int32_t>(next(3)), 6, 2);
        const float z = 20.0f + static_cast<float>(next(24));
        Obstacle* o = obstacle(Vector3(20.0f + static_cast<float>(next(24)), 2.0f, z), size);
        o->actor = i % 3 != 0;
        things.push_back(o);
    }
    DrivenVehicle* v = vehicle(Vector3(32.0f, 2.0f, 32.0f));
    seatDriver(*v);
    v->reuseGroundSearch = GetParam();
    TraceHash trace;
    Obstacle::blowsDealt = 0;
    std::vector<Obstacle*> lifted;
    int liveChangesThenReplayed = 0;
    for (int step = 0; step < 2400; ++step) {
        if (v->destinationReached) {
            const std::int32_t option = next(4) == 0 ? Vehicle::kMoveRun : 0;
            const float z = 20.0f + static_cast<float>(next(2400)) * 0.01f;
            v->moveTo(Vector3(20.0f + static_cast<float>(next(2400)) * 0.01f, 2.0f, z), option);
        }
        // Drawn in each step, even when the switch then changes nothing, so the number of draws
        // does not depend on the case chosen.
        Obstacle* o = things[next(static_cast<std::uint32_t>(things.size()))];
        // True for changes made directly on the thing, without telling the map. Kept results
        // cannot be dropped because of them, so the step has to read the thing's present state.
        bool live = false;
        // Six of the twelve values change something or may do so; the other six leave the
        // surroundings alone, which gives the vehicle steps in which it can use kept results.
        switch (next(12)) {
            case 0: {
                // Moved beside the vehicle, relinked.
                const Vector3 at = v->worldPosition();
                const float z = at.z + static_cast<float>(next(9)) - 4.0f;
                o->setWorldPosition(Vector3(at.x + static_cast<float>(next(9)) - 4.0f, 2.0f, z));
                // The far corner is worked out from the new position with a fixed size, which also
                // undoes a height given by case 2. It must come before updateMapCells, which files
                // the thing by its box.
                o->farCorner = o->position + Integer3(2, 6, 2);
                o->updateMapCells();
                break;
            }
            case 1:
                o->flags ^= 0x0001;
                live = true;
                break;
            case 2:
                // Between 1 and 10 units high. The footprint on the ground stays the same, so the
                // thing remains filed correctly without a relink.
                o->farCorner.y = o->position.y + static_cast<std::int32_t>(1 + next(10));
                live = true;
                break;
            case 3:
                // An empty footprint means it is already off the map, so it is not removed a
                // second time.
                if (!o->footprint.isZero()) {
                    world->map.removeObject(o);
                    lifted.push_back(o);
                }
                break;
            case 4:
                if (!lifted.empty()) {
                    // Puts back the thing lifted last. If case 0 has filed it again in the
                    // meantime, this only files it once more in its present place.
                    lifted.back()->updateMapCells();
                    lifted.pop_back();
                }
                break;
            case 5:
                // Changed through the map and not on the object, so the map knows of it. The cast
                // is needed because the exclusive or is worked out in int.
                world->map.setTileFlags(*kerb, static_cast<std::uint16_t>(kerb->flags ^ 0x0800));
                break;
            default:
                break;
        }
        // Read before the step, so the comparison after it tells whether this very step used a
        // kept walk.
        const std::uint64_t replayedBefore = v->walksReplayed;
        v->stepAlongPath();
        // Counts the steps that used a kept walk straight after an unreported change. These are
        // the ones where an out-of-date copy would show, and the check at the end makes sure there
        // were enough of them.
        if (live && v->walksReplayed > replayedBefore) ++liveChangesThenReplayed;
        trace.add(v->worldPosition());
        trace.add(v->velocity);
        for (int row = 0; row < 3; ++row) trace.add(v->orientation.row(row));
        trace.add(v->destinationReached);
        trace.addText(v->collisionMaterial.c_str());
        // Only the stamps are hashed here. They change with each blow, so a missed or an extra one
        // shows too.
        for (Obstacle* t : things) trace.add(t->lastBlowOrder);
    }
    // Things still lifted at the end are filed again, so the fixture takes down a world in which
    // they are on the map.
    for (Obstacle* t : lifted) t->updateMapCells();
    EXPECT_GT(Obstacle::blowsDealt, 20);
    // Pinned from every probe searching the map.
    EXPECT_EQ(trace.hash, 0xa00c1fcb5b2b1e64ull);
    if (GetParam()) {
        EXPECT_GT(liveChangesThenReplayed, 50) << "the kept walk answered right after changes it must see";
        EXPECT_GT(v->groundSearchesAhead, 50u);
    }
}

}  // namespace

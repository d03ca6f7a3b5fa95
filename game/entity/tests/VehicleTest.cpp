// Vehicles: defaults, start, stored forms, quantities and dust; the controls
// item; seats, boarding and leaving, who drives, and emptying a dying vehicle.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ToolBarValues.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameData.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/entity/collectable/Collectable.h"
#include "game/entity/collectable/VehicleController.h"
#include "game/entity/combat/Messages.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/net/NetCommand.h"
#include "game/world/MissionFile.h"
#include "game/world/TurnGroup.h"
#include "game/world/Zone.h"
#include "game/world/tests/UnitFixture.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A vehicle that keeps the sound events it plays.
class LoggedVehicle : public Vehicle {
public:
    // The object is a LoggedVehicle but is registered under Vehicle's own class type, so the
    // overrides run while code that looks at the class type finds Vehicle's. Its children are
    // created in a second step, which is skipped when creation gave null.
    static LoggedVehicle* make() {
        auto* vehicle = Entity::createOfClass<LoggedVehicle>(Vehicle::classType(), true);
        if (vehicle != nullptr) vehicle->createChildren();
        return vehicle;
    }
    // The base version is not called, so an event is recorded and goes no further. The order is
    // kept, and tests compare the whole list.
    void playSoundEvent(std::int32_t event) override { sounds.push_back(event); }
    /// Off: the think leaves the velocity as the test set it.
    void stepAlongPath() override {
        if (driveSteps) Vehicle::stepAlongPath();
    }
    std::vector<std::int32_t> sounds;
    // On by default, so the vehicle steps as any other. The dust test clears it because there the
    // velocity is the input, and a path step could overwrite it before the dust is decided.
    bool driveSteps = true;
};

using persisttest::binaryOf;
using persisttest::readBinary;

// Three players and a floor, with helpers that build vehicles and characters in states chosen by
// hand. Boarding and leaving both go through use(), so the tests exercise the same entry that a
// default action takes.
class VehicleTest : public persisttest::PersistTest {
protected:
    void SetUp() override {
        PersistTest::SetUp();
        worldtest::makePlayers(*world, 3, {1});
        // Players 1 and 2 are put in different teams with a hostile relation. It is set once for
        // each direction, so the answer is the same whichever side asks about the other.
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        world->setRelation(-10, 1, 2);
        world->setRelation(-10, 2, 1);
        // A floor under the first region; standing level y 8 (2.0 world units).
        ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
    }

    // Puts an entity at a world position with a box of the given size in map cells, four to a
    // world unit: a size of 8 is 2.0 units. The order matters: the far corner is computed from the
    // cell position that setWorldPosition leaves, and the map cells are updated last, from both
    // corners.
    static void place(Entity& entity, const Vector3& at, Integer3 size) {
        entity.drawingOffset = Vector3();
        entity.setWorldPosition(at);
        entity.farCorner = entity.position + size;
        entity.updateMapCells();
    }

    /// An alive vehicle of 40 hit points, 2 x 3 world units, with the action sequences.
    LoggedVehicle* vehicle(const Vector3& at = Vector3(20.0f, 2.0f, 20.0f)) {
        LoggedVehicle* v = LoggedVehicle::make();
        giveSprite(*v, "sprites/vehicle.spr",
                   {{"Parked", {0}}, {"Idle", {0}}, {"Driving", {0}}, {"Broken", {0}}, {"DeathExplode", {0}}});
        // With a maximum of 40, a fifth is 8 hit points, so the tests use 5 for a broken vehicle,
        // and 30 gives a share of 75 percent.
        v->attributes.derived[Derived::MaxHitPoints] = 40;
        v->status.hitPoints = 40;
        place(*v, at, Integer3(8, 8, 12));
        // The exit lies 1.5 units towards negative x at floor height: for the default place that
        // is (18.5, 2, 20). A character put out there must look along positive x to face the
        // vehicle.
        v->exitPoint = Vector3(at.x - 1.5f, at.y, at.z);
        return v;
    }

    /// A living character of the player with the pilot skill, standing far from the vehicles.
    Actor* character(std::int32_t player, std::int32_t pilot) {
        // The character is made by hand rather than started. The vehicle tests need its player,
        // for the side, its hit points, to be alive, and its pilot skill, for the choice of
        // driver.
        Actor* a = Actor::createRegistered();
        a->playerIndex = player;
        a->status.hitPoints = 20;
        a->sheet.current.skills[Skills::Pilot] = pilot;
        // Each call moves 2 world units along x (40, 42, 44 and so on) while the box is half a
        // unit wide, so no two characters of a test share cells.
        place(*a, Vector3(40.0f + 2.0f * static_cast<float>(placed++), 2.0f, 40.0f), Integer3(2, 8, 2));
        return a;
    }

    // Runs the vehicle's default action for the given entity. It works as a switch: someone
    // outside tries to board, someone already seated in this vehicle gets out. Code 0 means it was
    // done; refusals give 1 with a reason, or 0x20.
    static ActionResult use(Vehicle& v, Entity& who) { return v.getDefaultAction(who.getHandle(), 0); }

    // Counts the characters made so far in this test, which spaces them out along x.
    int placed = 0;
};

// ---- The entity ------------------------------------------------------------------------------

TEST_F(VehicleTest, aNewVehicleIsParkedWithSevenSeatsAndAGunnerButTheFieldListDefaultsDiffer) {
    Vehicle* v = Vehicle::createRegistered();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->currentAction, "Parked");
    EXPECT_EQ(v->passengerSeats, 7);
    EXPECT_TRUE(v->gunnerEnabled);
    EXPECT_NE(liveEntity(v->inventory), nullptr) << "made with its inventory";
    EXPECT_TRUE(v->isVehicle());
    EXPECT_EQ(v->getSquadPosition(), 2147483647);
    // Reading an empty block replaces the constructor's values with the field list's own defaults,
    // which are no seats and no gunner. Code that relies on seven seats must not assume them after
    // such a read.
    EntityStream::readEmptyBlock(*v, true, true, 0);
    EXPECT_EQ(v->passengerSeats, 0);
    EXPECT_FALSE(v->gunnerEnabled);
}

TEST_F(VehicleTest, startLowersTheBoxAndChoosesTheActionUnlessASavedGameKeepsIt) {
    LoggedVehicle* v = vehicle();
    // Starting takes half a unit off the height, so 3.0 becomes 2.5.
    v->height = 3.0f;
    v->start();
    EXPECT_EQ(v->height, 2.5f);
    EXPECT_EQ(v->currentAction, "Parked");
    v->status.hitPoints = 5;  // below a fifth of 40
    v->start();
    EXPECT_EQ(v->currentAction, "Broken");
    v->status.hitPoints = 40;
    // The hit points are full again, so a plain start would choose "Parked". Finding "Broken"
    // afterwards proves that the restoring start did not choose anew.
    v->startRestored();
    EXPECT_EQ(v->currentAction, "Broken") << "a reloaded vehicle keeps its stored action";
    v->status.hitPoints = 0;
    v->start();
    EXPECT_EQ(v->currentAction, "Death");
}

TEST_F(VehicleTest, theBinaryFormKeepsKindRouteAndHitAndClampsTheSeats) {
    Vehicle* v = Vehicle::createRegistered();
    // Values that differ from a new vehicle's are set on purpose, so that a field missing from the
    // stored form would show in the copy.
    v->itemType = String("Hummer");
    v->route = {Vector3(1.0f, 0.0f, 2.0f), Vector3(3.0f, 0.0f, 4.0f)};
    v->routeRunFlags = {1, 0};
    v->runTime = 777;
    v->lastHit.damage = 13;
    v->exitPoint = Vector3(1.0f, 2.0f, 3.0f);
    const std::string bytes = binaryOf(*v);
    Vehicle* copy = Vehicle::createRegistered();
    ASSERT_TRUE(readBinary(*copy, bytes));
    EXPECT_EQ(copy->itemType, "Hummer");
    // The race is expected to follow from the kind's name: after the read it equals the index that
    // the game data gives for "Hummer", though the test never set it on the source.
    EXPECT_EQ(copy->attributes.traits.values[Traits::Race], gameData().findRaceIndex(String("Hummer")));
    EXPECT_EQ(copy->route.size(), 2u);
    EXPECT_EQ(copy->routeRunFlags, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_EQ(copy->runTime, 777);
    EXPECT_EQ(copy->lastHit.damage, 13);
    EXPECT_EQ(copy->exitPoint, Vector3(1.0f, 2.0f, 3.0f));

    // After a write and a read the seats lie in 0 to 7: 9 comes back as 7, -2 as 0, and 4 is
    // unchanged. A fresh vehicle is used each time, so no earlier result can carry over.
    for (const auto& [stored, read] : {std::pair{9, 7}, {-2, 0}, {4, 4}}) {
        v->passengerSeats = stored;
        Vehicle* seats = Vehicle::createRegistered();
        ASSERT_TRUE(readBinary(*seats, binaryOf(*v)));
        EXPECT_EQ(seats->passengerSeats, read) << stored;
    }

    std::string other = bytes;
    // A leading byte of 2 is refused as a whole: the read returns false, one warning is given, and
    // the kind is still the "Tank" of a new vehicle, not the stored "Hummer".
    other[0] = 2;
    Vehicle* refused = Vehicle::createRegistered();
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(readBinary(*refused, other));
    EXPECT_EQ(refused->itemType, "Tank");
    EXPECT_EQ(warnings.count(), 1u);
}

TEST_F(VehicleTest, theFieldListClampsTheSeatsAndSetsTheRace) {
    Vehicle* v = Vehicle::createRegistered();
    v->itemType = String("Scouter");
    // The same limits must hold for the field-list form, which is read by a different path than
    // the binary one. Only the two values outside the range are tried here.
    for (const auto& [stored, read] : {std::pair{9, 7}, {-2, 0}}) {
        v->passengerSeats = stored;
        const std::string block =
            persisttest::written([&](BOStream& out) { EntityStream::writeEntityStreamBlock(*v, out, true); });
        Vehicle* copy = Vehicle::createRegistered();
        BIStream in = persisttest::over(block);
        ASSERT_TRUE(EntityStream::readEntityStreamBlock(*copy, in, true, true));
        EXPECT_EQ(copy->passengerSeats, read) << stored;
        EXPECT_EQ(copy->itemType, "Scouter");
        // This path too must set the race from the kind's name, or a vehicle would differ by the
        // form it was loaded from.
        EXPECT_EQ(copy->attributes.traits.values[Traits::Race], gameData().findRaceIndex(String("Scouter")));
    }
}

TEST_F(VehicleTest, theTaggedRecordRefusesARouteLongerThanItsBytesAndEvensTheRunFlags) {
    Vehicle* v = Vehicle::createRegistered();
    v->route = {Vector3(1.0f, 0.0f, 2.0f), Vector3(3.0f, 0.0f, 4.0f)};
    // Four flags for two way points: the read must cut them to two, since the lists are used in
    // pairs.
    v->routeRunFlags = {1, 0, 1, 1};
    const std::string record = persisttest::written([&](BOStream& out) { v->writeTagged(out); });
    Vehicle* copy = Vehicle::createRegistered();
    {
        BIStream in = persisttest::over(record);
        copy->readTagged(in);
        EXPECT_FALSE(in.failed());
    }
    EXPECT_EQ(copy->routeRunFlags, (std::vector<std::uint8_t>{1, 0})) << "one flag per way point";
    // A count of 0xFFFFFFFF way points: the record is refused and the route kept.
    std::string huge = record;
    // Finds the way-point count by stepping back from the end: four flag bytes with their 4-byte
    // count, two way points of 12 bytes each, then the count's own 4 bytes. In a record of 100
    // bytes that is offset 64. A change to the end of the tagged record, or to the route above,
    // moves this place.
    const std::size_t at = huge.size() - (4 + 4) - 24 - 4;
    for (std::size_t i = 0; i < 4; ++i) huge[at + i] = '\xFF';
    Vehicle* refused = Vehicle::createRegistered();
    // The target starts with a route of its own, so a refusal that had already cleared or resized
    // it would be noticed.
    refused->route = {Vector3(9.0f, 9.0f, 9.0f)};
    refused->routeRunFlags = {0};
    BIStream in = persisttest::over(huge);
    refused->readTagged(in);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(refused->route.size(), 1u);
    // Another record's tag: nothing is read.
    const std::string otherRecord(
        "<other>\0"
        "1\0",
        10);
    // The literal above is split so that the null and the digit 1 are not taken as one octal
    // escape. Its length of 10 is passed because a plain C string would end at the first null:
    // eight bytes for the tag, two for the value.
    BIStream none = persisttest::over(otherRecord);
    refused->readTagged(none);
    EXPECT_EQ(refused->route.size(), 1u);
}

TEST_F(VehicleTest, quantitiesOfHitPointsAndTaggedStacks) {
    LoggedVehicle* v = vehicle();
    v->status.hitPoints = 30;
    Zone anywhere;
    anywhere.name = String("Anywhere");
    QuantityType q;
    q.quantity = String("Attribute");
    q.second = String("hitPoints");
    // The hit points are given as a percentage of the maximum: 30 of 40 is 75.
    EXPECT_EQ(v->getQuantity(q, anywhere), 75);
    v->attributes.derived[Derived::MaxHitPoints] = 0;
    EXPECT_EQ(v->getQuantity(q, anywhere), 0) << "no maximum, no share";
    // Tags are compared without regard to case and the stack counts are added, so "Fuel" finds 3 +
    // 2 = 5 and leaves out the 4 of water.
    for (const auto& [tag, count] : {std::pair{"FUEL", 3}, {"fuel", 2}, {"water", 4}}) {
        Collectable* item = Collectable::createRegistered();
        item->setTagName(String(tag));
        item->setCount(count);
        ASSERT_EQ(v->addToInventory(item->getHandle(), count, 1).code, 0);
    }
    q.quantity = String("ItemsTagged");
    q.second = String("Fuel");
    EXPECT_EQ(v->getQuantity(q, anywhere), 5);
    // Deaths go from 0 to 1 with the kill. The second word is still "Fuel" from the query before
    // and has no effect on this quantity.
    q.quantity = String("Deaths");
    EXPECT_EQ(v->getQuantity(q, anywhere), 0);
    v->kill(String());
    EXPECT_EQ(v->getQuantity(q, anywhere), 1);
}

TEST_F(VehicleTest, dustOnlyGoingForwardFastOverMaterialOne) {
    LoggedVehicle* v = vehicle();
    v->driveSteps = false;
    // With these unit axes the vehicle's forward direction is positive z, so the sign of the z
    // velocity alone tells forward from backwards.
    v->orientation = Matrix3(Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    struct Case {
        const char* name;
        Vector3 velocity;
        std::int32_t material;
        std::int32_t puffs;
    };
    // The first case meets every condition and the others each break one. The limit is strict:
    // 0.75 gives no dust while 1.0 does.
    const Case cases[] = {
        {"fast forward on sand", Vector3(0.0f, 0.0f, 1.0f), 1, 2},
        {"at a quarter of the top speed", Vector3(0.0f, 0.0f, 0.75f), 1, 0},
        {"backwards", Vector3(0.0f, 0.0f, -2.0f), 1, 0},
        {"on another floor", Vector3(0.0f, 0.0f, 2.0f), 0, 0},
    };
    for (const Case& c : cases) {
        v->velocity = c.velocity;
        v->groundMaterial = c.material;
        // Puffs are entities, so the growth of the World's count across one think is the number of
        // puffs. It is taken afresh for each case because those of earlier cases may still be
        // there.
        const std::int32_t before = world->countEntities();
        v->think();
        EXPECT_EQ(world->countEntities() - before, c.puffs) << c.name;
    }
}

TEST_F(VehicleTest, inTurnBasedPlayATurnEndsAtTheFirstThinkAfterSevenSeconds) {
    LoggedVehicle* v = vehicle();
    LoggedVehicle* other = vehicle(Vector3(40.0f, 2.0f, 20.0f));
    world->turnMode = 1;
    // Each vehicle has a turn group of its own, and index 0 makes the first one current.
    world->turnGroups = {TurnGroup(v->getHandle(), EntityHandle()), TurnGroup(other->getHandle(), EntityHandle())};
    world->currentTurnGroup = 0;
    v->setHavingTurn(true);
    // A driver on the way to a far point: only the clock ends the turn.
    Actor* driver = character(1, 40);
    // The driver is set directly instead of boarding, so he still stands on the map. He is taken
    // off by hand to match a seated character.
    v->setDriver(driver->getHandle());
    world->map.removeObject(driver);
    v->moveTo(Vector3(20.0f, 2.0f, 200.0f), 0);
    // Arrival must be ruled out first, or the turn could end for that reason and the clock would
    // go untested.
    ASSERT_FALSE(v->destinationReached);
    world->nextTickTime = 10.0f;
    v->startTurn();
    // The end is the tick time at the start plus seven seconds: 10 + 7 = 17. A think at exactly
    // 17.0 still belongs to the turn; the one at 17.07 ends it.
    EXPECT_EQ(v->endTurnTime, 17.0f);
    world->nextTickTime = 17.0f;
    v->think();
    EXPECT_TRUE(v->isHavingTurn()) << "not yet past the end";
    world->nextTickTime = 17.07f;
    v->think();
    EXPECT_FALSE(v->isHavingTurn()) << "ended although it has not arrived";
    world->turnMode = 0;
}

TEST_F(VehicleTest, eachFormWrittenTwiceGivesTheSameBytes) {
    using Write = std::function<void(Vehicle&, BOStream&)>;
    // Each entry writes one form into the stream. The lambdas return nothing, as the ASSERT macros
    // require, and a failed assertion leaves just the lambda, not the test.
    const std::vector<std::pair<const char*, Write>> forms = {
        // Each save numbers its entities afresh.
        {"binary",
         [&](Vehicle& v, BOStream& out) {
             world->beginStreamNumbering();
             ASSERT_TRUE(v.writeBinary(out, false));
         }},
        {"unnumbered binary", [](Vehicle& v, BOStream& out) { ASSERT_TRUE(v.writeBinary(out, true)); }},
        {"fields", [](Vehicle& v, BOStream& out) { ASSERT_TRUE(v.writeStream(out, false)); }},
        {"entity file", [](Vehicle& v, BOStream& out) { ASSERT_TRUE(writeEntityFile(out, v.getHandle())); }},
        {"field values", [](Vehicle& v, BOStream& out) { ASSERT_TRUE(v.writeFieldValues(out)); }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.first);
        const auto& write = form.second;
        // A vehicle whose kind was set in code and never read: the first write meets it.
        LoggedVehicle* v = vehicle();
        // If a write filled in something derived from the kind, the second result would differ
        // from the first. A new vehicle for each form keeps one form's write from hiding such a
        // change in the next.
        v->itemType = String("Hummer");
        ASSERT_NE(liveEntity(v->inventory), nullptr);
        v->addToInventory(Collectable::createRegistered()->getHandle(), 1, 1);
        const std::string first = persisttest::written([&](BOStream& out) { write(*v, out); });
        const std::string second = persisttest::written([&](BOStream& out) { write(*v, out); });
        // Counts the bytes that both results share from the start, so a failure names the offset
        // where they part. The bounds also cover results of different length.
        std::size_t at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
        EXPECT_EQ(second, first) << "first difference at " << at;
    }
}

// ---- The controls item -------------------------------------------------------------------------

TEST_F(VehicleTest, theControlsAreNotPlacedAndReadOnlyTheirFirstVersion) {
    // The flag test is a bit mask: the placeable bit must be clear, whatever other flags the class
    // has.
    EXPECT_EQ(VehicleController::classType().getClassFlags() & Entity::ClassType::kPlaceable, 0);
    VehicleController* wheel = VehicleController::createRegistered();
    ASSERT_NE(wheel, nullptr);
    EXPECT_TRUE(wheel->isVehicleController());
    EXPECT_TRUE(wheel->isUsable());
    wheel->displayName = String("Steering");
    // Set to false so that the flag's return from the stored form can be seen in the copy.
    wheel->setCanBeRemoved(false);
    const std::string bytes = binaryOf(*wheel);
    VehicleController* copy = VehicleController::createRegistered();
    ASSERT_TRUE(readBinary(*copy, bytes));
    EXPECT_EQ(copy->displayName, "Steering");
    EXPECT_FALSE(copy->canBeRemoved());
    // Writing the copy again must give the same bytes, which also covers stored values that are
    // not compared by name here.
    EXPECT_EQ(binaryOf(*copy), bytes);
    std::string other = bytes;
    // As with the vehicle, a leading byte of 2 makes the read fail with one warning, and the name
    // stays at the new item's "Object".
    other[0] = 2;
    VehicleController* refused = VehicleController::createRegistered();
    testsupport::WarningCapture warnings;
    EXPECT_FALSE(readBinary(*refused, other));
    EXPECT_EQ(refused->displayName, "Object");
    EXPECT_EQ(warnings.count(), 1u);
}

// ---- Seats -------------------------------------------------------------------------------------

TEST_F(VehicleTest, aCharacterInAnotherVehicleCannotUseThisOne) {
    LoggedVehicle* first = vehicle();
    LoggedVehicle* second = vehicle(Vector3(30.0f, 2.0f, 20.0f));
    Actor* a = character(1, 50);
    ASSERT_EQ(use(*first, *a).code, 0);
    // The refusal must leave the old seat untouched: the character still names the first vehicle
    // and still drives it.
    EXPECT_EQ(use(*second, *a).code, 0x20);
    EXPECT_EQ(a->vehicle, first->getHandle());
    EXPECT_TRUE(first->isDriver(a->getHandle()));
}

TEST_F(VehicleTest, anEnemyBoardsOnlyAnEmptyVehicleWhichTakesTheLastBoardersSide) {
    LoggedVehicle* v = vehicle();
    Actor* mine = character(1, 50);
    Actor* theirs = character(2, 50);
    // Nobody is aboard yet, so player 2's character may enter, and the vehicle takes his player
    // index. From then on player 1's character counts as an enemy to it.
    ASSERT_EQ(use(*v, *theirs).code, 0);
    EXPECT_EQ(v->playerIndex, 2);
    EXPECT_EQ(v->currentAction, "Idle");
    const ActionResult refused = use(*v, *mine);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.reason, "vehicleEnemy");
    EXPECT_EQ(mine->vehicle, EntityHandle());
    // A pilot skill of 10 is below the driver's 50, so this boarder takes another place and leaves
    // the wheel alone.
    Actor* friendOfTheirs = character(2, 10);
    ASSERT_EQ(use(*v, *friendOfTheirs).code, 0);
    EXPECT_EQ(v->playerIndex, 2);
}

TEST_F(VehicleTest, aGunnerAndTwoSeatsTakeFourAndTheFifthFindsItFull) {
    LoggedVehicle* v = vehicle();
    v->passengerSeats = 2;
    std::vector<Actor*> crew;
    // Equal skills keep anyone from displacing the driver, so the places fill strictly in boarding
    // order: wheel, gunner, seat 0, seat 1.
    for (int i = 0; i < 5; ++i) crew.push_back(character(1, 40));
    for (int i = 0; i < 4; ++i) ASSERT_EQ(use(*v, *crew[static_cast<std::size_t>(i)]).code, 0) << i;
    EXPECT_EQ(v->driver, crew[0]->getHandle());
    EXPECT_EQ(v->gunner, crew[1]->getHandle());
    EXPECT_EQ(v->seats[0], crew[2]->getHandle());
    EXPECT_EQ(v->seats[1], crew[3]->getHandle());
    const ActionResult full = use(*v, *crew[4]);
    EXPECT_EQ(full.code, 1);
    EXPECT_EQ(full.reason, "vehicleFull");
    EXPECT_EQ(v->sounds, (std::vector<std::int32_t>{Vehicle::kEngineOn})) << "only the first boarder starts it";
    EXPECT_TRUE(crew[0]->footprint.isZero()) << "a seated character is off the map";
}

TEST_F(VehicleTest, aBetterPilotTakesTheWheelAndTheOldDriverMovesOver) {
    LoggedVehicle* v = vehicle();
    // Without a gunner's place, the first free place for the displaced driver is seat 0.
    v->gunnerEnabled = false;
    Actor* first = character(1, 30);
    Actor* better = character(1, 60);
    ASSERT_EQ(use(*v, *first).code, 0);
    // The handle is kept because changing drivers replaces the controls. The old item must no
    // longer be alive, and the new one must be in the better pilot's hand.
    const EntityHandle firstControls = v->controls;
    ASSERT_EQ(use(*v, *better).code, 0);
    EXPECT_EQ(v->driver, better->getHandle());
    EXPECT_EQ(v->seats[0], first->getHandle()) << "no gunner seat: a passenger seat";
    EXPECT_EQ(liveEntity(firstControls), nullptr) << "one controls item per driver";
    EXPECT_EQ(better->getHandItem(0), v->controls);
    EXPECT_EQ(first->vehicle, v->getHandle());
}

TEST_F(VehicleTest, whenTheDriverLeavesTheLowerNumberedOfTheBestPilotsDrives) {
    LoggedVehicle* v = vehicle();
    Actor* driver = character(1, 90);
    Actor* gunner = character(1, 30);
    Actor* p0 = character(1, 50);
    Actor* p1 = character(1, 50);
    // The best pilot boards first, so nobody is displaced on the way in and the order of the list
    // decides the places.
    for (Actor* a : {driver, gunner, p0, p1}) ASSERT_EQ(use(*v, *a).code, 0);
    ASSERT_EQ(v->gunner, gunner->getHandle());
    // Using the vehicle again takes the driver out. The gunner has 30 and both passengers 50, so
    // the tie goes to seat 0. That seat then stays empty: the passenger in seat 1 does not move
    // up.
    ASSERT_EQ(use(*v, *driver).code, 0);
    EXPECT_EQ(driver->vehicle, EntityHandle());
    EXPECT_EQ(v->driver, p0->getHandle());
    EXPECT_EQ(v->seats[0], EntityHandle());
    EXPECT_EQ(v->seats[1], p1->getHandle());
    EXPECT_EQ(v->gunner, gunner->getHandle());
    EXPECT_EQ(v->currentAction, "Idle");
}

TEST_F(VehicleTest, theLastToLeaveStopsTheEngineButABrokenVehicleStaysSilentAndBroken) {
    LoggedVehicle* v = vehicle();
    Actor* a = character(1, 40);
    ASSERT_EQ(use(*v, *a).code, 0);
    ASSERT_EQ(use(*v, *a).code, 0);
    EXPECT_EQ(v->sounds, (std::vector<std::int32_t>{Vehicle::kEngineOn, Vehicle::kEngineOff}));
    EXPECT_EQ(v->currentAction, "Parked");
    EXPECT_FALSE(a->footprint.isZero()) << "back on the map";
    // Facing the vehicle: looking along +x from a point west of it.
    EXPECT_GT(a->orientation.row(2).x, 0.9f);

    LoggedVehicle* broken = vehicle(Vector3(30.0f, 2.0f, 30.0f));
    broken->status.hitPoints = 5;
    // Writing the hit points directly does not change the action, so the broken state is set by
    // hand. Neither boarding nor leaving may then replace it or play an engine sound.
    broken->setAction(String("Broken"), String());
    ASSERT_EQ(use(*broken, *a).code, 0);
    EXPECT_EQ(broken->currentAction, "Broken");
    ASSERT_EQ(use(*broken, *a).code, 0);
    EXPECT_TRUE(broken->sounds.empty());
    EXPECT_EQ(broken->currentAction, "Broken");
}

TEST_F(VehicleTest, nobodyBoardsADrivingVehicleButLeavingItIsAllowed) {
    LoggedVehicle* v = vehicle();
    Actor* driver = character(1, 40);
    Actor* late = character(1, 40);
    ASSERT_EQ(use(*v, *driver).code, 0);
    // Only the action is changed; the vehicle does not actually move. That is enough to refuse a
    // new boarder, while the driver may still get out.
    v->setAction(String("Driving"), String());
    const ActionResult moving = use(*v, *late);
    EXPECT_EQ(moving.code, 1);
    EXPECT_EQ(moving.reason, "vehicleMoving");
    EXPECT_EQ(use(*v, *driver).code, 0);
    EXPECT_EQ(driver->vehicle, EntityHandle());
}

TEST_F(VehicleTest, withNoFreeCellAroundTheExitLeavingFailsAndTheCharacterStaysSeated) {
    LoggedVehicle* v = vehicle();
    Actor* a = character(1, 40);
    ASSERT_EQ(use(*v, *a).code, 0);
    // The exit point inside a wall wider than the rings reach.
    const std::int32_t cx = static_cast<std::int32_t>(v->exitPoint.x * 4.0f);
    const std::int32_t cz = static_cast<std::int32_t>(v->exitPoint.z * 4.0f);
    ASSERT_NE(maptest::placeTile(world->map, 2, {cx - 12, 8, cz - 12}, {cx + 12, 40, cz + 12}), nullptr);
    // A failed exit must change nothing: the character keeps naming the vehicle and remains its
    // driver, so he is never left without either a seat or a place on the map.
    EXPECT_EQ(use(*v, *a).code, 0x20);
    EXPECT_EQ(a->vehicle, v->getHandle());
    EXPECT_EQ(v->driver, a->getHandle());
}

TEST_F(VehicleTest, theDriversHandItemComesBackAndTheControlsDisappear) {
    LoggedVehicle* v = vehicle();
    v->buttonSprite = String("sprites/vehicle.spr");
    Actor* a = character(1, 40);
    Collectable* pistol = Collectable::createRegistered();
    // The pistol fills hand 0, the hand that the controls need. Boarding has to set it aside in
    // the vehicle, and leaving has to put it back.
    ASSERT_EQ(a->equipItem(pistol->getHandle(), 0, 0).code, 0);
    ASSERT_EQ(use(*v, *a).code, 0);
    // Kept from before the driver leaves, since the vehicle clears its own handle then and the
    // item could no longer be checked.
    const EntityHandle controls = v->controls;
    Entity* wheel = liveEntity(controls);
    ASSERT_NE(wheel, nullptr);
    EXPECT_TRUE(wheel->isVehicleController());
    EXPECT_EQ(wheel->vehicle, v->getHandle());
    EXPECT_FALSE(wheel->canBeRemoved());
    EXPECT_EQ(a->getHandItem(0), controls);
    EXPECT_EQ(v->inDriverHands, pistol->getHandle());
    EXPECT_TRUE(v->canHold(controls));
    ASSERT_EQ(use(*v, *a).code, 0);
    EXPECT_EQ(a->getHandItem(0), pistol->getHandle());
    EXPECT_EQ(liveEntity(controls), nullptr);
    EXPECT_EQ(v->controls, EntityHandle());
    EXPECT_EQ(v->inDriverHands, EntityHandle());
}

TEST_F(VehicleTest, aSavedGamesStartKeepsTheStoredTurretAndControlsNotTheCrewsHandItems) {
    LoggedVehicle* v = vehicle();
    Actor* driver = character(1, 40);
    Actor* gunner = character(1, 40);
    for (Actor* a : {driver, gunner}) ASSERT_EQ(use(*v, *a).code, 0);
    ASSERT_EQ(v->gunner, gunner->getHandle());
    const EntityHandle turret = v->mainWeapon;
    const EntityHandle controls = v->controls;
    // No turret: the seated gunner takes up a rifle of his own.
    Collectable* rifle = Collectable::createRegistered();
    ASSERT_EQ(gunner->equipItem(rifle->getHandle(), 0, 0).code, 0);
    // Makes sure that the hand really holds something other than the turret; otherwise the check
    // after the restart would prove nothing.
    ASSERT_NE(gunner->getHandItem(0), turret);
    // Restoring must neither make the gunner's own rifle the main weapon nor replace the controls:
    // both handles have to be the ones from before.
    v->startRestored();
    EXPECT_EQ(v->mainWeapon, turret);
    EXPECT_EQ(v->controls, controls);
}

TEST_F(VehicleTest, aSavedGamesStartLeavesAGunTheCrewTookOutNamingNoVehicle) {
    LoggedVehicle* v = vehicle();
    Collectable* rifle = Collectable::createRegistered();
    // The vehicle names the rifle while the rifle names no vehicle. Both sides are set by hand,
    // and the restoring start must not repair the link.
    v->mainWeapon = rifle->getHandle();
    rifle->vehicle = EntityHandle();
    v->startRestored();
    EXPECT_EQ(rifle->vehicle, EntityHandle()) << "the load gives back what the save held";
}

TEST_F(VehicleTest, theStateChecksumsValuesSeeWhichVehicleAnEntityNames) {
    LoggedVehicle* v = vehicle();
    Collectable* rifle = Collectable::createRegistered();
    // The values are written once without a vehicle and once with one. If the handle were left out
    // of them, two states that differ in it would compare as equal.
    const std::string free = persisttest::written([&](BOStream& out) { ASSERT_TRUE(rifle->writeFieldValues(out)); });
    rifle->vehicle = v->getHandle();
    const std::string held = persisttest::written([&](BOStream& out) { ASSERT_TRUE(rifle->writeFieldValues(out)); });
    EXPECT_NE(free, held);
}

TEST_F(VehicleTest, aMissionsStartTakesNoTurretFromAnEmptyHandedGunner) {
    LoggedVehicle* v = vehicle();
    Actor* driver = character(1, 40);
    Actor* gunner = character(1, 40);
    for (Actor* a : {driver, gunner}) ASSERT_EQ(use(*v, *a).code, 0);
    ASSERT_EQ(v->gunner, gunner->getHandle());
    ASSERT_EQ(v->mainWeapon, EntityHandle());
    // The empty hand fights with the natural punch, which the gunner's own start makes anew.
    Entity* fist = Collectable::createRegistered();
    // With nothing equipped, getHandItem gives the punch weapon. A start that took whatever the
    // gunner's hand reports as the turret would therefore take the fist.
    gunner->punchWeapon = fist->getHandle();
    ASSERT_EQ(gunner->getHandItem(0), fist->getHandle());
    // Mounting the fist would also move it, so its position is compared as well as its vehicle.
    const Vector3 where = fist->worldPosition();
    v->start();
    EXPECT_EQ(v->mainWeapon, EntityHandle());
    EXPECT_EQ(fist->vehicle, EntityHandle());
    EXPECT_EQ(fist->worldPosition(), where);
}

TEST_F(VehicleTest, aGunnerInASeatWithoutAGunKeepsTheRifleOfHisHandHoweverTheSeatIsLeft) {
    // The driver leaving first hands the wheel to the gunner, who leaves the gunner's seat for it.
    const struct {
        const char* way;
        std::function<void(VehicleTest&, Vehicle&, Actor& driver, Actor& gunner)> leave;
    } ways[] = {
        {"the gunner gets out", [](VehicleTest&, Vehicle& v, Actor&, Actor& g) { ASSERT_EQ(use(v, g).code, 0); }},
        {"the driver is removed", [](VehicleTest&, Vehicle&, Actor& d, Actor&) { d.remove(); }},
        {"the crew is put out", [](VehicleTest&, Vehicle& v, Actor&, Actor&) { v.unloadAll(); }},
    };
    for (const auto& way : ways) {
        // The entry's index is found by subtracting addresses, which puts the vehicles at x 20, 30
        // and 40, clear of each other, as they all stay in the World.
        LoggedVehicle* v = vehicle(Vector3(20.0f + 10.0f * static_cast<float>(&way - ways), 2.0f, 20.0f));
        Actor* driver = character(1, 40);
        // A skill of 10 against 40 leaves the wheel with the first boarder and puts this one in
        // the gunner's place.
        Actor* gunner = character(1, 10);
        for (Actor* a : {driver, gunner}) ASSERT_EQ(use(*v, *a).code, 0);
        ASSERT_EQ(v->gunner, gunner->getHandle()) << way.way;
        ASSERT_EQ(v->mainWeapon, EntityHandle());
        // No gun in the seat: the gunner fights with a rifle of his own.
        Collectable* rifle = Collectable::createRegistered();
        ASSERT_EQ(gunner->equipItem(rifle->getHandle(), 0, 0).code, 0);
        way.leave(*this, *v, *driver, *gunner);
        // Carries out pending deletions, so that the removed driver is really gone before the
        // places are checked.
        world->flushDeletedEntities();
        EXPECT_NE(v->gunner, gunner->getHandle()) << way.way;
        EXPECT_EQ(v->mainWeapon, EntityHandle()) << way.way << ": the rifle became the vehicle's";
        // When the gunner has taken the wheel, the controls are in his hand and the vehicle keeps
        // the rifle for him. Otherwise it must still be attached to him.
        EXPECT_TRUE(gunner->isAttached(rifle->getHandle()) || v->inDriverHands == rifle->getHandle()) << way.way;
    }
    // Whoever holds it, the World's end takes every rifle with it.
    testsupport::WarningCapture warnings;
    world->destroyAllEntities();
    EXPECT_FALSE(warnings.contains("Leak: "));
}

TEST_F(VehicleTest, deathByDamageUnloadsEveryoneButKillLeavesThemSeated) {
    LoggedVehicle* v = vehicle();
    Actor* driver = character(1, 40);
    Actor* gunner = character(1, 40);
    Actor* rider = character(1, 40);
    for (Actor* a : {driver, gunner, rider}) ASSERT_EQ(use(*v, *a).code, 0);
    // A scripted kill sets the death action and leaves the crew aboard, unlike the damage below.
    // Code that kills a vehicle this way cannot expect it to be empty.
    v->kill(String("script"));
    EXPECT_EQ(v->currentAction, "Death");
    EXPECT_EQ(driver->vehicle, v->getHandle());
    EXPECT_FALSE(v->isVehicleEmpty());

    LoggedVehicle* w = vehicle(Vector3(30.0f, 2.0f, 30.0f));
    Actor* second = character(1, 40);
    Actor* third = character(1, 40);
    for (Actor* a : {second, third}) ASSERT_EQ(use(*w, *a).code, 0);
    CombatMessage hit;
    // 100 points against 40 are enough to destroy the vehicle with one hit.
    hit.damage = 100;
    hit.target = w->getHandle();
    w->takeDamage(hit);
    EXPECT_EQ(w->currentAction, "Death");
    EXPECT_TRUE(w->isVehicleEmpty());
    // Unloading must undo both sides of the link and put each character back on the map, not just
    // clear the places in the vehicle.
    for (Actor* a : {second, third}) {
        EXPECT_EQ(a->vehicle, EntityHandle());
        EXPECT_FALSE(a->footprint.isZero()) << "put down outside";
    }
    EXPECT_EQ(w->controls, EntityHandle());
}

// ---- In a running World ------------------------------------------------------------------------

/// A character without a brain that sees everything.
class SightedRider : public Actor {
public:
    // Registered under Actor's class type with the overrides of this class, and given hit points
    // so that it is alive to carry out orders.
    static SightedRider* make() {
        auto* rider = Entity::createOfClass<SightedRider>(Actor::classType(), true);
        rider->createChildren();
        rider->status.hitPoints = 10;
        return rider;
    }
    bool hasBrain() override { return false; }
    bool lineOfSightTo(EntityHandle) override { return true; }
};

TEST_F(VehicleTest, aUseOrderBoardsThroughWorldTicksAndADisembarkOrderLeaves) {
    LoggedVehicle* v = vehicle();
    SightedRider* rider = SightedRider::make();
    giveSprite(*rider, "sprites/rider.spr",
               {{"StandWalk", {0, 1}}, {"StandMagichigh", {0, 1}}, {"StandMagiclow", {0, 1}}, {"StandBreathe", {0, 1}}},
               3.0f);
    // Starts one unit to the west of the vehicle's position, so that the order can be carried out
    // within a limited number of ticks.
    place(*rider, Vector3(19.0f, 2.0f, 20.5f), Integer3(2, 8, 2));
    rider->playerIndex = 1;
    rider->standHeight = 8;
    rider->posture = actornames::kStand;
    rider->sheet.current.skills[Skills::Pilot] = 40;
    rider->sheet.current.derived[Derived::MaxActionPoints] = 10;
    rider->status.actionPoints = 10.0f;
    world->turnMode = 0;
    // Advances the World as a running game would: a tick first, then the counter, then the time of
    // the next tick. The time is computed from the counter rather than added up, so rounding
    // errors do not gather.
    auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            world->tick();
            ++world->tickCount;
            world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
        }
    };
    // This local hides the fixture's helper of the same name: here boarding has to come from an
    // order carried out over several ticks, not from a direct call.
    NetCommand use;
    use.opcode = NetCommand::UseItemOn;
    use.target = v->getHandle();
    rider->executeCommand(use);
    // Makes the rider's think due at once, so that the order is taken up from the first tick.
    rider->nextEngineThink = world->nextTickTime;
    // Stops at the tick in which he boards. The limit of 300 keeps a failed order from looping
    // forever, and the assertion below then reports it.
    for (int i = 0; i < 300 && rider->vehicle.isNull(); ++i) ticks(1);
    ASSERT_EQ(rider->vehicle, v->getHandle());
    EXPECT_TRUE(v->isDriver(rider->getHandle()));
    EXPECT_EQ(v->currentAction, "Idle");

    NetCommand leave;
    leave.opcode = NetCommand::Disembark;
    // The same point as the vehicle's exit: 20 - 1.5 = 18.5.
    leave.position = Vector3(18.5f, 2.0f, 20.0f);
    rider->executeCommand(leave);
    for (int i = 0; i < 300 && !rider->vehicle.isNull(); ++i) ticks(1);
    EXPECT_TRUE(rider->vehicle.isNull());
    EXPECT_TRUE(v->isVehicleEmpty());
    EXPECT_EQ(v->currentAction, "Parked");
    EXPECT_FALSE(rider->footprint.isZero());
}

}  // namespace

// Spawning: slots and teams, the spawn-point rotation, squads around their
// spawn point, and the hand-over of the pre-placed units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "campaign/Campaign.h"
#include "engine/exception/Exception.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BOStream.h"
#include "game/core/GameTime.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/PathPlanner.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/World.h"
#include "game/world/tests/CampaignScope.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/WarningCapture.h"

using worldtest::ScopedWorld;
using worldtest::TestUnit;

namespace {

/// A unit that travels in a squad stream: its squad position and name go with it.
class SquadUnit : public TestUnit {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new SquadUnit(), *this, registered); }
        // This has to be the name SetUp looks for; with another one SetUp would register the class
        // again for each test.
        String getClassName() override { return String("SquadUnit"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // A single static object, so the pointer registered by the first test stays valid for the
    // later ones.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    // squadOf removes its units once they are written, so whatever is not transferred here is lost
    // to the unit that spawnPlayer makes from the stream.
    void describeFields(EntityStream& stream) override {
        Entity::describeFields(stream);
        stream.transferInt("squadPos", squadPosition, 0, KindInt, 3);
        stream.transferBool("vehicleKind", vehicleKind, false, KindBool, 3);
        stream.transferBool("actorKind", actor, true, KindBool, 3);
    }
};

/// A game window that records where it was asked to centre the view.
class ViewHandler : public worldtest::RecordingHandler {
public:
    void centreViewOn(Player*, const Vector3& position) override { centres.push_back(position); }
    void focusEntity(Player*, EntityHandle entity) override { focused.push_back(entity); }
    std::vector<Vector3> centres;
    EntityHandleList focused;
};

// Common ground for the spawn tests: a fresh World with its players, helpers that place spawn
// points and write squads as streams, and a search for the units that came out. The usual order is
// points first, then beginSpawning, which collects them, then spawnPlayer for each entry and at
// last spawnWorld.
class SpawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerEntityClasses();
        // The class registry outlasts a single test's World, so the class is added only if an
        // earlier test has not done so.
        if (findEntityClassIndex(String("SquadUnit")) < 0) registerEntityClass(&SquadUnit::type());
        // Four players take the indices 0 to 3, which is why a generated one becomes index 4
        // below.
        worldtest::makePlayers(*world, 4, {1, 2, 3});
    }

    // The type is written each time because a newly created point is "Single Player", which the
    // searches for a squad's point pass over.
    SpawnPoint* point(const Vector3& at, const char* type = "Generic", std::int32_t owner = 0, std::int32_t team = 0) {
        SpawnPoint* p = SpawnPoint::createRegistered();
        p->setWorldPosition(at);
        p->type = type;
        p->playerIndex = owner;
        p->desiredTeam = team;
        return p;
    }

    /// Squad streams of units with these squad positions (named "u<position>"); the units themselves go.
    World::SquadList squadOf(const std::vector<int>& positions, int vehicles = 0) {
        // Each unit is created, written to text and removed, so that a unit found after spawning
        // can only have come from its stream. Meant for one call in a test, as the second loop
        // lists all the collected texts.
        World::SquadList list;
        int index = 0;
        for (int position : positions) {
            SquadUnit* unit = static_cast<SquadUnit*>(SquadUnit::type().create(true));
            unit->squadPosition = position;
            unit->displayName = String(("u" + std::to_string(position)).c_str());
            // The first units in the order given become vehicles: with vehicles at 1 and positions
            // 5, 1, 2 only u5 is one.
            unit->vehicleKind = index++ < vehicles;
            unit->actor = !unit->vehicleKind;
            Ref<StringFile> file = makeRef<StringFile>();
            BOStream out(true, file.get());
            EXPECT_TRUE(writeEntityFile(out, unit->getHandle()));
            bytes.emplace_back(file->text().c_str(), file->text().length());
            unit->remove();
        }
        // Clears the removed units out before the spawn, so none of them stands beside its
        // successor.
        world->flushDeletedEntities();
        // The files are opened only after the last text is stored. A growing vector moves its
        // strings, and a pointer taken in the loop above could be left pointing at the old place.
        for (const std::string& b : bytes) {
            Ref<RamFile> ram = makeRef<RamFile>();
            ram->openReadOnly(b.data(), static_cast<std::int32_t>(b.size()));
            files.push_back(ram);
            list.push_back(ram.get());
        }
        return list;
    }

    /// The squad units of the world by name.
    SquadUnit* named(const std::string& name) {
        for (const EntityTableSlot& slot : world->table()) {
            auto* unit = dynamic_cast<SquadUnit*>(slot.entity);
            // A removed unit stays in the table until the flush, hence the check for deleted.
            if (unit != nullptr && !unit->deleted && std::string(unit->displayName.c_str()) == name) return unit;
        }
        return nullptr;
    }

    // Slot 0 asks for no slot in particular: spawnPlayer then picks one, as the team balance test
    // shows.
    static PlayerInfoHeader entry(int slot, int team = 0, std::uint32_t id = 0) {
        PlayerInfoHeader e;
        e.slot = static_cast<std::uint8_t>(slot);
        e.team = static_cast<std::uint16_t>(team);
        e.networkId = id;
        return e;
    }

    ScopedWorld world;
    // The texts and the files opened on them live as long as the test, because the squad lists are
    // filled with bare pointers to those files.
    std::vector<std::string> bytes;
    std::vector<Ref<RamFile>> files;
    World::SquadList none;
};

TEST_F(SpawnTest, onePointServesOneSquadPerCycleAndTheCycleAdvancesWhenAllAreUsed) {
    world->multiplayer = 1;
    SpawnPoint* p = point(Vector3(20.0f, 0.0f, 20.0f));
    world->beginSpawning();
    // The cache is filled by beginSpawning, so a point has to exist before that call.
    ASSERT_EQ(world->spawnCache.size(), 1u);
    ASSERT_TRUE(world->spawnPlayer(entry(1), none, true, true));
    EXPECT_EQ(p->spawnCounter, 1);
    EXPECT_EQ(world->spawnCycle, 0);
    // The only point is used up for cycle 0, so the search moves to cycle 1 and takes it a second
    // time.
    ASSERT_TRUE(world->spawnPlayer(entry(2), none, true, true));
    EXPECT_EQ(world->spawnCycle, 1);
    EXPECT_EQ(p->spawnCounter, 2);
    EXPECT_EQ(world->players[2].startPosition, p->worldPosition());
    EXPECT_FALSE(world->spawnPlayer(entry(2), none, true, true)) << "the exact slot is taken";
    world->multiplayer = 0;
    // The same clash that is a plain refusal in multiplayer throws in a single-player game.
    EXPECT_THROW(world->spawnPlayer(entry(1), none, true, true), XRuntime) << "the single player's slot is in use";

    world->spawnWorld();
    // Finishing the spawn sets the counters back, so the next round starts with unused points.
    EXPECT_EQ(p->spawnCounter, 0);
}

TEST_F(SpawnTest, aSquadIsPlacedByAscendingSquadPositionOnTheRingAndTheRestOnThePoint) {
    const Vector3 centre(30.0f, 0.0f, 30.0f);
    point(centre);
    // Given out of order, so that placing by stream order would put u5 on the first ring point.
    World::SquadList squad = squadOf({5, 1, 2, 3, 4, 6, 7, 8});
    world->beginSpawning();
    ASSERT_TRUE(world->spawnPlayer(entry(1), squad, true, true));
    // Six points on a circle of radius 1.5, 60 degrees apart: the second is 1.5 * cos 60 = 0.75
    // along x and 1.5 * sin 60 = 1.299 towards negative z. Positions 7 and 8 find no ring point
    // left and get the centre.
    const float ring[6][2] = {{1.5f, 0.0f},  {0.75f, -1.299f}, {-0.75f, -1.299f},
                              {-1.5f, 0.0f}, {-0.75f, 1.299f}, {0.75f, 1.299f}};
    for (int position = 1; position <= 8; ++position) {
        SquadUnit* unit = named("u" + std::to_string(position));
        ASSERT_NE(unit, nullptr) << position;
        EXPECT_EQ(unit->squadPosition, position);
        EXPECT_EQ(unit->playerIndex, 1);
        // Nothing to stand on here: every member lands exactly on its ring point.
        const Vector3 expected =
            position <= 6 ? centre + Vector3(ring[position - 1][0], 0.0f, ring[position - 1][1]) : centre;
        EXPECT_EQ(unit->worldPosition(), expected) << position;
        // A footprint shows that the unit was really placed on the map and not just given
        // coordinates.
        EXPECT_FALSE(unit->footprint.isZero()) << position;
    }
}

TEST_F(SpawnTest, mainDudeOnlyPlacesTheFirstAndTheCampaignKeepsTheOthers) {
    worldtest::CampaignScope scope;
    Campaign& campaign = scope.campaign;
    SpawnPoint* p = point(Vector3(30.0f, 0.0f, 30.0f));
    p->mainDudeOnly = true;
    // The lowest squad position decides who is first, not the order of the streams: u2 is second
    // in the list and still the one placed.
    World::SquadList squad = squadOf({3, 2, 9});
    world->beginSpawning();
    ASSERT_TRUE(world->spawnPlayer(entry(1), squad, true, true));
    world->flushDeletedEntities();
    EXPECT_NE(named("u2"), nullptr);
    EXPECT_EQ(named("u3"), nullptr);
    EXPECT_EQ(named("u9"), nullptr);
    // These are u3 and u9, which are handed to the campaign and not lost.
    EXPECT_EQ(campaign.carriedEntities.size(), 2u);
}

/// A squad of one vehicle carrying a driver and a passenger, as its file.
class VehicleSquadTest : public SpawnTest {
protected:
    // Only the car's handle is written, and the tests still find driver and rider afterwards: the
    // crew travels inside the car's stream.
    World::SquadList vehicleSquad() {
        Vehicle* car = Vehicle::createRegistered();
        // A wreck is left behind: only a working car is carried.
        car->status.hitPoints = 40;
        Actor* driver = Actor::createRegistered();
        Actor* rider = Actor::createRegistered();
        driver->displayName = String("driver");
        rider->displayName = String("rider");
        car->setDriver(driver->getHandle());
        car->addPassenger(rider->getHandle());
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        EXPECT_TRUE(writeEntityFile(out, car->getHandle()));
        bytes.emplace_back(file->text().c_str(), file->text().length());
        car->remove();
        world->flushDeletedEntities();
        Ref<RamFile> ram = makeRef<RamFile>();
        // Only the newest text is opened, right after it was added, so no later growth of the
        // vector can move it during the test.
        ram->openReadOnly(bytes.back().data(), static_cast<std::int32_t>(bytes.back().size()));
        files.push_back(ram);
        return World::SquadList{ram.get()};
    }
    Entity* find(const char* name) {
        for (const EntityTableSlot& slot : world->table()) {
            Entity* e = slot.entity;
            if (e != nullptr && !e->deleted && e->isActor() && std::string(e->displayName.c_str()) == name) return e;
        }
        return nullptr;
    }
    // The first live vehicle will do, since the one that was written is flushed before the spawn.
    Vehicle* car() {
        for (const EntityTableSlot& slot : world->table()) {
            auto* v = dynamic_cast<Vehicle*>(slot.entity);
            if (v != nullptr && !v->deleted) return v;
        }
        return nullptr;
    }
};

TEST_F(VehicleSquadTest, withVehiclesAllowedTheCrewRidesInWithItsSeats) {
    worldtest::CampaignScope scope;
    point(Vector3(30.0f, 0.0f, 30.0f));
    world->allowVehicles = 1;
    World::SquadList squad = vehicleSquad();
    world->beginSpawning();
    ASSERT_TRUE(world->spawnPlayer(entry(1), squad, true, true));
    Vehicle* v = car();
    ASSERT_NE(v, nullptr);
    Entity* driver = find("driver");
    Entity* rider = find("rider");
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(rider, nullptr);
    // The tie is checked from both ends: the car knows its driver, and the crew's handles name the
    // car made by this spawn and not the one that was written.
    EXPECT_TRUE(v->isDriver(driver->getHandle()));
    EXPECT_EQ(driver->vehicle, v->getHandle());
    EXPECT_EQ(rider->vehicle, v->getHandle());
    EXPECT_EQ(v->playerIndex, 1);
    // The largest 32-bit integer, so in ascending order a car comes behind the members who have a
    // real squad position.
    EXPECT_EQ(v->getSquadPosition(), 2147483647);
    EXPECT_TRUE(scope.campaign.carriedEntities.empty());
}

TEST_F(VehicleSquadTest, withoutVehiclesTheCrewIsReleasedAndTheVehicleStaysWithTheCampaign) {
    worldtest::CampaignScope scope;
    point(Vector3(30.0f, 0.0f, 30.0f));
    world->allowVehicles = 0;
    World::SquadList squad = vehicleSquad();
    world->beginSpawning();
    ASSERT_TRUE(world->spawnPlayer(entry(1), squad, true, true));
    Entity* driver = find("driver");
    Entity* rider = find("rider");
    ASSERT_NE(driver, nullptr);
    ASSERT_NE(rider, nullptr);
    // The handle to the car must be cleared, or the crew would refer to a vehicle that did not
    // enter this mission.
    EXPECT_TRUE(driver->vehicle.isNull());
    EXPECT_TRUE(rider->vehicle.isNull());
    EXPECT_EQ(driver->playerIndex, 1);
    EXPECT_FALSE(driver->footprint.isZero()) << "placed at the spawn point";
    // Only the car is carried on; the crew must not be kept there as well, or they would exist
    // twice.
    EXPECT_EQ(scope.campaign.carriedEntities.size(), 1u) << "the vehicle";
}

// A member still walking to the exit when the squad left the last place
// kept the way it was walking: in the next place it walked on towards that
// place's edge, off a smaller field. Every member who enters stands at its
// point of the ring, going nowhere.
TEST_F(VehicleSquadTest, aMemberCarriedWhileWalkingEntersStandingAtItsRingPoint) {
    worldtest::CampaignScope scope;
    const Vector3 centre(8.0f, 0.0f, 6.0f);
    point(centre);
    Actor* walker = Actor::createRegistered();
    walker->displayName = String("walker");
    // Position 1 settles the expected place: the first ring point, 1.5 along x from the centre.
    walker->setSquadPosition(1);
    walker->setWorldPosition(Vector3(93.58f, 0.0f, 94.07f));
    walker->pathPlanner = std::make_unique<PathPlanner>(Integer3(4, 8, 4), nullptr, false);
    walker->pathPlanner->waypoints = {Integer3(360, 0, 360), Integer3(380, 0, 382)};
    // Makes sure that there is a walk to forget. Without it the checks at the end would hold for
    // an actor that had stood still all along.
    ASSERT_NE(walker->getMoveDestination(), walker->worldPosition()) << "the old place's way";
    Ref<StringFile> file = makeRef<StringFile>();
    {
        BOStream out(true, file.get());
        ASSERT_TRUE(writeEntityFile(out, walker->getHandle()));
    }
    bytes.emplace_back(file->text().c_str(), file->text().length());
    walker->remove();
    world->flushDeletedEntities();
    Ref<RamFile> ram = makeRef<RamFile>();
    ram->openReadOnly(bytes.back().data(), static_cast<std::int32_t>(bytes.back().size()));
    World::SquadList squad{ram.get()};
    world->beginSpawning();
    ASSERT_TRUE(world->spawnPlayer(entry(1), squad, true, true));
    auto* entered = dynamic_cast<Actor*>(find("walker"));
    ASSERT_NE(entered, nullptr);
    EXPECT_EQ(entered->worldPosition(), centre + Vector3(1.5f, 0.0f, 0.0f));
    // An actor with nowhere to go reports its own position as destination, so equality here means
    // that the old waypoints are gone.
    EXPECT_EQ(entered->getMoveDestination(), entered->worldPosition()) << "it goes nowhere";
    EXPECT_FALSE(entered->isMoving());
}

TEST_F(SpawnTest, aMultiplayerSquadIsCutToTheMemberLimit) {
    world->multiplayer = 1;
    // Five streams come in and three may enter. They are in ascending order, so the first three
    // streams are also the three lowest positions.
    world->gameSettings.maxSquadMembers = 3;
    world->gameSettings.gamePoints = 1000;
    point(Vector3(30.0f, 0.0f, 30.0f));
    World::SquadList squad = squadOf({1, 2, 3, 4, 5});
    world->beginSpawning();
    ASSERT_TRUE(world->spawnPlayer(entry(1), squad, true, true));
    EXPECT_NE(named("u3"), nullptr);
    EXPECT_EQ(named("u4"), nullptr) << "streams past the limit are never read";
    EXPECT_EQ(named("u5"), nullptr);
}

TEST_F(SpawnTest, teamGamesBalanceTeamlessPlayersLowestTeamFirstAmongEnabledTeams) {
    world->multiplayer = 1;
    world->mplayerHeader.gameType = MPlayerHeader::Assault;
    point(Vector3(30.0f, 0.0f, 30.0f));
    world->beginSpawning();
    // The third argument asks for a team in this pass. An entry without one is refused and can be
    // tried again with false, as below.
    EXPECT_FALSE(world->spawnPlayer(entry(1), none, true, true)) << "a team is required in this pass";
    // With team 1 switched off, the first player gets team 2. That team then has a member, so the
    // next gets the still empty team 3 and the last one team 4.
    world->teams[1].mpEnabled = 0;
    ASSERT_TRUE(world->spawnPlayer(entry(0), none, false, false));
    ASSERT_TRUE(world->spawnPlayer(entry(0), none, false, false));
    ASSERT_TRUE(world->spawnPlayer(entry(0), none, false, false));
    // The entries named no slot, so the players went into 1, 2 and 3 in turn.
    EXPECT_EQ(world->players[1].info.team, 2);
    EXPECT_EQ(world->players[2].info.team, 3);
    EXPECT_EQ(world->players[3].info.team, 4);
}

TEST_F(SpawnTest, aTeamRequestTakesATeamlessHumanSlotBeforeAGeneratedPlayerIsMade) {
    world->multiplayer = 1;
    point(Vector3(30.0f, 0.0f, 30.0f));
    world->players[1].slotTaken = 1;
    world->beginSpawning();
    // Slot 1 is taken, so the first free human slot is 2, although that player has no team yet.
    EXPECT_EQ(world->allocatePlayerSlot(0, 2, false), 2);
    // A result of 0 means that no slot was given; with the last argument true no other slot is
    // tried.
    EXPECT_EQ(world->allocatePlayerSlot(1, 0, true), 0) << "an exact slot that is taken";
    world->players[2].slotTaken = 1;
    world->players[3].slotTaken = 1;
    // With all three human slots taken a new player is appended, and the list grows from four to
    // five.
    EXPECT_EQ(world->allocatePlayerSlot(0, 2, false), 4);
    ASSERT_EQ(world->players.size(), 5u);
    EXPECT_STREQ(world->players[4].name.c_str(), "generated player");
    EXPECT_TRUE(world->players[4].isHuman());
}

TEST_F(SpawnTest, withoutSpawnPointsASinglePlayerStartsAtItsFirstUnitAndAMultiplayerOneObserves) {
    ViewHandler handler;
    world->handler = &handler;
    TestUnit* first = TestUnit::create(Vector3(12.0f, 0.0f, 14.0f));
    first->playerIndex = 1;
    world->beginSpawning();
    // Capturing starts after beginSpawning, so the count below concerns spawnPlayer alone.
    testsupport::WarningCapture warnings;
    PlayerInfoHeader e = entry(1);
    // The flag asks for the view to be centred on the start, and the handler must record exactly
    // one such request.
    e.viewFlag = 1;
    ASSERT_TRUE(world->spawnPlayer(e, none, true, true));
    EXPECT_EQ(world->players[1].startPosition, first->worldPosition());
    ASSERT_EQ(handler.centres.size(), 1u);
    EXPECT_EQ(handler.centres[0], first->worldPosition());
    EXPECT_EQ(warnings.count(), 0u);
    EXPECT_EQ(world->players[1].info.observer, 0);

    world->multiplayer = 1;
    // Player 2 has neither a point nor a unit. The call still succeeds, but the player enters as
    // an observer without a team.
    ASSERT_TRUE(world->spawnPlayer(entry(2), none, true, true));
    EXPECT_TRUE(warnings.contains("could not spawn player - entering mission in observer mode"));
    EXPECT_EQ(world->players[2].info.observer, 1);
    EXPECT_EQ(world->players[2].info.team, 0);
    // The handler is a local that ends before the World does, so the World must not keep its
    // address.
    world->handler = nullptr;
}

TEST_F(SpawnTest, aNetworkGamesMissionWithoutSpawnPointsGetsTwoGenericOnesAsItsSquadsSpawn) {
    // Lists the live points in table order, so the one placed by the test comes first and the
    // added ones follow.
    const auto spawnPoints = [this] {
        std::vector<SpawnPoint*> found;
        for (const EntityTableSlot& slot : world->table())
            if (auto* p = dynamic_cast<SpawnPoint*>(slot.entity); p != nullptr && !p->deleted) found.push_back(p);
        return found;
    };
    // Every machine spawns through here, whichever way its player joined: all add the same two points.
    point(Vector3(40.0f, 0.0f, 40.0f), "Single Player");
    // The new points are laid out around the camera, 48 to either side along x: 100 - 48 = 52 and
    // 100 + 48 = 148.
    world->map.setCameraPosition(Vector3(100.0f, 0.0f, 100.0f));
    world->multiplayer = 1;
    world->beginSpawning();
    const std::vector<SpawnPoint*> added = spawnPoints();
    // The "Single Player" point does not count as a start for a network game, so two more join it.
    ASSERT_EQ(added.size(), 3u);
    EXPECT_STREQ(added[1]->type.c_str(), "Generic");
    EXPECT_STREQ(added[2]->type.c_str(), "Generic");
    EXPECT_EQ(added[1]->worldPosition(), Vector3(52.0f, 0.0f, 100.0f));
    EXPECT_EQ(added[2]->worldPosition(), Vector3(148.0f, 0.0f, 100.0f));
    testsupport::WarningCapture warnings;
    World::SquadList squad = squadOf({0});
    ASSERT_TRUE(world->spawnPlayer(entry(2), squad, false, false));
    EXPECT_FALSE(warnings.contains("could not spawn player - entering mission in observer mode"));
    EXPECT_EQ(world->players[2].info.observer, 0);
    ASSERT_NE(named("u0"), nullptr);
    // The two added points now count as the mission's own, so a second call must not add to them.
    world->beginSpawning();
    EXPECT_EQ(spawnPoints().size(), 3u) << "a mission with points gets none";
}

TEST_F(SpawnTest, aNetworkGamesMissionWithoutSpawnPointsGetsAStartForEachPlayerApartFromEveryOther) {
    world->map.setCameraPosition(Vector3(100.0f, 0.0f, 100.0f));
    world->multiplayer = 1;
    // The counts cover both limits: 1 is raised to 2 starts and 12 is cut to 8, while 3, 4 and 8
    // are met exactly.
    for (const std::int32_t players : {1, 3, 4, 8, 12}) {
        SCOPED_TRACE(players);
        for (const EntityTableSlot& slot : world->table())
            if (auto* p = dynamic_cast<SpawnPoint*>(slot.entity); p != nullptr && !p->deleted) p->remove();
        // The points of the last round have to be gone, or beginSpawning would find a mission that
        // has starts and add none.
        world->flushDeletedEntities();
        world->beginSpawning(players);
        std::vector<Vector3> added;
        for (const EntityTableSlot& slot : world->table())
            if (auto* p = dynamic_cast<SpawnPoint*>(slot.entity); p != nullptr && !p->deleted)
                added.push_back(p->worldPosition());
        // Two at least; past eight the later squads share the starts again.
        EXPECT_EQ(added.size(), static_cast<std::size_t>(std::clamp(players, 2, 8)));
        // Compares each pair once; the least distance is the same 48 by which the two points of
        // the smallest case lie off the camera.
        for (std::size_t a = 0; a < added.size(); ++a)
            for (std::size_t b = a + 1; b < added.size(); ++b)
                EXPECT_GE((added[a] - added[b]).length(), 48.0f) << a << " and " << b;
    }
}

TEST_F(SpawnTest, aSinglePlayerMissionWithoutSpawnPointsGetsNone) {
    // The game is not switched to multiplayer here, and that alone keeps the generic points from
    // being added.
    world->beginSpawning();
    for (const EntityTableSlot& slot : world->table()) EXPECT_EQ(dynamic_cast<SpawnPoint*>(slot.entity), nullptr);
}

TEST_F(SpawnTest, theNearestPointWinsAndTheEarlierOfEqualDistances) {
    SpawnPoint* a = point(Vector3(10.0f, 0.0f, 10.0f), "Specific Team", 0, 2);
    SpawnPoint* b = point(Vector3(30.0f, 0.0f, 10.0f), "Specific Team", 0, 2);
    SpawnPoint* c = point(Vector3(20.0f, 0.0f, 40.0f), "Specific Team", 0, 2);
    world->beginSpawning();
    EntityHandle out;
    // Both a and b are 10 away and c is 30, so the tie goes to a, which was placed first.
    EXPECT_EQ(world->findSpawnPointNear(out, 1, 2, Vector3(20.0f, 0.0f, 10.0f)), a->getHandle());
    // One step to the right decides it: 9 to b against 11 to a.
    EXPECT_EQ(world->findSpawnPointNear(out, 1, 2, Vector3(21.0f, 0.0f, 10.0f)), b->getHandle());
    EXPECT_EQ(world->findSpawnPointNear(out, 1, 2, Vector3(20.0f, 0.0f, 39.0f)), c->getHandle());
    // The search leaves its last target in the World.
    EXPECT_EQ(world->spawnTarget, Vector3(20.0f, 0.0f, 39.0f));
    EXPECT_TRUE(world->findSpawnPointNear(out, 1, 3, Vector3()).isNull()) << "no point serves team 3";
}

TEST_F(SpawnTest, anUntypedEditorPointAndATeamPointThatNamesAPlayerAreNeverChosen) {
    // Placed in the editor and never given a type.
    SpawnPoint* untyped = SpawnPoint::createRegistered();
    untyped->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
    ASSERT_EQ(untyped->type, "Single Player");
    // The point serves the right team but names player 2, while the searches below are made for
    // player 1.
    point(Vector3(20.0f, 0.0f, 10.0f), "Specific Team", 2, 2);
    world->collectSpawnPoints();
    EntityHandle out;
    // Repeated because a fruitless search moves the cycle on, and no later cycle may let either
    // point in.
    for (int draw = 0; draw < 8; ++draw) {
        EXPECT_TRUE(world->findSpawnPoint(out, 1, 2, false).isNull()) << draw;
        EXPECT_TRUE(world->findSpawnPointNear(out, 1, 2, Vector3(20.0f, 0.0f, 10.0f)).isNull()) << draw;
    }
    SpawnPoint* generic = point(Vector3(30.0f, 0.0f, 10.0f), "Generic");
    // The cache was filled before the generic point existed, so it has to be collected anew.
    world->collectSpawnPoints();
    // Each fruitless search advanced the pass; the new point serves pass 0.
    world->spawnCycle = 0;
    for (int draw = 0; draw < 8; ++draw) EXPECT_EQ(world->findSpawnPoint(out, 1, 2, false), generic->getHandle());
}

TEST_F(SpawnTest, finishingHandsUnitsToTheirPlayersAndDropsThoseOfEmptyHumanSlots) {
    world->multiplayer = 1;
    world->mplayerHeader.gameType = MPlayerHeader::Skirmish;
    world->players[1].info.inUse = 1;
    TestUnit* kept = TestUnit::create(Vector3(5.0f, 0.0f, 5.0f));
    kept->playerIndex = 1;
    TestUnit* orphan = TestUnit::create(Vector3(6.0f, 0.0f, 5.0f));
    orphan->playerIndex = 2;
    TestUnit* scenery = TestUnit::create(Vector3(7.0f, 0.0f, 5.0f));
    scenery->actor = false;
    // Kept for the check after the spawn, when the orphan itself may no longer be touched; there
    // its old address is only compared.
    EntityHandle orphanHandle = orphan->getHandle();
    world->beginSpawning();
    // A unit does not belong in the cache of points. The spawn must warn about it and still
    // finish.
    world->spawnCache.push_back(kept->getHandle());
    testsupport::WarningCapture warnings;
    ASSERT_TRUE(world->spawnWorld());
    EXPECT_TRUE(warnings.contains("spawn world - entity in spawn cache not a spawn point"));
    EXPECT_EQ(world->players[1].squad.size(), 1u);
    EXPECT_TRUE(world->players[2].squad.empty());
    EXPECT_NE(orphanHandle.peek(), orphan) << "a unit of a slot nobody joined is removed";
    EXPECT_EQ(kept->spawns, 1);
    EXPECT_EQ(scenery->spawns, 1);
    // The table has nine columns, and an entry is row * 9 + column: 1 * 9 + 1 is player 1 towards
    // itself, 1 * 9 + 2 towards player 2. In a skirmish each is friendly to itself and hostile to
    // the other.
    EXPECT_EQ(world->relations[1 * 9 + 1], 10);
    EXPECT_EQ(world->relations[1 * 9 + 2], -10);
    EXPECT_EQ(world->defaultRelations[3 * 9 + 4], -10);
}

TEST_F(SpawnTest, multiplayerMembersTakeTheirPlayersColourVariedByTheFourthOfFourDraws) {
    world->players[1].info.inUse = 1;
    world->players[1].info.colourIndex = 16 + 6;  // only the low four bits count
    TestUnit* first = TestUnit::create(Vector3(5.0f, 0.0f, 5.0f));
    first->playerIndex = 1;
    TestUnit* second = TestUnit::create(Vector3(6.0f, 0.0f, 5.0f));
    second->playerIndex = 1;
    world->beginSpawning();

    for (const int multiplayer : {0, 1}) {
        world->multiplayer = multiplayer;
        // Both rounds start alike: no tint left over, and an empty squad, because spawnWorld
        // enters the members again.
        first->tints[BaseEntity::Team] = TintEntry();
        world->players[1].squad.clear();
        // A copy taken before the spawn, so that the draws can be repeated here and the final
        // seeds compared.
        Random reference = world->getRandom();
        ASSERT_TRUE(world->spawnWorld());
        if (multiplayer == 0) {
            // The human members' new sentries draw their first think times, and nothing else draws.
            for (int k = 0; k < 2; ++k) reference.next();
            EXPECT_EQ(world->getRandom().seed, reference.seed) << "a single-player spawn draws no colours";
            EXPECT_EQ(first->tints[BaseEntity::Team], TintEntry());
            continue;
        }
        for (TestUnit* unit : {first, second}) {
            float v = 0.0f;
            // Each draw overwrites the last, so only the fourth counts, but all four must be made
            // to stay in step with the World.
            for (int k = 0; k < 4; ++k) v = reference.range(-1.0f, 1.0f);
            // Entry 6 is (135, 90, 255) with factors 0.75 and 0.5.
            const TintEntry& got = unit->tints[BaseEntity::Team];
            // The draw shifts the brightness by up to a fifth either way: with v at 0.5 the factor
            // is 1.1, and red goes from 0.529 to 0.582.
            EXPECT_FLOAT_EQ(got.color.r, 135.0f / 255.0f * (1.0f + 0.2f * v));
            EXPECT_FLOAT_EQ(got.color.g, 90.0f / 255.0f * (1.0f + 0.2f * v));
            // Blue starts at 255 / 255, so a positive draw takes it above 1; the expected value is
            // not cut off there.
            EXPECT_FLOAT_EQ(got.color.b, 1.0f + 0.2f * v);
            EXPECT_FLOAT_EQ(got.levelA, 0.75f);
            EXPECT_FLOAT_EQ(got.levelS, 0.5f);
        }
        EXPECT_EQ(world->getRandom().seed, reference.seed) << "four draws per member, no more";
        // Each member has its own four draws, so two units of one player differ in shade.
        EXPECT_NE(first->tints[BaseEntity::Team], second->tints[BaseEntity::Team]);
    }
}

TEST_F(SpawnTest, finishingSetsTheStartHourAndTheTimeLimitOfTheGame) {
    saveGameMode = false;
    world->multiplayer = 1;
    world->gameSettings.gameTimeLimit = 600.0f;
    world->gameSettings.gameTimeLimitOn = true;
    world->forceStartHour = 1;
    world->startHour = 14;
    world->beginSpawning();
    ASSERT_TRUE(world->spawnWorld());
    GameTime t;
    // The clock counts milliseconds, and toCalendar splits them up so that the hour can be read.
    t.fromMilliseconds(world->gameClock, true);
    t.toCalendar();
    EXPECT_EQ(t.hours, 14);
    // The limit is given in seconds and the clock in milliseconds: 600 becomes 600000, counted
    // from the clock as it stands after the start hour was set.
    EXPECT_EQ(world->countdownEnd, world->gameClock + 600000);
    EXPECT_GT(world->countdownRemaining(), 599.0f) << "a ten-minute game does not end on its first tick";
}

TEST_F(SpawnTest, theNextGameOfASeriesPlacesEverySquadAgainAtItsSpawnPoint) {
    ViewHandler view;
    world->handler = &view;
    world->multiplayer = 1;
    const Vector3 centre(20.0f, 0.0f, 20.0f);
    SpawnPoint* sp = point(centre);
    const EntityHandle spawn = sp->getHandle();
    auto* unit = static_cast<SquadUnit*>(SquadUnit::type().create(true));
    // Well away from the point, so that merely restoring the old position would fail the check
    // below.
    unit->setWorldPosition(Vector3(40.0f, 0.0f, 40.0f));
    unit->playerIndex = 1;
    unit->tagName = "hero";
    world->addTagName(unit->tagName, unit->getHandle());
    const EntityHandle member = unit->getHandle();
    world->players[1].addMember(member);
    world->players[1].info.inUse = 1;
    // This test does not go through beginSpawning, so it collects the points itself, before the
    // snapshot is taken.
    world->collectSpawnPoints();
    ASSERT_TRUE(world->takeSnapshot());
    // Changed after the snapshot, to show that the next game does not inherit an observer from the
    // last one.
    world->players[1].info.observer = 1;

    ASSERT_TRUE(world->restoreSnapshot());
    world->handler = nullptr;
    // Looked up again by its handle, because the restore may have put a new object in the place of
    // the old one.
    auto* restored = dynamic_cast<SquadUnit*>(member.peek());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->worldPosition(), centre + Vector3(1.5f, 0.0f, 0.0f)) << "the first ring point";
    EXPECT_EQ(restored->squadPosition, 1);
    // Every player, the scenery too, is placed there in turn, each in a new cycle.
    EXPECT_EQ(dynamic_cast<SpawnPoint*>(spawn.peek())->spawnCounter, 4);
    // One request for each of the four players, all naming the same point, since there is no
    // other.
    EXPECT_EQ(view.focused, EntityHandleList(4, spawn));
    EXPECT_EQ(world->players[1].info.observer, 0);
    EXPECT_EQ(world->players[1].characterData.size(), 1u);
    EntityHandleList tagged;
    world->tagIndex.findAll(String("hero"), tagged);
    EXPECT_EQ(tagged.size(), 1u) << "the member keeps its tag, entered once";
}

TEST_F(SpawnTest, aRevisitedCampaignMissionPrefersItsRevisitPoints) {
    worldtest::CampaignScope scope;
    SpawnPoint* specific = point(Vector3(10.0f, 0.0f, 10.0f), "Specific Player", 1, 0);
    SpawnPoint* revisit = point(Vector3(30.0f, 0.0f, 30.0f), "Revisit", 1, 0);
    world->beginSpawning();
    const struct {
        const char* missionFile;
        SpawnPoint* expected;
    } cases[] = {{"missions/m1.mis", specific}, {"/c:/$$current$$/m1.SAV", revisit}};
    // The file name makes the difference: a saved mission counts as a revisit. Measured from the
    // origin the specific point is the nearer one, so the second case shows that the type goes
    // before distance.
    for (const auto& c : cases) {
        scope.campaign.currentMissionFile = c.missionFile;
        EntityHandle out;
        EXPECT_EQ(world->findSpawnPointNear(out, 1, 0, Vector3()), c.expected->getHandle()) << c.missionFile;
    }
    // Without a Revisit point of its own the usual order holds.
    revisit->playerIndex = 2;
    EntityHandle out;
    // The saved file is still the current one from the last case; only the owner of the Revisit
    // point has changed, and that is enough to rule it out for player 1.
    EXPECT_EQ(world->findSpawnPointNear(out, 1, 0, Vector3()), specific->getHandle());
}

TEST_F(SpawnTest, finishingARunningCampaignRestoresTheSquadsMemberGroups) {
    worldtest::CampaignScope scope;
    world->players[1].info.inUse = 1;
    TestUnit* first = TestUnit::create(Vector3(5.0f, 0.0f, 5.0f));
    first->playerIndex = 1;
    first->gsid = 4;
    TestUnit* second = TestUnit::create(Vector3(6.0f, 0.0f, 5.0f));
    second->playerIndex = 1;
    second->gsid = 9;
    // The campaign remembers group members by gsid, as handles do not last from one mission to the
    // next. The order 9, 4 is the reverse of the order in which the units are made.
    scope.campaign.squadGroups[2] = {9, 4};
    world->beginSpawning();
    ASSERT_TRUE(world->spawnWorld());
    EXPECT_TRUE(world->players[1].groups[2].members.empty()) << "no campaign is running without story locations";
    // A single core mission is enough for the campaign to count as running.
    scope.campaign.coreMissions.resize(1);
    // The first spawnWorld has already entered both units, and the second would enter them again.
    world->players[1].squad.clear();
    ASSERT_TRUE(world->spawnWorld());
    // The group follows the stored order, with gsid 9 before 4, and not the order of the squad.
    EXPECT_EQ(world->players[1].groups[2].members, (EntityHandleList{second->getHandle(), first->getHandle()}));
}

}  // namespace

namespace {

TEST_F(SpawnTest, aComputerPlayerWithoutAStoredControllerGetsOneThatThinks) {
    // Only the control type is set; the controller itself has to come from spawnWorld.
    world->players[3].controlType = Player::Computer;
    ASSERT_TRUE(world->spawnWorld());
    auto* controller = dynamic_cast<Controller*>(world->lookup(world->players[3].controller));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->playerIndex, 3);
    EXPECT_TRUE(controller->isOnMap());

    // A start well past zero, so that a think time left at its initial value cannot pass for the
    // expected one.
    world->tickCount = 30;
    world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    const float roamFrom = world->nextTickTime;
    controller->setMoveFlags(true, false);
    for (int i = 0; i < 3; ++i) {
        world->tick();
        ++world->tickCount;
        world->nextTickTime = static_cast<float>(world->tickCount) * world->tickLength;
    }
    // A think on the first of the three ticks sets the next one 3 seconds after that tick. Had the
    // first think come a tick later, the value would be larger by one tick length.
    EXPECT_FLOAT_EQ(static_cast<float>(controller->nextEngineThink), roamFrom + 3.0f) << "it thought at once";
}

}  // namespace

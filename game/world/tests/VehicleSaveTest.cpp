// A vehicle driving a route when the game is saved goes on, after the saved
// game is loaded, exactly as it does in a game that was never saved.

#include <ostream>

#include "engine/map/tests/MapTestScene.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/net/LocalServer.h"
#include "game/save_header/SaveHeader.h"
#include "game/world/tests/MissionFixture.h"

using missiontest::MissionFileTest;

namespace {

/// A driver that is alive and awake and nothing more.
class Chauffeur : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new Chauffeur(), *this, registered); }
        String getClassName() override { return String("Chauffeur"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    // A function-local static gives one Type object for the whole process, so registration,
    // create() and getClassType() all refer to the same instance.
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    bool isAlive() override { return true; }
};

/// What a drive leaves behind.
struct DriveState {
    std::int32_t tick = 0;
    Vector3 at;
    Vector3 velocity;
    Vector3 forward;
    std::size_t points = 0;
    bool reached = false;
    // Compares every member, the floats exactly and without a tolerance, so even a tiny drift
    // after loading makes two states unequal.
    bool operator==(const DriveState&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const DriveState& s) {
        return out << "tick " << s.tick << " at " << s.at.x << "," << s.at.y << "," << s.at.z << " velocity "
                   << s.velocity.x << "," << s.velocity.z << " forward " << s.forward.x << "," << s.forward.z
                   << " points " << s.points << " reached " << s.reached;
    }
};

class VehicleSaveTest : public MissionFileTest {
protected:
    void SetUp() override {
        MissionFileTest::SetUp();
        // The registry is asked first because an earlier test in the same process may have
        // registered the class already. The name table is built afterwards, so that it is made
        // with the class present.
        if (findEntityClassIndex(Chauffeur::type().getClassName()) < 0) registerEntityClass(&Chauffeur::type());
        buildEntityClassNameTable();
        client.started = true;
        client.singleStep = true;
        client.ownPlayerId = 0;
    }

    // Clears the client's session before loading, so that one drive does not begin with what the
    // drive before left there.
    void start(const std::string& path) {
        client.resetSession();
        ASSERT_EQ(loadError(path, true, &client), "");
        world->initTimeOfDay();
    }

    void runTo(std::int32_t tick) {
        // Time goes on from the world's own last frame, which makes this work after a load too.
        // Each frame adds 70 ms and, in single step, runs one tick. Without the check in the loop
        // a stalled world would never let it end.
        std::int64_t now = world->lastFrameTime;
        while (world->tickCount < tick) {
            const std::int32_t before = world->tickCount;
            now += 70;
            world->frame(now, client, &server);
            ASSERT_NE(world->tickCount, before) << "the world stalled";
        }
    }

    Vehicle* theVehicle() {
        for (const EntityTableSlot& slot : world->table()) {
            if (auto* v = dynamic_cast<Vehicle*>(slot.entity)) return v;
        }
        return nullptr;
    }

    DriveState stateOf() {
        Vehicle* v = theVehicle();
        // A missing vehicle yields the default state, so it shows up as a failed comparison and
        // not as a null access.
        if (v == nullptr) return DriveState();
        return {world->tickCount,      v->worldPosition(), v->velocity,
                v->orientation.row(2), v->route.size(),    v->destinationReached};
    }

    /// Starts the mission and orders the vehicle along two way points.
    void startDriving() {
        start("drive.mis");
        Vehicle* v = theVehicle();
        ASSERT_NE(v, nullptr);
        ASSERT_NE(liveEntity(v->driver), nullptr) << "the driver comes with the mission";
        v->moveTo(Vector3(29.0f, 2.0f, 33.0f), Vehicle::kMoveRun);
        // Appending keeps the first way point, so the route holds two points; the check at the
        // save counts on that.
        v->moveTo(Vector3(24.0f, 2.0f, 60.0f), Vehicle::kMoveAppend);
        v->nextEngineThink = world->nextTickTime;
    }

    Client client;
    // Constructed from client, so it must be declared after it: members are built in the order of
    // their declaration.
    LocalServer server{client};
};

// Drives the same mission twice, once straight to tick 200 and once with a save, a clearing and a
// load at tick 60. Both drives start from drive.mis, so they share their starting state.
TEST_F(VehicleSaveTest, aGameSavedMidDriveGoesOnExactlyAsOneNeverSaved) {
    constexpr std::int32_t kSaveAt = 60;
    constexpr std::int32_t kEnd = 200;
    missiongen::Options options;
    options.entities = 0;
    ASSERT_TRUE(missiongen::fillWorld(*world, options));
    // A floor whose top is map y 8: the vehicle stands at y 2.0.
    ASSERT_NE(maptest::placeTile(world->map, 1, {0, 6, 0}, {256, 8, 256}), nullptr);
    Vehicle* v = Vehicle::createRegistered();
    ASSERT_NE(v, nullptr);
    v->attributes.derived[Derived::MaxHitPoints] = 40;
    v->status.hitPoints = 40;
    v->setWorldPosition(Vector3(24.0f, 2.0f, 24.0f));
    v->drawingOffset = Vector3(-0.75f, 0.0f, -1.75f);
    // Computed from position, so it has to come after setWorldPosition. The map cells are updated
    // once both are set.
    v->farCorner = v->position + Integer3(6, 8, 14);
    v->updateMapCells();
    Entity* driver = Chauffeur::type().create(true);
    v->driver = driver->getHandle();
    // The link goes both ways, and by handle, so that it can be found again among the loaded
    // entities.
    driver->vehicle = v->getHandle();
    ASSERT_TRUE(world->save(String("drive.mis"), nullptr, nullptr, nullptr));
    missiongen::removeAllEntities(*world);

    startDriving();
    runTo(kEnd);
    const DriveState straight = stateOf();
    missiongen::removeAllEntities(*world);

    startDriving();
    runTo(kSaveAt);
    const DriveState atSave = stateOf();
    ASSERT_FALSE(atSave.reached) << "saved while driving";
    ASSERT_EQ(atSave.points, 2u);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("drive.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    // Reset before the load, so that the state compared below has to come from the file.
    world->reset();

    start("drive.sav");
    // Checked before any tick runs: loading alone must already give back the state of tick 60. The
    // 140 ticks that follow then show that the drive also continues alike.
    EXPECT_EQ(stateOf(), atSave);
    runTo(kEnd);
    EXPECT_EQ(stateOf(), straight);
    EXPECT_NE(straight.points, atSave.points) << "the drive passed a way point after the save";
}

}  // namespace

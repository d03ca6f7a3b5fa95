// Saved games and the headless determinism of a whole mission: a run
// straight through equals a run saved part way, reloaded and run on; the
// state chunk with and without a hosted server.

#include "engine/file/RamFile.h"
#include "engine/stream/BIStream.h"
#include "game/net/LocalServer.h"
#include "game/world/tests/MissionFixture.h"
#include "main_menu/save_header/SaveHeader.h"
#include "tests/support/ByteBuilder.h"

using missiontest::MissionFileTest;

namespace {

/// Changes a field from the World's random numbers every tick, so that the
/// entity fields follow the random sequence.
class Wanderer : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override {
            return setUpNewEntity(new Wanderer(), *this, registered);
        }
        String getClassName() override { return String("Wanderer"); }
        std::int32_t getClassFlags() override { return 0; }
    };
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }
    void update() override {
        worldPosition.x += getRandom().range(-1.0f, 1.0f);
        worldPosition.z += theWorld->getRandom().range(-1.0f, 1.0f);
    }
};

void registerWanderer() {
    if (findEntityClassIndex(String("Wanderer")) < 0) registerEntityClass(&Wanderer::type());
    buildEntityClassNameTable();
}

struct RunState {
    std::uint32_t checksum = 0;
    std::int32_t tick = 0;
    std::int64_t clock = 0;
    std::uint32_t random = 0;
    std::array<std::int8_t, 81> relations{};
    std::int64_t timer = 0;
    friend bool operator==(const RunState&, const RunState&) = default;
};

/// Runs the World to the tick with a local server, one tick per frame.
void runTo(World& world, Client& client, LocalServer& server, std::int32_t tick) {
    std::int64_t now = world.lastFrameTime;
    while (world.tickCount < tick) {
        const std::int32_t before = world.tickCount;
        now += 70;
        world.frame(now, client, &server);
        ASSERT_NE(world.tickCount, before) << "the world stalled";
    }
}

RunState stateOf(World& world) {
    return RunState{world.stateChecksum(), world.tickCount, world.gameClock,
                    world.random.seed,     world.relations, world.timers.getValue(String("reinforcements"))};
}

}  // namespace

class SavedGameTest : public MissionFileTest {
protected:
    void SetUp() override {
        MissionFileTest::SetUp();
        registerWanderer();
        client.started = true;
        client.singleStep = true;
        missiongen::Options options;
        options.entityClass = "Wanderer";
        options.entities = 16;
        generated("m.mis", options);
        missiongen::removeAllEntities(*world);
    }

    /// Loads the path as a game start does.
    void start(const std::string& path) {
        ASSERT_EQ(loadError(path, true, &client), "");
        world->initTimeOfDay();
    }

    Client client;
    LocalServer server{client};
};

TEST_F(SavedGameTest, aRunSavedAndReloadedPartWayEndsInTheStateOfARunStraightThrough) {
    constexpr std::int32_t kSaveAt = 130;
    constexpr std::int32_t kEnd = 300;
    start("m.mis");
    runTo(*world, client, server, kEnd);
    const RunState straight = stateOf(*world);
    missiongen::removeAllEntities(*world);

    start("m.mis");
    runTo(*world, client, server, kSaveAt);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("game.sav"), nullptr, &header, &client));
    const std::string saved = file("game.sav");
    const RunState atSave = stateOf(*world);
    missiongen::removeAllEntities(*world);
    world->reset();

    start("game.sav");
    EXPECT_TRUE(saveGameMode);
    EXPECT_STREQ(currentMissionPath.c_str(), "m.mis") << "the saved game names its mission";
    EXPECT_EQ(stateOf(*world), atSave);
    ASSERT_TRUE(world->save(String("again.sav"), nullptr, &header, &client));
    EXPECT_EQ(file("again.sav"), saved) << "a re-save is byte for byte the same";
    runTo(*world, client, server, kEnd);
    EXPECT_EQ(stateOf(*world), straight);
}

TEST_F(SavedGameTest, aSavedGameStartsWithItsHeaderAndItsBodyWithTheMissionPath) {
    start("m.mis");
    runTo(*world, client, server, 5);
    SaveHeader header;
    ASSERT_TRUE(world->save(String("g.sav"), nullptr, &header, &client));
    const std::string bytes = file("g.sav");
    EXPECT_EQ(bytes.substr(0, 10), std::string("<saveh>\0"
                                               "2\0",
                                               10));
    const std::size_t at = missiontest::worldAt(bytes);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(bytes.substr(at, 11), std::string("<world>\0"
                                                "70\0",
                                                11));
    const std::string body = missiontest::bodyOf(bytes);
    EXPECT_EQ(body.substr(0, 4 + 5), missiontest::u32Bytes(5) + "m.mis");
    EXPECT_EQ(body.substr(9, 8), std::string("<sgd>\0"
                                             "6\0",
                                             8));
    EXPECT_FALSE(saveGameMode) << "cleared after a save";
}

TEST_F(SavedGameTest, theServerBlockIsFoundByItsTagWhicheverWayTheGameWasSaved) {
    start("m.mis");
    runTo(*world, client, server, 20);
    Client lone;
    lone.started = true;
    SaveHeader header;
    ASSERT_TRUE(world->save(String("noserver.sav"), nullptr, &header, &lone));
    ASSERT_TRUE(world->save(String("server.sav"), nullptr, &header, &client));
    const std::int32_t entities = world->countEntities();
    missiongen::removeAllEntities(*world);

    // Written without a server, read with one: the entities follow.
    start("noserver.sav");
    EXPECT_EQ(world->countEntities(), entities);
    missiongen::removeAllEntities(*world);

    // Written with a server, read without one: the chunk is read, the rest is not.
    world->lastFrameTime = 0;
    ASSERT_EQ(loadError("server.sav", true, &lone), "");
    EXPECT_EQ(world->tickCount, 20);
    EXPECT_NE(world->lastFrameTime, 0);
    EXPECT_EQ(world->countEntities(), 0);
}

TEST_F(SavedGameTest, aSavedGameNamingAnotherSavedGameIsRefused) {
    start("m.mis");
    SaveHeader header;
    ASSERT_TRUE(world->save(String("first.sav"), nullptr, &header, &client));
    currentMissionPath = "first.sav";
    ASSERT_TRUE(world->save(String("second.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    EXPECT_EQ(loadError("second.sav", true, &client), "mission_readOpen");
    // The same when only its header tells it is a saved game.
    put("first.mis", file("first.sav"));
    currentMissionPath = "first.mis";
    start("m.mis");
    currentMissionPath = "first.mis";
    ASSERT_TRUE(world->save(String("third.sav"), nullptr, &header, &client));
    missiongen::removeAllEntities(*world);
    EXPECT_EQ(loadError("third.sav", true, &client), "mission_readOpen");
}

TEST_F(SavedGameTest, theStateChunkOfEachVersionReadsTheFieldsItHas) {
    // Version 1: the 55 bytes of fields, nothing after them.
    testsupport::ByteBuilder v1;
    v1.cstr("<sgd>")
        .cstr("1")
        .f32(2.5f)
        .i32(40)
        .i32(41)
        .i32(7)
        .u32(0xABCDEF01u)
        .f32(2.8f)
        .u64(123456)
        .i32(0)
        .u8(1)
        .u16(2)
        .f32(0.25f)
        .f32(0.5f)
        .u64(99);
    ASSERT_EQ(v1.size(), 8u + 55u);
    world->dataEntryTitles = {String("kept")};
    Ref<RamFile> f = makeRef<RamFile>();
    const std::vector<std::uint8_t> bytes = v1.data();
    f->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    BIStream in(true, f.get());
    EXPECT_FALSE(world->readSaveData(in, nullptr)) << "no client";
    EXPECT_EQ(world->tickCount, 40);
    EXPECT_EQ(world->random.seed, 0xABCDEF01u);
    EXPECT_EQ(world->gameClock, 123456);
    EXPECT_EQ(world->dataEntryTitles.size(), 1u) << "entries come with version 5";

    // The tag is compared exactly.
    testsupport::ByteBuilder upper;
    upper.cstr("<SGD>").cstr("5");
    const std::vector<std::uint8_t> upperBytes = upper.data();
    f->openReadOnly(upperBytes.data(), static_cast<std::int32_t>(upperBytes.size()));
    BIStream again(true, f.get());
    EXPECT_FALSE(world->readSaveData(again, &client));
}

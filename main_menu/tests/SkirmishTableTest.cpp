// A crowded skirmish played for a while: fighters walk their patrols and
// paths, fight, throw, die and open doors, and after every tick each table
// slot must still hold its occupant's position exactly (the squad walks
// measure from that copy).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/core/missions/generator/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/net/Client.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "game/world/tests/SlotPositions.h"

namespace {

/// Every tick's command frame is there and empty: the World ticks on its own.
class OpenGate : public Client {
public:
    OpenGate() {
        started = true;
        singleStep = true;
    }
    bool isTickReady() override { return true; }
    bool executeFrame() override { return true; }
};

// Construction and teardown mirror each other: the opener is swapped in the initialiser list,
// before the body loads the game data, and the destructor drops that data before it resets the
// file manager and puts the old opener back last.
class SkirmishTableTest : public testing::Test {
protected:
    SkirmishTableTest()
        : previousOpener_(Dictionary::setFileOpener(
              [](const String& path, std::int32_t mode) { return fileManager().open(path, mode); })) {
        fileManager().resetForTests();
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        gameData().load();
    }
    ~SkirmishTableTest() override {
        gameData().resetForTests();
        fileManager().resetForTests();
        Dictionary::setFileOpener(previousOpener_);
    }

private:
    Dictionary::FileOpener previousOpener_;
};

TEST_F(SkirmishTableTest, everySlotKeepsItsOccupantsPositionTickAfterTick) {
    skirmishgen::Options options = skirmishgen::starterOptions();
    options.copies = 2;
    options.perSide = 5;
    // Declared outside the block below because the bytes are all that is kept of the World that
    // made them.
    std::string bytes;
    {
        World made;
        const CurrentWorld current(&made);
        bytes = skirmishgen::missionBytes(made, options);
        missiongen::removeAllEntities(made);
    }
    auto* world = new World();
    World* previous = theWorld;
    // Set by hand, so the old pointer has to be put back at the end of the test.
    theWorld = world;
    world->reset();
    world->playing = 1;
    // A fixed seed starts the random draws from the same point on every run.
    world->getRandom().seed = 3;
    OpenGate gate;
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // The map counts as not ready while the file is read, and is marked ready before spawning
    // begins.
    world->map.setReady(false);
    ASSERT_TRUE(world->readWorldFile(file.get(), true, nullptr, &gate));
    EXPECT_EQ(worldtest::staleSlotPosition(*world), "") << "read";
    world->map.setReady(true);
    world->beginSpawning();
    world->spawnWorld();
    world->triggers.beforeFirstTick();
    EXPECT_EQ(worldtest::staleSlotPosition(*world), "") << "spawned";

    std::vector<Vector3> before;
    // Copies, since the slots change in place during play.
    for (const EntityTableSlot& slot : world->table()) before.push_back(slot.position);
    constexpr std::int32_t kTicks = 600;
    std::int64_t now = world->lastFrameTime;
    for (std::int32_t tick = 0; tick < kTicks; ++tick) {
        // The clock starts from the World's own last frame time and gains 70 a pass, 42000 over
        // the 600 passes; the tick count checked afterwards shows that each pass ran one tick on
        // average.
        now += 70;
        world->frame(now, gate, nullptr);
        ASSERT_EQ(worldtest::staleSlotPosition(*world), "") << "tick " << tick;
    }
    EXPECT_EQ(world->tickCount, kTicks);
    std::size_t moved = 0;
    // Bounded by both sizes, as the table may change length during play; slots added since the
    // copy are not counted.
    for (std::size_t i = 0; i < before.size() && i < world->table().size(); ++i) {
        const Vector3& after = world->table()[i].position;
        // A slot counts once even if both x and z changed; a change in height alone does not
        // count.
        moved += after.x != before[i].x || after.z != before[i].z ? 1 : 0;
    }
    EXPECT_GT(moved, 20u) << "the fighters walked";
    world->endMission();
    delete world;
    // Restored only after the delete, so theWorld still points at this World while its destructor
    // runs.
    theWorld = previous;
}

}  // namespace

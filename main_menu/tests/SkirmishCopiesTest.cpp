// The starter skirmish copied over a larger map for worlds of many fighters:
// every copy has its own rooms' fighters, patrol loops, door and mine, each
// copy shifted by a whole map, while the players and triggers stay one set.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/generators/missions/SkirmishMission.h"
#include "engine/file/RamFile.h"
#include "engine/object/Ref.h"
#include "game/entity/WayPoint.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/ai/Controller.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/usable/Door.h"
#include "game/net/Client.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "game/world/tests/SlotPositions.h"
#include "script/TriggerManager.h"
#include "tests/support/TempDir.h"
#include "tests/support/game/StarterData.h"

namespace {

class SkirmishCopiesTest : public testing::Test {
private:
    gametest::StarterData starterData_;
};

TEST_F(SkirmishCopiesTest, eachCopyHasItsOwnFightersPatrolsDoorAndMineAMapApart) {
    skirmishgen::Options options = skirmishgen::starterOptions();
    options.copies = 2;
    options.perSide = 3;
    World world;
    ASSERT_TRUE(skirmishgen::fillWorld(world, options));
    const CurrentWorld current(&world);
    const float field = static_cast<float>(options.mapSize) * 0.25f;

    ASSERT_EQ(world.players.size(), 4u) << "the watcher and two sides, as in one copy";
    EXPECT_TRUE(world.players[1].squad.empty());
    std::set<std::string> names;
    // Fighters of each side by copy (column, row), found from where they stand.
    std::map<std::pair<int, int>, int> perCopy[2];
    std::map<std::string, std::set<std::int32_t>> patrolIndices;
    int doors = 0, mines = 0;
    for (std::size_t i = 1; i < world.table().size(); ++i) {
        Entity* entity = world.lookup(world.handleOfSlot(i));
        if (auto* actor = dynamic_cast<Actor*>(entity)) {
            names.insert(actor->displayName.c_str());
            ASSERT_TRUE(actor->playerIndex == 2 || actor->playerIndex == 3);
            const auto copy = std::make_pair(static_cast<int>(actor->worldPosition().x / field),
                                             static_cast<int>(actor->worldPosition().z / field));
            ++perCopy[actor->playerIndex - 2][copy];
        }
        if (auto* point = dynamic_cast<WayPoint*>(entity))
            patrolIndices[point->tagName.c_str()].insert(point->waypointIndex);
        if (dynamic_cast<Door*>(entity) != nullptr) ++doors;
        if (dynamic_cast<Trap*>(entity) != nullptr) ++mines;
    }
    for (std::size_t side : {2u, 3u}) EXPECT_EQ(world.players[side].squad.size(), 4u * 3u);
    EXPECT_EQ(names.size(), 24u) << "every fighter is named apart";
    for (const auto& side : perCopy) {
        ASSERT_EQ(side.size(), 4u) << "fighters of each side in each of the four copies";
        for (const auto& [copy, count] : side) EXPECT_EQ(count, 3) << copy.first << "," << copy.second;
    }
    // One list per side's tag, each copy's loop numbered after the one before.
    ASSERT_EQ(patrolIndices.size(), 2u);
    for (const auto& [tag, indices] : patrolIndices) {
        EXPECT_EQ(indices.size(), 12u) << tag;
        EXPECT_EQ(*indices.rbegin(), 11) << tag;
    }
    EXPECT_EQ(doors, 8) << "the store room's and the raiders' door in each copy";
    EXPECT_EQ(mines, 4);
    EXPECT_EQ(world.triggers.getTriggers().size(), 4u)
        << "one set of result triggers, and the one that takes the watcher's view to the first copy's yard";
    missiongen::removeAllEntities(world);
}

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

/// Two copies of the skirmish with five fighters a side, read into a fresh
/// World made current for the test's life; the test spawns it after checking
/// the read.
class CrowdedWorld {
public:
    explicit CrowdedWorld(std::uint32_t seed) : previous_(theWorld) {
        skirmishgen::Options options = skirmishgen::starterOptions();
        options.copies = 2;
        options.perSide = 5;
        std::string bytes;
        {
            World made;
            const CurrentWorld current(&made);
            bytes = skirmishgen::missionBytes(made, options);
            missiongen::removeAllEntities(made);
        }
        world = new World();
        theWorld = world;
        world->reset();
        world->playing = 1;
        world->getRandom().seed = seed;
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        world->map.setReady(false);
        read = world->readWorldFile(file.get(), true, nullptr, &gate_);
        world->map.setReady(true);
    }
    CrowdedWorld(const CrowdedWorld&) = delete;
    CrowdedWorld& operator=(const CrowdedWorld&) = delete;
    ~CrowdedWorld() {
        world->endMission();
        delete world;
        theWorld = previous_;
    }

    void spawn() {
        world->beginSpawning();
        world->spawnWorld();
        world->triggers.beforeFirstTick();
        now_ = world->lastFrameTime;
    }
    void tick() {
        now_ += 70;
        world->frame(now_, gate_, nullptr);
    }

    World* world = nullptr;
    bool read = false;

private:
    World* previous_;
    OpenGate gate_;
    std::int64_t now_ = 0;
};

// The values pin a crowded fight of template-made fighters, each keeping the
// name it was placed with (the faster walks over squads and lists matched the
// plain ones tick for tick): a change of walk must leave every tick unchanged.
// They changed when the fighters began to wear their race's body, and when
// their attacks gained a sound code and their weapons a sound type (the frame
// lists' positions moved on by one after the code, and the type is a field:
// every event came on the same tick), and when the fighters kept the rifles
// in their hands through the mission's load instead of falling back on their
// pistols, and when the skirmish's doors gained their picture and the door
// tile's full height (they stood unseen and half as tall as the wall), and
// when the checksum began to read whom each entity names (the same ticks),
// and when the chests gained their picture (and its box), and when the lamps
// gained the mark the level editor draws (the lamp's own sprite fields; the
// fight the same tick for tick), and when the pressure mine gained a picture
// of its own (its sprite path, a field; the fight the same tick for tick),
// and when the skirmish gained the trigger that takes the watcher's view to
// where the sides meet (a trigger more in the state; the fight the same tick
// for tick, as the events heard show).
TEST_F(SkirmishCopiesTest, aCrowdedWorldTicksToTheSameStateEveryTick) {
    CrowdedWorld crowded(1);
    World* world = crowded.world;
    ASSERT_TRUE(crowded.read);
    crowded.spawn();

    constexpr std::int32_t kTicks = 400;
    std::uint32_t folded = 0;
    for (std::int32_t i = 0; i < kTicks; ++i) {
        crowded.tick();
        folded = (folded * 31u + world->stateChecksum()) ^ (folded >> 7);
    }
    std::int32_t heard = 0;
    for (std::size_t slot = 1; slot < world->table().size(); ++slot) {
        if (auto* boss = dynamic_cast<Controller*>(world->lookup(world->handleOfSlot(slot)))) {
            heard += boss->eventsReceived;
        }
    }
    EXPECT_EQ(world->tickCount, kTicks);
    EXPECT_EQ(heard, 2367) << "the sides met and their controllers relayed what they saw and heard";
    EXPECT_EQ(folded, 2219144059u);
}

// Fighters walk their patrols and paths, fight, die and open doors; after
// every tick each table slot must still hold its occupant's position exactly
// (the squad walks measure from that copy).
TEST_F(SkirmishCopiesTest, everySlotKeepsItsOccupantsPositionTickAfterTick) {
    CrowdedWorld crowded(3);
    World* world = crowded.world;
    ASSERT_TRUE(crowded.read);
    EXPECT_EQ(worldtest::staleSlotPosition(*world), "") << "read";
    crowded.spawn();
    EXPECT_EQ(worldtest::staleSlotPosition(*world), "") << "spawned";

    std::vector<Vector3> before;
    for (const EntityTableSlot& slot : world->table()) before.push_back(slot.position);
    constexpr std::int32_t kTicks = 600;
    for (std::int32_t tick = 0; tick < kTicks; ++tick) {
        crowded.tick();
        ASSERT_EQ(worldtest::staleSlotPosition(*world), "") << "tick " << tick;
    }
    EXPECT_EQ(world->tickCount, kTicks);
    std::size_t moved = 0;
    for (std::size_t i = 0; i < before.size() && i < world->table().size(); ++i) {
        const Vector3& after = world->table()[i].position;
        moved += after.x != before[i].x || after.z != before[i].z ? 1 : 0;
    }
    EXPECT_GT(moved, 20u) << "the fighters walked";
}

}  // namespace

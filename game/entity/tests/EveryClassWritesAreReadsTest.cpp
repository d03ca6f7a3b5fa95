// Every registered entity class, caught part way, is left as it was by a save,
// two checksums, the sync state and the editor's field list; a saved game of
// it loads back to the same fields with nothing rescheduled, and goes on tick
// for tick as the game that was never saved. The classes come from the
// registry, so one added later is covered without a new test.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/entity/EntityRegistry.h"
#include "game/entity/EntityStream.h"
#include "game/entity/collectable/Trap.h"
#include "game/entity/tests/SceneryFixture.h"
#include "game/entity/tests/WriteCheck.h"
#include "game/entity/unusable/Scenary.h"
#include "game/entity/usable/Container.h"
#include "game/entity/usable/Door.h"
#include "game/entity/usable/PowerNode.h"
#include "game/entity/usable/Switch.h"
#include "game/world/MissionFile.h"

namespace {

/// Long runs of frames, so a few ticks leave every animation part way.
const std::vector<std::int16_t> kEveryClassLongRun = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};

/// The sequences the classes play between them.
const char* const kEveryClassSequences[] = {
    "default", "Closed",     "Opening", "Opened", "Closing", "OpeningIn", "OpenedIn", "ClosingIn", "off",   "on",
    "Death",   "DeathFinal", "Repair",  "Parked", "Stand",   "Breathe",   "Fidget",   "Idle",      "Armed", "Explode"};

/// Ticks each run goes on for after the save.
constexpr int kEveryClassTicksOn = 6;

/// Where two dumps part, shown as a few readable bytes either side; empty when equal.
std::string whereDumpsDiffer(const std::string& before, const std::string& after) {
    if (before == after) return "";
    std::size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    const auto shown = [&](const std::string& bytes) {
        const std::size_t from = at > 40 ? at - 40 : 0;
        std::string out;
        for (std::size_t i = from; i < std::min(bytes.size(), at + 40); ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            out += c >= 32 && c < 127 ? static_cast<char>(c) : '.';
        }
        return out;
    };
    return "at byte " + std::to_string(at) + ": [" + shown(before) + "] became [" + shown(after) + "]";
}

/// Every live entity's value-only write, as the checksum reads it.
std::string valueDump(World& world) {
    std::string out;
    for (std::size_t i = 0; i < world.table().size(); ++i) {
        Entity* entity = world.table()[i].entity;
        if (entity == world.getNullEntity()) continue;
        out += entity->getClassType().getClassName().c_str();
        out += persisttest::written([&](BOStream& stream) { entity->writeFieldValues(stream); });
    }
    return out;
}

// ---- Planted faults: a class of the test's own that breaks the rule on demand ----

enum class PlantedFault { None, WriteRestartsAnimation, StartReschedulesOnLoad, FieldLeftOutOfTheSave };
PlantedFault plantedFault = PlantedFault::None;

/// Thinks every tick; every fifth think raises its stored count.
class FaultyClock : public Entity {
public:
    class Type : public Entity::ClassType {
    public:
        Entity* create(bool registered) override { return setUpNewEntity(new FaultyClock(), *this, registered); }
        String getClassName() override { return String("FaultyClock"); }
    };
    static Type& type() {
        static Type t;
        return t;
    }
    ClassType& getClassType() override { return type(); }

    void initDefaults() override {
        Entity::initDefaults();
        countdown = 5;
        count = 0;
    }
    void start() override {
        Entity::start();
        if (plantedFault == PlantedFault::StartReschedulesOnLoad || !isBeingRestored()) {
            nextGameThink = theWorld->gameClock + 250;
        }
    }
    void think() override {
        advanceAnimation();
        if (--countdown == 0) {
            ++count;
            countdown = 5;
        }
        nextEngineThink = theWorld->nextTickTime + 0.001f;
    }
    void onTimer() override {
        ++count;
        nextGameThink = theWorld->gameClock + 250;
    }
    void describeFields(EntityStream& s) override {
        s.transferInt("Count", count, 0, KindInt, 0);
        if (plantedFault != PlantedFault::FieldLeftOutOfTheSave) s.transferInt("Countdown", countdown, 5, KindInt, 0);
        Entity::describeFields(s);
        if (plantedFault == PlantedFault::WriteRestartsAnimation || entityfiles::fillsFields(s)) {
            if (plantedFault == PlantedFault::WriteRestartsAnimation || !entityfiles::savedGameStreaming()) {
                setSequence(String("default"));
            }
        }
    }

    std::int32_t countdown = 5;
    std::int32_t count = 0;
};

/// A state part way through something, set once the entity has started.
struct EveryClassState {
    const char* className;
    const char* name;
    std::function<void(Entity&)> set;
};

const std::vector<EveryClassState>& interestingStates() {
    static const std::vector<EveryClassState> states = {
        {"Switch", "opening",
         [](Entity& e) {
             auto& lever = dynamic_cast<Switch&>(e);
             lever.on = true;
             lever.setSequence(String("Opening"));
         }},
        {"ScienceSwitch", "switched off with its overlay",
         [](Entity& e) {
             auto& terminal = dynamic_cast<ScienceSwitch&>(e);
             terminal.on = false;
             terminal.setSequence(String("off"));
             StateScenary* shown = StateScenary::createRegistered();
             terminal.overlay = shown->getHandle();
         }},
        {"PowerNode", "parked", [](Entity& e) { e.setActive(false); }},
        {"Door", "opening", [](Entity& e) { e.setActive(true); }},
        {"RotatingDoor", "opening", [](Entity& e) { e.setActive(true); }},
        {"Container", "opening", [](Entity& e) { e.setActive(true); }},
        {"Radiation", "a pulse pending", [](Entity& e) { e.nextGameThink = theWorld->gameClock + 900; }},
        {"Sneak", "a check pending", [](Entity& e) { e.nextGameThink = theWorld->gameClock + 900; }},
        {"Trap", "a timer mine armed",
         [](Entity& e) {
             auto& mine = dynamic_cast<Trap&>(e);
             mine.itemType = String("Timer Mine");
             mine.arm(EntityHandle(), EntityHandle(), false);
             mine.applyDetonationDelay(0.6f);
         }},
        {"FaultyClock", "counting", [](Entity&) {}},
    };
    return states;
}

class EveryClassWritesAreReadsTest : public scenerytest::SceneryTest {
protected:
    void SetUp() override {
        scenerytest::SceneryTest::SetUp();
        std::vector<persisttest::SequenceSpec> sequences;
        for (const char* name : kEveryClassSequences) sequences.push_back({name, kEveryClassLongRun});
        writeSprite("sprites/everyclass.spr", sequences);
        if (findEntityClassIndex(String("FaultyClock")) < 0) registerEntityClass(&FaultyClock::type());
        buildEntityClassNameTable();
        plantedFault = PlantedFault::None;
    }
    void TearDown() override {
        plantedFault = PlantedFault::None;
        scenerytest::SceneryTest::TearDown();
    }

    /// Places a new entity of the class with the long sprite, starts it as a
    /// mission does and runs a few ticks.
    Entity* placeAndStart(Entity::ClassType& type, const std::function<void(Entity&)>& state) {
        Entity* entity = type.create(true);
        entity->setSprite(String("sprites/everyclass.spr"));
        entity->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
        entity->updateMapCells();
        entity->start();
        if (state) state(*entity);
        ticks(3);
        return entity;
    }

    /// Every live entity goes, so the next case starts in an empty World.
    void emptyWorld() {
        for (std::size_t i = 1; i < world->table().size(); ++i) {
            Entity* entity = world->table()[i].entity;
            if (entity != world->getNullEntity() && !entity->deleted) entity->remove();
        }
        world->flushDeletedEntities();
    }

    /// Checksums after each of the ticks, and the saved game at the end.
    std::string runOn() {
        std::string trail;
        for (int i = 0; i < kEveryClassTicksOn; ++i) {
            tick();
            trail += std::to_string(world->stateChecksum()) + " ";
        }
        return trail + persisttest::savedGameBytes(*world);
    }

    /// What the writes, a load and the game after it did wrong: empty when nothing.
    std::string problems() {
        std::string found;
        const std::string writes = writecheck::changedByWrites(*world);
        if (!writes.empty()) found += "writes: " + writes;
        const std::string before = writecheck::deepDump(*world);
        const std::string values = valueDump(*world);
        const std::uint32_t sum = world->stateChecksum();
        const std::int32_t tick = world->tickCount;
        const std::int64_t clock = world->gameClock;
        const Random random = world->getRandom();
        const std::string bytes = persisttest::savedGameBytes(*world);
        const std::string straight = runOn();

        persisttest::loadSavedGame(*world, bytes, tick, clock, random);
        const std::string fields = whereDumpsDiffer(before, writecheck::deepDump(*world));
        if (!fields.empty()) found += "the load changed the fields " + fields + "; ";
        const std::string read = whereDumpsDiffer(values, valueDump(*world));
        if (!read.empty()) found += "the load changed what the checksum reads " + read + "; ";
        if (world->stateChecksum() != sum) found += "the load changed the checksum; ";
        const std::string continued = whereDumpsDiffer(straight, runOn());
        if (!continued.empty()) found += "the loaded game went on otherwise " + continued + "; ";
        return found;
    }
};

TEST_F(EveryClassWritesAreReadsTest, everyRegisteredClassInEachOfItsStatesIsReadNotChangedByWritesAndLoads) {
    ASSERT_GT(entityClassCount(), 40);
    for (std::int32_t i = 0; i < entityClassCount(); ++i) {
        Entity::ClassType* type = entityClassAt(i);
        const std::string name = type->getClassName().c_str();
        std::vector<std::pair<std::string, std::function<void(Entity&)>>> cases = {{"started", nullptr}};
        for (const EveryClassState& state : interestingStates()) {
            if (name == state.className) cases.emplace_back(state.name, state.set);
        }
        for (const auto& [stateName, set] : cases) {
            SCOPED_TRACE(name + ", " + stateName);
            placeAndStart(*type, set);
            EXPECT_EQ(problems(), "");
            emptyWorld();
        }
    }
}

TEST_F(EveryClassWritesAreReadsTest, eachPlantedFaultIsCaught) {
    const struct {
        PlantedFault fault;
        const char* name;
        const char* caught;
    } faults[] = {
        {PlantedFault::WriteRestartsAnimation, "a write that restarts the animation", "writes:"},
        {PlantedFault::StartReschedulesOnLoad, "a start that reschedules on load", "the load changed the fields"},
        {PlantedFault::FieldLeftOutOfTheSave, "a field left out of the save", "the loaded game went on otherwise"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        plantedFault = f.fault;
        placeAndStart(FaultyClock::type(), nullptr);
        EXPECT_NE(problems().find(f.caught), std::string::npos);
        emptyWorld();
    }
}

}  // namespace

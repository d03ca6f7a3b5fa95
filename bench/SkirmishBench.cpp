// The starter skirmish grown to 1,000 characters: its layout copied ten by
// ten over a map ten times as wide, five fighters of each side in every copy,
// brains thinking and planning paths along their patrols and towards each
// other. One World tick is reported as ratio_to_tick, its time over the 70 ms
// a tick stands for (the goal is under 1/70); loading the World from its
// mission bytes as ratio_to_inflate, over inflating the same bytes' body.
// Counters: characters, those alive and those that moved at the end, ticks
// run, file bytes, the state checksum after the last tick, and how often a
// tick filed the squads by x for the nearby queries.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "bench/OpenGate.h"
#include "data/generators/missions/SkirmishMission.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/file/RamFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/filemanager/FileManager.h"
#include "engine/object/Ref.h"
#include "game/core/GameData.h"
#include "game/entity/EntityRegistry.h"
#include "game/entity/actor/Actor.h"
#include "game/world/CurrentWorld.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "script/TriggerManager.h"

namespace {

constexpr const char* kLoadWork = "skirmish1000";
constexpr double kTickNanoseconds = 70.0 * 1000.0 * 1000.0;
/// Ticks run before the tick is measured: the sides are out on their patrols.
constexpr std::int32_t kWarmUpTicks = 100;

skirmishgen::Options thousandOptions() {
    skirmishgen::Options options = skirmishgen::starterOptions();
    options.copies = 10;
    options.perSide = 5;
    return options;
}

/// The mission bytes of the 1,000-character skirmish, made once.
const std::string& missionBytes() {
    static const std::string* bytes = [] {
        Dictionary::setFileOpener([](const String& path, std::int32_t mode) { return fileManager().open(path, mode); });
        fileManager().setSearchPath(String(QEL_STARTER_DATA));
        registerEntityClasses();
        gameData().load();
        auto* made = new std::string();
        World world;
        const CurrentWorld current(&world);
        *made = skirmishgen::missionBytes(world, thousandOptions());
        missiongen::removeAllEntities(world);
        return made;
    }();
    return *bytes;
}

std::uint32_t bodyBytes(const std::string& bytes) {
    return static_cast<std::uint32_t>(bytes[11] & 0xFF) | (static_cast<std::uint32_t>(bytes[12] & 0xFF) << 8) |
           (static_cast<std::uint32_t>(bytes[13] & 0xFF) << 16) | (static_cast<std::uint32_t>(bytes[14] & 0xFF) << 24);
}

/// Reads the bytes into the World as a mission's start does.
void readMission(World& world, const std::string& bytes, Client& client) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    world.map.setReady(false);
    world.readWorldFile(file.get(), true, nullptr, &client);
    world.map.setReady(true);
}

/// Kept to the end of the process: a World must not outlive the sound
/// manager in the static teardown.
World& benchWorld() {
    static auto* world = new World();
    return *world;
}

std::vector<Actor*> charactersOf(World& world) {
    std::vector<Actor*> out;
    for (std::size_t slot = 1; slot < world.table().size(); ++slot) {
        if (auto* actor = dynamic_cast<Actor*>(world.lookup(world.handleOfSlot(slot)))) out.push_back(actor);
    }
    return out;
}

std::int32_t characters(World& world, bool livingOnly) {
    std::int32_t n = 0;
    for (Actor* actor : charactersOf(world)) n += !livingOnly || actor->isAlive() ? 1 : 0;
    return n;
}

// A frame of its own (never inlined, never a tail call), so that a profile
// can tell the measured ticks from the warm-up's.
[[gnu::noinline]] void timedFrame(World& world, std::int64_t now, benchgate::OpenGate& gate) {
    world.frame(now, gate, nullptr);
    asm volatile("" ::: "memory");
}

void BM_SkirmishTick(benchmark::State& state) {
    const std::string& bytes = missionBytes();
    World& world = benchWorld();
    theWorld = &world;
    missiongen::removeAllEntities(world);
    world.reset();
    world.playing = 1;
    // A game's start loads with a fixed seed.
    world.getRandom().seed = 1;
    benchgate::OpenGate gate;
    readMission(world, bytes, gate);
    // The start of a mission: the computer players take their squads.
    world.beginSpawning();
    world.spawnWorld();
    world.triggers.beforeFirstTick();
    std::int64_t now = world.lastFrameTime;
    std::vector<Vector3> start;
    for (Actor* actor : charactersOf(world)) start.push_back(actor->worldPosition());
    for (std::int32_t i = 0; i < kWarmUpTicks; ++i) {
        now += 70;
        world.frame(now, gate, nullptr);
    }
    const std::int32_t first = world.tickCount;
    const std::uint64_t filings = world.nearbyFilings;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        now += 70;
        timedFrame(world, now, gate);
    }
    state.counters["ratio_to_tick"] = timer.nanosecondsPerIteration(state) / kTickNanoseconds;
    state.counters["ticks"] = static_cast<double>(world.tickCount - first);
    // How often a tick filed the squads by x for the nearby queries anew.
    state.counters["nearby_filings_per_tick"] =
        static_cast<double>(world.nearbyFilings - filings) / static_cast<double>(world.tickCount - first);
    state.counters["characters"] = static_cast<double>(characters(world, false));
    state.counters["alive"] = static_cast<double>(characters(world, true));
    // Those a world unit or more from where they started: the brains plan and walk.
    std::int32_t moved = 0;
    const std::vector<Actor*> after = charactersOf(world);
    for (std::size_t i = 0; i < after.size() && i < start.size(); ++i) {
        const Vector3 step = after[i]->worldPosition() - start[i];
        moved += step.x * step.x + step.z * step.z >= 1.0f ? 1 : 0;
    }
    state.counters["moved"] = static_cast<double>(moved);
    // Speed work must leave it as it was.
    state.counters["checksum"] = static_cast<double>(world.stateChecksum());
}

void BM_SkirmishInflateReference(benchmark::State& state) {
    const std::string& bytes = missionBytes();
    std::vector<std::uint8_t> body(bodyBytes(bytes));
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        Ref<RamFile> file = makeRef<RamFile>();
        file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        file->seek(15);
        Ref<UncompressFile> inflating = makeRef<UncompressFile>();
        inflating->open(file.get(), 65536);
        inflating->read(body.data(), static_cast<std::int32_t>(body.size()));
        benchmark::DoNotOptimize(body.data());
    }
    benchratio::recordReference(state, kLoadWork, timer);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void BM_SkirmishLoad(benchmark::State& state) {
    const std::string& bytes = missionBytes();
    World& world = benchWorld();
    theWorld = &world;
    benchgate::OpenGate gate;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // The previous mission's entities go as a real clear removes them.
        missiongen::removeAllEntities(world);
        readMission(world, bytes, gate);
    }
    benchratio::reportRatio(state, kLoadWork, "ratio_to_inflate", timer);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    state.counters["characters"] = static_cast<double>(characters(world, false));
}

}  // namespace

BENCHMARK(BM_SkirmishTick)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkirmishInflateReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SkirmishLoad)->Unit(benchmark::kMillisecond);

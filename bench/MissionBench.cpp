// Loading and saving a whole mission file of 1,000 and 10,000 entities.
// The reference reads the same file bytes from memory and inflates its body
// (what any load must do before it parses a byte); each load and save reports
// ratio_to_inflate: its time per operation over the reference's. A save must
// also deflate the body with the file format's fixed zlib settings, which
// alone costs several inflates, so the save reports ratio_to_deflate as well:
// its time over deflating the same body as the format does. Counters: file
// bytes, body bytes and the saved file's bytes (a save that does not write
// the mission it read fails the run).
//
// The generated entities keep no position, so a loaded one is never on the
// map; a real mission's are, and clearing it removes them without a leak
// report. Each load therefore clears the previous mission's entities as a
// real clear does (removal and flush, timed with the load) instead of
// reporting ten thousand leaks. The game clears a mission when it ends, not
// when the next one is read: BM_MissionLoadAlone times the read alone and
// BM_MissionClear the clear alone, each over the same reference.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/CompressFile.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/file/UncompressFile.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "game/entity/EntityRegistry.h"
#include "game/world/MissionGenerator.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"

namespace {

/// One generated mission per size, made once.
struct Fixture {
    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    std::string bytes;
    std::uint32_t bodyBytes = 0;
};

Fixture& fixtureFor(std::int32_t entities) {
    // Kept to the end of the process: a World must not outlive the sound
    // manager in the static teardown.
    static auto* made = new std::vector<std::unique_ptr<Fixture>>(2);
    std::unique_ptr<Fixture>& slot = (*made)[entities > 1000 ? 1 : 0];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        registerEntityClasses();
        missiongen::Options options;
        options.entities = entities;
        const String bytes = missiongen::missionBytes(slot->world, options);
        slot->bytes.assign(bytes.c_str(), bytes.length());
        slot->bodyBytes = static_cast<std::uint32_t>(slot->bytes[11] & 0xFF) |
                          (static_cast<std::uint32_t>(slot->bytes[12] & 0xFF) << 8) |
                          (static_cast<std::uint32_t>(slot->bytes[13] & 0xFF) << 16) |
                          (static_cast<std::uint32_t>(slot->bytes[14] & 0xFF) << 24);
    }
    theWorld = &slot->world;
    return *slot;
}

std::string workName(std::int32_t entities) { return "mission" + std::to_string(entities); }
std::string deflateWorkName(std::int32_t entities) { return workName(entities) + "-deflate"; }

/// Reads the file bytes from memory and inflates the body into `body`.
void inflateBody(const Fixture& f, std::vector<std::uint8_t>& body) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(f.bytes.data(), static_cast<std::int32_t>(f.bytes.size()));
    file->seek(15);
    Ref<UncompressFile> inflating = makeRef<UncompressFile>();
    inflating->open(file.get(), 65536);
    inflating->read(body.data(), static_cast<std::int32_t>(body.size()));
}

/// Reads the file into the World from memory.
void readMission(Fixture& f) {
    Ref<RamFile> file = makeRef<RamFile>();
    file->openReadOnly(f.bytes.data(), static_cast<std::int32_t>(f.bytes.size()));
    f.world.readWorldFile(file.get(), true, nullptr, nullptr);
}

/// Clears the World's entities, then reads the file into it: what one load costs.
void loadMission(Fixture& f) {
    missiongen::removeAllEntities(f.world);
    readMission(f);
}

void setCounters(benchmark::State& state, const Fixture& f) {
    state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
    state.counters["body_bytes"] = static_cast<double>(f.bodyBytes);
}

void BM_InflateReference(benchmark::State& state) {
    const auto entities = static_cast<std::int32_t>(state.range(0));
    Fixture& f = fixtureFor(entities);
    std::vector<std::uint8_t> body(f.bodyBytes);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        inflateBody(f, body);
        benchmark::DoNotOptimize(body.data());
    }
    benchratio::recordReference(state, workName(entities), timer);
    setCounters(state, f);
}

void BM_DeflateReference(benchmark::State& state) {
    const auto entities = static_cast<std::int32_t>(state.range(0));
    Fixture& f = fixtureFor(entities);
    std::vector<std::uint8_t> body(f.bodyBytes);
    inflateBody(f, body);
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        Ref<StringFile> file = makeRef<StringFile>();
        Ref<CompressFile> deflating = makeRef<CompressFile>();
        deflating->open(file.get(), 65536);
        deflating->write(body.data(), static_cast<std::int32_t>(body.size()));
        deflating->close();
        benchmark::DoNotOptimize(file->text().length());
    }
    benchratio::recordReference(state, deflateWorkName(entities), timer);
    setCounters(state, f);
}

void BM_MissionLoad(benchmark::State& state) {
    const auto entities = static_cast<std::int32_t>(state.range(0));
    Fixture& f = fixtureFor(entities);
    const benchratio::PairTimer timer;
    for (auto _ : state) loadMission(f);
    benchratio::reportRatio(state, workName(entities), "ratio_to_inflate", timer);
    setCounters(state, f);
}

/// Runs the loop with only what timed() does counted; answers nanoseconds per iteration.
template <typename Untimed, typename Timed>
double timeOnly(benchmark::State& state, Untimed untimed, Timed timed) {
    double total = 0.0;
    for (auto _ : state) {
        untimed();
        const auto start = std::chrono::steady_clock::now();
        timed();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    return state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0.0;
}

void reportOwnRatio(benchmark::State& state, const std::string& work, double nanoseconds) {
    const double reference = benchratio::referenceNanoseconds(work);
    if (reference > 0.0) state.counters["ratio_to_inflate"] = nanoseconds / reference;
    state.counters["ms_timed"] = nanoseconds / 1e6;
}

void BM_MissionLoadAlone(benchmark::State& state) {
    const auto entities = static_cast<std::int32_t>(state.range(0));
    Fixture& f = fixtureFor(entities);
    const double nanoseconds = timeOnly(
        state, [&f] { missiongen::removeAllEntities(f.world); }, [&f] { readMission(f); });
    reportOwnRatio(state, workName(entities), nanoseconds);
    setCounters(state, f);
}

void BM_MissionClear(benchmark::State& state) {
    const auto entities = static_cast<std::int32_t>(state.range(0));
    Fixture& f = fixtureFor(entities);
    // Each clear follows a whole load: the World may hold the last benchmark's
    // mission, and reading over it would report its entities as leaks.
    const double nanoseconds = timeOnly(
        state, [&f] { loadMission(f); }, [&f] { missiongen::removeAllEntities(f.world); });
    reportOwnRatio(state, workName(entities), nanoseconds);
    setCounters(state, f);
}

void BM_MissionSave(benchmark::State& state) {
    const auto entities = static_cast<std::int32_t>(state.range(0));
    Fixture& f = fixtureFor(entities);
    // The clear before this one leaves the World empty: the save writes the whole mission.
    loadMission(f);
    std::size_t savedBytes = 0;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        Ref<StringFile> file = makeRef<StringFile>();
        f.world.writeWorldFile(file.get(), nullptr, nullptr, nullptr);
        savedBytes = file->text().length();
        benchmark::DoNotOptimize(savedBytes);
    }
    benchratio::reportRatio(state, workName(entities), "ratio_to_inflate", timer);
    benchratio::reportRatio(state, deflateWorkName(entities), "ratio_to_deflate", timer);
    setCounters(state, f);
    state.counters["saved_file_bytes"] = static_cast<double>(savedBytes);
    if (savedBytes != f.bytes.size()) state.SkipWithError("the save did not write the mission it read");
}

}  // namespace

BENCHMARK(BM_InflateReference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateReference)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionLoadAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionClear)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MissionSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

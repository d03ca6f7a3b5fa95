// Saving and loading a trigger file of 300 triggers with three conditions and
// three actions each, against deflating and inflating the same list bytes with
// zlib alone, measured first in the same run. ratio_to_zlib is the trigger
// file's time over zlib's for the same list.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/stream/BOStream.h"
#include "game/world/World.h"
#include "game/world/tests/ScopedWorld.h"
#include "script/TriggerFile.h"
#include "script/TriggerManager.h"
#include "script/TriggerProperty.h"

namespace {

// At three conditions and three actions each, this makes 1800 properties in the list.
constexpr int kBenchTriggers = 300;

/// The manager, its list's bytes and its trigger file, built once.
struct BenchTriggers {
    // Must stay declared before world, whose initialiser dereferences it. Members are destroyed in
    // reverse order, so the manager goes before the scoped world does.
    worldtest::ScopedWorld scoped;
    World& world = *scoped;
    TriggerManager manager;
    std::string list;
    String file;

    BenchTriggers() {
        // Runs before the registry is read below. At least one visible condition and one visible
        // action must be found, because both vector sizes are used as divisors.
        registerTriggerProperties();
        std::vector<TriggerProperty*> conditions;
        std::vector<TriggerProperty*> actions;
        for (const auto& prototype : triggerPropertyRegistry()) {
            if (prototype->isHidden()) continue;
            (prototype->isAction() ? actions : conditions).push_back(prototype.get());
        }
        // Trigger i takes three neighbouring prototypes starting at i * 3, wrapping at the end, so
        // the kinds are spread over the list. With 10 conditions, trigger 3 would get numbers 9, 0
        // and 1. Each is cloned, as the vectors only borrow the registry's prototypes.
        for (int i = 0; i < kBenchTriggers; ++i) {
            auto* trigger = new Trigger();
            trigger->setName(String(("trigger " + std::to_string(i)).c_str()));
            for (int k = 0; k < 3; ++k) {
                trigger->addProperty(conditions[static_cast<std::size_t>(i * 3 + k) % conditions.size()]->clone());
                trigger->addProperty(actions[static_cast<std::size_t>(i * 3 + k) % actions.size()]->clone());
            }
            manager.add(trigger);
        }
        Ref<StringFile> bytes = makeRef<StringFile>();
        {
            // The inner scope destroys the stream before the bytes are read from the file below
            // it.
            BOStream out(true, bytes.get());
            manager.write(out);
        }
        // Passes the length explicitly, so null bytes in the binary list do not cut it short.
        list.assign(bytes->text().c_str(), bytes->text().length());
        triggerfile::encode(manager, file);
    }
};

BenchTriggers& benchTriggers() {
    // Built on the first call and shared by all four benchmarks. They call this before making
    // their timers, so the building is not measured.
    static BenchTriggers built;
    return built;
}

void zlibDeflate(benchmark::State& state) {
    const std::string& list = benchTriggers().list;
    // compressBound gives the worst-case compressed size, so compress2 cannot run out of room.
    std::vector<Bytef> out(compressBound(static_cast<uLong>(list.size())));
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // zlib reads the buffer's capacity from length and writes the compressed size back, so it
        // must be reset each time; otherwise the next call would see only the last result's size
        // as room.
        uLongf length = static_cast<uLongf>(out.size());
        compress2(out.data(), &length, reinterpret_cast<const Bytef*>(list.data()), static_cast<uLong>(list.size()),
                  Z_DEFAULT_COMPRESSION);
        benchmark::DoNotOptimize(out.data());
    }
    benchratio::recordReference(state, "save", timer);
}

void zlibInflate(benchmark::State& state) {
    const std::string& list = benchTriggers().list;
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(list.size())));
    uLongf packedLength = static_cast<uLongf>(packed.size());
    // Compresses once, outside the timed loop, so that only inflating is measured.
    compress2(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(list.data()),
              static_cast<uLong>(list.size()), Z_DEFAULT_COMPRESSION);
    // The original size is known here, so the output buffer is exactly large enough.
    std::vector<Bytef> out(list.size());
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        uncompress(out.data(), &length, packed.data(), packedLength);
        benchmark::DoNotOptimize(out.data());
    }
    benchratio::recordReference(state, "load", timer);
}

void saveTriggerFile(benchmark::State& state) {
    BenchTriggers& built = benchTriggers();
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // Starts each save from an empty string, so no iteration is handed the previous output.
        String bytes;
        if (!triggerfile::encode(built.manager, bytes)) state.SkipWithError("the list did not save");
        benchmark::DoNotOptimize(bytes.c_str());
    }
    benchratio::reportRatio(state, "save", "ratio_to_zlib", timer);
}

void loadTriggerFile(benchmark::State& state) {
    const String& file = benchTriggers().file;
    TriggerManager manager;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        // Opens a new file object each time so that every decode reads from the start. This small
        // cost is included in the load time.
        Ref<RamFile> source = makeRef<RamFile>();
        source->openReadOnly(file.c_str(), static_cast<std::int32_t>(file.length()));
        if (!triggerfile::decode(source.get(), manager)) state.SkipWithError("the list did not load");
    }
    benchratio::reportRatio(state, "load", "ratio_to_zlib", timer);
}

}  // namespace

// Both references are registered ahead of the trigger file benchmarks; the "save" and "load" work
// names keep the two pairs apart.
BENCHMARK(zlibDeflate)->Unit(benchmark::kMillisecond);
BENCHMARK(zlibInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(saveTriggerFile)->Unit(benchmark::kMillisecond);
BENCHMARK(loadTriggerFile)->Unit(benchmark::kMillisecond);

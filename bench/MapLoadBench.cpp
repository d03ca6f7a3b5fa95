// Loading a map record of 100,000 tile instances (the generated map's
// grid of 100 regions) against memcpy of the same bytes: the record is
// parsed, every instance made, linked into its cells and each region put in
// depth order. Reports ratio_to_memcpy per load, in the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/file/RamFile.h"
#include "engine/file/StringFile.h"
#include "engine/map/MapManager.h"
#include "engine/map/tests/MapGen.h"
#include "engine/object/Ref.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"

namespace {

constexpr std::int32_t kInstances = 100000;

/// The record of a generated map with kInstances tiles, written once.
const std::vector<std::uint8_t>& mapRecord() {
    static const std::vector<std::uint8_t> bytes = [] {
        mapgen::Options options;
        options.tiles = kInstances;
        options.entities = 0;
        mapgen::GeneratedMap generated = mapgen::generate(options);
        Ref<StringFile> file = makeRef<StringFile>();
        BOStream out(true, file.get());
        generated.map->write(out, nullptr, 0, 200, 1000);
        const String& text = file->text();
        return std::vector<std::uint8_t>(text.c_str(), text.c_str() + text.length());
    }();
    return bytes;
}

void BM_MapLoad_Memcpy(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = mapRecord();
    benchratio::recordReference("mapload", benchratio::timeMemcpy(state, bytes),
                                static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_MapLoad(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = mapRecord();
    auto file = makeRef<RamFile>();
    file->openReadOnly(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    MapManager map;
    const benchratio::PairTimer timer;
    for (auto _ : state) {
        file->seek(0);
        BIStream in(true, file.get());
        // Each read also frees the map the previous one made, as a mission load does.
        if (!map.read(in, nullptr, 0, 200, 1000)) state.SkipWithError("the record did not read back");
        benchmark::ClobberMemory();
    }
    benchratio::reportRatio(state, "mapload", "ratio_to_memcpy", timer);
    state.SetItemsProcessed(state.iterations() * kInstances);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    map.freeContents();
}

}  // namespace

BENCHMARK(BM_MapLoad_Memcpy);
BENCHMARK(BM_MapLoad)->Unit(benchmark::kMillisecond);

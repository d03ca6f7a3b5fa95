#pragma once
// The memcpy references of the pixel-loop benchmarks. A loop that draws one
// screen is compared with memcpy moving the same bytes twice over: through a
// buffer larger than the last-level cache (memory speed, the reference the
// ratios use) and through a buffer of just those bytes (cache speed, reported
// beside it so the gap is visible).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRatio.h"

namespace benchratio {

/// Bytes per buffer of the memory-speed reference: the last-level cache's
/// size (source and target together are twice it), at least 64 MiB.
inline std::size_t beyondCacheBytes() {
    long largest = 0;
    for (const int name : {_SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL4_CACHE_SIZE})
        largest = std::max(largest, sysconf(name));
    return std::max<std::size_t>(static_cast<std::size_t>(largest), std::size_t{64} << 20);
}

/// Copies a buffer larger than the last-level cache once per iteration and
/// records, under work, the time memcpy takes per unitBytes of it; answers that time.
inline double recordMemcpyBeyondCache(benchmark::State& state, const std::string& work, std::size_t unitBytes) {
    const std::size_t bytes = beyondCacheBytes() / unitBytes * unitBytes;
    // Filled before timing so that no page is first touched inside the loop.
    const std::unique_ptr<std::uint8_t[]> source(new std::uint8_t[bytes]);
    const std::unique_ptr<std::uint8_t[]> target(new std::uint8_t[bytes]);
    std::memset(source.get(), 7, bytes);
    std::memset(target.get(), 0, bytes);
    const PairTimer timer;
    for (auto _ : state) {
        std::memcpy(target.get(), source.get(), bytes);
        benchmark::DoNotOptimize(target.get());
        benchmark::ClobberMemory();
    }
    const double perUnit = timer.nanosecondsPerIteration(state) * static_cast<double>(unitBytes) /
                           static_cast<double>(bytes);
    recordReference(work, perUnit, state.iterations());
    state.counters["buffer_MiB"] = static_cast<double>(bytes) / (1 << 20);
    return perUnit;
}

/// The in-cache twin: memcpy of exactly unitBytes, recorded under work; answers its time.
inline double recordMemcpyInCache(benchmark::State& state, const std::string& work, std::size_t unitBytes) {
    const std::vector<std::uint8_t> source(unitBytes, 7);
    const double nanoseconds = timeMemcpy(state, source);
    recordReference(work, nanoseconds, state.iterations());
    return nanoseconds;
}

}  // namespace benchratio

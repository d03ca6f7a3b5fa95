#pragma once
// What every benchmark needs to report a ratio to a reference measured in the
// same run: a timer over the benchmark loop, a table of the references' times
// by work name, and the memcpy loop several benchmarks take as reference.
// Registration order is run order, so a reference runs before its twins.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

/// Times the benchmark loop itself so the pair can be compared inside one run.
class PairTimer {
public:
    PairTimer() : start_(std::chrono::steady_clock::now()) {}
    double nanosecondsPerIteration(const benchmark::State& state) const {
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start_;
        return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0.0;
    }

private:
    std::chrono::steady_clock::time_point start_;
};

/// One run of a reference loop: its time per iteration and its iteration count.
struct ReferenceRun {
    double nanosecondsPerIteration = 0.0;
    std::int64_t iterations = 0;
};

/// The references' runs in this run of the program, by work name.
inline std::map<std::string, std::vector<ReferenceRun>>& referenceRuns() {
    static std::map<std::string, std::vector<ReferenceRun>> byWork;
    return byWork;
}

/// Without the iteration count (0) every run counts toward the median.
inline void recordReference(const std::string& work, double nanosecondsPerIteration, std::int64_t iterations = 0) {
    referenceRuns()[work].push_back(ReferenceRun{nanosecondsPerIteration, iterations});
}

inline void recordReference(const benchmark::State& state, const std::string& work, const PairTimer& timer) {
    recordReference(work, timer.nanosecondsPerIteration(state), static_cast<std::int64_t>(state.iterations()));
}

/// The reference's time per iteration for the work: the median of its
/// repetitions. The library also calls a loop with growing iteration counts
/// to size it; only the runs with the final (largest) count are measured
/// ones. 0 when the reference did not run.
inline double referenceNanoseconds(const std::string& work) {
    const auto found = referenceRuns().find(work);
    if (found == referenceRuns().end() || found->second.empty()) return 0.0;
    std::int64_t most = 0;
    for (const ReferenceRun& run : found->second) most = std::max(most, run.iterations);
    std::vector<double> times;
    for (const ReferenceRun& run : found->second) {
        if (run.iterations == most) times.push_back(run.nanosecondsPerIteration);
    }
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2.0;
}

/// Sets the counter to this loop's time per iteration over the median
/// reference time for the same work; leaves it out when the reference did not
/// run (filtered out).
inline void reportRatio(benchmark::State& state, const std::string& work, const char* counter, const PairTimer& timer) {
    const double reference = referenceNanoseconds(work);
    if (reference <= 0.0) return;
    state.counters[counter] = timer.nanosecondsPerIteration(state) / reference;
}

/// Copies the bytes once per iteration; answers the time per iteration.
inline double timeMemcpy(benchmark::State& state, const std::vector<std::uint8_t>& source) {
    std::vector<std::uint8_t> target(source.size());
    const PairTimer timer;
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    return timer.nanosecondsPerIteration(state);
}

}  // namespace benchratio

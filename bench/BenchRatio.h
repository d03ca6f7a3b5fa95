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

/// One run of a reference: its iteration count and time per iteration.
struct ReferenceRun {
    benchmark::IterationCount iterations = 0;
    double nanoseconds = 0.0;
};

/// Every run of each reference in this run of the program, by work name.
inline std::map<std::string, std::vector<ReferenceRun>>& referenceRuns() {
    static std::map<std::string, std::vector<ReferenceRun>> byWork;
    return byWork;
}

/// The reference's time per iteration: the median over its repetitions. The
/// library first calls a benchmark with growing iteration counts to size it,
/// then runs every repetition with the final count, so only the runs with
/// the largest count are repetitions.
inline double referenceNanoseconds(const std::string& work) {
    const auto found = referenceRuns().find(work);
    if (found == referenceRuns().end() || found->second.empty()) return 0.0;
    benchmark::IterationCount largest = 0;
    for (const ReferenceRun& run : found->second) largest = std::max(largest, run.iterations);
    std::vector<double> times;
    for (const ReferenceRun& run : found->second)
        if (run.iterations == largest) times.push_back(run.nanoseconds);
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2.0;
}

inline void recordReference(const std::string& work, double nanosecondsPerIteration,
                            benchmark::IterationCount iterations = 1) {
    referenceRuns()[work].push_back({iterations, nanosecondsPerIteration});
}

inline void recordReference(const benchmark::State& state, const std::string& work, const PairTimer& timer) {
    recordReference(work, timer.nanosecondsPerIteration(state), state.iterations());
}

/// Sets the counter to this loop's time per iteration over the reference's
/// for the same work; leaves it out when the reference did not run (filtered out).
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

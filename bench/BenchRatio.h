#pragma once
// What every benchmark needs to report a ratio to a reference measured in the
// same run: a timer over the benchmark loop, a table of the references' times
// by work name, and the memcpy loop several benchmarks take as reference.
// Registration order is run order, so a reference runs before its twins.

#include <benchmark/benchmark.h>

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

/// The references' times per iteration in this run, by work name.
inline std::map<std::string, double>& referenceNanoseconds() {
    static std::map<std::string, double> byWork;
    return byWork;
}

inline void recordReference(const std::string& work, double nanosecondsPerIteration) {
    referenceNanoseconds()[work] = nanosecondsPerIteration;
}

inline void recordReference(const benchmark::State& state, const std::string& work, const PairTimer& timer) {
    recordReference(work, timer.nanosecondsPerIteration(state));
}

/// Sets the counter to this loop's time per iteration over the reference's
/// for the same work; leaves it out when the reference did not run (filtered out).
inline void reportRatio(benchmark::State& state, const std::string& work, const char* counter, const PairTimer& timer) {
    const auto found = referenceNanoseconds().find(work);
    if (found == referenceNanoseconds().end() || found->second <= 0.0) return;
    state.counters[counter] = timer.nanosecondsPerIteration(state) / found->second;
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

#pragma once
// Pixel benchmarks run once per vector path this machine has, each named
// with the path ("/plain", "/avx2", "/avx512bw", "/avx512vbmi"), so one run
// shows every path's figure.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "engine/image/CpuVectorSupport.h"

namespace benchratio {

/// Registers name/<path> for each path this machine runs; body runs on that path.
inline void registerPerVectorPath(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    for (const CpuVectorPath path : cpuVectorPathsSupported()) {
        const std::string full = name + "/" + cpuVectorPathName(path);
        benchmark::RegisterBenchmark(full.c_str(), [path, body](benchmark::State& state) {
            const CpuVectorPath before = cpuVectorPath();
            setCpuVectorPath(path);
            body(state);
            setCpuVectorPath(before);
        });
    }
}

}  // namespace benchratio

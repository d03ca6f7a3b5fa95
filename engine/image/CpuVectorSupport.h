#pragma once
// The one test for the AVX-512 instructions the vector pixel loops are
// compiled for (foundation, byte and word, vector length, byte permutes).
// Each loop's file keeps its own flag from it: a plain function, so the
// flags set up before main do not depend on another file's being set first.

/// True when this machine can run code built for avx512f, avx512bw, avx512vl and avx512vbmi.
inline bool cpuHasAvx512Vbmi() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}

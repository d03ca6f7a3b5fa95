#pragma once
// The vector paths of the pixel loops (ZAR copies and blends, row
// conversions) and the one switch that picks among them. Each loop's file is
// compiled for the baseline; only its vector functions carry target
// attributes, and they are called only on the path chosen here.

#include <cstdint>
#include <string_view>
#include <vector>

/// Plain loops; AVX2; AVX-512 F, BW and VL without the byte permutes (each
/// loop that gains nothing from it there takes its AVX2 code); AVX-512 with
/// byte permutes (F, BW, VL and VBMI). Ordered from least to best.
enum class CpuVectorPath : std::uint8_t { Plain, Avx2, Avx512Bw, Avx512Vbmi };

/// True when this machine can run the path's instructions (Plain always).
bool cpuVectorPathSupported(CpuVectorPath path);
/// Every path this machine can run, Plain first.
std::vector<CpuVectorPath> cpuVectorPathsSupported();

/// The path the pixel loops take. At start the best this machine runs, or
/// the one the environment variable QEL_VECTOR_PATH names ("plain", "avx2",
/// "avx512bw", "avx512vbmi") when the machine runs it; a name it cannot run falls back to
/// the best path below it, with a warning.
CpuVectorPath cpuVectorPath();
/// The path a value of QEL_VECTOR_PATH (null or empty: none) gives on this machine, as above.
CpuVectorPath cpuVectorPathAsked(const char* asked);
/// Switches every pixel loop to path; false, with the path unchanged, when
/// the machine cannot run it.
bool setCpuVectorPath(CpuVectorPath path);

/// The name QEL_VECTOR_PATH takes for the path.
const char* cpuVectorPathName(CpuVectorPath path);
/// The path of a name; false for an unknown name.
bool cpuVectorPathFromName(std::string_view name, CpuVectorPath& path);

/// True when this machine can run code built for avx512f, avx512bw and avx512vl.
bool cpuHasAvx512Bw();
/// True when this machine can run code built for avx512f, avx512bw, avx512vl and avx512vbmi.
bool cpuHasAvx512Vbmi();
/// True when this machine can run code built for avx2.
bool cpuHasAvx2();

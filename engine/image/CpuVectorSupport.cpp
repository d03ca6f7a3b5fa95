/*
 * Probes the processor for its AVX instruction sets and holds the one path value that the pixel
 * loops read. The value is settled on the first call that needs it, from QEL_VECTOR_PATH or else
 * the best path the probes allow, and setCpuVectorPath can replace it later. Both ways in check
 * the path with cpuVectorPathSupported, so the stored value is one this machine can run.
 */
#include "engine/image/CpuVectorSupport.h"

#include <cstdlib>

#include "engine/report/ErrorReporter.h"

namespace {

// Kept in the enum's ascending order, which the fallback search and the Plain-first list depend
// on.
constexpr CpuVectorPath kAllPaths[] = {CpuVectorPath::Plain, CpuVectorPath::Avx2, CpuVectorPath::Avx512Bw,
                                       CpuVectorPath::Avx512Vbmi};

CpuVectorPath bestPath() {
    if (cpuHasAvx512Vbmi()) return CpuVectorPath::Avx512Vbmi;
    if (cpuHasAvx512Bw()) return CpuVectorPath::Avx512Bw;
    if (cpuHasAvx2()) return CpuVectorPath::Avx2;
    return CpuVectorPath::Plain;
}

// The environment is read once, when this static is first initialised; later changes to the
// variable have no effect. Even when setCpuVectorPath makes the first call, the variable is read
// before the result is overwritten.
CpuVectorPath& currentPath() {
    static CpuVectorPath path = cpuVectorPathAsked(std::getenv("QEL_VECTOR_PATH"));
    return path;
}

}  // namespace

CpuVectorPath cpuVectorPathAsked(const char* asked) {
    if (asked == nullptr || *asked == '\0') return bestPath();
    CpuVectorPath path = CpuVectorPath::Plain;
    if (!cpuVectorPathFromName(asked, path)) {
        reportWarning(__FILE__, __LINE__, "QEL_VECTOR_PATH: unknown path \"%s\"; taking %s", asked,
                      cpuVectorPathName(bestPath()));
        return bestPath();
    }
    if (cpuVectorPathSupported(path)) return path;
    // The paths are ordered: the best one below the asked one that this machine runs.
    CpuVectorPath below = CpuVectorPath::Plain;
    // The last match wins because the list ascends: with avx512vbmi asked on a machine that has
    // only AVX2, below goes from Plain to Avx2 and stays there.
    for (const CpuVectorPath p : kAllPaths)
        if (p < path && cpuVectorPathSupported(p)) below = p;
    reportWarning(__FILE__, __LINE__, "QEL_VECTOR_PATH: this machine cannot run %s; taking %s", asked,
                  cpuVectorPathName(below));
    return below;
}

bool cpuHasAvx512Bw() {
    // Fills the data the builtin below reads, which matters when this runs from a static
    // initialiser; repeated calls do no harm.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
}

bool cpuHasAvx512Vbmi() { return cpuHasAvx512Bw() && __builtin_cpu_supports("avx512vbmi"); }

bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool cpuVectorPathSupported(CpuVectorPath path) {
    switch (path) {
        case CpuVectorPath::Plain:
            return true;
        case CpuVectorPath::Avx2:
            return cpuHasAvx2();
        case CpuVectorPath::Avx512Bw:
            return cpuHasAvx512Bw();
        case CpuVectorPath::Avx512Vbmi:
            return cpuHasAvx512Vbmi();
    }
    return false;
}

std::vector<CpuVectorPath> cpuVectorPathsSupported() {
    std::vector<CpuVectorPath> paths;
    for (const CpuVectorPath p : kAllPaths)
        if (cpuVectorPathSupported(p)) paths.push_back(p);
    return paths;
}

CpuVectorPath cpuVectorPath() { return currentPath(); }

bool setCpuVectorPath(CpuVectorPath path) {
    if (!cpuVectorPathSupported(path)) return false;
    currentPath() = path;
    return true;
}

const char* cpuVectorPathName(CpuVectorPath path) {
    switch (path) {
        case CpuVectorPath::Plain:
            return "plain";
        case CpuVectorPath::Avx2:
            return "avx2";
        case CpuVectorPath::Avx512Bw:
            return "avx512bw";
        case CpuVectorPath::Avx512Vbmi:
            return "avx512vbmi";
    }
    return "plain";
}

bool cpuVectorPathFromName(std::string_view name, CpuVectorPath& path) {
    for (const CpuVectorPath p : kAllPaths) {
        if (name == cpuVectorPathName(p)) {
            path = p;
            return true;
        }
    }
    return false;
}

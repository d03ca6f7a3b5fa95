// Checks the paired forms of the deterministic functions against the single
// ones over every float: atan2Pair in both lanes (a slope of the float, and
// one over it) and sinCos against sin and cos. Too long for a test run (about
// 2^32 of each); run it by hand after touching either form:
//   detmath_sweep [threads]
// Prints the mismatches (the first few in full) and exits 1 on any.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/math/DetMath.h"

namespace {

std::uint64_t bitsOf(double x) { return std::bit_cast<std::uint64_t>(x); }

std::atomic<std::uint64_t> mismatchCount{0};

void report(const char* what, float f) {
    if (mismatchCount.fetch_add(1) < 10)
        std::printf("%s differs at %.9g (0x%08x)\n", what, f, std::bit_cast<std::uint32_t>(f));
}

void sweep(std::uint64_t first, std::uint64_t past) {
    for (std::uint64_t i = first; i < past; ++i) {
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(i));
        const double x = static_cast<double>(f);
        double angle0 = 0.0;
        double angle1 = 0.0;
        // Lane 0 takes the float as the slope itself, lane 1 one over it.
        detmath::atan2Pair(x, 1.0, 1.0, x, angle0, angle1);
        if (bitsOf(angle0) != bitsOf(detmath::atan2(x, 1.0))) report("atan2Pair first lane", f);
        if (bitsOf(angle1) != bitsOf(detmath::atan2(1.0, x))) report("atan2Pair second lane", f);
        double sine = 0.0;
        double cosine = 0.0;
        detmath::sinCos(x, sine, cosine);
        if (bitsOf(sine) != bitsOf(detmath::sin(x))) report("sinCos sine", f);
        if (bitsOf(cosine) != bitsOf(detmath::cos(x))) report("sinCos cosine", f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    constexpr std::uint64_t kAll = std::uint64_t{1} << 32;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        const std::uint64_t first = kAll * static_cast<std::uint64_t>(t) / static_cast<std::uint64_t>(threads);
        const std::uint64_t past = kAll * static_cast<std::uint64_t>(t + 1) / static_cast<std::uint64_t>(threads);
        workers.emplace_back(sweep, first, past);
    }
    for (std::thread& worker : workers) worker.join();
    std::printf("%llu mismatches over every float\n", static_cast<unsigned long long>(mismatchCount.load()));
    return mismatchCount.load() == 0 ? 0 : 1;
}

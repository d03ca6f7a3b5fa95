// The switch between the pixel loops' vector paths: what QEL_VECTOR_PATH
// asks for is taken when the machine runs it, and never a path it cannot run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/image/CpuVectorSupport.h"
#include "tests/support/WarningCapture.h"

using testsupport::WarningCapture;

namespace {

// Relies on the supported list being non-empty and ordered from the plainest path to the best,
// since back() takes its last entry.
CpuVectorPath best() { return cpuVectorPathsSupported().back(); }

TEST(CpuVectorSupportTest, theAskedPathIsTakenWhereTheMachineRunsItAndTheBestBelowItElse) {
    // warns marks names refused for their spelling on any machine, such as AVX2 in capitals. A
    // known name can warn too, which the last check works out from what the machine runs.
    const struct {
        const char* asked;
        bool warns;
    } cases[] = {{nullptr, false},    {"", false},           {"plain", false}, {"avx2", false},
                 {"avx512bw", false}, {"avx512vbmi", false}, {"sse9", true},   {"AVX2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked != nullptr ? c.asked : "(unset)");
        WarningCapture capture;
        const CpuVectorPath path = cpuVectorPathAsked(c.asked);
        EXPECT_TRUE(cpuVectorPathSupported(path));
        CpuVectorPath named = CpuVectorPath::Plain;
        // The null test comes first, so a null name never reaches cpuVectorPathFromName.
        const bool known = c.asked != nullptr && cpuVectorPathFromName(c.asked, named);
        if (!known) {
            EXPECT_EQ(path, best()) << "no name or an unknown one takes the best path";
        } else if (cpuVectorPathSupported(named)) {
            EXPECT_EQ(path, named);
        } else {
            // Compares enumerators, so CpuVectorPath has to list its paths in rising order.
            EXPECT_LT(path, named);
        }
        const bool warned = !capture.lines().empty();
        EXPECT_EQ(warned, c.warns || (known && !cpuVectorPathSupported(named)));
    }
}

TEST(CpuVectorSupportTest, aPathTheMachineCannotRunIsRefusedAndTheCurrentOneKept) {
    const CpuVectorPath start = cpuVectorPath();
    for (const CpuVectorPath path :
         {CpuVectorPath::Plain, CpuVectorPath::Avx2, CpuVectorPath::Avx512Bw, CpuVectorPath::Avx512Vbmi}) {
        // Starting each round from Plain makes a refusal visible: the current path must then still
        // be Plain, not the one set in the round before.
        ASSERT_TRUE(setCpuVectorPath(CpuVectorPath::Plain));
        EXPECT_EQ(setCpuVectorPath(path), cpuVectorPathSupported(path)) << cpuVectorPathName(path);
        EXPECT_EQ(cpuVectorPath(), cpuVectorPathSupported(path) ? path : CpuVectorPath::Plain);
    }
    // The path outlives the test, so the one found at the start is put back.
    setCpuVectorPath(start);
}

}  // namespace

// The depth sort's candidate filter: every vector path this machine runs must
// stop where the scalar path stops, and whatever the scalar path passes over
// must be an object the full rule draws after the probe.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/map/MapDepthScan.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/tests/RandomPick.h"

namespace {

using Random = std::mt19937;

using maptest::pick;

/// Small coordinates (so that every test meets both outcomes) or, now and
/// then, values at the int32 limits.
std::int32_t value(Random& random, bool extreme) {
    // Only 41 values are possible, so equal coordinates are common and the edge between "less" and
    // "less or equal" is tested often.
    if (!extreme) return pick(random, -20, 20);
    switch (pick(random, 0, 3)) {
        case 0:
            return std::numeric_limits<std::int32_t>::min() + pick(random, 0, 3);
        case 1:
            return std::numeric_limits<std::int32_t>::max() - pick(random, 0, 3);
        // Half of the extreme picks are small values, so numbers at both limits meet numbers near
        // zero. A comparison done by subtracting would overflow on such pairs.
        default:
            return pick(random, -3, 3);
    }
}

// Each field is drawn by itself, so a far corner may lie before the position and depthMin above
// depthMax. The paths must agree on such input too, as they only compare numbers.
MapObjectCore randomScanObject(Random& random, bool extreme) {
    MapObjectCore c;
    c.state = pick(random, 0, 1) != 0 ? MapObjectCore::kStateTile : 0;
    switch (pick(random, 0, 3)) {
        case 0:
            // Few values, so that two objects often have the same order.
            c.drawOrder = static_cast<std::uint32_t>(pick(random, 1, 6));
            break;
        case 1:
            // As signed numbers these are -1 to -3. SSE2 and AVX2 compare 32-bit integers as
            // signed, so a path that did not allow for this would place them below 1 instead of
            // above it.
            c.drawOrder = 0xFFFFFFFFu - static_cast<std::uint32_t>(pick(random, 0, 2));  // top bit set
            break;
        default:
            c.drawOrder = 0;
            break;
    }
    c.position = Integer3(value(random, extreme), value(random, extreme), value(random, extreme));
    c.farCorner = Integer3(value(random, extreme), value(random, extreme), value(random, extreme));
    c.screenRect = Rect(value(random, extreme), value(random, extreme), value(random, extreme), value(random, extreme));
    c.depthMin = value(random, extreme);
    c.depthMax = value(random, extreme);
    return c;
}

std::vector<DepthScanPath> supportedVectorPaths() {
    std::vector<DepthScanPath> paths;
    for (DepthScanPath p : {DepthScanPath::Sse2, DepthScanPath::Avx2, DepthScanPath::Avx512}) {
        // Paths the processor lacks are left out, as running their instructions would end the test
        // program.
        if (depthScanPathSupported(p)) paths.push_back(p);
    }
    return paths;
}

TEST(MapDepthScanTest, everyPathStopsWhereTheScalarPathStops) {
    const std::vector<DepthScanPath> paths = supportedVectorPaths();
    ASSERT_FALSE(paths.empty());  // SSE2 is everywhere
    Random random(4242);
    for (int round = 0; round < 3000; ++round) {
        const bool extreme = round % 4 == 3;
        // Lengths from 0 to 70 cover the empty list, lists shorter than one vector and those with
        // a remainder: 70 is four vectors of 16 and 6 left over.
        const std::size_t n = static_cast<std::size_t>(pick(random, 0, 70));
        std::vector<MapObjectCore> objects;
        DepthColumns columns;
        columns.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            objects.push_back(randomScanObject(random, extreme));
            columns.set(i, objects.back());
        }
        const MapObjectCore a = randomScanObject(random, extreme);
        const bool relaxed = pick(random, 0, 1) != 0;
        const DepthProbe probe(a, relaxed);
        // With stop set, the scan must also halt at an object whose depthMax is not above the
        // probe's depthMin; without it, such an object may be passed over.
        const bool stop = pick(random, 0, 1) != 0;
        // The range may end before the columns do, so a path that loads whole vectors must not
        // report a stop at or after this end. from may equal to, which is the empty range.
        const std::size_t to = static_cast<std::size_t>(pick(random, 0, static_cast<std::int32_t>(n)));
        // Walk the range as the sort does: from each stop to the next.
        std::size_t from = static_cast<std::size_t>(pick(random, 0, static_cast<std::int32_t>(to)));
        while (true) {
            const std::size_t k = scanDepthCandidates(DepthScanPath::Scalar, columns, probe, from, to, stop);
            for (DepthScanPath path : paths) {
                ASSERT_EQ(scanDepthCandidates(path, columns, probe, from, to, stop), k)
                    << "path " << static_cast<int>(path) << ", round " << round;
            }
            // Agreement alone would not show that the scalar path is right. Each object it passed
            // over is therefore put to compareDepth, which must say that the probe is drawn first.
            for (std::size_t j = from; j < k; ++j) {
                const MapObjectCore& b = objects[j];
                const bool mayLieBehind = b.depthMax > a.depthMin;
                ASSERT_TRUE(mayLieBehind || !stop) << "round " << round;
                if (mayLieBehind) {
                    ASSERT_TRUE(compareDepth(a, b, relaxed)) << "passed over a blocker, round " << round;
                }
            }
            if (k >= to) break;
            // Goes on after the stop, so one round tests many starting points within a vector.
            // After a stop at to - 1 the next range is empty and the scan has to report its end.
            from = k + 1;
        }
    }
}

TEST(MapDepthScanTest, columnsMoveWithTheirObjects) {
    Random random(9);
    std::vector<MapObjectCore> objects;
    DepthColumns columns;
    columns.resize(5);
    for (std::size_t i = 0; i < 5; ++i) {
        objects.push_back(randomScanObject(random, false));
        columns.set(i, objects.back());
    }
    columns.swap(1, 4);
    DepthColumns expected;
    expected.resize(5);
    // The order after swapping 1 and 4. The expected columns are filled from the objects in this
    // order, without using swap, so the two ways check each other.
    const std::size_t order[] = {0, 4, 2, 3, 1};
    for (std::size_t i = 0; i < 5; ++i) expected.set(i, objects[order[i]]);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(columns.depthMin[i], expected.depthMin[i]);
        EXPECT_EQ(columns.order[i], expected.order[i]);
        EXPECT_EQ(columns.farZ[i], expected.farZ[i]);
        EXPECT_EQ(columns.bottom[i], expected.bottom[i]);
    }
}

}  // namespace

// Straightening a plan against a plain reading of its rule: a touch search
// for the corridor and one for the floor under every step, over random
// floors with gaps, windows, trellises and units.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/entity/actor/PathPlanner.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using worldtest::ScopedWorld;
using worldtest::TestUnit;

bool touches(World& world, const Box3& box, bool withEntities) {
    TouchSearch search;
    search.includeEntities = withEntities ? 1 : 0;
    search.wholeWindows = withEntities ? 1 : 0;
    search.setBox(box.ordered());
    world.map.runSearch(search);
    return search.result != nullptr;
}

/// Whether p may be joined straight to s, which lies in line with it.
bool plainJoins(World& world, const Integer3& a, const Integer3& b, const Integer3& size) {
    if (a.y != b.y) return false;
    const std::int32_t xLow = std::min(a.x, b.x);
    const std::int32_t xHigh = std::max(a.x, b.x);
    const std::int32_t zLow = std::min(a.z, b.z);
    const std::int32_t zHigh = std::max(a.z, b.z);
    if (touches(world, Box3(xLow, a.y, zLow, xHigh + size.x, a.y + size.y, zHigh + size.z), true)) return false;
    if (a.x == b.x) {
        for (std::int32_t z = zLow; z < zHigh; ++z) {
            if (!touches(world, Box3(a.x, a.y - 1, z, a.x + size.x, a.y, z + size.z), false)) return false;
        }
    } else {
        for (std::int32_t x = xLow; x < xHigh; ++x) {
            if (!touches(world, Box3(x, a.y - 1, a.z, x + size.x, a.y, a.z + size.z), false)) return false;
        }
    }
    return true;
}

TEST(PathShortcutTest, joinsAsATouchSearchPerStepDecidesOverRandomFloors) {
    const std::uint16_t floorFlags[] = {0, 0, 0, TileFlag::kWindow, TileFlag::kTrellis, TileFlag::kEthereal};
    int joined = 0;
    int kept = 0;
    int longRows = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        ScopedWorld world;
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        // Each draw where the order is the compiler's in a statement of its own (the
        // last argument first), so that every build makes the same floors.
        // Floor pieces up to level 8 around a region corner, with gaps between them.
        const int base = 256 - 60;
        for (int t = 0; t < 90; ++t) {
            const int pz = base + pick(0, 110), py = pick(0, 6);
            const Integer3 p(base + pick(0, 110), py, pz);
            const int qz = p.z + pick(1, 30);
            const Integer3 q(p.x + pick(1, 30), 8, qz);
            maptest::placeTile(world->map, static_cast<std::uint16_t>(t + 1), p, q,
                               floorFlags[static_cast<std::size_t>(pick(0, 5))]);
        }
        // A few walls and units standing on the floor.
        for (int w = 0; w < 6; ++w) {
            const int pz = base + pick(0, 110);
            const Integer3 p(base + pick(0, 110), 8, pz);
            const int dz = pick(1, 4);
            maptest::placeTile(world->map, static_cast<std::uint16_t>(200 + w), p, p + Integer3(pick(1, 4), 12, dz));
        }
        for (int u = 0; u < 6; ++u) {
            const float z = static_cast<float>(base + pick(0, 110)) / 4.0f;
            const float y = pick(0, 1) != 0 ? 1.5f : 2.0f;
            const Vector3 at(static_cast<float>(base + pick(0, 110)) / 4.0f, y, z);
            ASSERT_NE(TestUnit::create(at, Integer3(2, 8, 2)), nullptr);
        }
        for (int m = 0; m < 300; ++m) {
            const int sz = pick(1, 6), sy = pick(2, 8);
            const Integer3 size(pick(1, 6), sy, sz);
            PathPlanner planner(size, nullptr, false);
            const int az = base + pick(10, 100);
            const Integer3 a(base + pick(10, 100), 8, az);
            const int length = pick(2, m % 10 == 0 ? 90 : 12);
            const int sign = pick(0, 1) != 0 ? 1 : -1;
            const bool alongZ = pick(0, 1) != 0;
            Integer3 b = alongZ ? a + Integer3(0, 0, sign * length) : a + Integer3(sign * length, 0, 0);
            if (pick(0, 9) == 0) b.y += 1;
            // p's parent a diagonal step away, then s: the straightener looks past the parent to s.
            PathNode nodes[3];
            nodes[0].cell = b;
            nodes[1].cell = a + Integer3(sign, 0, sign);
            nodes[1].parent = &nodes[0];
            nodes[2].cell = a;
            nodes[2].parent = &nodes[1];
            const bool expected = plainJoins(*world, a, b, size);
            planner.shortcutFrom(&nodes[2], Integer3());
            ASSERT_EQ(nodes[2].parent == &nodes[0], expected) << "seed " << seed << " case " << m;
            if (!expected) {
                ASSERT_EQ(nodes[2].parent, &nodes[1]);
            }
            (expected ? joined : kept) += 1;
            longRows += expected && length > 64 ? 1 : 0;
        }
    }
    // Both answers come up, and rows longer than one walk serves.
    EXPECT_GT(joined, 20);
    EXPECT_GT(kept, 20);
    EXPECT_GT(longRows, 0);
}

Integer3 plainUnitStep(const Integer3& a, const Integer3& b) {
    const Integer3 d = b - a;
    return std::int64_t{d.x} * d.x + std::int64_t{d.y} * d.y + std::int64_t{d.z} * d.z >= 4 ? Integer3() : d;
}

/// The straightener's rule for one node, read plainly: past the parent while
/// the way keeps the direction it came in, on to the first node in line on x
/// or z, joined when the corridor is free and floored.
void plainShortcut(World& world, PathNode* p, const Integer3& previousDirection, const Integer3& size) {
    PathNode* s = p->parent;
    Integer3 d = plainUnitStep(p->cell, s->cell);
    while (d == previousDirection) {
        d = plainUnitStep(p->cell, s->cell);
        s = s->parent;
        if (s == nullptr) return;
    }
    while (s != nullptr && s->cell.x != p->cell.x && s->cell.z != p->cell.z) s = s->parent;
    if (s == nullptr) return;
    if (plainJoins(world, p->cell, s->cell, size)) p->parent = s;
}

TEST(PathShortcutTest, smoothsWholePathsAsThePlainRuleDoesOverRandomFloors) {
    int changed = 0;
    int straightSteps = 0;
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        ScopedWorld world;
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const int base = 256 - 60;
        for (int t = 0; t < 60; ++t) {
            const Integer3 p(base + pick(0, 110), pick(0, 6), base + pick(0, 110));
            maptest::placeTile(world->map, static_cast<std::uint16_t>(t + 1), p,
                               Integer3(p.x + pick(4, 40), 8, p.z + pick(4, 40)));
        }
        for (int w = 0; w < 10; ++w) {
            const int pz = base + pick(0, 110);
            const Integer3 p(base + pick(0, 110), 8, pz);
            const int dz = pick(1, 4);
            maptest::placeTile(world->map, static_cast<std::uint16_t>(200 + w), p, p + Integer3(pick(1, 4), 12, dz));
        }
        for (int m = 0; m < 60; ++m) {
            const int sz = pick(1, 6), sy = pick(2, 8);
            const Integer3 size(pick(1, 6), sy, sz);
            // A random walk of neighbour steps, mostly level, now and then a
            // run in one direction; its parents lead back to the start.
            const int length = pick(2, 40);
            std::vector<PathNode> fast(static_cast<std::size_t>(length));
            std::vector<PathNode> plain(static_cast<std::size_t>(length));
            Integer3 at(base + pick(20, 90), 8, base + pick(20, 90));
            Integer3 step(1, 0, 0);
            for (int i = 0; i < length; ++i) {
                fast[static_cast<std::size_t>(i)].cell = at;
                plain[static_cast<std::size_t>(i)].cell = at;
                if (i > 0) {
                    fast[static_cast<std::size_t>(i)].parent = &fast[static_cast<std::size_t>(i - 1)];
                    plain[static_cast<std::size_t>(i)].parent = &plain[static_cast<std::size_t>(i - 1)];
                }
                if (pick(0, 2) == 0) step = Integer3(pick(-1, 1), pick(0, 12) == 0 ? pick(-1, 1) : 0, pick(-1, 1));
                at = at + step;
                straightSteps += (step.x == 0) != (step.z == 0) ? 1 : 0;
            }
            PathPlanner planner(size, nullptr, false);
            planner.smoothPath(&fast.back());
            Integer3 previousDirection;
            for (PathNode* p = &plain.back(); p->parent != nullptr; p = p->parent) {
                plainShortcut(*world, p, previousDirection, size);
                previousDirection = plainUnitStep(p->cell, p->parent->cell);
            }
            for (std::size_t i = 0; i < fast.size(); ++i) {
                const PathNode* a = fast[i].parent;
                const PathNode* b = plain[i].parent;
                ASSERT_EQ(a == nullptr, b == nullptr) << "seed " << seed << " path " << m << " node " << i;
                if (a != nullptr) {
                    ASSERT_EQ(a - fast.data(), b - plain.data()) << "seed " << seed << " path " << m << " node " << i;
                    changed += a - fast.data() != static_cast<std::ptrdiff_t>(i) - 1 ? 1 : 0;
                }
            }
        }
    }
    // Paths get straightened, and in-line steps come up often.
    EXPECT_GT(changed, 20);
    EXPECT_GT(straightSteps, 200);
}

}  // namespace

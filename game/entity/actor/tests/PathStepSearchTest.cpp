// The path search's masked look around a node against DirSearch, cell by
// cell, over random crowded scenes; and a restarted search against a new one.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <utility>

#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"
#include "game/entity/actor/PathStepSearch.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace {

using worldtest::ScopedWorld;
using worldtest::TestUnit;

struct Coverage {
    int climbs = 0;
    int ups = 0;
    int downs = 0;
    int levels = 0;
    int cutCorners = 0;
};

TEST(PathStepSearchTest, answersEveryCellAsDirSearchDoesOverRandomScenes) {
    const std::uint16_t flagChoices[] = {0,
                                         0,
                                         TileFlag::kEthereal,
                                         TileFlag::kWindow,
                                         TileFlag::kClimbable,
                                         TileFlag::kClimbable,
                                         TileFlag::kTrellis,
                                         TileFlag::kOutsideArea,
                                         TileFlag::kWindow | TileFlag::kClimbable};
    Coverage seen;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        ScopedWorld world;
        std::mt19937 random(seed);
        const auto pick = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        // Around a region corner, so objects and searches span regions.
        const int base = 256 - 24;
        std::vector<TestUnit*> units;
        // One restarted search per combination of options, as a planner's slice keeps one.
        std::array<std::optional<PathStepSearch>, 8> restarted;
        for (int t = 0; t < 160; ++t) {
            const Integer3 p(base + pick(0, 48), pick(0, 24), base + pick(0, 48));
            const Integer3 q = p + Integer3(pick(1, 12), pick(1, 10), pick(1, 12));
            const std::uint16_t flags = flagChoices[static_cast<std::size_t>(pick(0, 8))];
            maptest::placeTile(world->map, static_cast<std::uint16_t>(t + 1), p, q, flags);
        }
        for (int u = 0; u < 30; ++u) {
            const Vector3 at(static_cast<float>(base + pick(0, 48)) / 4.0f, static_cast<float>(pick(0, 20)) / 4.0f,
                             static_cast<float>(base + pick(0, 48)) / 4.0f);
            const int width = pick(2, 16);
            TestUnit* unit = TestUnit::create(at, Integer3(width, pick(4, 16), width));
            ASSERT_NE(unit, nullptr);
            unit->actor = pick(0, 2) != 0;
            unit->vehicleKind = !unit->actor && pick(0, 3) == 0;
            unit->door = pick(0, 3) == 0;
            unit->locked = pick(0, 1) != 0;
            units.push_back(unit);
        }
        for (int m = 0; m < 400; ++m) {
            // Now and then a unit moves: the cells' packed copies must follow the relink.
            if (pick(0, 4) == 0) {
                TestUnit* moved = units[static_cast<std::size_t>(pick(0, 29))];
                const Integer3 extent = moved->farCorner - moved->position;
                moved->position = Integer3(base + pick(0, 48), pick(0, 20), base + pick(0, 48));
                moved->farCorner = moved->position + extent;
                moved->updateMapCells();
            }
            const Integer3 p(base + pick(0, 48), pick(0, 26), base + pick(0, 48));
            // Mostly small movers, whose box spans a few cells; some wide ones span many.
            const int wide = pick(0, 5) == 0 ? 16 : 0;
            Box3 mover(p.x, p.y, p.z, p.x + pick(1, 8) + wide, p.y + pick(2, 12), p.z + pick(1, 8) + wide);
            // Now and then a box with its corners swapped on one axis.
            if (pick(0, 19) == 0) std::swap(mover.x0, mover.x1);
            if (pick(0, 19) == 0) std::swap(mover.z0, mover.z1);
            const auto countAll = static_cast<std::uint8_t>(pick(0, 1));
            const auto climb = static_cast<std::uint8_t>(pick(0, 3) != 0);
            const auto doors = static_cast<std::uint8_t>(pick(0, 1));
            MapObjectCore* self = pick(0, 1) != 0 ? units[static_cast<std::size_t>(pick(0, 29))] : nullptr;
            // Now and then an object already carries the search's stamp: every walk passes it by.
            MapObjectCore* stamped = pick(0, 3) == 0 ? units[static_cast<std::size_t>(pick(0, 29))] : nullptr;
            DirSearch plain(mover, self, countAll, climb, doors);
            if (stamped != nullptr) stamped->searchStamp = plain.stamp;
            world->map.runSearch(plain);
            plain.resolveMoves();
            PathStepSearch masked(mover, self, countAll, climb, doors);
            if (stamped != nullptr) stamped->searchStamp = masked.stamp;
            world->map.runSearch(masked);
            masked.resolveMoves();
            // A search of the same options turned to this box after earlier ones, the last of them
            // a neighbour's as in a slice, must answer as a new one.
            std::optional<PathStepSearch>& kept = restarted[static_cast<std::size_t>(countAll * 4 + climb * 2 + doors)];
            const Integer3 d(pick(-1, 1), pick(-1, 1), pick(-1, 1));
            const Box3 neighbour(mover.x0 + d.x, mover.y0 + d.y, mover.z0 + d.z, mover.x1 + d.x, mover.y1 + d.y,
                                 mover.z1 + d.z);
            if (kept) {
                kept->restart(neighbour, self);
            } else {
                kept.emplace(neighbour, self, countAll, climb, doors);
            }
            world->map.runSearch(*kept);
            kept->resolveMoves();
            kept->restart(mover, self);
            if (stamped != nullptr) stamped->searchStamp = kept->stamp;
            world->map.runSearch(*kept);
            kept->resolveMoves();
            ASSERT_EQ(masked.occupied, kept->occupied) << "seed " << seed << " search " << m;
            ASSERT_EQ(masked.solid, kept->solid) << "seed " << seed << " search " << m;
            ASSERT_EQ(masked.open, kept->open) << "seed " << seed << " search " << m;
            ASSERT_EQ(masked.underObject, kept->underObject) << "seed " << seed << " search " << m;
            ASSERT_EQ(masked.feetContact, kept->feetContact) << "seed " << seed << " search " << m;
            ASSERT_EQ(masked.climbFound, kept->climbFound) << "seed " << seed << " search " << m;
            for (std::int32_t c = 0; c < DirSearch::kCellCount; ++c) {
                const DirSearch::DirCell& a = plain.cells[static_cast<std::size_t>(c)];
                const std::uint64_t b = std::uint64_t{1} << c;
                ASSERT_EQ(a.occupied != 0, (masked.occupied & b) != 0)
                    << "seed " << seed << " search " << m << " cell " << c;
                ASSERT_EQ(a.occupied != 0 && a.solid != 0, (masked.solid & b) != 0) << "seed " << seed << " cell " << c;
                ASSERT_EQ(a.open != 0, (masked.open & b) != 0) << "seed " << seed << " search " << m << " cell " << c;
            }
            ASSERT_EQ(plain.cell(1, 0, 1).object, masked.underObject);
            ASSERT_EQ(plain.feetContact, masked.feetContact) << "seed " << seed << " search " << m;
            ASSERT_EQ(plain.climbFound, masked.climbFound);
            seen.climbs += plain.climbFound;
            seen.ups += plain.cell(1, 3, 1).open;
            seen.downs += plain.cell(1, 1, 1).open;
            seen.levels += plain.cell(1, 2, 0).open;
            seen.cutCorners += plain.cell(1, 2, 0).open == 0 && plain.cell(0, 2, 1).open != 0 &&
                                       plain.cell(0, 2, 1).occupied == 0 && plain.cell(0, 2, 0).occupied == 0 &&
                                       plain.cell(0, 2, 0).open == 0
                                   ? 1
                                   : 0;
        }
    }
    // The scenes reach every rule of the move decision.
    EXPECT_GT(seen.climbs, 0);
    EXPECT_GT(seen.ups, 0);
    EXPECT_GT(seen.downs, 0);
    EXPECT_GT(seen.levels, 0);
    EXPECT_GT(seen.cutCorners, 0);
}

}  // namespace

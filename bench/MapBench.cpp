// Map searches and entity moves on a generated map (100 regions, 50,000
// tiles, 500 entities), each against a plain standard-library reference
// doing the same work without the map's cells. The box and line references
// scan packed arrays of boxes, one per 32 x 32-unit square of a plain grid,
// over the squares under the query (each box counted at its first square);
// the sphere reference scans the packed array of entity positions. Each map
// benchmark runs after its reference and reports ratio_to_std: its time per
// operation over the median of the reference's repetitions, in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "bench/BenchRatio.h"
#include "engine/map/MapSearch.h"
#include "engine/map/tests/MapGen.h"

namespace {

using benchratio::PairTimer;
using benchratio::recordReference;

void reportRatio(benchmark::State& state, const char* work, const PairTimer& timer) {
    benchratio::reportRatio(state, work, "ratio_to_std", timer);
}

/// Every box of the map in a plain grid of packed arrays: each square lists
/// the boxes over it.
class PackedGrid {
public:
    static constexpr std::int32_t kSquare = 32;  ///< map units per side

    void build(const std::vector<Box3>& boxes, std::int32_t side) {
        perSide_ = (side + kSquare - 1) / kSquare;
        squares_.assign(static_cast<std::size_t>(perSide_ * perSide_), {});
        for (const Box3& b : boxes) {
            const Range r = rangeOf(b);
            for (std::int32_t x = r.x0; x <= r.x1; ++x) {
                for (std::int32_t z = r.z0; z <= r.z1; ++z) squares_[index(x, z)].push_back(b);
            }
        }
    }

    /// Calls hit(box) for each box over the query's squares that passes the
    /// test, once per box: at the first square of the query it lies over.
    template <typename Test>
    std::int32_t count(const Box3& query, Test&& test) const {
        const Range q = rangeOf(query);
        std::int32_t hits = 0;
        for (std::int32_t x = q.x0; x <= q.x1; ++x) {
            for (std::int32_t z = q.z0; z <= q.z1; ++z) {
                for (const Box3& b : squares_[index(x, z)]) {
                    const Range r = rangeOf(b);
                    if (std::max(r.x0, q.x0) != x || std::max(r.z0, q.z0) != z) continue;
                    hits += test(b) ? 1 : 0;
                }
            }
        }
        return hits;
    }

private:
    struct Range {
        std::int32_t x0, z0, x1, z1;  // squares, both ends included
    };
    Range rangeOf(const Box3& b) const {
        const auto square = [this](std::int32_t v) { return std::clamp(v / kSquare, 0, perSide_ - 1); };
        return Range{square(b.x0), square(b.z0), square(std::max(b.x0, b.x1 - 1)), square(std::max(b.z0, b.z1 - 1))};
    }
    std::size_t index(std::int32_t x, std::int32_t z) const { return static_cast<std::size_t>(x * perSide_ + z); }

    std::int32_t perSide_ = 1;
    std::vector<std::vector<Box3>> squares_;
};

/// The generated map, made once, with every object's box beside it for the references.
struct Scene {
    Scene() : generated(mapgen::generate()) {
        for (const auto& region : generated.map->regions()) {
            for (const MapObjectCore* tile : region->tiles()) boxes.push_back(boxOf(*tile));
        }
        for (const auto& e : generated.entities) {
            boxes.push_back(boxOf(*e));
            positions.push_back(e->worldPosition());
        }
        grid.build(boxes, generated.side());
        mapgen::Random random(99);
        const std::int32_t side = generated.side();
        for (int i = 0; i < 256; ++i) {
            const std::int32_t x = random.below(side - 64);
            const std::int32_t z = random.below(side - 64);
            queries.push_back(Box3(x, 0, z, x + 64, 40, z + 64));
            const std::int32_t x1 = std::min(side - 1, x + random.below(200));
            const std::int32_t z1 = std::min(side - 1, z + random.below(200));
            segments.push_back(Box3(x, 10, z, x1, 12, z1));
        }
    }
    static Box3 boxOf(const MapObjectCore& c) {
        return Box3(c.position.x, c.position.y, c.position.z, c.farCorner.x, c.farCorner.y, c.farCorner.z);
    }

    mapgen::GeneratedMap generated;
    std::vector<Box3> boxes;
    PackedGrid grid;
    std::vector<Vector3> positions;
    std::vector<Box3> queries;
    std::vector<Box3> segments;
};

Scene& scene() {
    static Scene s;
    return s;
}

// ---- Box searches -------------------------------------------------------------

void BM_BoxSearch_Reference(benchmark::State& state) {
    Scene& s = scene();
    std::size_t q = 0;
    PairTimer timer;
    for (auto _ : state) {
        const Box3& box = s.queries[q++ & 255];
        std::int32_t hits = s.grid.count(box, [&box](const Box3& b) { return b.overlaps(box); });
        benchmark::DoNotOptimize(hits);
    }
    recordReference(state, "box", timer);
}

void BM_BoxSearch(benchmark::State& state) {
    Scene& s = scene();
    std::size_t q = 0;
    PairTimer timer;
    for (auto _ : state) {
        ListCollision search;
        search.setBox(s.queries[q++ & 255]);
        search.includeEthereal = search.includeTrellis = 1;
        s.generated.map->runSearch(search);
        benchmark::DoNotOptimize(search.results.data());
    }
    reportRatio(state, "box", timer);
}

// ---- Line searches ------------------------------------------------------------

void BM_LineSearch_Reference(benchmark::State& state) {
    Scene& s = scene();
    std::size_t q = 0;
    PairTimer timer;
    for (auto _ : state) {
        const Box3& segment = s.segments[q++ & 255];
        const Box3 o = segment.ordered();
        const Box3 under(o.x0, o.y0, o.z0, o.x1 + 1, o.y1 + 1, o.z1 + 1);
        std::int32_t hits =
            s.grid.count(under, [&segment](const Box3& b) { return !Segment3::clipToBox(segment, b).isZero(); });
        benchmark::DoNotOptimize(hits);
    }
    recordReference(state, "line", timer);
}

void BM_LineSearch(benchmark::State& state) {
    Scene& s = scene();
    std::size_t q = 0;
    PairTimer timer;
    for (auto _ : state) {
        LineSearch search;
        search.setSegment(s.segments[q++ & 255]);
        s.generated.map->runSearch(search);
        benchmark::DoNotOptimize(search.result);
    }
    reportRatio(state, "line", timer);
}

// ---- Sphere searches ----------------------------------------------------------

constexpr float kSphereRadius = 30.0f;  // world units: 120 map units

void BM_SphereSearch_Reference(benchmark::State& state) {
    Scene& s = scene();
    std::size_t q = 0;
    PairTimer timer;
    for (auto _ : state) {
        const Box3& box = s.queries[q++ & 255];
        const Vector3 centre(static_cast<float>(box.x0) * 0.25f, 0.0f, static_cast<float>(box.z0) * 0.25f);
        std::vector<const Vector3*> found;
        for (const Vector3& p : s.positions) {
            if ((p - centre).length() <= kSphereRadius) found.push_back(&p);
        }
        benchmark::DoNotOptimize(found.data());
    }
    recordReference(state, "sphere", timer);
}

void BM_SphereSearch(benchmark::State& state) {
    Scene& s = scene();
    std::size_t q = 0;
    PairTimer timer;
    const std::int32_t reach = static_cast<std::int32_t>(kSphereRadius * 4.0f);
    for (auto _ : state) {
        const Box3& box = s.queries[q++ & 255];
        SphereSearch search;
        search.setBox(Box3(box.x0 - reach, 0, box.z0 - reach, box.x0 + reach + 1, 256, box.z0 + reach + 1));
        search.includeEthereal = search.includeTrellis = 1;
        search.centre = Vector3(static_cast<float>(box.x0) * 0.25f, 0.0f, static_cast<float>(box.z0) * 0.25f);
        search.radius = kSphereRadius;
        s.generated.map->runSearch(search);
        benchmark::DoNotOptimize(search.results.data());
    }
    reportRatio(state, "sphere", timer);
}

// ---- Entity moves -------------------------------------------------------------

/// The entity's next position: a step of 5 units, back and forth.
Integer3 stepOf(const mapgen::Entity& e, std::size_t iteration) {
    const std::int32_t d = (iteration & 1) != 0 ? -5 : 5;
    return Integer3(e.position.x + d, 0, e.position.z + d);
}

void BM_MoveObject_Reference(benchmark::State& state) {
    // The same cells kept in a standard multimap from cell key to entity.
    Scene& s = scene();
    std::multimap<std::int64_t, const mapgen::Entity*> cells;
    const auto keyOf = [](std::int32_t cx, std::int32_t cz) { return (std::int64_t{cx} << 32) | std::uint32_t(cz); };
    const auto forCells = [](const MapFootprint& f, auto&& function) {
        for (std::int32_t cx = f.x0 / 8; cx < (f.x1 + 7) / 8; ++cx) {
            for (std::int32_t cz = f.z0 / 8; cz < (f.z1 + 7) / 8; ++cz) function(cx, cz);
        }
    };
    std::vector<MapFootprint> footprints;
    for (const auto& e : s.generated.entities) {
        footprints.push_back(e->footprint);
        forCells(e->footprint, [&](std::int32_t cx, std::int32_t cz) { cells.emplace(keyOf(cx, cz), e.get()); });
    }
    std::size_t i = 0;
    PairTimer timer;
    for (auto _ : state) {
        const std::size_t n = i % footprints.size();
        const mapgen::Entity* e = s.generated.entities[n].get();
        MapFootprint& f = footprints[n];
        forCells(f, [&](std::int32_t cx, std::int32_t cz) {
            auto [first, last] = cells.equal_range(keyOf(cx, cz));
            for (auto it = first; it != last; ++it) {
                if (it->second == e) {
                    cells.erase(it);
                    break;
                }
            }
        });
        const std::int32_t d = ((i / footprints.size()) & 1) != 0 ? -5 : 5;
        f = MapFootprint{f.x0 + d, f.z0 + d, f.x1 + d, f.z1 + d};
        forCells(f, [&](std::int32_t cx, std::int32_t cz) { cells.emplace(keyOf(cx, cz), e); });
        ++i;
    }
    recordReference(state, "move", timer);
}

void BM_MoveObject(benchmark::State& state) {
    Scene& s = scene();
    auto& entities = s.generated.entities;
    std::size_t i = 0;
    PairTimer timer;
    for (auto _ : state) {
        mapgen::Entity& e = *entities[i % entities.size()];
        s.generated.moveEntity(e, stepOf(e, i / entities.size()));
        ++i;
    }
    reportRatio(state, "move", timer);
    // Back where they were, so later runs see the same map.
    for (; i % (2 * entities.size()) != 0; ++i) {
        mapgen::Entity& e = *entities[i % entities.size()];
        s.generated.moveEntity(e, stepOf(e, i / entities.size()));
    }
}

BENCHMARK(BM_BoxSearch_Reference);
BENCHMARK(BM_BoxSearch);
BENCHMARK(BM_LineSearch_Reference);
BENCHMARK(BM_LineSearch);
BENCHMARK(BM_SphereSearch_Reference);
BENCHMARK(BM_SphereSearch);
BENCHMARK(BM_MoveObject_Reference);
BENCHMARK(BM_MoveObject);

// ---- Map load -----------------------------------------------------------------
// Reading a written map of 100,000 instances (mapgen::generate with tiles =
// 100000, written once, then read per iteration) goes here, with its own
// reference, once the map file reader is in place.

}  // namespace

#include "engine/map/MapBoxIndex.h"

#include <algorithm>

#include "engine/map/MapObjectCore.h"

namespace {

/// Entries spanning more cells than this on an axis are read by every walk,
/// so that one wide instance does not widen every walk's look back.
constexpr std::int32_t kMostSquaredReach = 4;

}  // namespace

void MapBoxIndex::build(std::vector<Entry>& entries) {
    constexpr std::size_t kWide = kSquares * kSquares;
    std::array<std::uint32_t, kSquares * kSquares + 1> counts{};
    std::vector<std::uint16_t> squareOf(entries.size());
    reach_ = 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const std::int32_t fx = cellbox::firstCellX(e.box);
        const std::int32_t fz = cellbox::firstCellZ(e.box);
        const std::int32_t spanX = linkorder::lastCellX(e.link) - fx;
        const std::int32_t spanZ = linkorder::lastCellZ(e.link) - fz;
        std::size_t square = kWide;
        if (spanX <= kMostSquaredReach && spanZ <= kMostSquaredReach) {
            square = static_cast<std::size_t>((fx / kSquareCells) * kSquares + fz / kSquareCells);
            reach_ = std::max({reach_, spanX, spanZ});
        }
        squareOf[i] = static_cast<std::uint16_t>(square);
        ++counts[square];
    }
    std::uint32_t start = 0;
    for (std::size_t s = 0; s <= kWide; ++s) {
        starts_[s] = start;
        start += counts[s];
    }
    boxes_.resize(entries.size());
    refs_.resize(entries.size());
    std::array<std::uint32_t, kSquares* kSquares + 1> next = starts_;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::uint32_t slot = next[squareOf[i]]++;
        boxes_[slot] = entries[i].box;
        refs_[slot] = Ref{entries[i].object, entries[i].link};
    }
}

bool MapBoxIndex::rangeMeets(const CellBox& box, std::uint64_t link, std::int32_t x0, std::int32_t z0, std::int32_t x1,
                             std::int32_t z1) {
    return cellbox::firstCellX(box) < x1 && linkorder::lastCellX(link) > x0 && cellbox::firstCellZ(box) < z1 &&
           linkorder::lastCellZ(link) > z0;
}

void MapBoxIndex::scan(std::size_t first, std::size_t last, const Walk& walk,
                       std::vector<MapWalkCandidate>& out) const {
    out.reserve(out.size() + (last - first));
    const CellBox* boxes = boxes_.data();
    const Ref* refs = refs_.data();
    for (std::size_t i = first; i < last; ++i) {
        const CellBox& box = boxes[i];
        if (!cellbox::mayOverlap(box, walk.query)) continue;
        const std::uint16_t place = cellbox::place(box);
        // An exact box meeting the query lies in cells of the range; any other
        // entry is checked against the cells it was linked under.
        const bool exact = (place & cellbox::kExactBox) != 0;
        if (!exact && !rangeMeets(box, refs[i].link, walk.x0, walk.z0, walk.x1, walk.z1)) continue;
        const std::uint16_t flags = cellbox::flags(box);
        if ((flags & walk.rules.rejected) != 0) continue;
        const bool decided = walk.rules.decides && exact && (flags & walk.rules.tested) == 0;
        const std::uint64_t cell = static_cast<std::uint64_t>(std::max(cellbox::firstCellX(box), walk.x0) * 32 +
                                                              std::max(cellbox::firstCellZ(box), walk.z0));
        MapObjectCore* object = refs[i].object;
        if (!decided) __builtin_prefetch(object);
        __builtin_prefetch(&object->searchStamp, 1);
        out.push_back(MapWalkCandidate{cell << 48 | linkorder::order(refs[i].link), object, decided});
    }
}

void MapBoxIndex::collect(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1, __m128i query,
                          const Rules& rules, std::vector<MapWalkCandidate>& out) const {
    const Walk walk{query, rules, x0, z0, x1, z1};
    // Entries whose first cell lies up to reach - 1 cells before the range may reach into it.
    const std::int32_t sx0 = std::max(0, x0 - (reach_ - 1)) / kSquareCells;
    const std::int32_t sz0 = std::max(0, z0 - (reach_ - 1)) / kSquareCells;
    const std::int32_t sx1 = (x1 - 1) / kSquareCells;
    const std::int32_t sz1 = (z1 - 1) / kSquareCells;
    for (std::int32_t sx = sx0; sx <= sx1; ++sx) {
        scan(starts_[static_cast<std::size_t>(sx * kSquares + sz0)],
             starts_[static_cast<std::size_t>(sx * kSquares + sz1 + 1)], walk, out);
    }
    scan(starts_[kSquares * kSquares], boxes_.size(), walk, out);
}

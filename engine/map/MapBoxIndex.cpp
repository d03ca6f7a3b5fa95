#include "engine/map/MapBoxIndex.h"

#include <algorithm>
#include <utility>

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

MapWalkCandidate* MapBoxIndex::scan(std::size_t first, std::size_t last, const Walk& walk, std::int32_t secondColumn,
                                    MapWalkCandidate* out) const {
    // The entries of the second column go to a run of their own past room
    // for all, then follow the first column's: a square's entries come in
    // cell order, so the two runs put together are in the walk's order.
    const CellBox* boxes = boxes_.data();
    const Ref* refs = refs_.data();
    MapWalkCandidate* firstRun = out;
    MapWalkCandidate* const secondBegin = out + (last - first);
    MapWalkCandidate* secondRun = secondBegin;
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
        const std::int32_t fx = cellbox::firstCellX(box);
        const std::uint64_t cell =
            static_cast<std::uint64_t>(std::max(fx, walk.x0) * 32 + std::max(cellbox::firstCellZ(box), walk.z0));
        MapObjectCore* object = refs[i].object;
        if (!decided) __builtin_prefetch(object);
        __builtin_prefetch(&object->searchStamp, 1);
        const bool second = fx == secondColumn;
        MapWalkCandidate* to = second ? secondRun : firstRun;
        *to = MapWalkCandidate{cell << 48 | linkorder::order(refs[i].link), object, decided};
        secondRun += second ? 1 : 0;
        firstRun += second ? 0 : 1;
    }
    // A few at most: a call to copy them costs more than the loop.
    for (const MapWalkCandidate* c = secondBegin; c < secondRun; ++c) *firstRun++ = *c;
    return firstRun;
}

void MapBoxIndex::collect(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1, __m128i query,
                          const Rules& rules, MapWalkCandidates& out) const {
    const Walk walk{query, rules, x0, z0, x1, z1};
    // Entries whose first cell lies up to reach - 1 cells before the range may reach into it.
    const std::int32_t sx0 = std::max(0, x0 - (reach_ - 1)) / kSquareCells;
    const std::int32_t sz0 = std::max(0, z0 - (reach_ - 1)) / kSquareCells;
    const std::int32_t sx1 = (x1 - 1) / kSquareCells;
    const std::int32_t sz1 = (z1 - 1) / kSquareCells;
    const auto runOf = [this, sz0, sz1](std::int32_t sx) {
        return std::pair(starts_[static_cast<std::size_t>(sx * kSquares + sz0)],
                         starts_[static_cast<std::size_t>(sx * kSquares + sz1 + 1)]);
    };
    // Every run asked for before the first is read, so their misses overlap.
    const CellBox* boxes = boxes_.data();
    const Ref* refs = refs_.data();
    std::size_t most = boxes_.size() - starts_[kSquares * kSquares];
    for (std::int32_t sx = sx0; sx <= sx1; ++sx) {
        const auto [from, to] = runOf(sx);
        __builtin_prefetch(boxes + from);
        __builtin_prefetch(refs + from);
        if (to - from > 4) {
            __builtin_prefetch(boxes + to - 1);
            __builtin_prefetch(refs + to - 1);
        }
        most += to - from;
    }
    const std::size_t begin = out.size();
    // A run writes up to twice its entries from where the runs before it ended.
    out.resize(begin + 2 * most);
    MapWalkCandidate* end = out.data() + begin;
    for (std::int32_t sx = sx0; sx <= sx1; ++sx) {
        const auto [from, to] = runOf(sx);
        end = scan(from, to, walk, sx * kSquareCells + 1, end);
    }
    end = scan(starts_[kSquares * kSquares], boxes_.size(), walk, -1, end);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

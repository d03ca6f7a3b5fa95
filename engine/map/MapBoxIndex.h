#pragma once
// A region's tile instances listed once each, by the first cell of the range
// they are linked under, in squares of 2 x 2 cells. A box search over the
// region reads a few runs of this list instead of the packed copies of every
// cell under its box, and puts what it finds into the order a walk of the
// cells would meet it: by the first cell of the search's range the object
// lies in, then by when the object was linked (a cell lists its objects in
// linking order). Built from the cells' packed copies once the tiles' links
// have settled; the region keeps it and drops it at the next tile change.

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/map/MapCellBox.h"
#include "engine/map/UnfilledAllocator.h"

class MapObjectCore;

/// When a link was made and the cell range it covers past its first cell.
namespace linkorder {

/// The link counter's bits; at a million links a second it lasts nine years.
constexpr std::uint64_t kOrderBits = 0xFFFFFFFFFFFFull;

inline std::uint64_t make(std::uint64_t order, std::int32_t lastCellX, std::int32_t lastCellZ) {
    return (order & kOrderBits) | std::uint64_t(std::uint8_t(lastCellX)) << 48 |
           std::uint64_t(std::uint8_t(lastCellZ)) << 56;
}
inline std::uint64_t order(std::uint64_t link) { return link & kOrderBits; }
/// The end (exclusive) of the linked cell range.
inline std::int32_t lastCellX(std::uint64_t link) { return std::int32_t((link >> 48) & 0xFF); }
inline std::int32_t lastCellZ(std::uint64_t link) { return std::int32_t(link >> 56); }

}  // namespace linkorder

/// An object a walk hands over: key = walk cell << 48 | link order.
struct MapWalkCandidate {
    std::uint64_t key;
    MapObjectCore* object;
    bool decided;  ///< the packed copy decided the hit: stamp and collect only
};

/// A walk's candidates: the index writes its runs in place before it knows how many pass.
using MapWalkCandidates = std::vector<MapWalkCandidate, UnfilledAllocator<MapWalkCandidate>>;

class MapBoxIndex {
public:
    /// Cells per side of a square.
    static constexpr std::int32_t kSquareCells = 2;
    static constexpr std::int32_t kSquares = 32 / kSquareCells;

    /// One tile instance at the first cell of its linked range.
    struct Entry {
        CellBox box;
        MapObjectCore* object;
        std::uint64_t link;  ///< linkorder value
    };

    /// What the packed copies may decide.
    struct Rules {
        std::uint16_t rejected = 0;  ///< flags ruling a tile instance out
        std::uint16_t tested = 0;    ///< flags leaving the hit to the test
        bool decides = false;        ///< the walk may decide hits (box mode, collecting kind)
    };

    /// Rebuilds from the entries (any order).
    void build(std::vector<Entry>& entries);
    /// Appends the tile instances the packed copies do not rule out, for the
    /// cell range (not empty) and the packed query.
    void collect(std::int32_t x0, std::int32_t z0, std::int32_t x1, std::int32_t z1, __m128i query, const Rules& rules,
                 MapWalkCandidates& out) const;

private:
    /// The entry's cell range, when the box lanes may not show it.
    static bool rangeMeets(const CellBox& box, std::uint64_t link, std::int32_t x0, std::int32_t z0, std::int32_t x1,
                           std::int32_t z1);
    struct Walk {
        __m128i query;
        Rules rules;
        std::int32_t x0, z0, x1, z1;
    };
    /// Writes the candidates of the entries from out on, those of the second
    /// column after the others; answers the end of what it wrote. Needs room
    /// for twice the entries.
    MapWalkCandidate* scan(std::size_t first, std::size_t last, const Walk& walk, std::int32_t secondColumn,
                           MapWalkCandidate* out) const;

    /// Square s = sx * kSquares + sz holds entries starts_[s] to starts_[s + 1];
    /// the entries past starts_[kSquares * kSquares] (wide ones) are read by every walk.
    alignas(64) std::array<std::uint32_t, kSquares * kSquares + 1> starts_{};
    std::vector<CellBox> boxes_;
    struct Ref {
        MapObjectCore* object;
        std::uint64_t link;
    };
    std::vector<Ref> refs_;
    /// The most cells a squared entry's range spans on x or z.
    std::int32_t reach_ = 1;
};

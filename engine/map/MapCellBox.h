#pragma once
// A cell's packed copy of an object's box, so a search can reject the
// objects of a cell without reading them. The copy is relative to the
// region's origin in 16-bit lanes laid out for one vector compare:
//   far x, top y, far z, -near x, -near y, -near z, flags, place
// against a query of
//   near x, near y, near z, -far x, -far y, -far z, (unused), (unused)
// so that "the first six lanes greater" is the half-open overlap. The box
// test is only ever a pre-filter: it never rejects an object the exact test
// would hit. Boxes outside the exact range, and entities (whose box may
// change without a relink), get a box that passes every query.
// The flags lane is a tile instance's flags, kept current by every change
// of them (MapManager::setTileFlags); the place lane says where the object
// was linked, so a walk over a rectangle of cells can hand each object over
// once: at the first cell of the rectangle it lies in.

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "engine/map/MapObjectCore.h"

struct CellBox {
    std::int16_t lane[8];
};

struct alignas(16) CellQuery {
    std::int16_t lane[8];
};

namespace cellbox {

constexpr int kFlagsLane = 6;
constexpr int kPlaceLane = 7;
/// Place lane: the first cell (x in bits 0-4, z in bits 5-9) of the cell
/// range the object was linked under in this region.
constexpr std::uint16_t kFirstCellBits = 0x03FF;
/// Place lane: a tile instance; the flags lane is its flags.
constexpr std::uint16_t kTileInstance = 0x0400;
/// Place lane: the box lanes are the object's box exactly, top included.
constexpr std::uint16_t kExactBox = 0x0800;

/// Relative values in this range are kept exactly.
constexpr std::int64_t kExactLow = -16384;
constexpr std::int64_t kExactHigh = 16383;
/// Query values are clamped to this range; beyond the exact range on both
/// sides, so the clamped comparisons answer as the exact ones.
constexpr std::int64_t kQueryLimit = 32766;

constexpr CellBox passesAll() { return CellBox{{32767, 32767, 32767, 32767, 32767, 32767, 0, 0}}; }

inline std::uint16_t place(const CellBox& box) { return static_cast<std::uint16_t>(box.lane[kPlaceLane]); }
inline std::uint16_t flags(const CellBox& box) { return static_cast<std::uint16_t>(box.lane[kFlagsLane]); }
inline std::int32_t firstCellX(const CellBox& box) { return place(box) & 31; }
inline std::int32_t firstCellZ(const CellBox& box) { return (place(box) >> 5) & 31; }
inline void setFlags(CellBox& box, std::uint16_t flags) { box.lane[kFlagsLane] = static_cast<std::int16_t>(flags); }

/// The packed copy of the object's box relative to the origin. The top is
/// the larger of the two heights: a window's lowered top lies between them.
/// firstCellX and firstCellZ (0 to 31) start the cell range it is linked under.
inline CellBox of(const MapObjectCore& object, std::int32_t originX, std::int32_t originY, std::int32_t originZ,
                  std::int32_t firstCellX = 0, std::int32_t firstCellZ = 0) {
    CellBox box = passesAll();
    std::uint16_t where = static_cast<std::uint16_t>((firstCellX & 31) | (firstCellZ & 31) << 5);
    if (!object.isTileInstance()) {
        box.lane[kPlaceLane] = static_cast<std::int16_t>(where);
        return box;
    }
    where |= kTileInstance;
    setFlags(box, object.flags);
    box.lane[kPlaceLane] = static_cast<std::int16_t>(where);
    const std::int64_t v[6] = {
        std::int64_t{object.farCorner.x} - originX,
        std::int64_t{std::max(object.farCorner.y, object.position.y)} - originY,
        std::int64_t{object.farCorner.z} - originZ,
        std::int64_t{object.position.x} - originX,
        std::int64_t{object.position.y} - originY,
        std::int64_t{object.position.z} - originZ,
    };
    for (int i = 0; i < 6; ++i) {
        if (v[i] < kExactLow || v[i] > kExactHigh) return box;
    }
    for (int i = 0; i < 6; ++i) box.lane[i] = static_cast<std::int16_t>(i < 3 ? v[i] : -v[i]);
    if (object.farCorner.y >= object.position.y) where |= kExactBox;
    box.lane[kPlaceLane] = static_cast<std::int16_t>(where);
    return box;
}

/// The query for a half-open box given relative to the origin (64-bit, any value).
inline CellQuery query(std::int64_t x0, std::int64_t y0, std::int64_t z0, std::int64_t x1, std::int64_t y1,
                       std::int64_t z1) {
    const auto clamp = [](std::int64_t v) {
        return static_cast<std::int16_t>(std::clamp(v, -kQueryLimit, kQueryLimit));
    };
    return CellQuery{{clamp(x0), clamp(y0), clamp(z0), static_cast<std::int16_t>(-clamp(x1)),
                      static_cast<std::int16_t>(-clamp(y1)), static_cast<std::int16_t>(-clamp(z1)), 0, 0}};
}

/// False only when the boxes surely do not overlap (plain form).
inline bool mayOverlapScalar(const CellBox& box, const CellQuery& q) {
    bool all = true;
    for (int i = 0; i < 6; ++i) all = all && box.lane[i] > q.lane[i];
    return all;
}

/// The same with one SSE2 compare.
inline bool mayOverlap(const CellBox& box, const __m128i q) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(box.lane));
    return (_mm_movemask_epi8(_mm_cmpgt_epi16(b, q)) & 0x0FFF) == 0x0FFF;
}

inline __m128i load(const CellQuery& q) { return _mm_load_si128(reinterpret_cast<const __m128i*>(q.lane)); }

}  // namespace cellbox

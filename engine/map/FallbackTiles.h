#pragma once
// The two tiles the map loads in place of a tile file that is missing or
// cannot be read; the data tree holds both, and tile lists leave them out.

namespace fallbacktiles {

inline constexpr const char* kNoTilePath = "tiles/fallback_no_tile.til";
inline constexpr const char* kCorruptTilePath = "tiles/fallback_corrupt_tile.til";
inline constexpr const char* kNoTileName = "fallback_no_tile.til";
inline constexpr const char* kCorruptTileName = "fallback_corrupt_tile.til";

}  // namespace fallbacktiles

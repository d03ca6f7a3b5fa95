#pragma once
// The two tiles the map loads in place of a tile file that is missing or
// cannot be read; the data tree holds both, and tile lists leave them out.

namespace fallbacktiles {

inline constexpr const char* kNoTilePath = "tiles/SPECIAL_no_tile.til";
inline constexpr const char* kCorruptTilePath = "tiles/SPECIAL_corrupt_tile.til";
inline constexpr const char* kNoTileName = "SPECIAL_no_tile.til";
inline constexpr const char* kCorruptTileName = "SPECIAL_corrupt_tile.til";

}  // namespace fallbacktiles

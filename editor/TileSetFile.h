#pragma once
// Tile-set files (".tse"): the tile palette's placement set kept as the
// header line and one tile file name per line.

#include <cstdint>

#include "engine/string/String.h"

class MapManager;

namespace tilesetfile {

inline constexpr const char* kHeader = "SavedTileSetV1.0";

/// Reads the file into the editor's placement set. False, with the set left
/// as it was, when the file cannot be opened or its first word is not the
/// header. Names the map does not know are added to its tile list when the
/// file exists and skipped otherwise; at most the set's size are taken.
/// appended receives the number of tiles the set now holds.
bool readTileSet(const String& path, MapManager& map, std::int32_t& appended);

/// Writes the placement set's entries 0 .. tilePlacementLast; false when the
/// file cannot be created or the bytes did not reach it.
bool writeTileSet(const String& path, const MapManager& map);

}  // namespace tilesetfile

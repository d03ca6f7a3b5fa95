#pragma once
// What the map's file readers and writers and the map manager agree on: the
// file open modes, the region record's tag and version and the region grid
// the map's arithmetic allows.

#include <cstdint>

namespace mapfile {

/// FileManager::open modes: read, write a new file.
inline constexpr std::int32_t kReadMode = 1;
inline constexpr std::int32_t kWriteMode = 2;

inline constexpr const char* kRegionTag = "<region>";
inline constexpr std::int32_t kRegionVersion = 8;

/// Grid positions stay within +-256 regions (+-65536 map units) so that every
/// origin and cell computation fits 32 bits, and the grid within 65536 regions.
inline constexpr std::int64_t kMaxGridCoordinate = 256;
inline constexpr std::int64_t kMaxRegions = 65536;

}  // namespace mapfile

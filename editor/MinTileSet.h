#pragma once
// The minimal tile set: copies of the tile files a level uses, kept below
// "min_tile_set/" in the data tree at their own relative paths, so that the
// level can be shipped with only the tiles it needs.

#include "engine/string/String.h"

namespace mintileset {

inline constexpr const char* kFolder = "min_tile_set/";

/// File: the source cannot be read or a kept copy stands in the way; Write:
/// the copy could not be written.
enum class CopyFailure { None, File, Write };

/// What a copy did; failedPath names the source file (File) or the copy
/// (Write), why says why the copy was not written.
struct CopyResult {
    CopyFailure failure = CopyFailure::None;
    String failedPath;
    String why;
};

/// Whether a tile file name stays inside the data tree: not absolute, no
/// drive and no ".." among its folders.
bool isTreeName(const String& name);

/// True when the folder exists or was made, one level at a time, through
/// the file manager; false for an empty folder or a level that could not be made.
bool ensureFolderPath(const String& folder);

/// Copies the data tree's file of that name to the same name below the set's
/// folder through the editors' save, replacing an older copy only when
/// overwrite is set.
CopyResult copyIntoSet(const String& name, bool overwrite);

}  // namespace mintileset

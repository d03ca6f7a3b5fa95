#pragma once
// Paths named by mission data, tables, saved games or another machine
// (voices, movies, missions, campaigns) may only point inside the data tree.
// One rule for all of them: whatever may write such a path checks it here
// too, so nothing is written that its reader refuses.

#include <initializer_list>

#include "engine/string/String.h"

/// Relative, without a drive or a colon, and with no ".." component: the
/// path cannot leave the data tree. Empty is not a path.
bool isSafeDataPath(const String& path);

/// A safe data path of a file whose name ends in one of the extensions
/// (letter case aside, each with its dot) and has something before it.
bool isSafeDataFile(const String& path, std::initializer_list<const char*> extensions);

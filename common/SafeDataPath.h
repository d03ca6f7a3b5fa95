#pragma once
// Paths named by mission data, tables or another machine (voices, movies,
// missions) may only point inside the data tree.

#include "engine/string/String.h"

/// Relative, without a drive or a colon, and with no ".." component: the
/// path cannot leave the data tree. Empty is not a path.
bool isSafeDataPath(const String& path);

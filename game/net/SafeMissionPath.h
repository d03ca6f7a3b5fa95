#pragma once
// The one rule for a mission path that another machine or a file names.

#include "engine/string/String.h"

/// Relative, inside the data tree, and a mission (".mis") or a saved game (".sav").
bool isSafeMissionPath(const String& path);

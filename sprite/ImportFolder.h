#pragma once
// What the sprite editor and the tile tool share when they import a whole
// folder of render configurations.

#include <vector>

#include "engine/string/String.h"

class WWindow;

namespace importfolder {

enum class OverwriteAnswer { kWrite, kSkip };

/// Asks whether an existing file is overwritten; the "to All" answers set their flag.
OverwriteAnswer askOverwrite(WWindow* parent, const String& name, bool& yesToAll, bool& noToAll);

/// The ".cfg" files in the folder of path, in listing order. A folder that
/// cannot be listed says so in an error box and gives false.
bool listConfigs(WWindow* parent, const String& path, std::vector<String>& configs);

}  // namespace importfolder

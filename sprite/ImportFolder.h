#pragma once
// What the sprite editor and the tile tool share when they import a whole
// folder of render configurations.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/string/String.h"

class Status;
class WWindow;

namespace importfolder {

enum class OverwriteAnswer { kWrite, kSkip };

/// Asks whether an existing file is overwritten; the "to All" answers set their flag.
OverwriteAnswer askOverwrite(WWindow* parent, const String& name, bool& yesToAll, bool& noToAll);

/// The ".cfg" files in the folder of path, in listing order. A folder that
/// cannot be listed says so in an error box and gives false.
bool listConfigs(WWindow* parent, const String& path, std::vector<String>& configs);

/// Whether the import writes the file at target: a new one always; one that
/// exists as the user answers, the "to All" answers kept in their flags.
bool mayWrite(WWindow* parent, const String& target, const String& name, bool& yesToAll, bool& noToAll);

/// Imports one configuration beside the tool's own work: import builds and
/// shows it, mayWrite asks whether it is written, write saves it. When the
/// import fails, the user declines or the write fails, restore shows what the
/// tool showed before, so that a later Save never writes an import that was
/// not saved. False when the import or the write failed.
bool importAside(const std::function<bool()>& import, const std::function<bool()>& mayWrite,
                 const std::function<bool()>& write, const std::function<void()>& restore);

/// One configuration of the folder: its folder, its file name, its place
/// among count. False stops the import.
using ImportOne =
    std::function<bool(const String& folder, const String& config, std::int32_t index, std::int32_t count)>;

/// Imports every configuration of the folder of path in listing order, the
/// status showing the progress: beforeEach runs first, then a cancel stops
/// the import with a warning at the caller's source and line ("user cancelled " + what), then
/// importOne. False when the folder cannot be listed, at a cancel, or at
/// the first configuration that fails.
bool importEach(WWindow* parent, const String& path, Status& status, const char* source, long line, const char* what,
                const std::function<void()>& beforeEach, const ImportOne& importOne);

}  // namespace importfolder

#pragma once
// The one way an editor writes a file its author saves.
#include <functional>

#include "engine/string/String.h"

class File;
class WWindow;

/// Makes the folders a file saved at the data path needs inside the first
/// search folder, where every write goes, so that a folder listed from a later
/// folder (the starter data) can be saved into. Answers why a file cannot be
/// written there ("<folder>: <reason>"), or nothing when the folder is ready.
String makeSaveFolder(const String& path);

/// Saves the file at the path through the writer: the folders it needs are
/// made first, and when the writer fails a box over the parent says
/// "Failed write!", the file, its folder and the system's reason. True only
/// when the file was written, so a dirty mark may be cleared on true alone.
bool saveFile(WWindow* parent, const String& path, const std::function<bool(const String& path)>& write);

/// As saveFile, the writer given the opened file (a temporary that replaces
/// the old file only once the writer succeeded and every byte reached it).
bool saveFileBytes(WWindow* parent, const String& path, const std::function<bool(File& file)>& write);

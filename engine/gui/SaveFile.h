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

/// Where a file saved at the path lands, as the author finds it on the disk:
/// a data path as a file of the first search folder, a drive path with its
/// leading slash.
String savedPlace(const String& path);

/// Saves the file at the path through the writer: the folders it needs are
/// made first, and when the writer fails a box over the parent says
/// "Failed write!", the file, its folder and the system's reason. True only
/// when the file was written, so a dirty mark may be cleared on true alone.
bool saveFile(WWindow* parent, const String& path, const std::function<bool(const String& path)>& write);

/// As saveFile without the box, for work that shows it only once a wait
/// screen is gone: answers why the file was not written ("<folder>: <reason>"),
/// or nothing when it was.
String writeSaveFile(const String& path, const std::function<bool(const String& path)>& write);

/// The box saveFile shows when the file at the path could not be written for the reason.
void failedWriteBox(WWindow* parent, const String& path, const String& why);

/// As saveFile, the writer given the opened file (a temporary that replaces
/// the old file only once the writer succeeded and every byte reached it).
bool saveFileBytes(WWindow* parent, const String& path, const std::function<bool(File& file)>& write);

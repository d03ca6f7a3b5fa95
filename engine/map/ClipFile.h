#pragma once
// Clip files keep the level editor's clipboard from one run to the next: a
// version line, then one line per tile instance with its position and the
// file name of its tile (ids differ from map to map). MapManager::saveClip
// and MapManager::loadClip read and write them.
//
// Loading may have to ask the user where the tile files lie. The map cannot
// show a window itself: whoever owns the windows (the level editor, once the
// window toolkit's open-file dialog exists) installs the dialog here.

#include <functional>

#include "engine/string/String.h"

class WWindow;

namespace ClipFile {

/// The first line of a clip file as written.
inline constexpr const char* kVersionLine = "SavedClipV1.4";
/// The older first line still read: its names carry four leading characters.
inline constexpr const char* kOldVersionLine = "SavedClipV1.3";

/// The modal open-file dialog: parent window, path in and out, title; true
/// when the user chose a file or folder (the path then holds it).
using OpenFileBox = std::function<bool(WWindow* parent, String& path, const String& title)>;

/// Installs the dialog loadClip shows; an empty function (the default)
/// answers as if the user cancelled.
void setOpenFileBox(OpenFileBox box);
/// Shows the installed dialog.
bool openFileBox(WWindow* parent, String& path, const String& title);
/// Test hook: back to no dialog.
void resetForTests();

}  // namespace ClipFile
